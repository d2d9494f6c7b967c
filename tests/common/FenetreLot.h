#pragma once
// The main window as the window's tests start it on their own session: its start timer stopped
// (the session is already connected), its batch pages on that session, the client source
// applied once as at start.
#include "app/widgets/TfrmMain.h"
#include "batch/ControleurSelection.h"
#include "common/Controles.h"

#include <QTimer>

inline void PreparerPagesLot(TfrmMain& f, Session& session, OperatorInterface& operateur)
{
    trouver<QTimer>(f, "Timer1")->stop();
    f.installerPagesLot(session, operateur);
    trouver<ControleurSelection>(f)->etatDemarrage();
}
