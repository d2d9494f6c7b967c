/*
 * Sends the program's messages to the console for a command-line run. Warnings, errors and
 * confirmations go to standard error with a title in front, and information goes to standard
 * output. Status texts are shown only in Mode::Lot and the summary is passed to the base class
 * only in Mode::Commande. Every line is flushed at once, so lines on the two streams keep their
 * order.
 */
#include "commandes/ConsoleOperator.h"

#include "systeme/Texte.h"

#include <QTime>

#include <cstdio>

namespace {
// Writes the text as UTF-8, adds a newline and flushes, so that a line sent to stderr is not
// overtaken by earlier stdout output that is still buffered.
void ecrire(FILE* flux, const QString& texte)
{
    const QByteArray octets = texte.toUtf8();
    std::fwrite(octets.constData(), 1, static_cast<size_t>(octets.size()), flux);
    std::fputc('\n', flux);
    std::fflush(flux);
}
} // namespace

ConsoleOperator::ConsoleOperator(Mode mode, bool repondreOui) : m_mode(mode), m_repondreOui(repondreOui) {}

void ConsoleOperator::ecrireErreur(const QString& titre, const QString& texte)
{
    // Gives one line such as "Erreur: <text>", with the text's line breaks turned into LF by
    // texte::lignesLf.
    ecrire(stderr, titre + QLatin1String(": ") + texte::lignesLf(texte));
}

void ConsoleOperator::avertissement(const QString& texte) { ecrireErreur(QStringLiteral("Avertissement"), texte); }
void ConsoleOperator::erreur(const QString& texte) { ecrireErreur(QStringLiteral("Erreur"), texte); }
void ConsoleOperator::information(const QString& texte) { ecrire(stdout, texte::lignesLf(texte)); }
void ConsoleOperator::messageErreur(const QString& texte) { ecrireErreur(QStringLiteral("Erreur"), texte); }
void ConsoleOperator::messageAvertissement(const QString& texte) { ecrireErreur(QStringLiteral("Avertissement"), texte); }

void ConsoleOperator::statut(const QString& texte)
{
    // Only a batch run prefixes each status with the current time, e.g. "14:03:27 <text>"; in
    // Mode::Commande status texts are dropped.
    if (m_mode == Mode::Lot)
        ecrire(stderr, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + texte);
}

void ConsoleOperator::resume(const QString& texte, const QStringList& details)
{
    if (m_mode == Mode::Commande)
        OperatorInterface::resume(texte, details);
}

bool ConsoleOperator::question(const QString& texte)
{
    // The answer is printed next to the question so that a log shows what was decided. Without
    // --yes every confirmation is refused.
    ecrireErreur(QStringLiteral("Confirmation"),
                 texte + (m_repondreOui ? QStringLiteral(" -> oui (--yes)") : QStringLiteral(" -> non (sans --yes)")));
    return m_repondreOui;
}
