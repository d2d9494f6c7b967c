#pragma once
// "?" ▸ "Aide" and F1: the operator's guide opened at the section of the page in front of the
// operator. The header's "?" button sits left of "Lot ▾".
#include <QObject>

class FenetreAide;
class QAction;
class QMenu;
class TfrmMain;

class ActionsAide : public QObject
{
    Q_OBJECT
public:
    // `entete` is the header band the button goes into.
    ActionsAide(TfrmMain& fenetre, QWidget* entete);

    // The guide's heading for each page of the window.
    static QString sectionDeLaPage(int page);

    // Opens (or brings forward) the guide at the current page's section.
    void afficher();

private:
    TfrmMain& m_fenetre;
    QMenu* m_menu = nullptr;
    QAction* m_aide = nullptr;
    FenetreAide* m_guide = nullptr;
};
