/*
 * Builds the home rows in two stages. makeHomeLists and makeHomeLive derive the catalog-wide
 * values from a key holding their inputs, and HomeRows::build turns those values and the watch
 * history into cards at each draw. A prepared source brings the values along; otherwise HomeRows
 * makes them itself and keeps them until a key differs. Neither key holds the language, since
 * cards take their translated text in the second stage. Adult titles are dropped in both stages,
 * by category id and by name, because history entries and live groups are first judged when their
 * cards are built.
 */
#include "ui/screens/home/home_rows.h"

#include "core/catalog/titles.h"
#include "core/xtream/xtream_client.h"
#include "ui/content/browse_rules.h"
#include "ui/content/content_rules.h"
#include "ui/strings/tav_strings.h"

#include <algorithm>

namespace {

// The most items a row can hold. The list makers stop at it, and appendUnique applies it again,
// whatever length a list arrives in.
constexpr qsizetype kCap = 20;

// Strings are looked up at each call, so an item carries the language that was current when it was
// built.
QString tr(const char *key, const TrArgs &args = {}) { return Strings::tr(QLatin1String(key), args); }

// The categories in catalog order that are not adult, each id at the place of its first such category.
QHash<QString, qsizetype> allowedRanks(const QList<Category> &categories)
{
    // Ranks run without gaps, as a skipped category takes no number: adult A, then B, C and B
    // again give B = 0 and C = 1. rank.size() is therefore one past the worst rank, which firstCat
    // relies on.
    QHash<QString, qsizetype> rank;
    for (const Category &c : categories)
        if (!isAdultName(c.name) && !rank.contains(c.id))
            rank.insert(c.id, rank.size());
    return rank;
}

template <class T, class NameOf>
QList<T> firstCat(const QList<Category> &categories, const QList<T> &items, NameOf name)
{
    // One walk over the items: the best-ranked category with a non-adult item so far holds the row. An
    // item of a later category is never tested against the adult pattern.
    const QHash<QString, qsizetype> rank = allowedRanks(categories);
    // One past the last rank, so the first item of any ranked category beats it.
    qsizetype best = rank.size();
    QList<T> out;
    for (const T &item : items) {
        const auto it = rank.constFind(item.categoryId);
        // Skips an item whose category is unknown or adult (it has no rank), one ranked behind the
        // current holder, and one of the holder's own once 20 are kept. A full list does not end
        // the walk: with best = 2 and 20 items held, an item of rank 1 still has to take over.
        if (it == rank.cend() || *it > best || (*it == best && out.size() >= kCap))
            continue;
        if (isAdultText(name(item)))
            continue;
        // Reached only by an item that passed the adult test, so a category holding nothing but
        // adult titles cannot push out one that has something to show. Items ranked 2, 1, 2, 0
        // leave just the last one.
        if (*it < best) {
            best = *it;
            out.clear();
        }
        out.append(item);
    }
    return out;
}

// Picks the newest items without sorting the whole catalog: building the heap is linear, and only
// the entries actually taken cost a logarithmic pop each.
template <class T, class DateOf>
QList<T> recent(const QList<T> &items, const QList<Category> &categories, DateOf date)
{
    const QSet<QString> adult = adultCategoryIds(categories);
    // Date and position only; a record is copied when it is chosen, not while candidates are
    // gathered. The position also settles equal dates.
    std::vector<std::pair<qint64, qsizetype>> dated;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qint64 d = date(items[i]);
        if (d > 0 && !adult.contains(items[i].categoryId))
            dated.emplace_back(d, i);
    }
    // Newest first, then catalog order; the adult pattern is tried only on the few taken from the top.
    auto later = [](const auto &a, const auto &b) { return a.first != b.first ? a.first < b.first : a.second > b.second; };
    // The heap keeps its greatest element on top, and later ranks an entry higher when it is newer
    // or, on equal dates, earlier in the catalog. Dates 5, 9, 9 at positions 0, 1, 2 come off as
    // 1, 2, 0.
    std::make_heap(dated.begin(), dated.end(), later);
    QList<T> out;
    // An adult title is popped but not counted, so the next newest takes its place until 20 are
    // found or the heap is empty.
    while (!dated.empty() && out.size() < kCap) {
        // pop_heap moves the top entry to the back, where it is read and then removed. The item
        // reference points into items, not into dated, so pop_back leaves it valid.
        std::pop_heap(dated.begin(), dated.end(), later);
        const T &item = items[dated.back().second];
        dated.pop_back();
        if (!isAdultText(item.name))
            out.append(item);
    }
    return out;
}

void appendUnique(QList<HomeItem> &row, QSet<QString> &keys, HomeItem item)
{
    // A key names one card of its row: a catalog that lists an id twice shows it once.
    if (row.size() < kCap && !keys.contains(item.key)) {
        // The key has to be copied into the set before the move, which may leave item.key empty.
        keys.insert(item.key);
        row.append(std::move(item));
    }
}

// make runs for every record, including those appendUnique then drops, so this suits short lists
// rather than a whole catalog.
template <class T, class Make>
QList<HomeItem> itemsOf(const QList<T> &list, Make make)
{
    QList<HomeItem> out;
    QSet<QString> keys;
    for (const T &x : list)
        appendUnique(out, keys, make(x));
    return out;
}

// loading keeps its default of false here; build sets it afterwards on the rows that can be
// placeholders.
HomeRow row(const char *id, const char *titleKey, QList<HomeItem> items, bool wide)
{
    HomeRow r;
    r.id = QLatin1String(id);
    r.title = tr(titleKey);
    r.items = std::move(items);
    r.wide = wide;
    return r;
}

}  // namespace

HomeHero HomeHero::withInfo(const QString &newBackdrop, const QString &newPlot) const
{
    // Changes a copy, so the hero stored in the row stays as built and can be combined with other
    // details later.
    HomeHero h = *this;
    if (!newBackdrop.isEmpty())
        h.backdrop = newBackdrop;
    if (h.plot.isEmpty())
        h.plot = newPlot;
    return h;
}

QList<VodItem> firstCatMovies(const QList<Category> &categories, const QList<VodItem> &items)
{
    // The written return type matters: without it the lambda would return a QString copy for each
    // name tested.
    return firstCat(categories, items, [](const VodItem &m) -> const QString & { return m.name; });
}

QList<SeriesItem> firstCatSeries(const QList<Category> &categories, const QList<SeriesItem> &items)
{
    return firstCat(categories, items, [](const SeriesItem &s) -> const QString & { return s.name; });
}

QList<VodItem> recentMovies(const QList<VodItem> &items, const QList<Category> &categories)
{
    return recent(items, categories, [](const VodItem &m) { return m.added; });
}

QList<SeriesItem> recentSeries(const QList<SeriesItem> &items, const QList<Category> &categories)
{
    return recent(items, categories, [](const SeriesItem &s) { return s.lastModified; });
}

// Keys begin with a letter for their kind: id 7 gives m7 here and s7 in seriesItem.
HomeItem movieItem(const VodItem &movie)
{
    const auto [title, year] = splitYear(movie.name);
    HomeItem item;
    item.key = QStringLiteral("m") + movie.id;
    item.hero.title = title;
    item.hero.meta = QStringList{tr("movie"), year};
    item.hero.rating = movie.rating;
    // The poster serves as the backdrop until withInfo replaces it. The plot is left empty, so
    // withInfo can fill that in as well.
    item.hero.backdrop = movie.icon;
    item.hero.movieId = movie.id;
    item.card.image = movie.icon;
    item.card.title = title;
    item.card.meta = QStringList{year};
    item.card.rating = movie.rating;
    item.action = HomeAction::openMovie;
    item.movie = movie;
    return item;
}

HomeItem seriesItem(const SeriesItem &series)
{
    const auto [title, year] = splitYear(series.name);
    HomeItem item;
    item.key = QStringLiteral("s") + series.id;
    item.hero.title = title;
    item.hero.meta = QStringList{tr("fl_series_one"), year};
    item.hero.rating = series.rating;
    item.hero.plot = series.plot;
    // A series without a backdrop shows its cover in the hero; the card uses the cover in either
    // case.
    item.hero.backdrop = series.backdrop.isEmpty() ? series.cover : series.backdrop;
    item.card.image = series.cover;
    item.card.title = title;
    item.card.meta = QStringList{year};
    item.card.rating = series.rating;
    item.action = HomeAction::openSeries;
    item.series = series;
    return item;
}

HomeItem liveItem(const LiveGroup &group)
{
    HomeItem item;
    item.key = QStringLiteral("l") + group.key;
    item.hero.title = group.title;
    item.hero.meta = QStringList{tr("live")};
    if (!group.badge.isEmpty())
        item.hero.meta.append(group.badge);
    // _live passes only groups that have a first channel, but this function can be called on its
    // own, so a group without one simply gets no number.
    const QString number = group.first ? group.first->number : QString();
    item.card.image = group.icon;
    item.card.title = group.title;
    // With number 12 the subtitle is the translated live word followed by " · 12"; without a
    // number the separator goes too.
    item.card.subtitle = number.isEmpty() ? tr("live") : tr("live") + QStringLiteral(" · ") + number;
    item.card.logoMode = true;
    item.card.liveBadge = true;
    item.action = HomeAction::openLive;
    item.groupKey = group.key;
    return item;
}

// Fills in what the history entry knows. The caller adds the movie or series record, which the
// entry does not contain.
HomeItem resumeItem(const WatchEntry &entry, const QString &fallbackImage, HomeAction action)
{
    // Without a known duration there is no time left to tell, so the text stays empty. A duration
    // of 6,000,000 ms and a position of 4,500,000 ms pass 1,500,000 ms, or 25 minutes, to
    // formatLeft.
    const QString left = entry.durMs >= 1 ? tr("left_short", {{QStringLiteral("t"), formatLeft(entry.durMs - entry.posMs)}})
                                          : QString();
    const QString subtitle = entry.kind == QLatin1String("movie") ? tr("movie") : entry.subtitle;
    const QString image = entry.img.isEmpty() ? fallbackImage : entry.img;
    HomeItem item;
    // The kind is part of the key, so a movie and another entry with the same id stay two cards;
    // movie 7 gives hmovie7.
    item.key = QStringLiteral("h") + entry.kind + entry.id;
    item.hero.title = entry.title;
    item.hero.meta = QStringList{subtitle};
    item.hero.backdrop = image;
    item.hero.progress = entry.progress();
    item.hero.progressText = left;
    // Only movies set this id, as the hero fetches details for movies alone.
    if (entry.kind == QLatin1String("movie"))
        item.hero.movieId = entry.id;
    item.card.image = image;
    item.card.title = entry.title;
    item.card.subtitle = metaLineText({subtitle, left});
    item.card.progress = entry.progress();
    item.action = action;
    item.entry = entry;
    return item;
}

// The catalog record supplies the id, address, title and picture, and the entry only the position,
// so the player gets the catalog's present data rather than what was stored with the history.
PlayRequest resumeRequest(const XtreamClient &client, const WatchEntry &entry, const VodItem &movie)
{
    PlayRequest r;
    r.kind = QStringLiteral("movie");
    r.id = movie.id;
    r.title = splitYear(movie.name).first;
    r.url = client.movieUrl(movie.id, movie.containerExtension);
    r.image = movie.icon;
    r.startMs = entry.posMs;
    r.ask = false;
    return r;
}

// catalog must not be null; build returns before coming here without one. The key holds the lists,
// so no new list can turn up at the address of one it is compared with. The bare catalog pointer
// has no such hold, which is why time, pending parts and lists are compared beside it.
HomeListsKey homeListsKey(const std::shared_ptr<const Catalog> &catalog, const TmdbFeatured &featured)
{
    HomeListsKey key;
    key.catalog = catalog.get();
    key.at = catalog->at;
    key.pending = catalog->pending;
    key.vod = catalog->vod();
    key.series = catalog->series();
    key.vodCats = catalog->vodCats();
    key.seriesCats = catalog->seriesCats();
    key.featured = featured;
    return key;
}

namespace {

template <class T>
QHash<QString, qsizetype> firstIds(const QList<T> &items)
{
    // QHash::insert replaces the value of a key already present. Ids a, b, a are written as a = 2,
    // b = 1, a = 0, which leaves a at its first position.
    QHash<QString, qsizetype> first;
    first.reserve(items.size());
    // Backwards, so that the first record of an id that repeats is the one kept.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        first.insert(items[i].id, i);
    return first;
}

}  // namespace

HomeListsPtr makeHomeLists(const HomeListsKey &key, const HomeLists *previous)
{
    auto out = std::make_shared<HomeLists>();
    const QList<VodItem> noMovies;
    const QList<SeriesItem> noSeries;
    const QList<Category> noCats;
    const QList<VodItem> &movies = key.vod ? *key.vod : noMovies;
    const QList<SeriesItem> &shows = key.series ? *key.series : noSeries;
    const QList<Category> &mc = key.vodCats ? *key.vodCats : noCats;
    const QList<Category> &sc = key.seriesCats ? *key.seriesCats : noCats;
    out->featuredMovies = featuredFromTmdb(
        key.featured.movies, movies, mc, [](const VodItem &m) { return m.categoryId; },
        [](const VodItem &m) { return m.titleKey; }, [](const VodItem &m) { return m.name; },
        [](const VodItem &m) { return m.tmdbId; }, [](const VodItem &m) { return qint64(m.year); });
    // When the featured picks give no title of this catalog, the row shows the first category
    // instead of vanishing.
    if (out->featuredMovies.isEmpty())
        out->featuredMovies = firstCatMovies(mc, movies);
    out->featuredSeries = featuredFromTmdb(
        key.featured.series, shows, sc, [](const SeriesItem &s) { return s.categoryId; },
        [](const SeriesItem &s) { return s.titleKey; }, [](const SeriesItem &s) { return s.name; },
        [](const SeriesItem &s) { return s.tmdbId; }, [](const SeriesItem &s) { return qint64(s.year); });
    if (out->featuredSeries.isEmpty())
        out->featuredSeries = firstCatSeries(sc, shows);
    out->recentMovies = recentMovies(movies, mc);
    out->recentSeries = recentSeries(shows, sc);
    // The id indexes store positions, which mean something only in these very lists. Keeping the
    // lists beside them lets _continue look up safely even after the catalog has moved on to newer
    // ones.
    out->indexedVod = key.vod;
    out->indexedSeries = key.series;
    // A new key need not mean new titles: a change of picks, categories or pending parts leaves
    // the list the same, and its index is taken over. Movies and series are judged apart, so new
    // series do not cost a new movie index.
    if (previous && previous->indexedVod == key.vod) {
        out->movieIds = previous->movieIds;
    } else if (!movies.isEmpty()) {
        out->movieIds = firstIds(movies);
        ++out->indexes;
    }
    if (previous && previous->indexedSeries == key.series) {
        out->seriesIds = previous->seriesIds;
    } else if (!shows.isEmpty()) {
        out->seriesIds = firstIds(shows);
        ++out->indexes;
    }
    // Made afresh each time, since the categories can change while the title lists do not.
    // _continue needs these sets because history entries never went through the filters of the
    // other rows.
    out->adultMovieCats = adultCategoryIds(mc);
    out->adultSeriesCats = adultCategoryIds(sc);
    return out;
}

HomeLiveKey homeLiveKey(const Catalog &catalog, const LiveBuildPtr &build, const QStringList &channels,
                        const QStringList &tags)
{
    return HomeLiveKey{build, catalog.liveCats(), channels, tags};
}

// Never returns null: without a grouping the result is empty. build depends on that, reading a
// null live in a prepared source as still being made.
HomeLivePtr makeHomeLive(const HomeLiveKey &key)
{
    auto out = std::make_shared<HomeLive>();
    if (!key.build)
        return out;
    const LiveBuild &build = *key.build;
    const SharedList<Category> &cats = key.cats;
    if (!key.channels.isEmpty())
        out->candidates = homeLiveFromIndex(key.channels, homeChannelIndex(key.build, cats, key.tags));
    // Taken when the panel names no channels and also when none of its channels is found. The
    // first non-adult category that has groups supplies all candidates; later categories are not
    // mixed in.
    if (out->candidates.isEmpty() && cats) {
        for (const Category &c : *cats) {
            if (isAdultName(c.name))
                continue;
            if (const QList<LiveGroupPtr> *groups = build.byCategory.find(c.id); groups && !groups->isEmpty()) {
                out->candidates = *groups;
                break;
            }
        }
    }
    // _live checks each candidate's first channel against this set, which covers candidates found
    // through the panel's channels as well as those of a category.
    out->adultCats = cats ? adultCategoryIds(*cats) : QSet<QString>();
    return out;
}

// Keeps the order of the history and leaves out each entry whose title the indexed lists do not
// hold.
QList<HomeItem> HomeRows::_continue(const HomeSource &source, const HomeLists &lists)
{
    QList<HomeItem> out;
    QSet<QString> keys;
    // The lists the indexes were made over: the catalog's own, or those of the lists still on show
    // while the new ones are made.
    const SharedList<VodItem> &vod = lists.indexedVod;
    const SharedList<SeriesItem> &series = lists.indexedSeries;
    for (const WatchEntry &entry : source.history) {
        // appendUnique would refuse further items anyway; stopping here saves the lookups for the
        // rest of a long history.
        if (out.size() >= kCap)
            break;
        if (entry.kind == QLatin1String("movie")) {
            if (!vod || vod->isEmpty())
                continue;
            const qsizetype i = lists.movieIds.value(entry.id, -1);
            // -1 means the id is not in the index. The upper bound protects at(), which requires a
            // valid position.
            if (i < 0 || i >= vod->size())
                continue;
            const VodItem &movie = vod->at(i);
            if (lists.adultMovieCats.contains(movie.categoryId) || isAdultText(movie.name))
                continue;
            HomeItem item = resumeItem(entry, movie.icon, HomeAction::resumeMovie);
            item.movie = movie;
            appendUnique(out, keys, std::move(item));
        } else {
            if (!series || series->isEmpty())
                continue;
            // Every kind other than movie is found through its series id, as the index knows
            // series and not their episodes.
            const qsizetype i = lists.seriesIds.value(entry.seriesId, -1);
            if (i < 0 || i >= series->size())
                continue;
            const SeriesItem &s = series->at(i);
            if (lists.adultSeriesCats.contains(s.categoryId) || isAdultText(s.name))
                continue;
            // The key comes from the entry's own id, so two entries of one series with different
            // ids get a card each. The action opens the series page; only movies resume directly.
            HomeItem item = resumeItem(entry, s.cover, HomeAction::openSeries);
            item.series = s;
            appendUnique(out, keys, std::move(item));
        }
    }
    return out;
}

QList<HomeItem> HomeRows::_live(const HomeLive &live)
{
    QList<HomeItem> out;
    QSet<QString> keys;
    for (const LiveGroupPtr &g : live.candidates) {
        if (out.size() >= kCap)
            break;
        // The order of the tests matters: the group and its first channel must be known to exist
        // before the category and name are read through them.
        if (!g || !g->first || live.adultCats.contains(g->first->categoryId) || isAdultText(g->first->name))
            continue;
        appendUnique(out, keys, liveItem(*g));
    }
    return out;
}

// The returned reference holds until a call with a different key replaces _made.
const HomeLists &HomeRows::_lists(const HomeSource &source)
{
    HomeListsKey key = homeListsKey(source.catalog, source.featured);
    if (!_made || !_key || !(*_key == key)) {
        // The old lists stay alive until makeHomeLists has returned, so it can read the indexes of
        // previous. _made changes only afterwards.
        _made = makeHomeLists(key, _made.get());
        _key = std::move(key);
        ++_listBuilds;
        _indexBuilds += _made->indexes;
    }
    return *_made;
}

// Needs a catalog, which build has checked. The key is made at each draw, but the groups are
// searched again only when the grouping, categories, channels or tags differ.
const HomeLive &HomeRows::_liveOf(const HomeSource &source)
{
    HomeLiveKey key = homeLiveKey(*source.catalog, source.liveBuild, source.homeLiveChannels, source.qualityTags);
    if (!_liveMade || !_liveKey || !(*_liveKey == key)) {
        _liveMade = makeHomeLive(key);
        _liveKey = std::move(key);
    }
    return *_liveMade;
}

QList<HomeRow> HomeRows::build(const HomeSource &source)
{
    QList<HomeRow> rows;
    if (!source.catalog)
        return rows;
    // The order of the add calls is the order on screen. An empty row is left out unless it is a
    // loading line.
    auto add = [&rows](HomeRow r) {
        if (!r.items.isEmpty() || r.loading)
            rows.append(std::move(r));
    };
    const Catalog &cat = *source.catalog;
    // Made off the GUI thread by the caller, or here when it did not.
    const HomeLists *lists = source.prepared ? source.lists.get() : &_lists(source);
    // Without prepared and without a grouping this is null too, but then nothing is being made,
    // and the loading test below asks for prepared.
    const HomeLive *live = source.prepared ? source.live.get() : (source.liveBuild ? &_liveOf(source) : nullptr);
    const bool hasLive = cat.live() && !cat.live()->isEmpty();
    if (lists)
        add(row("continue", "continue_watching", _continue(source, *lists), true));
    HomeRow lr = row("live", "live_now", live ? _live(*live) : QList<HomeItem>(), true);
    // The placeholder ends as soon as live is there, even if it holds no candidates; the empty row
    // is then left out.
    lr.loading = source.prepared && !live && hasLive;
    add(std::move(lr));
    const QSet<QString> &pending = cat.pending;
    const bool hasMovies = cat.vod() && !cat.vod()->isEmpty(), hasSeries = cat.series() && !cat.series()->isEmpty();
    // Lists still being made for this catalog: a row they leave empty is a loading line till they land.
    const bool making = !lists || source.listsBehind;
    HomeRow fm = row("featured_movies", "featured_movies",
                     lists ? itemsOf(lists->featuredMovies, movieItem) : QList<HomeItem>(), false);
    // Cards win over the loading line, so lists kept from an earlier state stay visible. An empty
    // row waits while the catalog still loads its movies, or while lists are being made and there
    // are movies to fill it; a catalog without movies gets no line.
    fm.loading = fm.items.isEmpty() && (pending.contains(QStringLiteral("vod")) || (making && hasMovies));
    add(std::move(fm));
    HomeRow fs = row("featured_series", "featured_series",
                     lists ? itemsOf(lists->featuredSeries, seriesItem) : QList<HomeItem>(), false);
    fs.loading = fs.items.isEmpty() && (pending.contains(QStringLiteral("series")) || (making && hasSeries));
    add(std::move(fs));
    // The recent rows have no loading line, like the continue row above: they appear once there
    // are lists.
    if (lists) {
        add(row("recent_movies", "recent_movies", itemsOf(lists->recentMovies, movieItem), false));
        add(row("recent_series", "recent_series", itemsOf(lists->recentSeries, seriesItem), false));
    }
    return rows;
}
