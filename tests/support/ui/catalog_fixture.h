// Small catalogs for the screens' tests: categories from pairs, a catalog holding any of the six parts (each
// given list shared as the loader shares it), and history entries.
#pragma once

#include "app/prefs/watch_entry.h"
#include "core/catalog/records.h"

#include <QDateTime>
#include <memory>
#include <optional>

namespace catalogfx {

// Pairs become categories in the order given, duplicates included; both strings are read as UTF-8,
// so accented names survive.
inline QList<Category> cats(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<Category> out;
    for (const auto &[id, name] : list)
        out.append(Category{QString::fromUtf8(id), QString::fromUtf8(name)});
    return out;
}

// With the defaults the entry stands at 600000 of 3600000 ms, one sixth of the way through.
inline WatchEntry watched(const QString &kind, const QString &id, const QString &seriesId = {}, qint64 pos = 600000,
                          qint64 dur = 3600000)
{
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = seriesId;
    e.title = QStringLiteral("Watched ") + id;
    // Every kind but "movie" gets this same episode label, whatever the ids.
    e.subtitle = kind == QLatin1String("movie") ? QString() : QStringLiteral("T1:E2");
    e.posMs = pos;
    e.durMs = dur;
    return e;
}

// An unset member leaves its part out of the catalog, while an empty list is still set as a part
// with no items.
struct Parts
{
    std::optional<QList<LiveStream>> live;
    std::optional<QList<Category>> liveCats, vodCats, seriesCats;
    std::optional<QList<VodItem>> vod;
    std::optional<QList<SeriesItem>> series;
};

inline std::shared_ptr<Catalog> catalogOf(Parts p)
{
    auto c = std::make_shared<Catalog>();
    // Names a fresh part, lets the callback fill its one list, then hands it to the catalog.
    auto put = [&](const char *name, auto assign) {
        CatalogPart part;
        part.name = QLatin1String(name);
        assign(part);
        c->set(part);
    };
    if (p.live)
        put("live", [&](CatalogPart &x) { x.live = shareList(*p.live); });
    // All three category lists go into the same field, so only the part's name tells them apart.
    if (p.liveCats)
        put("live_cats", [&](CatalogPart &x) { x.cats = shareList(*p.liveCats); });
    if (p.vodCats)
        put("vod_cats", [&](CatalogPart &x) { x.cats = shareList(*p.vodCats); });
    if (p.seriesCats)
        put("series_cats", [&](CatalogPart &x) { x.cats = shareList(*p.seriesCats); });
    if (p.vod)
        put("vod", [&](CatalogPart &x) { x.vod = shareList(*p.vod); });
    if (p.series)
        put("series", [&](CatalogPart &x) { x.series = shareList(*p.series); });
    // A constant time keeps the catalog independent of the clock.
    c->at = QDateTime::fromSecsSinceEpoch(1700000000);
    return c;
}

}  // namespace catalogfx
