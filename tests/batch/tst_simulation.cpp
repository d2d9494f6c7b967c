// The simulation: the same run as the real one (summary, error lines, change counts) on two
// copies of one database, the simulated copy left exactly as it was, and the refusal of a
// simulation that an autonomous transaction could escape.
#include "common/LotEssai.h"
#include "db/ScriptRunner.h"

#include <QSignalSpy>

namespace {

// Every row of the tables the operations can touch, folded into one text per table.
QStringList empreinte(Lot& l)
{
    // Only these seven tables are fingerprinted, so a change the run makes anywhere else would not
    // show in the comparison.
    QStringList tables{"CLIENTS_ACTIVITE", "CLIENTS_MESSAGE", "ECHEANCIER", "REGLEMENT", "T_CLIENTS_PRESENTS", "TICKET", "VENTE"};
    QStringList r;
    for (const QString& t : tables) {
        QStringList colonnes;
        // Column names come from the system catalogue in field order. Each column is cast to text
        // and a NULL becomes '~', because concatenating a NULL would turn the whole row text into
        // NULL and drop that row from the sum.
        for (const QVariant& c : l.essai.colonne(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                                                                "RDB$RELATION_NAME = '%1' ORDER BY RDB$FIELD_POSITION")
                                                     .arg(t)))
            colonnes << QStringLiteral("COALESCE(CAST(%1 AS VARCHAR(300)), '~')").arg(c.toString());
        // Each entry reads TABLE=count/sum, where the sum adds each row's hash modulo 1000000007,
        // so row order does not matter. Through the COALESCE, an empty table gives VENTE=0/0, for
        // example.
        r << t + QLatin1Char('=')
                 + l.essai.colonne(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUM(MOD(HASH(%1), 1000000007)), 0) FROM %2")
                                       .arg(colonnes.join(QStringLiteral(" || '|' || ")), t))
                       .value(0)
                       .toString();
    }
    // There is one entry per table in the fixed order above, so two fingerprints compare entry by
    // entry and a mismatch shows which table differs.
    return r;
}

} // namespace

class TestSimulation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The engine is shut down before the process exits (it may crash there otherwise).
    void cleanupTestCase() { fb::Client::arreter(); }
    void commeLeRunReel_data();
    void commeLeRunReel();
    void segmentsDuRunner();
    void refus();
};

void TestSimulation::commeLeRunReel_data()
{
    // Each row holds a callable rather than data, so the same setup can be applied once to each of
    // the two Lots.
    QTest::addColumn<Preparation>("preparer");
    // The {value, -2} pairs are read in hundredths, so edtMontant4 here is 1000.00 and edtValeur1
    // is 112.50.
    QTest::newRow("every amount, CSV") << Preparation([](Lot& l) {
        l.essai.executer(clientFabrique());
        l.sourceCsv({900001, 2, 3, 4});
        l.options.setCoche(CaseOption::cbModifMontant, true);
        l.options.setMontant(QStringLiteral("edtMontant4"), {100000, -2});
        l.options.setMontant(QStringLiteral("edtValeur1"), {11250, -2});
    });
    // setRgChoix2(1) makes edtValeur1 a fixed change, here -5.00 on the next debit.
    QTest::newRow("next debit and its copy") << Preparation([](Lot& l) {
        l.essai.executer(clientFabrique());
        l.sourceCsv({900001});
        l.options.setCoche(CaseOption::cbModifMontant2, true);
        l.options.choisirParId(QStringLiteral("cbModes4"), 4);
        l.options.setMontant(QStringLiteral("edtMontant4"), {100000, -2});
        l.options.setRgChoix2(1);
        l.options.setMontant(QStringLiteral("edtValeur1"), {-500, -2});
    });
    QTest::newRow("postponement, active clients") << Preparation([](Lot& l) { l.options.setCoche(CaseOption::cbIncPrel, true); });
    QTest::newRow("messages and entries, Multi Centre") << Preparation([](Lot& l) {
        l.selection.setMultiCentre(true);
        l.selection.appliquerSource(ControleurSelection::ClientsActifs);
        l.options.setCoche(CaseOption::cbMsg, true);
        l.options.setCoche(CaseOption::cbCreate, true);
    });
    // Clients up to 200 go into the work table under tag 10010 before the source is applied. The
    // payment date is four days past premierDuMois() moved back one month.
    QTest::newRow("cancellation, pre-filled table") << Preparation([](Lot& l) {
        l.essai.executer({QStringLiteral("INSERT INTO T_CLIENTS_PRESENTS (TCPR_ID, TCPR_IDCLI, TCPR_IDCTR, TCPR_NOM_PRENOM) "
                                         "SELECT NEXT VALUE FOR IDTEMPORAIRE, CLI_ID, 10010, '' FROM CLIENTS WHERE CLI_ID <= 200")});
        l.selection.appliquerSource(ControleurSelection::TableTemporaire);
        l.options.setCoche(CaseOption::cbAnnulation, true);
        l.options.choisirParId(QStringLiteral("cbModes2"), 4);
        l.options.setDate(QStringLiteral("edtDateAnnul"), premierDuMois().addMonths(-1).addDays(4));
    });
    QTest::newRow("balance reset, CSV") << Preparation([](Lot& l) {
        QList<qint64> numeros;
        for (qint64 n = 1; n <= 80; ++n)
            numeros << n;
        l.sourceCsv(numeros);
        l.options.setCoche(CaseOption::cbSolde, true);
        l.options.choisirParId(QStringLiteral("cbArticle2"), 205);
    });
    // A message of 4001 characters makes the message block fail while the entry block after it
    // still runs, so both copies carry error lines to compare.
    QTest::newRow("a failing block, the next operation kept") << Preparation([](Lot& l) {
        l.sourceCsv({1, 2, 3, 987654321});
        l.options.setCoche(CaseOption::cbMsg, true);
        l.options.setTexte(QStringLiteral("Memo1"), QString(4001, QLatin1Char('x')));
        l.options.setCoche(CaseOption::cbCreate, true);
    });
}

void TestSimulation::commeLeRunReel()
{
    QFETCH(Preparation, preparer);
    // Each Lot works on its own copy of the database, so the real run cannot change what the
    // simulated run sees.
    Lot simule;
    Lot reel;
    preparer(simule);
    preparer(reel);
    const qint32 compte = simule.selection.NbClients;
    const QStringList avant = empreinte(simule);
    // Both copies must start identical, or comparing the simulated copy with avant would say
    // nothing about the real run.
    QCOMPARE(empreinte(reel), avant);

    const Traitement::Resultat s = simule.traitement.simuler();
    const Traitement::Resultat r = reel.traitement.btnTraiterClick();
    QCOMPARE(s.issue, Traitement::Issue::Termine);
    QCOMPARE(r.issue, Traitement::Issue::Termine);
    QVERIFY(s.simulation && !r.simulation);
    QCOMPARE(s.resume, r.resume);
    QCOMPARE(s.lignesErreur, r.lignesErreur);
    QCOMPARE(s.lignesComptes(), r.lignesComptes());
    QVERIFY(!r.lignesComptes().isEmpty());
    QCOMPARE(simule.op.statuts, reel.op.statuts);

    // The simulated copy is back to its fingerprint while the real copy changed, so the run did
    // write rows and the simulation undid them.
    QCOMPARE(empreinte(simule), avant);
    QVERIFY(empreinte(reel) != avant);
    QVERIFY(simule.journauxEcrits().isEmpty());
    // The real run writes a log only when it had error lines; the simulation writes none either
    // way.
    QCOMPARE(reel.journauxEcrits().size(), r.lignesErreur.isEmpty() ? 0 : 1);
    QCOMPARE(simule.selection.NbClients, compte);
    QVERIFY(!simule.essai.session.transactionActive());
    QVERIFY(!simule.essai.session.pFIBScripter1().simulation);
    const QString boite = simule.op.textes(QStringLiteral("information")).value(0);
    // The information box is the simulation banner, a \n\r break and the same summary as the real
    // run, and it ends with kGenerateursSimulation.
    QVERIFY(boite.startsWith(Traitement::kBanniereSimulation + QStringLiteral("\n\r") + s.resume));
    QVERIFY(boite.endsWith(Traitement::kGenerateursSimulation));
    QCOMPARE(simule.op.details, reel.op.details);
}

// A script's own COMMIT and ROLLBACK keep their meaning inside the simulation's transaction.
void TestSimulation::segmentsDuRunner()
{
    Lot l;
    ScriptRunner& runner = l.essai.session.pFIBScripter1();
    // With simulation set, the script's COMMIT and ROLLBACK must not end trZelto, which is checked
    // right after the run.
    runner.simulation = true;
    fb::Transaction& tr = l.essai.session.trZelto();
    segments::ouvrir(tr);
    // 2001 comes before a COMMIT, 2002 before a ROLLBACK, and 2003 after a CREATE TABLE, so each
    // statement kind leaves a visible trace.
    runner.setScript(QStringLiteral("INSERT INTO CENTRE (CTR_ID, CTR_NOM, CTR_GENERATOR) VALUES (2001, 'A', 0);\n"
                                    "COMMIT;\n"
                                    "INSERT INTO CENTRE (CTR_ID, CTR_NOM, CTR_GENERATOR) VALUES (2002, 'B', 0);\n"
                                    "ROLLBACK;\n"
                                    "CREATE TABLE T_ESSAI (X INTEGER);\n"
                                    "INSERT INTO CENTRE (CTR_ID, CTR_NOM, CTR_GENERATOR) VALUES (2003, 'C', 0);\n"));
    runner.RunFrom(1);
    QVERIFY(tr.isActive());
    fb::Query q(l.essai.session.dbZelto(), tr);
    q.setSql(QStringLiteral("SELECT LIST(CTR_ID) FROM CENTRE WHERE CTR_ID > 2000"));
    q.execute();
    // The ROLLBACK undid only 2002, going back to where the COMMIT left things; 2001 survived it
    // and 2003 came after.
    QCOMPARE(q.asString(0), QStringLiteral("2001,2003"));
    q.close();
    // Rolling back the outer transaction then removes every insert and the new table, as the two
    // counts below check.
    tr.rollback();
    runner.simulation = false;
    QCOMPARE(l.n("SELECT COUNT(*) FROM CENTRE WHERE CTR_ID > 2000"), 0);
    QCOMPARE(l.n("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T_ESSAI'"), 0);
    QVERIFY(l.op.messages.isEmpty());
}

// An autonomous block reached through a trigger and a procedure refuses the simulation; one in a
// trigger of a table that no ticked operation reaches does not. Dynamic SQL is named.
void TestSimulation::refus()
{
    Lot l;
    // P_TRACE and the STATION trigger write in autonomous transactions. The CLIENTS_MESSAGE
    // trigger only runs dynamic SQL, and its comment holds the clause text without being a clause.
    l.essai.executer({
        QStringLiteral("CREATE TABLE T_TRACE (X INTEGER)"),
        QStringLiteral("CREATE PROCEDURE P_TRACE AS BEGIN IN AUTONOMOUS TRANSACTION DO INSERT INTO T_TRACE VALUES (1); END"),
        QStringLiteral("CREATE TRIGGER T_STATION_TRACE FOR STATION AFTER UPDATE AS BEGIN "
                       "IN AUTONOMOUS TRANSACTION DO INSERT INTO T_TRACE VALUES (2); END"),
        QStringLiteral("CREATE TRIGGER T_MESSAGE_DYN FOR CLIENTS_MESSAGE AFTER INSERT AS BEGIN "
                       "/* IN AUTONOMOUS TRANSACTION in a comment is no clause */ "
                       "EXECUTE STATEMENT 'SELECT 1 FROM RDB$DATABASE'; END"),
    });
    l.sourceCsv({1, 2});
    // Messages for clients 1 and 2 insert into CLIENTS_MESSAGE, which fires that table's triggers.
    l.options.setCoche(CaseOption::cbMsg, true);
    const QStringList avant = empreinte(l);

    Traitement::Resultat r = l.traitement.simuler();
    QCOMPARE(r.issue, Traitement::Issue::Termine);
    // The dynamic-SQL trigger is named in sqlDynamique but does not stop the simulation, and the
    // fingerprint shows that nothing stayed.
    QCOMPARE(r.sqlDynamique, QStringList{"T_MESSAGE_DYN"});
    QCOMPARE(empreinte(l), avant);

    // This trigger reaches P_TRACE through a procedure call, which puts the autonomous block on
    // the message operation's path.
    l.essai.executer({QStringLiteral("CREATE TRIGGER T_MESSAGE_TRACE FOR CLIENTS_MESSAGE AFTER INSERT AS BEGIN "
                                     "EXECUTE PROCEDURE P_TRACE; END")});
    l.op.messages.clear();
    // The spy shows that the refusal comes before Traiter is ever disabled.
    QSignalSpy traiter(&l.traitement, &Traitement::traiterActifChange);
    r = l.traitement.simuler();
    QCOMPARE(r.issue, Traitement::Issue::Arrete);
    QCOMPARE(l.op.textes(QStringLiteral("avertissement")),
             QStringList{"Simulation impossible : P_TRACE enregistre ses modifications dans une transaction autonome, "
                         "qu'aucune annulation ne peut défaire."});
    QCOMPARE(traiter.count(), 0);
    // T_TRACE stays empty, so nothing ran: an autonomous insert would have outlived any rollback.
    QCOMPARE(l.n("SELECT COUNT(*) FROM T_TRACE"), 0);
}

QTEST_GUILESS_MAIN(TestSimulation)
#include "tst_simulation.moc"
