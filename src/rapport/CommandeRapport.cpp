/*
 * Runs the report command. It checks the output file and the journal without the database,
 * connects, reads the report content and saves it as a PDF, then prints one line on standard
 * output. Each failure is told to the operator and mapped to its exit code. The client library is
 * stopped after the inner function returns, whatever its result.
 */
#include "rapport/CommandeRapport.h"

#include "rapport/ContenuRapport.h"
#include "rapport/RapportPdf.h"
#include "commandes/CodesSortie.h"
#include "journal/HistoriqueJournaux.h"
#include "config/FichierConfig.h"
#include "firebird/Client.h"
#include "db/Connexion.h"
#include "firebird/DbError.h"
#include "db/Session.h"
#include "operator/OperatorInterface.h"

#include <QDir>
#include <QTextStream>

namespace {

int executer(const QString& journal, const QString& fichier, OperatorInterface& operateur)
{
    const QString nom = QDir::toNativeSeparators(fichier);
    // What can be refused without the database is refused before connecting.
    if (const QString refus = RefusFichierRapport(fichier); !refus.isEmpty()) {
        operateur.erreur(QStringLiteral("Le fichier « %1 » ne peut pas être écrit : %2.").arg(nom, refus));
        return code_sortie::Echec;
    }
    if (const SommaireJournal s = historique::lire(journal); !s.illisible.isEmpty()) {
        operateur.erreur(s.illisible);
        return code_sortie::Echec;
    }
    DemarrerModule();
    Session session;
    if (!OuvrirConnexionAuDemarrage(session, operateur))
        return code_sortie::SansConnexion;
    ContenuRapport contenu;
    try {
        contenu = LireContenuRapport(journal, session.dbZelto());
    } catch (const ErreurLectureJournal& e) {
        operateur.erreur(e.texte());
        return code_sortie::Echec;
    } catch (const DbError& e) {
        operateur.erreur(e.texte());
        return code_sortie::ErreurInattendue;
    }
    QString erreur;
    if (!EnregistrerRapportPdf(contenu, fichier, erreur)) {
        operateur.erreur(QStringLiteral("Le fichier « %1 » n'a pas été écrit : %2.").arg(nom, erreur));
        return code_sortie::Echec;
    }
    QTextStream sortie(stdout);
    sortie.setEncoding(QStringConverter::Utf8);
    // The count given is the number of report lines, one per column change listed.
    sortie << QStringLiteral("Rapport écrit : %1 (%2 ligne(s) changée(s))").arg(nom).arg(contenu.lignes.size()) << '\n';
    return code_sortie::Reussi;
}

} // namespace

int ExecuterCommandeRapport(const QString& journal, const QString& fichier, OperatorInterface& operateur)
{
    fb::FinClient finClient;   // the engine is shut down before the process exits
    const int code = executer(journal, fichier, operateur);
    // Called after executer returns, whichever of its exit codes it gave.
    fb::Client::arreter();
    return code;
}
