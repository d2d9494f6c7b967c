#pragma once
// A Firebird server of the test's own on 127.0.0.1:PORT (testdb/fbserver-prive.sh), for the
// tests that kill it: the shared loopback server of the other tests is never touched. SYSDBA
// gets the built-in password; the server is stopped when the object goes.
#include "common/BaseTemporaire.h"
#include "db/Connexion.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

class ServeurPrive
{
public:
    // MSP_DECALAGE_PORTS moves the port of a test run again on another Firebird beside this one.
    ServeurPrive(const QString& dossier, int port)
        : m_dossier(dossier), m_port(port + qEnvironmentVariableIntValue("MSP_DECALAGE_PORTS"))
    {
    }
    ~ServeurPrive() { script({QStringLiteral("stop"), m_dossier}); }
    ServeurPrive(const ServeurPrive&) = delete;
    ServeurPrive& operator=(const ServeurPrive&) = delete;

    bool demarrer()
    {
        return script(QStringList{QStringLiteral("start"), m_dossier, QString::number(m_port)} + m_masques) == 0;
    }

    // A server that is another machine: these folders of the test's (the workstation's) are an
    // empty disk of its own, so that a path crossing between the tool and the server fails as
    // it would in a club. Before demarrer(); needs root.
    void masquer(const QStringList& dossiers) { m_masques = dossiers; }

    // SIGKILL, as a crash or an operator's kill -9 would end it: nothing is flushed or closed.
    // Returns once the process is gone, its port closed with it.
    bool tuer() const
    {
        QFile fichier(m_dossier + QStringLiteral("/firebird.pid"));
        if (!fichier.open(QIODevice::ReadOnly))
            return false;
        const int pid = fichier.readAll().trimmed().toInt();
        return ::kill(pid, SIGKILL) == 0 && QTest::qWaitFor([pid] { return !enVie(pid); }, 30000);
    }

    int port() const { return m_port; }

    // Opens `chemin` through this server as the program does.
    void ouvrir(fb::Database& base, const QString& chemin) const
    {
        OuvrirParServeur(base, QStringLiteral("127.0.0.1/%1").arg(m_port), chemin);
    }

private:
    // A process that has ended but was not reaped yet (state Z) has closed its sockets.
    static bool enVie(int pid)
    {
        QFile etat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!etat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray ligne = etat.readAll();
        const qsizetype fin = ligne.lastIndexOf(')');
        return fin >= 0 && fin + 2 < ligne.size() && ligne.at(fin + 2) != 'Z' && ligne.at(fin + 2) != 'X';
    }

    int script(const QStringList& arguments) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MSP_MOT_DE_PASSE"), MotDePasseIntegre(false));
        const QString source = qEnvironmentVariable("MSP_SOURCE_DIR");
        QStringList commande{source + QStringLiteral("/testdb/fbserver-prive.sh")};
        // MSP_PRIVE_RACINE: a test run here against Firebird 4.0 gets a 4.0 server, started in
        // the root of the 4.0 tests; against 5.0 (MSP_PRIVE_SCRIPT=fb5.sh), a 5.0 server.
        if (const QString racine = qEnvironmentVariable("MSP_PRIVE_RACINE"); !racine.isEmpty())
            commande = QStringList{source + QStringLiteral("/testdb/")
                                       + qEnvironmentVariable("MSP_PRIVE_SCRIPT", QStringLiteral("fb4.sh")),
                                   QStringLiteral("exec"), racine, QStringLiteral("bash")}
                       + commande;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("bash"), commande + arguments);
        return p.waitForFinished(60000) ? p.exitCode() : -1;
    }

    QString m_dossier;
    int m_port;
    QStringList m_masques;
};
