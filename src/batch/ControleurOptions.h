#pragma once
// The rules and the state of the options page, without any widget: the boxes and their
// click handling, the exclusions, the visibility of every field, the database-filled lists
// with their parallel lists, the dates, amounts and texts, and the message type. The page
// mirrors this state; the command-line job drives the very same methods.
#include "batch/Article.h"
#include "batch/Operations.h"
#include "batch/ValeursOptions.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class OperatorInterface;
class Session;
namespace fb {
class Query;
}

class ControleurOptions : public QObject
{
    Q_OBJECT
public:
    ControleurOptions(Session& session, OperatorInterface& operateur, QObject* parent = nullptr);

    // The boxes in the page's order, and their control names.
    static const QList<CaseOption>& cases();
    static QString nomCase(CaseOption c);
    static std::optional<CaseOption> caseParNom(const QString& nom);

    // Today, replaceable so that calendar edges can be exercised.
    void setAujourdhui(std::function<QDate()> horloge);
    QDate aujourdhui() const;

    // The start values of the date and amount editors, relative to today, as the page shows
    // them when the program starts.
    void initialiserValeurs();
    // Those start values.
    ValeursOptions valeursDepart() const;

    bool coche(CaseOption c) const;
    // Runs the box's click handling when the state changes, whoever asks. Ticking a box that
    // the client source hides is refused (false): the operator cannot reach it either.
    bool setCoche(CaseOption c, bool coche);
    bool accessible(CaseOption c) const;
    // Shows the boxes that the client source offers and unticks the others.
    void adapterASource(int source);

    // Visibility of the fields that the box table names (the boxes' access fields and the
    // fields their clicks show), by control name; any other field is always visible.
    static const QStringList& champs();
    bool visible(const QString& nom) const;
    void setVisible(const QString& nom, bool visible);

    // The fields below are named by their rows in ValeursOptions.h; a name that no row holds
    // raises std::invalid_argument.

    // The lists: their item texts, the chosen index (-1: none) and the parallel lists behind
    // them, method ids or articles.
    QStringList elements(const QString& liste) const;
    int choix(const QString& liste) const;
    void setChoix(const QString& liste, int index);
    // Chooses the item whose method or article id is `id`; false (and no item chosen) when the
    // list holds no such id.
    bool choisirParId(const QString& liste, qint64 id);
    QList<qint64> ids(const QString& liste) const { return listeNommee(liste).ids; }
    QList<tArticle> articles(const QString& liste) const { return listeNommee(liste).articles; }

    // Date editors, with their minimum (invalid when there is none). A date before the minimum
    // is refused (false) and the value stays.
    QDate date(const QString& nom) const;
    QDate dateMinimum(const QString& nom) const;
    bool setDate(const QString& nom, const QDate& date);

    // Amount editors, two decimals.
    fb::Decimal montant(const QString& nom) const;
    bool setMontant(const QString& nom, const fb::Decimal& valeur);

    // The typed texts, and the captions "lblMontant" and "Label27" (read only).
    QString texte(const QString& nom) const;
    void setTexte(const QString& nom, const QString& texte);

    int rgChoix2() const { return m_valeurs.rgChoix2; }
    void setRgChoix2(int index);            // runs its handling when the choice changes
    bool valeur1DeuxDecimales() const { return m_valeurs.rgChoix2 == 1; }

    // Message type: 1 "Alerte", 2 "Message", 0 "Remarque". Exactly one menu item is marked:
    // the one of the type in force.
    int typeMessage() const { return m_valeurs.typeMessage; }
    void setTypeMessage(int type);
    bool marque(int type) const { return type == m_valeurs.typeMessage; }

    ValeursOptions valeurs() const;

Q_SIGNALS:
    void cocheChange(CaseOption c, bool coche);
    void visibiliteChange(const QString& nom, bool visible);
    void listeChange(const QString& liste);
    void choixChange(const QString& liste, int index);
    void dateChange(const QString& nom);
    void montantChange(const QString& nom);
    void texteChange(const QString& nom);
    void rgChoix2Change(int index);
    void typeMessageChange(int type);

private:
    struct Liste
    {
        QStringList elements;
        QList<qint64> ids;          // payment-method lists
        QList<tArticle> articles;   // article lists
        int choix = -1;
    };

    // The boxes' own click handling, beside the operation table.
    friend struct ClicsOperations;
    void cliquer(CaseOption c);
    // One transaction for the whole click, committed once; on failure the error is shown,
    // the transaction rolled back and every list of the click left empty.
    bool remplir(const QStringList& listes);
    static Liste lire(fb::Query& q, const ChampListe& champ);
    void vider(const QString& liste);
    void choisirPremier(const QString& liste);
    void remplirEtChoisir(const QString& liste);
    void rafraichirMontant();
    const Liste& listeNommee(const QString& nom) const;
    Liste& listeNommee(const QString& nom);

    Session& m_session;
    OperatorInterface& m_operateur;
    std::function<QDate()> m_horloge;

    ValeursOptions m_valeurs;
    QHash<QString, bool> m_visibles;
    QHash<QString, Liste> m_listes;
    QString m_lblMontant = QStringLiteral("Montant");
    QString m_label27 = QStringLiteral("Pourcentage");
};
