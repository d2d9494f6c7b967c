/*
 * Builds the history dialog: a grid of runs over ModeleHistorique above a grid of the selected
 * run's changed rows over ModeleLignesRapport, a summary label, and the Défaire and Rapport PDF
 * buttons. A change of current run at once clears the rows and the held content, then restarts a
 * 150 ms single-shot timer. Only when that timer fires does lireSelection read the run from the
 * database. So moving through the list with the keyboard reads only the run it stops on. The
 * content read into m_contenu feeds both the rows grid and the PDF report, and the report button
 * is enabled only while it is held.
 */
#include "rapport/widgets/FenetreHistorique.h"

#include "rapport/ModeleHistorique.h"
#include "rapport/ModeleLignesRapport.h"
#include "rapport/RapportPdf.h"
#include "firebird/DbError.h"
#include "journal/LectureJournal.h"
#include "kit/widgets/Apparence.h"
#include "kit/widgets/DBGridColor.h"
#include "kit/widgets/LabelBouton.h"
#include "operator/OperatorInterface.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

FenetreHistorique::FenetreHistorique(const QStringList& journaux, std::function<fb::Database*()> base,
                                     OperatorInterface& operateur, QWidget* parent)
    : QDialog(parent), m_base(std::move(base)), m_operateur(operateur)
{
    setObjectName(QStringLiteral("frmHistorique"));
    setWindowTitle(QStringLiteral("Historique des traitements"));
    resize(960, 600);
    auto* colonne = new QVBoxLayout(this);

    // The history model gets the same connection function as the window, so it too reads from the
    // database only when a connection is given.
    m_modele = new ModeleHistorique(journaux, m_base, this);
    m_traitements = grille(QStringLiteral("DBGridHistorique"), QStringLiteral("Traitements"));
    m_traitements->setModel(m_modele);
    // Columns start at the widths below, in pixels, and stay resizable by hand; the last one
    // stretches to fill the grid.
    m_traitements->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_traitements->horizontalHeader()->setStretchLastSection(true);
    m_traitements->setColumnWidth(ModeleHistorique::Date, 140);
    m_traitements->setColumnWidth(ModeleHistorique::Centre, 90);
    m_traitements->setColumnWidth(ModeleHistorique::Operations, 280);
    m_traitements->setColumnWidth(ModeleHistorique::Lignes, 70);
    m_traitements->setColumnWidth(ModeleHistorique::Etat, 110);

    m_modeleLignes = new ModeleLignesRapport(this);
    m_lignes = grille(QStringLiteral("DBGridLignes"), QStringLiteral("Lignes changées par le traitement"));
    m_lignes->setModel(m_modeleLignes);
    m_lignes->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_lignes->horizontalHeader()->setStretchLastSection(true);

    // The first text depends only on whether any journal was given; once a run is chosen,
    // lireSelection replaces it.
    m_resume = Etiquette(this, QStringLiteral("lblResume"),
                         journaux.isEmpty() ? QStringLiteral("Aucun traitement n'a laissé de journal.")
                                            : QStringLiteral("Choisissez un traitement pour voir les lignes qu'il a changées."));
    m_resume->setWordWrap(true);
    AppliquerCouleur(m_resume, QPalette::WindowText, kBleu);

    auto* partage = new QSplitter(Qt::Vertical, this);
    partage->addWidget(m_traitements);
    partage->addWidget(m_lignes);
    colonne->addWidget(partage, 1);
    colonne->addWidget(m_resume);

    auto* bande = new QHBoxLayout;
    bande->addStretch(1);
    m_btnDefaire = new TLabelBouton(QStringLiteral("btnDefaireHistorique"), QStringLiteral("Défaire"), this);
    m_btnRapport = new TLabelBouton(QStringLiteral("btnRapport"), QStringLiteral("Rapport PDF…"), this);
    m_btnRapport->setFixedWidth(120);
    // Both buttons start disabled because no run is current yet; montrerSelection and
    // lireSelection enable them.
    for (TLabelBouton* b : {m_btnDefaire, m_btnRapport}) {
        b->setEnabled(false);
        bande->addWidget(b);
    }
    colonne->addLayout(bande);
    connect(m_btnDefaire, &TLabelBouton::clicked, this, &FenetreHistorique::defaireSelection);
    connect(m_btnRapport, &TLabelBouton::clicked, this, &FenetreHistorique::rapport);

    // The keyboard goes from the runs to their rows, then to the buttons; Esc closes (QDialog).
    setTabOrder(m_traitements, m_lignes);
    setTabOrder(m_lignes, m_btnDefaire);
    setTabOrder(m_btnDefaire, m_btnRapport);
    // Enter on a run takes the keyboard to its rows.
    connect(m_traitements, &QAbstractItemView::activated, this, [this] { m_lignes->setFocus(Qt::TabFocusReason); });
    // Each change of current run restarts this timer, so the read happens 150 ms after the last
    // change. Pressing Down five times 100 ms apart reads one run, 150 ms after the fifth press.
    m_lecture = new QTimer(this);
    m_lecture->setSingleShot(true);
    m_lecture->setInterval(150);
    connect(m_lecture, &QTimer::timeout, this, &FenetreHistorique::lireSelection);
    // The selection model exists only once setModel has run, so this connection must come after
    // the model is set.
    connect(m_traitements->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &FenetreHistorique::montrerSelection);
    m_traitements->setFocus();

    // The default asks through the system's save dialog; replacing this function changes only how
    // the name is chosen.
    choisirRapport = [this](const QString& propose) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Rapport PDF"), propose,
                                            QStringLiteral("Document PDF (*.pdf)"));
    };
}

// Shared setup for both grids: one whole row selected at a time, no editing, fixed 18-pixel rows
// and alternating row colours.
TDBGridColor* FenetreHistorique::grille(const QString& nom, const QString& accessible)
{
    auto* g = new TDBGridColor(this);
    g->setObjectName(nom);
    g->setAccessibleName(accessible);
    g->LignesPaires = kBleuLigne;
    g->LignesImpaires = clWindow;
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->verticalHeader()->setDefaultSectionSize(18);
    g->TexteDansCellule = true;
    g->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    return g;
}

// Uses the current index, not the selection set, so the row under the keyboard counts even when
// nothing is highlighted; -1 when there is none.
int FenetreHistorique::selection() const
{
    const QModelIndex courant = m_traitements->currentIndex();
    return courant.isValid() ? courant.row() : -1;
}

// Clears the content before anything else, so the report button can never act on a run that is no
// longer current. Défaire is enabled as soon as a row is current, because undo needs only the
// journal's name. The report button waits for the read.
void FenetreHistorique::montrerSelection()
{
    m_contenu.reset();
    m_modeleLignes->vider();
    const int row = selection();
    m_btnDefaire->setEnabled(row >= 0);
    m_btnRapport->setEnabled(false);
    m_lecture->stop();
    if (row >= 0) {
        m_resume->setText(QStringLiteral("Lecture des lignes du traitement..."));
        m_lecture->start();
    }
}

void FenetreHistorique::lireSelection()
{
    // Read again at timeout, since only the run current at that moment matters.
    const int row = selection();
    if (row < 0)
        return;
    const QString journal = m_modele->journal(row);
    // A run whose summary is unreadable shows that text and never touches the database.
    if (const QString illisible = m_modele->sommaire(row).illisible; !illisible.isEmpty()) {
        m_resume->setText(illisible);
        return;
    }
    // An empty connection function counts the same as one returning null. m_contenu stays empty,
    // so the report button stays disabled.
    fb::Database* base = m_base ? m_base() : nullptr;
    if (!base) {
        m_resume->setText(QStringLiteral("La base n'est pas disponible : les lignes de ce traitement se liront une fois "
                                         "la connexion libre."));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // If either caught error type is thrown, the assignment never happens and m_contenu keeps
        // the empty state montrerSelection gave it. The cursor is restored after the try block, on
        // both paths.
        m_contenu = LireContenuRapport(journal, *base);
    } catch (const ErreurLectureJournal& e) {
        m_resume->setText(e.texte());
    } catch (const DbError& e) {
        m_resume->setText(e.texte());
    }
    QApplication::restoreOverrideCursor();
    if (!m_contenu)
        return;
    m_modeleLignes->montrer(m_contenu->lignes);
    m_btnRapport->setEnabled(true);
    // With 3 rows this reads "3 ligne(s) changée(s). État : " followed by the run's state.
    m_resume->setText(QStringLiteral("%1 ligne(s) changée(s). État : %2.").arg(m_contenu->lignes.size()).arg(m_contenu->etat));
}

void FenetreHistorique::actualiser()
{
    // The model forgets the states it read; montrerSelection then clears the rows and restarts the
    // read of the current run.
    m_modele->oublierEtats();
    montrerSelection();
}

void FenetreHistorique::defaireSelection()
{
    const int row = selection();
    // Public and callable without a click, so it checks again that the button is enabled and that
    // an undo function was given.
    if (row >= 0 && m_btnDefaire->isEnabled() && defaire)
        defaire(m_modele->journal(row));
}

void FenetreHistorique::rapport()
{
    // Also public: without content read, or with the button disabled, nothing is asked.
    if (!m_contenu || !m_btnRapport->isEnabled())
        return;
    // completeBaseName drops only the last suffix: a journal "traitement.journal.txt" proposes
    // "Rapport_traitement.journal.pdf" in the home folder.
    const QString propose =
        QDir::home().filePath(QStringLiteral("Rapport_%1.pdf").arg(QFileInfo(m_contenu->journal).completeBaseName()));
    const QString fichier = choisirRapport ? choisirRapport(propose) : QString();
    if (fichier.isEmpty())
        return;
    // Native separators are used only in messages; the path handed to the writer keeps Qt's form.
    const QString nom = QDir::toNativeSeparators(fichier);
    // A refused name is reported before anything is written.
    if (const QString refus = RefusFichierRapport(fichier); !refus.isEmpty()) {
        m_operateur.erreur(QStringLiteral("Le fichier « %1 » ne peut pas être écrit : %2.").arg(nom, refus));
        return;
    }
    QString erreur;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ecrit = EnregistrerRapportPdf(*m_contenu, fichier, erreur);
    QApplication::restoreOverrideCursor();
    if (!ecrit)
        m_operateur.erreur(QStringLiteral("Le fichier « %1 » n'a pas été écrit : %2.").arg(nom, erreur));
    else
        m_operateur.information(
            QStringLiteral("Rapport écrit : %1 (%2 ligne(s) changée(s))").arg(nom).arg(m_contenu->lignes.size()));
}
