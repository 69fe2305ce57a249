// The home screen's rows: continue watching, live now, featured and recently added movies and series,
// built from the open catalog, the list's watch history, the live grouping, the panel's home channels and
// its featured picks. Adult titles and categories never appear here, whatever the parental state; hidden
// categories are not applied. Every row holds at most 20 items, each once by its key.
//
// HomeRows keeps what is costly between draws: the four catalog-wide lists (recomputed only when the memo
// key changes) and the id indexes the history is looked up in (made once per list identity), so a draw
// over 150,000 titles walks only the history and the live row.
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

// Everything the rows are made of, as the session has it at this draw.
struct HomeSource
{
    std::shared_ptr<const Catalog> catalog;  // null: no list open yet
    QList<WatchEntry> history;  // newest first
    QStringList homeLiveChannels;
    LiveBuildPtr liveBuild;
    QStringList qualityTags;
    TmdbFeatured featured;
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
    struct MemoKey
    {
        std::weak_ptr<const Catalog> catalog;
        std::optional<QDateTime> at;
        qsizetype movies = 0, series = 0, movieCats = 0, seriesCats = 0, loading = 0;
        // The picks by identity; the copy keeps them alive, so a new set never takes an old one's address.
        TmdbFeatured featured;
        bool same(const MemoKey &o) const;
    };
    // First index of each id, for one list held weakly.
    struct IdIndex
    {
        std::weak_ptr<const void> list;
        QHash<QString, qsizetype> first;
    };
    struct AdultIndex
    {
        std::weak_ptr<const void> list;
        QSet<QString> ids;
    };

    QList<HomeItem> _continue(const HomeSource &source);
    QList<HomeItem> _live(const HomeSource &source);
    void _lists(const HomeSource &source);
    const QHash<QString, qsizetype> &_index(IdIndex &index, const std::shared_ptr<const void> &owner, const auto &items);
    const QSet<QString> &_adult(AdultIndex &index, const SharedList<Category> &categories);

    std::optional<MemoKey> _key;
    QList<VodItem> _featuredMovies, _recentMovies;
    QList<SeriesItem> _featuredSeries, _recentSeries;
    IdIndex _movieIds, _seriesIds;
    AdultIndex _adultMovieCats, _adultSeriesCats, _adultLiveCats;
    int _listBuilds = 0;
    int _indexBuilds = 0;
};
