/*
 * Feeds the grid view from a catalog list and a vector of positions into it, looking up each role
 * when the view asks. setEntries() swaps the list and the positions together, since a position
 * means nothing without its list, and setMarks() replaces the favourites and the progress, both
 * looked up by id. count() reads the same vector, so the row signals have to enclose the swap.
 */
#include "ui/screens/vod/vod_models.h"

#include <algorithm>

VodGridModel::VodGridModel(QObject *parent) : QAbstractListModel(parent) {}

bool VodGridModel::setEntries(const VodList &list, std::vector<int> positions)
{
    // The list is compared as an object, not by content; it is still stored, as its search columns
    // may differ while the rows stay the same.
    if (list.identity() == _list.identity() && positions == _rows) {
        _list = list;
        return false;
    }
    // Row by row: the rows both lists have change in place, the rest is one insert or remove at the end,
    // so the view keeps its cards and only those on screen read their roles again.
    const int before = count();
    const int after = int(positions.size());
    // Going from 5 rows to 3 removes rows 3 to 4, and dataChanged then covers 0 to 2. The swap
    // sits between begin and end, where Qt expects the count to change.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        _list = list;
        _rows = std::move(positions);
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows({}, before, after - 1);
        _list = list;
        _rows = std::move(positions);
        endInsertRows();
    } else {
        _list = list;
        _rows = std::move(positions);
    }
    const int kept = std::min(before, after);
    // With no row kept, kept - 1 would be -1, which gives no valid index.
    if (kept > 0)
        emit dataChanged(index(0), index(kept - 1));
    if (after != before)
        emit countChanged();
    return true;
}

void VodGridModel::setMarks(QSet<QString> favourites, QHash<QString, double> progress)
{
    if (favourites == _favourites && progress == _progress)
        return;
    _favourites = std::move(favourites);
    _progress = std::move(progress);
    if (!_rows.empty())
        emit dataChanged(index(0), index(count() - 1), {HasProgressRole, ProgressRole, FavouriteRole});
}

QString VodGridModel::keyAt(int row) const { return row >= 0 && row < count() ? _list.id(_rows[size_t(row)]) : QString(); }

int VodGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant VodGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const int p = _rows[size_t(index.row())];
    switch (role) {
    case KeyRole: return _list.id(p);
    case ImageRole: return _list.image(p);
    case TitleRole: return vodTitleAndYear(_list.name(p)).first;
    case MetaRole: return QStringList{vodTitleAndYear(_list.name(p)).second};
    case RatingRole: return _list.rating(p);
    // A history entry with progress 0 answers true here; ProgressRole alone could not tell it from
    // a missing entry, which also reads 0.
    case HasProgressRole: return _progress.contains(_list.id(p));
    case ProgressRole: return _progress.value(_list.id(p));
    case FavouriteRole: return _favourites.contains(_list.id(p));
    default: return {};
    }
}

QHash<int, QByteArray> VodGridModel::roleNames() const
{
    return {{KeyRole, "key"},
            {ImageRole, "image"},
            {TitleRole, "title"},
            {MetaRole, "meta"},
            {RatingRole, "rating"},
            {HasProgressRole, "hasProgress"},
            {ProgressRole, "progressValue"},
            {FavouriteRole, "favourite"}};
}
