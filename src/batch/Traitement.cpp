#include "batch/Traitement.h"

#include "batch/TableTravail.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "batch/DebitsNegatifs.h"
#include "batch/CompteRendu.h"
#include "batch/Operations.h"
#include "batch/Remplissage.h"
#include "batch/VerificationSimulation.h"
#include "apercu/ApercuChangements.h"
#include "journal/CaptureLignes.h"
#include "journal/FichierJournal.h"
#include "systeme/Environnement.h"
#include "systeme/Interruption.h"
#include "systeme/Plateforme.h"
#include "config/Log.h"
#include "db/Connexion.h"
#include "db/Modeles.h"
#include "db/Sauvegarde.h"
#include "db/AttenteVerrou.h"
#include "db/OccupationCentre.h"
#include "db/Session.h"
#include "operator/OperatorInterface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QScopeGuard>
#include <chrono>

// The run itself: its checks, the selection, the operations in order and the clean-up.

namespace {

// A database failure met by the journal's capture before a commit: carried past the script
// runner, which would take a DbError for a failed COMMIT statement and go on.
struct ErreurCapture
{
    DbError erreur;
};

// The diagnostic log's level of the lines saying how the journal reached each table's rows.
constexpr qint32 kNiveauLogCapture = 20;

const char* const kSqlArticleSolde =
    "SELECT COUNT(*) FROM ARTICLE INNER JOIN ARTICLE_TARIF ON (ATA_IDART = ART_ID) "
    "INNER JOIN TVA ON (TVA_ID = ATA_IDTVA) WHERE (ATA_DEFAUT = -1) AND (ART_ID = :IDARTICLE)";

} // namespace

void Traitement::interrompreEnCours()
{
    // Whatever state the connection is in: the run tells its own failure, a rollback refused
    // by a lost connection only goes to the diagnostic log.
    const GardeSession abandon(m_session);
}

Traitement::Traitement(Session& session, ControleurOptions& options, ControleurSelection& selection,
                       OperatorInterface& operateur, QObject* parent)
    : QObject(parent), m_session(session), m_options(options), m_selection(selection), m_operateur(operateur),
      m_horloge([] { return QDateTime::currentDateTime(); }), m_dossierCompteRendu(compte_rendu::dossier()),
      m_dossierJournal(fichier_journal::dossier())
{
    m_interruptionPropre = std::make_unique<Interruption>();
    m_interruption = m_interruptionPropre.get();
    connect(&m_selection, &ControleurSelection::reactiverTraiter, this, [this] { Q_EMIT traiterActifChange(true); });
}

Traitement::Traitement(Session& session, ControleurOptions& options, ControleurSelection& selection,
                       OperatorInterface& operateur, Interruption& interruption, QObject* parent)
    : Traitement(session, options, selection, operateur, parent)
{
    m_interruption = &interruption;
}

void Traitement::setHorloge(std::function<QDateTime()> horloge)
{
    m_horloge = std::move(horloge);
}

void Traitement::setSauvegardeAvant(const QString& fichier, bool surServeur, std::function<void(const QString&)> ligne)
{
    m_sauvegarde = fichier;
    m_sauvegardeServeur = surServeur;
    m_ligneSauvegarde = std::move(ligne);
}

void Traitement::setDossierCompteRendu(const QString& dossier)
{
    m_dossierCompteRendu = dossier;
}

void Traitement::setDossierJournal(const QString& dossier)
{
    m_dossierJournal = dossier;
}

bool Traitement::articleSoldeValide(qint64 idArticle)
{
    // The reset stops without a word at its first debtor when the article has no default
    // tariff with a VAT rate: refuse such an article before anything runs.
    GardeSession garde(m_session);
    fb::Query& q = garde.requete();
    garde.demarrer();
    q.setSql(QLatin1String(kSqlArticleSolde));
    q.setParam(QStringLiteral("IDARTICLE"), idArticle);
    q.execute();
    return q.asInt64(0) > 0;
}

QString Traitement::verifier(const ValeursOptions& v, bool& confirme)
{
    // The checks of the operations ask the operator and the database through the run.
    class Contexte : public ContexteVerification
    {
    public:
        explicit Contexte(Traitement& t) : m_t(t) {}
        bool question(const QString& texte) override { return m_t.m_operateur.question(texte); }
        bool articleSoldeValide(qint64 idArticle) override { return m_t.articleSoldeValide(idArticle); }

    private:
        Traitement& m_t;
    } contexte(*this);
    return VerifierOperations(v, contexte, confirme);
}

Traitement::Resultat Traitement::btnTraiterClick()
{
    return lancer(false);
}

Traitement::Resultat Traitement::simuler()
{
    return lancer(true);
}

namespace {

// The runner is in simulation mode for one run only, however it ends.
class ModeSimulation
{
public:
    ModeSimulation(ScriptRunner& runner, bool simulation) : m_runner(runner) { m_runner.simulation = simulation; }
    ~ModeSimulation() { m_runner.simulation = false; }
    ModeSimulation(const ModeSimulation&) = delete;
    ModeSimulation& operator=(const ModeSimulation&) = delete;

private:
    ScriptRunner& m_runner;
};

} // namespace

Traitement::Resultat Traitement::lancer(bool simulation)
{
    Resultat r;
    r.simulation = simulation;
    demarrerInterruption();
    const auto fin = qScopeGuard([this] { finExecution(); });
    m_dernierApercu.reset();
    m_session.effacerErreurs();
    m_nettoye = false;
    const ValeursOptions v = m_options.valeurs();
    r.nombreOperations = NombreOperations(v);
    for (const Operation& op : Operations())
        if (op.cochee(v))
            r.cochees << op.modele;
    // The run log and the undo journal of a real run have nowhere to go: nothing starts.
    if (!simulation && (m_dossierCompteRendu.isEmpty() || m_dossierJournal.isEmpty())) {
        m_operateur.erreur(TexteSansDossierDonnees());
        return r;
    }
    // After a lost connection, a new attachment instead of failing on the dead one until the
    // program is restarted.
    if (!RetablirConnexion(m_session, m_operateur) || !verifierAvant(v, r))
        return r;

    // Before anything is written, the work table included; held until the run has ended.
    if (!reserverCentre(r))
        return r;
    const auto rendreCentre = qScopeGuard([this] { m_occupation.reset(); });
    attendreVerrous(true);
    const auto finAttente = qScopeGuard([this] { attendreVerrous(false); });

    Q_EMIT traiterActifChange(false);
    if (!simulation && !sauvegarderAvant(r))
        return r;
    const ModeSimulation mode(m_session.pFIBScripter1(), simulation);
    const qint32 clientsAvant = m_selection.NbClients;
    // A simulation leaves the selection's count as the operator saw it, however it ends.
    const auto restaurer = qScopeGuard([&] {
        if (simulation)
            m_selection.NbClients = clientsAvant;
    });
    FichierJournal journal;
    // Whatever the run's outcome: its journal's last line tells it whole.
    const auto finJournal = qScopeGuard([&] {
        journal.terminerTraitement(qint32(r.operations.size()), r.nombreOperations);
    });
    std::shared_ptr<ApercuChangements> apercu;
    if (!traiterLot(v, r, journal, apercu))
        return r;
    conclure(r, apercu);
    return r;
}

// The checks and the simulation's own: false when the run ends there, r telling how.
bool Traitement::verifierAvant(const ValeursOptions& v, Resultat& r)
{
    try {
        bool confirme = true;
        const QString refus = verifier(v, confirme);
        if (!confirme)
            return false;
        if (!refus.isEmpty()) {
            m_operateur.avertissement(refus);
            return false;
        }
        if (r.simulation) {
            // The load and the clean-up write the work table: its triggers are reached too.
            QStringList textes{QStringLiteral("T_CLIENTS_PRESENTS")};
            for (const Operation& op : Operations())
                if (op.cochee(v))
                    textes << TexteModele(op.modele);
            const VerdictSimulation verdict = VerifierSimulation(m_session.dbZelto(), textes);
            if (!verdict.refus.isEmpty()) {
                m_operateur.avertissement(verdict.refus);
                return false;
            }
            r.sqlDynamique = verdict.sqlDynamique;
        }
    } catch (const DbError& e) {
        if (interrompu())
            terminerInterrompu(r, false, false);
        else
            terminerSurErreur(r, e.texteCrLf(), false);
        return false;
    }
    if (interrompu()) {
        terminerInterrompu(r, false, false);
        return false;
    }
    return true;
}

bool Traitement::sauvegarderAvant(Resultat& r)
{
    if (m_sauvegarde.isEmpty())
        return true;
    m_operateur.statut(QStringLiteral("Sauvegarde de la base..."));
    try {
        const QString fichier = SauvegarderAvecLignes(
            m_sauvegarde, m_sauvegardeServeur,
            [this](const QString& l) {
                if (m_ligneSauvegarde)
                    m_ligneSauvegarde(l);
            },
            [this] { return interrompu(); });
        m_operateur.statut(m_sauvegardeServeur ? SauvegardeBase::messageTermineServeur(fichier)
                                               : SauvegardeBase::messageTermine(fichier));
    } catch (const SauvegardeInterrompue&) {
        Q_EMIT traiterActifChange(true);
        terminerInterrompu(r, false, false);
        return false;
    } catch (const DbError& e) {
        Q_EMIT traiterActifChange(true);
        m_operateur.erreur(e.texte() + QStringLiteral("\r\nLe traitement n'a pas été lancé : rien n'a été modifié."));
        r.issue = Issue::SauvegardeEchouee;
        return false;
    }
    return true;
}

// The selection loaded, the operations run, the work table cleaned: false when the run ended
// early, r telling how.
bool Traitement::traiterLot(const ValeursOptions& v, Resultat& r, FichierJournal& journal,
                            std::shared_ptr<ApercuChangements>& apercu)
{
    const bool simulation = r.simulation;
    bool lignesValides = false;   // mTemp holds the CSV lines until the selection is loaded
    const auto echec = [&](const QString& cause, bool connexion) {
        r.lignesJournal = journal.lignes();
        if (interrompu())
            terminerInterrompu(r, true, lignesValides);
        else
            terminerSurErreur(r, cause, lignesValides, connexion);
        return false;
    };
    // The run's steps commit through the runner; the transaction is the run's until its end.
    GardeSession transaction(m_session, GardeSession::Fin::TransactionLaissee);
    try {
        if (simulation && m_apercuSimulation)
            apercu = std::make_shared<ApercuChangements>();
        if (simulation)
            segments::ouvrir(m_session.trZelto());   // the load takes part in the simulation
        if (m_selection.ChargerSelection() == ControleurSelection::Chargement::Arrete) {
            if (simulation)
                interrompreEnCours();
            return false;   // its message is shown and "Traiter" enabled again
        }
        m_session.effacerErreurs();   // the CSV lines give way to the run's error lines
        lignesValides = true;
        if (!verifierDebits(v, simulation))
            return false;
        // A real run changes nothing without its way back: no journal, no operation.
        if (!simulation && !creerJournal(v, r, journal))
            return false;
        transaction.demarrer();
        executer(v, r, simulation ? nullptr : &journal, apercu.get());
        if (interrompu()) {
            terminerInterrompu(r, true, true);
            return false;
        }
        nettoyer();
        if (simulation)
            transaction.retourArriere();
    } catch (const ErreurFichierApercu& e) {
        return echec(e.texteCrLf(), false);
    } catch (const DbError& e) {
        return echec(e.texteCrLf(), true);
    } catch (const ErreurCapture& e) {
        return echec(e.erreur.texteCrLf(), true);
    } catch (const ErreurFichierJournal& e) {
        // The operation was rolled back before its commit.
        return echec(texteJournalImpossible(e.chemin(), e.texte()), false);
    }
    r.lignesJournal = journal.lignes();
    return true;
}

// A change that would take a debit below zero is refused before anything runs: the work table
// is emptied again (a simulation's rollback does it), nothing else was written.
bool Traitement::verifierDebits(const ValeursOptions& v, bool simulation)
{
    if (!DebitsNegatifs::possibles(v))
        return true;
    GardeSession garde(m_session, GardeSession::Fin::TransactionLaissee);
    garde.demarrer();
    const DebitsNegatifs debits = DebitsNegatifs::chercher(garde.requete(), v, m_session.centre());
    if (debits.nombre == 0)
        return true;
    if (simulation)
        interrompreEnCours();
    else
        nettoyer();
    m_occupation.reset();
    Q_EMIT traiterActifChange(true);
    m_operateur.avertissement(debits.texte());
    return false;
}

// A run that went to its end: its run log, then the summary.
void Traitement::conclure(Resultat& r, const std::shared_ptr<ApercuChangements>& apercu)
{
    r.NbClients = m_selection.NbClients;
    r.NbErreurs = m_session.NbErreurs();
    r.lignesErreur = m_session.mTemp();
    if (!r.lignesErreur.isEmpty() && !r.simulation) {
        try {
            r.compteRendu = compte_rendu::ecrire(m_dossierCompteRendu, m_horloge(), r.lignesErreur);
        } catch (const ErreurCompteRendu& e) {
            terminerSurErreur(r, texteCompteRenduImpossible(e.chemin(), e.texte()), true, false);
            return;
        }
    }

    // The run is over: the summary's box may stay open without holding the other workstations.
    m_occupation.reset();
    Q_EMIT traiterActifChange(true);
    m_operateur.statut(texteFin(m_horloge()));
    r.issue = Issue::Termine;
    r.resume = texteResume(r.NbClients, r.NbErreurs);
    r.apercu = apercu;
    m_dernierApercu = apercu;
    m_operateur.resume(texteBoite(r), r.lignesComptes());
}

namespace {

// What the run's report tells beyond what the undo reads: who ran it, the boxes ticked (one
// operation may come from either of two) and every option's value, under its job-file key.
QStringList detailsJournal(const ValeursOptions& v)
{
    QStringList d{QString::fromUtf8(fichier_journal::kPoste) + NomMachineReseau(),
                  QString::fromUtf8(fichier_journal::kUtilisateur) + NomUtilisateur()};
    QStringList cases;
    for (const CaseOperation& c : CasesOperations())
        if (v.coche(c.id))
            cases << c.nom;
    d << QString::fromUtf8(fichier_journal::kCasesCochees) + cases.join(QStringLiteral(", "));
    const QString option = QString::fromUtf8(fichier_journal::kOption);
    const auto ecrire = [&](const QString& cle, const QString& valeur) {
        // One line each, whatever the text holds: a line end in it would end the header.
        QString t = valeur;
        t.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
        d << option + cle + QLatin1Char('=') + t;
    };
    for (const ChampTexte& c : ChampsTexte())
        ecrire(c.nom, v.*c.membre);
    for (const ChampDate& c : ChampsDate())
        ecrire(c.nom, (v.*c.membre).toString(QStringLiteral("yyyy-MM-dd")));
    for (const ChampMontant& c : ChampsMontant())
        ecrire(c.nom, (v.*c.membre).texte());
    ecrire(QStringLiteral("rgChoix2"), QString::number(v.rgChoix2));
    for (const ChampListe& c : ChampsListe())
        if (const std::optional<qint64> id = c.idChoisi(v))
            ecrire(c.nom, QString::number(*id));
    ecrire(QStringLiteral("MessageType"), QString::number(v.typeMessage));
    return d;
}

} // namespace

bool Traitement::creerJournal(const ValeursOptions& v, Resultat& r, FichierJournal& journal)
{
    fichier_journal::EnteteJournal entete;
    entete.base = m_session.dbZelto().databaseName();
    entete.centre = m_session.centre();
    entete.multiCentre = m_selection.multiCentre();
    entete.moment = m_horloge();
    for (const Operation& op : Operations())
        if (op.cochee(v))
            entete.operations << op.modele;
    entete.details = detailsJournal(v);
    try {
        entete.creationBase = fichier_journal::creationBase(m_session.dbZelto());
        journal.creer(m_dossierJournal, entete);
    } catch (const DbError& e) {
        terminerSurErreur(r, e.texteCrLf(), true);
        return false;
    } catch (const ErreurFichierJournal& e) {
        terminerSurErreur(r, texteJournalImpossible(e.chemin(), e.texte()), true, false);
        return false;
    }
    r.journal = journal.chemin();
    return true;
}

// What every operation of one run works with.
struct Traitement::Moyens
{
    Moyens(Session& session, const ControleurSelection& selection, FichierJournal* j, ApercuChangements* a)
        : centres{session.centre(), selection.centreSelection()}, structures(session.dbZelto(), session.trZelto()),
          capture(session.dbZelto(), session.trZelto(), structures), journal(j), apercu(a)
    {
    }

    remplissage::Centres centres;
    StructuresTables structures;
    CaptureLignes capture;
    FichierJournal* journal;
    ApercuChangements* apercu;
};

namespace {

// Before each commit of the operation, the rows it changed go to the journal, on disk.
std::function<void()> journalisation(fb::Database& base, CaptureLignes& capture, FichierJournal& journal,
                                     const QString& modele, std::shared_ptr<const ComptesModifications::Releve> avant)
{
    return [&base, &capture, &journal, modele, avant] {
        QElapsedTimer duree;
        duree.start();
        try {
            const QList<CompteTable> comptes = ComptesModifications::difference(*avant, ComptesModifications::lire(base));
            QList<TableTouchee> tables;
            for (const CompteTable& c : comptes)
                tables.append(TableTouchee::depuis(c));
            journal.debuterOperation(modele, capture.numeroTransaction(), comptes);
            capture.capturer(tables, journal);
            journal.terminerOperation(duree.elapsed());
            for (const ParcoursTable& p : capture.parcours())
                EcrireLog(QStringLiteral("Journal %1 %2").arg(modele, p.texte()), kNiveauLogCapture);
        } catch (const DbError& e) {
            throw ErreurCapture{e};
        }
    };
}

} // namespace

void Traitement::executer(const ValeursOptions& v, Resultat& r, FichierJournal* journal, ApercuChangements* apercu)
{
    Moyens m(m_session, m_selection, journal, apercu);
    // The templates treat the work table's rows of the centre's tag (of every centre's).
    m.capture.parClientsDuLot(m_selection.multiCentre() ? std::nullopt
                                                    : std::optional<qint64>(EtiquetteTravail(m_session.centre())));
    ScriptRunner& runner = m_session.pFIBScripter1();
    const auto sansCrochets = qScopeGuard([&runner] {
        runner.avantValidation = {};
        runner.apresValidation = {};
    });
    GardeSession etapes(m_session, GardeSession::Fin::TransactionLaissee);
    int rang = 0;
    for (const Operation& op : Operations()) {
        if (interrompu())
            return;
        if (op.cochee(v)) {
            m_operateur.statut(op.statut);
            Q_EMIT progression(++rang, r.nombreOperations, op.statut);
            if (!executerOperation(op, v, m, r))
                return;
        }
        etapes.demarrer();
    }
}

// False when an interruption stopped the operation: it left nothing and no other one runs.
bool Traitement::executerOperation(const Operation& op, const ValeursOptions& v, Moyens& m, Resultat& r)
{
    ScriptRunner& runner = m_session.pFIBScripter1();
    fb::Database& base = m_session.dbZelto();
    const auto avant = std::make_shared<ComptesModifications::Releve>(ComptesModifications::lire(base));
    // A statement run again after a lock wait: the server counted the attempt its savepoint
    // undid, which the counts leave out (moved into the starting figures).
    if (m_attente) {
        auto debutEssai = std::make_shared<ComptesModifications::Releve>();
        m_attente->avantEssai = [&base, debutEssai] { *debutEssai = ComptesModifications::lire(base); };
        m_attente->apresEchec = [&base, debutEssai, avant] {
            for (const CompteTable& c : ComptesModifications::difference(*debutEssai, ComptesModifications::lire(base))) {
                ComptesModifications::Compteurs& a = (*avant)[c.table];
                a.ajouts += c.ajouts;
                a.modifications += c.modifications;
                a.suppressions += c.suppressions;
            }
        };
    }
    const auto sansEssais = qScopeGuard([this] {
        if (m_attente)
            m_attente->avantEssai = m_attente->apresEchec = {};
    });
    const qint32 erreursAvant = m_session.NbErreurs();
    if (m.journal) {
        runner.avantValidation = journalisation(m_session.dbZelto(), m.capture, *m.journal, op.modele, avant);
        runner.apresValidation = [journal = m.journal](bool validee) { journal->marquer(validee); };
    }
    runner.setScript(op.remplir(v, m.centres));
    runner.RunFrom(1);
    const bool arrete = runner.stopped();   // only an interruption stops a script
    runner.ResetStatements();
    if (m_session.transactionActive())
        m_session.validerEtape();
    if (interrompu()) {
        oublierInterruption();
        // A statement that failed then (the cancelled one) stopped its script and undid its
        // work; otherwise the request came once the operation was committed.
        if (arrete) {
            interrompreEnCours();
            return false;
        }
    }
    OperationFaite faite{op.modele, m_session.NbErreurs() != erreursAvant, {}};
    faite.comptes = ComptesModifications::difference(*avant, ComptesModifications::lire(m_session.dbZelto()));
    // In a simulation the operation's segment has just ended: its rows are read now.
    if (m.apercu)
        m.apercu->operationTerminee(op.modele, faite.comptes, m.structures, m.capture, m_session.dbZelto(),
                                    m_session.trZelto());
    r.operations.append(faite);
    return true;
}

void Traitement::nettoyer()
{
    m_operateur.statut(QStringLiteral("Nettoyage..."));
    GardeSession garde(m_session, GardeSession::Fin::TransactionLaissee);
    fb::Query& q = garde.requete();
    garde.demarrer();
    q.setSql(QStringLiteral("delete from t_clients_presents where tcpr_idctr=")
             + QString::number(EtiquetteTravail(m_session.centre())));
    m_session.executerAttendant([&q] { q.execute(); });
    q.close();
    m_session.validerEtape();
    m_nettoye = true;
}
