// The movie and series browser's rules as pure builders over the catalog's shared lists: the kind table,
// the kind's list read through one face, the entries ordered once per list (and indexed by id and by
// category on first use), the entries of a selection key, the initial selection, the filter, the header
// and body texts, the grid's columns and its edge-aware moves. An entry is a position in the catalog's own
// list, so no selection copies a record.
#pragma once

#include "ui/content/title_ref.h"
#include "app/prefs/watch_entry.h"
#include "core/catalog/catalog_order.h"
#include "core/catalog/records.h"
#include "core/person/person_search.h"
#include "ui/content/catalog_memo.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class Catalog;

// What the kind selects: the catalog part, the preferences' kind and the texts of the page.
struct VodKind
{
    QString kind;  // "movie" or "series"; also the kind passed to the preferences
    bool movies = true;
    QString part;  // "vod" or "series"
    QString titleKey, hintKey, countKey, failureKey;
    QString historyKind;  // "movie" (matched by id) or "episode" (matched by series id)
};
// The row of the table; any kind other than "series" is the movies.
const VodKind &vodKind(const QString &kind);

// The kind's list of the catalog, read by position.
class VodList
{
public:
    VodList() = default;
    VodList(const Catalog &catalog, bool movies);
    static VodList ofMovies(SharedList<VodItem> list, SharedColumns text = {});
    static VodList ofSeries(SharedList<SeriesItem> list, SharedColumns text = {});

    bool movies() const { return _movies; }
    qsizetype size() const { return _movies ? (_vod ? _vod->size() : 0) : (_series ? _series->size() : 0); }
    // The list object (compared by identity).
    const void *identity() const { return _movies ? static_cast<const void *>(_vod.get()) : _series.get(); }
    const SharedList<VodItem> &vod() const { return _vod; }
    const SharedList<SeriesItem> &series() const { return _series; }
    // The search columns when they belong to the list, else null (the slow match is used).
    const SharedColumns &text() const { return _text; }

    const QString &id(int i) const { return _movies ? _vod->at(i).id : _series->at(i).id; }
    const QString &name(int i) const { return _movies ? _vod->at(i).name : _series->at(i).name; }
    const QString &image(int i) const { return _movies ? _vod->at(i).icon : _series->at(i).cover; }
    const QString &rating(int i) const { return _movies ? _vod->at(i).rating : _series->at(i).rating; }
    const QString &categoryId(int i) const { return _movies ? _vod->at(i).categoryId : _series->at(i).categoryId; }
    // A movie's time added; a series' time added when above 0, else its last change.
    qint64 date(int i) const;
    const QString &cast(int i) const { return _movies ? _vod->at(i).cast : _series->at(i).cast; }
    const QString &director(int i) const { return _movies ? _vod->at(i).director : _series->at(i).director; }
    const QString &tmdbId(int i) const { return _movies ? _vod->at(i).tmdbId : _series->at(i).tmdbId; }
    const QString &titleKey(int i) const { return _movies ? _vod->at(i).titleKey : _series->at(i).titleKey; }
    int year(int i) const { return _movies ? _vod->at(i).year : _series->at(i).year; }
    // The person credits' test of the entry.
    bool creditsMatch(const PersonCredits &credits, int i) const;
    // What the details page is opened with.
    TitleRef ref(int i) const;

private:
    bool _movies = true;
    SharedList<VodItem> _vod;
    SharedList<SeriesItem> _series;
    SharedColumns _text;
};

// The kind's entries in one order, made once per list, order and catalog; the id and category indexes
// are built on first use.
struct VodOrdered
{
    VodList list;
    std::vector<int> positions;  // positions of the list, in the order
    // Id -> position; an entry later in the order replaces an earlier one with the same id.
    const QHash<QString, int> &byId() const;
    // The positions of one category, in the order.
    const std::vector<int> &inCategory(const QString &categoryId) const;

private:
    mutable std::optional<QHash<QString, int>> _byId;
    mutable std::optional<QHash<QString, std::vector<int>>> _byCategory;
};
using VodOrderedPtr = std::shared_ptr<const VodOrdered>;

// What the entries of a kind are made from: its list (held, so its identity stays its own) and the order.
struct VodOrderedKey
{
    VodList list;
    CatalogOrder order = CatalogOrder::newest;
    bool operator==(const VodOrderedKey &o) const
    {
        return list.movies() == o.list.movies() && list.identity() == o.list.identity() && list.text() == o.list.text() &&
               order == o.order;
    }
};
// The entries in the order with both indexes already made, so that nothing is built on first use:
// made off the GUI thread, read-only afterwards.
VodOrderedPtr makeVodOrdered(const VodOrderedKey &key);
// The memos of the two kinds, one per kind so that the browser of one never drops the other's.
struct VodMovieMemo : CatalogMemo<VodOrderedKey, VodOrdered>
{};
struct VodSeriesMemo : CatalogMemo<VodOrderedKey, VodOrdered>
{};
// The kind's entries from the catalog's memo: null while they are made off the GUI thread.
VodOrderedPtr vodOrderedOf(const Catalog &catalog, bool movies, CatalogOrder order);

// What the preferences and the session say about the kind.
struct VodPrefs
{
    QStringList hidden;
    QStringList favourites;
    QList<WatchEntry> history;  // newest first
    bool unlocked = false;
    CatalogOrder order = CatalogOrder::newest;
};

struct VodAllowed
{
    QSet<QString> hidden;
    QSet<QString> adult;
    bool unlocked = false;
    bool operator()(const QString &categoryId) const
    {
        return !hidden.contains(categoryId) && (unlocked || !adult.contains(categoryId));
    }
};
VodAllowed vodAllowed(const QList<Category> &categories, const VodPrefs &prefs);

// The fixed keys of the selection.
namespace vodkeys {
inline const QString recent = QStringLiteral("#recent");
inline const QString fav = QStringLiteral("#fav");
inline const QString search = QStringLiteral("#search");
}  // namespace vodkeys

// The folded-text match over a list: CatalogTextSearch over its columns when it has them, else the match
// of each entry; keeps the state that makes typing a word cheap.
class VodMatcher
{
public:
    // A flag per position of the list: 1 when the entry matches the query.
    const std::vector<char> &flags(const VodList &list, const FoldedQuery &query);

private:
    CatalogTextSearch _search;
    std::vector<char> _flags;
};

// The memo of ordered entries and the selections over it.
class VodBrowse
{
public:
    // The kind's entries in the order, made again only when the catalog, the kind, the order or the list
    // (by identity) changed.
    VodOrderedPtr all(const Catalog *catalog, const VodList &list, const QString &kind, CatalogOrder order);
    // How many times the entries were made (tests and the benchmark).
    int builds() const { return _builds; }

    // The entries of a selection key (no adult test of a category key; see shown()).
    std::vector<int> items(const VodOrdered &ordered, const QList<Category> &categories, const VodPrefs &prefs,
                           const QString &key, const QString &searchQuery, const PersonCredits &credits);
    // "#recent" when it has entries; else the first visible category whose name is not adult; else "#recent".
    QString initial(const VodOrdered &ordered, const QList<Category> &categories, const VodPrefs &prefs);
    // The entries the grid shows: a locked adult category shows none; a filter keeps the matching ones.
    std::vector<int> shown(const VodOrdered &ordered, const QList<Category> &categories, const VodPrefs &prefs,
                           const QString &key, const QString &searchQuery, const PersonCredits &credits,
                           const QString &filter);
    // The filter step alone, over a selection's entries.
    std::vector<int> filtered(const VodList &list, const std::vector<int> &entries, const QString &filter);

private:
    struct Key
    {
        const Catalog *catalog = nullptr;
        QString kind;
        CatalogOrder order = CatalogOrder::newest;
        const void *list = nullptr;
        bool operator==(const Key &) const = default;
    };
    std::optional<Key> _key;
    VodOrderedPtr _ordered;
    int _builds = 0;
    VodMatcher _filter, _search;
};

// The categories of the kind without the hidden ones, in catalog order.
QList<Category> vodVisibleCategories(const QList<Category> &categories, const QStringList &hidden);

// What stands where the grid would when no entry is shown (grid when some are).
enum class VodBody { grid, loading, failure, empty, noResults };
VodBody vodBody(qsizetype shown, bool partLoading, bool partFailed, const QString &key, const QString &filter);

// The header's title and count texts, the filter's hint and the body's line, in the current language.
QString vodHeaderTitle(const QString &key, const QString &searchQuery, const QList<Category> &visible);
QString vodCountText(const VodKind &kind, qsizetype n);
QString vodFilterHint(const QString &key, const QString &headerTitle);
// The line of the empty and no-results bodies ("" for the others).
QString vodBodyText(VodBody body, const QString &searchQuery, const QString &filter);
// The failure notice's text: after a retry that failed (and none in flight) the "still failing" one.
QString vodFailureText(bool retryFailed, bool busy);

// The grid's columns for the width given to it: clamp(floor((w + 32) / 256), 2, 8).
int vodColumns(qreal width);

// The grid's own moves (a GridView wraps Left and Right across rows). Answers the index to focus, or:
enum VodGridMove { vodPassOn = -1, vodStay = -2, vodToColumn = -3 };
// key: Qt::Key_Left, Right, Up or Down.
int vodGridStep(int index, int count, int columns, int key);

// The card's meta line (the year part of the name) and its title part.
std::pair<QString, QString> vodTitleAndYear(const QString &name);
