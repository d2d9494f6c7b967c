#pragma once
// The undo of a run as the window offers it: which journal "Défaire le dernier traitement"
// takes back, the question before any undo, and the undo itself on the thread that owns the
// connection, its outcome told to the operator. The page only wires it.
#include "journal/Retour.h"

#include <QObject>
#include <QString>
#include <mutex>

class OccupationCentre;
class OperatorInterface;
class Session;

class ControleurRetour : public QObject
{
    Q_OBJECT
public:
    // `operateur` is reached from the undo's thread too (the window's relay).
    ControleurRetour(Session& session, OperatorInterface& operateur, QObject* parent = nullptr);

    // After a real run. A run that wrote no journal changed nothing: the previous one stays
    // the last; one that did becomes it, and is offered only when its journal holds rows.
    void retenir(const QString& journal, qint64 lignes);
    // The last run's journal when it can be undone, else empty.
    QString dernier() const;

    // Reads the journal and asks the operator; false when declined or unreadable (the reading
    // error is then shown, and nothing is asked).
    bool confirmer(const QString& journal);
    static QString texteQuestion(const QDateTime& moment, qint64 lignes);

    // Before the undo's thread starts: from here interrompre() reaches it, however early.
    void commencer();
    // On the thread that owns the connection: attaches again when the last error asks for it,
    // takes the run back and tells the operator how it went. A successful undo of the last
    // run leaves nothing to offer.
    Retour::Resultat defaire(const QString& journal);
    // From any thread between commencer() and the end of defaire(); ignored otherwise.
    void interrompre();

Q_SIGNALS:
    // From the undo's thread.
    void progression(qint64 faites, qint64 total);

private:
    // The connection ready and no interruption asked; else the operator is told, and `r` says why.
    bool pret(Retour::Resultat& r);
    // The journal's centre claimed; false when another run holds it or the claim failed.
    bool reserver(OccupationCentre& occupation, const QString& journal, Retour::Resultat& r);
    Retour::Resultat lancer(const QString& journal);
    void rendreCompte(const Retour::Resultat& r);

    Session& m_session;
    OperatorInterface& m_operateur;
    mutable std::mutex m_verrou;
    QString m_dernier;                   // canonical path
    Retour* m_annulation = nullptr;  // the one in progress
    bool m_enCours = false;
    bool m_interrompu = false;
};
