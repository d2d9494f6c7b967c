// "--historique" over a journal folder that holds two real runs (one of them undone) and copies
// of a journal damaged or edited each in one way: every journal gets its state, the runs come
// newest first, two of the same second by their names' rank, and a damaged one is named on
// standard error.
#include "common/BaseTemporaire.h"
#include "common/ProgrammeEssai.h"
#include "systeme/Texte.h"

#include <QDir>
#include <QRegularExpression>

namespace {

QString journalDe(const ProgrammeEssai::Resultat& r)
{
    const QRegularExpression l(QStringLiteral("^Journal d'annulation : (.+)$"), QRegularExpression::MultilineOption);
    return l.match(r.sortieLf()).captured(1);
}

QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The journal's text changed as `cas` says.
QByteArray variante(QByteArray t, const QString& cas)
{
    const qsizetype premiere = t.indexOf("\nDELETE ") + 1;
    const qsizetype finPremiere = t.indexOf('\n', premiere);
    if (cas == QLatin1String("liste"))
        return t.replace("-- Opérations : mSQL2", "-- Opérations : mSQL1, mSQL2");
    if (cas == QLatin1String("nonvalidee"))
        return t.replace("-- Validée", "-- Non validée");
    if (cas == QLatin1String("entete"))
        return t.left(t.indexOf("-- Opération mSQL2"));
    if (cas == QLatin1String("base"))
        return t.replace("-- Base créée le : ", "-- Base créée le : 1999-01-01 ");
    if (cas == QLatin1String("ligne"))
        return t.left(premiere + 20);
    if (cas == QLatin1String("bloc"))
        return t.left(finPremiere + 1);
    if (cas == QLatin1String("doublee"))
        return t.insert(premiere, t.mid(premiere, finPremiere + 1 - premiere));
    if (cas == QLatin1String("marque"))
        return t.replace("-- Validée\n", "");
    if (cas == QLatin1String("texte"))
        return "-- des notes\nUPDATE ECHEANCIER SET ECHE_MONTANT = 0;\n";
    return t;
}

} // namespace

class TestCommandeHistorique : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void etats_data();
    void etats();
    void ordre();

private:
    QString dossierJournaux() const { return m_e.d(QStringLiteral("home/.local/share/module-special/journaux")); }
    QStringList lignes;    // --historique's output, header first
    QString erreurs;
    QString messages, reports, echeances;   // the real runs' journals, the last two undone
    ProgrammeEssai m_e;
    BaseTemporaire m_base{qEnvironmentVariable("MSP_TESTDB")};
};

void TestCommandeHistorique::initTestCase()
{
    m_e.configurer(m_base.chemin);
    const auto lot = [&](const QByteArray& options) {
        ProgrammeEssai::ecrire(m_e.d(QStringLiteral("lot.ini")), "[Selection]\nrgSource=0\nJvFilenameEdit1=" + m_e.ecrireClients(m_base).toUtf8() + "\n[Options]\n" + options);
        const auto r = m_e.lancer({QStringLiteral("--batch"), m_e.d(QStringLiteral("lot.ini")), QStringLiteral("--yes")});
        if (r.code != 0)
            qFatal("batch run failed: %s", qPrintable(r.sortie + r.erreurs));
        return journalDe(r);
    };
    messages = lot("cbMsg=1\nMemo1=Essai\nMessageType=2\n");
    reports = lot("cbIncPrel=1\nedtDateInc=2026-12-01\nedtDate2Inc=2026-12-31\n");
    echeances = lot("cbCreate=1\ncbArticle=209\ncbModes=4\nedtDateEch=2027-01-05\n");
    for (const QString& j : {reports, echeances}) {
        const auto undo = m_e.lancer({QStringLiteral("--annuler"), j});
        QVERIFY2(undo.code == 0, qPrintable(undo.erreurs));
    }

    // Older copies of the first run, each changed in one way; one second apart.
    const QByteArray texte = lire(messages);
    const QStringList cas{QStringLiteral("copie"), QStringLiteral("liste"), QStringLiteral("nonvalidee"),
                          QStringLiteral("entete"), QStringLiteral("base"), QStringLiteral("ligne"),
                          QStringLiteral("bloc"), QStringLiteral("doublee"), QStringLiteral("texte"),
                          QStringLiteral("marque")};
    for (int i = 0; i < cas.size(); ++i)
        ProgrammeEssai::ecrire(dossierJournaux() + QStringLiteral("/Journal_Brevan_200101-0000%1.sql").arg(10 + i),
                               variante(texte, cas.at(i)));
    // Three runs of one second: the third first.
    for (const char* suffixe : {"", "-2", "-3"})
        ProgrammeEssai::ecrire(dossierJournaux() + QStringLiteral("/Journal_Brevan_190101-000000%1.sql").arg(QLatin1String(suffixe)),
                               texte);

    const auto r = m_e.lancer({QStringLiteral("--historique")});
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    lignes = r.sortie.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    erreurs = r.erreurs;
    QCOMPARE(lignes.value(0), QStringLiteral("date;centre;operations;lignes;etat;journal"));
}

void TestCommandeHistorique::etats_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("etat");
    QTest::addColumn<bool>("lignesLues");
    QTest::newRow("a run done") << "messages" << "terminé" << true;
    QTest::newRow("a run of updates undone") << "reports" << "défait" << true;
    QTest::newRow("a run of inserts undone") << "echeances" << "défait" << true;
    QTest::newRow("its commit marks lost, its rows as it left them") << "200101-000019" << "terminé" << true;
    QTest::newRow("a copy of a run done") << "200101-000010" << "terminé" << true;
    QTest::newRow("an operation listed without its block") << "200101-000011" << "interrompu" << true;
    QTest::newRow("no block committed") << "200101-000012" << "non enregistré" << true;
    QTest::newRow("stopped before its first block") << "200101-000013" << "non enregistré" << true;
    QTest::newRow("another database") << "200101-000014" << "autre base" << true;
    QTest::newRow("cut inside a line") << "200101-000015" << "illisible" << false;
    QTest::newRow("cut inside a block") << "200101-000016" << "illisible" << false;
    QTest::newRow("a row doubled in an editor") << "200101-000017" << "illisible" << false;
    QTest::newRow("no journal at all") << "200101-000018" << "illisible" << false;
}

void TestCommandeHistorique::etats()
{
    QFETCH(QString, journal);
    QFETCH(QString, etat);
    QFETCH(bool, lignesLues);
    const QString chemin = journal == QLatin1String("messages")    ? messages
                           : journal == QLatin1String("reports")   ? reports
                           : journal == QLatin1String("echeances") ? echeances
                               : dossierJournaux() + QStringLiteral("/Journal_Brevan_%1.sql").arg(journal);
    QStringList champs;
    for (const QString& l : lignes)
        if (QDir::fromNativeSeparators(texte::champsCsv(l).value(5)) == QDir::fromNativeSeparators(chemin))
            champs = texte::champsCsv(l);
    QVERIFY2(!champs.isEmpty(), qPrintable(lignes.join(u'\n')));
    QCOMPARE(champs.value(4), etat);
    QCOMPARE(!champs.value(3).isEmpty(), lignesLues);
    if (etat == QLatin1String("illisible"))
        QVERIFY2(erreurs.contains(QDir::toNativeSeparators(chemin)), qPrintable(erreurs));
    if (journal == QLatin1String("messages")) {
        QCOMPARE(champs.value(1), QStringLiteral("1001"));
        QCOMPARE(champs.value(2), QStringLiteral("Créer un message"));
        QVERIFY(champs.value(3).toLongLong() > 0);
        QVERIFY(QDateTime::fromString(champs.value(0), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }
}

void TestCommandeHistorique::ordre()
{
    QStringList noms;
    for (const QString& l : lignes.mid(1))
        noms << QFileInfo(texte::champsCsv(l).value(5)).fileName();
    QCOMPARE(noms.mid(0, 3), (QStringList{QFileInfo(echeances).fileName(), QFileInfo(reports).fileName(),
                                           QFileInfo(messages).fileName()}));
    QCOMPARE(noms.value(3), QStringLiteral("Journal_Brevan_200101-000019.sql"));
    QCOMPARE(noms.mid(noms.size() - 3), (QStringList{QStringLiteral("Journal_Brevan_190101-000000-3.sql"),
                                                     QStringLiteral("Journal_Brevan_190101-000000-2.sql"),
                                                     QStringLiteral("Journal_Brevan_190101-000000.sql")}));
}

QTEST_GUILESS_MAIN(TestCommandeHistorique)
#include "tst_historique.moc"
