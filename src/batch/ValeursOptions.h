#pragma once
// Everything the batch run reads from the options page, taken at one moment, and the option
// fields, one table per kind (texts, dates, amounts, lists): the options controller, the job
// file (its keys, its reading and its writing), the options page and the fuzz targets take every
// field from these rows. A new field is its member in ValeursOptions and its row in
// ValeursOptions.cpp; the boxes have their table beside the operations (Operations.h).
#include "batch/Article.h"
#include "firebird/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// The boxes of the options page, one per operation but the amounts (two boxes, one
// operation); their rules are in the operation table (Operations.h).
enum class CaseOption { cbMsg, cbIncPrel, cbCreate, cbAnnulation, cbModifMontant, cbModifMontant2, cbSolde };

struct ValeursOptions
{
    // The ticked boxes, one bit per CaseOption.
    quint32 cochees = 0;
    bool coche(CaseOption c) const { return (cochees >> unsigned(c)) & 1u; }
    void setCoche(CaseOption c, bool coche)
    {
        cochees = coche ? cochees | (1u << unsigned(c)) : cochees & ~(1u << unsigned(c));
    }
    bool aucuneOperation() const { return cochees == 0; }

    // Texts as the operator typed them; line breaks are LF.
    QString Memo1 = QStringLiteral("Report 1 mois Covid-19.");
    QString mmoSolde = QStringLiteral("Le client était débiteur de %SOLDE €");

    QDate edtDateInc;
    QDate edtDate2Inc;
    QDate edtDateEch;
    QDate edtDateAnnul;
    QDate edtDateEch1;
    QDate edtDateEch2;

    // Two decimals each.
    fb::Decimal edtMontant3{1, -2};
    fb::Decimal edtMontant4{3995, -2};
    fb::Decimal edtValeur1{10000, -2};

    int rgChoix2 = 0;   // 0 "Pourcent.", 1 "Fixe"

    // What stands behind the chosen item of each list; nothing when no item is chosen.
    std::optional<qint64> cbModes;
    std::optional<qint64> cbModes2;
    std::optional<qint64> cbModes4;
    std::optional<tArticle> cbArticle;
    std::optional<tArticle> cbArticle2;

    int typeMessage = 1;   // 1 "Alerte", 2 "Message", 0 "Remarque"
};

inline QDate PremierDuMois(const QDate& jour)
{
    return QDate(jour.year(), jour.month(), 1);
}

// Every row names its control, which is also its key in a job file.

// A text the operator types.
struct ChampTexte
{
    QString nom;
    QString ValeursOptions::*membre;
    // The characters the text takes in the column it ends in, and that column's room: longer,
    // the server would refuse the operation, so a job file cannot give it.
    qsizetype (*place)(const QString& texte);
    qsizetype placeMax;
};

// When a job is applied, a box's click or another choice may put its own value in a field
// before the job's values: behind it the job file holds the field's value whatever it is.
using Ecrasee = bool (*)(const ValeursOptions& v, const ValeursOptions& depart);

struct ChampDate
{
    QString nom;
    QDate ValeursOptions::*membre;
    QDate (*depart)(const QDate& aujourdhui);    // the page's start value
    QDate (*minimum)(const QDate& aujourdhui);   // nullptr: none
    Ecrasee ecrasee;                             // nullptr: never
};

// Two decimals; the start values are ValeursOptions' own.
struct ChampMontant
{
    QString nom;
    fb::Decimal ValeursOptions::*membre;
    Ecrasee ecrasee;
    bool positif;   // never below zero: the editor stops at 0 and a job file cannot give less
};

// A list the database fills, with its parallel list: payment-method ids, or articles.
struct ChampListe
{
    QString nom;
    const char* sql;   // id and text of each item; an article's price and VAT id follow when `tarif`
    std::optional<qint64> ValeursOptions::*id;          // a payment-method list, else nullptr
    std::optional<tArticle> ValeursOptions::*article;   // an article list, else nullptr
    bool tarif;

    std::optional<qint64> idChoisi(const ValeursOptions& v) const
    {
        if (id)
            return v.*id;
        const std::optional<tArticle>& a = v.*article;
        return a ? std::optional<qint64>(a->Id) : std::nullopt;
    }
};

// In the page's order.
const QList<ChampTexte>& ChampsTexte();
const QList<ChampDate>& ChampsDate();
const QList<ChampMontant>& ChampsMontant();
const QList<ChampListe>& ChampsListe();

// The row of that name. A name that no row holds is the caller's fault, not the operator's:
// it raises std::invalid_argument rather than standing for another field.
template <class Champ>
const Champ& ChampNomme(const QList<Champ>& champs, const QString& nom)
{
    for (const Champ& c : champs)
        if (c.nom == nom)
            return c;
    throw std::invalid_argument("champ d'options inconnu : " + nom.toStdString());
}
