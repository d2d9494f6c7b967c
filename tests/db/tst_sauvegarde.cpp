// Backing the configured database up through the services manager, on a copy of the club test
// database: the file received restores with gbak into a database whose content equals the
// source; an existing file, a missing folder, a failing and an interrupted backup each leave
// what they found. Built twice: on the embedded engine, and through the loopback server
// (MSP_PAR_SERVEUR).
#include "common/BaseTemporaire.h"
#include "config/ConfigPrg.h"
#include "db/Connexion.h"
#include "db/Sauvegarde.h"
#include "firebird/Services.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Host and port of the server under test, empty for the embedded engine.
std::pair<QString, QString> serveur()
{
#ifdef MSP_PAR_SERVEUR
    const QString s = qEnvironmentVariable("MSP_FBSERVER");
    return {s.section(QLatin1Char('/'), 0, 0), s.section(QLatin1Char('/'), 1)};
#else
    return {{}, QStringLiteral("3050")};
#endif
}

// What a database holds: per table, the row count and, per column, how many values are not
// null and the sum of their hashes. Equal fingerprints mean equal content, order aside. A
// failure reads as one line with its text, which no comparison takes for a fingerprint.
QStringList lireEmpreinte(const QString& connexion);

QStringList empreinte(const QString& connexion)
{
    try {
        return lireEmpreinte(connexion);
    } catch (const DbError& e) {
        return {QStringLiteral("erreur : ") + e.texte()};
    }
}

// Attaches `db` to `connexion` as the backup's tests read it: SYSDBA, the club's character set.
void ouvrir(fb::Database& db, const QString& connexion)
{
    db.setLibraryName(kBibliotheque);
    db.setDatabaseName(connexion);
    db.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + MotDePasseIntegre(false),
                  QStringLiteral("lc_ctype=ISO8859_1")});
    db.open();
}

QStringList lireEmpreinte(const QString& connexion)
{
    fb::Database db;
    ouvrir(db, connexion);
    fb::Transaction tr(db);
    tr.setParams(parametresTransaction());
    tr.start();
    fb::Query q(db, tr);
    q.setSql(QStringLiteral(
        "SELECT TRIM(R.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATIONS R "
        "JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL AND F.RDB$COMPUTED_BLR IS NULL "
        "ORDER BY 1, 2"));
    QMap<QString, QStringList> colonnes;
    for (q.execute(); !q.eof(); q.next())
        colonnes[q.asString(0)] << q.asString(1);
    q.close();
    QStringList lignes;
    for (auto it = colonnes.cbegin(); it != colonnes.cend(); ++it) {
        QStringList termes{QStringLiteral("COUNT(*)")};
        for (const QString& c : it.value())
            termes << QStringLiteral("COUNT(\"%1\")").arg(c) << QStringLiteral("COALESCE(SUM(MOD(HASH(\"%1\"), 1000000007)), 0)").arg(c);
        q.setSql(QStringLiteral("SELECT %1 FROM \"%2\"").arg(termes.join(u','), it.key()));
        q.execute();
        QStringList valeurs;
        for (int k = 0; k < q.columnCount(); ++k)
            valeurs << QString::number(q.asInt64(k));
        q.close();
        lignes << it.key() + u' ' + valeurs.join(u' ');
    }
    q.release();
    tr.commit();
    db.close();
    return lignes;
}

// On Firebird 4 and later, a table of the types 4.0 added, at their extremes and special values
// (zones by name and by offset, DECFLOAT's trailing zeros, infinity and NaN), for the backup to
// carry over exactly.
void ajouterTypes4(const QString& connexion)
{
    fb::Database db;
    ouvrir(db, connexion);
    if (VersionMoteur(db) >= 4) {
        fb::Transaction tr(db);
        tr.start();
        tr.executeImmediate(QStringLiteral("CREATE TABLE ESSAI_TYPES4 (TZ TIMESTAMP WITH TIME ZONE, HZ TIME WITH TIME ZONE, "
                                           "I INT128, N38 NUMERIC(38,4), DF DECFLOAT(16), DG DECFLOAT(34))"));
        tr.commit();
        tr.start();
        for (const char* valeurs :
             {"TIMESTAMP '2026-12-11 10:20:30.1234 Europe/Paris', TIME '23:59:59.9999 +05:30', "
              "-170141183460469231731687303715884105728, -9999999999999999999999999999999999.9999, 1.50, "
              "-1.000000000000000000000000000000001E-6000",
              "TIMESTAMP '2026-03-29 01:30:00.0001 +01:00', NULL, 170141183460469231731687303715884105727, 0.0001, "
              "'Infinity', 'NaN'"})
            tr.executeImmediate(QStringLiteral("INSERT INTO ESSAI_TYPES4 VALUES (%1)").arg(QLatin1String(valeurs)));
        tr.commit();
    }
    db.close();
}

QByteArray contenu(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes to files stop at `octets` for as long as it lives (the process's file size limit;
// the signal that would end the process is ignored meanwhile).
class LimiteFichiers
{
public:
    explicit LimiteFichiers(rlim_t octets)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_ancienne);
        rlimit limite = m_ancienne;
        limite.rlim_cur = octets;
        ::setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~LimiteFichiers()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_ancienne);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_ancienne{};
    void (*m_signal)(int) = nullptr;
};

} // namespace

class TestSauvegarde : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseTemporaire> m_base;
    QTemporaryDir m_sorties;   // backups and restored databases

    QString prefixe() const
    {
        const auto [hote, port] = serveur();
        return hote.isEmpty() ? QString() : hote + u'/' + port + u':';
    }
    QString sortie(const QString& nom) const { return m_sorties.filePath(nom); }

    // Restores `fichier` with Firebird's own gbak into a new database file; its error text,
    // empty when it succeeded.
    QString restaurer(const QString& fichier, const QString& base)
    {
        QProcess gbak;
        gbak.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA")};
        if (!ViaServeur().isEmpty())   // the server's own gbak reads its own version of backup
            arguments << QStringLiteral("-password") << MotDePasseIntegre(false) << QStringLiteral("-se")
                      << ViaServeur() + QStringLiteral("service_mgr");
        gbak.start(QStringLiteral("gbak"), arguments << fichier << base);
        if (!gbak.waitForFinished(60000)) {
            gbak.kill();
            gbak.waitForFinished();
            return QStringLiteral("gbak did not finish");
        }
        const QString sortie = QString::fromLocal8Bit(gbak.readAll());
        return gbak.exitStatus() == QProcess::NormalExit && gbak.exitCode() == 0 ? QString() : sortie + QStringLiteral("(gbak failed)");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariable("MSP_TESTDB").isEmpty(), "MSP_TESTDB manque");
#ifdef MSP_PAR_SERVEUR
        QVERIFY2(!serveur().first.isEmpty(), "MSP_FBSERVER manque");
#endif
        QVERIFY(m_sorties.isValid());
        // The server process writes the backups: let it into the folder whoever it runs as.
        QFile::setPermissions(m_sorties.path(), QFileDevice::Permissions(0x7777));
    }

    void init()
    {
        m_base = std::make_unique<BaseTemporaire>(qEnvironmentVariable("MSP_TESTDB"));
        ReinitialiserConfigPrg();
        const auto [hote, port] = serveur();
        ConfigPrg.IPServeur = hote;
        ConfigPrg.PortDonnee = port;
        ConfigPrg.Alias = m_base->chemin;
    }

    void cleanup() { ReinitialiserConfigPrg(); }

    void restaureUneBaseEgale()
    {
        ajouterTypes4(prefixe() + m_base->chemin);
        const QStringList avant = empreinte(prefixe() + m_base->chemin);
        QVERIFY(avant.size() >= 10);
        QList<std::pair<qint64, qint64>> avancement;
        const QString fichier = sortie(QStringLiteral("club.fbk"));
        const QString fait = SauvegardeBase().sauvegarder(fichier, [&](qint64 r, qint64 t) { avancement.append({r, t}); });
        QCOMPARE(fait, fichier);
        const qint64 taille = QFileInfo(fichier).size();
        QVERIFY(taille > 100000);
        // Bytes received, growing up to the file's size, against the database's size.
        QVERIFY(avancement.size() > 2);
        QCOMPARE(avancement.first().first, 0);
        QCOMPARE(avancement.last().first, taille);
        QVERIFY(std::is_sorted(avancement.cbegin(), avancement.cend()));
        QCOMPARE(avancement.last().second, QFileInfo(m_base->chemin).size());
        QVERIFY(QDir(m_sorties.path()).entryList({QStringLiteral("*.partiel")}, QDir::Files | QDir::Hidden).isEmpty());

        const QString restauree = sortie(QStringLiteral("restauree.fdb"));
        const QString erreur = restaurer(fichier, restauree);
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        QCOMPARE(empreinte(ViaServeur() + restauree), avant);
        QCOMPARE(empreinte(prefixe() + m_base->chemin), avant);
    }

    void surLeServeur()
    {
        // Written by the server on its machine (here the same one), its own lines told.
        QStringList lignes;
        const QString fichier = sortie(QStringLiteral("serveur.fbk"));
        QCOMPARE(SauvegardeBase().sauvegarderSurServeur(fichier, [&](const QString& l) { lignes << l; }), fichier);
        QVERIFY(QFileInfo(fichier).size() > 100000);
        QVERIFY2(lignes.size() > 20, qPrintable(lignes.join(u'\n')));
        QVERIFY(lignes.first().startsWith(QLatin1String("gbak:")));
        QVERIFY(std::none_of(lignes.cbegin(), lignes.cend(), [](const QString& l) { return l.endsWith(u' ') || l.contains(u'\n'); }));
    }

    void surLeServeurSansRemplacer_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::newRow("a file") << QByteArray("une sauvegarde précieuse");
        QTest::newRow("an empty file") << QByteArray();
    }

    void surLeServeurSansRemplacer()
    {
        // Refused and kept whoever writes: the embedded engine (this machine), or a server,
        // which is asked before its backup service would replace the file.
        QFETCH(QByteArray, octets);
        const QString fichier = sortie(QStringLiteral("serveur-existante-%1.fbk").arg(octets.size()));
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(octets) >= 0);
        f.close();
        try {
            SauvegardeBase().sauvegarderSurServeur(fichier, {});
            QFAIL("the backup was not refused");
        } catch (const ErreurSauvegarde& e) {
            QVERIFY2(e.texte().contains(QStringLiteral("existe déjà")), qPrintable(e.texte()));
        }
        QCOMPARE(contenu(fichier), octets);
    }

    void interrompue_data()
    {
        QTest::addColumn<int>("apres");   // pieces received before the stop
        QTest::newRow("at once") << 0;
        QTest::newRow("part-way") << 3;
    }

    void interrompue()
    {
        QFETCH(int, apres);
        const QString fichier = sortie(QStringLiteral("interrompue-%1.fbk").arg(apres));
        int morceaux = 0;
        try {
            SauvegardeBase().sauvegarder(fichier, [&](qint64 r, qint64) { morceaux += r > 0; },
                                         [&] { return morceaux >= apres; });
            QFAIL("the backup was not stopped");
        } catch (const SauvegardeInterrompue& e) {
            QVERIFY2(e.texte().contains(QLatin1String("interrompue")), qPrintable(e.texte()));
        }
        QCOMPARE(morceaux, apres);
        QVERIFY(!QFileInfo::exists(fichier));
        QVERIFY(QDir(m_sorties.path()).entryList({QFileInfo(fichier).fileName() + u'*'}, QDir::Files | QDir::Hidden).isEmpty());
        // The service let go, the next backup runs.
        SauvegardeBase().sauvegarder(fichier);
        QVERIFY(QFileInfo(fichier).size() > 100000);
    }

    void refusSansToucher_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<QString>("attendu");   // in the message
        QTest::newRow("existing file") << "fichier" << "existe déjà";
        QTest::newRow("dangling link") << "lien" << "existe déjà";
        QTest::newRow("the database itself") << "base" << "existe déjà";
        QTest::newRow("missing folder") << "dossier" << "n'existe pas";
        QTest::newRow("no name") << "vide" << "Aucun fichier";
    }

    void refusSansToucher()
    {
        QFETCH(QString, cas);
        QFETCH(QString, attendu);
        QString fichier = sortie(cas + QStringLiteral(".fbk"));
        const QByteArray ancien = "une sauvegarde précieuse";
        if (cas == QLatin1String("fichier")) {
            QFile f(fichier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ancien);
        } else if (cas == QLatin1String("lien")) {
            QVERIFY(QFile::link(sortie(QStringLiteral("ailleurs.fbk")), fichier));
        } else if (cas == QLatin1String("base")) {
            fichier = m_base->chemin;
        } else if (cas == QLatin1String("dossier")) {
            fichier = sortie(QStringLiteral("absent/club.fbk"));
        } else {
            fichier = QStringLiteral("  ");
        }
        const QByteArray base = contenu(m_base->chemin);
        bool appele = false;
        try {
            SauvegardeBase().sauvegarder(fichier, [&](qint64, qint64) { appele = true; });
            QFAIL("the backup was not refused");
        } catch (const ErreurSauvegarde& e) {
            QVERIFY2(e.texte().contains(attendu), qPrintable(e.texte()));
        }
        QVERIFY(!appele);   // refused before the server started anything
        QCOMPARE(contenu(m_base->chemin), base);
        if (cas == QLatin1String("fichier"))
            QCOMPARE(contenu(fichier), ancien);
        if (cas == QLatin1String("lien"))
            QVERIFY(!QFileInfo::exists(sortie(QStringLiteral("ailleurs.fbk"))));
        if (cas == QLatin1String("dossier"))
            QVERIFY(!QFileInfo::exists(sortie(QStringLiteral("absent"))));
    }

    void echecDuServeur()
    {
        // The server's own refusal (no such database) comes back with its text; no file stays.
        ConfigPrg.Alias = sortie(QStringLiteral("introuvable.fdb"));
        const QString fichier = sortie(QStringLiteral("introuvable.fbk"));
        try {
            SauvegardeBase().sauvegarder(fichier);
            QFAIL("the backup did not fail");
        } catch (const ErreurSauvegarde& e) {
            QVERIFY2(e.texte().startsWith(QStringLiteral("La sauvegarde de la base a échoué :\n")), qPrintable(e.texte()));
            QVERIFY2(e.texte().contains(QLatin1String("introuvable.fdb")), qPrintable(e.texte()));
            QVERIFY(e.sqlCode() != -1);
        }
        QVERIFY(!QFileInfo::exists(fichier));
        QVERIFY(!QFileInfo::exists(fichier + QStringLiteral(".partiel")));
    }

#ifndef MSP_PAR_SERVEUR
    void echecEnCoursSupprimeLeFichierPartiel()
    {
        // This process writes the file: a file size limit makes the backup fail part-way, as a
        // full disk would. The database is made read-only first, so that the limit meets the
        // backup file alone (Firebird 4 writes to the database while it backs it up, and an
        // engine stopped there never ends).
        QProcess gfix;
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-mode"), QStringLiteral("read_only"), m_base->chemin});
        QVERIFY(gfix.waitForFinished(60000) && gfix.exitCode() == 0);
        const QStringList avant = empreinte(m_base->chemin);
        {
            // The engine's lock table is mapped at the first attachment; later growth of other
            // files is what the limit stops.
            fb::Database tenue;
            m_base->ouvrir(tenue);
            const QString fichier = sortie(QStringLiteral("partielle.fbk"));
            qint64 recus = 0;
            QString message;
            {
                LimiteFichiers limite(64 * 1024);
                try {
                    SauvegardeBase().sauvegarder(fichier, [&](qint64 r, qint64) { recus = r; });
                } catch (const ErreurSauvegarde& e) {
                    message = e.texte();
                }
            }
            QVERIFY2(!message.isEmpty(), "the backup did not fail");
            QVERIFY2(recus > 0, "the backup failed before it started");
            QVERIFY2(message.contains(QStringLiteral("ne peut pas être écrit")), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("n'est resté")), qPrintable(message));
            QVERIFY(!QFileInfo::exists(fichier));
            QVERIFY(!QFileInfo::exists(fichier + QStringLiteral(".partiel")));
        }
        QCOMPARE(empreinte(m_base->chemin), avant);
    }

    void repeteeSansAccroc()
    {
        // The engine was reported to crash after some service backups: many in a row, in one
        // process, each file complete.
        for (int k = 0; k < 8; ++k) {
            const QString fichier = sortie(QStringLiteral("serie-%1.fbk").arg(k));
            SauvegardeBase().sauvegarder(fichier);
            QVERIFY(QFileInfo(fichier).size() > 100000);
        }
    }
#endif

    void nomPropose_data()
    {
        QTest::addColumn<QString>("hote");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("attendu");
        // A server's folders are not the workstation's: its backups land in the user's documents.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/';
        QTest::newRow("embedded path") << "" << "/data/club/CLUB.FDB" << "/data/club/CLUB_20261210_140509.fbk";
        QTest::newRow("Windows path on a server") << "10.0.0.5" << "D:\\Base\\CLUB.FDB" << documents + "CLUB_20261210_140509.fbk";
        QTest::newRow("alias without folder") << "10.0.0.5" << "Q58_GESTION" << documents + "Q58_GESTION_20261210_140509.fbk";
        QTest::newRow("dotted folder, no extension") << "127.0.0.1" << "/srv/v1.2/club" << documents + "club_20261210_140509.fbk";
    }

    void nomPropose()
    {
        QFETCH(QString, hote);
        QFETCH(QString, alias);
        QFETCH(QString, attendu);
        ConfigPrg.IPServeur = hote;
        ConfigPrg.Alias = alias;
        QCOMPARE(SauvegardeBase().nomPropose(QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9))), attendu);
    }

    void cetteMachine_data()
    {
        QTest::addColumn<QString>("hote");
        QTest::addColumn<bool>("local");
        for (const char* h : {"", "localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "::1"})
            QTest::newRow(h) << QString::fromLatin1(h) << true;
        for (const char* h : {"10.0.0.5", "127.0.0.256", "1127.0.0.1", "serveur", "128.0.0.1"})
            QTest::newRow(h) << QString::fromLatin1(h) << false;
    }

    void cetteMachine()
    {
        QFETCH(QString, hote);
        QFETCH(bool, local);
        QCOMPARE(fb::ServiceManager::estCetteMachine(hote), local);
    }
};

QTEST_GUILESS_MAIN(TestSauvegarde)
#include "tst_sauvegarde.moc"
