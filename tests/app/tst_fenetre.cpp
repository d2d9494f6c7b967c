// The main window: layout, captions, fonts, run-time colours, navigation, quitting, version,
// French on an English machine.
#include "common/Controles.h"
#include "common/EnvironnementIsole.h"
#include "batch/MontantsAffiches.h"
#include "batch/Traitement.h"
#include "batch/widgets/EditeurMontant.h"
#include "kit/widgets/Apparence.h"
#include "kit/widgets/DBGridColor.h"
#include "kit/widgets/LabelBouton.h"
#include "app/widgets/FenetreAide.h"
#include "app/widgets/TfrmMain.h"
#include "app/widgets/Version.h"
#include "config/ConfigPrg.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QHash>
#include <functional>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <memory>

// Checks the main window against fixed tables of layout, captions, fonts and colours, and checks
// its behaviour. Each test gets a new window, built under an English default locale.
class TestFenetre : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;
    // Built by init() and destroyed by cleanup(), so no test sees another test's page or state.
    std::unique_ptr<TfrmMain> m_fenetre;

    QWidget* controle(const QString& nom) const
    {
        // "frmMain" stands for the window itself, which findChild cannot return because it
        // searches children only.
        if (nom == QLatin1String("frmMain"))
            return m_fenetre.get();
        return m_fenetre->findChild<QWidget*>(nom);
    }

    // The page that holds a control, or -1.
    int pageDe(QWidget* w) const
    {
        // Looks through the pages of "pages" in order and returns the first one that contains w.
        for (int i = 0; i < trouver<QStackedWidget>(*m_fenetre, "pages")->count(); ++i)
            if (trouver<QStackedWidget>(*m_fenetre, "pages")->widget(i)->isAncestorOf(w))
                return i;
        return -1;
    }

    QColor pixel(const QImage& image, QWidget* w, QPoint p) const
    {
        // The image is a grab of the whole window, so the widget-local point is first mapped into
        // window coordinates.
        return image.pixelColor(w->mapTo(m_fenetre.get(), p));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dossier.isValid());
        // Every test runs in the isolated environment set up in the temporary folder.
        IsolerEnvironnement(m_dossier);
    }

    void init()
    {
        // The configuration is reset before each window is built, so values one test changes don't
        // reach the next.
        ReinitialiserConfigPrg();
        // With an English default locale, francais and version can check that the operator still
        // reads French.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));   // an English machine
        m_fenetre = std::make_unique<TfrmMain>();
        // Stopping Timer1 keeps surConnexion from firing during the tests. minuterieDeDemarrage
        // builds a window of its own to test the timer.
        trouver<QTimer>(*m_fenetre, "Timer1")->stop();   // no test wants the connection
        m_fenetre->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fenetre.get()));
    }

    void cleanup() { m_fenetre.reset(); }

    void demarrage()
    {
        QCOMPARE(NumeroModule, 9);
        QCOMPARE(m_fenetre->objectName(), QStringLiteral("frmMain"));
        QCOMPARE(m_fenetre->windowTitle(), QStringLiteral("Module spécial"));
        QCOMPARE(m_fenetre->pageActive(), int(TfrmMain::PageLoadData));
        QVERIFY(m_fenetre->windowFlags().testFlag(Qt::Tool));
        // Equal minimum and maximum sizes fix the window at 518 by 696 pixels.
        QCOMPARE(m_fenetre->minimumSize(), QSize(518, 696));
        QCOMPARE(m_fenetre->maximumSize(), QSize(518, 696));
        QCOMPARE(ConfigPrg.CouleurEntete, 16767935u);
        QCOMPARE(ConfigPrg.CouleurTexteEntete, 0u);
        QCOMPARE(ConfigPrg.CouleurFond, 15987699u);
        // Pages change through label buttons only.
        QVERIFY(m_fenetre->findChildren<QTabBar*>().isEmpty());
        QStringList pages;
        for (int i = 0; i < trouver<QStackedWidget>(*m_fenetre, "pages")->count(); ++i)
            pages << trouver<QStackedWidget>(*m_fenetre, "pages")->widget(i)->objectName();
        // This page order gives the page numbers 0 to 3 used in the tables below.
        QCOMPARE(pages, QStringList({"tsLoadData", "tsOption", "tsGo", "tsDoublons"}));
    }

    void centreeSurLEcran()
    {
        const QRect ecran = QGuiApplication::primaryScreen()->geometry();
        const QRect cadre = m_fenetre->frameGeometry();
        // The centre may be one pixel off because of integer halving.
        QVERIFY2(qAbs(cadre.center().x() - ecran.center().x()) <= 1,
                 qPrintable(QStringLiteral("window %1,%2 %3x%4 on screen %5x%6").arg(cadre.x()).arg(cadre.y())
                                .arg(cadre.width()).arg(cadre.height()).arg(ecran.width()).arg(ecran.height())));
        // Vertical centring is checked only when the window fits on the screen. Otherwise its top
        // must be the screen's top.
        if (cadre.height() <= ecran.height())
            QVERIFY(qAbs(cadre.center().y() - ecran.center().y()) <= 1);
        else   // a screen smaller than the window keeps the caption reachable
            QCOMPARE(cadre.top(), ecran.top());
    }

    void minuterieDeDemarrage()
    {
        // A window of its own, since the timer of init's window is stopped.
        TfrmMain fenetre;
        QTimer* minuterie = trouver<QTimer>(fenetre, "Timer1");
        QVERIFY(minuterie->isActive());
        QVERIFY(minuterie->isSingleShot());
        QCOMPARE(minuterie->interval(), 1000);
        int connexions = 0;
        // surConnexion is replaced by a counter, which also checks that the timer has already
        // stopped when the connection starts.
        fenetre.surConnexion = [&] {
            QVERIFY(!minuterie->isActive());
            ++connexions;
        };
        // start(1) replaces the 1000 ms interval, so the test does not wait a whole second.
        minuterie->start(1);
        QTRY_COMPARE(connexions, 1);
        // Single-shot and stopped: it cannot fire again, whatever was posted meanwhile.
        QCoreApplication::processEvents();
        QVERIFY(!minuterie->isActive());
        QCOMPARE(connexions, 1);
    }

    // Geometry within the parent named in the table (the page for page controls).
    void disposition_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QRect>("rect");
        // Page controls are measured relative to their page, the window from the origin, and every
        // other control relative to the window.
        QTest::newRow("window") << "frmMain" << QRect(0, 0, 518, 696);
        QTest::newRow("header") << "pnlFenetreEntete" << QRect(0, 0, 518, 42);
        QTest::newRow("footer") << "pnlFenetrePied" << QRect(0, 666, 518, 30);
        QTest::newRow("quit") << "btnOK" << QRect(415, 669, 100, 24);
        QTest::newRow("page area") << "pages" << QRect(8, 48, 493, 608);
        // Label6, Label7 and Label9 sit at the same place on different pages. Label14 is 5 pixels
        // lower on its page.
        QTest::newRow("Label6") << "Label6" << QRect(397, 574, 88, 26);
        QTest::newRow("btnDoublons") << "btnDoublons" << QRect(8, 574, 88, 26);
        QTest::newRow("Label7") << "Label7" << QRect(397, 574, 88, 26);
        QTest::newRow("Label8") << "Label8" << QRect(301, 574, 88, 26);
        QTest::newRow("Label3") << "Label3" << QRect(2, 45, 488, 53);
        QTest::newRow("btnTraiter") << "btnTraiter" << QRect(189, 117, 110, 37);
        QTest::newRow("Label21") << "Label21" << QRect(4, 333, 488, 53);
        QTest::newRow("Label9") << "Label9" << QRect(397, 574, 88, 26);
        QTest::newRow("Label14") << "Label14" << QRect(397, 579, 88, 26);
        // The grid starts 24 pixels down its page, and its height is 608 - 24 - 33 = 551.
        QTest::newRow("grid") << "DBGridColor1" << QRect(0, 24, 493, 608 - 24 - 33);
    }

    void disposition()
    {
        QFETCH(QString, nom);
        QFETCH(QRect, rect);
        QWidget* w = controle(nom);
        QVERIFY2(w, qPrintable(nom));
        // A page control is first shown by activating its page, and QTRY waits for it to become
        // visible before it is measured.
        const int page = pageDe(w);
        if (page >= 0) {
            m_fenetre->activerPage(page);
            QTRY_VERIFY(w->isVisible());
            const QWidget* parentPage = trouver<QStackedWidget>(*m_fenetre, "pages")->widget(page);
            QCOMPARE(QRect(w->mapTo(parentPage, QPoint(0, 0)), w->size()), rect);
        } else if (w == m_fenetre.get()) {
            QCOMPARE(QRect(QPoint(0, 0), w->size()), rect);
        } else {
            QCOMPARE(QRect(w->mapTo(m_fenetre.get(), QPoint(0, 0)), w->size()), rect);
        }
    }

    void legendes_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("texte");
        // The header's caption begins with a space.
        QTest::newRow("header") << "pnlFenetreEntete" << " Module spécial";
        QTest::newRow("quit") << "btnOK" << "Quitter";
        QTest::newRow("Label6") << "Label6" << "Suivant";
        QTest::newRow("btnDoublons") << "btnDoublons" << "Doublons";
        QTest::newRow("Label7") << "Label7" << "Suivant";
        QTest::newRow("Label8") << "Label8" << "Précédent";
        QTest::newRow("btnTraiter") << "btnTraiter" << "Traiter";
        QTest::newRow("Label9") << "Label9" << "Précédent";
        QTest::newRow("Label14") << "Label14" << "Précédent";
        QTest::newRow("Label5") << "Label5" << "En attente.";
        QTest::newRow("Label13") << "Label13" << "Echéances dont les dates se chevauchent";
        // A run can be undone: the warning says how rather than the opposite.
        QTest::newRow("Label3") << "Label3"
                                << "Faire une sauvegarde avant l'utilisation de ce module.\n\n"
                                   "Un traitement se défait par « Défaire le dernier traitement » ou par Lot ▸ "
                                   "« Défaire un traitement... », tant que ses lignes n'ont pas été modifiées depuis.";
    }

    void legendes()
    {
        QFETCH(QString, nom);
        QFETCH(QString, texte);
        auto* label = qobject_cast<QLabel*>(controle(nom));
        QVERIFY2(label, qPrintable(nom));
        QCOMPARE(label->text(), texte);
    }

    void polices_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("calibri");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("gras");
        QTest::newRow("window") << "frmMain" << false << 11 << false;
        QTest::newRow("header") << "pnlFenetreEntete" << true << 19 << true;
        QTest::newRow("quit") << "btnOK" << true << 16 << true;
        // The seven label buttons share one font: the Calibri family, 13 pixels, bold.
        for (const char* bouton : {"Label6", "btnDoublons", "Label7", "Label8", "btnTraiter", "Label9", "Label14"})
            QTest::newRow(bouton) << bouton << true << 13 << true;
        QTest::newRow("version") << "lblVersion" << false << 11 << false;
        QTest::newRow("Label3") << "Label3" << false << 11 << true;
        QTest::newRow("Label21") << "Label21" << false << 11 << false;
        QTest::newRow("Label5") << "Label5" << false << 11 << false;
    }

    void polices()
    {
        QFETCH(QString, nom);
        QFETCH(bool, calibri);
        QFETCH(int, pixels);
        QFETCH(bool, gras);
        QWidget* w = controle(nom);
        QVERIFY2(w, qPrintable(nom));
        const QString famille = calibri ? FamilleCalibri() : FamilleTahoma();
        // FamilleCalibri must give Calibri or Carlito, and FamilleTahoma exactly Tahoma.
        QVERIFY(calibri ? (famille == "Calibri" || famille == "Carlito") : famille == "Tahoma");
        QCOMPARE(w->font().family(), famille);
        QCOMPARE(w->font().pixelSize(), pixels);
        QCOMPARE(w->font().bold(), gras);
        // The font is really there, not silently replaced by another family.
        QCOMPARE(QFontInfo(w->font()).family(), famille);
        QCOMPARE(QFontInfo(w->font()).bold(), gras);
    }

    // Pixels of the rendered window: bands light blue with black text, window light grey,
    // label buttons dark blue with white bold text.
    void couleurs_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<int>("page");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QColor>("fond");
        QTest::addColumn<QColor>("texte");   // invalid: no text to look for
        // The three colours used in the table: light blue bands, a grey window and dark blue
        // buttons.
        const QColor bleuClair(191, 219, 255), gris(243, 243, 243), bleu(27, 50, 152);
        // Each row gives the page to show and a point, in the widget's own coordinates, where the
        // background colour is read.
        QTest::newRow("header") << "pnlFenetreEntete" << 0 << QPoint(510, 2) << bleuClair << QColor(Qt::black);
        QTest::newRow("footer") << "pnlFenetrePied" << 0 << QPoint(5, 27) << bleuClair << QColor();
        QTest::newRow("quit") << "btnOK" << 0 << QPoint(1, 1) << bleuClair << QColor(Qt::white);
        QTest::newRow("window") << "frmMain" << 0 << QPoint(3, 300) << gris << QColor();
        QTest::newRow("page") << "tsOption" << 1 << QPoint(250, 300) << gris << QColor();
        for (const char* bouton : {"Label6", "btnDoublons"})
            QTest::newRow(bouton) << bouton << 0 << QPoint(1, 1) << bleu << QColor(Qt::white);
        for (const char* bouton : {"Label7", "Label8"})
            QTest::newRow(bouton) << bouton << 1 << QPoint(1, 1) << bleu << QColor(Qt::white);
        for (const char* bouton : {"btnTraiter", "Label9"})
            QTest::newRow(bouton) << bouton << 2 << QPoint(1, 1) << bleu << QColor(Qt::white);
        QTest::newRow("Label14") << "Label14" << 3 << QPoint(1, 1) << bleu << QColor(Qt::white);
    }

    void couleurs()
    {
        QFETCH(QString, nom);
        QFETCH(int, page);
        QFETCH(QPoint, point);
        QFETCH(QColor, fond);
        QFETCH(QColor, texte);
        m_fenetre->activerPage(page);
        QWidget* w = controle(nom);
        QVERIFY2(w, qPrintable(nom));
        QTRY_VERIFY(w->isVisible());
        // The window is grabbed after the page switch, so the widget has been painted.
        const QImage image = m_fenetre->grab().toImage();
        QCOMPARE(pixel(image, w, point), fond);
        if (!texte.isValid())
            return;
        // Some pixel of the text is (nearly) the text colour.
        const QRect zone = w == m_fenetre.get() ? QRect() : w->rect();
        bool trouve = false;
        for (int y = zone.top(); y <= zone.bottom() && !trouve; ++y)
            for (int x = zone.left(); x <= zone.right() && !trouve; ++x) {
                const QColor c = pixel(image, w, QPoint(x, y));
                // Each channel may differ by less than 40, so pixels blended at the text's edges
                // still count. The search stops at the first match.
                trouve = qAbs(c.red() - texte.red()) < 40 && qAbs(c.green() - texte.green()) < 40
                         && qAbs(c.blue() - texte.blue()) < 40;
            }
        QVERIFY2(trouve, "no pixel of the text colour");
    }

    // A label button is pressed by a click, or from the keyboard once it has the focus.
    void navigation_data()
    {
        QTest::addColumn<int>("depart");
        QTest::addColumn<QString>("bouton");
        // A touche of 0 means a mouse click. Any other value is a key, sent after the button takes
        // the focus.
        QTest::addColumn<int>("touche");   // 0: the mouse
        QTest::addColumn<int>("arrivee");
        QTest::newRow("selection Suivant") << 0 << "Label6" << 0 << 1;
        QTest::newRow("selection Doublons") << 0 << "btnDoublons" << 0 << 3;
        QTest::newRow("options Suivant") << 1 << "Label7" << 0 << 2;
        QTest::newRow("options Précédent") << 1 << "Label8" << 0 << 0;
        QTest::newRow("run Précédent") << 2 << "Label9" << 0 << 1;
        QTest::newRow("overlap Précédent leads to the run page") << 3 << "Label14" << 0 << 2;
        QTest::newRow("Suivant, Enter") << 0 << "Label6" << int(Qt::Key_Return) << 1;
        QTest::newRow("Doublons, keypad Enter") << 0 << "btnDoublons" << int(Qt::Key_Enter) << 3;
        QTest::newRow("Précédent, Space") << 1 << "Label8" << int(Qt::Key_Space) << 0;
        // A letter key must leave the options page in front.
        QTest::newRow("a letter presses nothing") << 1 << "Label7" << int(Qt::Key_A) << 1;
    }

    void navigation()
    {
        QFETCH(int, depart);
        QFETCH(QString, bouton);
        QFETCH(int, touche);
        QFETCH(int, arrivee);
        m_fenetre->activerPage(depart);
        QWidget* w = controle(bouton);
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        if (touche == 0) {
            QTest::mouseClick(w, Qt::LeftButton);
        } else {
            // The key reaches the button only once it has the focus.
            w->setFocus();
            QTest::keyClick(w, Qt::Key(touche));
        }
        // Checked at once, without QTRY, because the page changes while the click or key is
        // handled.
        QCOMPARE(m_fenetre->pageActive(), arrivee);
    }

    // F1 (and "?" ▸ "Aide") opens the guide at the section of the page in front of the operator.
    void aide_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QString>("section");
        QTest::newRow("selection, F1") << 0 << false << "La page de sélection des fiches";
        QTest::newRow("options, F1") << 1 << false << "La page des options";
        QTest::newRow("run, F1") << 2 << false << "La page de traitement";
        QTest::newRow("overlaps, the menu") << 3 << true << "La page des doublons";
    }

    void aide()
    {
        QFETCH(int, page);
        QFETCH(bool, menu);
        QFETCH(QString, section);
        m_fenetre->activerPage(page);
        if (menu) {
            // btnAide opens a popup menu whose active action must be "Aide". Enter then chooses
            // it.
            QTest::mouseClick(controle(QStringLiteral("btnAide")), Qt::LeftButton);
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(popup && popup->activeAction());
            QCOMPARE(popup->activeAction()->text(), QStringLiteral("Aide"));
            QTest::keyClick(popup, Qt::Key_Return);
        } else {
            // F1 goes to the focused widget, or to the window when nothing has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_fenetre.get(), Qt::Key_F1);
        }
        auto* guide = m_fenetre->findChild<FenetreAide*>();
        QVERIFY(guide);
        QTRY_VERIFY(guide->isVisible());
        QCOMPARE(guide->windowTitle(), QStringLiteral("Aide — Guide de l'opérateur"));
        // The guide's cursor must sit on the heading of the current page's section.
        const QTextBlock bloc = guide->texte()->textCursor().block();
        QVERIFY(bloc.blockFormat().headingLevel() > 0);
        QCOMPARE(bloc.text(), section);
        // The heading is in view, at the top.
        const QRect ligne = guide->texte()->cursorRect();
        // The heading's line must lie in the top third of the viewport, not merely somewhere on
        // screen.
        QVERIFY2(ligne.top() >= 0 && ligne.top() < guide->texte()->viewport()->height() / 3,
                 qPrintable(QString::number(ligne.top())));
    }

    // Keyboard focus shows on a label button without changing its colours, and assistive
    // tools meet a button named by its caption that they can press.
    void boutonAuClavier()
    {
        auto* suivant = qobject_cast<TLabelBouton*>(controle(QStringLiteral("Label6")));
        // The grabs taken without and with the focus must differ, yet pixel (1, 1) must keep the
        // buttons' dark blue.
        const QImage sans = suivant->grab().toImage();
        suivant->setFocus();
        const QImage avec = suivant->grab().toImage();
        QVERIFY(suivant->hasFocus() && sans != avec);
        QCOMPARE(avec.pixelColor(1, 1), QColor(27, 50, 152));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(suivant);
        QVERIFY(a && a->role() == QAccessible::Button && a->actionInterface());
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Suivant"));
        // The accessible press action must move from the selection page to the options page, as a
        // click would.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_fenetre->pageActive(), int(TfrmMain::PageOption));
    }

    // A press on a label button released outside it is no click.
    void clicAnnule()
    {
        QWidget* w = controle(QStringLiteral("Label6"));
        QTest::mousePress(w, Qt::LeftButton);
        // The button is released 5 pixels above and to the left of itself, so the page must not
        // change.
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(-5, -5));
        QCOMPARE(m_fenetre->pageActive(), int(TfrmMain::PageLoadData));
    }

    void finDuProcessus_data()
    {
        QTest::addColumn<QString>("fin");
        QTest::addColumn<int>("code");
        QTest::newRow("Quitter") << "Quitter" << 0;
        QTest::newRow("close box") << "close" << 0;
        QTest::newRow("failed connection") << "terminer" << 2;
    }

    void finDuProcessus()
    {
        QFETCH(QString, fin);
        QFETCH(int, code);
        QSignalSpy quitte(qApp, &QCoreApplication::aboutToQuit);
        // The ending is queued, so it runs once exec() has started its loop.
        QTimer::singleShot(0, this, [&] {
            if (fin == QLatin1String("Quitter"))
                QTest::mouseClick(controle(QStringLiteral("btnOK")), Qt::LeftButton);
            else if (fin == QLatin1String("close"))
                m_fenetre->close();
            else
                m_fenetre->terminer(2);
        });
        // A 10 s single shot ends the loop with 99. A window that never quits then fails the
        // comparison instead of hanging the test.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });   // never hang
        // exec() returns the code given to exit: 0 for Quitter and the close box, 2 for
        // terminer(2).
        QCOMPARE(QApplication::exec(), code);
        // aboutToQuit must be emitted exactly once.
        QCOMPARE(quitte.count(), 1);
        QVERIFY(!m_fenetre->isVisible());
    }

    // What the operator reads on an English machine: Qt's dialogs, dates, amounts, in French.
    void francais_data()
    {
        QTest::addColumn<QString>("quoi");
        QTest::addColumn<QString>("texte");
        QTest::newRow("file dialog: its folder") << "lookInLabel" << "Voir dans :";
        QTest::newRow("file dialog: cancel") << "Cancel" << "Annuler";
        QTest::newRow("run's end") << "fin" << "13/12/2026 15:04:29 - Terminé.";
        QTest::newRow("article's price") << "prix" << "39,95€";
        QTest::newRow("amount editor") << "editeur" << "39,95";
        QTest::newRow("a new widget's locale") << "locale" << "fr_FR";
    }

    void francais()
    {
        QFETCH(QString, quoi);
        QFETCH(QString, texte);
        QFileDialog dialogue(m_fenetre.get());
        // Qt's own dialog is used rather than the platform's, so its widgets can be found by name.
        dialogue.setOption(QFileDialog::DontUseNativeDialog);
        auto* boutons = dialogue.findChild<QDialogButtonBox*>();
        TEditeurMontant editeur;
        editeur.setValue(39.95);
        // Each entry is a lambda, so only the current row's text is computed. The end text comes
        // from a fixed date and time. The price must read 39,95€, with a decimal comma and no
        // space before the euro sign. A new widget must report fr_FR, although init set an English
        // default before the window was built.
        const QHash<QString, std::function<QString()>> textes{
            {"lookInLabel", [&] { return dialogue.findChild<QLabel*>(quoi)->text(); }},
            {"Cancel", [&] { return boutons->button(QDialogButtonBox::Cancel)->text(); }},
            {"fin", [] { return Traitement::texteFin(QDateTime(QDate(2026, 12, 13), QTime(15, 4, 29))); }},
            {"prix", [] { return montants_affiches::euro(fb::Decimal{3995, -2}); }},
            {"editeur", [&] { return editeur.text(); }},
            {"locale", [] { return QWidget().locale().name(); }},
        };
#ifdef Q_OS_WIN
        // On Windows, the file dialog rows are skipped when translate returns the English source
        // text unchanged.
        if (QStringList{"lookInLabel", "Cancel"}.contains(quoi)
            && QCoreApplication::translate("QFileDialog", "Look in:") == QLatin1String("Look in:"))
            QSKIP("no qtbase_fr.qm in a translations folder beside the test program");
#endif
        // Qt's French texts put a no-break space before a colon from 6.8 on (Debian 13), a
        // plain one before.
        QCOMPARE(textes.value(quoi)().replace(QChar(0x00A0), u' '), texte);
    }

    void version_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("texte");
        // Both French locales expect a leading space before the number.
        QTest::newRow("French, France") << QLocale(QLocale::French, QLocale::France) << " 1.1.1.45";
#ifdef Q_OS_WIN
        // The resource's block is looked up by the whole language identifier (0C0C, not 040C).
        QTest::newRow("French, Canada") << QLocale(QLocale::French, QLocale::Canada) << "1.1.1.45";
#else
        QTest::newRow("French, Canada") << QLocale(QLocale::French, QLocale::Canada) << " 1.1.1.45";
#endif
        // The other locales, C included, expect the bare number.
        QTest::newRow("English, US") << QLocale(QLocale::English, QLocale::UnitedStates) << "1.1.1.45";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "1.1.1.45";
        QTest::newRow("C") << QLocale::c() << "1.1.1.45";
    }

    void version()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, texte);
        QCOMPARE(LireVersion(locale), texte);
    }

    void libelleVersion()
    {
        // The label shows the version for the system locale. On the options page, its text must be
        // pure blue.
        QCOMPARE(trouver<QLabel>(*m_fenetre, "lblVersion")->text(), LireVersion(QLocale::system()));
        m_fenetre->activerPage(TfrmMain::PageOption);
        QTRY_VERIFY(trouver<QLabel>(*m_fenetre, "lblVersion")->isVisible());
        QCOMPARE(trouver<QLabel>(*m_fenetre, "lblVersion")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
};

QTEST_MAIN(TestFenetre)
#include "tst_fenetre.moc"
