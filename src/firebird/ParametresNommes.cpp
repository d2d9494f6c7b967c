/*
 * Rewrites a statement's ":NAME" markers into "?" and records, for each marker, which distinct
 * name it stood for. versPositionnel scans the text once, copying quoted text and comments whole
 * through passerTexteOuCommentaire, and hands each marker to remplacerMarqueur, which appends "?"
 * and the name's index. premiersMots first reads the two leading keywords to decide whether the
 * text is copied untouched or is an EXECUTE BLOCK whose body is left as written.
 */
#include "firebird/ParametresNommes.h"

namespace fb {
namespace {

// Only ASCII letters and underscore start a name, with digits and "$" allowed after, so ":1" is
// never a marker.
bool debutNom(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || c == QLatin1Char('_');
}

bool suiteNom(QChar c)
{
    return debutNom(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
}

// Index just past the quoted text or comment that starts at i, or i when none starts there.
qsizetype passerTexteOuCommentaire(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    // An unclosed quote or comment runs to the end of the text. A doubled quote inside text ends
    // one span and starts the next right after, so the copy is the same.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        const qsizetype fin = s.indexOf(c, i + 1);
        return fin < 0 ? n : fin + 1;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
        const qsizetype fin = s.indexOf(QLatin1Char('\n'), i + 2);
        return fin < 0 ? n : fin + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
        const qsizetype fin = s.indexOf(QLatin1String("*/"), i + 2);
        return fin < 0 ? n : fin + 2;
    }
    return i;
}

// The first `combien` words of the statement, upper-cased, skipping blanks and comments.
QStringList premiersMots(const QString& s, int combien)
{
    QStringList mots;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && mots.size() < combien) {
        const qsizetype apres = passerTexteOuCommentaire(s, i);
        if (apres != i) {
            // A quoted word ends the search, since only leading keywords are wanted.
            if (s.at(i) == QLatin1Char('\'') || s.at(i) == QLatin1Char('"'))
                break;
            i = apres;
            continue;
        }
        if (s.at(i).isSpace()) {
            ++i;
            continue;
        }
        // Any other character, such as a parenthesis, ends the words.
        if (!debutNom(s.at(i)))
            break;
        qsizetype j = i;
        while (j < n && suiteNom(s.at(j)))
            ++j;
        mots << s.mid(i, j - i).toUpper();
        i = j;
    }
    return mots;
}

// The named marker at position i (its colon) becomes "?" and its name's index; returns where
// the text goes on. A name met again, in any letter case, keeps its first index.
qsizetype remplacerMarqueur(const QString& sql, qsizetype i, SqlPositionnel& r)
{
    qsizetype j = i + 1;
    while (j < sql.size() && suiteNom(sql.at(j)))
        ++j;
    const QString nom = sql.mid(i + 1, j - i - 1);
    int index = -1;
    // noms never holds two names equal case aside, so the match found is the first: ":Id ... :ID"
    // gives noms ["Id"] and positions [0, 0].
    for (int k = 0; k < r.noms.size(); ++k)
        if (r.noms.at(k).compare(nom, Qt::CaseInsensitive) == 0)
            index = k;
    if (index < 0) {
        index = int(r.noms.size());
        r.noms << nom;
    }
    r.positions << index;
    r.sql += QLatin1Char('?');
    return j;
}

} // namespace

SqlPositionnel versPositionnel(const QString& sql)
{
    SqlPositionnel r;
    // Two words are enough to recognise the definition statements and EXECUTE BLOCK.
    const QStringList mots = premiersMots(sql, 2);
    const QString premier = mots.value(0);
    if (premier == QLatin1String("CREATE") || premier == QLatin1String("ALTER") || premier == QLatin1String("RECREATE")
        || premier == QLatin1String("DECLARE")) {
        r.sql = sql;
        return r;
    }
    const bool bloc = premier == QLatin1String("EXECUTE") && mots.value(1) == QLatin1String("BLOCK");

    const qsizetype n = sql.size();
    r.sql.reserve(n);
    int profondeur = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype apres = passerTexteOuCommentaire(sql, i);
        if (apres != i) {
            r.sql += QStringView(sql).mid(i, apres - i);
            i = apres;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == QLatin1Char(':') && i + 1 < n && debutNom(sql.at(i + 1))
            && (i == 0 || !suiteNom(sql.at(i - 1)))) {
            i = remplacerMarqueur(sql, i, r);
            continue;
        }
        // Whole words are taken at once, so AS is recognised only alone, not inside "ALIAS" or
        // "HAS".
        if (debutNom(c)) {
            qsizetype j = i;
            while (j < n && suiteNom(sql.at(j)))
                ++j;
            const QStringView mot = QStringView(sql).mid(i, j - i);
            // profondeur counts open parentheses, so an AS inside the declarations, as in CAST(:x
            // AS INTEGER), does not end the rewrite.
            if (bloc && profondeur == 0 && mot.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
                r.sql += QStringView(sql).mid(i);   // the PSQL body: the engine's own
                return r;
            }
            r.sql += mot;
            i = j;
            continue;
        }
        if (c == QLatin1Char('('))
            ++profondeur;
        else if (c == QLatin1Char(')') && profondeur > 0)
            --profondeur;
        r.sql += c;
        ++i;
    }
    return r;
}

} // namespace fb
