// The preview of a simulation's row changes: written by "--batch --simuler --apercu" on one
// copy of a database, it names exactly what the real run of the same job changes on another
// copy; and its window, offscreen.
#include "common/LotEssai.h"
#include "apercu/ModeleApercu.h"
#include "batch/FichierLot.h"
#include "apercu/widgets/FenetreApercu.h"
#include "common/ProgrammeEssai.h"
#include "systeme/FichierSortie.h"
#include "kit/widgets/DBGridColor.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using Changements = QMap<QString, QString>;   // "table;cle;colonne" to "avant;apres"

// Every row of every table the capture reads, as texts by table, key and column.
QMap<QString, QString> lireBase(Lot& l)
{
    // Maps "table;cle;colonne" to the cell's text. Only non-null cells get an entry, so through
    // QMap::value a null cell and a missing row both read as the empty string.
    QMap<QString, QString> cellules;
    fb::Database& base = l.essai.session.dbZelto();
    // Every table is read inside this one transaction, which is committed once all rows are in.
    fb::Transaction tr(base);
    tr.start();
    StructuresTables structures(base, tr);
    // The catalogue query keeps user relations only: a system flag of 0 drops the system tables,
    // and a null view BLR drops the views.
    for (const QVariant& t : l.essai.colonne(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                                           "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"))) {
        const StructureTable& s = structures.structure(t.toString());
        // Tables for which TableHorsJournal holds are left out of the snapshot, so neither side of
        // the comparison counts them.
        if (TableHorsJournal(s.nom))
            continue;
        fb::Query q(base, tr);
        // RDB$DB_KEY comes first, so structure column i is query field i + 1, and field 0 holds
        // the row's key bytes.
        q.setSql(QStringLiteral("SELECT RDB$DB_KEY, %1 FROM %2").arg(s.colonnes.join(u','), IdentifiantSql(s.nom)));
        for (q.execute(); !q.eof(); q.next()) {
            // The row is built as a LigneChangee only to reuse texteCle() and
            // ApercuChangements::texteValeur. Keys and values then come out in the same text form
            // as the CSV fields they are compared with.
            LigneChangee r{LigneChangee::Nature::Ajout, &s, {}, {}, q.asExactBytes(0)};
            for (int i = 0; i < s.colonnes.size(); ++i)
                r.apres << Cellule::lire(q, i + 1);
            // A null cell gets no entry. If a column goes from null to 12, the "avant" map has no
            // key for it and the diff records ";12".
            for (int i = 0; i < s.colonnes.size(); ++i)
                if (!r.apres.at(i).nul)
                    cellules.insert(s.nom + u';' + r.texteCle() + u';' + s.colonnes.at(i),
                                    ApercuChangements::texteValeur(r.apres.at(i)));
        }
    }
    tr.commit();
    return cellules;
}

// The run's own time stamps differ from one run to the other.
QString masquer(QString v)
{
    static const QRegularExpression horodatage(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    // Only a full "YYYY-MM-DD hh:mm:ss" stamp that begins with today's ISO date becomes
    // "(maintenant)". Dates the job writes for other days stay as they are and must match exactly.
    return horodatage.match(v).hasMatch() && v.startsWith(QDate::currentDate().toString(Qt::ISODate)) ? QStringLiteral("(maintenant)") : v;
}

// The CSV's records; a quoted field may hold line breaks.
QList<QStringList> lireCsv(const QString& chemin)
{
    QFile f(chemin);
    // An unreadable file yields no records, which the caller's check for a non-empty list reports.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString t = QString::fromUtf8(f.readAll());
    QList<QStringList> lignes;
    qsizetype debut = 0;
    bool cite = false;
    // The loop stops one character short of the end, so t.at(i + 1) stays in range. A record is
    // taken only when it ends with CR LF, so text after the last CR LF is not returned.
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        // Each double quote flips the quoted state. An escaped "" flips it twice and leaves it
        // unchanged.
        if (t.at(i) == u'"')
            cite = !cite;
        else if (!cite && t.at(i) == u'\r' && t.at(i + 1) == u'\n') {
            // Splitting the record into fields is left to texte::champsCsv.
            lignes << texte::champsCsv(t.mid(debut, i - debut));
            // The next record starts past both the CR and the LF.
            debut = i + 2;
        }
    }
    return lignes;
}

// The job as INI text, with five %N markers that ecrireLot fills in. "%SOLDE" is not a %N marker,
// so QString::arg leaves it as written.
const char* const kLot = "[Selection]\nrgSource=0\nJvFilenameEdit1=%1\n[Options]\n"
                         "cbModifMontant=1\ncbModes4=4\nrgChoix2=1\nedtValeur1=-5\n"
                         "cbIncPrel=1\nedtDateInc=%2\nedtDate2Inc=%3\n"
                         "cbMsg=1\nMemo1=Prélèvement « reporté »; voir l'accueil\n"
                         "cbCreate=1\ncbArticle=209\ncbModes=4\nedtDateEch=%4\n"
                         "cbAnnulation=1\ncbModes2=4\nedtDateAnnul=%5\n"
                         "cbSolde=1\ncbArticle2=205\nmmoSolde=Solde de %SOLDE € remis à zéro\nMessageType=2\n";

// The job of every operation on `clients`, in l's folder.
QString ecrireLot(Lot& l, const QList<qint64>& clients)
{
    // Called before the job text is built, because the job's source file name is then taken from
    // l.selection.nomFichier().
    l.sourceCsv(clients);
    // For a month whose first day is m0, the four dates are the 1st, the month's last day, the 5th
    // of the next month and the 5th of the previous month.
    const QDate m0 = premierDuMois();
    const QString chemin = l.essai.dossier.filePath(QStringLiteral("lot.ini"));
    ProgrammeEssai::ecrire(chemin, QString::fromUtf8(kLot)
                                       .arg(l.selection.nomFichier(), m0.toString(Qt::ISODate),
                                            m0.addMonths(1).addDays(-1).toString(Qt::ISODate),
                                            m0.addMonths(1).addDays(4).toString(Qt::ISODate),
                                            m0.addMonths(-1).addDays(4).toString(Qt::ISODate))
                                       .toUtf8());
    // The same file is also applied to l's own selection and options, so an in-process run through
    // l.traitement uses exactly the job the launched program reads.
    FichierLot::lire(chemin).appliquer(l.selection, l.options);
    // Questions asked during an in-process run are answered yes, as "--yes" does for the launched
    // program.
    l.op.reponseQuestion = true;
    return chemin;
}

// Returns the ids of the clients matching condition, which is appended as raw SQL after WHERE.
QList<qint64> clients(Lot& l, const QString& condition)
{
    QList<qint64> r;
    for (const QVariant& v : l.essai.colonne(QStringLiteral("SELECT CLI_ID FROM CLIENTS WHERE ") + condition))
        r << v.toLongLong();
    return r;
}

} // namespace

// Checks the preview CSV against the real changes made by the same job, then drives the preview
// window offscreen.
class TestApercu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { fb::Client::arreter(); }

    void commeLeRunReel_data()
    {
        QTest::addColumn<QString>("clients");
        // Each row gives the WHERE condition that picks the job's clients. The second row mixes
        // the first 40 ids with CLI_ID 900001.
        QTest::newRow("every client") << QStringLiteral("1 = 1");
        QTest::newRow("the first 40 and a fabricated one") << QStringLiteral("CLI_ID <= 40 OR CLI_ID = 900001");
    }

    // The same job: simulated by the program with --apercu on one copy, run for real on the other.
    void commeLeRunReel()
    {
        QFETCH(QString, clients);
        // Two Lot objects, each on its own copy of the database. Both run clientFabrique() first,
        // so they start from the same rows.
        Lot simule;
        Lot reel;
        simule.essai.executer(clientFabrique());
        reel.essai.executer(clientFabrique());
        // Each Lot writes its own job file, since the job names a source file inside that Lot's
        // folder.
        const QString lot = ecrireLot(simule, ::clients(simule, clients));
        ecrireLot(reel, ::clients(reel, clients));
        // The test's own connection to the simulated copy is closed, leaving that file to the
        // launched program alone.
        simule.essai.session.dbZelto().close();

        ProgrammeEssai programme;
        programme.configurer(simule.essai.chemin);
        const QString csv = programme.d(QStringLiteral("apercu.csv"));
        const ProgrammeEssai::Resultat p =
            programme.lancer({QStringLiteral("--batch"), lot, QStringLiteral("--yes"), QStringLiteral("--simuler"),
                              QStringLiteral("--apercu"), csv});
        // Exit codes 0 and 3 are both accepted. On failure, the program's output and errors are
        // printed.
        QVERIFY2(p.code == 0 || p.code == 3, qPrintable(p.sortie + p.erreurs));
        QVERIFY2(p.sortie.contains(QStringLiteral("Aperçu des changements : ")), qPrintable(p.sortie));

        // Snapshot of the real copy before the in-process run, whose undo journal goes to
        // "annulation".
        const QMap<QString, QString> avant = lireBase(reel);
        reel.traitement.setDossierJournal(reel.essai.dossier.filePath(QStringLiteral("annulation")));
        QCOMPARE(reel.traitement.btnTraiterClick().issue, Traitement::Issue::Termine);
        const QMap<QString, QString> apres = lireBase(reel);
        Changements attendus;
        // The union of both key sets catches cells that exist only before the run as well as those
        // that exist only after it.
        QSet<QString> cellules(avant.keyBegin(), avant.keyEnd());
        cellules.unite(QSet<QString>(apres.keyBegin(), apres.keyEnd()));
        // A missing side reads as empty: a row created with a column set to 12 gives ";12".
        for (const QString& c : cellules)
            if (avant.value(c) != apres.value(c))
                attendus.insert(c, masquer(avant.value(c)) + u';' + masquer(apres.value(c)));

        // Operation after operation, a cell goes from its first "avant" to its last "apres".
        const QList<QStringList> lignes = lireCsv(csv);
        QVERIFY(!lignes.isEmpty());
        // The first record holds the column titles, and the loop below starts at the second.
        QCOMPARE(lignes.first(), ApercuChangements::titres());
        QMap<QString, QStringList> vus;
        QStringList operations;
        for (const QStringList& l : lignes.mid(1)) {
            QCOMPARE(l.size(), int(ApercuChangements::NombreChamps));
            // Fields 1, 2 and 6 form the key in the Changements layout, and fields 7 and 8 hold
            // the before and after texts.
            const QString cle = l.at(1) + u';' + l.at(2) + u';' + l.at(6);
            // The first record for a cell sets its before text. Every record for that cell, the
            // first included, overwrites its after text. So a cell going from 10 to 5 in one
            // operation and then from 5 to 0 in another ends as {10, 0}.
            if (!vus.contains(cle))
                vus[cle] = QStringList{l.at(7), l.at(8)};
            vus[cle][1] = l.at(8);
            // Field 0 names the operation. It is appended only when it differs from the last one
            // appended, so an operation interrupted by another shows up twice in the list.
            if (operations.value(operations.size() - 1) != l.at(0))
                operations << l.at(0);
            QVERIFY2(l.at(1) != QLatin1String("ECHEANCIER") || (!l.at(3).isEmpty() && !l.at(4).isEmpty()), qPrintable(l.join(u';')));
        }
        Changements preview;
        // Cells whose first before text equals their last after text are dropped, since the real
        // run's two snapshots cannot see such round trips.
        for (auto it = vus.cbegin(); it != vus.cend(); ++it)
            if (it->at(0) != it->at(1))
                preview.insert(it.key(), masquer(it->at(0)) + u';' + masquer(it->at(1)));
        // More than 100 changed cells are required, so an empty preview compared with an empty
        // diff cannot pass.
        QVERIFY(attendus.size() > 100);
        QCOMPARE(preview, attendus);
        // No duplicate in the list means each operation's records form one block.
        QCOMPARE(operations.size(), QSet<QString>(operations.cbegin(), operations.cend()).size());   // run order
        QVERIFY(operations.size() >= 4);
    }

    // The window's grid: lazy, sorted by a title click, exported; offered by the summary box.
    void fenetre()
    {
        Lot l;
        ecrireLot(l, clients(l, QStringLiteral("1 = 1")));
        // The preview is requested before simuler(), so the result carries it.
        l.traitement.setApercuSimulation(true);
        const Traitement::Resultat s = l.traitement.simuler();
        QCOMPARE(s.issue, Traitement::Issue::Termine);
        // The preview must hold more than four batches of ModeleApercu::kParLot rows, so lazy
        // loading cannot have loaded everything at once.
        QVERIFY(s.apercu && s.apercu->nombreLignes() > 4 * ModeleApercu::kParLot);
        QCOMPARE(l.traitement.dernierApercu(), s.apercu);

        QMessageBox boite;
        boite.setStandardButtons(QMessageBox::Ok);
        RecordingOperator op;
        // ProposerApercu adds the preview button to the summary box. Any message it raises goes to
        // op.
        ProposerApercu(boite, s.apercu, op);
        // Esc still closes the summary, as "OK" does.
        QCOMPARE(boite.escapeButton(), boite.button(QMessageBox::Ok));
        auto* voir = boite.findChild<QPushButton*>(QStringLiteral("btnVoirChangements"));
        QVERIFY(voir);
        voir->click();
        FenetreApercu* f = nullptr;
        // The window opens as a top-level widget. The first FenetreApercu among the top-level
        // widgets is kept.
        for (QWidget* w : QApplication::topLevelWidgets())
            f = f ? f : qobject_cast<FenetreApercu*>(w);
        QVERIFY(f && f->isVisible());
        // For the rest of this test, the tester checks the model at each change and fails the test
        // through QtTest.
        QAbstractItemModelTester testeur(f->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // On opening, at least one batch has been loaded, but not every row.
        QVERIFY(f->modele()->rowCount() >= ModeleApercu::kParLot && f->modele()->rowCount() < s.apercu->nombreLignes());
        QVERIFY(f->comptes()->text().contains(QStringLiteral("ECHEANCIER : ")));

        QHeaderView* titres = f->grille()->horizontalHeader();
        // Wide or narrow, the columns leave no room empty, none is below its whole title, and
        // every text is painted inside its cell (cut with "…" where it must be).
        for (const int largeur : {900, 560}) {
            // QTRY waits until the header has stretched, after the resize has been processed.
            f->resize(largeur, 520);
            QTRY_VERIFY(titres->length() >= f->grille()->viewport()->width());
            for (int c = 0; c < titres->count(); ++c) {
                QVERIFY(titres->sectionSize(c) >= titres->sectionSizeHint(c));
                for (int r = 0; r < 40; ++r) {
                    const QModelIndex i = f->modele()->index(r, c);
                    const QRect cellule = f->grille()->visualRect(i);
                    const QFontMetrics m(f->grille()->font());
                    const int x = f->grille()->positionTexte(i).x();
                    // The text the grid paints, elided to the cell width, is checked on the first
                    // 40 rows.
                    const QString texte = f->grille()->texteAffiche(TDBGridColor::texteEdition(i), m, cellule.width());
                    // The right bound adds 1 because QRect::right() is left + width - 1.
                    QVERIFY2(x >= cellule.left() && x + m.horizontalAdvance(texte) <= cellule.right() + 1,
                             qPrintable(QStringLiteral("%1 in %2 px").arg(texte).arg(cellule.width())));
                }
            }
        }
        // The sort is worked out away from the window's thread: the rows change once it is ready.
        QSignalSpy trie(f->modele(), &ModeleApercu::triTermine);
        // The click lands 5 pixels into the Table column's title, halfway down the header.
        QTest::mouseClick(titres->viewport(), Qt::LeftButton, {},
                          QPoint(titres->sectionViewportPosition(ApercuChangements::Table) + 5, titres->height() / 2));
        // Just after the click, no signal has come yet and a sort is in progress, so the sort
        // finishes after the click returns.
        QVERIFY(trie.isEmpty() && f->modele()->triEnCours());
        QTRY_COMPARE(trie.count(), 1);
        QStringList tables;
        for (int r = 0; r < f->modele()->rowCount(); ++r)
            tables << f->modele()->index(r, ApercuChangements::Table).data().toString();
        // Either direction is accepted. Only the order of the loaded Table texts is checked.
        QVERIFY(std::is_sorted(tables.cbegin(), tables.cend()) || std::is_sorted(tables.crbegin(), tables.crend()));
        // From the keyboard: Ctrl+T on a cell sorts on its column, as a click on its title.
        f->grille()->setCurrentIndex(f->modele()->index(0, ApercuChangements::Client));
        QTest::keyClick(f->grille(), Qt::Key_T, Qt::ControlModifier);
        QTRY_COMPARE(trie.count(), 2);
        QCOMPARE(titres->sortIndicatorSection(), int(ApercuChangements::Client));

        // The file chooser is replaced, so no dialog opens. The export must hold every row plus
        // one title record, not only the loaded rows.
        f->choisirFichier = [&] { return l.essai.dossier.filePath(QStringLiteral("export.csv")); };
        f->exporter();
        QCOMPARE(lireCsv(l.essai.dossier.filePath(QStringLiteral("export.csv"))).size(), s.apercu->nombreLignes() + 1);
        // A folder path makes exporter() report through op's "erreur" texts.
        f->choisirFichier = [&] { return l.essai.dossier.path(); };
        f->exporter();
        QVERIFY2(op.textes(QStringLiteral("erreur")).value(0).contains(QStringLiteral("c'est un dossier")),
                 qPrintable(op.textes(QStringLiteral("erreur")).join(u'\n')));
        // QPointer turns null if Esc deletes the window, so the wait below accepts a deleted
        // window as well as a hidden one.
        const QPointer<FenetreApercu> garde(f);
        f->activateWindow();
        QTest::keyClick(f->grille(), Qt::Key_Escape);
        QTRY_VERIFY(!garde || !garde->isVisible());
    }
};

QTEST_MAIN(TestApercu)
#include "tst_apercu.moc"
