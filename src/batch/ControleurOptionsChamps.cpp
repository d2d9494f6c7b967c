/*
 * Implements the options controller's field state: today through a replaceable clock, and start
 * dates and amounts computed from it. It also keeps the visibility of the fields named by the box
 * table, and provides the guarded setters for dates, amounts, texts, the amount choice and the
 * message type. Each field is reached through the ChampsDate, ChampsMontant or ChampsTexte rows,
 * whose member pointers address ValeursOptions directly. The setters emit their change signal only
 * when the stored value changes.
 */
#include "batch/ControleurOptions.h"

#include "firebird/Decimal.h"

// The fields: their visibility, the date and amount editors with their start values and
// minimums, the texts, the amount choice and the message type.

void ControleurOptions::setAujourdhui(std::function<QDate()> horloge)
{
    m_horloge = std::move(horloge);
}

QDate ControleurOptions::aujourdhui() const
{
    return m_horloge();
}

ValeursOptions ControleurOptions::valeursDepart() const
{
    ValeursOptions v;
    const QDate jour = aujourdhui();
    for (const ChampDate& c : ChampsDate())
        v.*c.membre = c.depart(jour);
    return v;
}

void ControleurOptions::initialiserValeurs()
{
    const ValeursOptions depart = valeursDepart();
    for (const ChampDate& c : ChampsDate()) {
        m_valeurs.*c.membre = depart.*c.membre;
        // Every date signals, even when unchanged, so the page is refreshed after a reset.
        Q_EMIT dateChange(c.nom);
    }
    for (const ChampMontant& c : ChampsMontant())
        m_valeurs.*c.membre = depart.*c.membre;
    // The neutral value of the amount choice in force: plus 0 for "Fixe".
    if (m_valeurs.rgChoix2 == 1)
        m_valeurs.edtValeur1 = fb::Decimal{0, -2};
    // The amounts are signalled only after the rgChoix2 adjustment, so the page never sees the
    // intermediate value.
    for (const ChampMontant& c : ChampsMontant())
        Q_EMIT montantChange(c.nom);
}

const QStringList& ControleurOptions::champs()
{
    static const QStringList noms = [] {
        QStringList n;
        // Collects each access field and each shown field once, in table order; empty access names
        // are skipped.
        for (const CaseOperation& d : CasesOperations())
            for (const QString& nom : QStringList(d.champAcces) + d.montres)
                if (!nom.isEmpty() && !n.contains(nom))
                    n << nom;
        return n;
    }();
    return noms;
}

bool ControleurOptions::visible(const QString& nom) const
{
    // Names outside champs() have no entry and read as visible.
    return m_visibles.value(nom, true);
}

void ControleurOptions::setVisible(const QString& nom, bool valeur)
{
    auto it = m_visibles.find(nom);
    // Unknown names are ignored rather than added, so only the fields the constructor registered
    // are tracked.
    if (it == m_visibles.end() || *it == valeur)
        return;
    *it = valeur;
    Q_EMIT visibiliteChange(nom, valeur);
}

QDate ControleurOptions::date(const QString& nom) const
{
    return m_valeurs.*ChampNomme(ChampsDate(), nom).membre;
}

QDate ControleurOptions::dateMinimum(const QString& nom) const
{
    const ChampDate& c = ChampNomme(ChampsDate(), nom);
    return c.minimum ? c.minimum(aujourdhui()) : QDate();
}

bool ControleurOptions::setDate(const QString& nom, const QDate& valeur)
{
    // The row is looked up first, so an unknown name raises even when the date is invalid.
    const auto membre = ChampNomme(ChampsDate(), nom).membre;
    if (!valeur.isValid())
        return false;
    const QDate minimum = dateMinimum(nom);
    if (minimum.isValid() && valeur < minimum)
        return false;
    if (m_valeurs.*membre != valeur) {
        m_valeurs.*membre = valeur;
        Q_EMIT dateChange(nom);
    }
    return true;
}

fb::Decimal ControleurOptions::montant(const QString& nom) const
{
    return m_valeurs.*ChampNomme(ChampsMontant(), nom).membre;
}

bool ControleurOptions::setMontant(const QString& nom, const fb::Decimal& valeur)
{
    const auto membre = ChampNomme(ChampsMontant(), nom).membre;
    const auto deux = decimaux::versEchelle(valeur, 2);
    // An empty result from versEchelle refuses the value, and the stored amount stays.
    if (!deux)
        return false;
    if (!(m_valeurs.*membre == *deux)) {
        m_valeurs.*membre = *deux;
        Q_EMIT montantChange(nom);
    }
    return true;
}

QString ControleurOptions::texte(const QString& nom) const
{
    // The two captions are answered before the row lookup. setTexte looks only among the rows, so
    // the captions cannot be written there.
    if (nom == QLatin1String("lblMontant"))
        return m_lblMontant;
    if (nom == QLatin1String("Label27"))
        return m_label27;
    return m_valeurs.*ChampNomme(ChampsTexte(), nom).membre;
}

void ControleurOptions::setTexte(const QString& nom, const QString& texte)
{
    QString& cible = m_valeurs.*ChampNomme(ChampsTexte(), nom).membre;
    if (cible == texte)
        return;
    cible = texte;
    Q_EMIT texteChange(nom);
}

void ControleurOptions::setRgChoix2(int index)
{
    // Only 0 and 1 are accepted; an out-of-range or unchanged index changes nothing and emits
    // nothing.
    if ((index != 0 && index != 1) || index == m_valeurs.rgChoix2)
        return;
    m_valeurs.rgChoix2 = index;
    // The value put in is the one that leaves amounts unchanged: 100 per cent, or plus 0.
    m_label27 = index == 0 ? QStringLiteral("Pourcentage") : QStringLiteral("Modifier de ");
    // 10000 at scale -2 is 100.00; 0 at scale -2 is 0.00.
    m_valeurs.edtValeur1 = index == 0 ? fb::Decimal{10000, -2} : fb::Decimal{0, -2};
    Q_EMIT rgChoix2Change(index);
    Q_EMIT texteChange(QStringLiteral("Label27"));
    Q_EMIT montantChange(QStringLiteral("edtValeur1"));
}

void ControleurOptions::setTypeMessage(int type)
{
    // Types outside 0 to 2 are ignored, so exactly one menu item stays marked.
    if (type < 0 || type > 2 || type == m_valeurs.typeMessage)
        return;
    m_valeurs.typeMessage = type;
    Q_EMIT typeMessageChange(type);
}
