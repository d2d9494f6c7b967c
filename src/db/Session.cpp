#include "db/Session.h"

#include "config/Journal.h"
#include "db/AttenteVerrou.h"

Session::Session(QObject* parent) : QObject(parent)
{
    trZelto.setParams({QStringLiteral("write"), QStringLiteral("wait"), QStringLiteral("rec_version"),
                       QStringLiteral("read_committed")});
}

Session::~Session() = default;

void Session::validerEtape()
{
    pFIBScripter1.valider(trZelto);
}

void Session::executerAttendant(const std::function<void()>& instruction)
{
    if (pFIBScripter1.attente)
        pFIBScripter1.attente->executer(instruction);
    else
        instruction();
}

GardeSession::~GardeSession()
{
    try {
        m_session.qryLocale.release();
        if (m_fin == Fin::RetourArriere && m_session.trZelto.isActive())
            m_session.trZelto.rollback();
    } catch (const DbError& e) {
        EcrireLog(QStringLiteral("Nettoyage de la session impossible : ") + e.texte(), 10);
    }
}

void GardeSession::commit()
{
    m_session.trZelto.commit();
    m_fin = Fin::TransactionLaissee;
}
