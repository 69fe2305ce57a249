/*
 * Answers row lookups and replays a planned diff step by step, keeping the model readable at each
 * step. A row is resolved to an item according to _mode, so a view that reads during the row
 * signals sees the list as it stands at that point. When the edits are done the pending rows
 * become the stored ones and the map is dropped, so row and item are the same number again.
 */
#include "ui/models/keyed_list_model.h"

// A diff still on the pool shares this flag, and its posted result is dropped once the flag is
// false.
KeyedListModelBase::~KeyedListModelBase() { *_alive = false; }

int KeyedListModelBase::rowOf(const QString &key) const
{
    // The hash describes a finished list only. While edits run its rows are out of date, so the
    // keys are searched one by one.
    if (_mode == Mode::plain && _map.empty())
        return _rowOf.value(key, -1);
    for (int r = 0; r < _size(); ++r)
        if (_keyOf(_itemAt(r)) == key)
            return r;
    return -1;
}

QString KeyedListModelBase::keyAt(int row) const { return row >= 0 && row < _size() ? _keyOf(_itemAt(row)) : QString(); }

int KeyedListModelBase::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : _size(); }

QVariant KeyedListModelBase::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return _value(_itemAt(index.row()), role);
}

void KeyedListModelBase::stateChanged(const QList<int> &roles)
{
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), roles);
}

void KeyedListModelBase::stateChanged(int row, const QList<int> &roles)
{
    // Lets callers pass on the -1 that rowOf gives for an absent key.
    if (row >= 0 && row < count())
        emit dataChanged(index(row), index(row), roles);
}

void KeyedListModelBase::_setRunning(bool on)
{
    if (on == _running)
        return;
    _running = on;
    emit applyingChanged();
}

void KeyedListModelBase::_replaced(QHash<QString, int> rowOf) { _rowOf = std::move(rowOf); }

// Many small removes or inserts must not shift the whole list each time, so while they run the rows are
// read through a map in two parts (as the catalog model does); kept rows read the old rows, inserted ones
// the pending rows.
void KeyedListModelBase::_applyPlan(Plan plan)
{
    ++_generation;
    const int before = count();
    const std::vector<KeyedEdit> &edits = plan.edits;
    size_t e = 0;
    _map.resize(size_t(_storedCount()));
    for (size_t i = 0; i < _map.size(); ++i)
        _map[i] = int(i);

    // Rows above _cut stay in _map, and those below the removed part are pushed to _back in
    // reverse. This relies on removes coming bottom up. With six rows, removing 4 to 4 and then 1
    // to 2 leaves _cut at 1 and _back as 5, 3, which reads as items 0, 3, 5.
    _mode = Mode::removing;
    _cut = _map.size();
    _back.clear();
    for (; e < edits.size() && edits[e].kind == KeyedEdit::remove; ++e) {
        const KeyedEdit &r = edits[e];
        beginRemoveRows({}, r.first, r.last);
        for (size_t k = _cut; k-- > size_t(r.last) + 1;)
            _back.push_back(_map[k]);
        _cut = size_t(r.first);
        endRemoveRows();
    }
    _map.resize(_cut);
    _map.insert(_map.end(), _back.rbegin(), _back.rend());
    _back.clear();
    _mode = Mode::plain;

    for (; e < edits.size() && edits[e].kind == KeyedEdit::move; ++e) {
        const KeyedEdit &mv = edits[e];
        // Qt counts the destination before the row is taken out, so a move down needs one more:
        // from 1 to 3 passes 4.
        beginMoveRows({}, mv.first, mv.first, {}, mv.last > mv.first ? mv.last + 1 : mv.last);
        const int v = _map[size_t(mv.first)];
        _map.erase(_map.begin() + mv.first);
        _map.insert(_map.begin() + mv.last, v);
        endMoveRows();
    }

    _mode = Mode::inserting;
    _cut = 0;
    for (; e < edits.size(); ++e) {
        const KeyedEdit &ins = edits[e];
        beginInsertRows({}, ins.first, ins.first + int(ins.items.size()) - 1);
        while (_back.size() < size_t(ins.first))
            _back.push_back(_map[_cut++]);
        // The added one keeps pending row 0, stored as -1, apart from current row 0.
        for (const int v : ins.items)
            _back.push_back(-(v + 1));
        endInsertRows();
    }
    _mode = Mode::plain;
    _back.clear();
    _map.clear();
    _map.shrink_to_fit();

    // Kept rows show their old values until this swap, so dataChanged has to come after it for
    // views to read the new ones.
    _takePending();
    _rowOf = std::move(plan.rowOf);
    // Kept rows with new values, in runs of neighbours that changed the same roles.
    for (size_t k = 0; k < plan.changes.size();) {
        size_t end = k + 1;
        while (end < plan.changes.size() && plan.changes[end].row == plan.changes[end - 1].row + 1 &&
               plan.changes[end].roles == plan.changes[k].roles)
            ++end;
        emit dataChanged(index(plan.changes[k].row), index(plan.changes[end - 1].row), plan.changes[k].roles);
        k = end;
    }
    if (count() != before)
        emit countChanged();
    emit applied();
}

int KeyedListModelBase::_itemAt(int row) const
{
    switch (_mode) {
    // _back is reversed here, so its last element is the row at _cut.
    case Mode::removing: return size_t(row) < _cut ? _map[size_t(row)] : _back[_back.size() - 1 - (size_t(row) - _cut)];
    case Mode::inserting: return size_t(row) < _back.size() ? _back[size_t(row)] : _map[_cut + (size_t(row) - _back.size())];
    case Mode::plain: break;
    }
    return _map.empty() ? row : _map[size_t(row)];
}

int KeyedListModelBase::_size() const
{
    switch (_mode) {
    case Mode::removing: return int(_cut + _back.size());
    case Mode::inserting: return int(_back.size() + (_map.size() - _cut));
    case Mode::plain: break;
    }
    return _map.empty() ? _storedCount() : int(_map.size());
}
