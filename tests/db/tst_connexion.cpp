// Opening the connection at start on a copy of the club test database: the connection string,
// the client library, the centre number, the title, the context announced to the database,
// and every failure with its messages. Built twice: on the embedded engine, and through the
// loopback server (MSP_PAR_SERVEUR).
#include "common/BaseTemporaire.h"
#include "common/RecordingOperator.h"
#include "config/ConfigPrg.h"
#include "systeme/Environnement.h"
#include "systeme/Plateforme.h"
#include "db/Connexion.h"
#include "db/Session.h"

#include <QTest>

namespace {

// The texts recorded by RecordingOperator under "erreur", as the prefix of each "messageErreur"
// and as the "messageAvertissement" for a bad centre.
const QString kEchecBase = QStringLiteral("Impossible de se connecter à la base");
const QString kEchecServeur = QStringLiteral("Impossible de se connecter au serveur de données.\r\n\r\n");
const QString kCentreInvalide = QStringLiteral("Configuration non valide\r\n(centre)");

// Host and port of the server under test, empty for the embedded engine.
std::pair<QString, QString> serveur()
{
#ifdef MSP_PAR_SERVEUR
    const QString s = qEnvironmentVariable("MSP_FBSERVER");
    return {s.section(QLatin1Char('/'), 0, 0), s.section(QLatin1Char('/'), 1)};
#else
    // The embedded engine, or the server that stands for it where the client library has none.
    const QString via = ViaServeur().section(QLatin1Char(':'), 0, 0);
    // ViaServeur gives "host/port:..." or an empty string; the part before ':' is split like
    // MSP_FBSERVER, and an empty host means the embedded engine.
    return {via.section(QLatin1Char('/'), 0, 0), via.section(QLatin1Char('/'), 1)};
#endif
}

// Turns the build's hex text into the bytes it spells.
QByteArray depuisHex(const char* hex) { return QByteArray::fromHex(hex); }

} // namespace

// Each test takes a fresh database copy through preparer(), opens the startup connection with a
// RecordingOperator, and checks the messages, the window title and the context row the database
// recorded.
class TestConnexion : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseTemporaire> m_base;

    // A fresh copy of the template, changed by `preparation`, and the configuration that points at it.
    void preparer(const QStringList& preparation)
    {
        // Replacing the pointer deletes the previous test's copy before the new one is made.
        m_base = std::make_unique<BaseTemporaire>(qEnvironmentVariable("MSP_TESTDB"));
        if (!preparation.isEmpty()) {
            fb::Database db;
            m_base->ouvrir(db);
            fb::Transaction tr(db);
            for (const QString& sql : preparation) {
                try {
                    // The same transaction object is started again for each statement and
                    // committed at once. Each DROP or ALTER is therefore committed before the next
                    // statement relies on it, and a failing statement stops the test with its SQL
                    // and the engine's text.
                    tr.start();
                    tr.executeImmediate(sql);
                    tr.commit();
                } catch (const DbError& e) {
                    QFAIL(qPrintable(sql + QLatin1Char('\n') + e.texte()));
                }
            }
        }
        // The configuration is reset after the preparation and then pointed at the copy. The port
        // defaults to 3050, and the Alias is the plain file path on the embedded engine or its
        // server form otherwise.
        ReinitialiserConfigPrg();
        NumeroModule = 9;
        const auto [hote, port] = serveur();
        ConfigPrg.IPServeur = hote;
        ConfigPrg.PortDonnee = port.isEmpty() ? QStringLiteral("3050") : port;
        ConfigPrg.Alias = hote.isEmpty() ? m_base->chemin : CheminServeur(m_base->chemin);
        ConfigPrg.Nom = QStringLiteral("LOCAL");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariable("MSP_TESTDB").isEmpty(), "MSP_TESTDB manque");
#ifdef MSP_PAR_SERVEUR
        QVERIFY2(!serveur().first.isEmpty(), "MSP_FBSERVER manque");
#endif
    }

    void cleanup()
    {
        // bibliothequeIllisible and bibliothequeParDefaut point the executable folder at a
        // temporary folder; without this reset, later tests would look for the client library
        // there.
        DefinirDossierExecutable(QString());
        ReinitialiserConfigPrg();
    }

    void cleanupTestCase()
    {
        // The last copy is deleted first, then the client library is stopped once for the whole
        // run.
        m_base.reset();
        fb::Client::arreter();
    }

    // With an IP, the string is "ip/port:alias"; an empty IP gives the alias alone, as the
    // embedded engine takes it.
    void chaineConnexion_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("serveur") << "10.0.0.5" << "3051" << "D:\\Base\\CLUB.FDB" << "10.0.0.5/3051:D:\\Base\\CLUB.FDB";
        QTest::newRow("défauts") << "127.0.0.1" << "3050" << "Q58_GESTION" << "127.0.0.1/3050:Q58_GESTION";
        QTest::newRow("embarqué") << "" << "3050" << "/srv/club.fdb" << "/srv/club.fdb";
    }

    void chaineConnexion()
    {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, alias);
        QFETCH(QString, attendu);
        ConfigPrg.IPServeur = ip;
        ConfigPrg.PortDonnee = port;
        ConfigPrg.Alias = alias;
        QCOMPARE(ChaineConnexion(), attendu);
    }

    void connexion_data()
    {
        QTest::addColumn<qint64>("centreConfig");
        QTest::addColumn<QStringList>("preparation");
        QTest::addColumn<bool>("reussite");
        QTest::addColumn<int>("centre");
        QTest::addColumn<bool>("avertissement");   // "Configuration non valide" shown
        QTest::addColumn<QString>("erreurContient");   // in MessageErreur; empty: none shown

        // No centre is marked in CENTRE: a configured centre that reached the table would fail.
        const QString aucun = QStringLiteral("UPDATE CENTRE SET CTR_GENERATOR = 0");
        // The list clears every mark, then marks only centre `id`, inserting it when it is absent.
        const auto seul = [&](int id) {
            return QStringList{aucun, QStringLiteral("UPDATE OR INSERT INTO CENTRE (CTR_ID, CTR_NOM, CTR_GENERATOR) "
                                                     "VALUES (%1, 'Essai', 5) MATCHING (CTR_ID)")
                                          .arg(id)};
        };
        // Drops every foreign key of any table that refers to CENTRE's key, so that the DROP TABLE
        // CENTRE which follows is not refused.
        const QString sansCleVersCentre = QStringLiteral(
            "EXECUTE BLOCK AS DECLARE T VARCHAR(63); DECLARE C VARCHAR(63); BEGIN "
            "FOR SELECT TRIM(F.RDB$RELATION_NAME), TRIM(F.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS F "
            "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = F.RDB$CONSTRAINT_NAME "
            "JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
            "WHERE P.RDB$RELATION_NAME = 'CENTRE' INTO :T, :C DO "
            "EXECUTE STATEMENT 'ALTER TABLE ' || T || ' DROP CONSTRAINT ' || C; END");
        // A configured centre is used without reading CENTRE; since `aucun` clears every mark, a
        // read would have failed.
        QTest::newRow("1001 configuré, CENTRE non lu") << qint64(1001) << QStringList{aucun} << true << 1001 << false << "";
        QTest::newRow("-1 lit CENTRE") << qint64(-1) << QStringList{} << true << 1001 << false << "";
        QTest::newRow("-1 lit 1000") << qint64(-1) << seul(1000) << true << 1000 << false << "";
        // A centre read from CENTRE must be at least 1000: 999 is refused with the warning, as is
        // a configured 999 or 0.
        QTest::newRow("-1 lit 999") << qint64(-1) << seul(999) << false << 0 << true << "";
        QTest::newRow("-1 sans centre marqué") << qint64(-1) << QStringList{aucun} << false << 0 << true << "";
        QTest::newRow("999 configuré") << qint64(999) << QStringList{} << false << 0 << true << "";
        QTest::newRow("0: aucun serveur choisi") << qint64(0) << QStringList{} << false << 0 << true << "";
        // A missing table or procedure is not a bad configuration, so no warning is shown, but
        // exactly one error naming the object is.
        QTest::newRow("table CENTRE absente") << qint64(-1) << QStringList{sansCleVersCentre, "DROP TABLE CENTRE"} << false << 0 << false
                                              << "CENTRE";
        QTest::newRow("procédure de contexte absente")
            << qint64(1001) << QStringList{"DROP PROCEDURE CONTEXT_ACTIVATION"} << false << 0 << false
            << "CONTEXT_ACTIVATION";
    }

    void connexion()
    {
        QFETCH(qint64, centreConfig);
        QFETCH(QStringList, preparation);
        QFETCH(bool, reussite);
        QFETCH(int, centre);
        QFETCH(bool, avertissement);
        QFETCH(QString, erreurContient);

        preparer(preparation);
        ConfigPrg.Centre = centreConfig;
        Session session;
        RecordingOperator op;
        // Succeeds only in the rows where a centre of 1000 or more is found and the whole context
        // is set up; session.centre() stays 0 on failure.
        QCOMPARE(OuvrirConnexionAuDemarrage(session, op), reussite);
        QCOMPARE(session.centre(), centre);

        QCOMPARE(op.textes("messageAvertissement"), avertissement ? QStringList{kCentreInvalide} : QStringList{});
        const QStringList erreurs = op.textes("messageErreur");
        if (erreurContient.isEmpty()) {
            QVERIFY2(erreurs.isEmpty(), qPrintable(erreurs.join('|')));
        } else {
            QCOMPARE(erreurs.size(), 1);
            QVERIFY2(erreurs.at(0).startsWith(kEchecServeur), qPrintable(erreurs.at(0)));
            QVERIFY2(erreurs.at(0).contains(erreurContient), qPrintable(erreurs.at(0)));
            // Database-side failures never carry the client library hint.
            QVERIFY(!erreurs.at(0).contains("Cause possible"));
        }
        // Every failure records kEchecBase under "erreur", whatever its cause.
        QCOMPARE(op.textes("erreur"), reussite ? QStringList{} : QStringList{kEchecBase});

        if (!reussite) {
            QCOMPARE(op.titreFenetre, QStringLiteral("Module spécial"));
            return;
        }
        // On the embedded engine the host is empty, giving "Module spécial [1001 -  - LOCAL]".
        QCOMPARE(op.titreFenetre,
                 QStringLiteral("Module spécial [%1 - %2 - LOCAL]").arg(centre).arg(serveur().first));
        QVERIFY(session.connectee());
        QVERIFY(session.transactionActive());

        // What the server saw, recorded by CONTEXT_ACTIVATION for this very attachment.
        fb::Query q(session.dbZelto(), session.trZelto());
        q.setSql(QStringLiteral("SELECT CTX_IDEMP, CTX_IDCTR, CTX_APPLICATION, CTX_USER, CTX_CHARSET_ID, "
                                "CTX_ISOLATION_MODE, CTX_LOCK_TIMEOUT, CTX_READ_ONLY, CTX_REMOTE_PROTOCOL "
                                "FROM CONTEXT_LOG WHERE CTX_ATTACHMENT_ID = CURRENT_CONNECTION"));
        q.execute();
        QVERIFY(!q.eof());
        // CTX_IDEMP is 0 and CTX_IDCTR is the centre the connection announced.
        QCOMPARE(q.asInt64(0), 0);
        QCOMPARE(q.asInteger(1), centre);
        QCOMPARE(q.asString(2), QStringLiteral("OUTILS"));
        QCOMPARE(q.asString(3).trimmed(), QStringLiteral("SYSDBA"));
        QCOMPARE(q.asInteger(4), 21);   // ISO8859_1
        // Read committed, record version; Firebird 4's default ReadConsistency = 1 makes every
        // read committed transaction read consistency (4) instead.
        QCOMPARE(q.asInteger(5), VersionMoteur(session.dbZelto()) >= 4 ? 4 : 2);
        QCOMPARE(q.asInteger(6), -1);   // wait
        QCOMPARE(q.asInteger(7), 0);    // read-write
        QCOMPARE(q.isNull(8), serveur().first.isEmpty());   // no protocol in-process
        // Exactly one row is recorded for this attachment.
        QVERIFY(!q.next());
        q.close();
        q.release();
    }

    void bibliothequeIllisible()
    {
        preparer({});
        ConfigPrg.Centre = 1001;
        QTemporaryDir racine;
        // A text file bearing the platform library's name, in a folder made to look like the
        // executable's, so that BibliothequeClient picks it up (checked below).
        const QString faux = racine.filePath(fb::Client::nomBibliothequePlateforme());
        QFile f(faux);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("pas une bibliothèque");
        f.close();
        DefinirDossierExecutable(racine.path());
        QCOMPARE(BibliothequeClient(), faux);

        Session session;
        RecordingOperator op;
        QVERIFY(!OuvrirConnexionAuDemarrage(session, op));
        const QStringList erreurs = op.textes("messageErreur");
        QCOMPARE(erreurs.size(), 1);
        QVERIFY2(erreurs.at(0).startsWith(kEchecServeur), qPrintable(erreurs.at(0)));
        // The message names the rejected file in native separators and ends with the library hint.
        QVERIFY2(erreurs.at(0).contains(QDir::toNativeSeparators(faux)), qPrintable(erreurs.at(0)));
        QVERIFY2(erreurs.at(0).contains(QStringLiteral("\r\n\r\nCause possible : fichier \"%1\" manquant ou version incorrecte.")
                                            .arg(fb::Client::nomBibliothequePlateforme())),
                 qPrintable(erreurs.at(0)));
#ifdef Q_OS_WIN
        // A file that is no library is Windows' "bad EXE format" (193): the 64-bit line follows.
        QVERIFY2(erreurs.at(0).endsWith(QStringLiteral("(un fichier 32 bits ou endommagé donne le code 193).")),
                 qPrintable(erreurs.at(0)));
#endif
        QCOMPARE(op.textes("erreur"), QStringList{kEchecBase});
        QVERIFY(!session.connectee());
    }

    // Windows' code 193: a 32-bit library (or no library at all) where a 64-bit one is needed.
    void causeBibliotheque32Bits()
    {
        // With the flag true and a text carrying code 193, the 64-bit sentence is appended after
        // the plain hint.
        QCOMPARE(causeBibliotheque(QStringLiteral("x.dll is not a valid Win32 application. (Code : 193)"), true),
                 QStringLiteral("Cause possible : fichier \"%1\" manquant ou version incorrecte.\r\nLe programme est "
                                "en 64 bits : \"%1\" doit être la bibliothèque cliente Firebird 64 bits, version 3.0 "
                                "ou plus récente (un fichier 32 bits ou endommagé donne le code 193).")
                     .arg(fb::Client::nomBibliothequePlateforme()));
    }

    void bibliothequeParDefaut()
    {
        QTemporaryDir racine;
        DefinirDossierExecutable(racine.path());
        // Without a library file next to the executable, the system library's name is used.
        QCOMPARE(BibliothequeClient(), NomBibliothequeClientSysteme());
    }

    void baseIntrouvable()
    {
        preparer({});
        ConfigPrg.Centre = 1001;
        // The Alias names a file absent from the copy's folder.
        ConfigPrg.Alias = CheminServeur(m_base->dossier.filePath(QStringLiteral("absente.fdb")));
        Session session;
        RecordingOperator op;
        QVERIFY(!OuvrirConnexionAuDemarrage(session, op));
        const QStringList erreurs = op.textes("messageErreur");
        QCOMPARE(erreurs.size(), 1);
        // The cause and what to do first, the server's text after them.
        QVERIFY2(erreurs.at(0).startsWith(kEchecServeur + QStringLiteral("Cause probable : la base « %1 » n'existe pas")
                                                              .arg(ConfigPrg.Alias)),
                 qPrintable(erreurs.at(0)));
        QVERIFY2(erreurs.at(0).contains(QStringLiteral("\r\nÀ faire : vérifiez l'Alias"))
                     && erreurs.at(0).contains(QStringLiteral("Détail du serveur :\r\nI/O error")),
                 qPrintable(erreurs.at(0)));
        // The message puts the probable cause, the advice and then the server's detail, with no
        // library hint and no trailing line break.
        QVERIFY(!erreurs.at(0).contains("Cause possible"));
        QVERIFY(!erreurs.at(0).endsWith("\n"));
        QCOMPARE(op.textes("erreur"), QStringList{kEchecBase});
    }

    // The operator must read that the server cannot be reached, not that some file is missing.
    void serveurInjoignable()
    {
        preparer({});
        ConfigPrg.Centre = 1001;
        ConfigPrg.IPServeur = QStringLiteral("127.0.0.1");
        // Port 1 on loopback forces a real network attempt, even in the embedded build.
        ConfigPrg.PortDonnee = QStringLiteral("1");   // nothing listens there
        Session session;
        RecordingOperator op;
        QVERIFY(!OuvrirConnexionAuDemarrage(session, op));
        const QStringList erreurs = op.textes("messageErreur");
        QCOMPARE(erreurs.size(), 1);
        // The probable cause names "host/port" as configured.
        QVERIFY2(erreurs.at(0).startsWith(kEchecServeur + QStringLiteral("Cause probable : le serveur de données "
                                                                         "127.0.0.1/1 ne répond pas")),
                 qPrintable(erreurs.at(0)));
        QVERIFY2(erreurs.at(0).contains(QStringLiteral("Détail du serveur :\r\nUnable to complete network request to host \"127.0.0.1\"")),
                 qPrintable(erreurs.at(0)));
        QCOMPARE(op.textes("erreur"), QStringList{kEchecBase});
    }

    // ConnecterBase called twice on one session must close the first attachment before opening the
    // second.
    void reconnexionFermeLaPremiere()
    {
        preparer({});
        ConfigPrg.Centre = 1001;
        Session session;
        RecordingOperator op;
        QVERIFY(ConnecterBase(session, op));
        QVERIFY(ConnecterBase(session, op));
        // One attachment left: the first one was closed before the second was opened.
        fb::Query q(session.dbZelto(), session.trZelto());
        // The copy is private to this test, so any other user attachment to it could only be the
        // first connection left open.
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                "AND MON$SYSTEM_FLAG = 0"));
        q.execute();
        QCOMPARE(q.asInteger(0), 0);
        q.close();
        // A reconnection that succeeds shows no message at all.
        QVERIFY(op.messages.isEmpty());
    }

    void motDePasse()
    {
        // The expected clear text comes from a hex string fixed at build time.
        const QByteArray clair = depuisHex(MSP_MOT_DE_PASSE_HEX_ATTENDU);
        QCOMPARE(MotDePasseIntegre(false), QString::fromLatin1(clair));
        // The false form has 11 characters; the true form has 8 and is not just the first 8 of the
        // other.
        QCOMPARE(MotDePasseIntegre(false).size(), 11);
        QCOMPARE(MotDePasseIntegre(true).size(), 8);
        QVERIFY(MotDePasseIntegre(true) != MotDePasseIntegre(false).left(8));

        // The library holds the scrambled bytes (position i xor 2 × i), never the clear text.
        QByteArray brouille = clair;
        for (int i = 0; i < brouille.size(); ++i)
            brouille[i] = char(static_cast<unsigned char>(brouille[i]) ^ ((2 * (i + 1)) & 0xFF));
        QFile lib(qEnvironmentVariable("MSP_BINARY_DIR") + QStringLiteral("/libmodule_core.a"));
        QVERIFY2(lib.open(QIODevice::ReadOnly), qPrintable(lib.fileName()));
        const QByteArray contenu = lib.readAll();
        // The static core library must hold neither the clear bytes nor their hex text, but must
        // hold the scrambled form.
        QVERIFY(!contenu.contains(clair));
        QVERIFY(!contenu.contains(clair.toHex()));
        QVERIFY(contenu.contains(brouille));
    }
};

QTEST_GUILESS_MAIN(TestConnexion)
#include "tst_connexion.moc"
