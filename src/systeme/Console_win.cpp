#include "systeme/Console.h"

#include <csignal>
#include <mutex>
#include <windows.h>

namespace {

std::mutex g_verrou;
std::function<void(int)> g_fonction;

BOOL WINAPI surEvenement(DWORD evenement)
{
    int signal = 0;
    switch (evenement) {
    case CTRL_C_EVENT:
        signal = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        signal = SIGTERM;
        break;
    default:
        return FALSE;
    }
    std::function<void(int)> f;
    {
        const std::lock_guard<std::mutex> verrou(g_verrou);
        f = g_fonction;
    }
    if (!f)
        return FALSE;
    f(signal);
    if (evenement == CTRL_CLOSE_EVENT)
        ::Sleep(INFINITE);   // the run ends the process; the system ends it after its delay anyway
    return TRUE;
}

} // namespace

// The handler stays installed once installed: the system may hold its handler list while a
// handler runs (the close's waits until the process ends), and taking the handler out then
// would wait for ever. Without a function it hands every event on to the system.
void GuetterConsole(std::function<void(int)> fonction)
{
    const std::lock_guard<std::mutex> verrou(g_verrou);
    static bool installe = false;
    g_fonction = std::move(fonction);
    if (g_fonction && !installe)
        installe = ::SetConsoleCtrlHandler(surEvenement, TRUE) != FALSE;
}
