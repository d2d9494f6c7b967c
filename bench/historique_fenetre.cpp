// The history window opened as the operator opens it ("Lot" ▸ "Historique des traitements…"):
// connected as at start (configuration root given, offscreen), then, timed, the journal folder
// listed, the window shown and its grid painted with the runs in view, each with its header
// read and its state asked of the database. Prints "ms=… rows=…" for bench/historique.sh.
//
//   historique_fenetre RACINE      (QT_QPA_PLATFORM=offscreen; HOME and XDG_DATA_HOME of the run)
#include "BancFenetre.h"

#include "kit/widgets/DBGridColor.h"
#include "rapport/ModeleHistorique.h"
#include "rapport/widgets/FenetreHistorique.h"
#include "journal/HistoriqueJournaux.h"
#include "config/FichierConfig.h"
#include "journal/FichierJournal.h"
#include "db/Connexion.h"

#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (!BancFenetre::racineDonnee(argc, "historique_fenetre"))
        return 2;
    BancFenetre banc(argc, argv);
    DemarrerModule();   // the configuration, as the window reads it at its start
    if (!OuvrirConnexionAuDemarrage(banc.session, banc.operateur))
        return 2;

    QElapsedTimer chrono;
    chrono.start();
    const QString dossier = fichier_journal::dossier();
    const QStringList journaux = dossier.isEmpty() ? QStringList() : historique::journaux(dossier);
    FenetreHistorique fenetre(journaux, [&banc] { return &banc.session.dbZelto(); }, banc.operateur);
    Peinture peinture;
    fenetre.grilleTraitements()->viewport()->installEventFilter(&peinture);
    peinture.armee = true;
    fenetre.show();
    while (!peinture.peinte && chrono.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 ms = chrono.elapsed();
    std::printf("ms=%lld rows=%d\n", static_cast<long long>(ms), fenetre.modele()->rowCount());
    return peinture.peinte ? 0 : 1;
}
