#include "batch/ControleurOptions.h"

// The boxes and the dispatch of their clicks; what differs from box to box is in the box table
// and each box's own click handling beside it (Operations.cpp).

ControleurOptions::ControleurOptions(Session& session, OperatorInterface& operateur, QObject* parent)
    : QObject(parent), m_session(session), m_operateur(operateur), m_horloge([] { return QDate::currentDate(); })
{
    for (const QString& nom : champs())
        m_visibles.insert(nom, false);
    for (const CaseOperation& d : CasesOperations())
        if (!d.champAcces.isEmpty())
            m_visibles[d.champAcces] = true;
    for (const ChampListe& liste : ChampsListe())
        m_listes.insert(liste.nom, Liste{});
    initialiserValeurs();
}

const QList<CaseOption>& ControleurOptions::cases()
{
    static const QList<CaseOption> ordre = [] {
        QList<CaseOption> c;
        for (const CaseOperation& d : CasesOperations())
            c << d.id;
        return c;
    }();
    return ordre;
}

QString ControleurOptions::nomCase(CaseOption c)
{
    return DefinitionCase(c).nom;
}

std::optional<CaseOption> ControleurOptions::caseParNom(const QString& nom)
{
    for (const CaseOperation& d : CasesOperations())
        if (d.nom == nom)
            return d.id;
    return std::nullopt;
}

bool ControleurOptions::coche(CaseOption c) const
{
    return m_valeurs.coche(c);
}

bool ControleurOptions::accessible(CaseOption c) const
{
    const QString& champ = DefinitionCase(c).champAcces;
    return champ.isEmpty() || visible(champ);
}

void ControleurOptions::adapterASource(int source)
{
    // A box never stays ticked under a source that does not offer it.
    for (const CaseOperation& d : CasesOperations()) {
        if (d.champAcces.isEmpty())
            continue;
        const bool offerte = d.sources.isEmpty() || d.sources.contains(source);
        setVisible(d.champAcces, offerte);
        if (!offerte)
            setCoche(d.id, false);
    }
}

bool ControleurOptions::setCoche(CaseOption c, bool valeur)
{
    if (valeur && !accessible(c))
        return false;
    if (coche(c) == valeur)
        return true;
    m_valeurs.setCoche(c, valeur);
    Q_EMIT cocheChange(c, valeur);
    cliquer(c);
    return true;
}

void ControleurOptions::cliquer(CaseOption c)
{
    const CaseOperation& d = DefinitionCase(c);
    // A box unticked here goes through its own click handling before this one goes on.
    if (coche(c))
        for (CaseOption exclue : d.exclues)
            setCoche(exclue, false);
    for (const QString& nom : d.montres)
        setVisible(nom, coche(c));
    if (d.clic)
        d.clic(*this);
}
