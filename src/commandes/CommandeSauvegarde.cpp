#include "commandes/CommandeSauvegarde.h"
#include "commandes/CodesSortie.h"

#include "operator/OperatorInterface.h"
#include "config/ConfigPrg.h"
#include "config/FichierConfig.h"
#include "db/Connexion.h"
#include "firebird/Client.h"
#include "db/Sauvegarde.h"
#include "db/Session.h"
#include "commandes/SignauxLot.h"

#include <atomic>
#include <cstdio>

namespace {

void ligneErreur(const QString& texte)
{
    const QByteArray octets = texte.toUtf8() + '\n';
    std::fwrite(octets.constData(), 1, size_t(octets.size()), stderr);
    std::fflush(stderr);
}

int executer(const QString& fichier, bool surServeur, OperatorInterface& operateur, SignauxLot& signaux)
{
    DemarrerModule();

    Session session;
    if (!OuvrirConnexionAuDemarrage(session, operateur))
        return code_sortie::SansConnexion;
    if (signaux.signalRecu() != 0) {
        operateur.erreur(QStringLiteral("La sauvegarde a été interrompue avant de commencer : aucun fichier n'a été écrit."));
        return code_sortie::interruption(signaux.signalRecu());
    }
    // From here a signal stops the backup at its next piece, which then removes what it wrote.
    std::atomic_bool arret{false};
    signaux.confier([&arret] { arret = true; });
    const IssueSauvegarde issue =
        SauvegarderEtInformer(fichier, surServeur, operateur, ligneErreur, [&arret] { return arret.load(); });
    signaux.confier({});
    switch (issue) {
    case IssueSauvegarde::Faite: return code_sortie::Reussi;
    case IssueSauvegarde::Interrompue: return code_sortie::interruption(signaux.signalRecu());
    case IssueSauvegarde::Echouee: break;
    }
    return code_sortie::SauvegardeEchouee;
}

} // namespace

int ExecuterCommandeSauvegarde(const QString& fichier, bool surServeur, OperatorInterface& operateur)
{
    SignauxLot signaux;   // a backup cut short by a signal leaves no file behind
    signaux.setTexteFin(QByteArray());
    const int code = executer(fichier, surServeur, operateur, signaux);
    signaux.acquitter();
    // The services manager and the session are gone: the engine may shut down (the embedded
    // one crashes at exit otherwise).
    fb::Client::arreter();
    return code;
}
