// "--sauvegarde FICHIER", "--version", "--help" and the usage errors end to end: the program
// started on a configuration root that points at a copy of the club test database (embedded
// access), its output lines and its exit codes.
#include "common/ProgrammeEssai.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Every slot shares one ProgrammeEssai, so the database configured in initTestCase stays in force
// across slots unless a slot changes it and puts it back, as echecs does.
class TestSauvegardeCommande : public QObject
{
    Q_OBJECT

    ProgrammeEssai m_programme;

    // Delegates to the shared ProgrammeEssai; every path handed to the program or checked
    // afterwards goes through it.
    QString d(const QString& relatif) const { return m_programme.d(relatif); }
    void configurer(const QString& base) { m_programme.configurer(base); }

    struct Resultat
    {
        int code = -1;
        QStringList sortie;
        QStringList erreurs;
    };

    // Each run is given 60000 ms. Standard error is split with SkipEmptyParts so a trailing
    // newline leaves no empty last element, which the check on erreurs.last() in sauvegarde relies
    // on.
    Resultat lancer(const QStringList& options)
    {
        const ProgrammeEssai::Resultat p = m_programme.lancer(options, 60000);
        return {p.code, p.lignes(), p.erreurs.split(u'\n', Qt::SkipEmptyParts)};
    }

    // Builds the failure message: exit code, then standard output, then standard error, separated
    // by newlines.
    static QString texte(const Resultat& r)
    {
        return QString::number(r.code) + u'\n' + r.sortie.join(u'\n') + u'\n' + r.erreurs.join(u'\n');
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_programme.dossier.isValid());
        QDir().mkpath(d(QStringLiteral("temp")));
        // Every later slot runs against this copy of the test database unless it reconfigures.
        configurer(m_programme.copierBaseEssai());
    }

    void sauvegarde()
    {
        const QString fichier = d(QStringLiteral("club.fbk"));
        const Resultat r = lancer({QStringLiteral("--sauvegarde"), fichier});
        QVERIFY2(r.code == 0, qPrintable(texte(r)));
        // value() yields an empty string when there is no output, so an empty standard output
        // fails the comparison instead of indexing out of range.
        QCOMPARE(r.sortie.value(r.sortie.size() - 1), QStringLiteral("Sauvegarde terminée : ") + fichier);
        // The progress is the bytes received, on standard error, the last line the file's size.
        const QString taille = QString::number(QFileInfo(fichier).size());
        // A size floor, so a truncated or empty backup file cannot pass.
        QVERIFY(QFileInfo(fichier).size() > 100000);
        // For a 123456-byte file, the last error line must begin "Sauvegarde : 123456 octets reçus
        // sur ".
        QVERIFY2(!r.erreurs.isEmpty() && r.erreurs.last().startsWith(QStringLiteral("Sauvegarde : ") + taille + QStringLiteral(" octets reçus sur ")),
                 qPrintable(texte(r)));

        // A second time on the same name: refused, the first backup left as it was.
        const QByteArray premiere = [&] {
            QFile f(fichier);
            // An unreadable file gives an empty array, and the final comparison then fails.
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const Resultat encore = lancer({QStringLiteral("--sauvegarde"), fichier});
        // Exit code 4 is the refusal expected for a name that already exists.
        QVERIFY2(encore.code == 4, qPrintable(texte(encore)));
        QVERIFY(encore.sortie.isEmpty());
        QVERIFY2(encore.erreurs.join(u'\n').contains(QStringLiteral("existe déjà")), qPrintable(texte(encore)));
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The refused run must leave the first backup byte for byte as it was.
        QCOMPARE(f.readAll(), premiere);
    }

    void echecs_data()
    {
        QTest::addColumn<QString>("base");       // the configured Alias
        QTest::addColumn<QString>("fichier");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");    // in standard error
        // The database is reachable but the target folder is absent, giving exit 4.
        QTest::newRow("missing folder") << "club.fdb" << "absent/club.fbk" << 4 << "n'existe pas";
        // The Alias names a file that does not exist, so the connection fails with exit 2.
        QTest::newRow("no connection") << "nulle-part.fdb" << "b.fbk" << 2 << "Impossible de se connecter à la base";
    }

    void echecs()
    {
        QFETCH(QString, base);
        QFETCH(QString, fichier);
        QFETCH(int, code);
        QFETCH(QString, message);
        configurer(d(base));
        const Resultat r = lancer({QStringLiteral("--sauvegarde"), d(fichier)});
        // Restored before any check, because a failing QVERIFY returns from the slot and would
        // leave the later slots on the wrong database.
        configurer(d(QStringLiteral("club.fdb")));
        QVERIFY2(r.code == code, qPrintable(texte(r)));
        QVERIFY(r.sortie.isEmpty());
        QVERIFY2(r.erreurs.join(u'\n').contains(message), qPrintable(texte(r)));
        // Neither failure may leave a file behind.
        QVERIFY(!QFileInfo::exists(d(fichier)));
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("nomme");   // options named in the message
        QTest::newRow("simulation and backup") << QStringList{"--batch", "job.ini", "--simuler", "--sauvegarde", "b.fbk"}
                                               << QStringList{"--simuler", "--sauvegarde"};
        QTest::newRow("simulation and server backup")
            << QStringList{"--batch", "job.ini", "--simuler", "--sauvegarde-serveur", "b.fbk"}
            << QStringList{"--simuler", "--sauvegarde-serveur"};
        QTest::newRow("both backups") << QStringList{"--sauvegarde", "b.fbk", "--sauvegarde-serveur", "c.fbk"}
                                      << QStringList{"--sauvegarde", "--sauvegarde-serveur"};
        // A lone --simuler must name --batch as well as itself.
        QTest::newRow("simulation without a run") << QStringList{"--simuler"} << QStringList{"--simuler", "--batch"};
        QTest::newRow("backup and script") << QStringList{"--sauvegarde", "b.fbk", "--script", "s.sql"}
                                           << QStringList{"--script", "--sauvegarde"};
        QTest::newRow("backup without a name") << QStringList{"--sauvegarde"} << QStringList{"--sauvegarde"};
        // An empty name is rejected just like a missing one.
        QTest::newRow("backup with an empty name") << QStringList{"--sauvegarde", ""} << QStringList{"--sauvegarde"};
    }

    void usage()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, nomme);
        const Resultat r = lancer(options);
        // Exit code 64 marks every usage error.
        QVERIFY2(r.code == 64, qPrintable(texte(r)));
        for (const QString& o : nomme)
            QVERIFY2(r.erreurs.value(0).contains(o), qPrintable(texte(r)));
        // None of the rejected runs may have written b.fbk at this path.
        QVERIFY(!QFileInfo::exists(d(QStringLiteral("racine/Program/b.fbk"))));
    }

    void versionEtAide()
    {
        const Resultat v = lancer({QStringLiteral("--version")});
        QCOMPARE(v.code, 0);
        QCOMPARE(v.sortie, QStringList{QStringLiteral("module-special 1.1.1.45")});

        const Resultat h = lancer({QStringLiteral("--help")});
        QCOMPARE(h.code, 0);
        // Each option must start exactly one help line. For "  --help, -h", trimming, taking the
        // first space-separated word "--help," and dropping the comma leaves "--help". The exact
        // comparison keeps "--sauvegarde" from matching the "--sauvegarde-serveur" line.
        for (const char* option : {"--racine", "--config", "--script", "--batch", "--yes", "--simuler", "--sauvegarde",
                                   "--sauvegarde-serveur", "--doublons", "--version", "--help"}) {
            const auto lignes = std::count_if(h.sortie.cbegin(), h.sortie.cend(), [&](const QString& l) {
                return l.trimmed().section(u' ', 0, 0).remove(u',') == QLatin1String(option);
            });
            QVERIFY2(lignes == 1, option);
        }
    }
};

QTEST_GUILESS_MAIN(TestSauvegardeCommande)
#include "tst_sauvegarde.moc"
