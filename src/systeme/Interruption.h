#pragma once
// The stop of one piece of work (a run, an undo, a backup), asked from any thread: the window's
// "Annuler", a signal, a console event. A request is kept from the moment it comes until the
// work it is for has ended, so that one made before the work starts, or between two of its
// statements, stops it as surely as one made during a statement. While the work is armed, the
// request also cancels the statement in progress through the function the work gives (the
// client library's cancellation); a cancellation that finds no statement running is lost by
// the engine, so it is sent again every 100 ms until the work has seen the request. After the
// work has ended, requests are ignored until the next one opens: a late request never reaches
// the next work.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

class Interruption
{
public:
    // Open: a request counts for the next work; closed: ignored until ouvrir().
    explicit Interruption(bool ouverte = true) : m_ouverte(ouverte) {}
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // From any thread. `signal` (SIGINT, SIGTERM) is the one the exit code tells; the first
    // request counts, later ones add nothing. False when closed.
    bool demander(int signal);

    // Before a work starts: requests count from now on (one made while open is kept).
    void ouvrir();
    // The work has ended: the request is forgotten (its signal stays readable), later ones are
    // ignored. Disarms first.
    void fermer();

    // The work runs statements: from now on until desarmer(), a request (one already made
    // included) calls `annuler`, again every 100 ms until voir(). An empty function: the work
    // watches demandee() alone.
    void armer(std::function<void()> annuler);
    // No cancellation is in flight or sent after it returns (before a commit, at the end).
    void desarmer();
    // The work (or the command between its steps) has seen the request: no further cancellation.
    void voir();

    bool demandee() const;
    // The signal of the last request accepted, 0 when none (kept after fermer()).
    int signal() const;

    // For the signals: waits up to `delai` until the request is in hand (a work armed, the
    // request seen, or the object closed); false when nobody took it up.
    bool attendrePrise(std::chrono::milliseconds delai);

    // 128 + the signal's number, as a shell reports a process a signal ended (130 for SIGINT,
    // 143 for SIGTERM); 0, a stop asked without a signal, counts as SIGINT.
    static int codeSortie(int signal);

private:
    void envoyer();   // under m_verrou
    void arreterRelance(std::unique_lock<std::mutex>& verrou);

    mutable std::mutex m_verrou;
    std::condition_variable_any m_changement;   // its waits also end on the thread's stop
    bool m_ouverte;
    bool m_demandee = false;
    bool m_vue = false;
    bool m_armee = false;
    int m_signal = 0;
    std::function<void()> m_interrompre;
    std::jthread m_relance;   // the cancellation sent again while the work has not seen it
};
