#pragma once
// A label that serves as a button: the pages change only through these. It keeps the look of a
// label, and takes the keyboard as a button does: Tab reaches it, Enter or Space presses it, a
// dotted frame marks the focus, and assistive tools meet a button under its caption.
#include <QLabel>

class TLabelBouton : public QLabel
{
    Q_OBJECT
public:
    // The navigation size, and the distance of navigation buttons from their page's edges.
    static constexpr int kLargeur = 88;
    static constexpr int kHauteur = 26;
    static constexpr int kMarge = 8;

    // The navigation style: Calibri 13 bold white on an opaque RGB(27,50,152), kLargeur x kHauteur.
    TLabelBouton(const QString& nom, const QString& texte, QWidget* parent);

    // White bold text on whatever lies beneath (the "Quitter" of the footer band).
    static TLabelBouton* transparent(const QString& nom, const QString& texte, int hauteurPolice, QWidget* parent);

    // What a press does, whatever pressed it (mouse, key, assistive tool): clicked, when enabled.
    void presser();

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* evenement) override;
    void mouseReleaseEvent(QMouseEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void keyReleaseEvent(QKeyEvent* evenement) override;
    void focusOutEvent(QFocusEvent* evenement) override;
    void paintEvent(QPaintEvent* evenement) override;

private:
    bool m_appuye = false;
    bool m_espace = false;   // Space is down: the press happens on its release, as for a button
};
