// "--script FILE" end to end: the program started on a configuration root that points at a copy
// of the club test database (embedded access), its output lines and its exit codes.
#include "common/ProgrammeEssai.h"
#include "systeme/Texte.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>


// All slots share one ProgrammeEssai and the database copy configured in initTestCase, so table
// rows written by one data row remain visible to the next.
class TestScriptCommande : public QObject
{
    Q_OBJECT

    ProgrammeEssai m_programme;

    QString d(const QString& relatif) const { return m_programme.d(relatif); }
    void configurer(const QString& base) { m_programme.configurer(base); }
    static void ecrire(const QString& chemin, const QByteArray& octets) { ProgrammeEssai::ecrire(chemin, octets); }

    // Standard error stays one string because the tests only search it.
    struct Resultat
    {
        int code = -1;
        QStringList sortie;
        QString erreurs;
    };

    // Every run passes the script path after "--script", with a 60000 ms limit.
    Resultat lancer(const QString& script)
    {
        const ProgrammeEssai::Resultat p = m_programme.lancer({QStringLiteral("--script"), script}, 60000);
        return {p.code, p.lignes(), p.erreurs};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_programme.dossier.isValid());
        QDir().mkpath(d(QStringLiteral("temp")));
        configurer(m_programme.copierBaseEssai());
    }

    // The rows run in order against the same database: the first creates CMD_T, and the later rows
    // count on the values 1, 2 and 3 inserted by the earlier ones.
    void executer_data()
    {
        QTest::addColumn<QByteArray>("octets");      // the script file as stored
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("sortie");     // standard output; "error stmt #N" lines by prefix

        // CRLF line endings must split statements the same way LF does.
        QTest::newRow("clean run")
            << QByteArray("CREATE TABLE CMD_T (A INTEGER, B VARCHAR(10));\r\nINSERT INTO CMD_T VALUES (1, 'a');\r\n")
            << 0 << QStringList{"2 statements, 0 errors"};
        // A line comment that holds ";" and "^", a block comment and a SET TERM directive must all
        // count as no statement.
        QTest::newRow("comments only") << QByteArray("/* rien */\n-- ; ^\nSET TERM ^;\n") << 0
                                       << QStringList{"0 statements, 0 errors"};
        // One failed statement gives exit 3, but execution continues. The error line is matched
        // only by its prefix, and the COMMIT counts as the third statement.
        QTest::newRow("a failure and a COMMIT")
            << QByteArray("INSERT INTO NOPE VALUES (1);\nINSERT INTO CMD_T VALUES (2, 'b');\nCOMMIT;")
            << 3 << QStringList{"error stmt #1 : \"", "3 statements, 1 errors"};
        // A bare CR must also separate lines.
        QTest::newRow("CR alone between lines") << QByteArray("INSERT INTO CMD_T VALUES (3, 'c');\rCOMMIT;\r") << 0
                                                << QStringList{"2 statements, 0 errors"};
        // Division by zero unless the literal arrived as the one byte 0xE9.
        QTest::newRow("Windows-1252 file")
            << QByteArray("SELECT 1 / 0 FROM RDB$DATABASE WHERE '\xe9' <> ASCII_CHAR(233);\n") << 0
            << QStringList{"1 statements, 0 errors"};
        // The two-byte UTF-8 form must reach the server as that same single character, so both
        // encodings of the file are accepted.
        QTest::newRow("UTF-8 file")
            << QByteArray("SELECT 1 / 0 FROM RDB$DATABASE WHERE '\xc3\xa9' <> ASCII_CHAR(233);\n") << 0
            << QStringList{"1 statements, 0 errors"};
        // This row passes only if all three inserts from the rows above were committed; LIST over
        // the ordered subquery must give exactly "1,2,3".
        QTest::newRow("the committed rows are there")
            << QByteArray("SELECT 1 / 0 FROM RDB$DATABASE WHERE (SELECT LIST(A) FROM (SELECT A FROM CMD_T ORDER BY A)) "
                          "<> '1,2,3';")
            << 0 << QStringList{"1 statements, 0 errors"};
    }

    void executer()
    {
        QFETCH(QByteArray, octets);
        QFETCH(int, code);
        QFETCH(QStringList, sortie);
        const QString script = d(QStringLiteral("script.sql"));
        // The same script.sql is overwritten for every row.
        ecrire(script, octets);
        const Resultat r = lancer(script);
        QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + u' ' + r.sortie.join(u'\n') + u'\n' + r.erreurs));
        // The line counts must match exactly, while each line is compared only by prefix.
        QCOMPARE(r.sortie.size(), sortie.size());
        for (qsizetype k = 0; k < sortie.size(); ++k)
            QVERIFY2(r.sortie.at(k).startsWith(sortie.at(k)), qPrintable(r.sortie.at(k)));
    }

    void fichierIlisible()
    {
        const Resultat r = lancer(d(QStringLiteral("absent.sql")));
        // An unreadable script file gives exit 1, and its name must appear in standard error.
        QCOMPARE(r.code, 1);
        QVERIFY(r.sortie.isEmpty());
        QVERIFY2(r.erreurs.contains(QLatin1String("absent.sql")), qPrintable(r.erreurs));
    }

    void sansConnexion()
    {
        configurer(d(QStringLiteral("nulle-part.fdb")));
        const QString script = d(QStringLiteral("script.sql"));
        ecrire(script, "SELECT 1 FROM RDB$DATABASE;\n");
        const Resultat r = lancer(script);
        // Put back before the checks, so a failure here cannot leave the next slots pointed at the
        // missing database.
        configurer(d(QStringLiteral("club.fdb")));
        // A failed connection gives exit 2 with nothing on standard output.
        QCOMPARE(r.code, 2);
        QVERIFY(r.sortie.isEmpty());
        QVERIFY(!r.erreurs.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScriptCommande)
#include "tst_script.moc"
