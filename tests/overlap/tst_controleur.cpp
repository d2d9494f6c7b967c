// The overlap page's controller on the club test database: the rows of each overlap case,
// the count, the procedure recreated on each entry, its failures, sorting on the server,
// the batches of the lazily fetched dataset, the export, and the server killed between two entries.
#include "common/CasDoublons.h"
#include "common/SessionEssai.h"
#include "common/RecordingOperator.h"
#include "common/ServeurPrive.h"
#include "overlap/ControleurDoublons.h"
#include "overlap/Echeances.h"
#include "overlap/ModeleEcheances.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Holds one session on the test database, a recording operator and a controller built on both;
// members are constructed in declaration order, so the session and operator exist before the
// controller takes them, and the model reference is bound only after the controller.
struct Page
{
    SessionEssai e;
    RecordingOperator op;
    ControleurDoublons controleur{e.session, op};
    // Refers to the controller's own model, so it is valid only as long as this Page lives.
    ModeleEcheances& modele = controleur.idsEcheances();

    // Asks for batch after batch until the model reports nothing more, so that rowCount then
    // counts every row of the dataset; every comparison of counts or of whole row lists relies on
    // it being called first.
    void toutLire()
    {
        while (modele.canFetchMore(QModelIndex()))
            modele.fetchMore(QModelIndex());
    }
    // Reads the edit role, so a cell keeps its type: the id as a 64-bit integer, dates as QDate,
    // and NULL as an invalid QVariant rather than empty text.
    QVariant v(int ligne, int colonne) const { return modele.data(modele.index(ligne, colonne), Qt::EditRole); }
    // Every row as text, in the model's order.
    QStringList lignes()
    {
        // Without reading everything first, only the rows of the first batch would be listed.
        toutLire();
        QStringList r;
        for (int i = 0; i < modele.rowCount(); ++i) {
            QStringList champs;
            for (int c = 0; c < modele.columnCount(); ++c)
                champs << v(i, c).toString();
            // Fields joined with '|' turn each row into one string, so two entries can be compared
            // as plain lists in model order.
            r << champs.join(u'|');
        }
        return r;
    }
};

} // namespace

class TestControleurDoublons : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page> m_page;   // entered once for the data-driven cases
    // Expected rows of each overlap case, built in initTestCase from the cases' start date and
    // turned into data rows by cas_data.
    QList<cas::Attendu> m_attendus;

private Q_SLOTS:
    // QtTest runs this before any _data function, so m_attendus is filled before cas_data builds
    // its table from it.
    void initTestCase()
    {
        m_page = std::make_unique<Page>();
        // The start date is read from the database itself; if the query gives no valid date, the
        // whole test case stops here.
        const QDate debutCas = m_page->e.colonne(QLatin1String(cas::kSqlDebutCas)).value(0).toDate();
        QVERIFY(debutCas.isValid());
        m_attendus = cas::attendus(debutCas);
        m_page->e.executer(cas::sansActivite(debutCas));
        // Before the first entry the label carries no colon and no count.
        QCOMPARE(m_page->controleur.label13(), QStringLiteral("Echéances dont les dates se chevauchent"));
        m_page->controleur.entrer();
        // On failure, the error texts the operator recorded are printed.
        QVERIFY2(m_page->op.messages.isEmpty(), qPrintable(m_page->op.textes("erreur").join(u'\n')));
        QCOMPARE(m_page->e.session.NbErreurs(), 0);
        // Reads every row once; colonnesEtCompte and cas use this shared model without entering
        // again.
        m_page->toutLire();
    }

    void colonnesEtCompte()
    {
        ModeleEcheances& m = m_page->modele;
        QStringList titres;
        for (int c = 0; c < m.columnCount(); ++c)
            titres << m.headerData(c, Qt::Horizontal).toString();
        // The seven titles come in the server's column order.
        QCOMPARE(titres, QStringList({"NUMERO_CLIENT", "NOM_CLIENT", "PRENOM_CLIENT", "ACCES", "FIN_ECHEANCE_PRECEDENTE",
                                      "ECHEANCE_PROCHAINE", "ECHEANCE_DERNIERE"}));
        QVERIFY(m.rowCount() > 10);
        // The label appends a colon and the row count: with 14 rows it reads "...chevauchent :14".
        QCOMPARE(m_page->controleur.label13(), QStringLiteral("Echéances dont les dates se chevauchent :%1").arg(m.rowCount()));
        // Cells are read-only.
        QCOMPARE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
    }

    void cas_data()
    {
        QTest::addColumn<qint64>("client");
        QTest::addColumn<QStringList>("attendu");
        for (const cas::Attendu& a : std::as_const(m_attendus))
            QTest::newRow(a.nom) << a.client << a.lignes;
    }

    // Gathers every row of the case's client as access, previous end, next and last dates,
    // formatted by cas::d, and compares them sorted, so the server's row order does not matter.
    void cas()
    {
        QFETCH(qint64, client);
        QFETCH(QStringList, attendu);
        ModeleEcheances& m = m_page->modele;
        QStringList lignes;
        for (int i = 0; i < m.rowCount(); ++i) {
            const QVariant id = m_page->v(i, 0);
            // The id travels as a 64-bit integer: above 2^53 a double would change it.
            QCOMPARE(id.typeId(), int(QMetaType::LongLong));
            if (id.toLongLong() != client)
                continue;
            // Every row of a test client has a name beginning with "Chevauchement".
            QCOMPARE(m_page->v(i, 1).toString().left(13), QStringLiteral("Chevauchement"));
            QCOMPARE(m_page->v(i, 4).typeId(), int(QMetaType::QDate));
            lignes << QStringList{m_page->v(i, 3).toString(), cas::d(m_page->v(i, 4).toDate()),
                                  cas::d(m_page->v(i, 5).toDate()), cas::d(m_page->v(i, 6).toDate())}
                          .join(u'|');
        }
        lignes.sort();
        QCOMPARE(lignes, attendu);
    }

    // Once ECHE_VENTE is zero on every schedule row the procedure returns nothing: the model keeps
    // its seven columns, has no row, the label shows ":0" and the operator gets no message.
    void sansChevauchement()
    {
        Page p;
        p.e.executer({QStringLiteral("UPDATE ECHEANCIER SET ECHE_VENTE = 0")});
        p.controleur.entrer();
        QCOMPARE(p.modele.rowCount(), 0);
        QCOMPARE(p.modele.columnCount(), 7);
        QCOMPARE(p.controleur.label13(), QStringLiteral("Echéances dont les dates se chevauchent :0"));
        QVERIFY(p.op.messages.isEmpty());
    }

    void chaqueEntreeRecreeLaProcedure()
    {
        Page p;
        p.controleur.entrer();
        const QStringList premiere = p.lignes();
        // Leaving empties the model and ends the transaction; the older procedure is then put in
        // place before the second entry.
        p.controleur.quitter();
        QCOMPARE(p.modele.rowCount(), 0);
        QVERIFY(!p.e.session.transactionActive());
        p.e.executer({cas::procedureAncienne()});
        p.controleur.entrer();
        // Entering again gives the same rows and the same label as the first entry.
        QCOMPARE(p.lignes(), premiere);
        QCOMPARE(p.controleur.label13(), TexteLabel13(premiere.size()));
        // The source stored for ECHEANCES_DOUBLONS must carry the marker checked here once the
        // entry is done.
        QVERIFY(p.e.colonne(QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                                           "WHERE RDB$PROCEDURE_NAME = 'ECHEANCES_DOUBLONS'"))
                    .value(0)
                    .toString()
                    .contains(QLatin1String("/* VERSION 0001 (08/04/2020) */")));
    }

    void creationRefusee_data()
    {
        QTest::addColumn<bool>("ancienne");   // a procedure of that name is already there
        QTest::newRow("no procedure yet") << false;
        QTest::newRow("an older procedure") << true;
    }

    // The definitions from cas::refusDefinitions make creating the procedure fail with
    // "Définitions refusées", which the session records as its first statement error. With an
    // older procedure already there, the page reads from it, shows its single row and no message;
    // without one, the operator gets one error naming the procedure, and the model has no row and
    // no column.
    void creationRefusee()
    {
        QFETCH(bool, ancienne);
        Page p;
        if (ancienne)
            p.e.executer({cas::procedureAncienne()});
        for (const QString& sql : cas::refusDefinitions())
            p.e.executer({sql});
        p.controleur.entrer();
        // The runner's report has the failure; the page went on with what the database holds.
        QCOMPARE(p.e.session.NbErreurs(), 1);
        QVERIFY2(p.e.session.mTemp().value(0).startsWith(QLatin1String("error stmt #1 : \""))
                     && p.e.session.mTemp().value(0).contains(QStringLiteral("Définitions refusées")),
                 qPrintable(p.e.session.mTemp().join(u'\n')));
        if (ancienne) {
            QVERIFY(p.op.messages.isEmpty());
            QCOMPARE(p.lignes().size(), 1);
            // The one row the older procedure returns.
            QCOMPARE(p.v(0, 0).toLongLong(), -7);
            QCOMPARE(p.v(0, 5).toDate(), QDate(2001, 2, 3));
            QVERIFY(!p.v(0, 2).isValid());   // NULL: nothing to show
            QCOMPARE(p.controleur.label13(), QStringLiteral("Echéances dont les dates se chevauchent :1"));
        } else {
            const QStringList erreurs = p.op.textes("erreur");
            QCOMPARE(erreurs.size(), 1);
            QVERIFY2(erreurs.at(0).contains(QLatin1String("ECHEANCES_DOUBLONS")), qPrintable(erreurs.at(0)));
            QCOMPARE(p.modele.rowCount(), 0);
            QCOMPARE(p.modele.columnCount(), 0);
            QCOMPARE(p.controleur.label13(), QStringLiteral("Echéances dont les dates se chevauchent"));
        }
    }

    // With the older procedure built with true and batches of one row, entering opens the dataset
    // on its first row. Reading on adds one more row and then stops on an arithmetic error, which
    // becomes the second error message; after it canFetchMore is false, so the model stops asking
    // for more rows.
    void lectureInterrompue()
    {
        Page p;
        p.e.executer({cas::procedureAncienne(true)});
        for (const QString& sql : cas::refusDefinitions())
            p.e.executer({sql});
        // One row per batch, so the entry itself shows a single row.
        p.modele.setTailleLot(1);
        p.controleur.entrer();
        // The dataset opened; the count ran into the failure and left the label alone.
        QCOMPARE(p.modele.rowCount(), 1);
        QCOMPARE(p.op.textes("erreur").size(), 1);
        QCOMPARE(p.controleur.label13(), QStringLiteral("Echéances dont les dates se chevauchent"));
        p.toutLire();
        // Lets queued events be handled before the model is checked.
        QCoreApplication::processEvents();
        QCOMPARE(p.modele.rowCount(), 2);
        QVERIFY(!p.modele.canFetchMore(QModelIndex()));
        const QStringList erreurs = p.op.textes("erreur");
        QCOMPARE(erreurs.size(), 2);
        QVERIFY2(erreurs.at(1).contains(QLatin1String("divide by zero"), Qt::CaseInsensitive)
                     || erreurs.at(1).contains(QLatin1String("Arithmetic"), Qt::CaseInsensitive),
                 qPrintable(erreurs.at(1)));
    }

    // The server dies while the page is left: the next entry shows the read error, the one after
    // it tries a new attachment (refused while the server is down), and once the server is back
    // the page reads again without the program being restarted.
    void serveurTueEntreDeuxEntrees()
    {
        // A private server in a temporary folder, on port 3063.
        QTemporaryDir dossier;
        ServeurPrive serveur(dossier.filePath(QStringLiteral("serveur")), 3063);
        QVERIFY(serveur.demarrer());
        Page p;
        // The session connects through that server rather than the default one, so killing it cuts
        // the page off.
        p.e.parServeur(QStringLiteral("127.0.0.1"), serveur.port());
        p.controleur.entrer();
        const QStringList lignes = p.lignes();
        QVERIFY(!lignes.isEmpty());
        QVERIFY(p.op.messages.isEmpty());
        p.controleur.quitter();

        // The first entry after the kill shows a read error and no row.
        QVERIFY(serveur.tuer());
        p.controleur.entrer();
        QVERIFY(!p.op.textes("erreur").isEmpty());
        QCOMPARE(p.modele.rowCount(), 0);
        p.controleur.quitter();

        // Cleared so that only the next entry's messages are counted.
        p.op.messages.clear();
        p.controleur.entrer();
        // That entry gives exactly one message: of kind messageErreur, with the connection text.
        QCOMPARE(p.op.messages.size(), 1);
        QCOMPARE(p.op.messages.at(0).genre, QStringLiteral("messageErreur"));
        QVERIFY(p.op.messages.at(0).texte.startsWith(QStringLiteral("Impossible de se connecter au serveur de données.")));
        p.controleur.quitter();

        // Once restarted, the same rows and the same label come back without building a new Page.
        QVERIFY(serveur.demarrer());
        p.op.messages.clear();
        p.controleur.entrer();
        QVERIFY2(p.op.messages.isEmpty(), qPrintable(p.op.messages.value(0).texte));
        QCOMPARE(p.lignes(), lignes);
        QCOMPARE(p.controleur.label13(), TexteLabel13(lignes.size()));
        p.controleur.quitter();
    }

    // trier(4) sorts on the fifth column, ascending; a second call on the same column turns it to
    // descending; entering again resets colonneTri to -1 and brings back the server's order.
    void tri()
    {
        Page p;
        p.controleur.entrer();
        const QStringList serveur = p.lignes();
        p.controleur.trier(4);
        // Reads every batch before checking the whole column.
        p.toutLire();
        QCOMPARE(p.controleur.ordreTri(), Qt::AscendingOrder);
        QList<QDate> dates;
        for (int i = 0; i < p.modele.rowCount(); ++i)
            dates << p.v(i, 4).toDate();
        // Sorting neither adds nor drops rows.
        QVERIFY(std::is_sorted(dates.begin(), dates.end()));
        QCOMPARE(dates.size(), serveur.size());
        p.controleur.trier(4);
        QCOMPARE(p.controleur.ordreTri(), Qt::DescendingOrder);
        // Sorted descending, the first row carries the latest date seen in the ascending read.
        QCOMPARE(p.v(0, 4).toDate(), dates.last());
        // Entering again reads in the server's order.
        p.controleur.entrer();
        QCOMPARE(p.controleur.colonneTri(), -1);
        QCOMPARE(p.lignes(), serveur);
    }

    // Batches of three with QAbstractItemModelTester watching every change the model signals,
    // through entering, fetching, sorting and leaving.
    void lotsSousLeTesteur()
    {
        Page p;
        p.controleur.entrer();
        const QStringList tout = p.lignes();
        p.modele.setTailleLot(3);
        QAbstractItemModelTester testeur(&p.modele, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy insertions(&p.modele, &QAbstractItemModel::rowsInserted);
        p.controleur.entrer();
        // Entering shows only the first batch.
        QCOMPARE(p.modele.rowCount(), 3);
        while (p.modele.canFetchMore(QModelIndex())) {
            const int avant = p.modele.rowCount();
            p.modele.fetchMore(QModelIndex());
            // Each fetchMore adds at most one batch of rows.
            QVERIFY(p.modele.rowCount() - avant <= 3);
        }
        // With 14 rows, the batches after the first give 3, 3, 3 and 2 rows, so four insertions,
        // at least the 14/3 - 1 = 3 required.
        QVERIFY(insertions.size() >= tout.size() / 3 - 1);
        QCOMPARE(p.lignes(), tout);
        p.controleur.trier(2);
        // Sorting starts again from the first batch.
        QCOMPARE(p.modele.rowCount(), 3);
        p.controleur.quitter();
        // Leaving leaves the model with neither rows nor columns.
        QCOMPARE(p.modele.rowCount(), 0);
        QCOMPARE(p.modele.columnCount(), 0);
    }

    // With batches of two, sorted descending on the id, the export writes every row in the grid's
    // order while the grid itself still holds its first two rows; a path below a file and a path
    // that is a folder both fail with an error message.
    void exporter()
    {
        Page p;
        p.modele.setTailleLot(2);
        p.controleur.entrer();
        p.controleur.trier(0);
        p.controleur.trier(0);   // descending
        // The total is read back from the label after its colon: ":14" gives 14.
        const int total = p.controleur.label13().section(u':', 1).toInt();
        const QString chemin = p.e.dossier.filePath(QStringLiteral("doublons.csv"));
        QVERIFY(p.controleur.exporter(chemin));
        QCOMPARE(p.op.textes("information"), QStringList{QStringLiteral("%1 échéance(s) exportée(s) dans %2.").arg(total).arg(chemin)});
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lignes = f.readAll().split('\n');
        QCOMPARE(lignes.size(), total + 2);   // header, rows, the empty text after the last CR LF
        // Fields are separated by ';' and lines end with CR LF, so splitting on '\n' leaves the
        // '\r' on each line.
        QCOMPARE(lignes.at(0), QByteArray("NUMERO_CLIENT;NOM_CLIENT;PRENOM_CLIENT;ACCES;FIN_ECHEANCE_PRECEDENTE;"
                                          "ECHEANCE_PROCHAINE;ECHEANCE_DERNIERE\r"));
        // The grid's order, from a cursor of its own: the grid's cursor still reads on.
        QVERIFY(lignes.at(1).startsWith(QByteArray::number(cas::kPremierClient + 12) + ';'));
        // The export did not move the grid's reading: it still has two rows, and reading on
        // reaches the total.
        QCOMPARE(p.modele.rowCount(), 2);
        p.toutLire();
        QCOMPARE(p.modele.rowCount(), total);

        // No file can be made below a path that is already a file; the error names the path and
        // the existing export is kept.
        const QString impossible = p.e.dossier.filePath(QStringLiteral("doublons.csv/sous.csv"));
        QVERIFY(!p.controleur.exporter(impossible));
        QCOMPARE(p.op.textes("erreur").size(), 1);
        QVERIFY(p.op.textes("erreur").at(0).contains(impossible));
        QVERIFY(f.exists());
        // As with --doublons: what is not a regular file is never replaced.
        QVERIFY(!p.controleur.exporter(p.e.dossier.path()));
        // The second error says the target is a folder, and the folder is still there.
        QVERIFY(p.op.textes("erreur").at(1).contains(QStringLiteral("c'est un dossier")));
        QVERIFY(QFileInfo(p.e.dossier.path()).isDir());
    }
};

QTEST_GUILESS_MAIN(TestControleurDoublons)
#include "tst_controleur.moc"
