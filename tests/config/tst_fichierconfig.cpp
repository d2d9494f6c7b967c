// Reading, creating and migrating the configuration file; the establishment import.
#include "common/AideConfig.h"

#include "config/ConfigPrg.h"
#include "systeme/Environnement.h"
#include "systeme/Plateforme.h"
#include "config/ErreurConfig.h"
#include "config/Etablissements.h"
#include "config/FichierConfig.h"
#include "config/Log.h"

#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test starts in a fresh temporary folder that init() prepares: an isolated environment, an
// executable folder R/Program and reset globals. The test then writes raw bytes to conf(), to the
// legacy file or to the profile folder, calls LireFichierConfig or LireFichierEtablissements, and
// checks the globals ConfigPrg and ConfigServeurs, the bytes left on disk and today's log.
class TestFichierConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Captured once in initTestCase so that cleanup() can restore it after pointPoint changes the
    // working directory.
    QString m_cwd;
    // init() builds every test's folder under this captured path, not under whatever TEMP the
    // previous test's isolerEnvironnement left.
    QString m_temp;   // before the tests point TEMP into their own folders

    // Every expected path is built here, e.g. d("R/") gives "<folder>/R/", so comparisons depend
    // on the trailing slash kept in the name.
    QString d(const QString& nom = QString()) const { return m_dir->path() + QLatin1Char('/') + nom; }
    // The configuration file the program should use, since init() places the executable in
    // R/Program.
    QString conf() const { return d("R/Program/zeltoQ58.conf"); }
#ifdef Q_OS_WIN
    // The system's own roaming folder, which no variable redirects: the Wine prefix's.
    QString profil() const { return DossierApplicationItinerant() + QStringLiteral("/Zelto System/"); }
#else
    // The profile folder the tests expect inside the isolated environment's config folder.
    QString profil() const { return d("config/Zelto System/"); }
#endif
    QString journal() const
    {
        // Today's log file in the current Temporaire folder; creeDepuisRien compares it with an
        // empty string to show that nothing was logged.
        return QString::fromUtf8(lireOctets(ConfigPrg.Temporaire + NomFichierLog(QDate::currentDate())));
    }
    // Today shifted by `jours` in the dd/MM/yyyy form the DebugExpiration key is written in, e.g.
    // date(-1) is yesterday.
    static QByteArray date(int jours) { return QDate::currentDate().addDays(jours).toString("dd/MM/yyyy").toUtf8(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_cwd = QDir::currentPath();
        m_temp = QDir::tempPath();
    }
    void init()
    {
        // The XXXXXX is replaced by a unique suffix, so parallel runs and successive tests never
        // share a folder.
        m_dir = std::make_unique<QTemporaryDir>(m_temp + QStringLiteral("/tst_fichierconfig-XXXXXX"));
        QVERIFY(m_dir->isValid());
        // Must come before any path is read, so that temperature, config and data folders all
        // point inside the test folder.
        isolerEnvironnement(m_dir->path());
        QDir().mkpath(d("R/Program"));
        // With the executable in R/Program, the root becomes R/ and the configuration path becomes
        // R/Program/zeltoQ58.conf.
        DefinirDossierExecutable(d("R/Program"));
        // A profile copy left by copieProfil is removed, since on Windows the profile folder lies
        // outside the temporary folder and survives between tests.
        QFile::remove(profil() + "zeltoQ58.conf");
        ReinitialiserConfigPrg();
        // A defined module number; moduleNonDefini sets -1 to check that no file is then created.
        NumeroModule = 9;
    }
    void cleanup() { QDir::setCurrent(m_cwd); }

    // RacineDepuisDossier drops the first "program" in any letter case together with the separator
    // after it and ends the result with '/': "/myprogram/bin/" gives "/mybin/", "/Tools" gives
    // "/Tools/", and a second "Program" is kept.
    void racine_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("racine");
        QTest::newRow("Program folder") << "/Apps/Club/Program/" << "/Apps/Club/";
        QTest::newRow("no program in the path") << "/Tools" << "/Tools/";
        QTest::newRow("inside a longer name") << "/myprogram/bin/" << "/mybin/";
        QTest::newRow("any letter case, case kept") << "/Apps/Club/PROGRAM/" << "/Apps/Club/";
        QTest::newRow("first occurrence only") << "/program/a/Program/" << "/a/Program/";
    }
    void racine()
    {
        QFETCH(QString, executable);
        QFETCH(QString, racine);
        QCOMPARE(RacineDepuisDossier(executable), racine);
    }
    void dossierProgramEnMinuscules()
    {
        // An existing lower-case "program" folder is used as it stands; for T/, where no such
        // folder exists, the path is built with "Program".
        QDir().mkpath(d("S/program"));
        QCOMPARE(CheminFichierConfig(d("S")), d("S/program/zeltoQ58.conf"));
        QCOMPARE(CheminFichierConfig(d("T/")), d("T/Program/zeltoQ58.conf"));
    }

    // With no file at all, the default file is written with CRLF lines and native separators.
    // Centre=-1 is written while the default password stays in memory only.
    void creeDepuisRien()
    {
        LireFichierConfig();
        const QByteArray attendu = "[Configuration]\r\nServeur=0\r\n[Serveur0]\r\nIPServeur=127.0.0.1\r\nPortDonnee=3050\r\n"
                                   "Temporaire=" + QFile::encodeName(QDir::toNativeSeparators(d("temp/ZeltoSystem/"))) + "\r\n"
                                   "Racine=" + QFile::encodeName(QDir::toNativeSeparators(d("R/"))) + "\r\n"
                                   "Dernier=\r\nCentre=-1\r\nAlias=Q58_GESTION\r\nNom=LOCAL\r\nToken=\r\nNiveauDebug=0\r\n";
        QCOMPARE(lireOctets(conf()), attendu);
        QCOMPARE(ConfigPrg.ServeurChoisi, 0);
        QCOMPARE(ConfigPrg.Centre, qint64(-1));
        QCOMPARE(ConfigPrg.MotDePasse, QString::fromLatin1(kMotDePasseParDefaut));
        QCOMPARE(ConfigPrg.DossierProfil, profil());
#ifndef Q_OS_WIN   // Wine's roaming folder is the prefix's, shared by the suites' runs
        // The profile folder is only read, never created.
        QVERIFY(!QFileInfo::exists(profil()));   // only read: no empty folder in the profile
#endif
        QCOMPARE(FichierConfigLu(), conf());
        QCOMPARE(journal(), QString());
    }
    // Without a module number, no file is written and no server is chosen, but the root is still
    // derived from the executable folder.
    void moduleNonDefini()
    {
        NumeroModule = -1;
        LireFichierConfig();
        QVERIFY(!QFileInfo::exists(conf()));
        QCOMPARE(ConfigPrg.ServeurChoisi, -1);
        QCOMPARE(ConfigPrg.Racine, d("R/"));
    }
    // R/bin holds no Program folder and the reader does not create it, so writing fails. The
    // defaults stay in memory, with Centre 0 rather than the -1 of a written file, and one ERR
    // line is logged.
    void dossierProgramAbsent()
    {
        DefinirDossierExecutable(d("R/bin"));
        LireFichierConfig();
        const QString cible = d("R/bin/Program/zeltoQ58.conf");
        QVERIFY(!QFileInfo::exists(d("R/bin/Program")));
        QCOMPARE(ConfigPrg.ServeurChoisi, 0);
        QCOMPARE(ConfigPrg.Centre, qint64(0));
        QCOMPARE(ConfigPrg.Nom, QStringLiteral("LOCAL"));
        QVERIFY(journal().endsWith(QStringLiteral(" [ERR.] >> Création du fichier de configuration (%1): "
                                                  "Impossible d'écrire dans %1\r\n").arg(cible)));
    }

    // Columns hold the expected ConfigPrg fields and the count of entries in ConfigServeurs after
    // reading `contenu` as the file.
    void lecture_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<int>("choisi");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<qint64>("centre");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<int>("entrees");
        // Two complete entries shared by three rows, so that only the Serveur key differs between
        // them.
        const QByteArray deux = "[Serveur0]\nNom=A\nCentre=1001\nIPServeur=ha\n[Serveur1]\nNom=B\nCentre=1002\nIPServeur=hb\n";
        QTest::newRow("Serveur=1") << "[Configuration]\nServeur=1\n" + deux << 1 << "B" << "hb" << qint64(1002) << "Q58_GESTION" << 2;
        QTest::newRow("no Serveur key") << deux << 0 << "A" << "ha" << qint64(1001) << "Q58_GESTION" << 2;
        // Section and key names match in any letter case; an index past the last entry selects
        // none (-1) and leaves the in-memory defaults, with centre 0.
        QTest::newRow("Serveur=5: none selected") << "[configuration]\nserveur=5\n" + deux << -1 << "LOCAL" << "127.0.0.1" << qint64(0) << "Q58_GESTION" << 2;
        // Entries are scanned as Serveur0, Serveur1 and so on, and the first missing number stops
        // the scan, so Serveur2 is never read.
        QTest::newRow("gap ends the scan") << QByteArray("[Serveur0]\nNom=A\n[Serveur2]\nNom=C\n") << 0 << "A" << "127.0.0.1" << qint64(-1) << "Q58_GESTION" << 1;
        // An empty section also ends the scan: Serveur1 has no keys, so the count stays at 1.
        QTest::newRow("empty header ends the scan") << QByteArray("[Serveur0]\nNom=A\n[Serveur1]\n[Serveur2]\nNom=C\n") << 0 << "A" << "127.0.0.1" << qint64(-1) << "Q58_GESTION" << 1;
        // An empty Alias falls back on Q58_GESTION, while an absent Centre reads as -1.
        QTest::newRow("empty Alias") << QByteArray("[Serveur0]\nAlias=\n") << 0 << "LOCAL" << "127.0.0.1" << qint64(-1) << "Q58_GESTION" << 1;
        QTest::newRow("host name in other case") << "[Serveur0]\nIPServeur=" + QSysInfo::machineHostName().toUpper().toUtf8() + "\nAlias=/db/club.fdb\n"
                                                 << 0 << "LOCAL" << "127.0.0.1" << qint64(-1) << "/db/club.fdb" << 1;
        // 14 bytes with NULs and 0xff yield no entry and no selection, as an out-of-range Serveur
        // would.
        QTest::newRow("binary file") << QByteArray("\x00\x01[Serveur0\xff\n\x00=\x00", 14) << -1 << "LOCAL" << "127.0.0.1" << qint64(0) << "Q58_GESTION" << 0;
        // The value is cut to 2047 characters, and the reader still finds the next line's
        // Centre=2000.
        QTest::newRow("100000-character line") << "[Serveur0]\nNom=" + QByteArray(100000, 'n') + "\nCentre=2000\n"
                                               << 0 << QString(2047, QLatin1Char('n')) << "127.0.0.1" << qint64(2000) << "Q58_GESTION" << 1;
        // A last line without a newline is still read; 20 lies outside the accepted range and
        // becomes -1.
        QTest::newRow("truncated file") << QByteArray("[Serveur0]\nCentre=20") << 0 << "LOCAL" << "127.0.0.1" << qint64(-1) << "Q58_GESTION" << 1;
    }
    // QTEST compares each value with the data column of the same name.
    void lecture()
    {
        QFETCH(QByteArray, contenu);
        ecrireOctets(conf(), contenu);
        LireFichierConfig();
        QTEST(ConfigPrg.ServeurChoisi, "choisi");
        QTEST(ConfigPrg.Nom, "nom");
        QTEST(ConfigPrg.IPServeur, "ip");
        QTEST(ConfigPrg.Centre, "centre");
        QTEST(ConfigPrg.Alias, "alias");
        QTEST(int(ConfigServeurs.size()), "entrees");
        QCOMPARE(lireOctets(conf()), contenu);   // an existing file is never rewritten
    }

    // Only 1000 to 9999 inclusive are kept, and anything else, including 0, -1 and text, becomes
    // -1. Hexadecimal with a 0x or $ prefix is accepted, so 0x4D2 and $4D2 both give 1234.
    void centre_data()
    {
        QTest::addColumn<QByteArray>("valeur");
        QTest::addColumn<qint64>("centre");
        for (const auto& [v, c] : {std::pair{"999", -1}, {"10000", -1}, {"1000", 1000}, {"9999", 9999}, {"-1", -1},
                                   {"0x4D2", 1234}, {"$4D2", 1234}, {"douze", -1}, {"0", -1}})
            QTest::newRow(v) << QByteArray(v) << qint64(c);
    }
    void centre()
    {
        QFETCH(QByteArray, valeur);
        ecrireOctets(conf(), "[Serveur0]\nCentre=" + valeur + "\n");
        LireFichierConfig();
        QTEST(ConfigPrg.Centre, "centre");
    }

    // Relative paths of the selected entry are resolved against the working directory, and
    // backslashes become '/'. From cwd/sub, "..\x" gives cwd/x/; Racine and Temporaire gain a
    // trailing '/', and Temporaire also gains ZeltoSystem/.
    void pointPoint()
    {
        QDir().mkpath(d("cwd/sub"));
        QVERIFY(QDir::setCurrent(d("cwd/sub")));
        ecrireOctets(conf(), "[Serveur0]\nRacine=..\\x\nAlias=../db/club.fdb\nTemporaire=../log\n"
                             "[Serveur1]\nRacine=..\\y\n");
        LireFichierConfig();
        QCOMPARE(ConfigPrg.Racine, d("cwd/x/"));
        QCOMPARE(ConfigPrg.Alias, d("cwd/db/club.fdb"));
        QCOMPARE(ConfigPrg.Temporaire, d("cwd/log/ZeltoSystem/"));
        QCOMPARE(ConfigServeurs.at(1).Racine, QStringLiteral("../y/"));   // only the selected entry is expanded
    }

    // Level 10 holds until the DebugExpiration date has passed: yesterday drops it to 0, while
    // today, a missing date or an unparsable date keeps it. Level 5 is kept whatever the date.
    void debugExpiration_data()
    {
        QTest::addColumn<QByteArray>("cles");
        QTest::addColumn<int>("niveau");
        QTest::newRow("yesterday") << "NiveauDebug=10\nDebugExpiration=" + date(-1) << 0;
        QTest::newRow("today") << "NiveauDebug=10\nDebugExpiration=" + date(0) << 10;
        QTest::newRow("no date") << QByteArray("NiveauDebug=10") << 10;
        QTest::newRow("unparsable date") << QByteArray("NiveauDebug=10\nDebugExpiration=demain") << 10;
        QTest::newRow("level 5") << "NiveauDebug=5\nDebugExpiration=" + date(3) << 5;
    }
    void debugExpiration()
    {
        QFETCH(QByteArray, cles);
        QFETCH(int, niveau);
        // Temporaire points to d("log"), so journal() reads the log written by this call.
        ecrireOctets(conf(), "[Serveur0]\nTemporaire=" + QFile::encodeName(d("log")) + "\n" + cles + "\n");
        LireFichierConfig();
        QCOMPARE(ConfigPrg.NiveauDebug, niveau);
        // The "(Dbg=10)" alert is logged only when level 10 survives, and no other "Dbg=" text
        // appears otherwise.
        QCOMPARE(journal().contains(QStringLiteral(" [ALER] >> LireFichierConfig (Dbg=10)\r\n")), niveau >= 10);
        QCOMPARE(journal().contains(QStringLiteral("Dbg=")), niveau >= 10);
    }

    // A zeltoQ58.conf left in the profile folder is moved into place when the target is absent.
    // When the target exists, the copy goes to the trash and the target is read. Without a Program
    // folder, the copy stays and the defaults are used.
    void copieProfil_data()
    {
        QTest::addColumn<bool>("ciblePresente");
        QTest::addColumn<bool>("dossierProgram");
        QTest::addColumn<QString>("nomLu");
        QTest::addColumn<bool>("copieGardee");
        QTest::newRow("target absent: moved into place") << false << true << "COPIE" << false;
        QTest::newRow("both present: target read, copy discarded") << true << true << "CIBLE" << false;
        QTest::newRow("no Program folder: copy kept") << false << false << "LOCAL" << true;
    }
    void copieProfil()
    {
        QFETCH(bool, ciblePresente);
        QFETCH(bool, dossierProgram);
        ecrireOctets(profil() + "zeltoQ58.conf", "[Serveur0]\nNom=COPIE\n");
        if (ciblePresente)
            ecrireOctets(conf(), "[Serveur0]\nNom=CIBLE\n");
        if (!dossierProgram)
            QDir(d("R/Program")).removeRecursively();
        LireFichierConfig();
        QTEST(ConfigPrg.Nom, "nomLu");
        QTEST(QFileInfo::exists(profil() + "zeltoQ58.conf"), "copieGardee");
#ifndef Q_OS_WIN   // Windows' recycle bin is the system's own, out of the test's reach
        // The trash of the isolated data folder receives the profile copy only when a target
        // already existed.
        QCOMPARE(QFileInfo::exists(d("data/Trash/files/zeltoQ58.conf")), ciblePresente);
#endif
    }

    // A legacy zelto.conf with one [Configuration] section, read alone or together with the
    // establishment XML file in the profile.
    void ancienneConfig_data()
    {
        QTest::addColumn<bool>("etablissements");
        QTest::newRow("legacy file alone") << false;
        QTest::newRow("with establishment file") << true;
    }
    void ancienneConfig()
    {
        QFETCH(bool, etablissements);
        // Racine is written with backslashes; the migrated root must still come out as d("R/").
        ecrireOctets(d("R/Program/zelto.conf"), "[Configuration]\nRacine=" + QFile::encodeName(d("R")).replace('/', '\\')
                                                    + "\nIPServeur=srv\nPortDonnee=3051\nCentre=1234\nDernier=d\n");
        // Ets3 is written before Ets1, yet the entries follow the number: Nord ends up at index 1
        // and centre 50 at index 2, after the legacy entry at index 0.
        if (etablissements)
            ecrireOctets(profil() + "ZELTO_ETS.XML",
                         "<Etablissement><Ets3><CodeCentre Value=\"50\"/></Ets3>"
                         "<Ets1><CodeCentre Value=\"2001\"/><Code Value=\"C1\"/><IP Value=\"10.0.0.1\"/>"
                         "<Alias Value=\"\"/><Nom Value=\"Nord\"/></Ets1></Etablissement>");
        LireFichierConfig();
        QCOMPARE(ConfigPrg.IPServeur, QStringLiteral("srv"));
        QCOMPARE(ConfigPrg.PortDonnee, QStringLiteral("3051"));
        QCOMPARE(ConfigPrg.Centre, qint64(1234));
        QCOMPARE(ConfigPrg.Racine, d("R/"));
        QCOMPARE(ConfigServeurs.size(), etablissements ? 3 : 1);
        if (etablissements) {
            const TEnr_ConfigServeur& nord = ConfigServeurs.at(1);
            QCOMPARE(nord.Centre, 2001);
            // Token comes from Code, and the empty Alias falls back on Q58_GESTION.
            QCOMPARE(nord.Token + nord.IPServeur + nord.Alias + nord.Nom, QStringLiteral("C110.0.0.1Q58_GESTIONNord"));
            QCOMPARE(nord.PortDonnee, QStringLiteral("3050"));
            QCOMPARE(ConfigServeurs.at(2).Centre, -1);   // 50 is written as is and read back as -1
            // The migrated file is written: each establishment gets its own [ServeurN] section,
            // with the defaults filled in and the MotDePasse key shown here.
            QVERIFY(lireOctets(conf()).contains("[Serveur2]\r\nIPServeur=127.0.0.1\r\nPortDonnee=3050\r\n"));
            QVERIFY(lireOctets(conf()).contains("\r\nCentre=50\r\nAlias=Q58_GESTION\r\nMotDePasse=tR4kWz0pLm9QxV2sYb7NcA==\r\n"));
        }
    }
    // An unreadable establishment file aborts the migration before anything is written. The legacy
    // values are still loaded into memory and the failure is logged.
    void ancienneConfigEtablissementsIllisibles()
    {
        ecrireOctets(d("R/Program/zelto.conf"), "[Configuration]\nIPServeur=srv\nCentre=1234\n");
        ecrireOctets(profil() + "ZELTO_ETS.XML", "<Etablissement><Ets1>");
        LireFichierConfig();
        QVERIFY(!QFileInfo::exists(conf()));
        QCOMPARE(ConfigPrg.IPServeur, QStringLiteral("srv"));
        QCOMPARE(ConfigPrg.Centre, qint64(1234));
        QVERIFY(journal().contains(QStringLiteral(" [ERR.] >> Impossible de créer le fichier de configuration: ")));
    }

    void etablissements_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // Entries are written as Centre/Token/IP/Alias/Nom joined by '/' and each ended by ';'. A
        // leading '!' means an ErreurConfig is expected whose text contains the rest.
        QTest::addColumn<QString>("attendu");   // Centre/Token/IP/Alias/Nom per entry, or "!" + part of the failure
        // A CodeCentre element carrying its number in the Value attribute.
        const auto cc = [](const char* n) { return QByteArray("<CodeCentre Value=\"") + n + "\"/>"; };
        QTest::newRow("Ets1 and Ets3") << "<Etablissement><Ets3>" + cc("3") + "</Ets3><Ets1>" + cc("1") + "</Ets1></Etablissement>"
                                       << "1//127.0.0.1/ALIAS/;3//127.0.0.1/ALIAS/;";
        // Ets61, a leading zero and a lower-case "ets" are all ignored, so no entry is made.
        QTest::newRow("Ets61, Ets01, ets1 ignored") << "<Etablissement><Ets61>" + cc("1") + "</Ets61><Ets01>" + cc("2")
                                                           + "</Ets01><ets1>" + cc("3") + "</ets1></Etablissement>" << "";
        // Of two elements with the same number, only the first is kept.
        QTest::newRow("first of two Ets2") << "<Etablissement><Ets2>" + cc("7") + "</Ets2><Ets2>" + cc("8") + "</Ets2></Etablissement>"
                                           << "7//127.0.0.1/ALIAS/;";
        // A missing CodeCentre, 0 or a negative number skips the entry, while 50 is kept. The
        // lower-case codecentre child is ignored, so 50 stays.
        QTest::newRow("no CodeCentre, 0, -5 skipped; 50 kept")
            << "<Etablissement><Ets1/><Ets2>" + cc("0") + "</Ets2><Ets3>" + cc("-5") + "</Ets3><Ets4>" + cc("50")
                   + "<codecentre Value=\"9\"/></Ets4></Etablissement>" << "50//127.0.0.1/ALIAS/;";
        // 0x7D1 is read as hexadecimal, 2001. An empty IP stays empty, an empty Alias becomes
        // Q58_GESTION, and the unknown Autre child is ignored.
        QTest::newRow("children") << "<Etablissement><Ets1>" + cc("0x7D1") + "<Nom Value=\"Créteil\"/><IP Value=\"\"/>"
                                        "<Alias Value=\"\"/><Code Value=\"K\"/><Autre/></Ets1></Etablissement>" << "2001/K//Q58_GESTION/Créteil;";
        // Namespace prefixes are ignored on element names.
        QTest::newRow("namespace prefixes") << QByteArray("<z:Etablissement xmlns:z=\"urn:z\"><z:Ets1><z:CodeCentre Value=\"4\"/>"
                                                          "<y:Nom Value=\"P\"/></z:Ets1></z:Etablissement>") << "4//127.0.0.1/ALIAS/P;";
        // Attribute names are case sensitive: "value" counts as a missing Value.
        QTest::newRow("Value in another case") << QByteArray("<Etablissement><Ets1><CodeCentre value=\"4\"/></Ets1></Etablissement>")
                                               << "!\"CodeCentre\" de \"Ets1\" n'a pas d'attribut \"Value\"";
        QTest::newRow("Nom without Value") << "<Etablissement><Ets1>" + cc("4") + "<Nom/></Ets1></Etablissement>" << "!\"Nom\"";
        QTest::newRow("CodeCentre not an integer") << "<Etablissement><Ets1>" + cc("douze") + "</Ets1></Etablissement>"
                                                   << "!'douze' n'est pas une valeur entière correcte";
        QTest::newRow("wrong root") << QByteArray("<Etablissements><Ets1/></Etablissements>") << "!n'est pas \"Etablissement\"";
        QTest::newRow("malformed") << QByteArray("<Etablissement><Ets1></Etablissement>") << "!(ligne 1";
        QTest::newRow("empty file") << QByteArray() << "!(ligne";
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe<\x01", 5) << "!(ligne";
        // Nesting deeper than 64 levels is refused before the 200000 unclosed elements are
        // reached.
        QTest::newRow("deep nesting") << QByteArray("<Etablissement>") + QByteArray("<a>").repeated(200000) << "!plus de 64 niveaux";
        // 100000 repeats of Ets1 still give one entry, as duplicates are dropped.
        QTest::newRow("many elements") << "<Etablissement>" + QByteArray("<Ets1><CodeCentre Value=\"5\"/></Ets1>").repeated(100000)
                                              + "</Etablissement>" << "5//127.0.0.1/ALIAS/;";
        // A 5 MiB file is refused for its size alone, even though it is well formed.
        QTest::newRow("huge") << "<Etablissement>" + QByteArray(5 * 1024 * 1024, ' ') + "</Etablissement>" << "!trop volumineux";
    }
    void etablissements()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, attendu);
        ConfigPrg.DossierProfil = profil();
        // Entries without an Alias child take this value, so the default shows up as ALIAS in
        // `attendu`.
        ConfigPrg.Alias = QStringLiteral("ALIAS");
        ecrireOctets(profil() + "ZELTO_ETS.XML", xml);
        QString obtenu;
        try {
            LireFichierEtablissements();
            // On success, index 0 is always present with Centre 0; the establishments start at
            // index 1.
            QCOMPARE(ConfigServeurs.size() > 0 ? ConfigServeurs.at(0).Centre : -1, 0);
            for (qsizetype i = 1; i < ConfigServeurs.size(); ++i) {
                const TEnr_ConfigServeur& e = ConfigServeurs.at(i);
                obtenu += QStringList{QString::number(e.Centre), e.Token, e.IPServeur, e.Alias, e.Nom}.join('/') + ';';
            }
            QCOMPARE(obtenu, attendu);
        } catch (const ErreurConfig& e) {
            // An unexpected exception fails here, since its row has no '!'. A row expecting '!'
            // that throws nothing fails at the QCOMPARE above.
            QVERIFY2(attendu.startsWith('!') && e.texte().contains(attendu.mid(1)), qPrintable(e.texte()));
        }
    }
};

QTEST_GUILESS_MAIN(TestFichierConfig)
#include "tst_fichierconfig.moc"
