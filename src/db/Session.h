#pragma once
// The connection state of the process, shared by the window and the command line: the one
// connection (dbZelto), its one transaction (trZelto), the general-purpose query (qryLocale),
// the centre number, and the script runner with the error handler of every script, its counter
// and its error lines (NbErreurs, mTemp: "--script" and the overlap procedure use them as the
// batch run does).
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

    // The connection and its one transaction, for the pieces that run statements of their own
    // on them (the overlap dataset, the captures, the exports, the checks). Starting, committing
    // and rolling back the transaction belongs to a GardeSession and to the run's steps.
    fb::Database& dbZelto() { return m_dbZelto; }
    fb::Transaction& trZelto() { return m_trZelto; }
    bool connectee() const { return m_dbZelto.isOpen(); }
    bool transactionActive() const { return m_trZelto.isActive(); }

    // The centre number: valid from 1000 once connected, 0 before; the connection sets it.
    qint32 centre() const { return m_centre; }
    void fixerCentre(qint32 centre) { m_centre = centre; }

    // The failed statements of the scripts since the last effacerErreurs(): their count and
    // their error lines, written by pFIBScripter1ExecuteError.
    qint32 NbErreurs() const { return m_NbErreurs; }
    const QStringList& mTemp() const { return m_mTemp; }
    void effacerErreurs();
    // While a selection loads, the scratch list holds the lines of its file; the run empties it
    // (effacerErreurs) before the first error line can come.
    void chargerLignes(QStringList lignes) { m_mTemp = std::move(lignes); }

    // A run's interruption was asked for (from any thread, with the cancellation of the
    // statement in progress): the statement it cancels is no error line, and no further
    // statement of the script runs.
    void marquerInterruption() { m_interruption = true; }
    bool interruption() const { return m_interruption; }
    // The request is seen: false when there was none.
    bool effacerInterruption() { return m_interruption.exchange(false); }

    // An unexpected error was met (a run stopped on it, the overlap page could not read): the
    // attachment may be dead, so the next run or entry checks it first (RetablirConnexion).
    void erreurInattendue() { m_connexionAVerifier = true; }
    bool connexionAVerifier() const { return m_connexionAVerifier; }
    // The attachment answered, or was made again.
    void connexionVerifiee() { m_connexionAVerifier = false; }

    // The script runner on the one transaction; every failed statement goes through
    // pFIBScripter1ExecuteError, which counts it, logs it in mTemp and lets the script go on
    // unless the run is being interrupted.
    ScriptRunner& pFIBScripter1() { return m_pFIBScripter1; }
    void pFIBScripter1ExecuteError(ScriptRunner& Sender, int StatementNo, int Line, const QStringList& Statement,
                                   int SQLCode, const QString& Msg, bool& doRollBack, bool& Stop);

    // The commit that ends a step of a batch run: a real commit, or in a simulation (the
    // runner's simulation flag) the start of the next segment of the one transaction.
    void validerEtape();
    // Runs a statement of the run's transaction, again while it waits for rows that another
    // transaction holds (pFIBScripter1's attente, during a run); other failures go on.
    void executerAttendant(const std::function<void()>& instruction);
    bool simulation() const { return m_pFIBScripter1.simulation; }

private:
    friend class GardeSession;   // the general-purpose query is for work under a guard

    fb::Database m_dbZelto;
    fb::Transaction m_trZelto{m_dbZelto};
    fb::Query m_qryLocale{m_dbZelto, m_trZelto};
    qint32 m_centre = 0;
    qint32 m_NbErreurs = 0;
    QStringList m_mTemp;
    std::atomic_bool m_interruption{false};
    bool m_connexionAVerifier = false;
    ScriptRunner m_pFIBScripter1{m_trZelto,
                                 [this](ScriptRunner& Sender, int StatementNo, int Line, const QStringList& Statement,
                                        int SQLCode, const QString& Msg, bool& doRollBack, bool& Stop) {
                                     pFIBScripter1ExecuteError(Sender, StatementNo, Line, Statement, SQLCode, Msg,
                                                               doRollBack, Stop);
                                 }};
};

// The session's transaction and general-purpose query for one piece of work. When the scope
// ends, the query lets its statement go and the transaction ends as `fin` says: rolled back
// (unless the work committed through this guard), left to the caller, or committed (a work
// that only read, rolled back when the commit is refused). A failure of that clean-up goes to
// the diagnostic log: the work's own result or error is what the caller tells.
class GardeSession
{
public:
    enum class Fin { RetourArriere, TransactionLaissee, Validation };
    explicit GardeSession(Session& session, Fin fin = Fin::RetourArriere) : m_session(session), m_fin(fin) {}
    ~GardeSession();
    GardeSession(const GardeSession&) = delete;
    GardeSession& operator=(const GardeSession&) = delete;

    fb::Query& requete() const { return m_session.m_qryLocale; }
    // Starts the transaction, unless it is active already: the work's first step.
    void demarrer();
    // Commits the transaction (when it is active): nothing is rolled back at the end.
    void commit();
    // Rolls the transaction back now (a simulation's end).
    void retourArriere();

private:
    Session& m_session;
    Fin m_fin;
};
