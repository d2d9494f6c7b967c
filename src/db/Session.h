#pragma once
// The connection state of the process, shared by the window and the command line: the one
// connection, its one transaction, the general-purpose query, the centre number, and the
// script runner with the error handler of every script, its counter and its error lines
// (NbErreurs, mTemp: "--script" and the overlap procedure use them as the batch run does).
#include "firebird/Firebird.h"
#include "db/ScriptRunner.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <limits>

class OperatorInterface;

// A centre the tool can work for: 1000 or more (the work table's tags, centre × 10, are then
// 10000 or more), within a 32-bit integer.
inline bool CentreValide(qint64 centre)
{
    return centre >= 1000 && centre <= std::numeric_limits<qint32>::max();
}

class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    fb::Database dbZelto;
    fb::Transaction trZelto{dbZelto};
    fb::Query qryLocale{dbZelto, trZelto};

    qint32 centre = 0;          // the centre number; valid from 1000 once connected

    qint32 NbErreurs = 0;
    QStringList mTemp;

    // A run's interruption was asked for (set from any thread, with the cancellation of the
    // statement in progress): the statement it cancels is no error line, and no further
    // statement of the script runs.
    std::atomic_bool interruption{false};

    // An unexpected error was met (a run stopped on it, the overlap page could not read): the
    // attachment may be dead, so the next run or entry checks it first (RetablirConnexion).
    void erreurInattendue() { m_connexionAVerifier = true; }
    bool connexionAVerifier() const { return m_connexionAVerifier; }
    // The attachment answered, or was made again.
    void connexionVerifiee() { m_connexionAVerifier = false; }

    // The script runner on the one transaction; every failed statement goes through
    // pFIBScripter1ExecuteError, which counts it, logs it in mTemp and lets the script go on
    // unless the run is being interrupted.
    ScriptRunner pFIBScripter1{trZelto,
                               [this](ScriptRunner& Sender, int StatementNo, int Line, const QStringList& Statement,
                                      int SQLCode, const QString& Msg, bool& doRollBack, bool& Stop) {
                                   pFIBScripter1ExecuteError(Sender, StatementNo, Line, Statement, SQLCode, Msg,
                                                             doRollBack, Stop);
                               }};
    void pFIBScripter1ExecuteError(ScriptRunner& Sender, int StatementNo, int Line, const QStringList& Statement,
                                   int SQLCode, const QString& Msg, bool& doRollBack, bool& Stop);

    // The commit that ends a step of a batch run: a real commit, or in a simulation (the
    // runner's simulation flag) the start of the next segment of the one transaction.
    void validerEtape();
    // Runs a statement of the run's transaction, again while it waits for rows that another
    // transaction holds (pFIBScripter1.attente, during a run); other failures go on.
    void executerAttendant(const std::function<void()>& instruction);
    bool simulation() const { return pFIBScripter1.simulation; }

private:
    bool m_connexionAVerifier = false;
};

// The session's transaction and general-purpose query for one piece of work. When the scope
// ends, the query lets its statement go and, unless the work commits through this guard or
// leaves the transaction to its caller, the transaction is rolled back. A failure of that
// clean-up goes to the diagnostic log: the work's own result or error is what the caller tells.
class GardeSession
{
public:
    enum class Fin { RetourArriere, TransactionLaissee };
    explicit GardeSession(Session& session, Fin fin = Fin::RetourArriere) : m_session(session), m_fin(fin) {}
    ~GardeSession();
    GardeSession(const GardeSession&) = delete;
    GardeSession& operator=(const GardeSession&) = delete;

    fb::Query& requete() const { return m_session.qryLocale; }
    // Starts the transaction, unless it is active already: the work's first step.
    void demarrer();
    // Commits the transaction (when it is active): nothing is rolled back at the end.
    void commit();

private:
    Session& m_session;
    Fin m_fin;
};
