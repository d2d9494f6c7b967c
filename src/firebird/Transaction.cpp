/*
 * Starts, ends and runs statements in a transaction of one attachment, each engine call made
 * through an Appel on the database's client. The constructor registers the Impl with its Database.
 * The destructor runs the Impl's avantDetachement, tells the transaction's queries it is gone,
 * then unregisters. start builds the TPB from the parameter list, in the list's order. commit and
 * rollback both go through terminer, which closes open cursors before ending the transaction.
 * executeImmediate needs an active transaction: it prepares the text, runs it (reading a cursor to
 * its end when there is one), then frees the statement.
 */
#include "firebird/Transaction.h"
#include "firebird/DatabaseInterne.h"

#include <QHash>

using namespace Firebird;

namespace fb {

namespace {

// A SELECT sent unchanged: its rows are read and discarded.
void lireJusquAuBout(Appel& appel, IStatement* st, ITransaction* tra)
{
    // The statement's own output metadata serves as the fetch message, and the row buffer is sized
    // from it, so any SELECT can be read without describing its columns.
    Owned<IMessageMetadata> meta(appel([&](ThrowStatusWrapper* s) { return st->getOutputMetadata(s); }));
    std::vector<unsigned char> ligne(appel([&](ThrowStatusWrapper* s) { return meta->getMessageLength(s); }));
    Owned<IResultSet> rs(
        appel([&](ThrowStatusWrapper* s) { return st->openCursor(s, tra, nullptr, nullptr, meta.get(), 0); }));
    // Each RESULT_OK fills the buffer with the next row, which is then overwritten; any other
    // result ends the loop.
    while (appel([&](ThrowStatusWrapper* s) { return rs->fetchNext(s, ligne.data()); }) == IStatus::RESULT_OK) {
    }
    rs.finish(appel, [](ThrowStatusWrapper* s, IResultSet* r) { r->close(s); });
}

} // namespace

// Ends the transaction: a commit when `valider`, else a roll-back. Nothing happens when no
// transaction was started.
void Transaction::Impl::terminer(bool valider)
{
    if (!tra)
        return;
    if (valider) {
        // On a commit, a cursor that fails to close raises here, before the engine is asked to
        // commit, so the transaction is left as it was.
        fermerCurseurs();
    } else {
        try {
            fermerCurseurs();
        } catch (const DbError&) {
            // A roll-back ends the transaction whatever happens: a cursor that cannot be closed
            // (the attachment was cut) is released all the same and must not keep it alive.
        }
    }
    Appel appel(*base->impl()->client);
    if (valider) {
        // A failed commit leaves the transaction active: the caller may still roll back.
        appel([&](ThrowStatusWrapper* s) { tra->commit(s); });
        // Reached only when the commit did not raise; after a raise `tra` still holds the handle,
        // so a later rollback() can still end it.
        tra.forget();
        return;
    }
    tra.finish(appel, [](ThrowStatusWrapper* s, ITransaction* t) { t->rollback(s); });
}

Transaction::Transaction(Database& base) : d(std::make_unique<Impl>())
{
    d->base = &base;
    // Registers the Impl with the database; the destructor takes it out again when the database
    // still exists.
    base.impl()->dependants.push_back(d.get());
}

Transaction::~Transaction()
{
    d->avantDetachement();
    // Loops over a copy, so the loop stays valid even if a notified query changes `requetes`.
    for (CurseurOuvert* q : std::vector<CurseurOuvert*>(d->requetes))
        q->transactionDetruite();
    // `base` may already be null, after the database was destroyed first.
    if (d->base)
        d->base->impl()->oter(d.get());
}

void Transaction::setParams(const QStringList& parametres) { d->parametres = parametres; }
QStringList Transaction::params() const { return d->parametres; }

void Transaction::start()
{
    if (d->tra)
        return;
    if (!d->base)
        throw DbError(QStringLiteral("La transaction n'a plus de base de données."));
    Database::Impl& b = *d->base->impl();
    b.exigerOuverte();
    Client::Impl& c = *b.client;
    static const QHash<QString, unsigned char> tags = {
        {QStringLiteral("write"), isc_tpb_write},
        {QStringLiteral("read"), isc_tpb_read},
        {QStringLiteral("wait"), isc_tpb_wait},
        {QStringLiteral("nowait"), isc_tpb_nowait},
        {QStringLiteral("rec_version"), isc_tpb_rec_version},
        {QStringLiteral("no_rec_version"), isc_tpb_no_rec_version},
        {QStringLiteral("read_committed"), isc_tpb_read_committed},
        {QStringLiteral("concurrency"), isc_tpb_concurrency},
        {QStringLiteral("consistency"), isc_tpb_consistency},
    };
    Bloc tpb(c, IXpbBuilder::TPB);
    for (const QString& p : d->parametres) {
        // Names are trimmed and lower-cased first: " Read_Committed " matches "read_committed".
        // The error text still shows the name as it was given.
        const QString nom = p.trimmed().toLower();
        // "lock_timeout=N": a wait for a row held by another transaction fails after N seconds.
        if (nom.startsWith(QLatin1String("lock_timeout="))) {
            bool ok = false;
            // 13 is the length of "lock_timeout=": "lock_timeout=5" gives 5, while
            // "lock_timeout=0" or "lock_timeout=x" raises.
            const int secondes = nom.mid(13).toInt(&ok);
            if (!ok || secondes < 1)
                throw DbError(QStringLiteral("Paramètre de transaction non pris en charge : %1").arg(p));
            tpb.entier(isc_tpb_lock_timeout, secondes);
            continue;
        }
        const auto it = tags.constFind(nom);
        if (it == tags.constEnd())
            throw DbError(QStringLiteral("Paramètre de transaction non pris en charge : %1").arg(p));
        tpb.tag(it.value());
    }
    Appel appel(c);
    d->tra.reset(appel([&](ThrowStatusWrapper* s) { return b.att->startTransaction(s, tpb.longueur(), tpb.octets()); }));
}

void Transaction::commit() { d->terminer(true); }
void Transaction::rollback() { d->terminer(false); }
bool Transaction::isActive() const { return bool(d->tra); }

void Transaction::executeImmediate(const QString& sql)
{
    if (!d->tra)
        throw DbError(QStringLiteral("La transaction n'est pas active."));
    Database::Impl& b = *d->base->impl();
    const QByteArray texte = octets(sql);
    Appel appel(*b.client);
    Owned<IStatement> st(appel([&](ThrowStatusWrapper* s) {
        // A length of 0 reads the text up to its terminating zero, which QByteArray provides. 3 is
        // the SQL dialect. The prefetched flags let getFlags answer right after prepare.
        return b.att->prepare(s, d->tra.get(), 0, texte.constData(), 3, IStatement::PREPARE_PREFETCH_FLAGS);
    }));
    // A statement with a cursor is drained, because execute without a cursor has no way to fetch
    // its rows.
    if (appel([&](ThrowStatusWrapper* s) { return st->getFlags(s); }) & IStatement::FLAG_HAS_CURSOR)
        lireJusquAuBout(appel, st.get(), d->tra.get());
    else
        appel([&](ThrowStatusWrapper* s) { st->execute(s, d->tra.get(), nullptr, nullptr, nullptr, nullptr); });
    st.finish(appel, [](ThrowStatusWrapper* s, IStatement* x) { x->free(s); });
}

} // namespace fb
