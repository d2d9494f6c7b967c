#pragma once
// A run's report as a PDF for the club's records: A4, French whatever the workstation's
// language, its summary then the changed rows in a table whose titles head every page, each
// page numbered "page N / M". Drawn with Qt's own PDF writer: a QGuiApplication must exist.
#include "rapport/ContenuRapport.h"

class QIODevice;

// False with `erreur` set when the device could not be written.
bool EcrireRapportPdf(const ContenuRapport& contenu, QIODevice& sortie, QString& erreur);

// Writes the report whole into `fichier`, which must not exist: a temporary name beside it,
// renamed once complete, never over a file that appeared meanwhile. False with `erreur` set.
bool EnregistrerRapportPdf(const ContenuRapport& contenu, const QString& fichier, QString& erreur);

// What keeps `fichier` from being written, checked before anything is read or connected;
// empty when nothing does.
QString RefusFichierRapport(const QString& fichier);
