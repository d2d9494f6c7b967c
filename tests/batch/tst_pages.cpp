// The selection and options pages on the club test database: what the operator sees after
// each action, the controls mirroring their controllers.
#include "common/SessionEssai.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "batch/widgets/EditeurMontant.h"
#include "batch/widgets/PageOptions.h"
#include "batch/widgets/PageSelection.h"
#include "kit/widgets/EditeurDate.h"
#include "common/RecordingOperator.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>

namespace {

// The two pages as the window holds them, with their controllers on one session.
struct Fenetre
{
    // Builds the window: two page hosts named tsLoadData and tsOption on the same area, a page
    // built into each on the shared controllers, and then shows it. The operator's title changes
    // are routed to the window title, which multiCentre reads.
    Fenetre()
    {
        fenetre.resize(493, 608);
        tsLoadData = new QWidget(&fenetre);
        tsLoadData->setObjectName("tsLoadData");
        tsLoadData->setGeometry(0, 0, 493, 608);
        tsOption = new QWidget(&fenetre);
        tsOption->setObjectName("tsOption");
        tsOption->setGeometry(0, 0, 493, 608);
        pageSelection = std::make_unique<PageSelection>(tsLoadData, selection, op);
        pageOptions = std::make_unique<PageOptions>(tsOption, options);
        fenetre.show();
        op.surTitre = [this](const QString& t) { fenetre.setWindowTitle(t); };
    }

    // Finds a control by object name and stops the whole run with qFatal if it is absent. A
    // renamed control then fails loudly instead of causing a null dereference.
    template <typename T>
    T* controle(const QString& nom) const
    {
        T* c = fenetre.findChild<T*>(nom);
        if (!c)
            qFatal("no control %s", qPrintable(nom));
        return c;
    }
    // The source radio buttons are named rgSource_0, rgSource_1 and so on. The data rows use 0 for
    // the CSV file, 1 for the pre-filled table and 2 for active clients.
    QRadioButton* source(int i) const { return controle<QRadioButton>(QString("rgSource_%1").arg(i)); }

    // Members are built top to bottom and destroyed in reverse. The session and operator come
    // before the controllers that take their references. The pages are declared last, so they are
    // destroyed before the window and the controllers they were built on.
    SessionEssai e;
    RecordingOperator op;
    ControleurOptions options{e.session, op};
    // The selection controller is given the options controller, so a change of source can affect
    // the options.
    ControleurSelection selection{e.session, options, op};
    QWidget fenetre;
    QWidget* tsLoadData = nullptr;
    QWidget* tsOption = nullptr;
    std::unique_ptr<PageSelection> pageSelection;
    std::unique_ptr<PageOptions> pageOptions;
};

// Shown as far as the page is concerned: the page itself may be the one not on display.
bool visible(QWidget* w)
{
    // Climbs to the nearest page host, or to the top if there is none. isVisibleTo then ignores
    // whether that page itself is shown. The two hosts overlap, so only one of them may be on
    // display.
    QWidget* page = w;
    while (page->parentWidget() && page->objectName() != "tsLoadData" && page->objectName() != "tsOption")
        page = page->parentWidget();
    return w->isVisibleTo(page);
}

// A click where the button's indicator is: a radio button answers only on its indicator and text.
void cliquer(QWidget* bouton)
{
    // Clicks 5 pixels from the left edge at mid-height, where the indicator is. QTest's default
    // click at the centre could miss a radio button's active area.
    QTest::mouseClick(bouton, Qt::LeftButton, {}, QPoint(5, bouton->height() / 2));
}

} // namespace

class TestPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A French locale gives the expected texts "0,01", "39,95" and "12,5".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    void etatDeDepart();
    void demarrage();
    void sources_data();
    void sources();
    void multiCentre();
    void dateEcheance();
    void datesTapees_data();
    void datesTapees();
    void caracteresTapes_data();
    void caracteresTapes();
    void exclusions();
    void choix2();
    void menuTypeMessage();
    void pasDeConfiguration();
    void listeEtIdsApresAjout();
    void panneauxCouleurPage();
};

// The state the operator sees before any action: source 2 selected, the count empty and the CSV
// file field hidden. Only the boxes and panels listed as visible are shown, no box is ticked, and
// the default texts and amounts are in place.
void TestPages::etatDeDepart()
{
    Fenetre f;
    QVERIFY(f.source(2)->isChecked());
    QCOMPARE(f.controle<QGroupBox>("rgSource")->title(), QStringLiteral("Fiches à traiter"));
    QVERIFY(f.controle<QLabel>("lblCompteTemp")->text().isEmpty());
    QVERIFY(!visible(f.controle<QLabel>("Label1")));
    QVERIFY(!visible(f.controle<QWidget>("JvFilenameEdit1")));
    auto* multi = f.controle<QCheckBox>("cbxMultiCentre");
    QVERIFY(!multi->isChecked());
    QCOMPARE(multi->toolTip(), QStringLiteral("Traite les fiches de tous les centres de la base"));
    QCOMPARE(f.selection.NbClients, 0);

    struct Attendu
    {
        const char* nom;
        bool visible;
    };
    for (const Attendu& a : {Attendu{"cbMsg", true}, {"Memo1", true}, {"cbIncPrel", true}, {"edtDateInc", false},
                             {"edtDate2Inc", false}, {"Label2", false}, {"cbCreate", true}, {"pnlEcheance", false},
                             {"cbAnnulation", true}, {"pnlAnnulation", false}, {"cbModifMontant", true},
                             {"cbModifMontant2", true}, {"pnlMontant2", false}, {"pnlRazSolde", true},
                             {"cbSolde", true}, {"lblArticle", false}, {"cbArticle2", false}, {"mmoSolde", false},
                             {"JvArrowButton1", true}})
        QVERIFY2(visible(f.controle<QWidget>(a.nom)) == a.visible, a.nom);
    for (const char* nom : {"cbMsg", "cbIncPrel", "cbCreate", "cbAnnulation", "cbModifMontant", "cbModifMontant2", "cbSolde"})
        QVERIFY2(!f.controle<QCheckBox>(nom)->isChecked(), nom);
    QCOMPARE(f.controle<QPlainTextEdit>("Memo1")->toPlainText(), QStringLiteral("Report 1 mois Covid-19."));
    QCOMPARE(f.controle<QPlainTextEdit>("mmoSolde")->toPlainText(),
             QStringLiteral("Le client était débiteur de %SOLDE €"));
    QCOMPARE(f.controle<TEditeurMontant>("edtMontant3")->text(), QStringLiteral("0,01"));
    QCOMPARE(f.controle<TEditeurMontant>("edtMontant4")->text(), QStringLiteral("39,95"));
    QCOMPARE(f.controle<TEditeurMontant>("edtValeur1")->text(), QStringLiteral("100"));
    QCOMPARE(f.controle<QLabel>("Label27")->text(), QStringLiteral("Pourcentage"));
    QVERIFY(f.controle<QRadioButton>("rgChoix2_0")->isChecked());
    QCOMPARE(f.controle<EditeurDate>("edtDateAnnul")->date(), QDate::currentDate());
    QCOMPARE(f.controle<EditeurDate>("edtDateInc")->date().day(), 1);
    // The minimum of the postponement start is the first of the current month, twelve months back.
    QCOMPARE(f.controle<EditeurDate>("edtDateInc")->minimumDate(),
             QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-12));
    QVERIFY(f.controle<QAction>("Alerte1")->isChecked());
    // The arrow button's text is "A" while Alerte1 is the checked message type.
    QCOMPARE(f.controle<QWidget>("JvArrowButton1")->property("text").toString(), QStringLiteral("A"));
}

// etatDemarrage counts active clients. The query rebuilds the expected count: distinct clients of
// centre 1001 whose activity is not archived, has not ended, and has a schedule on a type-4
// method. Both the label and NbClients must equal it.
void TestPages::demarrage()
{
    Fenetre f;
    f.selection.etatDemarrage();
    const qint64 attendu = f.e.entier(
        "SELECT COUNT(DISTINCT A.ACT_IDCLI) FROM CLIENTS_ACTIVITE A JOIN CLIENTS C ON C.CLI_ID = A.ACT_IDCLI "
        "WHERE C.CLI_CENTRE = 1001 AND A.ACT_ARCHIVE_DATE IS NULL AND (A.ACT_FIN IS NULL OR A.ACT_FIN >= CURRENT_DATE) "
        "AND EXISTS (SELECT 1 FROM ECHEANCIER E JOIN MODE_PAIEMENT M ON M.MOD_ID = E.ECHE_IDMOD "
        "WHERE E.ECHE_IDACT = A.ACT_ID AND M.MOD_TYPE = 4)");
    QCOMPARE(f.controle<QLabel>("lblCompteTemp")->text(), QString::number(attendu) + " clients actifs.");
    QCOMPARE(f.selection.NbClients, attendu);
    // With active clients as the source, the cancellation box and the balance-reset panel are
    // hidden.
    QVERIFY(!visible(f.controle<QWidget>("cbAnnulation")));
    QVERIFY(!visible(f.controle<QWidget>("pnlRazSolde")));
    QVERIFY(f.source(2)->isChecked());
}

// For each source, whether the cancellation box and the balance-reset panel stay available: the
// CSV file keeps both, the pre-filled table keeps only cancellation, and active clients keep
// neither.
void TestPages::sources_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("annulation");
    QTest::addColumn<bool>("razSolde");
    QTest::newRow("CSV file") << 0 << true << true;
    QTest::newRow("pre-filled table") << 1 << true << false;
    QTest::newRow("active clients") << 2 << false << false;
}

void TestPages::sources()
{
    QFETCH(int, source);
    QFETCH(bool, annulation);
    QFETCH(bool, razSolde);
    Fenetre f;
    f.selection.etatDemarrage();
    // The test starts from the CSV source, where both boxes can be ticked, so every row switches
    // away from a state with both ticked.
    cliquer(f.source(0));
    QVERIFY(visible(f.controle<QWidget>("JvFilenameEdit1")));
    auto* cbAnnulation = f.controle<QCheckBox>("cbAnnulation");
    auto* cbSolde = f.controle<QCheckBox>("cbSolde");
    cbAnnulation->click();
    cbSolde->click();
    QVERIFY(cbAnnulation->isChecked() && cbSolde->isChecked());
    QVERIFY(visible(f.controle<QWidget>("pnlAnnulation")));
    QVERIFY(visible(f.controle<QWidget>("mmoSolde")));

    cliquer(f.source(source));
    QCOMPARE(visible(cbAnnulation), annulation);
    // A box hidden by the source change is also unticked, in the controls and, for cbSolde, in the
    // controller's values.
    QCOMPARE(cbAnnulation->isChecked(), annulation);
    QCOMPARE(visible(f.controle<QWidget>("pnlAnnulation")), annulation);
    QCOMPARE(visible(f.controle<QWidget>("pnlRazSolde")), razSolde);
    QCOMPARE(cbSolde->isChecked(), razSolde);
    QCOMPARE(f.options.valeurs().coche(CaseOption::cbSolde), razSolde);
    QCOMPARE(visible(f.controle<QWidget>("Label1")), source == 0);
    QCOMPARE(visible(f.controle<QWidget>("JvFilenameEdit1")), source == 0);
    // The count label is empty only when the source is the CSV file.
    QCOMPARE(f.controle<QLabel>("lblCompteTemp")->text().isEmpty(), source == 0);
    QVERIFY(f.op.messages.isEmpty());
}

// Ticking cbxMultiCentre puts -1 in place of centre 1001 in the window title and turns the box's
// text red. The client count is not recomputed. Unticking restores the centre and black text.
void TestPages::multiCentre()
{
    Fenetre f;
    f.selection.etatDemarrage();
    const QString compte = f.controle<QLabel>("lblCompteTemp")->text();
    auto* box = f.controle<QCheckBox>("cbxMultiCentre");
    cliquer(box);
    QVERIFY(box->isChecked());
    QCOMPARE(f.fenetre.windowTitle(), QStringLiteral("Module spécial [-1 - 10.0.0.7 - Club Essai]"));
    QCOMPARE(box->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(f.controle<QLabel>("lblCompteTemp")->text(), compte);

    cliquer(box);
    QCOMPARE(f.fenetre.windowTitle(), QStringLiteral("Module spécial [1001 - 10.0.0.7 - Club Essai]"));
    QCOMPARE(box->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

// Ticking cbCreate sets the due date to the 5th of next month, built as the first of this month
// plus one month plus four days. Today is the minimum.
void TestPages::dateEcheance()
{
    Fenetre f;
    f.controle<QCheckBox>("cbCreate")->click();
    QVERIFY(f.op.messages.isEmpty());
    const QDate jour = QDate::currentDate();
    auto* edt = f.controle<EditeurDate>("edtDateEch");
    QCOMPARE(edt->date(), QDate(jour.year(), jour.month(), 1).addMonths(1).addDays(4));
    QCOMPARE(edt->minimumDate(), jour);
    edt->setDate(jour.addDays(-3));   // the editor keeps to its minimum
    QCOMPARE(f.options.date("edtDateEch"), jour);
    QVERIFY(visible(f.controle<QWidget>("pnlEcheance")));
    QCOMPARE(f.controle<QLabel>("lblMontant")->text(), QStringLiteral("39,95€"));
    auto* cbArticle = f.controle<QComboBox>("cbArticle");
    // The article combo is not editable, so only listed articles can be chosen, and its count must
    // equal the controller's article list.
    QVERIFY(!cbArticle->isEditable());
    QCOMPARE(cbArticle->count(), f.options.articles("cbArticle").size());
    cbArticle->setCurrentIndex(cbArticle->findText("Cours collectif"));
    // Picking an article in the combo updates both the shown price and the controller's selected
    // article id.
    QCOMPARE(f.controle<QLabel>("lblMontant")->text(), QStringLiteral("12,50€"));
    QCOMPARE(f.options.valeurs().cbArticle->Id, 203);
}

// Each row ticks the boxes that show the field, types the text over it and presses a key that
// leaves the field. It expects either the tooltip message or acceptance. The rows cover an
// impossible day, day 0 and month 13, a date before today, a year past 2099, and text not in
// dd/MM/yyyy form.
void TestPages::datesTapees_data()
{
    QTest::addColumn<QStringList>("coches");   // the boxes that show the field
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("tape");
    QTest::addColumn<int>("touche");
    QTest::addColumn<QString>("message");   // empty: the date is taken
    const QString jour = QDate::currentDate().toString("dd/MM/yyyy");
    const QString dans10 = QDate::currentDate().addDays(10).toString("dd/MM/yyyy");
    QTest::newRow("day not in the month") << QStringList{"cbIncPrel"} << "edtDateInc" << "31/02/2020" << int(Qt::Key_Tab)
                                          << "La date de début du report (31/02/2020) n'existe pas.";
    QTest::newRow("day 0, month 13") << QStringList{"cbIncPrel"} << "edtDate2Inc" << "00/13/2020" << int(Qt::Key_Tab)
                                     << "La date de fin du report (00/13/2020) n'existe pas.";
    QTest::newRow("before the minimum") << QStringList{"cbCreate"} << "edtDateEch" << "01/01/2020" << int(Qt::Key_Backtab)
                                        << "La date de l'échéance à créer (01/01/2020) doit être au plus tôt le " + jour + ".";
    QTest::newRow("year 3102") << QStringList{"cbAnnulation"} << "edtDateAnnul" << "01/01/3102" << int(Qt::Key_Return)
                               << "La date de paiement des prélèvements à annuler (01/01/3102) doit être au plus tard le 31/12/2099.";
    QTest::newRow("not a date") << QStringList{"cbModifMontant", "cbModifMontant2"} << "edtDateEch1" << "1/2/20" << int(Qt::Key_Tab)
                                << "La première date des échéances à modifier (1/2/20) n'est pas une date de la forme jj/mm/aaaa.";
    QTest::newRow("a date that exists") << QStringList{"cbCreate"} << "edtDateEch" << dans10 << int(Qt::Key_Tab) << "";
}

// A typed date that does not exist or lies outside the field's limits is said on leaving the
// field, which keeps the keyboard and the text as typed; the option keeps its date.
void TestPages::datesTapees()
{
    QFETCH(QStringList, coches);
    QFETCH(QString, nom);
    QFETCH(QString, tape);
    QFETCH(int, touche);
    QFETCH(QString, message);
    Fenetre f;
    for (const QString& coche : coches)
        f.controle<QCheckBox>(coche)->click();
    auto* editeur = f.controle<EditeurDate>(nom);
    const QDate avant = f.options.date(nom);
    // The window must be active before focus and typed keys can reach the editor.
    QVERIFY(QTest::qWaitForWindowActive(&f.fenetre));
    editeur->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), editeur);
    // Selecting all first makes the typed text replace the current date instead of being added to
    // it.
    editeur->selectAll();
    QTest::keyClicks(editeur, tape);
    QTest::keyClick(editeur, Qt::Key(touche));
    if (message.isEmpty()) {
        // An accepted date is the typed text read as dd/MM/yyyy. No tooltip is set and focus moves
        // to the next field.
        QCOMPARE(f.options.date(nom), QDate::fromString(tape, "dd/MM/yyyy"));
        QVERIFY(editeur->toolTip().isEmpty());
        QTRY_VERIFY(QApplication::focusWidget() != editeur);
    } else {
        QCOMPARE(editeur->toolTip(), message);
        QTRY_COMPARE(QApplication::focusWidget(), editeur);
        QCOMPARE(f.options.date(nom), avant);
        QCOMPARE(editeur->date(), avant);
    }
    // In both cases the editor keeps exactly the text as typed.
    QCOMPARE(editeur->text(), tape);
}

// reste is the text expected after refused characters are removed. infobulle is a fragment the
// tooltip must contain, giving the first refused character and its code point. The euro sign and
// accented letters pass unchanged.
void TestPages::caracteresTapes_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("tape");
    QTest::addColumn<QString>("reste");      // in the field and the option
    QTest::addColumn<QString>("infobulle");  // empty: nothing said
    QTest::newRow("emoji in the message") << "Memo1" << "Merci \U0001F600 !" << "Merci  !" << "« \U0001F600 » (U+1F600)";
    QTest::newRow("ideograms in the balance message") << "mmoSolde" << "Solde \u6F22\u5B57" << "Solde " << "« \u6F22 » (U+6F22)";
    QTest::newRow("euro sign and accents") << "Memo1" << "Reste 5 € à régler" << "Reste 5 € à régler" << "";
}

// A character the club database cannot store is taken out where it is typed, and named; it
// never reaches the option as "?".
void TestPages::caracteresTapes()
{
    QFETCH(QString, nom);
    QFETCH(QString, tape);
    QFETCH(QString, reste);
    QFETCH(QString, infobulle);
    Fenetre f;
    auto* memo = f.controle<QPlainTextEdit>(nom);
    // The memo is cleared first, so the expected text depends only on what is inserted.
    memo->clear();
    memo->insertPlainText(tape);
    QCOMPARE(memo->toPlainText(), reste);
    QCOMPARE(f.options.texte(nom), reste);
    // With nothing refused the tooltip must be empty; otherwise it must contain the named
    // character.
    QVERIFY2(infobulle.isEmpty() ? memo->toolTip().isEmpty() : memo->toolTip().contains(infobulle), qPrintable(memo->toolTip()));
}

// In the widgets, ticking cbModifMontant2 after cbIncPrel and cbModifMontant unticks both and
// hides the four postponement date controls. pnlMontant2 stays shown, and cbModes4 keeps as many
// items as ids, with the first selected.
void TestPages::exclusions()
{
    Fenetre f;
    auto* cbIncPrel = f.controle<QCheckBox>("cbIncPrel");
    auto* cbModifMontant = f.controle<QCheckBox>("cbModifMontant");
    auto* cbModifMontant2 = f.controle<QCheckBox>("cbModifMontant2");
    cbIncPrel->click();
    cbModifMontant->click();
    QVERIFY(visible(f.controle<QWidget>("edtDateInc")));
    QVERIFY(visible(f.controle<QWidget>("pnlMontant2")));
    cbModifMontant2->click();
    QVERIFY(cbModifMontant2->isChecked());
    QVERIFY(!cbModifMontant->isChecked());
    QVERIFY(!cbIncPrel->isChecked());
    for (const char* nom : {"Label2", "edtDateInc", "Label15", "edtDate2Inc"})
        QVERIFY2(!visible(f.controle<QWidget>(nom)), nom);
    QVERIFY(visible(f.controle<QWidget>("pnlMontant2")));
    auto* cbModes4 = f.controle<QComboBox>("cbModes4");
    QCOMPARE(cbModes4->count(), f.options.ids("cbModes4").size());
    QCOMPARE(cbModes4->currentIndex(), 0);
}

// In percent mode 12.5 shows as "12,5". Clicking the fixed-amount button resets the field to
// "0,00" and then shows two decimals with the locale's group separator: 1234.5 becomes "1 234,50".
// Clicking back to percent resets it to "100". The round trip runs twice.
void TestPages::choix2()
{
    Fenetre f;
    auto* edt = f.controle<TEditeurMontant>("edtValeur1");
    auto* pourcent = f.controle<QRadioButton>("rgChoix2_0");
    auto* fixe = f.controle<QRadioButton>("rgChoix2_1");
    for (int tour = 0; tour < 2; ++tour) {
        edt->setValue(12.5);
        QCOMPARE(edt->text(), QStringLiteral("12,5"));
        cliquer(fixe);
        QCOMPARE(edt->text(), QStringLiteral("0,00"));
        QCOMPARE(f.controle<QLabel>("Label27")->text(), QStringLiteral("Modifier de "));
        edt->setValue(1234.5);
        QCOMPARE(edt->text(), QStringLiteral("1 234,50").replace(' ', QLocale().groupSeparator()));
        QCOMPARE(f.options.montant("edtValeur1"), (fb::Decimal{123450, -2}));
        cliquer(pourcent);
        QCOMPARE(edt->text(), QStringLiteral("100"));
        QCOMPARE(f.controle<QLabel>("Label27")->text(), QStringLiteral("Pourcentage"));
    }
}

// The three actions of PopupMenu1 act as one exclusive choice: Message1 sets type 2 and Remarque1
// sets type 0. Triggering the already-checked action leaves it checked. The button text is still
// "A" after the type changes.
void TestPages::menuTypeMessage()
{
    Fenetre f;
    auto* menu = f.controle<QMenu>("PopupMenu1");
    auto* alerte = f.controle<QAction>("Alerte1");
    auto* message = f.controle<QAction>("Message1");
    auto* remarque = f.controle<QAction>("Remarque1");
    message->trigger();
    QCOMPARE(f.options.typeMessage(), 2);
    QVERIFY(message->isChecked() && !alerte->isChecked() && !remarque->isChecked());
    remarque->trigger();
    QCOMPARE(f.options.typeMessage(), 0);
    QVERIFY(remarque->isChecked() && !alerte->isChecked() && !message->isChecked());
    remarque->trigger();   // choosing the type in force keeps its mark
    QVERIFY(remarque->isChecked());
    QCOMPARE(f.options.typeMessage(), 0);
    QCOMPARE(menu->actions().size(), 3);
    QCOMPARE(f.controle<QWidget>("JvArrowButton1")->property("text").toString(), QStringLiteral("A"));
}

// With no type-4 method left, clicking cbCreate gives a single warning. The checkbox is unticked
// again and the due-date panel stays hidden.
void TestPages::pasDeConfiguration()
{
    Fenetre f;
    f.e.executer({"UPDATE MODE_PAIEMENT SET MOD_TYPE = 1 WHERE MOD_TYPE = 4"});
    auto* cbCreate = f.controle<QCheckBox>("cbCreate");
    cbCreate->click();
    QCOMPARE(f.op.textes("avertissement"), QStringList{"Pas de configuration trouvée"});
    QVERIFY(!cbCreate->isChecked());
    QVERIFY(!visible(f.controle<QWidget>("pnlEcheance")));
}

// Unticking and re-ticking cbAnnulation reloads cbModes2 from the database. The inserted method 91
// adds one item. Each item's text must match the label stored for the id at the same index, and
// choosing the new item by text must select id 91.
void TestPages::listeEtIdsApresAjout()
{
    Fenetre f;
    auto* cbAnnulation = f.controle<QCheckBox>("cbAnnulation");
    auto* cbModes2 = f.controle<QComboBox>("cbModes2");
    cbAnnulation->click();
    const int avant = cbModes2->count();
    cbAnnulation->click();
    f.e.executer({"INSERT INTO MODE_PAIEMENT (MOD_ID, MOD_LIBELLE, MOD_TYPE, MOD_NE_PAS_UTILISER) "
                  "VALUES (91, 'Prélèvement A essai', 4, 0)"});
    cbAnnulation->click();
    QCOMPARE(cbModes2->count(), avant + 1);
    const QList<qint64> ids = f.options.ids("cbModes2");
    QCOMPARE(ids.size(), cbModes2->count());
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(cbModes2->itemText(i),
                 f.e.colonne(QString("SELECT MOD_LIBELLE FROM MODE_PAIEMENT WHERE MOD_ID = %1").arg(ids[i])).value(0).toString());
    cbModes2->setCurrentIndex(cbModes2->findText("Prélèvement A essai"));
    QCOMPARE(f.options.valeurs().cbModes2, std::optional<qint64>(91));
}

// None of the four panels paints its own background, so each shows the page's colour behind it.
void TestPages::panneauxCouleurPage()
{
    Fenetre f;
    for (const char* nom : {"pnlEcheance", "pnlAnnulation", "pnlMontant2", "pnlRazSolde"})
        QVERIFY2(!f.controle<QWidget>(nom)->autoFillBackground(), nom);
}

// QTEST_MAIN creates a QApplication, which the widgets, focus and mouse clicks need.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
