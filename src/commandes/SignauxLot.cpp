/*
 * Turns SIGINT and SIGTERM during a batch run into an interruption. On POSIX the handler only
 * records the first signal and writes one byte to a pipe. A watcher thread reads that byte and
 * then calls the entrusted stop function, or waits two seconds for acquitter and otherwise ends
 * the process with the end line. On Windows the console callback does the same work on the
 * system's own thread. confier, setTexteFin and acquitter share their state with the watcher under
 * m_verrou.
 */
#include "commandes/SignauxLot.h"

#include "commandes/CodesSortie.h"
#include "firebird/Client.h"

#include <QtGlobal>
#include <csignal>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The first signal's number, written by the handler and read by signalRecu; 0 while none came.
volatile sig_atomic_t g_recu = 0;
// The handler writes to [1] and the watcher reads [0]; both are -1 while no pipe exists.
int g_tube[2] = {-1, -1};
struct sigaction g_avantInt {};
struct sigaction g_avantTerm {};

// Byte values on the pipe: kReveil means a signal came, kFin tells the watcher to return.
constexpr char kReveil = 1;
constexpr char kFin = 0;

extern "C" void surSignal(int numero)
{
    // The first signal has already been recorded, so the default disposition is restored and the
    // signal raised again, which ends the process with that signal.
    if (g_recu != 0) {
        // The second one: no waiting for the run, the process ends by this signal.
        struct sigaction defaut {};
        defaut.sa_handler = SIG_DFL;
        sigemptyset(&defaut.sa_mask);
        ::sigaction(numero, &defaut, nullptr);
        ::raise(numero);
        return;
    }
    g_recu = numero;
    // write() may change errno, and the code that the signal interrupted may still rely on it.
    const int erreur = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_tube[1], &kReveil, 1);
    errno = erreur;
}

} // namespace

SignauxLot::SignauxLot()
{
    g_recu = 0;
    fb::Client::laisserSignauxAuProgramme(true);
    if (::pipe2(g_tube, O_CLOEXEC) != 0)
        return;   // no interruption: the signals keep their effect
    // The thread is started before the handlers are installed, so a signal's byte always has a
    // reader.
    m_veilleur = std::thread([this] { veiller(); });
    struct sigaction action {};
    action.sa_handler = surSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes a system call that the handler interrupted resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &g_avantInt);
    ::sigaction(SIGTERM, &action, &g_avantTerm);
}

void SignauxLot::veiller()
{
    for (;;) {
        char c = kFin;
        const ssize_t n = ::read(g_tube[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error other than EINTR, end of file, or a kFin byte all end the watcher.
        if (n != 1 || c == kFin)
            return;
        std::unique_lock<std::mutex> verrou(m_verrou);
        // The run is entrusted: it is asked to stop, and the stop function runs with m_verrou
        // held.
        if (m_interrompre) {
            m_interrompre();
            continue;
        }
        // Nothing changed yet: the command ends at its next step, unless that step never comes.
        if (m_reveil.wait_for(verrou, std::chrono::seconds(2), [this] { return m_acquitte || m_fin || m_interrompre; }))
            continue;
        // No acknowledgement came within two seconds. Only write() and _Exit are used from here
        // on, so nothing waits on a lock or a buffer. Example: SIGTERM (15) exits with 128 + 15 =
        // 143.
        const int numero = g_recu;
        static const char kRaison[] = "Interrompu pendant une lecture ou la connexion au serveur : rien n'a été modifié.\n";
        [[maybe_unused]] const ssize_t ecrit = ::write(STDOUT_FILENO, m_texteFin.constData(), size_t(m_texteFin.size()));
        [[maybe_unused]] const ssize_t dit = ::write(STDERR_FILENO, kRaison, sizeof kRaison - 1);
        std::_Exit(code_sortie::interruption(numero));
    }
}

SignauxLot::~SignauxLot()
{
    // The dispositions are restored before the watcher is stopped, so no new signal writes to a
    // pipe that is about to close.
    fb::Client::laisserSignauxAuProgramme(false);
    if (!m_veilleur.joinable())
        return;
    ::sigaction(SIGINT, &g_avantInt, nullptr);
    ::sigaction(SIGTERM, &g_avantTerm, nullptr);
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        // m_fin ends a two-second wait that is in progress, and the empty function stops any later
        // stop call.
        m_fin = true;
        m_interrompre = nullptr;
    }
    m_reveil.notify_all();
    // The kFin byte wakes the blocked read so that join() can return.
    [[maybe_unused]] const ssize_t n = ::write(g_tube[1], &kFin, 1);
    m_veilleur.join();
    ::close(g_tube[0]);
    ::close(g_tube[1]);
    g_tube[0] = g_tube[1] = -1;
}

int SignauxLot::signalRecu() const
{
    return g_recu;
}

void IgnorerTubesFermes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

#else
#include "systeme/Console.h"

#include <cstdio>
#include <cstdlib>

namespace {
// The live object; the console callback reaches it only while it is set.
SignauxLot* g_actif = nullptr;
}

// Ctrl+C is SIGINT's interruption, Ctrl+Break and the console's close SIGTERM's. The system
// calls the handler on a thread of its own, which stands for the Linux version's thread.
SignauxLot::SignauxLot()
{
    fb::Client::laisserSignauxAuProgramme(true);
    g_actif = this;
    GuetterConsole([](int numero) {
        if (g_actif)
            g_actif->recevoir(numero);
    });
}

void SignauxLot::recevoir(int numero)
{
    // The lock is held throughout, except while wait_for releases it; this lets a second event get
    // in during the wait.
    std::unique_lock<std::mutex> verrou(m_verrou);
    // A second event ends the process at once, with the first signal's code. stdio is flushed
    // because _Exit skips that step.
    if (m_recu != 0) {
        std::fflush(nullptr);
        std::_Exit(code_sortie::interruption(m_recu));
    }
    m_recu = numero;
    if (m_interrompre) {
        m_interrompre();
        return;
    }
    if (m_reveil.wait_for(verrou, std::chrono::seconds(2), [this] { return m_acquitte || m_fin || m_interrompre; })) {
        // confier may have entrusted a run during the wait; that run is stopped unless the command
        // already acknowledged or the object is ending.
        if (m_interrompre && !m_acquitte && !m_fin)
            m_interrompre();
        return;
    }
    std::fwrite(m_texteFin.constData(), 1, size_t(m_texteFin.size()), stdout);
    std::fputs("Interrompu pendant une lecture ou la connexion au serveur : rien n'a été modifié.\n", stderr);
    std::fflush(nullptr);
    std::_Exit(code_sortie::interruption(numero));
}

SignauxLot::~SignauxLot()
{
    fb::Client::laisserSignauxAuProgramme(false);
    // The callback is detached before g_actif is cleared under the lock, so a callback that is
    // still running sees either the object or null.
    GuetterConsole(nullptr);
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        m_fin = true;
        m_interrompre = nullptr;
        g_actif = nullptr;
    }
    m_reveil.notify_all();
}

int SignauxLot::signalRecu() const
{
    return m_recu;
}

void IgnorerTubesFermes() {}

#endif

void SignauxLot::confier(std::function<void()> interrompre)
{
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        m_interrompre = std::move(interrompre);
        // A signal that came before the run was entrusted stops the run at once, still under the
        // lock.
        if (m_interrompre && signalRecu() != 0)
            m_interrompre();
    }
    m_reveil.notify_all();
}

void SignauxLot::setTexteFin(const QByteArray& ligne)
{
    const std::lock_guard<std::mutex> verrou(m_verrou);
    // Taken under the lock because the watcher reads m_texteFin when it ends the process.
    m_texteFin = ligne;
}

void SignauxLot::acquitter()
{
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        // Satisfies the watcher's two-second wait, so the command ends by its own path.
        m_acquitte = true;
    }
    m_reveil.notify_all();
}

int code_sortie::interruption(int signal)
{
    // For example, SIGINT (2) gives 130; 0 (no signal recorded) also gives SIGINT's 130.
    return 128 + (signal ? signal : SIGINT);
}
