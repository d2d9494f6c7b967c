/*
 * Builds the client-selection controls at fixed positions on a page, then keeps them and a
 * ControleurSelection in step in both directions. relier sends the operator's clicks and edits to
 * the controller and sends the controller's change signals back into the controls. synchroniser
 * copies the controller's full state into the controls. Source changes go through executer, so
 * that a database error raised by the count reaches the operator and the controls return to the
 * controller's state. The CSV field can be typed into or filled from a file dialog, and both paths
 * set the controller's file name.
 */
#include "batch/widgets/PageSelection.h"

#include "operator/OperatorInterface.h"
#include "kit/widgets/Apparence.h"
#include "batch/ControleurSelection.h"
#include "firebird/DbError.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

// The page is the QObject parent, so this object is deleted with the page. The controller and the
// operator are held by reference and must outlive it.
PageSelection::PageSelection(QWidget* tsLoadData, ControleurSelection& controleur, OperatorInterface& operateur)
    : QObject(tsLoadData), m_page(tsLoadData), m_controleur(controleur), m_operateur(operateur)
{
    m_rgSource = new QGroupBox(QStringLiteral("Fiches à traiter"), m_page);
    m_rgSource->setObjectName(QStringLiteral("rgSource"));
    m_rgSource->setGeometry(8, 8, 473, 58);
    auto* grille = new QGridLayout(m_rgSource);
    grille->setContentsMargins(8, 4, 8, 4);
    grille->setVerticalSpacing(2);
    m_boutonsSource = new QButtonGroup(this);
    const QStringList elements = {QStringLiteral("Fichier CSV"), QStringLiteral("Table temporaire préremplie"),
                                  QStringLiteral("Clients actifs avec mandat actif")};
    // The index is used both as the button's id in the group and as its grid slot. For example, i
    // = 2 gives row 1, column 0.
    for (int i = 0; i < elements.size(); ++i) {
        auto* bouton = new QRadioButton(elements[i], m_rgSource);
        bouton->setObjectName(QStringLiteral("rgSource_%1").arg(i));
        m_boutonsSource->addButton(bouton, i);
        grille->addWidget(bouton, i / 2, i % 2);   // two columns, filled row by row
    }

    m_lblCompteTemp = new QLabel(m_page);
    m_lblCompteTemp->setObjectName(QStringLiteral("lblCompteTemp"));
    m_lblCompteTemp->setGeometry(8, 80, 473, 16);

    m_label1 = new QLabel(QStringLiteral("Liste des numéros de clients (juste 1 colonne avec le numéro)"), m_page);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(8, 104, 473, 16);

    // This call must come after m_label1 is created, because creerChoixFichier sets the label's
    // buddy.
    creerChoixFichier();

    m_cbxMultiCentre = new QCheckBox(QStringLiteral("Multi Centre"), m_page);
    m_cbxMultiCentre->setObjectName(QStringLiteral("cbxMultiCentre"));
    m_cbxMultiCentre->setToolTip(QStringLiteral("Traite les fiches de tous les centres de la base"));
    m_cbxMultiCentre->move(8, 176);
    m_cbxMultiCentre->adjustSize();

    relier();
    // This runs after relier and fills the controls from the controller's initial state.
    synchroniser();
}

// JvFilenameEdit1: a line for the name and a button that opens the file chooser.
void PageSelection::creerChoixFichier()
{
    m_jvFilenameEdit1 = new QWidget(m_page);
    m_jvFilenameEdit1->setObjectName(QStringLiteral("JvFilenameEdit1"));
    m_jvFilenameEdit1->setGeometry(8, 120, 473, 21);
    auto* ligne = new QHBoxLayout(m_jvFilenameEdit1);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(0);
    m_champFichier = new QLineEdit(m_jvFilenameEdit1);
    m_champFichier->setObjectName(QStringLiteral("JvFilenameEdit1_texte"));
    m_parcourir = new QToolButton(m_jvFilenameEdit1);
    m_parcourir->setObjectName(QStringLiteral("JvFilenameEdit1_parcourir"));
    m_parcourir->setText(QStringLiteral("…"));
    m_parcourir->setFixedSize(21, 21);
    ligne->addWidget(m_champFichier);
    ligne->addWidget(m_parcourir);
    // Named for a screen reader by what they are, not by the path they hold or their "…".
    m_label1->setBuddy(m_champFichier);
    m_champFichier->setAccessibleName(QStringLiteral("Fichier CSV des numéros de clients"));
    m_parcourir->setAccessibleName(QStringLiteral("Parcourir"));
}

void PageSelection::relier()
{
    // If the count fails, executer reports the error, and its resynchronising checks the source
    // the controller really holds.
    connect(m_boutonsSource, &QButtonGroup::idClicked, this,
            [this](int id) { executer([this, id] { m_controleur.setSource(id); }); });
    // textEdited fires only on the operator's typing, so the setText calls made from the
    // controller do not echo back to it.
    connect(m_champFichier, &QLineEdit::textEdited, this, [this](const QString& t) { m_controleur.setNomFichier(t); });
    connect(m_parcourir, &QToolButton::clicked, this, [this] {
        // A cancelled dialog returns an empty text, so the current name is kept.
        const QString chemin = choisirFichier();
        if (!chemin.isEmpty())
            m_controleur.setNomFichier(chemin);
    });
    // clicked, unlike toggled, is not emitted by setChecked in synchroniser, so syncing does not
    // call back into the controller.
    connect(m_cbxMultiCentre, &QCheckBox::clicked, this, [this](bool coche) { m_controleur.setMultiCentre(coche); });

    connect(&m_controleur, &ControleurSelection::sourceChange, this, [this] { synchroniser(); });
    connect(&m_controleur, &ControleurSelection::compteChange, m_lblCompteTemp, &QLabel::setText);
    connect(&m_controleur, &ControleurSelection::fichierVisibleChange, this, [this] { synchroniser(); });
    connect(&m_controleur, &ControleurSelection::nomFichierChange, this, [this](const QString& chemin) {
        // The text is compared first, because setText moves the cursor to the end and would
        // disturb the operator while typing.
        if (m_champFichier->text() != chemin)
            m_champFichier->setText(chemin);
    });
    connect(&m_controleur, &ControleurSelection::multiCentreChange, this, [this] { synchroniser(); });
}

template <typename F>
void PageSelection::executer(F&& action)
{
    // The count queries let a database error through: it reaches the operator here.
    try {
        action();
    } catch (const DbError& e) {
        // Only DbError is caught here; any other exception passes on to the caller.
        m_operateur.erreur(e.texte());
    }
    // This runs whether or not the action threw.
    synchroniser();
}

void PageSelection::synchroniser()
{
    // button returns null for an id with no button, and then the group's current check is left as
    // it is.
    if (QAbstractButton* bouton = m_boutonsSource->button(m_controleur.source()))
        bouton->setChecked(true);
    m_lblCompteTemp->setText(m_controleur.lblCompteTemp());
    m_label1->setVisible(m_controleur.fichierVisible());
    m_jvFilenameEdit1->setVisible(m_controleur.fichierVisible());
    if (m_champFichier->text() != m_controleur.nomFichier())
        m_champFichier->setText(m_controleur.nomFichier());
    m_cbxMultiCentre->setChecked(m_controleur.multiCentre());
    appliquerCouleurMultiCentre();
}

void PageSelection::appliquerCouleurMultiCentre()
{
    // The same colour is set on both text roles, and it is recomputed on every resynchronisation.
    const quint32 couleur = m_controleur.couleurMultiCentre();
    AppliquerCouleur(m_cbxMultiCentre, QPalette::WindowText, couleur);
    AppliquerCouleur(m_cbxMultiCentre, QPalette::ButtonText, couleur);
}

QString PageSelection::choisirFichier()
{
    QFileDialog dialogue(m_page, QString(), QString(), QStringLiteral("Fichier CSV (*.csv)"));
    dialogue.setFileMode(QFileDialog::ExistingFile);
    dialogue.setAcceptMode(QFileDialog::AcceptOpen);
    dialogue.setDefaultSuffix(QStringLiteral("csv"));
    // When a name is already set, the dialog opens on that file.
    if (!m_controleur.nomFichier().isEmpty())
        dialogue.selectFile(m_controleur.nomFichier());
    // An empty text means the dialog was cancelled or no file was selected. In ExistingFile mode,
    // at most one file is returned.
    if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return QString();
    return dialogue.selectedFiles().constFirst();
}
