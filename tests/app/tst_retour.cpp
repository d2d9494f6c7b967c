// Undoing a run from the window, offscreen on the club test database: a real run, then
// "Défaire le dernier traitement" or the menu's journal, answered yes or no, with or without a
// row changed in between; the rows the run touched are compared whole.
#include "common/Controles.h"
#include "common/FenetreLot.h"
#include "common/EnvironnementIsole.h"
#include "common/SessionEssai.h"
#include "app/widgets/TfrmMain.h"
#include "journal/Retour.h"
#include "journal/ControleurRetour.h"
#include "journal/FichierJournal.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "common/RecordingOperator.h"
#include "db/OccupationCentre.h"
#include "kit/widgets/LabelBouton.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Every column of every row of the tables the run changes.
QStringList Lignes(SessionEssai& e)
{
    // Snapshot of the three tables, each row as "table|col|col…", ordered by the first column so
    // two snapshots compare line by line.
    QStringList r;
    // A single transaction reads all three tables and is committed at the end.
    fb::Transaction tr(e.session.dbZelto());
    tr.start();
    for (const QString t : {"ECHEANCIER", "CLIENTS_ACTIVITE", "CLIENTS_MESSAGE"}) {
        fb::Query q(e.session.dbZelto(), tr);
        q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t));
        for (q.execute(); !q.eof(); q.next()) {
            QStringList c{t};
            for (int i = 0; i < q.columnCount(); ++i)
                c << q.value(i).toString();
            r << c.join(QLatin1Char('|'));
        }
        // Each query is closed before the next table's query is built.
        q.close();
    }
    tr.commit();
    return r;
}

// Records, with each box, what the run page offers behind it.
struct OperateurTemoin : RecordingOperator
{
    // Set by the test before any box can be shown.
    TfrmMain* f = nullptr;
    QStringList pages;
    // Records what the page offers after the base class has recorded the box; the comma runs both
    // calls.
    void resume(const QString& t, const QStringList& d) override { RecordingOperator::resume(t, d), noter(); }
    void erreur(const QString& t) override { RecordingOperator::erreur(t), noter(); }
    // Builds one line per box: each button is "oui" only when it is both visible and enabled.
    void noter()
    {
        const auto oui = [](QWidget* w) { return QString(w->isVisible() && w->isEnabled() ? "oui" : "non"); };
        pages << QStringLiteral("Annuler %1, Traiter %2, Simuler %3").arg(oui(trouver<TLabelBouton>(*f, "btnAnnuler")), oui(trouver<TLabelBouton>(*f, "btnTraiter")), oui(trouver<TLabelBouton>(*f, "btnSimuler")));
    }
};

} // namespace

// Each row makes a real run, optionally changes a message or holds the centre from another
// connection, then asks for the undo by button or menu and compares the tables whole with their
// state before or after the run.
class TestDefaire : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;

private Q_SLOTS:
    void initTestCase() { IsolerEnvironnement(m_dossier); }
    void cleanupTestCase() { fb::Client::arreter(); }

    void defaire_data()
    {
        QTest::addColumn<QString>("voie");   // "bouton", "menu", or "menu" on a file that is no journal
        QTest::addColumn<bool>("oui");
        QTest::addColumn<bool>("conflit");   // a message changed by another transaction first
        QTest::addColumn<bool>("occupe");    // another workstation runs the centre
        QTest::newRow("button, yes") << "bouton" << true << false << false;
        QTest::newRow("button, no") << "bouton" << false << false << false;
        // The undo must be refused and the changed row's key named.
        QTest::newRow("row changed since") << "bouton" << true << true << false;
        // The undo must be refused with the centre-busy message.
        QTest::newRow("centre held elsewhere") << "bouton" << true << false << true;
        QTest::newRow("menu, yes") << "menu" << true << false << false;
        QTest::newRow("menu, not a journal") << "autre" << true << false << false;
    }

    void defaire()
    {
        QFETCH(QString, voie);
        QFETCH(bool, oui);
        QFETCH(bool, conflit);
        QFETCH(bool, occupe);
        SessionEssai e;
        OperateurTemoin op;
        TfrmMain f;
        op.f = &f;
        PreparerPagesLot(f, e.session, op);
        ControleurOptions& o = *trouver<ControleurOptions>(f);
        o.setCoche(CaseOption::cbIncPrel, true);
        o.setCoche(CaseOption::cbMsg, true);
        o.setTexte(QStringLiteral("Memo1"), QStringLiteral("Bonjour"));
        f.show();
        f.activerPage(TfrmMain::PageGo);
        // No undo is offered before any run.
        QVERIFY(!trouver<TLabelBouton>(f, "btnDefaire")->isEnabled());
        // Snapshot taken before the run; a successful undo must bring the tables back to exactly
        // this.
        const QStringList avant = Lignes(e);

        QSignalSpy fin(&f, &TfrmMain::traitementTermine);
        QTest::mouseClick(trouver<TLabelBouton>(f, "btnTraiter"), Qt::LeftButton);
        QVERIFY(fin.wait(60000));
        // The summary comes once the run has ended, over a page that shows it.
        const QString libre = QStringLiteral("Annuler non, Traiter oui, Simuler oui");
        // The only box during the run is its summary, shown while Annuler is hidden and Traiter
        // and Simuler are offered.
        QCOMPARE(op.pages, QStringList{libre});
        const QString journal = trouver<ControleurRetour>(f)->dernier();
        // Number of rows the journal records; it must be positive and also shows in the question
        // and in the summary.
        const qint64 lignes = Retour::lire(journal).lignes;
        QVERIFY2(lignes > 0 && trouver<TLabelBouton>(f, "btnDefaire")->isEnabled(), qPrintable(journal));
        // Smallest message id, changed in the conflict row and expected in its refusal.
        const QString cle = QString::number(e.entier(QStringLiteral("SELECT MIN(CMG_ID) FROM CLIENTS_MESSAGE")));
        if (conflit)
            e.executer({QStringLiteral("UPDATE CLIENTS_MESSAGE SET CMG_MESSAGE = 'autre' WHERE CMG_ID = ") + cle});
        const QStringList apres = Lignes(e);
        // The run must have changed something, or comparing with "avant" would prove nothing.
        QVERIFY(apres != avant);
        fb::Database autre;
        // Declared after its connection and lives to the end of the test, so any hold on centre
        // 1001 lasts through the undo.
        OccupationCentre occupation(autre);
        if (occupe) {
            e.base.ouvrir(autre);
            QVERIFY(!occupation.reserver(1001, false));
        }

        op.messages.clear();
        op.reponseQuestion = oui;
        // Shows the run page again before asking for the undo.
        f.activerPage(TfrmMain::PageGo);
        QString choisi = journal;
        // Valid SQL that is not a journal, offered to the menu's chooser.
        if (voie == QLatin1String("autre")) {
            choisi = e.dossier.filePath(QStringLiteral("autre.sql"));
            QFile fichier(choisi);
            QVERIFY(fichier.open(QIODevice::WriteOnly) && fichier.write("SELECT 1 FROM RDB$DATABASE;\n") > 0);
        }
        QString dossier;
        // The chooser records the folder it is offered and answers the chosen file.
        trouver<PageTraitement>(f)->choisirJournal = [&](const QString& d) {
            dossier = d;
            return choisi;
        };
        if (voie == QLatin1String("bouton"))
            QTest::mouseClick(trouver<TLabelBouton>(f, "btnDefaire"), Qt::LeftButton);
        else
            f.findChild<QAction*>(QStringLiteral("actDefaire"))->trigger();
        if (voie != QLatin1String("bouton"))
            QCOMPARE(dossier, fichier_journal::dossier());
        if (voie == QLatin1String("autre")) {
            QCOMPARE(op.messages.size(), 1);
            QVERIFY2(op.textes("erreur").value(0).contains(QDir::toNativeSeparators(choisi)), qPrintable(op.messages.value(0).texte));
        } else {
            // The question is built from the journal's moment and row count.
            QCOMPARE(op.textes("question"), QStringList{ControleurRetour::texteQuestion(Retour::lire(journal).moment, lignes)});
        }
        // The undo happens only on yes, with no conflict, no busy centre and a real journal; e.g.
        // "row changed since" gives false, so the tables must stay as "apres".
        const bool defait = oui && !conflit && !occupe && voie != QLatin1String("autre");
        op.pages.clear();
        // Only these cases start an undo, which ends with traitementTermine; the page must be free
        // again when its box shows.
        if (oui && voie != QLatin1String("autre")) {
            QVERIFY(fin.wait(60000));
            QCOMPARE(op.pages, QStringList{libre});   // the undo's summary, or its refusal
        }
        QCOMPARE(Lignes(e), defait ? avant : apres);
        // The button stays offered only while the run is not undone; the menu entry stays enabled
        // either way.
        QCOMPARE(trouver<TLabelBouton>(f, "btnDefaire")->isEnabled(), !defait);
        QVERIFY(f.findChild<QAction*>(QStringLiteral("actDefaire"))->isEnabled());
        if (defait) {
            const QString resume = op.textes("information").value(0);
            QVERIFY2(resume.endsWith(QStringLiteral("Annulation terminée : %1 ligne(s) rétablie(s).").arg(lignes)),
                     qPrintable(resume));
            QVERIFY(op.textes("erreur").isEmpty());
        }
        if (occupe)
            QVERIFY(op.textes("erreur").value(0).startsWith(QStringLiteral("Un autre traitement du centre 1001 est en cours")));
        if (conflit) {
            const QString refus = op.textes("erreur").value(0);
            // The refusal names the table and the key of the changed row.
            QVERIFY2(refus.contains(QStringLiteral("CLIENTS_MESSAGE ")) && refus.contains(cle), qPrintable(refus));
            QVERIFY(op.textes("information").isEmpty());
        }
    }
};

QTEST_MAIN(TestDefaire)
#include "tst_retour.moc"
