#include "journal/LectureJournal.h"

#include "journal/Cellule.h"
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
constexpr qint64 kMorceau = 1 << 20;
#endif

struct ErreurSyntaxe
{
    int ligne;
    QString texte;
};

// The statements of the journal, from the token after a comment.
class Analyse
{
public:
    explicit Analyse(Lecteur& l) : m_l(l) {}

    // Parses one statement whose first token is `premier`.
    InstructionJournal instruction(const Jeton& premier)
    {
        InstructionJournal i;
        i.ligne = m_l.ligne();
        if (estMot(premier, "UPDATE")) {
            i.genre = InstructionJournal::Genre::Retablir;
            i.table = identifiant();
            mot("SET");
            do {
                i.colonnes << identifiant();
                signe('=');
                i.valeurs << valeur();
            } while (virguleOuMot("WHERE"));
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
            if (i.colonnes.size() != i.valeurs.size())
                erreur(QStringLiteral("autant de valeurs que de colonnes sont attendues"));
        } else {
            erreur(QStringLiteral("UPDATE, DELETE ou INSERT est attendu"));
        }
        controle(i);
        return i;
    }

private:
    [[noreturn]] void erreur(const QString& texte) { throw ErreurSyntaxe{m_l.ligne(), texte}; }

    static bool estMot(const Jeton& j, const char* m)
    {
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
        if (j.genre != Jeton::Genre::Identifiant || j.texte.isEmpty())
            erreur(QStringLiteral("un nom est attendu"));
        return j.texte;
    }

    std::optional<QByteArray> valeur()
    {
        Jeton j = m_l.suivant();
        QString ecrit = j.texte;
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
        return lu.octets;
    }

    // key = value [AND key = value]... AND RDB$RECORD_VERSION = n ;
    void condition(InstructionJournal& i)
    {
        for (;;) {
            const QString nom = identifiant();
            signe('=');
            if (nom == QLatin1String("RDB$RECORD_VERSION")) {
                const Jeton v = m_l.suivant();
                bool ok = false;
                i.version = v.texte.toLongLong(&ok);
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
        if (i.colonnesCle.isEmpty() || (i.colonnesCle.contains(QStringLiteral("RDB$DB_KEY")) && i.colonnesCle.size() > 1))
            erreur(QStringLiteral("la ligne n'est pas désignée par sa clé"));
    }

    // "-- après HEX, avant N": what the row must show before it is put back.
    void controle(InstructionJournal& i)
    {
        const Jeton j = m_l.suivant();
        if (j.genre != Jeton::Genre::Commentaire)
            erreur(QStringLiteral("le contrôle de la ligne est attendu après l'instruction"));
        bool image = false, version = false;
        const QStringList parties = j.texte.mid(2).trimmed().split(QStringLiteral(", "));
        for (const QString& partie : parties) {
            const QString imageApres = QString::fromUtf8(journal_annulation::kImageApres);
            const QString versionAvant = QString::fromUtf8(journal_annulation::kVersionAvant);
            if (!image && partie.startsWith(imageApres)) {
                const QByteArray hex = partie.mid(imageApres.size()).toLatin1();
                if (hex.size() != 16 || !std::all_of(hex.cbegin(), hex.cend(), [](char c) {
                        return std::isxdigit(static_cast<unsigned char>(c));
                    }))
                    erreur(QStringLiteral("l'image de la ligne ne se lit pas"));
                i.empreinte = QByteArray::fromHex(hex);
                image = true;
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
        const bool imageAttendue = i.genre != InstructionJournal::Genre::Reinserer;
        const bool versionAttendue = i.genre != InstructionJournal::Genre::Supprimer;
        if (image != imageAttendue || version != versionAttendue)
            erreur(QStringLiteral("le contrôle de la ligne est incomplet"));
    }

    Lecteur& m_l;
};

QString valeurEntete(const QString& ligne, const char* cle)
{
    const QString prefixe = QStringLiteral("-- ") + QString::fromUtf8(cle) + QStringLiteral(" : ");
    return ligne.startsWith(prefixe) ? ligne.mid(prefixe.size()) : QString();
}

} // namespace

QString InstructionJournal::texteCle(const QStringList& cle) const
{
    if (parDbKey())
        return litteraux::texteDbKey(valeursCle.value(0));
    if (genre != Genre::Reinserer)
        return litteraux::texteCle(valeursCle);
    QList<QByteArray> v;
    for (const QString& c : cle)
        v << valeurs.value(int(colonnes.indexOf(c))).value_or(QByteArray());
    return litteraux::texteCle(v);
}

struct LectureJournal::Fichier
{
    std::unique_ptr<QIODevice> d;
    qint64 taille = 0;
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
    if (!info.exists())
        throw illisible(info.isSymLink() ? QStringLiteral("le lien mène à un fichier qui n'existe pas")
                                         : QStringLiteral("le fichier n'existe pas"));
    if (!info.isFile())
        throw illisible(QStringLiteral("ce n'est pas un fichier"));
    int erreur = 0;
    const int fd = OuvrirEnLecture(chemin, erreur);
    if (fd < 0) {
        throw illisible(erreur == EACCES ? QStringLiteral("ses droits n'en permettent pas la lecture")
                                         : TexteErreurSysteme(erreur));
    }
    auto fichier = std::make_unique<QFile>();
    if (!fichier->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        FermerDescripteur(fd);
        throw illisible(fichier->errorString());
    }
    if (!EtatDescripteur(fd, m_fichier->etat))
        throw illisible(TexteErreurSysteme(errno));
    m_fichier->fd = fd;
    m_fichier->taille = m_fichier->etat.taille;
    m_fichier->d = std::move(fichier);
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
    if (m_fichier->fd < 0)
        return true;
    EtatFichier ouvert, nomme;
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
    const auto pasUnJournal = [&](const QString& raison) {
        return ErreurLectureJournal(QStringLiteral("%1 n'est pas un journal d'annulation de Module spécial : %2.")
                                        .arg(QDir::toNativeSeparators(m_chemin), raison));
    };
    const qint64 taille = m_fichier->taille;
    Source source(*m_fichier->d, taille, kMorceau);
    try {
        // A byte-order mark, as an editor of another system may put first.
        const qint64 depart = taille >= 3 && source.at(0) == '\xEF' && source.at(1) == '\xBB' && source.at(2) == '\xBF' ? 3 : 0;
        Lecteur l(source, depart, taille);
        Jeton j = l.suivant();
        const QString versionEcrite = QString::fromUtf8(journal_annulation::kEnteteSansVersion);
        if (j.genre != Jeton::Genre::Commentaire || !j.texte.startsWith(versionEcrite))
            throw pasUnJournal(QStringLiteral("sa première ligne n'est pas celle d'un journal"));
        if (j.texte != QString::fromUtf8(journal_annulation::kEntete)) {
            bool ok = false;
            const int version = j.texte.mid(versionEcrite.size()).toInt(&ok);
            if (ok && version > 0 && version < journal_annulation::kVersion)
                throw ErreurLectureJournal(
                    QStringLiteral("Le journal %1 a été écrit par une version précédente de Module spécial (journal version "
                                   "%2), qui ne gardait pas l'état de chaque ligne après le traitement : l'annulation ne "
                                   "pourrait pas vérifier que personne ne l'a changée depuis, et ne le défait pas. Rien n'a "
                                   "été modifié.")
                        .arg(QDir::toNativeSeparators(m_chemin))
                        .arg(version));
            throw pasUnJournal(QStringLiteral("sa version n'est pas lue par ce programme (%1)").arg(j.texte.mid(3)));
        }
        // The header: comment lines up to the first block.
        for (;;) {
            const qint64 avant = l.position();
            const int ligneAvant = l.ligne();
            j = l.suivant();
            if (j.genre != Jeton::Genre::Commentaire || j.texte.startsWith(QString::fromUtf8(journal_annulation::kDebutOperation))) {
                l.revenir(avant, ligneAvant);
                break;
            }
            if (const QString v = valeurEntete(j.texte, "Base"); !v.isEmpty())
                m_entete.base = v;
            if (const QString v = valeurEntete(j.texte, "Base créée le"); !v.isEmpty())
                m_entete.creationBase = v;
            if (const QString v = valeurEntete(j.texte, "Centre"); !v.isEmpty())
                m_entete.centre = v.section(QLatin1Char(' '), 0, 0).toInt();
            if (const QString v = valeurEntete(j.texte, "Traitement du"); !v.isEmpty())
                m_entete.moment = QDateTime::fromString(v, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            if (const QString v = valeurEntete(j.texte, "Opérations"); !v.isEmpty())
                m_entete.operations = v.split(QStringLiteral(", "));
        }
        if (m_entete.creationBase.isEmpty() || !m_entete.moment.isValid())
            throw pasUnJournal(QStringLiteral("son en-tête ne nomme pas la base et le moment du traitement"));

        const QString debutOp = QString::fromUtf8(journal_annulation::kDebutOperation);
        const QString finOp = QString::fromUtf8(journal_annulation::kFinOperation);
        BlocJournal* bloc = nullptr;
        Analyse analyse(l);
        for (;;) {
            const qint64 position = l.position();
            j = l.suivant();
            if (j.genre == Jeton::Genre::Fin)
                break;
            if (j.genre == Jeton::Genre::Commentaire) {
                if (j.texte.startsWith(debutOp)) {
                    // Blocks are written one after the other: only the last can lack its end.
                    if (bloc && !bloc->complet)
                        throw pasUnJournal(QStringLiteral("ligne %1 : le bloc de l'opération %2 n'a pas de ligne de fin")
                                               .arg(l.ligne())
                                               .arg(bloc->modele));
                    BlocJournal b;
                    const QString suite = j.texte.mid(debutOp.size());
                    b.modele = suite.section(QStringLiteral(", transaction "), 0, 0);
                    bool ok = false;
                    b.transaction = suite.section(QStringLiteral(", transaction "), 1).toLongLong(&ok);
                    if (!ok || b.transaction <= 0)
                        throw pasUnJournal(QStringLiteral("ligne %1 : le numéro de transaction ne se lit pas").arg(l.ligne()));
                    b.debut = b.fin = l.position();
                    b.ligneDebut = l.ligne();
                    m_blocs.append(b);
                    bloc = &m_blocs.last();
                } else if (bloc && !bloc->complet && j.texte.startsWith(finOp)) {
                    bloc->complet = true;
                    bloc->fin = position;
                } else if (bloc && bloc->complet && j.texte == QString::fromUtf8(journal_annulation::kValidee)) {
                    bloc->etat = BlocJournal::Etat::Validee;
                } else if (bloc && bloc->complet && j.texte == QString::fromUtf8(journal_annulation::kNonValidee)) {
                    bloc->etat = BlocJournal::Etat::NonValidee;
                }
                continue;
            }
            if (!bloc || bloc->complet)
                throw pasUnJournal(QStringLiteral("ligne %1 : une instruction est hors d'un bloc d'opération").arg(l.ligne()));
            try {
                const InstructionJournal i = analyse.instruction(j);
                bloc->genresTables.insert({int(i.genre), i.table});
                ++bloc->instructions;
                bloc->fin = l.position();
            } catch (const ErreurSyntaxe& e) {
                // The last line of a run killed while it wrote, cut anywhere: the block ends
                // before it, without its end line.
                if (l.derniereLigne())
                    break;
                throw pasUnJournal(QStringLiteral("ligne %1 : %2").arg(e.ligne).arg(e.texte));
            }
        }
    } catch (const ErreurChange&) {
        throw ErreurLectureJournal(texteChange());
    }
}

void LectureJournal::parcourir(const BlocJournal& bloc, const std::function<void(const InstructionJournal&)>& action) const
{
    Source source(*m_fichier->d, m_fichier->taille, kMorceau);
    Lecteur l(source, bloc.debut, bloc.fin);
    l.revenir(bloc.debut, bloc.ligneDebut);
    Analyse analyse(l);
    try {
        for (Jeton j = l.suivant(); j.genre != Jeton::Genre::Fin; j = l.suivant()) {
            if (j.genre == Jeton::Genre::Commentaire)
                continue;
            try {
                action(analyse.instruction(j));
            } catch (const ErreurSyntaxe& e) {
                throw ErreurLectureJournal(
                    QStringLiteral("%1, ligne %2 : %3.").arg(QDir::toNativeSeparators(m_chemin)).arg(e.ligne).arg(e.texte));
            }
        }
    } catch (const ErreurChange&) {
        throw ErreurLectureJournal(texteChange());
    }
}
