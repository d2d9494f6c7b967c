#pragma once
// The batch operations and their boxes, one entry each: the run, the checks, the options
// page's controller and the job file take what they know of an operation from these tables.
// A new operation is its template in templates/, its box in CaseOption, its values and their
// field rows (ValeursOptions.h and .cpp), its filling, checks and click handling with one entry
// in each table (Operations.cpp), and its section of the options page (PageOptions.cpp).
#include "batch/Remplissage.h"
#include "batch/ValeursOptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ControleurOptions;

// What a check may need beyond the values: the operator's answer, the database's word.
class ContexteVerification
{
public:
    virtual ~ContexteVerification() = default;
    virtual bool question(const QString& texte) = 0;
    virtual bool articleSoldeValide(qint64 idArticle) = 0;
};

struct Operation
{
    QString modele;            // its template: "mSQL6" …
    QString statut;            // the run page's status text while it runs
    QList<CaseOption> cases;   // any of them ticks it
    QString (*remplir)(const ValeursOptions&, const remplissage::Centres&);
    // Its checks: the warning of the first that fails, empty when all pass; `confirme` is set
    // false when the operator did not confirm. The operations' checks run in the order of
    // `rangVerification` (the page's rules, not the run order), then every ticked operation's
    // payment method is checked.
    int rangVerification;
    QString (*verifier)(const ValeursOptions&, ContexteVerification&, bool& confirme);
    std::optional<qint64> ValeursOptions::*modePaiement;   // the method it needs, or none
    QString libelle;           // what it does, in a sentence: "la création des messages"

    bool cochee(const ValeursOptions& v) const;
};

// In the order of the run.
const QList<Operation>& Operations();
// How many operations the ticked boxes start.
int NombreOperations(const ValeursOptions& v);

// The checks of every ticked operation: the first warning, or empty when all pass.
QString VerifierOperations(const ValeursOptions& v, ContexteVerification& contexte, bool& confirme);

struct CaseOperation
{
    CaseOption id;
    QString nom;                 // the control's name, also its key in a job file
    QString champAcces;          // the field whose visibility gives the operator the box; empty: always there
    QList<int> sources;          // the client sources that show that field; empty: every source
    QString raisonSource;        // why a job cannot tick the box with another source
    QList<CaseOption> exclues;   // unticked when this box is ticked; a job cannot tick both
    QStringList montres;         // shown by its click when it is ticked, hidden when it is not
    void (*clic)(ControleurOptions&);   // the rest of its click handling, after the exclusions
};

// In the page's order.
const QList<CaseOperation>& CasesOperations();
const CaseOperation& DefinitionCase(CaseOption c);
// The box's caption on the options page.
QString LibelleCase(CaseOption c);
// The caption of the operation of template `modele` as the options page shows it, from the
// boxes ticked for the run (job-file names); an operation two boxes start and whose box is not
// known gives both captions.
QString LibelleOperation(const QString& modele, const QStringList& cases = {});
