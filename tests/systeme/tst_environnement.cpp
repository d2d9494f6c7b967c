// Text codec, profile files, temporary folder, diagnostic log, file removal and waiting.
#include "common/AideConfig.h"

#include "config/ConfigPrg.h"
#include "config/ErreurConfig.h"
#include "config/FichierIni.h"
#include "systeme/FichierSortie.h"
#include "systeme/Fichiers.h"
#include "systeme/Plateforme.h"
#include "config/Log.h"
#include "systeme/Texte.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Every private slot is run in declaration order by QtTest. Each *_data slot supplies rows to the
// slot of the same name without the suffix, and that slot runs once per row.
class TestEnvironnement : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Builds a path inside the temporary folder, e.g. d("lecture.ini") gives "<temporary
    // folder>/lecture.ini". Every file the tests write goes there, and QTemporaryDir removes the
    // folder with the object by default.
    QString d(const QString& nom) const { return m_dir.path() + QLatin1Char('/') + nom; }

private Q_SLOTS:
    // Runs once, before any test. If it fails, QtTest runs none of the tests.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the environment at the temporary folder. Expectations below such as
        // "@/temp/ZeltoSystem/" and "data/Trash/files" inside the test folder rest on this.
        isolerEnvironnement(m_dir.path());
    }
    // Runs before each test and each data row, so no state set by one test reaches the next.
    void init()
    {
        // Clears what ecrireLog and the others store in ConfigPrg (NiveauDebug, Temporaire).
        ReinitialiserConfigPrg();
        // Passing an empty function drops any fixed clock. This covers ecrireLogMinuitEtAjout when
        // it fails before its own reset.
        DefinirHorlogeLog({});
    }

    void cp1252_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("texte");
        QTest::newRow("euro") << QByteArray("\x80") << QString(QChar(0x20AC));
        QTest::newRow("quotes and dash") << QByteArray("\x91\x92\x93\x94\x96\x97") << QStringLiteral("‘’“”–—");
        QTest::newRow("oe, S caron, Y diaeresis") << QByteArray("\x9c\x8a\x9f") << QStringLiteral("œŠŸ");
        // These five bytes have no character in windows-1252. They must map to the control
        // character of the same value and back, so no byte is lost.
        QTest::newRow("undefined bytes keep their value") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                                          << QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d");
        QTest::newRow("latin-1 range") << QByteArray("\xe9\xe0\xff\xa0") << QStringLiteral("éàÿ\u00a0");
    }
    // Each row is checked in both directions, so each listed byte and character must map one to
    // one.
    void cp1252()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QString, texte);
        QCOMPARE(texte::depuisCp1252(octets), texte);
        QCOMPARE(texte::versCp1252(texte), octets);
    }
    void cp1252HorsTable()
    {
        // A character outside the table becomes one '?', so "a→ł€" gives 'a', '?', '?', 0x80.
        QCOMPARE(texte::versCp1252(QStringLiteral("a→ł€")), QByteArray("a??\x80"));
        // Bytes that are not valid UTF-8 are read as windows-1252.
        QCOMPARE(texte::decoderFichier(QByteArray("caf\xe9")), QStringLiteral("café"));
        // A leading UTF-8 byte-order mark is dropped and the rest is read as UTF-8.
        QCOMPARE(texte::decoderFichier(QByteArray("\xef\xbb\xbf" "caf\xc3\xa9")), QStringLiteral("café"));
        // One mark is the file's; a second one is text.
        QCOMPARE(texte::decoderFichier(QByteArray("\xef\xbb\xbf\xef\xbb\xbf" "a")), QString(QChar(0xFEFF)) + u'a');
        // A mark anywhere but at the very start is kept as U+FEFF.
        QCOMPARE(texte::decoderFichier(QByteArray("a\xef\xbb\xbf")), QStringLiteral("a") + QChar(0xFEFF));
    }

    void iniLecture_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("cle");
        // The same text is passed as the default in iniLecture, so a row expecting it proves the
        // key was not found.
        QTest::addColumn<QString>("attendu");   // "<défaut>" when the default comes back
        QTest::newRow("case-insensitive names") << QByteArray("[SeRvEuR0]\nALIAS=x\n") << "serveur0" << "alias" << "x";
        QTest::newRow("blanks trimmed, quotes kept") << QByteArray("[s]\n  k  =  \"a b\"  \n") << "s" << "k" << "\"a b\"";
        QTest::newRow("present empty key") << QByteArray("[s]\nk=\n") << "s" << "k" << "";
        QTest::newRow("missing key") << QByteArray("[s]\nj=1\n") << "s" << "k" << "<défaut>";
        QTest::newRow("key of another section") << QByteArray("[a]\nk=1\n[s]\nj=2\n") << "s" << "k" << "<défaut>";
        // The first k of the first [s] wins, even though a later [s] section repeats it.
        QTest::newRow("first of duplicates") << QByteArray("[s]\nk=1\nk=2\n[s]\nk=3\n") << "s" << "k" << "1";
        QTest::newRow("comment line") << QByteArray("[s]\n;k=1\n") << "s" << "k" << "<défaut>";
        QTest::newRow("value with =") << QByteArray("[s]\nk=a=b\n") << "s" << "k" << "a=b";
        // A backslash is no escape: even the trailing one stays.
        QTest::newRow("backslashes kept") << QByteArray("[s]\nk=C:\\Zelto\\\n") << "s" << "k" << "C:\\Zelto\\";
        QTest::newRow("CR LF lines") << QByteArray("[s]\r\nk=v\r\n") << "s" << "k" << "v";
        QTest::newRow("windows-1252 file") << QByteArray("[s]\nk=Cr\xe9teil \x80\n") << "s" << "k" << "Créteil €";
        QTest::newRow("utf-8 file") << QByteArray("[s]\nk=Cr\xc3\xa9teil\n") << "s" << "k" << "Créteil";
        // A last line with no line end is still read.
        QTest::newRow("truncated file") << QByteArray("[s]\nk=abc") << "s" << "k" << "abc";
        // The explicit length 11 keeps the embedded NUL bytes, which the char* constructor alone
        // would cut at.
        QTest::newRow("binary file") << QByteArray("\x00\xff[s\x00]\n\x01=\x02\n", 11) << "s" << "k" << "<défaut>";
        // A header missing its ']' still opens section s.
        QTest::newRow("header without bracket") << QByteArray("[s\nk=1\n") << "s" << "k" << "1";
        // The value is capped at 2047 characters whatever its length in the file.
        QTest::newRow("100000-character value cut to 2047")
            << QByteArray("[s]\nk=" + QByteArray(100000, 'x') + "\nj=1\n") << "s" << "k" << QString(2047, QLatin1Char('x'));
    }
    void iniLecture()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, section);
        QFETCH(QString, cle);
        QFETCH(QString, attendu);
        // The file is rewritten for every row before the reader is built, so each row sees only
        // its own content.
        ecrireOctets(d("lecture.ini"), contenu);
        const FichierIni ini(d("lecture.ini"));
        QCOMPARE(ini.lireTexte(section, cle, QStringLiteral("<défaut>")), attendu);
    }

    void iniSectionPresente()
    {
        ecrireOctets(d("sections.ini"), "[Vide]\n; rien\n[Pleine]\nk=\n[Suivante]\n");
        const FichierIni ini(d("sections.ini"));
        // A section holding only a comment counts as absent. PLEINE counts as present because it
        // has a key, even an empty one, and the name match ignores case.
        QVERIFY(!ini.sectionPresente(QStringLiteral("Vide")));
        QVERIFY(ini.sectionPresente(QStringLiteral("PLEINE")));
        QVERIFY(!ini.sectionPresente(QStringLiteral("Absente")));
        QCOMPARE(ini.cles(QStringLiteral("pleine")), QStringList{QStringLiteral("k")});
    }

    void iniEntier_data()
    {
        QTest::addColumn<QString>("texte");
        // -777 is also the default passed in iniEntier, so rows expecting it are the rejected
        // texts.
        QTest::addColumn<int>("attendu");   // -777: the default
        QTest::newRow("decimal") << "1234" << 1234;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("0x") << "0x4D2" << 1234;
        QTest::newRow("0X lower digits") << "0X4d2" << 1234;
        QTest::newRow("dollar") << "$4D2" << 1234;
        // Eight hex digits are taken as a 32-bit pattern, so 0xFFFFFFFF reads as -1. Nine digits
        // (0x100000000) are rejected.
        QTest::newRow("32-bit pattern") << "0xFFFFFFFF" << -1;
        QTest::newRow("hex too long") << "0x100000000" << -777;
        // INT_MAX + 1 is rejected, while the next row's INT_MIN is accepted.
        QTest::newRow("decimal overflow") << "2147483648" << -777;
        QTest::newRow("int min") << "-2147483648" << std::numeric_limits<int>::min();
        QTest::newRow("text") << "douze" << -777;
        QTest::newRow("trailing garbage") << "12a" << -777;
        QTest::newRow("empty") << "" << -777;
        QTest::newRow("prefix only") << "0x" << -777;
        // Only ASCII digits count. These Arabic-Indic digits fall back to the default.
        QTest::newRow("non-ASCII digits") << QStringLiteral("١٢") << -777;
    }
    void iniEntier()
    {
        QFETCH(QString, texte);
        QFETCH(int, attendu);
        // Written as UTF-8, which decoderFichier reads back unchanged, so the non-ASCII digits
        // reach the parser intact.
        ecrireOctets(d("entier.ini"), "[s]\nk=" + texte.toUtf8() + "\n");
        QCOMPARE(FichierIni(d("entier.ini")).lireEntier(QStringLiteral("s"), QStringLiteral("k"), -777), attendu);
    }

    void iniDate_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QDate>("attendu");
        // Day first, then month, then a four-digit year, with one or two digits each. Anything
        // else, including a date that does not exist, gives the default 2000-01-01.
        QTest::newRow("dd/MM/yyyy") << "05/03/2031" << QDate(2031, 3, 5);
        QTest::newRow("d/M/yyyy") << "5/3/2031" << QDate(2031, 3, 5);
        QTest::newRow("ISO is not the format") << "2031-03-05" << QDate(2000, 1, 1);
        QTest::newRow("impossible date") << "31/02/2031" << QDate(2000, 1, 1);
    }
    void iniDate()
    {
        QFETCH(QString, texte);
        QFETCH(QDate, attendu);
        ecrireOctets(d("date.ini"), "[s]\nk=" + texte.toUtf8() + "\n");
        QCOMPARE(FichierIni(d("date.ini")).lireDate(QStringLiteral("s"), QStringLiteral("k"), QDate(2000, 1, 1)), attendu);
    }

    void iniEcriture_data()
    {
        QTest::addColumn<QByteArray>("avant");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QByteArray>("apres");
        // With no file yet, the new file uses CR LF line ends.
        QTest::newRow("first write creates the file") << QByteArray() << "S" << "k" << QByteArray("[S]\r\nk=v\r\n");
        // The key matches regardless of case and takes the caller's spelling "k". The header keeps
        // its own case "[s]", and the file's LF line ends are kept.
        QTest::newRow("replaced in place") << QByteArray("[s]\na=1\nK=2\nb=3\n") << "S" << "k" << QByteArray("[s]\na=1\nk=v\nb=3\n");
        // The key goes right after a=1, before the blank line that separates the sections.
        QTest::newRow("appended after the last key of its section")
            << QByteArray("[s]\na=1\n\n[t]\nb=2\n") << "s" << "k" << QByteArray("[s]\na=1\nk=v\n\n[t]\nb=2\n");
        QTest::newRow("empty section header") << QByteArray("[s]\n[t]\n") << "s" << "k" << QByteArray("[s]\nk=v\n[t]\n");
        // The appended section follows the file's CR LF line ends.
        QTest::newRow("new section at the end") << QByteArray("[t]\r\nb=2\r\n") << "s" << "k" << QByteArray("[t]\r\nb=2\r\n[s]\r\nk=v\r\n");
        // The é read as windows-1252 is written back as the UTF-8 bytes C3 A9.
        QTest::newRow("windows-1252 rewritten as utf-8") << QByteArray("[t]\nb=\xe9\n") << "t" << "k" << QByteArray("[t]\nb=\xc3\xa9\nk=v\n");
        QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbf[t]\nb=2\n") << "t" << "k"
                                              << QByteArray("\xef\xbb\xbf[t]\nb=2\nk=v\n");
        // The second mark is text: that line is no header, and must not become one on rewrite.
        QTest::newRow("second mark stays text") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf[t]\nb=2\n") << "t" << "k"
                                                << QByteArray("\xef\xbb\xbf\xef\xbb\xbf[t]\nb=2\n[t]\nk=v\n");
    }
    void iniEcriture()
    {
        QFETCH(QByteArray, avant);
        QFETCH(QString, section);
        QFETCH(QString, cle);
        QFETCH(QByteArray, apres);
        // One file per data tag, so rows never share a file and the first row really starts with
        // none.
        const QString chemin = d(QStringLiteral("ecriture-%1.ini").arg(QTest::currentDataTag()));
        // An empty "avant" means no file at all, not an empty one.
        if (!avant.isEmpty())
            ecrireOctets(chemin, avant);
        FichierIni ini(chemin);
        ini.ecrireTexte(section, cle, QStringLiteral("v"));
        QCOMPARE(lireOctets(chemin), apres);
        // The same object must read back its own write, and a fresh object must read it from disk.
        QCOMPARE(ini.lireTexte(section, cle, QString()), QStringLiteral("v"));
        QCOMPARE(FichierIni(chemin).lireTexte(section, cle, QString()), QStringLiteral("v"));
    }
    void iniEcritureValeurs()
    {
        FichierIni ini(d("valeurs.ini"));
        ini.ecrireEntier(QStringLiteral("s"), QStringLiteral("n"), -42);
        ini.ecrireDate(QStringLiteral("s"), QStringLiteral("d"), QDate(2031, 3, 5));
        // Each line break, a CR LF pair or a lone LF, becomes one space, giving "a [x] b=c". The
        // value thus cannot start a new line or section.
        ini.ecrireTexte(QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("a\r\n[x]\nb=c"));
        // A new file keeps the keys in the order they were written, with CR LF line ends.
        QCOMPARE(lireOctets(d("valeurs.ini")), QByteArray("[s]\r\nn=-42\r\nd=05/03/2031\r\nt=a [x] b=c\r\n"));
        const FichierIni relu(d("valeurs.ini"));
        QCOMPARE(relu.lireDate(QStringLiteral("s"), QStringLiteral("d"), {}), QDate(2031, 3, 5));
        // This confirms the "[x]" in the value did not become a section.
        QVERIFY(!relu.sectionPresente(QStringLiteral("x")));
    }
    void iniEcritureImpossible_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::newRow("missing folder") << d("absent/f.ini");
        QTest::newRow("folder under a regular file") << d("fichier-simple/f.ini");
        QTest::newRow("the path is a folder") << d("un-dossier");
    }
    void iniEcritureImpossible()
    {
        QFETCH(QString, chemin);
        // Both obstacles are made for every row, since any row may run alone.
        ecrireOctets(d("fichier-simple"), "x");
        QDir().mkpath(d("un-dossier"));
        FichierIni ini(chemin);
        // The write must throw ErreurConfig whose text is "Impossible d'écrire dans " followed by
        // the path. QFAIL catches a write that does not throw.
        try {
            ini.ecrireTexte(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
            QFAIL("the write should have failed");
        } catch (const ErreurConfig& e) {
            QCOMPARE(e.texte(), QStringLiteral("Impossible d'écrire dans ") + chemin);
        }
        // A failed write must not create the missing folder.
        QVERIFY(!QFileInfo(d("absent")).exists());
    }

    void normaliserDossierTemp_data()
    {
        QTest::addColumn<QString>("entree");
        QTest::addColumn<QString>("attendu");   // "@" stands for the test folder
        // "C:\" is too short to use, so the result falls back to the TEMP folder, which here is
        // under the test folder.
        QTest::newRow("too short: TEMP-based") << "C:\\" << "@/temp/ZeltoSystem/";
        QTest::newRow("empty: TEMP-based") << "" << "@/temp/ZeltoSystem/";
        QTest::newRow("plain folder") << "@/Logs" << "@/Logs/ZeltoSystem/";
        QTest::newRow("backslashes are separators") << "@\\Logs2\\" << "@/Logs2/ZeltoSystem/";
        // A path already containing "ZeltoSystem" anywhere is kept without a second one. The next
        // row shows the match is case-sensitive.
        QTest::newRow("already holds the word") << "@/ZeltoSystemLogs/" << "@/ZeltoSystemLogs/";
        QTest::newRow("case-sensitive word") << "@/zeltosystem/" << "@/zeltosystem/ZeltoSystem/";
        QTest::newRow("dot-dot expanded") << "@/a/../b" << "@/b/ZeltoSystem/";
        // A folder under a regular file cannot be created, so the result falls back to TEMP.
        QTest::newRow("cannot be created: TEMP-based") << "@/fichier-simple/x" << "@/temp/ZeltoSystem/";
    }
    void normaliserDossierTemp()
    {
        QFETCH(QString, entree);
        QFETCH(QString, attendu);
        ecrireOctets(d("fichier-simple"), "x");
        entree.replace(QLatin1Char('@'), m_dir.path());
        attendu.replace(QLatin1Char('@'), m_dir.path());
        QCOMPARE(NormaliserDossierTemp(entree), attendu);
        // The returned folder must exist, so NormaliserDossierTemp creates it.
        QVERIFY(QFileInfo(attendu).isDir());
    }
    void normaliserDossierTempVariables_data()
    {
        QTest::addColumn<QByteArray>("temp");
        QTest::addColumn<QByteArray>("tmp");
        QTest::addColumn<QString>("attendu");
        // "/a" is too short, so TMP is used next.
        QTest::newRow("TEMP too short: TMP") << QByteArray("/a") << QByteArray("@/tmp") << "@/tmp/ZeltoSystem/";
#ifdef Q_OS_WIN
        // The folder at the root of the current drive, here the Wine prefix's C:.
        QTest::newRow("both unset: the drive's root") << QByteArray() << QByteArray() << "/ZeltoSystem/";
#else
        // TMPDIR is every account's: each has its own folder in it.
        QTest::newRow("both unset: TMPDIR") << QByteArray() << QByteArray()
                                            << QStringLiteral("@/tmpdir/ZeltoSystem-%1/").arg(::getuid());
#endif
    }
    void normaliserDossierTempVariables()
    {
        QFETCH(QByteArray, temp);
        QFETCH(QByteArray, tmp);
        QFETCH(QString, attendu);
        // Environment values are bytes in the local 8-bit encoding, hence encodeName.
        const QByteArray racine = QFile::encodeName(m_dir.path());
        // An empty column means the variable is unset rather than set empty.
        temp.isEmpty() ? qunsetenv("TEMP") : qputenv("TEMP", temp.replace('@', racine));
        tmp.isEmpty() ? qunsetenv("TMP") : qputenv("TMP", tmp.replace('@', racine));
#ifdef Q_OS_WIN
        // The current folder is moved to C:/ so that "the drive's root" is known. The previous
        // folder and the created folder are restored and removed afterwards.
        const QString courant = QDir::currentPath();
        QDir::setCurrent(QStringLiteral("C:/"));
        const QString obtenu = NormaliserDossierTemp(QString());
        // Either the root folder was really made, or the result was some other folder.
        QVERIFY(QFileInfo(QStringLiteral("C:/ZeltoSystem")).isDir() || obtenu != QLatin1String("/ZeltoSystem/"));
        QDir(QStringLiteral("C:/ZeltoSystem")).removeRecursively();
        QDir::setCurrent(courant);
#else
        const QString obtenu = NormaliserDossierTemp(QString());
#endif
        // This runs before QCOMPARE, which returns on failure, so the environment is isolated
        // again whatever the outcome.
        isolerEnvironnement(m_dir.path());
        QCOMPARE(obtenu, attendu.replace(QLatin1Char('@'), m_dir.path()));
    }

    void ecrireLog_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<int>("niveauDebug");
        // Tags are concatenated with no separator, e.g. "[ERR.][ALER]" when levels 0 and 10 were
        // written.
        QTest::addColumn<QString>("lignes");   // tags of the lines written for levels 0, 10, 20
        // Without a module number nothing is written, even at level 20.
        QTest::newRow("module not set") << -1 << 20 << "";
        QTest::newRow("debug -1: no file") << 9 << -1 << "";
        // A line is written only when its level is at most NiveauDebug: 0 keeps level 0, and 10
        // adds level 10.
        QTest::newRow("debug 0") << 9 << 0 << "[ERR.]";
        QTest::newRow("debug 10") << 9 << 10 << "[ERR.][ALER]";
        QTest::newRow("debug 20") << 9 << 20 << "[ERR.][ALER][INFO]";
    }
    void ecrireLog()
    {
        QFETCH(int, module);
        QFETCH(int, niveauDebug);
        QFETCH(QString, lignes);
        NumeroModule = module;
        ConfigPrg.NiveauDebug = niveauDebug;
        // Each row gets its own log folder so rows never read each other's files.
        ConfigPrg.Temporaire = d(QStringLiteral("log-%1/").arg(QTest::currentDataTag()));
        for (int niveau : {0, 10, 20})
            EcrireLog(QStringLiteral("m%1").arg(niveau), niveau);
        // The name uses today's date, matching the clock that init left unset.
        const QString fichier = ConfigPrg.Temporaire + NomFichierLog(QDate::currentDate());
        const QString texte = QString::fromUtf8(lireOctets(fichier));
        QString tags;
        for (const QString& l : texte.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            tags += l.mid(16, 6);
        QCOMPARE(tags, lignes);
        // When nothing is written, not even an empty file may exist.
        QCOMPARE(QFileInfo::exists(fichier), !lignes.isEmpty());
    }
    void ligneLog()
    {
        NumeroModule = 9;
        // The date appears as yymmdd: 7 March 2024 gives "240307". The second call inserts "_x"
        // before ".txt".
        QCOMPARE(NomFichierLog(QDate(2024, 3, 7)), QStringLiteral("Log - 240307 -  - Outils.txt"));
        QCOMPARE(NomFichierLog(QDate(2024, 3, 7), QStringLiteral("x")), QStringLiteral("Log - 240307 -  - Outils_x.txt"));
        QCOMPARE(LigneLog(QTime(14, 3, 7, 42), 10, QStringLiteral("LireFichierConfig (Dbg=10)")),
                 QStringLiteral("14:03:07:042 () [ALER] >> LireFichierConfig (Dbg=10)\r\n"));
        // An empty message drops the " >> " part, but the line still ends with CR LF.
        QCOMPARE(LigneLog(QTime(0, 0), 0, QString()), QStringLiteral("00:00:00:000 () [ERR.] \r\n"));
        // A negative level is labelled as an error.
        QCOMPARE(EtiquetteNiveau(-5), QStringLiteral(" [ERR.] "));
    }
    void ecrireLogMinuitEtAjout()
    {
        NumeroModule = 9;
        // There is no trailing slash here. After writing, ConfigPrg.Temporaire is expected to have
        // been normalised to "minuit/ZeltoSystem/".
        ConfigPrg.Temporaire = d("minuit");
        QDateTime instant(QDate(2030, 12, 31), QTime(23, 59, 59, 999));
        // The clock lambda holds a reference to the local instant.
        DefinirHorlogeLog([&] { return instant; });
        EcrireLog(QStringLiteral("a"), 0);
        EcrireLog(QStringLiteral("b"), 0);
        // One millisecond past 23:59:59.999 crosses into 1 January 2031, so the third line goes to
        // the "310101" file.
        instant = instant.addMSecs(1);
        EcrireLog(QString(), 0);
        // This is reset before the comparisons. A failing QCOMPARE returns, and the clock would
        // otherwise keep a reference to the destroyed instant.
        DefinirHorlogeLog({});
        QCOMPARE(ConfigPrg.Temporaire, d("minuit/ZeltoSystem/"));
        // The second write is appended to the first in the same file, not written over it.
        QCOMPARE(lireOctets(ConfigPrg.Temporaire + "Log - 301231 -  - Outils.txt"),
                 QByteArray("23:59:59:999 () [ERR.] >> a\r\n23:59:59:999 () [ERR.] >> b\r\n"));
        QCOMPARE(lireOctets(ConfigPrg.Temporaire + "Log - 310101 -  - Outils.txt"), QByteArray("00:00:00:000 () [ERR.] \r\n"));
    }

    void nomReseau_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("15 characters fit") << "POSTE-ACCUEIL-1" << "POSTE-ACCUEIL-1";
        // A 16-character name is not truncated: the result is empty.
        QTest::newRow("16 do not: no name") << "POSTE-ACCUEIL-12" << "";
        QTest::newRow("empty") << "" << "";
    }
    void nomReseau()
    {
        QFETCH(QString, nom);
        QFETCH(QString, attendu);
        QCOMPARE(NomDansPlaceReseau(nom), attendu);
    }
    // The system's texts come with their inserts left in: the module's name must read there.
    void texteErreurChargement_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("Wine's 193") << "Bad EXE format for %1." << "Bad EXE format for C:\\f%1.dll. (Code : 193)";
        QTest::newRow("with a format") << "%1!s! is not a valid Win32 application."
                                       << "C:\\f%1.dll is not a valid Win32 application. (Code : 193)";
        // "%0" and "%%" are not inserts, so the text is left unchanged.
        QTest::newRow("no insert") << "100% %0 %%" << "100% %0 %% (Code : 193)";
    }
    void texteErreurChargement()
    {
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        // The module name itself holds "%1". Only the system text's insert is replaced, once, and
        // the name's own "%1" is left as is. " (Code : 193)" is always appended.
        QCOMPARE(TexteErreurChargement(texte, QStringLiteral("C:\\f%1.dll"), 193), attendu);
    }
    void peripheriqueWindows_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("NUL") << "NUL" << "NUL";
        // Case, the folder part and the extension are ignored when recognising a device name.
        QTest::newRow("lower case, extension, folder") << "C:\\x\\nul.csv" << "NUL";
        QTest::newRow("CON with a colon") << "con:" << "CON";
        // Blanks between the name and the extension are ignored too.
        QTest::newRow("trailing blanks") << "/x/com1 .txt" << "COM1";
        QTest::newRow("LPT9") << "lpt9" << "LPT9";
        QTest::newRow("COM0 is a file") << "COM0" << "";
        QTest::newRow("longer name") << "nullite.csv" << "";
        // A device name in the folder part does not count; only the last component is checked.
        QTest::newRow("device name as a folder") << "C:\\NUL\\x.csv" << "";
    }
    void peripheriqueWindows()
    {
        QFETCH(QString, chemin);
        QFETCH(QString, attendu);
        QCOMPARE(PeripheriqueWindows(chemin), attendu);
    }
#ifdef Q_OS_WIN
    // Written in place as a device: nothing is made aside, nothing named NUL appears.
    void sortieNul()
    {
        FichierSortie sortie(d("nul.csv"));
        QVERIFY2(sortie.ouvrir(), qPrintable(sortie.cause()));
        // enPlace reports that the output goes straight to the device rather than through a file
        // made aside.
        QVERIFY(sortie.enPlace());
        QVERIFY(sortie.ecrire("a;b\r\n"));
        QVERIFY(sortie.valider());
        // No file whose name contains "nul" may have appeared in the folder.
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).filter(QStringLiteral("nul"), Qt::CaseInsensitive).isEmpty());
        // Opening a folder fails, and cause() gives the reason text.
        FichierSortie dossier(m_dir.path());
        QVERIFY(!dossier.ouvrir());
        QCOMPARE(dossier.cause(), QStringLiteral("c'est un dossier"));
    }
#endif

    void supprimerFichier()
    {
        // Removing a file that does not exist counts as success.
        QVERIFY(SupprimerFichier(d("jamais-la.conf")));
        ecrireOctets(d("profil/zeltoQ58.conf"), "[s]\nk=1\n");
        QVERIFY(SupprimerFichier(d("profil/zeltoQ58.conf")));
        QVERIFY(!QFileInfo::exists(d("profil/zeltoQ58.conf")));
#ifndef Q_OS_WIN   // Windows' recycle bin is the system's own, out of the test's reach
        // The recycle bin is the redirected one, inside the test folder.
        QVERIFY(QFileInfo::exists(d("data/Trash/files/zeltoQ58.conf")));
#endif
    }
    void renommerFichier()
    {
        ecrireOctets(d("ren/a.txt"), "1");
        ecrireOctets(d("ren/b.txt"), "2");
        ecrireOctets(d("ren/b (2).txt"), "3");
        // b.txt and "b (2).txt" both exist, so with true the file takes the next free numbered
        // name, "b (3).txt", leaving b.txt untouched.
        QVERIFY(RenommerFichier(d("ren/a.txt"), d("ren/b.txt"), true));
        QCOMPARE(lireOctets(d("ren/b (3).txt")), QByteArray("1"));
        QCOMPARE(lireOctets(d("ren/b.txt")), QByteArray("2"));
        // The source is already gone, so the rename reports failure.
        QVERIFY(!RenommerFichier(d("ren/a.txt"), d("ren/c.txt"), true));
    }
    void patienter()
    {
        QElapsedTimer chrono;
        chrono.start();
        int evenements = 0;
        // The 20 ms timer can only fire if Patienter keeps processing events during its 120 ms
        // wait.
        QTimer::singleShot(20, [&] { ++evenements; });
        Patienter(120);
        // 119 rather than 120 allows for millisecond rounding of the elapsed time.
        QVERIFY(chrono.elapsed() >= 119);
        QCOMPARE(evenements, 1);

        // A quit request ends the wait at once and stays in force for the enclosing loop.
        bool finAttente = false;
        // Run inside exec so that Patienter waits within an event loop. A quit() at 30 ms must end
        // the 60 s wait early and also end exec.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(30, [] { QCoreApplication::quit(); });
            Patienter(60000);
            finAttente = true;
        });
        chrono.restart();
        QCoreApplication::exec();
        QVERIFY(finAttente);
        // 10 s is far below 60 s, so passing proves the wait was cut short.
        QVERIFY(chrono.elapsed() < 10000);
    }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication that QTimer and QCoreApplication::exec in
// patienter need.
QTEST_GUILESS_MAIN(TestEnvironnement)
#include "tst_environnement.moc"
