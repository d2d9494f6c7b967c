/*
 * Windows console events reach the current SignauxLot through one global shared pointer guarded by
 * a mutex. The handler given to GuetterConsole copies that pointer under the lock, so the Impl
 * stays alive while an event is handled even if the destructor clears it meanwhile. recevoir runs
 * on the system's thread: the first event asks the Interruption, waits two seconds for it to be
 * taken up, then writes the end line and exits. A second event ends the process at once.
 */
#include "systeme/SignauxLot.h"

#include "systeme/Console.h"
#include "systeme/Interruption.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {
std::mutex g_verrouActif;
std::shared_ptr<SignauxLot::Impl> g_actif;
}

struct SignauxLot::Impl
{
    explicit Impl(Interruption& i) : interruption(i) {}

    // On the system's thread, which stands for the Linux version's thread.
    void recevoir(int numero)
    {
        int premier = 0;
        // recu starts at 0: the first event stores its number; any later one finds it nonzero and
        // exits with the first event's code.
        if (!recu.compare_exchange_strong(premier, numero)) {
            std::fflush(nullptr);
            std::_Exit(Interruption::codeSortie(premier));
        }
        interruption.demander(numero);
        if (interruption.attendrePrise(std::chrono::seconds(2)))
            return;
        {
            const std::lock_guard<std::mutex> v(verrou);
            std::fwrite(texteFin.constData(), 1, size_t(texteFin.size()), stdout);
        }
        std::fputs("Interrompu pendant une lecture ou la connexion au serveur : rien n'a été modifié.\n", stderr);
        std::fflush(nullptr);
        std::_Exit(Interruption::codeSortie(numero));
    }

    Interruption& interruption;
    std::atomic<int> recu{0};
    std::mutex verrou;
    QByteArray texteFin;
};

SignauxLot::SignauxLot(Interruption& interruption) : d(std::make_shared<Impl>(interruption))
{
    {
        const std::lock_guard<std::mutex> v(g_verrouActif);
        g_actif = d;
    }
    GuetterConsole([](int numero) {
        std::shared_ptr<Impl> actif;
        {
            const std::lock_guard<std::mutex> v(g_verrouActif);
            actif = g_actif;
        }
        if (actif)
            actif->recevoir(numero);
    });
}

SignauxLot::~SignauxLot()
{
    // The handler is removed before the pointer is cleared; a handler already running keeps its
    // own copy.
    GuetterConsole(nullptr);
    const std::lock_guard<std::mutex> v(g_verrouActif);
    g_actif = nullptr;
}

void SignauxLot::setTexteFin(const QByteArray& ligne)
{
    const std::lock_guard<std::mutex> v(d->verrou);
    d->texteFin = ligne;
}

struct GardeSignaux::Etat
{
};

GardeSignaux::GardeSignaux() = default;
GardeSignaux::~GardeSignaux() = default;

void IgnorerTubesFermes() {}
