#pragma once
// The built program run as a user would run it: a configuration root of its own in a
// temporary folder (embedded access to the database it names), home, data and temporary
// folders redirected there too, its two output streams and exit code captured. Where the
// tests reach their files through a server (MSP_FBVIA), so does the program.
#include "common/BaseTemporaire.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class ProgrammeEssai
{
public:
    struct Resultat
    {
        int code = -1;
        QString sortie;
        QString erreurs;
        // Standard output and error with Windows' CR LF read as LF.
        static QString lf(const QString& texte)
        {
#ifdef Q_OS_WIN
            return QString(texte).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#else
            return texte;
#endif
        }
        QString sortieLf() const { return lf(sortie); }
        QString erreursLf() const { return lf(erreurs); }

        // Standard output's lines, without the CR that ends each on Windows.
        QStringList lignes() const
        {
            QStringList l = sortie.split(u'\n', Qt::SkipEmptyParts);
#ifdef Q_OS_WIN
            for (QString& ligne : l)
                if (ligne.endsWith(u'\r'))
                    ligne.chop(1);
            l.removeAll(QString());
#endif
            return l;
        }
    };

    QTemporaryDir dossier;

    QString d(const QString& relatif) const { return dossier.filePath(relatif); }

    static void ecrire(const QString& chemin, const QByteArray& octets)
    {
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size())
            qFatal("cannot write %s", qPrintable(chemin));
    }

    // Every client of `base`, one number a line as the CSV source reads them, into
    // d("clients.csv"); returns that path.
    QString ecrireClients(const BaseTemporaire& base) const
    {
        QByteArray csv;
        fb::Database db;
        base.ouvrir(db);
        {
            fb::Transaction tr(db);
            tr.start();
            fb::Query q(db, tr);
            q.setSql(QStringLiteral("SELECT CLI_ID FROM CLIENTS"));
            for (q.execute(); !q.eof(); q.next())
                csv += QByteArray::number(q.asInt64(0)) + "\r\n";
            q.close();
        }
        db.close();
        ecrire(d(QStringLiteral("clients.csv")), csv);
        return d(QStringLiteral("clients.csv"));
    }

    // A private copy of the club test database at d(nom) (replacing one there), writable by
    // its owner only, as the engine wants it.
    QString copierBaseEssai(const QString& nom = QStringLiteral("club.fdb")) const
    {
        const QString chemin = d(nom);
        QFile::remove(chemin);
        if (!QFile::copy(qEnvironmentVariable("MSP_TESTDB"), chemin))
            qFatal("cannot copy the test database");
        QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner);
        return chemin;
    }

    // Configuration root d("racine/Program") with one server entry: embedded access to `alias`
    // (MSP_FBVIA's server when given), or through the server at `adresse`:`port`. On Windows the
    // client library and its messages stand beside the configuration, where the program looks
    // for them first.
    void configurer(const QString& alias, QString adresse = QString(), int port = 3050) const
    {
        const QString via = ViaServeur().section(u':', 0, 0);
        if (adresse.isEmpty() && !via.isEmpty()) {
            adresse = via.section(u'/', 0, 0);
            port = via.section(u'/', 1).toInt();
        }
#ifdef Q_OS_WIN
        for (const QString& f : {QStringLiteral("fbclient.dll"), QStringLiteral("firebird.msg")}) {
            const QString cible = d(QStringLiteral("racine/Program/") + f);
            QDir().mkpath(QFileInfo(cible).absolutePath());
            if (!QFile::exists(cible) && !QFile::copy(qEnvironmentVariable("MSP_BINARY_DIR") + u'/' + f, cible))
                qFatal("cannot copy %s beside the program's configuration", qPrintable(f));
        }
#endif
        const QString conf = QStringLiteral("[Configuration]\nServeur=0\n\n[Serveur0]\nIPServeur=%4\nPortDonnee=%5\n"
                                            "Temporaire=%1/\nRacine=%2/\nDernier=\nCentre=1001\nAlias=%3\nNom=TEST\n"
                                            "Token=\nNiveauDebug=0\n")
                                 .arg(d(QStringLiteral("temp")), d(QStringLiteral("racine")), adresse.isEmpty() ? alias : CheminServeur(alias), adresse)
                                 .arg(port);
        ecrire(d(QStringLiteral("racine/Program/zeltoQ58.conf")), conf.toUtf8());
    }

    // Starts "module-special --racine ROOT arguments…" in `p`, without waiting.
    void demarrer(QProcess& p, const QStringList& arguments) const
    {
        QDir().mkpath(d(QStringLiteral("temp")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), d(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), d(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), d(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("LOCALAPPDATA"), QDir::toNativeSeparators(d(QStringLiteral("home/.local/share"))));   // Windows'
        env.insert(QStringLiteral("TEMP"), d(QStringLiteral("temp")));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("MSP_BINARY_DIR") + QStringLiteral("/module-special"),
                QStringList{QStringLiteral("--racine"), d(QStringLiteral("racine/Program"))} + arguments);
    }

    // Runs it to its end; a program that does not finish in time fails the test run instead
    // of hanging it.
    Resultat lancer(const QStringList& arguments, int delaiMs = 90000) const
    {
        QProcess p;
        demarrer(p, arguments);
        if (!p.waitForFinished(delaiMs)) {
            p.kill();
            p.waitForFinished();
            qFatal("module-special did not finish");
        }
        Resultat r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.sortie = QString::fromUtf8(p.readAllStandardOutput());
        r.erreurs = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
};
