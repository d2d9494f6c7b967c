#include "db/Session.h"

#include "config/Log.h"
#include "db/AttenteVerrou.h"

Session::Session(QObject* parent) : QObject(parent)
{
    trZelto.setParams({QStringLiteral("write"), QStringLiteral("wait"), QStringLiteral("rec_version"),
                       QStringLiteral("read_committed")});
}

Session::~Session() = default;

void Session::pFIBScripter1ExecuteError(ScriptRunner& Sender, int StatementNo, int, const QStringList&, int,
                                        const QString& Msg, bool& doRollBack, bool& Stop)
{
    if (interruption) {
        // The run stops: the script goes no further and leaves nothing of its own. The
        // statement that the cancellation failed is not an error of the run.
        doRollBack = true;
        Stop = true;
        if (Sender.lastSQLState() == QLatin1String(kEtatSqlInterruption))
            return;
        ++NbErreurs;
        mTemp.append(LigneErreurScript(StatementNo, Msg));
        return;
    }
    ++NbErreurs;
    mTemp.append(LigneErreurScript(StatementNo, Msg));
    // Every statement of a script is tried: nothing is rolled back, the run goes on.
    doRollBack = false;
    Stop = false;
}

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
