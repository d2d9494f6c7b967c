// Named parameters rewritten into the engine's markers, without touching quoted text,
// comments or the engine's own PSQL variables.
#include "firebird/ParametresNommes.h"

#include <QTest>

// Each reecriture_data row is rewritten by versPositionnel, and its text, names and positions are
// checked.
class TestFbParametres : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reecriture_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<QStringList>("noms");
        // positions holds, for each ? in order, the index of its name in noms.
        QTest::addColumn<QList<int>>("positions");

        const QString cpt = QStringLiteral("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR = ?");
        QTest::newRow("un nom") << QStringLiteral("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR = :IDCTR")
                                << cpt << QStringList{"IDCTR"} << QList<int>{0};
        // Names match without regard to case and are listed once, in the order first met, spelled
        // as first met: :IDCTR and :idctr both map to index 0, and :B maps to 1.
        QTest::newRow("nom répété, casse différente")
            << QStringLiteral("SELECT 1 FROM C WHERE (:IDCTR = -1 OR CLI_CENTRE = :idctr) AND X = :B")
            << QStringLiteral("SELECT 1 FROM C WHERE (? = -1 OR CLI_CENTRE = ?) AND X = ?")
            << QStringList{"IDCTR", "B"} << QList<int>{0, 0, 1};
        // A colon inside a single-quoted string is text, so only the :A after the string becomes a
        // marker.
        QTest::newRow("deux-points dans une chaîne")
            << QStringLiteral("SELECT 'à 10:30 :X' FROM R WHERE A = :A")
            << QStringLiteral("SELECT 'à 10:30 :X' FROM R WHERE A = ?") << QStringList{"A"} << QList<int>{0};
        // A doubled apostrophe stays inside the string, so :X is still quoted text and :Y is the
        // only name.
        QTest::newRow("apostrophes doublées")
            << QStringLiteral("SELECT 'l''été :X' , :Y FROM R") << QStringLiteral("SELECT 'l''été :X' , ? FROM R")
            << QStringList{"Y"} << QList<int>{0};
        // A double-quoted identifier is skipped just like a string.
        QTest::newRow("identifiant entre guillemets")
            << QStringLiteral("SELECT \"A:B\" FROM R WHERE C = :C") << QStringLiteral("SELECT \"A:B\" FROM R WHERE C = ?")
            << QStringList{"C"} << QList<int>{0};
        // A line comment runs to the newline, and the apostrophe in it opens no string.
        QTest::newRow("commentaire de ligne")
            << QStringLiteral("SELECT A -- filtre :X d'abord\nFROM R WHERE B = :B")
            << QStringLiteral("SELECT A -- filtre :X d'abord\nFROM R WHERE B = ?") << QStringList{"B"} << QList<int>{0};
        // Inside a block comment, neither :X nor the lone apostrophe counts.
        QTest::newRow("commentaire de bloc")
            << QStringLiteral("SELECT /* :X 'ouvert */ A FROM R WHERE B = :B")
            << QStringLiteral("SELECT /* :X 'ouvert */ A FROM R WHERE B = ?") << QStringList{"B"} << QList<int>{0};
        // In EXECUTE BLOCK only the input declarations before AS are rewritten. :C and :N in the
        // body are PSQL variables and stay as written.
        QTest::newRow("execute block: déclaration seulement")
            << QStringLiteral("EXECUTE BLOCK (C INTEGER = :CENTRE) RETURNS (N INTEGER) AS\n"
                              "DECLARE V INTEGER;\nBEGIN\n  SELECT COUNT(*) FROM R WHERE X = :C INTO :N;\n"
                              "  V = :N; SUSPEND;\nEND")
            << QStringLiteral("EXECUTE BLOCK (C INTEGER = ?) RETURNS (N INTEGER) AS\n"
                              "DECLARE V INTEGER;\nBEGIN\n  SELECT COUNT(*) FROM R WHERE X = :C INTO :N;\n"
                              "  V = :N; SUSPEND;\nEND")
            << QStringList{"CENTRE"} << QList<int>{0};
        // Lowercase keywords are recognised too. A block without input parameters yields no names,
        // and its :i is left alone.
        QTest::newRow("execute block sans paramètre")
            << QStringLiteral("execute block as declare i integer; begin select 1 from rdb$database into :i; end")
            << QStringLiteral("execute block as declare i integer; begin select 1 from rdb$database into :i; end")
            << QStringList{} << QList<int>{};
        // A procedure definition is passed through untouched, so its body's :A stays for the
        // engine.
        QTest::newRow("procédure: corps laissé au moteur")
            << QStringLiteral("CREATE OR ALTER PROCEDURE P (A INTEGER) AS BEGIN UPDATE R SET X = :A; END")
            << QStringLiteral("CREATE OR ALTER PROCEDURE P (A INTEGER) AS BEGIN UPDATE R SET X = :A; END")
            << QStringList{} << QList<int>{};
        // Comments before EXECUTE BLOCK are skipped when the block is recognised, so :Y in its
        // body is not taken as a name.
        QTest::newRow("commentaire avant le bloc")
            << QStringLiteral("/* bloc */ -- :X\nEXECUTE BLOCK AS BEGIN UPDATE R SET X = :Y; END")
            << QStringLiteral("/* bloc */ -- :X\nEXECUTE BLOCK AS BEGIN UPDATE R SET X = :Y; END")
            << QStringList{} << QList<int>{};
        // An unclosed string runs to the end, so nothing after its opening apostrophe is
        // rewritten.
        QTest::newRow("chaîne non fermée") << QStringLiteral("SELECT ':A") << QStringLiteral("SELECT ':A")
                                           << QStringList{} << QList<int>{};
        // A colon right after a word character is no marker: A:B stays, and :C after a blank does
        // not.
        QTest::newRow("deux-points après un mot") << QStringLiteral("SELECT A:B, :C FROM R")
                                                   << QStringLiteral("SELECT A:B, ? FROM R") << QStringList{"C"}
                                                   << QList<int>{0};
    }

    void reecriture()
    {
        QFETCH(QString, sql);
        QFETCH(QString, attendu);
        QFETCH(QStringList, noms);
        QFETCH(QList<int>, positions);
        // The result carries the rewritten text, the distinct names, and one name index for each
        // marker.
        const fb::SqlPositionnel r = fb::versPositionnel(sql);
        QCOMPARE(r.sql, attendu);
        QCOMPARE(r.noms, noms);
        QCOMPARE(r.positions, positions);
    }
};

QTEST_GUILESS_MAIN(TestFbParametres)
#include "tst_parametres.moc"
