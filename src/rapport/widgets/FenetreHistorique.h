#pragma once
// "Historique des traitements…": the runs of the journal folder, newest first, the selected
// run's changed rows in the preview's grid, and for that run "Défaire" and "Rapport PDF…".
// The states and the rows are the database's word: read as they come into view or are
// selected, never while a run holds the connection.
#include "rapport/ContenuRapport.h"

#include <QDialog>
#include <functional>
#include <optional>

namespace fb {
class Database;
}
class ModeleHistorique;
class ModeleLignesRapport;
class OperatorInterface;
class QLabel;
class QTimer;
class TDBGridColor;
class TLabelBouton;

class FenetreHistorique : public QDialog
{
    Q_OBJECT
public:
    // `base` gives the connection, or null while it cannot be used (none, or a run holding it).
    FenetreHistorique(const QStringList& journaux, std::function<fb::Database*()> base, OperatorInterface& operateur,
                      QWidget* parent = nullptr);

    // The report's file name, given the proposed one; an empty text when cancelled. By default
    // the system's save dialog (tests answer it).
    std::function<QString(const QString& propose)> choisirRapport;
    // The undo of a journal, asked first, as the window's "Défaire un traitement..." does it.
    std::function<void(const QString& journal)> defaire;

    void rapport();
    void defaireSelection();
    // The database has changed (an undo has ended): states and rows are read again.
    void actualiser();

    TDBGridColor* grilleTraitements() const { return m_traitements; }
    ModeleHistorique* modele() const { return m_modele; }
    ModeleLignesRapport* modeleLignes() const { return m_modeleLignes; }
    QLabel* resume() const { return m_resume; }
    TLabelBouton* btnDefaire() const { return m_btnDefaire; }
    TLabelBouton* btnRapport() const { return m_btnRapport; }

private:
    TDBGridColor* grille(const QString& nom, const QString& accessible);
    int selection() const;
    // The selection's rows are read once the keyboard stops on a run, after the list shows.
    void montrerSelection();
    void lireSelection();

    std::function<fb::Database*()> m_base;
    OperatorInterface& m_operateur;
    ModeleHistorique* m_modele = nullptr;
    ModeleLignesRapport* m_modeleLignes = nullptr;
    TDBGridColor* m_traitements = nullptr;
    TDBGridColor* m_lignes = nullptr;
    QLabel* m_resume = nullptr;
    TLabelBouton* m_btnDefaire = nullptr;
    TLabelBouton* m_btnRapport = nullptr;
    QTimer* m_lecture = nullptr;
    std::optional<ContenuRapport> m_contenu;   // the selected run's, once read
};
