// The capture and the undo on every column type a club database uses, in a table with a
// primary key, one with a compound key and one without (rows by DB_KEY): inserted, updated,
// deleted and rewritten-unchanged rows all come back exactly, on the embedded engine and
// through the loopback server.
#include "annulation/Annulation.h"
#include "annulation/ApercuChangements.h"
#include "annulation/CaptureLignes.h"
#include "annulation/JournalAnnulation.h"
#include "common/SessionEssai.h"

namespace {

// The tables whose every cell is compared before the changes and after the undo; TRADUCTION is not
// created by this test.
const QStringList kTables{QStringLiteral("ESSAI_CLE"), QStringLiteral("ESSAI_SANS_CLE"), QStringLiteral("TRADUCTION")};

// Every cell of every row, exactly, in a stable order.
QStringList contenu(SessionEssai& e)
{
    // Cells as hex of their exact bytes, with NULL marked apart, so an empty value and NULL differ
    // and any byte lost shows.
    QStringList r;
    fb::Transaction tr(e.session.dbZelto);
    tr.start();
    for (const QString& t : kTables) {
        fb::Query q(e.session.dbZelto, tr);
        // Ordered by the first two columns, since ESSAI_SANS_CLE has no key to give an order.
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

// Sits between the capture and the journal: it records each row it sees, then passes it on.
class Comptage : public RecepteurLignes
{
public:
    explicit Comptage(RecepteurLignes& suite) : m_suite(suite) {}
    void ligne(const LigneChangee& l) override
    {
        // The key is the table name and the first character of the row's key text; each report
        // appends, so a row reported twice shows two natures. The test expects every keyless row's
        // key text to begin with "#".
        natures[l.table->nom + QLatin1Char(' ') + l.texteCle().left(1)] << int(l.nature);
        // The preview's texts of the row updated, column by column, before and after.
        if (l.table->nom == QLatin1String("ESSAI_CLE") && l.texteCle() == QLatin1String("1"))
            for (int i = 0; i < l.table->colonnes.size(); ++i)
                apercu[l.table->colonnes.at(i)] = ApercuChangements::texteValeur(l.avant.at(i)) + QLatin1Char('>')
                                                  + ApercuChangements::texteValeur(l.apres.at(i));
        // Forwarded, so the journal still receives every row.
        m_suite.ligne(l);
    }
    QMap<QString, QList<int>> natures;
    QMap<QString, QString> apercu;

private:
    RecepteurLignes& m_suite;
};

} // namespace

class TestLignes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { fb::Client::arreter(); }
    void allerRetour_data();
    void allerRetour();
};

void TestLignes::allerRetour_data()
{
    QTest::addColumn<bool>("parServeur");
    // Both rows run the same test, once embedded and once through the server.
    QTest::newRow("embedded") << false;
    QTest::newRow("loopback server") << true;
}

void TestLignes::allerRetour()
{
    QFETCH(bool, parServeur);
    SessionEssai e;
    if (parServeur) {
        // MSP_FBSERVER is read as "host/port": "localhost/3050" gives host "localhost" and port
        // 3050.
        const QString serveur = qEnvironmentVariable("MSP_FBSERVER");
        e.parServeur(serveur.section(QLatin1Char('/'), 0, 0), serveur.section(QLatin1Char('/'), 1).toInt());
    }
    QString colonnes = QStringLiteral("N NUMERIC(15,2), D DATE, T TIMESTAMP, H TIME, C CHAR(4), V VARCHAR(60), "
                                      "B BLOB SUB_TYPE TEXT, O BOOLEAN, F DOUBLE PRECISION, X BLOB SUB_TYPE 0, "
                                      "S SMALLINT, G BIGINT, K CHAR(8) CHARACTER SET OCTETS");
    // Firebird 4's types besides: zones by name and by offset, DECFLOAT's trailing zeros and
    // special values, the extremes of 38 digits.
    const bool fb4 = VersionMoteur(e.session.dbZelto) >= 4;
    QString valeurs4, changes4;
    if (fb4) {
        colonnes += QStringLiteral(", TZ TIMESTAMP WITH TIME ZONE, HZ TIME WITH TIME ZONE, I INT128, "
                                   "N38 NUMERIC(38,4), DF DECFLOAT(16), DG DECFLOAT(34)");
        valeurs4 = QStringLiteral(", TIMESTAMP '2026-12-11 10:20:30.1234 Europe/Paris', TIME '23:59:59.9999 +05:30', "
                                  "-170141183460469231731687303715884105728, -9999999999999999999999999999999999.9999, "
                                  "1.50, -1.000000000000000000000000000000001E-6000");
        changes4 = QStringLiteral(", TZ = TIMESTAMP '2026-03-29 01:30:00.0001 +01:00', HZ = NULL, I = 1, N38 = 0.0001, "
                                  "DF = 1.5, DG = 'NaN'");
    }
    // Same columns in both tables; only ESSAI_CLE has a primary key.
    e.executer({QStringLiteral("CREATE TABLE ESSAI_CLE (ID INTEGER NOT NULL PRIMARY KEY, %1)").arg(colonnes),
                QStringLiteral("CREATE TABLE ESSAI_SANS_CLE (ID INTEGER, %1)").arg(colonnes)});
    const QString valeurs = QStringLiteral(
        "-12.05, DATE '2026-02-28', TIMESTAMP '2026-12-11 10:20:30.1234', TIME '23:59:59.9999', 'ab', "
        "'L''été\nà Noël', 'un texte long\r\nsur deux lignes', TRUE, 0.1, X'00FF7F0A', -32768, 9223372036854775807, "
        "X'8000000001000000'") + valeurs4;
    QStringList remplir;
    for (const QString& t : {QStringLiteral("ESSAI_CLE"), QStringLiteral("ESSAI_SANS_CLE")})
        for (int id = 1; id <= 3; ++id)
            remplir << QStringLiteral("INSERT INTO %1 VALUES (%2, %3)").arg(t).arg(id).arg(valeurs);
    e.executer(remplir);
    const QStringList avant = contenu(e);

    fb::Database& db = e.session.dbZelto;
    fb::Transaction& tr = e.session.trZelto;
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
    // cliche is started before tr writes and validee after the writes but before tr commits; both
    // must still read the old value.
    fb::Transaction cliche(db), validee(db);
    cliche.setParams({QStringLiteral("read"), QStringLiteral("concurrency")});
    validee.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"), QStringLiteral("read_committed")});
    cliche.start();
    tr.start();
    for (const QString& t : {QStringLiteral("ESSAI_CLE"), QStringLiteral("ESSAI_SANS_CLE")}) {
        // In each table row 1 has every column changed, row 2 is deleted, row 3 is rewritten
        // unchanged and row 4 is inserted with only ID and V.
        tr.executeImmediate(QStringLiteral("UPDATE %1 SET N = 1, D = NULL, T = TIMESTAMP '2027-01-01 00:00:00.0001', "
                                           "H = NULL, C = 'zz', V = 'nouveau', B = NULL, O = FALSE, F = 1e300, X = NULL, "
                                           "S = 0, G = NULL, K = NULL%2 WHERE ID = 1").arg(t, changes4));
        tr.executeImmediate(QStringLiteral("DELETE FROM %1 WHERE ID = 2").arg(t));
        tr.executeImmediate(QStringLiteral("UPDATE %1 SET V = V WHERE ID = 3").arg(t));
        tr.executeImmediate(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (4, 'ajouté')").arg(t));
    }
    validee.start();
    // tr sees its own uncommitted write.
    QCOMPARE(lireV(tr), QStringLiteral("nouveau"));
    QCOMPARE(lireV(cliche), QStringLiteral("L'été\nà Noël"));
    QCOMPARE(lireV(validee), QStringLiteral("L'été\nà Noël"));
    cliche.commit();
    validee.commit();
    // One row changed in TRADUCTION: the French one with the lowest TRA_ID.
    tr.executeImmediate(QStringLiteral("UPDATE TRADUCTION SET TRA_TEXTE = 'changé' WHERE TRA_ID = "
                                       "(SELECT MIN(TRA_ID) FROM TRADUCTION) AND TRA_LANGUE = 'FR'"));

    QTemporaryDir dossier;
    JournalAnnulation journal;
    journal_annulation::EnteteJournal entete;
    // The journal written in one time zone, the undo made in another: the same database.
    if (fb4)
        e.executer({QStringLiteral("SET TIME ZONE 'Pacific/Auckland'")});
    entete.creationBase = journal_annulation::CreationBase(db);
    entete.moment = QDateTime(QDate(2026, 12, 11), QTime(9, 30));
    journal.creer(dossier.path(), entete);
    StructuresTables structures(db, tr);
    CaptureLignes capture(db, tr, structures);
    // The operation begins after the journal exists and before the capture, with the capture's
    // transaction number.
    journal.debuterOperation(QStringLiteral("essai"), capture.numeroTransaction(), {});
    Comptage comptage(journal);
    QList<TableTouchee> tables;
    for (const QString& t : kTables)
        tables.append({t, true});
    // T_CLIENTS_PRESENTS is listed but untouched: 9 is 4 rows from each test table and 1 from
    // TRADUCTION.
    tables.append({QStringLiteral("T_CLIENTS_PRESENTS"), true});
    QCOMPARE(capture.capturer(tables, comptage), 9);
    // Operation ended, transaction committed, journal marked and closed, all before the undo reads
    // it.
    journal.terminerOperation();
    tr.commit();
    journal.marquer(true);
    journal.fermer();
    const int A = int(LigneChangee::Nature::Ajout), M = int(LigneChangee::Nature::Modification),
              S = int(LigneChangee::Nature::Suppression);
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_CLE 1")), (QList<int>{M}));
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_CLE 2")), (QList<int>{S}));
    // Row 3, rewritten with its own value, is still reported as a modification.
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_CLE 3")), (QList<int>{M}));
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_CLE 4")), (QList<int>{A}));
    // The four keyless rows all fall under the "#" key, whatever their natures.
    QCOMPARE(comptage.natures.value(QStringLiteral("ESSAI_SANS_CLE #")).size(), 4);
    QVERIFY(contenu(e) != avant);
    // The preview shows whole seconds: .1234 and .0001 are not in its text.
    QCOMPARE(comptage.apercu.value(QStringLiteral("T")), QStringLiteral("2026-12-11 10:20:30>2027-01-01 00:00:00"));
    if (fb4) {
        QCOMPARE(comptage.apercu.value(QStringLiteral("TZ")),
                 QStringLiteral("2026-12-11 10:20:30 Europe/Paris>2026-03-29 01:30:00 +01:00"));
        // HZ set to NULL gives nothing after ">".
        QCOMPARE(comptage.apercu.value(QStringLiteral("HZ")), QStringLiteral("23:59:59 +05:30>"));
        QCOMPARE(comptage.apercu.value(QStringLiteral("I")), QStringLiteral("-170141183460469231731687303715884105728>1"));
        QCOMPARE(comptage.apercu.value(QStringLiteral("N38")),
                 QStringLiteral("-9999999999999999999999999999999999.9999>0.0001"));
        // DECFLOAT keeps its trailing zero in "1.50" and writes the new value as "1.5".
        QCOMPARE(comptage.apercu.value(QStringLiteral("DF")), QStringLiteral("1.50>1.5"));
    }

    // A third zone for the undo, other than the journal's and the insert's.
    if (fb4)
        e.executer({QStringLiteral("SET TIME ZONE 'America/Los_Angeles'")});
    Annulation annulation(db);
    const Annulation::Resultat r = annulation.annuler(journal.chemin(), false);
    QVERIFY2(r.issue == Annulation::Issue::Faite, qPrintable(r.texteEchec()));
    QCOMPARE(r.lignes, 9);
    // All 9 rows undone, and every cell is byte for byte as before.
    QCOMPARE(contenu(e), avant);
    // The same journal again: every row it names has changed since.
    const Annulation::Resultat encore = annulation.annuler(journal.chemin(), false);
    // The second undo is refused and leaves the database as it is.
    QCOMPARE(encore.issue, Annulation::Issue::Refusee);
    QCOMPARE(contenu(e), avant);
}

QTEST_GUILESS_MAIN(TestLignes)
#include "tst_lignes.moc"
