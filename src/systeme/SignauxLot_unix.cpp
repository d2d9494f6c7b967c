#include "systeme/SignauxLot.h"

#include "systeme/Interruption.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_recu = 0;
int g_tube[2] = {-1, -1};
struct sigaction g_avantInt {};
struct sigaction g_avantTerm {};

constexpr char kReveil = 1;
constexpr char kFin = 0;

extern "C" void surSignal(int numero)
{
    if (g_recu != 0) {
        // The second one: no waiting for the work, the process ends by this signal.
        struct sigaction defaut {};
        defaut.sa_handler = SIG_DFL;
        sigemptyset(&defaut.sa_mask);
        ::sigaction(numero, &defaut, nullptr);
        ::raise(numero);
        return;
    }
    g_recu = numero;
    const int erreur = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_tube[1], &kReveil, 1);
    errno = erreur;
}

// The pipe from the signal handler to the watching thread, closed when it goes.
struct Tube
{
    Tube() : ouvert(::pipe2(g_tube, O_CLOEXEC) == 0) {}
    ~Tube()
    {
        if (!ouvert)
            return;
        ::close(g_tube[0]);
        ::close(g_tube[1]);
        g_tube[0] = g_tube[1] = -1;
    }
    Tube(const Tube&) = delete;
    Tube& operator=(const Tube&) = delete;

    const bool ouvert;
};

} // namespace

struct SignauxLot::Impl
{
    explicit Impl(Interruption& i) : interruption(i)
    {
        if (tube.ouvert)
            veilleur = std::jthread([this](std::stop_token arret) { veiller(arret); });
    }

    void veiller(std::stop_token arret)
    {
        // The thread waits in read(): its stop is a byte in the pipe.
        const std::stop_callback fin(arret, [] {
            [[maybe_unused]] const ssize_t n = ::write(g_tube[1], &kFin, 1);
        });
        for (;;) {
            char c = kFin;
            const ssize_t n = ::read(g_tube[0], &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n != 1 || c == kFin)
                return;
            const int numero = g_recu;
            interruption.demander(numero);
            if (interruption.attendrePrise(std::chrono::seconds(2)))
                continue;
            static const char kRaison[] = "Interrompu pendant une lecture ou la connexion au serveur : rien n'a été modifié.\n";
            {
                const std::lock_guard<std::mutex> v(verrou);
                [[maybe_unused]] const ssize_t ecrit = ::write(STDOUT_FILENO, texteFin.constData(), size_t(texteFin.size()));
            }
            [[maybe_unused]] const ssize_t dit = ::write(STDERR_FILENO, kRaison, sizeof kRaison - 1);
            std::_Exit(Interruption::codeSortie(numero));
        }
    }

    Interruption& interruption;
    std::mutex verrou;
    QByteArray texteFin;
    Tube tube;
    std::jthread veilleur;   // stopped and joined before the pipe closes
};

SignauxLot::SignauxLot(Interruption& interruption)
{
    g_recu = 0;
    d = std::make_shared<Impl>(interruption);
    if (!d->veilleur.joinable())
        return;   // no pipe, no interruption: the signals keep their effect
    struct sigaction action {};
    action.sa_handler = surSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &g_avantInt);
    ::sigaction(SIGTERM, &action, &g_avantTerm);
}

SignauxLot::~SignauxLot()
{
    // The handlers go before the pipe they write to (the watcher and the pipe go with d).
    if (d->veilleur.joinable()) {
        ::sigaction(SIGINT, &g_avantInt, nullptr);
        ::sigaction(SIGTERM, &g_avantTerm, nullptr);
    }
}

void SignauxLot::setTexteFin(const QByteArray& ligne)
{
    const std::lock_guard<std::mutex> v(d->verrou);
    d->texteFin = ligne;
}

struct GardeSignaux::Etat
{
    struct sigaction interruption {};
    struct sigaction fin {};
};

GardeSignaux::GardeSignaux() : d(std::make_unique<Etat>())
{
    ::sigaction(SIGINT, nullptr, &d->interruption);
    ::sigaction(SIGTERM, nullptr, &d->fin);
}

GardeSignaux::~GardeSignaux()
{
    ::sigaction(SIGINT, &d->interruption, nullptr);
    ::sigaction(SIGTERM, &d->fin, nullptr);
}

void IgnorerTubesFermes()
{
    std::signal(SIGPIPE, SIG_IGN);
}
