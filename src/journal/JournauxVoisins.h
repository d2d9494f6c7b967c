#pragma once
// The other journals of the same database, for an undo refused on a row that a later run
// changed: which run that was, so that the operator undoes it first (runs are undone newest
// first). Read only when an undo is refused: the folder's journals are indexed once.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class JournauxVoisins
{
public:
    struct Traitement
    {
        QDateTime moment;
        QString chemin;
    };

    // `dossiers`: where journals are looked for; `creationBase`: the database they must be of;
    // `exclu`: the journal being undone.
    JournauxVoisins(QStringList dossiers, QString creationBase, QString exclu);

    // The run whose operation was the transaction `version`, when a journal of it is found.
    std::optional<Traitement> auteur(qint64 version);

    // "changée depuis par le traitement du dd/mm/yyyy hh:mm:ss (PATH) : défaites-le d'abord",
    // or empty.
    QString texte(qint64 version);

private:
    void indexer();

    QStringList m_dossiers;
    QString m_creationBase;
    QString m_exclu;
    bool m_indexe = false;
    QHash<qint64, Traitement> m_parTransaction;
};
