/*
 * Finds, before anything changes, the schedule entries that the amount change would take below
 * zero, and builds the refusal message. chercher puts the new-amount expression of the chosen mode
 * into the query's %1, binds the work-table tag and the payment-method, date and amount filters,
 * then counts every returned row. It names up to kClientsNommes distinct clients in client-number
 * order, and texte() formats the count and those names, adding an ellipsis when more clients are
 * involved.
 */
#include "batch/DebitsNegatifs.h"

#include "batch/TableTravail.h"
#include "firebird/Query.h"

namespace {

// The amount template's rows: per matching activity of a listed client, its earliest matching
// entry; then the amount it would get, computed as the template computes it.
const char* const kSqlDebits =
    "SELECT A.ACT_IDCLI, TRIM(COALESCE(C.CLI_NOM, '') || ' ' || COALESCE(C.CLI_PRENOM, '')) "
    "FROM CLIENTS C INNER JOIN CLIENTS_ACTIVITE A ON (A.ACT_IDCLI = C.CLI_ID) "
    "INNER JOIN ECHEANCIER E ON (E.ECHE_IDACT = A.ACT_ID) "
    "WHERE C.CLI_ID IN (SELECT TCPR_IDCLI FROM T_CLIENTS_PRESENTS WHERE TCPR_IDCTR = :ETIQUETTE) "
    "AND ((A.ACT_FIN >= CURRENT_DATE) OR (A.ACT_FIN IS NULL)) AND (A.ACT_ARCHIVE_DATE IS NULL) "
    "AND E.ECHE_ID = (SELECT FIRST 1 X.ECHE_ID FROM ECHEANCIER X WHERE (X.ECHE_IDACT = A.ACT_ID) "
    "AND (X.ECHE_VENTE = -1) AND (X.ECHE_IDMOD = :IDMOD) AND (X.ECHE_PROCHAINE BETWEEN :DATE1 AND :DATE2) "
    "AND (X.ECHE_MONTANT BETWEEN :MONTANT1 AND :MONTANT2) ORDER BY X.ECHE_PROCHAINE) "
    "AND %1 < 0 ORDER BY 1";

// Percentage mode: the amount times VALEUR/100, so 80.00 with VALEUR -10 gives -8.00 and the row
// counts.
const char* const kNouveauPourcent = "CAST(E.ECHE_MONTANT * (CAST(:VALEUR AS DECIMAL(18,4)) / 100) AS DECIMAL(18,2))";
// Fixed mode: VALEUR is added, so 30.00 with VALEUR -50 gives -20.00.
const char* const kNouveauFixe = "(E.ECHE_MONTANT + CAST(:VALEUR AS DECIMAL(18,2)))";

} // namespace

bool DebitsNegatifs::possibles(const ValeursOptions& v)
{
    // Either amount-change box must be ticked, and the value is compared after rounding to 4
    // decimals.
    return (v.coche(CaseOption::cbModifMontant) || v.coche(CaseOption::cbModifMontant2))
        && v.edtValeur1.arrondi(4).valeur < 0;
}

DebitsNegatifs DebitsNegatifs::chercher(fb::Query& q, const ValeursOptions& v, qint32 centre)
{
    DebitsNegatifs d;
    // rgChoix2 0 selects the percentage; any other value selects the fixed addition.
    q.setSql(QString::fromLatin1(kSqlDebits).arg(QLatin1String(v.rgChoix2 == 0 ? kNouveauPourcent : kNouveauFixe)));
    q.setParam(QStringLiteral("ETIQUETTE"), EtiquetteTravail(centre));
    // With no payment method chosen, 0 is bound.
    q.setParam(QStringLiteral("IDMOD"), v.cbModes4.value_or(0));
    q.setParam(QStringLiteral("DATE1"), v.edtDateEch1);
    q.setParam(QStringLiteral("DATE2"), v.edtDateEch2);
    q.setParam(QStringLiteral("MONTANT1"), v.edtMontant3);
    q.setParam(QStringLiteral("MONTANT2"), v.edtMontant4);
    q.setParam(QStringLiteral("VALEUR"), v.edtValeur1);
    q.execute();
    // Rows come sorted by client (ORDER BY 1), so each client's rows are adjacent and the client
    // is named once, on its first row.
    qint64 dernier = 0;
    while (!q.eof()) {
        // Counts debit rows, not clients.
        ++d.nombre;
        const qint64 client = q.asInt64(0);
        if (client != dernier) {
            // Beyond kClientsNommes distinct clients, only the flag records that more exist.
            if (d.premiersClients.size() < kClientsNommes)
                d.premiersClients << QStringLiteral("%1 %2").arg(client).arg(q.asString(1)).trimmed();
            else
                d.autresClients = true;
        }
        dernier = client;
        q.next();
    }
    q.close();
    return d;
}

QString DebitsNegatifs::texte() const
{
    return QStringLiteral("Le changement de montant rendrait %1 échéance(s) négative(s) (client(s) %2%3). "
                          "Rien n'a été modifié : revoyez la valeur ou la plage des montants.")
        .arg(nombre)
        .arg(premiersClients.join(QStringLiteral(", ")), autresClients ? QStringLiteral(", …") : QString());
}
