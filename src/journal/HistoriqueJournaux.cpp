/*
 * Lists a folder's undo journals and judges each run's state without replaying it. `lire` reads a
 * journal's header and then scans its blocks line by line with `Parcours`, counting rows instead
 * of parsing them and keeping only each block's first row, its change counts and its byte bounds.
 * `premiereLigne` parses that first row by building a one-row journal for `LectureJournal`.
 * `EtatsTraitements` then asks the database, through one read-only transaction shared by
 * `StructuresTables` and `RetourLignes`, whether blocks whose commit the journal leaves unsaid
 * committed and whether the last committed block has been put back.
 */
#include "journal/HistoriqueJournaux.h"

#include "journal/RetourLignes.h"
#include "journal/Cellule.h"
#include "journal/StructureTable.h"
#include "db/Firebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Bytes read at once by the block scan (1 MiB); the header read gives up past four of these.
constexpr qint64 kMorceau = 1 << 20;

// Built once and shared: every comment line of every journal is compared with it.
const QString& debutOperation()
{
    static const QString t = QString::fromUtf8(fichier_journal::kDebutOperation);
    return t;
}

// The header's bytes: every line before the first block (the whole file when it has none).
QByteArray lireEntete(QFile& f)
{
    QByteArray tete;
    // Led by a line end, so the marker is matched only at the start of a line.
    const QByteArray marque = "\n" + debutOperation().toUtf8();
    for (;;) {
        const QByteArray lu = f.read(16 * 1024);
        tete += lu;
        const qsizetype i = tete.indexOf(marque);
        if (i >= 0)
            return tete.left(i + 1);
        // A file with no block, or a header grown past 4 MiB, returns everything read so far as
        // the header.
        if (lu.isEmpty() || tete.size() > 4 * kMorceau)
            return tete;
    }
}

// The journal's blocks from their comment lines: statements are counted, never parsed.
class Parcours
{
public:
    explicit Parcours(SommaireJournal& s) : m_s(s) {}

    // Raises ErreurLectureJournal.
    void lire(QFile& f, qint64 depart, int ligne)
    {
        m_ligne = ligne;
        // The file offset of `reste[0]`: the offsets a block keeps are `position` plus an index
        // into `reste`.
        qint64 position = depart;
        QByteArray reste;
        for (;;) {
            const qsizetype avant = reste.size();
            reste.resize(avant + kMorceau);
            const qint64 lus = f.read(reste.data() + avant, kMorceau);
            // Shrunk back to the bytes really read, so a short or failed read leaves no garbage
            // after the carried-over tail.
            reste.resize(avant + std::max<qint64>(lus, 0));
            if (lus <= 0)
                break;
            const char* d = reste.constData();
            qsizetype debut = 0;
            for (qsizetype fin = reste.indexOf('\n'); fin >= 0; fin = reste.indexOf('\n', debut)) {
                // Most lines are rows of an open block, which start with a letter: counted
                // without a look at the rest of the line.
                const char c = fin > debut ? d[debut] : '\n';
                // The `instructions > 0` test sends each block's first row through `ligneLue`,
                // which keeps it in `premieres`; rows after it are only counted.
                if (m_ouvert && m_ouvert->instructions > 0 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
                    ++m_ligne;
                    ++m_ouvert->instructions;
                    // The offset just after the row's line end, so that `fin` always bounds the
                    // rows read so far.
                    m_ouvert->fin = position + fin + 1;
                } else {
                    ligneLue(QByteArrayView(reste).sliced(debut, fin - debut), position + debut, position + fin + 1);
                }
                debut = fin + 1;
            }
            position += debut;
            // Only whole lines are consumed; an unterminated tail is kept and joined to the next
            // chunk.
            reste.remove(0, debut);
        }
        // Text left after the last line end means the file ends mid-line, since every line is
        // written with its end.
        if (!reste.trimmed().isEmpty())
            throw illisible(QStringLiteral("sa dernière ligne est coupée (ligne %1)").arg(m_ligne + 1));
        // A last block without its end line is not accepted; `ligneLue` raises the same error for
        // a block left open before a new one.
        if (!m_s.blocs.isEmpty() && !m_s.blocs.last().complet)
            throw illisible(
                QStringLiteral("il s'arrête au milieu du bloc de l'opération %1").arg(m_s.blocs.last().modele));
    }

private:
    ErreurLectureJournal illisible(const QString& raison) const
    {
        return ErreurLectureJournal(QStringLiteral("Le journal %1 est illisible : %2.")
                                        .arg(QDir::toNativeSeparators(m_s.chemin), raison));
    }

    BlocJournal* dernier() { return m_s.blocs.isEmpty() ? nullptr : &m_s.blocs.last(); }

    void ligneLue(QByteArrayView l, qint64 debut, qint64 suivante)
    {
        // Counts blank lines too, so the numbers in error messages match the file's own line
        // numbers.
        ++m_ligne;
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.trimmed().isEmpty())
            return;
        BlocJournal* bloc = dernier();
        if (!l.startsWith("--")) {
            if (!bloc || bloc->complet)
                throw illisible(QStringLiteral("ligne %1 : une instruction est hors d'un bloc d'opération").arg(m_ligne));
            // Post-increment: only the block's first row, when the count was still 0, is stored.
            if (bloc->instructions++ == 0)
                m_s.premieres.last() = l.toByteArray();
            bloc->fin = suivante;
            return;
        }
        const QString t = QString::fromUtf8(l);
        if (t.startsWith(debutOperation())) {
            if (bloc && !bloc->complet)
                throw illisible(QStringLiteral("ligne %1 : le bloc de l'opération %2 n'a pas de ligne de fin")
                                    .arg(m_ligne)
                                    .arg(bloc->modele));
            BlocJournal b;
            const QString suite = t.mid(debutOperation().size());
            // "-- Opération M, transaction 42" yields the model "M" and the transaction 42; a
            // missing or non-positive number refuses the journal.
            b.modele = suite.section(QStringLiteral(", transaction "), 0, 0);
            bool ok = false;
            b.transaction = suite.section(QStringLiteral(", transaction "), 1).toLongLong(&ok);
            if (!ok || b.transaction <= 0)
                throw illisible(QStringLiteral("ligne %1 : le numéro de transaction ne se lit pas").arg(m_ligne));
            // Both offsets start just after the opening line; `ligneDebut` is the line number of
            // the block's first row.
            b.debut = b.fin = suivante;
            b.ligneDebut = m_ligne + 1;
            m_s.blocs.append(b);
            m_ouvert = &m_s.blocs.last();
            m_s.premieres.append(QByteArray());
            m_s.comptes.append(QStringList());
        } else if (bloc && !bloc->complet && bloc->instructions == 0 && t.startsWith(QLatin1String("--   "))) {
            m_s.comptes.last() << t.mid(5);
        } else if (bloc && !bloc->complet && t.startsWith(QString::fromUtf8(fichier_journal::kFinOperation))) {
            // The end line says how many rows the block holds, as the undo checks it.
            bool ok = false;
            // The first word after the last " : " is the announced row count; an end line ending
            // in " : 12 ligne(s)" must close a block holding exactly 12 rows.
            const qint64 annoncees = t.section(QStringLiteral(" : "), -1).section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
            if (!ok || annoncees != bloc->instructions)
                throw illisible(QStringLiteral("ligne %1 : l'opération %2 annonce %3 ligne(s) et le journal en contient %4")
                                    .arg(m_ligne)
                                    .arg(bloc->modele)
                                    .arg(annoncees)
                                    .arg(bloc->instructions));
            bloc->complet = true;
            // From here on `fin` is the start of the end line, not the offset after it.
            bloc->fin = debut;
            m_ouvert = nullptr;
        } else if (bloc && bloc->complet && t == QString::fromUtf8(fichier_journal::kValidee)) {
            bloc->etat = BlocJournal::Etat::Validee;
        } else if (bloc && bloc->complet && t == QString::fromUtf8(fichier_journal::kNonValidee)) {
            bloc->etat = BlocJournal::Etat::NonValidee;
        } else if (historique::estFinTraitement(t)) {
            m_s.finTraitement = true;
        }
    }

    SommaireJournal& m_s;
    int m_ligne = 0;
    BlocJournal* m_ouvert = nullptr;   // the last block, while it has no end line
};

int versionEcrite(const QByteArray& tete)
{
    // A leading byte-order mark is removed; a first line without the expected prefix, or with no
    // number after it, gives version 0.
    const QString premiere = QString::fromUtf8(tete.left(tete.indexOf('\n'))).trimmed().remove(QChar(0xFEFF));
    const QString prefixe = QString::fromUtf8(fichier_journal::kEnteteSansVersion);
    return premiere.startsWith(prefixe) ? premiere.mid(prefixe.size()).toInt() : 0;
}

} // namespace

qint64 SommaireJournal::lignes() const
{
    // Blocks still `Inconnue` count too: only a known failed commit removes a block's rows.
    qint64 n = 0;
    for (const BlocJournal& b : blocs)
        if (b.etat != BlocJournal::Etat::NonValidee)
            n += b.instructions;
    return n;
}

namespace historique {

bool estFinTraitement(const QString& texte)
{
    return texte.startsWith(QLatin1String("-- Fin du traitement"));
}

QDateTime momentDuNom(const QString& nom, int* rang)
{
    // The `yymmdd-hhmmss` moment is group 1 and the optional "-N" rank is group 2.
    static const QRegularExpression forme(QStringLiteral("^Journal_Brevan_(\\d{6}-\\d{6})(?:-(\\d+))?\\.sql$"));
    const QRegularExpressionMatch m = forme.match(nom);
    if (rang)
        *rang = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : 1;
    if (!m.hasMatch())
        return {};
    QDateTime moment = QDateTime::fromString(m.captured(1), QStringLiteral("yyMMdd-HHmmss"));
    // Two-digit years are of this century.
    if (moment.isValid() && moment.date().year() < 2000)
        moment = moment.addYears(100);
    return moment;
}

QStringList journaux(const QString& dossier)
{
    struct Entree
    {
        QString chemin;
        QDateTime moment;
        int rang = 1;
    };
    QList<Entree> entrees;
    const QDir d(dossier);
    // Hidden files are listed as well, so a journal whose name starts with a dot still appears.
    for (const QFileInfo& info : d.entryInfoList({QStringLiteral("Journal_*.sql")}, QDir::Files | QDir::Hidden)) {
        Entree e{info.absoluteFilePath(), momentDuNom(info.fileName(), nullptr), 1};
        // Called a second time just for the rank, because the first call passed no rank pointer.
        momentDuNom(info.fileName(), &e.rang);
        // A journal renamed by hand: its header, else the file's own time.
        if (!e.moment.isValid()) {
            // Only for names that give no moment: reads the whole journal, blocks included, just
            // to reach its header.
            const SommaireJournal s = lire(e.chemin);
            e.moment = s.entete.moment.isValid() ? s.entete.moment : info.lastModified();
        }
        entrees << e;
    }
    // Newest first; within one second "-3" comes before "-2", which comes before the unranked
    // first run (rank 1), and the path breaks any remaining tie.
    std::sort(entrees.begin(), entrees.end(), [](const Entree& a, const Entree& b) {
        if (a.moment != b.moment)
            return a.moment > b.moment;
        if (a.rang != b.rang)
            return a.rang > b.rang;
        return a.chemin > b.chemin;
    });
    QStringList r;
    for (const Entree& e : entrees)
        r << e.chemin;
    return r;
}

SommaireJournal lire(const QString& chemin)
{
    SommaireJournal s;
    s.chemin = QFileInfo(chemin).absoluteFilePath();
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        s.illisible = QStringLiteral("Le journal %1 ne peut pas être lu : %2.")
                          .arg(QDir::toNativeSeparators(s.chemin), f.errorString());
        return s;
    }
    try {
        s.octetsEntete = lireEntete(f);
        s.version = versionEcrite(s.octetsEntete);
        // The header through the undo's own reading: what it refuses, the history calls unreadable.
        s.entete = LectureJournal(s.octetsEntete, s.chemin).entete();
        const QString cases = QStringLiteral("-- ") + QString::fromUtf8(fichier_journal::kCasesCochees);
        for (const QString& l : QString::fromUtf8(s.octetsEntete).split(QLatin1Char('\n')))
            if (l.trimmed().startsWith(cases))
                s.cases = l.trimmed().mid(cases.size()).split(QStringLiteral(", "), Qt::SkipEmptyParts);
        // `lireEntete` read past the header in 16 KiB steps, so the file must be rewound to the
        // header's end.
        if (!f.seek(s.octetsEntete.size()))
            throw ErreurLectureJournal(QStringLiteral("Le journal %1 ne peut pas être lu : %2.")
                                           .arg(QDir::toNativeSeparators(s.chemin), f.errorString()));
        // The header ends on a line end, so its count of '\n' equals its number of lines and block
        // line numbers continue from it.
        Parcours(s).lire(f, s.octetsEntete.size(), int(s.octetsEntete.count('\n')));
    } catch (const ErreurLectureJournal& e) {
        s.illisible = e.texte();
    }
    return s;
}

std::optional<InstructionJournal> premiereLigne(const SommaireJournal& s, int bloc)
{
    const BlocJournal& b = s.blocs.at(bloc);
    if (b.instructions == 0)
        return std::nullopt;
    // The header, the block's opening line and its first row: a journal of one row, read as
    // the undo reads any.
    const QByteArray texte = s.octetsEntete + debutOperation().toUtf8() + b.modele.toUtf8() + ", transaction "
                             + QByteArray::number(b.transaction) + "\n" + s.premieres.at(bloc) + "\n";
    const LectureJournal lecture(texte, s.chemin);
    std::optional<InstructionJournal> premiere;
    if (!lecture.blocs().isEmpty())
        lecture.parcourir(lecture.blocs().first(), [&](const InstructionJournal& i) {
            if (!premiere)
                premiere = i;
        });
    // A block that has rows but whose first row yields no instruction makes the whole journal
    // unreadable; `ligneDebut` names the line.
    if (!premiere)
        throw ErreurLectureJournal(QStringLiteral("Le journal %1 est illisible : la ligne %2 ne se lit pas.")
                                       .arg(QDir::toNativeSeparators(s.chemin))
                                       .arg(b.ligneDebut));
    return premiere;
}

} // namespace historique

QString TexteEtat(EtatTraitement etat)
{
    switch (etat) {
    case EtatTraitement::Termine: return QStringLiteral("terminé");
    case EtatTraitement::Interrompu: return QStringLiteral("interrompu");
    case EtatTraitement::Defait: return QStringLiteral("défait");
    case EtatTraitement::NonEnregistre: return QStringLiteral("non enregistré");
    case EtatTraitement::AutreBase: return QStringLiteral("autre base");
    case EtatTraitement::Illisible: return QStringLiteral("illisible");
    }
    return {};
}

EtatsTraitements::EtatsTraitements(fb::Database& base) : m_base(base)
{
    m_creation = fichier_journal::creationBase(base);
    // Created before the two objects below, which keep references to it; members are destroyed in
    // reverse order, so it also outlives them.
    m_tr = std::make_unique<fb::Transaction>(base);
    // Read-only, read-committed and no-wait: each check sees committed rows and fails at once on a
    // lock instead of waiting.
    m_tr->setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                     QStringLiteral("read_committed")});
    m_tr->start();
    m_structures = std::make_unique<StructuresTables>(base, *m_tr);
    m_retour = std::make_unique<RetourLignes>(base, *m_tr, *m_structures);
}

EtatsTraitements::~EtatsTraitements() = default;

EtatTraitement EtatsTraitements::etat(const SommaireJournal& s, QString* raison)
{
    const auto illisible = [&](const QString& texte) {
        if (raison)
            *raison = texte;
        return EtatTraitement::Illisible;
    };
    if (!s.illisible.isEmpty())
        return illisible(s.illisible);
    // The creation moment identifies the database: a journal written against another database is
    // never checked against this one.
    if (s.entete.creationBase != m_creation)
        return EtatTraitement::AutreBase;
    try {
        QList<int> validees;
        for (int b = 0; b < s.blocs.size(); ++b) {
            const BlocJournal& bloc = s.blocs.at(b);
            // A block with no rows and no mark is never counted as committed, because `engagee`
            // has no row to look up.
            if (bloc.etat == BlocJournal::Etat::Validee || (bloc.etat == BlocJournal::Etat::Inconnue && engagee(s, b)))
                validees << b;
        }
        if (validees.isEmpty())
            return EtatTraitement::NonEnregistre;
        // The undo goes from the last block to the first: the last committed block with rows tells.
        for (auto b = validees.crbegin(); b != validees.crend(); ++b)
            if (s.blocs.at(*b).instructions > 0) {
                if (defaite(s, *b))
                    return EtatTraitement::Defait;
                break;
            }
        // A journal of a format that ends with the run's line and lacks it: the run was killed.
        if (!s.finTraitement && s.version > 2)
            return EtatTraitement::Interrompu;
        // Each operation named in the header needs at least one committed block with that model;
        // otherwise the run stopped before it.
        for (const QString& op : s.entete.operations)
            if (std::none_of(validees.cbegin(), validees.cend(), [&](int b) { return s.blocs.at(b).modele == op; }))
                return EtatTraitement::Interrompu;
        return EtatTraitement::Termine;
    } catch (const ErreurLectureJournal& e) {
        return illisible(e.texte());
    }
}

bool EtatsTraitements::engagee(const SommaireJournal& s, int bloc)
{
    const std::optional<InstructionJournal> i = historique::premiereLigne(s, bloc);
    // Committed only if the database shows the first row in the state the run left it in.
    return i && m_retour->trace(*i) == RetourLignes::Trace::Laissee;
}

bool EtatsTraitements::defaite(const SommaireJournal& s, int bloc)
{
    const std::optional<InstructionJournal> i = historique::premiereLigne(s, bloc);
    if (!i)
        return false;
    const RetourLignes::Trace t = m_retour->trace(*i);
    // The kind of statement the journal would run to put the row back tells what the database must
    // show once the undo has run.
    switch (i->genre) {
    case InstructionJournal::Genre::Retablir:
        // Another version: the undo's, or a later change of someone else's, which leaves other values.
        return t == RetourLignes::Trace::Avant || (t == RetourLignes::Trace::Autre && valeursDAvant(*i));
    case InstructionJournal::Genre::Supprimer:
        // The row the run inserted is gone.
        return t == RetourLignes::Trace::Muette;
    case InstructionJournal::Genre::Reinserer:
        // The row the run deleted is back.
        return t == RetourLignes::Trace::Avant || t == RetourLignes::Trace::Autre;
    }
    return false;
}

bool EtatsTraitements::valeursDAvant(const InstructionJournal& i)
{
    const StructureTable& s = m_structures->structure(i.table);
    QStringList colonnes, condition;
    for (const QString& c : i.colonnes)
        colonnes << IdentifiantSql(c);
    // Keys are bound as K0, K1... in the order of `colonnesCle`; a row addressed by its record key
    // is matched on `RDB$DB_KEY` instead of named columns.
    for (int k = 0; k < i.colonnesCle.size(); ++k)
        condition << (i.parDbKey() ? QStringLiteral("RDB$DB_KEY") : IdentifiantSql(i.colonnesCle.at(k)))
                         + QStringLiteral(" = :K") + QString::number(k);
    fb::Query q(m_base, *m_tr);
    q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                 .arg(colonnes.join(QStringLiteral(", ")), IdentifiantSql(s.nom), condition.join(QStringLiteral(" AND "))));
    for (int k = 0; k < i.valeursCle.size(); ++k) {
        if (i.parDbKey())
            q.setParamBytes(QStringLiteral("K0"), i.valeursCle.at(k));
        else
            PoserCle(q, QStringLiteral("K") + QString::number(k), i.valeursCle.at(k), s.entieres.contains(i.colonnesCle.at(k)));
    }
    q.execute();
    // Without a row, the values are not those from before.
    bool egales = !q.eof();
    for (int k = 0; egales && k < i.colonnes.size(); ++k) {
        const Cellule c = Cellule::lire(q, k);
        const std::optional<QByteArray>& v = i.valeurs.at(k);
        // A value the journal keeps as absent matches only a null cell, and a kept value matches
        // only a non-null cell with the same bytes.
        egales = v ? !c.nul && c.octets == *v : c.nul;
    }
    q.close();
    return egales;
}
