// The pages saved as a job and opened again, on the club test database: the keys written, and
// the pages that "--batch" (fresh pages) and "Ouvrir un lot" (pages in use) get back.
#include "common/SessionEssai.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "batch/EcritureLot.h"
#include "common/RecordingOperator.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <functional>

namespace {

// Holds the two controllers on one session. The recorder is declared first so that it is built
// before the controllers that are given it, and the options before the selection that takes them;
// reordering these members would hand over objects not yet constructed.
struct Pages
{
    // Every instance starts from the start state, the one that "--batch" applies a job to.
    Pages(Session& s) : options(s, op), selection(s, options, op) { selection.etatDemarrage(); }
    RecordingOperator op;
    ControleurOptions options;
    ControleurSelection selection;
};
using Preparation = std::function<void(Pages&, const QString& dossier)>;

// Everything the run reads from the pages.
QStringList etat(const Pages& p)
{
    // Everything is flattened into strings so that a failed QCOMPARE shows which value differs.
    const ValeursOptions v = p.options.valeurs();
    QStringList e{QString::number(p.selection.source()), p.selection.nomFichier(),
                  QString::number(p.selection.multiCentre()), p.selection.lblCompteTemp(),
                  QString::number(v.cochees), v.Memo1, v.mmoSolde, QString::number(v.rgChoix2),
                  QString::number(v.typeMessage), v.edtMontant3.texte(), v.edtMontant4.texte(), v.edtValeur1.texte()};
    // Walks the member pointers that ChampsDate lists, so a date added there is compared with no
    // change here.
    for (const ChampDate& c : ChampsDate())
        e << (v.*c.membre).toString(Qt::ISODate);
    // An absent choice is shown as "-", so a missing choice never compares equal to a real id.
    for (const auto& id : {v.cbModes, v.cbModes2, v.cbModes4, v.cbArticle ? std::optional(v.cbArticle->Id) : std::nullopt,
                           v.cbArticle2 ? std::optional(v.cbArticle2->Id) : std::nullopt})
        e << (id ? QString::number(*id) : QStringLiteral("-"));
    return e;
}

} // namespace

// Lets a std::function be stored as a QTest column through QVariant.
Q_DECLARE_METATYPE(Preparation)

class TestEcritureLot : public QObject
{
    Q_OBJECT
    QSet<QString> m_ecrites;

private Q_SLOTS:
    void cleanupTestCase() { fb::Client::arreter(); }
    void allerRetour_data();
    void allerRetour();
    // Runs after allerRetour, since QTest calls the slots in the order they are declared, and
    // reads the keys that every row recorded.
    void toutesLesCles();
};

void TestEcritureLot::allerRetour_data()
{
    QTest::addColumn<Preparation>("preparation");
    QTest::addColumn<QStringList>("cles");     // exactly the keys written, in this order
    QTest::addColumn<QStringList>("lignes");   // some of them, whole
    const QDate jour = QDate::currentDate();
    // The first day of the month two months ahead: for 2026-03-14 this is 2026-03-01, then
    // 2026-05-01. It is always in the future, whatever today's day is.
    const QDate dans = QDate(jour.year(), jour.month(), 1).addMonths(2);

    QTest::newRow("CSV below the job, texts, cancellation, balance")
        << Preparation([dans](Pages& p, const QString& d) {
               // Opening the file write-only creates it empty inside the job's folder, so its name
               // is written relative to the job ("clients.csv").
               QFile csv(d + "/clients.csv");
               QVERIFY(csv.open(QIODevice::WriteOnly));
               p.selection.setMultiCentre(true);
               p.selection.setNomFichier(csv.fileName());
               p.selection.appliquerSource(ControleurSelection::FichierCsv);
               p.options.setCoche(CaseOption::cbMsg, true);
               // A real line break and literal backslashes: the expected line escapes the break as
               // \n and doubles each backslash, so "\n" in the path stays text.
               p.options.setTexte("Memo1", "Ligne 1\nC:\\dossier\\n");
               p.options.setCoche(CaseOption::cbAnnulation, true);
               p.options.setChoix("cbModes2", p.options.elements("cbModes2").size() - 1);
               p.options.setDate("edtDateAnnul", dans);
               p.options.setCoche(CaseOption::cbSolde, true);
               p.options.setChoix("cbArticle2", 0);
               p.options.setTexte("mmoSolde", "Solde %SOLDE");
               p.options.setTypeMessage(2);
           })
        << QStringList{"rgSource", "JvFilenameEdit1", "cbxMultiCentre", "cbMsg", "cbAnnulation", "cbSolde", "Memo1",
                       "mmoSolde", "edtDateAnnul", "cbModes2", "cbArticle2", "MessageType"}
        << QStringList{"rgSource=0", "JvFilenameEdit1=clients.csv", "Memo1=Ligne 1\\nC:\\\\dossier\\\\n",
                       "edtDateAnnul=" + dans.toString(Qt::ISODate), "MessageType=2"};
    QTest::newRow("active clients, postponement, new entry on today")
        << Preparation([dans, jour](Pages& p, const QString&) {
               p.options.setCoche(CaseOption::cbIncPrel, true);
               p.options.setDate("edtDateInc", dans);
               p.options.setDate("edtDate2Inc", dans.addDays(9));
               p.options.setCoche(CaseOption::cbCreate, true);
               p.options.setChoix("cbArticle", 1);
               p.options.setDate("edtDateEch", jour);   // the start value, which cbCreate replaces
           })
        << QStringList{"rgSource", "cbIncPrel", "cbCreate", "edtDateInc", "edtDate2Inc", "edtDateEch", "cbModes", "cbArticle"}
        << QStringList{"rgSource=2", "edtDateEch=" + jour.toString(Qt::ISODate)};
    QTest::newRow("work table, amounts, CSV outside the job's folder")
        << Preparation([](Pages& p, const QString& d) {
               p.selection.setNomFichier(QFileInfo(d).path() + "/ailleurs.csv");
               p.selection.appliquerSource(ControleurSelection::TableTemporaire);
               p.options.setCoche(CaseOption::cbModifMontant2, true);
               p.options.setDate("edtDateEch1", QDate(2030, 1, 1));
               p.options.setDate("edtDateEch2", QDate(2030, 1, 31));
               // An amount is a mantissa and a power of ten: {50, -2} is 0.50, and {12345678901,
               // -2} is 123456789.01, beyond 32 bits.
               p.options.setMontant("edtMontant3", {50, -2});
               p.options.setMontant("edtMontant4", {12345678901, -2});
               p.options.setRgChoix2(1);
               p.options.setMontant("edtValeur1", {10000, -2});   // the start value, which rgChoix2 replaces
           })
        << QStringList{"rgSource", "JvFilenameEdit1", "cbModifMontant2", "edtDateEch1", "edtDateEch2", "edtMontant3",
                       "edtMontant4", "edtValeur1", "rgChoix2", "cbModes4"}
        << QStringList{"rgSource=1", "edtMontant3=0.50", "edtMontant4=123456789.01", "edtValeur1=100.00", "rgChoix2=1"};
    // A single box ticked: the keys show that only what this option needs is written.
    QTest::newRow("the other amount box")
        << Preparation([](Pages& p, const QString&) { p.options.setCoche(CaseOption::cbModifMontant, true); })
        << QStringList{"rgSource", "cbModifMontant", "cbModes4"} << QStringList{"cbModifMontant=1"};
}

void TestEcritureLot::allerRetour()
{
    QFETCH(Preparation, preparation);
    QFETCH(QStringList, cles);
    QFETCH(QStringList, lignes);
    SessionEssai e;
    Pages pages(e.session);
    const QString dossier = e.dossier.filePath("lots");
    QVERIFY(QDir().mkpath(dossier));
    preparation(pages, dossier);
    const QStringList attendu = etat(pages);
    const QString job = dossier + "/job.ini";
    // Fixed centre and time, so the header line can be compared exactly.
    ecriture_lot::enregistrerLot(pages.selection, pages.options, job, 1001, QDateTime(QDate(2026, 3, 14), QTime(15, 9)));

    QFile f(job);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList texte = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(texte.value(0), QStringLiteral("; Lot enregistré le 2026-03-14 15:09, centre 1001"));
    QStringList ecrites;
    // Header and section lines have no '=' and are skipped; a key is the text before the first
    // '='.
    for (const QString& l : texte)
        if (l.contains('='))
            ecrites << l.section('=', 0, 0);
    // Order matters: the keys must match exactly, in sequence.
    QCOMPARE(ecrites, cles);
    for (const QString& l : lignes)
        QVERIFY2(texte.contains(l), qPrintable(l));
    // Collected across rows for toutesLesCles.
    for (const QString& c : cles)
        m_ecrites.insert(c);

    // As "--batch" applies it, to pages just started.
    Pages neuves(e.session);
    FichierLot::lire(job).appliquer(neuves.selection, neuves.options);
    QCOMPARE(etat(neuves), attendu);
    // Opened into pages in use, whatever they hold.
    pages.options.setCoche(CaseOption::cbMsg, !pages.options.coche(CaseOption::cbMsg));
    pages.options.setTexte("mmoSolde", "autre");
    pages.selection.setMultiCentre(!pages.selection.multiCentre());
    ecriture_lot::ouvrirLot(pages.selection, pages.options, job);
    QCOMPARE(etat(pages), attendu);
    // Neither path may have reported an error through its recorder.
    QVERIFY(pages.op.textes("erreur").isEmpty() && neuves.op.textes("erreur").isEmpty());
}

void TestEcritureLot::toutesLesCles()
{
    QSet<QString> format;
    for (const FichierLot::Cle& c : FichierLot::cles())
        format.insert(c.nom);
    // Every key of the format must be written by at least one row, so a new key with no row here
    // fails.
    QCOMPARE(m_ecrites, format);
}

QTEST_GUILESS_MAIN(TestEcritureLot)
#include "tst_ecriturelot.moc"
