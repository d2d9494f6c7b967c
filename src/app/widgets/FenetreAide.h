#pragma once
// "Aide — Guide de l'opérateur": the operator's guide, shown from the program's resources so
// that it reads the same offline and on every system, opened at the section of a page.
#include <QDialog>

class QTextBrowser;

class FenetreAide : public QDialog
{
    Q_OBJECT
public:
    explicit FenetreAide(QWidget* parent = nullptr);

    // Scrolls to the heading whose text is `titre`, its line on top; false when the guide has
    // no such heading (the guide is then shown from its start).
    bool afficherSection(const QString& titre);

    QTextBrowser* texte() const { return m_texte; }

    static QString guide();   // the guide's Markdown text, from the resources
    // The anchor a Markdown heading gets in the guide's own links ("#la-page-des-options").
    static QString ancreDe(const QString& titre);

private:
    QTextBrowser* m_texte = nullptr;
};
