// Any bytes as an undo journal ("--annuler FILE"). The reading either throws
// ErreurLectureJournal with a message naming the file, or indexes blocks that its walk reads
// back without an error: each block within the file, only the last without its end line, as
// many statements as the index counted, each of one of the three forms with the control its
// form needs. The same bytes behind a UTF-8 byte-order mark read the same.
#include "journal/LectureJournal.h"

#include <QByteArray>
#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace {

const QString kNom = QStringLiteral("/srv/journaux/Journal_Brevan_261210-020000.sql");

void exiger(bool condition)
{
    if (!condition)
        std::abort();
}

// Everything the reading gives, as text; empty when it refuses the file.
QString lire(const QByteArray& octets)
{
    QStringList r;
    try {
        const LectureJournal j(octets, kNom);
        exiger(!j.entete().creationBase.isEmpty() && j.entete().moment.isValid());
        for (int k = 0; k < j.blocs().size(); ++k) {
            const BlocJournal& b = j.blocs().at(k);
            exiger(b.debut <= b.fin && b.fin <= octets.size() && b.transaction > 0);
            exiger(b.complet || k == j.blocs().size() - 1);
            r << QStringLiteral("bloc %1 %2 %3 %4 %5").arg(b.modele).arg(b.transaction).arg(b.complet).arg(int(b.etat)).arg(b.instructions);
            qint64 n = 0;
            j.parcourir(b, [&](const InstructionJournal& i) {
                ++n;
                exiger(!i.table.isEmpty() && i.version >= 0 && !i.colonnesCle.isEmpty() == (i.genre != InstructionJournal::Genre::Reinserer));
                exiger(i.colonnes.size() == i.valeurs.size() && i.colonnesCle.size() == i.valeursCle.size());
                exiger((i.empreinte.size() == 8) == (i.genre != InstructionJournal::Genre::Reinserer));
                exiger(i.genre != InstructionJournal::Genre::Reinserer || i.version == 0);
                exiger(i.genre == InstructionJournal::Genre::Reinserer || i.version > 0);
                exiger(b.genresTables.contains({int(i.genre), i.table}));
                QStringList valeurs;
                for (const auto& v : i.valeurs)
                    valeurs << (v ? QString::fromLatin1(v->toHex()) : QStringLiteral("null"));
                for (const auto& v : i.valeursCle)
                    valeurs << QString::fromLatin1(v.toHex());
                r << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(int(i.genre))
                         .arg(i.table, i.colonnes.join(u','), i.colonnesCle.join(u','), valeurs.join(u','))
                         .arg(i.version)
                         .arg(QString::fromLatin1(i.empreinte.toHex()))
                         .arg(i.versionAvant);
            });
            exiger(n == b.instructions);
        }
    } catch (const ErreurLectureJournal& e) {
        exiger(!e.texte().isEmpty() && e.texte().contains(QDir::toNativeSeparators(kNom)));
        return {};
    }
    return r.join(u'\n') + QStringLiteral("\n.");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString lu = lire(octets);
    if (!octets.startsWith("\xEF\xBB\xBF"))
        exiger(lire("\xEF\xBB\xBF" + octets) == lu);
    return 0;
}
