/*
 * Keeps the request under one mutex shared by every method and by the resending thread.
 * m_changement wakes that thread and attendrePrise whenever the armed, seen or open state changes.
 * demander and armer both call envoyer, so whichever comes second sends the first cancellation.
 * arreterRelance stops the resender before any disarming completes.
 */
#include "systeme/Interruption.h"

#include <csignal>

Interruption::~Interruption()
{
    desarmer();
}

bool Interruption::demander(int signal)
{
    const std::lock_guard<std::mutex> verrou(m_verrou);
    if (!m_ouverte)
        return false;
    // A second request keeps the first signal and sends nothing, yet still reports true.
    if (m_demandee)
        return true;
    m_demandee = true;
    m_signal = signal;
    envoyer();
    m_changement.notify_all();
    return true;
}

void Interruption::ouvrir()
{
    const std::lock_guard<std::mutex> verrou(m_verrou);
    if (m_ouverte)
        return;
    m_ouverte = true;
    m_demandee = false;
    m_vue = false;
    m_signal = 0;
}

void Interruption::fermer()
{
    desarmer();
    const std::lock_guard<std::mutex> verrou(m_verrou);
    m_ouverte = false;
    m_demandee = false;
    m_vue = false;
    m_changement.notify_all();
}

void Interruption::armer(std::function<void()> annuler)
{
    std::unique_lock<std::mutex> verrou(m_verrou);
    arreterRelance(verrou);
    m_armee = true;
    m_interrompre = std::move(annuler);
    envoyer();
    m_changement.notify_all();
}

void Interruption::desarmer()
{
    std::unique_lock<std::mutex> verrou(m_verrou);
    arreterRelance(verrou);
    m_interrompre = nullptr;
}

void Interruption::voir()
{
    // Taken once the request is seen, the lock waits for a cancellation being sent; after it
    // no other one is.
    const std::lock_guard<std::mutex> verrou(m_verrou);
    m_vue = true;
    m_changement.notify_all();
}

bool Interruption::demandee() const
{
    const std::lock_guard<std::mutex> verrou(m_verrou);
    return m_demandee;
}

int Interruption::signal() const
{
    const std::lock_guard<std::mutex> verrou(m_verrou);
    return m_signal;
}

bool Interruption::attendrePrise(std::chrono::milliseconds delai)
{
    std::unique_lock<std::mutex> verrou(m_verrou);
    return m_changement.wait_for(verrou, delai, [this] { return m_armee || m_vue || !m_ouverte; });
}

int Interruption::codeSortie(int signal)
{
    // A signal of 0 counts as SIGINT, so codeSortie(0) equals codeSortie(SIGINT).
    return 128 + (signal ? signal : SIGINT);
}

void Interruption::envoyer()
{
    if (!m_demandee || m_vue || !m_armee || !m_interrompre)
        return;
    // Runs under m_verrou, so `annuler` must not call back into this object.
    m_interrompre();
    if (m_relance.joinable())
        return;
    m_relance = std::jthread([this](std::stop_token arret) {
        std::unique_lock<std::mutex> verrou(m_verrou);
        // The wait ends early on voir(), on disarming or on the thread's stop. Otherwise the
        // cancellation is sent again every 100 ms, under the lock.
        while (!m_changement.wait_for(verrou, arret, std::chrono::milliseconds(100), [this] { return m_vue || !m_armee; })
               && !arret.stop_requested())
            m_interrompre();
    });
}

void Interruption::arreterRelance(std::unique_lock<std::mutex>& verrou)
{
    m_armee = false;
    m_changement.notify_all();
    if (!m_relance.joinable())
        return;
    // Stopped and waited for out of the lock, which the thread takes to see its stop.
    std::jthread relance = std::move(m_relance);
    verrou.unlock();
    // Assigning an empty jthread asks the old one to stop, then joins it.
    relance = std::jthread();
    verrou.lock();
}
