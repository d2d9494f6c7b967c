/*
 * Puts a "Sauvegarder" button, a hidden progress bar and a hidden text line on the page; a click
 * asks for a file, shows both and hands the backup's work to `lanceur`, or runs it at once without
 * one. The work runs SauvegardeBase::sauvegarder, which reports bytes through `avancement` and
 * stops when `m_arret` is set. At its end it emits `terminee` and then tells the operator. Both
 * signals are queued to this object, so the bar and the line change on this object's thread, never
 * the backup's.
 */
#include "app/widgets/PanneauSauvegarde.h"

#include "operator/OperatorInterface.h"
#include "kit/widgets/Apparence.h"
#include "kit/widgets/LabelBouton.h"
#include "db/Sauvegarde.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>

namespace {

// For example, 300 bytes of 1200 give 300 * 1000 / 1200 = 250 steps.
constexpr int kPas = 1000;   // the bar's steps

} // namespace

PanneauSauvegarde::PanneauSauvegarde(QWidget* page) : QObject(page), m_page(page)
{
    setObjectName(QStringLiteral("PanneauSauvegarde"));
    m_bouton = new TLabelBouton(QStringLiteral("btnSauvegarder"), QStringLiteral("Sauvegarder"), page);
    connect(m_bouton, &TLabelBouton::clicked, this, &PanneauSauvegarde::btnSauvegarderClick);

    m_indicateur = new QProgressBar(page);
    m_indicateur->setObjectName(QStringLiteral("pbSauvegarde"));
    m_indicateur->setRange(0, kPas);
    m_indicateur->setTextVisible(false);
    m_indicateur->hide();

    m_ligne = new QLabel(page);
    m_ligne->setObjectName(QStringLiteral("lblSauvegarde"));
    m_ligne->setTextFormat(Qt::PlainText);
    m_ligne->setFont(PoliceTahoma(11));
    AppliquerCouleur(m_ligne, QPalette::WindowText, kBleu);
    m_ligne->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_ligne->hide();

    demanderFichier = [this](const QString& propose) { return demanderParDialogue(propose); };
    connect(this, &PanneauSauvegarde::avancement, this, &PanneauSauvegarde::montrerAvancement, Qt::QueuedConnection);
    connect(this, &PanneauSauvegarde::terminee, this, &PanneauSauvegarde::masquer, Qt::QueuedConnection);
}

QString PanneauSauvegarde::demanderParDialogue(const QString& propose) const
{
    // The existing-file rule is the backup's own: it explains itself better than the dialog's
    // replace question, whose "yes" it would refuse anyway.
    return QFileDialog::getSaveFileName(m_page->window(), QStringLiteral("Sauvegarder la base"), propose,
                                        QStringLiteral("Sauvegardes Firebird (*.fbk);;Tous les fichiers (*)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void PanneauSauvegarde::montrerAvancement(qint64 recus, qint64 taille)
{
    // Nothing is drawn before a backup starts or after `masquer` has run.
    if (!m_enCours)
        return;
    // The size is an upper bound: the bar may stop short of its end.
    m_indicateur->setValue(taille > 0 ? int(std::min<qint64>(kPas, recus * kPas / taille)) : 0);
    m_ligne->setText(SauvegardeBase::texteAvancement(recus, taille));
}

void PanneauSauvegarde::masquer()
{
    m_indicateur->hide();
    m_ligne->hide();
    m_enCours = false;
}

void PanneauSauvegarde::btnSauvegarderClick()
{
    // `m_enCours` refuses a second backup while one runs; without an operator, nobody would hear
    // its end.
    if (m_enCours || !m_operateur)
        return;
    const QString fichier = demanderFichier ? demanderFichier(SauvegardeBase().nomPropose()) : QString();
    if (fichier.trimmed().isEmpty())
        return;

    // Cleared here so that an earlier `interrompre` does not stop this backup.
    m_enCours = true;
    m_arret = false;
    m_ligne->clear();
    m_indicateur->setValue(0);
    m_indicateur->show();
    m_ligne->show();
    m_ligne->raise();
    // The configuration is read here, on the window's thread; the work needs nothing else of it.
    auto sauvegarde = std::make_shared<SauvegardeBase>();
    // The work keeps the operator set at the click, not whatever `setOperateur` gives later.
    OperatorInterface* operateur = m_operateur;
    auto travail = [this, sauvegarde, operateur, fichier] {
        try {
            const QString fait = sauvegarde->sauvegarder(
                fichier, [this](qint64 recus, qint64 taille) { Q_EMIT avancement(recus, taille); },
                [this] { return m_arret.load(); });
            // Queued before the box, so the indicator can go while the operator reads it.
            Q_EMIT terminee();
            operateur->information(SauvegardeBase::messageTermine(fait));
        } catch (const ErreurSauvegarde& e) {
            Q_EMIT terminee();
            operateur->erreur(e.texte());
        }
    };
    // Without a `lanceur`, the click returns only after the backup and its box.
    if (lanceur)
        lanceur(std::move(travail));
    else
        travail();
}
