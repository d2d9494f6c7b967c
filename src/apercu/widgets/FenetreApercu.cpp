#include "apercu/widgets/FenetreApercu.h"

#include "apercu/ApercuChangements.h"
#include "apercu/ModeleApercu.h"
#include "systeme/FichierSortie.h"
#include "kit/widgets/Apparence.h"
#include "kit/widgets/DBGridColor.h"
#include "kit/widgets/LabelBouton.h"
#include "operator/OperatorInterface.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace {

int somme(const QList<int>& l)
{
    return std::accumulate(l.cbegin(), l.cend(), 0);
}

// The columns that give way (`cedent`) cut to a common width, the largest that lets everything
// fit in `place`, never below their minimums.
QList<int> plafonner(const QList<int>& largeurs, const QList<int>& minimums, const QList<bool>& cedent, int place)
{
    const auto avecPlafond = [&](int plafond) {
        QList<int> l = largeurs;
        for (int c = 0; c < l.size(); ++c)
            if (cedent[c])
                l[c] = std::max(minimums[c], std::min(largeurs[c], plafond));
        return l;
    };
    int bas = 0, haut = *std::max_element(largeurs.cbegin(), largeurs.cend());
    while (bas < haut) {
        const int milieu = (bas + haut + 1) / 2;
        if (somme(avecPlafond(milieu)) <= place)
            bas = milieu;
        else
            haut = milieu - 1;
    }
    return avecPlafond(bas);
}

} // namespace

QList<int> LargeursAjustees(QList<int> largeurs, const QList<int>& minimums, const QList<bool>& textes, int place)
{
    const int n = int(largeurs.size());
    const int contenu = somme(largeurs);
    if (contenu < place) {
        // Shared out in proportion, the last pixels to the last column.
        const int reste = place - contenu;
        int donne = 0;
        for (int c = 0; c < n; ++c) {
            const int part = c + 1 < n ? int(qint64(reste) * largeurs[c] / contenu) : reste - donne;
            largeurs[c] += part;
            donne += part;
        }
    } else if (contenu > place) {
        // The free texts (names, values before and after) give way first: the names of tables
        // and columns, keys and natures tell the lines apart and stay whole as long as they can.
        // Within each group the widest columns are cut to a common width, the largest that
        // lets everything fit, never below their titles.
        largeurs = plafonner(largeurs, minimums, textes, place);
        if (somme(largeurs) > place)
            largeurs = plafonner(largeurs, minimums, QList<bool>(n, true), place);
    }
    return largeurs;
}

FenetreApercu::FenetreApercu(std::shared_ptr<const ApercuChangements> apercu, OperatorInterface& operateur,
                             QWidget* parent)
    : QDialog(parent), m_apercu(std::move(apercu)), m_operateur(operateur)
{
    setObjectName(QStringLiteral("frmApercu"));
    setWindowTitle(QStringLiteral("Changements de la simulation"));
    resize(900, 520);
    auto* colonne = new QVBoxLayout(this);

    m_comptes = Etiquette(this, QStringLiteral("lblComptes"),
                          QStringLiteral("%1 ligne(s) de changement. %2")
                              .arg(m_apercu->nombreLignes())
                              .arg(m_apercu->texteComptes()));
    m_comptes->setWordWrap(true);
    AppliquerCouleur(m_comptes, QPalette::WindowText, kBleu);
    colonne->addWidget(m_comptes);

    m_modele = new ModeleApercu(m_apercu, this);
    creerGrille();
    colonne->addWidget(m_grille, 1);

    auto* bande = new QHBoxLayout;
    bande->addStretch(1);
    m_btnExporter = new TLabelBouton(QStringLiteral("btnExporter"), QStringLiteral("Exporter"), this);
    bande->addWidget(m_btnExporter);
    colonne->addLayout(bande);
    connect(m_btnExporter, &TLabelBouton::clicked, this, &FenetreApercu::exporter);

    choisirFichier = [this] {
        const QString propose = QDir::home().filePath(
            QStringLiteral("Apercu_%1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        return QFileDialog::getSaveFileName(this, QStringLiteral("Exporter les changements"), propose,
                                            QStringLiteral("Fichier CSV (*.csv)"));
    };
}

void FenetreApercu::creerGrille()
{
    m_grille = new TDBGridColor(this);
    m_grille->setObjectName(QStringLiteral("DBGridApercu"));
    m_grille->setAccessibleName(QStringLiteral("Changements de la simulation"));
    m_grille->LignesPaires = kBleuLigne;
    m_grille->LignesImpaires = clWindow;
    m_grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grille->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grille->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grille->verticalHeader()->setDefaultSectionSize(18);
    m_grille->TexteDansCellule = true;
    m_grille->setModel(m_modele);
    // No sort at opening: the lines come in run order.
    m_grille->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grille->setSortingEnabled(true);
    m_grille->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    m_grille->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grille->viewport()->installEventFilter(this);
    connect(m_grille->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_ajustement)
            m_largeursOperateur = true;
    });
    // The grid stays usable while a sort is worked out; the cursor says it is coming.
    connect(m_modele, &ModeleApercu::triCommence, this,
            [this] { m_grille->viewport()->setCursor(Qt::BusyCursor); });
    connect(m_modele, &ModeleApercu::triTermine, this, [this] {
        m_grille->viewport()->unsetCursor();
        // Other lines come first now (longer keys, other columns): measured again.
        if (!m_largeursOperateur)
            ajusterColonnes();
    });
}

bool FenetreApercu::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == m_grille->viewport() && evenement->type() == QEvent::Resize && !m_largeursOperateur
        && m_grille->viewport()->width() != m_largeurAjustee)
        ajusterColonnes();
    return QDialog::eventFilter(objet, evenement);
}

void FenetreApercu::ajusterColonnes()
{
    QHeaderView* titres = m_grille->horizontalHeader();
    const int n = m_modele->columnCount();
    if (n == 0)
        return;
    // The first lines are what the widths are measured on.
    if (m_modele->rowCount() == 0 && m_modele->canFetchMore({}))
        m_modele->fetchMore({});
    QList<int> minimums(n), largeurs(n);
    for (int c = 0; c < n; ++c) {
        // The title's own hint leaves room for the sort arrow.
        minimums[c] = titres->sectionSizeHint(c);
        largeurs[c] = std::max(minimums[c], static_cast<QAbstractItemView*>(m_grille)->sizeHintForColumn(c));
    }
    const int place = m_grille->viewport()->width();
    QList<bool> textes(n, false);
    for (const int c : {ApercuChangements::Nom, ApercuChangements::Avant, ApercuChangements::Apres})
        if (c < n)
            textes[c] = true;
    largeurs = LargeursAjustees(largeurs, minimums, textes, place);
    m_ajustement = true;
    for (int c = 0; c < n; ++c)
        titres->resizeSection(c, largeurs[c]);
    m_ajustement = false;
    m_largeurAjustee = place;
}

void FenetreApercu::exporter()
{
    const QString fichier = choisirFichier ? choisirFichier() : QString();
    if (fichier.isEmpty())
        return;
    const QString chemin = QDir::toNativeSeparators(fichier);
    FichierSortie sortie(fichier);
    if (!sortie.ouvrir()) {
        m_operateur.erreur(QStringLiteral("Le fichier « %1 » ne peut pas être écrit : %2.\n%3")
                               .arg(chemin, sortie.cause(), sortie.conseil()));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString cause;
    const bool ecrit = m_apercu->exporter(sortie, cause);
    QApplication::restoreOverrideCursor();
    if (!ecrit)
        m_operateur.erreur(QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2.\nVérifiez la place libre et "
                                          "les droits sur ce dossier, puis exportez de nouveau.")
                               .arg(chemin, cause));
    else
        m_operateur.information(
            QStringLiteral("%1 ligne(s) de changement exportée(s) dans « %2 ».").arg(m_apercu->nombreLignes()).arg(chemin));
}

void ProposerApercu(QMessageBox& boite, std::shared_ptr<const ApercuChangements> apercu, OperatorInterface& operateur)
{
    if (!apercu)
        return;
    QPushButton* voir = boite.addButton(QStringLiteral("Voir les changements"), QMessageBox::ActionRole);
    voir->setObjectName(QStringLiteral("btnVoirChangements"));
    // With a second button the box has no escape of its own any more: Esc is "OK" again.
    if (QAbstractButton* ok = boite.button(QMessageBox::Ok))
        boite.setEscapeButton(ok);
    QWidget* fenetre = boite.parentWidget();
    QObject::connect(voir, &QPushButton::clicked, fenetre ? fenetre : voir, [apercu, fenetre, &operateur] {
        auto* f = new FenetreApercu(apercu, operateur, fenetre);
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->show();
    });
}
