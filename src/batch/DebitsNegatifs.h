#pragma once
// The debits that the amount change would leave below zero, looked for once the selection is
// loaded and before anything runs: the amount change runs first of the operations, so these
// are exactly the rows its template would take. A run that would leave one is refused whole.
#include "batch/ValeursOptions.h"

#include <QStringList>

namespace fb {
class Query;
}

struct DebitsNegatifs
{
    qint64 nombre = 0;
    QStringList premiersClients;   // "900001 Fabre Lé", at most kClientsNommes, by number
    bool autresClients = false;    // more clients than those named

    static constexpr int kClientsNommes = 5;

    // Only a negative value can take an amount of the (never negative) range below zero.
    static bool possibles(const ValeursOptions& v);
    // The debits of the centre's work-table rows (its tag) that the change would make negative;
    // `q` runs on the run's transaction, which it leaves open.
    static DebitsNegatifs chercher(fb::Query& q, const ValeursOptions& v, qint32 centre);
    QString texte() const;
};
