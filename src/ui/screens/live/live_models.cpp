#include "ui/screens/live/live_models.h"

#include "ui/models/catalog_list_model.h"

namespace {

// Applies the keyed diff of old to wanted on a model, row operation by row operation.
template <class T, class KeyOf>
void applyDiff(LiveRowsBase *model, QList<T> &rows, const QList<T> &wanted, KeyOf keyOf)
{
    QStringList oldIds, newIds;
    oldIds.reserve(rows.size());
    newIds.reserve(wanted.size());
    for (const T &r : rows)
        oldIds.append(keyOf(r));
    std::vector<int> items;
    items.reserve(size_t(wanted.size()));
    QSet<QString> seen;
    QList<T> unique;
    for (const T &w : wanted) {
        const QString k = keyOf(w);
        if (seen.contains(k))
            continue;  // the diff needs unique keys; a repeat would be the same row twice
        seen.insert(k);
        newIds.append(k);
        items.push_back(int(unique.size()));
        unique.append(w);
    }
    for (const auto &e : CatalogListModel::diff(oldIds, newIds, items)) {
        switch (e.kind) {
        case CatalogListModel::Edit::remove:
            model->_beginRemove(e.first, e.last);
            rows.remove(e.first, e.last - e.first + 1);
            model->_endRemove();
            break;
        case CatalogListModel::Edit::move:
            model->_beginMove(e.first, e.last > e.first ? e.last + 1 : e.last);
            rows.move(e.first, e.last);
            model->_endMove();
            break;
        case CatalogListModel::Edit::insert: {
            model->_beginInsert(e.first, e.first + int(e.items.size()) - 1);
            QList<T> add;
            add.reserve(qsizetype(e.items.size()));
            for (int i : e.items)
                add.append(unique[i]);
            rows.insert(e.first, add.size(), T());
            for (qsizetype i = 0; i < add.size(); ++i)
                rows[e.first + i] = add[i];
            model->_endInsert();
            break;
        }
        }
    }
    // Rows kept by key may still carry a new record (a refresh): take the wanted ones wholesale.
    rows = unique;
    if (!rows.isEmpty())
        emit model->dataChanged(model->index(0), model->index(int(rows.size()) - 1));
}

}  // namespace

LiveChannelsModel::LiveChannelsModel(QObject *parent) : LiveRowsBase(parent) {}

void LiveChannelsModel::setGroups(const QList<LiveGroupPtr> &groups, bool newList)
{
    const int before = count();
    if (newList) {
        // A new list key has a list of its own that starts at its top: the old rows go, the new come.
        if (!_groups.isEmpty()) {
            beginRemoveRows({}, 0, int(_groups.size()) - 1);
            _groups.clear();
            endRemoveRows();
        }
        QList<LiveGroupPtr> uniq;
        QSet<QString> seen;
        for (const auto &g : groups)
            if (g && !seen.contains(g->key)) {
                seen.insert(g->key);
                uniq.append(g);
            }
        if (!uniq.isEmpty()) {
            beginInsertRows({}, 0, int(uniq.size()) - 1);
            _groups = std::move(uniq);
            endInsertRows();
        }
    } else {
        QList<LiveGroupPtr> wanted;
        wanted.reserve(groups.size());
        for (const auto &g : groups)
            if (g)
                wanted.append(g);
        applyDiff<LiveGroupPtr>(this, _groups, wanted, [](const LiveGroupPtr &g) { return g ? g->key : QString(); });
    }
    _rebuildRowIndex();
    if (count() != before)
        emit countChanged();
}

void LiveChannelsModel::_rebuildRowIndex()
{
    _rowOf.clear();
    _rowOf.reserve(_groups.size());
    for (int i = 0; i < int(_groups.size()); ++i)
        _rowOf.insert(_groups[i]->key, i);
}

void LiveChannelsModel::setFavorites(QSet<QString> ids)
{
    if (ids == _favorites)
        return;
    _favorites = std::move(ids);
    if (!_groups.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {FavoriteRole});
}

void LiveChannelsModel::setPlayingKey(const QString &key)
{
    if (key == _playing)
        return;
    const int was = rowOf(_playing);
    _playing = key;
    const int now = rowOf(key);
    for (int r : {was, now})
        if (r >= 0)
            emit dataChanged(index(r), index(r), {PlayingRole});
}

void LiveChannelsModel::refreshNow()
{
    if (!_groups.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {NowTitleRole, ProgressRole});
}

int LiveChannelsModel::rowOf(const QString &key) const { return _rowOf.value(key, -1); }

QString LiveChannelsModel::keyAt(int row) const
{
    return row >= 0 && row < count() ? _groups[row]->key : QString();
}

LiveGroupPtr LiveChannelsModel::at(int row) const { return row >= 0 && row < count() ? _groups[row] : nullptr; }

int LiveChannelsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant LiveChannelsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LiveGroup &g = *_groups[index.row()];
    switch (role) {
    case KeyRole:
        return g.key;
    case NumberRole:
        return g.first ? g.first->number : QString();
    case Qt::DisplayRole:
    case TitleRole:
        return g.title;
    case IconRole:
        return g.icon;
    case InitialsRole:
        return channelInitials(g.title);
    case FavoriteRole:
        return g.first && _favorites.contains(g.first->id);
    case PlayingRole:
        return !_playing.isEmpty() && g.key == _playing;
    case NowTitleRole:
        return _now ? _now(g).first : QString();
    case ProgressRole:
        return _now ? _now(g).second : 0.0;
    }
    return {};
}

QHash<int, QByteArray> LiveChannelsModel::roleNames() const
{
    return {{KeyRole, "key"},           {NumberRole, "number"},     {TitleRole, "title"},
            {IconRole, "icon"},         {InitialsRole, "initials"}, {FavoriteRole, "favorite"},
            {PlayingRole, "playing"},   {NowTitleRole, "nowTitle"}, {ProgressRole, "progress"}};
}

LiveCatsModel::LiveCatsModel(QObject *parent) : LiveRowsBase(parent) {}

void LiveCatsModel::setItems(const QList<Item> &items)
{
    const int before = count();
    applyDiff<Item>(this, _items, items, [](const Item &i) { return i.key; });
    if (count() != before)
        emit countChanged();
}

void LiveCatsModel::setSelected(const QString &key)
{
    if (key == _selected)
        return;
    const int was = rowOf(_selected);
    _selected = key;
    for (int r : {was, rowOf(key)})
        if (r >= 0)
            emit dataChanged(index(r), index(r), {SelectedRole});
}

QStringList LiveCatsModel::keys() const
{
    QStringList out;
    out.reserve(_items.size());
    for (const Item &i : _items)
        out.append(i.key);
    return out;
}

int LiveCatsModel::rowOf(const QString &key) const
{
    for (int i = 0; i < count(); ++i)
        if (_items[i].key == key)
            return i;
    return -1;
}

int LiveCatsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant LiveCatsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item &i = _items[index.row()];
    switch (role) {
    case KeyRole:
        return i.key;
    case Qt::DisplayRole:
    case NameRole:
        return i.name;
    case CountRole:
        return i.count;
    case AdultRole:
        return i.adult;
    case SelectedRole:
        return i.key == _selected;
    case FixedRole:
        return i.key.startsWith(QLatin1Char('#'));
    }
    return {};
}

QHash<int, QByteArray> LiveCatsModel::roleNames() const
{
    return {{KeyRole, "key"},     {NameRole, "name"},         {CountRole, "count"},
            {AdultRole, "adult"}, {SelectedRole, "selected"}, {FixedRole, "fixed"}};
}
