/*
 * Checks one table's found rows against the server's counts. Each reinsertion, journalled as an
 * update, is charged to one insert and one delete instead: found 2 inserts, 5 updates and 1
 * reinsertion need at least 3 inserts, 4 updates and 1 delete counted. Returns empty when they
 * fit, otherwise the message.
 */
#include "journal/PreuveCapture.h"

QString EcartCapture(const CompteTable& compte, const LignesTrouvees& t)
{
    if (t.ajouts + t.reinsertions <= compte.ajouts && t.modifications - t.reinsertions <= compte.modifications
        && t.suppressions + t.reinsertions <= compte.suppressions)
        return {};
    return QStringLiteral("Le journal d'annulation ne peut pas relever les lignes de la table %1 : %2 ajout(s), "
                          "%3 modification(s), %4 suppression(s) relevés pour %5 ajout(s), %6 modification(s), "
                          "%7 suppression(s) comptés par le serveur.")
        .arg(compte.table)
        .arg(t.ajouts)
        .arg(t.modifications)
        .arg(t.suppressions)
        .arg(compte.ajouts)
        .arg(compte.modifications)
        .arg(compte.suppressions);
}
