#pragma once
// What the files of a statement share: its parameters, its prepared statement and cursor, and
// the row its output message is read from. Include it only from the client layer's own files.
#include "firebird/DatabaseInterne.h"
#include "firebird/ParametresNommes.h"
#include "firebird/Query.h"

#include <QByteArray>
#include <QHash>
#include <QTime>

#include <cstring>
#include <optional>
#include <variant>
#include <vector>

namespace fb {

using Firebird::IMessageMetadata;
using Firebird::IResultSet;
using Firebird::IStatement;

struct Nul
{
};
using Valeur = std::variant<std::monostate, Nul, qint64, QByteArray, QDate, Decimal>;

// One column of the output message, as the engine describes it.
struct Colonne
{
    QString nom;
    unsigned type = 0;
    int sousType = 0;
    unsigned jeu = 0;   // character set
    unsigned longueur = 0;
    int echelle = 0;
    unsigned decalage = 0;
    unsigned decalageNul = 0;
};

struct Query::Impl : Dependant, CurseurOuvert
{
    Database* base = nullptr;
    Transaction* transaction = nullptr;
    QString sql;
    SqlPositionnel positionnel;
    std::vector<Valeur> valeurs;   // one per distinct name
    // Each name upper-cased, to its index: the journal binds hundreds of keys a statement.
    QHash<QString, int> indexNoms;

    Owned<IStatement> st;
    bool aCurseur = false;
    Owned<IMessageMetadata> sortie;
    std::vector<Colonne> colonnes;
    std::vector<unsigned char> ligne;
    Owned<IResultSet> rs;
    bool ligneCourante = false;

    Client::Impl& client() const { return *base->impl()->client; }

    void fermerCurseur() override;
    void liberer();

    void avantDetachement() override { liberer(); }
    void baseDetruite() override { base = nullptr; }
    void transactionDetruite() override { transaction = nullptr; }

    ITransaction* exigerTransaction() const;
    int index(const QString& nom) const;
    void poser(const QString& nom, Valeur v) { valeurs[size_t(index(nom))] = std::move(v); }

    // Prepares the statement and reads the description of its output message.
    void preparer(ITransaction* tra);
    void executer();
    bool suivant();

    // The input message: each marker typed after the value bound to it.
    Owned<IMessageMetadata> entree(Appel& appel, std::vector<unsigned char>& tampon);

    // The output message of the current row.
    const Colonne& colonne(int i) const;
    // The current row's cell, or nullptr when it is null. Raises when there is no current row.
    const unsigned char* cellule(int i) const;
    QByteArray octetsTexte(const Colonne& col, const unsigned char* p) const;
    static TypeColonne genre(const Colonne& col);
    // Integer columns, scaled or not, as their raw value.
    static std::optional<qint64> brut(const Colonne& col, const unsigned char* p);
    QDate date(const unsigned char* p) const;
    QTime heure(const unsigned char* p) const;
    QByteArray dateExacte(const unsigned char* p) const;    // yyyy-MM-dd
    QByteArray heureExacte(const unsigned char* p) const;   // hh:mm:ss.ffff

    template <class T>
    static T lire(const unsigned char* p)
    {
        T x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
};

} // namespace fb
