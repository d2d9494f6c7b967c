#include "db/Sauvegarde.h"

#include "operator/OperatorInterface.h"
#include "config/ConfigPrg.h"
#include "config/Log.h"
#include "db/Connexion.h"
#include "firebird/Firebird.h"
#include "firebird/Services.h"
#include "systeme/FichiersBas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include <cerrno>

namespace {

// The last separator of a path written either way ("D:\Base\CLUB.FDB", "/data/club.fdb").
qsizetype dernierSeparateur(const QString& chemin)
{
    return std::max(chemin.lastIndexOf(QLatin1Char('/')), chemin.lastIndexOf(QLatin1Char('\\')));
}

// Two names of one file on the server, written by hand: separators and letter case aside.
bool memeChemin(QString a, QString b)
{
    a.replace(QLatin1Char('\\'), QLatin1Char('/'));
    b.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString texteServeur(const DbError& e)
{
    QString t = e.texte();
    while (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t;
}

QString messageEchec(const QString& cause)
{
    return QStringLiteral("La sauvegarde de la base a échoué :\n%1\n").arg(cause);
}

void refuserSansNom(const QString& fichier)
{
    if (fichier.trimmed().isEmpty())
        throw ErreurSauvegarde(QStringLiteral("Aucun fichier de sauvegarde n'a été indiqué : la sauvegarde n'a pas été "
                                              "faite.\nIndiquez le nom du fichier à créer."));
}

// The backup being received, under a name of its own beside the target, created where
// nothing stood: it takes the target's name only once whole (never over a file that appeared
// meanwhile), and goes whatever ends the backup otherwise.
class FichierPartiel
{
public:
    explicit FichierPartiel(const QString& cible) : m_cible(cible)
    {
        for (int k = 1; k <= 100 && m_fd < 0; ++k) {
            m_chemin = cible + (k == 1 ? QString() : QStringLiteral("-%1").arg(k)) + QStringLiteral(".partiel");
            m_fd = CreerFichierPrive(m_chemin, m_erreur);
            if (m_fd < 0 && m_erreur != EEXIST)
                break;
        }
        if (m_fd < 0)
            echouer(QStringLiteral("le fichier « %1 » ne peut pas être créé (%2).").arg(QDir::toNativeSeparators(m_chemin),
                                                                                         TexteErreurSysteme(m_erreur)));
    }
    ~FichierPartiel()
    {
        fermer();
        if (!m_valide)
            QFile::remove(m_chemin);
    }
    FichierPartiel(const FichierPartiel&) = delete;
    FichierPartiel& operator=(const FichierPartiel&) = delete;

    void ecrire(const QByteArray& octets)
    {
        if (!EcrireDescripteur(m_fd, octets.constData(), octets.size(), m_erreur))
            echouer(QStringLiteral("le fichier « %1 » ne peut pas être écrit (%2).")
                        .arg(QDir::toNativeSeparators(m_chemin), TexteErreurSysteme(m_erreur)));
    }

    // On the disk, then under the target's name.
    void valider()
    {
        if (!SynchroniserDescripteur(m_fd, m_erreur))
            echouer(QStringLiteral("le fichier « %1 » ne peut pas être écrit sur le disque (%2).")
                        .arg(QDir::toNativeSeparators(m_chemin), TexteErreurSysteme(m_erreur)));
        fermer();
        // Qt's rename never replaces a file that carries the name.
        if (QFileInfo(m_cible).exists() || QFileInfo(m_cible).isSymLink() || !QFile::rename(m_chemin, m_cible))
            echouer(QStringLiteral("la sauvegarde reçue n'a pas pu prendre le nom « %1 » (un fichier de ce nom est "
                                   "apparu pendant la sauvegarde, ou le dossier ne le permet pas).")
                        .arg(QDir::toNativeSeparators(m_cible)));
        m_valide = true;
        SynchroniserDossier(QFileInfo(m_cible).absolutePath(), m_erreur);
    }

private:
    void fermer()
    {
        if (m_fd >= 0)
            FermerDescripteur(std::exchange(m_fd, -1));
    }
    [[noreturn]] void echouer(const QString& cause) const
    {
        throw ErreurSauvegarde(messageEchec(cause) + QStringLiteral("Aucun fichier « %1 » n'est resté.\nVérifiez le nom du "
                                                                    "fichier, la place libre et vos droits sur le "
                                                                    "dossier, puis recommencez.")
                                                         .arg(QDir::toNativeSeparators(m_cible)));
    }

    QString m_cible;
    QString m_chemin;
    int m_fd = -1;
    int m_erreur = 0;
    bool m_valide = false;
};

// Refuses a target on this machine that the backup would replace or could not create.
void verifierCible(const QString& chemin)
{
    const QFileInfo info(chemin);
    // A dangling link too: writing through it would land wherever it points.
    if (info.exists() || info.isSymLink())
        throw ErreurSauvegarde(QStringLiteral("Le fichier « %1 » existe déjà : une sauvegarde ne remplace jamais un "
                                              "fichier existant.\nChoisissez un autre nom de fichier.")
                                   .arg(QDir::toNativeSeparators(chemin)));
    const QString dossier = info.absolutePath();
    if (!QFileInfo(dossier).isDir())
        throw ErreurSauvegarde(QStringLiteral("Le dossier « %1 » n'existe pas : la sauvegarde n'a pas été faite.\n"
                                              "Choisissez un dossier existant, ou créez-le d'abord.")
                                   .arg(QDir::toNativeSeparators(dossier)));
}

} // namespace

SauvegardeBase::SauvegardeBase()
    : m_hote(ConfigPrg.IPServeur.trimmed()), m_port(ConfigPrg.PortDonnee), m_base(ConfigPrg.Alias)
{
}

QString SauvegardeBase::nomPropose(const QDateTime& moment) const
{
    const QString base = m_base.trimmed();
    // A server's database names a file of its own machine: only its name means something here.
    QString dossier;
    if (m_hote.isEmpty() && !base.isEmpty()) {
        dossier = QFileInfo(base).absolutePath() + QLatin1Char('/');
    } else {
        dossier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (dossier.isEmpty())
            dossier = QDir::homePath();
        dossier += QLatin1Char('/');
    }
    QString nom = base.mid(dernierSeparateur(base) + 1);
    const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
    if (point > 0)
        nom.truncate(point);
    if (nom.isEmpty())
        nom = QStringLiteral("sauvegarde");
    return dossier + nom + moment.toString(QStringLiteral("_yyyyMMdd_HHmmss")) + QStringLiteral(".fbk");
}

QString SauvegardeBase::messageTermine(const QString& fichier)
{
    return QStringLiteral("Sauvegarde terminée : ") + fichier;
}

QString SauvegardeBase::messageTermineServeur(const QString& fichier)
{
    return QStringLiteral("Sauvegarde terminée sur le serveur : ") + fichier;
}

QString SauvegardeBase::texteAvancement(qint64 recus, qint64 taille)
{
    if (taille <= 0)
        return QStringLiteral("Sauvegarde : %1 octets reçus").arg(recus);
    return QStringLiteral("Sauvegarde : %1 octets reçus sur %2 (%3 %)")
        .arg(recus)
        .arg(taille)
        .arg(std::min<qint64>(100, recus * 100 / taille));
}

void SauvegardeBase::attacherServices(fb::ServiceManager& services) const
{
    services.setLibraryName(BibliothequeClient());
    services.setServiceName(fb::ServiceManager::chaineServices(m_hote, m_port));
    services.setUser(QStringLiteral("SYSDBA"), MotDePasseIntegre(false));
    services.attach();
}

void SauvegardeBase::verifierCibleServeur(const QString& chemin) const
{
    // The server's statistics service opens the file as a database, only to read it: it reads
    // a database's header, or fails with what it found. Of a file it cannot open it says
    // "Can't open database file" (of one it may not read too: its backup would meet the same
    // rights). A failure that tells neither leaves the answer to the backup itself.
    static const char* const kTrouve[] = {"Unexpected end of database file", "Wrong ODS version",
                                          "not a valid database", "Can't read a database page",
                                          "unsupported on-disk structure"};
    try {
        fb::ServiceManager services;
        attacherServices(services);
        services.startHeaderStatistics(chemin);
        while (services.nextLine()) {
        }
        services.detach();
    } catch (const DbError& e) {
        const QString t = e.texte();
        if (t.contains(QLatin1String("Can't open database file")))
            return;
        if (std::none_of(std::begin(kTrouve), std::end(kTrouve), [&t](const char* m) { return t.contains(QLatin1String(m)); })) {
            EcrireLog(QStringLiteral("Présence de « %1 » sur le serveur non vérifiée : %2").arg(chemin, texteServeur(e)), 10);
            return;
        }
    }
    throw ErreurSauvegarde(QStringLiteral("Le fichier « %1 » existe déjà sur le serveur : une sauvegarde ne remplace "
                                          "jamais un fichier existant.\nChoisissez un autre nom de fichier.")
                               .arg(chemin));
}

qint64 SauvegardeBase::tailleBase() const
{
    try {
        fb::Database db;
        db.setLibraryName(BibliothequeClient());
        db.setDatabaseName(m_hote.isEmpty() ? m_base : m_hote + QLatin1Char('/') + m_port + QLatin1Char(':') + m_base);
        db.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + MotDePasseIntegre(false),
                      QStringLiteral("lc_ctype=ISO8859_1")});
        db.open();
        fb::Transaction tr(db);
        tr.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                      QStringLiteral("read_committed")});
        tr.start();
        fb::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT CAST(MON$PAGES AS BIGINT) * MON$PAGE_SIZE FROM MON$DATABASE"));
        q.execute();
        const qint64 taille = q.asInt64(0);
        q.close();
        tr.commit();
        db.close();
        return taille;
    } catch (const DbError&) {
        // Progress without a bound: the backup itself tells whether the database can be read.
        return 0;
    }
}

QString SauvegardeBase::sauvegarder(const QString& fichier, const Avancement& avancement, const Arret& arret) const
{
    refuserSansNom(fichier);
    const QString chemin = QFileInfo(fichier.trimmed()).absoluteFilePath();
    verifierCible(chemin);
    const qint64 taille = avancement ? tailleBase() : 0;
    FichierPartiel partiel(chemin);
    qint64 recus = 0;
    try {
        fb::ServiceManager services;
        attacherServices(services);
        services.startBackupToClient(m_base);
        if (avancement)
            avancement(0, taille);
        while (const std::optional<QByteArray> octets = services.nextBytes()) {
            if (arret && arret())
                throw SauvegardeInterrompue(QStringLiteral("La sauvegarde a été interrompue : aucun fichier « %1 » n'a "
                                                           "été laissé.")
                                                .arg(QDir::toNativeSeparators(chemin)));
            if (octets->isEmpty())
                continue;
            partiel.ecrire(*octets);
            recus += octets->size();
            if (avancement)
                avancement(recus, taille);
        }
        services.detach();
    } catch (const SauvegardeInterrompue&) {
        throw;
    } catch (const ErreurSauvegarde&) {
        throw;
    } catch (const DbError& e) {
        throw ErreurSauvegarde(messageEchec(texteServeur(e))
                                   + QStringLiteral("Aucun fichier « %1 » n'est resté.\nVérifiez que le serveur est "
                                                    "joignable et que la base peut être lue, puis recommencez.")
                                         .arg(QDir::toNativeSeparators(chemin)),
                               e.sqlCode(), e.sqlState());
    }
    // A service that ended without an error but sent nothing has not backed anything up.
    if (recus == 0)
        throw ErreurSauvegarde(messageEchec(QStringLiteral("le serveur n'a envoyé aucune donnée."))
                               + QStringLiteral("Aucun fichier « %1 » n'est resté.").arg(QDir::toNativeSeparators(chemin)));
    partiel.valider();
    return chemin;
}

QString SauvegardeBase::sauvegarderSurServeur(const QString& fichier, const Ligne& ligne, const Attente& attente) const
{
    refuserSansNom(fichier);
    const QString chemin = fichier.trimmed();
    // A server cannot be asked whether a file exists; this one certainly does.
    if (memeChemin(chemin, m_base))
        throw ErreurSauvegarde(QStringLiteral("Le fichier de sauvegarde « %1 » est la base de données elle-même.\n"
                                              "Choisissez un autre nom de fichier.")
                                   .arg(chemin));
    // Without a server the engine writes on this machine, which can tell: an existing file is
    // refused as the streamed backup refuses it. A server's backup service replaces one
    // without a word: the server is asked first.
    if (m_hote.isEmpty())
        verifierCible(chemin);
    else
        verifierCibleServeur(chemin);
    try {
        fb::ServiceManager services;
        attacherServices(services);
        services.startBackup(m_base, chemin);
        while (const std::optional<QString> texte = services.nextLine()) {
            if (!texte->isEmpty()) {
                if (ligne)
                    ligne(*texte);
            } else if (attente) {
                attente();
            }
        }
        services.detach();
    } catch (const DbError& e) {
        // The path is the server's: whatever it left there, only the server's machine can see.
        throw ErreurSauvegarde(messageEchec(texteServeur(e))
                                   + QStringLiteral("« %1 » est un chemin sur le serveur : le serveur a pu y laisser un "
                                                    "fichier incomplet, ne l'utilisez pas pour une restauration.\n"
                                                    "Vérifiez le nom du fichier, la place libre et les droits du serveur "
                                                    "sur ce dossier de sa machine, puis recommencez.")
                                         .arg(chemin),
                               e.sqlCode(), e.sqlState());
    }
    return chemin;
}

QString SauvegarderAvecLignes(const QString& fichier, bool surServeur, const SauvegardeBase::Ligne& ligne,
                              const SauvegardeBase::Arret& arret)
{
    const SauvegardeBase sauvegarde;
    if (surServeur)
        return sauvegarde.sauvegarderSurServeur(fichier, ligne);
    // One line a second at most, and the last one.
    QElapsedTimer horloge;
    qint64 dit = -1;
    qint64 recu = 0;
    qint64 total = 0;
    const QString fait = sauvegarde.sauvegarder(
        fichier,
        [&](qint64 recus, qint64 taille) {
            recu = recus;
            total = taille;
            if (!ligne || (horloge.isValid() && horloge.elapsed() < 1000))
                return;
            horloge.start();
            dit = recus;
            ligne(SauvegardeBase::texteAvancement(recus, taille));
        },
        arret);
    if (ligne && dit != recu)
        ligne(SauvegardeBase::texteAvancement(recu, total));
    return fait;
}

IssueSauvegarde SauvegarderEtInformer(const QString& fichier, bool surServeur, OperatorInterface& operateur,
                                      const SauvegardeBase::Ligne& ligne, const SauvegardeBase::Arret& arret)
{
    QString fait;
    try {
        fait = SauvegarderAvecLignes(fichier, surServeur, ligne, arret);
    } catch (const SauvegardeInterrompue& e) {
        operateur.erreur(e.texte());
        return IssueSauvegarde::Interrompue;
    } catch (const ErreurSauvegarde& e) {
        operateur.erreur(e.texte());
        return IssueSauvegarde::Echouee;
    }
    operateur.information(surServeur ? SauvegardeBase::messageTermineServeur(fait) : SauvegardeBase::messageTermine(fait));
    return IssueSauvegarde::Faite;
}
