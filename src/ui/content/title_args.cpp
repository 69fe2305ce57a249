/*
 * Copies four fields of a catalog record into a string-keyed map, with the picture under icon for
 * a movie and cover for a series.
 */
#include "ui/content/title_args.h"

QVariantMap movieArg(const VodItem &m)
{
    return {{QStringLiteral("id"), m.id},
            {QStringLiteral("name"), m.name},
            {QStringLiteral("icon"), m.icon},
            {QStringLiteral("categoryId"), m.categoryId}};
}

QVariantMap seriesArg(const SeriesItem &s)
{
    return {{QStringLiteral("id"), s.id},
            {QStringLiteral("name"), s.name},
            {QStringLiteral("cover"), s.cover},
            {QStringLiteral("categoryId"), s.categoryId}};
}
