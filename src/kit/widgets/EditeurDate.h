#pragma once
// A date field that takes what the operator types as typed: any digits in jj/mm/aaaa form stay
// in the field, and the date is checked when the operator leaves it or presses Enter. A date
// that does not exist or lies outside the field's limits is said, beside the field, and the
// focus stays there with the text as typed; the field's date stays the last one it accepted.
#include <QDate>
#include <QLineEdit>

class EditeurDate : public QLineEdit
{
    Q_OBJECT
public:
    explicit EditeurDate(QWidget* parent = nullptr);

    // The field as the operator knows it, first word capitalised ("Date de fin du report"):
    // the messages name it.
    void setLibelle(const QString& libelle) { m_libelle = libelle; }

    QDate date() const { return m_date; }
    // Kept within the limits, as the limits are kept by setMinimumDate and setMaximumDate.
    void setDate(const QDate& date);
    QDate minimumDate() const { return m_minimum; }
    void setMinimumDate(const QDate& minimum);
    void setMaximumDate(const QDate& maximum);

    // What the typed text would become: empty when the text is taken, else the message.
    QString refus() const;
    // Checks the typed text: taken (true), or said and kept (false).
    bool verifier();

Q_SIGNALS:
    void dateChanged(const QDate& date);

protected:
    void focusOutEvent(QFocusEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    void afficher();
    // A calendar under the field, within its limits; a click there takes the date.
    void ouvrirCalendrier();

    QString m_libelle;
    QDate m_date;
    QDate m_minimum{1900, 1, 1};
    QDate m_maximum{2099, 12, 31};
};
