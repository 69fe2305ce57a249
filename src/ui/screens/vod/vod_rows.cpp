/*
 * Turns a catalog list into the positions a browser page shows, and works out the page's texts and
 * key moves. A list is first sorted into a VodOrdered, either at once by VodBrowse::all() or
 * through the catalog's memo by vodOrderedOf(). shown() then tests a category key for the adult
 * lock, takes the key's entries from items() and narrows them with filtered(). Positions refer to
 * the list held by the same VodOrdered, so the two must stay together. The text and grid functions
 * keep no state of their own.
 */
#include "ui/screens/vod/vod_rows.h"

#include "core/catalog/titles.h"
#include "ui/content/content_rules.h"
#include "ui/content/title_ref.h"
#include "ui/strings/tav_strings.h"

#include <Qt>
#include <algorithm>
#include <cmath>

const VodKind &vodKind(const QString &kind)
{
    // The values are matched to VodKind's fields by position, so a field added or moved there has
    // to be added or moved in both rows. The rows are static, so the returned reference stays
    // valid.
    static const VodKind movie{QStringLiteral("movie"),
                               true,
                               QStringLiteral("vod"),
                               QStringLiteral("movies"),
                               QStringLiteral("search_all_movies"),
                               QStringLiteral("titles_count"),
                               QStringLiteral("fl_vod_error"),
                               QStringLiteral("movie")};
    static const VodKind series{QStringLiteral("series"),
                                false,
                                QStringLiteral("series"),
                                QStringLiteral("series"),
                                QStringLiteral("search_all_series"),
                                QStringLiteral("series_count"),
                                QStringLiteral("fl_series_list_error"),
                                QStringLiteral("episode")};
    return kind == QLatin1String("series") ? series : movie;
}

// --- VodList -----------------------------------------------------------------------------------------

VodList::VodList(const Catalog &catalog, bool movies) : _movies(movies)
{
    if (movies) {
        _vod = catalog.vod();
        _text = catalog.vodText();
    } else {
        _series = catalog.series();
        _text = catalog.seriesText();
    }
    // Columns are matched to entries by position, so columns of another length would flag the
    // wrong titles. Dropping them sends VodMatcher to its entry-by-entry match.
    if (_text && _text->names.count() != size())
        _text.reset();
}

VodList VodList::ofMovies(SharedList<VodItem> list, SharedColumns text)
{
    VodList l;
    l._movies = true;
    // A null list becomes an empty one, so the size check on the next line has something to
    // dereference. The list has to be set before that check.
    l._vod = list ? std::move(list) : shareList(QList<VodItem>());
    l._text = text && text->names.count() == l._vod->size() ? std::move(text) : SharedColumns();
    return l;
}

VodList VodList::ofSeries(SharedList<SeriesItem> list, SharedColumns text)
{
    VodList l;
    l._movies = false;
    l._series = list ? std::move(list) : shareList(QList<SeriesItem>());
    l._text = text && text->names.count() == l._series->size() ? std::move(text) : SharedColumns();
    return l;
}

qint64 VodList::date(int i) const
{
    if (_movies)
        return _vod->at(i).added;
    const SeriesItem &s = _series->at(i);
    // A series with added 0 and lastModified 500 is dated 500; with added 300 it is dated 300.
    return s.added > 0 ? s.added : s.lastModified;
}

bool VodList::creditsMatch(const PersonCredits &credits, int i) const
{
    return _movies ? credits.matches(_vod->at(i)) : credits.matches(_series->at(i));
}

TitleRef VodList::ref(int i) const { return _movies ? TitleRef::of(_vod->at(i)) : TitleRef::of(_series->at(i)); }

// --- VodOrdered --------------------------------------------------------------------------------------

const QHash<QString, int> &VodOrdered::byId() const
{
    // The first call fills a mutable cache from a const method, so two threads must not make that
    // call at once on a shared object; makeVodOrdered() fills it beforehand.
    if (!_byId) {
        QHash<QString, int> map;
        map.reserve(qsizetype(positions.size()));
        for (const int p : positions)
            map.insert(list.id(p), p);
        _byId = std::move(map);
    }
    return *_byId;
}

// The reference points into this object's own index, or at a static empty vector for an unknown
// category, so it must not outlive the VodOrdered. Positions are appended while walking the sorted
// entries, which keeps each category in the same order without another sort.
const std::vector<int> &VodOrdered::inCategory(const QString &categoryId) const
{
    if (!_byCategory) {
        QHash<QString, std::vector<int>> map;
        for (const int p : positions)
            map[list.categoryId(p)].push_back(p);
        _byCategory = std::move(map);
    }
    static const std::vector<int> none;
    const auto it = _byCategory->constFind(categoryId);
    return it == _byCategory->cend() ? none : *it;
}

VodAllowed vodAllowed(const QList<Category> &categories, const VodPrefs &prefs)
{
    VodAllowed a;
    // Hidden and adult ids are kept apart because unlocking lifts just the adult test: a hidden
    // category stays out even when unlocked.
    a.hidden = QSet<QString>(prefs.hidden.cbegin(), prefs.hidden.cend());
    a.unlocked = prefs.unlocked;
    QSet<QString> seen;
    for (const Category &c : categories) {
        if (seen.contains(c.id))
            continue;  // the first category of an id decides
        seen.insert(c.id);
        if (isAdultName(c.name))
            a.adult.insert(c.id);
    }
    return a;
}

// --- VodMatcher --------------------------------------------------------------------------------------

const std::vector<char> &VodMatcher::flags(const VodList &list, const FoldedQuery &query)
{
    const size_t n = size_t(list.size());
    // The result is a reference to this member and is overwritten by the next call. VodBrowse
    // therefore has one matcher for the search and one for the filter, each with its own typing
    // state.
    _flags.assign(n, 0);
    if (list.text()) {
        for (const qint32 p : _search.search(list.text(), query))
            if (size_t(p) < n)
                _flags[size_t(p)] = 1;
        return _flags;
    }
    // A list built without its columns: the match of each entry.
    const CatalogTextQuery q(query);
    for (size_t i = 0; i < n; ++i) {
        const int e = int(i);
        _flags[i] = q.matches(foldText(list.name(e)), foldCredits(list.cast(e), list.director(e))) ? 1 : 0;
    }
    return _flags;
}

// --- VodBrowse ---------------------------------------------------------------------------------------

namespace {

// Starts from the positions 0 to size - 1 and lets orderCatalog() arrange them by date and name,
// so no record is moved. The result holds the list as well, which keeps the positions meaningful
// for as long as it lives.
std::shared_ptr<VodOrdered> ordered(const VodList &list, CatalogOrder order)
{
    QList<int> positions;
    positions.reserve(list.size());
    for (int i = 0; i < list.size(); ++i)
        positions.append(i);
    const QList<int> sorted = orderCatalog(
        positions, order, [&list](int i) { return list.date(i); }, [&list](int i) { return list.name(i); });
    auto out = std::make_shared<VodOrdered>();
    out->list = list;
    out->positions.assign(sorted.cbegin(), sorted.cend());
    return out;
}

}  // namespace

VodOrderedPtr makeVodOrdered(const VodOrderedKey &key)
{
    std::shared_ptr<VodOrdered> out = ordered(key.list, key.order);
    // Both calls are made for their side effect of filling the indexes; the empty category id is
    // just a way in. Without them, the first reader would write to an object that may already be
    // shared.
    out->byId();
    out->inCategory(QString());
    return out;
}

VodOrderedPtr vodOrderedOf(const Catalog &catalog, bool movies, CatalogOrder order)
{
    // The hub is the catalog's child; the catalog is only read here.
    CatalogMemoHub *hub = CatalogMemoHub::of(const_cast<Catalog *>(&catalog));
    // The key takes the catalog's current list and columns, so once the catalog holds another list
    // object the key no longer equals the remembered one.
    const VodOrderedKey key{VodList(catalog, movies), order};
    if (movies)
        return hub->memo<VodMovieMemo>().get(hub, key, makeVodOrdered);
    return hub->memo<VodSeriesMemo>().get(hub, key, makeVodOrdered);
}

VodOrderedPtr VodBrowse::all(const Catalog *catalog, const VodList &list, const QString &kind, CatalogOrder order)
{
    const Key key{catalog, kind, order, list.identity()};
    // The key holds the list as a bare address. That works because _ordered keeps the same list
    // alive, so a new list cannot be given that address while the key is compared.
    if (_key && *_key == key && _ordered)
        return _ordered;
    _key = key;
    ++_builds;
    _ordered = ordered(list, order);
    return _ordered;
}

std::vector<int> VodBrowse::items(const VodOrdered &ordered, const QList<Category> &categories, const VodPrefs &prefs,
                                  const QString &key, const QString &searchQuery, const PersonCredits &credits)
{
    const VodList &list = ordered.list;
    std::vector<int> out;
    if (key == vodkeys::recent) {
        const VodAllowed allowed = vodAllowed(categories, prefs);
        const QHash<QString, int> &byId = ordered.byId();
        const VodKind &kind = vodKind(list.movies() ? QStringLiteral("movie") : QStringLiteral("series"));
        QSet<int> taken;
        // The result follows the history, newest first, and not the chosen order. Episodes are
        // looked up by series, so a history of series A, B, A gives A, B: the position is taken
        // once, at its most recent entry. Titles no longer in the catalog are passed over.
        for (const WatchEntry &e : prefs.history) {
            if (e.kind != kind.historyKind)
                continue;
            const auto it = byId.constFind(list.movies() ? e.id : e.seriesId);
            if (it == byId.cend() || taken.contains(*it) || !allowed(list.categoryId(*it)))
                continue;
            taken.insert(*it);
            out.push_back(*it);
        }
        return out;
    }
    if (key == vodkeys::fav) {
        const VodAllowed allowed = vodAllowed(categories, prefs);
        const QSet<QString> favs(prefs.favourites.cbegin(), prefs.favourites.cend());
        if (favs.isEmpty())
            return out;
        // Walking the sorted positions gives favourites in the chosen order, whatever order they
        // were marked in.
        for (const int p : ordered.positions)
            if (favs.contains(list.id(p)) && allowed(list.categoryId(p)))
                out.push_back(p);
        return out;
    }
    if (key == vodkeys::search) {
        const FoldedQuery folded(searchQuery);
        // A query that folds to nothing finds nothing, whereas an empty filter in filtered() keeps
        // everything.
        if (folded.isEmpty())
            return out;
        const VodAllowed allowed = vodAllowed(categories, prefs);
        const std::vector<char> &text = _search.flags(list, folded);
        const bool people = !credits.isEmpty();
        // An entry is kept when its own text matches or when the person credits name it, but both
        // ways must pass the hidden and adult test.
        for (const int p : ordered.positions)
            if ((text[size_t(p)] || (people && list.creditsMatch(credits, p))) && allowed(list.categoryId(p)))
                out.push_back(p);
        return out;
    }
    // This copies the positions out of the index, so the caller may change or move them. A key
    // that no entry carries gives an empty vector.
    return ordered.inCategory(key);
}

QString VodBrowse::initial(const VodOrdered &ordered, const QList<Category> &categories, const VodPrefs &prefs)
{
    if (!items(ordered, categories, prefs, vodkeys::recent, {}, PersonCredits()).empty())
        return vodkeys::recent;
    // Adult names are skipped here even when unlocked, so the page does not open on such a
    // category by itself.
    for (const Category &c : vodVisibleCategories(categories, prefs.hidden))
        if (!isAdultName(c.name))
            return c.id;
    return vodkeys::recent;
}

std::vector<int> VodBrowse::shown(const VodOrdered &ordered, const QList<Category> &categories, const VodPrefs &prefs,
                                  const QString &key, const QString &searchQuery, const PersonCredits &credits,
                                  const QString &filter)
{
    // The fixed keys begin with # and skip this test because items() already checks each of their
    // entries against its category. For a category key the whole selection is refused at once,
    // before any entries are collected.
    if (!key.startsWith(QLatin1Char('#')) && !prefs.unlocked && isAdultCategory(categories, key))
        return {};
    return filtered(ordered.list, items(ordered, categories, prefs, key, searchQuery, credits), filter);
}

std::vector<int> VodBrowse::filtered(const VodList &list, const std::vector<int> &entries, const QString &filter)
{
    const FoldedQuery folded(filter);
    if (folded.isEmpty() || entries.empty())
        return entries;
    // Flags are indexed by list position, not by place in entries: with entries {9, 4} and only
    // flags[4] set, the result is {4}. The order of the entries is kept.
    const std::vector<char> &flags = _filter.flags(list, folded);
    std::vector<int> out;
    for (const int p : entries)
        if (flags[size_t(p)])
            out.push_back(p);
    return out;
}

QList<Category> vodVisibleCategories(const QList<Category> &categories, const QStringList &hidden)
{
    const QSet<QString> h(hidden.cbegin(), hidden.cend());
    QList<Category> out;
    for (const Category &c : categories)
        if (!h.contains(c.id))
            out.append(c);
    return out;
}

// --- Texts -------------------------------------------------------------------------------------------

VodBody vodBody(qsizetype shown, bool partLoading, bool partFailed, const QString &key, const QString &filter)
{
    // The order of the tests decides. Entries to show win over a running or failed load; then
    // loading comes before failure, and failure before the empty texts.
    if (shown > 0)
        return VodBody::grid;
    const bool noFilter = foldText(filter).isEmpty();
    // Recent and favourites do not show loading; while the part loads without a failure, they read
    // as empty, or as no results under a filter.
    if (partLoading && key != vodkeys::recent && key != vodkeys::fav)
        return VodBody::loading;
    // With a filter typed, a failed part falls through to no results, so the text answers what was
    // typed.
    if (partFailed && noFilter)
        return VodBody::failure;
    if (key != vodkeys::search && noFilter)
        return VodBody::empty;
    return VodBody::noResults;
}

QString vodHeaderTitle(const QString &key, const QString &searchQuery, const QList<Category> &visible)
{
    if (key == vodkeys::recent)
        return Strings::tr(QStringLiteral("recent"));
    if (key == vodkeys::fav)
        return Strings::tr(QStringLiteral("favourites"));
    if (key == vodkeys::search)
        return Strings::tr(QStringLiteral("results_for"), {{QStringLiteral("q"), searchQuery}});
    // A hidden or unknown category is not in the visible list and gets an empty title.
    for (const Category &c : visible)
        if (c.id == key)
            return c.name;
    return {};
}

QString vodCountText(const VodKind &kind, qsizetype n)
{
    // One title has a text of its own, shared by both kinds; 0 takes the kind's counted text like
    // any larger number.
    if (n == 1)
        return Strings::tr(QStringLiteral("title_count_1"));
    return Strings::tr(kind.countKey, {{QStringLiteral("n"), qlonglong(n)}});
}

QString vodFilterHint(const QString &key, const QString &headerTitle)
{
    if (key == vodkeys::search)
        return Strings::tr(QStringLiteral("search_in_results"));
    return Strings::tr(QStringLiteral("search_in"), {{QStringLiteral("c"), headerTitle}});
}

QString vodBodyText(VodBody body, const QString &searchQuery, const QString &filter)
{
    switch (body) {
    case VodBody::empty: return Strings::tr(QStringLiteral("empty_category"));
    case VodBody::noResults:
        // The filter is quoted when there is one, since it was applied last; a filter that folds
        // to nothing leaves the search query to be quoted.
        return Strings::tr(QStringLiteral("no_results"),
                           {{QStringLiteral("q"), foldText(filter).isEmpty() ? searchQuery : filter}});
    default: return {};
    }
}

QString vodFailureText(bool retryFailed, bool busy)
{
    return Strings::tr(retryFailed && !busy ? QStringLiteral("fl_retry_failed") : QStringLiteral("fl_list_error_text"));
}

// Column n needs a width of 256n - 32: 735 still gives 2, 736 gives 3 and 992 gives 4. From 2016
// on it stays at 8.
int vodColumns(qreal width) { return std::clamp(int(std::floor((width + 32) / 256)), 2, 8); }

int vodGridStep(int index, int count, int columns, int key)
{
    // Also keeps the divisions below from running with 0 columns, and a stale index from being
    // moved.
    if (count <= 0 || index < 0 || index >= count || columns < 1)
        return vodPassOn;
    const int col = index % columns;
    const int row = index / columns;
    // The - 1 matters when the last row is full: 8 cards in 4 columns end in row 1, where 8 / 4
    // would say 2.
    const int lastRow = (count - 1) / columns;
    switch (key) {
    case Qt::Key_Left: return col == 0 ? vodToColumn : index - 1;
    case Qt::Key_Right: return col == columns - 1 || index + 1 >= count ? vodStay : index + 1;
    case Qt::Key_Up: return row == 0 ? vodPassOn : index - columns;
    case Qt::Key_Down:
        // Into a shorter last row: its last card.
        return row == lastRow ? vodStay : std::min(index + columns, count - 1);
    default: return vodPassOn;
    }
}

// The title part comes first and the year second; VodGridModel::data() takes one half for
// TitleRole and the other for MetaRole.
std::pair<QString, QString> vodTitleAndYear(const QString &name) { return splitYear(name); }
