#pragma once
// What a run's report says, gathered from its journal and the database: who ran it, where and
// when, each operation with its options as the options page shows them and its change counts,
// the run's state as the history gives it, then every changed row as the preview's lines give
// them. The journal keeps each row's values before the run and only a digest of its values
// after: those come from the database, for a row that still stands exactly as the run left it.
#include <QList>
#include <QString>
#include <QStringList>

namespace fb {
class Database;
}

struct OperationRapport
{
    QString libelle;
    QStringList options;   // "Date de début : 01/12/2026"
    QStringList comptes;   // "ECHEANCIER : 0 ajout(s), 11 modification(s), 0 suppression(s)"
    bool validee = true;
};

struct ContenuRapport
{
    enum Champ { Table, Cle, Client, Nom, Nature, Colonne, Avant, Apres, NombreChamps };
    static const QStringList& titres();
    // A value after the run that the database no longer holds.
    static QString inconnue();

    QString journal;
    QString base, centre, poste, utilisateur, moment, etat;
    QList<OperationRapport> operations;
    QList<QStringList> lignes;   // NombreChamps fields each
    qint64 lignesInconnues = 0;  // lines whose value after is unknown
};

// Raises ErreurLectureJournal (the journal) and DbError (the database).
ContenuRapport LireContenuRapport(const QString& journal, fb::Database& base);
