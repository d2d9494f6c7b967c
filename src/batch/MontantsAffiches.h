#pragma once
// Amounts as the options page edits and shows them: its editors hold doubles, the values stay
// exact decimals; an article's price is shown in euros.
#include "firebird/Decimal.h"

#include <QString>
#include <optional>

namespace montants_affiches {

// The value of an editor holding at most `decimales` decimals; nothing beyond 64 bits.
std::optional<fb::Decimal> depuisEditeur(double valeur, int decimales);
double versEditeur(const fb::Decimal& d);

// The amount with two decimals, the French separator whatever the machine's locale, no
// grouping, then "€": "39,95€".
QString euro(const fb::Decimal& d);

} // namespace montants_affiches

namespace decimaux {

// The amounts an operator can type in the options page's editors: ±999,999,999.99, in cents.
inline constexpr qint64 kCentimesMax = 99'999'999'999;

} // namespace decimaux
