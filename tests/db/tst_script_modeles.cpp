// The script templates: their CR LF texts, the blanks their lines keep, and how each one splits
// (what their statements and fillings give the runner is checked with the fillings).
#include "db/Modeles.h"
#include "db/ScriptParser.h"

#include <QRegularExpression>
#include <QTest>

// Checks the script templates without a database: that each named text exists and uses CR LF line
// ends throughout, that chosen lines keep their trailing blanks after splitting, and how each
// template splits into statements.
class TestScriptModeles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One row per template name; a name outside this list, such as mSQL5, is covered by inconnu.
    void texte_data()
    {
        QTest::addColumn<QString>("nom");
        for (const char* nom : {"mSQL6", "mSQL1", "mSQL2", "mSQL3", "mSQL4", "mSQL7", "mSQL_PS1"})
            QTest::newRow(nom) << QString::fromLatin1(nom);
    }

    void texte()
    {
        QFETCH(QString, nom);
        const QString t = TexteModele(nom);
        QVERIFY(!t.isEmpty());
        // The pattern matches a CR not followed by LF or an LF not preceded by CR, so any match
        // means a bare line end somewhere in the text.
        QVERIFY(!t.contains(QRegularExpression(QStringLiteral("\r(?!\n)|(?<!\r)\n"))));
    }

    void blancsFinals_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("ligne");
        // Each expected line ends with blanks; the rows fail if either the template text or
        // couperLignes trims them.
        QTest::newRow("mSQL4 IDTICKET") << "mSQL4" << "DECLARE VARIABLE IDTICKET ";
        QTest::newRow("mSQL4 lone DECLARE") << "mSQL4" << "DECLARE VARIABLE ";
        QTest::newRow("mSQL7 IDSTATION") << "mSQL7" << "       :IDSTATION;    ";
        QTest::newRow("mSQL4 reason") << "mSQL4"
                                      << "      SELECT IDTICKET_N FROM TICKET_ANNULATION(0,0, :IDCENTRE, :IDTICKET, "
                                         ":IDSTATION, 'ERREUR PRÉLÈVEMENT'||ASCII_CHAR(127))";
    }

    void blancsFinals()
    {
        QFETCH(QString, nom);
        QFETCH(QString, ligne);
        // QStringList::contains compares whole lines, so the line must appear exactly, trailing
        // blanks included.
        QVERIFY(script::couperLignes(TexteModele(nom)).contains(ligne));
    }

    // An unknown name gives an empty string rather than any template.
    void inconnu() { QCOMPARE(TexteModele(QStringLiteral("mSQL5")), QString()); }

    void decoupage_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("debut");     // first line of statement 1
        // startLine is 0-based, so the expected value is startLine + 1; for mSQL2, 3 means
        // startLine 2.
        QTest::addColumn<int>("ligne");         // its 1-based line in the script
        QTest::addColumn<bool>("definition");
        QTest::addColumn<QString>("suite");     // statement 2, empty when there is none
        QTest::newRow("mSQL6") << "mSQL6" << "EXECUTE BLOCK" << 2 << false << "COMMIT";
        QTest::newRow("mSQL1") << "mSQL1" << "EXECUTE BLOCK" << 2 << false << "COMMIT";
        QTest::newRow("mSQL2") << "mSQL2" << "EXECUTE BLOCK" << 3 << false << "COMMIT";
        QTest::newRow("mSQL3") << "mSQL3" << "EXECUTE BLOCK" << 3 << false << "COMMIT";
        // An empty suite means the template splits into the block alone, with no COMMIT after it.
        QTest::newRow("mSQL4") << "mSQL4" << "EXECUTE BLOCK" << 2 << false << "";
        QTest::newRow("mSQL7") << "mSQL7" << "EXECUTE BLOCK" << 2 << false << "";
        // Only this template yields a Definition; the others yield Server blocks.
        QTest::newRow("mSQL_PS1") << "mSQL_PS1" << "CREATE OR ALTER PROCEDURE ECHEANCES_DOUBLONS (" << 3 << true << "";
    }

    void decoupage()
    {
        QFETCH(QString, nom);
        QFETCH(QString, debut);
        QFETCH(int, ligne);
        QFETCH(bool, definition);
        QFETCH(QString, suite);

        const QStringList lignes = script::couperLignes(TexteModele(nom));
        const QList<ScriptStatement> liste = script::decouper(lignes);
        // One statement when suite is empty, two otherwise.
        QCOMPARE(liste.size(), suite.isEmpty() ? 1 : 2);

        const QStringList premiere = script::lignesInstruction(lignes, liste.at(0));
        QCOMPARE(premiere.first(), debut);
        // The last line returned is END, even though the template's raw line is END^: the
        // terminator is not part of the statement's lines.
        QCOMPARE(premiere.last(), QStringLiteral("END"));
        QCOMPARE(liste.at(0).startLine + 1, ligne);
        QCOMPARE(liste.at(0).kind, definition ? StatementKind::Definition : StatementKind::Server);
        // The block is the template's text from its first line to "END", untouched.
        QCOMPARE(premiere, lignes.mid(liste.at(0).startLine, premiere.size()).replaceInStrings(QStringLiteral("END^"),
                                                                                              QStringLiteral("END")));
        if (!suite.isEmpty()) {
            // The second statement's text is COMMIT alone, without its terminator.
            QCOMPARE(script::texteInstruction(lignes, liste.at(1)), suite);
            QCOMPARE(liste.at(1).kind, StatementKind::Commit);
        }
    }
};

QTEST_APPLESS_MAIN(TestScriptModeles)
#include "tst_script_modeles.moc"
