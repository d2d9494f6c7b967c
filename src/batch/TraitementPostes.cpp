#include "batch/Traitement.h"

#include "batch/ControleurSelection.h"
#include "db/AttenteVerrou.h"
#include "db/OccupationCentre.h"
#include "db/Session.h"
#include "operator/OperatorInterface.h"

// The run among the other workstations of the club: one run per centre, and the waits for
// rows that another connection holds.

bool Traitement::reserverCentre(Resultat& r)
{
    auto occupation = std::make_unique<OccupationCentre>(m_session.dbZelto());
    std::optional<OccupationCentre::Autre> autre;
    try {
        autre = occupation->reserver(m_session.centre(), m_selection.multiCentre());
    } catch (const DbError& e) {
        // A request to stop cancels the claim's statement: the run ends as interrupted.
        if (interrompu())
            terminerInterrompu(r, false, false);
        else
            terminerSurErreur(r, e.texteCrLf(), false);
        return false;
    }
    if (autre) {
        r.issue = Issue::CentreOccupe;
        r.erreur = OccupationCentre::texteRefus(*autre, m_session.centre(), m_selection.multiCentre());
        m_operateur.erreur(r.erreur);
        return false;
    }
    m_occupation = std::move(occupation);
    return true;
}

void Traitement::attendreVerrous(bool pendantLeTraitement)
{
    fb::Transaction& tr = m_session.trZelto();
    if (pendantLeTraitement) {
        m_attente = std::make_unique<AttenteVerrou>([this](const QString& texte) { m_operateur.statut(texte); },
                                                    [this] { return interrompu(); });
        // Ended here rather than by the run's first commit, so that the run's own start carries
        // the time-out.
        if (tr.isActive())
            m_session.validerEtape();
        m_parametresTransaction = tr.params();
        // Takes effect at the next start of the transaction: the run starts it afresh.
        tr.setParams(m_parametresTransaction + QStringList{AttenteVerrou::parametreTransaction()});
        m_session.pFIBScripter1().attente = m_attente.get();
        return;
    }
    m_session.pFIBScripter1().attente = nullptr;
    tr.setParams(m_parametresTransaction);
    m_attente.reset();
}
