#pragma once
// Whether the rows the capture found in one table can be what the server counted there, kind by
// kind. The server counts every write of the operation, those that a failed statement undid
// and triggers' and procedures' included: a row inserted then updated counts one insert and one
// update and is found as one insertion; a row updated twice counts two updates and is found as
// one update. So each kind found is at most the kind counted, never more. A row taken for
// another kind (an updated row whose version before the engine failed to return, found as an
// insertion) breaks that, and the journal would undo it wrongly: the operation must stop.
#include "db/ComptesModifications.h"

#include <QString>

struct LignesTrouvees
{
    qint64 ajouts = 0;
    qint64 modifications = 0;   // rows put back to a deleted row's image included
    qint64 suppressions = 0;
    // Deleted rows whose key a new row took, journalled as one update of that key: counted by
    // the server as one delete and one insert.
    qint64 reinsertions = 0;
};

// Empty when `trouvees` fits `compte`; otherwise the message naming the table and both counts.
QString EcartCapture(const CompteTable& compte, const LignesTrouvees& trouvees);
