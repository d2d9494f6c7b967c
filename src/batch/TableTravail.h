#pragma once
// The work table T_CLIENTS_PRESENTS that the templates read the run's clients from: a run's
// rows carry its centre's tag, the centre number × 10 (the templates select `%CENTRE% * 10`),
// so every tag is 10000 or more and the rows of two centres never mix.
#include <QtGlobal>

inline qint64 EtiquetteTravail(qint32 centre)
{
    return static_cast<qint64>(centre) * 10;
}
