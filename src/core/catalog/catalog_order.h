// How a catalog kind is ordered: newest first, oldest first or alphabetically; stored by value name.
#pragma once

#include "core/catalog/titles.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <compare>
#include <functional>
#include <vector>

enum class CatalogOrder { newest, oldest, alphabetical };

namespace CatalogOrderX {
inline QString name(CatalogOrder o)
{
    switch (o) {
    case CatalogOrder::oldest: return QStringLiteral("oldest");
    case CatalogOrder::alphabetical: return QStringLiteral("alphabetical");
    case CatalogOrder::newest: break;
    }
    return QStringLiteral("newest");
}
inline QString labelKey(CatalogOrder o)
{
    switch (o) {
    case CatalogOrder::oldest: return QStringLiteral("fl_sort_oldest");
    case CatalogOrder::alphabetical: return QStringLiteral("fl_sort_az");
    case CatalogOrder::newest: break;
    }
    return QStringLiteral("fl_sort_newest");
}
// The value whose name equals the text exactly; newest otherwise.
inline CatalogOrder parse(const QString &s)
{
    if (s == QLatin1String("oldest"))
        return CatalogOrder::oldest;
    if (s == QLatin1String("alphabetical"))
        return CatalogOrder::alphabetical;
    return CatalogOrder::newest;
}
}  // namespace CatalogOrderX

// A new list of the same items in the given order; the input is not changed. `added` gives an item's time
// added in seconds since the epoch, `name` its name (both callables or member pointers). Newest and
// oldest put undated items (time 0 or less) last, in their input order; alphabetical compares folded
// names by UTF-16 units, never by locale. Ties keep the input order. Names are folded once per item,
// and only for the alphabetical order.
template <class T, class Added, class Name>
QList<T> orderCatalog(const QList<T> &items, CatalogOrder order, Added added, Name name)
{
    struct Entry
    {
        qint64 added;
        qsizetype index;
        QString name;
    };
    const bool alpha = order == CatalogOrder::alphabetical;
    std::vector<Entry> entries;
    entries.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const T &item = items[i];
        entries.push_back(
            Entry{alpha ? 0 : qint64(std::invoke(added, item)), i, alpha ? foldText(std::invoke(name, item)) : QString()});
    }
    // Returns <0, 0 or >0; equality falls back on the input position.
    auto compare = [order](const Entry &a, const Entry &b) -> int {
        if (order == CatalogOrder::alphabetical) {
            const QStringView x = a.name, y = b.name;
            const auto r = std::lexicographical_compare_three_way(x.utf16(), x.utf16() + x.size(), y.utf16(),
                                                                  y.utf16() + y.size());
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        const bool da = a.added > 0, db = b.added > 0;
        if (da && db) {
            if (a.added == b.added)
                return 0;
            const bool aFirst = order == CatalogOrder::oldest ? a.added < b.added : a.added > b.added;
            return aFirst ? -1 : 1;
        }
        if (da != db)
            return da ? -1 : 1;
        return 0;
    };
    std::sort(entries.begin(), entries.end(), [&compare](const Entry &a, const Entry &b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : a.index < b.index;
    });
    QList<T> out;
    out.reserve(items.size());
    for (const Entry &e : entries)
        out.append(items[e.index]);
    return out;
}
