#pragma once
#include "journal/HistoriqueJournaux.h"

#include <QStringList>

class OperatorInterface;

// --historique: the runs of this user's journal folder, newest first, as CSV on standard
// output, each with its state as the database tells it. Exit 0; 2 without a connection.
int ExecuterCommandeHistorique(OperatorInterface& operateur);

// A run's fields as the history lists them: date, centre, operations, rows, state, journal.
QStringList ChampsHistorique(const SommaireJournal& s, EtatTraitement etat);
