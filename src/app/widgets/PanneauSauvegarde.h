#pragma once
// The run page's backup: the "Sauvegarder" label button and, while a backup runs, a progress
// bar with the bytes received. The rules (proposed name, checks, the backup itself) are the
// core's SauvegardeBase; the backup works on the thread the page gives it (the page's
// "Annuler" stops it), and its end is told through the operator interface.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class OperatorInterface;
class QLabel;
class QProgressBar;
class QWidget;
class TLabelBouton;

class PanneauSauvegarde : public QObject
{
    Q_OBJECT
public:
    // Puts the button and the indicator on `page` (the caller places them).
    explicit PanneauSauvegarde(QWidget* page);

    // Who hears the end of the backup; called from the backup's thread.
    void setOperateur(OperatorInterface* operateur) { m_operateur = operateur; }
    // Runs the backup's work on a thread of the page's (as a run); without it, the work runs
    // here and now.
    std::function<void(std::function<void()> travail)> lanceur;

    // Asks for the backup file on this machine, starting from the proposed name; an empty text
    // gives up. Replaced by tests.
    std::function<QString(const QString& propose)> demanderFichier;

    TLabelBouton* btnSauvegarder() const { return m_bouton; }
    QProgressBar* pbSauvegarde() const { return m_indicateur; }
    QLabel* lblSauvegarde() const { return m_ligne; }
    bool enCours() const { return m_enCours; }

    // From any thread: the backup in progress stops at its next piece and leaves no file.
    void interrompre() { m_arret = true; }

public Q_SLOTS:
    void btnSauvegarderClick();

Q_SIGNALS:
    // From the backup's thread; shown on the page's.
    void avancement(qint64 recus, qint64 taille);
    void terminee();

private:
    QString demanderParDialogue(const QString& propose) const;
    void montrerAvancement(qint64 recus, qint64 taille);
    void masquer();

    QWidget* m_page;
    TLabelBouton* m_bouton = nullptr;
    QProgressBar* m_indicateur = nullptr;
    QLabel* m_ligne = nullptr;
    OperatorInterface* m_operateur = nullptr;
    bool m_enCours = false;
    std::atomic_bool m_arret{false};
};
