// The window as an operator uses it, offscreen: every kind of box over the real window closed
// by hand leaves the program running with no box of its own, and Tab walks each page in
// reading order, the job menu opening from it.
#include "common/Controles.h"
#include "common/FenetreLot.h"
#include "common/EnvironnementIsole.h"
#include "common/RecordingOperator.h"
#include "common/SessionEssai.h"
#include "app/widgets/ActionsLot.h"
#include "app/widgets/Lancement.h"
#include "app/widgets/OperateurFenetre.h"
#include "app/widgets/TfrmMain.h"
#include "batch/ControleurSelection.h"
#include "kit/widgets/LabelBouton.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace {

// The control a focused inner part belongs to (the text field of a date editor, of a list).
QString NomControle(QWidget* w)
{
    while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

} // namespace

class TestOperateur : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;

private Q_SLOTS:
    void initTestCase() { IsolerEnvironnement(m_dossier); }
    void cleanupTestCase() { fb::Client::arreter(); }

    void boites_data()
    {
        QTest::addColumn<QString>("boite");
        QTest::addColumn<QString>("geste");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("reponse");   // the question's answer, the chooser's file
        QTest::newRow("message, Enter") << "information" << "Entrée" << "Information" << "";
        QTest::newRow("warning, Esc") << "avertissement" << "Échap" << "Avertissement" << "";
        QTest::newRow("question, &Non") << "question" << "Alt+N" << "Confirmation" << "non";
        QTest::newRow("question, close box") << "question" << "fermeture" << "Confirmation" << "non";
        QTest::newRow("connection error, Enter") << "messageErreur" << "Entrée" << "Erreur" << "";
        QTest::newRow("error, close box") << "erreur" << "fermeture" << "Erreur" << "";
        QTest::newRow("summary with details, close box") << "resume" << "fermeture" << "Information" << "";
        QTest::newRow("file chooser, Esc") << "fichier" << "Échap" << "Ouvrir un lot" << "";
        QTest::newRow("file chooser, typed path") << "fichier" << "chemin" << "Ouvrir un lot" << "lot.ini";
    }

    void boites()
    {
        QFETCH(QString, boite);
        QFETCH(QString, geste);
        QFETCH(QString, titre);
        QFETCH(QString, reponse);
        const QString fichier = m_dossier.filePath(QStringLiteral("lot.ini"));
        QFile(fichier).open(QIODevice::WriteOnly);
        FenetreProgramme programme;
        TfrmMain& f = programme.frmMain();
        trouver<QTimer>(f, "Timer1")->stop();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        OperateurFenetre& op = programme.operateur();
        auto* lot = f.findChild<ActionsLot*>();
        QVERIFY(lot);

        QString titreVu, obtenu;
        QStringList fenetres;
        QTimer::singleShot(0, &f, [&] {
            // Posted before the box opens, run by the box's own loop once it shows.
            QTimer::singleShot(0, &f, [&] {
                QWidget* b = QApplication::activeModalWidget();
                titreVu = b ? b->windowTitle() : QString();
                // Keys come through the box's window, as the keyboard's do, once it is active.
                if (!b || (b->activateWindow(), !QTest::qWaitForWindowActive(b)))
                    return;
                QWindow* w = b->windowHandle();
                auto* nom = b->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (geste == QLatin1String("fermeture"))
                    b->close();
                else if (geste.startsWith(QLatin1String("Alt+")))
                    QTest::keyClick(w, geste.back().toLatin1(), Qt::AltModifier);
                else if (nom && geste == QLatin1String("chemin")) {
                    // Pasted rather than typed: the completion list would take the first Enter.
                    nom->setText(fichier);
                    QTest::keyClick(w, Qt::Key_Return);
                } else
                    QTest::keyClick(w, geste == QStringLiteral("Échap") ? Qt::Key_Escape : Qt::Key_Return);
            });
            const QHash<QString, std::function<QString()>> montrer{
                {"information", [&] { return op.information("Une information."), QString(); }},
                {"avertissement", [&] { return op.avertissement("Un avertissement."), QString(); }},
                {"question", [&] { return QString(op.question("Continuer ?") ? "oui" : "non"); }},
                {"messageErreur", [&] { return op.messageErreur("Impossible de se connecter."), QString(); }},
                {"erreur", [&] { return op.erreur("Une erreur."), QString(); }},
                {"resume", [&] { return op.resume("Opérations terminées.", {"mSQL2 CLIENTS_MESSAGE : 1 ajout(s)"}), QString(); }},
                {"fichier", [&] { return QFileInfo(lot->choisirOuverture(QString())).fileName(); }}};
            obtenu = montrer.value(boite)();
            // Posted after what the close itself posted: a request to quit, or a box of its own
            // (closed here, so that the loop ends), comes first.
            QTimer::singleShot(0, &f, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w != &f) {
                        fenetres << w->windowTitle();
                        w->close();
                    }
                QCoreApplication::exit(42);
            });
        });
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });   // never hang
        QCOMPARE(QApplication::exec(), 42);
        QCOMPARE(titreVu, titre);
        QCOMPARE(obtenu, reponse);
        QCOMPARE(fenetres, QStringList());
        QVERIFY(f.isVisible());
    }

    // Every control the keyboard reaches, on every page, shown or not, has a name of its own for
    // a screen reader: not empty, and not its value (a list named by its current item).
    void nomsAccessibles()
    {
        SessionEssai e;
        RecordingOperator op;
        TfrmMain f;
        trouver<QTimer>(f, "Timer1")->stop();
        f.installerPagesLot(e.session, op);
        f.installerPageDoublons(e.session, op);
        trouver<ControleurSelection>(f)->etatDemarrage();
        for (const char* coche : {"cbMsg", "cbCreate", "cbAnnulation", "cbModifMontant", "cbSolde"})
            f.findChild<QAbstractButton*>(QLatin1String(coche))->click();
        QStringList sansNom;
        for (QWidget* w : f.findChildren<QWidget*>()) {
            // The inner text field of a date editor or a list is the control itself; a list's
            // popup is not in the window.
            if (!(w->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())
                || qobject_cast<QComboBox*>(w->parentWidget()) || w->window() != &f)
                continue;
            // Linux's screen readers take a list's name from its label (Qt gives them its
            // current item as name): the name set on the control is what the others read.
            QString nom = w->accessibleName();
            if (nom.isEmpty())
                nom = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
            const auto* liste = qobject_cast<QComboBox*>(w);
            const auto* editeur = qobject_cast<QAbstractSpinBox*>(w);
            const QString valeur = liste ? liste->currentText() : editeur ? editeur->text() : QString();
            if (nom.trimmed().isEmpty() || nom == valeur)
                sansNom << w->objectName() + QStringLiteral(" \"") + nom + QStringLiteral("\"");
        }
        QVERIFY2(sansNom.isEmpty(), qPrintable(sansNom.join(u'\n')));
        auto* modes = f.findChild<QComboBox*>(QStringLiteral("cbModes"));
        QVERIFY(modes->count() > 0);
        // Its label names it through the relation screen readers follow.
        const auto relations = QAccessible::queryAccessibleInterface(modes)->relations(QAccessible::Label);
        QVERIFY(!relations.isEmpty() && relations.constFirst().first->text(QAccessible::Name) == "Mode de paiement");
    }

    // Tab from the job menu through the page shown and "Quitter", back to the job menu.
    void ordreTabulation_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("coche");   // a box ticked first
        QTest::addColumn<QStringList>("ordre");
        QTest::newRow("selection, CSV file") << 0 << "" << QStringList{"btnLot", "rgSource_0", "JvFilenameEdit1_texte",
            "JvFilenameEdit1_parcourir", "cbxMultiCentre", "btnDoublons", "Label6", "btnOK"};
        // An operation's values are stops once it is ticked; Tab leaves the message fields.
        QTest::newRow("options, postponement ticked")
            << 1 << "cbIncPrel"
            << QStringList{"btnLot", "cbMsg", "Memo1", "cbIncPrel", "edtDateInc", "edtDate2Inc", "cbCreate",
                           "cbAnnulation", "cbModifMontant", "cbModifMontant2", "cbSolde", "JvArrowButton1",
                           "Label8", "Label7", "btnOK"};
        QTest::newRow("run") << 2 << "" << QStringList{"btnLot", "btnSauvegarder", "btnTraiter", "btnSimuler", "Label9", "btnOK"};
        QTest::newRow("overlaps") << 3 << "" << QStringList{"btnLot", "DBGridColor1", "Label14", "btnOK"};
    }

    void ordreTabulation()
    {
        QFETCH(int, page);
        QFETCH(QString, coche);
        QFETCH(QStringList, ordre);
        SessionEssai e;
        RecordingOperator op;
        TfrmMain f;
        PreparerPagesLot(f, e.session, op);
        trouver<ControleurSelection>(f)->setSource(0);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.activerPage(page);
        if (!coche.isEmpty())
            f.findChild<QAbstractButton*>(coche)->click();
        // The page opens with the keyboard on its first control.
        QTRY_COMPARE(NomControle(QApplication::focusWidget()), ordre.value(1));
        QStringList parcours{NomControle(QApplication::focusWidget())};
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString nom = NomControle(QApplication::focusWidget());
            if (nom == parcours.constFirst())
                break;
            // A date editor takes Tab from its day to its month and its year.
            if (nom != parcours.constLast())
                parcours << nom;
        }
        parcours.prepend(parcours.takeLast());   // from the job menu, as the table reads
        QCOMPARE(parcours, ordre);

        // Enter on the job menu opens it on its first entry; entries, order and shortcuts stay.
        QTest::keyClick(f.findChild<TLabelBouton*>(QStringLiteral("btnLot")), Qt::Key_Return);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu && menu->activeAction() == menu->actions().constFirst());
        QStringList entrees;
        for (QAction* a : menu->actions())
            entrees << (a->isSeparator() ? QStringLiteral("-") : a->text() + u' ' + a->shortcut().toString());
        QCOMPARE(entrees, QStringList({"Enregistrer le lot... Ctrl+S", "Ouvrir un lot... Ctrl+O", "-",
                                       "Défaire un traitement... ", "Historique des traitements… "}));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
    }
};

QTEST_MAIN(TestOperateur)
#include "tst_operateur.moc"
