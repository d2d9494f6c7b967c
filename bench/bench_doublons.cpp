// One entry of the overlap page, as the operator makes it: the window connected as at start
// (configuration root given, offscreen), "Doublons" pressed, and the time until the grid has
// painted its first rows. Prints "ms=… hwm_kb=… rows=… label=…" for bench/doublons.sh, which
// runs it on 1,000 and 100,000 overlapping rows in separate processes and prints the ratios.
//
//   bench_doublons RACINE      (QT_QPA_PLATFORM=offscreen; HOME and TEMP of the run)
#include "BancFenetre.h"

#include "kit/widgets/DBGridColor.h"
#include "app/widgets/TfrmMain.h"
#include "db/Connexion.h"
#include "overlap/ControleurDoublons.h"
#include "overlap/ModeleEcheances.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace {

// Peak resident memory of this process (kB).
long picMemoire()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!BancFenetre::racineDonnee(argc, "bench_doublons"))
        return 2;
    BancFenetre banc(argc, argv);
    TfrmMain fenetre;
    fenetre.findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    fenetre.installerPageDoublons(banc.session, banc.operateur);
    if (!OuvrirConnexionAuDemarrage(banc.session, banc.operateur))
        return 2;
    fenetre.show();
    QApplication::processEvents();

    Peinture peinture;
    TDBGridColor* grille = fenetre.findChild<TDBGridColor*>(QStringLiteral("DBGridColor1"));
    grille->viewport()->installEventFilter(&peinture);
    peinture.armee = true;
    QElapsedTimer chrono;
    chrono.start();
    fenetre.btnDoublonsClick();   // the page is entered while it is shown
    while (!(peinture.peinte && grille->model()->rowCount() > 0) && chrono.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 ms = chrono.elapsed();
    std::printf("ms=%lld hwm_kb=%ld rows=%d label=%s\n", static_cast<long long>(ms), picMemoire(),
                grille->model()->rowCount(), fenetre.findChild<QLabel*>(QStringLiteral("Label13"))->text().section(u':', 1).toUtf8().constData());
    fenetre.activerPage(TfrmMain::PageLoadData);
    return 0;
}
