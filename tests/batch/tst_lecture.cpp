// Reading client numbers from CSV bytes, and the job file's refusals.
#include "batch/FichierLot.h"
#include "batch/NumerosCsv.h"

#include <QRandomGenerator>
#include <QTest>
#include <limits>

// Qt data-driven tests: each *_data slot declares named columns and adds rows, and QtTest runs the
// slot of the same name without the suffix once per row, fetching each column by its name.
class TestLecture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversion_data();
    void conversion();
    void numeros_data();
    void numeros();
    void fichierBinaire();
    void refusLot_data();
    void refusLot();
};

// The rows fix the conversion's rules: spaces may only come first, one sign may lead, "$" or
// "0x"/"0X" switch to hexadecimal, and any text not read to its end, including an overflow, gives
// 0.
void TestLecture::conversion_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<qint64>("attendu");
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("decimal") << "1234" << qint64(1234);
    QTest::newRow("leading zero") << "01234" << qint64(1234);
    QTest::newRow("leading blanks") << "   42" << qint64(42);
    // A trailing blank, an inner blank and a leading tab all give 0, so only leading spaces are
    // accepted.
    QTest::newRow("trailing blank") << "42 " << qint64(0);
    QTest::newRow("blank inside") << "4 2" << qint64(0);
    QTest::newRow("leading tab") << "\t42" << qint64(0);
    QTest::newRow("plus") << "+7" << qint64(7);
    QTest::newRow("minus") << "-5" << qint64(-5);
    QTest::newRow("blank after sign") << "- 5" << qint64(0);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("letter after") << "12a" << qint64(0);
    QTest::newRow("word") << "Numero" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("sign alone") << "-" << qint64(0);
    QTest::newRow("dollar") << "$4D2" << qint64(1234);
    QTest::newRow("dollar lower") << "$4d2" << qint64(1234);
    QTest::newRow("0x") << "0x4D2" << qint64(1234);
    QTest::newRow("0X") << "0X4d2" << qint64(1234);
    QTest::newRow("negative hex") << "-$10" << qint64(-16);
    QTest::newRow("dollar alone") << "$" << qint64(0);
    QTest::newRow("0x alone") << "0x" << qint64(0);
    QTest::newRow("bad hex digit") << "$4G" << qint64(0);
    // Decimal text is accepted up to exactly the qint64 bounds, and one past either bound gives 0
    // rather than wrapping.
    QTest::newRow("largest") << "9223372036854775807" << max;
    QTest::newRow("overflow") << "9223372036854775808" << qint64(0);
    QTest::newRow("smallest") << "-9223372036854775808" << min;
    QTest::newRow("below smallest") << "-9223372036854775809" << qint64(0);
    QTest::newRow("hex largest") << "$7FFFFFFFFFFFFFFF" << max;
    // Hexadecimal text is read as a 64-bit pattern, so sixteen F's give -1, a seventeenth
    // significant digit gives 0, and row 59 shows that leading zeros are not counted.
    QTest::newRow("hex top bit") << "$FFFFFFFFFFFFFFFF" << qint64(-1);
    QTest::newRow("hex 17 digits") << "$10000000000000000" << qint64(0);
    QTest::newRow("hex leading zeros") << "$00000000000000000001" << qint64(1);
    QTest::newRow("decimal point") << "12.0" << qint64(0);
}

// Because failure also yields 0, a row expecting 0 can't tell a refused text from the text "0".
void TestLecture::conversion()
{
    QFETCH(QString, texte);
    QFETCH(qint64, attendu);
    QCOMPARE(csv::convertirEntier64(texte), attendu);
}

// The rows show that each line's first field is taken up to a comma, semicolon or tab, quotes are
// removed with doubled quotes joined, and lines whose field converts to 0 or less are dropped.
void TestLecture::numeros_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QStringList>("attendus");   // in the set's order

    QTest::newRow("quoted, semicolon") << QByteArray("\"1234\";\"Dupont\"\r\n") << QStringList{"1234"};
    QTest::newRow("comma") << QByteArray("1234,Dupont\r\n") << QStringList{"1234"};
    QTest::newRow("semicolon") << QByteArray("1234;Dupont\r\n") << QStringList{"1234"};
    QTest::newRow("tab") << QByteArray("1234\tDupont\r\n") << QStringList{"1234"};
    // "12;34,5" gives "12": the first separator of any kind ends the field.
    QTest::newRow("comma cut before semicolon") << QByteArray("12;34,5\n") << QStringList{"12"};
    QTest::newRow("quotes inside a field") << QByteArray("\"12\"\"34\"\n") << QStringList{"1234"};
    QTest::newRow("header, blank, zero, negative, letters")
        << QByteArray("Numero;Nom\r\n\r\n0;A\r\n-5;B\r\n12a;C\r\n77;D\r\n") << QStringList{"77"};
    // A blank after the number makes the conversion fail, so the line is dropped; a blank before
    // it is skipped by the conversion, yet the set keeps the raw text " 1234".
    QTest::newRow("blank before the comma") << QByteArray("1234 ,Dupont\n") << QStringList{};
    QTest::newRow("blank before the number") << QByteArray(" 1234,Dupont\n") << QStringList{" 1234"};
    QTest::newRow("duplicates") << QByteArray("1234\n1234\n1234;x\n") << QStringList{"1234"};
    // "1234" and "01234" both stay, while "$4d2" is dropped after "$4D2", so equal values alone do
    // not merge entries.
    QTest::newRow("1234 and 01234") << QByteArray("1234\n01234\n") << QStringList{"01234", "1234"};
    QTest::newRow("hex forms") << QByteArray("$4D2\n0x4D2\n$4d2\n") << QStringList{"$4D2", "0x4D2"};
    // CR, LF and CR LF all end a line, and an empty line between them adds nothing.
    QTest::newRow("CR only") << QByteArray("1\r2\r3") << QStringList{"1", "2", "3"};
    QTest::newRow("LF only") << QByteArray("1\n2\n3\n") << QStringList{"1", "2", "3"};
    QTest::newRow("CR LF") << QByteArray("1\r\n2\r\n3\r\n") << QStringList{"1", "2", "3"};
    QTest::newRow("mixed ends") << QByteArray("1\r\n2\r3\n\n4") << QStringList{"1", "2", "3", "4"};
    // The expected "1234" shows the byte order mark is not left in the first field.
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF" "1234;a\r\n5678;b\r\n") << QStringList{"1234", "5678"};
    QTest::newRow("Windows-1252 names") << QByteArray("Num\xE9ro;Nom\r\n42;M\xFCller\r\n") << QStringList{"42"};
    QTest::newRow("only a header") << QByteArray("Numero\r\n") << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    // The set orders its texts as strings, so "10" < "100" < "9".
    QTest::newRow("sorted as texts") << QByteArray("9\n10\n100\n") << QStringList{"10", "100", "9"};
}

void TestLecture::numeros()
{
    QFETCH(QByteArray, octets);
    QFETCH(QStringList, attendus);
    // lignesFichier splits the bytes into lines, and numerosClients builds the set from them;
    // iterating the set gives the order that the rows expect.
    const csv::EnsembleNumeros numeros = csv::numerosClients(csv::lignesFichier(octets));
    QCOMPARE(QStringList(numeros.begin(), numeros.end()), attendus);
}

void TestLecture::fichierBinaire()
{
    // Whatever the bytes, the reading ends and keeps only texts that convert to a positive number.
    QRandomGenerator aleatoire(20210716);
    for (int essai = 0; essai < 20; ++essai) {
        QByteArray octets(4096, '\0');
        for (char& c : octets)
            c = char(aleatoire.bounded(256));
        // Odd trials write a valid number between two line feeds at offset 100, which checks that
        // random bytes around it neither lose it nor duplicate it.
        if (essai % 2)
            octets.replace(100, 6, QByteArray("\n4321\n", 6));
        const csv::EnsembleNumeros numeros = csv::numerosClients(csv::lignesFichier(octets));
        for (const QString& n : numeros)
            QVERIFY2(csv::convertirEntier64(n) > 0, qPrintable(n));
        if (essai % 2)
            QVERIFY(numeros.count(QStringLiteral("4321")) == 1);
    }
}

// Each row gives keys for the [Options] section, texts the refusal must contain and one text it
// must not contain; an empty list means the job must be accepted.
void TestLecture::refusLot_data()
{
    QTest::addColumn<QString>("cles");         // lines of [Options]
    QTest::addColumn<QStringList>("attendus"); // in the refusal; none: the job is read
    QTest::addColumn<QString>("exclu");
    // A well-formed but impossible date must not mention the "aaaa-mm-jj" format hint that the
    // next row requires for a date written another way.
    QTest::newRow("date not in the calendar") << "edtDateInc=2026-02-31"
                                              << QStringList{"la date de début du report (edtDateInc) : 2026-02-31 n'existe pas."}
                                              << "aaaa-mm-jj";
    QTest::newRow("date in another form") << "edtDate2Inc=31/02/2026"
                                          << QStringList{"la date de fin du report (edtDate2Inc)", "aaaa-mm-jj"} << "";
    QTest::newRow("negative bound of the range") << "edtMontant3=-5"
                                                 << QStringList{"le montant 1 des échéances à modifier (edtMontant3)",
                                                                "positif ou nul"} << "";
    // A negative edtValeur1 is accepted, unlike the negative edtMontant3 above.
    QTest::newRow("negative value to add") << "edtValeur1=-5" << QStringList{} << "";
    // The refusal must quote the character itself and its code point, and "?" must not appear in
    // its place.
    QTest::newRow("emoji in the message") << "Memo1=Merci \U0001F600"
                                          << QStringList{"le message (Memo1) contient le caractère « \U0001F600 » (U+1F600)"}
                                          << "?";
    QTest::newRow("ideogram in the balance message") << "mmoSolde=Solde \u6F22"
                                                     << QStringList{"(mmoSolde)", "« \u6F22 » (U+6F22)"} << "";
    QTest::newRow("euro sign and accents") << "Memo1=Prélèvement de 5 € reporté" << QStringList{} << "";
    QTest::newRow("box named by its caption") << "cbMsg=2"
                                              << QStringList{"la case « Créer un message » (cbMsg)", "0 ou 1"} << "";
    // Both checked boxes must be named in the refusal.
    QTest::newRow("boxes that exclude each other") << "cbModifMontant=1\ncbModifMontant2=1"
                                                   << QStringList{"(cbModifMontant=1)", "(cbModifMontant2=1)"} << "";
}

void TestLecture::refusLot()
{
    QFETCH(QString, cles);
    QFETCH(QStringList, attendus);
    QFETCH(QString, exclu);
    // The section header and the final newline are added here, so each row only supplies its keys.
    const QString texte = QStringLiteral("[Options]\n") + cles + QLatin1Char('\n');
    try {
        FichierLot::analyser(QStringLiteral("job.ini"), texte);
        // Reaching this line means analyser threw nothing, which passes only when no refusal was
        // expected.
        QVERIFY2(attendus.isEmpty(), "the job was read");
    } catch (const ErreurFichierLot& e) {
        for (const QString& a : attendus)
            QVERIFY2(e.texte().contains(a), qPrintable(e.texte()));
        // An empty expected list fails here because a refusal came when none was due, and the
        // excluded text is checked only when a row gives one.
        QVERIFY2(!attendus.isEmpty() && (exclu.isEmpty() || !e.texte().contains(exclu)), qPrintable(e.texte()));
    }
}

// The class is declared in this .cpp file with Q_OBJECT, so its moc output is included at the end.
QTEST_GUILESS_MAIN(TestLecture)
#include "tst_lecture.moc"
