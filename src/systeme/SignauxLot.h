#pragma once
// SIGINT and SIGTERM while a command works (on Windows the console's Ctrl+C as SIGINT, its
// Ctrl+Break and close as SIGTERM), from its first step: the reading of its inputs and the
// connection are part of its work, and a signal then must end it as an interruption, not as a
// failure. The first signal is a request to the command's Interruption, made from a thread of
// ours (a signal handler may do almost nothing). When nobody takes the request up within two
// seconds (no work armed to see it, the command not at one of its steps: a read or a connection
// attempt that does not return), that thread ends the process itself with the interruption's
// line and code; nothing has been changed then. A second signal ends the process at once. The
// previous dispositions come back when this object goes.
#include <QByteArray>

#include <memory>

class Interruption;

class SignauxLot
{
public:
    explicit SignauxLot(Interruption& interruption);
    ~SignauxLot();
    SignauxLot(const SignauxLot&) = delete;
    SignauxLot& operator=(const SignauxLot&) = delete;

    // The line standard output gets when the process is ended without the command's help.
    void setTexteFin(const QByteArray& ligne);

    struct Impl;

private:
    std::shared_ptr<Impl> d;   // Windows: kept by a console event being handled
};

// The dispositions of SIGINT and SIGTERM as they stand, put back when this object goes. The
// client library takes both over at its first attachment: it then shuts itself down on either
// signal and leaves the process running on a dead connection; put back, the signals end the
// program as they end any program. Nothing on Windows.
class GardeSignaux
{
public:
    GardeSignaux();
    ~GardeSignaux();
    GardeSignaux(const GardeSignaux&) = delete;
    GardeSignaux& operator=(const GardeSignaux&) = delete;

    struct Etat;

private:
    std::unique_ptr<Etat> d;
};

// For every command, from the start: a closed pipe is an error to report, not a signal that
// ends the process unseen.
void IgnorerTubesFermes();
