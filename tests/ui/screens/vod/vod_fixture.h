// Small catalogs for the browser and search tests: records with their folded search fields (as the
// catalog worker makes them), a catalog holding any of the six parts, and history entries.
#pragma once

#include "app/prefs/watch_entry.h"
#include "core/catalog/records.h"
#include "core/catalog/titles.h"

#include <memory>
#include <optional>

namespace vodt {

inline VodItem movie(const QString &id, const QString &name, const QString &cat = QStringLiteral("10"),
                     qint64 added = 0, const QString &cast = {}, const QString &director = {},
                     const QString &tmdb = {}, int year = 0)
{
    VodItem m;
    m.id = id;
    m.name = name;
    m.categoryId = cat;
    m.added = added;
    m.icon = QStringLiteral("http://img.test/m") + id + QStringLiteral(".jpg");
    m.rating = QStringLiteral("7.5");
    m.cast = cast;
    m.director = director;
    m.tmdbId = tmdb;
    m.year = year;
    m.titleKey = titleKey(name);
    m.foldedName = foldText(name);
    m.foldedCredits = foldCredits(cast, director);
    return m;
}

inline SeriesItem series(const QString &id, const QString &name, const QString &cat = QStringLiteral("20"),
                         qint64 added = 0, qint64 modified = 0, const QString &cast = {})
{
    SeriesItem s;
    s.id = id;
    s.name = name;
    s.categoryId = cat;
    s.added = added;
    s.lastModified = modified;
    s.cover = QStringLiteral("http://img.test/s") + id + QStringLiteral(".jpg");
    s.cast = cast;
    s.titleKey = titleKey(name);
    s.foldedName = foldText(name);
    s.foldedCredits = foldCredits(cast, QString());
    return s;
}

inline LiveStream channel(const QString &id, const QString &name, const QString &cat, const QString &number = {})
{
    LiveStream s;
    s.id = id;
    s.name = name;
    s.categoryId = cat;
    s.number = number;
    s.foldedName = foldText(name);
    s.nameKeys = LiveNameKeys::of(name);
    return s;
}

inline QList<Category> cats(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<Category> out;
    for (const auto &[id, name] : list)
        out.append(Category{QString::fromUtf8(id), QString::fromUtf8(name)});
    return out;
}

inline WatchEntry watched(const QString &kind, const QString &id, const QString &seriesId = {}, qint64 pos = 600000,
                          qint64 dur = 3600000)
{
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = seriesId;
    e.title = QStringLiteral("Watched ") + id;
    e.posMs = pos;
    e.durMs = dur;
    return e;
}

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
    auto put = [&](const char *name, auto assign) {
        CatalogPart part;
        part.name = QLatin1String(name);
        assign(part);
        c->set(part);
    };
    if (p.live)
        put("live", [&](CatalogPart &x) { x.live = shareList(*p.live); });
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
    c->at = QDateTime::fromSecsSinceEpoch(1700000000);
    return c;
}

}  // namespace vodt
