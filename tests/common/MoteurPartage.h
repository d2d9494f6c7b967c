#pragma once
// The embedded engine shared by several processes, as on a club workstation where the club
// product and the tool open the same file: a Firebird root of the test's own whose
// firebird.conf says ServerMode = SuperClassic, in force for this process and every process
// it starts (call partagerMoteur() before the first attachment). SessionIsql is another
// user's isql-fb on the same file, fed one statement at a time.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

inline void partagerMoteur(const QTemporaryDir& dossier)
{
    // The installed engine's root (Debian: /usr/lib/<arch>/firebird/<version>).
    QString systeme;
    for (const QFileInfo& arch : QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& version : {QStringLiteral("3.0"), QStringLiteral("4.0")})
            if (systeme.isEmpty() && QFile::exists(arch.filePath() + QStringLiteral("/firebird/") + version + QStringLiteral("/firebird.msg")))
                systeme = arch.filePath() + QStringLiteral("/firebird/") + version;
    if (systeme.isEmpty())
        qFatal("no Firebird installation under /usr/lib");
    const QString racine = dossier.filePath(QStringLiteral("firebird"));
    QDir().mkpath(racine);
    QFile::link(systeme + QStringLiteral("/firebird.msg"), racine + QStringLiteral("/firebird.msg"));
    // The engine looks its character sets up under the root by their resolved path: copies
    // (of the plugins too, which 3.0 loads from this root).
    for (const QString& sous : {QStringLiteral("/intl/"), QStringLiteral("/plugins/")}) {
        QDir().mkpath(racine + sous);
        for (const QString& f : QDir(systeme + sous).entryList(QDir::Files))
            QFile::copy(systeme + sous + f, racine + sous + f);
    }
    QFile conf(racine + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("ServerMode = SuperClassic\n") <= 0)
        qFatal("cannot write %s", qPrintable(conf.fileName()));
    conf.close();
    // 4.0 reads firebird.conf from its installed root whatever FIREBIRD says: ours is put over
    // it, seen by this process and those it starts alone (a mount namespace of their own, whose
    // mounts do not propagate; in a chroot "/" is no mount point, and testdb/fb4.sh has made
    // every mount private already).
    const auto prive = [] { return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 || errno == EINVAL; };
    if (systeme.endsWith(QLatin1String("/4.0"))
        && (::unshare(CLONE_NEWNS) != 0 || !prive()
            || ::mount(QFile::encodeName(conf.fileName()).constData(),
                       QFile::encodeName(systeme + QStringLiteral("/firebird.conf")).constData(), nullptr, MS_BIND, nullptr) != 0))
        qFatal("cannot put %s over the installed configuration: %s", qPrintable(conf.fileName()), strerror(errno));
    qputenv("FIREBIRD", QFile::encodeName(racine));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dossier.filePath(QStringLiteral("verrous"))));
    QDir().mkpath(dossier.filePath(QStringLiteral("verrous")));
}

class SessionIsql
{
public:
    explicit SessionIsql(const QString& base)
    {
        // Unbuffered, so that each answer is read as soon as it is written.
        m_p.setProcessChannelMode(QProcess::MergedChannels);
        m_p.start(QStringLiteral("stdbuf"), {QStringLiteral("-o0"), QStringLiteral("isql-fb"), QStringLiteral("-q"),
                                             QStringLiteral("-user"), QStringLiteral("SYSDBA"), base});
    }
    ~SessionIsql()
    {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(10000))
            m_p.kill();
        m_p.waitForFinished();
    }

    // Runs `sql` in the session's open transaction: true once isql has answered after it
    // without an error.
    bool executer(const QString& sql)
    {
        const QByteArray marque = "fait-" + QByteArray::number(++m_n);
        m_p.write(sql.toUtf8() + ";\nSELECT '" + marque + "' FROM RDB$DATABASE;\n");
        const bool repondu = QTest::qWaitFor([&] { return (m_sortie += m_p.readAll()).contains(marque); }, 60000);
        return repondu && !m_sortie.contains("Statement failed");
    }

    QByteArray sortie() const { return m_sortie; }

private:
    QProcess m_p;
    QByteArray m_sortie;
    int m_n = 0;
};
