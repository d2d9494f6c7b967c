// The program against a server that is another machine: a private server in a mount namespace
// of its own, in which the test's folder (the workstation's) is an empty disk, and whose
// database lives in a folder only the server uses. Every file the tool names on the command
// line must then be read or written where the operator means it, and a backup must land on
// the workstation (or, asked for on the server, be said to be there).
#include "common/ProgrammeEssai.h"
#include "common/ServeurPrive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

class TestServeurIsole : public QObject
{
    Q_OBJECT

    ProgrammeEssai m_programme;          // the workstation's folder
    QTemporaryDir m_machineServeur;      // the server's own folder
    std::unique_ptr<ServeurPrive> m_serveur;

    QString d(const QString& relatif) const { return m_programme.d(relatif); }

    static QString texte(const ProgrammeEssai::Resultat& r)
    {
        return QString::number(r.code) + u'\n' + r.sortie + u'\n' + r.erreurs;
    }

    // The rows of a table in a database file of the workstation, through the embedded engine.
    static QString compte(const QString& base)
    {
        QFile sql(base + QStringLiteral(".sql"));
        if (!sql.open(QIODevice::WriteOnly))
            return {};
        sql.write("SET HEADING OFF;\nSELECT COUNT(*) FROM CLIENTS;\n");
        sql.close();
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                               QStringLiteral("-i"), sql.fileName(), base});
        isql.waitForFinished(60000);
        return QString::fromLocal8Bit(isql.readAll()).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("a server in a mount namespace of its own needs root");
        QVERIFY(m_programme.dossier.isValid() && m_machineServeur.isValid());
        const QString base = m_machineServeur.filePath(QStringLiteral("club.fdb"));
        QVERIFY(QFile::copy(qEnvironmentVariable("MSP_TESTDB"), base));
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner);
        m_serveur = std::make_unique<ServeurPrive>(m_machineServeur.filePath(QStringLiteral("serveur")), 3064);
        m_serveur->masquer({m_programme.dossier.path()});
        QVERIFY(m_serveur->demarrer());
        m_programme.configurer(base, QStringLiteral("127.0.0.1"), m_serveur->port());
        ProgrammeEssai::ecrire(d(QStringLiteral("lecture.sql")), "UPDATE CLIENTS SET CLI_NOM = CLI_NOM WHERE 1 = 0;\n");
    }

    void cheminsDuPoste_data()
    {
        QTest::addColumn<QStringList>("options");   // FICHIER stands for the file of the case
        QTest::addColumn<QString>("fichier");       // in the workstation's folder
        QTest::addColumn<QString>("derniere");      // standard output's last line
        QTest::addColumn<bool>("surLePoste");       // the file stands on the workstation afterwards
        QTest::newRow("backup") << QStringList{"--sauvegarde", "FICHIER"} << "poste.fbk" << "Sauvegarde terminée : FICHIER"
                                << true;
        QTest::newRow("backup on the server") << QStringList{"--sauvegarde-serveur", "FICHIER"} << "serveur.fbk"
                                              << "Sauvegarde terminée sur le serveur : FICHIER" << false;
        QTest::newRow("script") << QStringList{"--script", "FICHIER"} << "lecture.sql" << "1 statements, 0 errors" << true;
        QTest::newRow("overlap export") << QStringList{"--doublons", "FICHIER"} << "doublons.csv"
                                        << "Echéances dont les dates se chevauchent :" << true;
    }

    void cheminsDuPoste()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, fichier);
        QFETCH(QString, derniere);
        QFETCH(bool, surLePoste);
        fichier = d(fichier);
        options.replaceInStrings(QStringLiteral("FICHIER"), fichier);
        const ProgrammeEssai::Resultat r = m_programme.lancer(options, 60000);
        QVERIFY2(r.code == 0, qPrintable(texte(r)));
        QVERIFY2(r.lignes().value(r.lignes().size() - 1).startsWith(QString(derniere).replace(QStringLiteral("FICHIER"), fichier)),
                 qPrintable(texte(r)));
        QCOMPARE(QFileInfo::exists(fichier), surLePoste);
        QVERIFY(QDir(m_programme.dossier.path()).entryList({QStringLiteral("*.partiel")}, QDir::Files).isEmpty());
    }

    void sauvegardeServeurSansRemplacer()
    {
        // The server finds again what it wrote on its machine, where the workstation sees
        // nothing: a second backup to that path is refused, the first one kept.
        const QString fichier = d(QStringLiteral("deux-fois.fbk"));
        const QStringList options{QStringLiteral("--sauvegarde-serveur"), fichier};
        QCOMPARE(m_programme.lancer(options, 60000).code, 0);
        QVERIFY(!QFileInfo::exists(fichier));
        const ProgrammeEssai::Resultat r = m_programme.lancer(options, 60000);
        QVERIFY2(r.code == 4 && r.erreurs.contains(QStringLiteral("existe déjà sur le serveur")), qPrintable(texte(r)));
    }

    void baseQueLeServeurNeVoitPas_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("backup") << QStringList{"--sauvegarde", "b.fbk"};
        QTest::newRow("backup on the server") << QStringList{"--sauvegarde-serveur", "b.fbk"};
        QTest::newRow("script") << QStringList{"--script", "lecture.sql"};
        QTest::newRow("overlap export") << QStringList{"--doublons", "d.csv"};
    }

    void baseQueLeServeurNeVoitPas()
    {
        // A database named by a path of the workstation: the server cannot open it, and every
        // command says so as a failed connection (exit 2), never as a crash.
        QFETCH(QStringList, options);
        options[1] = d(options.at(1));
        m_programme.configurer(m_programme.copierBaseEssai(QStringLiteral("poste.fdb")), QStringLiteral("127.0.0.1"),
                               m_serveur->port());
        const ProgrammeEssai::Resultat r = m_programme.lancer(options, 60000);
        m_programme.configurer(m_machineServeur.filePath(QStringLiteral("club.fdb")), QStringLiteral("127.0.0.1"),
                               m_serveur->port());
        QVERIFY2(r.code == 2, qPrintable(texte(r)));
        QVERIFY2(r.erreurs.contains(QLatin1String("I/O error")), qPrintable(texte(r)));
        QVERIFY2(!r.erreurs.contains(QLatin1String("terminate")), qPrintable(texte(r)));
        QVERIFY(!QFileInfo::exists(options.at(1)) || options.at(0) == QLatin1String("--script"));
    }

    void sauvegardeDuPosteRestauree()
    {
        // The workstation's backup restores there, with Firebird's own gbak, to the same rows.
        const QString fichier = d(QStringLiteral("poste.fbk"));
        if (!QFileInfo::exists(fichier))
            QVERIFY(m_programme.lancer({QStringLiteral("--sauvegarde"), fichier}, 60000).code == 0);
        const QString restauree = d(QStringLiteral("restauree.fdb"));
        QProcess gbak;
        gbak.setProcessChannelMode(QProcess::MergedChannels);
        gbak.start(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), fichier, restauree});
        QVERIFY(gbak.waitForFinished(60000));
        QVERIFY2(gbak.exitCode() == 0, gbak.readAll().constData());
        const QString copie = d(QStringLiteral("copie.fdb"));
        QVERIFY(QFile::copy(qEnvironmentVariable("MSP_TESTDB"), copie));
        const QString attendu = compte(copie);
        QVERIFY2(attendu.toInt() > 0, qPrintable(attendu));
        QCOMPARE(compte(restauree), attendu);
    }
};

QTEST_GUILESS_MAIN(TestServeurIsole)
#include "tst_serveur_isole.moc"
