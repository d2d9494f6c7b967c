#pragma once
// A database of its own for one test: created empty in a temporary folder, or copied from the
// club test database template (MSP_TESTDB), since tests run in parallel.
#include "db/Connexion.h"
#include "firebird/Firebird.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <exception>

// An exception out of a test function (a helper's database that the server cannot open) is
// recorded by Qt Test as a failure, then thrown on, to std::terminate: the program then fails
// with the exception's text and exit 1 instead of aborting.
[[noreturn]] inline void TerminerEssaiSurException()
{
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            std::fprintf(stderr, "FAIL!  : exception sortie de la fonction de test : %s\n", x.what());
        } catch (...) {
            std::fprintf(stderr, "FAIL!  : exception sortie de la fonction de test\n");
        }
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    std::abort();
}
inline const bool kTerminaisonEssai = (std::set_terminate(TerminerEssaiSurException), true);

#ifdef Q_OS_WIN
inline const QString kBibliotheque = QStringLiteral("fbclient.dll");
#else
inline const QString kBibliotheque = QStringLiteral("libfbclient.so.2");
#endif

// MSP_FBVIA ("host/port:"): the tests' database files are opened through that server instead of
// the embedded engine (3.0's library against a 4.0 server, whose files 3.0's engine cannot open).
inline QString ViaServeur()
{
    return qEnvironmentVariable("MSP_FBVIA");
}

// A test's file as a server names it. Under Wine the Windows client has no engine of its own and
// the server is Linux's: a file on the Z: drive (the Linux root) is named by its Linux path.
inline QString CheminServeur(const QString& chemin)
{
#ifdef Q_OS_WIN
    if (chemin.size() > 2 && chemin.at(0).toUpper() == u'Z' && chemin.at(1) == u':')
        return QDir::fromNativeSeparators(chemin.mid(2));
#endif
    return chemin;
}

// `chemin` behind the server prefix `prefixe` ("host/port:"), or alone for the embedded engine.
inline QString NomBase(const QString& prefixe, const QString& chemin)
{
    return prefixe.isEmpty() ? chemin : prefixe + CheminServeur(chemin);
}

// The client library shut down when the test program ends (after every test object has gone):
// Windows' client library left running can hold the process at its exit.
inline void ArreterClientALaFin()
{
    static const bool fait = [] {
        qAddPostRoutine([] { fb::Client::arreter(); });
        return true;
    }();
    Q_UNUSED(fait);
}

inline QStringList parametresConnexion()
{
    ArreterClientALaFin();
    const QString motDePasse = ViaServeur().isEmpty() ? QStringLiteral("masterkey") : MotDePasseIntegre(false);
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + motDePasse, QStringLiteral("lc_ctype=ISO8859_1")};
}

inline QStringList parametresTransaction()
{
    return {QStringLiteral("write"), QStringLiteral("wait"), QStringLiteral("rec_version"), QStringLiteral("read_committed")};
}

class BaseTemporaire
{
public:
    // Creates an empty database when `modele` is empty, else copies that file.
    explicit BaseTemporaire(const QString& modele = QString())
    {
        chemin = dossier.filePath(QStringLiteral("base.fdb"));
        if (modele.isEmpty())
            fb::Database::creer(kBibliotheque, NomBase(ViaServeur(), chemin), parametresConnexion());
        else if (!QFile::copy(modele, chemin))
            qFatal("copie impossible de %s", qPrintable(modele));
        QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                          | QFile::ReadOther | QFile::WriteOther);
    }

    // Opens `base` on this file through `connexion` (the bare path by default).
    void ouvrir(fb::Database& base, const QString& prefixe = QString()) const
    {
        base.setLibraryName(kBibliotheque);
        base.setDatabaseName(NomBase(prefixe.isEmpty() ? ViaServeur() : prefixe, chemin));
        base.setParams(parametresConnexion());
        base.open();
    }

    void executer(const QStringList& instructions) const;
    QString valeur(const QString& sql) const;

    QTemporaryDir dossier;
    QString chemin;
};

// Opens `base` on a database file with the embedded engine and the tests' parameters.
inline void OuvrirFichier(fb::Database& base, const QString& chemin)
{
    base.setLibraryName(kBibliotheque);
    base.setDatabaseName(NomBase(ViaServeur(), chemin));
    base.setParams(parametresConnexion());
    base.open();
}

// Opens `chemin` through the server at `acces` (host/port) as the program does: SYSDBA and the
// built-in password.
inline void OuvrirParServeur(fb::Database& base, const QString& acces, const QString& chemin)
{
    base.setLibraryName(kBibliotheque);
    base.setDatabaseName(NomBase(acces + u':', chemin));
    base.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + MotDePasseIntegre(false),
                    QStringLiteral("lc_ctype=ISO8859_1")});
    base.open();
}

// Statements run on a database file through a connection of their own, each committed alone
// (none may stay open while another process uses the file).
inline void ExecuterSur(const QString& chemin, const QStringList& instructions)
{
    fb::Database base;
    OuvrirFichier(base, chemin);
    for (const QString& sql : instructions) {
        fb::Transaction tr(base);
        tr.start();
        tr.executeImmediate(sql);
        tr.commit();
    }
    base.close();
}

// Column 0 of the first row of `sql` on an open attachment, as text.
inline QString Valeur(fb::Database& base, const QString& sql)
{
    fb::Transaction tr(base);
    tr.start();
    fb::Query q(base, tr);
    q.setSql(sql);
    q.execute();
    const QString v = q.asString(0);
    q.close();
    tr.commit();
    return v;
}

// Column 0 of the first row of `sql` on a database file, as text.
inline QString ValeurSur(const QString& chemin, const QString& sql)
{
    fb::Database base;
    OuvrirFichier(base, chemin);
    const QString v = Valeur(base, sql);
    base.close();
    return v;
}

// Whether trigger `nom` runs now in some attachment, as the monitoring tables that `base` (an
// attachment of the test's own, SYSDBA) sees them: the moment a test interrupts a statement
// in, or kills its server under.
inline bool DeclencheurEnCours(fb::Database& base, const QString& nom)
{
    return Valeur(base, QStringLiteral("SELECT COUNT(*) FROM MON$CALL_STACK WHERE MON$OBJECT_NAME = '%1'").arg(nom))
        != QLatin1String("0");
}

inline void BaseTemporaire::executer(const QStringList& instructions) const { ExecuterSur(chemin, instructions); }
inline QString BaseTemporaire::valeur(const QString& sql) const { return ValeurSur(chemin, sql); }

// The major version of the engine behind `base` (3 for Firebird 3.0, 4 for 4.0...).
inline int VersionMoteur(fb::Database& base)
{
    fb::Transaction tr(base);
    tr.start();
    fb::Query q(base, tr);
    q.setSql(QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"));
    q.execute();
    const int version = q.asString(0).section(QLatin1Char('.'), 0, 0).toInt();
    q.close();
    tr.commit();
    return version;
}
