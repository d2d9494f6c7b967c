/*
 * Declares the options page as a QObject that builds its controls inside a page widget and holds a
 * reference to a ControleurOptions. The controls are kept in per-kind hashes: check boxes are
 * keyed by CaseOption, and the others are keyed by a QString name. Each synchroniser method takes
 * the same kind of key, so it can find the control that matches one piece of the controller's
 * state. The constructor is the only public member, so the page is driven only through the
 * connections it sets up.
 */
#pragma once
// The options page's controls, built inside the page and mirroring the options controller:
// the operator's actions go to the controller, its state comes back here. No rule lives here.
#include "batch/ControleurOptions.h"

#include <QHash>
#include <QObject>

class OperatorInterface;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;
class EditeurDate;
class TEditeurMontant;

class PageOptions : public QObject
{
    Q_OBJECT
public:
    // The controller is held by reference, so it must outlive this object.
    PageOptions(QWidget* tsOption, ControleurOptions& controleur);

private:
    // The sections, one per operation (PageOptions.cpp).
    struct Sections;
    void connecter();

    QCheckBox* caseA(QWidget* parent, CaseOption c, const QString& texte);
    void retirerCaracteres(QPlainTextEdit* memo, QString& texte, const QString& premier);
    QLabel* etiquette(QWidget* parent, const QString& nom, const QString& texte);
    EditeurDate* editeurDateA(QWidget* parent, const QString& nom);
    TEditeurMontant* editeurMontantA(QWidget* parent, const QString& nom);
    QComboBox* listeA(QWidget* parent, const QString& nom);
    QPlainTextEdit* texteA(QWidget* parent, const QString& nom);
    QWidget* panneau(QWidget* parent, const QString& nom);

    void synchroniserTout();
    void nommerChamps();
    void synchroniserCase(CaseOption c);
    void synchroniserVisibilite(const QString& nom);
    void synchroniserListe(const QString& nom);
    void synchroniserChoix(const QString& nom);
    void synchroniserDate(const QString& nom);
    void synchroniserMontant(const QString& nom);
    void synchroniserTexte(const QString& nom);
    void synchroniserChoix2();
    void synchroniserTypeMessage();

    QWidget* m_page;
    ControleurOptions& m_controleur;
    // The key type is CaseOption, so it needs a qHash overload for QHash to compile.
    QHash<CaseOption, QCheckBox*> m_cases;
    QHash<QString, QWidget*> m_champs;   // everything whose visibility the controller decides
    QHash<QString, QComboBox*> m_listes;
    QHash<QString, EditeurDate*> m_dates;
    QHash<QString, TEditeurMontant*> m_montants;
    QHash<QString, QLabel*> m_etiquettes;
    QHash<QString, QPlainTextEdit*> m_textes;
    // These four stay null until they are created.
    QButtonGroup* m_rgChoix2 = nullptr;
    QToolButton* m_jvArrowButton1 = nullptr;
    QMenu* m_popupMenu1 = nullptr;
    QActionGroup* m_types = nullptr;
};
