// Several workstations on one club database, end to end through the built program: the
// second workstation is a second process of the tool and an isql-fb session holding rows.
// Built twice: on the embedded engine shared between processes (SuperClassic) and through the
// loopback server (MSP_PAR_SERVEUR).
#include "common/BaseTemporaire.h"
#include "common/MoteurPartage.h"
#include "common/ProgrammeEssai.h"
#include "db/Connexion.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTest>
#include <csignal>

namespace {

// Job used by the message runs. The Prerempli case builds its own job by swapping the literal text
// rgSource=2 for rgSource=1, so that text must stay in this string exactly as written.
const QByteArray kMessages = "[Selection]\nrgSource=2\n[Options]\ncbMsg=1\nMemo1=Essai postes\n";
// Postpones every active client's debits: it meets the schedule rows isql-fb holds.
QByteArray reports()
{
    // The window starts on the first day of the current month and ends on the same day three years
    // later, so it always covers schedule rows dated from this month on, whenever the suite runs.
    const QDate mois(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    return "[Selection]\nrgSource=2\n[Options]\ncbIncPrel=1\nedtDateInc=" + mois.toString(Qt::ISODate).toLatin1()
        + "\nedtDate2Inc=" + mois.addYears(3).toString(Qt::ISODate).toLatin1() + "\n";
}

// The order matters: postes() starts a holding run A only for values up to and including Tue, so
// the first five entries are the cases that run against a run already in progress.
enum class Cas { Concurrent, MultiCentre, Retour, Interrompu, Tue, Ensemble, Prerempli, SortiePleine, SansDossier, JournalImpossible, DossierAjoutSeul, NomLong };

} // namespace
// Needed so Cas can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Cas)

class TestPostes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Prepares one database shared by every row. It also runs the message job once, so that Retour
    // has an undo journal to replay.
    void initTestCase();
    void cleanupTestCase() { fb::Client::arreter(); }
    void postes_data();
    void postes();

private:
    // m_prefixe is empty on the embedded engine, so this is the bare file path. Through the server
    // it is "host:" followed by the path.
    QString connexion() const { return m_prefixe + m_base->chemin; }
    // Opens its own connection for each call, so it sees only committed data, as another
    // workstation would.
    qint64 entier(const QString& sql) const;
    // isql-fb holding every schedule row in an open transaction, until tenir() ends.
    void tenir(QProcess& isql) const;
    // Returns whatever standard error produced until the text appeared, 30 s passed or the process
    // stopped. Callers check the result themselves.
    static QString attendre(QProcess& p, const QString& texte);

    // Only handed to partagerMoteur in the embedded build.
    QTemporaryDir m_moteur;
    // Created in initTestCase rather than in the constructor, so it is made after the engine
    // sharing has been set up.
    std::unique_ptr<BaseTemporaire> m_base;
    QString m_prefixe;
    ProgrammeEssai m_prog;
    // Same database as m_prog, but its configuration is rewritten to Centre=1002 in initTestCase.
    ProgrammeEssai m_centre1002;
    QString m_journal;   // of a run of centre 1001
};

void TestPostes::initTestCase()
{
#ifdef MSP_PAR_SERVEUR
    const QString hote = qEnvironmentVariable("MSP_FBSERVER");
    m_prefixe = hote + QLatin1Char(':');
#else
    // Every process (this one, the tool, isql-fb) opens the file with its own engine.
    partagerMoteur(m_moteur);
#endif
    m_base = std::make_unique<BaseTemporaire>(qEnvironmentVariable("MSP_TESTDB"));
    const QString adresse = m_prefixe.section(u'/', 0, 0);
    const int port = m_prefixe.isEmpty() ? 3050 : m_prefixe.section(u'/', 1).section(u':', 0, 0).toInt();
    m_prog.configurer(m_base->chemin, adresse, port);
    m_centre1002.configurer(m_base->chemin, adresse, port);
    const QString conf = m_centre1002.d(QStringLiteral("racine/Program/zeltoQ58.conf"));
    QFile f(conf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // QByteArray::replace changes nothing if "Centre=1001" is absent. In that case this second
    // setup would silently stay on centre 1001.
    ProgrammeEssai::ecrire(conf, f.readAll().replace("Centre=1001", "Centre=1002"));
    ProgrammeEssai::ecrire(m_prog.d(QStringLiteral("messages.ini")), kMessages);
    ProgrammeEssai::ecrire(m_prog.d(QStringLiteral("reports.ini")), reports());
    ProgrammeEssai::ecrire(m_centre1002.d(QStringLiteral("multi.ini")),
                           "[Selection]\nrgSource=2\ncbxMultiCentre=1\n[Options]\ncbMsg=1\nMemo1=Multi\n");
    const ProgrammeEssai::Resultat r = m_prog.lancer({QStringLiteral("--batch"), m_prog.d(QStringLiteral("messages.ini"))});
    QCOMPARE(r.code, 0);
    // The journal path is whatever follows the marker on standard output. QFile::exists confirms
    // that a real file was named.
    m_journal = r.sortie.section(QStringLiteral("Journal d'annulation : "), 1).trimmed();
    QVERIFY(QFile::exists(m_journal));
}

qint64 TestPostes::entier(const QString& sql) const
{
    fb::Database base;
    base.setLibraryName(kBibliotheque);
    base.setDatabaseName(connexion());
    base.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + MotDePasseIntegre(false),
                    QStringLiteral("lc_ctype=ISO8859_1")});
    base.open();
    fb::Transaction tr(base);
    tr.start();
    fb::Query q(base, tr);
    q.setSql(sql);
    q.execute();
    // A SELECT yields its first column. A statement without columns, such as the INSERT in
    // Prerempli, yields its affected-row count instead.
    const qint64 v = q.columnCount() > 0 ? q.asInt64(0) : q.rowsAffected();
    q.close();
    // Committing before closing ends the transaction, so a probe never keeps rows or a snapshot
    // alive between checks.
    tr.commit();
    base.close();
    return v;
}

QString TestPostes::attendre(QProcess& p, const QString& texte)
{
    QString lu;
    QElapsedTimer t;
    t.start();
    // Without this, a process still in the Starting state would fail the Running test and end the
    // loop at once.
    p.waitForStarted();
    while (!lu.contains(texte) && t.elapsed() < 30000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        lu += QString::fromUtf8(p.readAllStandardError());
    }
    return lu;
}

void TestPostes::tenir(QProcess& isql) const
{
    // Merged channels let readAll below see isql's errors as well as its results.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                                           MotDePasseIntegre(false), connexion()});
    // The no-op UPDATE locks every schedule row in an open transaction. The SELECT prints "tenu",
    // which appears nowhere in the echoed command text, so seeing it proves the UPDATE has already
    // run.
    isql.write("UPDATE ECHEANCIER SET ECHE_MONTANT = ECHE_MONTANT;\nSELECT 'te' || 'nu' FROM RDB$DATABASE;\n");
    QString lu;
    // Each wait is up to 20 s. The loop stops as soon as a read times out.
    while (!lu.contains(QLatin1String("tenu")) && isql.waitForReadyRead(20000))
        lu += QString::fromUtf8(isql.readAll());
    QVERIFY2(lu.contains(QLatin1String("tenu")), qPrintable(lu));
}

void TestPostes::postes_data()
{
    QTest::addColumn<Cas>("cas");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("attendus");   // on the second run's standard output or error
    const QString refus = QStringLiteral("Un autre traitement du centre 1001 est en cours depuis ");
    // The host name is part of the expected text because every process in this test runs on the
    // same machine.
    const QString poste = QStringLiteral(" (poste %1) : attendez qu'il se termine, puis relancez.")
                              .arg(QSysInfo::machineHostName());
    // Code 7 is the refusal code. After such a row, postes() also checks that CLIENTS_MESSAGE did
    // not grow.
    QTest::newRow("un second traitement du centre") << Cas::Concurrent << 7 << QStringList{refus, poste};
    QTest::newRow("Multi Centre d'un autre centre") << Cas::MultiCentre << 7 << QStringList{refus, poste};
    QTest::newRow("annulation d'un traitement du centre") << Cas::Retour << 7 << QStringList{refus, poste};
    // Exit 130 is what this row expects after run A receives SIGINT while it waits.
    QTest::newRow("interrompu en attendant") << Cas::Interrompu << 130
        << QStringList{QStringLiteral("Traitement interrompu : 0 opération(s) terminée(s) sur 1."),
                       QStringLiteral("\n0 clients traités,")};
    QTest::newRow("tué, puis le suivant") << Cas::Tue << 0
        << QStringList{QStringLiteral("Lignes déjà présentes dans la table de travail pour le centre, retirées avant le "
                                      "chargement : ")};
    QTest::newRow("deux lancés ensemble") << Cas::Ensemble << 7 << QStringList{refus, poste};
    QTest::newRow("table préremplie") << Cas::Prerempli << 0 << QStringList{QStringLiteral("\n2 clients traités,")};
    // Exit 74 is expected when standard output is redirected to /dev/full.
    QTest::newRow("sortie pleine") << Cas::SortiePleine << 74 << QStringList{QStringLiteral("La sortie standard ne peut pas être écrite")};
    QTest::newRow("ni HOME ni XDG_DATA_HOME") << Cas::SansDossier << 1
        << QStringList{QStringLiteral("ni XDG_DATA_HOME ni HOME"), QStringLiteral("rien n'a été modifié")};
    // A journal folder that cannot be made is no connection problem.
    QTest::newRow("dossier des journaux impossible") << Cas::JournalImpossible << 5
        << QStringList{QStringLiteral("Le journal d'annulation "), QStringLiteral("Corrigez la cause indiquée ci-dessus")};
    QTest::newRow("dossier des journaux qui ne peut pas être protégé") << Cas::DossierAjoutSeul << 5
        << QStringList{QStringLiteral("Le journal d'annulation "), QStringLiteral("ne peuvent pas être réservés à son propriétaire")};
    QTest::newRow("aperçu au nom trop long") << Cas::NomLong << 1 << QStringList{QStringLiteral("que le système de fichiers admet")};
}

void TestPostes::postes()
{
    QFETCH(Cas, cas);
    QFETCH(int, code);
    QFETCH(QStringList, attendus);
    const QString messages = m_prog.d(QStringLiteral("messages.ini"));
    const QStringList lotMessages{QStringLiteral("--batch"), messages};
    // Baselines taken before the row runs, compared at its end. Rows of other centres must never
    // change.
    const qint64 autresCentres = entier(QStringLiteral("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR <> 10010"));
    const qint64 messagesAvant = entier(QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE"));

    // Run A of centre 1001 waits for the rows isql-fb holds: in progress for as long as needed.
    QProcess isql;
    QProcess a;
    // Relies on the declaration order of Cas.
    const bool avecA = cas <= Cas::Tue;
    if (avecA) {
        tenir(isql);
        m_prog.demarrer(a, {QStringLiteral("--batch"), m_prog.d(QStringLiteral("reports.ini"))});
        const QString lu = attendre(a, QStringLiteral("(depuis "));
        // Said within 5 s of the statement that waits.
        const QRegularExpression heure(QStringLiteral("(\\d\\d):(\\d\\d):(\\d\\d) (Modification des prélèvements|"
                                                      "En attente d'un enregistrement verrouillé par un autre utilisateur)"));
        QList<int> secondes;
        for (auto it = heure.globalMatch(lu); it.hasNext();) {
            const auto m = it.next();
            secondes << m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
        }
        QVERIFY2(secondes.size() == 2 && secondes.at(1) - secondes.at(0) <= 5, qPrintable(lu));
    }

    ProgrammeEssai::Resultat r;
    QProcess b;
    switch (cas) {
    case Cas::Concurrent: r = m_prog.lancer(lotMessages); break;
    case Cas::MultiCentre: r = m_centre1002.lancer({QStringLiteral("--batch"), m_centre1002.d(QStringLiteral("multi.ini"))}); break;
    case Cas::Retour: r = m_prog.lancer({QStringLiteral("--annuler"), m_journal}); break;
    case Cas::Interrompu:
        ::kill(pid_t(a.processId()), SIGINT);
        QVERIFY(a.waitForFinished(20000));
        r = {a.exitCode(), QString::fromUtf8(a.readAllStandardOutput()), QString::fromUtf8(a.readAllStandardError())};
        break;
    case Cas::Tue: {
        // Counted while A is still attached. After the kill, exactly one attachment fewer is
        // expected.
        const qint64 attachements = entier(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS"));
        a.kill();
        QVERIFY(a.waitForFinished(10000));
        // The killed run drops out of what the other workstations see.
        QTRY_COMPARE_WITH_TIMEOUT(entier(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS")), attachements - 1, 10000);
        // The killed run leaves its centre's work rows behind. The next run must report removing
        // them, which is this row's expected text.
        QVERIFY(entier(QStringLiteral("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR = 10010")) > 0);
        // Releases the locks first, so the next run does not wait for them.
        isql.write("ROLLBACK;\n");
        isql.waitForBytesWritten();
        r = m_prog.lancer(lotMessages);
        // It treats exactly the clients it says it treats.
        const QString traites = r.sortie.section(QStringLiteral(" clients traités"), 0, 0).section(u'\n', -1);
        QVERIFY2(r.sortie.contains(QStringLiteral("CLIENTS_MESSAGE : %1 ajout(s)").arg(traites)), qPrintable(r.sortie));
        break;
    }
    case Cas::Ensemble: {
        // Started at the same moment: exactly one passes (and waits for the rows), the other
        // gives way at once.
        tenir(isql);
        QProcess c;
        m_prog.demarrer(b, {QStringLiteral("--batch"), m_prog.d(QStringLiteral("reports.ini"))});
        m_prog.demarrer(c, {QStringLiteral("--batch"), m_prog.d(QStringLiteral("reports.ini"))});
        QTRY_VERIFY_WITH_TIMEOUT(b.state() == QProcess::NotRunning || c.state() == QProcess::NotRunning, 30000);
        // The first process to end is taken as the refused one. The other must still be waiting on
        // the locked rows.
        QProcess& refuse = b.state() == QProcess::NotRunning ? b : c;
        QProcess& passe = &refuse == &b ? c : b;
        r = {refuse.exitCode(), QString::fromUtf8(refuse.readAllStandardOutput()),
             QString::fromUtf8(refuse.readAllStandardError())};
        QVERIFY(attendre(passe, QStringLiteral("(depuis ")).contains(QStringLiteral("En attente d'un enregistrement")));
        isql.write("ROLLBACK;\n");
        isql.waitForBytesWritten();
        QVERIFY(passe.waitForFinished(60000));
        QCOMPARE(passe.exitCode(), 0);
        break;
    }
    case Cas::Prerempli: {
        // Rows another program put there for centre 1001: the selection itself, never removed.
        QCOMPARE(entier(QStringLiteral("INSERT INTO T_CLIENTS_PRESENTS SELECT FIRST 2 NEXT VALUE FOR IDTEMPORAIRE, "
                                       "CLI_ID, 10010, '' FROM CLIENTS")),
                 2);
        // Same job but with rgSource=1. The two rows inserted just above must be used as they are
        // and not reported as leftovers.
        ProgrammeEssai::ecrire(m_prog.d(QStringLiteral("prerempli.ini")), QByteArray(kMessages).replace("rgSource=2", "rgSource=1"));
        r = m_prog.lancer({QStringLiteral("--batch"), m_prog.d(QStringLiteral("prerempli.ini"))});
        QVERIFY(!r.erreurs.contains(QStringLiteral("Lignes déjà présentes")));
        break;
    }
    case Cas::SortiePleine:
        // Every write to /dev/full fails, so standard output cannot be written.
        b.setStandardOutputFile(QStringLiteral("/dev/full"));
        m_prog.demarrer(b, lotMessages);
        QVERIFY(b.waitForFinished(60000));
        r = {b.exitCode(), QString(), QString::fromUtf8(b.readAllStandardError())};
        break;
    case Cas::SansDossier:
    case Cas::JournalImpossible:
    case Cas::DossierAjoutSeul: {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("HOME"));
        // A relative XDG_DATA_HOME together with no HOME is the SansDossier situation. The other
        // two cases then override the variable.
        env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("relatif/donnees"));
        if (cas == Cas::JournalImpossible) {
            ProgrammeEssai::ecrire(m_prog.d(QStringLiteral("fichier")), "pas un dossier");
            // A regular file where the data folder should be, so the journal folder cannot be
            // created under it.
            env.insert(QStringLiteral("XDG_DATA_HOME"), m_prog.d(QStringLiteral("fichier")));
        }
        // An append-only folder takes new files but refuses a change of its mode.
        const QString journaux = m_prog.d(QStringLiteral("ajout/module-special/journaux"));
        // Removes the append-only attribute even when the row fails or is skipped. Otherwise the
        // temporary folder could not be deleted afterwards.
        const auto retirer = qScopeGuard([&] {
            if (cas == Cas::DossierAjoutSeul)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-a"), journaux});
        });
        if (cas == Cas::DossierAjoutSeul) {
            QVERIFY(QDir().mkpath(journaux));
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+a"), journaux}) != 0)
                QSKIP("chattr +a needs root and a file system that keeps the attribute (ext4, xfs)");
            env.insert(QStringLiteral("XDG_DATA_HOME"), m_prog.d(QStringLiteral("ajout")));
        }
        b.setProcessEnvironment(env);
        // Started directly with an explicit --racine so that the environment set just above is the
        // one the tool sees.
        b.start(qEnvironmentVariable("MSP_BINARY_DIR") + QStringLiteral("/module-special"),
                {QStringLiteral("--racine"), m_prog.d(QStringLiteral("racine/Program")), QStringLiteral("--batch"), messages});
        QVERIFY(b.waitForFinished(30000));
        r = {b.exitCode(), QString::fromUtf8(b.readAllStandardOutput()), QString::fromUtf8(b.readAllStandardError())};
        break;
    }
    case Cas::NomLong:
        // A 300-character file name is longer than the 255-byte name limit of common Linux file
        // systems.
        r = m_prog.lancer(lotMessages + QStringList{QStringLiteral("--simuler"), QStringLiteral("--apercu"),
                                                    m_prog.d(QString(300, u'n') + QStringLiteral(".csv"))});
        QVERIFY2(!r.erreurs.contains(QStringLiteral("Insertions dans la base")), "refusé avant de se connecter");
        break;
    }
    // None of these failures may be reported as a connection problem.
    QVERIFY(!r.erreurs.contains(QStringLiteral("Vérifiez la connexion")));
    for (const QString& attendu : attendus)
        QVERIFY2((r.sortie + r.erreurs).contains(attendu), qPrintable(r.sortie + r.erreurs));
    QCOMPARE(r.code, code);
    if (code == 7)   // the refused run wrote nothing, the work table included
        QCOMPARE(entier(QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE")), messagesAvant);

    // In Concurrent, MultiCentre and Retour, run A is still waiting. In Interrompu and Tue it has
    // already ended.
    if (avecA && cas != Cas::Interrompu && cas != Cas::Tue) {
        // The run that held the centre goes on once the rows are free, and completes.
        isql.write("ROLLBACK;\n");
        isql.waitForBytesWritten();
        QVERIFY(a.waitForFinished(60000));
        QCOMPARE(a.exitCode(), 0);
    }
    if (isql.state() == QProcess::Running) {
        isql.write("ROLLBACK;\n");
        // Closing isql's input ends the session, so the wait below can return.
        isql.closeWriteChannel();
    }
    isql.waitForFinished(10000);
    // Every run cleans its own centre's rows only.
    QCOMPARE(entier(QStringLiteral("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR <> 10010")), autresCentres);
}

QTEST_GUILESS_MAIN(TestPostes)
#include "tst_postes.moc"
