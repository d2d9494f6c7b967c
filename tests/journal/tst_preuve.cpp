// The capture's proof, table by table: what the server counts for writes that leave fewer rows
// (a row inserted then updated, updated twice, deleted then inserted again under its key) is
// accepted; a row found as another kind than the server counted refuses the operation.
#include "journal/PreuveCapture.h"

#include <QTest>

class TestPreuve : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ecart_data();
    void ecart();
};

void TestPreuve::ecart_data()
{
    // Counted by the server: inserts, updates, deletes; found: insertions, updates, deletions,
    // deleted rows whose key a new row took.
    QTest::addColumn<QList<qint64>>("comptes");
    QTest::addColumn<QList<qint64>>("trouvees");
    QTest::addColumn<bool>("accepte");
    using L = QList<qint64>;
    QTest::newRow("as counted") << L{3, 65, 2} << L{3, 65, 2, 0} << true;
    QTest::newRow("inserted then updated") << L{1, 1, 0} << L{1, 0, 0, 0} << true;
    QTest::newRow("updated twice") << L{0, 2, 0} << L{0, 1, 0, 0} << true;
    QTest::newRow("undone by a failed statement") << L{0, 5, 0} << L{0, 0, 0, 0} << true;
    QTest::newRow("deleted then inserted under its key") << L{1, 0, 1} << L{0, 1, 0, 1} << true;
    QTest::newRow("updated rows found as insertions") << L{0, 65, 0} << L{50, 15, 0, 0} << false;
    QTest::newRow("updated rows found as insertions among insertions") << L{10, 65, 0} << L{60, 15, 0, 0} << false;
    QTest::newRow("updated rows taken for rows put back") << L{0, 65, 0} << L{0, 65, 0, 3} << false;
    QTest::newRow("kept rows found as deletions") << L{0, 0, 2} << L{0, 0, 3, 0} << false;
    QTest::newRow("insertions found as updates") << L{5, 0, 0} << L{0, 5, 0, 0} << false;
}

void TestPreuve::ecart()
{
    QFETCH(QList<qint64>, comptes);
    QFETCH(QList<qint64>, trouvees);
    QFETCH(bool, accepte);
    const CompteTable c{QStringLiteral("ECHEANCIER"), comptes.at(0), comptes.at(1), comptes.at(2)};
    const QString ecart = EcartCapture(c, {trouvees.at(0), trouvees.at(1), trouvees.at(2), trouvees.at(3)});
    QCOMPARE(ecart.isEmpty(), accepte);
    if (!accepte)
        QVERIFY2(ecart.contains(QLatin1String(" ECHEANCIER ")), qPrintable(ecart));
}

QTEST_GUILESS_MAIN(TestPreuve)
#include "tst_preuve.moc"
