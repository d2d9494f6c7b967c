/*
 * Defines the six batch operations and their seven boxes. Each operation has a check, a filling
 * that turns the option values into a script from its template, and a place in two static tables
 * built on first call. VerifierOperations takes the ticked operations that have a check and runs
 * those checks in `rangVerification` order, stopping at the first refusal or at an answer not
 * confirmed. After that it checks, in run order, the payment method of every ticked operation. The
 * box table feeds the options controller, and ClicsOperations reaches into that controller's state
 * after the exclusions run.
 */
#include "batch/Operations.h"

#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "db/Modeles.h"
#include "operator/OperatorInterface.h"
#include "systeme/Texte.h"

// Each operation's checks, filling and boxes' click handling, then the tables that name them.

namespace {

using namespace remplissage;

// Shared by the deferral check and by the next-debit branch of the amounts check.
const QString kDates = QStringLiteral("La date de fin ne peut être inférieure à la date de début");
const QString kMontantNegatif = QStringLiteral("Les montants 1 et 2 ne peuvent être négatifs");

// Equal dates pass; only a start after the end is refused. The context and `confirme` are not
// used.
QString verifierReport(const ValeursOptions& v, ContexteVerification&, bool&)
{
    return v.edtDateInc > v.edtDate2Inc ? kDates : QString();
}

// The range's checks hold for both boxes: with "every debit" alone, a reversed range matched
// nothing without a word, and a negative bound let a debit below zero through.
QString verifierMontants(const ValeursOptions& v, ContexteVerification&, bool&)
{
    // The date range only matters for the next-debit box; the amount range is checked for either
    // box.
    const bool prochaine = v.coche(CaseOption::cbModifMontant2);
    if (prochaine && v.edtDateEch1 > v.edtDateEch2)
        return kDates;
    if (v.edtMontant3.valeur < 0 || v.edtMontant4.valeur < 0)
        return kMontantNegatif;
    // Both bounds are rounded to two decimals before comparing, so 10.004 against 10.001 counts as
    // equal and passes.
    if (v.edtMontant4.arrondi(2).valeur < v.edtMontant3.arrondi(2).valeur)
        return QStringLiteral("Le montant 2 ne peut être inférieur au montant 1");
    if (!prochaine)
        return QString();
    // Each choice has one value that the check treats as changing nothing: 10000 after rounding
    // with choice 0, 0 with choice 1. Other choices skip this test.
    const qint64 valeur = v.edtValeur1.arrondi(2).valeur;
    if ((v.rgChoix2 == 0 && valeur == 10000) || (v.rgChoix2 == 1 && valeur == 0))
        return QStringLiteral("Valeur incorrecte, aucune modification appliquée");
    return QString();
}

// The database holds Windows-1252 texts: another character would be stored as "?".
QString caractereRefuse(const QString& champ, const QString& texte)
{
    // An empty result from horsCp1252 means every character can be stored; otherwise the first
    // character it returns is named in the warning.
    const QString c = texte::horsCp1252(texte);
    return c.isEmpty() ? QString()
                       : QStringLiteral("%1 contient le caractère %2, que la base du club ne peut pas enregistrer.")
                             .arg(champ, texte::nommerCaractere(c));
}

QString verifierMessage(const ValeursOptions& v, ContexteVerification&, bool&)
{
    if (v.Memo1.isEmpty())
        return QStringLiteral("Pas de message saisi");
    return caractereRefuse(QStringLiteral("Le message"), v.Memo1);
}

QString verifierSolde(const ValeursOptions& v, ContexteVerification& contexte, bool& confirme)
{
    // An empty message asks the operator first. A "no" sets `confirme` false and returns an empty
    // refusal, so VerifierOperations stops without showing a warning.
    if (v.mmoSolde.isEmpty() && !contexte.question(QStringLiteral("Pas de message (solde) saisi, continuer ?"))) {
        confirme = false;
        return QString();
    }
    // The item must be chosen and also accepted by the database through the context; only then is
    // the text checked.
    if (!v.cbArticle2 || !contexte.articleSoldeValide(v.cbArticle2->Id))
        return QStringLiteral("Article (solde) non valide");
    return caractereRefuse(QStringLiteral("Le message de la remise à 0 des soldes"), v.mmoSolde);
}

QString verifierEcheance(const ValeursOptions& v, ContexteVerification&, bool&)
{
    if (!v.cbArticle)
        return QStringLiteral("Article non valide");
    // A price of zero or below is refused, because the entry would carry that price.
    if (v.cbArticle->Prix.valeur <= 0)
        return QStringLiteral("Montant non valide");
    return QString();
}

// The fillings: each placeholder of the template replaced by the text of its value. An item
// that is not chosen fills as id 0 (the checks refuse such a run before any filling).

QString remplirMSQL6(const ValeursOptions& v, const Centres& c)
{
    // An unset method in cbModes4 fills as 0; VerifierOperations refuses that case before the run.
    return substituer(TexteModele(QStringLiteral("mSQL6")),
                      {
                          {QStringLiteral(":IDCENTRE"), entier(c.centre)},
                          {QStringLiteral(":ECHEIDMOD"), entier(v.cbModes4.value_or(0))},
                          {QStringLiteral(":DATE1"), date(v.edtDateEch1)},
                          {QStringLiteral(":DATE2"), date(v.edtDateEch2)},
                          {QStringLiteral(":MONTANT1"), montant(v.edtMontant3)},
                          {QStringLiteral(":MONTANT2"), montant(v.edtMontant4)},
                          // Four decimals: the server divides it by 100, and two would cut
                          // a fractional percentage (112.5 % would act as 112 %).
                          {QStringLiteral(":VALEUR"), montant(v.edtValeur1, 4)},
                          {QStringLiteral(":CHOIX"), entier(v.rgChoix2)},
                          {QStringLiteral(":MODE"), drapeau(v.coche(CaseOption::cbModifMontant2))},
                      });
}

QString remplirMSQL1(const ValeursOptions& v, const Centres& c)
{
    // This template uses the %…% form of placeholder, unlike mSQL6's ":" form.
    return substituer(TexteModele(QStringLiteral("mSQL1")),
                      {
                          {QStringLiteral("%CENTRE%"), entier(c.centre)},
                          {QStringLiteral("%DATE1%"), date(v.edtDateInc)},
                          {QStringLiteral("%DATE2%"), date(v.edtDate2Inc)},
                      });
}

QString remplirMSQL2(const ValeursOptions& v, const Centres& c)
{
    return substituer(TexteModele(QStringLiteral("mSQL2")),
                      {
                          {QStringLiteral("%CENTRE%"), entier(c.centre)},
                          {QStringLiteral("%MSG%"), texteCite(finsDeLigneCrLf(v.Memo1) + kCaractere127)},
                      });
}

QString remplirMSQL3(const ValeursOptions& v, const Centres& c)
{
    // With no item chosen, a default tArticle gives id, VAT id and price of an empty item.
    const tArticle article = v.cbArticle.value_or(tArticle{});
    return substituer(TexteModele(QStringLiteral("mSQL3")),
                      {
                          {QStringLiteral("%CENTRE%"), entier(c.centre)},
                          {QStringLiteral(":ECHE_IDTVA"), entier(article.IdTva)},
                          {QStringLiteral(":ECHE_IDMOD"), entier(v.cbModes.value_or(0))},
                          {QStringLiteral(":ECHE_IDART"), entier(article.Id)},
                          {QStringLiteral(":ECHE_PROCHAINE"), date(v.edtDateEch)},
                          {QStringLiteral(":ECHE_MONTANT"), prix(article.Prix)},
                          {QStringLiteral(":ECHE_LIBELLE"), texteCite(article.Nom + kCaractere127)},
                      });
}

QString remplirMSQL4(const ValeursOptions& v, const Centres& c)
{
    // ":IDCENTRE" is also the block variable of this template: only its first two
    // occurrences, on the WHERE line, are the placeholder.
    return substituer(TexteModele(QStringLiteral("mSQL4")),
                      {
                          {QStringLiteral("%CENTRE%"), entier(c.centre)},
                          {QStringLiteral(":IDCENTRE"), entier(c.selection), 2},
                          {QStringLiteral(":REG_IDMOD"), entier(v.cbModes2.value_or(0))},
                          {QStringLiteral(":REG_DATE_PAIEMENT"), date(v.edtDateAnnul)},
                      });
}

QString remplirMSQL7(const ValeursOptions& v, const Centres& c)
{
    // The reset message is trimmed before its line ends are converted, and, unlike the other
    // message, gets no character 127.
    const tArticle article = v.cbArticle2.value_or(tArticle{});
    return substituer(TexteModele(QStringLiteral("mSQL7")),
                      {
                          {QStringLiteral(":IDCENTRE"), entier(c.selection)},
                          {QStringLiteral(":IDARTICLE"), entier(article.Id)},
                          {QStringLiteral(":MSG"), texteCite(finsDeLigneCrLf(rogner(v.mmoSolde)))},
                          {QStringLiteral(":CMGTYPE"), entier(v.typeMessage)},
                      });
}

} // namespace

// The boxes' own click handling, run after the exclusions; a friend of the controller.
struct ClicsOperations
{
    // This also runs when the box is unticked. In that case it only re-selects the first entries,
    // if both lists already hold some.
    static void cbCreate(ControleurOptions& o)
    {
        const bool c = o.coche(CaseOption::cbCreate);
        if (c) {
            // Four days into the month after PremierDuMois of today: if that gives 1 March, the
            // date is 5 April.
            o.m_valeurs.edtDateEch = PremierDuMois(o.aujourdhui()).addMonths(1).addDays(4);
            Q_EMIT o.dateChange(QStringLiteral("edtDateEch"));
            o.remplir({QStringLiteral("cbModes"), QStringLiteral("cbArticle")});
        }
        // The warning and the untick happen only on a tick that leaves a list empty; an untick
        // with empty lists does nothing.
        if (!o.elements(QStringLiteral("cbModes")).isEmpty() && !o.elements(QStringLiteral("cbArticle")).isEmpty()) {
            o.setChoix(QStringLiteral("cbModes"), 0);
            o.setChoix(QStringLiteral("cbArticle"), 0);
            o.rafraichirMontant();
        } else if (c) {
            o.m_operateur.avertissement(QStringLiteral("Pas de configuration trouvée"));
            o.setCoche(CaseOption::cbCreate, false);
        }
    }

    // On every click, ticked or not.
    static void cbAnnulation(ControleurOptions& o) { o.remplirEtChoisir(QStringLiteral("cbModes2")); }
    // Either amount box.
    static void cbModifMontant(ControleurOptions& o) { o.remplirEtChoisir(QStringLiteral("cbModes4")); }

    static void cbSolde(ControleurOptions& o)
    {
        if (o.coche(CaseOption::cbSolde))
            o.remplir({QStringLiteral("cbArticle2")});   // no item chosen: the operator picks it
    }
};

bool Operation::cochee(const ValeursOptions& v) const
{
    // One ticked box out of its list is enough.
    for (CaseOption c : cases)
        if (v.coche(c))
            return true;
    return false;
}

const QList<Operation>& Operations()
{
    // Built once, in run order. The fifth field is `rangVerification`, so the checks run mSQL1,
    // mSQL6, mSQL2, mSQL7, mSQL3. mSQL4 has no check of its own, only its payment method.
    static const QList<Operation> operations = {
        {QStringLiteral("mSQL6"), QStringLiteral("Modification du montant de la prochaine échéance..."),
         {CaseOption::cbModifMontant, CaseOption::cbModifMontant2}, remplirMSQL6, 2, verifierMontants,
         &ValeursOptions::cbModes4, QStringLiteral("la modification des montants")},
        {QStringLiteral("mSQL1"), QStringLiteral("Modification des prélèvements..."), {CaseOption::cbIncPrel},
         remplirMSQL1, 1, verifierReport, nullptr, QStringLiteral("le report d'un mois des prélèvements")},
        {QStringLiteral("mSQL2"), QStringLiteral("Création des messages..."), {CaseOption::cbMsg}, remplirMSQL2, 3,
         verifierMessage, nullptr, QStringLiteral("la création des messages")},
        {QStringLiteral("mSQL3"), QStringLiteral("Création des échéances..."), {CaseOption::cbCreate}, remplirMSQL3, 5,
         verifierEcheance, &ValeursOptions::cbModes, QStringLiteral("la création des échéances")},
        {QStringLiteral("mSQL4"), QStringLiteral("Annulation des prélèvements..."), {CaseOption::cbAnnulation},
         remplirMSQL4, 6, nullptr, &ValeursOptions::cbModes2, QStringLiteral("l'annulation des prélèvements")},
        {QStringLiteral("mSQL7"), QStringLiteral("Remise à zéro des soldes..."), {CaseOption::cbSolde}, remplirMSQL7, 4,
         verifierSolde, nullptr, QStringLiteral("la remise à 0 des soldes")},
    };
    return operations;
}

int NombreOperations(const ValeursOptions& v)
{
    int n = 0;
    // Counts operations, not boxes: both amount boxes ticked still count as one.
    for (const Operation& op : Operations())
        n += op.cochee(v) ? 1 : 0;
    return n;
}

QString VerifierOperations(const ValeursOptions& v, ContexteVerification& contexte, bool& confirme)
{
    confirme = true;
    if (v.aucuneOperation())
        return QStringLiteral("Aucune option sélectionnée");
    // Operations without a check, such as mSQL4, are left out here and only meet the
    // payment-method loop below.
    QList<const Operation*> ordre;
    for (const Operation& op : Operations())
        if (op.cochee(v) && op.verifier)
            ordre.append(&op);
    // The ranks of the operations with a check are all different, so the sort gives one order
    // whatever the sort's stability.
    std::sort(ordre.begin(), ordre.end(),
              [](const Operation* a, const Operation* b) { return a->rangVerification < b->rangVerification; });
    for (const Operation* op : ordre) {
        const QString refus = op->verifier(v, contexte, confirme);
        // A refusal or a declined question ends the checks at once; a later operation's question
        // is never asked.
        if (!confirme || !refus.isEmpty())
            return refus;
    }
    // An operation without its payment method would run on method 0 and change nothing.
    for (const Operation& op : Operations())
        if (op.cochee(v) && op.modePaiement && !(v.*op.modePaiement))
            return QStringLiteral("Mode de paiement non valide");
    return QString();
}

const QList<CaseOperation>& CasesOperations()
{
    using C = CaseOption;
    using S = ControleurSelection;
    using K = ClicsOperations;
    // Turns Latin-1 literals into the control names a row lists.
    const auto noms = [](std::initializer_list<const char*> n) {
        QStringList l;
        for (const char* nom : n)
            l << QLatin1String(nom);
        return l;
    };
    // Each row is id, job-file name, access field, sources, source reason, exclusions, shown
    // controls and click. The two amount boxes exclude each other, the next-debit box also
    // excludes the deferral box, and both share pnlMontant2 and one click.
    static const QList<CaseOperation> cases = {
        {C::cbMsg, QStringLiteral("cbMsg"), {}, {}, {}, {}, {}, nullptr},
        {C::cbIncPrel, QStringLiteral("cbIncPrel"), {}, {}, {}, {}, noms({"Label2", "Label15", "edtDateInc", "edtDate2Inc"}),
         nullptr},
        {C::cbCreate, QStringLiteral("cbCreate"), {}, {}, {}, {}, noms({"pnlEcheance"}), K::cbCreate},
        {C::cbAnnulation, QStringLiteral("cbAnnulation"), QStringLiteral("cbAnnulation"),
         {S::FichierCsv, S::TableTemporaire}, QStringLiteral("cette source n'offre pas l'annulation des prélèvements."),
         {}, noms({"pnlAnnulation"}), K::cbAnnulation},
        {C::cbModifMontant, QStringLiteral("cbModifMontant"), {}, {}, {}, {C::cbModifMontant2}, noms({"pnlMontant2"}),
         K::cbModifMontant},
        {C::cbModifMontant2, QStringLiteral("cbModifMontant2"), {}, {}, {}, {C::cbModifMontant, C::cbIncPrel},
         noms({"pnlMontant2"}), K::cbModifMontant},
        {C::cbSolde, QStringLiteral("cbSolde"), QStringLiteral("pnlRazSolde"), {S::FichierCsv},
         QStringLiteral("seule la source 0 (fichier CSV) offre la remise à 0 des soldes."), {},
         noms({"lblArticle", "cbArticle2", "mmoSolde"}), K::cbSolde},
    };
    return cases;
}

QString LibelleCase(CaseOption c)
{
    // Every case returns; the empty text after the switch is only for a value outside these seven.
    switch (c) {
    case CaseOption::cbMsg: return QStringLiteral("Créer un message");
    case CaseOption::cbIncPrel: return QStringLiteral("Repousser 1 mois les prélèvements");
    case CaseOption::cbCreate: return QStringLiteral("Créer une échéance");
    case CaseOption::cbAnnulation: return QStringLiteral("Annuler les prélèvements");
    case CaseOption::cbModifMontant: return QStringLiteral("Modifier les montants de toutes les échéances");
    case CaseOption::cbModifMontant2: return QStringLiteral("Modifier le montant de la prochaine échéance");
    case CaseOption::cbSolde: return QStringLiteral("Remise à 0 des soldes");
    }
    return {};
}

QString LibelleOperation(const QString& modele, const QStringList& cases)
{
    for (const Operation& op : Operations()) {
        if (op.modele != modele)
            continue;
        // `libelles` collects the ticked boxes' captions, and `tous` holds all of them as the
        // fallback. mSQL6 with only "cbModifMontant2" gives that one caption; with neither name it
        // gives both, joined by " / ".
        QStringList libelles, tous;
        for (const CaseOption c : op.cases) {
            tous << LibelleCase(c);
            if (cases.contains(DefinitionCase(c).nom))
                libelles << LibelleCase(c);
        }
        return (libelles.isEmpty() ? tous : libelles).join(QStringLiteral(" / "));
    }
    // An unknown template name is returned as it stands.
    return modele;
}

const CaseOperation& DefinitionCase(CaseOption c)
{
    // Linear search over seven rows; the end is marked unreachable, so every box passed must have
    // its row in CasesOperations.
    for (const CaseOperation& d : CasesOperations())
        if (d.id == c)
            return d;
    Q_UNREACHABLE();
}
