#include "app/widgets/FenetreAide.h"

#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

QString FenetreAide::guide()
{
    QFile fichier(QStringLiteral(":/aide/guide-operateur.md"));
    if (!fichier.open(QIODevice::ReadOnly))
        return QStringLiteral("# Guide de l'opérateur\n\nLe guide n'a pas pu être lu dans le programme.\n");
    return QString::fromUtf8(fichier.readAll());
}

FenetreAide::FenetreAide(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FenetreAide"));
    setWindowTitle(QStringLiteral("Aide — Guide de l'opérateur"));
    // Beside the main window, not over it: the operator reads while working.
    setModal(false);
    resize(640, 700);
    m_texte = new QTextBrowser(this);
    m_texte->setObjectName(QStringLiteral("txtAide"));
    m_texte->setAccessibleName(QStringLiteral("Guide de l'opérateur"));
    m_texte->setOpenExternalLinks(false);
    // The table of contents links to headings: Qt's Markdown gives them no anchors, so links
    // within the guide are followed by their headings' texts.
    m_texte->setOpenLinks(false);
    connect(m_texte, &QTextBrowser::anchorClicked, this, [this](const QUrl& lien) {
        if (lien.scheme().isEmpty() && lien.path().isEmpty() && lien.hasFragment()) {
            for (QTextBlock bloc = m_texte->document()->begin(); bloc.isValid(); bloc = bloc.next())
                if (bloc.blockFormat().headingLevel() > 0
                    && QUrl(QLatin1Char('#') + ancreDe(bloc.text())).fragment() == lien.fragment()) {
                    afficherSection(bloc.text());
                    return;
                }
        }
    });
    m_texte->document()->setMarkdown(guide());
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(m_texte);
}

QString FenetreAide::ancreDe(const QString& titre)
{
    // The anchors the guide's table of contents uses: lower case, spaces as hyphens,
    // punctuation dropped (letters with accents stay).
    QString ancre;
    for (const QChar c : titre.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            ancre += c;
        else if (c == QLatin1Char(' '))
            ancre += QLatin1Char('-');
    }
    return ancre;
}

bool FenetreAide::afficherSection(const QString& titre)
{
    for (QTextBlock bloc = m_texte->document()->begin(); bloc.isValid(); bloc = bloc.next()) {
        if (bloc.blockFormat().headingLevel() == 0 || bloc.text().trimmed() != titre)
            continue;
        QTextCursor curseur(bloc);
        m_texte->setTextCursor(curseur);
        // The heading on top of the view rather than merely somewhere in it.
        m_texte->verticalScrollBar()->setValue(m_texte->verticalScrollBar()->maximum());
        m_texte->ensureCursorVisible();
        return true;
    }
    m_texte->moveCursor(QTextCursor::Start);
    return false;
}
