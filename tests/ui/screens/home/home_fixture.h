// Small catalogs for the home tests: records made from a few fields, a catalog holding any of the six
// parts, and the live build of its channels.
#pragma once

#include "app/prefs/watch_entry.h"
#include "core/catalog/records.h"
#include "core/catalog/titles.h"
#include "core/live/live_groups.h"
#include "support/ui/catalog_fixture.h"

#include <memory>

namespace home {

// Builds movie, series and channel records from a few arguments and fills the other fields with
// predictable values, so tests can compare exact pictures, plots and play addresses. Movies and
// series take their title key from the given name, so changing the name afterwards would leave the
// old key behind. A date left out is 0, and a movie without an icon gets a picture address made
// from its id. The catalog helpers are pulled in from catalogfx, so one using directive serves the
// tests.
inline VodItem movie(const QString &id, const QString &name, const QString &cat = QStringLiteral("10"), qint64 added = 0,
                     const QString &icon = {})
{
    VodItem m;
    m.id = id;
    m.name = name;
    m.categoryId = cat;
    m.added = added;
    m.icon = icon.isEmpty() ? QStringLiteral("http://img.test/m") + id + QStringLiteral(".jpg") : icon;
    m.rating = QStringLiteral("7.5");
    m.containerExtension = QStringLiteral("mkv");
    m.titleKey = titleKey(name);
    return m;
}

inline SeriesItem series(const QString &id, const QString &name, const QString &cat = QStringLiteral("20"),
                         qint64 modified = 0, qint64 added = 0)
{
    SeriesItem s;
    s.id = id;
    s.name = name;
    s.categoryId = cat;
    s.lastModified = modified;
    s.added = added;
    s.cover = QStringLiteral("http://img.test/s") + id + QStringLiteral(".jpg");
    s.plot = QStringLiteral("Plot of ") + name;
    s.titleKey = titleKey(name);
    return s;
}

// A number left out stays empty, and the live card then shows its subtitle without one.
inline LiveStream channel(const QString &id, const QString &name, const QString &cat, const QString &number = {})
{
    LiveStream s;
    s.id = id;
    s.name = name;
    s.categoryId = cat;
    s.number = number;
    s.icon = QStringLiteral("http://img.test/l") + id + QStringLiteral(".png");
    return s;
}

using catalogfx::catalogOf;
using catalogfx::cats;
using catalogfx::Parts;
using catalogfx::watched;

}  // namespace home
