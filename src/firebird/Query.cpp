/*
 * Prepares, runs and steps through a statement on one database and transaction, and frees the
 * engine objects on release or destruction. setSql rewrites the text and resets the bound values;
 * the first execute prepares the statement and reads its output columns, and later ones reuse it
 * until the text changes or release is called. Each execution closes the previous cursor, builds
 * the input message from the bound values, then either opens a cursor and fetches the first row or
 * runs the statement once into the row buffer.
 */
#include "firebird/Query.h"
#include "firebird/QueryInterne.h"

#include "systeme/Texte.h"

using namespace Firebird;

namespace fb {

void Query::Impl::fermerCurseur()
{
    // The row is marked gone before the close, so reads fail even if closing throws.
    ligneCourante = false;
    if (!rs)
        return;
    Appel appel(client());
    rs.finish(appel, [](ThrowStatusWrapper* s, IResultSet* r) { r->close(s); });
}

void Query::Impl::liberer()
{
    try {
        fermerCurseur();
    } catch (...) {
        // Runs from destructors: the cursor is released all the same, the statement goes next.
    }
    // Columns and row buffer go with the statement, so the next execute prepares again.
    sortie.reset();
    colonnes.clear();
    ligne.clear();
    if (!st)
        return;
    try {
        Appel appel(client());
        st.finish(appel, [](ThrowStatusWrapper* s, IStatement* x) { x->free(s); });
    } catch (...) {
        // A statement of a lost connection: released on our side, nothing left to free.
    }
}

ITransaction* Query::Impl::exigerTransaction() const
{
    if (!base || !transaction || !transaction->impl()->tra)
        throw DbError(QStringLiteral("La transaction n'est pas active."));
    return transaction->impl()->tra.get();
}

int Query::Impl::index(const QString& nom) const
{
    // Names are matched as the engine matches them, case aside.
    if (const auto i = indexNoms.constFind(nom); i != indexNoms.cend())
        return *i;
    // setSql stores upper-cased keys, so the name is tried as given, then upper-cased: "id" finds
    // a marker written ":Id".
    if (const auto i = indexNoms.constFind(nom.toUpper()); i != indexNoms.cend())
        return *i;
    throw DbError(QStringLiteral("Paramètre inconnu : %1").arg(nom));
}

void Query::Impl::preparer(ITransaction* tra)
{
    Database::Impl& b = *base->impl();
    b.exigerOuverte();
    Client::Impl& c = client();
    Appel appel(c);
    const QByteArray texte = octets(positionnel.sql);
    st.reset(appel([&](ThrowStatusWrapper* s) {
        return b.att->prepare(s, tra, 0, texte.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    }));
    // Only statements with a cursor are opened and fetched; others run once through execute.
    aCurseur = appel([&](ThrowStatusWrapper* s) { return st->getFlags(s); }) & IStatement::FLAG_HAS_CURSOR;
    sortie.reset(appel([&](ThrowStatusWrapper* s) { return st->getOutputMetadata(s); }));
    const unsigned n = appel([&](ThrowStatusWrapper* s) { return sortie->getCount(s); });
    appel([&](ThrowStatusWrapper* s) {
        for (unsigned i = 0; i < n; ++i) {
            Colonne col;
            // A column's name is its alias, or its field name when the alias is empty, decoded
            // from CP1252.
            col.nom = texte::depuisCp1252(QByteArray(sortie->getAlias(s, i)));
            if (col.nom.isEmpty())
                col.nom = texte::depuisCp1252(QByteArray(sortie->getField(s, i)));
            col.type = sortie->getType(s, i);
            col.sousType = sortie->getSubType(s, i);
            col.jeu = sortie->getCharSet(s, i);
            col.longueur = sortie->getLength(s, i);
            col.echelle = sortie->getScale(s, i);
            col.decalage = sortie->getOffset(s, i);
            col.decalageNul = sortie->getNullOffset(s, i);
            colonnes.push_back(col);
        }
        // The row buffer holds the whole output message; the columns' offsets point into it and
        // each fetch overwrites it.
        ligne.assign(sortie->getMessageLength(s), 0);
    });
}

void Query::Impl::executer()
{
    ITransaction* tra = exigerTransaction();
    // A second execute drops any rows of the first not yet read.
    fermerCurseur();
    // Preparation happens on the first execution only, with the transaction active at that time.
    if (!st)
        preparer(tra);
    Appel appel(client());
    std::vector<unsigned char> tampon;
    const Owned<IMessageMetadata> meta = entree(appel, tampon);
    if (aCurseur) {
        rs.reset(appel([&](ThrowStatusWrapper* s) {
            return st->openCursor(s, tra, meta.get(), tampon.data(), sortie.get(), 0);
        }));
        // The first row is fetched at once, so eof() is already true for an empty result.
        suivant();
    } else {
        appel([&](ThrowStatusWrapper* s) {
            // Without a cursor, output columns are filled once into ligne, which then counts as
            // the current row.
            st->execute(s, tra, meta.get(), tampon.data(), colonnes.empty() ? nullptr : sortie.get(),
                        colonnes.empty() ? nullptr : ligne.data());
        });
        ligneCourante = !colonnes.empty();
    }
}

bool Query::Impl::suivant()
{
    if (!rs) {
        ligneCourante = false;
        return false;
    }
    Appel appel(client());
    // Only RESULT_OK counts as a row; the end of the cursor leaves ligneCourante false, so eof()
    // turns true.
    ligneCourante = appel([&](ThrowStatusWrapper* s) { return rs->fetchNext(s, ligne.data()); }) == IStatus::RESULT_OK;
    return ligneCourante;
}

Query::Query(Database& base, Transaction& transaction) : d(std::make_unique<Impl>())
{
    d->base = &base;
    d->transaction = &transaction;
    // The database and transaction hold the Impl pointer until the destructor removes it.
    base.impl()->dependants.push_back(d.get());
    transaction.impl()->requetes.push_back(d.get());
}

Query::~Query()
{
    // Engine objects are freed before the Impl leaves its transaction's and database's lists.
    if (d->base)
        d->liberer();
    if (d->transaction)
        d->transaction->impl()->oter(d.get());
    if (d->base)
        d->base->impl()->oter(d.get());
}

void Query::setSql(const QString& sql)
{
    // The same text, already prepared, keeps its statement and bound values.
    if (sql == d->sql && d->st)
        return;
    d->liberer();
    d->sql = sql;
    d->positionnel = versPositionnel(sql);
    // Values are indexed like noms: one per distinct name, not one per marker.
    d->valeurs.assign(size_t(d->positionnel.noms.size()), Valeur{});
    d->indexNoms.clear();
    // A name equal, case aside, to an earlier one keeps the earlier index.
    for (int i = 0; i < d->positionnel.noms.size(); ++i)
        if (const QString n = d->positionnel.noms.at(i).toUpper(); !d->indexNoms.contains(n))
            d->indexNoms.insert(n, i);
}

QStringList Query::paramNames() const { return d->positionnel.noms; }

void Query::setParam(const QString& nom, qint64 valeur) { d->poser(nom, valeur); }
void Query::setParam(const QString& nom, const QString& valeur)
{
    // The limit is checked on the bytes sent to the engine, not on the characters given.
    QByteArray texte = octets(valeur);
    // The message's length field has 16 bits: a longer text would reach the engine cut short.
    if (texte.size() > 0xFFFF)
        throw DbError(QStringLiteral("Le texte du paramètre %1 est trop long (%2 caractères, 65535 au plus).")
                          .arg(nom)
                          .arg(texte.size()));
    d->poser(nom, std::move(texte));
}
void Query::setParam(const QString& nom, const QDate& valeur)
{
    // An invalid QDate, such as a default one, binds null.
    if (valeur.isValid())
        d->poser(nom, valeur);
    else
        d->poser(nom, Nul{});
}
void Query::setParam(const QString& nom, const Decimal& valeur) { d->poser(nom, valeur); }
void Query::setParamNull(const QString& nom) { d->poser(nom, Nul{}); }
void Query::setParamBytes(const QString& nom, const QByteArray& valeur)
{
    if (valeur.size() > 0xFFFF)
        throw DbError(QStringLiteral("La valeur du paramètre %1 est trop longue (%2 octets, 65535 au plus).")
                          .arg(nom)
                          .arg(valeur.size()));
    d->poser(nom, valeur);
}

qint64 Query::rowsAffected() const
{
    // Before any preparation there is no statement to ask, so the count is 0.
    if (!d->st)
        return 0;
    Appel appel(d->client());
    return qint64(appel([&](Firebird::ThrowStatusWrapper* s) { return d->st->getAffectedRecords(s); }));
}

void Query::setParam(int index, qint64 valeur)
{
    if (index < 0 || index >= d->positionnel.noms.size())
        throw DbError(QStringLiteral("Paramètre %1 absent de la requête (%2 paramètres).")
                          .arg(index)
                          .arg(d->positionnel.noms.size()));
    // An index names a distinct name in order of first appearance, not a marker: index 1 in ":A,
    // :B, :A" is B.
    d->valeurs[size_t(index)] = valeur;
}

void Query::execute() { d->executer(); }
bool Query::next() { return d->suivant(); }
bool Query::eof() const { return !d->ligneCourante; }
// A cursor stays open after its last row is read, until close, release or the next execute.
bool Query::isOpen() const { return bool(d->rs); }

void Query::close() { d->fermerCurseur(); }
void Query::release() { d->liberer(); }

} // namespace fb
