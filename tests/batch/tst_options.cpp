// Rules of the options page on the club test database: lookups and parallel lists, the boxes'
// click handling and exclusions, dates, amounts and the message type.
#include "common/SessionEssai.h"
#include "batch/ControleurOptions.h"
#include "batch/FichierLot.h"
#include "db/Modeles.h"
#include "common/RecordingOperator.h"

#include <QLocale>
#include <QTest>

using Cases = QList<CaseOption>;
// Registers CaseOption with Qt's meta-type system so it can serve as a QTest data column and be
// read back with QFETCH. The Cases list alias is used as a column the same way.
Q_DECLARE_METATYPE(CaseOption)

namespace {

// The payment-method lookup the controller is expected to run: type 4 only, methods not marked out
// of use, sorted by label (column 2). Row order in the combo must match this query's row order.
const char* const kModes =
    "select mod_id,mod_libelle from mode_paiement where (mod_type = 4) and (mod_ne_pas_utiliser = 0) order by 2";

// One test's fixture: the test database session, an operator that records messages, and the
// controller built on both. Members are constructed in declaration order, so e and op exist before
// options takes their references.
struct Essai
{
    SessionEssai e;
    RecordingOperator op;
    ControleurOptions options{e.session, op};
};

// Turns a query column into strings so it can be compared with the labels the controller shows. An
// empty column gives an empty list.
QStringList textes(const QList<QVariant>& valeurs)
{
    QStringList r;
    for (const QVariant& v : valeurs)
        r << v.toString();
    return r;
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A French default locale makes amounts use a comma separator, as in "39,95€" and "12,50€"
    // further down.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    void etatInitial();
    void listesParalleles_data();
    void listesParalleles();
    void methodeAjouteeEntreDeuxClics();
    void creerEcheance();
    void cinquiemeDuMoisSuivant_data();
    void cinquiemeDuMoisSuivant();
    void pasDeConfiguration_data();
    void pasDeConfiguration();
    void lectureEnEchec();
    void tableDesOperations();
    void exclusions_data();
    void exclusions();
    void choix2();
    void solde();
    void typeMessage();
    void datesMinimales();
    void choixParId();
};

// A fresh controller's defaults. Both the postponement range and the due-date range cover the
// current month, from its first day to the first day plus one month minus one day. On 2021-07-16
// that is 2021-07-01 to 2021-07-31. No operation box starts ticked and no list starts with a
// selection.
void TestOptions::etatInitial()
{
    Essai t;
    const ValeursOptions v = t.options.valeurs();
    QVERIFY(v.aucuneOperation());
    const QDate jour = QDate::currentDate();
    const QDate premier(jour.year(), jour.month(), 1);
    QCOMPARE(v.edtDateInc, premier);
    QCOMPARE(v.edtDate2Inc, premier.addMonths(1).addDays(-1));
    QCOMPARE(v.edtDateEch1, premier);
    QCOMPARE(v.edtDateEch2, premier.addMonths(1).addDays(-1));
    QCOMPARE(v.edtDateAnnul, jour);
    // Amounts are Decimals written as mantissa and exponent, so {1, -2} is 0.01, {3995, -2} is
    // 39.95 and {10000, -2} is 100.00.
    QCOMPARE(v.edtMontant3, (fb::Decimal{1, -2}));
    QCOMPARE(v.edtMontant4, (fb::Decimal{3995, -2}));
    QCOMPARE(v.edtValeur1, (fb::Decimal{10000, -2}));
    QCOMPARE(v.typeMessage, 1);
    QCOMPARE(v.Memo1, QStringLiteral("Report 1 mois Covid-19."));
    QCOMPARE(v.mmoSolde, QStringLiteral("Le client était débiteur de %SOLDE €"));
    QVERIFY(!v.cbModes && !v.cbModes2 && !v.cbModes4 && !v.cbArticle && !v.cbArticle2);
    // Every field the controller names is checked here, not only a few: cbAnnulation and
    // pnlRazSolde are the only ones visible at start.
    for (const QString& nom : ControleurOptions::champs())
        QCOMPARE(t.options.visible(nom), nom == "cbAnnulation" || nom == "pnlRazSolde");
    QCOMPARE(t.options.texte("lblMontant"), QStringLiteral("Montant"));
    QCOMPARE(t.options.texte("Label27"), QStringLiteral("Pourcentage"));
}

// Each row names the box to tick, the combo that ticking fills, the SQL that must yield the same
// rows, and the index expected to be selected afterwards. Index 0 is the first row. For the
// balance article, -1 means nothing is selected.
void TestOptions::listesParalleles_data()
{
    QTest::addColumn<CaseOption>("boite");
    QTest::addColumn<QString>("liste");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("choixAttendu");
    QTest::newRow("cancellation") << CaseOption::cbAnnulation << "cbModes2" << kModes << 0;
    QTest::newRow("amounts, all") << CaseOption::cbModifMontant << "cbModes4" << kModes << 0;
    QTest::newRow("amounts, next") << CaseOption::cbModifMontant2 << "cbModes4" << kModes << 0;
    QTest::newRow("created entry, methods") << CaseOption::cbCreate << "cbModes" << kModes << 0;
    QTest::newRow("created entry, articles")
        << CaseOption::cbCreate << "cbArticle"
        << "SELECT ART_ID, ART_NOM FROM ARTICLE INNER JOIN ARTICLE_TARIF ON (ATA_IDART = ART_ID) WHERE "
           "(ART_VENDABLE = -1) AND (ATA_DEFAUT = -1) AND (ATA_PRIX > 0) ORDER BY ART_NOM"
        << 0;
    QTest::newRow("balance article") << CaseOption::cbSolde << "cbArticle2"
                                     << "SELECT ART_ID, ART_NOM FROM ARTICLE WHERE (ART_CATEGORIE IN (1,2,32,64)) "
                                        "AND (ART_VENDABLE = -1) ORDER BY ART_NOM"
                                     << -1;
}

// Ticking loads the list. The test then runs the same query itself and checks two things: labels
// equal column 1, and the parallel id list equals column 0 position by position. So picking index
// i always maps to the id at row i.
void TestOptions::listesParalleles()
{
    QFETCH(CaseOption, boite);
    QFETCH(QString, liste);
    QFETCH(QString, sql);
    QFETCH(int, choixAttendu);
    Essai t;
    QVERIFY(t.options.setCoche(boite, true));
    QVERIFY(t.op.messages.isEmpty());
    QVERIFY(!t.e.session.transactionActive());   // committed once

    // A non-empty result is required first, so an empty table cannot make both sides match
    // trivially.
    const QList<QVariant> ids = t.e.colonne(sql, 0);
    QVERIFY(!ids.isEmpty());
    QCOMPARE(t.options.elements(liste), textes(t.e.colonne(sql, 1)));
    QList<qint64> paralleles;
    // Method combos expose their ids directly. Article combos expose tArticle records, whose Id is
    // compared instead.
    if (liste.startsWith("cbModes")) {
        paralleles = t.options.ids(liste);
    } else {
        for (const tArticle& a : t.options.articles(liste))
            paralleles << a.Id;
    }
    QCOMPARE(paralleles.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(paralleles[i], ids[i].toLongLong());
    QCOMPARE(t.options.choix(liste), choixAttendu);
}

void TestOptions::methodeAjouteeEntreDeuxClics()
{
    Essai t;
    QVERIFY(t.options.setCoche(CaseOption::cbAnnulation, true));
    // The list size is read while the box is ticked, before the insert, to prove the re-tick
    // reloads from the database rather than reusing the first list.
    const int avant = t.options.ids("cbModes2").size();
    QVERIFY(t.options.setCoche(CaseOption::cbAnnulation, false));
    // Sorted first by label, so every later item moves by one.
    t.e.executer({"INSERT INTO MODE_PAIEMENT (MOD_ID, MOD_LIBELLE, MOD_TYPE, MOD_NE_PAS_UTILISER) "
                   "VALUES (90, 'Prélèvement 0 essai', 4, 0)"});
    QVERIFY(t.options.setCoche(CaseOption::cbAnnulation, true));

    const QStringList elements = t.options.elements("cbModes2");
    const QList<qint64> ids = t.options.ids("cbModes2");
    QCOMPARE(ids.size(), avant + 1);
    QCOMPARE(elements.size(), ids.size());
    QVERIFY(ids.contains(90));
    // Each shown label is looked up again by the id at the same index, so labels and ids stay
    // aligned after the new row shifts positions.
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(elements[i], t.e.colonne(QString("SELECT MOD_LIBELLE FROM MODE_PAIEMENT WHERE MOD_ID = %1").arg(ids[i]))
                                  .value(0)
                                  .toString());
    // After the reload the selection is the first id of the new list, i.e. index 0.
    QCOMPARE(t.options.valeurs().cbModes2, std::optional<qint64>(ids[0]));
}

// Ticking cbCreate with the test data needs no warning. It shows the due-date panel and selects
// both a method and an article.
void TestOptions::creerEcheance()
{
    Essai t;
    QVERIFY(t.options.setCoche(CaseOption::cbCreate, true));
    QVERIFY(t.op.messages.isEmpty());
    QVERIFY(t.options.visible("pnlEcheance"));
    const ValeursOptions v = t.options.valeurs();
    QVERIFY(v.cbModes.has_value());
    QVERIFY(v.cbArticle.has_value());
    // First article by name in the test data: "Abonnement mensuel" at 39.95, VAT 1.
    QCOMPARE(v.cbArticle->Id, 201);
    // The price carries four decimal places here: 399500 × 10^-4 is 39.95.
    QCOMPARE(v.cbArticle->Prix, (fb::Decimal{399500, -4}));
    QCOMPARE(v.cbArticle->IdTva, 1);
    // lblMontant shows the selected article's price in the default French locale, so 39.95 becomes
    // "39,95€".
    QCOMPARE(t.options.texte("lblMontant"), QStringLiteral("39,95€"));

    // The index must be positive, so the change of article really changes the shown price.
    const int index = t.options.elements("cbArticle").indexOf("Cours collectif");
    QVERIFY(index > 0);
    t.options.setChoix("cbArticle", index);
    QCOMPARE(t.options.texte("lblMontant"), QStringLiteral("12,50€"));
    t.options.setChoix("cbArticle", -1);
    QCOMPARE(t.options.texte("lblMontant"), QStringLiteral("12,50€"));   // no article: the label stays

    QVERIFY(t.options.setCoche(CaseOption::cbCreate, false));
    QVERIFY(!t.options.visible("pnlEcheance"));
}

// The default due date is the 5th of the month after today. The rows cover the first of the month,
// mid-month, a long month's end, the year rollover and a leap day.
void TestOptions::cinquiemeDuMoisSuivant_data()
{
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<QDate>("attendu");
    QTest::newRow("first of month") << QDate(2021, 7, 1) << QDate(2021, 8, 5);
    QTest::newRow("mid month") << QDate(2021, 7, 16) << QDate(2021, 8, 5);
    QTest::newRow("end of January") << QDate(2021, 1, 31) << QDate(2021, 2, 5);
    QTest::newRow("December") << QDate(2021, 12, 31) << QDate(2022, 1, 5);
    QTest::newRow("leap day") << QDate(2024, 2, 29) << QDate(2024, 3, 5);
}

void TestOptions::cinquiemeDuMoisSuivant()
{
    QFETCH(QDate, jour);
    QFETCH(QDate, attendu);
    Essai t;
    // setAujourdhui injects a fixed day so the result does not depend on the clock. For example,
    // 2021-12-31 gives 2022-01-05.
    t.options.setAujourdhui([jour] { return jour; });
    QVERIFY(t.options.setCoche(CaseOption::cbCreate, true));
    QCOMPARE(t.options.date("edtDateEch"), attendu);
    // The minimum is the injected day itself. A date one day earlier is refused and the previous
    // date stays, while the day itself is accepted.
    QCOMPARE(t.options.dateMinimum("edtDateEch"), jour);
    QVERIFY(!t.options.setDate("edtDateEch", jour.addDays(-1)));
    QCOMPARE(t.options.date("edtDateEch"), attendu);
    QVERIFY(t.options.setDate("edtDateEch", jour));
}

// Each row breaks one part of the configuration that cbCreate needs: either no usable type-4
// method, or no article with a price above zero.
void TestOptions::pasDeConfiguration_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("no direct-debit method") << "UPDATE MODE_PAIEMENT SET MOD_NE_PAS_UTILISER = -1 WHERE MOD_TYPE = 4";
    QTest::newRow("no priced article") << "UPDATE ARTICLE_TARIF SET ATA_PRIX = 0";
}

void TestOptions::pasDeConfiguration()
{
    QFETCH(QString, sql);
    Essai t;
    t.e.executer({sql});
    // setCoche still returns true, but the box ends unticked and the refusal reaches the operator
    // only as a warning.
    QCOMPARE(t.options.setCoche(CaseOption::cbCreate, true), true);
    QCOMPARE(t.op.textes("avertissement"), QStringList{"Pas de configuration trouvée"});
    QVERIFY(!t.options.coche(CaseOption::cbCreate));
    QVERIFY(!t.options.visible("pnlEcheance"));
    // At least one of the two lists is left without a selection.
    QVERIFY(!t.options.valeurs().cbArticle.has_value() || !t.options.valeurs().cbModes.has_value());
}

// Renaming a column makes the method query fail. The failure is expected to produce a single error
// naming the missing column. Both parallel lists are emptied and the selection goes to -1. No
// transaction stays open, and the session still serves the balance-article lookup afterwards.
void TestOptions::lectureEnEchec()
{
    Essai t;
    QVERIFY(t.options.setCoche(CaseOption::cbAnnulation, true));
    QVERIFY(!t.options.elements("cbModes2").isEmpty());
    QVERIFY(t.options.setCoche(CaseOption::cbAnnulation, false));
    t.e.executer({"ALTER TABLE MODE_PAIEMENT ALTER COLUMN MOD_NE_PAS_UTILISER TO MOD_HORS_USAGE"});

    QVERIFY(t.options.setCoche(CaseOption::cbAnnulation, true));
    const QStringList erreurs = t.op.textes("erreur");
    QCOMPARE(erreurs.size(), 1);
    QVERIFY2(erreurs[0].contains("MOD_NE_PAS_UTILISER", Qt::CaseInsensitive), qPrintable(erreurs[0]));
    QVERIFY(t.options.elements("cbModes2").isEmpty());
    QVERIFY(t.options.ids("cbModes2").isEmpty());
    QCOMPARE(t.options.choix("cbModes2"), -1);
    QVERIFY(!t.e.session.transactionActive());
    // The connection is still usable for the next lookup.
    QVERIFY(t.options.setCoche(CaseOption::cbSolde, true));
    QVERIFY(!t.options.elements("cbArticle2").isEmpty());
}

// Each row gives the boxes ticked first, the box then toggled, the boxes ticked afterwards, and
// whether the postponement dates and pnlMontant2 are shown. cbModifMontant2 unticks both cbIncPrel
// and cbModifMontant. cbModifMontant unticks only cbModifMontant2 and keeps cbIncPrel.
void TestOptions::exclusions_data()
{
    QTest::addColumn<Cases>("avant");
    QTest::addColumn<CaseOption>("cochee");
    QTest::addColumn<Cases>("apres");
    QTest::addColumn<bool>("datesReport");
    QTest::addColumn<bool>("panneau");
    QTest::newRow("next debit unticks both") << Cases{CaseOption::cbIncPrel, CaseOption::cbModifMontant}
                                             << CaseOption::cbModifMontant2 << Cases{CaseOption::cbModifMontant2}
                                             << false << true;
    QTest::newRow("all debits unticks next, keeps postponement")
        << Cases{CaseOption::cbModifMontant2, CaseOption::cbIncPrel} << CaseOption::cbModifMontant
        << Cases{CaseOption::cbIncPrel, CaseOption::cbModifMontant} << true << true;
    QTest::newRow("postponement then all debits")
        << Cases{CaseOption::cbIncPrel} << CaseOption::cbModifMontant
        << Cases{CaseOption::cbIncPrel, CaseOption::cbModifMontant} << true << true;
    QTest::newRow("untick next debit") << Cases{CaseOption::cbModifMontant2} << CaseOption::cbModifMontant2
                                       << Cases{} << false << false;
}

void TestOptions::exclusions()
{
    QFETCH(Cases, avant);
    QFETCH(CaseOption, cochee);
    QFETCH(Cases, apres);
    QFETCH(bool, datesReport);
    QFETCH(bool, panneau);
    Essai t;
    for (CaseOption c : avant)
        QVERIFY(t.options.setCoche(c, true));
    // Values are put into the panel before the toggle, so the check after it can show they
    // survive.
    t.options.setDate("edtDateEch1", QDate::currentDate().addDays(3));
    t.options.setMontant("edtMontant3", fb::Decimal{500, -2});
    // The box is toggled: it is ticked if it was unticked, and unticked if it was ticked, as in
    // the last row.
    QVERIFY(t.options.setCoche(cochee, !t.options.coche(cochee)));

    // Every box is checked, so a box ticked by mistake fails the test too.
    for (CaseOption c : ControleurOptions::cases())
        QCOMPARE(t.options.coche(c), apres.contains(c));
    for (const char* nom : {"Label2", "edtDateInc", "Label15", "edtDate2Inc"})
        QCOMPARE(t.options.visible(nom), datesReport);
    QCOMPARE(t.options.visible("pnlMontant2"), panneau);
    // The cbModes4 labels and ids must stay the same length after any exclusion.
    QCOMPARE(t.options.elements("cbModes4").size(), t.options.ids("cbModes4").size());
    // The panel's values are not reset by the boxes.
    QCOMPARE(t.options.date("edtDateEch1"), QDate::currentDate().addDays(3));
    QCOMPARE(t.options.montant("edtMontant3"), (fb::Decimal{500, -2}));
    QVERIFY(t.op.messages.isEmpty());
}

// Switching rgChoix2 to 1 resets edtValeur1 to 0.00 and turns on two-decimal entry. Switching back
// to 0 resets it to 100 and turns that mode off. The loop runs twice, so the resets must hold on a
// return trip, not only on the first switch.
void TestOptions::choix2()
{
    Essai t;
    for (int tour = 0; tour < 2; ++tour) {
        // A negative amount is typed first, to show the switch replaces whatever value is there.
        t.options.setMontant("edtValeur1", fb::Decimal{-550, -2});
        t.options.setRgChoix2(1);
        QCOMPARE(t.options.montant("edtValeur1"), (fb::Decimal{0, -2}));
        QCOMPARE(t.options.texte("Label27"), QStringLiteral("Modifier de "));
        QVERIFY(t.options.valeur1DeuxDecimales());
        t.options.setMontant("edtValeur1", fb::Decimal{7, 0});
        t.options.setRgChoix2(0);
        QCOMPARE(t.options.montant("edtValeur1"), (fb::Decimal{10000, -2}));
        QCOMPARE(t.options.texte("Label27"), QStringLiteral("Pourcentage"));
        QVERIFY(!t.options.valeur1DeuxDecimales());
    }
    t.options.setMontant("edtValeur1", fb::Decimal{50, 0});
    t.options.setRgChoix2(0);   // already chosen: nothing changes
    QCOMPARE(t.options.montant("edtValeur1"), (fb::Decimal{5000, -2}));
    QCOMPARE(t.options.valeurs().rgChoix2, 0);
}

// Ticking cbSolde shows the article label, the balance-article combo and the balance message. No
// article is picked until one is chosen.
void TestOptions::solde()
{
    Essai t;
    QVERIFY(t.options.setCoche(CaseOption::cbSolde, true));
    for (const char* nom : {"lblArticle", "cbArticle2", "mmoSolde"})
        QVERIFY(t.options.visible(nom));
    QCOMPARE(t.options.choix("cbArticle2"), -1);
    QVERIFY(!t.options.valeurs().cbArticle2.has_value());
    // Balance articles come with a zero price and a zero VAT id, unlike the priced articles used
    // by cbCreate.
    for (const tArticle& a : t.options.articles("cbArticle2")) {
        QCOMPARE(a.Prix, (fb::Decimal{0, -4}));
        QCOMPARE(a.IdTva, 0);
    }
    t.options.setChoix("cbArticle2", 0);
    // Choosing index 0 must give the record at index 0 of the parallel article list.
    QCOMPARE(t.options.valeurs().cbArticle2->Id, t.options.articles("cbArticle2").value(0).Id);
    QVERIFY(t.options.setCoche(CaseOption::cbSolde, false));
    QVERIFY(!t.options.visible("mmoSolde"));
}

// Type 1 is marked at start. Each type set is both read back and the only one marked. The loop
// order 2, 0, 1, 2 changes the type in both directions.
void TestOptions::typeMessage()
{
    Essai t;
    QVERIFY(t.options.marque(1) && !t.options.marque(2) && !t.options.marque(0));
    for (int type : {2, 0, 1, 2}) {
        t.options.setTypeMessage(type);
        QCOMPARE(t.options.valeurs().typeMessage, type);
        for (int autre : {0, 1, 2})
            QCOMPARE(t.options.marque(autre), autre == type);   // one mark, on the type in force
    }
    // After the out-of-range type 7, the type reads 2.
    t.options.setTypeMessage(7);
    QCOMPARE(t.options.typeMessage(), 2);
}

// The postponement fields' minimum is the first day of the month twelve months before the injected
// day: 2021-03-17 gives 2020-03-01. So 2020-02-29 is refused and 2020-03-01 is accepted.
void TestOptions::datesMinimales()
{
    Essai t;
    const QDate jour(2021, 3, 17);
    t.options.setAujourdhui([jour] { return jour; });
    // initialiserValeurs recomputes the limits after the day is injected. Without it they would
    // still follow the real clock.
    t.options.initialiserValeurs();
    QCOMPARE(t.options.dateMinimum("edtDateInc"), QDate(2020, 3, 1));
    QCOMPARE(t.options.dateMinimum("edtDate2Inc"), QDate(2020, 3, 1));
    QVERIFY(!t.options.setDate("edtDateInc", QDate(2020, 2, 29)));
    QVERIFY(t.options.setDate("edtDate2Inc", QDate(2020, 3, 1)));
    // The cancellation date has no minimum (an invalid QDate), so even 2001-01-01 is accepted.
    QVERIFY(!t.options.dateMinimum("edtDateAnnul").isValid());
    QVERIFY(t.options.setDate("edtDateAnnul", QDate(2001, 1, 1)));
    QCOMPARE(t.options.valeurs().edtDate2Inc, QDate(2020, 3, 1));
    QCOMPARE(t.options.valeurs().edtDateAnnul, QDate(2001, 1, 1));
}

// Choosing by id returns false when the id is not in the loaded list, and then the selection is
// left empty rather than at the previous id.
void TestOptions::choixParId()
{
    Essai t;
    QVERIFY(t.options.setCoche(CaseOption::cbModifMontant2, true));
    QVERIFY(t.options.choisirParId("cbModes4", 8));
    QCOMPARE(t.options.valeurs().cbModes4, std::optional<qint64>(8));
    QVERIFY(!t.options.choisirParId("cbModes4", 6));   // out of use: not in the list
    QVERIFY(!t.options.valeurs().cbModes4.has_value());
    QVERIFY(t.options.setCoche(CaseOption::cbCreate, true));
    QVERIFY(t.options.choisirParId("cbArticle", 203));
    QCOMPARE(t.options.valeurs().cbArticle->Nom, QStringLiteral("Cours collectif"));
    QVERIFY(!t.options.choisirParId("cbArticle", 205));   // no positive price
}

// Every operation has its template, filling and boxes; every box belongs to one operation,
// has its job key, and its exclusions name other boxes, each pair refused in a job file; a
// field exists by its row only.
void TestOptions::tableDesOperations()
{
    // The boxes of every operation are gathered, so the test can check that each box belongs to
    // exactly one operation.
    QList<CaseOption> vues;
    for (const Operation& op : Operations()) {
        QVERIFY2(!TexteModele(op.modele).isEmpty(), qPrintable(op.modele));
        QVERIFY(op.remplir && !op.cases.isEmpty() && !op.statut.isEmpty());
        vues += op.cases;
    }
    // The equal total and a count of 1 per id together mean no box is missing or listed twice.
    QCOMPARE(vues.size(), CasesOperations().size());
    for (const CaseOperation& d : CasesOperations()) {
        QCOMPARE(vues.count(d.id), 1);
        // A box's name must map back to the same box.
        QCOMPARE(ControleurOptions::caseParNom(d.nom), std::optional<CaseOption>(d.id));
        // A job file setting a single box to 0 must parse without throwing.
        FichierLot::analyser(QStringLiteral("j.ini"), QStringLiteral("[Options]\n%1=0\n").arg(d.nom));
        for (CaseOption exclue : d.exclues) {
            QVERIFY(exclue != d.id);
            // Both boxes of each excluded pair are set to 1, and parsing must throw
            // ErreurFichierLot.
            const QString texte = QStringLiteral("[Options]\n%1=1\n%2=1\n").arg(d.nom, ControleurOptions::nomCase(exclue));
            QVERIFY_THROWS_EXCEPTION(ErreurFichierLot, FichierLot::analyser(QStringLiteral("j.ini"), texte));
        }
    }
    // A field name that no row holds never stands for another field.
    Essai t;
    // Each unknown name must throw std::invalid_argument from setters and getters alike.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.options.setTexte("Memo2", "x"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.options.setChoix("cbArticle3", 0));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.options.dateMinimum("edtDate3"));
}

// QTEST_GUILESS_MAIN runs the tests without creating widgets, since only the controller is
// exercised here.
QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
