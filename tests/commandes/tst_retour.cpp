// A real run of every operation taken back by "--annuler": the database comes back row by row,
// a second undo and an undo over a row changed since are refused with nothing changed, a file
// of another database or no journal at all is refused, and a run killed at any moment is
// taken back to the state before it, never further. Beside it, other users of the same file
// (an embedded engine shared as on a workstation, their isql-fb sessions) and journals cut,
// edited or gone: the undo never overwrites their work and never reports a partial success.
#include "common/BaseTemporaire.h"
#include "common/MoteurPartage.h"
#include "common/ProgrammeEssai.h"
#include "journal/LectureJournal.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <unistd.h>

namespace {

const QByteArray kOperations = "[Options]\ncbModifMontant=1\ncbModes4=4\nrgChoix2=1\nedtValeur1=-5\n"
                               "cbIncPrel=1\nedtDateInc=2026-12-01\nedtDate2Inc=2026-12-31\n"
                               "cbMsg=1\nMemo1=Prélèvement reporté\ncbCreate=1\ncbArticle=209\ncbModes=4\n"
                               "edtDateEch=2027-01-05\ncbAnnulation=1\ncbModes2=4\nedtDateAnnul=2026-11-05\n"
                               "cbSolde=1\ncbArticle2=205\nmmoSolde=Solde de %SOLDE remis à zéro\nMessageType=2\n";

class Essai : public ProgrammeEssai
{
public:
    Essai() : base(qEnvironmentVariable("MSP_TESTDB"))
    {
        configurer(base.chemin);
        ecrireClients(base);
    }

    QStringList lot(bool multiCentre, const QByteArray& operations = kOperations)
    {
        const QByteArray job = "[Selection]\nrgSource=0\nJvFilenameEdit1=" + d(QStringLiteral("clients.csv")).toUtf8()
                               + "\ncbxMultiCentre=" + (multiCentre ? "1" : "0") + "\n" + operations;
        ecrire(d(QStringLiteral("lot.ini")), job);
        return {QStringLiteral("--batch"), d(QStringLiteral("lot.ini")), QStringLiteral("--yes")};
    }

    Resultat batch(bool multiCentre, const QByteArray& operations = kOperations)
    {
        return lancer(lot(multiCentre, operations));
    }

    Resultat annuler(const QString& journal, bool simuler = false)
    {
        QStringList a{QStringLiteral("--annuler"), journal};
        if (simuler)
            a << QStringLiteral("--simuler");
        return lancer(a);
    }

    // The journals written so far, oldest first.
    QStringList journaux() const
    {
        QDir dir(d(QStringLiteral("home/.local/share/module-special/journaux")));
        QStringList r;
        for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            r << dir.filePath(f);
        return r;
    }

    // Every row of every table of the club's, one text per table (the work table and the
    // connection log, which each start writes, aside).
    QStringList empreinte() const
    {
        fb::Database db;
        base.ouvrir(db);
        fb::Transaction tr(db);
        tr.start();
        QStringList tables;
        {
            fb::Query q(db, tr);
            q.setSql(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND "
                                    "RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME NOT IN ('T_CLIENTS_PRESENTS', 'CONTEXT_LOG') "
                                    "ORDER BY 1"));
            for (q.execute(); !q.eof(); q.next())
                tables << q.asString(0);
            q.close();
        }
        QStringList r;
        for (const QString& t : tables) {
            fb::Query c(db, tr);
            c.setSql(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                                    "ORDER BY RDB$FIELD_POSITION").arg(t));
            QStringList colonnes;
            for (c.execute(); !c.eof(); c.next())
                colonnes << QStringLiteral("COALESCE(CAST(%1 AS VARCHAR(400)), '~')").arg(c.asString(0));
            c.close();
            fb::Query q(db, tr);
            q.setSql(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUM(MOD(HASH(%1), 1000000007)), 0) FROM %2")
                         .arg(colonnes.join(QStringLiteral(" || '|' || ")), t));
            q.execute();
            r << t + QLatin1Char('=') + q.asString(0);
            q.close();
        }
        tr.commit();
        db.close();
        return r;
    }

    void executer(const QString& sql) const
    {
        fb::Database db;
        base.ouvrir(db);
        fb::Transaction tr(db);
        tr.start();
        tr.executeImmediate(sql);
        tr.commit();
        db.close();
    }

    BaseTemporaire base;
};

QString journalDe(const ProgrammeEssai::Resultat& r)
{
    const QRegularExpression l(QStringLiteral("^Journal d'annulation : (.+)$"), QRegularExpression::MultilineOption);
    return l.match(r.sortie).captured(1);
}

} // namespace

class TestCommandeRetour : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every process of the test, isql-fb included, opens the files through one shared engine.
    void initTestCase() { partagerMoteur(m_moteur); }
    void cleanupTestCase() { fb::Client::arreter(); }
    void aller_retour_data();
    void aller_retour();
    void refus_data();
    void refus();
    void arretBrutal_data();
    void arretBrutal();
    void postes_data();
    void postes();
    void effets_data();
    void effets();
    void abimes_data();
    void abimes();
    void ordre_data();
    void ordre();
    void comptesApresAttente();

private:
    QTemporaryDir m_moteur;
};

void TestCommandeRetour::aller_retour_data()
{
    QTest::addColumn<bool>("multiCentre");
    QTest::newRow("one centre") << false;
    QTest::newRow("Multi Centre") << true;
}

void TestCommandeRetour::aller_retour()
{
    QFETCH(bool, multiCentre);
    Essai e;
    const QStringList avant = e.empreinte();
    const auto run = e.batch(multiCentre);
    QVERIFY2(run.code == 0, qPrintable(run.sortie + run.erreurs));
    const QString journal = journalDe(run);
    QVERIFY(QFileInfo(journal).isAbsolute());
    QCOMPARE(QFile::permissions(journal), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(LectureJournal(journal).entete().multiCentre, multiCentre);
    const QStringList apres = e.empreinte();
    QVERIFY(apres != avant);

    // A simulated undo leaves the run's state.
    const auto simule = e.annuler(journal, true);
    QVERIFY2(simule.code == 0, qPrintable(simule.erreurs));
    QCOMPARE(e.empreinte(), apres);

    const auto undo = e.annuler(journal);
    QVERIFY2(undo.code == 0, qPrintable(undo.erreurs));
    const QStringList lignes = undo.lignes();
    QVERIFY(lignes.first().startsWith(QStringLiteral("Annulation du traitement du ")));
    QVERIFY(lignes.last().startsWith(QStringLiteral("Annulation terminée : ")));
    QCOMPARE(lignes.last(), simule.lignes().last());
    QCOMPARE(e.empreinte(), avant);

    // Undone once: refused as such, not row by row.
    const auto encore = e.annuler(journal);
    QCOMPARE(encore.code, 6);
    QVERIFY2(encore.erreurs.endsWith(QStringLiteral(": Ce traitement a déjà été défait.\n")), qPrintable(encore.erreurs));
    QCOMPARE(e.empreinte(), avant);
}

void TestCommandeRetour::refus_data()
{
    QTest::addColumn<QString>("cas");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("a row changed since") << "ligne" << 6 << "ECHEANCIER %1 : modifiée depuis le traitement";
    QTest::newRow("a row deleted since") << "suppression" << 6 << "CLIENTS_MESSAGE %1 : supprimée depuis le traitement";
    QTest::newRow("another database") << "base" << 2 << "celui d'une autre base";
    QTest::newRow("no journal") << "texte" << 1 << "n'est pas un journal d'annulation";
    QTest::newRow("a block that never ends") << "tronque" << 0 << "";
    QTest::newRow("the last commit's mark lost") << "marque" << 0 << "";
    QTest::newRow("a row's line taken out in an editor") << "otee" << 1 << "ligne(s) et le journal en contient";
    QTest::newRow("a block cut inside its last number") << "chiffre" << 0 << "";
}

void TestCommandeRetour::refus()
{
    QFETCH(QString, cas);
    QFETCH(int, code);
    QFETCH(QString, message);
    Essai e;
    const QStringList avantRun = e.empreinte();
    const auto run = e.batch(false);
    QVERIFY2(run.code == 0, qPrintable(run.sortie + run.erreurs));
    QString journal = journalDe(run);
    QFile f(journal);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray texte = f.readAll();
    f.close();
    const auto cle = [&](const char* motif) {
        return QRegularExpression(QString::fromLatin1(motif)).match(QString::fromUtf8(texte)).captured(1);
    };
    if (cas == QLatin1String("ligne")) {
        const QString id = cle("UPDATE ECHEANCIER SET .* WHERE ECHE_ID = (\\d+)");
        e.executer(QStringLiteral("UPDATE ECHEANCIER SET ECHE_LIBELLE = 'saisi depuis' WHERE ECHE_ID = %1").arg(id));
        message = message.arg(id);
    } else if (cas == QLatin1String("suppression")) {
        const QString id = cle("DELETE FROM CLIENTS_MESSAGE WHERE CMG_ID = (\\d+)");
        e.executer(QStringLiteral("DELETE FROM CLIENTS_MESSAGE WHERE CMG_ID = %1").arg(id));
        message = message.arg(id);
    } else if (cas == QLatin1String("base")) {
        // Restored from a backup, the same data is another database: a new creation moment, and
        // every record renumbered.
        const QString sauvegarde = e.d(QStringLiteral("base.fbk"));
        QCOMPARE(QProcess::execute(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                            e.base.chemin, sauvegarde}), 0);
        QCOMPARE(QProcess::execute(QStringLiteral("gbak"), {QStringLiteral("-rep"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                            sauvegarde, e.base.chemin}), 0);
    } else if (cas == QLatin1String("texte")) {
        journal = e.d(QStringLiteral("notes.sql"));
        e.ecrire(journal, "-- des notes\nUPDATE ECHEANCIER SET ECHE_MONTANT = 0;\n");
    } else if (cas == QLatin1String("tronque") || cas == QLatin1String("chiffre")) {
        // Killed while it wrote: the last block has no end line and never reached its commit,
        // its row still carries the version from before it. Cut after its first line, or inside
        // that line's last number, which still reads with a digit less.
        const QString id = cle("UPDATE ECHEANCIER SET .* WHERE ECHE_ID = (\\d+)");
        const QString version = e.base.valeur(QStringLiteral("SELECT RDB$RECORD_VERSION FROM ECHEANCIER WHERE ECHE_ID = ") + id);
        QByteArray coupe = texte + "-- Opération mSQL7, transaction 999999\nUPDATE ECHEANCIER SET ECHE_LIBELLE = 'x' WHERE ECHE_ID = "
                           + id.toLatin1() + " AND RDB$RECORD_VERSION = 999999; -- après " + QByteArray(16, '0') + ", avant "
                           + version.toLatin1() + ", image avant " + QByteArray(16, '0');
        if (cas == QLatin1String("tronque"))
            coupe += "\nUPDATE ECHEANCIER SET ECHE_LIB";
        else
            coupe.chop(1);
        e.ecrire(journal, coupe);
    } else if (cas == QLatin1String("otee")) {
        const qsizetype debut = texte.indexOf("\nUPDATE ECHEANCIER ") + 1;
        e.ecrire(journal, texte.left(debut) + texte.mid(texte.indexOf('\n', debut) + 1));
    } else if (cas == QLatin1String("marque")) {
        // Killed between the commit and its mark: the block's rows tell that it committed.
        e.ecrire(journal, texte.left(texte.lastIndexOf("-- Valid")));
    }
    const QStringList avant = cas == QLatin1String("base") ? QStringList() : e.empreinte();
    const auto undo = e.annuler(journal);
    QVERIFY2(undo.code == code, qPrintable(QString::number(undo.code) + undo.sortie + undo.erreurs));
    QVERIFY2(undo.erreurs.contains(message), qPrintable(undo.erreurs));
    if (code != 0 && cas != QLatin1String("base"))
        QCOMPARE(e.empreinte(), avant);
    if (cas == QLatin1String("marque"))
        QCOMPARE(e.empreinte(), avantRun);
}

void TestCommandeRetour::arretBrutal_data()
{
    // Killed after the k-th status line, or as soon as the n-th block is on disk (between its
    // flush and its commit, or just after the commit).
    QTest::addColumn<int>("statut");
    QTest::addColumn<int>("bloc");
    QTest::newRow("at the selection's load") << 1 << 0;
    QTest::newRow("during the third operation") << 4 << 0;
    QTest::newRow("during the last operation") << 7 << 0;
    QTest::newRow("first block on disk") << 0 << 1;
    QTest::newRow("fourth block on disk") << 0 << 4;
}

void TestCommandeRetour::arretBrutal()
{
    QFETCH(int, statut);
    QFETCH(int, bloc);
    Essai e;
    const QStringList avant = e.empreinte();
    e.ecrire(e.d(QStringLiteral("lot.ini")), "[Selection]\nrgSource=0\nJvFilenameEdit1=" + e.d(QStringLiteral("clients.csv")).toUtf8()
                                                 + "\n" + kOperations);
    QProcess p;
    e.demarrer(p, {QStringLiteral("--batch"), e.d(QStringLiteral("lot.ini")), QStringLiteral("--yes")});
    QVERIFY(p.waitForStarted());
    QElapsedTimer t;
    t.start();
    QByteArray erreurs;
    for (bool fini = false; !fini && t.elapsed() < 60000;) {
        p.waitForReadyRead(1);
        erreurs += p.readAllStandardError();
        if (statut > 0 && erreurs.count('\n') >= statut)
            fini = true;
        if (bloc > 0 && !e.journaux().isEmpty()) {
            QFile j(e.journaux().first());
            if (j.open(QIODevice::ReadOnly) && j.readAll().count("\n-- Fin de l'op") >= bloc)
                fini = true;
        }
        if (p.state() == QProcess::NotRunning)
            break;
    }
    // A program already gone has no id: kill(0) would reach the whole process group, CTest too.
    if (p.processId() > 0)
        ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    if (!e.journaux().isEmpty()) {
        const auto undo = e.annuler(e.journaux().first());
        QVERIFY2(undo.code == 0, qPrintable(undo.sortie + undo.erreurs));
    }
    QCOMPARE(e.empreinte(), avant);
}

void TestCommandeRetour::postes_data()
{
    QTest::addColumn<QString>("cas");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("another user's change between two operations") << "entre" << 6 << "ECHEANCIER %1 : modifiée depuis le traitement";
    QTest::newRow("a database put back from a file copy") << "copie" << 6 << "CLIENTS_MESSAGE";
    QTest::newRow("a journal cut inside a committed block") << "coupe" << 1 << "au milieu du bloc de l'opération %1";
    QTest::newRow("undone again without its marks") << "marques" << 6 << "Ce traitement a déjà été défait.";
    QTest::newRow("saved with CR LF and a byte-order mark") << "crlf" << 0 << "";
    QTest::newRow("cut while it is read") << "lecture" << 1 << "n'a été modifié.";
    QTest::newRow("a missing file") << "absent" << 1 << "absent.sql ne peut pas être lu : le fichier n'existe pas.";
    QTest::newRow("a row another session holds") << "verrou" << 6 << "ECHEANCIER %1 : tenue par une autre transaction : réessayez quand elle se termine";
    QTest::newRow("a journal of the previous format") << "version1" << 1 << "écrit par une version précédente";
}

void TestCommandeRetour::postes()
{
    QFETCH(QString, cas);
    QFETCH(int, code);
    QFETCH(QString, message);
    Essai e;
    const QStringList avantRun = e.empreinte();
    QString journal = e.d(QStringLiteral("absent.sql"));
    if (cas == QLatin1String("entre")) {
        // The postponement waits at its first activity, which another session holds, once the
        // amounts have committed; meanwhile another user changes an amount it changes next.
        SessionIsql tient(e.base.chemin);
        QVERIFY(tient.executer(QStringLiteral("UPDATE CLIENTS_ACTIVITE SET ACT_FIN = ACT_FIN")));
        QProcess run;
        e.demarrer(run, e.lot(false));
        QString texte;
        QVERIFY(QTest::qWaitFor([&] {
            QFile f(e.journaux().value(0));
            return !f.fileName().isEmpty() && f.open(QIODevice::ReadOnly) && (texte = QString::fromUtf8(f.readAll())).contains(QStringLiteral("\n-- Validée"));
        }, 60000));
        QStringList ids;
        for (const auto& m : QRegularExpression(QStringLiteral("UPDATE ECHEANCIER SET ECHE_MONTANT .* WHERE ECHE_ID = (\\d+)")).globalMatch(texte))
            ids << m.captured(1);
        const QString id = e.base.valeur(QStringLiteral("SELECT FIRST 1 ECHE_ID FROM ECHEANCIER WHERE ECHE_ID IN (%1) ORDER BY ECHE_IDCLI DESC")
                                             .arg(ids.join(u',')));
        SessionIsql autre(e.base.chemin);
        QVERIFY(autre.executer(QStringLiteral("UPDATE ECHEANCIER SET ECHE_MONTANT = 4321.5 WHERE ECHE_ID = ") + id));
        QVERIFY(autre.executer(QStringLiteral("COMMIT")));
        QVERIFY(tient.executer(QStringLiteral("ROLLBACK")));
        QVERIFY(run.waitForFinished(120000));
        QCOMPARE(run.exitCode(), 0);
        journal = e.journaux().value(0);
        QFile f(journal);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The postponement wrote it again after the other user's change.
        QVERIFY(QString::fromUtf8(f.readAll()).contains(QRegularExpression(QStringLiteral("ECHE_PROCHAINE = .* WHERE ECHE_ID = %1 ").arg(id))));
        message = message.arg(id);
    } else if (cas == QLatin1String("copie")) {
        // Run B repeats run A's transactions and ids on the copy put back, with another text.
        const QString copie = e.d(QStringLiteral("copie.fdb"));
        QVERIFY(QFile::copy(e.base.chemin, copie));
        const auto a = e.batch(false, "[Options]\ncbMsg=1\nMemo1=Message A\nMessageType=2\n");
        QVERIFY2(a.code == 0, qPrintable(a.erreurs));
        journal = journalDe(a);
        QVERIFY(QFile::remove(e.base.chemin) && QFile::copy(copie, e.base.chemin));
        QCOMPARE(e.batch(false, "[Options]\ncbMsg=1\nMemo1=Message B\nMessageType=2\n").code, 0);
    } else if (cas != QLatin1String("absent")) {
        const auto run = e.batch(false);
        QVERIFY2(run.code == 0, qPrintable(run.sortie + run.erreurs));
        journal = journalDe(run);
    }
    QFile f(journal);
    const QByteArray texte = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();
    if (cas == QLatin1String("coupe")) {
        // As head -n: up to the line before the end line of the last block that has rows.
        QRegularExpressionMatch fin;
        for (const auto& m : QRegularExpression(QStringLiteral("\n-- Fin de l'opération (\\w+) : [1-9]")).globalMatch(QString::fromUtf8(texte)))
            fin = m;
        QVERIFY(fin.hasMatch());
        e.ecrire(journal, QString::fromUtf8(texte).left(fin.capturedStart() + 1).toUtf8());
        message = message.arg(fin.captured(1));
    } else if (cas == QLatin1String("marques")) {
        QCOMPARE(e.annuler(journal).code, 0);
        e.ecrire(journal, QByteArray(texte).replace("-- Validée\n", ""));
    } else if (cas == QLatin1String("crlf")) {
        e.ecrire(journal, "\xEF\xBB\xBF" + QByteArray(texte).replace("\n", "\r\n"));
    } else if (cas == QLatin1String("version1")) {
        e.ecrire(journal, QByteArray(texte).replace("journal d'annulation, version 3", "journal d'annulation, version 1"));
    }
    std::unique_ptr<SessionIsql> tient;
    if (cas == QLatin1String("verrou")) {
        const QString id = QRegularExpression(QStringLiteral("UPDATE ECHEANCIER SET .* WHERE ECHE_ID = (\\d+)")).match(QString::fromUtf8(texte)).captured(1);
        tient = std::make_unique<SessionIsql>(e.base.chemin);
        QVERIFY(tient->executer(QStringLiteral("UPDATE ECHEANCIER SET ECHE_LIBELLE = ECHE_LIBELLE WHERE ECHE_ID = ") + id));
        message = message.arg(id);
    }
    const QStringList avant = e.empreinte();
    ProgrammeEssai::Resultat undo;
    if (cas == QLatin1String("lecture")) {
        // Halved while the undo holds it open (stopped meanwhile, so that it is still reading).
        QProcess p;
        e.demarrer(p, {QStringLiteral("--annuler"), journal});
        const QString lien = QStringLiteral("/proc/%1/fd").arg(p.processId());
        const QString canonique = QFileInfo(journal).canonicalFilePath();
        QElapsedTimer t;
        t.start();
        for (bool ouvert = false; !ouvert && t.elapsed() < 60000; ::usleep(200))
            for (const QString& fd : QDir(lien).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                ouvert = ouvert || QFile::symLinkTarget(lien + QLatin1Char('/') + fd) == canonique;
        QVERIFY(p.processId() > 0);
        ::kill(pid_t(p.processId()), SIGSTOP);
        QVERIFY(QFile::resize(journal, texte.indexOf("\nUPDATE ", texte.size() / 2) + 12));   // within a statement
        ::kill(pid_t(p.processId()), SIGCONT);
        QVERIFY(p.waitForFinished(60000));
        undo.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        undo.sortie = QString::fromUtf8(p.readAllStandardOutput());
        undo.erreurs = QString::fromUtf8(p.readAllStandardError());
    } else {
        undo = e.annuler(journal);
    }
    QVERIFY2(undo.code == code, qPrintable(QString::number(undo.code) + undo.sortie + undo.erreurs));
    QVERIFY2(undo.erreurs.contains(message), qPrintable(undo.erreurs));
    // A row is named once, whatever the number of blocks that changed it.
    if (cas == QLatin1String("verrou") || cas == QLatin1String("entre"))
        QCOMPARE(undo.erreurs.count(message.section(QStringLiteral(" : "), 0, 0) + QStringLiteral(" : ")), 1);
    QCOMPARE(e.empreinte(), code == 0 ? avantRun : avant);
}

void TestCommandeRetour::effets_data()
{
    // Objects a club database grows, created in the test's copy; what another user does after
    // the run; the undo's exit and what standard error names.
    QTest::addColumn<QStringList>("schema");
    QTest::addColumn<QByteArray>("operations");
    QTest::addColumn<QString>("apres");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QByteArray messages = "[Options]\ncbMsg=1\nMemo1=Message lu\nMessageType=2\n";
    const QString lus = QStringLiteral("INSERT INTO MESSAGE_LU SELECT FIRST 2 CMG_ID, CMG_ID AS LU FROM CLIENTS_MESSAGE "
                                       "ORDER BY CMG_ID DESC");
    QTest::newRow("cascade") << QStringList{QStringLiteral("CREATE TABLE MESSAGE_LU (ML_ID BIGINT NOT NULL PRIMARY KEY, "
                                                           "ML_IDCMG BIGINT REFERENCES CLIENTS_MESSAGE ON DELETE CASCADE)")}
                             << messages << lus << 6 << "supprimée par l'annulation (clé étrangère";
    QTest::newRow("set null") << QStringList{QStringLiteral("CREATE TABLE MESSAGE_LU (ML_ID BIGINT NOT NULL PRIMARY KEY, "
                                                            "ML_IDCMG BIGINT REFERENCES CLIENTS_MESSAGE ON DELETE SET NULL)")}
                              << messages << lus << 6 << "changée par l'annulation (clé étrangère";
    QTest::newRow("counter trigger")
        << QStringList{QStringLiteral("ALTER TABLE CLIENTS ADD CLI_NB_MSG INTEGER DEFAULT 0 NOT NULL"),
                       QStringLiteral("UPDATE CLIENTS SET CLI_NB_MSG = 0"),
                       QStringLiteral("CREATE TRIGGER CLI_NB_MSG_COMPTE FOR CLIENTS_MESSAGE AFTER INSERT OR DELETE AS BEGIN "
                                      "UPDATE CLIENTS SET CLI_NB_MSG = CLI_NB_MSG + IIF(INSERTING, 1, -1) "
                                      "WHERE CLI_ID = IIF(INSERTING, NEW.CMG_IDCLI, OLD.CMG_IDCLI); END")}
        << messages << QString() << 6 << "pas remise dans son état d'avant le traitement (déclencheur CLI_NB_MSG_COMPTE";
    QTest::newRow("stamping trigger")
        << QStringList{QStringLiteral("ALTER TABLE CLIENTS ADD CLI_MODIF_ECHE TIMESTAMP"),
                       QStringLiteral("CREATE TRIGGER CLI_MODIF_ECHE_DATE FOR ECHEANCIER AFTER UPDATE AS BEGIN "
                                      "UPDATE CLIENTS SET CLI_MODIF_ECHE = CURRENT_TIMESTAMP WHERE CLI_ID = NEW.ECHE_IDCLI; END")}
        << QByteArray("[Options]\ncbModifMontant=1\ncbModes4=4\nrgChoix2=1\nedtValeur1=-5\n") << QString() << 6
        << "pas remise dans son état d'avant le traitement (déclencheur CLI_MODIF_ECHE_DATE";
    QTest::newRow("audit trigger, a table without a key")
        << QStringList{QStringLiteral("CREATE TABLE MESSAGE_TRACE (MT_IDCMG BIGINT, MT_QUAND TIMESTAMP)"),
                       QStringLiteral("CREATE TRIGGER MESSAGE_TRACE_AJOUT FOR CLIENTS_MESSAGE AFTER INSERT OR DELETE AS BEGIN "
                                      "INSERT INTO MESSAGE_TRACE VALUES (IIF(INSERTING, NEW.CMG_ID, OLD.CMG_ID), "
                                      "CURRENT_TIMESTAMP); END")}
        << messages << QString() << 0 << "";
}

void TestCommandeRetour::effets()
{
    QFETCH(QStringList, schema);
    QFETCH(QByteArray, operations);
    QFETCH(QString, apres);
    QFETCH(int, code);
    QFETCH(QString, message);
    Essai e;
    for (const QString& sql : schema)
        e.executer(sql);
    const QString messages = QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE");
    const QString messagesAvant = e.base.valeur(messages);
    const auto run = e.batch(false, operations);
    QVERIFY2(run.code == 0, qPrintable(run.sortie + run.erreurs));
    if (!apres.isEmpty())
        e.executer(apres);
    const QStringList avant = e.empreinte();
    const auto undo = e.annuler(journalDe(run));
    QVERIFY2(undo.code == code, qPrintable(QString::number(undo.code) + undo.sortie + undo.erreurs));
    QVERIFY2(undo.erreurs.contains(message), qPrintable(undo.erreurs));
    if (code != 0)
        QCOMPARE(e.empreinte(), avant);
    else
        QCOMPARE(e.base.valeur(messages), messagesAvant);
}

void TestCommandeRetour::abimes_data()
{
    // What is done to a real run's journal; the undo's exit and what it says (standard output
    // for 0, standard error otherwise; %1 the operation of the journal's last block, %2 the
    // header's operations).
    QTest::addColumn<QString>("cas");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("cut after a committed block's opening and counts") << "lignes" << 1 << "au milieu du bloc de l'opération %1";
    QTest::newRow("cut between two blocks") << "entre" << 0 << "que l'annulation ne défait pas : %1.";
    QTest::newRow("cut down to its header") << "entete" << 0 << "que l'annulation ne défait pas : %2.";
    QTest::newRow("the run's end line lost") << "fin" << 0 << "chaque opération de son en-tête y a son bloc";
    QTest::newRow("an old amount edited") << "modifiee" << 1 << "a été modifié, ligne ";
    QTest::newRow("a journal of the previous version") << "version2" << 0 << "Journal d'une version précédente (version 2)";
}

void TestCommandeRetour::abimes()
{
    QFETCH(QString, cas);
    QFETCH(int, code);
    QFETCH(QString, message);
    Essai e;
    const auto run = e.batch(false);
    QVERIFY2(run.code == 0, qPrintable(run.sortie + run.erreurs));
    const QString journal = journalDe(run);
    QFile f(journal);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString texte = QString::fromUtf8(f.readAll());
    f.close();
    const auto derniere = [&](const QString& motif) {
        QRegularExpressionMatch d;
        for (const auto& m : QRegularExpression(motif).globalMatch(texte))
            d = m;
        return d;
    };
    const QString operations = QRegularExpression(QStringLiteral("\\n-- Opérations : ([^\\n]*)")).match(texte).captured(1);
    const QRegularExpressionMatch bloc = derniere(QStringLiteral("\\n-- Opération (\\w+), transaction"));
    message.replace(QStringLiteral("%1"), bloc.captured(1)).replace(QStringLiteral("%2"), operations);
    const auto changerChiffre = [&](const QString& motif) {
        // 39.95 typed as 93.95: a digit changed, the line still reads.
        const QRegularExpressionMatch m = QRegularExpression(motif).match(texte);
        QVERIFY(m.hasMatch());
        texte[m.capturedStart(1)] = m.captured(1) == QLatin1String("9") ? u'8' : u'9';
    };
    if (cas == QLatin1String("lignes")) {
        const QRegularExpressionMatch m = derniere(QStringLiteral("\\n-- Opération (\\w+), transaction \\d+\\n(--   [^\\n]*\\n)*(?=UPDATE|DELETE|INSERT)"));
        QVERIFY(m.hasMatch());
        texte.truncate(m.capturedEnd());
        message = QStringLiteral("au milieu du bloc de l'opération ") + m.captured(1);
    } else if (cas == QLatin1String("entre")) {
        texte.truncate(bloc.capturedStart() + 1);
    } else if (cas == QLatin1String("entete")) {
        texte.truncate(texte.indexOf(QStringLiteral("\n-- Opération ")) + 1);
    } else if (cas == QLatin1String("fin")) {
        texte.truncate(texte.indexOf(QStringLiteral("\n-- Fin du traitement")) + 1);
    } else if (cas == QLatin1String("modifiee")) {
        changerChiffre(QStringLiteral("\\nUPDATE ECHEANCIER SET ECHE_MONTANT = (\\d)"));
    } else if (cas == QLatin1String("version2")) {
        // Written before the digests of the rows before and the run's end line.
        texte.replace(QStringLiteral("journal d'annulation, version 3"), QStringLiteral("journal d'annulation, version 2"));
        texte.remove(QRegularExpression(QStringLiteral(", image avant [0-9a-f]{16}")));
        texte.remove(QRegularExpression(QStringLiteral("-- Fin du traitement[^\\n]*\\n")));
    }
    e.ecrire(journal, texte.toUtf8());
    const QStringList avant = e.empreinte();
    const auto undo = e.annuler(journal);
    QVERIFY2(undo.code == code, qPrintable(QString::number(undo.code) + undo.sortie + undo.erreurs));
    QVERIFY2((code == 0 ? undo.sortie : undo.erreurs).contains(message), qPrintable(undo.sortie + undo.erreurs));
    if (code != 0)
        QCOMPARE(e.empreinte(), avant);
}

void TestCommandeRetour::ordre_data()
{
    // Run A then run B; the journals undone in this order ("B" twice: the same one again), the
    // last undo's exit and standard error; whether the database is back as before A.
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QString>("ordre");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("commeAvant");
    const QByteArray report = "[Options]\ncbIncPrel=1\nedtDateInc=2026-12-01\nedtDate2Inc=2026-12-31\n";
    QTest::newRow("newest first") << report << "BA" << 0 << "" << true;
    QTest::newRow("oldest first, the later run named") << report << "A" << 6 << "défaites-le d'abord" << false;
    QTest::newRow("the same journal twice") << report << "BB" << 6 << "Ce traitement a déjà été défait." << false;
    QTest::newRow("a run that changed nothing, twice")
        << QByteArray("[Options]\ncbIncPrel=1\nedtDateInc=2029-06-01\nedtDate2Inc=2029-06-02\n") << "BB" << 6
        << "Ce traitement a déjà été défait." << false;
}

void TestCommandeRetour::ordre()
{
    QFETCH(QByteArray, b);
    QFETCH(QString, ordre);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, commeAvant);
    Essai e;
    const QStringList avant = e.empreinte();
    const auto a = e.batch(false, "[Options]\ncbModifMontant=1\ncbModes4=4\nrgChoix2=1\nedtValeur1=-5\n");
    QVERIFY2(a.code == 0, qPrintable(a.erreurs));
    const auto rb = e.batch(false, b);
    QVERIFY2(rb.code == 0, qPrintable(rb.erreurs));
    ProgrammeEssai::Resultat undo;
    for (const QChar c : ordre) {
        undo = e.annuler(journalDe(c == u'A' ? a : rb));
        if (undo.code != 0)
            break;
    }
    QVERIFY2(undo.code == code, qPrintable(QString::number(undo.code) + undo.sortie + undo.erreurs));
    QVERIFY2(undo.erreurs.contains(message), qPrintable(undo.erreurs));
    if (commeAvant)
        QCOMPARE(e.empreinte(), avant);
}

void TestCommandeRetour::comptesApresAttente()
{
    // The postponement waits for activities another session holds, its attempts undone and run
    // again: its count lines are those of the same run without a wait.
    const QByteArray report = "[Options]\ncbIncPrel=1\nedtDateInc=2026-12-01\nedtDate2Inc=2026-12-31\n";
    const auto comptes = [](const QString& sortie) { return sortie.split(u'\n').filter(QRegularExpression(QStringLiteral("^mSQL"))); };
    Essai sans;
    const auto seul = sans.batch(false, report);
    QVERIFY2(seul.code == 0, qPrintable(seul.erreurs));
    Essai e;
    SessionIsql tient(e.base.chemin);
    QVERIFY(tient.executer(QStringLiteral("UPDATE CLIENTS_ACTIVITE SET ACT_FIN = ACT_FIN")));
    QProcess run;
    e.demarrer(run, e.lot(false, report));
    QByteArray erreurs;
    QVERIFY(QTest::qWaitFor([&] { return (erreurs += run.readAllStandardError()).count("En attente") >= 2; }, 60000));
    QVERIFY(tient.executer(QStringLiteral("ROLLBACK")));
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(comptes(QString::fromUtf8(run.readAllStandardOutput())), comptes(seul.sortie));
    QVERIFY(!comptes(seul.sortie).isEmpty());
}

QTEST_GUILESS_MAIN(TestCommandeRetour)
#include "tst_retour.moc"
