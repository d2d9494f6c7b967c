// A connection that an administrator ends while a command works, through the server: whatever
// statement meets the ended attachment (the selection's load, a run's statement, the undo, the
// overlap query), the command says that the connection was cut from
// outside, never what the client library says of the statement afterwards.
#include "common/BaseTemporaire.h"
#include "common/ProgrammeEssai.h"
#include "db/DbError.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

const QByteArray kMessages = "[Options]\ncbMsg=1\nMemo1=Essai\nMessageType=2\n";

// What an administrator does from a second connection, run from inside the statement that the
// attachment is running, so that it is ended exactly there.
QString coupure(const QString& base)
{
    return QStringLiteral("EXECUTE STATEMENT 'DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ' || "
                          "CURRENT_CONNECTION WITH AUTONOMOUS TRANSACTION ON EXTERNAL '%1' AS USER 'SYSDBA' "
                          "PASSWORD '%2';")
        .arg(base, MotDePasseIntegre(false));
}

} // namespace

class TestCoupure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coupee_data();
    void coupee();
};

void TestCoupure::coupee_data()
{
    QTest::addColumn<QByteArray>("source");       // the job's selection section, "" for no run
    QTest::addColumn<bool>("runAvant");           // a real run of messages before the cut
    QTest::addColumn<QString>("piege");           // the trigger that ends the attachment (%1: the cut)
    QTest::addColumn<QString>("commande");        // batch, annuler or doublons
    QTest::addColumn<bool>("attente");            // ended from outside while it waits on a held row

    const QString insertionTravail = QStringLiteral(
        "CREATE TRIGGER T_COUPURE FOR T_CLIENTS_PRESENTS BEFORE INSERT AS BEGIN %1 END");
    QTest::newRow("loading the CSV selection") << QByteArray("rgSource=0\n") << false << insertionTravail << "batch" << false;
    // The load first removes rows of its tag: one held by another user makes it wait, and an
    // administrator ends the waiting attachment.
    QTest::newRow("waiting on a held row before the load") << QByteArray("rgSource=0\n") << false << QString() << "batch"
                                                           << true;
    QTest::newRow("loading the active clients") << QByteArray("rgSource=2\n") << false << insertionTravail << "batch" << false;
    QTest::newRow("a run's statement")
        << QByteArray("rgSource=0\n") << false
        << QStringLiteral("CREATE TRIGGER T_COUPURE FOR CLIENTS_MESSAGE BEFORE INSERT AS BEGIN %1 END") << "batch" << false;
    QTest::newRow("the undo") << QByteArray() << true
                              << QStringLiteral("CREATE TRIGGER T_COUPURE FOR CLIENTS_MESSAGE BEFORE DELETE AS BEGIN %1 END")
                              << "annuler" << false;
    // The overlap page first writes its procedure again, then reads it.
    QTest::newRow("the overlap query")
        << QByteArray() << false
        << QStringLiteral("CREATE TRIGGER T_COUPURE AFTER ANY DDL STATEMENT AS BEGIN "
                          "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'ECHEANCES_DOUBLONS') THEN BEGIN %1 END END")
        << "doublons" << false;
}

void TestCoupure::coupee()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, runAvant);
    QFETCH(QString, piege);
    QFETCH(QString, commande);
    QFETCH(bool, attente);

    const QString serveur = qEnvironmentVariable("MSP_FBSERVER");
    QVERIFY2(!serveur.isEmpty(), "MSP_FBSERVER manque");
    ProgrammeEssai e;
    BaseTemporaire base(qEnvironmentVariable("MSP_TESTDB"));
    e.configurer(base.chemin, serveur.section(u'/', 0, 0), serveur.section(u'/', 1).toInt());
    const QString clients = e.ecrireClients(base);
    const auto lot = [&](const QByteArray& selection) {
        ProgrammeEssai::ecrire(e.d(QStringLiteral("lot.ini")),
                               "[Selection]\n" + selection + "JvFilenameEdit1=" + clients.toUtf8() + "\n" + kMessages);
        return QStringList{QStringLiteral("--batch"), e.d(QStringLiteral("lot.ini")), QStringLiteral("--yes")};
    };
    QString journal;
    if (runAvant) {
        const auto r = e.lancer(lot("rgSource=0\n"));
        QVERIFY2(r.code == 0, qPrintable(r.sortie + r.erreurs));
        journal = QRegularExpression(QStringLiteral("^Journal d'annulation : (.+)$"), QRegularExpression::MultilineOption)
                      .match(r.sortie)
                      .captured(1);
    }
    fb::Database admin;
    OuvrirParServeur(admin, serveur, base.chemin);
    if (!piege.isEmpty()) {
        fb::Transaction tr(admin);
        tr.start();
        tr.executeImmediate(piege.arg(coupure(NomBase(serveur + u':', base.chemin))));
        tr.commit();
    }
    fb::Transaction tenue(admin);
    if (attente) {
        fb::Transaction tr(admin);
        tr.start();
        tr.executeImmediate(QStringLiteral("INSERT INTO T_CLIENTS_PRESENTS (TCPR_ID, TCPR_IDCTR, TCPR_IDCLI) "
                                           "SELECT GEN_ID(IDTEMPORAIRE, 1), 10010, MIN(CLI_ID) FROM CLIENTS"));
        tr.commit();
        tenue.start();
        tenue.executeImmediate(QStringLiteral("UPDATE T_CLIENTS_PRESENTS SET TCPR_NOM_PRENOM = 'tenue' WHERE TCPR_IDCTR = 10010"));
    }

    QStringList arguments;
    if (commande == QLatin1String("batch"))
        arguments = lot(source);
    else if (commande == QLatin1String("annuler"))
        arguments = {QStringLiteral("--annuler"), journal};
    else
        arguments = {QStringLiteral("--doublons"), e.d(QStringLiteral("doublons.csv"))};
    ProgrammeEssai::Resultat r;
    if (attente) {
        QProcess p;
        e.demarrer(p, arguments);
        // The program's statement is seen waiting, then its attachment is deleted, as an
        // administrator does it.
        const QString enAttente = QStringLiteral(
            "SELECT COALESCE(MIN(S.MON$ATTACHMENT_ID), 0) FROM MON$STATEMENTS S JOIN MON$ATTACHMENTS A "
            "ON A.MON$ATTACHMENT_ID = S.MON$ATTACHMENT_ID WHERE S.MON$STATE = 1 AND A.MON$REMOTE_PROCESS "
            "CONTAINING 'module-special' AND S.MON$SQL_TEXT STARTING WITH 'DELETE FROM T_CLIENTS_PRESENTS'");
        QString id;
        QTRY_VERIFY_WITH_TIMEOUT((id = Valeur(admin, enAttente)) != QLatin1String("0"), 60000);
        fb::Transaction tr(admin);
        tr.start();
        tr.executeImmediate(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ") + id);
        tr.commit();
        QVERIFY(p.waitForFinished(60000));
        r.code = p.exitCode();
        r.sortie = QString::fromUtf8(p.readAllStandardOutput());
        r.erreurs = QString::fromUtf8(p.readAllStandardError());
        tenue.rollback();
    } else {
        r = e.lancer(arguments);
    }
    QVERIFY2(r.code != 0, qPrintable(r.sortie));
    QVERIFY2(r.erreurs.contains(DbError::texteAttachementCoupe()), qPrintable(r.erreurs));
    QVERIFY2(!r.erreurs.contains(QLatin1String("cursor")), qPrintable(r.erreurs));
}

QTEST_GUILESS_MAIN(TestCoupure)
#include "tst_coupure.moc"
