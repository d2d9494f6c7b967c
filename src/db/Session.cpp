#include "db/Session.h"

#include "config/Log.h"
#include "db/AttenteVerrou.h"

Session::Session(QObject* parent) : QObject(parent)
{
    m_trZelto.setParams({QStringLiteral("write"), QStringLiteral("wait"), QStringLiteral("rec_version"),
                       QStringLiteral("read_committed")});
}

Session::~Session() = default;

void Session::pFIBScripter1ExecuteError(ScriptRunner& Sender, int StatementNo, int, const QStringList&, int,
                                        const QString& Msg, bool& doRollBack, bool& Stop)
{
    if (m_interruption) {
        // The run stops: the script goes no further and leaves nothing of its own. The
        // statement that the cancellation failed is not an error of the run.
        doRollBack = true;
        Stop = true;
        if (Sender.lastSQLState() == QLatin1String(kEtatSqlInterruption))
            return;
        ++m_NbErreurs;
        m_mTemp.append(LigneErreurScript(StatementNo, Msg));
        return;
    }
    ++m_NbErreurs;
    m_mTemp.append(LigneErreurScript(StatementNo, Msg));
    // Every statement of a script is tried: nothing is rolled back, the run goes on.
    doRollBack = false;
    Stop = false;
}

void Session::effacerErreurs()
{
    m_NbErreurs = 0;
    m_mTemp.clear();
}

void Session::validerEtape()
{
    m_pFIBScripter1.valider(m_trZelto);
}

void Session::executerAttendant(const std::function<void()>& instruction)
{
    if (m_pFIBScripter1.attente)
        m_pFIBScripter1.attente->executer(instruction);
    else
        instruction();
}

GardeSession::~GardeSession()
{
    fb::Transaction& tr = m_session.m_trZelto;
    try {
        m_session.m_qryLocale.release();
        if (m_fin == Fin::Validation && tr.isActive()) {
            try {
                tr.commit();
            } catch (const DbError&) {
                tr.rollback();   // a commit refused (a lost connection) ends as a rollback
            }
        }
        if (m_fin == Fin::RetourArriere && tr.isActive())
            tr.rollback();
    } catch (const DbError& e) {
        EcrireLog(QStringLiteral("Nettoyage de la session impossible : ") + e.texte(), 10);
    }
}

void GardeSession::demarrer()
{
    m_session.m_trZelto.start();
}

void GardeSession::retourArriere()
{
    m_session.m_trZelto.rollback();
}

void GardeSession::commit()
{
    m_session.m_trZelto.commit();
    m_fin = Fin::TransactionLaissee;
}
