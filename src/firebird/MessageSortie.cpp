// The output message of a statement: its columns and the current row read as values.
#include "firebird/QueryInterne.h"

#include "systeme/Texte.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

using namespace Firebird;

namespace fb {

using decimaux::puissance10;

// Indexes are checked against the columns read at preparation; after release the list is empty and
// every index throws.
const Colonne& Query::Impl::colonne(int i) const
{
    if (i < 0 || size_t(i) >= colonnes.size())
        throw DbError(QStringLiteral("Colonne %1 hors de la requête (%2 colonnes).").arg(i).arg(colonnes.size()));
    return colonnes[size_t(i)];
}

// Every reader below starts here, so each throws on a bad index or when no row is current, and
// gets nullptr for a null cell or an SQL_NULL column.
const unsigned char* Query::Impl::cellule(int i) const
{
    const Colonne& col = colonne(i);
    if (!ligneCourante)
        throw DbError(QStringLiteral("La requête n'a pas de ligne courante."));
    short nul;
    // The null flag is copied out with memcpy instead of being read through a cast pointer into
    // the byte buffer.
    std::memcpy(&nul, ligne.data() + col.decalageNul, sizeof nul);
    if (nul || col.type == SQL_NULL)
        return nullptr;
    return ligne.data() + col.decalage;
}

// SQL_TEXT gives its full declared length, padding included; SQL_VARYING gives the bytes its
// two-byte prefix counts; any other type is taken as a blob identifier and read whole.
QByteArray Query::Impl::octetsTexte(const Colonne& col, const unsigned char* p) const
{
    if (col.type == SQL_TEXT)
        return QByteArray(reinterpret_cast<const char*>(p), int(col.longueur));
    if (col.type == SQL_VARYING) {
        const auto l = lire<unsigned short>(p);
        return QByteArray(reinterpret_cast<const char*>(p + sizeof l), l);
    }
    // SQL_BLOB
    auto id = lire<ISC_QUAD>(p);
    // Reading a blob needs the active transaction: without one this throws before the blob is
    // opened.
    ITransaction* tra = exigerTransaction();
    Appel appel(client());
    Owned<IBlob> blob(appel([&](ThrowStatusWrapper* s) {
        return base->impl()->att->openBlob(s, tra, &id, 0, nullptr);
    }));
    QByteArray resultat;
    char morceau[8192];
    for (;;) {
        unsigned lu = 0;
        const int r = appel([&](ThrowStatusWrapper* s) { return blob->getSegment(s, sizeof morceau, morceau, &lu); });
        // RESULT_SEGMENT means the segment was longer than the 8192-byte buffer and its rest comes
        // on the next call, so both results append; any other result ends the loop.
        if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
            break;
        resultat.append(morceau, int(lu));
    }
    blob.finish(appel, [](ThrowStatusWrapper* s, IBlob* b) { b->close(s); });
    return resultat;
}

TypeColonne Query::Impl::genre(const Colonne& col)
{
    switch (col.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // A negative scale makes an integer column a decimal: an SQL_LONG with scale -2 gives
        // Decimal, with scale 0 Entier.
        return col.echelle < 0 ? TypeColonne::Decimal : TypeColonne::Entier;
    case SQL_TEXT:
    case SQL_VARYING:
        return col.jeu == 1 ? TypeColonne::Octets : TypeColonne::Texte;   // 1: OCTETS
    case SQL_BLOB:
        return col.sousType == 1 ? TypeColonne::Texte : TypeColonne::Octets;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return TypeColonne::Flottant;
    case SQL_TYPE_DATE:
        return TypeColonne::Date;
    case SQL_TYPE_TIME:
        return TypeColonne::Heure;
    case SQL_TIMESTAMP:
        return TypeColonne::Horodatage;
    case SQL_BOOLEAN:
        return TypeColonne::Booleen;
    default:
        return TypeColonne::Autre;
    }
}

// The stored integer of a SHORT, LONG or INT64 column widened to 64 bits, with no scale applied;
// nullopt for any other type lets callers fall back to their own cases.
std::optional<qint64> Query::Impl::brut(const Colonne& col, const unsigned char* p)
{
    switch (col.type) {
    case SQL_SHORT:
        return lire<qint16>(p);
    case SQL_LONG:
        return lire<qint32>(p);
    case SQL_INT64:
        return lire<qint64>(p);
    default:
        return std::nullopt;
    }
}

QDate Query::Impl::date(const unsigned char* p) const
{
    unsigned a = 0, m = 0, j = 0;
    client().util->decodeDate(lire<ISC_DATE>(p), &a, &m, &j);
    return QDate(int(a), int(m), int(j));
}

QTime Query::Impl::heure(const unsigned char* p) const
{
    unsigned h = 0, mi = 0, s = 0, f = 0;
    client().util->decodeTime(lire<ISC_TIME>(p), &h, &mi, &s, &f);
    // The engine's fraction counts ten-thousandths of a second; dividing by 10 gives milliseconds,
    // so 12345 becomes 1234 ms.
    return QTime(int(h), int(mi), int(s), int(f / 10));
}

int Query::columnCount() const { return int(d->colonnes.size()); }
QString Query::columnName(int colonne) const { return d->colonne(colonne).nom; }
TypeColonne Query::columnType(int colonne) const { return Impl::genre(d->colonne(colonne)); }

// Also throws, through cellule, when the query has no current row.
bool Query::isNull(int colonne) const { return d->cellule(colonne) == nullptr; }

qint64 Query::asInt64(int colonne) const
{
    const unsigned char* p = d->cellule(colonne);
    if (!p)
        return 0;
    const Colonne& col = d->colonne(colonne);
    if (const auto v = Impl::brut(col, p))
        return col.echelle < 0 ? *v / puissance10(-col.echelle) : *v;
    switch (col.type) {
    case SQL_BOOLEAN:
        return Impl::lire<unsigned char>(p) ? 1 : 0;
    case SQL_FLOAT:
        // Floating values are truncated by the cast, not rounded.
        return qint64(Impl::lire<float>(p));
    case SQL_DOUBLE:
        return qint64(Impl::lire<double>(p));
    case SQL_TEXT:
    case SQL_VARYING: {
        bool ok = false;
        // Text counts only when the whole trimmed text parses: "12a" or "1.5" falls through to the
        // error.
        const qint64 v = d->octetsTexte(col, p).trimmed().toLongLong(&ok);
        if (ok)
            return v;
        break;
    }
    default:
        break;
    }
    throw DbError(QStringLiteral("La colonne %1 ne se lit pas comme un nombre entier.").arg(col.nom));
}

qint32 Query::asInteger(int colonne) const { return static_cast<qint32>(asInt64(colonne)); }

Decimal Query::asDecimal(int colonne) const
{
    const unsigned char* p = d->cellule(colonne);
    if (!p)
        return {};
    const Colonne& col = d->colonne(colonne);
    // Integer columns keep their raw value and the column's scale, so nothing is lost.
    if (const auto v = Impl::brut(col, p))
        return {*v, col.echelle};
    if (col.type == SQL_TEXT || col.type == SQL_VARYING) {
        const QByteArray t = d->octetsTexte(col, p).trimmed();
        static const QRegularExpression forme(QStringLiteral("^([-+]?)(\\d*)(?:\\.(\\d*))?$"));
        const auto m = forme.match(QString::fromLatin1(t));
        // An optional sign, integer digits and optional fraction digits, with at least one digit
        // and at most 18 after the point: " -12.50" gives digits 1250 with echelle -2, then the
        // sign makes it -1250.
        if (m.hasMatch() && !(m.captured(2) + m.captured(3)).isEmpty() && m.captured(3).size() <= 18) {
            Decimal r{(m.captured(2) + m.captured(3)).toLongLong(), -int(m.captured(3).size())};
            if (m.captured(1) == QLatin1String("-"))
                r.valeur = -r.valeur;
            return r;
        }
    }
    if (col.type == SQL_FLOAT || col.type == SQL_DOUBLE) {
        // Floating columns have no exact value to give: six decimals, like the engine's own casts.
        const double x = col.type == SQL_FLOAT ? double(Impl::lire<float>(p)) : Impl::lire<double>(p);
        // 1.2345678 becomes 1234568 at echelle -6.
        return Decimal{qint64(std::llround(x * 1e6)), -6};
    }
    throw DbError(QStringLiteral("La colonne %1 ne se lit pas comme un nombre.").arg(col.nom));
}

QString Query::asString(int colonne) const
{
    const unsigned char* p = d->cellule(colonne);
    if (!p)
        return {};
    const Colonne& col = d->colonne(colonne);
    switch (col.type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
        // Text and blob cells are decoded from CP1252 bytes whatever the column's character set.
        return texte::depuisCp1252(d->octetsTexte(col, p));
    default:
        break;
    }
    // value() sends text back to asString, but texts were handled above, so the two calls never
    // loop; decimals, dates, time stamps and booleans then get fixed formats instead of
    // QVariant's.
    const QVariant v = value(colonne);
    switch (Impl::genre(col)) {
    case TypeColonne::Decimal:
        return asDecimal(colonne).texte();
    case TypeColonne::Date:
        return v.toDate().toString(Qt::ISODate);
    case TypeColonne::Horodatage:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case TypeColonne::Booleen:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return v.toString();
    }
}

QDate Query::asDate(int colonne) const
{
    const unsigned char* p = d->cellule(colonne);
    if (!p)
        return {};
    const Colonne& col = d->colonne(colonne);
    // Only DATE and TIMESTAMP columns give a date; the time part of a time stamp is dropped.
    if (col.type == SQL_TYPE_DATE)
        return d->date(p);
    if (col.type == SQL_TIMESTAMP)
        return d->date(p);   // the date comes first in a time stamp
    throw DbError(QStringLiteral("La colonne %1 n'est pas une date.").arg(col.nom));
}

namespace {

// The journal reads every cell of every row it keeps through asExactBytes: these write the
// common types straight into bytes, as QDate::toString(Qt::ISODate) and Decimal::texte() do,
// without their formatting machinery.

// "yyyy-MM-dd"; the engine's dates lie in years 1 to 9999.
QByteArray dateIso(unsigned a, unsigned m, unsigned j)
{
    // Each field is written digit by digit from its units: year 42 gives "0042", month 3 gives
    // "03".
    char t[10] = {char('0' + a / 1000 % 10), char('0' + a / 100 % 10), char('0' + a / 10 % 10), char('0' + a % 10), '-',
                  char('0' + m / 10 % 10), char('0' + m % 10), '-', char('0' + j / 10 % 10), char('0' + j % 10)};
    return QByteArray(t, sizeof t);
}

// A scaled integer's digits with `decimales` (at least 1) after the point.
QByteArray chiffresDecimaux(qint64 valeur, int decimales)
{
    const bool negatif = valeur < 0;
    // The magnitude is taken in unsigned arithmetic so the most negative qint64 still negates
    // exactly.
    quint64 m = negatif ? quint64(0) - quint64(valeur) : quint64(valeur);
    char t[48];
    char* fin = t + sizeof t;
    char* p = fin;
    // Digits are written backwards from the end of the buffer: the fraction, the point, then at
    // least one integer digit. 12345 with 2 decimals gives "123.45"; 5 with 3 gives "0.005".
    for (int i = 0; i < decimales; ++i, m /= 10)
        *--p = char('0' + m % 10);
    *--p = '.';
    do
        *--p = char('0' + m % 10);
    while ((m /= 10) > 0);
    if (negatif)
        *--p = '-';
    return QByteArray(p, int(fin - p));
}

} // namespace

QByteArray Query::Impl::dateExacte(const unsigned char* p) const
{
    unsigned a = 0, m = 0, j = 0;
    client().util->decodeDate(lire<ISC_DATE>(p), &a, &m, &j);
    // Years outside 1 to 9999 go through QDate's own formatting, which dateIso's four digits
    // cannot give.
    if (a < 1 || a > 9999)
        return QDate(int(a), int(m), int(j)).toString(Qt::ISODate).toLatin1();
    return dateIso(a, m, j);
}

QByteArray Query::Impl::heureExacte(const unsigned char* p) const
{
    unsigned h = 0, mi = 0, s = 0, f = 0;
    client().util->decodeTime(lire<ISC_TIME>(p), &h, &mi, &s, &f);
    char t[32];
    // Four fraction digits in ten-thousandths: 10:05:03 with fraction 1500 gives "10:05:03.1500";
    // each modulo keeps its field within its width.
    std::snprintf(t, sizeof t, "%02u:%02u:%02u.%04u", h % 100, mi % 100, s % 100, f % 10000);
    return QByteArray(t);
}

// Unlike asString, text stays as undecoded bytes, and floating values get enough significant
// digits to read back the same value: 9 for float, 17 for double.
QByteArray Query::asExactBytes(int colonne) const
{
    const unsigned char* p = d->cellule(colonne);
    if (!p)
        return {};
    const Colonne& col = d->colonne(colonne);
    switch (col.type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
        return d->octetsTexte(col, p);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Scales down to -18 are written straight from the raw integer; a deeper scale goes
        // through Decimal::texte().
        if (col.echelle < 0 && -col.echelle <= 18)
            return chiffresDecimaux(*Impl::brut(col, p), -col.echelle);
        if (col.echelle < 0)
            return asDecimal(colonne).texte().toLatin1();
        return QByteArray::number(*Impl::brut(col, p));
    case SQL_FLOAT:
        return QByteArray::number(double(Impl::lire<float>(p)), 'g', 9);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QByteArray::number(Impl::lire<double>(p), 'g', 17);
    case SQL_TYPE_DATE:
        return d->dateExacte(p);
    case SQL_TYPE_TIME:
        return d->heureExacte(p);
    case SQL_TIMESTAMP:
        // The time part of a time stamp lies ISC_DATE bytes after its date.
        return d->dateExacte(p) + ' ' + d->heureExacte(p + sizeof(ISC_DATE));
    case SQL_BOOLEAN:
        return Impl::lire<unsigned char>(p) ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
    default:
        throw DbError(QStringLiteral("La colonne %1 est d'un type que le programme ne sait pas lire (%2).")
                          .arg(col.nom)
                          .arg(col.type));
    }
}

// Scaled integers become a Decimal, plain integers a qint64, texts and text blobs a QString, other
// blobs a QByteArray; a type not listed gives an invalid QVariant, as a null cell does.
QVariant Query::value(int colonne) const
{
    const unsigned char* p = d->cellule(colonne);
    if (!p)
        return {};
    const Colonne& col = d->colonne(colonne);
    switch (col.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (col.echelle < 0)
            return QVariant::fromValue(asDecimal(colonne));
        return QVariant::fromValue(*Impl::brut(col, p));
    case SQL_FLOAT:
        return double(Impl::lire<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Impl::lire<double>(p);
    case SQL_TEXT:
    case SQL_VARYING:
        return asString(colonne);
    case SQL_BLOB:
        if (col.sousType == 1)
            return asString(colonne);
        return d->octetsTexte(col, p);
    case SQL_TYPE_DATE:
        return d->date(p);
    case SQL_TYPE_TIME:
        return d->heure(p);
    case SQL_TIMESTAMP:
        return QDateTime(d->date(p), d->heure(p + sizeof(ISC_DATE)));
    case SQL_BOOLEAN:
        return Impl::lire<unsigned char>(p) != 0;
    default:
        return {};
    }
}

} // namespace fb
