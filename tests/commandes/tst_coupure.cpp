// A connection that an administrator ends while a command works, through the server: whatever
// statement meets the ended attachment (the selection's load, a run's statement, the undo, the
// overlap query), the command says that the connection was cut from
// outside, never what the client library says of the statement afterwards.
#include "common/BaseTemporaire.h"
#include "common/ProgrammeEssai.h"
#include "firebird/DbError.h"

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
    // The command (--batch with the CSV or the active clients, --annuler of a run of messages,
    // --doublons) and the trigger that ends its attachment (%1: the cut), none for an attachment
    // ended while it waits on a held row.
    QTest::addColumn<QString>("commande");
    QTest::addColumn<QString>("piege");
    const QString travail = QStringLiteral("CREATE TRIGGER T_COUPURE FOR T_CLIENTS_PRESENTS BEFORE INSERT AS BEGIN %1 END");
    QTest::newRow("loading the CSV selection") << "csv" << travail;
    QTest::newRow("loading the active clients") << "actifs" << travail;
    // The load first removes rows of its tag: one that another user holds makes it wait.
    QTest::newRow("waiting on a held row before the load") << "csv" << QString();
    QTest::newRow("a run's statement")
        << "csv" << QStringLiteral("CREATE TRIGGER T_COUPURE FOR CLIENTS_MESSAGE BEFORE INSERT AS BEGIN %1 END");
    QTest::newRow("the undo") << "annuler"
                              << QStringLiteral("CREATE TRIGGER T_COUPURE FOR CLIENTS_MESSAGE BEFORE DELETE AS BEGIN %1 END");
    // The overlap page writes its procedure again, then reads it.
    QTest::newRow("the overlap query")
        << "doublons"
        << QStringLiteral("CREATE TRIGGER T_COUPURE AFTER ANY DDL STATEMENT AS BEGIN IF (RDB$GET_CONTEXT('DDL_TRIGGER', "
                          "'OBJECT_NAME') = 'ECHEANCES_DOUBLONS') THEN BEGIN %1 END END");
}

void TestCoupure::coupee()
{
    QFETCH(QString, commande);
    QFETCH(QString, piege);

    const QString serveur = qEnvironmentVariable("MSP_FBSERVER");
    QVERIFY2(!serveur.isEmpty(), "MSP_FBSERVER manque");
    ProgrammeEssai e;
    BaseTemporaire base(qEnvironmentVariable("MSP_TESTDB"));
    e.configurer(base.chemin, serveur.section(u'/', 0, 0), serveur.section(u'/', 1).toInt());
    const QByteArray source = commande == QLatin1String("actifs") ? "2" : "0";
    ProgrammeEssai::ecrire(e.d(QStringLiteral("lot.ini")), "[Selection]\nrgSource=" + source + "\nJvFilenameEdit1="
                                                               + e.ecrireClients(base).toUtf8() + "\n" + kMessages);
    QStringList arguments{QStringLiteral("--batch"), e.d(QStringLiteral("lot.ini")), QStringLiteral("--yes")};
    if (commande == QLatin1String("annuler")) {
        const auto r = e.lancer(arguments);
        QVERIFY2(r.code == 0, qPrintable(r.sortie + r.erreurs));
        arguments = QStringList{QStringLiteral("--annuler"),
                                QRegularExpression(QStringLiteral("^Journal d'annulation : (.+)$"), QRegularExpression::MultilineOption)
                                    .match(r.sortieLf())
                                    .captured(1)};
    } else if (commande == QLatin1String("doublons")) {
        arguments = QStringList{QStringLiteral("--doublons"), e.d(QStringLiteral("doublons.csv"))};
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
    const bool attente = piege.isEmpty();
    if (attente) {
        fb::Transaction tr(admin);
        tr.start();
        tr.executeImmediate(QStringLiteral("INSERT INTO T_CLIENTS_PRESENTS (TCPR_ID, TCPR_IDCTR, TCPR_IDCLI) "
                                           "SELECT GEN_ID(IDTEMPORAIRE, 1), 10010, MIN(CLI_ID) FROM CLIENTS"));
        tr.commit();
        tenue.start();
        tenue.executeImmediate(QStringLiteral("UPDATE T_CLIENTS_PRESENTS SET TCPR_NOM_PRENOM = 'tenue' WHERE TCPR_IDCTR = 10010"));
    }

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
