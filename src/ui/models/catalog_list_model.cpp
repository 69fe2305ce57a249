/*
 * Filters and sorts a catalog list on a pool thread, then turns the result into row edits for the
 * model. A new source or filter is stored in _wanted and _start() launches a job; the job builds
 * the index, diffs old ids against new ones and posts the outcome to _apply(). During the change,
 * _source and _rows describe the old rows while _pending and _pendingRows hold the new ones, until
 * _takePending() swaps them. Requests that arrive during a job collapse into one further run with
 * the latest _wanted.
 */
#include "ui/models/catalog_list_model.h"

#include "core/catalog/titles.h"
#include "core/threads/handoff.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace {

template <class T>
QString nameOf(const T &item)
{
    return item.name;
}

template <class T>
QString foldedOf(const T &item)
{
    return item.foldedName;
}
// Folds the name on every call, unlike the general version, which reads a stored folded name.
template <>
QString foldedOf(const Category &item)
{
    return foldText(item.name);
}

template <class T>
QString categoryOf(const T &item)
{
    return item.categoryId;
}
// A category has no parent category, so a filter with a categoryId leaves a category list with no
// rows.
template <>
QString categoryOf(const Category &)
{
    return {};
}

// Zero counts as undated. Categories and channels therefore all tie under newest and oldest, and
// keep the source order.
template <class T>
qint64 addedOf(const T &)
{
    return 0;
}
template <>
qint64 addedOf(const VodItem &item)
{
    return item.added;
}
template <>
qint64 addedOf(const SeriesItem &item)
{
    return item.added;
}

template <class T>
std::vector<int> buildIndex(const QList<T> &list, const CatalogListModel::Filter &f)
{
    using Order = CatalogListModel::Order;
    // Folded once for the whole scan, in the same way as the names it is matched against.
    const QString query = foldText(f.query);
    std::vector<int> rows;
    rows.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const T &item = list.at(i);
        if (!f.categoryId.isEmpty() && categoryOf(item) != f.categoryId)
            continue;
        if (!query.isEmpty() && !foldedOf(item).contains(query))
            continue;
        rows.push_back(int(i));
    }
    if (f.order == Order::alphabetical) {
        // Keys are computed once per kept row, not at every comparison, since folding a category
        // name costs a call each time. They are indexed by position in the source list, so the
        // slots of filtered-out items stay empty.
        std::vector<QString> keys(size_t(list.size()));
        for (const int i : rows)
            keys[size_t(i)] = foldedOf(list.at(i));
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    } else if (f.order == Order::newest || f.order == Order::oldest) {
        const bool newest = f.order == Order::newest;
        // Undated items go last in both directions, and ties keep the source order. Added values
        // 5, 0, 9 give rows 2, 0, 1 for newest and 0, 2, 1 for oldest.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const qint64 x = addedOf(list.at(a)), y = addedOf(list.at(b));
            if ((x > 0) != (y > 0))
                return x > 0;  // undated last
            return newest ? x > y : x < y;
        });
    }
    return rows;
}

// The rows must have been built from this same source, as they are used as positions in it. An
// unset or null list yields no ids.
QStringList idsOf(const CatalogListModel::Source &source, const std::vector<int> &rows)
{
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    std::visit(
        [&](const auto &list) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(list)>, std::monostate>) {
                if (list)
                    for (const int i : rows)
                        ids.append(list->at(i).id);
            }
        },
        source);
    return ids;
}

std::vector<int> indexOf(const CatalogListModel::Source &source, const CatalogListModel::Filter &filter)
{
    return std::visit(
        [&](const auto &list) -> std::vector<int> {
            if constexpr (std::is_same_v<std::decay_t<decltype(list)>, std::monostate>)
                return {};
            else
                return list ? buildIndex(*list, filter) : std::vector<int>();
        },
        source);
}

}  // namespace

CatalogListModel::CatalogListModel(QObject *parent) : KeyedListModelBase(parent)
{
    _names = {{IdRole, "itemId"},       {NameRole, "name"},          {ImageRole, "image"},   {CategoryRole, "categoryId"},
              {NumberRole, "number"},   {YearRole, "year"},          {RatingRole, "rating"}, {AddedRole, "added"},
              {ArchiveRole, "archive"}, {Qt::DisplayRole, "display"}};
}

CatalogListModel::~CatalogListModel() = default;

std::vector<CatalogListModel::Edit> CatalogListModel::diff(const QStringList &oldIds, const QStringList &newIds,
                                                           const std::vector<int> &newItems, int moveLimit)
{
    return keyedDiff(oldIds, newIds, newItems, moveLimit);
}

void CatalogListModel::_setSource(Source source)
{
    _wanted.source = std::move(source);
    _start();
}

void CatalogListModel::setFilter(Filter filter)
{
    // Compared with the latest request, not with what the rows show, so repeating a filter that is
    // still being indexed starts nothing.
    if (filter == _wanted.filter)
        return;
    _wanted.filter = std::move(filter);
    _start();
}

void CatalogListModel::_start()
{
    ++_wanted.generation;
    if (_indexing) {
        _again = true;  // one job at a time: each diff starts from the rows as they are
        return;
    }
    _indexing = true;
    _setRunning(true);
    emit indexingChanged();
    // The job works on copies, so later requests can change _wanted freely. The old source and
    // rows stay valid as the diff's starting point because only _apply() leads to their
    // replacement, and no second job runs before it.
    const Wanted wanted = _wanted;
    const Source oldSource = _source;
    const std::vector<int> oldRows = _rows;
    QPointer<CatalogListModel> self(this);
    std::shared_ptr<bool> alive = _alive;
    handoff::start(*QThreadPool::globalInstance(), [self, alive, wanted, oldSource, oldRows] {
        std::vector<int> items = indexOf(wanted.source, wanted.filter);
        const QStringList oldIds = idsOf(oldSource, oldRows);
        const QStringList newIds = idsOf(wanted.source, items);
        std::vector<Edit> edits = diff(oldIds, newIds, items);
        QHash<QString, int> rowOf;
        rowOf.reserve(newIds.size());
        for (int r = 0; r < newIds.size(); ++r)
            rowOf.insert(newIds.at(r), r);
        // The model may be gone by the time the result arrives, so the posted call checks both the
        // alive flag and the guarded pointer before touching it.
        handoff::post(QCoreApplication::instance(), [self, alive, source = wanted.source, items = std::move(items),
                                                     edits = std::move(edits), rowOf = std::move(rowOf)]() mutable {
            if (*alive && self)
                self->_apply(source, std::move(items), std::move(edits), std::move(rowOf));
        });
    });
}

// The keyed application runs the edits (its two-part rows keep many small removes and inserts linear);
// kept rows read the old list until the new index takes its place.
void CatalogListModel::_apply(const Source &source, std::vector<int> items, std::vector<Edit> edits,
                              QHash<QString, int> rowOf)
{
    // Compared before the plan is applied: once _takePending() has run, _source equals source and
    // the difference is lost. With only a new filter the records are the same, so kept rows need
    // no refresh.
    const bool newList = source != _source;
    _pending = source;
    _pendingRows = std::move(items);
    _applyPlan(Plan{std::move(edits), {}, std::move(rowOf)});
    if (newList && count() > 0)
        emit dataChanged(index(0), index(count() - 1));  // a kept id may carry new fields

    // Cleared before _start() is called again; otherwise _start() would take the job for a running
    // one, set _again and return without launching anything.
    _indexing = false;
    _setRunning(false);
    if (_again) {
        _again = false;
        _start();
    } else {
        // Emitted only when no further run follows; in the other branch _start() emits it, with
        // indexing still true. A listener to indexed() can thus find another job already under
        // way.
        emit indexingChanged();
    }
    emit indexed();
}

void CatalogListModel::_takePending()
{
    _rows = std::move(_pendingRows);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. Resetting
    // _pending below likewise drops its hold on the list, leaving _source as the model's applied
    // copy.
    _pendingRows = {};
    _source = _pending;
    _pending = Source();
}

// Going through _value() makes this work for both current rows and records of the pending list.
QString CatalogListModel::_keyOf(int item) const { return _value(item, IdRole).toString(); }

QVariant CatalogListModel::_value(int item, int role) const
{
    const Source &source = item < 0 ? _pending : _source;
    // A negative item names a record of the pending list directly, so -1 is record 0 and -5 is
    // record 4. Any other item is a position in _rows, which must exist, and is translated to a
    // record of the current list.
    item = item < 0 ? -item - 1 : _rows[size_t(item)];
    return std::visit(
        [&](const auto &list) -> QVariant {
            using L = std::decay_t<decltype(list)>;
            if constexpr (std::is_same_v<L, std::monostate>) {
                return {};
            } else {
                if (!list || item >= list->size())
                    return {};
                const auto &r = list->at(item);
                using T = std::decay_t<decltype(r)>;
                // Roles shared by every record type are answered here; the branches below add
                // those of one type. A role the type does not have, such as YearRole on a channel,
                // ends as an invalid QVariant.
                switch (role) {
                case IdRole: return r.id;
                case Qt::DisplayRole:
                case NameRole: return r.name;
                case CategoryRole: return categoryOf(r);
                case AddedRole: return addedOf(r);
                default: break;
                }
                if constexpr (std::is_same_v<T, LiveStream>) {
                    if (role == ImageRole)
                        return r.icon;
                    if (role == NumberRole)
                        return r.number;
                    if (role == ArchiveRole)
                        return r.hasArchive;
                } else if constexpr (std::is_same_v<T, VodItem>) {
                    if (role == ImageRole)
                        return r.icon;
                    if (role == YearRole)
                        return r.year;
                    if (role == RatingRole)
                        return r.rating;
                } else if constexpr (std::is_same_v<T, SeriesItem>) {
                    if (role == ImageRole)
                        return r.cover;
                    if (role == YearRole)
                        return r.year;
                    if (role == RatingRole)
                        return r.rating;
                }
                return {};
            }
        },
        source);
}
