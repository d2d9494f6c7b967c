// "--doublons FILE" end to end: the built program on a configuration root pointing at a copy
// of the club test database (embedded access, or the tests' server): the CSV file, the label line, the exit codes,
// and no partial file whatever fails.
#include "common/CasDoublons.h"
#include "common/ProgrammeEssai.h"
#include "common/BaseTemporaire.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the whole file, or returns an empty array when it cannot be opened, so an absent file and
// an empty one read alike; the checks that expect no file at all use QFileInfo instead.
QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Runs the built program with "--doublons" against copies of the club database. base() prepares a
// copy and sets m_debutCas, which fichierEcrit then uses to build its expected rows, so a copy
// must be prepared before any of those rows are computed.
class TestCommandeDoublons : public QObject
{
    Q_OBJECT

    ProgrammeEssai m_programme;
    // The date read by cas::kSqlDebutCas on the copy that base() prepared last; sansActivite and
    // attendus build their statements and rows from it.
    QDate m_debutCas;

    QString d(const QString& relatif) const { return m_programme.d(relatif); }
    void configurer(const QString& base) { m_programme.configurer(base); }
    static void ecrire(const QString& chemin, const QByteArray& octets) { ProgrammeEssai::ecrire(chemin, octets); }

    // A fresh copy of the club database, changed by `instructions` (each committed alone).
    QString base(const QString& nom, const QStringList& instructions = {})
    {
        const QString chemin = m_programme.copierBaseEssai(nom);
        fb::Database db;
        OuvrirFichier(db, chemin);
        {
            // The date is read first, in a transaction that ends at the closing brace without a
            // commit, because cas::sansActivite(m_debutCas) needs it before the changes below can
            // be built.
            fb::Transaction tr(db);
            tr.start();
            fb::Query q(db, tr);
            q.setSql(QLatin1String(cas::kSqlDebutCas));
            q.execute();
            m_debutCas = q.asDate(0);
        }
        // The changes from cas::sansActivite run first, then the row's own, in list order; each is
        // committed before the next one starts.
        for (const QString& sql : cas::sansActivite(m_debutCas) + instructions) {
            fb::Transaction tr(db);
            tr.start();
            tr.executeImmediate(sql);
            tr.commit();
        }
        db.close();   // the program opens it with the embedded engine of its own process, or the server
        return chemin;
    }

    using Resultat = ProgrammeEssai::Resultat;

    Resultat lancer(const QString& fichier) { return m_programme.lancer({QStringLiteral("--doublons"), fichier}); }

    // The exit code on its own line, then standard output and standard error; this is the failure
    // text of each check.
    static QString decrire(const Resultat& r) { return QString::number(r.code) + u'\n' + r.sortie + r.erreurs; }

    // Only FILE (or nothing) in its folder: no temporary file of the save is left behind.
    static QStringList fichiersDe(const QString& dossier)
    {
        // Hidden is included so that a leftover file whose name begins with a dot is still
        // counted.
        return QDir(dossier).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    // The "temp" folder is made before any run, and the configuration points at a fresh club copy.
    // echecs configures d("club.fdb") again after each of its rows.
    void initTestCase()
    {
        QVERIFY(m_programme.dossier.isValid());
        QDir().mkpath(d(QStringLiteral("temp")));
        configurer(base(QStringLiteral("club.fdb")));
    }

    void fichierEcrit()
    {
        const QString fichier = d(QStringLiteral("sortie/doublons.csv"));
        QDir().mkpath(d(QStringLiteral("sortie")));
        ecrire(fichier, "ancien contenu\n");   // replaced as a whole
        const Resultat r = lancer(fichier);
        QVERIFY2(r.code == 0, qPrintable(decrire(r)));
        const QByteArray octets = lire(fichier);
        const QString texte = QString::fromUtf8(octets);
        QCOMPARE(texte.toUtf8(), octets);   // valid UTF-8
        // Each line ends in CRLF, so the split leaves an empty last element; taking it off checks
        // that the file ends with a terminator.
        QStringList lignes = texte.split(QStringLiteral("\r\n"));
        QCOMPARE(lignes.takeLast(), QString());
        QCOMPARE(lignes.takeFirst(), QStringLiteral("NUMERO_CLIENT;NOM_CLIENT;PRENOM_CLIENT;ACCES;FIN_ECHEANCE_PRECEDENTE;"
                                                    "ECHEANCE_PROCHAINE;ECHEANCE_DERNIERE"));
        // The count after the label is the number of data rows: every line except the header and
        // the trailing empty element.
        QCOMPARE(r.sortieLf(), QStringLiteral("Echéances dont les dates se chevauchent :%1\n").arg(lignes.size()));

        // Each case's rows, as the page lists them; quoting where a field holds ";" or '"'.
        const QStringList noms{"Chevauchement;Même jour", "\"Chevauchement \"\"sans fin\"\"\";Sans fin",
                               "Chevauchement;An 2000", "Chevauchement;\"Deux; articles\"",
                               "Chevauchement;Sans activité", "Chevauchement;Non examinée",
                               "Chevauchement;Toutes échéances"};
        const QList<cas::Attendu> attendus = cas::attendus(m_debutCas);
        // noms and attendus pair up by index. Case k's prefix is its client number, then noms[k]
        // (name and first name, quoted as in the file), then ';'. The rest of each matching line
        // gets '|' in place of ';' and the lines are sorted, so a case compares whatever order the
        // file gives its rows.
        for (qsizetype k = 0; k < attendus.size(); ++k) {
            QStringList obtenues;
            const QString prefixe = QString::number(attendus.at(k).client) + u';' + noms.at(k) + u';';
            for (const QString& l : std::as_const(lignes))
                if (l.startsWith(prefixe))
                    obtenues << l.mid(prefixe.size()).replace(u';', u'|');
            obtenues.sort();
            QCOMPARE(obtenues, attendus.at(k).lignes);
        }
        // Only FILE is left in "sortie": the old content was replaced as a whole, with nothing
        // left beside it.
        QCOMPARE(fichiersDe(d(QStringLiteral("sortie"))), QStringList{"doublons.csv"});
    }

    void echecs_data()
    {
        QTest::addColumn<QStringList>("instructions");   // on a fresh copy; empty: no database at all
        QTest::addColumn<QString>("fichier");            // relative to the test folder
        QTest::addColumn<QByteArray>("avant");           // FILE before the run ("-": absent)
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("apres");           // FILE after the run ("-": absent)
        QTest::addColumn<QString>("message");            // on standard error

        // Appended after a row's own statements, so the older procedure exists before the
        // definitions are refused.
        const QStringList refus = cas::refusDefinitions();
        const QStringList inchangee{QString()};   // the configured copy, as it is
        // The folder of FILE is club.fdb itself, a regular file. echecs does not create it, and
        // the error must name the path.
        QTest::newRow("folder of FILE is a file")
            << inchangee << "club.fdb/doublons.csv" << QByteArray("-") << 1 << QByteArray("-") << "club.fdb/doublons.csv";
        // An empty list makes echecs configure a path with no database behind it: the rows expect
        // exit code 2 and no message text.
        QTest::newRow("no connection") << QStringList{} << "e2/doublons.csv" << QByteArray("-") << 2 << QByteArray("-")
                                       << "";
        QTest::newRow("no connection, FILE kept")
            << QStringList{} << "e2b/doublons.csv" << QByteArray("ancien") << 2 << QByteArray("ancien") << "";
        QTest::newRow("creation refused, older procedure read")
            << (QStringList{cas::procedureAncienne()} + refus) << "e3/doublons.csv" << QByteArray("-") << 3
            << QByteArray("NUMERO_CLIENT;NOM_CLIENT;PRENOM_CLIENT;ACCES;FIN_ECHEANCE_PRECEDENTE;ECHEANCE_PROCHAINE;"
                          "ECHEANCE_DERNIERE\r\n-7;Ancienne;;;;2001-02-03;\r\n")
            << "Définitions refusées";
        QTest::newRow("creation refused, no procedure")
            << refus << "e4/doublons.csv" << QByteArray("-") << 3 << QByteArray("-") << "ECHEANCES_DOUBLONS";
        QTest::newRow("rows fail after two, FILE kept")
            << (QStringList{cas::procedureAncienne(true)} + refus) << "e5/doublons.csv" << QByteArray("ancien") << 3
            << QByteArray("ancien") << "n'ont pas pu être lues";
    }

    void echecs()
    {
        QFETCH(QStringList, instructions);
        QFETCH(QString, fichier);
        QFETCH(QByteArray, avant);
        QFETCH(int, code);
        QFETCH(QByteArray, apres);
        QFETCH(QString, message);
        // Three forms are possible. An empty list points the configuration at a missing file. A
        // list of one null string keeps the configured copy. Any other list makes a fresh
        // "modifiee.fdb" holding those statements, copied again for each row.
        if (instructions.isEmpty())
            configurer(d(QStringLiteral("nulle-part.fdb")));
        else if (instructions != QStringList{QString()})
            configurer(base(QStringLiteral("modifiee.fdb"), instructions));
        const QString chemin = d(fichier);
        const QString dossier = QFileInfo(chemin).absolutePath();
        // When "avant" is given, FILE is written with it. Otherwise the folder is made, unless it
        // is a regular file, as in the first row, where it must stay one.
        if (avant != "-")
            ecrire(chemin, avant);
        else if (!QFileInfo(dossier).isFile())
            QDir().mkpath(dossier);
        const Resultat r = lancer(chemin);
        // The club copy is configured again before the checks, so a failing check does not leave
        // later rows on this row's database.
        configurer(d(QStringLiteral("club.fdb")));
        QVERIFY2(r.code == code, qPrintable(decrire(r)));
        // Expected paths are written with '/' and compared in native form. An empty message
        // matches any standard error.
        QVERIFY2(r.erreurs.contains(QDir::toNativeSeparators(message)), qPrintable(r.erreurs));
        if (apres == "-")
            QVERIFY(!QFileInfo(chemin).exists());
        else
            QCOMPARE(lire(chemin), apres);
        // When the folder exists it holds exactly FILE if one is expected afterwards, otherwise
        // nothing: no temporary file of the save is left.
        if (QFileInfo(dossier).isDir())
            QVERIFY2(fichiersDe(dossier).size() == (apres == "-" ? 0 : 1), qPrintable(fichiersDe(dossier).join(u' ')));
        // Only the row that writes the older procedure's single row prints the label, with a count
        // of 1; every other row must print nothing on standard output.
        if (apres.startsWith("NUMERO_CLIENT"))
            QCOMPARE(r.sortieLf(), QStringLiteral("Echéances dont les dates se chevauchent :1\n"));
        else
            QVERIFY2(r.sortie.isEmpty(), qPrintable(r.sortie));
    }
};

QTEST_GUILESS_MAIN(TestCommandeDoublons)
#include "tst_doublons.moc"
