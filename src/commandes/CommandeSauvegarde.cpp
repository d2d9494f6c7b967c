#include "commandes/CommandeSauvegarde.h"
#include "commandes/CodesSortie.h"

#include "operator/OperatorInterface.h"
#include "config/ConfigPrg.h"
#include "config/FichierConfig.h"
#include "db/Connexion.h"
#include "db/Client.h"
#include "db/Sauvegarde.h"
#include "db/Session.h"

#include <cstdio>

namespace {

void ligneErreur(const QString& texte)
{
    const QByteArray octets = texte.toUtf8() + '\n';
    std::fwrite(octets.constData(), 1, size_t(octets.size()), stderr);
    std::fflush(stderr);
}

int executer(const QString& fichier, OperatorInterface& operateur)
{
    DemarrerModule();

    Session session;
    if (!OuvrirConnexionAuDemarrage(session, operateur))
        return code_sortie::SansConnexion;
    return SauvegarderEtInformer(fichier, operateur, ligneErreur) ? code_sortie::Reussi : code_sortie::SauvegardeEchouee;
}

} // namespace

int ExecuterCommandeSauvegarde(const QString& fichier, OperatorInterface& operateur)
{
    const int code = executer(fichier, operateur);
    // The services manager and the session are gone: the engine may shut down (the embedded
    // one crashes at exit otherwise).
    fb::Client::arreter();
    return code;
}
