// Interrupting a run during a slow operation: "Annuler" and closing the window (offscreen, the
// run on its own thread), SIGINT and SIGTERM sent to "--batch", and the server killed under the
// window's run. A trigger makes the messages' operation run for a minute; the postponement
// before it must stay, the messages and the entries after it must not exist, and (but for the
// killed server) the work table must be empty.
#include "common/Controles.h"
#include "common/FenetreLot.h"
#include "common/SessionEssai.h"
#include "common/EnvironnementIsole.h"
#include "kit/widgets/LabelBouton.h"
#include "app/widgets/TfrmMain.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "batch/Traitement.h"
#include "common/RecordingOperator.h"
#include "common/ServeurPrive.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

// Every message takes a minute to insert, unless its statement is cancelled.
const QString kDeclencheurLent = QStringLiteral(
    "CREATE TRIGGER T_LENT FOR CLIENTS_MESSAGE BEFORE INSERT AS "
    "DECLARE FIN TIMESTAMP; DECLARE I INTEGER = 0; "
    "BEGIN FIN = DATEADD(60 SECOND TO CAST('NOW' AS TIMESTAMP)); "
    "WHILE (CAST('NOW' AS TIMESTAMP) < FIN) DO I = I + 1; END");
// And, for the second signal, the clean-up as long.
const QString kNettoyageLent = QStringLiteral(
    "CREATE TRIGGER T_NETTOYAGE_LENT FOR T_CLIENTS_PRESENTS BEFORE DELETE AS "
    "DECLARE FIN TIMESTAMP; DECLARE I INTEGER = 0; "
    "BEGIN FIN = DATEADD(60 SECOND TO CAST('NOW' AS TIMESTAMP)); "
    "WHILE (CAST('NOW' AS TIMESTAMP) < FIN) DO I = I + 1; END");

// While a run or an undo claims its centre, its commit waits as long as G_BARRIERE is above 0
// (a sequence: every attachment sees its value at once, whatever its snapshot), 30 s at most.
const QStringList kBarriere{
    QStringLiteral("CREATE SEQUENCE G_BARRIERE"),
    QStringLiteral("CREATE TRIGGER T_BARRIERE ON TRANSACTION COMMIT AS DECLARE FIN TIMESTAMP; BEGIN "
                   "IF (RDB$GET_CONTEXT('USER_SESSION', 'MODULE_SPECIAL_TRAITEMENT') IS NOT NULL) THEN BEGIN "
                   "FIN = DATEADD(30 SECOND TO CAST('NOW' AS TIMESTAMP)); "
                   "WHILE (GEN_ID(G_BARRIERE, 0) > 0 AND CAST('NOW' AS TIMESTAMP) < FIN) DO FIN = FIN; END END")};

const QString kDates = QStringLiteral("SELECT SUM(DATEDIFF(DAY FROM DATE '2000-01-01' TO ECHE_PROCHAINE)) FROM ECHEANCIER");

// What an interrupted run must leave, read on the database after it.
struct Etat
{
    qint64 dates = 0;        // the postponement moved the entries on
    qint64 messages = 0;
    qint64 entrees = 0;      // schedule entries created by the run
    qint64 travail = 0;      // the centre's work-table rows

    static Etat lire(SessionEssai& e)
    {
        return {e.entier(kDates), e.entier(QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE")),
                e.entier(QStringLiteral("SELECT COUNT(*) FROM ECHEANCIER WHERE ECHE_IDACT IS NULL")),
                e.entier(QStringLiteral("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR = 10010"))};
    }
};

void verifierApresInterruption(const Etat& avant, const Etat& apres)
{
    QVERIFY2(apres.dates > avant.dates, "the finished postponement is committed");
    QCOMPARE(apres.messages, 0);
    QCOMPARE(apres.entrees, avant.entrees);
    QCOMPARE(apres.travail, 0);
}

// The processor time the process has spent, its threads together, in clock ticks.
qint64 tempsProcesseur(qint64 pid)
{
    QFile etat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!etat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray ligne = etat.readAll();
    // After the name: state, then 10 fields up to utime and stime.
    const QList<QByteArray> champs = ligne.mid(ligne.lastIndexOf(')') + 2).split(' ');
    return champs.value(11).toLongLong() + champs.value(12).toLongLong();
}

// The dates, messages and entries as `base` reads them: what a work stopped before it began leaves.
QStringList Figures(fb::Database& base)
{
    return {Valeur(base, kDates), Valeur(base, QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE")),
            Valeur(base, QStringLiteral("SELECT COUNT(*) FROM ECHEANCIER WHERE ECHE_IDACT IS NULL"))};
}

// Whether process `pid` has a signal not yet handled.
bool SignalEnAttente(qint64 pid)
{
    QFile etat(QStringLiteral("/proc/%1/status").arg(pid));
    if (!etat.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& ligne : etat.readAll().split('\n'))
        if (ligne.startsWith("ShdPnd:"))
            return ligne.mid(7).trimmed().toULongLong(nullptr, 16) != 0;
    return false;
}

// Whether "--batch" (process `p`) runs inside trigger `nom` of the database `chemin`. Through a
// server (`acces`, host/port), its monitoring tables tell. Its embedded engine holds the file
// alone: there the trigger's loop, which spends the processor time, tells by 0.3 s spent.
bool dansLeDeclencheur(const QProcess& p, const QString& acces, const QString& chemin, const QString& nom)
{
    if (acces.isEmpty()) {
        const qint64 depart = tempsProcesseur(p.processId());
        const qint64 seuil = ::sysconf(_SC_CLK_TCK) * 3 / 10;
        return QTest::qWaitFor([&] { return tempsProcesseur(p.processId()) - depart >= seuil; }, 60000);
    }
    fb::Database surveillance;
    OuvrirParServeur(surveillance, acces, chemin);
    return QTest::qWaitFor([&] { return DeclencheurEnCours(surveillance, nom); }, 60000);
}

void ecrire(const QString& chemin, const QByteArray& octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size())
        qFatal("cannot write %s", qPrintable(chemin));
}

// The program's folders for one command under `d`: its configuration on the database `base`
// through `acces` (host/port; empty: embedded), a job of three operations, and `p`'s HOME, TEMP
// and data folders inside the test's.
void preparerProgramme(const QTemporaryDir& d, const QString& base, const QString& acces, QProcess& p)
{
    ecrire(d.filePath(QStringLiteral("racine/Program/zeltoQ58.conf")),
           QStringLiteral("[Configuration]\nServeur=0\n\n[Serveur0]\nIPServeur=%4\nPortDonnee=%5\nTemporaire=%1/\n"
                          "Racine=%2/\nDernier=\nCentre=1001\nAlias=%3\nNom=TEST\nToken=\nNiveauDebug=0\n")
               .arg(d.filePath(QStringLiteral("temp")), d.filePath(QStringLiteral("racine")), base,
                    acces.section(u'/', 0, 0), acces.isEmpty() ? QStringLiteral("3050") : acces.section(u'/', 1))
               .toUtf8());
    ecrire(d.filePath(QStringLiteral("job.ini")),
           "[Selection]\nrgSource=2\n[Options]\ncbIncPrel=1\ncbMsg=1\nMemo1=Bonjour\ncbCreate=1\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* nom : {"HOME", "TEMP", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        env.insert(QLatin1String(nom), d.filePath(QStringLiteral("home")));
    QDir().mkpath(d.filePath(QStringLiteral("home/temp")));
    p.setProcessEnvironment(env);
}

} // namespace

class TestInterruption : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;

    // The window on its own session, three operations ticked: postponement, messages, entries.
    struct Fenetre
    {
        SessionEssai e;
        RecordingOperator op;
        TfrmMain f;

        // Through `serveur` when given, else with the embedded engine.
        explicit Fenetre(const ServeurPrive* serveur = nullptr) : m_serveur(serveur)
        {
            e.executer({kDeclencheurLent});
            if (serveur)
                e.parServeur(QStringLiteral("127.0.0.1"), serveur->port());
            PreparerPagesLot(f, e.session, op);
            ControleurOptions& o = *trouver<ControleurOptions>(f);
            o.setCoche(CaseOption::cbIncPrel, true);
            o.setCoche(CaseOption::cbMsg, true);
            o.setTexte(QStringLiteral("Memo1"), QStringLiteral("Bonjour"));
            o.setCoche(CaseOption::cbCreate, true);
            f.show();
            f.activerPage(TfrmMain::PageGo);
        }

        // Clicks "Traiter" and returns once the slow operation is running: the block is inside
        // its first insertion.
        bool lancerJusquAuxMessages()
        {
            QTest::mouseClick(trouver<TLabelBouton>(f, "btnTraiter"), Qt::LeftButton);
            const bool messages = QTest::qWaitFor([this] { return op.statuts.contains(QStringLiteral("Création des messages...")); },
                                                  60000);
            fb::Database surveillance;
            ouvrirSurveillance(surveillance);
            const bool dedans = messages && QTest::qWaitFor([&] { return DeclencheurEnCours(surveillance, QStringLiteral("T_LENT")); },
                                                            60000);
            QCoreApplication::processEvents();   // what the run posted before its statement started
            return dedans && f.traitementEnCours() && op.statuts.last() == QStringLiteral("Création des messages...");
        }

        // Whether the run is inside its slow insertion now.
        bool dansLeDeclencheur()
        {
            fb::Database surveillance;
            ouvrirSurveillance(surveillance);
            return DeclencheurEnCours(surveillance, QStringLiteral("T_LENT"));
        }

        // An attachment of the test's own to the run's database, the way the run reaches it.
        void ouvrirSurveillance(fb::Database& surveillance) const
        {
            if (m_serveur)
                m_serveur->ouvrir(surveillance, e.chemin);
            else
                OuvrirFichier(surveillance, e.chemin);
        }

    private:
        const ServeurPrive* m_serveur;
    };

private Q_SLOTS:
    // The engine is shut down before the process exits (it may crash there otherwise).
    void cleanupTestCase() { fb::Client::arreter(); }
    void initTestCase()
    {
        QVERIFY(m_dossier.isValid());
        IsolerEnvironnement(m_dossier);
    }

    // "Annuler" during the messages: the window stays live while the run works, every control
    // but "Annuler" is disabled, and the run stops within 5 s with the summary of one operation.
    void annulerDepuisLaFenetre()
    {
        Fenetre w;
        const Etat avant = Etat::lire(w.e);
        int tics = 0;
        QTimer minuterie;
        connect(&minuterie, &QTimer::timeout, [&] { ++tics; });
        minuterie.start(20);

        QVERIFY(w.lancerJusquAuxMessages());
        QTRY_VERIFY2(tics > 10, qPrintable(QString::number(tics)));   // events are processed meanwhile
        QCOMPARE(trouver<QLabel>(w.f, "lblProgression")->text(), QStringLiteral("Opération 2 / 3 : Création des messages..."));
        QVERIFY(trouver<TLabelBouton>(w.f, "btnAnnuler")->isVisible() && trouver<TLabelBouton>(w.f, "btnAnnuler")->isEnabled());
        for (const char* nom : {"btnTraiter", "Label9", "btnOK", "tsOption", "tsLoadData", "cbMsg"})
            QVERIFY2(!w.f.findChild<QWidget*>(QLatin1String(nom))->isEnabled(), nom);

        QTest::mouseClick(trouver<TLabelBouton>(w.f, "btnAnnuler"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.f.traitementEnCours(), 5000);

        QCOMPARE(w.op.textes(QStringLiteral("information")),
                 QStringList{QStringLiteral("Traitement interrompu : 1 opération(s) terminée(s) sur 3.\n\r")
                             + Traitement::texteResume(trouver<ControleurSelection>(w.f)->NbClients, 0)});
        QVERIFY(w.op.textes(QStringLiteral("erreur")).isEmpty());
        QCOMPARE(w.op.details.size(), 2);   // the postponement's two tables
        QVERIFY(w.op.details.at(0).startsWith(QStringLiteral("mSQL1 ")));
        QCOMPARE(w.op.statuts.last(), QStringLiteral("Traitement interrompu."));
        QVERIFY(!trouver<TLabelBouton>(w.f, "btnAnnuler")->isVisible());
        QVERIFY(trouver<TLabelBouton>(w.f, "btnTraiter")->isEnabled() && trouver<QWidget>(w.f, "tsOption")->isEnabled());
        QCOMPARE(w.f.pageActive(), int(TfrmMain::PageGo));
        verifierApresInterruption(avant, Etat::lire(w.e));
        QVERIFY(QDir(m_dossier.filePath(QStringLiteral("home/.local/share/temp"))).entryList(QDir::Files).isEmpty());
        QVERIFY(!w.e.session.transactionActive());

        // A run after it is not interrupted by the earlier request.
        w.e.executer({QStringLiteral("DROP TRIGGER T_LENT")});
        w.op.messages.clear();
        QTest::mouseClick(trouver<TLabelBouton>(w.f, "btnTraiter"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.f.traitementEnCours(), 60000);
        QCOMPARE(w.f.pageActive(), int(TfrmMain::PageOption));
        QCOMPARE(w.op.textes(QStringLiteral("information")).value(0).left(22), QStringLiteral("Opérations terminées,\n"));
        QVERIFY(w.e.entier(QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE")) > 0);
    }

    // During the CSV load (each insertion slowed down, the numbers sent 250 a round trip): the
    // numbers inserted so far show, no operation runs, and the clean-up takes the rows already
    // inserted away. The request is seen between two chunks: the server does not cancel inside one.
    void annulerPendantLeChargement()
    {
        Fenetre w;
        w.e.executer({QStringLiteral("CREATE TRIGGER T_INSERTION_LENTE FOR T_CLIENTS_PRESENTS BEFORE INSERT AS "
                                     "DECLARE FIN TIMESTAMP; DECLARE I INTEGER = 0; "
                                     "BEGIN FIN = DATEADD(8 MILLISECOND TO CAST('NOW' AS TIMESTAMP)); "
                                     "WHILE (CAST('NOW' AS TIMESTAMP) < FIN) DO I = I + 1; END")});
        QByteArray csv;
        for (int n = 1; n <= 600; ++n)
            csv += QByteArray::number(n) + "\r\n";
        const QString chemin = w.e.dossier.filePath(QStringLiteral("clients.csv"));
        ecrire(chemin, csv);
        trouver<ControleurSelection>(w.f)->setNomFichier(chemin);
        trouver<ControleurSelection>(w.f)->appliquerSource(ControleurSelection::FichierCsv);
        const Etat avant = Etat::lire(w.e);

        QTest::mouseClick(trouver<TLabelBouton>(w.f, "btnTraiter"), Qt::LeftButton);
        const QString prefixe = QStringLiteral("Chargement de la sélection : ");
        const auto inseresAffiches = [&] {
            const QString t = trouver<QLabel>(w.f, "lblProgression")->text();
            return t.startsWith(prefixe) && t.endsWith(QStringLiteral(" / 600 numéros insérés"))
                ? t.mid(prefixe.size()).section(u' ', 0, 0).toInt()
                : 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(inseresAffiches() >= 250, 30000);
        QTest::mouseClick(trouver<TLabelBouton>(w.f, "btnAnnuler"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.f.traitementEnCours(), 5000);
        const qint32 inseres = trouver<ControleurSelection>(w.f)->NbClients;
        QVERIFY2(inseres >= 250 && inseres < 500, qPrintable(QString::number(inseres)));
        QCOMPARE(w.op.textes(QStringLiteral("information")),
                 QStringList{QStringLiteral("Traitement interrompu : 0 opération(s) terminée(s) sur 3.\n\r")
                             + Traitement::texteResume(0, 0)});   // no operation finished: none treated
        QVERIFY(w.op.details.isEmpty());
        const Etat apres = Etat::lire(w.e);
        QCOMPARE(apres.dates, avant.dates);
        QCOMPARE(apres.messages, 0);
        QCOMPARE(apres.travail, 0);
    }

    // Requests that find no statement running: before the run, just before the slow block
    // starts (made from the run's own status text), and after the run has ended.
    void demandeHorsInstruction()
    {
        struct Operateur : RecordingOperator
        {
            std::function<void()> avantMessages;
            void statut(const QString& t) override
            {
                RecordingOperator::statut(t);
                if (t == QStringLiteral("Création des messages...") && avantMessages)
                    avantMessages();
            }
        };
        SessionEssai e;
        e.executer({kDeclencheurLent});
        Operateur op;
        ControleurOptions options{e.session, op};
        ControleurSelection selection{e.session, options, op};
        Traitement t{e.session, options, selection, op};
        t.setDossierCompteRendu(e.dossier.filePath(QStringLiteral("journaux")));
        t.setDossierJournal(e.dossier.filePath(QStringLiteral("annulation")));
        selection.etatDemarrage();
        options.setCoche(CaseOption::cbIncPrel, true);
        options.setCoche(CaseOption::cbMsg, true);
        options.setTexte(QStringLiteral("Memo1"), QStringLiteral("Bonjour"));
        const Etat avant = Etat::lire(e);

        t.interrompre();   // the --batch signal that comes before the run starts
        Traitement::Resultat r = t.btnTraiterClick();
        QCOMPARE(r.issue, Traitement::Issue::Interrompu);
        QCOMPARE(r.interruption, QStringLiteral("Traitement interrompu : 0 opération(s) terminée(s) sur 2."));
        QCOMPARE(Etat::lire(e).dates, avant.dates);

        // Lost by the engine, the request is made again once the block runs.
        op.avantMessages = [&t] { t.interrompre(); };
        r = t.btnTraiterClick();
        QCOMPARE(r.issue, Traitement::Issue::Interrompu);
        QCOMPARE(r.interruption, QStringLiteral("Traitement interrompu : 1 opération(s) terminée(s) sur 2."));
        QCOMPARE(r.NbErreurs, 0);
        verifierApresInterruption(avant, Etat::lire(e));

        op.avantMessages = nullptr;
        t.interrompre();   // after the end: ignored
        e.executer({QStringLiteral("DROP TRIGGER T_LENT")});
        r = t.btnTraiterClick();
        QCOMPARE(r.issue, Traitement::Issue::Termine);
        QVERIFY(e.entier(QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE")) > 0);
    }

    // The run's question comes to the window's thread and the run waits for the answer: a yes
    // given late still lets the balance reset run.
    void questionAttendue()
    {
        struct OperateurLent : RecordingOperator
        {
            // Answered once the window has handled an event posted after the question came: the
            // window goes on meanwhile; the run, waiting for the answer, must not.
            bool question(const QString& t) override
            {
                bool traite = false;
                QTimer::singleShot(0, [&traite] { traite = true; });
                return QTest::qWaitFor([&traite] { return traite; }) && RecordingOperator::question(t);
            }
        };
        SessionEssai e;
        OperateurLent op;
        op.reponseQuestion = true;
        TfrmMain f;
        PreparerPagesLot(f, e.session, op);
        QByteArray csv;
        for (int n = 1; n <= 120; ++n)
            csv += QByteArray::number(n) + "\r\n";
        const QString chemin = e.dossier.filePath(QStringLiteral("clients.csv"));
        ecrire(chemin, csv);
        trouver<ControleurSelection>(f)->setNomFichier(chemin);
        trouver<ControleurSelection>(f)->appliquerSource(ControleurSelection::FichierCsv);
        trouver<ControleurOptions>(f)->setCoche(CaseOption::cbSolde, true);
        QVERIFY(trouver<ControleurOptions>(f)->choisirParId(QStringLiteral("cbArticle2"), 205));
        trouver<ControleurOptions>(f)->setTexte(QStringLiteral("mmoSolde"), QString());
        f.show();
        f.activerPage(TfrmMain::PageGo);

        QTest::mouseClick(trouver<TLabelBouton>(f, "btnTraiter"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.traitementEnCours(), 60000);
        QCOMPARE(op.textes(QStringLiteral("question")), QStringList{QStringLiteral("Pas de message (solde) saisi, continuer ?")});
        QCOMPARE(f.pageActive(), int(TfrmMain::PageOption));
        QVERIFY(op.details.value(0).startsWith(QStringLiteral("mSQL7 ")));
    }

    // The run ends while the question about quitting is open: the question goes by itself and
    // the summary follows, over a run page that can be used.
    void questionDeFermetureALaFin()
    {
        Fenetre w;
        QVERIFY(w.lancerJusquAuxMessages());
        bool parSecurite = false;
        w.op.poserQuestion = [&](const QString& texte) {
            QMessageBox boite(QMessageBox::Question, QStringLiteral("Confirmation"), texte,
                              QMessageBox::Yes | QMessageBox::No, &w.f);
            QTimer fin;   // once the box is up, the run is ended from elsewhere (as by a signal)
            fin.setInterval(20);
            QObject::connect(&fin, &QTimer::timeout, &boite, [&] {
                if (QApplication::activeModalWidget() == &boite && w.f.traitementEnCours()) {
                    fin.stop();
                    w.f.traitement()->interrompre();
                }
            });
            fin.start();
            // A box the end left open is closed here, so that the test never hangs.
            QTimer::singleShot(30000, &boite, [&] {
                parSecurite = true;
                boite.reject();
            });
            return boite.exec() == QMessageBox::Yes;
        };
        QTimer::singleShot(0, &w.f, [&] { w.f.close(); });
        QTRY_VERIFY_WITH_TIMEOUT(!w.f.traitementEnCours() && w.op.textes(QStringLiteral("question")).size() == 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 60000);
        QVERIFY(!parSecurite);
        QVERIFY(w.f.isVisible());
        QCOMPARE(w.op.textes(QStringLiteral("information")).size(), 1);
        QVERIFY(trouver<TLabelBouton>(w.f, "btnTraiter")->isEnabled());
    }

    // Closing during the run asks; "no" leaves it running, "yes" interrupts it and closes.
    void fermerPendantLeTraitement()
    {
        Fenetre w;
        const Etat avant = Etat::lire(w.e);
        QVERIFY(w.lancerJusquAuxMessages());
        w.op.reponseQuestion = false;
        w.f.close();
        QCOMPARE(w.op.textes(QStringLiteral("question")).size(), 1);
        // Whatever the close posted is handled, and the run is still inside its statement.
        QCoreApplication::processEvents();
        QVERIFY(w.dansLeDeclencheur());
        QVERIFY(w.f.traitementEnCours() && w.f.isVisible());

        w.op.reponseQuestion = true;
        w.f.close();
        QTRY_VERIFY_WITH_TIMEOUT(!w.f.isVisible(), 5000);
        QVERIFY(!w.f.traitementEnCours());
        QVERIFY(w.op.textes(QStringLiteral("information")).isEmpty());   // no summary to click away
        verifierApresInterruption(avant, Etat::lire(w.e));
    }

    // The server dies under the window's run: the error is shown with the server's text, the
    // finished operation stays, the one in progress is absent and the controls come back. The
    // next "Traiter" attaches again: refused while the server is down, then, once it is back,
    // the run goes through on the new attachment and clears what the killed run left.
    void serveurTueSousLaFenetre()
    {
        ServeurPrive serveur(m_dossier.filePath(QStringLiteral("serveur")), 3062);
        QVERIFY(serveur.demarrer());
        Fenetre w(&serveur);
        const Etat avant = Etat::lire(w.e);
        const auto commandesRendues = [&] {
            QVERIFY(!trouver<TLabelBouton>(w.f, "btnAnnuler")->isVisible());
            for (const char* nom : {"btnTraiter", "Label9", "btnOK", "tsOption", "cbMsg"})
                QVERIFY2(w.f.findChild<QWidget*>(QLatin1String(nom))->isEnabled(), nom);
            QVERIFY(w.op.textes(QStringLiteral("information")).isEmpty());
        };
        const auto traiter = [&] {
            w.op.messages.clear();
            QTest::mouseClick(trouver<TLabelBouton>(w.f, "btnTraiter"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!w.f.traitementEnCours(), 60000);
        };

        QVERIFY(w.lancerJusquAuxMessages());
        QVERIFY(serveur.tuer());
        QTRY_VERIFY_WITH_TIMEOUT(!w.f.traitementEnCours(), 60000);
        const QStringList erreurs = w.op.textes(QStringLiteral("erreur"));
        QCOMPARE(erreurs.size(), 1);
        QVERIFY2(erreurs.at(0).startsWith(QStringLiteral("Le traitement s'est arrêté sur une erreur inattendue :\r\n")
                                          + DbError::texteAttachementCoupe()
                                          + QStringLiteral("\r\nError writing data to the connection.")),
                 qPrintable(erreurs.at(0)));
        // What is committed and what is not, and the undo before any new run, offered on the page.
        for (const QString& attendu :
             {QStringLiteral("Enregistré avant l'erreur, et qui le reste : le report d'un mois des prélèvements.\r\n"
                             "Non fait (rien n'en est enregistré) : la création des messages, la création des échéances."),
              QStringLiteral("« Défaire le dernier traitement », ou --annuler ")})
            QVERIFY2(erreurs.at(0).contains(attendu), qPrintable(erreurs.at(0)));
        QVERIFY(!erreurs.at(0).contains(QStringLiteral("relancez le traitement")));
        QVERIFY(trouver<TLabelBouton>(w.f, "btnDefaire")->isVisible() && trouver<TLabelBouton>(w.f, "btnDefaire")->isEnabled());
        commandesRendues();
        QVERIFY(!w.e.session.transactionActive());
        // Read with the embedded engine: the server holds the file no more.
        QVERIFY(ValeurSur(w.e.chemin, kDates).toLongLong() > avant.dates);
        QCOMPARE(ValeurSur(w.e.chemin, QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE")), QStringLiteral("0"));
        QCOMPARE(ValeurSur(w.e.chemin, QStringLiteral("SELECT COUNT(*) FROM ECHEANCIER WHERE ECHE_IDACT IS NULL")),
                 QString::number(avant.entrees));
        QVERIFY(ValeurSur(w.e.chemin, QStringLiteral("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS")).toInt() > 0);

        traiter();   // the server is still down
        QCOMPARE(w.op.messages.size(), 1);
        QCOMPARE(w.op.messages.at(0).genre, QStringLiteral("messageErreur"));
        QVERIFY2(w.op.messages.at(0).texte.startsWith(QStringLiteral("Impossible de se connecter au serveur de données.")),
                 qPrintable(w.op.messages.at(0).texte));
        commandesRendues();

        ExecuterSur(w.e.chemin, {QStringLiteral("DROP TRIGGER T_LENT")});
        QVERIFY(serveur.demarrer());
        traiter();
        QCOMPARE(w.f.pageActive(), int(TfrmMain::PageOption));
        QVERIFY(w.op.textes(QStringLiteral("erreur")).isEmpty());
        QCOMPARE(w.op.textes(QStringLiteral("information")).value(0).left(22), QStringLiteral("Opérations terminées,\n"));
        const Etat apres = Etat::lire(w.e);   // on the new attachment
        QVERIFY(apres.messages > 0);
        QVERIFY(apres.entrees > avant.entrees);
        QCOMPARE(apres.travail, 0);
    }

    // A request made before the work starts, while it claims its centre: the window's "Annuler"
    // and the command line's signals, for a run and an undo. The work stops with nothing
    // changed, and the command line says so with the signal's code.
    void demandeAvantLeTravail_data()
    {
        QTest::addColumn<bool>("fenetre");
        QTest::addColumn<bool>("defaire");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("code");
        QTest::newRow("window, run") << true << false << 0 << 0;
        QTest::newRow("window, undo") << true << true << 0 << 0;
        QTest::newRow("--batch, SIGINT") << false << false << int(SIGINT) << 130;
        QTest::newRow("--annuler, SIGINT") << false << true << int(SIGINT) << 130;
        QTest::newRow("--annuler, SIGTERM") << false << true << int(SIGTERM) << 143;
    }

    void demandeAvantLeTravail()
    {
        QFETCH(bool, fenetre);
        QFETCH(bool, defaire);
        QFETCH(int, signal);
        QFETCH(int, code);
        fb::Database surveillance;
        const auto barriere = [&](int pas) { Valeur(surveillance, QStringLiteral("SELECT GEN_ID(G_BARRIERE, %1) FROM RDB$DATABASE").arg(pas)); };
        // The work has set its mark: it is at the claim's commit.
        const auto atteinte = [&] {
            return QTest::qWaitFor([&] {
                return Valeur(surveillance, QStringLiteral("SELECT COUNT(*) FROM MON$CONTEXT_VARIABLES WHERE "
                                                           "MON$VARIABLE_NAME = 'MODULE_SPECIAL_TRAITEMENT'"))
                    != QLatin1String("0");
            }, 30000);
        };
        if (fenetre) {
            Fenetre w;
            w.e.executer(QStringList{QStringLiteral("DROP TRIGGER T_LENT")} + kBarriere);
            w.ouvrirSurveillance(surveillance);
            const auto cliquer = [&](const char* nom) { QTest::mouseClick(w.f.findChild<QWidget*>(QLatin1String(nom)), Qt::LeftButton); };
            if (defaire) {
                cliquer("btnTraiter");
                QTRY_VERIFY_WITH_TIMEOUT(!w.f.traitementEnCours(), 60000);
                w.op.messages.clear();
                w.op.reponseQuestion = true;
            }
            const QStringList avant = Figures(surveillance);
            barriere(1);
            cliquer(defaire ? "btnDefaire" : "btnTraiter");
            QVERIFY(atteinte());
            cliquer("btnAnnuler");
            barriere(-1);
            QTRY_VERIFY_WITH_TIMEOUT(!w.f.traitementEnCours(), 30000);
            if (defaire)
                QCOMPARE(w.op.textes(QStringLiteral("erreur")), QStringList{QStringLiteral("Annulation interrompue : rien n'a été modifié.")});
            else
                QVERIFY2(w.op.textes(QStringLiteral("information")).value(0).startsWith(QStringLiteral("Traitement interrompu : 0 opération(s) terminée(s) sur 3.")),
                         qPrintable(w.op.messages.value(0).texte));
            QCOMPARE(Figures(surveillance), avant);
            return;
        }
        const QString hote = qEnvironmentVariable("MSP_FBSERVER");
        QVERIFY2(!hote.isEmpty(), "MSP_FBSERVER manque");
        QTemporaryDir d;
        BaseTemporaire base(qEnvironmentVariable("MSP_TESTDB"));
        OuvrirParServeur(surveillance, hote, base.chemin);
        for (const QString& sql : kBarriere) {
            fb::Transaction tr(surveillance);
            tr.start();
            tr.executeImmediate(sql);
            tr.commit();
        }
        QProcess p;
        preparerProgramme(d, base.chemin, hote, p);
        const auto lancer = [&](const QStringList& arguments) {
            p.start(qEnvironmentVariable("MSP_BINARY_DIR") + QStringLiteral("/module-special"),
                    QStringList{QStringLiteral("--racine"), d.filePath(QStringLiteral("racine/Program"))} + arguments);
            return p.waitForStarted();
        };
        QStringList arguments{QStringLiteral("--batch"), d.filePath(QStringLiteral("job.ini"))};
        if (defaire) {
            QVERIFY(lancer(arguments) && p.waitForFinished(60000));
            const QString sortie = QString::fromUtf8(p.readAllStandardOutput());
            QVERIFY2(p.exitCode() == 0, qPrintable(sortie + QString::fromUtf8(p.readAllStandardError())));
            arguments = {QStringLiteral("--annuler"),
                         QRegularExpression(QStringLiteral("^Journal d'annulation : (.+)$"), QRegularExpression::MultilineOption)
                             .match(sortie).captured(1)};
        }
        const QStringList avant = Figures(surveillance);
        barriere(1);
        QVERIFY(lancer(arguments));
        QVERIFY(atteinte());
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(QTest::qWaitFor([&] { return !SignalEnAttente(p.processId()); }, 10000));
        barriere(-1);
        const bool fini = p.waitForFinished(30000);
        if (!fini) {
            p.kill();
            p.waitForFinished();
        }
        const QString sortie = QString::fromUtf8(p.readAllStandardOutput());
        const QString erreurs = QString::fromUtf8(p.readAllStandardError());
        const QString texte = QStringLiteral("exit %1\n%2\n%3").arg(p.exitCode()).arg(sortie, erreurs);
        QVERIFY2(fini && p.exitStatus() == QProcess::NormalExit && p.exitCode() == code, qPrintable(texte));
        if (defaire)
            QVERIFY2(erreurs.contains(QStringLiteral("Annulation interrompue : rien n'a été modifié.")), qPrintable(texte));
        else
            QVERIFY2(sortie.startsWith(QStringLiteral("Traitement interrompu : 0 opération(s) terminée(s) sur 3.")), qPrintable(texte));
        QCOMPARE(Figures(surveillance), avant);
    }

    void signauxDuLot_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("serveur");   // through the loopback server, not the embedded engine
        QTest::newRow("SIGINT") << int(SIGINT) << 130 << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << false;
        QTest::newRow("SIGINT, server") << int(SIGINT) << 130 << true;
        QTest::newRow("a second signal") << int(SIGINT) << -1 << false;
    }

    // "--batch" on a configuration root whose database has the slow trigger.
    void signauxDuLot()
    {
        QFETCH(int, signal);
        QFETCH(int, code);
        QFETCH(bool, serveur);
        const QString hote = qEnvironmentVariable("MSP_FBSERVER");
        QVERIFY2(!serveur || !hote.isEmpty(), "MSP_FBSERVER manque");
        const bool deuxSignaux = code == -1;
        QTemporaryDir d;
        BaseTemporaire base(qEnvironmentVariable("MSP_TESTDB"));
        Etat avant;
        {
            Session s;
            base.ouvrir(s.dbZelto());
            fb::Transaction tr(s.dbZelto());
            tr.start();
            tr.executeImmediate(kDeclencheurLent);
            if (deuxSignaux)
                tr.executeImmediate(kNettoyageLent);
            tr.commit();
        }
        {
            SessionEssai lecture;   // a copy of the same template: the figures before
            avant = Etat::lire(lecture);
        }
        // Embedded, or through MSP_FBVIA's server when this engine cannot open the file.
        const QString acces = serveur ? hote : ViaServeur().section(u':', 0, 0);
        QProcess p;
        preparerProgramme(d, base.chemin, acces, p);
        p.start(qEnvironmentVariable("MSP_BINARY_DIR") + QStringLiteral("/module-special"),
                {QStringLiteral("--racine"), d.filePath(QStringLiteral("racine/Program")), QStringLiteral("--batch"),
                 d.filePath(QStringLiteral("job.ini"))});
        QVERIFY(p.waitForStarted());
        QByteArray erreurs;
        QElapsedTimer t;
        t.start();
        while (!erreurs.contains("Création des messages...") && t.elapsed() < 60000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            erreurs += p.readAllStandardError();
        }
        QVERIFY2(erreurs.contains("Création des messages..."), erreurs.constData());
        QVERIFY(dansLeDeclencheur(p, acces, base.chemin, QStringLiteral("T_LENT")));
        ::kill(pid_t(p.processId()), signal);
        if (deuxSignaux) {
            // The first signal's clean-up is slow: the second one ends the process there.
            while (!erreurs.contains("Nettoyage...") && t.elapsed() < 60000 && p.state() == QProcess::Running) {
                p.waitForReadyRead(100);
                erreurs += p.readAllStandardError();
            }
            QVERIFY(dansLeDeclencheur(p, acces, base.chemin, QStringLiteral("T_NETTOYAGE_LENT")));
            ::kill(pid_t(p.processId()), SIGTERM);
        }
        const bool fini = p.waitForFinished(5000);
        if (!fini) {
            p.kill();
            p.waitForFinished();
        }
        QVERIFY2(fini, "the run did not end within 5 s of the signal");
        if (deuxSignaux) {
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);   // ended by the signal itself
            return;
        }
        const QString sortie = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == code,
                 qPrintable(QString::number(p.exitCode()) + u'\n' + sortie + QString::fromUtf8(erreurs + p.readAllStandardError())));
        const QStringList lignes = sortie.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lignes.size() == 7, qPrintable(sortie));
        QCOMPARE(lignes.at(0), QStringLiteral("Traitement interrompu : 1 opération(s) terminée(s) sur 3."));
        QCOMPARE(lignes.at(1), QStringLiteral("Opérations terminées,"));
        QVERIFY(lignes.at(2).endsWith(QStringLiteral(" clients traités,")));
        QCOMPARE(lignes.at(3), QStringLiteral("0 erreurs."));
        QVERIFY(lignes.at(4).startsWith(QStringLiteral("mSQL1 CLIENTS_ACTIVITE : ")));
        QVERIFY(lignes.at(5).startsWith(QStringLiteral("mSQL1 ECHEANCIER : ")));
        QVERIFY(lignes.at(6).startsWith(QStringLiteral("Journal d'annulation : ")));
        QVERIFY(QDir(d.filePath(QStringLiteral("home/temp"))).entryList(QDir::Files).isEmpty());   // no run log

        SessionEssai apres;
        apres.session.dbZelto().close();
        base.ouvrir(apres.session.dbZelto());
        verifierApresInterruption(avant, Etat::lire(apres));
    }
};

QTEST_MAIN(TestInterruption)
#include "tst_interruption.moc"
