/*
 * A spin box for amounts, typed and shown in French format with digit grouping, no arrows and
 * right alignment. textFromValue is the one place the text is built: in the default mode it always
 * shows two decimals, and otherwise it drops trailing zero decimals. setDeuxDecimales redraws the
 * text when the mode changes.
 */
#include "batch/widgets/EditeurMontant.h"

#include "batch/MontantsAffiches.h"
#include "firebird/Decimal.h"
#include "systeme/Francais.h"

#include <QLineEdit>
#include <QLocale>

TEditeurMontant::TEditeurMontant(QWidget* parent) : QDoubleSpinBox(parent)
{
    // Typed and shown the French way ("1 234,50") whatever the machine's locale.
    setLocale(francais::locale());
    setDecimals(2);
    // The bounds are the largest number of cents, in either sign, divided by 100, so the editor
    // can never hold an amount beyond that count of cents.
    setRange(-double(decimaux::kCentimesMax) / 100, double(decimaux::kCentimesMax) / 100);
    setGroupSeparatorShown(true);
    // The value, and so valueChanged, is updated only when typing ends with Enter or on leaving
    // the field, not on each keystroke.
    setKeyboardTracking(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignRight);
}

void TEditeurMontant::setDeuxDecimales(bool toujours)
{
    if (toujours == m_deuxDecimales)
        return;
    m_deuxDecimales = toujours;
    // A change of mode alone does not change the value, so Qt would not redraw. The text is
    // rebuilt here.
    lineEdit()->setText(textFromValue(value()));
}

QString TEditeurMontant::textFromValue(double valeur) const
{
    QLocale l = locale();
    // Grouping is forced on even if the locale's options leave it out, giving for example "1
    // 234,50".
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString texte = l.toString(valeur, 'f', 2);
    if (!m_deuxDecimales) {
        const QString point = l.decimalPoint();
        const qsizetype p = texte.lastIndexOf(point);
        // Trimming happens only after a decimal separator. For example, "12,50" becomes "12,5",
        // and "100,00" becomes "100," and then "100".
        if (p >= 0) {
            while (texte.endsWith(l.zeroDigit()))
                texte.chop(1);
            if (texte.endsWith(point))
                texte.chop(point.size());
        }
    }
    return texte;
}
