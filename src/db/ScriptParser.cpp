#include "db/ScriptParser.h"

namespace script {

namespace {

// Characters that may follow a keyword or terminator for motCleEn to accept it: blanks and a few
// punctuation marks. So "COMMIT;" and "COMMIT WORK" both match COMMIT, but "COMMITTED" does not.
bool estSeparateur(QChar c)
{
    switch (c.unicode()) {
    case '\t': case '\n': case '\r': case ' ':
    case ',': case '-': case '/': case ';': case '^': case '}':
        return true;
    default:
        return false;
    }
}

// Only tab, LF, CR and space count as blank here; any other space character is part of a word.
bool estBlanc(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\t' || u == '\n' || u == '\r' || u == ' ';
}

// Letters compared without regard to case; other characters as they are.
bool memeCaractere(QChar a, QChar b)
{
    return a == b || (a.isLetter() && a.toUpper() == b.toUpper());
}

// Leading keywords that make genreInstruction return Definition, the kind the runner commits right
// after when AutoDDL is on.
const QString kDefinitions[] = {
    QStringLiteral("ALTER"), QStringLiteral("CREATE"), QStringLiteral("COMMENT"), QStringLiteral("DROP"),
    QStringLiteral("DECLARE"), QStringLiteral("GRANT"), QStringLiteral("RECREATE"), QStringLiteral("REVOKE"),
};

// Keeps the scan's state across lines, since a comment, a quoted string, a statement or a SET TERM
// may span several of them. It holds a reference to the lines, so they must outlive it, and its
// result is moved out by executer, which is meant to run once.
class Decoupeur
{
public:
    explicit Decoupeur(const QStringList& lignes) : m_lignes(lignes) {}

    QList<ScriptStatement> executer()
    {
        for (qsizetype ln = 0; ln < m_lignes.size(); ++ln)
            analyserLigne(ln);
        // On an empty list this is -1, but nothing can be left open then, so it is never used.
        const qsizetype derniere = m_lignes.size() - 1;
        // The state left open after the last line decides the end. An unclosed comment or SET TERM
        // becomes an Incomplete statement ending at the script's last character. A statement
        // without a terminator is kept as a complete one, and so is an unclosed quote, whose
        // statement simply runs to the end.
        if (m_mode == Mode::Commentaire) {
            // What follows an open "/*" would vanish: it is reported, from the statement or the
            // comment on.
            if (!m_dansInstruction) {
                m_courante = ScriptStatement{};
                m_courante.startLine = m_ligneCommentaire;
                m_courante.startColumn = m_colonneCommentaire;
            }
            incomplet(Defaut::CommentaireOuvert, m_ligneCommentaire, qint32(derniere),
                      quint32(m_lignes.at(derniere).size()));
        } else if (m_dansInstruction && m_dansSetTerm) {
            incomplet(Defaut::SetTermSansFin, m_courante.startLine, qint32(derniere),
                      quint32(m_lignes.at(derniere).size()));
        } else if (m_dansInstruction) {
            terminer(qint32(derniere), quint32(m_lignes.at(derniere).size()));
        }
        return std::move(m_resultat);
    }

private:
    enum class Mode { Normal, Commentaire, Citation };

    void analyserLigne(qsizetype ln)
    {
        const QStringView s(m_lignes.at(ln));
        // This lets "SET TERM ^" at a line's end, followed by a statement on the next line, be
        // caught by dansSetTerm's check for a word after the collected one.
        if (m_dansSetTerm && !m_nouveauTerminateur.isEmpty())
            m_apresMot = true;   // a line break ends the word
        qsizetype i = 0;
        while (i < s.size())
            i = avancer(s, ln, i);
    }

    // Each step reads at position i of line ln and returns where the scan goes on: the line's
    // end when the rest of it is a comment, i itself when the state changed without reading.
    qsizetype avancer(QStringView s, qsizetype ln, qsizetype i)
    {
        if (m_mode == Mode::Commentaire)
            return dansCommentaire(s, i);
        // Only the opening quote character closes the quote. A doubled quote closes and reopens at
        // once, so '' inside a string is kept, and a terminator between quotes is never seen.
        if (m_mode == Mode::Citation) {
            if (s[i] == m_guillemet)
                m_mode = Mode::Normal;
            return i + 1;
        }
        if (!m_dansInstruction)
            return horsInstruction(s, ln, i);
        if (m_dansSetTerm)
            return dansSetTerm(s, ln, i);
        // After a leading SET, blanks are skipped, line ends included. The next word decides
        // between SET TERM and an ordinary SET statement, which then goes on from that word.
        if (m_attendTerm) {
            if (estBlanc(s[i]))
                return i + 1;
            m_attendTerm = false;
            if (motCleEn(s, i, u"TERM")) {
                m_dansSetTerm = true;
                m_apresMot = false;
                m_nouveauTerminateur.clear();
                return i + 4;
            }
        }
        return dansInstruction(s, ln, i);
    }

    qsizetype dansCommentaire(QStringView s, qsizetype i)
    {
        if (s[i] == u'*' && i + 1 < s.size() && s[i + 1] == u'/') {
            m_mode = Mode::Normal;
            return i + 2;
        }
        return i + 1;
    }

    // A comment that starts at i: "--" runs to the line's end, "/*" to its "*/". Returns where
    // the scan goes on, or -1 when none starts there.
    qsizetype passerCommentaire(QStringView s, qsizetype ln, qsizetype i)
    {
        // At the line's end the null QChar matches nothing, so a "-" or "/" as the last character
        // starts no comment.
        const QChar suivant = i + 1 < s.size() ? s[i + 1] : QChar();
        if (s[i] == u'-' && suivant == u'-')
            return s.size();
        if (s[i] == u'/' && suivant == u'*') {
            ouvrirCommentaire(ln, i);
            return i + 2;
        }
        return -1;
    }

    qsizetype horsInstruction(QStringView s, qsizetype ln, qsizetype i)
    {
        const QChar c = s[i];
        if (estBlanc(c))
            return i + 1;
        // A comment before a statement is not part of it, since the statement starts only at the
        // next other character.
        if (const qsizetype apres = passerCommentaire(s, ln, i); apres >= 0)
            return apres;
        // An empty statement: a terminator with nothing before it.
        if (motCleEn(s, i, m_terminateur))
            return i + m_terminateur.size();
        // Stray punctuation between statements is dropped, such as a ";" left over once SET TERM
        // has changed the terminator.
        if (c == u',' || c == u';' || c == u'^' || c == u'}')
            return i + 1;
        // The column is 1-based: a statement whose first character is at i = 0 gets column 1.
        m_dansInstruction = true;
        m_courante = ScriptStatement{};
        m_courante.startLine = qint32(ln);
        m_courante.startColumn = quint32(i + 1);
        // SET may turn out to be SET TERM; either way the statement starts at the SET.
        if (motCleEn(s, i, u"SET")) {
            m_attendTerm = true;
            return i + 3;
        }
        return i;   // the first character is scanned inside the statement
    }

    qsizetype dansSetTerm(QStringView s, qsizetype ln, qsizetype i)
    {
        const QChar c = s[i];
        // Example "SET TERM ^ ;": the blank is skipped and "^" is collected. The blank after it
        // sets m_apresMot, and ";" ends the SET TERM, since it is the terminator in force and the
        // line ends after it; "^" becomes the terminator.
        if (motCleEn(s, i, m_terminateur)) {
            const qsizetype apres = i + m_terminateur.size();   // the terminator in force, not the new one
            finirSetTerm(ln, i);
            return apres;
        }
        if (!estBlanc(c)) {
            // "SET TERM ^" then a statement, without the terminator in force between them:
            // isql takes "^" and goes on; so does the runner, but says so.
            if (m_apresMot && m_nouveauTerminateur.size() <= kLongueurMaxTerminateur) {
                setTermAvantSuite(ln);
                return i;   // c begins the next statement
            }
            m_nouveauTerminateur.append(c);
            // The 1-based column of the last collected character, used as the statement's end if
            // setTermAvantSuite reports it.
            m_finMot = {qint32(ln), quint32(i + 1)};
        } else if (!m_nouveauTerminateur.isEmpty()) {
            m_apresMot = true;
        }
        return i + 1;
    }

    qsizetype dansInstruction(QStringView s, qsizetype ln, qsizetype i)
    {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            m_mode = Mode::Citation;
            m_guillemet = c;
            return i + 1;
        }
        if (const qsizetype apres = passerCommentaire(s, ln, i); apres >= 0)
            return apres;
        if (motCleEn(s, i, m_terminateur)) {
            finirAvant(ln, i);
            return i + m_terminateur.size();
        }
        return i + 1;
    }

    // Ends the current statement with the character before position i of line ln.
    void finirAvant(qsizetype ln, qsizetype i)
    {
        // Columns are 1-based and inclusive, so the end column is i itself: the terminator at i =
        // 8 in "SELECT 1;" gives endColumn 8, the "1". A terminator at a line's start ends the
        // statement at the end of the previous line.
        if (i == 0)
            terminer(qint32(ln - 1), quint32(m_lignes.at(ln - 1).size()));
        else
            terminer(qint32(ln), quint32(i));
    }

    void finirSetTerm(qsizetype ln, qsizetype i)
    {
        m_dansSetTerm = false;
        // A valid new terminator closes the SET TERM without adding anything to the result.
        if (!m_nouveauTerminateur.isEmpty() && m_nouveauTerminateur.size() <= kLongueurMaxTerminateur) {
            m_terminateur = m_nouveauTerminateur;
            m_dansInstruction = false;
            return;
        }
        // Nothing or too much between TERM and the terminator: the server gets it and says why.
        finirAvant(ln, i);
    }

    void ouvrirCommentaire(qsizetype ln, qsizetype i)
    {
        m_mode = Mode::Commentaire;
        // Kept for the message and, at the script's end, as the start of the reported statement.
        m_ligneCommentaire = qint32(ln);
        m_colonneCommentaire = quint32(i + 1);
    }

    void setTermAvantSuite(qsizetype ln)
    {
        // The collected word becomes the terminator at once. The SET TERM ends at the word's last
        // character (m_finMot), and the defect is placed on line ln, where the next statement
        // begins.
        m_terminateur = m_nouveauTerminateur;
        m_dansSetTerm = false;
        incomplet(Defaut::SetTermAvantSuite, qint32(ln), m_finMot.ligne, m_finMot.colonne);
    }

    void incomplet(Defaut defaut, qint32 ligneDefaut, qint32 ligneFin, quint32 colonneFin)
    {
        m_courante.endLine = ligneFin;
        m_courante.endColumn = colonneFin;
        // Incomplete statements are never classified. Both ending functions clear m_attendTerm, so
        // a SET seen earlier does not carry into the next statement.
        m_courante.kind = StatementKind::Incomplete;
        m_courante.defaut = defaut;
        m_courante.ligneDefaut = ligneDefaut;
        m_resultat.append(m_courante);
        m_dansInstruction = false;
        m_attendTerm = false;
    }

    void terminer(qint32 ligneFin, quint32 colonneFin)
    {
        m_courante.endLine = ligneFin;
        m_courante.endColumn = colonneFin;
        // The text starts at the statement's first character, so genreInstruction's checks at
        // position 0 see its leading keyword.
        m_courante.kind = genreInstruction(texteInstruction(m_lignes, m_courante));
        m_resultat.append(m_courante);
        m_dansInstruction = false;
        m_attendTerm = false;
    }

    const QStringList& m_lignes;
    QList<ScriptStatement> m_resultat;
    QString m_terminateur = QStringLiteral(";");
    QString m_nouveauTerminateur;
    Mode m_mode = Mode::Normal;
    QChar m_guillemet;
    bool m_dansInstruction = false;
    bool m_attendTerm = false;
    bool m_dansSetTerm = false;
    bool m_apresMot = false;   // SET TERM: a blank came after the collected characters
    struct Position
    {
        qint32 ligne = 0;
        quint32 colonne = 0;
    };
    Position m_finMot;   // SET TERM: the last collected character
    qint32 m_ligneCommentaire = 0;
    quint32 m_colonneCommentaire = 0;
    ScriptStatement m_courante;
};

} // namespace

// Matches motCle at pos, letters without regard to case, and requires the line's end or a
// separator right after it; nothing before pos is checked. ("set term ^", 4, "TERM") is true,
// while ("SETTING", 0, "SET") is false because "T" follows.
bool motCleEn(QStringView texte, qsizetype pos, QStringView motCle)
{
    if (pos < 0 || motCle.isEmpty() || pos + motCle.size() > texte.size())
        return false;
    for (qsizetype k = 0; k < motCle.size(); ++k)
        if (!memeCaractere(texte[pos + k], motCle[k]))
            return false;
    const qsizetype apres = pos + motCle.size();
    return apres == texte.size() || estSeparateur(texte[apres]);
}

QList<ScriptStatement> decouper(const QStringList& lignes)
{
    // A fresh Decoupeur for each call, so no state passes from one script to the next.
    return Decoupeur(lignes).executer();
}

QString messageIncomplete(const QStringList& lignes, const ScriptStatement& instruction)
{
    // Line numbers shown to the operator are 1-based. Blank lines at the range's end are left out,
    // so the message stops at the last line holding text.
    const int debut = instruction.startLine + 1;
    qint32 derniere = instruction.endLine;   // blank lines at the end of the script are no text
    while (derniere > instruction.startLine && lignes.value(derniere).trimmed().isEmpty())
        --derniere;
    const int fin = derniere + 1;
    const int defaut = instruction.ligneDefaut + 1;
    switch (instruction.defaut) {
    case Defaut::CommentaireOuvert:
        return QStringLiteral("Le commentaire ouvert par « /* » ligne %1 n'est jamais fermé par « */ » : le texte des "
                              "lignes %2 à %3 n'est pas exécuté.")
            .arg(defaut).arg(debut).arg(fin);
    case Defaut::SetTermSansFin:
        return QStringLiteral("Le SET TERM de la ligne %1 n'est pas fini par le terminateur en vigueur avant la fin du "
                              "script : le texte des lignes %1 à %2 n'est pas exécuté.")
            .arg(debut).arg(fin);
    case Defaut::SetTermAvantSuite: {
        const QString texte = texteInstruction(lignes, instruction);
        // The new terminator is the statement's last blank-separated word: "SET TERM ^" gives "^".
        qsizetype i = texte.size();
        while (i > 0 && !estBlanc(texte.at(i - 1)))
            --i;
        return QStringLiteral("Le SET TERM de la ligne %1 n'est pas fini par le terminateur en vigueur avant la ligne %2 "
                              ": « %3 » devient le terminateur, comme avec isql, et la suite est lue avec lui.")
            .arg(debut).arg(defaut).arg(texte.mid(i));
    }
    case Defaut::Aucun:
        break;
    }
    // Defaut::Aucun gives an empty message.
    return QString();
}

QStringList lignesInstruction(const QStringList& lignes, const ScriptStatement& instruction)
{
    QStringList resultat;
    // Out-of-range or reversed bounds give an empty list rather than reading past the lines.
    if (instruction.startLine < 0 || instruction.endLine >= lignes.size()
        || instruction.endLine < instruction.startLine)
        return resultat;
    for (qint32 ln = instruction.startLine; ln <= instruction.endLine; ++ln) {
        const QString& ligne = lignes.at(ln);
        // startColumn and endColumn are 1-based and inclusive: start 3 and end 5 on "abcdefg" give
        // mid(2, 3) = "cde".
        const qsizetype debut = ln == instruction.startLine ? qsizetype(instruction.startColumn) - 1 : 0;
        const qsizetype fin = ln == instruction.endLine ? qsizetype(instruction.endColumn) : ligne.size();
        // A line with nothing left keeps its place as an empty string, so there is one entry per
        // line from start to end.
        resultat.append(fin > debut ? ligne.mid(debut, fin - debut) : QString());
    }
    return resultat;
}

QString texteInstruction(const QStringList& lignes, const ScriptStatement& instruction)
{
    return lignesInstruction(lignes, instruction).join(QLatin1String("\r\n"));
}

StatementKind genreInstruction(QStringView texte)
{
    // Keywords are tested only at position 0. Because the separator rule applies, "COMMIT WORK" is
    // a Commit.
    if (motCleEn(texte, 0, u"COMMIT"))
        return StatementKind::Commit;
    if (motCleEn(texte, 0, u"ROLLBACK"))
        return StatementKind::Rollback;
    for (const QString& mot : kDefinitions)
        if (motCleEn(texte, 0, mot))
            return StatementKind::Definition;
    // SET GENERATOR counts as a definition. Any other SET, and every statement not listed above,
    // is a Server statement.
    if (motCleEn(texte, 0, u"SET")) {
        qsizetype i = 3;
        while (i < texte.size() && estBlanc(texte[i]))
            ++i;
        if (motCleEn(texte, i, u"GENERATOR"))
            return StatementKind::Definition;
    }
    return StatementKind::Server;
}

// CR LF counts as one break, and a lone CR or LF as one each. "a\r\nb\n" gives "a", "b" and "",
// and empty text gives one empty line.
QStringList couperLignes(const QString& texte)
{
    QStringList lignes;
    qsizetype debut = 0;
    const qsizetype n = texte.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texte[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lignes.append(texte.mid(debut, i - debut));
        if (c == u'\r' && i + 1 < n && texte[i + 1] == u'\n')
            ++i;
        debut = i + 1;
    }
    lignes.append(texte.mid(debut));
    return lignes;
}

} // namespace script
