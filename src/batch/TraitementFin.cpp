#include "batch/Traitement.h"

#include "batch/ControleurSelection.h"
#include "batch/CompteRendu.h"
#include "batch/Operations.h"
#include "db/OccupationCentre.h"
#include "db/Session.h"
#include "operator/OperatorInterface.h"

#include <QDir>
#include <algorithm>

// The endings of a run that did not complete: an interruption, an unexpected error.

void Traitement::terminerInterrompu(Resultat& r, bool commence, bool lignesValides)
{
    // The operation in progress leaves nothing; the finished ones stay committed.
    oublierInterruption();
    interrompreEnCours();
    if (r.simulation)
        m_nettoye = true;   // the rollback took the work table's rows with it
    QString probleme;
    if (commence && !m_nettoye) {
        try {
            nettoyer();
        } catch (const DbError& e) {
            interrompreEnCours();
            probleme = texteNettoyageImpossible(e.texteCrLf()) + QStringLiteral("Vérifiez la connexion au serveur et la base.");
        }
    }
    if (lignesValides)
        r.lignesErreur = m_session.mTemp();
    if (!r.lignesErreur.isEmpty() && !r.simulation) {
        try {
            r.compteRendu = compte_rendu::ecrire(m_dossierCompteRendu, m_horloge(), r.lignesErreur);
        } catch (const ErreurCompteRendu& e) {
            probleme += texteCompteRenduImpossible(e.chemin(), e.texte());
        }
    }

    r.issue = Issue::Interrompu;
    // Only the clients of finished operations were treated.
    r.NbClients = r.operations.isEmpty() ? 0 : m_selection.NbClients;
    r.NbErreurs = m_session.NbErreurs();
    r.interruption = texteInterruption(qint32(r.operations.size()), r.nombreOperations);
    r.resume = texteResume(r.NbClients, r.NbErreurs);
    r.erreur = probleme;
    m_occupation.reset();   // before the boxes, which may stay open
    Q_EMIT traiterActifChange(true);
    m_operateur.statut(QStringLiteral("Traitement interrompu."));
    if (!probleme.isEmpty())
        m_operateur.erreur(probleme);
    m_operateur.resume(r.interruption + QStringLiteral("\n\r") + texteBoite(r), r.lignesComptes());
}

// The same job run again would apply the committed operations a second time: they are named,
// with the way back and what is left to do.
QString Traitement::texteOperationsEnregistrees(const Resultat& r)
{
    QStringList faites;
    QStringList restantes;
    for (const Operation& op : Operations()) {
        if (!r.cochees.contains(op.modele))
            continue;
        const bool faite = std::any_of(r.operations.cbegin(), r.operations.cend(),
                                       [&op](const OperationFaite& f) { return f.modele == op.modele; });
        (faite ? faites : restantes) << op.libelle;
    }
    QString texte = QStringLiteral("Enregistré avant l'erreur, et qui le reste : %1.\r\n").arg(faites.join(QStringLiteral(", ")));
    if (!restantes.isEmpty())
        texte += QStringLiteral("Non fait (rien n'en est enregistré) : %1.\r\n").arg(restantes.join(QStringLiteral(", ")));
    texte += QStringLiteral("Ne relancez pas ce traitement tel quel : ce qui est enregistré le serait une seconde fois. "
                            "Défaites-le d'abord (bouton « Défaire le dernier traitement », ou --annuler %1), puis "
                            "relancez-le ; ou relancez seulement ce qui n'a pas été fait.\r\n")
                 .arg(QDir::toNativeSeparators(r.journal));
    return texte;
}

void Traitement::terminerSurErreur(Resultat& r, const QString& cause, bool lignesValides, bool connexion)
{
    if (connexion)
        m_session.erreurInattendue();
    // What is not committed goes; what the finished operations committed stays.
    interrompreEnCours();
    QString message = QStringLiteral("Le traitement s'est arrêté sur une erreur inattendue :\r\n") + cause;
    if (!message.endsWith(QLatin1String("\r\n")))
        message += QLatin1String("\r\n");

    // A simulation's rollback has undone everything, the work table's rows included.
    if (r.simulation)
        m_nettoye = true;
    if (lignesValides && !m_nettoye) {
        try {
            nettoyer();
        } catch (const DbError& e) {
            interrompreEnCours();
            message += texteNettoyageImpossible(e.texteCrLf());
        }
    }
    if (lignesValides)
        r.lignesErreur = m_session.mTemp();
    if (r.simulation)
        message += QStringLiteral("La simulation est annulée : la base est restée telle qu'elle était.\r\n");
    else if (!r.operations.isEmpty())
        message += texteOperationsEnregistrees(r);
    if (!r.lignesErreur.isEmpty() && r.compteRendu.isEmpty() && !r.simulation) {
        try {
            r.compteRendu = compte_rendu::ecrire(m_dossierCompteRendu, m_horloge(), r.lignesErreur);
        } catch (const ErreurCompteRendu&) {
            // The lines then go into the message itself, below.
        }
    }
    if (!r.compteRendu.isEmpty())
        message += QStringLiteral("Les instructions en erreur sont dans le journal %1.\r\n")
                       .arg(QDir::toNativeSeparators(r.compteRendu));
    else if (!r.lignesErreur.isEmpty())
        message += QStringLiteral("Instructions en erreur :\r\n") + r.lignesErreur.join(QLatin1String("\r\n"))
            + QLatin1String("\r\n");
    // A full disk or a folder that cannot be written is no connection problem. Run again
    // whole only when nothing was committed.
    const QString relancer = r.operations.isEmpty() || r.simulation ? QStringLiteral(", puis relancez le traitement.")
                                                                    : QStringLiteral(".");
    message += (connexion ? QStringLiteral("Vérifiez la connexion au serveur et la base")
                          : QStringLiteral("Corrigez la cause indiquée ci-dessus"))
        + relancer;

    r.issue = Issue::ErreurInattendue;
    r.NbClients = m_selection.NbClients;
    r.NbErreurs = m_session.NbErreurs();
    r.erreur = message;
    m_occupation.reset();   // before the box, which may stay open
    Q_EMIT traiterActifChange(true);
    m_operateur.statut(QStringLiteral("Traitement arrêté sur une erreur."));
    m_operateur.erreur(message);
}

