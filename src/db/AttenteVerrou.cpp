#include "db/AttenteVerrou.h"

#include <QThread>
#include <algorithm>

QString AttenteVerrou::parametreTransaction()
{
    return QStringLiteral("lock_timeout=%1").arg(kDelaiSecondes);
}

AttenteVerrou::AttenteVerrou(std::function<void(const QString&)> annonce, std::function<bool()> abandon)
    : m_annonce(std::move(annonce)), m_abandon(std::move(abandon))
{
    m_horloge.start();
}

bool AttenteVerrou::estAttente(const DbError& e)
{
    // "deadlock / update conflicts with concurrent update / concurrent transaction number is N"
    // (SQLSTATE 40001), for a time-out and for a holder that committed alike; a lock time-out
    // on a table reservation or metadata gives "lock time-out on wait transaction".
    return e.sqlState() == QLatin1String("40001") || e.texte().contains(QLatin1String("lock time-out on wait transaction"));
}

bool AttenteVerrou::reprendre(const DbError& e, qint64 dureeMs)
{
    if (!estAttente(e) || (m_abandon && m_abandon()))
        return false;
    // The engine checks its time-outs once a second: the first one ends after 1 to 2 s.
    if (m_debutAttente < 0) {
        m_debutAttente = m_horloge.elapsed() - std::min<qint64>(dureeMs, kDelaiSecondes * 1000);
        m_derniereAnnonce = -1;
    }
    const qint64 secondes = (m_horloge.elapsed() - m_debutAttente + 500) / 1000;
    // Said at once, then less often as the wait grows long (a nightly log stays readable).
    const qint64 pas = secondes < 60 ? kDelaiSecondes : (secondes < 600 ? 10 : 60);
    if (m_derniereAnnonce < 0 || secondes - m_derniereAnnonce >= pas) {
        m_derniereAnnonce = secondes;
        if (m_annonce)
            m_annonce(texte(secondes));
    }
    // A failure that came at once (the holder committed just then) is run again without
    // turning into a loop that spins.
    if (dureeMs < 100)
        QThread::msleep(100);
    return true;
}

void AttenteVerrou::obtenu()
{
    m_debutAttente = -1;
    m_derniereAnnonce = -1;
}

QString AttenteVerrou::texte(qint64 secondes)
{
    QString duree;
    if (secondes < 60)
        duree = QStringLiteral("%1 s").arg(secondes);
    else if (secondes < 3600)
        duree = QStringLiteral("%1 min %2 s").arg(secondes / 60).arg(secondes % 60, 2, 10, QLatin1Char('0'));
    else
        duree = QStringLiteral("%1 h %2 min").arg(secondes / 3600).arg((secondes % 3600) / 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("En attente d'un enregistrement verrouillé par un autre utilisateur... (depuis %1)").arg(duree);
}
