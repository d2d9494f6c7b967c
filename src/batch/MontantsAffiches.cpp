/*
 * Converts between the double values held by editors and exact fb::Decimal amounts, and formats an
 * amount in euros with the French decimal separator.
 */
#include "batch/MontantsAffiches.h"

#include "systeme/Francais.h"

#include <cmath>

namespace montants_affiches {

std::optional<fb::Decimal> depuisEditeur(double valeur, int decimales)
{
    // For example, 39.95 with 2 decimals scales to about 3994.9999…, which rounds to 3995 at scale
    // -2. The 9.2e18 bound keeps the cast inside qint64.
    const double echelonne = std::round(valeur * std::pow(10.0, decimales));
    if (!std::isfinite(echelonne) || std::fabs(echelonne) >= 9.2e18)
        return std::nullopt;
    return fb::Decimal{static_cast<qint64>(echelonne), -decimales};
}

double versEditeur(const fb::Decimal& d)
{
    return static_cast<double>(d.valeur) * std::pow(10.0, d.echelle);
}

QString euro(const fb::Decimal& d)
{
    const auto deux = decimaux::versEchelle(d, 2);
    if (!deux)
        return QString();
    const QLocale locale = francais::locale();
    const qint64 v = deux->valeur;
    // Negating in unsigned arithmetic keeps the smallest qint64 from overflowing.
    const quint64 absolu = v < 0 ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
    QString t = QString::number(absolu / 100) + locale.decimalPoint()
        + QStringLiteral("%1").arg(absolu % 100, 2, 10, QLatin1Char('0'));
    if (v < 0)
        t.prepend(locale.negativeSign());
    return t + QStringLiteral("€");
}

} // namespace montants_affiches
