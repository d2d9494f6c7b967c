#include "firebird/Client.h"
#include "firebird/FirebirdInterne.h"

#include "systeme/Plateforme.h"
#include "systeme/Texte.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <memory>

using namespace Firebird;

namespace fb {

namespace {

// Loaded libraries by the path asked for; never unloaded, never destroyed (the engine's own
// threads may still run while static objects are torn down).
QHash<QString, Client*>& bibliotheques()
{
    static auto* table = new QHash<QString, Client*>;
    return *table;
}

struct Symboles
{
    void* handle = nullptr;
    QString erreur;

    bool ouvrir(const QString& chemin)
    {
        handle = ChargerBibliotheque(chemin, erreur);
        return handle != nullptr;
    }

    void* chercher(const char* nom) { return SymboleBibliotheque(handle, nom, erreur); }
};

// While set, a SIGINT or SIGTERM does not make the library shut its attachments down: the
// program ends its run itself (the library's handler, installed at the first attachment, would
// otherwise turn an interruption into a lost connection).
std::atomic<bool> g_signauxAuProgramme{false};

int confirmerArret(const int raison, const int, void*)
{
    return raison == fb_shutrsn_signal && g_signauxAuProgramme ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Status and errors (shared with the services manager through FirebirdInterne.h)

DbError versDbError(const Client::Impl& c, const IStatus* statut)
{
    const intptr_t* erreurs = statut->getErrors();
    QStringList lignes;
    const ISC_STATUS* p = erreurs;
    char tampon[2048];
    while (c.interpret(tampon, sizeof tampon, &p) > 0)
        lignes << (lignes.isEmpty() ? QString() : QStringLiteral("-")) + texte::depuisCp1252(QByteArray(tampon));
    char etat[6] = {};
    c.sqlstate(etat, erreurs);
    const int code = int(c.sqlcode(erreurs));
    if (lignes.isEmpty())
        lignes << QStringLiteral("Erreur inconnue du client Firebird");
    QList<qint64> codes;
    for (const ISC_STATUS* q = erreurs; q && *q != isc_arg_end;) {
        const ISC_STATUS genre = *q++;
        if (genre == isc_arg_gds)
            codes << qint64(*q);
        q += genre == isc_arg_cstring ? 2 : 1;
    }
    DbError e(lignes.join(QLatin1Char('\n')), code, QString::fromLatin1(etat, int(qstrnlen(etat, 5))));
    e.setCodes(codes);
    if (!e.attachementCoupe())
        return e;
    // Whatever statement met the ended attachment, the operator reads that first; the server's
    // words ("connection shutdown") follow.
    lignes.prepend(DbError::texteAttachementCoupe());
    DbError coupe(lignes.join(QLatin1Char('\n')), code, e.sqlState());
    coupe.setCodes(codes);
    return coupe;
}

QByteArray configurationFournisseur(const Client::Impl& c, bool local)
{
    if (!local)
        return QByteArrayLiteral("Providers=Remote");
    // Each library ships the engine of its own version: Firebird 3.0's is Engine12, 4.0's and
    // 5.0's Engine13. Naming another version's engine gives "unavailable database".
    switch (c.version >> 8) {
    case 3:
        return QByteArrayLiteral("Providers=Engine12");
    case 4:
    case 5:
        return QByteArrayLiteral("Providers=Engine13");
    default:
        return {};
    }
}

QByteArray octets(const QString& s)
{
    return texte::versCp1252(s);
}

// "C:\x", "/x", "x.fdb" or an alias: no host part, the embedded engine opens it.
bool estCheminLocal(const QString& connexion)
{
    if (connexion.contains(QLatin1String("://")))
        return false;
    const qsizetype deuxPoints = connexion.indexOf(QLatin1Char(':'));
    if (deuxPoints < 0)
        return true;
    if (deuxPoints == 1 && connexion.at(0).isLetter())
        return true;   // a drive letter
    return connexion.startsWith(QLatin1Char('/')) || connexion.startsWith(QLatin1Char('\\'));
}

Client& Client::charger(const QString& chemin)
{
    auto& table = bibliotheques();
    if (Client* deja = table.value(chemin))
        return *deja;

    PreparerDossierVerrous();
    Symboles symboles;
    if (!symboles.ouvrir(chemin))
        throw ErreurChargement(QStringLiteral("Impossible de charger la bibliothèque cliente \"%1\" : %2")
                                   .arg(QDir::toNativeSeparators(chemin), symboles.erreur));
    using Maitre = IMaster* (*)();
    auto point = reinterpret_cast<Maitre>(symboles.chercher("fb_get_master_interface"));
    auto impl = std::make_unique<Impl>();
    impl->sqlcode = reinterpret_cast<decltype(impl->sqlcode)>(symboles.chercher("isc_sqlcode"));
    impl->sqlstate = reinterpret_cast<decltype(impl->sqlstate)>(symboles.chercher("fb_sqlstate"));
    impl->interpret = reinterpret_cast<decltype(impl->interpret)>(symboles.chercher("fb_interpret"));
    if (!point || !impl->sqlcode || !impl->sqlstate || !impl->interpret)
        throw DbError(QStringLiteral("La bibliothèque \"%1\" n'est pas une bibliothèque cliente Firebird 3 ou "
                                     "plus récente (point d'entrée manquant : %2).")
                          .arg(chemin, symboles.erreur));
    impl->master = point();
    if (!impl->master)
        throw DbError(QStringLiteral("La bibliothèque \"%1\" n'a fourni aucune interface maîtresse.").arg(chemin));
    impl->util = impl->master->getUtilInterface();
    impl->dispatcher = impl->master->getDispatcher();
    impl->version = impl->util->getClientVersion();
    if (auto rappel = reinterpret_cast<decltype(&fb_shutdown_callback)>(symboles.chercher("fb_shutdown_callback"))) {
        ISC_STATUS_ARRAY statut{};
        rappel(statut, confirmerArret, fb_shut_confirmation, nullptr);
    }
    auto* client = new Client(impl.release());   // kept for the life of the process
    table.insert(chemin, client);
    return *client;
}

void Client::arreter()
{
    for (Client* c : std::as_const(bibliotheques())) {
        Impl* i = c->d;
        if (i->arrete)
            continue;
        i->arrete = true;
        sansErreur(*i, [&](ThrowStatusWrapper* s) { i->dispatcher->shutdown(s, 0, fb_shutrsn_app_stopped); });
    }
}

void Client::laisserSignauxAuProgramme(bool oui)
{
    g_signauxAuProgramme = oui;
}

QString Client::nomBibliothequePlateforme()
{
    return NomBibliothequeClient();
}

} // namespace fb
