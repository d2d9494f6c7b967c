/*
 * Builds ConfigPrg and ConfigServeurs from zeltoQ58.conf. LireFichierConfig first sets the
 * defaults. Then lireApresDepart moves a per-user copy into place, creates the file (after
 * importing the legacy zelto.conf) when it is missing, and reads the sections Serveur0, Serveur1…
 * in turn, copying the chosen one into ConfigPrg. CreerFichierConfig writes ConfigPrg and
 * ConfigServeurs back. ErreurConfig and other exceptions are caught and logged, and the reason for
 * a failed creation is kept for TexteConfigAbsente. DemarrerModule sets NumeroModule before
 * reading, because with -1 only the defaults apply.
 */
#include "config/FichierConfig.h"

#include "config/ConfigPrg.h"
#include "systeme/Environnement.h"
#include "systeme/Plateforme.h"
#include "config/ErreurConfig.h"
#include "config/Etablissements.h"
#include "config/FichierIni.h"
#include "systeme/Fichiers.h"
#include "config/Log.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kNomFichier = QStringLiteral("zeltoQ58.conf");
const QString kSectionConfiguration = QStringLiteral("Configuration");

QString g_fichierLu;
// Cleared at each LireFichierConfig; empty means no creation failed during that read.
QString g_echecCreation;   // why the last creation of the file failed

QDate dateDepuisJours(double jours)
{
    // Day 0 is 1899-12-30, so 2.0 gives 1900-01-01; any fraction of a day is truncated.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(jours));
}

double joursDepuisDate(const QDate& date)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

// The configuration file's own range for a centre: four digits (a centre of the database may
// lie beyond it, see CentreValide).
bool centreDansPlageFichier(qint64 centre)
{
    return centre >= 1000 && centre <= 9999;
}

qint32 regleCentre(qint32 centre)
{
    // Example: 1234 stays 1234, 42 becomes -1, and -1 stays -1.
    return centre == -1 || centreDansPlageFichier(centre) ? centre : -1;
}

QString sectionServeur(int n)
{
    return QStringLiteral("Serveur%1").arg(n);
}

bool existe(const QString& chemin)
{
    return QFileInfo::exists(chemin);
}

TEnr_ConfigServeur lireEntree(const FichierIni& ini, const QString& section)
{
    TEnr_ConfigServeur e;
    // Most keys default to ConfigPrg's current value; Dernier defaults to empty.
    e.Racine = AvecSeparateurFinal(VersSeparateurs(ini.lireTexte(section, QStringLiteral("Racine"), ConfigPrg.Racine)));
    e.IPServeur = ini.lireTexte(section, QStringLiteral("IPServeur"), QLatin1String(kIPServeurParDefaut));
    e.PortDonnee = ini.lireTexte(section, QStringLiteral("PortDonnee"), QLatin1String(kPortDonneeParDefaut));
    e.Centre = regleCentre(ini.lireEntier(section, QStringLiteral("Centre"), -1));
    e.Dernier = ini.lireTexte(section, QStringLiteral("Dernier"), QString());
    e.Temporaire = ini.lireTexte(section, QStringLiteral("Temporaire"), ConfigPrg.Temporaire);
    e.Alias = ini.lireTexte(section, QStringLiteral("Alias"), ConfigPrg.Alias);
    // An Alias key that is present but empty also falls back to the default alias.
    if (e.Alias.isEmpty())
        e.Alias = QLatin1String(kAliasParDefaut);
    e.MotDePasse = ini.lireTexte(section, QStringLiteral("MotDePasse"), ConfigPrg.MotDePasse);
    e.Nom = ini.lireTexte(section, QStringLiteral("Nom"), ConfigPrg.Nom);
    e.Semaphore = ini.lireTexte(section, QStringLiteral("Semaphore"), ConfigPrg.Semaphore);
    e.Token = ini.lireTexte(section, QStringLiteral("Token"), ConfigPrg.Token);
    e.NiveauDebug = ini.lireEntier(section, QStringLiteral("NiveauDebug"), 0);
    // A debug level lapses after its expiry date, and the date defaults to ten days from today.
    // DebugExpiration is set only when the level is positive.
    if (e.NiveauDebug > 0) {
        const QDate aujourdhui = QDate::currentDate();
        const QDate expiration = ini.lireDate(section, QStringLiteral("DebugExpiration"), aujourdhui.addDays(10));
        e.DebugExpiration = joursDepuisDate(expiration);
        if (aujourdhui > expiration)
            e.NiveauDebug = 0;
    }
    e.Temporaire = NormaliserDossierTemp(e.Temporaire);
    return e;
}

void selectionner(const TEnr_ConfigServeur& e, int n)
{
    ConfigPrg.Nom = e.Nom;
    ConfigPrg.Token = e.Token;
    ConfigPrg.Racine = e.Racine;
    ConfigPrg.IPServeur = e.IPServeur;
    ConfigPrg.PortDonnee = e.PortDonnee;
    ConfigPrg.Centre = e.Centre;
    ConfigPrg.Dernier = e.Dernier;
    ConfigPrg.Temporaire = e.Temporaire;
    ConfigPrg.Alias = e.Alias;
    ConfigPrg.MotDePasse = e.MotDePasse;
    ConfigPrg.ServeurChoisi = n;
    ConfigPrg.Semaphore = e.Semaphore;
    ConfigPrg.NiveauDebug = e.NiveauDebug;
    // Paths containing ".." are replaced by CheminComplet's result.
    if (ConfigPrg.Racine.contains(QLatin1String("..")))
        ConfigPrg.Racine = AvecSeparateurFinal(CheminComplet(ConfigPrg.Racine));
    if (ConfigPrg.Alias.contains(QLatin1String("..")))
        ConfigPrg.Alias = CheminComplet(ConfigPrg.Alias);
}

// The reading once the defaults are set: the per-user copy moved into place, the file created
// or imported when missing, then its values; inside the caller's trap.
void lireApresDepart()
{
    // Per-user copy: moved into place when the target is free. It is discarded only once a
    // configuration file stands in place; a move refused for another reason (no "Program"
    // folder yet) keeps it for the next start instead of throwing the configuration away.
    const QString copie = ConfigPrg.DossierProfil + kNomFichier;
    if (existe(copie)) {
        const QString cible = CheminFichierConfig(ConfigPrg.Racine);
        if (!existe(cible))
            QFile::rename(copie, cible);
        if (existe(cible))
            SupprimerFichier(copie);
    }

    if (!existe(CheminFichierConfig(ConfigPrg.Racine))) {
        if (existe(DossierExecutable() + QStringLiteral("zelto.conf")))
            ImporterAncienneConfig();
        CreerFichierConfig();
    }

    g_fichierLu = QFileInfo(CheminFichierConfig(ConfigPrg.Racine)).absoluteFilePath();
    {
        const FichierIni ini(g_fichierLu);
        const int sel = ini.lireEntier(kSectionConfiguration, QStringLiteral("Serveur"), -1);
        // Sections are read from Serveur0 until the first missing number; a gap ends the list.
        for (int n = 0; ini.sectionPresente(sectionServeur(n)); ++n) {
            // Drops any entries from index n on (for example, ones the establishments import
            // appended), so the file's section n lands at index n.
            ConfigServeurs.resize(n);
            ConfigServeurs.append(lireEntree(ini, sectionServeur(n)));
            // With no Serveur key, Serveur0 is selected. A number with no matching section selects
            // nothing, and ConfigPrg keeps its defaults.
            if ((sel == -1 && n == 0) || n == sel)
                selectionner(ConfigServeurs.constLast(), n);
        }
    }

    ConfigPrg.IPServeur = AppliquerRegleNomMachine(ConfigPrg.IPServeur);
    EcrireLog(QStringLiteral("LireFichierConfig (Dbg=%1)").arg(ConfigPrg.NiveauDebug), 10);
}

} // namespace

QString RacineDepuisDossier(const QString& dossierExecutable)
{
    QString racine = AvecSeparateurFinal(dossierExecutable);
    // Example: "/opt/zelto/Program" becomes "/opt/zelto/". Only the first "program/", in any
    // letter case, is removed.
    const qsizetype i = racine.indexOf(QLatin1String("program/"), 0, Qt::CaseInsensitive);
    if (i >= 0)
        racine.remove(i, 8);
    return racine;
}

QString CheminFichierConfig(const QString& racine)
{
    const QString base = AvecSeparateurFinal(racine);
    QString program = QStringLiteral("Program");
    const QStringList dossiers = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Where letter case does not count (Windows), "Program" also finds "program": the path
    // keeps the folder's own name.
    if (!QFileInfo(base + program).isDir() || (!dossiers.isEmpty() && !dossiers.contains(program))) {
        for (const QString& nom : dossiers) {
            if (nom.compare(QLatin1String("program"), Qt::CaseInsensitive) == 0) {
                program = nom;
                break;
            }
        }
    }
    return base + program + QLatin1Char('/') + kNomFichier;
}

QString FichierConfigLu()
{
    // Before any read, the path is derived from the current Racine.
    return g_fichierLu.isEmpty() ? QFileInfo(CheminFichierConfig(ConfigPrg.Racine)).absoluteFilePath() : g_fichierLu;
}

QString EchecCreationConfig()
{
    return g_echecCreation;
}

QString TexteConfigAbsente(const QString& fichier, const QString& raison)
{
    return QStringLiteral("Le fichier de configuration « %1 » n'existe pas et n'a pas pu être créé : %2.\n"
                          "Les valeurs par défaut sont en vigueur, pas celles du club. Un technicien installe ce "
                          "fichier : il y copie le zeltoQ58.conf du produit (ou lance une fois le programme avec le "
                          "droit d'écrire dans ce dossier), lisible par les utilisateurs de la station.")
        .arg(QDir::toNativeSeparators(fichier),
             raison.isEmpty() ? QStringLiteral("le dossier n'est pas accessible en écriture") : raison);
}

QString AppliquerRegleNomMachine(const QString& ipServeur)
{
    // An empty host name matches nothing: an empty address stands for the embedded engine.
    const QString nomMachine = NomMachineReseau();
    // Example: with the network name "POSTE1", a server address of "poste1" becomes 127.0.0.1.
    if (!nomMachine.isEmpty() && ipServeur.toUpper() == nomMachine.toUpper())
        return QStringLiteral("127.0.0.1");
    return ipServeur;
}

void DemarrerModule()
{
    NumeroModule = 9;
    LireFichierConfig();
}

void LireFichierConfig()
{
    ConfigServeurs.clear();
    g_fichierLu.clear();
    g_echecCreation.clear();

    // DossierProfil is used by lireApresDepart and ImporterAncienneConfig, so it is set before
    // either of them runs.
    const QString appData = DossierApplicationItinerant();
    // Only read (the older per-user copy, the establishments): never created, so that no
    // empty folder is left in the user's profile.
    ConfigPrg.DossierProfil = appData + QStringLiteral("/Zelto System/");

    ConfigPrg.Temporaire = NormaliserDossierTemp(ConfigPrg.Temporaire);

    ConfigPrg.Alias = QLatin1String(kAliasParDefaut);
    ConfigPrg.MotDePasse = QString::fromLatin1(kMotDePasseParDefaut);
    ConfigPrg.Racine = RacineDepuisDossier(DossierExecutable());
    ConfigPrg.IPServeur = QLatin1String(kIPServeurParDefaut);
    ConfigPrg.PortDonnee = QLatin1String(kPortDonneeParDefaut);
    ConfigPrg.ServeurChoisi = -1;
    ConfigPrg.Nom = QStringLiteral("LOCAL");
    ConfigPrg.Semaphore.clear();
    ConfigPrg.NiveauDebug = 0;

    // With NumeroModule at -1 no file is read or created, and only the defaults above apply.
    if (NumeroModule == -1)
        return;
    try {
        lireApresDepart();
    } catch (const ErreurConfig& e) {
        EcrireLog(QStringLiteral("Impossible de créer le fichier de configuration: ") + e.texte(), 0);
    } catch (const std::exception& e) {
        EcrireLog(QStringLiteral("Impossible de créer le fichier de configuration: ") + QString::fromUtf8(e.what()), 0);
    }
}

void CreerFichierConfig()
{
    // -1 means no section was chosen; the file then records Serveur0.
    if (ConfigPrg.ServeurChoisi == -1)
        ConfigPrg.ServeurChoisi = 0;
    const int sel = ConfigPrg.ServeurChoisi;
    const QString chemin = CheminFichierConfig(ConfigPrg.Racine);
    try {
        FichierIni ini(chemin);
        ini.ecrireEntier(kSectionConfiguration, QStringLiteral("Serveur"), sel);

        const QString section = sectionServeur(sel);
        ini.ecrireTexte(section, QStringLiteral("IPServeur"), ConfigPrg.IPServeur);
        ini.ecrireTexte(section, QStringLiteral("PortDonnee"), ConfigPrg.PortDonnee);
        // The club product reads these folders too: in the system's own form (backslashes on Windows).
        ini.ecrireTexte(section, QStringLiteral("Temporaire"), QDir::toNativeSeparators(ConfigPrg.Temporaire));
        ini.ecrireTexte(section, QStringLiteral("Racine"), QDir::toNativeSeparators(ConfigPrg.Racine));
        ini.ecrireTexte(section, QStringLiteral("Dernier"), ConfigPrg.Dernier);
        // A centre of -1 is left out. One outside 1000–9999 is written as "-1", so the next read
        // sees no centre.
        if (ConfigPrg.Centre != -1)
            ini.ecrireTexte(section, QStringLiteral("Centre"),
                            centreDansPlageFichier(ConfigPrg.Centre) ? QString::number(ConfigPrg.Centre) : QStringLiteral("-1"));
        ini.ecrireTexte(section, QStringLiteral("Alias"), ConfigPrg.Alias.isEmpty() ? QLatin1String(kAliasParDefaut) : ConfigPrg.Alias);
        // The default password is not written.
        if (ConfigPrg.MotDePasse != QLatin1String(kMotDePasseParDefaut))
            ini.ecrireTexte(section, QStringLiteral("MotDePasse"), ConfigPrg.MotDePasse);
        ini.ecrireTexte(section, QStringLiteral("Nom"), ConfigPrg.Nom);
        ini.ecrireTexte(section, QStringLiteral("Token"), ConfigPrg.Token);
        ini.ecrireEntier(section, QStringLiteral("NiveauDebug"), ConfigPrg.NiveauDebug);
        // The expiry date is taken from the chosen entry, and is written only if that entry exists
        // and the date is not past.
        if (sel >= 0 && sel < ConfigServeurs.size()) {
            const QDate expiration = dateDepuisJours(ConfigServeurs.at(sel).DebugExpiration);
            if (expiration >= QDate::currentDate())
                ini.ecrireDate(section, QStringLiteral("DebugExpiration"), expiration);
        }

        // The other entries keep their sections, with the chosen section number skipped because it
        // was written from ConfigPrg above.
        for (int n = 0; n < ConfigServeurs.size(); ++n) {
            if (n == sel)
                continue;
            const TEnr_ConfigServeur& e = ConfigServeurs.at(n);
            const QString s = sectionServeur(n);
            ini.ecrireTexte(s, QStringLiteral("IPServeur"), e.IPServeur);
            ini.ecrireTexte(s, QStringLiteral("PortDonnee"), e.PortDonnee);
            ini.ecrireTexte(s, QStringLiteral("Temporaire"), e.Temporaire);
            ini.ecrireTexte(s, QStringLiteral("Racine"), QDir::toNativeSeparators(e.Racine));
            ini.ecrireTexte(s, QStringLiteral("Dernier"), e.Dernier);
            ini.ecrireTexte(s, QStringLiteral("Centre"), QString::number(e.Centre));
            ini.ecrireTexte(s, QStringLiteral("Alias"), e.Alias);
            ini.ecrireTexte(s, QStringLiteral("MotDePasse"), e.MotDePasse);
            ini.ecrireTexte(s, QStringLiteral("Nom"), e.Nom);
            ini.ecrireTexte(s, QStringLiteral("Token"), e.Token);
        }
    } catch (const ErreurConfig& e) {
        // Kept so that TexteConfigAbsente can give the reason; the failure itself is only logged.
        g_echecCreation = e.texte();
        EcrireLog(QStringLiteral("Création du fichier de configuration (%1): %2")
                      .arg(QFileInfo(chemin).absoluteFilePath(), e.texte()),
                  0);
    } catch (const std::exception& e) {
        g_echecCreation = QString::fromUtf8(e.what());
        EcrireLog(QStringLiteral("Création du fichier de configuration (%1): %2")
                      .arg(QFileInfo(chemin).absoluteFilePath(), g_echecCreation),
                  0);
    }
}

void ImporterAncienneConfig()
{
    {
        // The inner scope releases the legacy file before the establishments are read.
        const FichierIni ini(DossierExecutable() + QStringLiteral("zelto.conf"));
        const QString& s = kSectionConfiguration;
        // The legacy root may lack its final separator; it is joined with "Program/" later.
        ConfigPrg.Racine = AvecSeparateurFinal(VersSeparateurs(ini.lireTexte(s, QStringLiteral("Racine"), ConfigPrg.Racine)));
        ConfigPrg.IPServeur = ini.lireTexte(s, QStringLiteral("IPServeur"), QLatin1String(kIPServeurParDefaut));
        ConfigPrg.PortDonnee = ini.lireTexte(s, QStringLiteral("PortDonnee"), QLatin1String(kPortDonneeParDefaut));
        ConfigPrg.Centre = regleCentre(ini.lireEntier(s, QStringLiteral("Centre"), -1));
        ConfigPrg.Dernier = ini.lireTexte(s, QStringLiteral("Dernier"), QString());
        ConfigPrg.Temporaire = NormaliserDossierTemp(ini.lireTexte(s, QStringLiteral("Temporaire"), ConfigPrg.Temporaire));
    }
    ConfigPrg.IPServeur = AppliquerRegleNomMachine(ConfigPrg.IPServeur);
    // When present, the establishments file replaces ConfigServeurs with an empty entry followed
    // by one entry per establishment.
    if (existe(ConfigPrg.DossierProfil + QStringLiteral("ZELTO_ETS.XML")))
        LireFichierEtablissements();
}
