/*
 * Finds a changed row's client number from the first client column its table has, and reads the
 * client's name with a prepared query. Each name is kept in a cache owned by the caller, so a
 * client is queried only once.
 */
#include "apercu/NomsClients.h"

#include "apercu/ApercuChangements.h"

#include <QStringList>

NomsClients::NomsClients(fb::Database& base, fb::Transaction& tr, QHash<qint64, QString>& lus)
    : m_requete(base, tr), m_lus(lus)
{
    m_requete.setSql(QStringLiteral("SELECT CLI_NOM, CLI_PRENOM FROM CLIENTS WHERE CLI_ID = :ID"));
}

QString NomsClients::nom(const StructureTable& s, const QList<Cellule>& image, QString& client)
{
    // Takes the first column of colonnesClient that the table has.
    int colonne = -1;
    for (const QString& c : ApercuChangements::colonnesClient())
        if ((colonne = int(s.colonnes.indexOf(c))) >= 0)
            break;
    if (colonne < 0 || image.value(colonne).nul)
        return {};
    client = ApercuChangements::texteValeur(image.at(colonne));
    // Text that is not a number gives id 0.
    const qint64 id = client.toLongLong();
    const auto connu = m_lus.constFind(id);
    if (connu != m_lus.cend())
        return *connu;
    QStringList parties;
    m_requete.setParam(QStringLiteral("ID"), id);
    m_requete.execute();
    // An unknown client leaves parties empty, and the empty name is cached too.
    if (!m_requete.eof())
        parties << m_requete.asString(0).trimmed() << m_requete.asString(1).trimmed();
    m_requete.close();
    // Drops empty parts so that a missing first name leaves no trailing space: "NOM" and "" give
    // "NOM".
    parties.removeAll(QString());
    return m_lus[id] = parties.join(QLatin1Char(' '));
}
