/*
 * Runs one batch job without a window: it reads the job file, checks for a data folder, opens the
 * optional preview file, connects and applies the job's choices, then runs or simulates the
 * treatment and prints its result. ExecutionLot holds these steps in order. Each step returns an
 * optional exit code, and a set code ends the command at once, so no later step runs. One
 * SignauxLot is shared by every step: between steps signalAvant turns a pending signal into an
 * interruption exit code, and during the run it holds a callback that asks the Traitement to stop.
 * ExecuterCommandeBatch sets up the signal handling before the run and stops the database client
 * after it.
 */
#include "commandes/CommandeBatch.h"
#include "commandes/CodesSortie.h"

#include "operator/OperatorInterface.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "batch/FichierLot.h"
#include "batch/Operations.h"
#include "commandes/SignauxLot.h"
#include "batch/Traitement.h"
#include "apercu/ApercuChangements.h"
#include "config/ConfigPrg.h"
#include "systeme/Environnement.h"
#include "systeme/FichierSortie.h"
#include "systeme/Texte.h"
#include "config/FichierConfig.h"
#include "db/Connexion.h"
#include "db/Session.h"

#include <QDir>
#include <QScopeGuard>
#include <QTextStream>
#include <memory>
#include <optional>
#include <cstdio>

namespace {

// Copies each of the job's checkbox entries (key and ticked state) into a ValeursOptions and asks
// NombreOperations, so the count follows the same rule as the options themselves.
int nombreOperations(const FichierLot& job)
{
    ValeursOptions v;
    for (auto it = job.cases.cbegin(); it != job.cases.cend(); ++it)
        v.setCoche(it.key(), *it);
    return NombreOperations(v);
}

// Only a finished run looks at its failed statements: Termine with 2 errors gives AvecErreurs,
// with 0 gives Reussi. The signal number is used only for Interrompu.
int codeSortie(const Traitement::Resultat& r, int signal)
{
    switch (r.issue) {
    case Traitement::Issue::Termine: return r.NbErreurs > 0 ? code_sortie::AvecErreurs : code_sortie::Reussi;
    case Traitement::Issue::Arrete: return code_sortie::Echec;
    case Traitement::Issue::ErreurInattendue: return code_sortie::ErreurInattendue;
    case Traitement::Issue::SauvegardeEchouee: return code_sortie::SauvegardeEchouee;
    case Traitement::Issue::Interrompu: return code_sortie::interruption(signal);
    case Traitement::Issue::CentreOccupe: return code_sortie::CentreOccupe;
    }
    // Reached only when the issue holds a value outside the listed cases; it counts as an
    // unexpected error.
    return code_sortie::ErreurInattendue;
}

// One "--batch": its steps in order, each ending the command early with its exit code.
class ExecutionLot
{
public:
    // Both references must outlive the object; the signals belong to ExecuterCommandeBatch.
    ExecutionLot(OperatorInterface& operateur, SignauxLot& signaux) : m_operateur(operateur), m_signaux(signaux) {}

    // Job, data folder and preview file are all checked before DemarrerModule and the connection,
    // so a bad job file or an unwritable preview path never connects.
    int executer(const QString& fichierLot, bool simuler, const QString& sauvegarde, const QString& fichierApercu,
                 bool sauvegardeServeur)
    {
        if (const auto code = lireLot(fichierLot))
            return *code;
        // A real run's journal and run log need a data folder: never the root of the file system.
        if (!simuler && DossierDonnees().isEmpty()) {
            m_operateur.erreur(TexteSansDossierDonnees());
            return code_sortie::Echec;
        }
        if (const auto code = ouvrirApercu(fichierApercu))
            return *code;

        DemarrerModule();
        Session session;
        ControleurOptions options(session, m_operateur);
        // The selection takes the options, so the options must be built first; both live until
        // executer returns.
        ControleurSelection selection(session, options, m_operateur);
        if (const auto code = connecterEtAppliquer(session, selection, options))
            return *code;

        Traitement traitement(session, options, selection, m_operateur);
        // The treatment collects row changes only when a preview file was opened, that is only
        // with a preview path.
        traitement.setApercuSimulation(m_apercu != nullptr);
        if (!sauvegarde.isEmpty())
            traitement.setSauvegardeAvant(sauvegarde, sauvegardeServeur, [](const QString& ligne) {
                const QByteArray octets = ligne.toUtf8();
                std::fprintf(stderr, "%s\n", octets.constData());
                std::fflush(stderr);
            });
        QTextStream sortie(stdout);
        sortie.setEncoding(QStringConverter::Utf8);
        if (simuler) {
            sortie << Traitement::kBanniereSimulation << '\n';
            sortie.flush();
        }
        Traitement::Resultat r;
        {
            // A signal that came since the last step stops the run before its first statement.
            m_signaux.confier([&traitement] { traitement.interrompre(); });
            const auto rendre = qScopeGuard([this] { m_signaux.confier({}); });
            r = simuler ? traitement.simuler() : traitement.btnTraiterClick();
        }
        // The signal is read after the run so that an interrupted run's exit code can carry it.
        const int signal = m_signaux.signalRecu();
        // The result is written before the preview export, so the summary stays on standard output
        // even when the export fails.
        ecrireResultat(r, sortie);
        if (const auto code = exporterApercu(r, sortie))
            return *code;
        sortie.flush();
        return codeSortie(r, signal);
    }

private:
    std::optional<int> lireLot(const QString& fichierLot)
    {
        // Installed before reading, when the job is still unknown, so a signal here reports 0
        // operations out of 0; the text is replaced once the count is known.
        m_signaux.setTexteFin((Traitement::texteInterruption(0, 0) + QLatin1Char('\n')).toUtf8());   // none known yet
        try {
            m_job = FichierLot::lire(fichierLot);
        } catch (const ErreurFichierLot& e) {
            m_operateur.erreur(e.texte());
            return code_sortie::Echec;
        }
        m_nombre = nombreOperations(m_job);
        m_signaux.setTexteFin((Traitement::texteInterruption(0, m_nombre) + QLatin1Char('\n')).toUtf8());
        // A signal that came during the reading ends the command here, before any connection.
        return signalAvant();
    }

    // A preview that cannot be written costs no connection; nothing replaces it until it is whole.
    std::optional<int> ouvrirApercu(const QString& fichierApercu)
    {
        // The native path is kept for the messages; it is set even when no preview was asked.
        m_cheminApercu = QDir::toNativeSeparators(fichierApercu);
        if (fichierApercu.isEmpty())
            return std::nullopt;
        m_apercu = std::make_unique<FichierSortie>(fichierApercu);
        if (m_apercu->ouvrir())
            return std::nullopt;
        m_operateur.erreur(QStringLiteral("Le fichier « %1 » ne peut pas être écrit : %2.\n%3")
                               .arg(m_cheminApercu, m_apercu->cause(), m_apercu->conseil()));
        return code_sortie::Echec;
    }

    std::optional<int> connecterEtAppliquer(Session& session, ControleurSelection& selection, ControleurOptions& options)
    {
        // The signal is checked before the connection failure, so a signal during a failed
        // connection gives the interruption code, not SansConnexion.
        const bool connecte = OuvrirConnexionAuDemarrage(session, m_operateur);
        if (const auto code = signalAvant())
            return code;
        if (!connecte)
            return code_sortie::SansConnexion;
        try {
            // The job's own source choice is the one the run counts with: no start state before it.
            m_job.appliquer(selection, options);
        } catch (const ErreurFichierLot& e) {
            m_operateur.erreur(e.texte());
            return code_sortie::Echec;
        } catch (const DbError& e) {
            m_operateur.erreur(e.texte());
            return code_sortie::Echec;
        }
        // A signal during the applying stops here, before the Traitement is built.
        return signalAvant();
    }

    // A signal seen between two steps, before the run could be asked to stop: nothing was changed.
    std::optional<int> signalAvant()
    {
        if (!m_signaux.signalRecu())
            return std::nullopt;
        // The interruption text reports 0 of m_nombre operations done, since the run never
        // started.
        m_signaux.acquitter();
        m_operateur.statut(QStringLiteral("Traitement interrompu."));
        QTextStream(stdout) << Traitement::texteInterruption(0, m_nombre) << '\n';
        return code_sortie::interruption(m_signaux.signalRecu());
    }

    void ecrireResultat(const Traitement::Resultat& r, QTextStream& sortie)
    {
        // Each procedure name the simulation found running dynamic SQL gets its own warning.
        for (const QString& nom : r.sqlDynamique)
            m_operateur.avertissement(QStringLiteral("Simulation : %1 exécute du SQL dynamique (EXECUTE STATEMENT) ; ce "
                                                     "qu'il appelle ne peut pas être suivi.")
                                          .arg(nom));
        for (const QString& ligne : r.lignesErreur)
            sortie << ligne << '\n';
        if (r.issue == Traitement::Issue::Interrompu)
            sortie << r.interruption << '\n';
        // The summary and counts appear only for a finished or interrupted run; any other issue
        // prints its error lines and, when there is one, the journal path.
        if (r.issue == Traitement::Issue::Termine || r.issue == Traitement::Issue::Interrompu) {
            sortie << texte::lignesLf(r.resume) << '\n';
            if (r.simulation)
                sortie << Traitement::kGenerateursSimulation << '\n';
            for (const QString& ligne : r.lignesComptes())
                sortie << ligne << '\n';
        }
        // The journal path is printed whenever the run left one, whatever its issue.
        if (!r.journal.isEmpty())
            sortie << "Journal d'annulation : " << r.journal << '\n';
    }

    std::optional<int> exporterApercu(const Traitement::Resultat& r, QTextStream& sortie)
    {
        // There is nothing to export without a preview file or without preview data in the result.
        if (!m_apercu || !r.apercu)
            return std::nullopt;
        QString cause;
        if (!r.apercu->exporter(*m_apercu, cause)) {
            // Standard output is flushed first, so the results already written reach it before the
            // error is reported.
            sortie.flush();
            m_operateur.erreur(QStringLiteral("L'aperçu des changements n'a pas pu être écrit dans « %1 » : %2.\n"
                                              "Vérifiez la place libre et les droits sur ce dossier, puis relancez la "
                                              "simulation.")
                                   .arg(m_cheminApercu, cause));
            // A failed export replaces the run's own exit code.
            return code_sortie::ErreurInattendue;
        }
        // For example, 12 collected changes print "Aperçu des changements : 12 ligne(s) dans"
        // followed by the native path.
        sortie << QStringLiteral("Aperçu des changements : %1 ligne(s) dans %2")
                      .arg(r.apercu->nombreLignes())
                      .arg(m_cheminApercu)
               << '\n';
        sortie << r.apercu->texteComptes() << '\n';
        return std::nullopt;
    }

    OperatorInterface& m_operateur;
    SignauxLot& m_signaux;
    // Filled by lireLot and applied by connecterEtAppliquer.
    FichierLot m_job;
    // Number of operations the job enables, used in the interruption texts.
    int m_nombre = 0;
    // Null without a preview path; it keeps the file open from ouvrirApercu until exporterApercu.
    std::unique_ptr<FichierSortie> m_apercu;
    QString m_cheminApercu;
};

} // namespace

int ExecuterCommandeBatch(const QString& fichierLot, OperatorInterface& operateur, bool simuler, const QString& sauvegarde,
                          const QString& apercu, bool sauvegardeServeur)
{
    SignauxLot signaux;   // before anything: the reading and the connection are part of the run
    const int code = ExecutionLot(operateur, signaux).executer(fichierLot, simuler, sauvegarde, apercu, sauvegardeServeur);
    signaux.acquitter();   // the command has ended by itself, whatever comes now
    // The session is gone: the engine may shut down.
    fb::Client::arreter();
    return code;
}
