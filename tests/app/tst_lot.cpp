// Jobs opened into the window, offscreen on the club test database: each refusal is one box
// naming the file, the line, the key and the value, and leaves the pages as they were.
#include "common/Controles.h"
#include "common/SessionEssai.h"
#include "app/widgets/ActionsLot.h"
#include "app/widgets/TfrmMain.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "batch/EcritureLot.h"
#include "common/RecordingOperator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

// Each data row writes a job file (or none), opens it through the job actions, and checks that it
// produced exactly one error box, containing the expected texts and the file's path, and that the
// pages are unchanged.
class TestLot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Stops the database client once every row has run.
    void cleanupTestCase() { fb::Client::arreter(); }
    void refus_data();
    void refus();
};

void TestLot::refus_data()
{
    QTest::addColumn<QByteArray>("job");      // null: no such file
    QTest::addColumn<QStringList>("sql");     // run on the database first
    QTest::addColumn<QStringList>("textes");  // in the box
    // A key the Options section does not know; the box quotes its value as « 1 ».
    QTest::newRow("unknown key") << QByteArray("[Options]\ncbMessage=1\n") << QStringList{}
                                 << QStringList{"ligne 2", "cbMessage", "« 1 »"};
    // February has no 30th, so the date cannot be read.
    QTest::newRow("date that does not parse") << QByteArray("[Options]\ncbIncPrel=1\nedtDateInc=2026-02-30\n")
                                              << QStringList{} << QStringList{"ligne 3", "edtDateInc", "2026-02-30"};
    // A source choice that hides the box; the message names both lines.
    QTest::newRow("box hidden by its source") << QByteArray("[Selection]\nrgSource=2\n[Options]\ncbAnnulation=1\n")
                                              << QStringList{} << QStringList{"cbAnnulation=1", "rgSource=2"};
    // A null array writes no file, so the chosen path does not exist.
    QTest::newRow("no such file") << QByteArray() << QStringList{} << QStringList{"n'existe pas"};
    // Refused while applied: the previous pages are put back.
    QTest::newRow("date before its minimum") << QByteArray("[Options]\ncbCreate=1\nedtDateEch=2000-01-01\n")
                                             << QStringList{}
                                             << QStringList{"ligne 3", "edtDateEch=2000-01-01", "restées comme avant"};
    QTest::newRow("box that cannot be ticked") << QByteArray("[Options]\n\ncbCreate=1\ncbModifMontant=1\n")
                                               << QStringList{"UPDATE MODE_PAIEMENT SET MOD_NE_PAS_UTILISER = -1"}
                                               << QStringList{"ligne 3", "cbCreate=1", "restées comme avant"};
}

void TestLot::refus()
{
    QFETCH(QByteArray, job);
    QFETCH(QStringList, sql);
    QFETCH(QStringList, textes);
    // Each row builds its own session and window, so one row's SQL and pages do not carry into the
    // next.
    SessionEssai e;
    e.executer(sql);
    RecordingOperator op;
    TfrmMain f;
    // Timer1 is stopped because the session is already connected.
    trouver<QTimer>(f, "Timer1")->stop();
    f.installerPagesLot(e.session, op);
    ControleurSelection& selection = *trouver<ControleurSelection>(f);
    ControleurOptions& options = *trouver<ControleurOptions>(f);
    // A known state that differs from what each job asks for: postponement ticked at its minimum
    // date, memo "avant", message type 0. The last check relies on cbIncPrel still being ticked.
    selection.etatDemarrage();
    options.setCoche(CaseOption::cbIncPrel, true);
    options.setDate("edtDateInc", options.dateMinimum("edtDateInc"));
    options.setTexte("Memo1", "avant");
    options.setTypeMessage(0);
    // Writes the current pages as job text, so comparing the text before and after covers every
    // field at once.
    const auto pages = [&] { return ecriture_lot::texteLot(ecriture_lot::pagesEnLot(selection, options, {}), {}); };
    const QString avant = pages();

    const QString chemin = e.dossier.filePath("job.ini");
    QFile fichier(chemin);
    // A null job leaves no file; otherwise the file must be written whole.
    QVERIFY(job.isNull() || (fichier.open(QIODevice::WriteOnly) && fichier.write(job) == job.size()));
    fichier.close();
    auto* actions = f.findChild<ActionsLot*>();
    QVERIFY(actions);
    QCOMPARE(actions->actOuvrirLot()->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    // The chooser is replaced so that the action opens the file written above without any dialog.
    actions->choisirOuverture = [&](const QString&) { return chemin; };
    actions->actOuvrirLot()->trigger();

    const QStringList boites = op.textes("erreur");
    // Exactly one box per refusal.
    QCOMPARE(boites.size(), 1);
    // The file's path, with native separators, must appear in the box along with the row's texts.
    for (const QString& t : textes + QStringList{QDir::toNativeSeparators(chemin)})
        QVERIFY2(boites[0].contains(t), qPrintable(boites[0]));
    QCOMPARE(pages(), avant);
    QVERIFY(options.coche(CaseOption::cbIncPrel) && !options.coche(CaseOption::cbCreate));
}

QTEST_MAIN(TestLot)
#include "tst_lot.moc"
