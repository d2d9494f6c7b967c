// "Sauvegarder" on the run page of the real window, on a copy of the club test database
// (embedded access, or through the tests' server): its place beside the specified controls,
// the proposed name, the progress while the backup runs, "Annuler", and the final message.
#include "common/Controles.h"
#include "common/EnvironnementIsole.h"
#include "kit/widgets/LabelBouton.h"
#include "app/widgets/PanneauSauvegarde.h"
#include "app/widgets/PageTraitement.h"
#include "app/widgets/TfrmMain.h"
#include "common/SessionEssai.h"
#include "common/RecordingOperator.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <memory>

// Each test gets a fresh session, operator and window from init, pointed at the session's database
// copy. The file question is answered through repondre, and cliquer waits until both the run page
// and the backup panel are idle.
class TestSauvegardeFenetre : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;
    // Held by pointer so that init and cleanup rebuild them for every test; cleanup destroys the
    // window first, then the operator and the session it uses.
    std::unique_ptr<SessionEssai> m_essai;
    std::unique_ptr<RecordingOperator> m_op;
    std::unique_ptr<TfrmMain> m_fenetre;
    // Every name the file question proposed during the current test.
    QStringList m_proposes;

    // Looked up by name on each call, since the window is rebuilt for every test.
    PanneauSauvegarde* panneau() const { return trouver<PanneauSauvegarde>(*m_fenetre, "PanneauSauvegarde"); }

    // The operator's answer to the file question, and what the question proposed.
    void repondre(const QString& fichier)
    {
        // Answers the captured path whatever was proposed; an empty path means the operator gave
        // up.
        panneau()->demanderFichier = [this, fichier](const QString& propose) {
            m_proposes << propose;
            return fichier;
        };
    }

    // Clicks "Sauvegarder" and waits for the backup's end and its box.
    void cliquer()
    {
        QTest::mouseClick(panneau()->btnSauvegarder(), Qt::LeftButton);
        // Both the page and the panel must be idle, within 20 s, before anything is checked.
        QTRY_VERIFY_WITH_TIMEOUT(!trouver<PageTraitement>(*m_fenetre)->enCours() && !panneau()->enCours(), 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dossier.isValid());
        IsolerEnvironnement(m_dossier);
    }

    void init()
    {
        m_essai = std::make_unique<SessionEssai>();
        m_op = std::make_unique<RecordingOperator>();
        m_fenetre = std::make_unique<TfrmMain>();
        trouver<QTimer>(*m_fenetre, "Timer1")->stop();   // the session is already connected
        m_fenetre->installerPagesLot(m_essai->session, *m_op);
        // The window read the configuration: point it at the copy, embedded or through the
        // tests' server (MSP_FBVIA).
        const QString via = ViaServeur().section(u':', 0, 0);
        ConfigPrg.IPServeur = via.section(u'/', 0, 0);
        if (!via.isEmpty())
            ConfigPrg.PortDonnee = via.section(u'/', 1);
        ConfigPrg.Alias = CheminServeur(m_essai->chemin);
        m_fenetre->activerPage(TfrmMain::PageGo);
        m_fenetre->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fenetre.get()));
        // Cleared after the window is shown, so each test counts only its own questions.
        m_proposes.clear();
    }

    void cleanup()
    {
        m_fenetre.reset();
        m_op.reset();
        m_essai.reset();
    }

    void placeSurLaPageDeTraitement()
    {
        TLabelBouton* bouton = panneau()->btnSauvegarder();
        QCOMPARE(bouton->objectName(), QStringLiteral("btnSauvegarder"));
        QCOMPARE(bouton->text(), QStringLiteral("Sauvegarder"));
        QCOMPARE(bouton->parentWidget(), trouver<QWidget>(*m_fenetre, "tsGo"));
        QVERIFY(bouton->isVisible());
        // The specified controls keep their places and nothing of the backup covers them.
        QCOMPARE(trouver<TLabelBouton>(*m_fenetre, "btnTraiter")->geometry(), QRect(189, 117, 110, 37));
        QCOMPARE(bouton->geometry().top(), trouver<TLabelBouton>(*m_fenetre, "btnTraiter")->geometry().top());
        // The three backup areas are checked by geometry even while hidden, so they must not
        // overlap any listed control in either state.
        const QRect zones[] = {bouton->geometry(), panneau()->pbSauvegarde()->geometry(), panneau()->lblSauvegarde()->geometry()};
        for (const char* nom : {"Label3", "btnTraiter", "btnSimuler", "Label21", "Label5", "Label9"}) {
            const QWidget* c = trouver<QWidget>(*m_fenetre, "tsGo")->findChild<QWidget*>(QString::fromLatin1(nom));
            QVERIFY2(c, nom);
            for (const QRect& zone : zones)
                QVERIFY2(!zone.intersects(c->geometry()), nom);
        }
        // The progress bar and its label show only while a backup runs.
        QVERIFY(!panneau()->pbSauvegarde()->isVisible());
        QVERIFY(!panneau()->lblSauvegarde()->isVisible());
    }

    void sauvegardeAvecIndicateur()
    {
        const QString fichier = m_essai->dossier.filePath(QStringLiteral("choisie.fbk"));
        repondre(fichier);
        // What the page shows while the backup runs on its thread.
        QStringList vu;
        // A zero-interval timer fires on each pass of the event loop while cliquer polls; the
        // booleans are written as 1 or 0.
        QTimer sonde;
        connect(&sonde, &QTimer::timeout, this, [&] {
            vu << QStringLiteral("%1 %2 %3 %4")
                      .arg(panneau()->pbSauvegarde()->isVisible())
                      .arg(trouver<TLabelBouton>(*m_fenetre, "btnTraiter")->isEnabled())
                      .arg(trouver<PageTraitement>(*m_fenetre)->btnAnnuler()->isVisible())
                      .arg(panneau()->lblSauvegarde()->text());
        });
        sonde.start(0);
        cliquer();
        sonde.stop();

        QCOMPARE(m_proposes.size(), 1);
        // Beside the database for the embedded engine, in the documents folder for a server.
        const QString dossierBase = (ViaServeur().isEmpty() ? QFileInfo(m_essai->chemin).absolutePath()
                                                            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                    + QStringLiteral("/base_");
        QVERIFY2(m_proposes.first().startsWith(dossierBase) && m_proposes.first().endsWith(QLatin1String(".fbk")),
                 qPrintable(m_proposes.first()));
        // The first sample must already show the bar, Traiter disabled and Annuler shown.
        QVERIFY2(!vu.isEmpty() && vu.first().startsWith(QLatin1String("1 0 1")), qPrintable(vu.join(u'\n')));
        // At least one sample must show the progress text.
        QVERIFY2(std::any_of(vu.cbegin(), vu.cend(), [](const QString& v) { return v.contains(QStringLiteral("octets reçus sur")); }),
                 qPrintable(vu.join(u'\n')));
        QCOMPARE(m_op->textes(QStringLiteral("information")), QStringList{QStringLiteral("Sauvegarde terminée : ") + fichier});
        QVERIFY(m_op->textes(QStringLiteral("erreur")).isEmpty());
        // More than 100000 bytes, so a real backup was written rather than an empty file.
        QVERIFY(QFileInfo(fichier).size() > 100000);
        QVERIFY(!panneau()->pbSauvegarde()->isVisible());
        QVERIFY(trouver<TLabelBouton>(*m_fenetre, "btnTraiter")->isEnabled());
        QVERIFY(!trouver<PageTraitement>(*m_fenetre)->btnAnnuler()->isVisible());
    }

    void annulerLaissePasDeFichier()
    {
        const QString fichier = m_essai->dossier.filePath(QStringLiteral("annulee.fbk"));
        repondre(fichier);
        // "Annuler" at once: the backup stops at its first piece, whatever its speed.
        QTest::mouseClick(panneau()->btnSauvegarder(), Qt::LeftButton);
        // Annuler is pressed right after the start, before the backup can end.
        QVERIFY(trouver<PageTraitement>(*m_fenetre)->btnAnnuler()->isVisible());
        QTest::mouseClick(trouver<PageTraitement>(*m_fenetre)->btnAnnuler(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!trouver<PageTraitement>(*m_fenetre)->enCours() && !panneau()->enCours(), 20000);
        QVERIFY(m_op->textes(QStringLiteral("information")).isEmpty());
        const QStringList erreurs = m_op->textes(QStringLiteral("erreur"));
        QCOMPARE(erreurs.size(), 1);
        QVERIFY2(erreurs.first().contains(QLatin1String("interrompue")), qPrintable(erreurs.first()));
        // No file or hidden file starting with "annulee" is left behind.
        QVERIFY(QDir(m_essai->dossier.path()).entryList({QStringLiteral("annulee*")}, QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(trouver<TLabelBouton>(*m_fenetre, "btnTraiter")->isEnabled());
    }

    void abandonOuRefus_data()
    {
        QTest::addColumn<QString>("reponse");   // "" gives up; "existante" names a file that exists
        QTest::addColumn<QString>("erreur");    // in the error message, empty for none
        QTest::newRow("gives up") << "" << "";
        QTest::newRow("existing file") << "existante" << "existe déjà";
        QTest::newRow("missing folder") << "absent/b.fbk" << "n'existe pas";
    }

    void abandonOuRefus()
    {
        QFETCH(QString, reponse);
        QFETCH(QString, erreur);
        const QByteArray ancien = "déjà là";
        // An empty answer gives an empty path, i.e. the operator gives up.
        QString fichier = reponse.isEmpty() ? QString() : m_essai->dossier.filePath(reponse);
        if (reponse == QLatin1String("existante")) {
            QFile f(fichier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Content that must still be there byte for byte after the refusal.
            f.write(ancien);
        }
        repondre(fichier);
        cliquer();
        QCOMPARE(m_proposes.size(), 1);
        QVERIFY(m_op->textes(QStringLiteral("information")).isEmpty());
        const QStringList erreurs = m_op->textes(QStringLiteral("erreur"));
        if (erreur.isEmpty()) {
            QVERIFY(erreurs.isEmpty());
        } else {
            QCOMPARE(erreurs.size(), 1);
            QVERIFY2(erreurs.first().contains(erreur), qPrintable(erreurs.first()));
        }
        // An existing file stays untouched, and a refused new path creates nothing.
        if (reponse == QLatin1String("existante")) {
            QFile f(fichier);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), ancien);
        } else if (!fichier.isEmpty()) {
            QVERIFY(!QFileInfo::exists(fichier));
        }
        // Whatever the outcome, Traiter is offered again.
        QVERIFY(trouver<TLabelBouton>(*m_fenetre, "btnTraiter")->isEnabled());
    }
};

QTEST_MAIN(TestSauvegardeFenetre)
#include "tst_sauvegarde.moc"
