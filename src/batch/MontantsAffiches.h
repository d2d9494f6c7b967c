#pragma once
// Amounts as the options page edits and shows them: its editors hold doubles, the values stay
// exact decimals; an article's price is shown in euros.
#include "db/Decimal.h"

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
