#include "app/widgets/ActionsAide.h"

#include "app/widgets/FenetreAide.h"
#include "app/widgets/TfrmMain.h"
#include "kit/widgets/LabelBouton.h"

#include <QAction>
#include <QMenu>

ActionsAide::ActionsAide(TfrmMain& fenetre, QWidget* entete) : QObject(&fenetre), m_fenetre(fenetre)
{
    setObjectName(QStringLiteral("ActionsAide"));
    m_menu = new QMenu(&fenetre);
    m_menu->setObjectName(QStringLiteral("mnuAide"));
    m_aide = m_menu->addAction(QStringLiteral("Aide"), this, &ActionsAide::afficher);
    m_aide->setObjectName(QStringLiteral("actAide"));
    m_aide->setShortcut(QKeySequence::HelpContents);
    // F1 works whatever control of the window has the focus.
    fenetre.addAction(m_aide);

    constexpr int largeurLot = 80;
    constexpr int largeur = 30;
    auto* bouton = TLabelBouton::transparent(QStringLiteral("btnAide"), QStringLiteral("?"), 16, entete);
    bouton->setGeometry(entete->width() - 3 - largeurLot - 3 - largeur, 3, largeur, entete->height() - 6);
    bouton->setAlignment(Qt::AlignCenter);
    bouton->setAccessibleName(QStringLiteral("Aide"));
    // F1 is the keyboard's way to the guide: the Tab order of the pages stays as it is.
    bouton->setFocusPolicy(Qt::NoFocus);
    connect(bouton, &TLabelBouton::clicked, this, [this, bouton] {
        m_menu->popup(bouton->mapToGlobal(QPoint(0, bouton->height())));
        if (!m_menu->activeAction())
            m_menu->setActiveAction(m_aide);
    });
}

QString ActionsAide::sectionDeLaPage(int page)
{
    switch (page) {
    case TfrmMain::PageLoadData:
        return QStringLiteral("La page de sélection des fiches");
    case TfrmMain::PageOption:
        return QStringLiteral("La page des options");
    case TfrmMain::PageGo:
        return QStringLiteral("La page de traitement");
    case TfrmMain::PageDoublons:
        return QStringLiteral("La page des doublons");
    default:
        return QString();
    }
}

void ActionsAide::afficher()
{
    if (!m_guide)
        m_guide = new FenetreAide(&m_fenetre);
    // Shown first, so that the section is scrolled to within the window's real size.
    m_guide->show();
    m_guide->afficherSection(sectionDeLaPage(m_fenetre.pageActive()));
    m_guide->raise();
    m_guide->activateWindow();
}
