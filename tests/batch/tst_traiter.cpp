// "Traiter" in the window, offscreen, on the club test database: a real run from the click to
// the summary with its details, and the button usable again after every ending.
#include "common/SessionEssai.h"
#include "kit/widgets/LabelBouton.h"
#include "app/widgets/OperateurFenetre.h"
#include "app/widgets/TfrmMain.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "batch/Traitement.h"
#include "common/RecordingOperator.h"
#include "db/OccupationCentre.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestTraiter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The engine is shut down before the process exits (it may crash there otherwise).
    void cleanupTestCase() { fb::Client::arreter(); }
    // Simulation, real run and refused clean-up go through one window, one session and one op in
    // that order, so each step's checks depend on what the earlier clicks left behind.
    void runDepuisLaFenetre();
    // Needs no database: only the box that OperateurFenetre::resume shows is checked.
    void detailsDuResume();
    // Both cases need a second connection on the same database, standing for the other
    // workstation.
    void autreTraitementEtAttente();
};

void TestTraiter::runDepuisLaFenetre()
{
    // e.session feeds the batch pages, and e.dossier receives the report and journal folders of
    // every run below.
    SessionEssai e;
    // op records each message by kind (textes), the details, the status lines and the raw
    // messages, so the checks read op instead of any box.
    RecordingOperator op;
    TfrmMain frmMain;
    // Timer1 is stopped before the window is shown, so none of its timeouts run during the test.
    frmMain.Timer1()->stop();
    // Every message of the runs below goes to op because it is the operator given here.
    frmMain.installerPagesLot(e.session, op);
    frmMain.traitement()->setDossierCompteRendu(e.dossier.filePath(QStringLiteral("journaux")));
    frmMain.traitement()->setDossierJournal(e.dossier.filePath(QStringLiteral("annulation")));
    // The selection is put in its start state before the window is shown; the NbClients read later
    // comes from this state.
    frmMain.controleurSelection()->etatDemarrage();
    frmMain.show();

    // Found by object name; the QVERIFY ends the test before the click if there is no such box.
    QCheckBox* cbMsg = frmMain.findChild<QCheckBox*>(QStringLiteral("cbMsg"));
    QVERIFY(cbMsg);
    // The option box is clicked while its page is the active one, and its controller is asked
    // whether the click reached it.
    frmMain.activerPage(TfrmMain::PageOption);
    cbMsg->click();
    QVERIFY(frmMain.controleurOptions()->coche(CaseOption::cbMsg));
    frmMain.activerPage(TfrmMain::PageGo);
    // Kept to check the count in the real run's summary and that the simulation left the selection
    // as it was.
    const qint32 clients = frmMain.controleurSelection()->NbClients;

    // "Simuler" first: the summary says so, the run page stays, nothing is kept.
    QSignalSpy fin(&frmMain, &TfrmMain::traitementTermine);
    // fin.wait returns true once traitementTermine has been emitted, or false after 60 s.
    QTest::mouseClick(frmMain.btnSimuler(), Qt::LeftButton);
    QVERIFY(fin.wait(60000));
    // value(0) is used instead of at(0), so an empty list fails the check instead of aborting the
    // test.
    QVERIFY(op.textes(QStringLiteral("information")).value(0).startsWith(Traitement::kBanniereSimulation));
    QCOMPARE(op.details.size(), 1);
    QCOMPARE(frmMain.pageActive(), int(TfrmMain::PageGo));
    // No CLIENTS_MESSAGE row may exist after the simulation, since it keeps nothing.
    QCOMPARE(e.entier(QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE")), 0);
    QCOMPARE(frmMain.controleurSelection()->NbClients, clients);
    QVERIFY(frmMain.btnSimuler()->isEnabled());
    // Cleared so that the real run's texts are checked on their own.
    op.messages.clear();

    // The same button is clicked for the real run and again for the refused clean-up.
    TLabelBouton* traiter = frmMain.btnTraiter();
    QTest::mouseClick(traiter, Qt::LeftButton);
    QVERIFY(fin.wait(60000));
    // The client count comes from the selection's start state. With NbClients 3 the text reads
    // "Opérations terminées,\n\r3 clients traités,\n\r0 erreurs.".
    QCOMPARE(op.textes(QStringLiteral("information")),
             QStringList{QStringLiteral("Opérations terminées,\n\r%1 clients traités,\n\r0 erreurs.").arg(clients)});
    // The number of adds is the table's row count read after the run, so every CLIENTS_MESSAGE row
    // must come from this run.
    QCOMPARE(op.details,
             QStringList{QStringLiteral("mSQL2 CLIENTS_MESSAGE : %1 ajout(s), 0 modification(s), 0 suppression(s)")
                             .arg(e.entier(QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE")))});
    // After a real run that succeeds, the window goes back to the options page; the simulation
    // left it on the run page.
    QCOMPARE(frmMain.pageActive(), int(TfrmMain::PageOption));
    QVERIFY(traiter->isEnabled());
    QVERIFY(op.statuts.last().endsWith(QStringLiteral(" - Terminé.")));

    // The clean-up refused: the error is shown, the run page stays, "Traiter" works again.
    e.executer({QStringLiteral("CREATE EXCEPTION E_VERROU 'verrou'"),
                QStringLiteral("CREATE TRIGGER T_VERROU FOR T_CLIENTS_PRESENTS BEFORE DELETE AS BEGIN EXCEPTION E_VERROU; END")});
    op.messages.clear();
    // The page is set back to PageGo because the last run moved it, so the check after the failure
    // shows the window stayed there.
    frmMain.activerPage(TfrmMain::PageGo);
    QTest::mouseClick(traiter, Qt::LeftButton);
    QVERIFY(fin.wait(60000));
    // Exactly one error text and no summary are recorded for the refused run.
    QCOMPARE(op.textes(QStringLiteral("erreur")).size(), 1);
    QVERIFY(op.textes(QStringLiteral("information")).isEmpty());
    QCOMPARE(frmMain.pageActive(), int(TfrmMain::PageGo));
    QVERIFY(traiter->isEnabled());
}

// The window's summary box carries the change counts in its details part.
void TestTraiter::detailsDuResume()
{
    QWidget fenetre;
    // The plain widget is the parent and no status label is given; only the summary box is used.
    OperateurFenetre operateur(&fenetre, nullptr);
    QString texte;
    QString details;
    // A zero-delay single shot fires only once an event loop runs. Here that is the loop of the
    // box resume shows, so the lambda reads that box and closes it with Ok.
    QTimer::singleShot(0, [&] {
        if (auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texte = boite->text();
            details = boite->detailedText();
            boite->done(QMessageBox::Ok);
        }
    });
    // Second guard: after 5 s it closes whatever modal widget is open, so a box the single shot
    // missed cannot block the test.
    QTimer garde;
    garde.callOnTimeout([] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    garde.start(5000);   // never hang on a box that was not found
    // The details are passed as a list and expected joined by '\n': {"mSQL2 A : 1", "mSQL3 B : 2"}
    // gives "mSQL2 A : 1\nmSQL3 B : 2".
    operateur.resume(QStringLiteral("Opérations terminées,"), {QStringLiteral("mSQL2 A : 1"), QStringLiteral("mSQL3 B : 2")});
    QCOMPARE(texte, QStringLiteral("Opérations terminées,"));
    QCOMPARE(details, QStringLiteral("mSQL2 A : 1\nmSQL3 B : 2"));
}

// Another workstation holds the centre: the refusal comes in an error box over the window. Then
// it holds a row of the centre's work-table tag: the status line says the wait until it is free.
void TestTraiter::autreTraitementEtAttente()
{
    SessionEssai e;
    TfrmMain frmMain;
    frmMain.Timer1()->stop();
    // A real OperateurFenetre with Label5 as its status label, so refusals show as boxes and the
    // waits show on Label5.
    OperateurFenetre op(&frmMain, frmMain.Label5());
    frmMain.installerPagesLot(e.session, op);
    frmMain.traitement()->setDossierCompteRendu(e.dossier.filePath(QStringLiteral("journaux")));
    frmMain.traitement()->setDossierJournal(e.dossier.filePath(QStringLiteral("annulation")));
    frmMain.controleurSelection()->etatDemarrage();
    frmMain.show();
    frmMain.activerPage(TfrmMain::PageOption);
    frmMain.findChild<QCheckBox*>(QStringLiteral("cbMsg"))->click();
    frmMain.activerPage(TfrmMain::PageGo);
    QStringList boites;
    QTimer fermeture;
    // Every 50 ms the timer records the text of any open message box and closes it. It runs
    // through both runs, so boxes fills up to one and then two entries.
    fermeture.callOnTimeout([&boites] {
        if (auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boites << boite->text();
            boite->done(QMessageBox::Ok);
        }
    });
    fermeture.start(50);
    QSignalSpy fin(&frmMain, &TfrmMain::traitementTermine);

    // Second connection on the same database file.
    fb::Database autre;
    e.base.ouvrir(autre);
    {
        // occupation lives only in this block; the second run starts after it is gone.
        OccupationCentre occupation(autre);
        QVERIFY(!occupation.reserver(1001, false));
        QTest::mouseClick(frmMain.btnTraiter(), Qt::LeftButton);
        QVERIFY(fin.wait(30000));
        // QTRY_COMPARE keeps polling, since the box may be closed by the 50 ms timer after fin is
        // already set.
        QTRY_COMPARE(boites.size(), 1);
        QVERIFY2(boites.at(0).startsWith(QStringLiteral("Un autre traitement du centre 1001 est en cours depuis ")),
                 qPrintable(boites.at(0)));
        QVERIFY(frmMain.btnTraiter()->isEnabled());
    }
    // The row is inserted and committed through the session, so the other connection can then
    // update it.
    e.executer({QStringLiteral("INSERT INTO T_CLIENTS_PRESENTS (TCPR_ID, TCPR_IDCLI, TCPR_IDCTR, TCPR_NOM_PRENOM) "
                               "VALUES (NEXT VALUE FOR IDTEMPORAIRE, 1, 10010, '')")});
    // This transaction stays open, so the row it updates stays held by the other connection until
    // the rollback.
    fb::Transaction tenue(autre);
    tenue.start();
    tenue.executeImmediate(QStringLiteral("UPDATE T_CLIENTS_PRESENTS SET TCPR_NOM_PRENOM = 'tenue' WHERE TCPR_IDCTR = 10010"));
    QTest::mouseClick(frmMain.btnTraiter(), Qt::LeftButton);
    // The wait message must appear on Label5 within 10 s while the row is held.
    QTRY_VERIFY_WITH_TIMEOUT(frmMain.Label5()->text().startsWith(
                                 QStringLiteral("En attente d'un enregistrement verrouillé par un autre utilisateur... (depuis ")),
                             10000);
    // The rollback frees the row, so the run can finish; the second box recorded must then be its
    // summary.
    tenue.rollback();
    QVERIFY(fin.wait(30000));
    QTRY_COMPARE(boites.size(), 2);
    QVERIFY2(boites.at(1).startsWith(QStringLiteral("Opérations terminées,")), qPrintable(boites.at(1)));
    autre.close();
}

// QTEST_MAIN creates a QApplication, which the window and the message boxes need.
QTEST_MAIN(TestTraiter)
#include "tst_traiter.moc"
