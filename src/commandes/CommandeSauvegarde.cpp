#include "commandes/CommandeSauvegarde.h"
#include "commandes/CodesSortie.h"

#include "operator/OperatorInterface.h"
#include "config/ConfigPrg.h"
#include "config/FichierConfig.h"
#include "db/Connexion.h"
#include "firebird/Client.h"
#include "db/Sauvegarde.h"
#include "db/Session.h"
#include "systeme/Interruption.h"
#include "systeme/SignauxLot.h"

#include <QScopeGuard>
#include <cstdio>

namespace {

void ligneErreur(const QString& texte)
{
    const QByteArray octets = texte.toUtf8() + '\n';
    std::fwrite(octets.constData(), 1, size_t(octets.size()), stderr);
    std::fflush(stderr);
}

int executer(const QString& fichier, bool surServeur, OperatorInterface& operateur, Interruption& interruption)
{
    DemarrerModule();

    Session session;
    if (!OuvrirConnexionAuDemarrage(session, operateur))
        return code_sortie::SansConnexion;
    if (interruption.demandee()) {
        interruption.voir();
        operateur.erreur(QStringLiteral("La sauvegarde a été interrompue avant de commencer : aucun fichier n'a été écrit."));
        return code_sortie::interruption(interruption.signal());
    }
    // From here a signal stops the backup at its next piece, which then removes what it wrote.
    interruption.armer({});
    const IssueSauvegarde issue = SauvegarderEtInformer(fichier, surServeur, operateur, ligneErreur,
                                                        [&interruption] { return interruption.demandee(); });
    interruption.fermer();
    switch (issue) {
    case IssueSauvegarde::Faite: return code_sortie::Reussi;
    case IssueSauvegarde::Interrompue: return code_sortie::interruption(interruption.signal());
    case IssueSauvegarde::Echouee: break;
    }
    return code_sortie::SauvegardeEchouee;
}

} // namespace

int ExecuterCommandeSauvegarde(const QString& fichier, bool surServeur, OperatorInterface& operateur)
{
    Interruption interruption;
    SignauxLot signaux(interruption);   // a backup cut short by a signal leaves no file behind
    signaux.setTexteFin(QByteArray());
    fb::Client::laisserSignauxAuProgramme(true);
    const auto rendre = qScopeGuard([] { fb::Client::laisserSignauxAuProgramme(false); });
    const int code = executer(fichier, surServeur, operateur, interruption);
    interruption.fermer();
    // The services manager and the session are gone: the engine may shut down (the embedded
    // one crashes at exit otherwise).
    fb::Client::arreter();
    return code;
}
