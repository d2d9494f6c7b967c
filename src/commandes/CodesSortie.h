#pragma once
// The exit codes of every command, in one table: scripts and the nightly job rely on them word
// for word. A command returns the first of them that describes how it ended.
#include "systeme/Interruption.h"

namespace code_sortie {

enum : int {
    Reussi = 0,
    Echec = 1,               // an input refused before connecting, a journal that cannot be undone
    SansConnexion = 2,       // no connection or no valid centre (every failure of the start)
    AvecErreurs = 3,         // the command ran, with error lines
    SauvegardeEchouee = 4,   // the backup failed or was refused
    ErreurInattendue = 5,    // rolled back on an unexpected error, a journal that cannot be written
    Refusee = 6,             // an undo refused: rows changed since the run
    CentreOccupe = 7,        // another run of the centre is in progress
    Usage = 64,              // EX_USAGE: the command line itself is wrong
    SortieImpossible = 74,   // EX_IOERR: standard output cannot be written
};

// An interruption by a signal ends as the shell reports one: 128 + its number (130 for SIGINT,
// 143 for SIGTERM); 0, a stop asked without a signal, counts as SIGINT.
inline int interruption(int signal)
{
    return Interruption::codeSortie(signal);
}

} // namespace code_sortie
