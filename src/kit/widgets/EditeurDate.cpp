/*
 * Keeps the accepted date (m_date) apart from the typed text. Only verifier turns text into a
 * date: it asks refus for a message and, when there is none, parses the same pattern again and
 * hands the result to setDate. setDate clamps into [m_minimum, m_maximum], rewrites the text and
 * signals only a real change. The limit setters keep minimum <= maximum and then clamp again.
 * Enter, leaving the field and the arrows all go through verifier, and the calendar through
 * setDate.
 */
#include "kit/widgets/EditeurDate.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

namespace {

// Display and message format: two-digit day and month, four-digit year.
const QString kFormat = QStringLiteral("dd/MM/yyyy");

const QRegularExpression& FormeDate()
{
    // Day and month may have one or two digits, so such a date is accepted and shown again with
    // two digits.
    static const QRegularExpression forme(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    return forme;
}

} // namespace

EditeurDate::EditeurDate(QWidget* parent)
    : QLineEdit(parent)
{
    // Digits and slashes only, whatever they make: the date is judged as a whole, on leaving.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), this));
    setMaxLength(10);
    setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    // Starts on today, clamped to the default limits.
    m_date = qBound(m_minimum, QDate::currentDate(), m_maximum);
    afficher();
    connect(this, &QLineEdit::returnPressed, this, &EditeurDate::verifier);
    QAction* calendrier = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendrier->setToolTip(QStringLiteral("Choisir dans le calendrier"));
    connect(calendrier, &QAction::triggered, this, &EditeurDate::ouvrirCalendrier);
}

void EditeurDate::ouvrirCalendrier()
{
    // A popup parented to the field and deleted when it closes.
    auto* calendrier = new QCalendarWidget(this);
    calendrier->setWindowFlags(Qt::Popup);
    calendrier->setAttribute(Qt::WA_DeleteOnClose);
    calendrier->setDateRange(m_minimum, m_maximum);
    calendrier->setSelectedDate(m_date);
    connect(calendrier, &QCalendarWidget::clicked, this, [this, calendrier](const QDate& date) {
        // The chosen date replaces the typed text, so any refusal message is dropped.
        setToolTip({});
        setDate(date);
        afficher();
        calendrier->close();
    });
    // Placed under the field's bottom-left corner, in global coordinates.
    calendrier->move(mapToGlobal(QPoint(0, height())));
    calendrier->show();
}

void EditeurDate::setDate(const QDate& date)
{
    // An invalid date is ignored and leaves both the date and the text as they are.
    if (!date.isValid())
        return;
    // A date outside the limits becomes the nearer limit. afficher always runs, so typed text is
    // replaced even when the date does not change.
    const QDate retenue = qBound(m_minimum, date, m_maximum);
    const bool change = retenue != m_date;
    m_date = retenue;
    afficher();
    if (change)
        Q_EMIT dateChanged(m_date);
}

void EditeurDate::setMinimumDate(const QDate& minimum)
{
    if (!minimum.isValid())
        return;
    m_minimum = minimum;
    // Raising the minimum above the maximum drags the maximum along; the setDate call then clamps
    // the current date and signals only if it moved.
    if (m_maximum < m_minimum)
        m_maximum = m_minimum;
    setDate(m_date);
}

void EditeurDate::setMaximumDate(const QDate& maximum)
{
    if (!maximum.isValid())
        return;
    m_maximum = maximum;
    if (m_minimum > m_maximum)
        m_minimum = m_maximum;
    setDate(m_date);
}

QString EditeurDate::refus() const
{
    const QString tape = text();
    // Example: libelle "Date de fin" gives "La date de fin".
    const QString champ = m_libelle.isEmpty() ? QStringLiteral("La date")
                                              : QStringLiteral("La ") + m_libelle.at(0).toLower() + m_libelle.mid(1);
    const QString debut = QStringLiteral("%1 (%2)").arg(champ, tape);
    const QRegularExpressionMatch m = FormeDate().match(tape);
    if (!m.hasMatch())
        return QStringLiteral("%1 n'est pas une date de la forme jj/mm/aaaa.").arg(debut);
    // QDate(year, month, day) is invalid for month 13 or day 31 of a 30-day month. The checks run
    // in order (form, existence, minimum, maximum), and the first one that fails gives the
    // message.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return QStringLiteral("%1 n'existe pas.").arg(debut);
    if (date < m_minimum)
        return QStringLiteral("%1 doit être au plus tôt le %2.").arg(debut, m_minimum.toString(kFormat));
    if (date > m_maximum)
        return QStringLiteral("%1 doit être au plus tard le %2.").arg(debut, m_maximum.toString(kFormat));
    return {};
}

bool EditeurDate::verifier()
{
    const QString message = refus();
    if (!message.isEmpty()) {
        // Also set as the field's tooltip, so hovering shows the message again after the popup has
        // gone.
        setToolTip(message);
        QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
        return false;
    }
    setToolTip({});
    QToolTip::hideText();
    // refus has just accepted this text, so the three captures are present.
    const QRegularExpressionMatch m = FormeDate().match(text());
    setDate(QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()));
    afficher();
    return true;
}

void EditeurDate::focusOutEvent(QFocusEvent* evenement)
{
    QLineEdit::focusOutEvent(evenement);
    // Another window or a menu taking the keyboard is not the operator leaving the field; a
    // field hidden or disabled meanwhile can no longer be corrected, and shows its date again.
    const Qt::FocusReason raison = evenement->reason();
    // This covers the calendar popup taking the focus too, so opening it does not check the typed
    // text.
    if (raison == Qt::ActiveWindowFocusReason || raison == Qt::PopupFocusReason)
        return;
    if (!isVisible() || !isEnabled()) {
        setToolTip({});
        afficher();
        return;
    }
    // On refusal the focus is taken back with a zero-delay timer, after the current focus change
    // has ended, and only if the field is still visible and enabled then.
    if (!verifier())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && isEnabled())
                setFocus(Qt::OtherFocusReason);
        });
}

void EditeurDate::keyPressEvent(QKeyEvent* evenement)
{
    // The arrows move the date a day at a time, as long as the text is a date the field takes.
    const int pas = evenement->key() == Qt::Key_Up ? 1 : evenement->key() == Qt::Key_Down ? -1 : 0;
    // Only bare Up and Down step the date. A refused text blocks the step and shows its message,
    // and setDate stops the step at the limits.
    if (pas != 0 && evenement->modifiers() == Qt::NoModifier) {
        if (verifier())
            setDate(m_date.addDays(pas));
        return;
    }
    QLineEdit::keyPressEvent(evenement);
}

void EditeurDate::afficher()
{
    setText(m_date.toString(kFormat));
}
