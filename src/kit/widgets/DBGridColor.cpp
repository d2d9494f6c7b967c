/*
 * Paints the cells of a read-only table view. The delegate lets the standard painting run first.
 * When two-colour rows are on, it then covers the cell with a background chosen from the row
 * number and writes the edit-role text at the point given by the static helpers.
 * positionTexte(index) repeats that computation for a live cell. When a text kept in its cell was
 * cut, the delegate shows it whole in a tooltip. The grid turns Ctrl+T into a header click on the
 * current column, and lets Tab leave from the last or first visual column.
 */
#include "kit/widgets/DBGridColor.h"

#include "systeme/Francais.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace {

// Keeps a non-owning pointer to the grid, which is also its QObject parent, so the delegate is
// deleted with the grid.
class DelegueBicolore : public QStyledItemDelegate
{
public:
    explicit DelegueBicolore(TDBGridColor* grille) : QStyledItemDelegate(grille), m_grille(grille) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base painting runs first, but for two-colour rows the fill below covers the whole
        // cell rect, so afterwards only OnDrawColumnCell draws over it.
        QStyledItemDelegate::paint(painter, option, index);
        if (m_grille->LignesBicolores && index.isValid() && index.model()) {
            const bool selectionnee = option.state & QStyle::State_Selected;
            QStyleOptionViewItem opt(option);
            // Merges the model's roles (font among them) into opt, so the metrics and the drawing
            // use the cell's own font.
            initStyleOption(&opt, index);
            // couleurTexte gives a colour only for selected cells; otherwise the model's
            // ForegroundRole brush is used, else the active palette's text colour.
            QColor texte = m_grille->couleurTexte(selectionnee);
            if (!texte.isValid()) {
                const QVariant premierPlan = index.data(Qt::ForegroundRole);
                texte = premierPlan.canConvert<QBrush>() && premierPlan.isValid()
                            ? premierPlan.value<QBrush>().color()
                            : option.palette.color(QPalette::Active, QPalette::Text);
            }
            const QFontMetrics metriques(opt.font);
            // The width is the cell's, and texteAffiche cuts the text only when TexteDansCellule
            // is on.
            const QString valeur = m_grille->texteAffiche(TDBGridColor::texteEdition(index), metriques,
                                                          option.rect.width());
            // save and restore keep the clip, font and pen from leaking into the cells painted
            // next with the same painter.
            painter->save();
            painter->fillRect(option.rect, m_grille->couleurFond(index, selectionnee));
            // Long texts run over into the next cell, whose own painting covers them, unless
            // the grid keeps them in their cells (a right-aligned one would run over the
            // cell before it, already painted).
            if (m_grille->TexteDansCellule)
                painter->setClipRect(option.rect);
            else
                painter->setClipping(false);
            painter->setFont(opt.font);
            painter->setPen(texte);
            painter->drawText(TDBGridColor::positionTexte(option.rect, valeur, metriques,
                                                          TDBGridColor::alignementColonne(index)),
                              valeur);
            painter->restore();
        }
        // Runs for every cell, even with two-colour rows off, after the painter has been restored.
        if (m_grille->OnDrawColumnCell)
            m_grille->OnDrawColumnCell(painter, option, index);
    }

    bool helpEvent(QHelpEvent* evenement, QAbstractItemView* vue, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Other help events, and grids that let text run over, keep the default behaviour (the
        // model's ToolTipRole).
        if (evenement->type() != QEvent::ToolTip || !m_grille->TexteDansCellule || !index.isValid())
            return QStyledItemDelegate::helpEvent(evenement, vue, option, index);
        const QString texte = TDBGridColor::texteEdition(index);
        // The text is shown whole in a tooltip only when the width rule used for painting would
        // have cut it; otherwise any tooltip is hidden and the event is consumed.
        if (m_grille->texteAffiche(texte, QFontMetrics(option.font), option.rect.width()) == texte) {
            QToolTip::hideText();
            evenement->ignore();
            return true;
        }
        QToolTip::showText(evenement->globalPos(), texte, vue, option.rect);
        return true;
    }

private:
    TDBGridColor* m_grille;
};

// Only integer and floating types count, so a string holding digits stays left-aligned.
bool estNombre(const QVariant& valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

}   // namespace

TDBGridColor::TDBGridColor(QWidget* parent)
    : QTableView(parent)
{
    setItemDelegate(new DelegueBicolore(this));
}

// Null values give an empty string. EditRole bypasses the model's display formatting. Integers go
// through toString, and only Double and Float use francais::nombre.
QString TDBGridColor::texteEdition(const QModelIndex& index)
{
    const QVariant valeur = index.data(Qt::EditRole);
    if (valeur.isNull())
        return {};
    // Dates and numbers as a French workstation writes them.
    switch (valeur.typeId()) {
    case QMetaType::QDate:
        return francais::date(valeur.toDate());
    case QMetaType::QDateTime:
        return francais::dateHeure(valeur.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return francais::nombre(valeur.toDouble());
    default:
        return valeur.toString();
    }
}

// Only the horizontal bits of the model's alignment are kept, since positionTexte always places
// the text at the top of the cell.
Qt::Alignment TDBGridColor::alignementColonne(const QModelIndex& index)
{
    const QVariant alignement = index.data(Qt::TextAlignmentRole);
    if (alignement.isValid())
        return Qt::Alignment(alignement.toInt()) & Qt::AlignHorizontal_Mask;
    return estNombre(index.data(Qt::EditRole)) ? Qt::AlignRight : Qt::AlignLeft;
}

// Example: cell x=100, width 80, text advance 30 gives w=32. Right-aligned, x=100+80-32=148, so
// the text ends at 178, 2 px before the edge at 180. Centred, x=100+24=124. Otherwise x=102. The
// baseline at y+ascent puts the top of the text at the top of the cell.
QPoint TDBGridColor::positionTexte(const QRect& cellule, const QString& texte, const QFontMetrics& metriques,
                                   Qt::Alignment alignement)
{
    const int w = metriques.horizontalAdvance(texte) + 2;
    int x = cellule.x() + 2;
    if (alignement & Qt::AlignRight)
        x = cellule.x() + cellule.width() - w;
    else if (alignement & Qt::AlignHCenter)
        x = cellule.x() + (cellule.width() - w) / 2;
    return {x, cellule.y() + metriques.ascent()};
}

// Example: width 80 fits a text up to 76 px (76+2 <= 78); a longer one is cut to 76 px. max(0, …)
// covers cells narrower than 4 px.
QString TDBGridColor::texteAffiche(const QString& texte, const QFontMetrics& metriques, int largeur) const
{
    // The room PositionTexte leaves: 2 pixels on the side the text starts from.
    if (!TexteDansCellule || metriques.horizontalAdvance(texte) + 2 <= largeur - 2)
        return texte;
    return metriques.elidedText(texte, Qt::ElideRight, std::max(0, largeur - 4));
}

// Rebuilds the delegate's font: the view's default item font with the model's FontRole resolved
// over it. visualRect gives the cell in viewport coordinates, so the point is in those too.
QPoint TDBGridColor::positionTexte(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QFont police = option.font;
    const QVariant policeModele = index.data(Qt::FontRole);
    if (policeModele.isValid())
        police = qvariant_cast<QFont>(policeModele).resolve(police);
    const QFontMetrics metriques(police);
    const QRect cellule = visualRect(index);
    return positionTexte(cellule, texteAffiche(texteEdition(index), metriques, cellule.width()), metriques,
                         alignementColonne(index));
}

// Selection overrides the row colour. The number counts from 1: row 0 is odd and takes
// LignesImpaires, row 1 takes LignesPaires.
QColor TDBGridColor::couleurFond(const QModelIndex& index, bool selectionnee) const
{
    if (selectionnee)
        return CouleurQt(CouleurSelection, palette());
    const int numero = index.row() + 1;
    return CouleurQt(numero % 2 ? LignesImpaires : LignesPaires, palette());
}

// Compares visual positions, so columns moved in the header count in their displayed order. At the
// edge, QWidget's version moves the focus to the next widget instead of QTableView moving the
// current cell.
bool TDBGridColor::focusNextPrevChild(bool suivant)
{
    const QModelIndex courant = currentIndex();
    if (tabKeyNavigation() && courant.isValid()) {
        const int visuelle = horizontalHeader()->visualIndex(courant.column());
        if (suivant ? visuelle == horizontalHeader()->count() - 1 : visuelle == 0)
            return QWidget::focusNextPrevChild(suivant);
    }
    return QTableView::focusNextPrevChild(suivant);
}

void TDBGridColor::keyPressEvent(QKeyEvent* evenement)
{
    // The whole combination must match, so Ctrl+Shift+T goes on to QTableView. Accepting the event
    // keeps it from reaching the parent.
    if (evenement->keyCombination() == kToucheTri) {
        trierColonneCourante();
        evenement->accept();
        return;
    }
    QTableView::keyPressEvent(evenement);
}

void TDBGridColor::trierColonneCourante()
{
    QHeaderView* titres = horizontalHeader();
    const int colonne = currentIndex().column();
    // With no current cell the column is -1. Titles that take no clicks do nothing, as for the
    // mouse.
    if (colonne < 0 || !titres->sectionsClickable())
        return;
    // As QHeaderView turns its indicator on a click: the other way on the same column; on
    // another, the order the model asks for, else the one shown, else ascending.
    if (titres->isSortIndicatorShown()) {
        Qt::SortOrder ordre = titres->sortIndicatorOrder();
        if (titres->sortIndicatorSection() == colonne) {
            ordre = ordre == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
        } else if (model()) {
            // The model's order applies only when it converts to int; otherwise the order already
            // shown is kept.
            const QVariant initial = model()->headerData(colonne, Qt::Horizontal, Qt::InitialSortOrderRole);
            if (initial.canConvert<int>())
                ordre = static_cast<Qt::SortOrder>(initial.toInt());
        }
        // setSortIndicator emits sortIndicatorChanged when the indicator changes.
        titres->setSortIndicator(colonne, ordre);
    }
    // Emitted even when no indicator is shown, so slots connected to the mouse click react the
    // same way.
    Q_EMIT titres->sectionClicked(colonne);
}

QColor TDBGridColor::couleurTexte(bool selectionnee) const
{
    if (!selectionnee)
        return {};
    // With CouleurSelection left at kVertSelection the text is kBlanc, with any other it is kNoir.
    // Unselected cells get an invalid colour, which makes the delegate fall back.
    return CouleurQt(CouleurSelection == kVertSelection ? kBlanc : kNoir);
}
