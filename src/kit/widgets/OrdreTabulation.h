#pragma once
// The keyboard's way through a window: the controls Tab reaches, in reading order.
#include <QList>

class QWidget;

namespace ordre_tabulation {

// The controls of `zone` that can take the focus from Tab, in reading order: rows from top
// to bottom, each from left to right, whatever order they were built in. A control that takes
// the focus is one stop (the inside of a list or a date editor is its own); a scrolled area's
// contents count where the area stands. Positions are read as they are laid out now: call it
// on a shown zone.
QList<QWidget*> naturel(QWidget* zone);

// The control Tab (or Shift+Tab, `avant`) goes to from the one that holds `focus` (or holds it
// inside), going round; only controls shown and enabled are stops, and of radio buttons that
// exclude each other only the one chosen (the arrows choose). Null when `focus` is in none.
QWidget* suivant(const QList<QWidget*>& controles, QWidget* focus, bool avant);

}   // namespace ordre_tabulation
