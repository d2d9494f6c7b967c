#include "db/OccupationCentre.h"

#include "firebird/Firebird.h"

#include <QCoreApplication>
#include <QSysInfo>

const char* const OccupationCentre::kVariable = "MODULE_SPECIAL_TRAITEMENT";

namespace {

// The mark: "centre;multi;claim time;process;workstation". The time is the server's, taken in
// the statement that sets the mark, so claims made on two workstations compare.
struct Marque
{
    qint64 connexion = 0;
    qint32 centre = 0;
    bool multiCentre = false;
    QString moment;   // yyyy-MM-dd hh:mm:ss.ffff, compared as text
    QString poste;
};

std::optional<Marque> lireMarque(qint64 connexion, const QString& valeur)
{
    const QStringList champs = valeur.split(QLatin1Char(';'));
    if (champs.size() < 5)
        return std::nullopt;
    Marque m;
    bool ok = false;
    m.connexion = connexion;
    m.centre = champs.at(0).toInt(&ok);
    if (!ok)
        return std::nullopt;
    m.multiCentre = champs.at(1) == QLatin1String("1");
    m.moment = champs.at(2);
    m.poste = champs.mid(4).join(QLatin1Char(';'));
    return m;
}

bool chevauche(const Marque& a, qint32 centre, bool multiCentre)
{
    return a.multiCentre || multiCentre || a.centre == centre;
}

// A short transaction of its own for each look: the monitoring snapshot is taken afresh.
fb::Transaction& demarrer(fb::Transaction& tr)
{
    tr.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                  QStringLiteral("read_committed")});
    tr.start();
    return tr;
}

} // namespace

OccupationCentre::OccupationCentre(fb::Database& base) : m_base(base) {}

OccupationCentre::~OccupationCentre()
{
    try {
        liberer();
    } catch (const DbError&) {
        // The mark goes with the attachment when the server cuts it.
    }
}

std::optional<OccupationCentre::Autre> OccupationCentre::reserver(qint32 centre, bool multiCentre)
{
    Marque moi;
    // Given back whatever stops the claim once its mark may be set (a cancelled commit
    // included): otherwise the mark would hold the centre for the attachment's life.
    m_reserve = true;
    {
        fb::Transaction tr(m_base);
        demarrer(tr);
        fb::Query q(m_base, tr);
        q.setSql(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', '%1', CAST(:TETE AS VARCHAR(40)) || "
                                "LOCALTIMESTAMP || CAST(:QUEUE AS VARCHAR(300))), CURRENT_CONNECTION, "
                                "CAST(LOCALTIMESTAMP AS VARCHAR(30)) FROM RDB$DATABASE")
                     .arg(QLatin1String(kVariable)));
        q.setParam(QStringLiteral("TETE"), QStringLiteral("%1;%2;").arg(centre).arg(multiCentre ? 1 : 0));
        q.setParam(QStringLiteral("QUEUE"), QStringLiteral(";%1;%2")
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(QSysInfo::machineHostName().left(200)));
        q.execute();
        moi.connexion = q.asInt64(1);
        moi.moment = q.asString(2);
        q.close();
        tr.commit();
    }

    std::optional<Marque> premier;
    QString hote;
    {
        fb::Transaction tr(m_base);
        demarrer(tr);
        fb::Query q(m_base, tr);
        q.setSql(QStringLiteral("SELECT V.MON$ATTACHMENT_ID, V.MON$VARIABLE_VALUE, A.MON$REMOTE_HOST "
                                "FROM MON$CONTEXT_VARIABLES V JOIN MON$ATTACHMENTS A ON "
                                "A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID WHERE V.MON$TRANSACTION_ID IS NULL "
                                "AND V.MON$VARIABLE_NAME = '%1' AND V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                     .arg(QLatin1String(kVariable)));
        for (q.execute(); !q.eof(); q.next()) {
            const std::optional<Marque> m = lireMarque(q.asInt64(0), q.asString(1));
            if (!m || !chevauche(*m, centre, multiCentre))
                continue;
            // Earlier claims win, the attachment number settles a tie; only a claim earlier
            // than ours makes this run give way (a later one gives way to ours).
            const bool avant = m->moment < moi.moment || (m->moment == moi.moment && m->connexion < moi.connexion);
            if (avant && (!premier || m->moment < premier->moment)) {
                premier = m;
                hote = q.asString(2).trimmed();
            }
        }
        q.close();
        tr.commit();
    }
    if (!premier)
        return std::nullopt;
    liberer();
    Autre autre;
    autre.centre = premier->centre;
    autre.multiCentre = premier->multiCentre;
    autre.depuis = premier->moment.mid(11, 8);
    autre.poste = premier->poste.isEmpty() ? hote : premier->poste;
    autre.connexion = premier->connexion;
    return autre;
}

void OccupationCentre::liberer()
{
    if (!m_reserve || !m_base.isOpen())
        return;
    m_reserve = false;
    fb::Transaction tr(m_base);
    demarrer(tr);
    tr.executeImmediate(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', '%1', NULL) FROM RDB$DATABASE")
                            .arg(QLatin1String(kVariable)));
    tr.commit();
}

QString OccupationCentre::texteRefus(const Autre& autre, qint32 centre, bool multiCentre)
{
    // A Multi Centre run is a run of every centre: the centre named is the one both share.
    const qint32 n = multiCentre ? autre.centre : centre;
    return QStringLiteral("Un autre traitement du centre %1 est en cours depuis %2 (poste %3) : attendez qu'il se "
                          "termine, puis relancez.\r\n"
                          "Si ce poste a perdu sa connexion sans que le serveur s'en aperçoive, ce traitement reste "
                          "compté jusqu'à ce que le serveur coupe la connexion (n° %4) ; un administrateur peut la "
                          "couper aussitôt.")
        .arg(n)
        .arg(autre.depuis, autre.poste.isEmpty() ? QStringLiteral("inconnu") : autre.poste)
        .arg(autre.connexion);
}
