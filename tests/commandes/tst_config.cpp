// "--config" driven from outside, as other tools use it.
#include "common/AideConfig.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// One data-driven slot: each row writes its own configuration in a fresh temporary folder, runs
// "--config" and checks the output, the exit code and every file written.
class TestCommandeConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configuration_data()
    {
        QTest::addColumn<QByteArray>("contenu");   // configuration file; "-" for no Program folder
        QTest::addColumn<QStringList>("attendu");  // "@" stands for the test folder; on standard error for exit 1
        // Expected exit code: 0 for a listing on standard output, 1 for a refusal on standard
        // error.
        QTest::addColumn<int>("code");
        // The Program folder exists but holds no file, so the program creates it and lists the
        // defaults.
        QTest::newRow("empty Program folder")
            << QByteArray()
            << QStringList{"Nom=LOCAL", "IPServeur=127.0.0.1", "PortDonnee=3050", "Alias=Q58_GESTION", "Centre=-1",
                           "ServeurChoisi=0", "Racine=@/R/", "Temporaire=@/temp/ZeltoSystem/", "NiveauDebug=0",
                           "Fichier=@/R/Program/zeltoQ58.conf"} << 0;
        // A file that could not be created is never reported as in force.
        QTest::newRow("no Program folder")
            << QByteArray("-")
            << QStringList{"Le fichier de configuration « @/R/Program/zeltoQ58.conf » n'existe pas et n'a pas pu être "
                           "créé : Impossible d'écrire dans ", "Un technicien installe ce fichier"} << 1;
        // Serveur=1 selects [Serveur1]. 0x4D2 is read as hex: 4·256+13·16+2 = 1234. "@\S" comes
        // out as "@/S/", and "/ZeltoSystem/" is added to Temporaire.
        QTest::newRow("selected section, hexadecimal centre")
            << QByteArray("[Configuration]\r\nServeur=1\r\n[Serveur0]\r\nNom=A\r\n[Serveur1]\r\nNom=B\r\nIPServeur=db\r\n"
                          "PortDonnee=3051\r\nCentre=0x4D2\r\nAlias=club\r\nRacine=@\\S\r\nTemporaire=@/log\r\nNiveauDebug=10\r\n")
            << QStringList{"Nom=B", "IPServeur=db", "PortDonnee=3051", "Alias=club", "Centre=1234", "ServeurChoisi=1",
                           "Racine=@/S/", "Temporaire=@/log/ZeltoSystem/", "NiveauDebug=10",
                           "Fichier=@/R/Program/zeltoQ58.conf"} << 0;
        // Serveur=5 names no section: Nom and Centre fall back and ServeurChoisi is -1.
        QTest::newRow("missing section") << QByteArray("[Configuration]\nServeur=5\n[Serveur0]\nNom=A\n")
                                         << QStringList{"Nom=LOCAL", "Centre=0", "ServeurChoisi=-1"} << 0;
        QTest::newRow("out of range centre") << QByteArray("[Serveur0]\nCentre=999\n") << QStringList{"Centre=-1"} << 0;
        // The ".." in the alias is resolved: "@/R/../club.fdb" becomes "@/club.fdb".
        QTest::newRow("dot-dot alias") << QByteArray("[Serveur0]\nAlias=@/R/../club.fdb\n") << QStringList{"Alias=@/club.fdb"} << 0;
    }
    void configuration()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QStringList, attendu);
        QFETCH(int, code);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Byte form of the path, used to replace '@' in the raw file content.
        const QByteArray racine = QFile::encodeName(dir.path());
        // "-" leaves out the Program folder, so the program cannot create its file there.
        if (contenu != "-")
            QDir().mkpath(dir.path() + "/R/Program");
        // Both the empty row and "-" write no file.
        if (!contenu.isEmpty() && contenu != "-")
            ecrireOctets(dir.path() + "/R/Program/zeltoQ58.conf", QByteArray(contenu).replace('@', racine));
        QDir().mkpath(dir.path() + "/home");
        // HOME, the XDG folders and TEMP all point inside dir, so the final scan sees everything
        // the program writes.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path() + "/home");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("XDG_DATA_HOME", dir.path() + "/data");
        env.insert("TEMP", dir.path() + "/temp");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        // MSP_BINARY_DIR must name the folder holding module-special.
        p.start(qEnvironmentVariable("MSP_BINARY_DIR") + "/module-special",
                {"--racine", dir.path() + "/R/Program", "--config"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), code);
        // The console's line ends and path form on Windows: CR LF, backslashes.
        const QStringList lignes = QString::fromUtf8(p.readAllStandardOutput()).remove('\r').split('\n', Qt::SkipEmptyParts);
        const QString erreurs = QString::fromUtf8(p.readAllStandardError());
        // Standard error must be empty exactly when the exit code is 0.
        QCOMPARE(erreurs.isEmpty(), code == 0);
        QVERIFY(code == 0 || lignes.isEmpty());
        // For code 0 the expected strings are whole output lines; for code 1 this loop runs over
        // an empty list.
        for (QString a : code ? QStringList() : attendu) {
            a.replace('@', dir.path());
            // Only path values are turned into native separators; the other lines are compared as
            // written.
            if (a.startsWith("Racine=") || a.startsWith("Temporaire=") || a.startsWith("Fichier="))
                a = QDir::toNativeSeparators(a);
            QVERIFY2(lignes.contains(a), qPrintable(a + " not in:\n" + lignes.join('\n')));
        }
        for (QString a : code ? attendu : QStringList()) {
            // A message spells a path as the system does, whole.
            a.replace(QStringLiteral("@/R/Program/zeltoQ58.conf"),
                      QDir::toNativeSeparators(dir.path() + QStringLiteral("/R/Program/zeltoQ58.conf")));
            // Any '@' left is replaced by the native form of the test folder.
            a.replace('@', QDir::toNativeSeparators(dir.path()));
            QVERIFY2(erreurs.contains(a), qPrintable(a + " not in:\n" + erreurs));
        }
        // Only the full listings have ten entries; for those, the keys must come out in this
        // order.
        if (attendu.size() == 10) {
            QStringList cles;
            for (const QString& l : lignes)
                cles << l.section('=', 0, 0);
            QCOMPARE(cles.join(','), QStringLiteral("Nom,IPServeur,PortDonnee,Alias,Centre,ServeurChoisi,Racine,Temporaire,NiveauDebug,Fichier"));
        }

        // Nothing but the named folders is written: the configuration file and the temporary
        // folders with their logs; the per-user folder is only read, never created.
        QStringList ecrits;
        // Every file and folder under dir, kept relative with a leading '/'.
        QDirIterator it(dir.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            ecrits << it.next().mid(dir.path().size());
        for (const QString& e : ecrits)
            QVERIFY2(QRegularExpression("^/(R(/Program(/zeltoQ58\\.conf)?)?|home|config|temp(/ZeltoSystem(/Log - \\d{6} -  - Outils\\.txt)?)?|log(/ZeltoSystem(/.*)?)?)$")
                         .match(e).hasMatch(), qPrintable(e));
        // Without a Program folder, the log in temp/ZeltoSystem must record why the configuration
        // file could not be created.
        if (contenu == "-")
            QVERIFY(QString::fromUtf8(lireOctets(dir.path() + "/temp/ZeltoSystem/" + ecrits.filter("Log - ").value(0).section('/', -1)))
                        .contains("Création du fichier de configuration (" + dir.path() + "/R/Program/zeltoQ58.conf): Impossible d'écrire dans "));
    }
};

QTEST_GUILESS_MAIN(TestCommandeConfig)
#include "tst_config.moc"
