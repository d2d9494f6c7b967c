#include "batch/Traitement.h"

#include "db/AttenteVerrou.h"
#include "db/OccupationCentre.h"
#include "db/Session.h"
#include "systeme/Interruption.h"

// The interruption: asked from any thread through the run's Interruption, which cancels the
// statement in progress until the run has seen it and is closed when the run ends, so that a
// late request never reaches the next one.

Traitement::~Traitement()
{
    m_interruption->fermer();
}

void Traitement::interrompre()
{
    m_interruption->demander(0);
}

void Traitement::demarrerInterruption()
{
    m_interruption->ouvrir();
    // The session's flag first: the statement the cancellation fails is then no error line.
    m_interruption->armer([this] {
        m_session.marquerInterruption();
        m_session.dbZelto().interrompreOperation();
    });
}

bool Traitement::interrompu() const
{
    return m_session.interruption();
}

void Traitement::oublierInterruption()
{
    m_interruption->voir();
    m_session.dbZelto().oublierInterruption();
}

void Traitement::finExecution()
{
    m_interruption->desarmer();
    if (m_session.effacerInterruption())
        m_session.dbZelto().oublierInterruption();
    m_interruption->fermer();
}
