/*
 * Converts between text and Windows-1252 through one table for bytes 0x80..0x9F, every other byte
 * being the code point of the same value. versCp1252 and horsCp1252 use the same test, so a text
 * that horsCp1252 passes converts with no "?". decoderFichier chooses UTF-8 or Windows-1252 by
 * validity. The CSV helpers use ";" with doubled quotes, and champsCsv reads back what champCsv
 * and ligneCsv write.
 */
#include "systeme/Texte.h"

#include <QStringDecoder>
#include <array>

namespace texte {
namespace {

// 0x80..0x9F; 0 marks the bytes that Windows-1252 leaves undefined.
constexpr std::array<char16_t, 32> kHaut = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

QString depuisCp1252(const QByteArray& octets)
{
    // One UTF-16 unit per byte, so the result has the input's length and the loop fills every
    // unit.
    QString resultat(octets.size(), Qt::Uninitialized);
    QChar* sortie = resultat.data();
    for (const char c : octets) {
        const auto b = static_cast<unsigned char>(c);
        char16_t u = b;
        // A zero entry keeps the byte's own value as the code point, the C1 control that lets the
        // byte round-trip.
        if (b >= 0x80 && b <= 0x9F && kHaut[b - 0x80] != 0)
            u = kHaut[b - 0x80];
        *sortie++ = QChar(u);
    }
    return resultat;
}

QByteArray versCp1252(const QString& texte)
{
    QByteArray resultat;
    resultat.reserve(texte.size());
    for (const QChar ch : texte) {
        const char16_t u = ch.unicode();
        // ASCII and U+00A0..U+00FF are the byte of the same value.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            resultat.append(static_cast<char>(u));
            continue;
        }
        char octet = '?';
        for (int i = 0; i < 32; ++i) {
            if (kHaut[i] == u || (kHaut[i] == 0 && u == 0x80 + i)) {
                octet = static_cast<char>(0x80 + i);
                break;
            }
        }
        resultat.append(octet);
    }
    return resultat;
}

QString horsCp1252(const QString& texte)
{
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const char16_t u = texte.at(i).unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            continue;
        bool tenu = false;
        // Same test as versCp1252: a character passes here exactly when versCp1252 keeps it.
        for (int k = 0; k < 32 && !tenu; ++k)
            tenu = kHaut[k] == u || (kHaut[k] == 0 && u == 0x80 + k);
        if (tenu)
            continue;
        // A valid surrogate pair is returned whole; a lone surrogate is returned alone.
        const bool paire = texte.at(i).isHighSurrogate() && i + 1 < texte.size() && texte.at(i + 1).isLowSurrogate();
        return texte.mid(i, paire ? 2 : 1);
    }
    return QString();
}

QString nommerCaractere(const QString& caractere)
{
    // toUcs4 joins a surrogate pair into one code point; empty input gives U+0000. "A" is padded
    // to "0041"; a five-digit code like 1F600 is not cut.
    const QList<uint> points = caractere.toUcs4();
    const uint code = points.isEmpty() ? 0 : points.first();
    return QStringLiteral("« %1 » (U+%2)")
        .arg(caractere, QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

bool estUtf8Valide(const QByteArray& octets)
{
    QStringDecoder decodeur(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignore = decodeur.decode(octets);
    Q_UNUSED(ignore);
    return !decodeur.hasError();
}

QString decoderFichier(const QByteArray& octets)
{
    // Empty input is valid UTF-8 and gives an empty text.
    if (estUtf8Valide(octets)) {
        // Exactly one mark is dropped: QString::fromUtf8 would drop one of its own, so that a
        // U+FEFF that begins the text itself would be lost too.
        QByteArrayView corps(octets);
        if (corps.startsWith("\xEF\xBB\xBF"))
            corps = corps.sliced(3);
        QStringDecoder decodeur(QStringDecoder::Utf8,
                                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decodeur.decode(corps);
    }
    return depuisCp1252(octets);
}

QString champCsv(const QString& texte)
{
    // Any other text, the empty one included, is written unquoted. 'dit "oui"' becomes "dit
    // ""oui""" inside quotes.
    if (!texte.contains(QLatin1Char(';')) && !texte.contains(QLatin1Char('"')) && !texte.contains(QLatin1Char('\n'))
        && !texte.contains(QLatin1Char('\r')))
        return texte;
    QString t = texte;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QByteArray ligneCsv(const QStringList& champs)
{
    QStringList cites;
    cites.reserve(champs.size());
    for (const QString& c : champs)
        cites << champCsv(c);
    return cites.join(QLatin1Char(';')).toUtf8() + "\r\n";
}

QString lignesLf(QString texte)
{
    // CR LF first, so it becomes one LF; then LF CR; then any lone CR. "a\r\nb\rc" gives
    // "a\nb\nc".
    texte.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texte.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texte;
}

QStringList champsCsv(const QString& ligne)
{
    QStringList champs;
    QString champ;
    bool cite = false;
    // A quote opens quoting anywhere in a field; inside quotes ";" is kept and a doubled quote
    // gives one.
    for (qsizetype i = 0; i < ligne.size(); ++i) {
        const QChar c = ligne.at(i);
        if (cite) {
            if (c != QLatin1Char('"'))
                champ += c;
            else if (i + 1 < ligne.size() && ligne.at(i + 1) == QLatin1Char('"'))
                champ += ligne.at(++i);
            else
                cite = false;
        } else if (c == QLatin1Char('"')) {
            cite = true;
        } else if (c == QLatin1Char(';')) {
            champs << champ;
            champ.clear();
        } else {
            champ += c;
        }
    }
    // The last field is always added: an empty line gives one empty field, "a;" gives two.
    champs << champ;
    return champs;
}

} // namespace texte
