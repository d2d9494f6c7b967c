// The input message of a statement: built from the values bound to its parameters.
#include "firebird/QueryInterne.h"

#include <algorithm>

using namespace Firebird;

namespace fb {

namespace {

// The type a value travels as. A text keeps the character set the engine describes for a text
// marker; for any other marker it goes as NONE, so that the engine converts it.
void typer(IMetadataBuilder* constructeur, IMessageMetadata* moteur, ThrowStatusWrapper* s, unsigned i,
           const Valeur& v)
{
    // Plain integers go as 64-bit with scale 0, whatever type the engine described for that
    // marker.
    if (std::holds_alternative<qint64>(v)) {
        constructeur->setType(s, i, SQL_INT64);
        constructeur->setLength(s, i, sizeof(ISC_INT64));
        constructeur->setScale(s, i, 0);
    } else if (const auto* dec = std::get_if<Decimal>(&v)) {
        constructeur->setType(s, i, SQL_INT64);
        constructeur->setLength(s, i, sizeof(ISC_INT64));
        // A Decimal sends its unscaled integer and gives its echelle as the scale: valeur 12345
        // with echelle -2 reads as 123.45.
        constructeur->setScale(s, i, dec->echelle);
    } else if (const auto* txt = std::get_if<QByteArray>(&v)) {
        // The engine's own description of marker i decides whether the text keeps its character
        // set.
        const unsigned t = moteur->getType(s, i);
        if (t != SQL_TEXT && t != SQL_VARYING)
            constructeur->setCharSet(s, i, 0);
        constructeur->setType(s, i, SQL_VARYING);
        // The declared length is the text's byte count, raised to 1 for an empty text so no
        // zero-length field is declared; ecrire then writes the real length, 0 included, in the
        // field's prefix. A value matching no branch here keeps the type the engine described.
        constructeur->setLength(s, i, unsigned(std::max<qsizetype>(1, txt->size())));
        constructeur->setScale(s, i, 0);
    } else if (std::holds_alternative<QDate>(v)) {
        constructeur->setType(s, i, SQL_TYPE_DATE);
        constructeur->setLength(s, i, sizeof(ISC_DATE));
        constructeur->setScale(s, i, 0);
    }
}

// Writes a value at its place in the message (null when never set or set to null).
void ecrire(IUtil* util, IMessageMetadata* meta, ThrowStatusWrapper* s, unsigned i, const Valeur& v,
            std::vector<unsigned char>& tampon)
{
    // Offsets come from the built metadata, not the engine's, since the types chosen in typer set
    // the layout.
    unsigned char* p = tampon.data() + meta->getOffset(s, i);
    auto* nul = reinterpret_cast<short*>(tampon.data() + meta->getNullOffset(s, i));
    *nul = 0;
    // The null flag is cleared first and set back to -1 only when the value matches none of the
    // four alternatives.
    if (const auto* entier = std::get_if<qint64>(&v)) {
        const ISC_INT64 x = *entier;
        std::memcpy(p, &x, sizeof x);
    } else if (const auto* dec = std::get_if<Decimal>(&v)) {
        const ISC_INT64 x = dec->valeur;
        std::memcpy(p, &x, sizeof x);
    } else if (const auto* txt = std::get_if<QByteArray>(&v)) {
        // A VARYING field is a two-byte length followed by the bytes; the setParam overloads
        // refuse more than 65535 bytes, so the length fits.
        const auto l = static_cast<unsigned short>(txt->size());
        std::memcpy(p, &l, sizeof l);
        std::memcpy(p + sizeof l, txt->constData(), size_t(txt->size()));
    } else if (const auto* date = std::get_if<QDate>(&v)) {
        const ISC_DATE x = util->encodeDate(unsigned(date->year()), unsigned(date->month()), unsigned(date->day()));
        std::memcpy(p, &x, sizeof x);
    } else {
        *nul = -1;
    }
}

} // namespace

Owned<IMessageMetadata> Query::Impl::entree(Appel& appel, std::vector<unsigned char>& tampon)
{
    Owned<IMessageMetadata> moteur(appel([&](ThrowStatusWrapper* s) { return st->getInputMetadata(s); }));
    const unsigned n = appel([&](ThrowStatusWrapper* s) { return moteur->getCount(s); });
    // Each "?" of the rewritten text needs exactly one engine marker; on a mismatch nothing is
    // built or sent.
    if (n != unsigned(positionnel.positions.size()))
        throw DbError(QStringLiteral("Le nombre de paramètres de la requête (%1) ne correspond pas à ses noms (%2).")
                          .arg(n)
                          .arg(positionnel.positions.size()));
    // Marker i reads the value of the name it was written with: for ":A, :B, :A" positions are 0,
    // 1, 0, so markers 0 and 2 share one value.
    const auto valeur = [this](unsigned i) -> const Valeur& { return valeurs[size_t(positionnel.positions.at(int(i)))]; };
    Owned<IMessageMetadata> meta;
    {
        // The builder lives only in this block, released once the final metadata is taken from it.
        Owned<IMetadataBuilder> constructeur(appel([&](ThrowStatusWrapper* s) { return moteur->getBuilder(s); }));
        appel([&](ThrowStatusWrapper* s) {
            for (unsigned i = 0; i < n; ++i)
                typer(constructeur.get(), moteur.get(), s, i, valeur(i));
        });
        meta.reset(appel([&](ThrowStatusWrapper* s) { return constructeur->getMetadata(s); }));
    }
    moteur.reset();
    appel([&](ThrowStatusWrapper* s) {
        // The buffer is sized by the built metadata and zeroed before ecrire fills each field and
        // null flag.
        tampon.assign(meta->getMessageLength(s), 0);
        for (unsigned i = 0; i < n; ++i)
            ecrire(client().util, meta.get(), s, i, valeur(i), tampon);
    });
    // The returned metadata describes tampon and must stay alive as long as tampon is passed to
    // the engine.
    return meta;
}

} // namespace fb
