#pragma once
// The run log: the error lines of a run, written when there is at least one. Its name carries
// the moment to the second, and a log never replaces another: a second run in the same second
// gets "-2", then "-3" and so on.
#include "systeme/ErreurEcriture.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

using ErreurCompteRendu = ErreurEcriture;

namespace compte_rendu {

// The local application-data folder's "temp" subfolder.
QString dossier();
// "Log_Brevan_yymmdd-hhmmss.log"
QString nomBase(const QDateTime& moment);
// Writes the lines, each ended by CR LF, into a new file of `dossier` (created when missing)
// and returns its path; raises ErreurCompteRendu.
QString ecrire(const QString& dossier, const QDateTime& moment, const QStringList& lignes);

} // namespace compte_rendu
