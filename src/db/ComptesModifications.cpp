/*
 * Reads this connection's insert, update and delete counts for each table from Firebird's
 * monitoring tables. It also subtracts one reading from another to list the tables changed between
 * them and formats one line per changed table. A caller takes a reading before the work and one
 * after it, then passes both to difference.
 */
#include "db/ComptesModifications.h"

#include "firebird/Firebird.h"

namespace {

// Stat group 1 together with the join on CURRENT_CONNECTION keeps only the counts of this
// attachment.
const char* const kSqlCompteurs =
    "SELECT TRIM(T.MON$TABLE_NAME), R.MON$RECORD_INSERTS, R.MON$RECORD_UPDATES, R.MON$RECORD_DELETES "
    "FROM MON$TABLE_STATS T "
    "JOIN MON$RECORD_STATS R ON (R.MON$STAT_ID = T.MON$RECORD_STAT_ID) "
    "JOIN MON$ATTACHMENTS A ON (A.MON$STAT_ID = T.MON$STAT_ID) "
    "WHERE (T.MON$STAT_GROUP = 1) AND (A.MON$ATTACHMENT_ID = CURRENT_CONNECTION)";

} // namespace

ComptesModifications::Releve ComptesModifications::lire(fb::Database& base)
{
    // A fresh transaction is used for each call because Firebird keeps the monitoring snapshot
    // fixed for the whole life of a transaction; read-only and nowait mean the reading takes no
    // locks.
    fb::Transaction tr(base);
    tr.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                  QStringLiteral("read_committed")});
    tr.start();
    fb::Query q(base, tr);
    q.setSql(QLatin1String(kSqlCompteurs));
    Releve releve;
    for (q.execute(); !q.eof(); q.next())
        releve.insert(q.asString(0), Compteurs{q.asInt64(1), q.asInt64(2), q.asInt64(3)});
    q.close();
    tr.commit();
    return releve;
}

QList<CompteTable> ComptesModifications::difference(const Releve& avant, const Releve& apres)
{
    QList<CompteTable> comptes;
    for (auto it = apres.cbegin(); it != apres.cend(); ++it) {
        // A table missing from the earlier reading is compared against a default Compteurs. Tables
        // found only in the earlier reading are ignored.
        const Compteurs a = avant.value(it.key());
        const CompteTable c{it.key(), it->ajouts - a.ajouts, it->modifications - a.modifications,
                            it->suppressions - a.suppressions};
        // Tables whose three counts did not change are left out.
        if (c.ajouts != 0 || c.modifications != 0 || c.suppressions != 0)
            comptes.append(c);
    }
    return comptes;   // QMap keeps the names in order
}

QString ComptesModifications::ligne(const QString& modele, const CompteTable& compte)
{
    return QStringLiteral("%1 %2 : %3 ajout(s), %4 modification(s), %5 suppression(s)")
        .arg(modele, compte.table)
        .arg(compte.ajouts)
        .arg(compte.modifications)
        .arg(compte.suppressions);
}
