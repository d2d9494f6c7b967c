/*
 * Lists the runs of the journal folder as CSV on standard output. executer connects, builds the
 * database's view of the runs' states, reads each journal's summary and writes one row per journal
 * through ChampsHistorique. A database error ends the listing with ErreurInattendue; an unreadable
 * journal is reported on the operator's error output but still gets its row.
 */
#include "commandes/CommandeHistorique.h"
#include "commandes/CodesSortie.h"

#include "journal/HistoriqueJournaux.h"
#include "batch/Operations.h"
#include "config/FichierConfig.h"
#include "firebird/Client.h"
#include "db/Connexion.h"
#include "firebird/DbError.h"
#include "db/Session.h"
#include "operator/OperatorInterface.h"
#include "systeme/Plateforme.h"
#include "systeme/Texte.h"

#include <QFileInfo>
#include <QDir>
#include <cstdio>

namespace {

void ecrire(const QStringList& champs)
{
    // Written as raw bytes with fwrite, so the CSV's CR LF line ends reach the output unchanged.
    const QByteArray l = texte::ligneCsv(champs);
    std::fwrite(l.constData(), 1, std::size_t(l.size()), stdout);
}

int executer(OperatorInterface& operateur)
{
    DemarrerModule();
    Session session;
    if (!OuvrirConnexionAuDemarrage(session, operateur))
        return code_sortie::SansConnexion;
    try {
        EtatsTraitements etats(session.dbZelto());
        const QString dossier = fichier_journal::dossier();
        // Without a journal folder the output holds only the header row.
        const QStringList journaux = dossier.isEmpty() ? QStringList() : historique::journaux(dossier);
        // Binary mode must be set before the first row is written.
        SortieStandardBinaire();   // the CSV's own CR LF
        ecrire({QStringLiteral("date"), QStringLiteral("centre"), QStringLiteral("operations"), QStringLiteral("lignes"),
                QStringLiteral("etat"), QStringLiteral("journal")});
        for (const QString& chemin : journaux) {
            const SommaireJournal s = historique::lire(chemin);
            QString raison;
            const EtatTraitement etat = etats.etat(s, &raison);
            // The row of an unreadable journal is still written, with an empty row count.
            if (etat == EtatTraitement::Illisible)
                operateur.erreur(raison);
            ecrire(ChampsHistorique(s, etat));
        }
    } catch (const DbError& e) {
        operateur.erreur(e.texte());
        return code_sortie::ErreurInattendue;
    }
    return code_sortie::Reussi;
}

} // namespace

// The journal's line: what its header and blocks say, the state the database gives.
QStringList ChampsHistorique(const SommaireJournal& s, EtatTraitement etat)
{
    // The header's time comes first; when it is invalid, the time is taken from the file name.
    QDateTime moment = s.entete.moment;
    if (!moment.isValid())
        moment = historique::momentDuNom(QFileInfo(s.chemin).fileName());
    // The centre is filled only when the header's time is valid, the sign that the header was
    // read.
    const bool lu = s.entete.moment.isValid();
    QStringList operations;
    for (const QString& op : s.entete.operations)
        operations << LibelleOperation(op, s.cases);
    // Times use the yyyy-MM-dd HH:mm:ss format; a time that cannot be found from the header or the
    // file name stays empty.
    return {moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
            !lu                   ? QString()
            : s.entete.multiCentre ? QStringLiteral("Multi Centre")
                                   : QString::number(s.entete.centre),
            operations.join(QStringLiteral(" + ")),
            etat == EtatTraitement::Illisible ? QString() : QString::number(s.lignes()),
            TexteEtat(etat),
            QDir::toNativeSeparators(s.chemin)};
}

int ExecuterCommandeHistorique(OperatorInterface& operateur)
{
    const int code = executer(operateur);
    // The session is gone: the engine may shut down.
    fb::Client::arreter();
    return code;
}
