/*
 * Turns the journal's tokens into one InstructionJournal, reading them in order from a Lecteur.
 * UPDATE … SET … WHERE becomes Retablir, DELETE FROM … WHERE becomes Supprimer, and INSERT INTO …
 * VALUES becomes Reinserer. Every token is checked as it is read, and the first mismatch throws
 * ErreurSyntaxe. The control comment that must follow each statement gives the fingerprints and
 * the before-version. Which of its parts are required depends on the kind of statement and on the
 * journal's version. For a reinsert, the before-image fingerprint is recomputed from the parsed
 * values and compared.
 */
#pragma once
// The statements of the undo journal's own dialect, parsed from its tokens: only the three forms
// the journal writes, each followed by its control comment. Only the journal's reading includes
// this.
#include "journal/Cellule.h"
#include "journal/EmpreinteLigne.h"
#include "journal/JetonsJournal.h"
#include "journal/LectureJournal.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <optional>

namespace jetons_journal {

struct ErreurSyntaxe
{
    // Normally the reader's line at the moment of the throw; for changed before-values it is the
    // statement's line.
    int ligne;
    QString texte;
    bool modifiee = false;   // a line that reads, whose values were changed since it was written
};

// The statements of the journal, from the token after a comment.
class Analyse
{
public:
    // `version`: the journal's, which says what each row's control holds.
    Analyse(Lecteur& l, int version) : m_l(l), m_version(version) {}

    // Parses one statement whose first token is `premier`.
    InstructionJournal instruction(const Jeton& premier)
    {
        InstructionJournal i;
        // Taken once the first token is read, so the before-values check at the end reports the
        // statement's line, not the line after its comment.
        i.ligne = m_l.ligne();
        if (estMot(premier, "UPDATE")) {
            i.genre = InstructionJournal::Genre::Retablir;
            i.table = identifiant();
            mot("SET");
            // Reads at least one assignment. A comma reads another, WHERE ends the list: "SET A =
            // 1, B = 2 WHERE" gives two columns and two values.
            do {
                i.colonnes << identifiant();
                signe('=');
                i.valeurs << valeur();
            } while (virguleOuMot("WHERE"));
            // condition consumes everything up to and including the ';'. The INSERT branch reads
            // its own ';' below.
            condition(i);
        } else if (estMot(premier, "DELETE")) {
            i.genre = InstructionJournal::Genre::Supprimer;
            mot("FROM");
            i.table = identifiant();
            mot("WHERE");
            condition(i);
        } else if (estMot(premier, "INSERT")) {
            i.genre = InstructionJournal::Genre::Reinserer;
            mot("INTO");
            i.table = identifiant();
            signe('(');
            do
                i.colonnes << identifiant();
            while (virguleOuSigne(')'));
            mot("VALUES");
            signe('(');
            do
                i.valeurs << valeur();
            while (virguleOuSigne(')'));
            signe(';');
            // "INTO T (A, B) VALUES (1)" is refused here, after both lists were read.
            if (i.colonnes.size() != i.valeurs.size())
                erreur(QStringLiteral("autant de valeurs que de colonnes sont attendues"));
        } else {
            erreur(QStringLiteral("UPDATE, DELETE ou INSERT est attendu"));
        }
        controle(i);
        // Each parsed value is rebuilt as an untyped cell: null when empty, else its bytes. The
        // fingerprint of that image must equal the one the control gave. A mismatch throws with
        // `modifiee` set, telling edited values apart from a syntax error.
        if (i.genre == InstructionJournal::Genre::Reinserer && !i.empreinteAvant.isEmpty()) {
            QList<Cellule> image;
            for (const std::optional<QByteArray>& v : std::as_const(i.valeurs))
                image << Cellule{fb::TypeColonne::Autre, !v, v.value_or(QByteArray())};
            if (EmpreinteImage(image) != i.empreinteAvant)
                throw ErreurSyntaxe{i.ligne, QStringLiteral("les valeurs d'avant de la ligne ont été modifiées depuis que le "
                                                            "traitement l'a écrite"),
                                    true};
        }
        return i;
    }

private:
    [[noreturn]] void erreur(const QString& texte) { throw ErreurSyntaxe{m_l.ligne(), texte}; }

    static bool estMot(const Jeton& j, const char* m)
    {
        // A keyword matches only an identifier token whose `majuscules` flag is set and whose text
        // is exactly `m`.
        return j.genre == Jeton::Genre::Identifiant && j.majuscules && j.texte == QLatin1String(m);
    }

    void mot(const char* m)
    {
        if (!estMot(m_l.suivant(), m))
            erreur(QStringLiteral("%1 est attendu").arg(QLatin1String(m)));
    }

    void signe(char c)
    {
        const Jeton j = m_l.suivant();
        if (j.genre != Jeton::Genre::Signe || j.texte != QLatin1Char(c))
            erreur(QStringLiteral("« %1 » est attendu").arg(QLatin1Char(c)));
    }

    // True on a comma (the list goes on), false on `m` (the list ends). Anything else throws, as
    // erreur never returns.
    bool virguleOuMot(const char* m)
    {
        const Jeton j = m_l.suivant();
        if (j.genre == Jeton::Genre::Signe && j.texte == QLatin1String(","))
            return true;
        if (estMot(j, m))
            return false;
        erreur(QStringLiteral("« , » ou %1 est attendu").arg(QLatin1String(m)));
    }

    bool virguleOuSigne(char c)
    {
        const Jeton j = m_l.suivant();
        if (j.genre == Jeton::Genre::Signe && j.texte == QLatin1String(","))
            return true;
        if (j.genre == Jeton::Genre::Signe && j.texte == QLatin1Char(c))
            return false;
        erreur(QStringLiteral("« , » ou « %1 » est attendu").arg(QLatin1Char(c)));
    }

    QString identifiant()
    {
        const Jeton j = m_l.suivant();
        // An identifier token with empty text is refused as well.
        if (j.genre != Jeton::Genre::Identifiant || j.texte.isEmpty())
            erreur(QStringLiteral("un nom est attendu"));
        return j.texte;
    }

    std::optional<QByteArray> valeur()
    {
        Jeton j = m_l.suivant();
        QString ecrit = j.texte;
        // DATE, TIME and TIMESTAMP must be followed by a quoted text token. The two are rejoined
        // as "DATE <text>" so that litteraux::lire reads a typed literal.
        if (j.genre == Jeton::Genre::Identifiant && j.majuscules
            && (j.texte == QLatin1String("DATE") || j.texte == QLatin1String("TIME") || j.texte == QLatin1String("TIMESTAMP"))) {
            const Jeton t = m_l.suivant();
            if (t.genre != Jeton::Genre::Texte)
                erreur(QStringLiteral("une date entre apostrophes est attendue"));
            ecrit += QLatin1Char(' ') + t.texte;
        } else if (j.genre == Jeton::Genre::Identifiant && !(j.majuscules && (j.texte == QLatin1String("NULL")
                                                                               || j.texte == QLatin1String("TRUE")
                                                                               || j.texte == QLatin1String("FALSE")))) {
            erreur(QStringLiteral("une valeur est attendue"));
        } else if (j.genre == Jeton::Genre::Signe || j.genre == Jeton::Genre::Fin || j.genre == Jeton::Genre::Commentaire) {
            erreur(QStringLiteral("une valeur est attendue"));
        }
        const litteraux::Lu lu = litteraux::lire(ecrit);
        if (!lu.valide)
            erreur(QStringLiteral("la valeur %1 ne se lit pas").arg(ecrit.left(40)));
        // condition relies on an empty result to recognise NULL.
        return lu.octets;
    }

    // key = value [AND key = value]... AND RDB$RECORD_VERSION = n ;
    void condition(InstructionJournal& i)
    {
        // Pairs are joined by AND until RDB$RECORD_VERSION, which must come last. It is followed
        // by a number above 0 and then ';'.
        for (;;) {
            const QString nom = identifiant();
            signe('=');
            if (nom == QLatin1String("RDB$RECORD_VERSION")) {
                const Jeton v = m_l.suivant();
                bool ok = false;
                i.version = v.texte.toLongLong(&ok);
                // "RDB$RECORD_VERSION = 42 ;" sets version 42. A version of 0, a negative one or a
                // non-number raises.
                if (v.genre != Jeton::Genre::Nombre || !ok || i.version <= 0)
                    erreur(QStringLiteral("un numéro de transaction est attendu"));
                signe(';');
                break;
            }
            const std::optional<QByteArray> v = valeur();
            if (!v)
                erreur(QStringLiteral("une clé ne peut pas être NULL"));
            i.colonnesCle << nom;
            i.valeursCle << *v;
            mot("AND");
        }
        // At least one key is required, and RDB$DB_KEY must stand alone: "RDB$DB_KEY = … AND ID =
        // 1 AND …" is refused.
        if (i.colonnesCle.isEmpty() || (i.colonnesCle.contains(QStringLiteral("RDB$DB_KEY")) && i.colonnesCle.size() > 1))
            erreur(QStringLiteral("la ligne n'est pas désignée par sa clé"));
    }

    // "-- après HEX, avant N": what the row must show before it is put back.
    void controle(InstructionJournal& i)
    {
        const Jeton j = m_l.suivant();
        if (j.genre != Jeton::Genre::Commentaire)
            erreur(QStringLiteral("le contrôle de la ligne est attendu après l'instruction"));
        bool image = false, version = false, imageAvant = false;
        // mid(2) drops the "--". Parts are split on exactly ", " and may come in any order.
        const QStringList parties = j.texte.mid(2).trimmed().split(QStringLiteral(", "));
        for (const QString& partie : parties) {
            const QString imageApres = QString::fromUtf8(fichier_journal::kImageApres);
            const QString versionAvant = QString::fromUtf8(fichier_journal::kVersionAvant);
            const QString imageAvantEcrite = QString::fromUtf8(fichier_journal::kImageAvant);
            // Each part is accepted once. A repeated part falls through to the error branch.
            if (!image && partie.startsWith(imageApres)) {
                i.empreinte = empreinte(partie.mid(imageApres.size()));
                image = true;
            } else if (!imageAvant && m_version > fichier_journal::kVersionSansImageAvant
                       && partie.startsWith(imageAvantEcrite)) {
                i.empreinteAvant = empreinte(partie.mid(imageAvantEcrite.size()));
                imageAvant = true;
            } else if (!version && partie.startsWith(versionAvant)) {
                bool ok = false;
                i.versionAvant = partie.mid(versionAvant.size()).toLongLong(&ok);
                if (!ok || i.versionAvant < 0)
                    erreur(QStringLiteral("la version d'avant de la ligne ne se lit pas"));
                version = true;
            } else {
                erreur(QStringLiteral("le contrôle de la ligne ne se lit pas"));
            }
        }
        // An UPDATE needs the after-image and the before-version, plus the before-image in newer
        // journals. A DELETE needs the after-image only. An INSERT needs the before-version, plus
        // the before-image in newer journals. Extra parts fail the equality check just as missing
        // ones do.
        const bool imageAttendue = i.genre != InstructionJournal::Genre::Reinserer;
        const bool versionAttendue = i.genre != InstructionJournal::Genre::Supprimer;
        const bool imageAvantAttendue = versionAttendue && m_version > fichier_journal::kVersionSansImageAvant;
        if (image != imageAttendue || version != versionAttendue || imageAvant != imageAvantAttendue)
            erreur(QStringLiteral("le contrôle de la ligne est incomplet"));
    }

    QByteArray empreinte(const QString& texte)
    {
        const QByteArray hex = texte.toLatin1();
        // Exactly 16 hex digits, giving an 8-byte fingerprint.
        if (hex.size() != 16 || !std::all_of(hex.cbegin(), hex.cend(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            }))
            erreur(QStringLiteral("l'image de la ligne ne se lit pas"));
        return QByteArray::fromHex(hex);
    }

    Lecteur& m_l;
    int m_version;
};

} // namespace jetons_journal
