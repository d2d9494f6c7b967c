// The runs' history in the window, offscreen on the club test database: the model over a folder
// of journals in each state, read lazily and checked by QAbstractItemModelTester; then the
// window opened through the job menu on a real run: its rows, its report, its undo, and the
// same undo refused once done.
#include "common/Controles.h"
#include "common/FenetreLot.h"
#include "common/EnvironnementIsole.h"
#include "common/RecordingOperator.h"
#include "common/SessionEssai.h"
#include "app/widgets/TfrmMain.h"
#include "journal/ControleurRetour.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "kit/widgets/DBGridColor.h"
#include "kit/widgets/LabelBouton.h"
#include "rapport/ContenuRapport.h"
#include "rapport/ModeleHistorique.h"
#include "rapport/ModeleLignesRapport.h"
#include "rapport/widgets/FenetreHistorique.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Fixture for the history tests: initTestCase makes one real run on the test database and keeps
// its journal in m_journal. modele uses that journal as the text of its copied journals, and
// fenetre shows it as the window's single row and undoes it. Qt Test runs the slots in declaration
// order, so modele still sees the run as done ("terminé") before fenetre's undo turns it into
// "défait".
class TestHistorique : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;
    // Session and window live for the whole test case; cleanupTestCase destroys them in reverse
    // order of creation.
    std::unique_ptr<SessionEssai> m_e;
    RecordingOperator m_op;
    std::unique_ptr<TfrmMain> m_f;
    // Path of the journal that initTestCase's run wrote, as ControleurRetour reports it.
    QString m_journal;   // the real run's

    // Display text of the state column, which stays an empty string while the model has no
    // database to judge the journal against.
    QString etatAffiche(const QAbstractItemModel& m, int row)
    {
        return m.index(row, ModeleHistorique::Etat).data().toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Called before the session and window are created, so both are built under the isolated
        // environment.
        IsolerEnvironnement(m_dossier);
        m_e = std::make_unique<SessionEssai>();
        m_f = std::make_unique<TfrmMain>();
        PreparerPagesLot(*m_f, m_e->session, m_op);
        // The run is given a message to write, so its journal lists rows; fenetre requires its
        // report to have at least one row.
        trouver<ControleurOptions>(*m_f)->setCoche(CaseOption::cbMsg, true);
        trouver<ControleurOptions>(*m_f)->setTexte(QStringLiteral("Memo1"), QStringLiteral("Bonjour"));
        m_f->show();
        m_f->activerPage(TfrmMain::PageGo);
        // The spy exists before the click, so the end signal cannot be missed; wait() allows up to
        // 60 s for the run.
        QSignalSpy fin(m_f.get(), &TfrmMain::traitementTermine);
        QTest::mouseClick(trouver<TLabelBouton>(*m_f, "btnTraiter"), Qt::LeftButton);
        QVERIFY(fin.wait(60000));
        // An empty path here would mean the run left no journal, and every later test would read
        // nothing.
        m_journal = trouver<ControleurRetour>(*m_f)->dernier();
        QVERIFY(!m_journal.isEmpty());
    }

    void cleanupTestCase()
    {
        // Window and session are released before fb::Client::arreter() is called.
        m_f.reset();
        m_e.reset();
        fb::Client::arreter();
    }

    void modele_data()
    {
        // "cas" picks how the copied journal is altered; "etat" is the state expected once the
        // model has the database.
        QTest::addColumn<QString>("cas");
        QTest::addColumn<QString>("etat");
        QTest::newRow("a run done") << "copie" << "terminé";
        QTest::newRow("cut halfway") << "coupe" << "illisible";
        QTest::newRow("of another database") << "base" << "autre base";
    }

    void modele()
    {
        QFETCH(QString, cas);
        QFETCH(QString, etat);
        QFile source(m_journal);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray t = source.readAll();
        // Keeps the first half of the bytes, so a 1000-byte journal keeps 500 and ends mid-run; it
        // is expected "illisible" with or without a database.
        if (cas == QLatin1String("coupe"))
            t.truncate(t.size() / 2);
        // Puts another date in the creation header, so the journal no longer matches the test
        // database and is expected as "autre base".
        if (cas == QLatin1String("base"))
            t.replace("-- Base créée le : ", "-- Base créée le : 1999-01-01 ");
        QTemporaryDir dossier;
        // Two identical copies whose names differ only in their timestamp; the later one (200102)
        // must come first in the model.
        for (const char* nom : {"Journal_Brevan_200101-000000.sql", "Journal_Brevan_200102-000000.sql"}) {
            QFile f(dossier.filePath(QLatin1String(nom)));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(t) == t.size());
        }

        // Starts as null so the model's getter returns no database and no state can be judged yet.
        fb::Database* base = nullptr;
        // The lambda captures base by reference, so assigning it later is seen by the same model
        // without rebuilding it: states are worked out when they are read.
        ModeleHistorique m(historique::journaux(dossier.path()), [&] { return base; });
        // Checks the model's consistency on each call and reports any breach as a QtTest failure.
        QAbstractItemModelTester testeur(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(m.rowCount(), 2);
        // Newest first; without the database the journal's own columns are there, the state waits.
        QVERIFY(!m.index(0, ModeleHistorique::Date).data().toString().isEmpty());
        QVERIFY(m.index(0, ModeleHistorique::Journal).data().toString().endsWith(QStringLiteral("200102-000000.sql")));
        // Only the cut journal has a state without a database, since it is unreadable whatever the
        // base; the other two show an empty state.
        QCOMPARE(etatAffiche(m, 0), cas == QLatin1String("coupe") ? etat : QString());
        // From here the same model judges both rows against the test database.
        base = &m_e->session.dbZelto();
        QCOMPARE(etatAffiche(m, 0), etat);
        QCOMPARE(etatAffiche(m, 1), etat);
        QCOMPARE(m.headerData(ModeleHistorique::Etat, Qt::Horizontal).toString(), QStringLiteral("État"));
    }

    void fenetre()
    {
        // Through the job menu, as the operator opens it.
        auto* menu = m_f->findChild<QMenu*>(QStringLiteral("mnuLot"));
        // The action must exist and also be listed in the menu's actions, i.e. reachable by the
        // operator.
        QAction* entree = menu->findChild<QAction*>(QStringLiteral("actHistorique"));
        QVERIFY(entree && menu->actions().contains(entree));
        entree->trigger();
        FenetreHistorique* h = m_f->findChild<FenetreHistorique*>();
        QVERIFY(h && h->isVisible());
        // Only initTestCase's journal is in the isolated journal folder; modele's copies lived in
        // their own temporary folder, which is removed at the end of that test.
        QCOMPARE(h->modele()->rowCount(), 1);
        QCOMPARE(etatAffiche(*h->modele(), 0), QStringLiteral("terminé"));

        // Selecting the run shows its rows as its report lists them.
        h->grilleTraitements()->setCurrentIndex(h->modele()->index(0, 0));
        // The expected rows are read straight from the journal with the same database, apart from
        // the window.
        const ContenuRapport contenu = LireContenuRapport(m_journal, m_e->session.dbZelto());
        QVERIFY(!contenu.lignes.isEmpty());
        // Polled, because the rows of the selected run may arrive after the selection changes.
        QTRY_COMPARE(h->modeleLignes()->rowCount(), int(contenu.lignes.size()));
        QCOMPARE(h->modeleLignes()->index(0, ContenuRapport::Apres).data().toString(), contenu.lignes.at(0).at(ContenuRapport::Apres));

        // "Rapport PDF…": the chooser's file, written whole; a file that exists is refused.
        const QString pdf = m_dossier.filePath(QStringLiteral("rapport.pdf"));
        QString propose;
        // The chooser records the name it proposed and always answers the same path; the comma
        // expression assigns first and then returns pdf.
        h->choisirRapport = [&](const QString& p) { return propose = p, pdf; };
        // The first pass writes the file and expects an information box; the second asks for the
        // same path, which now exists, and expects an error box.
        for (const bool existe : {false, true}) {
            m_op.messages.clear();
            // Focus and Return trigger the button from the keyboard.
            h->btnRapport()->setFocus();
            QTest::keyClick(h->btnRapport(), Qt::Key_Return);
            QVERIFY2(propose.endsWith(QStringLiteral(".pdf")), qPrintable(propose));
            QCOMPARE(m_op.messages.value(0).genre, existe ? QStringLiteral("erreur") : QStringLiteral("information"));
        }
        QFile f(pdf);
        // A written PDF begins with "%PDF-".
        QVERIFY(f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-");

        // "Défaire", asked first; the state follows once the undo has ended. Again: refused.
        QSignalSpy fin(m_f.get(), &TfrmMain::traitementTermine);
        // The first pass undoes the run; the second asks again and is refused. Both passes ask the
        // question first, and the state stays "défait".
        for (const bool encore : {false, true}) {
            m_op.messages.clear();
            m_op.reponseQuestion = true;
            QTest::mouseClick(h->btnDefaire(), Qt::LeftButton);
            QCOMPARE(m_op.messages.value(0).genre, QStringLiteral("question"));
            QVERIFY(fin.wait(60000));
            QCOMPARE(etatAffiche(*h->modele(), 0), QStringLiteral("défait"));
            // Error boxes are expected only on the second pass.
            QCOMPARE(m_op.textes("erreur").isEmpty(), !encore);
        }

        // Esc closes it.
        QTest::keyClick(h->grilleTraitements(), Qt::Key_Escape);
        // Polled until the window is gone from m_f's children, so Esc must destroy it, not only
        // hide it.
        QTRY_VERIFY(!m_f->findChild<FenetreHistorique*>());
    }
};

QTEST_MAIN(TestHistorique)
#include "tst_historique.moc"
