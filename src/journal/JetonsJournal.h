#pragma once
// The tokens of the undo journal's own dialect (comments, names, literals, signs), read from the
// file through a window of a few pieces: memory stays that of a piece and of the longest token.
// Only the journal's reading includes this.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <cctype>

namespace jetons_journal {

// The file is shorter than when it was opened: cut or replaced while it is read.
struct ErreurChange
{
};

// The file's bytes through a window of a few pieces: what a token needs stays, the rest goes.
class Source
{
public:
    // `morceau`: the bytes read at once.
    Source(QIODevice& d, qint64 fin, qint64 morceau) : m_d(d), m_fin(fin), m_morceau(morceau) {}

    qint64 fin() const { return m_fin; }

    char at(qint64 p)
    {
        if (p < m_base || p >= m_base + m_tampon.size())
            charger(p);
        return m_tampon.at(p - m_base);
    }

    // Bytes [a, b), a at or after the last garder().
    QByteArray piece(qint64 a, qint64 b)
    {
        if (b <= a)
            return {};
        at(a);
        at(b - 1);
        at(a);
        return m_tampon.mid(a - m_base, b - a);
    }

    // Bytes before `p` are needed no more.
    void garder(qint64 p) { m_garde = p; }

private:
    void charger(qint64 p)
    {
        if (p < m_base || p >= m_base + m_tampon.size() + m_morceau) {
            m_base = p;
            m_tampon.clear();
        } else {
            const qint64 garde = std::clamp(m_garde, m_base, p);
            m_tampon.remove(0, garde - m_base);
            m_base = garde;
        }
        while (p >= m_base + m_tampon.size()) {
            const qint64 debut = m_base + m_tampon.size();
            const qint64 n = std::min(m_morceau, m_fin - debut);
            if (n <= 0 || !m_d.seek(debut))
                throw ErreurChange{};
            const QByteArray lu = m_d.read(n);
            if (lu.size() != n)
                throw ErreurChange{};
            m_tampon += lu;
        }
    }

    QIODevice& m_d;
    qint64 m_fin;
    qint64 m_morceau;
    qint64 m_base = 0;
    qint64 m_garde = 0;
    QByteArray m_tampon;
};

struct Jeton
{
    enum class Genre { Fin, Commentaire, Identifiant, Cite, Texte, Nombre, Signe };
    Genre genre = Genre::Fin;
    QString texte;   // identifier (unquoted), comment line, literal as written, or the sign
    bool majuscules = true;
};

// Tokens of the journal's own dialect over [position, fin).
class Lecteur
{
public:
    Lecteur(Source& s, qint64 position, qint64 fin) : m_s(s), m_p(position), m_fin(fin) {}

    qint64 position() const { return m_p; }
    int ligne() const { return m_ligne; }
    void revenir(qint64 position, int ligne)
    {
        m_p = position;
        m_ligne = ligne;
    }

    Jeton suivant()
    {
        sauterBlancs();
        m_debutJeton = m_p;
        m_s.garder(m_p);
        if (m_p >= m_fin)
            return {};
        const char c = m_s.at(m_p);
        if (c == '-' && m_p + 1 < m_fin && m_s.at(m_p + 1) == '-')
            return commentaire();
        if (c == '\'')
            return {Jeton::Genre::Texte, cite('\'')};
        if (c == '"') {
            const QString t = cite('"');
            return {Jeton::Genre::Identifiant, t.mid(1, t.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\"")),
                    false};
        }
        if (std::isalpha(static_cast<unsigned char>(c)))
            return mot();
        if (std::isdigit(static_cast<unsigned char>(c)) || ((c == '-' || c == '+') && m_p + 1 < m_fin))
            return nombre();
        ++m_p;
        return {Jeton::Genre::Signe, QString(QLatin1Char(c))};
    }

    // Whether the last token ran to the end of the file with no line end after it: every line
    // is written whole with its end, so this one was cut, maybe inside a number that still reads.
    bool finCoupee() { return m_p >= m_fin && m_fin > 0 && m_s.at(m_fin - 1) != '\n'; }

    // Whether nothing but blanks follows the line of the last token: the tail of a file that
    // a run killed while it wrote left cut.
    bool derniereLigne()
    {
        qint64 p = m_debutJeton;
        while (p < m_fin && m_s.at(p) != '\n')
            ++p;
        while (p < m_fin && std::isspace(static_cast<unsigned char>(m_s.at(p))))
            ++p;
        return p >= m_fin;
    }

private:
    void sauterBlancs()
    {
        m_s.garder(m_p);
        while (m_p < m_fin && std::isspace(static_cast<unsigned char>(m_s.at(m_p)))) {
            if (m_s.at(m_p) == '\n')
                ++m_ligne;
            ++m_p;
        }
    }

    // "--" up to the end of its line.
    Jeton commentaire()
    {
        const qint64 debut = m_p;
        while (m_p < m_fin && m_s.at(m_p) != '\n')
            ++m_p;
        // A line saved with CR LF ends the same.
        qint64 fin = m_p;
        while (fin > debut && m_s.at(fin - 1) == '\r')
            --fin;
        return {Jeton::Genre::Commentaire, QString::fromUtf8(m_s.piece(debut, fin))};
    }

    // A name, upper-cased, or X'...' (a literal of bytes).
    Jeton mot()
    {
        const qint64 debut = m_p;
        while (m_p < m_fin && (std::isalnum(static_cast<unsigned char>(m_s.at(m_p))) || m_s.at(m_p) == '_'
                               || m_s.at(m_p) == '$'))
            ++m_p;
        const QString texte = QString::fromLatin1(m_s.piece(debut, m_p)).toUpper();
        if (texte == QLatin1String("X") && m_p < m_fin && m_s.at(m_p) == '\'')
            return {Jeton::Genre::Cite, QLatin1Char('X') + cite('\'')};
        return {Jeton::Genre::Identifiant, texte};
    }

    // Digits, signs, a point and an exponent, as written.
    Jeton nombre()
    {
        const qint64 debut = m_p++;
        while (m_p < m_fin) {
            const char d = m_s.at(m_p);
            const char prec = m_s.at(m_p - 1);
            if (!(std::isalnum(static_cast<unsigned char>(d)) || d == '.'
                  || ((d == '-' || d == '+') && (prec == 'E' || prec == 'e'))))
                break;
            ++m_p;
        }
        return {Jeton::Genre::Nombre, QString::fromLatin1(m_s.piece(debut, m_p))};
    }

    // A quoted text with its quotes, doubled quotes kept; unterminated: up to the end.
    QString cite(char q)
    {
        const qint64 debut = m_p++;
        while (m_p < m_fin) {
            const char c = m_s.at(m_p);
            if (c == '\n')
                ++m_ligne;
            if (c == q) {
                if (m_p + 1 < m_fin && m_s.at(m_p + 1) == q) {
                    m_p += 2;
                    continue;
                }
                ++m_p;
                return QString::fromUtf8(m_s.piece(debut, m_p));
            }
            ++m_p;
        }
        return QString::fromUtf8(m_s.piece(debut, m_p)) + QChar(0);   // never a valid literal
    }

    Source& m_s;
    qint64 m_p;
    qint64 m_fin;
    qint64 m_debutJeton = 0;
    int m_ligne = 1;
};

} // namespace jetons_journal
