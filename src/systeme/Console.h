#pragma once
// Windows: the console's control events (Ctrl+C, Ctrl+Break, the console's close) handed to
// the program as SIGINT (Ctrl+C) or SIGTERM (the others), on the system's thread, which waits
// for the function to return. A close lets the program end within the few seconds the system
// gives it. An empty function gives the events back to the system.
#include <functional>

void GuetterConsole(std::function<void(int signal)> surEvenement);
