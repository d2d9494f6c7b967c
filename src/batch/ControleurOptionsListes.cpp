/*
 * Keeps, for each list field, the item texts, a parallel list of ids or articles, and the chosen
 * index (-1 for none), and fills them from the database. remplir reads every requested list in one
 * session before touching any, so a database error empties those lists rather than leaving a mix
 * of old and new rows. Each replaced list emits listeChange, plus choixChange(-1) if it had a
 * choice. setChoix and choisirParId go through listeNommee; a change on cbArticle refreshes the
 * amount label, and valeurs() turns each choice back into an id or an article.
 */
#include "batch/ControleurOptions.h"

#include "batch/MontantsAffiches.h"
#include "firebird/Decimal.h"
#include "db/Session.h"
#include "operator/OperatorInterface.h"

// The lists the database fills (payment methods, articles), their parallel lists and choices.

// The constructor holds one entry per row: ChampNomme refuses any other name.
ControleurOptions::Liste& ControleurOptions::listeNommee(const QString& nom)
{
    return *m_listes.find(ChampNomme(ChampsListe(), nom).nom);
}

const ControleurOptions::Liste& ControleurOptions::listeNommee(const QString& nom) const
{
    return *m_listes.constFind(ChampNomme(ChampsListe(), nom).nom);
}

QStringList ControleurOptions::elements(const QString& liste) const
{
    return listeNommee(liste).elements;
}

int ControleurOptions::choix(const QString& liste) const
{
    return listeNommee(liste).choix;
}

void ControleurOptions::setChoix(const QString& liste, int index)
{
    Liste& l = listeNommee(liste);
    // An out-of-range index, such as 5 on a 3-item list, is not refused: it becomes -1, no choice.
    if (index < -1 || index >= l.elements.size())
        index = -1;
    // Choosing the same index again emits nothing and leaves the amount label alone.
    if (l.choix == index)
        return;
    l.choix = index;
    Q_EMIT choixChange(liste, index);
    // Only the article list carries a price, shown in lblMontant.
    if (liste == QLatin1String("cbArticle"))
        rafraichirMontant();
}

bool ControleurOptions::choisirParId(const QString& liste, qint64 id)
{
    const Liste& l = listeNommee(liste);
    int trouve = -1;
    for (int i = 0; i < l.elements.size() && trouve < 0; ++i) {
        // Lists read with an id column fill ids and leave articles empty, so an empty articles
        // list means the id is looked up in ids.
        const qint64 candidat = l.articles.isEmpty() ? l.ids.value(i) : l.articles.value(i).Id;
        if (candidat == id)
            trouve = i;
    }
    // An id that is not found clears the choice and returns false.
    setChoix(liste, trouve);
    return trouve >= 0;
}

void ControleurOptions::choisirPremier(const QString& liste)
{
    if (!listeNommee(liste).elements.isEmpty())
        setChoix(liste, 0);
}

void ControleurOptions::remplirEtChoisir(const QString& liste)
{
    remplir({liste});
    choisirPremier(liste);
}

void ControleurOptions::vider(const QString& liste)
{
    Liste& l = listeNommee(liste);
    // Taken before the reset, which loses the old choice.
    const bool avaitChoix = l.choix >= 0;
    l = Liste{};
    Q_EMIT listeChange(liste);
    if (avaitChoix)
        Q_EMIT choixChange(liste, -1);
}

bool ControleurOptions::remplir(const QStringList& listes)
{
    QList<Liste> lues;
    try {
        GardeSession garde(m_session);
        garde.demarrer();
        for (const QString& liste : listes)
            lues.append(lire(garde.requete(), ChampNomme(ChampsListe(), liste)));
        garde.commit();
    } catch (const DbError& e) {
        for (const QString& liste : listes)
            vider(liste);
        m_operateur.erreur(e.texte());
        return false;
    }
    // Only reached when every list was read, so lues[i] belongs to listes[i].
    for (int i = 0; i < listes.size(); ++i) {
        const QString& liste = listes[i];
        Liste& l = listeNommee(liste);
        const bool avaitChoix = l.choix >= 0;
        l = lues[i];   // items and parallel list replaced together
        Q_EMIT listeChange(liste);
        if (avaitChoix)
            Q_EMIT choixChange(liste, -1);
    }
    return true;
}

ControleurOptions::Liste ControleurOptions::lire(fb::Query& q, const ChampListe& champ)
{
    q.setSql(QLatin1String(champ.sql));
    Liste l;
    for (q.execute(); !q.eof(); q.next()) {
        // Fields with an id member read plain (id, text) rows; the others read article rows.
        if (champ.id) {
            l.ids.append(q.asInt64(0));
            l.elements.append(q.asString(1));
            continue;
        }
        tArticle a;
        a.Id = q.asInt64(0);
        a.Nom = q.asString(1);
        if (champ.tarif) {
            // A null price leaves Prix as tArticle sets it; a price that versEchelle cannot bring
            // to 4 decimals falls back to fb::Decimal{0, -4}.
            if (!q.isNull(2))
                a.Prix = decimaux::versEchelle(q.asDecimal(2), 4).value_or(fb::Decimal{0, -4});
            a.IdTva = q.asInt64(3);
        }
        l.articles.append(a);
        l.elements.append(a.Nom);
    }
    q.close();
    return l;
}

void ControleurOptions::rafraichirMontant()
{
    const Liste& l = listeNommee(QStringLiteral("cbArticle"));
    if (l.choix < 0 || l.choix >= l.articles.size())
        return;   // no article chosen: the label keeps its text
    const QString texte = montants_affiches::euro(l.articles[l.choix].Prix);
    // The same text again emits no signal.
    if (texte == m_lblMontant)
        return;
    m_lblMontant = texte;
    Q_EMIT texteChange(QStringLiteral("lblMontant"));
}

ValeursOptions ControleurOptions::valeurs() const
{
    // Starts from the stored values; only the list fields are overwritten below.
    ValeursOptions v = m_valeurs;
    for (const ChampListe& c : ChampsListe()) {
        const Liste& l = listeNommee(c.nom);
        if (c.id)
            v.*c.id = l.choix >= 0 && l.choix < l.ids.size() ? std::optional(l.ids[l.choix]) : std::nullopt;
        else
            v.*c.article = l.choix >= 0 && l.choix < l.articles.size() ? std::optional(l.articles[l.choix]) : std::nullopt;
    }
    return v;
}
