/*
 * Reads a job file into a FichierLot and puts it onto the selection and options controllers. lire
 * reads the file with a size bound and decodes it. analyser splits the text into lines and passes
 * each trimmed line to an Analyse, which tracks the current section, refuses unknown and repeated
 * keys, and parses each value according to the key's Genre from cles(); verifierJob then checks
 * how the boxes combine with the source. appliquer works on a job that has already been parsed: it
 * sets the selection, then the ticked boxes, then the other values. Every refusal is an
 * ErreurFichierLot that names the file and, where it is known, the line.
 */
#include "batch/FichierLot.h"

#include "batch/ControleurSelection.h"
#include "batch/MontantsAffiches.h"
#include "systeme/LectureBornee.h"
#include "systeme/Texte.h"
#include "firebird/Decimal.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using Genre = FichierLot::Genre;
using Cle = FichierLot::Cle;

// The boxes' keys come from the operation table.
const QList<Cle>& FichierLot::cles()
{
    // The list is built on the first call and kept in a function-local static const, so the
    // pointers that trouverCle returns into it stay valid for the whole run.
    static const QList<Cle> cles = [] {
        const QString selection = QStringLiteral("Selection");
        const QString options = QStringLiteral("Options");
        QList<Cle> c = {
            {selection, QStringLiteral("rgSource"), Genre::Source},
            {selection, QStringLiteral("JvFilenameEdit1"), Genre::Chemin},
            {selection, QStringLiteral("cbxMultiCentre"), Genre::Drapeau},
        };
        // Appending table by table fixes the order of cles(): the three Selection keys, then
        // boxes, texts, dates, amounts, rgChoix2, lists and finally MessageType.
        for (const CaseOperation& d : CasesOperations())
            c.append({options, d.nom, Genre::Case});
        for (const ChampTexte& champ : ChampsTexte())
            c.append({options, champ.nom, Genre::Texte});
        for (const ChampDate& champ : ChampsDate())
            c.append({options, champ.nom, Genre::Date});
        for (const ChampMontant& champ : ChampsMontant())
            c.append({options, champ.nom, Genre::Montant});
        c.append({options, QStringLiteral("rgChoix2"), Genre::Choix});
        for (const ChampListe& champ : ChampsListe())
            c.append({options, champ.nom, Genre::Liste});
        c.append({options, QStringLiteral("MessageType"), Genre::TypeMessage});
        return c;
    }();
    return cles;
}

namespace {

// Linear search in which both section and key compare without case, so "[options]" with "cbmsg"
// finds cbMsg; the match carries the table's own spelling, which lireCle keeps from then on.
const Cle* trouverCle(const QString& section, const QString& nom)
{
    for (const Cle& c : FichierLot::cles())
        if (section.compare(c.section, Qt::CaseInsensitive) == 0 && nom.compare(c.nom, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Each key as the operator knows its field on the pages, the key after it for the technician:
// "la date de début du report (edtDateInc)".
QString champVu(const QString& cle, const QString& suite = QString())
{
    static const QHash<QString, QString> noms = {
        {QStringLiteral("rgSource"), QStringLiteral("la source des clients")},
        {QStringLiteral("JvFilenameEdit1"), QStringLiteral("le fichier CSV des clients")},
        {QStringLiteral("cbxMultiCentre"), QStringLiteral("la case « Multi Centre »")},
        {QStringLiteral("cbMsg"), QStringLiteral("la case « Créer un message »")},
        {QStringLiteral("cbIncPrel"), QStringLiteral("la case « Repousser 1 mois les prélèvements »")},
        {QStringLiteral("cbCreate"), QStringLiteral("la case « Créer une échéance »")},
        {QStringLiteral("cbAnnulation"), QStringLiteral("la case « Annuler les prélèvements »")},
        {QStringLiteral("cbModifMontant"), QStringLiteral("la case « Modifier les montants de toutes les échéances »")},
        {QStringLiteral("cbModifMontant2"), QStringLiteral("la case « Modifier le montant de la prochaine échéance »")},
        {QStringLiteral("cbSolde"), QStringLiteral("la case « Remise à 0 des soldes »")},
        {QStringLiteral("Memo1"), QStringLiteral("le message")},
        {QStringLiteral("mmoSolde"), QStringLiteral("le message de la remise à 0 des soldes")},
        {QStringLiteral("edtDateInc"), QStringLiteral("la date de début du report")},
        {QStringLiteral("edtDate2Inc"), QStringLiteral("la date de fin du report")},
        {QStringLiteral("edtDateEch"), QStringLiteral("la date de l'échéance créée")},
        {QStringLiteral("edtDateAnnul"), QStringLiteral("la date de paiement des prélèvements à annuler")},
        {QStringLiteral("edtDateEch1"), QStringLiteral("la date de début des échéances à modifier")},
        {QStringLiteral("edtDateEch2"), QStringLiteral("la date de fin des échéances à modifier")},
        {QStringLiteral("edtMontant3"), QStringLiteral("le montant 1 des échéances à modifier")},
        {QStringLiteral("edtMontant4"), QStringLiteral("le montant 2 des échéances à modifier")},
        {QStringLiteral("edtValeur1"), QStringLiteral("le pourcentage ou le montant à ajouter")},
        {QStringLiteral("rgChoix2"), QStringLiteral("le choix « Pourcent. » ou « Fixe »")},
        {QStringLiteral("cbModes"), QStringLiteral("le mode de paiement de l'échéance créée")},
        {QStringLiteral("cbModes2"), QStringLiteral("le mode de paiement des prélèvements à annuler")},
        {QStringLiteral("cbModes4"), QStringLiteral("le mode de paiement des échéances à modifier")},
        {QStringLiteral("cbArticle"), QStringLiteral("l'article de l'échéance créée")},
        {QStringLiteral("cbArticle2"), QStringLiteral("l'article de la remise à 0 des soldes")},
        {QStringLiteral("MessageType"), QStringLiteral("le type du message de la remise à 0 des soldes")},
    };
    // For example, champVu("cbMsg", "=1") gives "la case « Créer un message » (cbMsg=1)". A key
    // missing from the table, such as "cbFoo", falls back to the bare "cbFoo=1".
    const QString nom = noms.value(cle);
    return nom.isEmpty() ? cle + suite : QStringLiteral("%1 (%2%3)").arg(nom, cle, suite);
}

QString nomFichier(const QString& chemin)
{
    return QDir::toNativeSeparators(chemin);
}

// "\n" is a line break and "\\" a backslash; any other backslash stays as it is.
QString texteJob(const QString& valeur)
{
    // Scans left to right and consumes an escape pair as a whole, so the job text a\\n becomes a
    // backslash followed by n, not a backslash and a line break. A lone backslash at the end is
    // copied unchanged.
    QString t;
    for (qsizetype i = 0; i < valeur.size(); ++i) {
        const QChar c = valeur.at(i);
        if (c == QLatin1Char('\\') && i + 1 < valeur.size()) {
            const QChar suivant = valeur.at(i + 1);
            if (suivant == QLatin1Char('n')) {
                t += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (suivant == QLatin1Char('\\')) {
                t += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        t += c;
    }
    return t;
}

// The message carries the file and line; callers pass the native-separator name so paths read as
// the operator typed them.
[[noreturn]] void refuser(const QString& fichier, int ligne, const QString& raison)
{
    throw ErreurFichierLot(QStringLiteral("Fichier de lot « %1 », ligne %2 : %3").arg(fichier).arg(ligne).arg(raison));
}

[[noreturn]] void refuserJob(const QString& fichier, const QString& raison)
{
    throw ErreurFichierLot(QStringLiteral("Fichier de lot « %1 » : %2").arg(fichier, raison));
}

// One reading of a job's text, line by line: each refusal names the file, the line, the key
// and the value in hand.
class Analyse
{
public:
    // The file name is converted once here and reused by every refusal this reading raises.
    explicit Analyse(FichierLot& job) : m_job(job), m_fichier(nomFichier(job.chemin)) {}

    void lire(int numero, const QString& ligne)
    {
        m_numero = numero;
        // Lines arrive already trimmed, so indented comments and lines of spaces are skipped too;
        // ';' and '#' count only at the start of a line, never after a value.
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')) || ligne.startsWith(QLatin1Char('#')))
            return;
        if (ligne.startsWith(QLatin1Char('[')))
            lireEntete(ligne);
        else
            lireCle(ligne);
    }

    // Refused here rather than lost in the run: a box that the source hides, boxes that
    // exclude each other, a CSV source without its file.
    void verifierJob() const
    {
        // A job that gives no rgSource has its boxes checked against ClientsActifs.
        const int source = m_job.rgSource.value_or(ControleurSelection::ClientsActifs);
        // A box whose sources list is empty may be ticked with any source.
        for (const CaseOperation& d : CasesOperations())
            if (m_job.cochee(d.id) && !d.sources.isEmpty() && !d.sources.contains(source))
                refuserJob(m_fichier, QStringLiteral("%1 n'est pas possible avec %2 : %3")
                                          .arg(champVu(d.nom, QStringLiteral("=1")),
                                               champVu(QStringLiteral("rgSource"), QStringLiteral("=%1").arg(source)),
                                               d.raisonSource));
        // Each exclusion is checked from the side of the box that lists it; when two boxes list
        // each other, the one earlier in the table is named first.
        for (const CaseOperation& d : CasesOperations())
            for (CaseOption exclue : d.exclues)
                if (m_job.cochee(d.id) && m_job.cochee(exclue))
                    refuserJob(m_fichier, QStringLiteral("%1 et %2 s'excluent : n'en cochez qu'une.")
                                              .arg(champVu(d.nom, QStringLiteral("=1")),
                                                   champVu(ControleurOptions::nomCase(exclue), QStringLiteral("=1"))));
        // The reverse case passes: a JvFilenameEdit1 given with another source is not refused
        // here.
        if (source == ControleurSelection::FichierCsv && !m_job.JvFilenameEdit1)
            refuserJob(m_fichier,
                       QStringLiteral("rgSource=0 demande le fichier CSV des clients dans la clé JvFilenameEdit1."));
    }

private:
    [[noreturn]] void refuserLigne(const QString& raison) const { refuser(m_fichier, m_numero, raison); }

    void lireEntete(const QString& ligne)
    {
        // "[Options" without its closing bracket is refused. "[]" gives an empty name, which falls
        // through to the unknown-section refusal.
        if (!ligne.endsWith(QLatin1Char(']')))
            refuserLigne(QStringLiteral("en-tête de section mal formé « %1 ».").arg(entree::extrait(ligne)));
        // The name is matched without case but stored in its canonical spelling, so "[options]"
        // and "[Options]" count as the same section in the duplicate check.
        const QString nom = ligne.mid(1, ligne.size() - 2).trimmed();
        if (nom.compare(QLatin1String("Selection"), Qt::CaseInsensitive) == 0)
            m_section = QStringLiteral("Selection");
        else if (nom.compare(QLatin1String("Options"), Qt::CaseInsensitive) == 0)
            m_section = QStringLiteral("Options");
        else
            refuserLigne(QStringLiteral("section inconnue [%1] (sections admises : [Selection], [Options]).")
                             .arg(entree::extrait(nom)));
        // As for a key given twice: which of the two would the operator have meant?
        if (m_sections.contains(m_section))
            refuserLigne(QStringLiteral("la section [%1] est déjà donnée ligne %2 : réunissez ses clés "
                                        "sous un seul en-tête.")
                             .arg(m_section).arg(m_sections.value(m_section)));
        // The header's line is kept so that a later repeat can point back to it.
        m_sections.insert(m_section, m_numero);
    }

    void lireCle(const QString& ligne)
    {
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        // An index of -1 means the line has no '='; an index of 0 means "=value" with no key. An
        // empty value after '=' is accepted here and left to each value parser to refuse.
        if (egal <= 0)
            refuserLigne(QStringLiteral("ligne illisible « %1 » (attendu : clé=valeur).").arg(entree::extrait(ligne)));
        const QString nom = ligne.left(egal).trimmed();
        m_valeur = ligne.mid(egal + 1).trimmed();
        // A key before any header has no section in which to look it up.
        if (m_section.isEmpty())
            refuserLigne(QStringLiteral("la clé « %1 » précède toute section.").arg(entree::extrait(nom)));
        const Cle* cle = trouverCle(m_section, nom);
        if (!cle)
            refuserLigne(QStringLiteral("clé inconnue « %1 » (valeur « %2 ») dans la section [%3].")
                             .arg(entree::extrait(nom), entree::extrait(m_valeur), m_section));
        m_nom = cle->nom;
        // The identifier is built from the canonical name, so "cbmsg" and "cbMsg" in one section
        // are caught as the same key given twice.
        const QString id = m_section + QLatin1Char('/') + m_nom;
        if (m_vues.contains(id))
            refuserLigne(QStringLiteral("la clé « %1 » est déjà donnée ligne %2.").arg(m_nom).arg(m_vues.value(id)));
        m_vues.insert(id, m_numero);
        // lignes is keyed by the canonical name alone, without the section; appliquer looks up
        // this map to put a line number into its refusals.
        m_job.lignes.insert(m_nom, m_numero);
        lireValeur(cle->genre);
    }

    void lireValeur(Genre genre)
    {
        switch (genre) {
        case Genre::Source: m_job.rgSource = entier(2, QStringLiteral("0, 1 ou 2")); break;
        case Genre::Chemin: lireChemin(); break;
        case Genre::Drapeau: m_job.cbxMultiCentre = entier(1, QStringLiteral("0 ou 1")) == 1; break;
        case Genre::Case:
            // A box given "=0" is stored as false, which cochee treats the same as a box the file
            // never mentions.
            m_job.cases.insert(*ControleurOptions::caseParNom(m_nom), entier(1, QStringLiteral("0 ou 1")) == 1);
            break;
        case Genre::Texte: lireTexte(); break;
        case Genre::Date: lireDate(); break;
        case Genre::Montant: lireMontant(); break;
        case Genre::Choix: m_job.rgChoix2 = entier(1, QStringLiteral("0 (Pourcent.) ou 1 (Fixe)")); break;
        case Genre::Liste: lireId(); break;
        case Genre::TypeMessage:
            m_job.MessageType = entier(2, QStringLiteral("0 (Remarque), 1 (Alerte) ou 2 (Message)"));
            break;
        }
    }

    [[noreturn]] void refuserValeur(const QString& attendu) const
    {
        refuserLigne(QStringLiteral("valeur « %1 » de %2 non valide (attendu : %3).")
                         .arg(entree::extrait(m_valeur), champVu(m_nom), attendu));
    }

    // The database holds 8-bit Windows-1252 texts: another character would arrive as "?".
    void verifierCaracteres(const QString& texte) const
    {
        const QString c = texte::horsCp1252(texte);
        if (!c.isEmpty())
            refuserLigne(QStringLiteral("%1 contient le caractère %2, que la base du club ne peut pas enregistrer : "
                                        "retirez-le ou remplacez-le.")
                             .arg(champVu(m_nom), texte::nommerCaractere(c)));
    }

    // The value must be a single digit no greater than maximum. With maximum 2, "2" passes, while
    // "3", "02", "-1" and an empty value are refused.
    int entier(int maximum, const QString& attendu) const
    {
        static const QRegularExpression chiffre(QStringLiteral("^[0-9]$"));
        if (!chiffre.match(m_valeur).hasMatch() || m_valeur.toInt() > maximum)
            refuserValeur(attendu);
        return m_valeur.toInt();
    }

    void lireChemin()
    {
        if (m_valeur.isEmpty())
            refuserValeur(QStringLiteral("le chemin d'un fichier CSV"));
        // A relative path is resolved against the job file's folder, not the working directory: a
        // job at /j/lot.ini with "c.csv" gives /j/c.csv. Whether the file exists is not checked
        // here.
        m_job.JvFilenameEdit1 = QFileInfo(m_valeur).isRelative()
            ? QFileInfo(QFileInfo(m_job.chemin).absoluteDir(), m_valeur).absoluteFilePath()
            : m_valeur;
    }

    void lireTexte()
    {
        // Unescaping comes before the character and size checks, so "\n" is measured as the one
        // line break it becomes.
        const QString texte = texteJob(m_valeur);
        const ChampTexte& champ = ChampNomme(ChampsTexte(), m_nom);
        verifierCaracteres(texte);
        const qsizetype place = champ.place(texte);
        if (place > champ.placeMax)
            refuserLigne(QStringLiteral("%1 prendrait %2 caractères dans la base, qui en reçoit %3 au plus : "
                                        "raccourcissez-le.")
                             .arg(champVu(m_nom)).arg(place).arg(champ.placeMax));
        m_job.textes.insert(m_nom, texte);
    }

    void lireDate()
    {
        static const QRegularExpression forme(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
        // Both a regular expression and QDate are used so that a wrong form and a well-written day
        // missing from the calendar, such as a 30th of February, get different messages.
        const QDate d = QDate::fromString(m_valeur, QStringLiteral("yyyy-MM-dd"));
        if (!forme.match(m_valeur).hasMatch())
            refuserValeur(QStringLiteral("une date aaaa-mm-jj"));
        // Well written but not in the calendar: the date itself is the fault, not its form.
        if (!d.isValid())
            refuserLigne(QStringLiteral("%1 : %2 n'existe pas.").arg(champVu(m_nom), m_valeur));
        m_job.dates.insert(m_nom, d);
    }

    void lireMontant()
    {
        // The expression tells overflow apart from a bad form. A text that depuisTexte rejects but
        // that has the right shape, such as twenty 9s, is reported as too large, while "1,5" is
        // reported as not valid.
        static const QRegularExpression nombre(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]{0,2})?$"));
        const auto d = decimaux::depuisTexte(m_valeur, 2);
        // A value that parses can still be too large. "1000000000.00" gives 100,000,000,000 cents,
        // which is above kCentimesMax (99,999,999,999), so it is refused as too large.
        if ((d && qAbs(d->valeur) > decimaux::kCentimesMax) || (!d && nombre.match(m_valeur).hasMatch()))
            refuserLigne(QStringLiteral("valeur « %1 » de %2 trop grande (les montants vont de -%3 à %3).")
                             .arg(entree::extrait(m_valeur), champVu(m_nom),
                                  fb::Decimal{decimaux::kCentimesMax, -2}.texte()));
        if (!d)
            refuserValeur(QStringLiteral("un nombre, un point pour les décimales, deux décimales au plus"));
        // Only the amount fields marked positif refuse a negative value; the others accept it.
        if (d->valeur < 0 && ChampNomme(ChampsMontant(), m_nom).positif)
            refuserValeur(QStringLiteral("un montant positif ou nul"));
        m_job.montants.insert(m_nom, *d);
    }

    void lireId()
    {
        // The form limits the value to 19 digits and an optional minus sign, and toLongLong's ok
        // flag catches 19-digit values beyond 64 bits, such as 9999999999999999999. The id is not
        // checked against any list here.
        static const QRegularExpression forme(QStringLiteral("^-?[0-9]{1,19}$"));
        bool ok = false;
        const qint64 id = m_valeur.toLongLong(&ok);
        if (!forme.match(m_valeur).hasMatch() || !ok)
            refuserValeur(QStringLiteral("un identifiant entier"));
        m_job.listes.insert(m_nom, id);
    }

    FichierLot& m_job;
    const QString m_fichier;
    QString m_section;
    int m_numero = 0;
    // The names held here, m_section and m_nom, use the canonical spelling whatever case the file
    // used, so they match the maps' keys.
    QString m_nom;      // the key in hand, as the format spells it
    QString m_valeur;   // its value, trimmed
    // These two maps exist only to detect repeats and to name the first line in the refusal.
    QMap<QString, int> m_vues;       // "Section/clé" → line
    QMap<QString, int> m_sections;   // section → line of its header
};

} // namespace

// Each state other than Lu throws with its own message, so only a file that was read reaches the
// decoding and parsing.
FichierLot FichierLot::lire(const QString& chemin)
{
    // A job of the keys above holds a few kilobytes: more is no job file, and /dev/zero or a
    // pipe that never ends must not fill the memory.
    constexpr qint64 kTailleMax = 1024 * 1024;
    // The bound is 1 MiB; entree::lire reports TropGrand instead of reading the whole of a larger
    // file or endless stream.
    const entree::Lecture l = entree::lire(chemin, kTailleMax);
    switch (l.etat) {
    case entree::Lecture::Lu:
        break;
    case entree::Lecture::Absent:
        throw ErreurFichierLot(QStringLiteral("Le fichier de lot « %1 » n'existe pas.").arg(nomFichier(chemin)));
    case entree::Lecture::Dossier:
        throw ErreurFichierLot(QStringLiteral("Le fichier de lot « %1 » est un dossier : donnez le chemin d'un fichier.")
                                   .arg(nomFichier(chemin)));
    case entree::Lecture::Illisible:
        throw ErreurFichierLot(QStringLiteral("Le fichier de lot « %1 » ne peut pas être lu : %2.")
                                   .arg(nomFichier(chemin), l.erreur));
    case entree::Lecture::TropGrand:
        throw ErreurFichierLot(QStringLiteral("Le fichier de lot « %1 » dépasse %2 : ce n'est pas un fichier de lot.")
                                   .arg(nomFichier(chemin), entree::texteTaille(kTailleMax)));
    }
    return analyser(chemin, texte::decoderFichier(l.octets));
}

FichierLot FichierLot::analyser(const QString& chemin, const QString& texte)
{
    FichierLot job;
    job.chemin = chemin;
    Analyse analyse(job);
    // CRLF comes first in the alternation, so a Windows break counts as one line and the line
    // numbers, starting at 1, match what an editor shows.
    const QStringList lignes = texte.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int n = 0; n < lignes.size(); ++n)
        analyse.lire(n + 1, lignes.at(n).trimmed());
    // The combination checks run only after every line is read, so the order of rgSource and the
    // boxes in the file does not matter.
    analyse.verifierJob();
    return job;
}

void FichierLot::appliquer(ControleurSelection& selection, ControleurOptions& options) const
{
    // A refusal names the key's line when the file gives the key.
    const auto fichier = [this](const QString& cle) {
        const QString nom = nomFichier(chemin);
        return lignes.contains(cle) ? QStringLiteral("%1 », ligne %2").arg(nom).arg(lignes.value(cle)) : nom + QStringLiteral(" »");
    };
    // Multi Centre and the CSV path are set before appliquerSource, which then runs with them
    // already in place. The source choice runs even when the job gives none, using the current
    // source.
    if (cbxMultiCentre)
        selection.setMultiCentre(*cbxMultiCentre);
    if (JvFilenameEdit1)
        selection.setNomFichier(*JvFilenameEdit1);
    selection.appliquerSource(rgSource.value_or(selection.source()));

    // Boxes are ticked in the order of ControleurOptions::cases(); a box the file leaves unticked
    // is never unticked here.
    for (CaseOption c : ControleurOptions::cases()) {
        if (!cochee(c))
            continue;
        options.setCoche(c, true);
        // Reading the state back catches a box that its click handling refused or that a later
        // tick undid, and stops before any value is set.
        if (!options.coche(c))
            throw ErreurFichierLot(QStringLiteral("Fichier de lot « %1 : %2 n'a pas pu être cochée (voir le "
                                                  "message ci-dessus) ; rien n'a été traité.")
                                       .arg(fichier(ControleurOptions::nomCase(c)),
                                            champVu(ControleurOptions::nomCase(c), QStringLiteral("=1"))));
    }

    // rgChoix2 and the values below are set only after all the boxes, with no further click
    // handling.
    if (rgChoix2)
        options.setRgChoix2(*rgChoix2);
    for (auto it = dates.cbegin(); it != dates.cend(); ++it) {
        // setDate returns false for a date before the editor's minimum, and the refusal then shows
        // both dates in yyyy-MM-dd form.
        if (!options.setDate(it.key(), *it))
            throw ErreurFichierLot(QStringLiteral("Fichier de lot « %1 : %2 précède la plus petite date permise, %3.")
                                       .arg(fichier(it.key()),
                                            champVu(it.key(), QLatin1Char('=') + it->toString(QStringLiteral("yyyy-MM-dd"))),
                                            options.dateMinimum(it.key()).toString(QStringLiteral("yyyy-MM-dd"))));
    }
    for (auto it = montants.cbegin(); it != montants.cend(); ++it)
        options.setMontant(it.key(), *it);
    for (auto it = textes.cbegin(); it != textes.cend(); ++it)
        options.setTexte(it.key(), *it);
    for (auto it = listes.cbegin(); it != listes.cend(); ++it)
        options.choisirParId(it.key(), *it);
    if (MessageType)
        options.setTypeMessage(*MessageType);
}
