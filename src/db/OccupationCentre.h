#pragma once
// One run per centre at a time, across every workstation, seen through the database itself:
// no table or other object is added to the club database. A run marks its attachment with a
// USER_SESSION context variable (centre, start, workstation), which the other attachments
// read in MON$CONTEXT_VARIABLES. Claim first, then look (each look in a fresh transaction: a
// monitoring snapshot stays frozen for its transaction); of two claims that see each other the
// later one gives way, so two runs starting together never both pass. The mark goes with the
// attachment: a process that dies drops out as soon as the server drops its connection.
#include <QDateTime>
#include <QString>
#include <optional>

namespace fb {
class Database;
}

class OccupationCentre
{
public:
    // The run that holds the centre.
    struct Autre
    {
        qint32 centre = 0;
        bool multiCentre = false;
        QString depuis;      // hh:mm:ss of its claim, the server's clock
        QString poste;       // its workstation's name
        qint64 connexion = 0;   // its attachment (MON$ATTACHMENT_ID)
    };

    static const char* const kVariable;   // the context variable's name

    explicit OccupationCentre(fb::Database& base);
    ~OccupationCentre();   // gives the claim back (errors swallowed: the attachment may be gone)
    OccupationCentre(const OccupationCentre&) = delete;
    OccupationCentre& operator=(const OccupationCentre&) = delete;

    // Claims `centre` (every centre for a Multi Centre run) for this attachment. When another
    // run of an overlapping centre holds it, the claim is withdrawn and that run is returned.
    // Raises DbError.
    std::optional<Autre> reserver(qint32 centre, bool multiCentre);
    void liberer();
    bool reserve() const { return m_reserve; }

    // "Un autre traitement du centre N est en cours depuis hh:mm:ss (poste NOM) : ..." with the
    // note on connections lost without the server noticing. `centre` is the refused run's.
    static QString texteRefus(const Autre& autre, qint32 centre, bool multiCentre);

private:
    fb::Database& m_base;
    bool m_reserve = false;
};
