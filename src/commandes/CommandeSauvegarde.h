#pragma once
#include <QString>
// "--sauvegarde FICHIER": connects as at start and backs the configured database up into
// FICHIER on this machine; with `surServeur` ("--sauvegarde-serveur"), into FICHIER on the
// server's machine. Exit 0; 2 no connection; 4 the backup was refused or failed; 130 or 143
// interrupted by SIGINT or SIGTERM (no file left).
class OperatorInterface;
int ExecuterCommandeSauvegarde(const QString& fichier, bool surServeur, OperatorInterface& operateur);
