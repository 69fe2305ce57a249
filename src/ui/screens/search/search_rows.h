// The search screen's results as pure builders: from two folded characters on, the live channels (at most
// 30, each once by its quality set or group key, hidden categories never, adult ones only once unlocked)
// and the movies and series (at most 40 each, by title, by cast and director text, or by the person
// credits), each in catalog order; and the rows made of them. The builder keeps what makes typing cheap:
// the folded channel titles of the live grouping it last saw and the catalog's search columns.
#pragma once

#include "core/live/live_groups.h"
#include "core/person/person_search.h"
#include "ui/screens/vod/vod_rows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Catalog;

struct SearchSource
{
    std::shared_ptr<Catalog> catalog;  // none: no list is open
    LiveBuildPtr liveBuild;
    QStringList hiddenLive, hiddenMovies, hiddenSeries;
    bool unlocked = false;
};

struct SearchResults
{
    QList<LiveGroupPtr> live;
    VodList movieList, seriesList;
    std::vector<int> movies, series;  // positions in the lists
    bool isEmpty() const { return live.isEmpty() && movies.empty() && series.empty(); }
};

constexpr int searchLiveCap = 30;
constexpr int searchTitleCap = 40;

// The query is long enough to search.
bool searchable(const FoldedQuery &query);

class SearchBuilder
{
public:
    SearchResults build(const SearchSource &source, const FoldedQuery &query, const PersonCredits &credits);
    // How many times the channel titles were folded (tests).
    int liveIndexBuilds() const { return _liveBuilds; }

private:
    struct LiveEntry
    {
        LiveGroupPtr group;
        QString folded;
        QString categoryId;
        int identity = 0;  // one number per quality set or group key
    };
    void _index(const LiveBuildPtr &build);
    std::vector<int> _titles(const VodList &list, const QList<Category> &categories, const QStringList &hidden,
                             bool unlocked, VodMatcher &matcher, const FoldedQuery &query, const PersonCredits &credits);

    LiveBuildPtr _build;
    std::vector<LiveEntry> _live;
    int _identities = 0;
    int _liveBuilds = 0;
    VodMatcher _movies, _series;
};

// One card of a result row.
struct SearchCard
{
    QString key;  // the group key, or the title's id
    QString image, title, subtitle;
    QStringList meta;
    QString rating;
    bool operator==(const SearchCard &) const = default;
};

struct SearchRow
{
    QString id;  // "live", "movies", "series"
    QString title;
    bool wide = false;
    qreal height = 0;
    QList<SearchCard> cards;
};

// The rows with results, in the order live, movies, series, titled in the current language.
QList<SearchRow> searchRows(const SearchResults &results);
