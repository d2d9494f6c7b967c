/*
 * Turns a run's journal into the report's content: the header's details, each operation's options
 * and counts, and one line per changed column of every validated, complete block, with its values
 * before and after. Everything from the database is read on a single read-only, read-committed
 * transaction. Options come from the header's "-- Option" lines, shown as their controls show them
 * through ValeursAffichees, which may run a list's own query. Lignes walks the blocks from last to
 * first. It keeps in m_avant each row's image before the blocks seen so far, so that a block's
 * "after" is what the later block found, or the database for a row no later block touched.
 */
#include "rapport/ContenuRapport.h"

#include "batch/Operations.h"
#include "batch/ValeursOptions.h"
#include "apercu/ApercuChangements.h"
#include "journal/EmpreinteLigne.h"
#include "journal/Cellule.h"
#include "journal/HistoriqueJournaux.h"
#include "journal/StructureTable.h"
#include "db/Firebird.h"
#include "systeme/Texte.h"

#include <QCollator>
#include <QDir>
#include <QHash>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace {

// The options of each operation, as its section of the options page shows them: "%1"... are
// the values of the keys, in order.
struct LigneOption
{
    // The operation whose section the line belongs to, compared with each operation name of the
    // journal's header.
    const char* modele;
    const char* gabarit;
    QStringList cles;
};

const QList<LigneOption>& lignesOptions()
{
    // Lines come out in this order under their operation. A line is kept only when every key has a
    // value. Both mSQL6 "Entre" lines share a gabarit with different keys.
    static const QList<LigneOption> l = {
        {"mSQL6", "Entre %1 et %2", {QStringLiteral("edtDateEch1"), QStringLiteral("edtDateEch2")}},
        {"mSQL6", "Entre %1 et %2", {QStringLiteral("edtMontant3"), QStringLiteral("edtMontant4")}},
        {"mSQL6", "Montant : %1", {QStringLiteral("rgChoix2")}},
        {"mSQL6", "Mode de paiement : %1", {QStringLiteral("cbModes4")}},
        {"mSQL6", "%1 %2", {QStringLiteral("Label27"), QStringLiteral("edtValeur1")}},
        {"mSQL1", "Date de début : %1", {QStringLiteral("edtDateInc")}},
        {"mSQL1", "Date de fin : %1", {QStringLiteral("edtDate2Inc")}},
        {"mSQL2", "Message : %1", {QStringLiteral("Memo1")}},
        {"mSQL2", "Type : %1", {QStringLiteral("MessageType")}},
        {"mSQL3", "Date : %1", {QStringLiteral("edtDateEch")}},
        {"mSQL3", "Mode de paiement : %1", {QStringLiteral("cbModes")}},
        {"mSQL3", "Article (accès) : %1", {QStringLiteral("cbArticle")}},
        {"mSQL4", "Date de paiement : %1", {QStringLiteral("edtDateAnnul")}},
        {"mSQL4", "Mode de paiement : %1", {QStringLiteral("cbModes2")}},
        {"mSQL7", "Article : %1", {QStringLiteral("cbArticle2")}},
        {"mSQL7", "Message : %1", {QStringLiteral("mmoSolde")}},
    };
    return l;
}

// The header's detail lines "-- KEY : value", and its options "-- Option : KEY=VALUE".
struct Details
{
    QString poste, utilisateur;
    QHash<QString, QString> options;
};

QString sansEchappement(const QString& t)
{
    QString r;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1Char('\\') && i + 1 < t.size()) {
            const QChar c = t.at(++i);
            r += c == QLatin1Char('n') ? QChar(u'\n') : c == QLatin1Char('r') ? QChar(u'\r') : c;
        } else {
            r += t.at(i);
        }
    }
    return r;
}

Details lireDetails(const QByteArray& entete)
{
    Details d;
    // Matches a line starting with "-- " and the key, and returns the rest of the line after that
    // prefix as it stands.
    const auto valeur = [](const QString& ligne, const char* cle) -> std::optional<QString> {
        const QString prefixe = QStringLiteral("-- ") + QString::fromUtf8(cle);
        if (!ligne.startsWith(prefixe))
            return std::nullopt;
        return ligne.mid(prefixe.size());
    };
    // Lines may end in CR LF, and the CR is dropped. On each line the first kind that matches
    // wins.
    for (QString l : QString::fromUtf8(entete).split(QLatin1Char('\n'))) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (const auto v = valeur(l, fichier_journal::kPoste))
            d.poste = *v;
        else if (const auto v = valeur(l, fichier_journal::kUtilisateur))
            d.utilisateur = *v;
        else if (const auto v = valeur(l, fichier_journal::kOption))
            d.options.insert(v->section(QLatin1Char('='), 0, 0), sansEchappement(v->section(QLatin1Char('='), 1)));
    }
    return d;
}

// An option's value as its control shows it.
class ValeursAffichees
{
public:
    ValeursAffichees(const Details& d, fb::Database& base, fb::Transaction& tr) : m_d(d), m_base(base), m_tr(tr) {}

    std::optional<QString> valeur(const QString& cle)
    {
        // Label27 has no option of its own; its text derives from rgChoix2, where "0" gives
        // Pourcentage and anything else Modifier de.
        if (cle == QLatin1String("Label27")) {
            const auto choix = m_d.options.constFind(QStringLiteral("rgChoix2"));
            if (choix == m_d.options.cend())
                return std::nullopt;
            return *choix == QLatin1String("0") ? QStringLiteral("Pourcentage") : QStringLiteral("Modifier de");
        }
        const auto it = m_d.options.constFind(cle);
        // A key absent from the header yields nothing, which drops the whole option line.
        if (it == m_d.options.cend())
            return std::nullopt;
        const QString& v = *it;
        if (cle == QLatin1String("rgChoix2"))
            return v == QLatin1String("0") ? QStringLiteral("Pourcent.") : QStringLiteral("Fixe");
        if (cle == QLatin1String("MessageType"))
            return v == QLatin1String("0") ? QStringLiteral("Remarque")
                   : v == QLatin1String("1") ? QStringLiteral("Alerte")
                                             : QStringLiteral("Message");
        for (const ChampDate& c : ChampsDate())
            if (c.nom == cle)
                return QDate::fromString(v, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"));
        for (const ChampMontant& c : ChampsMontant())
            if (c.nom == cle)
                return QString(v).replace(QLatin1Char('.'), QLatin1Char(','));
        for (const ChampListe& c : ChampsListe())
            if (c.nom == cle)
                return element(c, v);
        return v;
    }

private:
    // The list's item of that id, as the page's list shows it (filled by the same query).
    QString element(const ChampListe& c, const QString& id)
    {
        fb::Query q(m_base, m_tr);
        q.setSql(QString::fromUtf8(c.sql));
        QString texte;
        // Scans the whole list. The last row whose trimmed first column equals id gives the text,
        // and with no match the id itself is shown.
        for (q.execute(); !q.eof(); q.next())
            if (q.asString(0).trimmed() == id)
                texte = q.asString(1).trimmed();
        q.close();
        return texte.isEmpty() ? id : texte;
    }

    const Details& m_d;
    fb::Database& m_base;
    fb::Transaction& m_tr;
};

// The rows of the blocks, as the preview's lines, with what the database still holds.
class Lignes
{
public:
    Lignes(fb::Database& base, fb::Transaction& tr, StructuresTables& structures)
        : m_base(base), m_tr(tr), m_structures(structures), m_noms(base, tr)
    {
        // Prepared once and reused for every client; names found are cached in m_nomsLus.
        m_noms.setSql(QStringLiteral("SELECT CLI_NOM, CLI_PRENOM FROM CLIENTS WHERE CLI_ID = :ID"));
    }

    // The lines of one block, in table, key and column order.
    QList<QStringList> bloc(const LectureJournal& lecture, const BlocJournal& b, qint64& inconnues)
    {
        struct Rangee
        {
            QString table;
            QString cle;
            QList<QStringList> lignes;
        };
        QList<Rangee> rangees;
        lecture.parcourir(b, [&](const InstructionJournal& i) {
            Rangee r{i.table, QString(), {}};
            r.lignes = lignes(i, r.cle, inconnues);
            if (!r.lignes.isEmpty())
                rangees << r;
        });
        QCollator ordre;
        ordre.setNumericMode(true);
        // Rows are ordered by table name, then by key with numeric collation, so key 9 comes
        // before 10. The sort is stable, so equal keys keep journal order.
        std::stable_sort(rangees.begin(), rangees.end(), [&](const Rangee& x, const Rangee& y) {
            return x.table != y.table ? x.table < y.table : ordre.compare(x.cle, y.cle) < 0;
        });
        QList<QStringList> toutes;
        for (const Rangee& r : rangees)
            toutes += r.lignes;
        return toutes;
    }

private:
    // A row's image after the block being read: what the later blocks found before them, or
    // the database for a row no later block touched.
    struct Image
    {
        enum class Etat { Inconnue, Absente, Presente };
        Etat etat = Etat::Inconnue;
        QList<Cellule> valeurs;
    };

    Image apres(const StructureTable& s, const InstructionJournal& i, const QString& id)
    {
        // The database is read even when a later block already gave the image, because lire also
        // records the table's column types in m_types the first time a table is met, and cellule
        // depends on them.
        const std::optional<QList<Cellule>> courante = lire(s, i);
        if (const auto it = m_avant.constFind(id); it != m_avant.cend())
            return *it;
        return courante ? Image{Image::Etat::Presente, *courante} : Image{Image::Etat::Absente, {}};
    }

    QList<QStringList> lignes(const InstructionJournal& i, QString& cle, qint64& inconnues)
    {
        const StructureTable& s = m_structures.structure(i.table);
        // A table or column of the journal missing from the database throws DbError, which
        // LireContenuRapport lets through to its caller.
        if (!s.existe())
            throw DbError(QStringLiteral("La table %1 du journal n'existe pas dans la base.").arg(i.table));
        for (const QString& colonne : i.colonnes)
            if (!s.colonnes.contains(colonne))
                throw DbError(QStringLiteral("La colonne %1.%2 du journal n'existe pas dans la base.").arg(i.table, colonne));
        cle = i.texteCle(s.cle);
        // The table name and the key, joined by the 0x1f character, identify the row across
        // blocks.
        const QString id = s.nom + QLatin1Char('\x1f') + cle;
        const Image image = apres(s, i, id);
        // The digest tells whether the image is the one the block left.
        const bool laissee = image.etat == Image::Etat::Presente && i.genre != InstructionJournal::Genre::Reinserer
                             && EmpreinteImage(image.valeurs) == i.empreinte;
        const QList<fb::TypeColonne>& types = m_types.value(s.nom);
        const auto cellule = [&](int k, const std::optional<QByteArray>& v) {
            // A column of unknown type is read as Texte; a missing value makes a NULL cell.
            return Cellule{types.value(k, fb::TypeColonne::Texte), !v.has_value(), v.value_or(QByteArray())};
        };
        QList<QStringList> r;
        QString client, nom;
        const auto debut = [&](const QString& nature) {
            return QStringList{s.nom, cle, client, nom, nature};
        };
        switch (i.genre) {
        // Reinserer: the block deleted the row. The journal's values rebuild it in structure
        // order, each non-NULL column gives a "suppression" line with its old value, and earlier
        // blocks will see the row present.
        case InstructionJournal::Genre::Reinserer: {
            QList<Cellule> avant;
            for (int k = 0; k < s.colonnes.size(); ++k) {
                const int j = int(i.colonnes.indexOf(s.colonnes.at(k)));
                avant << cellule(k, j >= 0 ? i.valeurs.at(j) : std::nullopt);
            }
            nom = nomClient(s, avant, client);
            for (int k = 0; k < s.colonnes.size(); ++k)
                if (!avant.at(k).nul)
                    r << debut(QStringLiteral("suppression"))
                             + QStringList{s.colonnes.at(k), ApercuChangements::texteValeur(avant.at(k)), QString()};
            m_avant.insert(id, Image{Image::Etat::Presente, avant});
            break;
        }
        // Supprimer: the block added the row, so earlier blocks see it absent. Without an image
        // matching the block, one "ajout" line marked (inconnue) is given and counted.
        case InstructionJournal::Genre::Supprimer:
            m_avant.insert(id, Image{Image::Etat::Absente, {}});
            if (!laissee) {
                ++inconnues;
                r << debut(QStringLiteral("ajout")) + QStringList{QString(), QString(), ContenuRapport::inconnue()};
                break;
            }
            nom = nomClient(s, image.valeurs, client);
            for (int k = 0; k < s.colonnes.size(); ++k)
                if (!image.valeurs.at(k).nul)
                    r << debut(QStringLiteral("ajout"))
                             + QStringList{s.colonnes.at(k), QString(), ApercuChangements::texteValeur(image.valeurs.at(k))};
            break;
        // Retablir: the block changed columns whose old values the journal holds; their new values
        // are known only when the image is laissee.
        case InstructionJournal::Genre::Retablir: {
            if (image.etat == Image::Etat::Presente)
                nom = nomClient(s, image.valeurs, client);
            // The image before the block: the one after with the journal's old values, known only
            // when the one after is.
            Image avant = laissee ? image : Image{};
            for (int j = 0; j < i.colonnes.size(); ++j) {
                const QString& colonne = i.colonnes.at(j);
                const int k = int(s.colonnes.indexOf(colonne));
                // When the image is not laissee, avant stays Inconnue, so earlier blocks also get
                // unknown after-values for this row.
                if (laissee)
                    avant.valeurs[k] = cellule(k, i.valeurs.at(j));
                // A row written again with the same values: its key put back as it stands.
                const int c = int(i.colonnesCle.indexOf(colonne));
                // A key column whose old value equals the key as it stands did not change and gets
                // no line.
                if (c >= 0 && i.valeurs.at(j) == std::optional<QByteArray>(i.valeursCle.at(c)))
                    continue;
                QString apres = ContenuRapport::inconnue();
                if (laissee)
                    apres = ApercuChangements::texteValeur(image.valeurs.at(k));
                else
                    ++inconnues;
                r << debut(QStringLiteral("modification"))
                         + QStringList{colonne, ApercuChangements::texteValeur(cellule(k, i.valeurs.at(j))), apres};
            }
            m_avant.insert(id, avant);
            break;
        }
        }
        return r;
    }

    // The row as it stands now, in the structure's column order; nothing when it is gone.
    std::optional<QList<Cellule>> lire(const StructureTable& s, const InstructionJournal& i)
    {
        QStringList noms;
        QList<QByteArray> valeurs;
        // For a reinsertion the row is sought by the journal's own values of the key columns. A
        // table keyed by DB_KEY cannot be found again this way and counts as absent.
        if (i.genre == InstructionJournal::Genre::Reinserer) {
            if (s.parDbKey())
                return std::nullopt;
            for (const QString& k : s.cle) {
                noms << k;
                valeurs << i.valeurs.value(int(i.colonnes.indexOf(k))).value_or(QByteArray());
            }
        } else {
            // Any other instruction is looked up by its DB_KEY or by its recorded key columns and
            // values.
            noms = i.parDbKey() ? QStringList{QStringLiteral("RDB$DB_KEY")} : i.colonnesCle;
            valeurs = i.valeursCle;
        }
        QStringList colonnes, condition;
        for (const QString& c : s.colonnes)
            colonnes << IdentifiantSql(c);
        for (int k = 0; k < noms.size(); ++k)
            condition << (noms.at(k) == QLatin1String("RDB$DB_KEY") ? noms.at(k) : IdentifiantSql(noms.at(k)))
                             + QStringLiteral(" = :K") + QString::number(k);
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                .arg(colonnes.join(QStringLiteral(", ")), IdentifiantSql(s.nom),
                                     condition.join(QStringLiteral(" AND ")));
        // Statements are cached by their SQL text, so each table and key shape is prepared once
        // and only rebound afterwards.
        auto& q = m_requetes[sql];
        if (!q) {
            q = std::make_unique<fb::Query>(m_base, m_tr);
            q->setSql(sql);
        }
        for (int k = 0; k < noms.size(); ++k) {
            const QString nom = QStringLiteral("K") + QString::number(k);
            // DB_KEY is bound as raw bytes; other keys go through PoserCle, told whether the
            // column is an integer.
            if (noms.at(k) == QLatin1String("RDB$DB_KEY"))
                q->setParamBytes(nom, valeurs.at(k));
            else
                PoserCle(*q, nom, valeurs.at(k), s.entieres.contains(noms.at(k)));
        }
        q->execute();
        // Column types are taken from the first execution met for each table.
        if (!m_types.contains(s.nom)) {
            QList<fb::TypeColonne> types;
            for (int k = 0; k < s.colonnes.size(); ++k)
                types << q->columnType(k);
            m_types.insert(s.nom, types);
        }
        std::optional<QList<Cellule>> image;
        if (!q->eof()) {
            image.emplace();
            for (int k = 0; k < s.colonnes.size(); ++k)
                *image << Cellule::lire(*q, k);
        }
        q->close();
        return image;
    }

    QString nomClient(const StructureTable& s, const QList<Cellule>& image, QString& client)
    {
        int colonne = -1;
        // The first column of colonnesClient that the table has gives the client id. With none, or
        // a NULL value, no name is given and client stays empty.
        for (const QString& c : ApercuChangements::colonnesClient())
            if ((colonne = int(s.colonnes.indexOf(c))) >= 0)
                break;
        if (colonne < 0 || image.value(colonne).nul)
            return {};
        client = ApercuChangements::texteValeur(image.at(colonne));
        // A text that is not a number gives id 0, which is then looked up like any other id.
        const qint64 id = client.toLongLong();
        const auto connu = m_nomsLus.constFind(id);
        if (connu != m_nomsLus.cend())
            return *connu;
        QStringList parties;
        m_noms.setParam(QStringLiteral("ID"), id);
        m_noms.execute();
        if (!m_noms.eof())
            parties << m_noms.asString(0).trimmed() << m_noms.asString(1).trimmed();
        m_noms.close();
        // Empty parts are dropped, so a client without a first name shows the surname alone. An id
        // with no client caches and returns an empty name.
        parties.removeAll(QString());
        return m_nomsLus[id] = parties.join(QLatin1Char(' '));
    }

    fb::Database& m_base;
    fb::Transaction& m_tr;
    StructuresTables& m_structures;
    fb::Query m_noms;
    QHash<qint64, QString> m_nomsLus;
    QHash<QString, QList<fb::TypeColonne>> m_types;
    QHash<QString, Image> m_avant;   // each row's image before the blocks read so far
    std::map<QString, std::unique_ptr<fb::Query>> m_requetes;
};

} // namespace

const QStringList& ContenuRapport::titres()
{
    // Eight titles for the eight fields of each line: the five from debut, then the column, before
    // and after.
    static const QStringList t{QStringLiteral("Table"),  QStringLiteral("Clé"),     QStringLiteral("Client"),
                               QStringLiteral("Nom"),    QStringLiteral("Nature"),  QStringLiteral("Colonne"),
                               QStringLiteral("Avant"),  QStringLiteral("Après")};
    return t;
}

QString ContenuRapport::inconnue()
{
    return QStringLiteral("(inconnue)");
}

ContenuRapport LireContenuRapport(const QString& journal, fb::Database& base)
{
    const SommaireJournal s = historique::lire(journal);
    if (!s.illisible.isEmpty())
        throw ErreurLectureJournal(s.illisible);
    ContenuRapport c;
    c.journal = QDir::toNativeSeparators(s.chemin);
    {
        EtatsTraitements etats(base);
        QString raison;
        // An Illisible state stops the report with the reason the state reader gave.
        const EtatTraitement etat = etats.etat(s, &raison);
        if (etat == EtatTraitement::Illisible)
            throw ErreurLectureJournal(raison);
        c.etat = TexteEtat(etat);
    }
    const Details d = lireDetails(s.octetsEntete);
    c.base = s.entete.base;
    // A multi-centre journal shows the centre number followed by (Multi Centre), for example "3
    // (Multi Centre)"; otherwise the number alone.
    c.centre = s.entete.multiCentre ? QStringLiteral("%1 (Multi Centre)").arg(s.entete.centre)
                                    : QString::number(s.entete.centre);
    const QString nonNote = QStringLiteral("non noté dans le journal");
    c.poste = d.poste.isEmpty() ? nonNote : d.poste;
    c.utilisateur = d.utilisateur.isEmpty() ? nonNote : d.utilisateur;
    c.moment = s.entete.moment.toString(QStringLiteral("dd/MM/yyyy à HH:mm:ss"));

    fb::Transaction tr(base);
    // Read-only and read committed with record versions; with nowait, a lock conflict fails at
    // once instead of waiting.
    tr.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                  QStringLiteral("read_committed")});
    tr.start();
    ValeursAffichees valeurs(d, base, tr);
    for (const QString& op : s.entete.operations) {
        OperationRapport o;
        o.libelle = LibelleOperation(op, s.cases);
        for (const LigneOption& l : lignesOptions()) {
            if (op != QLatin1String(l.modele))
                continue;
            QString texte = QString::fromUtf8(l.gabarit);
            bool complete = true;
            for (const QString& cle : l.cles) {
                const std::optional<QString> v = valeurs.valeur(cle);
                // A single missing key drops the line. The gabarit is still filled with empty text
                // for it before being discarded.
                complete = complete && v.has_value();
                texte = texte.arg(v.value_or(QString()));
            }
            if (complete)
                o.options << texte;
        }
        o.validee = false;
        for (int b = 0; b < s.blocs.size(); ++b) {
            if (s.blocs.at(b).modele != op)
                continue;
            // An operation counts as validated when any of its blocks is other than NonValidee.
            o.validee = o.validee || s.blocs.at(b).etat != BlocJournal::Etat::NonValidee;
            for (const QString& compte : s.comptes.at(b))
                o.comptes << (compte.startsWith(op + QLatin1Char(' ')) ? compte.mid(op.size() + 1) : compte);
        }
        c.operations << o;
    }

    const LectureJournal lecture(journal);
    StructuresTables structures(base, tr);
    Lignes lignes(base, tr, structures);
    // From the last block to the first: each block's image after is the one the next found.
    QList<QList<QStringList>> parBloc;
    const QList<BlocJournal>& blocs = lecture.blocs();
    for (auto b = blocs.crbegin(); b != blocs.crend(); ++b)
        if (b->etat != BlocJournal::Etat::NonValidee && b->complet)
            parBloc.prepend(lignes.bloc(lecture, *b, c.lignesInconnues));
    for (const QList<QStringList>& l : parBloc)
        c.lignes += l;
    tr.commit();
    return c;
}
