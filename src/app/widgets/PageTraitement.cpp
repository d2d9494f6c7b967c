/*
 * Builds the run page's controls and runs each long job on a worker thread: a run or simulation of
 * Traitement, an undo of a journal by ControleurRetour, or a backup by PanneauSauvegarde. Every
 * job goes through demarrer, which greys the page, defers the operator's boxes through the relay
 * and starts the thread. fin, queued when the thread finishes, re-enables the page and shows the
 * deferred boxes. The flags m_simulation, m_retour and m_sauvegardeEnCours say which job the
 * single thread is running, and both Annuler and arreter use them to interrupt the right one.
 * installer must come before installerDefaire.
 */
#include "app/widgets/PageTraitement.h"

#include "kit/widgets/Apparence.h"
#include "kit/widgets/LabelBouton.h"
#include "app/widgets/PanneauSauvegarde.h"
#include "app/OperateurRelais.h"
#include "batch/ControleurRetour.h"
#include "journal/FichierJournal.h"
#include "batch/ControleurSelection.h"
#include "batch/Traitement.h"
#include "db/DbError.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

namespace {

// Layout in pixels: the actions are 110 by 37 on the row at y 117, with Traiter at x 189, Simuler
// at 189 + 110 + 12 = 311 and Sauvegarder at 189 − 110 − 12 = 67.
constexpr int kLargeurPage = 493;
constexpr int kLargeurAction = 110;
constexpr int kHauteurAction = 37;
constexpr int kColonneTraiter = 189;
constexpr int kRangeeActions = 117;
constexpr int kEcartActions = 12;

}   // namespace

QString PageTraitement::texteAvertissement()
{
    return QStringLiteral("Faire une sauvegarde avant l'utilisation de ce module.\n\n"
                          "Un traitement se défait par « Défaire le dernier traitement » ou par Lot ▸ "
                          "« Défaire un traitement... », tant que ses lignes n'ont pas été modifiées depuis.");
}

// The page is the QObject parent, so this object is deleted with it.
PageTraitement::PageTraitement(QWidget* tsGo)
    : QObject(tsGo), m_page(tsGo)
{
    construireActions();
    construireSuivi();
}

// Interrupts a job that is still running before the page's members go.
PageTraitement::~PageTraitement()
{
    arreter();
}

void PageTraitement::construireActions()
{
    // A real run keeps its way back (its undo journal): saying that it cannot be undone would
    // send the operator to the backup for what the button below does.
    QLabel* label3 = Etiquette(m_page, QStringLiteral("Label3"), texteAvertissement());
    label3->setGeometry(2, 45, 488, 53);
    label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label3->setWordWrap(true);
    label3->setFont(PoliceTahoma(11, true));
    AppliquerCouleur(label3, QPalette::WindowText, kRouge);

    m_btnTraiter = new TLabelBouton(QStringLiteral("btnTraiter"), QStringLiteral("Traiter"), m_page);
    m_btnTraiter->setFixedSize(kLargeurAction, kHauteurAction);
    m_btnTraiter->move(kColonneTraiter, kRangeeActions);
    // Beside "Traiter", on the free part of its row.
    m_btnSimuler = new TLabelBouton(QStringLiteral("btnSimuler"), QStringLiteral("Simuler"), m_page);
    m_btnSimuler->setFixedSize(kLargeurAction, kHauteurAction);
    m_btnSimuler->move(kColonneTraiter + kLargeurAction + kEcartActions, kRangeeActions);

    // The backup that Label3 asks for: on the other side of "Traiter", its indicator above Label21.
    m_sauvegarde = new PanneauSauvegarde(m_page);
    m_sauvegarde->btnSauvegarder()->setFixedSize(kLargeurAction, kHauteurAction);
    m_sauvegarde->btnSauvegarder()->move(kColonneTraiter - kLargeurAction - kEcartActions, kRangeeActions);
    m_sauvegarde->pbSauvegarde()->setGeometry(10, 272, 472, 14);
    m_sauvegarde->lblSauvegarde()->setGeometry(10, 290, 472, 36);
}

void PageTraitement::construireSuivi()
{
    QLabel* label21 = Etiquette(
        m_page, QStringLiteral("Label21"),
        QStringLiteral("La société Zelto System ne saurait être tenue responsable de soucis résultant de "
                       "l'utilisation de ce module. A n'utiliser que par une personne habilitée et en toute "
                       "connaissance des tenants et aboutissants.\nVous pouvez contacter le service technique "
                       "en cas de question quand à son utilisation."));
    label21->setGeometry(4, 333, 488, 53);
    label21->setContentsMargins(8, 0, 8, 0);
    label21->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label21->setWordWrap(true);
    label21->setFont(PoliceTahoma(11));
    AppliquerCouleur(label21, QPalette::WindowText, kRouge);

    m_label5 = Etiquette(m_page, QStringLiteral("Label5"), QStringLiteral("En attente."));
    m_label5->setFont(PoliceTahoma(11));
    AppliquerCouleur(m_label5, QPalette::WindowText, kBleu);
    m_label5->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Up to the "Précédent" button: the status texts are long.
    m_label5->resize(kLargeurPage - 3 * TLabelBouton::kMarge - TLabelBouton::kLargeur, TLabelBouton::kHauteur);
    AncrageBas::ancrer(m_label5, AncrageBas::Gauche, TLabelBouton::kMarge, TLabelBouton::kMarge);

    m_label9 = new TLabelBouton(QStringLiteral("Label9"), QStringLiteral("Précédent"), m_page);
    AncrageBas::ancrer(m_label9, AncrageBas::Droite, TLabelBouton::kMarge, TLabelBouton::kMarge);

    // Between "Traiter" and the disclaimer, shown during a run only.
    m_btnAnnuler = new TLabelBouton(QStringLiteral("btnAnnuler"), QStringLiteral("Annuler"), m_page);
    m_btnAnnuler->setFixedSize(kLargeurAction, kHauteurAction);
    m_btnAnnuler->move(kColonneTraiter, 164);
    m_btnAnnuler->hide();
    connect(m_btnAnnuler, &TLabelBouton::clicked, this, &PageTraitement::btnAnnulerClick);
    // Where "Annuler" stands during a run, and shown only while the last run can be undone.
    m_btnDefaire = new TLabelBouton(QStringLiteral("btnDefaire"), QStringLiteral("Défaire le dernier traitement"), m_page);
    m_btnDefaire->setFixedSize(2 * kLargeurAction + kEcartActions, kHauteurAction);
    // Centred under Traiter: the button is 2 × 110 + 12 = 232 wide, so x = 189 + (110 − 232) / 2 =
    // 128.
    m_btnDefaire->move(kColonneTraiter + (kLargeurAction - m_btnDefaire->width()) / 2, 164);
    m_btnDefaire->setEnabled(false);
    m_btnDefaire->hide();
    connect(m_btnDefaire, &TLabelBouton::clicked, this, &PageTraitement::btnDefaireClick);
    m_actDefaire = new QAction(QStringLiteral("Défaire un traitement..."), this);
    m_actDefaire->setObjectName(QStringLiteral("actDefaire"));
    m_actDefaire->setEnabled(false);
    connect(m_actDefaire, &QAction::triggered, this, &PageTraitement::actDefaireTrigger);

    m_lblProgression = Etiquette(m_page, QStringLiteral("lblProgression"), QString());
    m_lblProgression->setGeometry(2, 214, 488, 53);
    m_lblProgression->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_lblProgression->setWordWrap(true);
    m_lblProgression->setFont(PoliceTahoma(11));
    AppliquerCouleur(m_lblProgression, QPalette::WindowText, kBleu);
}

void PageTraitement::installer(Traitement& traitement, ControleurSelection& selection, OperateurRelais& relais,
                               [[maybe_unused]] OperatorInterface& operateur)
{
    // Only the first call installs; later calls leave the first wiring in place.
    if (m_traitement)
        return;
    m_traitement = &traitement;
    m_relais = &relais;
    // The backup works on a thread of its own as a run does: "Annuler" stops it, and its end
    // reaches the operator through the relay, once the page is usable again.
    m_sauvegarde->setOperateur(&relais);
    // The panel's work runs as a job of this page. A request made while another job runs is
    // dropped, and the flags make Annuler and arreter reach the backup.
    m_sauvegarde->lanceur = [this](std::function<void()> travail) {
        if (m_execution)
            return;
        m_simulation = false;
        m_retour = false;
        m_sauvegardeEnCours = true;
        demarrer(std::move(travail));
    };
    // The run disables "Traiter" with every other control and enables it when it has ended.
    connect(m_traitement, &Traitement::traiterActifChange, this, [this](bool actif) {
        // During a job the page stays greyed; activer(true) in fin re-enables these buttons.
        if (!m_execution) {
            m_btnTraiter->setEnabled(actif);
            m_btnSimuler->setEnabled(actif);
            m_sauvegarde->btnSauvegarder()->setEnabled(actif);
        }
    });
    connect(m_traitement, &Traitement::progression, this, [this](int rang, int nombre, const QString& operation) {
        // Progress is written only while Annuler is enabled, so once Annuler is pressed the
        // interruption text stays in place.
        if (m_btnAnnuler->isEnabled())
            m_lblProgression->setText(QStringLiteral("Opération %1 / %2 : %3").arg(rang).arg(nombre).arg(operation));
    });
    connect(&selection, &ControleurSelection::insertionsCsv, this, [this](qint32 inseres, qint32 total) {
        if (m_btnAnnuler->isEnabled())
            m_lblProgression->setText(
                QStringLiteral("Chargement de la sélection : %1 / %2 numéros insérés").arg(inseres).arg(total));
    });
    connect(m_btnTraiter, &TLabelBouton::clicked, this, &PageTraitement::btnTraiterClick);
    connect(m_btnSimuler, &TLabelBouton::clicked, this, &PageTraitement::btnSimulerClick);
}

void PageTraitement::installerDefaire(ControleurRetour& defaire)
{
    // Needs installer to have set the relay first, and installs only once.
    if (m_defaire || !m_relais)
        return;
    m_defaire = &defaire;
    connect(m_defaire, &ControleurRetour::progression, this, [this](qint64 faites, qint64 total) {
        if (m_btnAnnuler->isEnabled())
            m_lblProgression->setText(QStringLiteral("Annulation : %1 / %2 ligne(s)").arg(faites).arg(total));
    });
    // A chooser set beforehand is kept; by default a file dialog over the page's window picks a
    // .sql journal.
    if (!choisirJournal)
        choisirJournal = [this](const QString& dossier) {
            return QFileDialog::getOpenFileName(m_page->window(), QStringLiteral("Défaire un traitement"), dossier,
                                                QStringLiteral("Journaux d'annulation (*.sql)"));
        };
    // Shows Défaire at once unless a job is running; otherwise fin shows it when the job ends.
    montrerDefaire(!m_execution);
}

void PageTraitement::montrerDefaire(bool libre)
{
    libre = libre && m_defaire;
    // The button needs a known last journal; the menu action only needs the page to be free, since
    // it lets the operator pick any journal.
    const bool possible = libre && !m_defaire->dernier().isEmpty();
    m_btnDefaire->setEnabled(possible);
    m_btnDefaire->setVisible(possible);
    m_actDefaire->setEnabled(libre);
}

void PageTraitement::activer(bool actif)
{
    // Every control of the page but "Annuler" and "Défaire"; plain labels keep their colours.
    for (QObject* enfant : m_page->children()) {
        // Direct children only; widgets nested in them follow their parent's enabled state.
        auto* controle = qobject_cast<QWidget*>(enfant);
        // The metaObject test skips only exact QLabel objects; a QLabel subclass is greyed like
        // any other control.
        if (!controle || controle == m_btnAnnuler || controle == m_btnDefaire
            || controle->metaObject() == &QLabel::staticMetaObject)
            continue;
        controle->setEnabled(actif);
    }
    montrerDefaire(actif);
    m_btnAnnuler->setEnabled(!actif);
    m_btnAnnuler->setVisible(!actif);
    // Raised so it lies above anything sharing its place while it is the one control left.
    if (!actif)
        m_btnAnnuler->raise();
}

void PageTraitement::btnTraiterClick()
{
    // A click on a greyed button is ignored here.
    if (m_btnTraiter->isEnabled())
        lancer(false);
}

void PageTraitement::btnSimulerClick()
{
    if (m_btnSimuler->isEnabled())
        lancer(true);
}

void PageTraitement::lancer(bool simulation)
{
    // Nothing runs before installer or while a thread is already running.
    if (!m_traitement || m_execution)
        return;
    m_simulation = simulation;
    m_retour = false;
    m_sauvegardeEnCours = false;
    demarrer([this, simulation] {
        const Traitement::Resultat r = simulation ? m_traitement->simuler() : m_traitement->btnTraiterClick();
        m_issue = int(r.issue);
        // Only a real run leaves a journal to undo; retenir is called on the worker thread, after
        // the run.
        if (!simulation && m_defaire)
            m_defaire->retenir(r.journal, r.lignesJournal);
    });
}

void PageTraitement::btnDefaireClick()
{
    if (m_defaire && m_btnDefaire->isEnabled())
        defaire(m_defaire->dernier());
}

void PageTraitement::actDefaireTrigger()
{
    if (!m_defaire || m_execution || !m_actDefaire->isEnabled())
        return;
    // The chooser opens in the journals' folder; an empty path, as from a cancelled dialog, starts
    // nothing.
    const QString chemin = choisirJournal ? choisirJournal(fichier_journal::dossier()) : QString();
    if (!chemin.isEmpty())
        lancerRetour(chemin);
}

void PageTraitement::lancerRetour(const QString& journal)
{
    // Same guards as the menu action, so a caller cannot start an undo while another job runs.
    if (m_defaire && !m_execution && m_actDefaire->isEnabled())
        defaire(journal);
}

void PageTraitement::defaire(const QString& journal)
{
    // The confirmation is asked on this thread, before any thread starts; callers have already
    // checked m_defaire.
    if (m_execution || journal.isEmpty() || !m_defaire->confirmer(journal))
        return;
    m_retour = true;
    m_sauvegardeEnCours = false;
    // commencer runs here, before the thread starts, while the controller is still this thread's
    // to touch.
    m_defaire->commencer();
    demarrer([this, journal] { m_defaire->defaire(journal); });
}

void PageTraitement::demarrer(std::function<void()> travail)
{
    // From here the thread owns the connection and reads the controllers alone: nothing on
    // this thread may touch them until it has ended.
    QWidget* focus = QApplication::focusWidget();
    // Remembered only if it lay inside the page, so that fin gives the focus back there.
    m_focusAvant = focus && m_page->isAncestorOf(focus) ? focus : nullptr;
    activer(false);
    // The one thing the keyboard can do now (the button that had the focus is greyed).
    if (m_page->isVisible())
        m_btnAnnuler->setFocus(Qt::OtherFocusReason);
    Q_EMIT enCoursChange(true);
    m_lblProgression->clear();
    m_relais->setFermeture(false);
    // From here the relay holds the operator's boxes until fin shows them over a usable page.
    m_relais->setDifferer(true);
    // An error that the work did not expect ends it with a box: out of the thread it would end
    // the program.
    m_execution.reset(QThread::create([travail = std::move(travail), relais = m_relais] {
        // Only DbError is caught; its text, with CRLF line ends, reaches the operator through the
        // relay.
        try {
            travail();
        } catch (const DbError& e) {
            relais->erreur(QStringLiteral("Erreur inattendue :\r\n") + e.texteCrLf());
        }
    }));
    // The thread's name follows the flags set by the caller: backup first, then undo, else a run
    // or simulation.
    m_execution->setObjectName(m_sauvegardeEnCours ? QStringLiteral("Sauvegarde")
                               : m_retour    ? QStringLiteral("Annulation")
                                                 : QStringLiteral("Traitement"));
    // finished is emitted on the worker thread, so this connection is queued and fin runs on this
    // object's thread.
    connect(m_execution.get(), &QThread::finished, this, &PageTraitement::fin);
    m_execution->start();
}

void PageTraitement::btnAnnulerClick()
{
    if (!m_execution)
        return;
    // Greyed at once so a second press does nothing; the flags then pick which job to interrupt,
    // in the same order as the thread's name.
    m_btnAnnuler->setEnabled(false);
    if (m_sauvegardeEnCours) {
        m_lblProgression->setText(QStringLiteral("Interruption de la sauvegarde..."));
        m_sauvegarde->interrompre();
        return;
    }
    if (m_retour) {
        m_lblProgression->setText(QStringLiteral("Interruption de l'annulation..."));
        m_defaire->interrompre();
        return;
    }
    m_lblProgression->setText(QStringLiteral("Interruption du traitement..."));
    m_traitement->interrompre();
}

void PageTraitement::interrompreAvantFermeture()
{
    // Tells the relay the window is closing before the job is asked to stop.
    m_relais->setFermeture(true);
    btnAnnulerClick();
}

void PageTraitement::arreter()
{
    if (!m_execution)
        return;
    // The relay is released and its deferred boxes are dropped first, so none is shown for a job
    // that is being abandoned.
    m_relais->liberer();
    m_relais->oublierDifferees();
    if (m_sauvegardeEnCours)
        m_sauvegarde->interrompre();
    else if (m_retour)
        m_defaire->interrompre();
    else
        m_traitement->interrompre();
    m_execution.reset();
}

void PageTraitement::fin()
{
    if (!m_execution)   // arreter() came first
        return;
    m_execution.reset();
    activer(true);
    m_lblProgression->clear();
    // The focus moves only when the page is visible and the focus is nowhere or within the page,
    // so another window keeps its own.
    if (m_page->isVisible() && (!QApplication::focusWidget() || m_page->isAncestorOf(QApplication::focusWidget()))) {
        // Falls back to Traiter when the remembered control is gone, greyed or hidden.
        QWidget* focus = m_focusAvant && m_focusAvant->isEnabled() && m_focusAvant->isVisible()
                             ? m_focusAvant.data()
                             : static_cast<QWidget*>(m_btnTraiter);
        focus->setFocus(Qt::OtherFocusReason);
    }
    Q_EMIT enCoursChange(false);
    // The summary, or the error that ended the work, over a page that shows what can be done now.
    m_relais->setDifferer(false);
    // boitesFermees is emitted once montrerDifferees has returned.
    m_relais->montrerDifferees();
    Q_EMIT boitesFermees();
}

bool PageTraitement::termine() const
{
    // True only for a real run that ended with Termine; an undo, a backup or a simulation never
    // counts. m_issue holds the Issue as an int.
    return !m_retour && !m_sauvegardeEnCours && Traitement::Issue(m_issue) == Traitement::Issue::Termine
        && !m_simulation;
}
