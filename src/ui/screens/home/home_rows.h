// The home screen's rows: continue watching, live now, featured and recently added movies and series,
// built from the open catalog, the list's watch history, the live grouping, the panel's home channels and
// its featured picks. Adult titles and categories never appear here, whatever the parental state; hidden
// categories are not applied. Every row holds at most 20 items, each once by its key.
//
// The four catalog-wide lists and the id indexes the history is looked up in are made once per catalog
// (makeHomeLists, off the GUI thread in the controller), so a draw over 150,000 titles walks only the
// history and the live row.
#pragma once

#include "app/prefs/watch_entry.h"
#include "core/catalog/records.h"
#include "core/live/live_groups.h"
#include "core/panel/panel_data.h"
#include "ui/screens/player/play_request.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class XtreamClient;

// What the hero area describes while a card has the focus.
struct HomeHero
{
    QString title;
    QStringList meta;  // shown joined by " · ", empty parts skipped
    QString rating;  // the catalog's text
    QString plot;
    QString backdrop;
    std::optional<double> progress;
    QString progressText;
    QString movieId;  // "" for none: a movie whose details are fetched for the hero

    // The given backdrop when not empty, else its own; its own plot when not empty, else the given one.
    HomeHero withInfo(const QString &backdrop, const QString &plot) const;
    bool operator==(const HomeHero &) const = default;
};

// What a card shows: a wide card (400 units) or a poster (200 units) by its row.
struct HomeCard
{
    QString image;
    QString title;
    QString subtitle;  // wide cards
    QStringList meta;  // posters
    QString rating;  // posters
    std::optional<double> progress;
    bool logoMode = false;
    bool liveBadge = false;
    bool operator==(const HomeCard &) const = default;
};

enum class HomeAction { openLive, openMovie, openSeries, resumeMovie };

struct HomeItem
{
    QString key;  // "m" + movie id, "s" + series id, "l" + group key, "h" + history kind + id
    HomeHero hero;
    HomeCard card;
    HomeAction action = HomeAction::openMovie;
    QString groupKey;  // openLive
    VodItem movie;  // openMovie, resumeMovie
    SeriesItem series;  // openSeries
    WatchEntry entry;  // resumeMovie
};

struct HomeRow
{
    QString id;  // stable across languages and rebuilds: "continue", "live", "featured_movies", ...
    QString title;  // translated
    QList<HomeItem> items;  // empty for a placeholder
    bool wide = false;
    bool loading = false;  // a placeholder whose part still loads: a loading line instead of cards
};

// What the catalog-wide lists are made from: the lists themselves (held, so their identity stays theirs)
// and the featured picks.
struct HomeListsKey
{
    const void *catalog = nullptr;  // identity only, never read
    std::optional<QDateTime> at;
    QSet<QString> pending;
    SharedList<VodItem> vod;
    SharedList<SeriesItem> series;
    SharedList<Category> vodCats, seriesCats;
    TmdbFeatured featured;
    bool operator==(const HomeListsKey &o) const
    {
        return catalog == o.catalog && at == o.at && pending == o.pending && vod == o.vod && series == o.series &&
               vodCats == o.vodCats && seriesCats == o.seriesCats && featured == o.featured;
    }
};

// The rows' lists over the whole catalog, and the indexes the history is looked up in. Immutable once
// made; made off the GUI thread.
struct HomeLists
{
    QList<VodItem> featuredMovies, recentMovies;
    QList<SeriesItem> featuredSeries, recentSeries;
    QHash<QString, qsizetype> movieIds, seriesIds;  // first position of each id
    QSet<QString> adultMovieCats, adultSeriesCats;
    SharedList<VodItem> indexedVod;  // the lists the id indexes belong to
    SharedList<SeriesItem> indexedSeries;
    int indexes = 0;  // id indexes made here, not taken over (lists that were not empty)
};
using HomeListsPtr = std::shared_ptr<const HomeLists>;
// The lists for key; the id indexes of previous are taken over when they belong to the same lists.
HomeListsPtr makeHomeLists(const HomeListsKey &key, const HomeLists *previous = nullptr);
HomeListsKey homeListsKey(const std::shared_ptr<const Catalog> &catalog, const TmdbFeatured &featured);

// What the live row is made from, and what it is made of: the panel's home channels found in the
// grouping, else the first non-adult category's groups.
struct HomeLiveKey
{
    LiveBuildPtr build;
    SharedList<Category> cats;
    QStringList channels, tags;
    bool operator==(const HomeLiveKey &) const = default;
};
struct HomeLive
{
    QList<LiveGroupPtr> candidates;
    QSet<QString> adultCats;
};
using HomeLivePtr = std::shared_ptr<const HomeLive>;
HomeLivePtr makeHomeLive(const HomeLiveKey &key);
HomeLiveKey homeLiveKey(const Catalog &catalog, const LiveBuildPtr &build, const QStringList &channels,
                        const QStringList &tags);

// Everything the rows are made of, as the session has it at this draw.
struct HomeSource
{
    std::shared_ptr<const Catalog> catalog;  // null: no list open yet
    QList<WatchEntry> history;  // newest first
    QStringList homeLiveChannels;
    LiveBuildPtr liveBuild;
    QStringList qualityTags;
    TmdbFeatured featured;
    // Made off the GUI thread (the controller's case): null while still being made, and then the rows
    // they feed are loading lines. Without prepared the builder makes them itself.
    bool prepared = false;
    HomeListsPtr lists;
    HomeLivePtr live;
    // lists are those of an earlier catalog state, kept on show while this state's are made.
    bool listsBehind = false;
};

// The first non-adult category (catalog order) that holds a non-adult item: its first 20 such items.
QList<VodItem> firstCatMovies(const QList<Category> &categories, const QList<VodItem> &items);
QList<SeriesItem> firstCatSeries(const QList<Category> &categories, const QList<SeriesItem> &items);
// Items dated above 0, not adult, newest first, at most 20 (equal dates keep catalog order). Movies by
// their time added, series by their last-modified time.
QList<VodItem> recentMovies(const QList<VodItem> &items, const QList<Category> &categories);
QList<SeriesItem> recentSeries(const QList<SeriesItem> &items, const QList<Category> &categories);

HomeItem movieItem(const VodItem &movie);
HomeItem seriesItem(const SeriesItem &series);
HomeItem liveItem(const LiveGroup &group);
// One watch-history entry; fallbackImage stands in for an entry stored without a picture.
HomeItem resumeItem(const WatchEntry &entry, const QString &fallbackImage, HomeAction action);
// The player's request that resumes a continue-watching movie at its stored position, without asking.
PlayRequest resumeRequest(const XtreamClient &client, const WatchEntry &entry, const VodItem &movie);

class HomeRows
{
public:
    QList<HomeRow> build(const HomeSource &source);

    // How many times the four catalog-wide lists were computed, and the id indexes made (tests, bench).
    int listBuilds() const { return _listBuilds; }
    int indexBuilds() const { return _indexBuilds; }

private:
    QList<HomeItem> _continue(const HomeSource &source, const HomeLists &lists);
    QList<HomeItem> _live(const HomeLive &live);
    const HomeLists &_lists(const HomeSource &source);
    const HomeLive &_liveOf(const HomeSource &source);

    std::optional<HomeListsKey> _key;
    HomeListsPtr _made;
    std::optional<HomeLiveKey> _liveKey;
    HomeLivePtr _liveMade;
    int _listBuilds = 0;
    int _indexBuilds = 0;
};
