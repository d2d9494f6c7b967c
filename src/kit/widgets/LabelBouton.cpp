/*
 * Makes a QLabel act as a push button. Mouse, keyboard and accessibility actions all go through
 * presser, which emits clicked only while enabled. An accessibility factory, installed on the
 * first construction, gives each TLabelBouton the Button role, its caption as name and a press
 * action. Two flags track a left press begun on the label and a Space held down. A click therefore
 * needs press and release on the label, and Space presses on its release. Painting adds a dotted
 * focus frame whose colour depends on whether the background is filled.
 */
#include "kit/widgets/LabelBouton.h"

#include "kit/widgets/Apparence.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A screen reader would announce a label as static text: ours are buttons, pressed by name.
class AccessibleLabelBouton : public QAccessibleWidget
{
public:
    explicit AccessibleLabelBouton(TLabelBouton* bouton) : QAccessibleWidget(bouton, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString nom = widget()->accessibleName();
            // An accessible name set explicitly wins; otherwise the caption is read.
            return nom.isEmpty() ? static_cast<const QLabel*>(widget())->text() : nom;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList noms = QAccessibleWidget::actionNames();
        // The press action is offered only while enabled; doAction still goes through presser,
        // which checks again.
        if (widget()->isEnabled())
            noms.prepend(pressAction());
        return noms;
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<TLabelBouton*>(widget())->presser();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* fabriqueAccessible(const QString& classe, QObject* objet)
{
    // Null for any other class, so other factories or the default interface serve those.
    if (classe == QLatin1String("TLabelBouton") && objet && objet->isWidgetType())
        return new AccessibleLabelBouton(static_cast<TLabelBouton*>(objet));
    return nullptr;
}

void stylerTexte(QLabel* label, const QString& nom, const QString& texte, int hauteurPolice)
{
    label->setObjectName(nom);
    label->setText(texte);
    label->setAccessibleName(texte);
    // Plain text, so markup characters in a caption are shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(PoliceCalibri(hauteurPolice, true));
    label->setCursor(Qt::PointingHandCursor);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    // A disabled button ("Traiter" during a run) shows greyed text, as a disabled label does.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, CouleurQt(kGrisTexteInactif));
    label->setPalette(palette);
}

}   // namespace

TLabelBouton::TLabelBouton(const QString& nom, const QString& texte, QWidget* parent)
    : QLabel(parent)
{
    // A function-local static is initialised once, so the factory is installed once however many
    // buttons are built.
    static const bool fabrique = [] {
        QAccessible::installFactory(fabriqueAccessible);
        return true;
    }();
    Q_UNUSED(fabrique);
    stylerTexte(this, nom, texte, 13);
    AppliquerCouleur(this, QPalette::Window, kBleuBouton);
    setAutoFillBackground(true);
    setFixedSize(kLargeur, kHauteur);
    // StrongFocus: both Tab and a click give it the focus.
    setFocusPolicy(Qt::StrongFocus);
}

TLabelBouton* TLabelBouton::transparent(const QString& nom, const QString& texte, int hauteurPolice, QWidget* parent)
{
    // Built through the constructor, so the factory is installed, then restyled with its own font
    // height, no fill, and the fixed size lifted so a layout can size it.
    auto* label = new TLabelBouton(nom, texte, parent);
    stylerTexte(label, nom, texte, hauteurPolice);
    label->setAutoFillBackground(false);
    label->setMinimumSize(0, 0);
    label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return label;
}

void TLabelBouton::presser()
{
    if (isEnabled())
        Q_EMIT clicked();
}

void TLabelBouton::mousePressEvent(QMouseEvent* evenement)
{
    // Only the left button arms a click.
    m_appuye = evenement->button() == Qt::LeftButton;
    QLabel::mousePressEvent(evenement);
}

void TLabelBouton::mouseReleaseEvent(QMouseEvent* evenement)
{
    // A click is a press and a release on the label, as for a button.
    const bool clic = m_appuye && evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint());
    m_appuye = false;
    QLabel::mouseReleaseEvent(evenement);
    if (clic)
        presser();
}

void TLabelBouton::keyPressEvent(QKeyEvent* evenement)
{
    // Only the keypad modifier is tolerated, so the keypad's Enter counts while Ctrl+Enter goes on
    // to QLabel.
    const bool seule = !(evenement->modifiers() & ~Qt::KeypadModifier);
    if (seule && (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter)) {
        // A held Enter presses once, not on each repeat.
        if (!evenement->isAutoRepeat())
            presser();
        return;
    }
    if (seule && evenement->key() == Qt::Key_Space) {
        m_espace = true;
        return;
    }
    QLabel::keyPressEvent(evenement);
}

void TLabelBouton::keyReleaseEvent(QKeyEvent* evenement)
{
    // A Space release with no press seen here, for example when the focus arrived with Space
    // already down, presses nothing.
    if (evenement->key() == Qt::Key_Space && !evenement->isAutoRepeat() && m_espace) {
        m_espace = false;
        presser();
        return;
    }
    QLabel::keyReleaseEvent(evenement);
}

void TLabelBouton::focusOutEvent(QFocusEvent* evenement)
{
    // A Space released elsewhere presses nothing.
    m_espace = false;
    QLabel::focusOutEvent(evenement);
}

void TLabelBouton::paintEvent(QPaintEvent* evenement)
{
    QLabel::paintEvent(evenement);
    if (!hasFocus())
        return;
    // Inside the label's own colours: white on the dark blue of a button, the button's blue on
    // the light band under a transparent one.
    QPainter peintre(this);
    // autoFillBackground is true for constructor-built buttons and false for transparent ones.
    QPen trait(autoFillBackground() ? QColor(Qt::white) : CouleurQt(kBleuBouton));
    trait.setStyle(Qt::DotLine);
    peintre.setPen(trait);
    // With a 1-pixel pen, drawRect covers one pixel more than the rect's width and height, so -4
    // leaves the same 3 px gap on the right and bottom as on the left and top.
    peintre.drawRect(rect().adjusted(3, 3, -4, -4));
}
