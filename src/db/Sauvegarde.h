#pragma once
// Backing the configured database up into a file, through the services manager of its server
// (the embedded engine's when IPServeur is empty): the one undo an operator has before a run.
// The window's "Sauvegarder", "--sauvegarde FICHIER" and the batch run all go through it.
//
// The usual backup lands on the workstation, whatever machine the server is: the server sends
// the backup file over the services connection and this process writes it. A backup written by
// the server on its own machine stays possible ("--sauvegarde-serveur"), its path then being a
// name on that machine that nothing here may read, check or remove.
#include "firebird/DbError.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace fb { class ServiceManager; }

class OperatorInterface;

// A backup refused before it started, or failed: texte() is the message for the operator
// (what happened and what to do, with the server's text when the server gave one).
class ErreurSauvegarde : public DbError
{
public:
    using DbError::DbError;
};

// The backup was stopped by the operator (Annuler, SIGINT, SIGTERM): no file was left.
class SauvegardeInterrompue : public ErreurSauvegarde
{
public:
    using ErreurSauvegarde::ErreurSauvegarde;
};

class SauvegardeBase
{
public:
    using Ligne = std::function<void(const QString& ligne)>;
    using Attente = std::function<void()>;
    // Bytes received so far, against the database's size (0 when it could not be read; the
    // size is an upper bound: a backup holds no index and no free space).
    using Avancement = std::function<void(qint64 recus, qint64 taille)>;
    // Asked about once a second: true stops the backup.
    using Arret = std::function<bool()>;

    // The server and the database of the configuration in force (IPServeur, PortDonnee, Alias).
    SauvegardeBase();

    // A name on the workstation: beside the database file for the embedded engine, in the
    // user's documents folder for a server; the database's name with a time stamp and ".fbk":
    // "/data/CLUB.FDB" at 10/12/2026 14:05:09 → "/data/CLUB_20261210_140509.fbk".
    QString nomPropose(const QDateTime& moment = QDateTime::currentDateTime()) const;

    // Backs the database up into `fichier` on this machine (made absolute against the current
    // folder): written under a temporary name beside it, which takes the name once the whole
    // backup has come. An existing file is never replaced (refused before anything starts); a
    // failed or stopped backup leaves no file. Neither callback may throw. Returns the file's
    // absolute path. Raises ErreurSauvegarde, or SauvegardeInterrompue when `arret` said so.
    QString sauvegarder(const QString& fichier, const Avancement& avancement = {}, const Arret& arret = {}) const;

    // The same backup written by the server into `fichier`, a path on the server's machine,
    // sent as given. Each output line of the server's backup goes to `ligne`; `attente` runs
    // about once a second while the server says nothing. Only the server can tell whether the
    // file exists: it refuses then. Raises ErreurSauvegarde.
    QString sauvegarderSurServeur(const QString& fichier, const Ligne& ligne, const Attente& attente = {}) const;

    // The database's size in bytes as its server counts it (pages × page size); 0 when it
    // cannot be read.
    qint64 tailleBase() const;

    // "Sauvegarde terminée : FICHIER" and "Sauvegarde terminée sur le serveur : FICHIER".
    static QString messageTermine(const QString& fichier);
    static QString messageTermineServeur(const QString& fichier);
    // "Sauvegarde : R octets reçus sur T (P %)", the progress line of the command line.
    static QString texteAvancement(qint64 recus, qint64 taille);

private:
    // `services` attached to this database's server as SYSDBA, through the client library in use.
    void attacherServices(fb::ServiceManager& services) const;
    // Refuses `chemin` on the server's machine when the server finds a file there.
    void verifierCibleServeur(const QString& chemin) const;

    QString m_hote;
    QString m_port;
    QString m_base;
};

// The backup of the command line and of a batch run, streamed or on the server: the progress
// lines (one a second at most, and the last; or the server's own lines) go to `ligne`. Returns
// the file's name; raises as the backups do.
QString SauvegarderAvecLignes(const QString& fichier, bool surServeur, const SauvegardeBase::Ligne& ligne,
                              const SauvegardeBase::Arret& arret = {});

enum class IssueSauvegarde { Faite, Echouee, Interrompue };

// One backup as "--sauvegarde" and "--sauvegarde-serveur" do it: the progress lines go to
// `ligne`, the end is told to the operator: information "Sauvegarde terminée : FICHIER" (or
// "... sur le serveur : FICHIER"), or the error.
IssueSauvegarde SauvegarderEtInformer(const QString& fichier, bool surServeur, OperatorInterface& operateur,
                                      const SauvegardeBase::Ligne& ligne, const SauvegardeBase::Arret& arret = {});
