/*
 * Builds the simulation's change preview. After each operation, a receiver takes the captured rows
 * and compares each with the image it had after the previous operation, found in m_etats through
 * m_index. It writes one CSV line per changed column into m_operation. Rows that were present
 * before but are no longer captured count as deletions. The operation's lines are then sorted by
 * table and key and appended to m_lignes, with each line's offset in m_debuts, which texteLigne,
 * champ and exporter read back. Failures to write or reread work files in the receiver go through
 * echecFichier, which throws.
 */
#include "apercu/ApercuChangements.h"

#include "apercu/NomsClients.h"

#include <cerrno>
#include <cstring>

#include "systeme/FichierSortie.h"
#include "firebird/Firebird.h"

#include <QDataStream>
#include <QDir>
#include <QSet>
#include <QtEndian>
#include <algorithm>

namespace {

// Chunk size for exporter's copy of the lines file: it reads 64 KiB at a time, so the whole file
// is never held in memory.
constexpr qint64 kTailleBloc = 64 * 1024;

} // namespace

const QStringList& ApercuChangements::colonnesClient()
{
    // NomsClients::nom searches these in this order, and the first one a table has wins.
    static const QStringList c{QStringLiteral("CLI_ID"),     QStringLiteral("ACT_IDCLI"), QStringLiteral("ECHE_IDCLI"),
                               QStringLiteral("CMG_IDCLI"),  QStringLiteral("VTE_IDCLI"), QStringLiteral("REG_IDCLI")};
    return c;
}

namespace {

// " zone" of a zoned time's text, which follows its fraction of a second.
QByteArray zone(const QByteArray& octets, qsizetype apres)
{
    // The search starts after the time, so the space between date and time in a time stamp is not
    // taken for the zone's; with no space there is no zone.
    const qsizetype espace = octets.indexOf(' ', apres);
    return espace < 0 ? QByteArray() : octets.mid(espace);
}

} // namespace

QString ApercuChangements::texteValeur(const Cellule& c)
{
    if (c.nul)
        return {};
    switch (c.type) {
    case fb::TypeColonne::Entier:
    case fb::TypeColonne::Decimal:
    case fb::TypeColonne::Flottant:
    case fb::TypeColonne::Date:
        return QString::fromLatin1(c.octets);
    case fb::TypeColonne::Heure:
        // The first 8 bytes: the time to the second, without its fraction.
        return QString::fromLatin1(c.octets.left(8));
    case fb::TypeColonne::Horodatage:
        // The first 19 bytes: date, space and time to the second.
        return QString::fromLatin1(c.octets.left(19));
    case fb::TypeColonne::HorodatageZone:
        // Whole seconds, then the zone as the server gives it: "+01:00" or "Europe/Paris".
        return QString::fromLatin1(c.octets.left(19) + zone(c.octets, 19));
    case fb::TypeColonne::HeureZone:
        return QString::fromLatin1(c.octets.left(8) + zone(c.octets, 8));
    case fb::TypeColonne::DecFlottant:
        return QString::fromLatin1(c.octets);
    case fb::TypeColonne::Booleen:
        // Any text other than "TRUE", including an unexpected one, gives "false".
        return c.octets == "TRUE" ? QStringLiteral("true") : QStringLiteral("false");
    case fb::TypeColonne::Texte:
        return texte::depuisCp1252(c.octets);
    case fb::TypeColonne::Octets:
    case fb::TypeColonne::Autre:
        break;
    }
    // Binary and unknown types come out as uppercase hex, e.g. bytes 0x0A 0xFF give "0AFF".
    return QString::fromLatin1(c.octets.toHex().toUpper());
}

namespace {

QString texteCellule(const Cellule& c)
{
    return ApercuChangements::texteValeur(c);
}

// Bytes whose order is the key's: integers by value, the rest by their bytes.
QByteArray cleTri(const QList<Cellule>& image, const StructureTable& s, const QByteArray& dbKey)
{
    // Tables without a key sort by their DB_KEY bytes.
    if (s.parDbKey())
        return dbKey;
    QByteArray t;
    for (const QString& nom : s.cle) {
        const Cellule c = image.value(int(s.colonnes.indexOf(nom)));
        if (c.type == fb::TypeColonne::Entier && !c.nul) {
            char octets[8];
            // Flipping the sign bit and storing big-endian makes byte order match signed order: -1
            // becomes 7F FF..FF and 0 becomes 80 00..00, so -1 sorts first.
            qToBigEndian(quint64(c.octets.toLongLong()) ^ (quint64(1) << 63), octets);
            t += QByteArray(octets, 8);
        } else {
            // The NUL closes each part, so one part's bytes do not run into the next part's in the
            // comparison.
            t += c.octets + '\0';
        }
    }
    return t;
}

// One row's lines in m_operation, written together, so debut and the lengths locate them for
// ranger's copy; table and cle are the sort key.
struct Bloc
{
    QString table;
    QByteArray cle;
    qint64 debut = 0;
    QList<qint32> longueurs;   // of its lines, CR LF included
};

} // namespace

// A row's image after an operation, with the DB_KEY that names a row of a table without key.
struct ApercuChangements::Etat
{
    QByteArray dbKey;
    QList<Cellule> image;   // empty: the row is gone
};

// Lives for one operation: ligne receives the capture's rows, then disparues runs for tables with
// deletions, then ranger, which must come last since both add blocks.
class ApercuChangements::Recepteur : public RecepteurLignes
{
public:
    Recepteur(ApercuChangements& a, const QString& modele, fb::Database& base, fb::Transaction& execution)
        : m_a(a), m_modele(modele), m_noms(base, execution, a.m_noms)
    {
        // Each operation starts from an empty m_operation; a failure to truncate throws.
        if (!m_a.m_operation.resize(0) || !m_a.m_operation.seek(0))
            m_a.echecFichier(m_a.m_operation);
    }

    void ligne(const LigneChangee& l) override
    {
        const QString id = identite(*l.table, l.texteCle());
        // Recorded so that disparues can tell which previously written rows this capture no longer
        // returned.
        m_vus.insert(id);
        const bool connue = m_a.m_index.contains(id);
        // A row already indexed is compared with its image after the previous operation (empty if
        // it was gone); a row first seen now is compared with its image before the whole run.
        const QList<Cellule> precedente = connue ? lireEtat(m_a.m_index.value(id)).image : l.avant;
        comparer(*l.table, id, l.dbKey, precedente, l.apres);
    }

    // Rows this run wrote before and that are gone now: the capture sees them no more.
    void disparues(const StructureTable& s)
    {
        // The prefix ends with the 0x1f separator, so table "A" does not pick up rows of table
        // "AB".
        const QString prefixe = identite(s, QString());
        QList<QString> ids;
        // Only rows present after the previous operation (position not negative) and not seen in
        // this capture.
        for (auto it = m_a.m_index.cbegin(); it != m_a.m_index.cend(); ++it)
            if (it.value() >= 0 && it.key().startsWith(prefixe) && !m_vus.contains(it.key()))
                ids << it.key();
        // QHash order is unspecified, so sorting gives the deletions a fixed capture order ahead
        // of ranger's stable sort.
        std::sort(ids.begin(), ids.end());
        for (const QString& id : ids) {
            const Etat e = lireEtat(m_a.m_index.value(id));
            comparer(s, id, e.dbKey, e.image, {});
        }
    }

    // The operation's rows in table and key order, appended to the lines.
    void ranger()
    {
        // Stable, so blocks with equal table and key keep their capture order; cle compares as
        // bytes (see cleTri).
        std::stable_sort(m_blocs.begin(), m_blocs.end(), [](const Bloc& x, const Bloc& y) {
            return x.table != y.table ? x.table < y.table : x.cle < y.cle;
        });
        QFile& source = m_a.m_operation;
        QFile& cible = m_a.m_lignes;
        if (!cible.seek(cible.size()))
            m_a.echecFichier(cible);
        // Lines go after those of earlier operations; position is where the next block starts in
        // m_lignes.
        qint64 position = cible.size();
        for (const Bloc& b : m_blocs) {
            qint64 taille = 0;
            for (const qint32 n : b.longueurs) {
                // Each line's offset is its block's start plus the lengths before it: lines of 40
                // and 55 bytes at position 1000 get 1000 and 1040.
                m_a.m_debuts.append(position + taille);
                taille += n;
            }
            if (!source.seek(b.debut))
                m_a.echecFichier(source);
            const QByteArray octets = source.read(taille);
            if (octets.size() != taille)
                m_a.echecFichier(source);
            if (cible.write(octets) != taille)
                m_a.echecFichier(cible);
            position += taille;
        }
        // champ opens the file again by name, so the data must reach the file before it reads.
        if (!cible.flush())
            m_a.echecFichier(cible);
    }

private:
    // Table name, 0x1f, then key text: a row's key in m_index and m_vus.
    static QString identite(const StructureTable& s, const QString& cle) { return s.nom + QLatin1Char('\x1f') + cle; }

    Etat lireEtat(qint64 position)
    {
        Etat e;
        // A negative position is a row that is gone, giving an empty image and DB_KEY.
        if (position < 0)
            return e;
        QFile& f = m_a.m_etats;
        if (!f.seek(position))
            m_a.echecFichier(f);
        // Reads the layout ecrireEtat writes: DB_KEY, cell count, then type, null flag and bytes
        // for each cell.
        QDataStream in(&f);
        qint32 n = 0;
        in >> e.dbKey >> n;
        // Stops at the first stream error, which then throws below.
        for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
            Cellule c;
            qint8 type = 0;
            in >> type >> c.nul >> c.octets;
            c.type = fb::TypeColonne(type);
            e.image << c;
        }
        if (in.status() != QDataStream::Ok)
            m_a.echecFichier(f);
        return e;
    }

    qint64 ecrireEtat(const QByteArray& dbKey, const QList<Cellule>& image)
    {
        // A gone row is not written; -1 in the index stands for it.
        if (image.isEmpty())
            return -1;
        QFile& f = m_a.m_etats;
        // Records are only appended: older images of a row stay in the file, and the index points
        // to the newest.
        const qint64 position = f.size();
        if (!f.seek(position))
            m_a.echecFichier(f);
        QDataStream out(&f);
        out << dbKey << qint32(image.size());
        for (const Cellule& c : image)
            out << qint8(c.type) << c.nul << c.octets;
        if (out.status() != QDataStream::Ok)
            m_a.echecFichier(f);
        return position;
    }

    void comparer(const StructureTable& s, const QString& id, const QByteArray& dbKey, const QList<Cellule>& avant,
                  const QList<Cellule>& apres)
    {
        // An unchanged row writes nothing and leaves the index as it is.
        if (avant == apres)
            return;
        // A deleted row is named, keyed and sorted by its last image.
        const QList<Cellule>& image = apres.isEmpty() ? avant : apres;
        LigneChangee l;
        l.table = &s;
        l.apres = image;
        l.dbKey = dbKey;
        QString client;
        const QString nomClient = m_noms.nom(s, image, client);
        const QString nature = avant.isEmpty()   ? QStringLiteral("ajout")
                               : apres.isEmpty() ? QStringLiteral("suppression")
                                                 : QStringLiteral("modification");
        const QStringList debut{m_modele, s.nom, l.texteCle(), client, nomClient, nature};
        // The block starts at m_operation's current position, where this row's lines are about to
        // be written.
        Bloc b{s.nom, cleTri(image, s, dbKey), m_a.m_operation.pos(), {}};
        for (int i = 0; i < s.colonnes.size(); ++i) {
            // value() gives a default cell past an empty image, so an addition or deletion
            // compares each column with a default cell.
            const Cellule a = avant.value(i);
            const Cellule p = apres.value(i);
            if (a == p)
                continue;
            const QByteArray ligne =
                texte::ligneCsv(debut + QStringList{s.colonnes.at(i), texteCellule(a), texteCellule(p)});
            if (m_a.m_operation.write(ligne) != ligne.size())
                m_a.echecFichier(m_a.m_operation);
            b.longueurs << qint32(ligne.size());
        }
        // The index is updated even when no column line came out.
        m_a.m_index.insert(id, ecrireEtat(dbKey, apres));
        if (b.longueurs.isEmpty())
            return;
        // Counts one changed row per block and one column per line written.
        Compte& c = m_a.m_comptes[s.nom];
        ++c.lignes;
        c.colonnes += b.longueurs.size();
        m_blocs << b;
    }

    ApercuChangements& m_a;
    QString m_modele;
    NomsClients m_noms;
    QSet<QString> m_vus;
    QList<Bloc> m_blocs;
};

const QStringList& ApercuChangements::titres()
{
    // Same order as the Champ enum, by which champ() and ligne() pick fields.
    static const QStringList t{QStringLiteral("operation"), QStringLiteral("table"),   QStringLiteral("cle"),
                               QStringLiteral("client"),    QStringLiteral("nom"),     QStringLiteral("nature"),
                               QStringLiteral("colonne"),   QStringLiteral("avant"),   QStringLiteral("apres")};
    return t;
}

ApercuChangements::ApercuChangements()
{
    // Each of the three work files gets a unique name in the temporary folder; any failure to open
    // throws.
    for (QTemporaryFile* f : {&m_lignes, &m_etats, &m_operation}) {
        f->setFileTemplate(QDir::tempPath() + QStringLiteral("/module-special-apercu-XXXXXX"));
        if (!f->open())
            echecFichier(*f);
    }
}

ApercuChangements::~ApercuChangements() = default;

void ApercuChangements::echecFichier(const QFile& f) const
{
    // A write that fails in the buffer's flush leaves Qt with "Unknown error"; the system's
    // cause is still in errno then.
    const int cause = errno;
    QString raison = f.errorString();
    // The system's message replaces Qt's only when Qt has none or a generic one and errno holds a
    // cause.
    if ((f.error() == QFileDevice::NoError || raison == QLatin1String("Unknown error")) && cause != 0)
        raison = QString::fromLocal8Bit(std::strerror(cause));
    throw ErreurFichierApercu(QStringLiteral("Le fichier de travail de l'aperçu des changements (%1) ne peut pas être écrit ni "
                                 "relu : %2.\nLibérez de la place dans le dossier temporaire %3, puis relancez la "
                                 "simulation.")
                      .arg(QDir::toNativeSeparators(f.fileName()), raison,
                           QDir::toNativeSeparators(QDir::tempPath())));
}

void ApercuChangements::operationTerminee(const QString& modele, const QList<CompteTable>& comptes,
                                          StructuresTables& structures, CaptureLignes& capture, fb::Database& base,
                                          fb::Transaction& execution)
{
    QList<TableTouchee> tables;
    // A table is checked for vanished rows only if its counts show deletions.
    for (const CompteTable& c : comptes)
        tables.append({c.table, c.suppressions > 0});
    // Capture must run before disparues, which relies on the rows ligne marked as seen.
    Recepteur r(*this, modele, base, execution);
    capture.capturer(tables, r);
    for (const TableTouchee& t : tables)
        if (t.suppressions && !TableHorsJournal(t.nom) && structures.structure(t.nom).existe())
            r.disparues(structures.structure(t.nom));
    r.ranger();
}

QString ApercuChangements::texteLigne(qint64 i) const
{
    // An index out of range gives an empty line.
    if (i < 0 || i >= m_debuts.size())
        return {};
    // A line ends where the next one begins; the last ends at the file's end.
    const qint64 fin = i + 1 < m_debuts.size() ? m_debuts.at(i + 1) : m_lignes.size();
    if (!m_lignes.seek(m_debuts.at(i)))
        return {};
    QByteArray octets = m_lignes.read(fin - m_debuts.at(i));
    // Drops the CR LF that ends each line.
    octets.chop(2);
    return QString::fromUtf8(octets);
}

QStringList ApercuChangements::champ(int champ, const std::function<bool()>& abandon) const
{
    // A handle of its own leaves m_lignes's position alone for texteLigne on another thread.
    QFile f(m_lignes.fileName());
    if (!f.open(QIODevice::ReadOnly) || (!m_debuts.isEmpty() && !f.seek(m_debuts.at(0))))
        return {};
    QStringList valeurs;
    valeurs.reserve(m_debuts.size());
    // The lines follow each other in the file: read in one pass.
    for (qint64 i = 0; i < m_debuts.size(); ++i) {
        // Checked before each line, so an abandon takes effect within one line.
        if (abandon && abandon())
            return {};
        const qint64 fin = i + 1 < m_debuts.size() ? m_debuts.at(i + 1) : f.size();
        QByteArray octets = f.read(fin - m_debuts.at(i));
        octets.chop(2);
        // A line with fewer fields gives an empty value.
        valeurs << texte::champsCsv(QString::fromUtf8(octets)).value(champ);
    }
    return valeurs;
}

QString ApercuChangements::texteComptes() const
{
    QStringList parties;
    // QMap iterates in table-name order.
    for (auto it = m_comptes.cbegin(); it != m_comptes.cend(); ++it)
        parties << QStringLiteral("%1 : %2 ligne(s), %3 colonne(s)").arg(it.key()).arg(it->lignes).arg(it->colonnes);
    return parties.isEmpty() ? QStringLiteral("Aucun changement.") : parties.join(QStringLiteral(" ; "));
}

bool ApercuChangements::exporter(FichierSortie& fichier, QString& erreur) const
{
    // Every failure abandons the output file and reports its cause.
    const auto echec = [&](const QString& cause) {
        erreur = cause;
        fichier.abandonner();
        return false;
    };
    if (!fichier.ecrire(texte::ligneCsv(titres())))
        return echec(fichier.cause());
    if (!m_lignes.seek(0))
        return echec(m_lignes.errorString());
    for (qint64 reste = m_lignes.size(); reste > 0;) {
        const QByteArray bloc = m_lignes.read(std::min(reste, kTailleBloc));
        // An empty read before the expected size is reached counts as an error, which also ends
        // the loop.
        if (bloc.isEmpty())
            return echec(m_lignes.errorString());
        if (!fichier.ecrire(bloc))
            return echec(fichier.cause());
        reste -= bloc.size();
    }
    // The export succeeds only once valider does.
    if (!fichier.valider())
        return echec(fichier.cause());
    return true;
}
