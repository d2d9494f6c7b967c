/*
 * Puts rows back for the undo, one journal operation at a time, inside the transaction the caller
 * supplies. Each operation reads the row's current record version and full image, compares the
 * image's fingerprint with the one the journal recorded, then runs a parameterised UPDATE, DELETE
 * or INSERT guarded by that version. A row that differs, has vanished or is refused by the engine
 * for a row-level reason is noted as a conflict rather than ending the undo. trace and defaite
 * read rows the same way to classify them without writing. Statements are prepared once per SQL
 * text and cached, and conflicts are counted once per table and key.
 */
#include "journal/RetourLignes.h"

#include "journal/EmpreinteLigne.h"
#include "journal/StructureTable.h"
#include "journal/VerificationRetour.h"
#include "db/Firebird.h"

namespace {

// The engine's own codes of the refusals that name a row rather than end the undo (an SQL code
// such as -901 stands for many unrelated errors).
constexpr qint64 kLockConflict = 335544345;       // isc_lock_conflict
constexpr qint64 kUpdateConflict = 335544451;     // isc_update_conflict
constexpr qint64 kDeadlock = 335544336;           // isc_deadlock
constexpr qint64 kLockTimeout = 335544510;        // isc_lock_timeout
constexpr qint64 kNoDup = 335544349;              // isc_no_dup
constexpr qint64 kUniqueKey = 335544665;          // isc_unique_key_violation
constexpr qint64 kForeignKey = 335544466;         // isc_foreign_key

// Why the engine refused to put a row back, when the refusal names the row; empty otherwise.
QString raisonRefus(const DbError& e)
{
    // A duplicate key means the row was inserted again, a foreign key means a linked row changed,
    // and any of the four lock codes means another transaction holds the row. Every other error
    // gives an empty reason, which appliquer rethrows so that the whole undo ends.
    if (e.aCode(kNoDup) || e.aCode(kUniqueKey))
        return QStringLiteral("ajoutée de nouveau depuis le traitement");
    if (e.aCode(kForeignKey))
        return QStringLiteral("liée à une ligne changée depuis le traitement");
    if (e.aCode(kLockConflict) || e.aCode(kUpdateConflict) || e.aCode(kDeadlock) || e.aCode(kLockTimeout))
        return QStringLiteral("tenue par une autre transaction : réessayez quand elle se termine");
    return {};
}

} // namespace

RetourLignes::RetourLignes(fb::Database& base, fb::Transaction& tr, StructuresTables& structures,
                           VerificationRetour* verification)
    : m_base(base), m_tr(tr), m_structures(structures), m_verification(verification)
{
    // Reads this transaction's own number once into m_propre. trace treats a row carrying that
    // number as written by this undo, so the query must run on the same transaction the statements
    // use.
    fb::Query q(m_base, m_tr);
    q.setSql(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
    q.execute();
    m_propre = q.asInt64(0);
    q.close();
}

bool RetourLignes::appliquer(const InstructionJournal& i)
{
    const StructureTable& s = m_structures.structure(i.table);
    // Throws DbError before any read when the table or one of the journal's columns is gone, so a
    // changed schema ends the undo instead of becoming a conflict.
    verifierNoms(s, i);
    qint64 version = 0;
    std::optional<Courante> c;
    // A reinsertion has no current row to check, so its version stays 0 and poserValeurs binds
    // none.
    if (i.genre != InstructionJournal::Genre::Reinserer) {
        // The value check: the whole row, as the block's operation left it, and carrying its
        // version (or this undo's, for a row that a later block put back).
        c = lire(s, i);
        if (!c)
            return noter(s, i, QStringLiteral("supprimée depuis le traitement"));
        // The values decide, not the record version: a later run undone since left the row
        // with its undo's version and this block's values, and may be undone before this one.
        if (c->empreinte != i.empreinte) {
            // An author is looked up only when the record version moved and a lookup is set. An
            // empty answer falls back to the generic reason.
            const QString auteur = c->version != i.version && m_auteur ? m_auteur(c->version) : QString();
            return noter(s, i, auteur.isEmpty() ? QStringLiteral("modifiée depuis le traitement") : auteur);
        }
        // The statement's RDB$RECORD_VERSION condition compares against this version.
        version = c->version;
    }
    // The fingerprint the row will have after this statement. A delete has none. An update uses
    // the current image with the journal's values laid over it. A reinsertion has one only when
    // the journal names every column.
    const QByteArray retablie = i.genre == InstructionJournal::Genre::Supprimer ? QByteArray()
                                                                                : empreinteRetablie(s, i, c ? &*c : nullptr);
    // The journal's old values must be those the run replaced.
    if (i.genre == InstructionJournal::Genre::Retablir && !i.empreinteAvant.isEmpty() && retablie != i.empreinteAvant)
        throw ErreurLectureJournal(QStringLiteral("Le journal a été modifié, ligne %1 : les valeurs d'avant de %2 %3 ne sont "
                                                  "plus celles que le traitement a remplacées. Rien n'a été modifié.")
                                       .arg(i.ligne)
                                       .arg(s.nom, i.texteCle(s.cle)));
    // The reference belongs to the cache and stays valid only until the next requete call, which
    // may clear it.
    fb::Query& q = requete(instruction(s, i));
    poserValeurs(q, i, version);
    try {
        q.execute();
    } catch (const DbError& e) {
        // Only row-level refusals become conflicts. The statement changed nothing for this row,
        // and the undo goes on with the next operation.
        const QString raison = raisonRefus(e);
        if (raison.isEmpty())
            throw;
        return noter(s, i, raison);
    }
    // An UPDATE or DELETE that hit no row means the version no longer matched, while an INSERT
    // that did not throw counts as done. Each row put back is handed to the verification, when
    // there is one, with its expected fingerprint (none for a delete).
    if (i.genre == InstructionJournal::Genre::Reinserer || q.rowsAffected() == 1) {
        if (m_verification)
            m_verification->attendre(s, i.texteCle(s.cle), i.genre,
                                     i.genre == InstructionJournal::Genre::Supprimer ? std::nullopt
                                                                                    : std::optional<QByteArray>(retablie));
        return true;
    }
    // existe tells the two refusals apart: a row still there was changed, a missing row was
    // deleted.
    return noter(s, i, existe(s, i) ? QStringLiteral("modifiée depuis le traitement")
                                    : QStringLiteral("supprimée depuis le traitement"));
}

QString RetourLignes::instruction(const StructureTable& s, const InstructionJournal& i)
{
    // Values take the placeholders V0, V1 and onward in the journal's column order, and keys take
    // K0 and onward; poserValeurs must use the same numbering. Example: columns A and B on
    // Retablir give UPDATE T SET A = :V0, B = :V1 WHERE key = :K0 AND RDB$RECORD_VERSION =
    // :VERSION.
    const QString table = IdentifiantSql(s.nom);
    QStringList affectations, noms, marques;
    for (int k = 0; k < i.colonnes.size(); ++k) {
        const QString v = QStringLiteral(":V") + QString::number(k);
        affectations << IdentifiantSql(i.colonnes.at(k)) + QStringLiteral(" = ") + v;
        noms << IdentifiantSql(i.colonnes.at(k));
        marques << v;
    }
    switch (i.genre) {
    case InstructionJournal::Genre::Retablir:
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(table, affectations.join(QStringLiteral(", ")), condition(i, QStringLiteral("= :VERSION")));
    case InstructionJournal::Genre::Supprimer:
        return QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, condition(i, QStringLiteral("= :VERSION")));
    case InstructionJournal::Genre::Reinserer:
        break;
    }
    // A reinsertion writes only the columns the journal names; the engine fills in the rest.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, noms.join(QStringLiteral(", ")), marques.join(QStringLiteral(", ")));
}

void RetourLignes::poserValeurs(fb::Query& q, const InstructionJournal& i, qint64 version)
{
    for (int k = 0; k < i.valeurs.size(); ++k) {
        const QString nom = QStringLiteral("V") + QString::number(k);
        // An absent value binds NULL rather than empty bytes.
        if (i.valeurs.at(k))
            q.setParamBytes(nom, *i.valeurs.at(k));
        else
            q.setParamNull(nom);
    }
    // An INSERT has no key or version placeholders to bind.
    if (i.genre == InstructionJournal::Genre::Reinserer)
        return;
    for (int k = 0; k < i.valeursCle.size(); ++k)
        poserCle(q, i, k);
    // The version just read: whatever another transaction committed since refuses it.
    q.setParam(QStringLiteral("VERSION"), version);
}

// Classifies, without writing, where a row now stands against this operation. Laissee: it carries
// the run's version, this undo's own version, or the fingerprint the block left. Avant: it carries
// the version from before the run. Autre: anything else. Muette: there is nothing to compare.
RetourLignes::Trace RetourLignes::trace(const InstructionJournal& i)
{
    const StructureTable& s = m_structures.structure(i.table);
    verifierNoms(s, i);
    switch (i.genre) {
    case InstructionJournal::Genre::Retablir: {
        const std::optional<Courante> c = lire(s, i);
        if (!c)
            return Trace::Autre;
        if (c->version == i.version || c->version == m_propre)
            return Trace::Laissee;
        if (c->version == i.versionAvant)
            return Trace::Avant;
        // Rewritten since with the values the block left: a later run undone.
        return c->empreinte == i.empreinte ? Trace::Laissee : Trace::Autre;
    }
    case InstructionJournal::Genre::Supprimer: {
        const std::optional<Courante> c = lire(s, i);
        if (!c)
            return Trace::Muette;
        return c->version == i.version || c->version == m_propre || c->empreinte == i.empreinte ? Trace::Laissee
                                                                                                : Trace::Autre;
    }
    case InstructionJournal::Genre::Reinserer: {
        // For a table addressed by DB_KEY, a reinsertion is not looked up at all. Otherwise a
        // missing row is the state the run left.
        if (s.parDbKey())
            return Trace::Muette;
        const std::optional<Courante> c = lire(s, i);
        if (!c)
            return Trace::Laissee;
        return c->version == i.versionAvant ? Trace::Avant : Trace::Autre;
    }
    }
    return Trace::Muette;
}

// Returns true as soon as one existing table holds a row whose record version equals the given
// transaction number. Missing tables are skipped, and FIRST 1 ends each table's search at its
// first match.
bool RetourLignes::versionPresente(const QStringList& tables, qint64 transaction)
{
    for (const QString& t : tables) {
        const StructureTable& s = m_structures.structure(t);
        if (!s.existe())
            continue;
        fb::Query& q = requete(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE RDB$RECORD_VERSION = :VERSION").arg(IdentifiantSql(s.nom)));
        q.setParam(QStringLiteral("VERSION"), transaction);
        q.execute();
        const bool trouvee = !q.eof();
        q.close();
        if (trouvee)
            return true;
    }
    return false;
}

// Whether this operation already looks undone. A delete counts as undone when its row is gone.
// Otherwise the row must carry a version that is neither the run's nor the one before it, and the
// before-run fingerprint when the journal has one. nullopt means it cannot be told.
std::optional<bool> RetourLignes::defaite(const InstructionJournal& i)
{
    const StructureTable& s = m_structures.structure(i.table);
    verifierNoms(s, i);
    if (i.genre == InstructionJournal::Genre::Reinserer && s.parDbKey())
        return std::nullopt;
    const std::optional<Courante> c = lire(s, i);
    if (i.genre == InstructionJournal::Genre::Supprimer)
        return !c;
    // From version 3, the values too: back to the image before the run.
    return c && c->version != i.version && c->version != i.versionAvant
        && (i.empreinteAvant.isEmpty() || c->empreinte == i.empreinteAvant);
}

// Records a row whose state the caller could not decide, counted once like any other conflict.
void RetourLignes::noterIncertaine(const InstructionJournal& i)
{
    noter(m_structures.structure(i.table), i, QStringLiteral("changée depuis le traitement, ou déjà rétablie"));
}

// With DB_KEY addressing, each key placeholder is compared with RDB$DB_KEY instead of a column. An
// empty version leaves the version test out.
QString RetourLignes::condition(const InstructionJournal& i, const QString& version)
{
    QStringList c;
    for (int k = 0; k < i.colonnesCle.size(); ++k)
        c << (i.parDbKey() ? QStringLiteral("RDB$DB_KEY") : IdentifiantSql(i.colonnesCle.at(k))) + QStringLiteral(" = :K")
                + QString::number(k);
    if (!version.isEmpty())
        c << QStringLiteral("RDB$RECORD_VERSION ") + version;
    return c.join(QStringLiteral(" AND "));
}

void RetourLignes::verifierNoms(const StructureTable& s, const InstructionJournal& i) const
{
    if (!s.existe())
        throw DbError(QStringLiteral("La table %1 du journal n'existe pas dans la base.").arg(i.table));
    QStringList noms = i.colonnes;
    if (!i.parDbKey())
        noms << i.colonnesCle;
    // Key columns are checked too, unless the row is addressed by DB_KEY, which no table column
    // holds.
    for (const QString& n : noms)
        if (!s.colonnes.contains(n))
            throw DbError(QStringLiteral("La colonne %1.%2 du journal n'existe pas dans la base.").arg(i.table, n));
}

std::pair<QStringList, QList<QByteArray>> RetourLignes::cle(const StructureTable& s, const InstructionJournal& i) const
{
    // Other operations find the row by the key the journal recorded. A reinsertion takes its
    // table's key columns from the journal's values by name, and a key column that is absent or
    // NULL there yields empty bytes.
    if (i.genre != InstructionJournal::Genre::Reinserer)
        return {i.parDbKey() ? QStringList{QStringLiteral("RDB$DB_KEY")} : i.colonnesCle, i.valeursCle};
    QList<QByteArray> valeurs;
    for (const QString& k : s.cle)
        valeurs << i.valeurs.value(int(i.colonnes.indexOf(k))).value_or(QByteArray());
    return {s.cle, valeurs};
}

void RetourLignes::poserCles(fb::Query& q, const StructureTable& s, const QStringList& noms, const QList<QByteArray>& valeurs) const
{
    for (int k = 0; k < valeurs.size(); ++k) {
        const QString nom = QStringLiteral("K") + QString::number(k);
        // DB_KEY values are bound as raw bytes. Other keys go through PoserCle, which is told
        // whether the column is an integer one.
        if (noms.value(k) == QLatin1String("RDB$DB_KEY"))
            q.setParamBytes(nom, valeurs.at(k));
        else
            PoserCle(q, nom, valeurs.at(k), s.entieres.contains(noms.value(k)));
    }
}

QString RetourLignes::conditionCle(const QStringList& noms)
{
    QStringList c;
    for (int k = 0; k < noms.size(); ++k)
        c << (noms.at(k) == QLatin1String("RDB$DB_KEY") ? noms.at(k) : IdentifiantSql(noms.at(k)))
                + QStringLiteral(" = :K") + QString::number(k);
    return c.join(QStringLiteral(" AND "));
}

std::optional<RetourLignes::Courante> RetourLignes::lire(const StructureTable& s, const InstructionJournal& i)
{
    const auto [noms, valeurs] = cle(s, i);
    // Without key names the row cannot be addressed, so it is treated as absent.
    if (noms.isEmpty())
        return std::nullopt;
    QStringList colonnes;
    for (const QString& c : s.colonnes)
        colonnes << IdentifiantSql(c);
    // Column 0 is the record version, so table column k is read at k + 1. The image keeps the
    // table's column order, and the fingerprint is computed over that order.
    fb::Query& q = requete(QStringLiteral("SELECT RDB$RECORD_VERSION, %1 FROM %2 WHERE %3")
                               .arg(colonnes.join(QStringLiteral(", ")), IdentifiantSql(s.nom), conditionCle(noms)));
    poserCles(q, s, noms, valeurs);
    q.execute();
    std::optional<Courante> c;
    if (!q.eof()) {
        QList<Cellule> image;
        image.reserve(s.colonnes.size());
        for (int k = 0; k < s.colonnes.size(); ++k)
            image << Cellule::lire(q, k + 1);
        c = Courante{q.asInt64(0), EmpreinteImage(image), image};
    }
    q.close();
    return c;
}

bool RetourLignes::existe(const StructureTable& s, const InstructionJournal& i)
{
    // Matches trace and defaite: a reinsertion into a table addressed by DB_KEY is never looked
    // up.
    if (s.parDbKey() && i.genre == InstructionJournal::Genre::Reinserer)
        return false;
    const auto [noms, valeurs] = cle(s, i);
    fb::Query& q = requete(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(IdentifiantSql(s.nom), conditionCle(noms)));
    poserCles(q, s, noms, valeurs);
    q.execute();
    const bool trouvee = !q.eof();
    q.close();
    return trouvee;
}

void RetourLignes::poserCle(fb::Query& q, const InstructionJournal& i, int k)
{
    const QString nom = QStringLiteral("K") + QString::number(k);
    if (i.parDbKey())
        q.setParamBytes(nom, i.valeursCle.at(k));
    else
        PoserCle(q, nom, i.valeursCle.at(k), m_structures.structure(i.table).entieres.contains(i.colonnesCle.at(k)));
}

bool RetourLignes::noter(const StructureTable& s, const InstructionJournal& i, const QString& raison)
{
    // A row refused by a later block (held, say) is not named again by an earlier one.
    const QString cle = s.nom + QLatin1Char('\x1f') + i.texteCle(s.cle);
    if (m_notees.contains(cle))
        return false;
    m_notees.insert(cle);
    if (m_conflits.size() < Retour::kMaxConflits)
        m_conflits.append({s.nom, i.texteCle(s.cle), raison});
    ++m_nombreConflits;
    return false;
}

fb::Query& RetourLignes::requete(const QString& sql)
{
    auto it = m_requetes.find(sql);
    if (it == m_requetes.end()) {
        // At 64 cached statements the whole cache is dropped and rebuilt on demand, which bounds
        // how many prepared statements stay open on the transaction.
        if (m_requetes.size() >= 64)
            m_requetes.clear();
        it = m_requetes.insert(sql, std::make_shared<fb::Query>(m_base, m_tr));
        (*it)->setSql(sql);
    }
    return **it;
}

QByteArray RetourLignes::empreinteRetablie(const StructureTable& s, const InstructionJournal& i, const Courante* avant)
{
    // A row inserted again holds the journal's values alone (a column the journal does not
    // name: not known).
    QList<Cellule> image;
    if (avant)
        image = avant->image;
    else
        image.resize(s.colonnes.size());
    // Columns the table no longer has are skipped and not counted. Example: a reinsertion naming 2
    // of 3 columns has no complete image and returns empty bytes, while naming all 3 gives a
    // fingerprint.
    qsizetype nommees = 0;
    for (int k = 0; k < i.colonnes.size(); ++k) {
        const qsizetype rang = s.colonnes.indexOf(i.colonnes.at(k));
        if (rang < 0 || rang >= image.size())
            continue;
        ++nommees;
        const std::optional<QByteArray>& v = i.valeurs.at(k);
        image[rang].nul = !v;
        image[rang].octets = v.value_or(QByteArray());
    }
    return avant || nommees == s.colonnes.size() ? EmpreinteImage(image) : QByteArray();
}
