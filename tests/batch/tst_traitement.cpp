// The batch run end to end on the club test database: checks, each operation's effect against
// independent SQL, Multi Centre, the three sources, change counts, failing blocks, run logs and
// the unexpected error.
#include "common/LotEssai.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "batch/Traitement.h"
#include "common/RecordingOperator.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <functional>

// This registers CaseOption with the meta-type system, which QTest::addColumn<CaseOption> needs
// for the debitsNegatifs rows.
Q_DECLARE_METATYPE(CaseOption)


class TestTraitement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The engine is shut down before the process exits (it may crash there otherwise).
    void cleanupTestCase() { fb::Client::arreter(); }
    void verifications_data();
    void verifications();
    void debitsNegatifs_data();
    void debitsNegatifs();
    void semantique_data();
    void semantique();
    void messagesEtEcheances_data();
    void messagesEtEcheances();
    void annulation_data();
    void annulation();
    void remiseDesSoldes_data();
    void remiseDesSoldes();
    void blocEnErreurEtJournaux();
    void erreurInattendue();
};


void TestTraitement::verifications_data()
{
    QTest::addColumn<Preparation>("preparer");
    QTest::addColumn<QString>("avertissement");   // empty: the run goes on
    // Both date rows share this text: the postponement dates and the debit dates give the same
    // warning.
    const QString dates = QStringLiteral("La date de fin ne peut être inférieure à la date de début");
    // This ticks the next-amount change with amount 2 at 1000.00 and leaves edtValeur1 untouched,
    // which alone gives the "100 per cent" refusal. Rows that must get past that check set
    // edtValeur1 to 110.00.
    auto montant2 = [](Lot& l) {
        l.options.setCoche(CaseOption::cbModifMontant2, true);
        l.options.setMontant(QStringLiteral("edtMontant4"), {100000, -2});
    };
    QTest::newRow("nothing ticked") << Preparation([](Lot&) {}) << "Aucune option sélectionnée";
    QTest::newRow("postponement, end before start") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbIncPrel, true);
        // The start is set one day after whatever edtDate2Inc holds, so the end comes first
        // whatever the defaults are.
        l.options.setDate(QStringLiteral("edtDateInc"), l.options.date(QStringLiteral("edtDate2Inc")).addDays(1));
    }) << dates;
    QTest::newRow("next amount, end before start") << Preparation([=](Lot& l) {
        montant2(l);
        // The debit dates are reversed and the value of 110.00 is valid, so the date order is the
        // only thing wrong.
        l.options.setDate(QStringLiteral("edtDateEch1"), QDate(2030, 1, 2));
        l.options.setDate(QStringLiteral("edtDateEch2"), QDate(2030, 1, 1));
        l.options.setMontant(QStringLiteral("edtValeur1"), {11000, -2});
    }) << dates;
    // With cbModifMontant the same reversed dates run through, so the date order is not checked
    // for that change.
    QTest::newRow("every amount ignores the date order") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbModifMontant, true);
        l.options.setDate(QStringLiteral("edtDateEch1"), QDate(2030, 1, 2));
        l.options.setDate(QStringLiteral("edtDateEch2"), QDate(2030, 1, 1));
    }) << QString();
    // edtMontant3 is amount 1 and edtMontant4 is amount 2, so 1000.00 below 2000.00 is refused.
    QTest::newRow("amount 2 below amount 1") << Preparation([=](Lot& l) {
        montant2(l);
        l.options.setMontant(QStringLiteral("edtMontant3"), {200000, -2});
        l.options.setMontant(QStringLiteral("edtValeur1"), {11000, -2});
    }) << "Le montant 2 ne peut être inférieur au montant 1";
    // Only amount 1 is raised, to 50.00, so the untouched amount 2 falls below it.
    QTest::newRow("every amount, amount 2 below amount 1") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbModifMontant, true);
        l.options.setMontant(QStringLiteral("edtMontant3"), {5000, -2});
    }) << "Le montant 2 ne peut être inférieur au montant 1";
    QTest::newRow("negative amount 1") << Preparation([=](Lot& l) {
        montant2(l);
        l.options.setMontant(QStringLiteral("edtMontant3"), {-500, -2});
        l.options.setMontant(QStringLiteral("edtValeur1"), {11000, -2});
    }) << "Les montants 1 et 2 ne peuvent être négatifs";
    // Amount 1 at -100.00 and amount 2 at -5.00 keep the order, so the sign check is what refuses
    // them.
    QTest::newRow("every amount, negative amount 2") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbModifMontant, true);
        l.options.setMontant(QStringLiteral("edtMontant3"), {-10000, -2});
        l.options.setMontant(QStringLiteral("edtMontant4"), {-500, -2});
    }) << "Les montants 1 et 2 ne peuvent être négatifs";
    QTest::newRow("100 per cent") << Preparation(montant2) << "Valeur incorrecte, aucune modification appliquée";
    // The same untouched edtValeur1, read as a fixed change through setRgChoix2(1), is refused as
    // well.
    QTest::newRow("fixed 0") << Preparation([=](Lot& l) {
        montant2(l);
        l.options.setRgChoix2(1);
    }) << "Valeur incorrecte, aucune modification appliquée";
    QTest::newRow("empty message") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbMsg, true);
        l.options.setTexte(QStringLiteral("Memo1"), QString());
    }) << "Pas de message saisi";
    // The warning quotes the character and its code point. The euro row below shows that the check
    // is about what the club database can store, not about leaving ASCII.
    QTest::newRow("emoji in the message") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbMsg, true);
        l.options.setTexte(QStringLiteral("Memo1"), QStringLiteral("Merci \U0001F600"));
    }) << "Le message contient le caractère « \U0001F600 » (U+1F600), que la base du club ne peut pas enregistrer.";
    QTest::newRow("euro sign passes") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbMsg, true);
        l.options.setTexte(QStringLiteral("Memo1"), QStringLiteral("Reste 5 € à régler"));
    }) << QString();
    // Only an empty text counts as no message, so a text of spaces passes the check.
    QTest::newRow("blank message passes") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbMsg, true);
        l.options.setTexte(QStringLiteral("Memo1"), QStringLiteral("   "));
    }) << QString();
    QTest::newRow("balance article not chosen") << Preparation([](Lot& l) {
        l.sourceCsv({2});
        l.options.setCoche(CaseOption::cbSolde, true);
    }) << "Article (solde) non valide";
    QTest::newRow("balance article without default tariff") << Preparation([](Lot& l) {
        l.sourceCsv({2});
        l.options.setCoche(CaseOption::cbSolde, true);
        // Choosing an article is not enough: 206 gets the same warning as no choice at all.
        l.options.choisirParId(QStringLiteral("cbArticle2"), 206);
    }) << "Article (solde) non valide";
    QTest::newRow("entry article not chosen") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbCreate, true);
        // An index of -1 leaves the combo without a choice, which the check rejects.
        l.options.setChoix(QStringLiteral("cbArticle"), -1);
    }) << "Article non valide";
    QTest::newRow("payment method not chosen") << Preparation([](Lot& l) {
        l.options.setCoche(CaseOption::cbModifMontant, true);
        l.options.setChoix(QStringLiteral("cbModes4"), -1);
    }) << "Mode de paiement non valide";
}

void TestTraitement::verifications()
{
    QFETCH(Preparation, preparer);
    QFETCH(QString, avertissement);
    Lot l;
    preparer(l);
    // Messages and statuses left by the preparation are cleared, so the counts below see only the
    // run.
    l.op.messages.clear();
    l.op.statuts.clear();
    QSignalSpy traiter(&l.traitement, &Traitement::traiterActifChange);
    const Traitement::Resultat r = l.traitement.btnTraiterClick();
    // An empty expected warning only asks the run to finish; its effects are tested elsewhere.
    if (avertissement.isEmpty()) {
        QCOMPARE(r.issue, Traitement::Issue::Termine);
        return;
    }
    QCOMPARE(r.issue, Traitement::Issue::Arrete);
    QCOMPARE(l.op.textes(QStringLiteral("avertissement")), QStringList{avertissement});
    // Exactly one message and no status line mean the run stopped at the check, before its first
    // step.
    QCOMPARE(l.op.messages.size(), 1);
    QVERIFY(l.op.statuts.isEmpty());
    QCOMPARE(traiter.count(), 0);   // "Traiter" never left its enabled state
}

void TestTraitement::debitsNegatifs_data()
{
    QTest::addColumn<CaseOption>("boite");
    QTest::addColumn<int>("choix");
    QTest::addColumn<int>("centimes");   // edtValeur1
    QTest::addColumn<bool>("simulation");
    QTest::addColumn<QString>("montant");   // 900201's amount after the run; empty: refused
    // With 900201 at 40.00, fixed -50.00 gives -10.00 and -10 per cent gives -4.00, and both are
    // refused; fixed -40.00 gives exactly 0.00, which runs.
    QTest::newRow("every debit, fixed -50") << CaseOption::cbModifMontant << 1 << -5000 << false << QString();
    QTest::newRow("next debit, -10 per cent, simulated") << CaseOption::cbModifMontant2 << 0 << -1000 << true << QString();
    QTest::newRow("every debit, fixed -40 leaves 0") << CaseOption::cbModifMontant << 1 << -4000 << false << "0.00";
}

// A change that would take a debit below zero is refused once the selection is known, nothing
// changed; one that reaches zero runs.
void TestTraitement::debitsNegatifs()
{
    QFETCH(CaseOption, boite);
    QFETCH(int, choix);
    QFETCH(int, centimes);
    QFETCH(bool, simulation);
    QFETCH(QString, montant);
    Lot l;
    l.essai.executer(clientFabrique());
    l.sourceCsv({900001});
    l.options.setCoche(boite, true);
    l.options.choisirParId(QStringLiteral("cbModes4"), 4);
    l.options.setMontant(QStringLiteral("edtMontant4"), {100000, -2});
    l.options.setRgChoix2(choix);
    l.options.setMontant(QStringLiteral("edtValeur1"), {centimes, -2});
    // The refusal must come the same way for a simulation and for a real run.
    const Traitement::Resultat r = simulation ? l.traitement.simuler() : l.traitement.btnTraiterClick();
    // This reads the first value of a one-row query as text.
    const auto lu = [&](const char* sql) { return l.essai.colonne(QLatin1String(sql)).value(0).toString(); };
    if (!montant.isEmpty()) {
        QCOMPARE(r.issue, Traitement::Issue::Termine);
        QCOMPARE(lu("SELECT CAST(ECHE_MONTANT AS VARCHAR(20)) FROM ECHEANCIER WHERE ECHE_ID = 900201"), montant);
        return;
    }
    QCOMPARE(r.issue, Traitement::Issue::Arrete);
    QCOMPARE(l.op.textes(QStringLiteral("avertissement")),
             QStringList{"Le changement de montant rendrait 1 échéance(s) négative(s) (client(s) 900001 Fabre Lé). "
                         "Rien n'a été modifié : revoyez la valeur ou la plage des montants."});
    // Client 900001 still has its 4 entries totalling 150.00, so no entry was changed before the
    // refusal.
    QCOMPARE(lu("SELECT COUNT(*) || '/' || SUM(ECHE_MONTANT) FROM ECHEANCIER WHERE ECHE_IDCLI = 900001"), "4/150.00");
    // No work rows under tag 10010 remain, even though the run stopped.
    QCOMPARE(l.n("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR = 10010"), 0);
    // No log was written and no transaction is left open.
    QVERIFY(r.journal.isEmpty());
    QVERIFY(!l.essai.session.transactionActive());
}

void TestTraitement::semantique_data()
{
    QTest::addColumn<Preparation>("preparer");
    QTest::addColumn<QStringList>("valeurs");   // "SQL=expected"
    QTest::addColumn<QStringList>("comptes");
    // Expected dates are computed from premierDuMois() and today's date when the test runs, so the
    // rows hold no fixed date.
    const QDate m0 = premierDuMois();
    const QDate j = QDate::currentDate();
    const auto prochaine = [](int id) { return QStringLiteral("SELECT ECHE_PROCHAINE FROM ECHEANCIER WHERE ECHE_ID = %1").arg(id); };
    const auto montant = [](int id) { return QStringLiteral("SELECT CAST(ECHE_MONTANT AS VARCHAR(20)) FROM ECHEANCIER WHERE ECHE_ID = %1").arg(id); };
    const auto fin = [](int id) { return QStringLiteral("SELECT ACT_FIN FROM CLIENTS_ACTIVITE WHERE ACT_ID = %1").arg(id); };
    // QVariant turns a date into its ISO text, which is the form colonne() values are compared in.
    const auto d = [](const QDate& x) { return x.toString(Qt::ISODate); };

    // An activity with two entries in the window is visited once: each of its entries moves one
    // month, and every matching activity of the client gets its end extended.
    QTest::newRow("postponement") << Preparation([](Lot& l) { l.options.setCoche(CaseOption::cbIncPrel, true); })
                                  << QStringList{prochaine(900201) + "=" + d(m0.addDays(9).addMonths(1)),
                                                 prochaine(900202) + "=" + d(m0.addDays(19).addMonths(1)),
                                                 prochaine(900203) + "=" + d(m0.addDays(14).addMonths(1)),
                                                 prochaine(900204) + "=" + d(m0.addDays(9).addMonths(1)),
                                                 fin(900101) + "=" + d(j.addMonths(6).addMonths(1)),
                                                 fin(900102) + "=" + d(j.addMonths(3).addMonths(1))}
                                  << QStringList{"mSQL1 CLIENTS_ACTIVITE : 0 ajout(s), 2 modification(s), 0 suppression(s)",
                                                 "mSQL1 ECHEANCIER : 0 ajout(s), 4 modification(s), 0 suppression(s)"};
    // 112.5 % of 40.00 is 45.00, on the earliest entry of the activity only.
    QTest::newRow("every debit, 112.5 per cent") << Preparation([](Lot& l) {
        // Only the earliest entry changes, which is why the count shows 1 modification while
        // 900202 keeps 40.00 and 900204 keeps 30.00.
        l.options.setCoche(CaseOption::cbModifMontant, true);
        l.options.choisirParId(QStringLiteral("cbModes4"), 4);
        l.options.setMontant(QStringLiteral("edtMontant4"), {100000, -2});
        l.options.setMontant(QStringLiteral("edtValeur1"), {11250, -2});
    }) << QStringList{montant(900201) + "=45.00", montant(900202) + "=40.00", montant(900204) + "=30.00"}
       << QStringList{"mSQL6 ECHEANCIER : 0 ajout(s), 1 modification(s), 0 suppression(s)"};
    // The entry keeps its amount and moves one period on; its single-debit copy carries -5.00.
    QTest::newRow("next debit, fixed -5") << Preparation([](Lot& l) {
        // Entry 900201 keeps 40.00 and moves one month. The one new entry of the client carries
        // 35.00 with both dates on 900201's former next date, counted as 1 addition and 1
        // modification.
        l.options.setCoche(CaseOption::cbModifMontant2, true);
        l.options.choisirParId(QStringLiteral("cbModes4"), 4);
        l.options.setMontant(QStringLiteral("edtMontant4"), {100000, -2});
        // setRgChoix2(1) makes -5.00 a fixed change, so the copy carries 40.00 - 5.00 = 35.00.
        l.options.setRgChoix2(1);
        l.options.setMontant(QStringLiteral("edtValeur1"), {-500, -2});
    }) << QStringList{montant(900201) + "=40.00", prochaine(900201) + "=" + d(m0.addDays(9).addMonths(1)),
                      montant(900202) + "=40.00",
                      "SELECT COUNT(*) || '/' || MIN(ECHE_MONTANT) || '/' || MIN(ECHE_PROCHAINE) || '/' || MIN(ECHE_DERNIERE) "
                      "FROM ECHEANCIER WHERE ECHE_IDCLI = 900001 AND ECHE_ID <> 900201 AND ECHE_ID NOT BETWEEN 900202 AND 900204="
                          "1/35.00/" + d(m0.addDays(9)) + "/" + d(m0.addDays(9))}
       << QStringList{"mSQL6 ECHEANCIER : 1 ajout(s), 1 modification(s), 0 suppression(s)"};
}

void TestTraitement::semantique()
{
    QFETCH(Preparation, preparer);
    QFETCH(QStringList, valeurs);
    QFETCH(QStringList, comptes);
    Lot l;
    // The client fixture is created before the CSV names it, and preparer runs last so that its
    // ticks apply to that selection.
    l.essai.executer(clientFabrique());
    l.sourceCsv({900001});
    preparer(l);
    const Traitement::Resultat r = l.traitement.btnTraiterClick();
    QCOMPARE(r.issue, Traitement::Issue::Termine);
    // A run that finishes can still count failed blocks, so zero errors is checked separately.
    QCOMPARE(r.NbErreurs, 0);
    // The change counts must match exactly, operation by operation.
    QCOMPARE(r.lignesComptes(), comptes);
    for (const QString& v : valeurs) {
        // The split is at the last '=' because the SQL part itself holds '=' signs, as in ECHE_ID
        // = 900201.
        const qsizetype egal = v.lastIndexOf(QLatin1Char('='));
        QCOMPARE(l.essai.colonne(v.left(egal)).value(0).toString(), v.mid(egal + 1));
    }
}

void TestTraitement::messagesEtEcheances_data()
{
    QTest::addColumn<bool>("multi");
    QTest::newRow("centre") << false;
    QTest::newRow("Multi Centre") << true;
}

// Both operations act on the centre's rows only, whatever Multi Centre says, and their counts
// are the rows independent SQL finds.
void TestTraitement::messagesEtEcheances()
{
    QFETCH(bool, multi);
    Lot l;
    l.selection.setMultiCentre(multi);
    l.selection.appliquerSource(ControleurSelection::ClientsActifs);
    l.options.setCoche(CaseOption::cbMsg, true);
    // The text holds a quote and ':CMGTYPE'. The count below expects it stored verbatim with
    // ASCII_CHAR(127) appended, so neither may be treated as SQL syntax or a parameter.
    l.options.setTexte(QStringLiteral("Memo1"), QStringLiteral("L'accès :CMGTYPE reste ouvert"));
    l.options.setCoche(CaseOption::cbCreate, true);
    l.op.statuts.clear();
    // This is an independent count of centre 1001's clients with a current, unarchived activity
    // and an entry paid by a mode of type 4.
    const qint64 clientsCentre = l.n(
        "SELECT COUNT(DISTINCT ACT_IDCLI) FROM CLIENTS_ACTIVITE JOIN CLIENTS ON CLI_ID = ACT_IDCLI JOIN ECHEANCIER ON "
        "ECHE_IDACT = ACT_ID JOIN MODE_PAIEMENT ON MOD_ID = ECHE_IDMOD WHERE CLI_CENTRE = 1001 AND MOD_TYPE = 4 AND "
        "ACT_ARCHIVE_DATE IS NULL AND (ACT_FIN IS NULL OR ACT_FIN >= CURRENT_DATE)");
    // It is read after the source is applied, so it is the selection's own count, Multi Centre
    // included.
    const qint32 compte = l.selection.NbClients;

    const Traitement::Resultat r = l.traitement.btnTraiterClick();
    QCOMPARE(r.issue, Traitement::Issue::Termine);
    QCOMPARE(r.NbClients, compte);
    // Multi Centre widens the selection beyond the centre's own clients; without it, the two
    // counts are equal.
    QVERIFY(multi ? compte > clientsCentre : compte == clientsCentre);
    const qint64 messages = l.n(QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE WHERE CMG_TYPE = 2 AND CMG_MESSAGE = "
                                               "'L''accès :CMGTYPE reste ouvert' || ASCII_CHAR(127) AND CMG_CREATION_IDCTR = 1001"));
    // Entries created by the operation have no activity and are tagged with centre 1001.
    const qint64 entrees = l.n(QStringLiteral("SELECT COUNT(*) FROM ECHEANCIER WHERE ECHE_IDACT IS NULL AND ECHE_CREATION_IDCTR = 1001"));
    QCOMPARE(messages, clientsCentre);
    QCOMPARE(entrees, clientsCentre);
    QCOMPARE(r.lignesComptes(),
             (QStringList{QStringLiteral("mSQL2 CLIENTS_MESSAGE : %1 ajout(s), 0 modification(s), 0 suppression(s)").arg(messages),
                          QStringLiteral("mSQL3 ECHEANCIER : %1 ajout(s), 0 modification(s), 0 suppression(s)").arg(entrees)}));
    // The details shown to the operator are the same change-count lines.
    QCOMPARE(l.op.details, r.lignesComptes());
    QCOMPARE(l.op.textes(QStringLiteral("information")),
             QStringList{QStringLiteral("Opérations terminées,\n\r%1 clients traités,\n\r0 erreurs.").arg(compte)});
    // The status lines come in the order the steps run and end with the texteFin line for kMoment.
    QCOMPARE(l.op.statuts, (QStringList{"Insertions dans la base...", "Création des messages...", "Création des échéances...",
                                        "Nettoyage...", Traitement::texteFin(kMoment)}));
    // Only the centre's rows leave the work table; no log without error lines.
    QCOMPARE(l.n("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR = 10010"), 0);
    // With Multi Centre, the other centres' work rows are left behind.
    QCOMPARE(l.n("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR <> 10010") > 0, multi);
    QVERIFY(l.journauxEcrits().isEmpty());
    QVERIFY(!l.essai.session.transactionActive());
}

void TestTraitement::annulation_data()
{
    QTest::addColumn<bool>("multi");
    QTest::newRow("centre") << false;
    QTest::newRow("Multi Centre") << true;
}

// The pre-filled work table holds every client under the centre's tag: Multi Centre cancels
// their payments of every centre, otherwise those created in the centre only.
void TestTraitement::annulation()
{
    QFETCH(bool, multi);
    Lot l;
    // Every client is tagged 10010, whichever centre they belong to.
    l.essai.executer({QStringLiteral("INSERT INTO T_CLIENTS_PRESENTS (TCPR_ID, TCPR_IDCLI, TCPR_IDCTR, TCPR_NOM_PRENOM) "
                                     "SELECT NEXT VALUE FOR IDTEMPORAIRE, CLI_ID, 10010, '' FROM CLIENTS")});
    l.selection.setMultiCentre(multi);
    l.selection.appliquerSource(ControleurSelection::TableTemporaire);
    const QDate paiement = premierDuMois().addMonths(-1).addDays(4);
    l.options.setCoche(CaseOption::cbAnnulation, true);
    QVERIFY(l.options.choisirParId(QStringLiteral("cbModes2"), 4));
    l.options.setDate(QStringLiteral("edtDateAnnul"), paiement);
    // Without Multi Centre, only payments created in centre 1001 are expected to be cancelled.
    const QString filtre = QStringLiteral("REG_DATE_PAIEMENT = %1 AND REG_IDMOD = 4 AND REG_ANNULE = 0%2")
                               .arg(sqlDate(paiement), multi ? QString() : QStringLiteral(" AND REG_CREATION_IDCTR = 1001"));
    const qint64 attendus = l.n("SELECT COUNT(*) FROM REGLEMENT WHERE " + filtre);
    // Payments already cancelled are counted first, so the difference after the run isolates this
    // run's cancellations.
    const qint64 autres = l.n("SELECT COUNT(*) FROM REGLEMENT WHERE REG_ANNULE = -1");
    // At least one payment must match, or the counts below would pass on zero.
    QVERIFY(attendus > 0);
    // With Multi Centre the fixture must also hold matching payments from other centres, so the
    // two rows expect different counts.
    QVERIFY(multi == (attendus > l.n("SELECT COUNT(*) FROM REGLEMENT WHERE REG_DATE_PAIEMENT = " + sqlDate(paiement)
                                     + " AND REG_IDMOD = 4 AND REG_CREATION_IDCTR = 1001")));

    const Traitement::Resultat r = l.traitement.btnTraiterClick();
    QCOMPARE(r.issue, Traitement::Issue::Termine);
    QCOMPARE(r.NbErreurs, 0);
    QCOMPARE(l.n("SELECT COUNT(*) FROM REGLEMENT WHERE REG_ANNULE = -1") - autres, attendus);
    // Each cancelled payment gets one ticket that points to an original, with the motif followed
    // by ASCII_CHAR(127).
    QCOMPARE(l.n("SELECT COUNT(*) FROM TICKET WHERE TIC_IDTICK_ORIGINE IS NOT NULL AND TIC_MOTIF = 'ERREUR PRÉLÈVEMENT' || ASCII_CHAR(127)"), attendus);
}

void TestTraitement::remiseDesSoldes_data()
{
    QTest::addColumn<bool>("multi");
    QTest::newRow("centre") << false;
    QTest::newRow("Multi Centre") << true;
}

// Debtors get a balancing sale and a message; the others nothing. The sale is booked in the
// row's centre, or with Multi Centre in the client's own.
void TestTraitement::remiseDesSoldes()
{
    QFETCH(bool, multi);
    Lot l;
    QList<qint64> numeros;
    // The run takes clients 1 to 120, enough to hold more than three debtors.
    for (qint64 n = 1; n <= 120; ++n)
        numeros << n;
    l.selection.setMultiCentre(multi);
    l.sourceCsv(numeros);
    l.options.setCoche(CaseOption::cbSolde, true);
    QVERIFY(l.options.choisirParId(QStringLiteral("cbArticle2"), 205));
    // The stored message must lose the leading spaces and the final newline, and %SOLDE becomes an
    // amount with two decimals, as the LIKE pattern below requires.
    l.options.setTexte(QStringLiteral("mmoSolde"), QStringLiteral("  Dette de %SOLDE € soldée\n"));
    // Message type 0 is matched by CMG_TYPE = 0 below.
    l.options.setTypeMessage(0);
    // ACCES_SOLDE gives each client's balance, and a negative one marks a debtor.
    const QString debiteurs = QStringLiteral("SELECT C.CLI_ID FROM CLIENTS C CROSS JOIN ACCES_SOLDE(C.CLI_ID, 0, CURRENT_DATE) S "
                                             "WHERE C.CLI_ID <= 120 AND S.SOLDE < 0");
    const qint64 nbDebiteurs = l.n("SELECT COUNT(*) FROM (" + debiteurs + ")");
    // More than three debtors keep the counts below from being trivial.
    QVERIFY(nbDebiteurs > 3);

    const Traitement::Resultat r = l.traitement.btnTraiterClick();
    QCOMPARE(r.issue, Traitement::Issue::Termine);
    QCOMPARE(r.NbErreurs, 0);
    QCOMPARE(r.NbClients, 120);
    // After the run, no client up to 120 owes anything.
    QCOMPARE(l.n("SELECT COUNT(*) FROM (" + debiteurs + ")"), 0);
    QCOMPARE(l.n("SELECT COUNT(*) FROM VENTE WHERE VTE_IDART = 205"), nbDebiteurs);
    QCOMPARE(l.n(QStringLiteral("SELECT COUNT(*) FROM CLIENTS_MESSAGE WHERE CMG_TYPE = 0 AND CMG_MESSAGE LIKE 'Dette de %.__ € soldée'")),
             nbDebiteurs);
    // With Multi Centre the expected centre is the client's own, looked up for each sale.
    const QString centreVente = multi ? QStringLiteral("(SELECT CLI_CENTRE FROM CLIENTS WHERE CLI_ID = VTE_IDCLI)")
                                      : QStringLiteral("1001");
    QCOMPARE(l.n("SELECT COUNT(*) FROM VENTE WHERE VTE_IDART = 205 AND VTE_CREATION_IDCTR = " + centreVente), nbDebiteurs);
    // At least one sale then lands outside centre 1001, which proves the two rows really differ.
    QCOMPARE(l.n("SELECT COUNT(*) FROM VENTE WHERE VTE_IDART = 205 AND VTE_CREATION_IDCTR <> 1001") > 0, multi);
}

// A failing block is counted and logged, the next operation still commits, and two failing
// runs in the same second keep two logs.
void TestTraitement::blocEnErreurEtJournaux()
{
    Lot l;
    l.sourceCsv({1, 2, 3});
    l.options.setCoche(CaseOption::cbMsg, true);
    l.options.setTexte(QStringLiteral("Memo1"), QString(4001, QLatin1Char('x')));   // longer than CMG_MESSAGE
    l.options.setCoche(CaseOption::cbCreate, true);

    // The two runs are identical; each must fail, log and commit in the same way.
    for (int run = 1; run <= 2; ++run) {
        const Traitement::Resultat r = l.traitement.btnTraiterClick();
        QCOMPARE(r.issue, Traitement::Issue::Termine);
        // The message block is the one error, and the entry block after it still adds three rows.
        QCOMPARE(r.NbErreurs, 1);
        QCOMPARE(r.lignesErreur.size(), 1);
        // An error line starts with the statement number and its quoted text, and it stays on one
        // line.
        QVERIFY2(r.lignesErreur.at(0).startsWith(QStringLiteral("error stmt #1 : \"")), qPrintable(r.lignesErreur.at(0)));
        QVERIFY(!r.lignesErreur.at(0).contains(QLatin1Char('\n')));
        QCOMPARE(r.resume, QStringLiteral("Opérations terminées,\n\r3 clients traités,\n\r1 erreurs."));
        QCOMPARE(r.lignesComptes(), QStringList{"mSQL3 ECHEANCIER : 3 ajout(s), 0 modification(s), 0 suppression(s)"});
        // The failed message block left no message rows, while the entries grow by three per run.
        QCOMPARE(l.n("SELECT COUNT(*) FROM CLIENTS_MESSAGE"), 0);
        QCOMPARE(l.n("SELECT COUNT(*) FROM ECHEANCIER WHERE ECHE_IDACT IS NULL"), 3 * run);
        QFile journal(r.compteRendu);
        QVERIFY(journal.open(QIODevice::ReadOnly));
        // The log holds the error line, UTF-8 encoded and ending in CRLF.
        QCOMPARE(journal.readAll(), r.lignesErreur.at(0).toUtf8() + "\r\n");
    }
    // Both runs share one timestamp in their names, so the second log gets the -2 suffix instead
    // of overwriting the first.
    QCOMPARE(l.journauxEcrits(), (QStringList{"Log_Brevan_260314-150926-2.log", "Log_Brevan_260314-150926.log"}));
}

// A work-table statement that the server refuses ends the run: the committed operations stay,
// the error lines are kept in the log, and "Traiter" is enabled again.
void TestTraitement::erreurInattendue()
{
    Lot l;
    // The trigger refuses to delete client 2's work row, so emptying the work table fails after
    // the operations have run.
    l.essai.executer({QStringLiteral("CREATE EXCEPTION E_VERROU 'table de travail verrouillée'"),
                      QStringLiteral("CREATE TRIGGER T_VERROU FOR T_CLIENTS_PRESENTS BEFORE DELETE AS BEGIN "
                                     "IF (OLD.TCPR_IDCLI = 2) THEN EXCEPTION E_VERROU; END")});
    l.sourceCsv({1, 2, 3});
    l.options.setCoche(CaseOption::cbMsg, true);
    l.options.setCoche(CaseOption::cbCreate, true);
    l.options.setChoix(QStringLiteral("cbModes"), 0);
    // Any entry amount of 1 or more now breaks this check, so the entry creation fails as an error
    // line.
    l.essai.executer({QStringLiteral("ALTER TABLE ECHEANCIER ADD CONSTRAINT C_ESSAI CHECK (ECHE_MONTANT < 1)")});
    QSignalSpy traiter(&l.traitement, &Traitement::traiterActifChange);

    const Traitement::Resultat r = l.traitement.btnTraiterClick();
    QCOMPARE(r.issue, Traitement::Issue::ErreurInattendue);
    // Traiter is disabled at the start and enabled again at the end, giving two signals, the last
    // one true.
    QCOMPARE(traiter.count(), 2);
    QCOMPARE(traiter.last().at(0).toBool(), true);
    // The three messages were committed before the failure and stay.
    QCOMPARE(l.n("SELECT COUNT(*) FROM CLIENTS_MESSAGE"), 3);
    QCOMPARE(r.lignesErreur.size(), 1);   // the entry creation broke the check constraint
    QCOMPARE(l.journauxEcrits().size(), 1);
    const QStringList erreurs = l.op.textes(QStringLiteral("erreur"));
    QCOMPARE(erreurs.size(), 1);
    QVERIFY2(erreurs.at(0).contains(QStringLiteral("table de travail verrouillée")), qPrintable(erreurs.at(0)));
    // The error box joins the server's text, the explanation and the log path in native
    // separators.
    QVERIFY(erreurs.at(0).contains(QStringLiteral("La table de travail n'a pas pu être vidée")));
    QVERIFY(erreurs.at(0).contains(QDir::toNativeSeparators(r.compteRendu)));
    // No information box follows an unexpected error.
    QVERIFY(l.op.textes(QStringLiteral("information")).isEmpty());
    QVERIFY(!l.essai.session.transactionActive());
    // The rows of the run are still there: a second run after the cause is gone cleans them.
    QCOMPARE(l.n("SELECT COUNT(*) FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR = 10010"), 3);
}

QTEST_GUILESS_MAIN(TestTraitement)
#include "tst_traitement.moc"
