// Small catalogs for the browser and search tests: records with their folded search fields (as the
// catalog worker makes them), a catalog holding any of the six parts, and history entries.
#pragma once

#include "app/prefs/watch_entry.h"
#include "core/catalog/records.h"
#include "core/catalog/titles.h"
#include "support/ui/catalog_fixture.h"

#include <memory>
#include <optional>

namespace vodt {

// Builds movie, series and channel records from a few arguments, deriving the folded names, keys
// and credits from the same texts that fill the visible fields. A record therefore starts out
// consistent, and the tests can pass it on to the catalog helpers that the namespace takes over at
// its end.
inline VodItem movie(const QString &id, const QString &name, const QString &cat = QStringLiteral("10"), qint64 added = 0,
                     const QString &cast = {}, const QString &director = {}, const QString &tmdb = {}, int year = 0)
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
    // These derived fields are computed once, from the arguments. A test that changes the name,
    // cast or director of the returned record has to compute them again, or they keep describing
    // the old text.
    m.titleKey = titleKey(name);
    m.foldedName = foldText(name);
    m.foldedCredits = foldCredits(cast, director);
    return m;
}

inline SeriesItem series(const QString &id, const QString &name, const QString &cat = QStringLiteral("20"), qint64 added = 0,
                         qint64 modified = 0, const QString &cast = {})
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
    // There is no director argument for a series, so its folded credits come from the cast alone.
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

using catalogfx::catalogOf;
using catalogfx::cats;
using catalogfx::Parts;
using catalogfx::watched;

}  // namespace vodt
