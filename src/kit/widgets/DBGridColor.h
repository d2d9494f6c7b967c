#pragma once
// A read-only grid that paints its rows in two alternating colours, following the record
// number (so a record keeps its colour while the grid scrolls), with its own colour for the
// selected row.
#include "kit/widgets/Apparence.h"

#include <QStyleOptionViewItem>
#include <QTableView>
#include <functional>

class TDBGridColor : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGridColor(QWidget* parent = nullptr);

    // Plain stored values: changing one does not repaint the grid by itself.
    bool LignesBicolores = true;
    quint32 LignesPaires = kGris;
    quint32 LignesImpaires = clWindow;
    quint32 CouleurSelection = kVertSelection;
    // Each text stays inside its cell: one too wide is cut with "…" and shown whole in a
    // tooltip. Off, a long text runs over into the next cell, whose painting covers it.
    bool TexteDansCellule = false;

    // Called after the grid has painted a data cell (none is set by the system).
    std::function<void(QPainter*, const QStyleOptionViewItem&, const QModelIndex&)> OnDrawColumnCell;

    // The text the painting writes: the value as offered for editing, without display format.
    static QString texteEdition(const QModelIndex& index);
    // The model's alignment, else right for numbers and left for the rest.
    static Qt::Alignment alignementColonne(const QModelIndex& index);
    // Where the text is written: x of its start, y of its baseline (the top of the text at
    // the top of the cell). The cell's right edge is x() + width(), exclusive.
    static QPoint positionTexte(const QRect& cellule, const QString& texte, const QFontMetrics& metriques,
                                Qt::Alignment alignement);
    // The text as painted in a cell `largeur` wide: whole, or cut with "…" when it must stay
    // inside its cell and does not fit.
    QString texteAffiche(const QString& texte, const QFontMetrics& metriques, int largeur) const;
    // The same for a cell of this grid, as painted now.
    QPoint positionTexte(const QModelIndex& index) const;

    // Background and text colour of a painted cell; an invalid text colour keeps the one of
    // the default painting.
    QColor couleurFond(const QModelIndex& index, bool selectionnee) const;
    QColor couleurTexte(bool selectionnee) const;

    // The keyboard's click on the title of the current cell's column (Ctrl+T): the same
    // turn of the sort indicator and the same sectionClicked as the mouse's, when the titles
    // take clicks.
    static constexpr QKeyCombination kToucheTri{Qt::CTRL, Qt::Key_T};
    void trierColonneCourante();

protected:
    // With Tab moving between columns, Tab goes through the current row's cells and leaves the
    // grid from its last column (Shift+Tab from its first), rather than going round every cell
    // of every row and keeping the keyboard in.
    bool focusNextPrevChild(bool suivant) override;
    void keyPressEvent(QKeyEvent* evenement) override;
};
