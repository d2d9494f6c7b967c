/*
 * Undoes a run recorded in a journal file. It reads the journal, checks that it belongs to the
 * connected database, then walks the blocks from last to first on one transaction. Retour puts
 * each row back only if the row still stands as its block left it. A block whose commit the
 * journal does not mark is judged from its rows' record versions through Retour::trace. Any
 * conflict rolls the whole transaction back, and so does a simulation, so only a real run with no
 * conflict commits. interrompre takes m_verrou, sets the flag that the loops check through
 * verifierInterruption, and cancels the database call in progress.
 */
#include "annulation/Annulation.h"

#include "annulation/EmpreinteLigne.h"
#include "annulation/LectureJournal.h"
#include "annulation/StructureTable.h"
#include "db/Firebird.h"

#include <QDir>
#include <QHash>
#include <memory>
#include <optional>

namespace {

// The engine's own codes of the refusals that name a row rather than end the undo (an SQL code
// such as -901 stands for many unrelated errors).
constexpr qint64 kLockConflict = 335544345;       // isc_lock_conflict
constexpr qint64 kUpdateConflict = 335544451;     // isc_update_conflict
constexpr qint64 kDeadlock = 335544336;           // isc_deadlock
constexpr qint64 kLockTimeout = 335544510;        // isc_lock_timeout
// Both this code and kUniqueKey mean that the row's key is taken again, so appliquer reports them
// with the same reason.
constexpr qint64 kNoDup = 335544349;              // isc_no_dup
constexpr qint64 kUniqueKey = 335544665;          // isc_unique_key_violation
constexpr qint64 kForeignKey = 335544466;         // isc_foreign_key

// Thrown by annuler's verifierInterruption once m_interrompu is set; annuler turns it into
// Issue::Interrompue and rolls back.
struct Interruption
{
};

// How a row of a block stands now, once the later blocks are undone.
enum class Trace {
    Laissee,    // as the block's operation left it: the operation committed
    Avant,      // as it was before the operation: the operation never committed
    Autre,      // neither: changed since, or put back already
    Muette,     // nothing tells (an inserted row that is not there)
};

// A row as Retour::lire finds it: its RDB$RECORD_VERSION and the digest of every column in
// StructureTable order. These are compared with the journal's version and empreinte.
struct Courante
{
    qint64 version = 0;
    QByteArray empreinte;
};

// Puts the statements of a journal back, one row at a time, on the undo's transaction.
class Retour
{
public:
    // Reads CURRENT_TRANSACTION once, so m_propre holds the id of tr. A row carrying that version
    // was written by this undo itself.
    Retour(fb::Database& base, fb::Transaction& tr, StructuresTables& structures)
        : m_base(base), m_tr(tr), m_structures(structures)
    {
        fb::Query q(m_base, m_tr);
        q.setSql(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
        q.execute();
        m_propre = q.asInt64(0);
        q.close();
    }

    // False when the row no longer stands as the block left it (the conflict is noted).
    bool appliquer(const InstructionJournal& i)
    {
        const StructureTable& s = m_structures.structure(i.table);
        // Throws DbError before any SQL is built from the journal's names.
        verifierNoms(s, i);
        const QString table = IdentifiantSql(s.nom);
        qint64 version = 0;
        // A Reinserer row was deleted by its block, so there is nothing to read or check first.
        if (i.genre != InstructionJournal::Genre::Reinserer) {
            // The value check: the whole row, as the block's operation left it, and carrying its
            // version (or this undo's, for a row that a later block put back).
            const std::optional<Courante> c = lire(s, i);
            if (!c)
                return noter(s, i, QStringLiteral("supprimée depuis le traitement"));
            // Example: blocks 2 and 3 changed the same row. Undoing block 3 first writes it under
            // m_propre and restores its state after block 2, so block 2's check passes on the
            // digest.
            if ((c->version != i.version && c->version != m_propre) || c->empreinte != i.empreinte)
                return noter(s, i, QStringLiteral("modifiée depuis le traitement"));
            // Bound as :VERSION below. A version committed by another transaction between this
            // read and the statement leaves no row matched.
            version = c->version;
        }
        QStringList affectations, noms, marques;
        // V<k> in the text is bound below by the same index k into i.valeurs.
        for (int k = 0; k < i.colonnes.size(); ++k) {
            const QString v = QStringLiteral(":V") + QString::number(k);
            affectations << IdentifiantSql(i.colonnes.at(k)) + QStringLiteral(" = ") + v;
            noms << IdentifiantSql(i.colonnes.at(k));
            marques << v;
        }
        QString sql;
        // Retablir writes the logged values back and Supprimer removes an inserted row, both
        // guarded by key and version. Reinserer inserts the deleted row with no guard.
        switch (i.genre) {
        case InstructionJournal::Genre::Retablir:
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(table, affectations.join(QStringLiteral(", ")), condition(i, QStringLiteral("= :VERSION")));
            break;
        case InstructionJournal::Genre::Supprimer:
            sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, condition(i, QStringLiteral("= :VERSION")));
            break;
        case InstructionJournal::Genre::Reinserer:
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, noms.join(QStringLiteral(", ")), marques.join(QStringLiteral(", ")));
            break;
        }
        fb::Query& q = requete(sql);
        for (int k = 0; k < i.valeurs.size(); ++k) {
            const QString nom = QStringLiteral("V") + QString::number(k);
            // An empty optional becomes SQL NULL.
            if (i.valeurs.at(k))
                q.setParamBytes(nom, *i.valeurs.at(k));
            else
                q.setParamNull(nom);
        }
        // Only UPDATE and DELETE name :K<k> and :VERSION in their text.
        if (i.genre != InstructionJournal::Genre::Reinserer) {
            for (int k = 0; k < i.valeursCle.size(); ++k)
                poserCle(q, i, k);
            // The version just read: whatever another transaction committed since refuses it.
            q.setParam(QStringLiteral("VERSION"), version);
        }
        // Engine refusals that concern one row become conflicts, and the undo goes on to collect
        // them all. Any other DbError is rethrown and ends the undo.
        try {
            q.execute();
        } catch (const DbError& e) {
            if (e.aCode(kNoDup) || e.aCode(kUniqueKey))
                return noter(s, i, QStringLiteral("ajoutée de nouveau depuis le traitement"));
            if (e.aCode(kForeignKey))
                return noter(s, i, QStringLiteral("liée à une ligne changée depuis le traitement"));
            if (e.aCode(kLockConflict) || e.aCode(kUpdateConflict) || e.aCode(kDeadlock) || e.aCode(kLockTimeout))
                return noter(s, i, QStringLiteral("en cours de modification par une autre transaction"));
            throw;
        }
        // No row affected means the key or version stopped matching after lire; existe chooses
        // between the two reasons.
        if (i.genre == InstructionJournal::Genre::Reinserer || q.rowsAffected() == 1)
            return true;
        return noter(s, i, existe(s, i) ? QStringLiteral("modifiée depuis le traitement")
                                        : QStringLiteral("supprimée depuis le traitement"));
    }

    // What the row tells of its block's commit, from its record version.
    Trace trace(const InstructionJournal& i)
    {
        // Retablir: the logged version or this undo's gives Laissee, versionAvant gives Avant,
        // anything else or no row gives Autre. Supprimer: an absent inserted row tells nothing.
        // Reinserer: an absent row means the deletion stands, and a row at versionAvant means it
        // never committed.
        const StructureTable& s = m_structures.structure(i.table);
        verifierNoms(s, i);
        switch (i.genre) {
        case InstructionJournal::Genre::Retablir: {
            const std::optional<Courante> c = lire(s, i);
            if (!c)
                return Trace::Autre;
            if (c->version == i.version || c->version == m_propre)
                return Trace::Laissee;
            return c->version == i.versionAvant ? Trace::Avant : Trace::Autre;
        }
        case InstructionJournal::Genre::Supprimer: {
            const std::optional<Courante> c = lire(s, i);
            if (!c)
                return Trace::Muette;
            return c->version == i.version || c->version == m_propre ? Trace::Laissee : Trace::Autre;
        }
        case InstructionJournal::Genre::Reinserer: {
            // For a table where parDbKey() holds, the deleted row is not looked up.
            if (s.parDbKey())
                return Trace::Muette;
            const std::optional<Courante> c = lire(s, i);
            if (!c)
                return Trace::Laissee;
            return c->version == i.versionAvant ? Trace::Avant : Trace::Autre;
        }
        }
        // Reached only for a genre value outside the three cases.
        return Trace::Muette;
    }

    // A row of a block that cannot be known committed or not: already put back, or changed.
    void noterIncertaine(const InstructionJournal& i)
    {
        // Counted like any conflict, so annuler refuses the undo.
        noter(m_structures.structure(i.table), i, QStringLiteral("changée depuis le traitement, ou déjà rétablie"));
    }

    const QList<Annulation::Conflit>& conflits() const { return m_conflits; }
    // Counts every conflict, while conflits keeps at most Annulation::kMaxConflits of them.
    qint64 nombreConflits() const { return m_nombreConflits; }

private:
    // The row's key, and its version compared by `version`.
    static QString condition(const InstructionJournal& i, const QString& version)
    {
        // Example with key columns ID and LIGNE: "ID = :K0 AND LIGNE = :K1 AND RDB$RECORD_VERSION
        // = :VERSION". With parDbKey(), each key position compares RDB$DB_KEY, and an empty
        // version adds no version test.
        QStringList c;
        for (int k = 0; k < i.colonnesCle.size(); ++k)
            c << (i.parDbKey() ? QStringLiteral("RDB$DB_KEY") : IdentifiantSql(i.colonnesCle.at(k))) + QStringLiteral(" = :K")
                    + QString::number(k);
        if (!version.isEmpty())
            c << QStringLiteral("RDB$RECORD_VERSION ") + version;
        return c.join(QStringLiteral(" AND "));
    }

    // Names are checked against the database before they make a statement.
    void verifierNoms(const StructureTable& s, const InstructionJournal& i) const
    {
        // A name absent from the table ends the whole undo with DbError. Key columns are checked
        // only when the row is not addressed by DB_KEY, since otherwise they never appear in SQL.
        if (!s.existe())
            throw DbError(QStringLiteral("La table %1 du journal n'existe pas dans la base.").arg(i.table));
        QStringList noms = i.colonnes;
        if (!i.parDbKey())
            noms << i.colonnesCle;
        for (const QString& n : noms)
            if (!s.colonnes.contains(n))
                throw DbError(QStringLiteral("La colonne %1.%2 du journal n'existe pas dans la base.").arg(i.table, n));
    }

    // The key of the row the statement names: its WHERE, or a deleted row's key columns.
    std::pair<QStringList, QList<QByteArray>> cle(const StructureTable& s, const InstructionJournal& i) const
    {
        // For Reinserer, the key is the table's key s.cle, with values taken from the row being
        // put back. A key column missing from colonnes, or holding NULL, gives an empty
        // QByteArray.
        if (i.genre != InstructionJournal::Genre::Reinserer)
            return {i.parDbKey() ? QStringList{QStringLiteral("RDB$DB_KEY")} : i.colonnesCle, i.valeursCle};
        QList<QByteArray> valeurs;
        for (const QString& k : s.cle)
            valeurs << i.valeurs.value(int(i.colonnes.indexOf(k))).value_or(QByteArray());
        return {s.cle, valeurs};
    }

    // Binds K<k> by position: DB_KEY values as raw bytes, others through PoserCle, told whether
    // the column is in entieres.
    void poserCles(fb::Query& q, const StructureTable& s, const QStringList& noms, const QList<QByteArray>& valeurs) const
    {
        for (int k = 0; k < valeurs.size(); ++k) {
            const QString nom = QStringLiteral("K") + QString::number(k);
            if (noms.value(k) == QLatin1String("RDB$DB_KEY"))
                q.setParamBytes(nom, valeurs.at(k));
            else
                PoserCle(q, nom, valeurs.at(k), s.entieres.contains(noms.value(k)));
        }
    }

    // Same shape as condition but with no version test, for the key pairs cle returns.
    static QString conditionCle(const QStringList& noms)
    {
        QStringList c;
        for (int k = 0; k < noms.size(); ++k)
            c << (noms.at(k) == QLatin1String("RDB$DB_KEY") ? noms.at(k) : IdentifiantSql(noms.at(k)))
                    + QStringLiteral(" = :K") + QString::number(k);
        return c.join(QStringLiteral(" AND "));
    }

    // The row as it stands now (this transaction's own changes included): its version and
    // the digest of its whole image; nothing when it is not there.
    std::optional<Courante> lire(const StructureTable& s, const InstructionJournal& i)
    {
        const auto [noms, valeurs] = cle(s, i);
        // With no key columns the row cannot be found and counts as absent.
        if (noms.isEmpty())
            return std::nullopt;
        QStringList colonnes;
        for (const QString& c : s.colonnes)
            colonnes << IdentifiantSql(c);
        // RDB$RECORD_VERSION comes first, so table column k is read at position k + 1.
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
            // The digest covers the whole image, so a change to any column, not only the restored
            // ones, counts.
            c = Courante{q.asInt64(0), EmpreinteImage(image)};
        }
        q.close();
        return c;
    }

    // Used only after a statement matched no row, to choose the conflict's reason.
    bool existe(const StructureTable& s, const InstructionJournal& i)
    {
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

    // Like poserCles, but from the journal's own key columns; the structure is looked up again on
    // each call.
    void poserCle(fb::Query& q, const InstructionJournal& i, int k)
    {
        const QString nom = QStringLiteral("K") + QString::number(k);
        if (i.parDbKey())
            q.setParamBytes(nom, i.valeursCle.at(k));
        else
            PoserCle(q, nom, i.valeursCle.at(k), m_structures.structure(i.table).entieres.contains(i.colonnesCle.at(k)));
    }

    // Always returns false, so appliquer can return its result directly.
    bool noter(const StructureTable& s, const InstructionJournal& i, const QString& raison)
    {
        if (m_conflits.size() < Annulation::kMaxConflits)
            m_conflits.append({s.nom, i.texteCle(s.cle), raison});
        ++m_nombreConflits;
        return false;
    }

    // Statements prepared once per text; a journal has few shapes, the cache stays small.
    fb::Query& requete(const QString& sql)
    {
        auto it = m_requetes.find(sql);
        if (it == m_requetes.end()) {
            if (m_requetes.size() >= 64)
                m_requetes.clear();
            it = m_requetes.insert(sql, std::make_shared<fb::Query>(m_base, m_tr));
            (*it)->setSql(sql);
        }
        return **it;
    }

    fb::Database& m_base;
    fb::Transaction& m_tr;
    StructuresTables& m_structures;
    qint64 m_propre = 0;   // this undo's transaction
    QHash<QString, std::shared_ptr<fb::Query>> m_requetes;
    QList<Annulation::Conflit> m_conflits;
    qint64 m_nombreConflits = 0;
};

// Thrown from a parcourir callback to stop the walk at the first Laissee row.
struct ArretParcours
{
};

// The undo stops with nothing changed, for the reason its result already holds.
struct Abandon
{
};

} // namespace

Annulation::Annulation(fb::Database& base, QObject* parent) : QObject(parent), m_base(base)
{
}

// The exchange makes it act once per run, and only while m_enCours. A DbError raised by the
// cancelled call is then reported as Interrompue, because m_interrompu is set.
void Annulation::interrompre()
{
    const std::lock_guard<std::mutex> verrou(m_verrou);
    if (!m_enCours || m_interrompu.exchange(true))
        return;
    m_base.annulerOperation();
}

// Preview of a journal: its moment and the statement count of every block not marked NonValidee,
// so blocks of unknown state count too. An unreadable journal gives a default Apercu rather than
// an error.
Annulation::Apercu Annulation::Lire(const QString& journal)
{
    Apercu a;
    try {
        const LectureJournal j(journal);
        a.moment = j.entete().moment;
        for (const BlocJournal& b : j.blocs())
            if (b.etat != BlocJournal::Etat::NonValidee)
                a.lignes += b.instructions;
    } catch (const ErreurLectureJournal&) {
    }
    return a;
}

Annulation::Resultat Annulation::annuler(const QString& journal, bool simulation)
{
    Resultat r;
    r.simulation = simulation;
    std::unique_ptr<LectureJournal> lecture;
    try {
        // An unreadable journal returns before any lock or transaction.
        lecture = std::make_unique<LectureJournal>(journal);
    } catch (const ErreurLectureJournal& e) {
        r.issue = Issue::Illisible;
        r.erreur = e.texte();
        return r;
    }
    r.moment = lecture->entete().moment;
    {
        // Reset under the lock so a flag left by an earlier run cannot stop this one.
        const std::lock_guard<std::mutex> verrou(m_verrou);
        m_enCours = true;
        m_interrompu = false;
    }
    const auto verifierInterruption = [this] {
        if (m_interrompu)
            throw Interruption{};
    };

    fb::Transaction tr(m_base);
    // With nowait, a row locked by another transaction fails at once with a lock conflict, which
    // appliquer notes instead of waiting.
    tr.setParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                  QStringLiteral("read_committed")});
    try {
        const QString creation = journal_annulation::CreationBase(m_base);
        // A journal from another database ends with AutreBase before tr starts, so nothing is
        // touched.
        if (creation != lecture->entete().creationBase) {
            r.issue = Issue::AutreBase;
            r.erreur = QStringLiteral("Le journal %1 est celui d'une autre base (créée le %2) ; la base connectée a été "
                                      "créée le %3. Rien n'a été modifié.")
                           .arg(QDir::toNativeSeparators(journal), lecture->entete().creationBase, creation);
        } else {
            // Read before tr starts; the difference with the counts read after the undo becomes
            // r.comptes.
            const ComptesModifications::Releve avant = ComptesModifications::lire(m_base);
            tr.start();
            StructuresTables structures(m_base, tr);
            Retour retour(m_base, tr, structures);
            // Counts the statements of every block, skipped ones included, so progression may end
            // below total until its last call.
            qint64 total = 0;
            for (const BlocJournal& b : lecture->blocs())
                total += b.instructions;
            qint64 faites = 0;
            const QList<BlocJournal>& blocs = lecture->blocs();
            // How a block's rows stand, for a block whose commit the journal does not tell: any
            // row as the block left it says it committed; rows neither so nor as they were
            // before say it was put back already or changed since.
            enum class Engagement { Validee, JamaisValidee, Incertaine };
            // Example: rows giving Avant, Muette, Autre make Incertaine; any Laissee row gives
            // Validee at once; only Avant and Muette rows make JamaisValidee.
            const auto engagement = [&](const BlocJournal& b) {
                bool autre = false;
                try {
                    lecture->parcourir(b, [&](const InstructionJournal& i) {
                        verifierInterruption();
                        const Trace t = retour.trace(i);
                        if (t == Trace::Laissee)
                            throw ArretParcours{};
                        autre = autre || t == Trace::Autre;
                    });
                } catch (const ArretParcours&) {
                    return Engagement::Validee;
                }
                return autre ? Engagement::Incertaine : Engagement::JamaisValidee;
            };
            // A block without its end line (only the last can be) was cut before its commit,
            // or the journal was cut after it: what the database shows decides.
            if (!blocs.isEmpty() && !blocs.last().complet && engagement(blocs.last()) != Engagement::JamaisValidee) {
                r.issue = Issue::Illisible;
                r.erreur = QStringLiteral("Le journal %1 s'arrête au milieu du bloc de l'opération %2, que le traitement a "
                                          "validée : ses lignes ne peuvent pas toutes être rétablies. Rien n'a été modifié.")
                               .arg(QDir::toNativeSeparators(journal), blocs.last().modele);
                throw Abandon{};
            }
            // Later blocks are undone first, so each row is back in the state an earlier block
            // left before that block is checked.
            for (auto b = blocs.crbegin(); b != blocs.crend(); ++b) {
                bool valide = b->complet && b->etat == BlocJournal::Etat::Validee;
                if (b->complet && b->etat == BlocJournal::Etat::Inconnue) {
                    // The run ended between this block's flush and its mark, or the marks were
                    // taken out.
                    const Engagement e = engagement(*b);
                    // Each Autre row becomes a conflict, so the undo is refused and this block is
                    // not applied.
                    if (e == Engagement::Incertaine) {
                        lecture->parcourir(*b, [&](const InstructionJournal& i) {
                            verifierInterruption();
                            if (retour.trace(i) == Trace::Autre)
                                retour.noterIncertaine(i);
                        });
                        continue;
                    }
                    valide = e == Engagement::Validee;
                }
                // Blocks not undone are named in ignorees when they hold any statement.
                if (!valide) {
                    if (b->instructions > 0)
                        r.ignorees << b->modele;
                    continue;
                }
                // Rows put back first (parents before children), then restored, then the
                // inserted ones removed (children before parents).
                for (const auto genre : {InstructionJournal::Genre::Reinserer, InstructionJournal::Genre::Retablir,
                                         InstructionJournal::Genre::Supprimer}) {
                    QStringList tables;
                    for (const auto& gt : b->genresTables)
                        if (gt.first == int(genre))
                            tables << gt.second;
                    tables.sort();
                    tables = structures.parentsDAbord(tables);
                    if (genre == InstructionJournal::Genre::Supprimer)
                        std::reverse(tables.begin(), tables.end());
                    // Each (genre, table) pair reads the whole block again and keeps only its own
                    // statements.
                    for (const QString& table : tables)
                        lecture->parcourir(*b, [&](const InstructionJournal& i) {
                            if (i.genre != genre || i.table != table)
                                return;
                            verifierInterruption();
                            if (retour.appliquer(i))
                                ++r.lignes;
                            // Progress is emitted every 1000 statements tried, conflicts included.
                            if (++faites % 1000 == 0)
                                Q_EMIT progression(faites, total);
                        });
                }
            }
            Q_EMIT progression(total, total);
            r.conflits = retour.conflits();
            r.nombreConflits = retour.nombreConflits();
            r.comptes = ComptesModifications::difference(avant, ComptesModifications::lire(m_base));
            {
                // No cancellation may reach the commit.
                const std::lock_guard<std::mutex> verrou(m_verrou);
                m_enCours = false;
            }
            // An interruption raised before m_enCours became false still stops the undo here,
            // before any commit.
            verifierInterruption();
            // A journal file changed since it was read abandons the undo with the text lecture
            // gives.
            if (!lecture->inchange()) {
                r.issue = Issue::Illisible;
                r.erreur = lecture->texteChange();
                throw Abandon{};
            }
            if (r.nombreConflits > 0) {
                tr.rollback();
                r.issue = Issue::Refusee;
                r.lignes = 0;
            } else {
                if (simulation)
                    tr.rollback();
                else
                    tr.commit();
                r.issue = Issue::Faite;
            }
        }
    } catch (const Abandon&) {
        // r says why.
    } catch (const Interruption&) {
        r.issue = Issue::Interrompue;
    } catch (const ErreurLectureJournal& e) {
        r.issue = Issue::Illisible;
        r.erreur = e.texte();
    } catch (const DbError& e) {
        r.issue = m_interrompu ? Issue::Interrompue : Issue::Erreur;
        r.erreur = e.texte();
    }
    // Every outcome but Faite rolls back and reports zero rows. A rollback error is swallowed so r
    // keeps the first reason.
    if (r.issue != Issue::Faite) {
        try {
            if (tr.isActive())
                tr.rollback();
        } catch (const DbError&) {
        }
        r.lignes = 0;
    }
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        m_enCours = false;
        // oublierAnnulation is called only when interrompre ran during this run.
        if (m_interrompu)
            m_base.oublierAnnulation();
    }
    return r;
}

// Header, simulation notice and skipped operations always appear; per-table counts and the total
// only when the undo is Faite.
QStringList Annulation::Resultat::lignesSortie() const
{
    QStringList l{QStringLiteral("Annulation du traitement du ") + moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))};
    if (simulation)
        l << QStringLiteral("Simulation : l'annulation n'est pas enregistrée.");
    for (const QString& op : ignorees)
        l << QStringLiteral("Opération %1 : elle n'a pas été validée par le traitement, rien à défaire.").arg(op);
    if (issue != Issue::Faite)
        return l;
    for (const CompteTable& c : comptes)
        l << ComptesModifications::ligne(QStringLiteral("Annulation"), c);
    l << QStringLiteral("Annulation terminée : %1 ligne(s) rétablie(s).").arg(lignes);
    return l;
}

// Example for Refusee: with 5 conflicts counted and 3 kept, three detail lines follow, then "...
// et 2 autre(s)."
QString Annulation::Resultat::texteEchec() const
{
    switch (issue) {
    case Issue::Faite:
        return {};
    case Issue::Refusee: {
        QStringList l{QStringLiteral("Annulation refusée : %1 ligne(s) ont changé depuis le traitement ; rien n'a été "
                                     "modifié.")
                          .arg(nombreConflits)};
        for (const Conflit& c : conflits)
            l << QStringLiteral("%1 %2 : %3").arg(c.table, c.cle, c.raison);
        if (nombreConflits > conflits.size())
            l << QStringLiteral("... et %1 autre(s).").arg(nombreConflits - conflits.size());
        return l.join(QLatin1Char('\n'));
    }
    case Issue::Interrompue:
        return QStringLiteral("Annulation interrompue : rien n'a été modifié.");
    case Issue::Erreur:
        return erreur + QStringLiteral("\nL'annulation n'a pas abouti : rien n'a été modifié.");
    case Issue::Illisible:
    case Issue::AutreBase:
        return erreur;
    }
    return erreur;
}
