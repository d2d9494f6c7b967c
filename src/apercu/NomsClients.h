#pragma once
// The client a changed row belongs to: its number, told by the row's client column, and its
// name, read from the database once per client however many rows name it.
#include "journal/Cellule.h"
#include "journal/StructureTable.h"
#include "firebird/Firebird.h"

#include <QHash>
#include <QList>
#include <QString>

class NomsClients
{
public:
    // Names are read through `tr`; `lus` keeps them, and may outlive this reader (the preview
    // keeps its names from one operation's transaction to the next).
    NomsClients(fb::Database& base, fb::Transaction& tr, QHash<qint64, QString>& lus);

    // The row's client name ("NOM Prénom", empty when the client is gone); `client` receives
    // the number as the preview writes it. Both stay empty when the table names no client.
    QString nom(const StructureTable& s, const QList<Cellule>& image, QString& client);

private:
    fb::Query m_requete;
    QHash<qint64, QString>& m_lus;
};
