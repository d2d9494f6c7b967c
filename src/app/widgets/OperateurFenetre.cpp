/*
 * Carries the operator's messages to the window. Warnings, errors, information and summaries run a
 * Qt message box built by construireBoite over the window; questions and error or warning messages
 * go through Dialogues.h; status goes to a label. The window and the label are held by QPointer,
 * so titre and statut skip them once they are destroyed or absent.
 */
#include "app/widgets/OperateurFenetre.h"

#include "app/widgets/Dialogues.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

OperateurFenetre::OperateurFenetre(QWidget* fenetre, QLabel* statut)
    : m_fenetre(fenetre), m_statut(statut)
{
}

std::unique_ptr<QMessageBox> OperateurFenetre::construireBoite(QMessageBox::Icon icone, const QString& texte,
                                                               QWidget* parent)
{
    // NoIcon leaves the title empty; the other four icons get the same titles as the genres in
    // Dialogues.h.
    QString titre;
    switch (icone) {
    case QMessageBox::Warning: titre = QStringLiteral("Avertissement"); break;
    case QMessageBox::Critical: titre = QStringLiteral("Erreur"); break;
    case QMessageBox::Information: titre = QStringLiteral("Information"); break;
    case QMessageBox::Question: titre = QStringLiteral("Confirmation"); break;
    case QMessageBox::NoIcon: break;
    }
    auto boite = std::make_unique<QMessageBox>(icone, titre, texte, QMessageBox::Ok, parent);
    // Plain text, so a message holding < or & is shown as written rather than read as markup.
    boite->setTextFormat(Qt::PlainText);
    // The caption is ours whatever translation Qt has loaded.
    boite->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    return boite;
}

void OperateurFenetre::montrer(QMessageBox::Icon icone, const QString& texte)
{
    construireBoite(icone, texte, m_fenetre)->exec();
}

void OperateurFenetre::avertissement(const QString& texte)
{
    montrer(QMessageBox::Warning, texte);
}

void OperateurFenetre::erreur(const QString& texte)
{
    montrer(QMessageBox::Critical, texte);
}

void OperateurFenetre::information(const QString& texte)
{
    montrer(QMessageBox::Information, texte);
}

void OperateurFenetre::resume(const QString& texte, const QStringList& details)
{
    auto boite = construireBoite(QMessageBox::Information, texte, m_fenetre);
    if (!details.isEmpty()) {
        // Each detail goes on its own line; with no details the box has no toggle button to
        // relabel.
        boite->setDetailedText(details.join(QLatin1Char('\n')));
        // The toolkit's toggle button speaks English whatever translation is loaded: ours
        // relabels it after each of the toolkit's own toggles.
        for (QAbstractButton* b : boite->buttons())
            if (boite->buttonRole(b) == QMessageBox::ActionRole) {
                b->setText(QStringLiteral("Afficher les détails..."));
                b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Afficher les détails...")) + 24);
                QObject::connect(b, &QAbstractButton::clicked, b, [b] {
                    // Once the toolkit has set its own label for the new state.
                    QTimer::singleShot(0, b, [b] {
                        b->setText(b->text().startsWith(QLatin1String("Hide")) ? QStringLiteral("Masquer les détails...")
                                                                               : QStringLiteral("Afficher les détails..."));
                    });
                });
            }
    }
    // When set, the hook may add buttons or change the box; it runs after the relabelling and
    // before exec.
    if (completerResume)
        completerResume(*boite);
    // exec blocks until the box closes; the box is deleted when boite goes out of scope.
    boite->exec();
}

bool OperateurFenetre::question(const QString& texte)
{
    return Question(texte, m_fenetre);
}

void OperateurFenetre::messageErreur(const QString& texte)
{
    MessageErreur(texte, m_fenetre);
}

void OperateurFenetre::messageAvertissement(const QString& texte)
{
    MessageAvertissement(texte, m_fenetre);
}

void OperateurFenetre::titre(const QString& texte)
{
    if (m_fenetre)
        m_fenetre->setWindowTitle(texte);
}

void OperateurFenetre::arreterProgramme()
{
    // quit only asks the event loop to return; the caller goes on until control gets back to the
    // loop.
    QCoreApplication::quit();
}

void OperateurFenetre::statut(const QString& texte)
{
    if (!m_statut)
        return;
    m_statut->setText(texte);
    // The run blocks the event loop: paint the new status now.
    m_statut->repaint();
}
