// "--rapport" on a real run: the PDF's text (read back by pdftotext) names who, where and
// when, each operation with its options and counts, the state and the changed rows with their
// values before and after, on numbered pages; a file that exists, a journal that cannot be read
// or a missing folder are refused with exit 1 and nothing written.
#include "common/BaseTemporaire.h"
#include "common/ProgrammeEssai.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// Returns an empty array when the file cannot be opened, so a file that was never written compares
// equal to empty content.
QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRapport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void texte_data();
    void texte();
    void refus_data();
    void refus();

private:
    // Runs pdftotext with -layout, writing to standard output, so each table row stays on one line
    // and the patterns with " +" between columns can match; if it has not finished after 30
    // seconds the whole run is aborted.
    QString pdfEnTexte(const QString& pdf) const
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(30000))
            qFatal("pdftotext did not finish");
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    ProgrammeEssai m_e;
    // The test database is named by the MSP_TESTDB environment variable.
    BaseTemporaire m_base{qEnvironmentVariable("MSP_TESTDB")};
    QString m_journal;
    // The report's text, read once in initTestCase and shared by every row of texte.
    QString m_texte;
    ProgrammeEssai::Resultat m_rapport;
};

// Runs the batch once with a message, an amount change and a postponement, then builds one report
// from its journal; every texte row checks that one text.
void TestRapport::initTestCase()
{
    m_e.configurer(m_base.chemin);
    ProgrammeEssai::ecrire(m_e.d(QStringLiteral("lot.ini")),
                           "[Selection]\nrgSource=0\nJvFilenameEdit1=" + m_e.ecrireClients(m_base).toUtf8() + "\n[Options]\ncbMsg=1\nMemo1=Relance de décembre\nMessageType=2\n"
                               "cbModifMontant=1\ncbModes4=4\nrgChoix2=1\nedtValeur1=-5\n"
                           "cbIncPrel=1\nedtDateInc=2026-12-01\nedtDate2Inc=2026-12-31\n");
    const auto run = m_e.lancer({QStringLiteral("--batch"), m_e.d(QStringLiteral("lot.ini")), QStringLiteral("--yes")});
    QVERIFY2(run.code == 0, qPrintable(run.sortie + run.erreurs));
    // The journal's path is taken from the run's output line; MultilineOption lets ^ and $ match
    // at each line of the output.
    m_journal = QRegularExpression(QStringLiteral("^Journal d'annulation : (.+)$"), QRegularExpression::MultilineOption)
                    .match(run.sortie)
                    .captured(1)
                    .trimmed();   // Windows ends its lines with CR LF
    const QString pdf = m_e.d(QStringLiteral("rapport.pdf"));
    m_rapport = m_e.lancer({QStringLiteral("--rapport"), m_journal, pdf});
    QVERIFY2(m_rapport.code == 0, qPrintable(m_rapport.erreurs));
    // A PDF file starts with "%PDF".
    QVERIFY(lire(pdf).startsWith("%PDF"));
    m_texte = pdfEnTexte(pdf);
    // Nothing of the temporary file stays beside it.
    QCOMPARE(QDir(m_e.d(QString())).entryList({QStringLiteral(".rapport.pdf*")}, QDir::Files | QDir::Hidden).size(), 0);
}

void TestRapport::texte_data()
{
    QTest::addColumn<QString>("motif");
    QTest::addColumn<bool>("present");
    QTest::newRow("when") << "Rapport du traitement du \\d\\d/\\d\\d/20\\d\\d à \\d\\d:\\d\\d:\\d\\d" << true;
    QTest::newRow("where") << "Centre : 1001" << true;
    QTest::newRow("the database") << "Base : .*base\\.fdb" << true;
    QTest::newRow("the workstation") << "Poste : \\S+" << true;
    // The lookahead refuses "non noté" as the user's name.
    QTest::newRow("the user") << "Utilisateur : (?!non noté)\\S+" << true;
    QTest::newRow("the state") << "État : terminé" << true;
    QTest::newRow("an operation") << "Créer un message" << true;
    QTest::newRow("its text") << "Message : Relance de décembre" << true;
    QTest::newRow("its type, as the page names it") << "Type : Message" << true;
    QTest::newRow("another operation") << "Repousser 1 mois les prélèvements" << true;
    QTest::newRow("its dates, as the page shows them") << "Date de début : 01/12/2026" << true;
    QTest::newRow("a count") << "CLIENTS_MESSAGE : \\d+ ajout\\(s\\), 0 modification\\(s\\), 0 suppression\\(s\\)" << true;
    QTest::newRow("the table's titles") << "Table +Clé +Client +Nom +Nature +Colonne +Avant +Après" << true;
    QTest::newRow("an inserted row's value") << "CLIENTS_MESSAGE +\\d+ +\\d+ .*ajout +CMG_IDCLI +\\d+" << true;
    QTest::newRow("an updated row, before and after") << "ECHEANCIER +\\d+ +\\d+ .*modification +ECHE_PROCHAINE +\\d{4}-\\d\\d-\\d\\d +\\d{4}-\\d\\d-\\d\\d" << true;
    // The amounts' rows are changed again by the postponement after them: their values after the
    // amount change are those the postponement found, not the database's.
    QTest::newRow("a row changed by two operations") << "ECHEANCIER +\\d+ +\\d+ .*modification +ECHE_MONTANT +\\d+\\.\\d\\d +\\d+\\.\\d\\d" << true;
    // The word must not appear anywhere in the report.
    QTest::newRow("no value after unknown") << "inconnue" << false;
    // Pages are numbered "page n / total".
    QTest::newRow("the first page") << "page 1 / \\d+" << true;
}

void TestRapport::texte()
{
    QFETCH(QString, motif);
    QFETCH(bool, present);
    QVERIFY2(QRegularExpression(motif).match(m_texte).hasMatch() == present, qPrintable(m_texte.left(3000)));
}

void TestRapport::refus_data()
{
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("message");
    QTest::newRow("the file exists") << "existe" << "existe déjà";
    QTest::newRow("its folder is missing") << "dossier" << "son dossier n'existe pas";
    QTest::newRow("no journal") << "journal" << "n'est pas un journal d'annulation";
}

// Each case gives exit code 1 and the expected text on the error output, and leaves the PDF as it
// was: an existing file keeps its content, and no file is created when the folder is missing or
// the journal is a plain text file.
void TestRapport::refus()
{
    QFETCH(QString, cas);
    QFETCH(QString, message);
    QString journal = m_journal;
    QString pdf = m_e.d(QStringLiteral("refus.pdf"));
    // The rows share one file name, so a file left by an earlier row is removed first.
    QFile::remove(pdf);
    if (cas == QLatin1String("existe"))
        ProgrammeEssai::ecrire(pdf, "à garder");
    else if (cas == QLatin1String("dossier"))
        pdf = m_e.d(QStringLiteral("absent/refus.pdf"));
    else
        ProgrammeEssai::ecrire(journal = m_e.d(QStringLiteral("notes.sql")), "-- des notes\n");
    const auto r = m_e.lancer({QStringLiteral("--rapport"), journal, pdf});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.erreurs.contains(message), qPrintable(r.erreurs));
    // Only the existing file has content left; in the other cases no file exists, so lire gives an
    // empty array.
    QCOMPARE(lire(pdf), cas == QLatin1String("existe") ? QByteArray("à garder") : QByteArray());
}

QTEST_GUILESS_MAIN(TestRapport)
#include "tst_rapport.moc"
