// How a catalog kind is ordered: newest first, oldest first or alphabetically; stored by value name.
#pragma once

#include <QString>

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
    if (s == QLatin1String("oldest")) return CatalogOrder::oldest;
    if (s == QLatin1String("alphabetical")) return CatalogOrder::alphabetical;
    return CatalogOrder::newest;
}
} // namespace CatalogOrderX
