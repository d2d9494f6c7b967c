// Filling of the operation templates: whole scripts against the templates' rule, the value
// forms, and operator texts that must never end a literal or add a statement.
#include "db/Modeles.h"
#include "batch/MontantsAffiches.h"
#include "batch/Operations.h"
#include "systeme/Texte.h"
#include "db/ScriptParser.h"

#include <QRegularExpression>
#include <QTest>

namespace {

using remplissage::Centres;

// The filling of the operation whose template is `modele`.
QString remplir(const QString& modele, const ValeursOptions& v, const Centres& c)
{
    // Walks Operations() in order and fills the first operation whose template name matches; a
    // name that no operation carries gives an empty string, so a misspelt template fails the
    // comparison instead of crashing.
    for (const Operation& op : Operations())
        if (op.modele == modele)
            return op.remplir(v, c);
    return QString();
}

// Each value below is chosen to exercise one form, and the expected fillings in
// scriptsEntiers_data trace them: Memo1 holds a quote and a newline, mmoSolde has surrounding
// blanks, and every amount is a mantissa with a decimal scale.
ValeursOptions valeursEssai()
{
    ValeursOptions v;
    v.setCoche(CaseOption::cbModifMontant2, true);
    v.Memo1 = QStringLiteral("L'accès est prolongé\nd'un mois");
    v.mmoSolde = QStringLiteral("  \tSolde de %SOLDE € réglé\n ");
    v.edtDateInc = QDate(2021, 6, 5);
    v.edtDate2Inc = QDate(2021, 7, 4);
    v.edtDateEch = QDate(2021, 8, 5);
    v.edtDateAnnul = QDate(2021, 5, 10);
    v.edtDateEch1 = QDate(2021, 6, 1);
    v.edtDateEch2 = QDate(2021, 6, 30);
    // The pair is mantissa and scale: 1 × 10^-2 = 0.01, which is the :MONTANT1 text expected for
    // mSQL6. The next line gives 100000 × 10^-2 = 1000.00 for :MONTANT2.
    v.edtMontant3 = {1, -2};
    v.edtMontant4 = {100000, -2};
    // 11250 × 10^-2 = 112.5, written with four decimals as "112.5000" for :VALEUR.
    v.edtValeur1 = {11250, -2};
    v.rgChoix2 = 0;
    v.cbModes = 4;
    v.cbModes2 = 5;
    v.cbModes4 = 8;
    // The price 150000 × 10^-4 = 15 is written in its shortest form "15" for :ECHE_MONTANT. The
    // apostrophe in the name tests quote doubling in :ECHE_LIBELLE.
    v.cbArticle = tArticle{209, QStringLiteral("Séance d'essai"), {150000, -4}, 2};
    // Of this article, only the id 205 appears in the expected fillings, as mSQL7's :IDARTICLE.
    v.cbArticle2 = tArticle{205, QStringLiteral("Régularisation"), {0, -4}, 1};
    v.typeMessage = 2;
    return v;
}

// The templates' rule written out the plain way: every placeholder replaced in turn over the
// whole text. Equal to the one-pass filling whenever no value holds a placeholder word.
QString enSuite(QString texte, const QList<QPair<QString, QString>>& paires)
{
    // QString::replace changes every occurrence, including one at the start of a longer name. The
    // lists built from it therefore hold only for templates without such overlaps; modeles()
    // checks token by token instead.
    for (const auto& p : paires)
        texte.replace(p.first, p.second);
    return texte;
}

// Counts the statements the splitter finds. Filled text that changed this count would have ended a
// literal or added a statement.
int nombreInstructions(const QString& script)
{
    return int(script::decouper(script::couperLignes(script)).size());
}

// The statements as the runner takes them: their kinds, and the first line of each.
QStringList instructions(const QString& script)
{
    // Names are picked by the kind's integer value, so their order must follow the order of the
    // statement kinds.
    static const char* const kGenres[] = {"Server", "Definition", "Commit", "Rollback", "Incomplete"};
    const QStringList lignes = script::couperLignes(script);
    QStringList resultat;
    for (const ScriptStatement& i : script::decouper(lignes))
        resultat << QString::fromLatin1(kGenres[int(i.kind)]) + QLatin1Char(' ') +
                        script::lignesInstruction(lignes, i).value(0).trimmed();
    return resultat;
}

// A placeholder of an operation's filling, the text its value of valeursEssai() gives, and how
// many of its occurrences are the placeholder (-1: all; the others name the block's variable).
struct Lien
{
    QString motif;
    QString valeur;
    // modeles() decrements this count at each replaced token and stops replacing at zero. Starting
    // from -1 it goes -2, -3 and so on, never reaches zero, and so every occurrence is replaced.
    int fois = -1;
};

const QRegularExpression& jetons()
{
    // Matches either %NAME% or a colon followed by a name that runs to a word boundary. ":MSGX" is
    // therefore one token and never ":MSG", and "%SOLDE €" has no closing percent sign, so it is
    // no token.
    static const QRegularExpression kJetons(QStringLiteral("%[A-Z0-9_]+%|:[A-Z_][A-Z0-9_]*\\b"));
    return kJetons;
}

} // namespace

// Lets QList<Lien> be a QTest data column.
Q_DECLARE_METATYPE(Lien)

class TestRemplissage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void euro_data()
    {
        QTest::addColumn<QString>("langue");
        QTest::addColumn<qint64>("valeur");
        QTest::addColumn<int>("echelle");
        QTest::addColumn<QString>("attendu");
        // 399500 × 10^-4 = 39.95, shown with a decimal comma and "€" attached with no space.
        QTest::newRow("French") << "fr_FR" << qint64(399500) << -4 << QStringLiteral("39,95€");
        // What a person reads is French whatever the machine's locale.
        QTest::newRow("English machine") << "en_US" << qint64(399500) << -4 << QStringLiteral("39,95€");
        QTest::newRow("German machine, negative") << "de_DE" << qint64(-399500) << -4 << QStringLiteral("-39,95€");
        // 124950 × 10^-4 = 12.495, which rounds to two decimals as 12,50.
        QTest::newRow("rounded") << "fr_FR" << qint64(124950) << -4 << QStringLiteral("12,50€");
        // 1234.56 is shown without any thousands separator.
        QTest::newRow("no grouping") << "fr_FR" << qint64(12345600) << -4 << QStringLiteral("1234,56€");
        // Scale 0: 40 still gets two decimals.
        QTest::newRow("whole") << "fr_FR" << qint64(40) << 0 << QStringLiteral("40,00€");
    }

    void euro()
    {
        QFETCH(QString, langue);
        QFETCH(qint64, valeur);
        QFETCH(int, echelle);
        QFETCH(QString, attendu);
        const QLocale avant;
        // The default locale is the only input changed here; the expected text stays the same
        // across the rows.
        QLocale::setDefault(QLocale(langue));
        const QString texte = montants_affiches::euro(fb::Decimal{valeur, echelle});
        // The locale is restored before QCOMPARE, because a failing comparison returns from the
        // function and would otherwise leave the changed locale in place for later rows.
        QLocale::setDefault(avant);
        QCOMPARE(texte, attendu);
    }

    void formes_data();
    void formes();
    void scriptsEntiers_data();
    void scriptsEntiers();
    void annulationSeulementLigneWhere();
    void texteOperateurJamaisRelu();
    void textesHostiles_data();
    void textesHostiles();
    void modeles_data();
    void modeles();
};

void TestRemplissage::formes_data()
{
    QTest::addColumn<QString>("obtenu");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("integer") << remplissage::entier(-1) << "-1";
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so this exact text shows
    // the integer is written without going through floating point.
    QTest::newRow("64-bit id") << remplissage::entier(9007199254740993LL) << "9007199254740993";
    // Dates are written day.month.year inside single quotes.
    QTest::newRow("date") << remplissage::date(QDate(2021, 6, 5)) << "'05.06.2021'";
    // Each single quote is doubled and the whole text is wrapped in quotes: three quotes in, six
    // plus two out.
    QTest::newRow("quoted text") << remplissage::texteCite(QStringLiteral("L'accès '")) << "'L''accès '''";
    QTest::newRow("amount of one thousand") << remplissage::montant({100000, -2}) << "1000.00";
    QTest::newRow("negative amount") << remplissage::montant({-5, 0}) << "-5.00";
    // 39995 × 10^-4 = 3.9995, which rounds to two decimals as "4.00".
    QTest::newRow("amount from four decimals, rounded") << remplissage::montant({39995, -4}) << "4.00";
    QTest::newRow("percentage, four decimals") << remplissage::montant({11250, -2}, 4) << "112.5000";
    // The largest qint64 at scale -2 is 92233720368547758.07. Its 17 integer digits survive
    // exactly and gain two zeros for four decimals, which needs exact decimal arithmetic.
    QTest::newRow("percentage of 17 digits, four decimals")
        << remplissage::montant({9223372036854775807LL, -2}, 4) << "92233720368547758.0700";
    QTest::newRow("lowest amount, four decimals")
        << remplissage::montant({-9223372036854775807LL - 1, -2}, 4) << "-92233720368547758.0800";
    QTest::newRow("whole amount, two decimals") << remplissage::montant({12, 0}) << "12.00";
    QTest::newRow("price with decimals") << remplissage::prix({399500, -4}) << "39.95";
    // A price drops trailing zeros and the decimal point: 40.0000 gives "40", and 12.5000 on the
    // next row gives "12.5".
    QTest::newRow("whole price") << remplissage::prix({400000, -4}) << "40";
    QTest::newRow("price 12.5") << remplissage::prix({125000, -4}) << "12.5";
    // A ticked flag is written -1, and an unticked one 0.
    QTest::newRow("flag ticked") << remplissage::drapeau(true) << "-1";
    QTest::newRow("flag not ticked") << remplissage::drapeau(false) << "0";
}

void TestRemplissage::formes()
{
    QFETCH(QString, obtenu);
    QFETCH(QString, attendu);
    QCOMPARE(obtenu, attendu);
}

void TestRemplissage::scriptsEntiers_data()
{
    QTest::addColumn<QString>("obtenu");
    QTest::addColumn<QString>("attendu");
    const ValeursOptions v = valeursEssai();
    // The first value, 1001, fills the centre placeholders of mSQL1, mSQL2, mSQL3 and mSQL6. The
    // second, -1, is what mSQL7's :IDCENTRE receives (the "selection centre" row).
    const Centres c{1001, -1};
    // Character 127 is appended inside the quotes of the mSQL2 message and of the mSQL3 label, but
    // not of the mSQL7 message.
    const QString del(QChar(127));
    QTest::newRow("mSQL6, next debit, 112.5 %")
        << remplir("mSQL6", v, c)
        << enSuite(TexteModele("mSQL6"), {{":IDCENTRE", "1001"}, {":ECHEIDMOD", "8"}, {":DATE1", "'01.06.2021'"},
                                          {":DATE2", "'30.06.2021'"}, {":MONTANT1", "0.01"}, {":MONTANT2", "1000.00"},
                                          {":VALEUR", "112.5000"}, {":CHOIX", "0"}, {":MODE", "-1"}});
    // Compared with the first row, these changes give :MODE 0 instead of -1 and :CHOIX 1 instead
    // of 0. The value -500 × 10^-2 is written "-5.0000".
    ValeursOptions tous = v;
    tous.setCoche(CaseOption::cbModifMontant2, false);
    tous.setCoche(CaseOption::cbModifMontant, true);
    tous.rgChoix2 = 1;
    tous.edtValeur1 = {-500, -2};
    QTest::newRow("mSQL6, every debit, fixed -5")
        << remplir("mSQL6", tous, c)
        << enSuite(TexteModele("mSQL6"), {{":IDCENTRE", "1001"}, {":ECHEIDMOD", "8"}, {":DATE1", "'01.06.2021'"},
                                          {":DATE2", "'30.06.2021'"}, {":MONTANT1", "0.01"}, {":MONTANT2", "1000.00"},
                                          {":VALEUR", "-5.0000"}, {":CHOIX", "1"}, {":MODE", "0"}});
    QTest::newRow("mSQL1") << remplir("mSQL1", v, c)
                           << enSuite(TexteModele("mSQL1"),
                                      {{"%CENTRE%", "1001"}, {"%DATE1%", "'05.06.2021'"}, {"%DATE2%", "'04.07.2021'"}});
    // Memo1's lone newline becomes CR LF, both apostrophes are doubled, and 127 is added before
    // the closing quote.
    QTest::newRow("mSQL2: CR LF and character 127 inside the quotes")
        << remplir("mSQL2", v, c)
        << enSuite(TexteModele("mSQL2"),
                   {{"%CENTRE%", "1001"}, {"%MSG%", "'L''accès est prolongé\r\nd''un mois" + del + "'"}});
    QTest::newRow("mSQL3: shortest price, label ending with 127")
        << remplir("mSQL3", v, c)
        << enSuite(TexteModele("mSQL3"), {{"%CENTRE%", "1001"}, {":ECHE_IDTVA", "2"}, {":ECHE_IDMOD", "4"},
                                          {":ECHE_IDART", "209"}, {":ECHE_PROCHAINE", "'05.08.2021'"},
                                          {":ECHE_MONTANT", "15"}, {":ECHE_LIBELLE", "'Séance d''essai" + del + "'"}});
    // The tab and spaces before, and the newline and space after, are trimmed away, while "%SOLDE"
    // inside the text is kept as written.
    QTest::newRow("mSQL7: selection centre, trimmed message without 127")
        << remplir("mSQL7", v, c)
        << enSuite(TexteModele("mSQL7"), {{":IDCENTRE", "-1"}, {":IDARTICLE", "205"},
                                          {":MSG", "'Solde de %SOLDE € réglé'"}, {":CMGTYPE", "2"}});
}

void TestRemplissage::scriptsEntiers()
{
    QFETCH(QString, obtenu);
    QFETCH(QString, attendu);
    QCOMPARE(obtenu, attendu);
}

void TestRemplissage::annulationSeulementLigneWhere()
{
    // The second centre value, -1, fills :IDCENTRE in the WHERE line, while %CENTRE% takes the
    // first value, 1001.
    const QString s = remplir("mSQL4", valeursEssai(), Centres{1001, -1});
    // This line holds the two occurrences that modeles_data gives as placeholders ({":IDCENTRE",
    // "-1", 2}).
    QVERIFY(s.contains(QStringLiteral("    WHERE IIF(-1 = -1,TRUE,REG_CREATION_IDCTR = -1)\r\n")));
    QVERIFY(s.contains(QStringLiteral("(REG_DATE_PAIEMENT = '10.05.2021')")));
    QVERIFY(s.contains(QStringLiteral("(REG_IDMOD = 5)")));
    // %CENTRE% becomes 1001 here, and the multiplication by 10 stays in the SQL.
    QVERIFY(s.contains(QStringLiteral("(TCPR_IDCTR = 1001 * 10)")));
    // The block variable keeps its name: the INTO target and the procedure's argument.
    QCOMPARE(s.count(QStringLiteral(":IDCENTRE")), 2);
    QVERIFY(s.contains(QStringLiteral("      :IDCENTRE\r\n")));
    QVERIFY(s.contains(QStringLiteral("TICKET_ANNULATION(0,0, :IDCENTRE,")));
    // A literal ASCII_CHAR(127) in the template passes through untouched.
    QVERIFY(s.contains(QStringLiteral("'ERREUR PRÉLÈVEMENT'||ASCII_CHAR(127)")));
}

// Filling takes a single pass, so placeholder names typed by the operator stay literal text inside
// the quotes and are never filled themselves.
void TestRemplissage::texteOperateurJamaisRelu()
{
    ValeursOptions v = valeursEssai();
    v.mmoSolde = QStringLiteral("Type :CMGTYPE, article :IDARTICLE, centre :IDCENTRE");
    const QString s = remplir("mSQL7", v, Centres{1001, 1001});
    QVERIFY(s.contains(QStringLiteral("'Type :CMGTYPE, article :IDARTICLE, centre :IDCENTRE'")));
    v.Memo1 = QStringLiteral("%CENTRE% et %MSG%");
    // mSQL2's own placeholder names inside Memo1 also survive, followed by the 127 and the closing
    // quote.
    QVERIFY(remplir("mSQL2", v, Centres{1001, 1001})
                .contains(QStringLiteral("'%CENTRE% et %MSG%") + QChar(127) + QLatin1Char('\'')));
}

void TestRemplissage::textesHostiles_data()
{
    QTest::addColumn<QString>("texte");
    // Each text tries to close the literal, end the statement, open a comment, change the block
    // terminator, or hide a quote behind a NUL, a lone CR or characters outside Windows-1252.
    QTest::newRow("quote and terminator") << QStringLiteral("x'; DELETE FROM CLIENTS; --");
    QTest::newRow("block terminator") << QStringLiteral("fin^\nSET TERM ;^\nCOMMIT;");
    QTest::newRow("comment openers") << QStringLiteral("/* pas fini -- ni là '");
    QTest::newRow("lines made of terminators") << QStringLiteral("\n;\n^\n\n'\n");
    QTest::newRow("double quotes") << QStringLiteral("\"CLIENTS\"; ''");
    QTest::newRow("NUL before a quote") << (QStringLiteral("fin") + QChar(0) + QStringLiteral("'; DELETE FROM CLIENTS; --"));
    QTest::newRow("lone CR and quote") << QStringLiteral("a\r';\rCOMMIT;\r");
    QTest::newRow("outside Windows-1252") << QString::fromUtf8("\u2019'; \xF0\x9F\x98\x80 ^");
}

void TestRemplissage::textesHostiles()
{
    QFETCH(QString, texte);
    ValeursOptions v = valeursEssai();
    // The same text goes into the mSQL2 message, the mSQL7 message and the mSQL3 article label.
    v.Memo1 = texte;
    v.mmoSolde = texte;
    v.cbArticle->Nom = texte;
    const Centres c{1001, 1001};
    // Each filling must split into as many statements as its template.
    QCOMPARE(nombreInstructions(remplir("mSQL2", v, c)), nombreInstructions(TexteModele("mSQL2")));
    QCOMPARE(nombreInstructions(remplir("mSQL3", v, c)), nombreInstructions(TexteModele("mSQL3")));
    QCOMPARE(nombreInstructions(remplir("mSQL7", v, c)), nombreInstructions(TexteModele("mSQL7")));
    // what the runner sends: lines rejoined, read up to the first NUL by the client library
    for (const QString& s : {remplir("mSQL2", v, c), remplir("mSQL3", v, c), remplir("mSQL7", v, c)}) {
        // This rebuilds what is sent: lines joined with CR LF and passed through Windows-1252, so
        // unmappable characters are converted before the count is taken again.
        const QString envoye = texte::depuisCp1252(texte::versCp1252(script::couperLignes(s).join(QStringLiteral("\r\n"))));
        // A NUL that survived would cut the script short at the client library.
        QVERIFY(!envoye.contains(QChar(0)));
        QCOMPARE(nombreInstructions(envoye), nombreInstructions(s));
    }
}

void TestRemplissage::modeles_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QStringList>("attendues");   // the template's statements, in order
    QTest::addColumn<QList<Lien>>("liens");       // empty: no operation fills it
    const QString del(QChar(127));
    // Most templates are one execute block followed by a commit.
    const QStringList blocCommit{"Server EXECUTE BLOCK", "Commit COMMIT"};
    QTest::newRow("mSQL6") << "mSQL6" << blocCommit
                           << QList<Lien>{{":IDCENTRE", "1001"}, {":ECHEIDMOD", "8"}, {":DATE1", "'01.06.2021'"},
                                          {":DATE2", "'30.06.2021'"}, {":MONTANT1", "0.01"}, {":MONTANT2", "1000.00"},
                                          {":VALEUR", "112.5000"}, {":CHOIX", "0"}, {":MODE", "-1"}};
    QTest::newRow("mSQL1") << "mSQL1" << blocCommit
                           << QList<Lien>{{"%CENTRE%", "1001"}, {"%DATE1%", "'05.06.2021'"}, {"%DATE2%", "'04.07.2021'"}};
    QTest::newRow("mSQL2") << "mSQL2" << blocCommit
                           << QList<Lien>{{"%CENTRE%", "1001"},
                                          {"%MSG%", "'L''accès est prolongé\r\nd''un mois" + del + "'"}};
    QTest::newRow("mSQL3") << "mSQL3" << blocCommit
                           << QList<Lien>{{"%CENTRE%", "1001"}, {":ECHE_IDTVA", "2"}, {":ECHE_IDMOD", "4"},
                                          {":ECHE_IDART", "209"}, {":ECHE_PROCHAINE", "'05.08.2021'"},
                                          {":ECHE_MONTANT", "15"}, {":ECHE_LIBELLE", "'Séance d''essai" + del + "'"}};
    // Only the first two :IDCENTRE tokens take -1; later ones stay the block's variable, as
    // annulationSeulementLigneWhere checks.
    QTest::newRow("mSQL4") << "mSQL4" << QStringList{"Server EXECUTE BLOCK"}
                           << QList<Lien>{{"%CENTRE%", "1001"}, {":IDCENTRE", "-1", 2}, {":REG_IDMOD", "5"},
                                          {":REG_DATE_PAIEMENT", "'10.05.2021'"}};
    QTest::newRow("mSQL7") << "mSQL7" << QStringList{"Server EXECUTE BLOCK"}
                           << QList<Lien>{{":IDCENTRE", "-1"}, {":IDARTICLE", "205"},
                                          {":MSG", "'Solde de %SOLDE € réglé'"}, {":CMGTYPE", "2"}};
    // A procedure definition that no operation fills, so only its split is checked.
    QTest::newRow("mSQL_PS1") << "mSQL_PS1" << QStringList{"Definition CREATE OR ALTER PROCEDURE ECHEANCES_DOUBLONS ("}
                              << QList<Lien>{};
}

void TestRemplissage::modeles()
{
    QFETCH(QString, nom);
    QFETCH(QStringList, attendues);
    QFETCH(QList<Lien>, liens);
    const QString modele = TexteModele(nom);
    // "SET TERM" is consumed by the split, and a block ends on its "END" without the terminator.
    QCOMPARE(instructions(modele), attendues);
    // The split must also consume the terminator lines: no statement keeps "SET TERM" or a
    // trailing '^'.
    const QStringList lignes = script::couperLignes(modele);
    for (const ScriptStatement& i : script::decouper(lignes)) {
        const QString texte = script::texteInstruction(lignes, i);
        QVERIFY2(!texte.contains(QStringLiteral("SET TERM")) && !texte.endsWith(QLatin1Char('^')), qPrintable(texte));
    }
    // Templates with no links have only their split to check.
    if (liens.isEmpty())
        return;

    // Each placeholder written out token by token: a filling that also caught a longer name
    // (":MSG" inside ":MSGX"), missed an occurrence or put another value there differs.
    QString attendu;
    QHash<QString, int> restants;
    for (const Lien& l : liens) {
        // Each link must occur in the template; a misspelt motif would otherwise pass, since
        // nothing would be replaced.
        QVERIFY2(modele.contains(l.motif), qPrintable(l.motif));
        restants[l.motif] = l.fois;
    }
    qsizetype fin = 0;
    // The expected text is rebuilt token by token. For mSQL4, :IDCENTRE's count goes 2, 1, 0, so
    // its third occurrence onward is copied unchanged, as is any token without a link.
    for (auto it = jetons().globalMatch(modele); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        attendu += modele.mid(fin, m.capturedStart() - fin);
        fin = m.capturedEnd();
        const auto lien = std::find_if(liens.cbegin(), liens.cend(), [&](const Lien& l) { return l.motif == m.captured(); });
        if (lien != liens.cend() && restants[lien->motif] != 0) {
            attendu += lien->valeur;
            --restants[lien->motif];
        } else {
            attendu += m.captured();
        }
    }
    // The text after the last token is appended unchanged.
    attendu += modele.mid(fin);
    const QString rempli = remplir(nom, valeursEssai(), Centres{1001, -1});
    QCOMPARE(rempli, attendu);
    // Filling must not change how the script splits into statements.
    QCOMPARE(instructions(rempli), attendues);

    // What is left to the server: no placeholder, only the block's declared variables.
    QSet<QString> variables;
    // Declared block variables are collected with a colon in front, so they can be compared with
    // tokens.
    static const QRegularExpression kDeclaration(QStringLiteral("DECLARE\\s+VARIABLE\\s+([A-Z_][A-Z0-9_]*)"));
    for (auto it = kDeclaration.globalMatch(modele); it.hasNext();)
        variables.insert(QLatin1Char(':') + it.next().captured(1));
    // Any token left after filling must be a declared variable; a leftover %NAME% can never match
    // one, so it fails.
    for (auto it = jetons().globalMatch(rempli); it.hasNext();) {
        const QString jeton = it.next().captured();
        QVERIFY2(variables.contains(jeton), qPrintable(jeton));
    }
}

QTEST_GUILESS_MAIN(TestRemplissage)
#include "tst_remplissage.moc"
