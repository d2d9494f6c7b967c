// The two-colour grid, checked on rendered pixels and on the positions its painting computes.
#include "common/Controles.h"
#include "common/EnvironnementIsole.h"
#include "kit/widgets/DBGridColor.h"
#include "app/widgets/TfrmMain.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Column 0: client numbers (right-aligned, as numbers are); column 1: names; column 2: dates.
std::unique_ptr<QStandardItemModel> modele(int lignes)
{
    // Each row r holds 1000 + r, "Nom" followed by r, and 1 January 2024 plus r days, so row 2
    // reads 1002, Nom2 and 3 January 2024.
    auto m = std::make_unique<QStandardItemModel>(lignes, 3);
    for (int r = 0; r < lignes; ++r) {
        m->setData(m->index(r, 0), qlonglong(1000 + r), Qt::EditRole);
        m->setData(m->index(r, 1), QStringLiteral("Nom%1").arg(r), Qt::EditRole);
        m->setData(m->index(r, 2), QDate(2024, 1, 1).addDays(r), Qt::EditRole);
    }
    // The caller keeps ownership through the unique_ptr, because setModel does not take the model
    // over.
    return m;
}

// The fixed size and column widths give every test the same cell rectangles, so pixel positions
// can be compared between runs and between views.
void preparer(QTableView& grille, QAbstractItemModel* m)
{
    grille.setModel(m);
    grille.resize(400, 300);
    grille.setColumnWidth(0, 90);
    grille.setColumnWidth(1, 120);
    grille.setColumnWidth(2, 100);
}

// A point of the cell away from any text: the left part of the right-aligned number column.
QColor fondLigne(const QImage& image, const QTableView& grille, int ligne)
{
    // visualRect is in viewport coordinates, which match an image grabbed from the viewport rather
    // than from the whole widget.
    const QRect r = grille.visualRect(grille.model()->index(ligne, 0));
    return image.pixelColor(r.x() + 3, r.y() + r.height() / 2);
}

// QRect::right() and bottom() are inclusive, so the loops cover exactly the zone; the scan stops
// at the first matching pixel, and an empty zone gives false.
bool contient(const QImage& image, const QRect& zone, const std::function<bool(QColor)>& test)
{
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

bool fonce(QColor c)
{
    // With every channel below 90, black text and the dark core of antialiased glyphs count, but
    // the green selection (0, 128, 64) does not, since its green is 128.
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

bool clair(QColor c)
{
    // White text counts as light, and so does the tint (211, 237, 245); the selected green and the
    // grey (128, 128, 128) do not.
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

}   // namespace

class TestGrille : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;

private Q_SLOTS:
    void initTestCase()
    {
        // The directory is a member, so it lives until all slots have run.
        QVERIFY(m_dossier.isValid());
        IsolerEnvironnement(m_dossier);
        // This lets the texteEdition rows prove that their French formats do not follow the
        // default locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));   // an English machine
    }

    // The grid of the overlap page, as the window sets it up.
    void lignesDuFenetre()
    {
        TfrmMain fenetre;
        // The timer is stopped before the window is shown, so that only the steps below act on the
        // grid before it is grabbed.
        trouver<QTimer>(fenetre, "Timer1")->stop();
        fenetre.show();
        fenetre.activerPage(TfrmMain::PageDoublons);
        TDBGridColor* grille = trouver<TDBGridColor>(fenetre, "DBGridColor1");
        auto m = modele(6);
        // The window's model is replaced by six known rows.
        grille->setModel(m.get());
        // Row 4 is selected, leaving rows 0 to 3 to show the alternation: rows 1 and 3 are tinted
        // and rows 0 and 2 keep the base colour.
        grille->selectRow(4);
        QTRY_VERIFY(grille->isVisible());
        const QImage image = grille->viewport()->grab().toImage();
        const QColor fenetreBase = grille->palette().color(QPalette::Active, QPalette::Base);
        QCOMPARE(fondLigne(image, *grille, 0), fenetreBase);
        QCOMPARE(fondLigne(image, *grille, 1), QColor(211, 237, 245));
        QCOMPARE(fondLigne(image, *grille, 2), fenetreBase);
        QCOMPARE(fondLigne(image, *grille, 3), QColor(211, 237, 245));
        // The whole selected row is dark green with white text.
        for (int c = 0; c < 3; ++c) {
            const QRect cellule = grille->visualRect(m->index(4, c));
            // One pixel in from the bottom-left corner, away from the text, gives the fill of each
            // selected cell.
            QCOMPARE(image.pixelColor(cellule.topLeft() + QPoint(1, cellule.height() - 2)), QColor(0, 128, 64));
            QVERIFY(contient(image, cellule, clair));
            QVERIFY(!contient(image, cellule, fonce));
        }
        // Unselected text keeps the column's colour (black).
        QVERIFY(contient(image, grille->visualRect(m->index(2, 1)), fonce));
    }

    // Selection colour and text colour, default colours of a bare grid.
    void couleurs_data()
    {
        // The selection is a packed colour value. The expected fills show that the low byte
        // becomes red: 0x0000FFFF paints (255, 255, 0) and 0x00408001 paints (1, 128, 64).
        QTest::addColumn<uint>("selection");
        QTest::addColumn<int>("ligne");
        QTest::addColumn<QColor>("fond");
        QTest::addColumn<bool>("texteBlanc");
        // Row 1 is not selected, so it checks the bare grid's default tint for that row instead of
        // the selection.
        QTest::newRow("default even rows grey") << 4227072u << 1 << QColor(128, 128, 128) << false;
        QTest::newRow("dark green selection, white text") << 4227072u << 3 << QColor(0, 128, 64) << true;
        QTest::newRow("yellow selection, black text") << 0x0000FFFFu << 3 << QColor(255, 255, 0) << false;
        // Here the fill differs from the first selection by one unit of red, yet black text is
        // expected; white text is expected only for the first selection value.
        QTest::newRow("green 0x408001, black text") << 0x00408001u << 3 << QColor(1, 128, 64) << false;
    }

    void couleurs()
    {
        QFETCH(uint, selection);
        QFETCH(int, ligne);
        QFETCH(QColor, fond);
        QFETCH(bool, texteBlanc);
        TDBGridColor grille;
        grille.CouleurSelection = selection;
        auto m = modele(5);
        preparer(grille, m.get());
        // Whole-row selection makes row 3 selected in every column, including the name column
        // checked below.
        grille.setSelectionBehavior(QAbstractItemView::SelectRows);
        grille.selectRow(3);
        grille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grille));
        const QImage image = grille.viewport()->grab().toImage();
        QCOMPARE(fondLigne(image, grille, ligne), fond);
        const QRect cellule = grille.visualRect(m->index(ligne, 1));
        if (texteBlanc) {
            QVERIFY(contient(image, cellule, clair));
            QVERIFY(!contient(image, cellule, fonce));
        } else {
            QVERIFY(contient(image, cellule, fonce));
        }
    }

    // The colour follows the record, not the screen row.
    void defilement()
    {
        TDBGridColor grille;
        // The tint is set from its packed value; the check below expects it to paint as (211, 237,
        // 245).
        grille.LignesPaires = 16117203;
        auto m = modele(200);
        preparer(grille, m.get());
        grille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grille));
        // In QTableView's default per-item scroll mode, the value counts rows, so 1 puts model row
        // 1 at the top of the viewport.
        grille.verticalScrollBar()->setValue(1);   // record 2 on the first screen row
        // This waits until the scroll has been applied before grabbing.
        QTRY_COMPARE(grille.rowAt(0), 1);
        const QImage image = grille.viewport()->grab().toImage();
        // Screen row 0 now shows model row 1 and is tinted, while screen row 1 shows model row 2
        // in the base colour: the tint follows the model row.
        QCOMPARE(image.pixelColor(3, grille.rowHeight(1) / 2), QColor(211, 237, 245));
        QCOMPARE(image.pixelColor(3, grille.rowHeight(1) + grille.rowHeight(2) / 2),
                 grille.palette().color(QPalette::Active, QPalette::Base));
    }

    // Switched off, the grid paints as the plain view does.
    void commeLaVueSimple()
    {
        auto m = modele(8);
        TDBGridColor grille;
        // With alternation off, the image must equal the plain view's image pixel for pixel.
        grille.LignesBicolores = false;
        QTableView simple;
        // The cast gives the initializer list a single element type.
        for (QTableView* vue : {static_cast<QTableView*>(&grille), &simple}) {
            preparer(*vue, m.get());
            vue->setSelectionBehavior(QAbstractItemView::SelectRows);
            vue->selectRow(2);
            vue->show();
            QVERIFY(QTest::qWaitForWindowExposed(vue));
        }
        const QImage a = grille.viewport()->grab().toImage();
        const QImage b = simple.viewport()->grab().toImage();
        QCOMPARE(a.size(), b.size());
        QVERIFY(a == b);
        // Switching alternation back on must change the grabbed image, proving the flag is read at
        // paint time.
        grille.LignesBicolores = true;
        grille.viewport()->update();
        QVERIFY(grille.viewport()->grab().toImage() != b);
    }

    void positions_data()
    {
        QTest::addColumn<int>("colonne");
        // Zero sets no TextAlignmentRole, so the column's own alignment applies.
        QTest::addColumn<int>("alignement");   // 0: the column's own
        QTest::addColumn<QString>("cote");     // where the text must sit
        QTest::newRow("number column, right") << 0 << 0 << "right";
        QTest::newRow("text column, left") << 1 << 0 << "left";
        QTest::newRow("date column, left") << 2 << 0 << "left";
        QTest::newRow("text forced right") << 1 << int(Qt::AlignRight | Qt::AlignVCenter) << "right";
        QTest::newRow("number forced left") << 0 << int(Qt::AlignLeft) << "left";
        QTest::newRow("centred") << 1 << int(Qt::AlignHCenter) << "centre";
    }

    void positions()
    {
        QFETCH(int, colonne);
        QFETCH(int, alignement);
        QFETCH(QString, cote);
        TDBGridColor grille;
        auto m = modele(3);
        if (alignement)
            for (int r = 0; r < 3; ++r)
                m->setData(m->index(r, colonne), alignement, Qt::TextAlignmentRole);
        preparer(grille, m.get());
        grille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grille));

        const QModelIndex index = m->index(1, colonne);
        const QRect cellule = grille.visualRect(index);
        // The static formatter gives the exact text whose width is measured.
        const QString texte = TDBGridColor::texteEdition(index);
        const QFontMetrics fm(grille.font());
        const int largeur = fm.horizontalAdvance(texte);
        const QPoint p = grille.positionTexte(index);
        // Adding the ascent to the cell's top places the baseline so the glyph tops meet the
        // cell's top edge.
        QCOMPARE(p.y(), cellule.y() + fm.ascent());   // text top at the cell's top
        // For example, a cell at x 90 with width 120 ends at 210. Right-aligned text must end at
        // 208, left-aligned text starts at 92, and a 40-pixel text centred starts at 90 + (120 −
        // 42) / 2 = 129.
        const int droite = cellule.x() + cellule.width();   // exclusive edge
        if (cote == QLatin1String("right"))
            QCOMPARE(p.x() + largeur, droite - 2);
        else if (cote == QLatin1String("left"))
            QCOMPARE(p.x(), cellule.x() + 2);
        else
            QCOMPARE(p.x(), cellule.x() + (cellule.width() - (largeur + 2)) / 2);

        // The ink lies where the position says.
        const QImage image = grille.viewport()->grab().toImage();
        // x is the outer loop, so premier is the leftmost column holding dark ink and dernier the
        // rightmost.
        int premier = -1, dernier = -1;
        for (int x = cellule.left(); x <= cellule.right(); ++x)
            for (int y = cellule.top(); y <= cellule.bottom(); ++y)
                if (fonce(image.pixelColor(x, y))) {
                    if (premier < 0)
                        premier = x;
                    dernier = x;
                }
        QVERIFY(premier >= 0);
        // One pixel of ink is allowed left of the computed start, for glyph bearing and
        // antialiasing.
        QVERIFY2(premier >= p.x() - 1 && dernier <= p.x() + largeur,
                 qPrintable(QStringLiteral("ink %1..%2, text %3..%4").arg(premier).arg(dernier).arg(p.x())
                                .arg(p.x() + largeur)));
    }

    // A text wider than the last column runs on past it.
    void nonCoupe()
    {
        TDBGridColor grille;
        auto m = modele(2);
        // A long string replaces the date in the last column, which is then narrowed to 30 pixels.
        m->setData(m->index(0, 2), QStringLiteral("WWWWWWWWWWWWWWWW"), Qt::EditRole);
        preparer(grille, m.get());
        grille.setColumnWidth(2, 30);
        grille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grille));
        const QRect cellule = grille.visualRect(m->index(0, 2));
        const QImage image = grille.viewport()->grab().toImage();
        // The zone starts 2 pixels past the cell's exclusive right edge. Column 2 is the last
        // column, so any dark pixel there can only be text that was not clipped to its cell.
        const QRect au_dela(cellule.x() + cellule.width() + 2, cellule.y(), 40, cellule.height());
        QVERIFY(contient(image, au_dela, fonce));
    }

    // Tab goes through the row's cells, then on to the next control; Shift+Tab back out.
    void tabulation()
    {
        QWidget fenetre;
        // Both widgets share one window, so Tab can move focus from the grid to the button.
        auto* grille = new TDBGridColor(&fenetre);
        auto* apres = new QPushButton(QStringLiteral("après"), &fenetre);
        // The button sits below the 300-pixel-high grid.
        apres->move(0, 320);
        auto m = modele(3);
        preparer(*grille, m.get());
        grille->setTabKeyNavigation(true);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
        // Walking starts from row 1, column 0.
        grille->setCurrentIndex(m->index(1, 0));
        grille->setFocus();
        QStringList parcours;
        for (int i = 0; i < 3; ++i) {
            parcours << QString::number(grille->currentIndex().column());
            // Keys go to whichever widget has focus, because the third Tab moves focus off the
            // grid.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(parcours, QStringList({"0", "1", "2"}));
        QCOMPARE(QApplication::focusWidget(), apres);
        // Shift+Tab from the button must bring focus back to the grid.
        QTest::keyClick(apres, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), grille);
    }

    void texteEdition_data()
    {
        QTest::addColumn<QVariant>("valeur");
        QTest::addColumn<QString>("texte");
        // Dates are written day/month/year; the decimal comma and the date-time rows hold even
        // though initTestCase set an English default locale.
        QTest::newRow("date") << QVariant(QDate(2024, 1, 31)) << "31/01/2024";
        QTest::newRow("integer") << QVariant(qlonglong(1234567)) << "1234567";
        QTest::newRow("amount, French on any machine") << QVariant(39.95) << "39,95";
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 12, 13), QTime(15, 4, 29))) << "13/12/2026 15:04:29";
        QTest::newRow("text") << QVariant(QStringLiteral("L'Écluse")) << "L'Écluse";
        // An invalid variant gives an empty string.
        QTest::newRow("null") << QVariant() << "";
    }

    void texteEdition()
    {
        QFETCH(QVariant, valeur);
        QFETCH(QString, texte);
        // texteEdition is static and reads only the index, so a one-cell model with no view is
        // enough.
        QStandardItemModel m(1, 1);
        m.setData(m.index(0, 0), valeur, Qt::EditRole);
        QCOMPARE(TDBGridColor::texteEdition(m.index(0, 0)), texte);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestGrille)
#include "tst_grille.moc"
