#include "db/Database.h"
#include "db/DatabaseInterne.h"

using namespace Firebird;

namespace fb {

namespace {

// Firebird 4.0's item (consts_pub.h), unknown to the 3.0 headers we build against.
constexpr unsigned char kDpbSetBind = 93;

void remplirDpb(const Client::Impl& c, Bloc& dpb, const QStringList& parametres, bool local)
{
    dpb.entier(isc_dpb_sql_dialect, 3);
    for (const QString& p : parametres) {
        const qsizetype egal = p.indexOf(QLatin1Char('='));
        const QString nom = p.left(egal).trimmed().toLower();
        const QByteArray valeur = octets(egal < 0 ? QString() : p.mid(egal + 1));
        if (nom == QLatin1String("user_name"))
            dpb.texte(isc_dpb_user_name, valeur);
        else if (nom == QLatin1String("password"))
            dpb.texte(isc_dpb_password, valeur);
        else if (nom == QLatin1String("lc_ctype"))
            dpb.texte(isc_dpb_lc_ctype, valeur);
        else
            throw DbError(QStringLiteral("Paramètre de connexion non pris en charge : %1").arg(nom));
    }
    // A Firebird 4 or 5 server describes zoned times, DECFLOAT and INT128 (NUMERIC and DECIMAL
    // above 18 digits among them) with types that a 3.0 library cannot describe ("Data type
    // unknown"). The session binds them to text both ways, parameters included: exact, the
    // zone kept as the server names it (LEGACY would drop the zone and round the numbers), and
    // the same text whichever library reads it. A 3.0 server ignores the item.
    dpb.texte(kDpbSetBind, QByteArrayLiteral("time zone to varchar;decfloat to varchar;int128 to varchar"));
    // Each form goes to its one provider, so that a failure shows that provider's own cause:
    // otherwise an embedded failure shows as the loopback provider's misleading "Unable to
    // complete network request to host localhost".
    if (const QByteArray config = configurationFournisseur(c, local); !config.isEmpty())
        dpb.texte(isc_dpb_config, config);
}

} // namespace

Database::Database() : d(std::make_unique<Impl>()) {}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // A destructor: the attachment was released even though its detach failed.
    }
    for (Dependant* dep : std::vector<Dependant*>(d->dependants))
        dep->baseDetruite();
}

QString Database::databaseName() const
{
    return d->connexion;
}

void Database::setDatabaseName(const QString& connexion) { d->connexion = connexion; }

void Database::setLibraryName(const QString& bibliotheque)
{
    if (bibliotheque != d->bibliotheque && !d->att)
        d->client = nullptr;
    d->bibliotheque = bibliotheque;
}

void Database::setParams(const QStringList& parametres) { d->parametres = parametres; }

void Database::open()
{
    if (d->att)
        return;
    Client::Impl& c = d->exigerClient();
    Bloc dpb(c, IXpbBuilder::DPB);
    remplirDpb(c, dpb, d->parametres, estCheminLocal(d->connexion));
    const QByteArray chaine = octets(d->connexion);
    GardeSignaux signaux;
    Appel appel(c);
    d->att.reset(appel([&](ThrowStatusWrapper* s) {
        return c.dispatcher->attachDatabase(s, chaine.constData(), dpb.longueur(), dpb.octets());
    }));
}

void Database::close()
{
    if (!d->att)
        return;
    for (Dependant* dep : std::vector<Dependant*>(d->dependants))
        dep->avantDetachement();
    Appel appel(*d->client);
    d->att.finish(appel, [](ThrowStatusWrapper* s, IAttachment* att) { att->detach(s); });
}

bool Database::isOpen() const { return bool(d->att); }

void Database::interrompreOperation()
{
    if (IAttachment* att = d->att.get())
        sansErreur(*d->client, [&](ThrowStatusWrapper* s) { att->cancelOperation(s, fb_cancel_raise); });
}

void Database::oublierInterruption()
{
    // Disabling drops the pending request; enabling clears both flags again.
    if (IAttachment* att = d->att.get()) {
        sansErreur(*d->client, [&](ThrowStatusWrapper* s) { att->cancelOperation(s, fb_cancel_disable); });
        sansErreur(*d->client, [&](ThrowStatusWrapper* s) { att->cancelOperation(s, fb_cancel_enable); });
    }
}

void Database::creer(const QString& bibliotheque, const QString& connexion, const QStringList& parametres,
                     int taillePage)
{
    Client::Impl& c = *Client::charger(bibliotheque).impl();
    Bloc dpb(c, IXpbBuilder::DPB);
    remplirDpb(c, dpb, parametres, estCheminLocal(connexion));
    dpb.entier(isc_dpb_page_size, taillePage);
    dpb.texte(isc_dpb_set_db_charset, QByteArrayLiteral("ISO8859_1"));
    const QByteArray chaine = octets(connexion);
    GardeSignaux signaux;
    Appel appel(c);
    Owned<IAttachment> att(appel([&](ThrowStatusWrapper* s) {
        return c.dispatcher->createDatabase(s, chaine.constData(), dpb.longueur(), dpb.octets());
    }));
    att.finish(appel, [](ThrowStatusWrapper* s, IAttachment* a) { a->detach(s); });
}

} // namespace fb
