/*
 * Lays a run's report out as an A4 PDF. elements turns the content into a flat list of titles,
 * texts, indented texts and table rows; Mise measures each one with the writer's own fonts, splits
 * the list into pages, then draws them with a footer carrying the journal's name and the page
 * number. EcrireRapportPdf writes to any device. EnregistrerRapportPdf writes into a hidden
 * temporary file beside the target and gives it the target's name only if no file of that name
 * exists.
 */
#include "rapport/RapportPdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

namespace {

// One line of the layout: a text of the summary or a row of the table.
struct Element
{
    // The genre picks the font and the spacing: a Ligne is one table row of fixed height, and
    // every other genre is wrapped text.
    enum class Genre { Titre, Section, Texte, Retrait, Ligne };
    Genre genre = Genre::Texte;
    // For a Ligne, a non-empty texte marks the titles row, drawn bold and underlined; table rows
    // leave it empty.
    QString texte;
    QStringList champs;
};

// Columns' shares of the page's width: the free texts get the most.
constexpr double kParts[ContenuRapport::NombreChamps] = {0.15, 0.08, 0.07, 0.15, 0.10, 0.15, 0.15, 0.15};

// Holds the drawable area in device pixels and the fonts. The same writer serves for measuring and
// for drawing, so the heights paginer counts are the heights dessiner uses.
class Mise
{
public:
    explicit Mise(QPdfWriter& w) : m_w(w)
    {
        m_zone = w.pageLayout().paintRectPixels(w.resolution());
        // Coordinates are taken from the top-left corner inside the margins, so only the area's
        // size matters.
        m_zone.moveTo(0, 0);
        m_normal = QFont(QStringLiteral("DejaVu Sans"));
        m_normal.setPointSizeF(8.5);
        // Any spacing (at least 1/64 of a pixel, the engine's unit) keeps the shaper from joining
        // "fi" into one glyph, whose text a viewer's search or a text extraction would then miss.
        m_normal.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
        m_titre = m_normal;
        m_titre.setPointSizeF(14);
        m_titre.setBold(true);
        m_section = m_normal;
        m_section.setPointSizeF(10.5);
        m_section.setBold(true);
        m_table = m_normal;
        m_table.setPointSizeF(7);
        m_gras = m_table;
        m_gras.setBold(true);
    }

    // The elements spread over pages, the table's titles first on every page of rows.
    QList<QList<Element>> paginer(const QList<Element>& elements) const
    {
        // Starts with one page, so even an empty list yields a page with its footer.
        QList<QList<Element>> pages(1);
        // The footer's height is kept free at the bottom of every page.
        const double bas = m_zone.height() - hauteurPied();
        double y = 0;
        for (const Element& e : elements) {
            const double h = hauteur(e);
            // A new page is begun only if the current one holds something: an element taller than
            // a page is placed alone instead of opening empty pages forever.
            if (y + h > bas && !pages.last().isEmpty()) {
                pages.append(QList<Element>());
                y = 0;
                // A table continued on a new page repeats its titles row, whose height counts
                // against that page.
                if (e.genre == Element::Genre::Ligne) {
                    pages.last() << titresTable();
                    y += hauteur(titresTable());
                }
            }
            pages.last() << e;
            y += h;
        }
        return pages;
    }

    void dessiner(QPainter& p, const QList<QList<Element>>& pages, const QString& journal) const
    {
        for (int n = 0; n < pages.size(); ++n) {
            // The first page exists once the painter has begun; newPage is needed only for the
            // pages after it.
            if (n > 0)
                m_w.newPage();
            double y = 0;
            for (const Element& e : pages.at(n)) {
                dessiner(p, e, y);
                y += hauteur(e);
            }
            p.setFont(m_table);
            const QRectF pied(0, m_zone.height() - hauteurPied(), m_zone.width(), hauteurPied());
            p.drawText(pied, Qt::AlignLeft | Qt::AlignBottom,
                       QFontMetricsF(m_table, &m_w).elidedText(journal, Qt::ElideMiddle, m_zone.width() * 0.7));
            p.drawText(pied, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("page %1 / %2").arg(n + 1).arg(pages.size()));
        }
    }

    static Element titresTable()
    {
        return {Element::Genre::Ligne, QStringLiteral("titres"), ContenuRapport::titres()};
    }

private:
    const QFont& police(const Element& e) const
    {
        switch (e.genre) {
        case Element::Genre::Titre: return m_titre;
        case Element::Genre::Section: return m_section;
        // A non-empty texte marks the titles row, which takes the bold table font.
        case Element::Genre::Ligne: return e.texte.isEmpty() ? m_table : m_gras;
        case Element::Genre::Texte:
        case Element::Genre::Retrait: break;
        }
        return m_normal;
    }

    // Indented texts (options and counts under an operation) are shifted by 4% of the width.
    double retrait(const Element& e) const { return e.genre == Element::Genre::Retrait ? m_zone.width() * 0.04 : 0; }

    double hauteur(const Element& e) const
    {
        const QFontMetricsF m(police(e), &m_w);
        if (e.genre == Element::Genre::Ligne)
            return m.lineSpacing() * 1.15;
        // The near-unbounded height lets boundingRect wrap on the width alone.
        const QRectF place(0, 0, m_zone.width() - retrait(e), 1e9);
        const double h = m.boundingRect(place, Qt::TextWordWrap, e.texte).height();
        // Space after an element: 0.2 line for texts, 0.6 for titles and sections. With a line
        // spacing of 40 px, that gives 8 px after a text and 24 px after a section.
        return h + (e.genre == Element::Genre::Texte || e.genre == Element::Genre::Retrait ? m.lineSpacing() * 0.2
                                                                                         : m.lineSpacing() * 0.6);
    }

    double hauteurPied() const { return QFontMetricsF(m_table, &m_w).lineSpacing() * 2; }

    void dessiner(QPainter& p, const Element& e, double y) const
    {
        p.setFont(police(e));
        if (e.genre != Element::Genre::Ligne) {
            const double x = retrait(e);
            p.drawText(QRectF(x, y, m_zone.width() - x, hauteur(e)), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                       e.texte);
            return;
        }
        const QFontMetricsF m(police(e), &m_w);
        const double h = hauteur(e);
        if (!e.texte.isEmpty())
            p.drawLine(QPointF(0, y + h), QPointF(m_zone.width(), y + h));
        double x = 0;
        // Each cell stops half an average character short of the next column.
        const double marge = m.averageCharWidth() * 0.5;
        for (int c = 0; c < ContenuRapport::NombreChamps; ++c) {
            // The shares add up to 1.0. With A4 less 15 mm margins, 180 mm at 300 dpi is about
            // 2126 px, so the Table column gets about 319 px.
            const double l = m_zone.width() * kParts[c];
            // A value too long for its column is cut with "…"; the table stays one line a row.
            p.drawText(QRectF(x, y, l - marge, h), Qt::AlignLeft | Qt::AlignVCenter,
                       m.elidedText(e.champs.value(c), Qt::ElideRight, l - marge));
            x += l;
        }
    }

    QPdfWriter& m_w;
    QRectF m_zone;
    QFont m_normal, m_titre, m_section, m_table, m_gras;
};

// Order of the report: the header texts, then each operation with its options and its counts
// indented below it, then the number of changed lines, the note on unknown values, the titles row
// and the rows.
QList<Element> elements(const ContenuRapport& c)
{
    using G = Element::Genre;
    QList<Element> e{
        {G::Titre, QStringLiteral("Rapport du traitement du %1").arg(c.moment), {}},
        {G::Texte, QStringLiteral("Base : %1").arg(c.base), {}},
        {G::Texte, QStringLiteral("Centre : %1").arg(c.centre), {}},
        {G::Texte, QStringLiteral("Poste : %1").arg(c.poste), {}},
        {G::Texte, QStringLiteral("Utilisateur : %1").arg(c.utilisateur), {}},
        {G::Texte, QStringLiteral("État : %1").arg(c.etat), {}},
        {G::Texte, QStringLiteral("Journal : %1").arg(c.journal), {}},
        {G::Section, QStringLiteral("Opérations"), {}},
    };
    for (const OperationRapport& o : c.operations) {
        e << Element{G::Texte, o.libelle + (o.validee ? QString() : QStringLiteral(" (non enregistrée)")), {}};
        for (const QString& option : o.options)
            e << Element{G::Retrait, option, {}};
        for (const QString& compte : o.comptes)
            e << Element{G::Retrait, compte, {}};
    }
    e << Element{G::Section, QStringLiteral("Lignes changées : %1").arg(c.lignes.size()), {}};
    // The note appears only when some value after the run could not be read from the database.
    if (c.lignesInconnues > 0)
        e << Element{G::Texte,
                     QStringLiteral("%1 %2 : la ligne ne se trouve plus dans la base telle que le traitement l'a laissée "
                                    "(changée depuis, ou traitement défait) ; le journal ne garde que son empreinte.")
                         .arg(c.lignesInconnues)
                         .arg(ContenuRapport::inconnue()),
                     {}};
    e << Mise::titresTable();
    for (const QStringList& l : c.lignes)
        e << Element{G::Ligne, QString(), l};
    return e;
}

} // namespace

bool EcrireRapportPdf(const ContenuRapport& contenu, QIODevice& sortie, QString& erreur)
{
    QPdfWriter w(&sortie);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                QPageLayout::Millimeter));
    // Every size in Mise is in pixels at this resolution. Mise must be built after the layout and
    // resolution are set, because it reads the paint area in its constructor.
    w.setResolution(300);
    w.setTitle(QStringLiteral("Rapport du traitement du %1").arg(contenu.moment));
    w.setCreator(QStringLiteral("Module spécial"));
    const Mise mise(w);
    const QList<QList<Element>> pages = mise.paginer(elements(contenu));
    QPainter p;
    // If begin fails, nothing has been drawn, and the caller gets the reason in erreur.
    if (!p.begin(&w)) {
        erreur = QStringLiteral("le document ne peut pas être commencé");
        return false;
    }
    mise.dessiner(p, pages, contenu.journal);
    p.end();
    // Only a file device is flushed and checked here, so a write error such as a full disk is
    // reported instead of returning true.
    if (auto* f = qobject_cast<QFileDevice*>(&sortie); f && (!f->flush() || f->error() != QFileDevice::NoError)) {
        erreur = f->errorString();
        return false;
    }
    return true;
}

QString RefusFichierRapport(const QString& fichier)
{
    const QFileInfo info(fichier);
    // isSymLink also catches a link whose target is missing, which exists() reports as absent.
    if (info.exists() || info.isSymLink())
        return QStringLiteral("il existe déjà, le rapport ne le remplace pas");
    if (!info.absoluteDir().exists())
        return QStringLiteral("son dossier n'existe pas");
    return {};
}

bool EnregistrerRapportPdf(const ContenuRapport& contenu, const QString& fichier, QString& erreur)
{
    if (erreur = RefusFichierRapport(fichier); !erreur.isEmpty())
        return false;
    const QFileInfo info(fichier);
    // The temporary file sits in the target's own folder, so the rename stays on one file system;
    // the leading dot keeps it hidden while it is written.
    QTemporaryFile temporaire(info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    if (!temporaire.open()) {
        erreur = temporaire.errorString();
        return false;
    }
    // On failure, the temporary file is deleted when it goes out of scope, because auto-removal is
    // still on.
    if (!EcrireRapportPdf(contenu, temporaire, erreur))
        return false;
    // Closed so all that was written is finished before the file takes its name.
    temporaire.close();
    // A rename never replaces what exists: a file of that name that appeared meanwhile stays.
    if (!temporaire.rename(info.absoluteFilePath())) {
        // A failed rename is reported as a name clash when the target now exists, otherwise with
        // the file's own error.
        erreur = QFileInfo::exists(fichier) ? QStringLiteral("il existe déjà, le rapport ne le remplace pas")
                                            : temporaire.errorString();
        return false;
    }
    // Without this, the destructor would delete the file that now carries the report's name.
    temporaire.setAutoRemove(false);
    return true;
}
