// The exact decimal: its texts, its rounding and equality, and its conversions between scales,
// texts and the amount shown in euros.
#include "firebird/Decimal.h"

#include <QLocale>
#include <QTest>
#include <limits>

// Each slot ending in _data declares columns and rows, and QTest runs the slot of the same name
// once per row, reading that row's cells through QFETCH.
class TestDecimal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decimalTexte_data()
    {
        QTest::addColumn<qint64>("valeur");
        QTest::addColumn<int>("echelle");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("court");
        // texte always shows as many decimals as the scale holds. texteCourt drops trailing zeros,
        // and drops the point too when no decimal remains: 4000 at -2 gives "40.00" and "40", and
        // 1250 gives "12.50" and "12.5".
        QTest::newRow("39.95") << Q_INT64_C(3995) << -2 << "39.95" << "39.95";
        QTest::newRow("40.00") << Q_INT64_C(4000) << -2 << "40.00" << "40";
        QTest::newRow("12.50") << Q_INT64_C(1250) << -2 << "12.50" << "12.5";
        QTest::newRow("-0.01") << Q_INT64_C(-1) << -2 << "-0.01" << "-0.01";
        // A zero shows no sign at any scale: 0 at -4 prints "0.0000", shortened to "0".
        QTest::newRow("-0.0000") << Q_INT64_C(0) << -4 << "0.0000" << "0";
        QTest::newRow("entier") << Q_INT64_C(-7) << 0 << "-7" << "-7";
        // The qint64 minimum has no positive counterpart in 64 bits, yet every digit must come
        // out: -9223372036854775808 hundredths read as -92233720368547758.08.
        QTest::newRow("minimum") << std::numeric_limits<qint64>::min() << -2 << "-92233720368547758.08"
                                 << "-92233720368547758.08";
    }

    void decimalTexte()
    {
        QFETCH(qint64, valeur);
        QFETCH(int, echelle);
        QFETCH(QString, texte);
        QFETCH(QString, court);
        // A Decimal is an integer value times ten to the power of echelle, so {3995, -2} is 39.95.
        const fb::Decimal d{valeur, echelle};
        QCOMPARE(d.texte(), texte);
        QCOMPARE(d.texteCourt(), court);
    }

    void decimalArrondi_data()
    {
        QTest::addColumn<qint64>("valeur");
        QTest::addColumn<int>("echelle");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("attendu");
        // A half rounds away from zero: 12.345 to two decimals gives 12.35, and -12.345 gives
        // -12.35, not -12.34.
        QTest::newRow("moitié vers le haut") << Q_INT64_C(12345) << -3 << 2 << "12.35";
        QTest::newRow("moitié négative loin de zéro") << Q_INT64_C(-12345) << -3 << 2 << "-12.35";
        QTest::newRow("sous la moitié") << Q_INT64_C(-12344) << -3 << 2 << "-12.34";
        // -0.5 at no decimal rounds away from zero, to -1.
        QTest::newRow("vers l'entier") << Q_INT64_C(-5) << -1 << 0 << "-1";
        // Asking for more decimals than the value holds pads with zeros: 12.5 becomes 12.50.
        QTest::newRow("plus de décimales") << Q_INT64_C(125) << -1 << 2 << "12.50";
        // Eighteen digits at scale -4: -98765432109876.5432 keeps .54, because the dropped 32 is
        // under the half.
        QTest::newRow("18,4 vers 2") << Q_INT64_C(-987654321098765432) << -4 << 2 << "-98765432109876.54";
    }

    void decimalArrondi()
    {
        QFETCH(qint64, valeur);
        QFETCH(int, echelle);
        QFETCH(int, decimales);
        QFETCH(QString, attendu);
        const fb::Decimal r = fb::Decimal{valeur, echelle}.arrondi(decimales);
        QCOMPARE(r.texte(), attendu);
        // The result's scale is always the negated count of decimals asked for, whether the value
        // was widened or rounded.
        QCOMPARE(r.echelle, -decimales);
    }

    void decimalEgalite()
    {
        // Equality compares the amounts, not the scales: 12.50 equals 12.5, and -0.01 equals
        // -0.0100.
        QVERIFY((fb::Decimal{1250, -2} == fb::Decimal{125, -1}));
        QVERIFY((fb::Decimal{-1, -2} == fb::Decimal{-100, -4}));
        QVERIFY(!(fb::Decimal{1, -2} == fb::Decimal{-1, -2}));
        // Bringing the maximum at scale 0 to scale -4 would need a value past qint64's range, yet
        // the comparison must still give unequal.
        QVERIFY(!(fb::Decimal{std::numeric_limits<qint64>::max(), 0} == fb::Decimal{-1, -4}));
    }

    void echelle_data()
    {
        QTest::addColumn<qint64>("valeur");
        QTest::addColumn<int>("echelle");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<qint64>("attendu");
        // versEchelle returns an optional Decimal. Widening multiplies by a power of ten: 39.95 at
        // four decimals is 399500.
        QTest::newRow("widen") << qint64(3995) << -2 << 4 << qint64(399500);
        QTest::newRow("whole to four") << qint64(40) << 0 << 4 << qint64(400000);
        // 3.995 to two decimals: the dropped 5 is a half, so it rounds up to 4.00, that is 400.
        QTest::newRow("half up") << qint64(3995) << -3 << 2 << qint64(400);
        // 0.0149 is rounded once, straight to two decimals, giving 0.01. Going through three
        // decimals (0.015) first would give 0.02.
        QTest::newRow("no double rounding") << qint64(149) << -4 << 2 << qint64(1);
        // -0.125 rounds away from zero to -0.13, while -0.124 stays at -0.12.
        QTest::newRow("half away negative") << qint64(-125) << -3 << 2 << qint64(-13);
        QTest::newRow("below half negative") << qint64(-124) << -3 << 2 << qint64(-12);
        QTest::newRow("same") << qint64(-500) << -2 << 2 << qint64(-500);
    }

    void echelle()
    {
        QFETCH(qint64, valeur);
        QFETCH(int, echelle);
        QFETCH(int, decimales);
        QFETCH(qint64, attendu);
        const auto r = decimaux::versEchelle(fb::Decimal{valeur, echelle}, decimales);
        // Every row here is expected to fit, so the optional must hold a value.
        QVERIFY(r.has_value());
        QCOMPARE(r->valeur, attendu);
        QCOMPARE(r->echelle, -decimales);
    }

    void texteMontant_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("valide");
        QTest::addColumn<qint64>("centimes");
        // depuisTexte reads the text at the given number of decimals, so with 2 the value is in
        // hundredths: "12" is 1200 and "-5.5" is -550.
        QTest::newRow("whole") << "12" << true << qint64(1200);
        QTest::newRow("one decimal") << "-5.5" << true << qint64(-550);
        QTest::newRow("two decimals") << "0.01" << true << qint64(1);
        QTest::newRow("blanks around") << " 39.95 " << true << qint64(3995);
        // A third decimal is refused, not rounded. Only a point separates the decimals, and no
        // grouping blank is accepted, though blanks around the number are.
        QTest::newRow("three decimals") << "1.005" << false << qint64(0);
        QTest::newRow("comma") << "1,5" << false << qint64(0);
        QTest::newRow("grouping") << "1 000" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("point alone") << "." << false << qint64(0);
        // Twenty nines times 100 lies beyond qint64, so the text is refused.
        QTest::newRow("too large") << "99999999999999999999" << false << qint64(0);
    }

    void texteMontant()
    {
        QFETCH(QString, texte);
        QFETCH(bool, valide);
        QFETCH(qint64, centimes);
        const auto r = decimaux::depuisTexte(texte, 2);
        QCOMPARE(r.has_value(), valide);
        // The expected hundredths are read only for accepted texts. The 0 in the refused rows is
        // never compared.
        if (valide)
            QCOMPARE(r->valeur, centimes);
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
