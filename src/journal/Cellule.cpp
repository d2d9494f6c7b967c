#include "journal/Cellule.h"

#include "systeme/Texte.h"

#include <QRegularExpression>

#include <algorithm>

Cellule Cellule::lire(const fb::Query& q, int colonne)
{
    Cellule c;
    c.type = q.columnType(colonne);
    c.nul = q.isNull(colonne);
    if (!c.nul)
        c.octets = q.asExactBytes(colonne);
    return c;
}

void PoserCle(fb::Query& q, const QString& nom, const QByteArray& octets, bool entiere)
{
    bool entier = false;
    const qint64 n = entiere ? octets.toLongLong(&entier) : 0;
    if (entier)
        q.setParam(nom, n);
    else
        q.setParamBytes(nom, octets);
}

namespace litteraux {

namespace {

QString entreApostrophes(const QString& t)
{
    QString r = t;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// A text is written as text when it reads back into the same bytes and holds no control
// character a reader could miss (tabs aside). A line end too goes as bytes: every statement of
// the journal stays on one line, which an editor that rewrites line ends (CR LF) cannot change.
// Printable ASCII, the usual case: the same characters in every character set we read.
bool asciiSimple(const QByteArray& octets)
{
    return std::all_of(octets.cbegin(), octets.cend(), [](char ch) { return ch >= 0x20 && ch < 0x7F; });
}

bool texteSur(const QByteArray& octets)
{
    for (const char ch : octets) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 && ch != '\t')
            return false;
        if (u == 0x7F)
            return false;
    }
    return texte::versCp1252(texte::depuisCp1252(octets)) == octets;
}

// Digits with a sign, a point and an exponent, as the engine writes a DECFLOAT.
bool nombreSimple(const QByteArray& octets)
{
    static const QRegularExpression forme(QStringLiteral("^[-+]?\\d+(\\.\\d*)?([eE][-+]?\\d+)?$"));
    return forme.match(QString::fromLatin1(octets)).hasMatch();
}

} // namespace

QString ecrire(const Cellule& c)
{
    if (c.nul)
        return QStringLiteral("NULL");
    const QString latin = QString::fromLatin1(c.octets);
    switch (c.type) {
    case fb::TypeColonne::Entier:
    case fb::TypeColonne::Decimal:
    case fb::TypeColonne::Flottant:
    case fb::TypeColonne::Booleen:
        return latin;
    case fb::TypeColonne::Date:
        return QStringLiteral("DATE ") + entreApostrophes(latin);
    case fb::TypeColonne::Heure:
        return QStringLiteral("TIME ") + entreApostrophes(latin);
    case fb::TypeColonne::Horodatage:
    case fb::TypeColonne::HorodatageZone:
        return QStringLiteral("TIMESTAMP ") + entreApostrophes(latin);
    case fb::TypeColonne::HeureZone:
        return QStringLiteral("TIME ") + entreApostrophes(latin);
    case fb::TypeColonne::DecFlottant:
        // NaN and the infinities have no numeric literal: quoted, the engine converts them.
        return nombreSimple(c.octets) ? latin : entreApostrophes(latin);
    case fb::TypeColonne::Texte:
        if (asciiSimple(c.octets))
            return entreApostrophes(latin);
        if (texteSur(c.octets))
            return entreApostrophes(texte::depuisCp1252(c.octets));
        break;
    case fb::TypeColonne::Octets:
    case fb::TypeColonne::Autre:
        break;
    }
    return QStringLiteral("X'") + QString::fromLatin1(c.octets.toHex().toUpper()) + QLatin1Char('\'');
}

namespace {

// The text between the quotes that open at `debut` and close the literal, doubled quotes made
// single; nullopt when the literal is not so.
std::optional<QString> cite(const QString& t, qsizetype debut)
{
    if (t.size() < debut + 2 || t.at(debut) != QLatin1Char('\'') || !t.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    QString contenu = t.mid(debut + 1, t.size() - debut - 2);
    // Every quote inside goes by pairs.
    if (contenu.count(QLatin1Char('\'')) % 2 != 0)
        return std::nullopt;
    contenu.replace(QLatin1String("''"), QLatin1String("'"));
    return contenu;
}

Lu valide(const std::optional<QByteArray>& octets)
{
    return {true, octets};
}

// DATE '...', TIME '...', TIMESTAMP '...': plain characters.
Lu moment(const QString& t, const char* prefixe)
{
    const auto c = cite(t, qsizetype(qstrlen(prefixe)));
    return c && !c->isEmpty() && c->toLatin1() == c->toUtf8() ? valide(c->toLatin1()) : Lu{};
}

Lu octetsHex(const QString& t)
{
    const auto c = cite(t, 1);
    if (!c)
        return {};
    const QByteArray hex = c->toLatin1();
    if (hex.size() % 2 != 0 || !std::all_of(hex.cbegin(), hex.cend(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); }))
        return {};
    return valide(QByteArray::fromHex(hex));
}

// A number: the engine reads it exactly.
Lu nombre(const QString& t)
{
    bool chiffre = false;
    for (const QChar ch : t) {
        if (ch.isDigit())
            chiffre = true;
        else if (!(ch == QLatin1Char('-') || ch == QLatin1Char('+') || ch == QLatin1Char('.') || ch == QLatin1Char('e')
                   || ch == QLatin1Char('E')) || ch.unicode() > 0x7F)
            return {};
    }
    return chiffre ? valide(t.toLatin1()) : Lu{};
}

} // namespace

Lu lire(const QString& litteral)
{
    const QString& t = litteral;
    if (t == QLatin1String("NULL"))
        return valide(std::nullopt);
    if (t == QLatin1String("TRUE") || t == QLatin1String("FALSE"))
        return valide(t.toLatin1());
    for (const char* prefixe : {"DATE ", "TIME ", "TIMESTAMP "})
        if (t.startsWith(QLatin1String(prefixe)))
            return moment(t, prefixe);
    if (t.startsWith(QLatin1String("X'")))
        return octetsHex(t);
    if (t.startsWith(QLatin1Char('\''))) {
        const auto c = cite(t, 0);
        return c ? valide(texte::versCp1252(*c)) : Lu{};
    }
    return nombre(t);
}

QString texteCle(const QList<QByteArray>& valeurs)
{
    QStringList parties;
    for (const QByteArray& v : valeurs)
        parties << texte::depuisCp1252(v).trimmed();
    return parties.join(QLatin1Char('/'));
}

QString texteDbKey(const QByteArray& dbKey)
{
    return QLatin1Char('#') + QString::fromLatin1(dbKey.toHex().toUpper());
}

} // namespace litteraux
