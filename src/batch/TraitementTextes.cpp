/*
 * Builds the French texts a batch run shows: the result box, the account lines, the completion
 * stamp, the interruption line and the failure messages shared by several endings. Each helper
 * returns a fresh QString, and the two constants are the only shared state. The box and summary
 * texts break lines with "\n\r", while the failure messages use "\r\n".
 */
#include "batch/Traitement.h"

#include "db/ComptesModifications.h"
#include "systeme/Francais.h"

#include <QDir>

// The run's texts: the summary, the completion, the interruption and the failures shared by
// several endings.

const QString Traitement::kBanniereSimulation = QStringLiteral("Simulation : aucune modification n'est enregistrée.");
const QString Traitement::kGenerateursSimulation = QStringLiteral(
    "Les numéros que la simulation a tirés des générateurs ne sont pas rendus : les prochains identifiants les sauteront.");

// In a simulation, the banner goes before the summary and the generator warning after it, each on
// its own line.
QString Traitement::texteBoite(const Resultat& r)
{
    // Outside a simulation, the box shows the summary alone, with no banner, warning or dynamic
    // SQL list.
    if (!r.simulation)
        return r.resume;
    QString texte = kBanniereSimulation + QStringLiteral("\n\r") + r.resume + QStringLiteral("\n\r") + kGenerateursSimulation;
    // The list is added only when the check recorded routines using dynamic SQL. For example, two
    // names P1 and P2 end the box with "… : P1, P2."
    if (!r.sqlDynamique.isEmpty())
        texte += QStringLiteral("\n\rSQL dynamique (EXECUTE STATEMENT), dont les appels ne peuvent pas être suivis : ")
            + r.sqlDynamique.join(QStringLiteral(", ")) + QLatin1Char('.');
    return texte;
}

QStringList Traitement::Resultat::lignesComptes() const
{
    QStringList lignes;
    // An operation that ended in error adds no lines. Every other operation adds one line per
    // table count it holds.
    for (const OperationFaite& o : operations) {
        if (o.enErreur)
            continue;
        for (const CompteTable& c : o.comptes)
            lignes << ComptesModifications::ligne(o.modele, c);
    }
    return lignes;
}

QString Traitement::texteFin(const QDateTime& moment)
{
    // A French workstation's short date and long time, whatever this machine's locale.
    QString texte = francais::date(moment.date());
    // A moment of exactly midnight is shown as a date alone, for example "<date> - Terminé.", with
    // no time.
    if (moment.time() != QTime(0, 0))
        texte += QLatin1Char(' ') + francais::heure(moment.time());
    return texte + QStringLiteral(" - Terminé.");
}

QString Traitement::texteInterruption(qint32 terminees, qint32 nombre)
{
    // For example, 3 and 5 give "Traitement interrompu : 3 opération(s) terminée(s) sur 5."
    return QStringLiteral("Traitement interrompu : %1 opération(s) terminée(s) sur %2.").arg(terminees).arg(nombre);
}

QString Traitement::texteResume(qint32 clients, qint32 erreurs)
{
    return QStringLiteral("Opérations terminées,\n\r") + QString::number(clients) + QStringLiteral(" clients traités,")
        + QStringLiteral("\n\r") + QString::number(erreurs) + QStringLiteral(" erreurs.");
}

QString Traitement::texteCompteRenduImpossible(const QString& chemin, const QString& raison)
{
    return QStringLiteral("Le journal du traitement ne peut pas être écrit dans %1 : %2.\r\n"
                          "Vérifiez qu'il reste de la place sur ce disque et que ce dossier est accessible en "
                          "écriture.")
        .arg(QDir::toNativeSeparators(chemin), raison);
}

QString Traitement::texteNettoyageImpossible(const QString& erreur)
{
    return QStringLiteral("La table de travail n'a pas pu être vidée des lignes du centre :\r\n") + erreur;
}

QString Traitement::texteJournalImpossible(const QString& chemin, const QString& raison)
{
    return QStringLiteral("Le journal d'annulation %1 ne peut pas être écrit : %2. L'opération en cours a été "
                          "annulée pour que rien ne soit enregistré sans moyen de le défaire.\r\n")
        .arg(QDir::toNativeSeparators(chemin), raison);
}
