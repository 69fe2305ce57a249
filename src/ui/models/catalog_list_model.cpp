#include "ui/models/catalog_list_model.h"

#include "core/catalog/titles.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace {

template<class T>
QString nameOf(const T &item)
{
    return item.name;
}

template<class T>
QString foldedOf(const T &item)
{
    return item.foldedName;
}
template<>
QString foldedOf(const Category &item)
{
    return foldText(item.name);
}

template<class T>
QString categoryOf(const T &item)
{
    return item.categoryId;
}
template<>
QString categoryOf(const Category &)
{
    return {};
}

template<class T>
qint64 addedOf(const T &)
{
    return 0;
}
template<>
qint64 addedOf(const VodItem &item)
{
    return item.added;
}
template<>
qint64 addedOf(const SeriesItem &item)
{
    return item.added;
}

template<class T>
std::vector<int> buildIndex(const QList<T> &list, const CatalogListModel::Filter &f)
{
    using Order = CatalogListModel::Order;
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
        std::vector<QString> keys(size_t(list.size()));
        for (const int i : rows)
            keys[size_t(i)] = foldedOf(list.at(i));
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    } else if (f.order == Order::newest || f.order == Order::oldest) {
        const bool newest = f.order == Order::newest;
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const qint64 x = addedOf(list.at(a)), y = addedOf(list.at(b));
            if ((x > 0) != (y > 0))
                return x > 0;  // undated last
            return newest ? x > y : x < y;
        });
    }
    return rows;
}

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

} // namespace

CatalogListModel::CatalogListModel(QObject *parent) : QAbstractListModel(parent) {}

CatalogListModel::~CatalogListModel()
{
    *_alive = false;
}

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
    if (filter == _wanted.filter)
        return;
    _wanted.filter = std::move(filter);
    _start();
}

void CatalogListModel::_start()
{
    ++_wanted.generation;
    if (_running) {
        _again = true;  // one job at a time: each diff starts from the rows as they are
        return;
    }
    _running = true;
    emit indexingChanged();
    const Wanted wanted = _wanted;
    const Source oldSource = _source;
    const std::vector<int> oldRows = _rows;
    QPointer<CatalogListModel> self(this);
    std::shared_ptr<bool> alive = _alive;
    QThreadPool::globalInstance()->start([self, alive, wanted, oldSource, oldRows] {
        std::vector<int> items = indexOf(wanted.source, wanted.filter);
        const QStringList oldIds = idsOf(oldSource, oldRows);
        const QStringList newIds = idsOf(wanted.source, items);
        std::vector<Edit> edits = diff(oldIds, newIds, items);
        QHash<QString, int> rowOf;
        rowOf.reserve(newIds.size());
        for (int r = 0; r < newIds.size(); ++r)
            rowOf.insert(newIds.at(r), r);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, alive, source = wanted.source, items = std::move(items), edits = std::move(edits),
             rowOf = std::move(rowOf)]() mutable {
                if (*alive && self)
                    self->_apply(source, std::move(items), std::move(edits), std::move(rowOf));
            },
            Qt::QueuedConnection);
    });
}

// The edits come as removes (bottom up), moves (a few), then inserts (top down). Many small removes or
// inserts must not shift the whole vector each time, so while they run the rows live in two parts, and
// _itemAt() reads across them.
void CatalogListModel::_apply(const Source &source, std::vector<int> items, std::vector<Edit> edits,
                              QHash<QString, int> rowOf)
{
    const int before = count();
    const bool newList = source != _source;
    // While the edits run, kept rows still read the old list and inserted rows the new one (stored as
    // -(index + 1)).
    _pending = source;
    size_t e = 0;

    _mode = Mode::removing;
    _cut = _rows.size();
    _back.clear();
    for (; e < edits.size() && edits[e].kind == Edit::remove; ++e) {
        const Edit &r = edits[e];
        beginRemoveRows({}, r.first, r.last);
        for (size_t k = _cut; k-- > size_t(r.last) + 1;)
            _back.push_back(_rows[k]);
        _cut = size_t(r.first);
        endRemoveRows();
    }
    _rows.resize(_cut);
    _rows.insert(_rows.end(), _back.rbegin(), _back.rend());
    _back.clear();
    _mode = Mode::plain;

    for (; e < edits.size() && edits[e].kind == Edit::move; ++e) {
        const Edit &mv = edits[e];
        beginMoveRows({}, mv.first, mv.first, {}, mv.last > mv.first ? mv.last + 1 : mv.last);
        const int v = _rows[size_t(mv.first)];
        _rows.erase(_rows.begin() + mv.first);
        _rows.insert(_rows.begin() + mv.last, v);
        endMoveRows();
    }

    _mode = Mode::inserting;
    _back.clear();  // the rows placed so far
    _cut = 0;  // the first old row not yet placed
    for (; e < edits.size(); ++e) {
        const Edit &ins = edits[e];
        beginInsertRows({}, ins.first, ins.first + int(ins.items.size()) - 1);
        while (_back.size() < size_t(ins.first))
            _back.push_back(_rows[_cut++]);
        for (const int v : ins.items)
            _back.push_back(-(v + 1));
        endInsertRows();
    }
    _mode = Mode::plain;
    _back.clear();

    _rows = std::move(items);
    _rowOf = std::move(rowOf);
    _source = source;
    _pending = Source();
    if (newList && !_rows.empty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1));  // a kept id may carry new fields
    if (count() != before)
        emit countChanged();

    _running = false;
    if (_again) {
        _again = false;
        _start();
    } else {
        emit indexingChanged();
    }
    emit indexed();
}

int CatalogListModel::_itemAt(int row) const
{
    switch (_mode) {
    case Mode::removing:
        return size_t(row) < _cut ? _rows[size_t(row)] : _back[_back.size() - 1 - (size_t(row) - _cut)];
    case Mode::inserting:
        return size_t(row) < _back.size() ? _back[size_t(row)] : _rows[_cut + (size_t(row) - _back.size())];
    case Mode::plain:
        break;
    }
    return _rows[size_t(row)];
}

int CatalogListModel::_size() const
{
    switch (_mode) {
    case Mode::removing: return int(_cut + _back.size());
    case Mode::inserting: return int(_back.size() + (_rows.size() - _cut));
    case Mode::plain: break;
    }
    return int(_rows.size());
}

int CatalogListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _size();
}

QVariant CatalogListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    int item = _itemAt(index.row());
    const Source &source = item < 0 ? _pending : _source;
    if (item < 0)
        item = -item - 1;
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
                switch (role) {
                case IdRole: return r.id;
                case Qt::DisplayRole:
                case NameRole: return r.name;
                case CategoryRole: return categoryOf(r);
                case AddedRole: return addedOf(r);
                default: break;
                }
                if constexpr (std::is_same_v<T, LiveStream>) {
                    if (role == ImageRole) return r.icon;
                    if (role == NumberRole) return r.number;
                    if (role == ArchiveRole) return r.hasArchive;
                } else if constexpr (std::is_same_v<T, VodItem>) {
                    if (role == ImageRole) return r.icon;
                    if (role == YearRole) return r.year;
                    if (role == RatingRole) return r.rating;
                } else if constexpr (std::is_same_v<T, SeriesItem>) {
                    if (role == ImageRole) return r.cover;
                    if (role == YearRole) return r.year;
                    if (role == RatingRole) return r.rating;
                }
                return {};
            }
        },
        source);
}

QHash<int, QByteArray> CatalogListModel::roleNames() const
{
    return {{IdRole, "itemId"},       {NameRole, "name"},     {ImageRole, "image"},   {CategoryRole, "categoryId"},
            {NumberRole, "number"},   {YearRole, "year"},     {RatingRole, "rating"}, {AddedRole, "added"},
            {ArchiveRole, "archive"}, {Qt::DisplayRole, "display"}};
}

QString CatalogListModel::idAt(int row) const
{
    return data(index(row), IdRole).toString();
}

int CatalogListModel::rowOf(const QString &id) const
{
    if (_mode == Mode::plain)
        return _rowOf.value(id, -1);
    for (int r = 0; r < count(); ++r)
        if (idAt(r) == id)
            return r;
    return -1;
}
