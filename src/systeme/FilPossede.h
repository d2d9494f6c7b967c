#pragma once
// A thread owned by one object: whichever path lets it go (its end, a stop, the owner's
// destruction), it is waited for, then destroyed, never left running nor destroyed twice.
#include <QThread>

#include <memory>

struct AttendreEtDetruire
{
    void operator()(QThread* fil) const
    {
        fil->wait();
        delete fil;
    }
};

using FilPossede = std::unique_ptr<QThread, AttendreEtDetruire>;
