/*
 * Fills the option field tables declared in ValeursOptions.h. Each row ties a control's name to
 * its member of ValeursOptions and to the rules of its kind: the room a text takes in its column,
 * how a date's start and minimum follow from today, when a click has already written a field, and
 * the query that fills a list. Each table is a function-local static built on its first call and
 * returned by reference, with rows in the page's order.
 */
#include "batch/ValeursOptions.h"

#include "batch/Remplissage.h"

namespace {

// Memo1 goes to CLIENTS_MESSAGE.CMG_MESSAGE, VARCHAR(4000), with CR LF line breaks and the
// character 127 that the filling adds.
qsizetype placeMessage(const QString& texte)
{
    // Each LF turns into CR LF, which adds one character, and the final 1 is the character 127.
    // For example, "ab\ncd" has 5 characters and one LF, so it takes 5 + 1 + 1 = 7.
    return texte.size() + texte.count(QLatin1Char('\n')) + 1;
}

// mmoSolde goes to the template's SMSG, VARCHAR(250), trimmed, each "%SOLDE" becoming a balance
// of up to 20 characters.
qsizetype placeSolde(const QString& texte)
{
    const QString t = remplissage::rogner(texte);
    // Each six-character "%SOLDE" can grow to 20 characters, so it adds 14. For example, "Solde
    // %SOLDE" has 12 characters, no LF and one marker, so it takes 12 + 14 = 26.
    return t.size() + t.count(QLatin1Char('\n')) + t.count(QLatin1String("%SOLDE")) * (20 - 6);
}

QDate dernierDuMois(const QDate& jour)
{
    // The month's first day, one month later, then one day back. In a leap-year February, the 15th
    // gives the 29th.
    return PremierDuMois(jour).addMonths(1).addDays(-1);
}

QDate aujourdhui(const QDate& jour)
{
    // Used as both the start value and the minimum of the due date, so that date can never be set
    // before today.
    return jour;
}

// A postponement reaches back one year at most.
QDate ilYaUnAn(const QDate& jour)
{
    // For example, the 20th of a month gives the 1st of the same month one year earlier.
    return PremierDuMois(jour).addMonths(-12);
}

const char* const kSqlModes =
    "select mod_id,mod_libelle from mode_paiement where (mod_type = 4) and (mod_ne_pas_utiliser = 0) order by 2";

} // namespace

const QList<ChampTexte>& ChampsTexte()
{
    // Both text rows carry the size of the column their text ends in, which placeMax is compared
    // against.
    static const QList<ChampTexte> champs = {
        {QStringLiteral("Memo1"), &ValeursOptions::Memo1, placeMessage, 4000},
        {QStringLiteral("mmoSolde"), &ValeursOptions::mmoSolde, placeSolde, 250},
    };
    return champs;
}

const QList<ChampDate>& ChampsDate()
{
    // Ticking cbCreate puts the fifth of next month in edtDateEch.
    const Ecrasee parCreation = [](const ValeursOptions& v, const ValeursOptions&) {
        return v.coche(CaseOption::cbCreate);
    };
    static const QList<ChampDate> champs = {
        {QStringLiteral("edtDateInc"), &ValeursOptions::edtDateInc, PremierDuMois, ilYaUnAn, nullptr},
        {QStringLiteral("edtDate2Inc"), &ValeursOptions::edtDate2Inc, dernierDuMois, ilYaUnAn, nullptr},
        {QStringLiteral("edtDateEch"), &ValeursOptions::edtDateEch, aujourdhui, aujourdhui, parCreation},
        {QStringLiteral("edtDateAnnul"), &ValeursOptions::edtDateAnnul, aujourdhui, nullptr, nullptr},
        {QStringLiteral("edtDateEch1"), &ValeursOptions::edtDateEch1, PremierDuMois, nullptr, nullptr},
        {QStringLiteral("edtDateEch2"), &ValeursOptions::edtDateEch2, dernierDuMois, nullptr, nullptr},
    };
    return champs;
}

const QList<ChampMontant>& ChampsMontant()
{
    // Choosing rgChoix2 puts its neutral value in edtValeur1.
    const Ecrasee parChoix = [](const ValeursOptions& v, const ValeursOptions& depart) {
        // True only when the job's choice differs from the page's start choice. The same choice
        // writes nothing over edtValeur1.
        return v.rgChoix2 != depart.rgChoix2;
    };
    static const QList<ChampMontant> champs = {
        {QStringLiteral("edtMontant3"), &ValeursOptions::edtMontant3, nullptr, true},
        {QStringLiteral("edtMontant4"), &ValeursOptions::edtMontant4, nullptr, true},
        {QStringLiteral("edtValeur1"), &ValeursOptions::edtValeur1, parChoix, false},
    };
    return champs;
}

const QList<ChampListe>& ChampsListe()
{
    // The three payment-method lists share one query. cbArticle is the only row with tarif set, so
    // only its query returns the price and VAT id after the id and the name.
    static const QList<ChampListe> champs = {
        {QStringLiteral("cbModes"), kSqlModes, &ValeursOptions::cbModes, nullptr, false},
        {QStringLiteral("cbModes2"), kSqlModes, &ValeursOptions::cbModes2, nullptr, false},
        {QStringLiteral("cbModes4"), kSqlModes, &ValeursOptions::cbModes4, nullptr, false},
        {QStringLiteral("cbArticle"),
         "SELECT ART_ID, ART_NOM, ATA_PRIX, ATA_IDTVA FROM ARTICLE INNER JOIN ARTICLE_TARIF ON (ATA_IDART = ART_ID) "
         "WHERE (ART_VENDABLE = -1) AND (ATA_DEFAUT = -1) AND (ATA_PRIX > 0) ORDER BY ART_NOM",
         nullptr, &ValeursOptions::cbArticle, true},
        {QStringLiteral("cbArticle2"),
         "SELECT ART_ID, ART_NOM FROM ARTICLE WHERE (ART_CATEGORIE IN (1,2,32,64)) AND (ART_VENDABLE = -1) "
         "ORDER BY ART_NOM",
         nullptr, &ValeursOptions::cbArticle2, false},
    };
    return champs;
}
