/*
 * Reads an undo journal in two passes over one device. The constructor indexes the whole file once
 * through Lecteur and Indexation: the version line, then the header comments, then each block's
 * byte range, statement count, count lines and commit marks. Later, parcourir reads back one
 * block's range alone, parses each statement with Analyse and hands it to a callback. Both passes
 * read through a Source that holds at most kMorceau bytes at a time, and a file that changes under
 * them raises ErreurChange, which becomes ErreurLectureJournal. inchange compares the open
 * descriptor and the path with the state taken at opening.
 */
#include "journal/LectureJournal.h"

#include "journal/AnalyseJournal.h"
#include "journal/JetonsJournal.h"
#include "systeme/FichiersBas.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

using namespace jetons_journal;

// A window of a few bytes when fuzzing, so that short inputs cross its pieces.
#ifdef MSP_JOURNAL_MORCEAU
constexpr qint64 kMorceau = MSP_JOURNAL_MORCEAU;
#else
// 1 << 20 is 1 048 576 bytes read per window.
constexpr qint64 kMorceau = 1 << 20;
#endif

// Gives the text after "-- cle : ", or an empty string, so an empty value reads like a missing
// line. The key "Base" does not match a "-- Base créée le : " line, because its prefix needs " : "
// right after the key.
QString valeurEntete(const QString& ligne, const char* cle)
{
    const QString prefixe = QStringLiteral("-- ") + QString::fromUtf8(cle) + QStringLiteral(" : ");
    return ligne.startsWith(prefixe) ? ligne.mid(prefixe.size()) : QString();
}

// A journal's index, read once from its start: its header, then where each block's
// statements lie and how the block ended.
class Indexation
{
public:
    // Holds references only: the reader and path are locals or members of the LectureJournal being
    // built, and outlive this object within indexer.
    Indexation(Lecteur& l, const QString& chemin) : m_l(l), m_chemin(chemin) {}

    // The first line, which names the journal's version.
    int verifierVersion()
    {
        // verifierVersion must run first: it sets m_version, which entete and blocs use.
        const Jeton j = m_l.suivant();
        const QString versionEcrite = QString::fromUtf8(fichier_journal::kEnteteSansVersion);
        if (j.genre != Jeton::Genre::Commentaire || !j.texte.startsWith(versionEcrite))
            throw pasUnJournal(QStringLiteral("sa première ligne n'est pas celle d'un journal"));
        bool ok = false;
        const int version = j.texte.mid(versionEcrite.size()).toInt(&ok);
        // The line must be exactly the prefix plus the number as written back: "03" gives 3 from
        // toInt, but "3" differs from it, so the file is refused.
        if (ok && version >= fichier_journal::kVersionSansImageAvant && version <= fichier_journal::kVersion
            && j.texte == versionEcrite + QString::number(version)) {
            m_version = version;
            return version;
        }
        // Only a positive version older than kVersionSansImageAvant gets its own message; zero,
        // negative, too new or unreadable versions are reported as no journal.
        if (ok && version > 0 && version < fichier_journal::kVersionSansImageAvant)
            throw ErreurLectureJournal(
                QStringLiteral("Le journal %1 a été écrit par une version précédente de Module spécial (journal version "
                               "%2), qui ne gardait pas l'état de chaque ligne après le traitement : l'annulation ne "
                               "pourrait pas vérifier que personne ne l'a changée depuis, et ne le défait pas. Rien n'a "
                               "été modifié.")
                    .arg(QDir::toNativeSeparators(m_chemin))
                    .arg(version));
        // mid(3) drops the first three characters of the comment's text.
        throw pasUnJournal(QStringLiteral("sa version n'est pas lue par ce programme (%1)").arg(j.texte.mid(3)));
    }

    // The header: comment lines up to the first block.
    fichier_journal::EnteteJournal entete()
    {
        fichier_journal::EnteteJournal e;
        e.version = m_version;
        for (;;) {
            // Saved so that the token ending the header is given back and read again by blocs().
            const qint64 avant = m_l.position();
            const int ligneAvant = m_l.ligne();
            const Jeton j = m_l.suivant();
            // The header ends at the first statement or at the first operation start line.
            if (j.genre != Jeton::Genre::Commentaire || j.texte.startsWith(QString::fromUtf8(fichier_journal::kDebutOperation))) {
                m_l.revenir(avant, ligneAvant);
                break;
            }
            if (const QString v = valeurEntete(j.texte, "Base"); !v.isEmpty())
                e.base = v;
            if (const QString v = valeurEntete(j.texte, "Base créée le"); !v.isEmpty())
                e.creationBase = v;
            if (const QString v = valeurEntete(j.texte, "Centre"); !v.isEmpty()) {
                // The first space-separated word is the centre number; an unreadable one gives 0.
                e.centre = v.section(QLatin1Char(' '), 0, 0).toInt();
                // The undo of a Multi Centre run holds every centre, as the run did.
                e.multiCentre = v.endsWith(QLatin1String("(Multi Centre)"));
            }
            if (const QString v = valeurEntete(j.texte, "Traitement du"); !v.isEmpty())
                e.moment = QDateTime::fromString(v, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            if (const QString v = valeurEntete(j.texte, "Opérations"); !v.isEmpty())
                e.operations = v.split(QStringLiteral(", "));
        }
        // Only the creation stamp and the moment are required; the other fields may stay empty.
        if (e.creationBase.isEmpty() || !e.moment.isValid())
            throw pasUnJournal(QStringLiteral("son en-tête ne nomme pas la base et le moment du traitement"));
        return e;
    }

    // The blocks, up to the end of the file or to a last line cut while it was written.
    QList<BlocJournal> blocs()
    {
        // Analyse is told the journal's version, so each version's statements are parsed in its
        // own form.
        Analyse analyse(m_l, m_version);
        for (;;) {
            // Taken before the token, so an end line records where its comment begins as the
            // block's fin, and the range excludes the end line.
            const qint64 position = m_l.position();
            const Jeton j = m_l.suivant();
            if (j.genre == Jeton::Genre::Fin)
                break;
            if (j.genre == Jeton::Genre::Commentaire)
                marque(j.texte, position);
            else if (!instruction(analyse, j))
                break;
        }
        return m_blocs;
    }

    bool finTraitement() const { return m_finTraitement; }
    bool defait() const { return m_defait; }

private:
    ErreurLectureJournal pasUnJournal(const QString& raison) const
    {
        return ErreurLectureJournal(QStringLiteral("%1 n'est pas un journal d'annulation de Module spécial : %2.")
                                        .arg(QDir::toNativeSeparators(m_chemin), raison));
    }

    // Null before the first block is opened.
    BlocJournal* dernier() { return m_blocs.isEmpty() ? nullptr : &m_blocs.last(); }

    // A block's first or end line, or the mark of its commit.
    void marque(const QString& texte, qint64 position)
    {
        BlocJournal* bloc = dernier();
        // Run-wide marks are tested first and set their flag whatever state the last block is in;
        // every other mark applies to the last block only.
        if (texte.startsWith(QString::fromUtf8(fichier_journal::kFinTraitement))) {
            m_finTraitement = true;
        } else if (texte.startsWith(QString::fromUtf8(fichier_journal::kDefait))) {
            m_defait = true;
        } else if (texte.startsWith(QString::fromUtf8(fichier_journal::kDebutOperation))) {
            ouvrirBloc(texte);
        } else if (bloc && !bloc->complet && bloc->instructions == 0 && texte.startsWith(QStringLiteral("--   "))) {
            // "--   mSQL1 ECHEANCIER : 0 ajout(s), ...": what the database may show of a block
            // cut before its rows.
            const QString table = texte.mid(5).section(QStringLiteral(" : "), 0, 0).section(QLatin1Char(' '), 1);
            if (!table.isEmpty())
                bloc->tablesComptees << table;
        } else if (bloc && !bloc->complet && texte.startsWith(QString::fromUtf8(fichier_journal::kFinOperation))) {
            // The count is checked before the block is called complete, so a block with a wrong
            // count never counts as whole.
            verifierNombre(*bloc, texte);
            bloc->complet = true;
            bloc->fin = position;
        } else if (bloc && bloc->complet && texte == QString::fromUtf8(fichier_journal::kValidee)) {
            bloc->etat = BlocJournal::Etat::Validee;
        } else if (bloc && bloc->complet && texte == QString::fromUtf8(fichier_journal::kNonValidee)) {
            bloc->etat = BlocJournal::Etat::NonValidee;
        }
    }

    // The end line says how many rows the block holds: a line taken out or doubled in an editor
    // would leave rows unrestored, or restored twice, with the undo reported whole.
    void verifierNombre(const BlocJournal& bloc, const QString& fin) const
    {
        const QString suite = fin.mid(QString::fromUtf8(fichier_journal::kFinOperation).size());
        bool ok = false;
        // The count is the first word after the last " : ": for a suffix such as "x : 12 lignes",
        // 12 is read and compared with the statements counted.
        const qint64 annoncees = suite.section(QStringLiteral(" : "), -1).section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
        if (!ok)
            throw pasUnJournal(QStringLiteral("ligne %1 : le nombre de lignes de l'opération %2 ne se lit pas")
                                   .arg(m_l.ligne())
                                   .arg(bloc.modele));
        if (annoncees != bloc.instructions)
            throw pasUnJournal(QStringLiteral("ligne %1 : l'opération %2 annonce %3 ligne(s) et le journal en contient %4, "
                                              "il a été modifié")
                                   .arg(m_l.ligne())
                                   .arg(bloc.modele)
                                   .arg(annoncees)
                                   .arg(bloc.instructions));
    }

    void ouvrirBloc(const QString& texte)
    {
        // Blocks are written one after the other: only the last can lack its end.
        if (const BlocJournal* bloc = dernier(); bloc && !bloc->complet)
            throw pasUnJournal(QStringLiteral("ligne %1 : le bloc de l'opération %2 n'a pas de ligne de fin")
                                   .arg(m_l.ligne())
                                   .arg(bloc->modele));
        BlocJournal b;
        const QString suite = texte.mid(QString::fromUtf8(fichier_journal::kDebutOperation).size());
        // For "mSQL1, transaction 4521" after the prefix, modele is "mSQL1" and transaction 4521.
        // Without ", transaction " the number is empty and fails to read.
        b.modele = suite.section(QStringLiteral(", transaction "), 0, 0);
        bool ok = false;
        b.transaction = suite.section(QStringLiteral(", transaction "), 1).toLongLong(&ok);
        if (!ok || b.transaction <= 0)
            throw pasUnJournal(QStringLiteral("ligne %1 : le numéro de transaction ne se lit pas").arg(m_l.ligne()));
        // Both ends start just after the start line, so a block with no statement has debut ==
        // fin. ligneDebut is the line parcourir restarts counting from.
        b.debut = b.fin = m_l.position();
        b.ligneDebut = m_l.ligne();
        m_blocs.append(b);
    }

    // False for the last line of a run killed while it wrote, cut anywhere: the block ends
    // before it, without its end line.
    bool instruction(Analyse& analyse, const Jeton& j)
    {
        BlocJournal* bloc = dernier();
        // A statement before the first block or after a block's end line is refused.
        if (!bloc || bloc->complet)
            throw pasUnJournal(QStringLiteral("ligne %1 : une instruction est hors d'un bloc d'opération").arg(m_l.ligne()));
        try {
            const InstructionJournal i = analyse.instruction(j);
            // A statement that reached a cut end of file is dropped: it is neither counted nor
            // included in fin.
            if (m_l.finCoupee())
                return false;
            // The kind is stored as an int; this set later picks the tables to walk for each kind.
            bloc->genresTables.insert({int(i.genre), i.table});
            ++bloc->instructions;
            // fin follows each whole statement, so a cut block's range stops after its last whole
            // statement.
            bloc->fin = m_l.position();
        } catch (const ErreurSyntaxe& e) {
            // An error flagged as an edit is fatal even on the last line.
            if (e.modifiee)
                throw ErreurLectureJournal(QStringLiteral("Le journal %1 a été modifié, ligne %2 : %3. Rien n'a été modifié.")
                                               .arg(QDir::toNativeSeparators(m_chemin))
                                               .arg(e.ligne)
                                               .arg(e.texte));
            // Any other syntax error is tolerated only on the file's last line, as the write of a
            // killed run cut short.
            if (m_l.derniereLigne())
                return false;
            throw pasUnJournal(QStringLiteral("ligne %1 : %2").arg(e.ligne).arg(e.texte));
        }
        return true;
    }

    Lecteur& m_l;
    const QString& m_chemin;
    QList<BlocJournal> m_blocs;
    // Stays at kVersion until verifierVersion reads the file's version.
    int m_version = fichier_journal::kVersion;
    bool m_finTraitement = false;
    bool m_defait = false;
};

} // namespace

QString InstructionJournal::texteCle(const QStringList& cle) const
{
    // A row found by DB_KEY is named by its first key value alone.
    if (parDbKey())
        return litteraux::texteDbKey(valeursCle.value(0));
    if (genre != Genre::Reinserer)
        return litteraux::texteCle(valeursCle);
    // A reinserted row is named from its inserted columns, in the order of `cle`. A column missing
    // from them gives indexOf -1, and value(-1) gives an empty optional, so the column reads as an
    // empty byte string, as a NULL does.
    QList<QByteArray> v;
    for (const QString& c : cle)
        v << valeurs.value(int(colonnes.indexOf(c))).value_or(QByteArray());
    return litteraux::texteCle(v);
}

struct LectureJournal::Fichier
{
    std::unique_ptr<QIODevice> d;
    qint64 taille = 0;
    // Stays -1 for a journal given as bytes, for which inchange is always true.
    int fd = -1;            // a file on disk: what inchange() compares
    EtatFichier etat;
};

LectureJournal::LectureJournal(const QString& chemin) : m_chemin(chemin), m_fichier(std::make_unique<Fichier>())
{
    const auto illisible = [&](const QString& raison) {
        return ErreurLectureJournal(
            QStringLiteral("Le journal %1 ne peut pas être lu : %2.").arg(QDir::toNativeSeparators(chemin), raison));
    };
    const QFileInfo info(chemin);
    // QFileInfo::exists follows links, so a dangling link reads as missing; isSymLink tells which
    // message to give.
    if (!info.exists())
        throw illisible(info.isSymLink() ? QStringLiteral("le lien mène à un fichier qui n'existe pas")
                                         : QStringLiteral("le fichier n'existe pas"));
    if (!info.isFile())
        throw illisible(QStringLiteral("ce n'est pas un fichier"));
    int erreur = 0;
    // A negative descriptor means failure, with the error number left in `erreur`.
    const int fd = OuvrirEnLecture(chemin, erreur);
    if (fd < 0) {
        throw illisible(erreur == EACCES ? QStringLiteral("ses droits n'en permettent pas la lecture")
                                         : TexteErreurSysteme(erreur));
    }
    auto fichier = std::make_unique<QFile>();
    // With AutoCloseHandle, QFile closes the descriptor once it owns it; when open fails, the
    // descriptor is closed here by hand.
    if (!fichier->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        FermerDescripteur(fd);
        throw illisible(fichier->errorString());
    }
    // This state is the reference inchange compares against, taken from the descriptor actually
    // read. On failure the QFile is destroyed and closes the descriptor.
    if (!EtatDescripteur(fd, m_fichier->etat))
        throw illisible(TexteErreurSysteme(errno));
    m_fichier->fd = fd;
    // Reading is bounded by the size found at opening: bytes appended later are not read.
    m_fichier->taille = m_fichier->etat.taille;
    m_fichier->d = std::move(fichier);
    // Indexing errors leave the constructor, so a LectureJournal that exists has been read whole.
    indexer();
}

LectureJournal::LectureJournal(const QByteArray& contenu, const QString& nom)
    : m_chemin(nom), m_fichier(std::make_unique<Fichier>())
{
    auto tampon = std::make_unique<QBuffer>();
    tampon->setData(contenu);
    tampon->open(QIODevice::ReadOnly);
    m_fichier->taille = contenu.size();
    m_fichier->d = std::move(tampon);
    indexer();
}

LectureJournal::~LectureJournal() = default;

bool LectureJournal::inchange() const
{
    // A journal given as bytes has no file to compare.
    if (m_fichier->fd < 0)
        return true;
    EtatFichier ouvert, nomme;
    // Both must match: the descriptor catches a file rewritten in place, and the path catches a
    // different file put under the same name.
    return EtatDescripteur(m_fichier->fd, ouvert) && EtatChemin(m_chemin, nomme) && ouvert == m_fichier->etat
        && nomme == m_fichier->etat;
}

QString LectureJournal::texteChange() const
{
    return QStringLiteral("Le journal %1 a changé pendant sa lecture : rien n'a été modifié.")
        .arg(QDir::toNativeSeparators(m_chemin));
}

void LectureJournal::indexer()
{
    const qint64 taille = m_fichier->taille;
    Source source(*m_fichier->d, taille, kMorceau);
    try {
        // A byte-order mark, as an editor of another system may put first.
        const qint64 depart = taille >= 3 && source.at(0) == '\xEF' && source.at(1) == '\xBB' && source.at(2) == '\xBF' ? 3 : 0;
        Lecteur l(source, depart, taille);
        Indexation index(l, m_chemin);
        // The order is required: version, header, then blocks, each going on from where the
        // previous one stopped on the same Lecteur.
        index.verifierVersion();
        m_entete = index.entete();
        m_blocs = index.blocs();
        m_finTraitement = index.finTraitement();
        m_defait = index.defait();
    } catch (const ErreurChange&) {
        throw ErreurLectureJournal(texteChange());
    }
}

QStringList LectureJournal::operationsSansBloc() const
{
    QStringList sans;
    // An operation with several blocks needs only one; an operation listed twice in the header and
    // without a block is returned twice.
    for (const QString& op : m_entete.operations)
        if (std::none_of(m_blocs.cbegin(), m_blocs.cend(), [&](const BlocJournal& b) { return b.modele == op; }))
            sans << op;
    return sans;
}

void LectureJournal::parcourir(const BlocJournal& bloc, const std::function<void(const InstructionJournal&)>& action) const
{
    // Each call builds its own Source and Lecteur, bounded to the block's range [debut, fin).
    Source source(*m_fichier->d, m_fichier->taille, kMorceau);
    Lecteur l(source, bloc.debut, bloc.fin);
    // The line counter restarts at the block's first statement, so line numbers in errors match
    // the file.
    l.revenir(bloc.debut, bloc.ligneDebut);
    Analyse analyse(l, m_entete.version);
    try {
        for (Jeton j = l.suivant(); j.genre != Jeton::Genre::Fin; j = l.suivant()) {
            // The count lines inside a block are comments and are skipped.
            if (j.genre == Jeton::Genre::Commentaire)
                continue;
            try {
                // Any exception from `action` other than ErreurSyntaxe passes to the caller:
                // Retour uses this to stop a walk at its first decisive row.
                action(analyse.instruction(j));
            } catch (const ErreurSyntaxe& e) {
                // Syntax errors are fatal here, unlike during indexing: the range holds only
                // statements the index found whole.
                throw ErreurLectureJournal(
                    QStringLiteral("%1, ligne %2 : %3.").arg(QDir::toNativeSeparators(m_chemin)).arg(e.ligne).arg(e.texte));
            }
        }
    } catch (const ErreurChange&) {
        throw ErreurLectureJournal(texteChange());
    }
}
