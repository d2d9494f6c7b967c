#pragma once
#include <QString>

class OperatorInterface;

// --rapport JOURNAL FICHIER: the run's report as a PDF. Exit 0; 1 the journal cannot be read,
// FICHIER exists or cannot be written; 2 no connection. A QGuiApplication must exist.
int ExecuterCommandeRapport(const QString& journal, const QString& fichier, OperatorInterface& operateur);
