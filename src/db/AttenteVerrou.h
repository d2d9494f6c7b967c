#pragma once
// A statement of a run that waits for a row another transaction holds. Firebird 3 shows lock
// waits nowhere (no monitoring view), so the run's transaction carries a lock time-out: the
// wait fails after kDelaiSecondes, the statement's own savepoint has undone it whole, and it is
// said and run again until it gets its rows or the run is interrupted. Only such a failure is
// called a wait: a statement that is merely long never fails this way.
#include "firebird/DbError.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

class AttenteVerrou
{
public:
    // Seconds a statement waits before its wait is said (and the statement run again).
    static constexpr int kDelaiSecondes = 2;
    // The TPB entry that gives a transaction that time-out.
    static QString parametreTransaction();

    // `annonce` receives the waiting text; `abandon` says the run is being interrupted, when a
    // failed wait is no longer run again.
    AttenteVerrou(std::function<void(const QString&)> annonce, std::function<bool()> abandon);

    // A row held by another transaction: the lock time-out ran out, or the holder committed
    // while the statement waited (an update conflict, which a READ COMMITTED transaction meets
    // only after a wait). Both leave the statement undone and the transaction usable.
    static bool estAttente(const DbError& e);

    // After a failed attempt that lasted `dureeMs`: true when it was a wait that is to be run
    // again (said when due).
    bool reprendre(const DbError& e, qint64 dureeMs);
    // The statement got its rows: the next wait is a new one.
    void obtenu();

    // Runs `instruction` until it passes the rows' locks; other failures go on to the caller.
    template <class F>
    void executer(F&& instruction)
    {
        for (;;) {
            const qint64 debut = m_horloge.elapsed();
            if (avantEssai)
                avantEssai();
            try {
                instruction();
                obtenu();
                return;
            } catch (const DbError& e) {
                if (!reprendre(e, m_horloge.elapsed() - debut))
                    throw;
            }
            if (apresEchec)
                apresEchec();
        }
    }

    // For a caller that leaves the work of a failed attempt (undone by its savepoint, still
    // counted by the server) out of its counts: called before each attempt, and after each one
    // that failed on a lock and is run again.
    std::function<void()> avantEssai;
    std::function<void()> apresEchec;

    // "En attente d'un enregistrement verrouillé par un autre utilisateur... (depuis 12 s)"
    static QString texte(qint64 secondes);

private:
    std::function<void(const QString&)> m_annonce;
    std::function<bool()> m_abandon;
    QElapsedTimer m_horloge;
    qint64 m_debutAttente = -1;    // on m_horloge, when the first failed attempt began to wait
    qint64 m_derniereAnnonce = -1; // seconds of waiting at the last text
};
