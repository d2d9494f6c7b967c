/*
 * Table model over a shared ApercuChangements that exposes its lines in batches of kParLot as
 * views ask for more. It maps each row to a source line with ligneSource and caches each line's
 * fields in m_cache. sort runs ordonner on a low-priority QThread with its own Tri, and the
 * thread's finished signal hands the order to appliquer unless a newer sort has replaced it.
 * appliquer clears the cache and moves persistent indexes to their lines' new rows, with
 * m_rangement blocking fetchMore meanwhile.
 */
#include "annulation/ModeleApercu.h"

#include <QCollator>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <numeric>

// Shared by the model and the sort's thread; abandon asks ordonner to stop at its next check.
struct ModeleApercu::Tri
{
    std::atomic_bool abandon{false};
    QList<qint32> ordre;   // written by the sort's thread, read once it has ended
};

namespace {

struct Abandonne
{
};

// The order of the lines by one field: numbers in their numeric order, texts as the
// workstation's language sorts them; equal values keep the run order.
QList<qint32> ordonner(const ApercuChangements& apercu, int champ, Qt::SortOrder sens, const std::atomic_bool& abandon)
{
    // A plain stop flag, so a relaxed load is enough.
    const auto abandonne = [&abandon] { return abandon.load(std::memory_order_relaxed); };
    const QStringList valeurs = apercu.champ(champ, abandonne);
    if (abandonne())
        throw Abandonne{};
    QCollator collation;
    // Numeric mode puts "9" before "10".
    collation.setNumericMode(true);
    // Keys are built once, so comparisons never collate the strings again.
    std::vector<QCollatorSortKey> cles;
    cles.reserve(std::size_t(valeurs.size()));
    for (const QString& v : valeurs) {
        if (abandonne())
            throw Abandonne{};
        cles.push_back(collation.sortKey(v));
    }
    QList<qint32> ordre(valeurs.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    std::size_t comparaisons = 0;
    std::stable_sort(ordre.begin(), ordre.end(), [&](qint32 a, qint32 b) {
        // The flag is checked every 4096 comparisons. The throw leaves ordre unusable, and the
        // caller discards it.
        if (++comparaisons % 4096 == 0 && abandonne())
            throw Abandonne{};
        const int c = cles[std::size_t(a)].compare(cles[std::size_t(b)]);
        // Descending uses c > 0; stable_sort keeps equal values in run order both ways.
        return sens == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    return ordre;
}

} // namespace

ModeleApercu::ModeleApercu(std::shared_ptr<const ApercuChangements> apercu, QObject* parent)
    : QAbstractTableModel(parent), m_apercu(std::move(apercu))
{
}

ModeleApercu::~ModeleApercu()
{
    // Older threads, abandoned by later sorts, are waited for too before they are deleted.
    if (m_tri)
        m_tri->abandon = true;
    for (QThread* fil : std::as_const(m_fils)) {
        fil->wait();
        delete fil;
    }
}

int ModeleApercu::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_charges;
}

int ModeleApercu::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ApercuChangements::NombreChamps;
}

QVariant ModeleApercu::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_charges)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        const bool nombre = c == ApercuChangements::Cle || c == ApercuChangements::Client;
        return QVariant::fromValue(Qt::AlignVCenter | (nombre ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const qint64 source = ligneSource(index.row());
    QStringList* champs = m_cache.object(source);
    if (!champs) {
        champs = new QStringList(m_apercu->ligne(source));
        m_cache.insert(source, champs);
    }
    return champs->value(index.column());
}

QVariant ModeleApercu::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The whole title, also where the operator made its column narrower than it.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return ApercuChangements::titres().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModeleApercu::canFetchMore(const QModelIndex& parent) const
{
    // No fetching while appliquer is inside its layout signals.
    return !parent.isValid() && !m_rangement && m_charges < m_apercu->nombreLignes();
}

void ModeleApercu::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_rangement)
        return;
    // Example: with 1050 lines and 1000 loaded, at most 50 are added.
    const int ajout = int(std::min<qint64>(kParLot, m_apercu->nombreLignes() - m_charges));
    if (ajout <= 0)
        return;
    beginInsertRows({}, m_charges, m_charges + ajout - 1);
    m_charges += ajout;
    endInsertRows();
}

void ModeleApercu::sort(int column, Qt::SortOrder order)
{
    // The replaced sort's finished handler then sees tri != m_tri and drops its result.
    if (m_tri) {
        m_tri->abandon = true;
        m_tri.reset();
    }
    // An out-of-range column applies an empty order at once, with no thread.
    if (column < 0 || column >= ApercuChangements::NombreChamps) {
        appliquer({});
        Q_EMIT triTermine();
        return;
    }
    // Reading every line and comparing them takes seconds on a large preview.
    auto tri = std::make_shared<Tri>();
    m_tri = tri;
    const std::shared_ptr<const ApercuChangements> apercu = m_apercu;
    // The lambda holds its own shared_ptr copies, so Tri and the preview outlive the model's
    // references.
    QThread* fil = QThread::create([tri, apercu, column, order] {
        try {
            tri->ordre = ordonner(*apercu, column, order, tri->abandon);
        } catch (const Abandonne&) {
            tri->ordre.clear();
        }
    });
    fil->setObjectName(QStringLiteral("TriApercu"));
    m_fils.append(fil);
    // finished is delivered in this object's thread, where m_fils and m_tri are touched.
    connect(fil, &QThread::finished, this, [this, fil, tri] {
        fil->wait();
        m_fils.removeOne(fil);
        delete fil;
        trierFini(tri);
    });
    Q_EMIT triCommence();
    fil->start(QThread::LowPriority);
}

void ModeleApercu::trierFini(const std::shared_ptr<Tri>& tri)
{
    // A sort replaced by another gives nothing.
    if (tri != m_tri || tri->abandon)
        return;
    m_tri.reset();
    appliquer(std::move(tri->ordre));
    Q_EMIT triTermine();
}

void ModeleApercu::appliquer(QList<qint32> ordre)
{
    m_rangement = true;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Source lines are taken before m_ordre changes, because ligneSource depends on it.
    const QModelIndexList anciens = persistentIndexList();
    QList<qint64> sources;
    for (const QModelIndex& i : anciens)
        sources << ligneSource(i.row());
    m_cache.clear();
    m_ordre = std::move(ordre);
    // The persistent indexes follow their lines.
    QHash<qint64, int> rangs;
    // Rows beyond m_charges are not mapped, so their persistent indexes become invalid.
    if (!anciens.isEmpty())
        for (int r = 0; r < m_charges; ++r)
            rangs.insert(ligneSource(r), r);
    QModelIndexList nouveaux;
    for (int k = 0; k < anciens.size(); ++k) {
        const int r = rangs.value(sources.at(k), -1);
        nouveaux << (r < 0 ? QModelIndex() : index(r, anciens.at(k).column()));
    }
    changePersistentIndexList(anciens, nouveaux);
    // Views that ask for more rows on this signal ask again as they scroll.
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    m_rangement = false;
}
