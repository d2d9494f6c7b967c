/*
 * Builds the options page inside the given tab widget and keeps it in step with ControleurOptions
 * both ways. Each edit goes to the controller, and the widget is then redrawn from it, so a
 * refused or adjusted value is put back. The controller's signals redraw widgets by name. The
 * helpers ending in A, with etiquette and panneau, create every widget and record it by object
 * name in m_champs and in a map for its kind. Those names are the controller's and the field
 * tables' keys. The constructor must build every section before naming, connecting and the first
 * full redraw.
 */
#include "batch/widgets/PageOptions.h"

#include "batch/MontantsAffiches.h"
#include "batch/Operations.h"
#include "kit/widgets/Apparence.h"
#include "kit/widgets/EditeurDate.h"
#include "firebird/Decimal.h"
#include "batch/widgets/EditeurMontant.h"
#include "systeme/Texte.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QTextCursor>
#include <QToolTip>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Room left at the bottom of the page for its label buttons.
constexpr int kBandeBoutons = 40;

// One message type of the menu: the action's object name, its text, and the code passed to
// setTypeMessage.
struct Type
{
    const char* nom;
    const char* texte;
    int type;
};
const Type kTypes[] = {{"Alerte1", "Alerte", 1}, {"Message1", "Message", 2}, {"Remarque1", "Remarque", 0}};

// What a screen reader calls each field, whole (the labels beside them, "Entre", "et", say
// little alone), and the label that stands for it (its buddy). A list would otherwise be
// named by its current item.
struct NomChamp
{
    const char* champ;
    const char* etiquette;   // none for the message fields
    const char* nom;
};
// Each champ must be a widget that a helper created, and each etiquette a label that etiquette()
// created. The label's lookup result is used without a check.
const NomChamp kNomsChamps[] = {
    {"Memo1", nullptr, "Texte du message à créer"},
    {"edtDateInc", "Label2", "Date de début du report"},
    {"edtDate2Inc", "Label15", "Date de fin du report"},
    {"edtDateEch", "Label10", "Date de l'échéance à créer"},
    {"cbModes", "Label11", "Mode de paiement de l'échéance à créer"},
    {"cbArticle", "Label12", "Article (accès) de l'échéance à créer"},
    {"edtDateAnnul", "Label16", "Date de paiement des prélèvements à annuler"},
    {"cbModes2", "Label17", "Mode de paiement des prélèvements à annuler"},
    {"edtDateEch1", "Label28", "Première date des échéances à modifier"},
    {"edtDateEch2", "Label29", "Dernière date des échéances à modifier"},
    {"edtMontant3", "Label23", "Montant minimum des échéances à modifier"},
    {"edtMontant4", "Label24", "Montant maximum des échéances à modifier"},
    {"cbModes4", "Label25", "Mode de paiement des échéances à modifier"},
    {"edtValeur1", "Label27", "Modification du montant des échéances (pourcentage ou montant)"},
    {"cbArticle2", "lblArticle", "Article de la remise à 0 des soldes"},
    {"mmoSolde", nullptr, "Message de la remise à 0 des soldes"},
};

} // namespace

// The page's sections, one per operation in the page's order, then the message type.
struct PageOptions::Sections
{
    // The page being built, the scrolled content that parents top-level widgets, and the column
    // the sections are added to, in order.
    PageOptions& p;
    QWidget* contenu;
    QVBoxLayout* colonne;

    // The panel that a box's click shows, indented below the box: its grid.
    QGridLayout* panneauIndente(const QString& nom)
    {
        // The 16-pixel left margin indents the panel under its box. Column 1 stretches, so lists
        // take the spare width.
        QWidget* pnl = p.panneau(contenu, nom);
        auto* g = new QGridLayout(pnl);
        g->setContentsMargins(16, 0, 0, 0);
        g->setColumnStretch(1, 1);
        colonne->addWidget(pnl);
        return g;
    }

    void message();
    void report();
    void echeance();
    void annulation();
    void montants();
    void solde();
    void typeMessage();
};

PageOptions::PageOptions(QWidget* tsOption, ControleurOptions& controleur)
    : QObject(tsOption), m_page(tsOption), m_controleur(controleur)
{
    auto* cadre = new QVBoxLayout(m_page);
    // The bottom margin keeps kBandeBoutons pixels free for the page's label buttons.
    cadre->setContentsMargins(0, 0, 0, kBandeBoutons);
    auto* defilement = new QScrollArea(m_page);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    // Not a stop for Tab: the area follows the control that has the focus.
    defilement->setFocusPolicy(Qt::NoFocus);
    // No horizontal scrolling: with a resizable widget, the content width follows the area's
    // width.
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cadre->addWidget(defilement);
    auto* contenu = new QWidget;
    contenu->setAutoFillBackground(false);
    defilement->setWidget(contenu);
    // Neither the content nor the viewport fills its background, so the tab's own colour shows
    // through.
    defilement->viewport()->setAutoFillBackground(false);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(8, 8, 8, 8);
    colonne->setSpacing(4);

    // Each section adds its widgets to colonne, so the call order is the order on the page.
    Sections sections{*this, contenu, colonne};
    sections.message();
    sections.report();
    sections.echeance();
    sections.annulation();
    sections.montants();
    sections.solde();
    sections.typeMessage();
    // The trailing stretch keeps the sections packed at the top when the page is taller than they
    // are.
    colonne->addStretch();
    // Must follow every section, because it looks up each widget by name. Connecting comes before
    // the first full redraw.
    nommerChamps();
    connecter();
    synchroniserTout();
}

void PageOptions::Sections::message()
{
    colonne->addWidget(p.caseA(contenu, CaseOption::cbMsg, LibelleCase(CaseOption::cbMsg)));
    colonne->addWidget(p.texteA(contenu, QStringLiteral("Memo1")));
}

void PageOptions::Sections::report()
{
    colonne->addWidget(p.caseA(contenu, CaseOption::cbIncPrel, LibelleCase(CaseOption::cbIncPrel)));
    {
        // This row has no panel, so each of its labels and editors is shown or hidden by its own
        // name.
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(p.etiquette(contenu, QStringLiteral("Label2"), QStringLiteral("Date de début")));
        ligne->addWidget(p.editeurDateA(contenu, QStringLiteral("edtDateInc")));
        ligne->addWidget(p.etiquette(contenu, QStringLiteral("Label15"), QStringLiteral("Date de fin")));
        ligne->addWidget(p.editeurDateA(contenu, QStringLiteral("edtDate2Inc")));
        ligne->addStretch();
        colonne->addLayout(ligne);
    }
}

void PageOptions::Sections::echeance()
{
    colonne->addWidget(p.caseA(contenu, CaseOption::cbCreate, LibelleCase(CaseOption::cbCreate)));
    {
        QGridLayout* g = panneauIndente(QStringLiteral("pnlEcheance"));
        QWidget* pnl = g->parentWidget();
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label10"), QStringLiteral("Date")), 0, 0);
        g->addWidget(p.editeurDateA(pnl, QStringLiteral("edtDateEch")), 0, 1, Qt::AlignLeft);
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label11"), QStringLiteral("Mode de paiement")), 1, 0);
        g->addWidget(p.listeA(pnl, QStringLiteral("cbModes")), 1, 1);
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label12"), QStringLiteral("Article (accès)")), 2, 0);
        g->addWidget(p.listeA(pnl, QStringLiteral("cbArticle")), 2, 1);
        // The label starts with the controller's text and is refreshed later by synchroniserTexte
        // under the same name.
        g->addWidget(p.etiquette(pnl, QStringLiteral("lblMontant"), p.m_controleur.texte(QStringLiteral("lblMontant"))),
                     2, 2);
    }
}

void PageOptions::Sections::annulation()
{
    colonne->addWidget(p.caseA(contenu, CaseOption::cbAnnulation, LibelleCase(CaseOption::cbAnnulation)));
    {
        QGridLayout* g = panneauIndente(QStringLiteral("pnlAnnulation"));
        QWidget* pnl = g->parentWidget();
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label16"), QStringLiteral("Date de paiement")), 0, 0);
        g->addWidget(p.editeurDateA(pnl, QStringLiteral("edtDateAnnul")), 0, 1, Qt::AlignLeft);
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label17"), QStringLiteral("Mode de paiement")), 1, 0);
        g->addWidget(p.listeA(pnl, QStringLiteral("cbModes2")), 1, 1);
    }
}

void PageOptions::Sections::montants()
{
    colonne->addWidget(p.caseA(contenu, CaseOption::cbModifMontant, LibelleCase(CaseOption::cbModifMontant)));
    colonne->addWidget(p.caseA(contenu, CaseOption::cbModifMontant2, LibelleCase(CaseOption::cbModifMontant2)));
    {
        // Built without panneauIndente because its grid has four columns and the last one
        // stretches.
        QWidget* pnl = p.panneau(contenu, QStringLiteral("pnlMontant2"));
        auto* g = new QGridLayout(pnl);
        g->setContentsMargins(16, 0, 0, 0);
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label28"), QStringLiteral("Entre")), 0, 0);
        g->addWidget(p.editeurDateA(pnl, QStringLiteral("edtDateEch1")), 0, 1);
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label29"), QStringLiteral("et")), 0, 2);
        g->addWidget(p.editeurDateA(pnl, QStringLiteral("edtDateEch2")), 0, 3, Qt::AlignLeft);
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label23"), QStringLiteral("Entre")), 1, 0);
        g->addWidget(p.editeurMontantA(pnl, QStringLiteral("edtMontant3")), 1, 1);
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label24"), QStringLiteral("et")), 1, 2);
        g->addWidget(p.editeurMontantA(pnl, QStringLiteral("edtMontant4")), 1, 3, Qt::AlignLeft);

        auto* rgChoix2 = new QGroupBox(QStringLiteral("Montant"), pnl);
        rgChoix2->setObjectName(QStringLiteral("rgChoix2"));
        auto* choix = new QHBoxLayout(rgChoix2);
        // Owned by the page. The button ids 0 and 1 are the values of rgChoix2, "Pourcent." and
        // "Fixe".
        p.m_rgChoix2 = new QButtonGroup(&p);
        const QStringList libelles = {QStringLiteral("Pourcent."), QStringLiteral("Fixe")};
        for (int i = 0; i < libelles.size(); ++i) {
            auto* bouton = new QRadioButton(libelles[i], rgChoix2);
            bouton->setObjectName(QStringLiteral("rgChoix2_%1").arg(i));
            p.m_rgChoix2->addButton(bouton, i);
            choix->addWidget(bouton);
        }
        g->addWidget(rgChoix2, 2, 0, 1, 2);
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label25"), QStringLiteral("Mode de paiement")), 3, 0);
        g->addWidget(p.listeA(pnl, QStringLiteral("cbModes4")), 3, 1, 1, 3);
        // Like lblMontant, this label's text comes from the controller and follows it through
        // synchroniserTexte.
        g->addWidget(p.etiquette(pnl, QStringLiteral("Label27"), p.m_controleur.texte(QStringLiteral("Label27"))), 4, 0);
        g->addWidget(p.editeurMontantA(pnl, QStringLiteral("edtValeur1")), 4, 1);
        QLabel* label26 = p.etiquette(pnl, QStringLiteral("Label26"), QStringLiteral("échéances avec vente"));
        QFont italique = label26->font();
        italique.setItalic(true);
        label26->setFont(italique);
        AppliquerCouleur(label26, QPalette::WindowText, kBleu);
        g->addWidget(label26, 4, 2, 1, 2);
        g->setColumnStretch(3, 1);
        colonne->addWidget(pnl);
    }
}

void PageOptions::Sections::solde()
{
    // Unlike the other sections, the box sits inside the panel with no indent, so hiding
    // pnlRazSolde hides the box as well.
    QWidget* pnl = p.panneau(contenu, QStringLiteral("pnlRazSolde"));
    auto* g = new QGridLayout(pnl);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(p.caseA(pnl, CaseOption::cbSolde, LibelleCase(CaseOption::cbSolde)), 0, 0, 1, 2);
    g->addWidget(p.etiquette(pnl, QStringLiteral("lblArticle"), QStringLiteral("Article ")), 1, 0);
    g->addWidget(p.listeA(pnl, QStringLiteral("cbArticle2")), 1, 1);
    g->addWidget(p.texteA(pnl, QStringLiteral("mmoSolde")), 2, 0, 1, 2);
    g->setColumnStretch(1, 1);
    colonne->addWidget(pnl);
}

// Message type of the balance-reset message.
void PageOptions::Sections::typeMessage()
{
    p.m_jvArrowButton1 = new QToolButton(contenu);
    p.m_jvArrowButton1->setObjectName(QStringLiteral("JvArrowButton1"));
    p.m_jvArrowButton1->setText(QStringLiteral("A"));
    p.m_jvArrowButton1->setAccessibleName(QStringLiteral("Type du message de la remise à 0 des soldes"));
    // InstantPopup opens the menu on any click on the button.
    p.m_jvArrowButton1->setPopupMode(QToolButton::InstantPopup);
    p.m_popupMenu1 = new QMenu(p.m_jvArrowButton1);
    p.m_popupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    p.m_types = new QActionGroup(&p);
    // An exclusive group: checking one type unchecks the other two.
    p.m_types->setExclusive(true);
    for (const Type& t : kTypes) {
        QAction* action = p.m_popupMenu1->addAction(QString::fromUtf8(t.texte));
        action->setObjectName(QLatin1String(t.nom));
        action->setCheckable(true);
        action->setData(t.type);
        p.m_types->addAction(action);
    }
    p.m_jvArrowButton1->setMenu(p.m_popupMenu1);
    ControleurOptions& controleur = p.m_controleur;
    // triggered fires only on an action the operator chooses. The controller then signals
    // typeMessageChange, which redraws the checks.
    QObject::connect(p.m_types, &QActionGroup::triggered, &p,
                     [&controleur](QAction* action) { controleur.setTypeMessage(action->data().toInt()); });
    auto* ligne = new QHBoxLayout;
    ligne->addStretch();
    ligne->addWidget(p.m_jvArrowButton1);
    colonne->addLayout(ligne);
}

void PageOptions::nommerChamps()
{
    for (const NomChamp& n : kNomsChamps) {
        QWidget* champ = m_champs.value(QLatin1String(n.champ));
        Q_ASSERT(champ);
        champ->setAccessibleName(QString::fromUtf8(n.nom));
        // A date editor is also given the whole name as its own label.
        if (auto* date = qobject_cast<EditeurDate*>(champ))
            date->setLibelle(QString::fromUtf8(n.nom));
        // The buddy lets the label's shortcut move the focus to its field.
        if (n.etiquette)
            m_etiquettes.value(QLatin1String(n.etiquette))->setBuddy(champ);
    }
}

void PageOptions::connecter()
{
    // idClicked fires only on the operator's click, not on setChecked. edtValeur1 is redrawn after
    // it, because the controller may put a new value there when the choice changes.
    connect(m_rgChoix2, &QButtonGroup::idClicked, this, [this](int id) {
        m_controleur.setRgChoix2(id);
        synchroniserChoix2();
    });

    // Each signal names a field. Every handler ignores a name it does not hold, so one signal can
    // reach widgets of every kind.
    connect(&m_controleur, &ControleurOptions::cocheChange, this, [this](CaseOption c) { synchroniserCase(c); });
    connect(&m_controleur, &ControleurOptions::visibiliteChange, this,
            [this](const QString& nom) { synchroniserVisibilite(nom); });
    connect(&m_controleur, &ControleurOptions::listeChange, this, [this](const QString& nom) { synchroniserListe(nom); });
    connect(&m_controleur, &ControleurOptions::choixChange, this, [this](const QString& nom) { synchroniserChoix(nom); });
    connect(&m_controleur, &ControleurOptions::dateChange, this, [this](const QString& nom) { synchroniserDate(nom); });
    connect(&m_controleur, &ControleurOptions::montantChange, this,
            [this](const QString& nom) { synchroniserMontant(nom); });
    connect(&m_controleur, &ControleurOptions::texteChange, this, [this](const QString& nom) { synchroniserTexte(nom); });
    connect(&m_controleur, &ControleurOptions::rgChoix2Change, this, [this] { synchroniserChoix2(); });
    connect(&m_controleur, &ControleurOptions::typeMessageChange, this, [this] { synchroniserTypeMessage(); });
}

QCheckBox* PageOptions::caseA(QWidget* parent, CaseOption c, const QString& texte)
{
    auto* box = new QCheckBox(texte, parent);
    const QString nom = ControleurOptions::nomCase(c);
    box->setObjectName(nom);
    m_cases.insert(c, box);
    // Recorded by its case in m_cases for checking and by its name in m_champs for visibility.
    m_champs.insert(nom, box);
    // clicked fires only on the operator's click, never on setChecked, so redrawing the box does
    // not call the controller back.
    connect(box, &QCheckBox::clicked, this, [this, c](bool coche) {
        m_controleur.setCoche(c, coche);
        synchroniserCase(c);   // a refused tick puts the box back
    });
    return box;
}

QPlainTextEdit* PageOptions::texteA(QWidget* parent, const QString& nom)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(nom);
    memo->setFixedHeight(48);
    // Tab goes on to the next control, as in every other field of the page.
    memo->setTabChangesFocus(true);
    m_textes.insert(nom, memo);
    m_champs.insert(nom, memo);
    // textChanged also fires on setPlainText, so every code path that sets the text blocks the
    // memo's signals.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, nom, memo] {
        QString texte = memo->toPlainText();
        // A non-empty result means the text holds a character outside Windows-1252. The controller
        // then receives the text with such characters removed.
        const QString refuse = texte::horsCp1252(texte);
        if (!refuse.isEmpty())
            retirerCaracteres(memo, texte, refuse);
        m_controleur.setTexte(nom, texte);
    });
    return memo;
}

// The club database holds Windows-1252 texts, where another character would become "?": it is
// taken out where it was typed or pasted, and the field names it.
void PageOptions::retirerCaracteres(QPlainTextEdit* memo, QString& texte, const QString& premier)
{
    // Taken before the text is replaced, to put the cursor back near where the operator was
    // typing.
    const int position = memo->textCursor().position();
    const qsizetype avant = texte.size();
    // Every occurrence of the refused character is removed. The check is then asked again until
    // the text holds no such character.
    for (QString c = premier; !c.isEmpty(); c = texte::horsCp1252(texte))
        texte.remove(c);
    {
        // Blocked so the replaced text does not trigger this handler again.
        const QSignalBlocker bloque(memo);
        memo->setPlainText(texte);
        QTextCursor curseur = memo->textCursor();
        // The cursor moves back by the number of characters removed, bounded to the text. For
        // example, with 10 characters, the cursor at 8 and 2 removed, it ends at 6.
        curseur.setPosition(int(qBound(qsizetype(0), position - (avant - texte.size()), texte.size())));
        memo->setTextCursor(curseur);
    }
    const QString message = QStringLiteral("Le caractère %1 ne peut pas être enregistré dans la base du club : "
                                           "il a été retiré.")
                                .arg(texte::nommerCaractere(premier));
    memo->setToolTip(message);
    // The message is kept as the field's tooltip and also shown at once, just below its
    // bottom-left corner.
    QToolTip::showText(memo->mapToGlobal(QPoint(0, memo->height())), message, memo);
}

QLabel* PageOptions::etiquette(QWidget* parent, const QString& nom, const QString& texte)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    // Kept by name for buddies and controller-driven texts, and in m_champs so its visibility
    // follows the controller.
    m_etiquettes.insert(nom, label);
    m_champs.insert(nom, label);
    return label;
}

EditeurDate* PageOptions::editeurDateA(QWidget* parent, const QString& nom)
{
    // A typed date is taken when the operator leaves the editor, or said there and kept.
    auto* editeur = new EditeurDate(parent);
    editeur->setObjectName(nom);
    // Room for the date and the calendar's arrow at its end.
    editeur->setFixedWidth(editeur->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
    m_dates.insert(nom, editeur);
    m_champs.insert(nom, editeur);
    connect(editeur, &EditeurDate::dateChanged, this, [this, nom](const QDate& date) {
        // A refused date puts the controller's date and minimum back into the editor.
        if (!m_controleur.setDate(nom, date))
            synchroniserDate(nom);
    });
    return editeur;
}

TEditeurMontant* PageOptions::editeurMontantA(QWidget* parent, const QString& nom)
{
    auto* editeur = new TEditeurMontant(parent);
    editeur->setObjectName(nom);
    // ChampNomme throws std::invalid_argument for a name that has no row, so every amount editor
    // needs its row in the amount table.
    if (ChampNomme(ChampsMontant(), nom).positif)
        editeur->setMinimum(0);
    m_montants.insert(nom, editeur);
    m_champs.insert(nom, editeur);
    connect(editeur, &QDoubleSpinBox::valueChanged, this, [this, nom](double valeur) {
        const auto montant = montants_affiches::depuisEditeur(valeur, 2);
        // An amount the conversion cannot give, or one the controller refuses, is replaced by the
        // controller's amount.
        if (!montant || !m_controleur.setMontant(nom, *montant))
            synchroniserMontant(nom);
    });
    return editeur;
}

QComboBox* PageOptions::listeA(QWidget* parent, const QString& nom)
{
    // Choice only, with type-ahead: a chosen item always carries its id.
    auto* liste = new QComboBox(parent);
    liste->setObjectName(nom);
    liste->setEditable(false);
    liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    liste->setMinimumContentsLength(12);
    m_listes.insert(nom, liste);
    m_champs.insert(nom, liste);
    // clear and addItems also change the index, but synchroniserListe blocks signals, so only the
    // operator's choices reach this handler.
    connect(liste, &QComboBox::currentIndexChanged, this, [this, nom](int index) {
        m_controleur.setChoix(nom, index);
        // Redrawn because the controller may keep another index than the one chosen.
        synchroniserChoix(nom);
    });
    return liste;
}

QWidget* PageOptions::panneau(QWidget* parent, const QString& nom)
{
    auto* pnl = new QFrame(parent);
    pnl->setObjectName(nom);
    pnl->setFrameShape(QFrame::NoFrame);
    // The panels show their parent's colour, not a colour of their own.
    pnl->setAutoFillBackground(false);
    // Stored only in m_champs, so the controller can show or hide the whole panel by its name.
    m_champs.insert(nom, pnl);
    return pnl;
}

void PageOptions::synchroniserTout()
{
    for (CaseOption c : ControleurOptions::cases())
        synchroniserCase(c);
    for (const QString& nom : ControleurOptions::champs())
        synchroniserVisibilite(nom);
    for (const ChampListe& c : ChampsListe())
        synchroniserListe(c.nom);
    for (const ChampDate& c : ChampsDate())
        synchroniserDate(c.nom);
    for (const ChampMontant& c : ChampsMontant())
        synchroniserMontant(c.nom);
    for (const ChampTexte& c : ChampsTexte())
        synchroniserTexte(c.nom);
    // These two labels are in no field table, so their controller texts are named here.
    for (const char* nom : {"lblMontant", "Label27"})
        synchroniserTexte(QLatin1String(nom));
    synchroniserChoix2();
    synchroniserTypeMessage();
}

void PageOptions::synchroniserCase(CaseOption c)
{
    QCheckBox* box = m_cases.value(c);
    // Set only when the box differs, and with signals blocked.
    if (box && box->isChecked() != m_controleur.coche(c)) {
        const QSignalBlocker bloque(box);
        box->setChecked(m_controleur.coche(c));
    }
}

void PageOptions::synchroniserVisibilite(const QString& nom)
{
    // Names the page does not hold are ignored.
    if (QWidget* champ = m_champs.value(nom))
        champ->setVisible(m_controleur.visible(nom));
}

void PageOptions::synchroniserListe(const QString& nom)
{
    QComboBox* liste = m_listes.value(nom);
    if (!liste)
        return;
    const QSignalBlocker bloque(liste);
    liste->clear();
    // The list is rebuilt whole from the controller's items and chosen index, with signals
    // blocked, so the rebuild does not call setChoix.
    liste->addItems(m_controleur.elements(nom));
    liste->setCurrentIndex(m_controleur.choix(nom));
}

void PageOptions::synchroniserChoix(const QString& nom)
{
    QComboBox* liste = m_listes.value(nom);
    if (liste && liste->currentIndex() != m_controleur.choix(nom)) {
        const QSignalBlocker bloque(liste);
        liste->setCurrentIndex(m_controleur.choix(nom));
    }
}

void PageOptions::synchroniserDate(const QString& nom)
{
    EditeurDate* editeur = m_dates.value(nom);
    if (!editeur)
        return;
    const QSignalBlocker bloque(editeur);
    const QDate minimum = m_controleur.dateMinimum(nom);
    // Without a minimum from the controller, a fixed early date is used as the lower bound.
    editeur->setMinimumDate(minimum.isValid() ? minimum : QDate(1900, 1, 1));
    // The date is set after the minimum, so a new date below the old minimum is not clamped.
    editeur->setDate(m_controleur.date(nom));
}

void PageOptions::synchroniserMontant(const QString& nom)
{
    TEditeurMontant* editeur = m_montants.value(nom);
    if (!editeur)
        return;
    const QSignalBlocker bloque(editeur);
    if (nom == QLatin1String("edtValeur1"))
        editeur->setDeuxDecimales(m_controleur.valeur1DeuxDecimales());
    editeur->setValue(montants_affiches::versEditeur(m_controleur.montant(nom)));
}

void PageOptions::synchroniserTexte(const QString& nom)
{
    const QString texte = m_controleur.texte(nom);
    if (QPlainTextEdit* memo = m_textes.value(nom)) {
        // Set only when the text differs, so a redraw does not move the cursor of a memo being
        // typed in.
        if (memo->toPlainText() != texte) {
            const QSignalBlocker bloque(memo);
            memo->setPlainText(texte);
        }
        return;
    }
    // A name that is not a memo is a controller-driven label.
    if (QLabel* label = m_etiquettes.value(nom))
        label->setText(texte);
}

void PageOptions::synchroniserChoix2()
{
    // button() returns null for an id other than 0 or 1, and then no button is changed. setChecked
    // emits no idClicked.
    if (QAbstractButton* bouton = m_rgChoix2->button(m_controleur.rgChoix2()))
        bouton->setChecked(true);
    // edtValeur1's mode and value come from the controller after the choice, so it is redrawn with
    // it.
    synchroniserMontant(QStringLiteral("edtValeur1"));
}

void PageOptions::synchroniserTypeMessage()
{
    for (QAction* action : m_types->actions())
        action->setChecked(m_controleur.marque(action->data().toInt()));
}
