#pragma once
class OperatorInterface;

// --historique: the runs of this user's journal folder, newest first, as CSV on standard
// output, each with its state as the database tells it. Exit 0; 2 without a connection.
int ExecuterCommandeHistorique(OperatorInterface& operateur);
