#include "kit/widgets/OrdreTabulation.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace ordre_tabulation {

namespace {

struct Place
{
    QList<QWidget*> controles;   // one control, or a scrolled area's contents in their order
    QRect rect;                  // in the zone's coordinates
};

void collecter(QWidget* zone, QWidget* parent, QList<Place>& places)
{
    for (QObject* objet : parent->children()) {
        auto* w = qobject_cast<QWidget*>(objet);
        if (!w || w->isWindow())
            continue;
        const QRect rect(w->mapTo(zone, QPoint(0, 0)), w->size());
        // Contents taller than their area would otherwise mix with what stands below it.
        if (auto* defilement = qobject_cast<QScrollArea*>(w)) {
            if (defilement->widget())
                places.append({naturel(defilement->widget()), rect});
            continue;
        }
        if (w->focusPolicy() & Qt::TabFocus) {
            places.append({{w}, rect});
            continue;
        }
        collecter(zone, w, places);
    }
}

} // namespace

QList<QWidget*> naturel(QWidget* zone)
{
    QList<Place> places;
    collecter(zone, zone, places);
    // Rows: a control whose middle lies within the height of the row's first control joins
    // that row (a check box beside a taller list is on the list's row).
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return a.rect.center().y() < b.rect.center().y(); });
    QList<QWidget*> resultat;
    for (qsizetype debut = 0; debut < places.size();) {
        const QRect premier = places.at(debut).rect;
        qsizetype fin = debut + 1;
        while (fin < places.size() && places.at(fin).rect.center().y() <= premier.bottom())
            ++fin;
        std::stable_sort(places.begin() + debut, places.begin() + fin,
                         [](const Place& a, const Place& b) { return a.rect.x() < b.rect.x(); });
        for (qsizetype i = debut; i < fin; ++i)
            resultat.append(places.at(i).controles);
        debut = fin;
    }
    return resultat;
}

namespace {

bool arret(QWidget* w)
{
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
        return false;
    auto* radio = qobject_cast<QRadioButton*>(w);
    if (!radio || radio->isChecked())
        return true;
    // Not the chosen one of its group: a stop only when none of the group is chosen, for the first.
    QList<QAbstractButton*> groupe;
    if (radio->group() && radio->group()->exclusive())
        groupe = radio->group()->buttons();
    else if (radio->autoExclusive() && radio->parentWidget())
        for (QRadioButton* r : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (r->autoExclusive())
                groupe << r;
    for (QAbstractButton* b : groupe)
        if (b->isChecked())
            return false;
    return groupe.isEmpty() || groupe.constFirst() == radio;
}

} // namespace

QWidget* suivant(const QList<QWidget*>& controles, QWidget* focus, bool avant)
{
    qsizetype ici = -1;
    for (qsizetype i = 0; i < controles.size() && ici < 0; ++i)
        if (controles.at(i) == focus || (focus && controles.at(i)->isAncestorOf(focus)))
            ici = i;
    if (ici < 0)
        return nullptr;
    const qsizetype n = controles.size();
    for (qsizetype pas = 1; pas <= n; ++pas) {
        QWidget* w = controles.at(((ici + (avant ? -pas : pas)) % n + n) % n);
        if (arret(w))
            return w;
    }
    return nullptr;
}

}   // namespace ordre_tabulation
