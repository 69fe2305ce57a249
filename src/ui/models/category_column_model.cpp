/*
 * Turns category entries into labelled rows and hands them to the keyed list model, which applies
 * them as a diff. The entries are kept as given, so a language change can rebuild the rows from
 * them. The selected key is held beside the rows and compared when a view reads the role, so
 * moving the selection rebuilds nothing.
 */
#include "ui/models/category_column_model.h"

#include "ui/strings/tav_strings.h"

const QString CategoryColumnModel::recentKey = QStringLiteral("#recent");
const QString CategoryColumnModel::favouritesKey = QStringLiteral("#fav");
const QString CategoryColumnModel::searchKey = QStringLiteral("#search");

CategoryColumnModel::CategoryColumnModel(QObject *parent)
    : KeyedListModel([](const CategoryColumnRow &r) { return r.key; },
                     {{KeyRole, "key", [](const CategoryColumnRow &r) -> QVariant { return r.key; }},
                      {LabelRole, "label", [](const CategoryColumnRow &r) -> QVariant { return r.label; }},
                      {CountRole, "count", [](const CategoryColumnRow &r) -> QVariant { return r.count; }},
                      {LockedRole, "locked", [](const CategoryColumnRow &r) -> QVariant { return r.locked; }},
                      {FixedRole, "fixed", [](const CategoryColumnRow &r) -> QVariant { return r.fixed; }},
                      {SelectedRole, "selected"}},
                     parent)
{
    // A new language relabels the fixed entries in place.
    connect(Strings::changes(), &StringsCore::langChanged, this, &CategoryColumnModel::_build);
}

QString CategoryColumnModel::fixedLabel(const QString &key)
{
    if (key == recentKey)
        return Strings::tr(QStringLiteral("recent"));
    if (key == favouritesKey)
        return Strings::tr(QStringLiteral("favourites"));
    if (key == searchKey)
        return Strings::tr(QStringLiteral("search"));
    return {};
}

void CategoryColumnModel::setEntries(QList<CategoryColumnEntry> entries)
{
    _entries = std::move(entries);
    _build();
}

void CategoryColumnModel::_build()
{
    QList<CategoryColumnRow> rows;
    rows.reserve(_entries.size());
    for (const CategoryColumnEntry &e : _entries) {
        const bool fixed = isFixed(e.key);
        // A key that starts with # but is none of the three known ones gets an empty label. A
        // fixed entry's own name is ignored, and it shows no lock even if adult is set.
        rows.append({e.key, fixed ? fixedLabel(e.key) : e.name, e.count, !fixed && e.adult, fixed});
    }
    setRows(std::move(rows));
}

void CategoryColumnModel::setSelected(const QString &key)
{
    if (key == _selected)
        return;
    // Look the old row up before its key is overwritten. Either row is -1 when its key has no row,
    // and stateChanged then emits nothing.
    const int was = rowOf(_selected);
    _selected = key;
    stateChanged(was, {SelectedRole});
    stateChanged(rowOf(key), {SelectedRole});
}

QStringList CategoryColumnModel::keys() const
{
    QStringList out;
    out.reserve(count());
    for (const CategoryColumnRow &r : rows())
        out.append(r.key);
    return out;
}

QVariant CategoryColumnModel::stateValue(const CategoryColumnRow &row, int role) const
{
    // An empty selection marks no row, not even one whose key is empty.
    return role == SelectedRole ? QVariant(!_selected.isEmpty() && row.key == _selected) : QVariant();
}
