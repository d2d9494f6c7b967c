#pragma once
#include <QList>
#include <QString>
#include <stdexcept>

// A failure of the database layer: the client library's full text and the SQL code.
// Lines of texte() are joined by LF, as the client library formats them.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& texte, int sqlCode = -1, const QString& sqlState = QString())
        : std::runtime_error(texte.toStdString()), m_texte(texte), m_sqlCode(sqlCode), m_sqlState(sqlState)
    {
    }

    const QString& texte() const { return m_texte; }
    int sqlCode() const { return m_sqlCode; }   // -1 for a failure raised on the client side
    const QString& sqlState() const { return m_sqlState; }
    // The engine's own error codes (isc_lock_conflict...), in the order the status gives them;
    // SQL codes group too many unrelated errors to tell a lock from anything else.
    const QList<qint64>& codes() const { return m_codes; }
    bool aCode(qint64 code) const { return m_codes.contains(code); }
    // The connection went while the request ran (network, server or attachment shut down): a
    // commit may then have gone through with its answer lost, and only the database can tell.
    bool connexionPerdue() const
    {
        // isc_shutdown, isc_conn_lost, isc_network_error, isc_net_read_err, isc_net_write_err,
        // isc_lost_db_connection, isc_att_shutdown
        for (const qint64 c : {335544528LL, 335544648LL, 335544721LL, 335544726LL, 335544727LL, 335544741LL, 335544856LL})
            if (aCode(c))
                return true;
        return false;
    }
    // The attachment was ended while it was open (an administrator deleting it from the
    // monitoring tables, a shutdown of the database or server, a network cut): codes no failed
    // connection attempt gives, unlike isc_network_error or isc_shutdown.
    bool attachementCoupe() const
    {
        // isc_conn_lost, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_att_shutdown
        for (const qint64 c : {335544648LL, 335544726LL, 335544727LL, 335544741LL, 335544856LL})
            if (aCode(c))
                return true;
        return false;
    }
    // The first line of such a failure's text, before the server's own.
    static QString texteAttachementCoupe()
    {
        return QStringLiteral("La connexion au serveur de données a été coupée de l'extérieur (un administrateur "
                              "l'a fermée, la base ou le serveur a été arrêté, ou le réseau est tombé).");
    }
    void setCodes(const QList<qint64>& codes) { m_codes = codes; }

    // The text with every line ended by CR LF (the form error handlers and boxes expect).
    QString texteCrLf() const
    {
        QString t = m_texte;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        while (t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return t + QLatin1String("\r\n");
    }

private:
    QString m_texte;
    int m_sqlCode;
    QString m_sqlState;
    QList<qint64> m_codes;
};
