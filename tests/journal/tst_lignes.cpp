// The capture and the undo on every column type a club database uses, in a table with a
// primary key, one with a compound key and one without (rows by DB_KEY): inserted, updated,
// deleted and rewritten-unchanged rows all come back exactly, on the embedded engine and
// through the loopback server.
#include "journal/Retour.h"
#include "apercu/ApercuChangements.h"
#include "journal/CaptureLignes.h"
#include "journal/FichierJournal.h"
#include "common/SessionEssai.h"
#include "db/ComptesModifications.h"

namespace {

// The tables contenu reads. ESSAI_CLE and ESSAI_SANS_CLE are created by allerRetour, and
// TRADUCTION is one of the database's own tables.
const QStringList kTables{QStringLiteral("ESSAI_CLE"), QStringLiteral("ESSAI_SANS_CLE"), QStringLiteral("TRADUCTION")};

// Every cell of every row, exactly, in a stable order.
QStringList contenu(SessionEssai& e)
{
    QStringList r;
    // The reading has a transaction of its own, started and committed here, so it never uses
    // trZelto.
    fb::Transaction tr(e.session.dbZelto());
    tr.start();
    for (const QString& t : kTables) {
        fb::Query q(e.session.dbZelto(), tr);
        // Ordering by the first two columns fixes the order even for the table without a key.
        q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(t));
        for (q.execute(); !q.eof(); q.next()) {
            QStringList cellules;
            for (int i = 0; i < q.columnCount(); ++i)
                cellules << (q.isNull(i) ? QStringLiteral("<null>") : QString::fromLatin1(q.asExactBytes(i).toHex()));
            r << t + QLatin1Char(':') + cellules.join(QLatin1Char('|'));
        }
        q.close();
    }
    tr.commit();
    return r;
}

// Records each row handed over and then forwards it to m_suite, so one capture both fills the
// journal and feeds the checks.
class Comptage : public RecepteurLignes
{
public:
    explicit Comptage(RecepteurLignes& suite) : m_suite(suite) {}
    void ligne(const LigneChangee& l) override
    {
        // The key is the table, a blank and the first character of the row's key text. The test
        // expects all rows of ESSAI_SANS_CLE under '#', and keys 1 to 5 of ESSAI_CLE under their
        // own digit.
        natures[l.table->nom + QLatin1Char(' ') + l.texteCle().left(1)] << int(l.nature);
        // The preview's texts of the row updated, column by column, before and after.
        if (l.table->nom == QLatin1String("ESSAI_CLE") && l.texteCle() == QLatin1String("1"))
            for (int i = 0; i < l.table->colonnes.size(); ++i)
                apercu[l.table->colonnes.at(i)] = ApercuChangements::texteValeur(l.avant.at(i)) + QLatin1Char('>')
                                                  + ApercuChangements::texteValeur(l.apres.at(i));
        // Forwarded after recording, so the journal still receives every row.
        m_suite.ligne(l);
    }
    // For each table-and-key entry, the natures of the rows in the order they came.
    QMap<QString, QList<int>> natures;
    QMap<QString, QString> apercu;

private:
    // A reference only, so the receiver it forwards to must outlive the Comptage.
    RecepteurLignes& m_suite;
};

// Every row handed over, as text, in a stable order.
class Releve : public RecepteurLignes
{
public:
    void ligne(const LigneChangee& l) override
    {
        // One text per row: nature, table, key text and versionAvant, then the hex of every cell
        // of the before image followed by the after image.
        QStringList c{QString::number(int(l.nature)), l.table->nom, l.texteCle(), QString::number(l.versionAvant)};
        for (const QList<Cellule>* image : {&l.avant, &l.apres})
            for (const Cellule& x : *image)
                c << (x.nul ? QStringLiteral("<null>") : QString::fromLatin1(x.octets.toHex()));
        lignes << c.join(QLatin1Char('|'));
    }
    // A sorted copy, so two captures can be compared whatever order their rows came in.
    QStringList tries() const
    {
        QStringList t = lignes;
        t.sort();
        return t;
    }
    QStringList lignes;
};

} // namespace

class TestLignes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Stops the client once, after every test of the class has run.
    void cleanupTestCase() { fb::Client::arreter(); }
    void allerRetour_data();
    void allerRetour();
    void parClients_data();
    void parClients();
    void suppressionDUneAutreSession();
    void centainesDeLignes_data();
    void centainesDeLignes();
};

// A row that another session deletes and commits while the capture reads the rows before is
// gone for the open transaction too, yet no part of the run. (On Firebird 4 a read-committed
// cursor keeps the rows as they were at its start: the capture's own reading still lists it.)
void TestLignes::suppressionDUneAutreSession()
{
    SessionEssai e;
    e.executer({QStringLiteral("CREATE TABLE ESSAI_SUPPR (ID INTEGER NOT NULL PRIMARY KEY)")});
    // Rows 1 to 120, committed before the transaction under test starts.
    e.executer({QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 120) DO BEGIN "
                               "INSERT INTO ESSAI_SUPPR VALUES (:I); I = I + 1; END END")});
    fb::Transaction& tr = e.session.trZelto();
    tr.start();
    // Rows 1 to 60 are deleted in trZelto and left uncommitted while the capture runs.
    tr.executeImmediate(QStringLiteral("DELETE FROM ESSAI_SUPPR WHERE ID <= 60"));
    struct Autre : RecepteurLignes
    {
        SessionEssai& e;
        Releve releve;
        explicit Autre(SessionEssai& s) : e(s) {}
        void ligne(const LigneChangee& l) override
        {
            // The list is empty only before the first row, so the other deletion runs exactly
            // once, in the middle of the capture.
            if (releve.lignes.isEmpty())
                e.executer({QStringLiteral("DELETE FROM ESSAI_SUPPR WHERE ID = 120")});
            releve.ligne(l);
        }
    } autre(e);
    StructuresTables structures(e.session.dbZelto(), tr);
    CaptureLignes capture(e.session.dbZelto(), tr, structures);
    // Only the 60 rows this transaction deleted are counted. Row 120, deleted and committed
    // elsewhere, is not among them.
    QCOMPARE(capture.capturer({{QStringLiteral("ESSAI_SUPPR"), true}}, autre), 60);
    // Rolling back puts rows 1 to 60 back.
    tr.rollback();
    // Field 2 of a Releve text is the key, so no row handed over may carry key 120.
    QVERIFY(std::none_of(autre.releve.lignes.cbegin(), autre.releve.lignes.cend(),
                         [](const QString& l) { return l.section(QLatin1Char('|'), 2, 2) == QLatin1String("120"); }));
}

// Operations of client %1 (in the run) that the rows reached through the run's clients cannot
// prove whole, and two that they do: the capture matches the whole tables' reading either way.
void TestLignes::parClients_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("repli");   // that table read whole
    // %1 and %2 are replaced by the two clients' ids in parClients before anything runs.
    const QString echeance = QStringLiteral("UPDATE ECHEANCIER SET ECHE_MONTANT = ECHE_MONTANT + 1 WHERE ECHE_IDCLI = %1");
    QTest::newRow("updated once") << QStringList{echeance} << "ECHEANCIER" << false;
    // The same rows updated twice, where the single update does not fall back to the whole table.
    QTest::newRow("updated twice") << QStringList{echeance, echeance} << "ECHEANCIER" << true;
    QTest::newRow("inserted then updated")
        << QStringList{QStringLiteral("INSERT INTO CLIENTS_MESSAGE (CMG_ID, CMG_IDCLI, CMG_MESSAGE) VALUES (-5, %1, 'a')"),
                       QStringLiteral("UPDATE CLIENTS_MESSAGE SET CMG_MESSAGE = 'b' WHERE CMG_ID = -5")}
        << "CLIENTS_MESSAGE" << true;
    // The trigger writes client 2's rows, which the run's clients do not reach. Being a CREATE, it
    // runs apart, before the counts are read.
    QTest::newRow("trigger writing another client's row")
        << QStringList{QStringLiteral("CREATE TRIGGER ESSAI_AUTRE FOR ECHEANCIER AFTER UPDATE AS BEGIN "
                                      "UPDATE CLIENTS_MESSAGE SET CMG_TYPE = CMG_TYPE + 1 WHERE CMG_IDCLI = %2; END"),
                       QStringLiteral("UPDATE ECHEANCIER SET ECHE_MONTANT = 1 WHERE ECHE_ID = "
                                      "(SELECT MIN(ECHE_ID) FROM ECHEANCIER WHERE ECHE_IDCLI = %1)")}
        << "CLIENTS_MESSAGE" << true;
    QTest::newRow("procedure writing a table without client column")
        << QStringList{QStringLiteral("EXECUTE BLOCK AS DECLARE N BIGINT; BEGIN SELECT IDTICKET_N FROM TICKET_ANNULATION(0, 0, 1001, "
                                      "(SELECT FIRST 1 REG_IDTICK FROM REGLEMENT WHERE REG_IDCLI = %1 AND REG_ANNULE = 0), "
                                      "(SELECT FIRST 1 STA_ID FROM STATION), 'essai') INTO :N; END")}
        << "ANNULATION_LOG" << true;
    // The first UPDATE sits in a block whose raised exception is caught by WHEN ANY, which undoes
    // that block's work. The second UPDATE remains.
    QTest::newRow("statement undone by a failed one")
        << QStringList{QStringLiteral("EXECUTE BLOCK AS BEGIN BEGIN UPDATE CLIENTS_MESSAGE SET CMG_TYPE = 7 WHERE CMG_IDCLI = %1; "
                                      "EXCEPTION E_TICKET_INCONNU; WHEN ANY DO BEGIN END END "
                                      "UPDATE CLIENTS_MESSAGE SET CMG_TYPE = 8 WHERE CMG_ID = (SELECT MIN(CMG_ID) FROM CLIENTS_MESSAGE "
                                      "WHERE CMG_IDCLI = %1); END")}
        << "CLIENTS_MESSAGE" << true;
    QTest::newRow("deleted") << QStringList{QStringLiteral("DELETE FROM CLIENTS_MESSAGE WHERE CMG_IDCLI = %1")}
                             << "CLIENTS_MESSAGE" << false;
    QTest::newRow("another client's row deleted")
        << QStringList{QStringLiteral("DELETE FROM CLIENTS_MESSAGE WHERE CMG_IDCLI IN (%1, %2)")} << "CLIENTS_MESSAGE" << true;
    // A row whose key changed is no deleted one: the other client's deletion is still looked for.
    QTest::newRow("key changed, another client's row deleted")
        << QStringList{QStringLiteral("UPDATE CLIENTS_MESSAGE SET CMG_ID = -13 WHERE CMG_ID = -11"),
                       QStringLiteral("DELETE FROM CLIENTS_MESSAGE WHERE CMG_ID = -21")}
        << "CLIENTS_MESSAGE" << true;
    // A row deleted and then inserted again under the same key is expected without falling back to
    // the whole table.
    QTest::newRow("deleted then inserted again under its key")
        << QStringList{QStringLiteral("DELETE FROM CLIENTS_MESSAGE WHERE CMG_ID = -11"),
                       QStringLiteral("INSERT INTO CLIENTS_MESSAGE (CMG_ID, CMG_IDCLI, CMG_MESSAGE) VALUES (-11, %1, 'x')")}
        << "CLIENTS_MESSAGE" << false;
}

void TestLignes::parClients()
{
    QFETCH(QStringList, instructions);
    QFETCH(QString, table);
    QFETCH(bool, repli);
    SessionEssai e;
    // The smallest client id above the given one that has a schedule row and an uncancelled
    // payment. c2 is searched above c1, so the two differ.
    const auto client = [&e](const QString& autre) {
        return e.entier(QStringLiteral("SELECT MIN(ECHE_IDCLI) FROM ECHEANCIER WHERE ECHE_IDCLI > %1 AND EXISTS "
                                       "(SELECT 1 FROM REGLEMENT WHERE REG_IDCLI = ECHE_IDCLI AND REG_ANNULE = 0)").arg(autre));
    };
    const qint64 c1 = client(QStringLiteral("0")), c2 = client(QString::number(c1));
    // Client 1 twice in the run, client 2 under another centre's tag; two messages each.
    e.executer({QStringLiteral("INSERT INTO CLIENTS_MESSAGE (CMG_ID, CMG_IDCLI) VALUES (-11, %1)").arg(c1),
                QStringLiteral("INSERT INTO CLIENTS_MESSAGE (CMG_ID, CMG_IDCLI) VALUES (-12, %1)").arg(c1),
                QStringLiteral("INSERT INTO CLIENTS_MESSAGE (CMG_ID, CMG_IDCLI) VALUES (-21, %1)").arg(c2),
                QStringLiteral("INSERT INTO CLIENTS_MESSAGE (CMG_ID, CMG_IDCLI) VALUES (-22, %1)").arg(c2),
                QStringLiteral("INSERT INTO T_CLIENTS_PRESENTS VALUES (-1, %1, 10010, '')").arg(c1),
                QStringLiteral("INSERT INTO T_CLIENTS_PRESENTS VALUES (-2, %1, 10010, '')").arg(c1),
                QStringLiteral("INSERT INTO T_CLIENTS_PRESENTS VALUES (-3, %1, 10020, '')").arg(c2)});
    // The placeholders are replaced in place, %1 by c1 and %2 by c2.
    for (QString& i : instructions)
        i.replace(QLatin1String("%1"), QString::number(c1)).replace(QLatin1String("%2"), QString::number(c2));
    // CREATE statements run first, on their own session call, so the trigger exists before the
    // counts are read and before tr starts.
    for (const QString& i : instructions)
        if (i.startsWith(QLatin1String("CREATE ")))
            e.executer({i});
    fb::Database& db = e.session.dbZelto();
    fb::Transaction& tr = e.session.trZelto();
    // Counts read before the transaction starts. Their difference with a reading after the
    // statements tells which tables were touched and how.
    const ComptesModifications::Releve avant = ComptesModifications::lire(db);
    tr.start();
    for (const QString& i : instructions)
        if (!i.startsWith(QLatin1String("CREATE ")))
            tr.executeImmediate(i);
    QList<TableTouchee> parComptes, entieres;
    // parComptes takes what TableTouchee::depuis derives from each count. entieres names the same
    // tables, with its two flags set from whether there were deletions and updates, and is read
    // whole.
    for (const CompteTable& c : ComptesModifications::difference(avant, ComptesModifications::lire(db))) {
        parComptes << TableTouchee::depuis(c);
        entieres << TableTouchee{c.table, c.suppressions > 0, c.modifications > 0};
    }
    StructuresTables structures(db, tr);
    // Both captures share the same transaction and structures and differ only in how they reach
    // the rows.
    CaptureLignes rapide(db, tr, structures), lente(db, tr, structures);
    // 10010 is the tag given to c1's two presence rows; c2's row carries 10020.
    rapide.parClientsDuLot(10010);
    Releve r, l;
    rapide.capturer(parComptes, r);
    lente.capturer(entieres, l);
    // Rolling back leaves the database as the seed rows made it.
    tr.rollback();
    // The whole-table capture must find rows, so the comparison below cannot pass on two empty
    // lists.
    QVERIFY(!l.lignes.isEmpty());
    // Both paths must hand over the same rows, byte for byte.
    QCOMPARE(r.tries(), l.tries());
    // The fast capture must never report the same row twice.
    QCOMPARE(r.lignes.size(), QSet<QString>(r.lignes.cbegin(), r.lignes.cend()).size());
    const auto p = std::find_if(rapide.parcours().cbegin(), rapide.parcours().cend(),
                                [&](const ParcoursTable& x) { return x.table == table; });
    QVERIFY(p != rapide.parcours().cend());
    // Whether the capture fell back to reading the whole table, as each data row expects.
    QCOMPARE(p->repli(), repli);
}

void TestLignes::allerRetour_data()
{
    QTest::addColumn<bool>("parServeur");
    QTest::newRow("embedded") << false;
    QTest::newRow("loopback server") << true;
}

void TestLignes::allerRetour()
{
    QFETCH(bool, parServeur);
    SessionEssai e;
    if (parServeur) {
        // MSP_FBSERVER is read as host/port: the host is the text before the first slash, and the
        // port is everything after it.
        const QString serveur = qEnvironmentVariable("MSP_FBSERVER");
        e.parServeur(serveur.section(QLatin1Char('/'), 0, 0), serveur.section(QLatin1Char('/'), 1).toInt());
    }
    // The same columns serve both test tables, with an ID column put in front of them.
    QString colonnes = QStringLiteral("N NUMERIC(15,2), D DATE, T TIMESTAMP, H TIME, C CHAR(4), V VARCHAR(60), "
                                      "B BLOB SUB_TYPE TEXT, O BOOLEAN, F DOUBLE PRECISION, X BLOB SUB_TYPE 0, "
                                      "S SMALLINT, G BIGINT, K CHAR(8) CHARACTER SET OCTETS");
    // Firebird 4's types besides: zones by name and by offset, DECFLOAT's trailing zeros and
    // special values, the extremes of 38 digits.
    const bool fb4 = VersionMoteur(e.session.dbZelto()) >= 4;
    // Both strings stay empty before Firebird 4, so the same statements serve either engine.
    QString valeurs4, changes4;
    if (fb4) {
        colonnes += QStringLiteral(", TZ TIMESTAMP WITH TIME ZONE, HZ TIME WITH TIME ZONE, I INT128, "
                                   "N38 NUMERIC(38,4), DF DECFLOAT(16), DG DECFLOAT(34)");
        valeurs4 = QStringLiteral(", TIMESTAMP '2026-12-11 10:20:30.1234 Europe/Paris', TIME '23:59:59.9999 +05:30', "
                                  "-170141183460469231731687303715884105728, -9999999999999999999999999999999999.9999, "
                                  "1.50, -1.000000000000000000000000000000001E-6000");
        // The changes on the Firebird 4 columns include a NULL and a NaN, so the after image
        // carries both.
        changes4 = QStringLiteral(", TZ = TIMESTAMP '2026-03-29 01:30:00.0001 +01:00', HZ = NULL, I = 1, N38 = 0.0001, "
                                  "DF = 1.5, DG = 'NaN'");
    }
    // One table keyed by ID and one without a key, so the capture must find the latter's rows by
    // DB_KEY.
    e.executer({QStringLiteral("CREATE TABLE ESSAI_CLE (ID INTEGER NOT NULL PRIMARY KEY, %1)").arg(colonnes),
                QStringLiteral("CREATE TABLE ESSAI_SANS_CLE (ID INTEGER, %1)").arg(colonnes)});
    const QString valeurs = QStringLiteral(
        "-12.05, DATE '2026-02-28', TIMESTAMP '2026-12-11 10:20:30.1234', TIME '23:59:59.9999', 'ab', "
        "'L''été\nà Noël', 'un texte long\r\nsur deux lignes', TRUE, 0.1, X'00FF7F0A', -32768, 9223372036854775807, "
        "X'8000000001000000'") + valeurs4;
    QStringList remplir;
    // The step skips id 4 (3 goes straight to 5), leaving 4 free for the insertion below. Each
    // table gets rows 1, 2, 3 and 5.
    for (const QString& t : {QStringLiteral("ESSAI_CLE"), QStringLiteral("ESSAI_SANS_CLE")})
        for (int id = 1; id <= 5; id += id == 3 ? 2 : 1)
            remplir << QStringLiteral("INSERT INTO %1 VALUES (%2, %3)").arg(t).arg(id).arg(valeurs);
    e.executer(remplir);
    // The content before any change, which the undo must restore exactly.
    const QStringList avant = contenu(e);

    fb::Database& db = e.session.dbZelto();
    fb::Transaction& tr = e.session.trZelto();
    // What the capture stands on: beside the open transaction, on the same attachment, a
    // read-only SNAPSHOT started before its writes and a READ COMMITTED one started after
    // both read the rows as they were.
    const auto lireV = [&](fb::Transaction& t) {
        fb::Query q(db, t);
        q.setSql(QStringLiteral("SELECT V FROM ESSAI_CLE WHERE ID = 1"));
        q.execute();
        const QString v = q.asString(0);
        q.close();
        return v;
    };
    // cliche is a read-only concurrency transaction started before tr's writes. validee is a
    // read-only read committed one with rec_version and nowait, started only after them.
    fb::Transaction cliche(db), validee(db);
    cliche.setParams({QStringLiteral("read"), QStringLiteral("concurrency")});
    validee.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"), QStringLiteral("read_committed")});
    cliche.start();
    tr.start();
    // In each table: row 1 changed in every column, row 2 deleted, row 3 rewritten with the same
    // value, row 4 inserted, row 5 replaced.
    for (const QString& t : {QStringLiteral("ESSAI_CLE"), QStringLiteral("ESSAI_SANS_CLE")}) {
        tr.executeImmediate(QStringLiteral("UPDATE %1 SET N = 1, D = NULL, T = TIMESTAMP '2027-01-01 00:00:00.0001', "
                                           "H = NULL, C = 'zz', V = 'nouveau', B = NULL, O = FALSE, F = 1e300, X = NULL, "
                                           "S = 0, G = NULL, K = NULL%2 WHERE ID = 1").arg(t, changes4));
        tr.executeImmediate(QStringLiteral("DELETE FROM %1 WHERE ID = 2").arg(t));
        tr.executeImmediate(QStringLiteral("UPDATE %1 SET V = V WHERE ID = 3").arg(t));
        tr.executeImmediate(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (4, 'ajouté')").arg(t));
        // Replaced: deleted, then inserted again under its key.
        tr.executeImmediate(QStringLiteral("DELETE FROM %1 WHERE ID = 5").arg(t));
        tr.executeImmediate(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (5, 'remplacé')").arg(t));
    }
    validee.start();
    // tr sees its own write, while the other two transactions still read the old text.
    QCOMPARE(lireV(tr), QStringLiteral("nouveau"));
    QCOMPARE(lireV(cliche), QStringLiteral("L'été\nà Noël"));
    QCOMPARE(lireV(validee), QStringLiteral("L'été\nà Noël"));
    cliche.commit();
    validee.commit();
    // A change to a table the database already has, made in the same transaction.
    tr.executeImmediate(QStringLiteral("UPDATE TRADUCTION SET TRA_TEXTE = 'changé' WHERE TRA_ID = "
                                       "(SELECT MIN(TRA_ID) FROM TRADUCTION) AND TRA_LANGUE = 'FR'"));

    QTemporaryDir dossier;
    FichierJournal journal;
    fichier_journal::EnteteJournal entete;
    // The journal written in one time zone, the undo made in another: the same database.
    if (fb4)
        e.executer({QStringLiteral("SET TIME ZONE 'Pacific/Auckland'")});
    // The header carries the value creationBase reads from this database, and a fixed moment.
    entete.creationBase = fichier_journal::creationBase(db);
    entete.moment = QDateTime(QDate(2026, 12, 11), QTime(9, 30));
    journal.creer(dossier.path(), entete);
    StructuresTables structures(db, tr);
    CaptureLignes capture(db, tr, structures);
    // The operation is opened under the capture's transaction number, with no counts.
    journal.debuterOperation(QStringLiteral("essai"), capture.numeroTransaction(), {});
    Comptage comptage(journal);
    QList<TableTouchee> tables;
    for (const QString& t : kTables)
        tables.append({t, true});
    // T_CLIENTS_PRESENTS is asked for although nothing here writes it.
    tables.append({QStringLiteral("T_CLIENTS_PRESENTS"), true});
    // Twelve rows: five from ESSAI_CLE and six from ESSAI_SANS_CLE (checked below), leaving one
    // for the other two tables together.
    QCOMPARE(capture.capturer(tables, comptage), 12);
    // The operation is closed before the commit, and the journal is marked only after the commit
    // has gone through.
    journal.terminerOperation();
    tr.commit();
    journal.marquer(true);
    journal.fermer();
    const int A = int(LigneChangee::Nature::Ajout), M = int(LigneChangee::Nature::Modification),
              S = int(LigneChangee::Nature::Suppression);
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_CLE 1")), (QList<int>{M}));
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_CLE 2")), (QList<int>{S}));
    // Row 3, rewritten with its own value, still counts as updated.
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_CLE 3")), (QList<int>{M}));
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_CLE 4")), (QList<int>{A}));
    // In the keyed table, row 5, deleted and inserted again under its key, comes as one update.
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_CLE 5")), (QList<int>{M}));
    // The keyless table gives six rows, one more than the keyed table's five.
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_SANS_CLE #")).size(), 6);
    QVERIFY(contenu(e) != avant);
    // The preview shows no fraction of a second: .1234 and .0001 are dropped.
    QCOMPARE(comptage.apercu.value(QStringLiteral("T")), QStringLiteral("2026-12-11 10:20:30>2027-01-01 00:00:00"));
    if (fb4) {
        QCOMPARE(comptage.apercu.value(QStringLiteral("TZ")),
                 QStringLiteral("2026-12-11 10:20:30 Europe/Paris>2026-03-29 01:30:00 +01:00"));
        // A NULL after image shows as nothing after the '>'.
        QCOMPARE(comptage.apercu.value(QStringLiteral("HZ")), QStringLiteral("23:59:59 +05:30>"));
        QCOMPARE(comptage.apercu.value(QStringLiteral("I")), QStringLiteral("-170141183460469231731687303715884105728>1"));
        QCOMPARE(comptage.apercu.value(QStringLiteral("N38")),
                 QStringLiteral("-9999999999999999999999999999999999.9999>0.0001"));
        // DECFLOAT keeps its trailing zero in the before image, "1.50", against "1.5" after.
        QCOMPARE(comptage.apercu.value(QStringLiteral("DF")), QStringLiteral("1.50>1.5"));
    }

    // The undo runs under a third time zone, to show the result does not depend on the session's
    // zone.
    if (fb4)
        e.executer({QStringLiteral("SET TIME ZONE 'America/Los_Angeles'")});
    Retour retour(db);
    const Retour::Resultat r = retour.executer(journal.chemin(), false);
    QVERIFY2(r.issue == Retour::Issue::Faite, qPrintable(r.texteEchec()));
    // All twelve rows are put back, and the content matches the reading taken before the changes.
    QCOMPARE(r.lignes, 12);
    QCOMPARE(contenu(e), avant);
    // The same journal again: every row it names has changed since.
    const Retour::Resultat encore = retour.executer(journal.chemin(), false);
    // Run a second time, the journal is refused and nothing moves.
    QCOMPARE(encore.issue, Retour::Issue::Refusee);
    QCOMPARE(contenu(e), avant);
}

void TestLignes::centainesDeLignes_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<int>("uneSur");   // the schedule rows updated: those whose id is a multiple
    const QString montants = QStringLiteral("UPDATE ECHEANCIER SET ECHE_MONTANT = ECHE_MONTANT + 1");
    QTest::newRow("every row updated") << QStringList{montants} << 1;
    // Rows updated twice must still come out once each, as updates.
    QTest::newRow("one in three updated, twice")
        << QStringList{montants + QStringLiteral(" WHERE MOD(ECHE_ID, 3) = 0"), montants + QStringLiteral(" WHERE MOD(ECHE_ID, 3) = 0")}
        << 3;
    // Every message is deleted, and messages are inserted again with the clients' negated ids.
    QTest::newRow("updated, deleted and inserted")
        << QStringList{montants + QStringLiteral(" WHERE MOD(ECHE_ID, 2) = 0"), QStringLiteral("DELETE FROM CLIENTS_MESSAGE"),
                       QStringLiteral("INSERT INTO CLIENTS_MESSAGE (CMG_ID, CMG_IDCLI, CMG_MESSAGE) "
                                      "SELECT -CLI_ID, CLI_ID, 'nouveau' FROM CLIENTS")}
        << 2;
}

// Hundreds of rows of one table, read by DB_KEY fifty at a time: every updated row is found as
// updated, and the undo puts both tables back exactly.
void TestLignes::centainesDeLignes()
{
    QFETCH(QStringList, instructions);
    QFETCH(int, uneSur);
    SessionEssai e;
    fb::Database& db = e.session.dbZelto();
    fb::Transaction& tr = e.session.trZelto();
    // Reads a table whole, in its own transaction, as hex cells ordered by the first column.
    const auto lignes = [&db](const QString& table) {
        QStringList r;
        fb::Transaction lecture(db);
        lecture.start();
        fb::Query q(db, lecture);
        q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        for (q.execute(); !q.eof(); q.next()) {
            QStringList cellules;
            for (int i = 0; i < q.columnCount(); ++i)
                cellules << (q.isNull(i) ? QStringLiteral("<null>") : QString::fromLatin1(q.asExactBytes(i).toHex()));
            r << cellules.join(QLatin1Char('|'));
        }
        q.close();
        lecture.commit();
        return r;
    };
    const qint64 echeances = e.entier(QStringLiteral("SELECT COUNT(*) FROM ECHEANCIER"));
    // At least 300 schedule rows, so the DB_KEY reading goes through several batches.
    QVERIFY(echeances >= 300);
    // The rows whose id is a multiple of uneSur: with 1, every row.
    const qint64 attendues = e.entier(QStringLiteral("SELECT COUNT(*) FROM ECHEANCIER WHERE MOD(ECHE_ID, %1) = 0").arg(uneSur));
    const QStringList avantEcheances = lignes(QStringLiteral("ECHEANCIER")), avantMessages = lignes(QStringLiteral("CLIENTS_MESSAGE"));

    // Counts read before tr starts; the difference after the statements picks the tables to
    // capture.
    const ComptesModifications::Releve releve = ComptesModifications::lire(db);
    tr.start();
    for (const QString& i : instructions)
        tr.executeImmediate(i);
    const QList<CompteTable> comptes = ComptesModifications::difference(releve, ComptesModifications::lire(db));
    QTemporaryDir dossier;
    FichierJournal journal;
    fichier_journal::EnteteJournal entete;
    entete.creationBase = fichier_journal::creationBase(db);
    entete.moment = QDateTime(QDate(2026, 12, 11), QTime(9, 30));
    journal.creer(dossier.path(), entete);
    StructuresTables structures(db, tr);
    CaptureLignes capture(db, tr, structures);
    // This time the operation is opened with the table counts.
    journal.debuterOperation(QStringLiteral("essai"), capture.numeroTransaction(), comptes);
    Comptage comptage(journal);
    QList<TableTouchee> tables;
    for (const CompteTable& c : comptes)
        tables << TableTouchee::depuis(c);
    capture.capturer(tables, comptage);
    journal.terminerOperation();
    tr.commit();
    journal.marquer(true);
    journal.fermer();
    QList<int> modifiees;
    // Comptage groups keys by their first character, so every ECHEANCIER entry is summed.
    for (auto it = comptage.natures.cbegin(); it != comptage.natures.cend(); ++it)
        if (it.key().startsWith(QLatin1String("ECHEANCIER ")))
            modifiees += it.value();
    QCOMPARE(modifiees.size(), attendues);
    // Each of them is an update, including the rows updated twice.
    QCOMPARE(modifiees.count(int(LigneChangee::Nature::Modification)), attendues);
    QVERIFY(lignes(QStringLiteral("ECHEANCIER")) != avantEcheances);

    const Retour::Resultat r = Retour(db).executer(journal.chemin(), false);
    QVERIFY2(r.issue == Retour::Issue::Faite, qPrintable(r.texteEchec()));
    // The undo must restore both tables, the updated schedule and the deleted and reinserted
    // messages.
    QCOMPARE(lignes(QStringLiteral("ECHEANCIER")), avantEcheances);
    QCOMPARE(lignes(QStringLiteral("CLIENTS_MESSAGE")), avantMessages);
}

QTEST_GUILESS_MAIN(TestLignes)
#include "tst_lignes.moc"
