#include "ui/screens/search/search_rows.h"

#include "core/catalog/records.h"
#include "core/catalog/titles.h"
#include "ui/content/content_rules.h"
#include "ui/strings/tav_strings.h"

#include <QHash>

bool searchable(const FoldedQuery &query) { return query.size() >= 2; }

void SearchBuilder::_index(const LiveBuildPtr &build)
{
    if (build == _build)
        return;
    _build = build;
    _live.clear();
    _identities = 0;
    if (!build)
        return;
    ++_liveBuilds;
    QHash<QString, int> ids;
    for (const QList<LiveGroupPtr> &groups : build->byCategory.values())
        for (const LiveGroupPtr &g : groups) {
            if (!g || !g->first)
                continue;
            const QString identity = g->qualityKey ? *g->qualityKey : g->key;
            auto it = ids.constFind(identity);
            if (it == ids.cend())
                it = ids.insert(identity, _identities++);
            _live.push_back({g, foldText(g->title), g->first->categoryId, *it});
        }
}

std::vector<int> SearchBuilder::_titles(const VodList &list, const QList<Category> &categories, const QStringList &hidden,
                                        bool unlocked, VodMatcher &matcher, const FoldedQuery &query,
                                        const PersonCredits &credits)
{
    std::vector<int> out;
    if (list.size() == 0)
        return out;
    VodPrefs prefs;
    prefs.hidden = hidden;
    prefs.unlocked = unlocked;
    const VodAllowed allowed = vodAllowed(categories, prefs);
    const std::vector<char> &text = matcher.flags(list, query);
    const bool people = !credits.isEmpty();
    for (int i = 0; i < list.size() && out.size() < size_t(searchTitleCap); ++i) {
        if (!text[size_t(i)] && !(people && list.creditsMatch(credits, i)))
            continue;
        if (allowed(list.categoryId(i)))
            out.push_back(i);
    }
    return out;
}

SearchResults SearchBuilder::build(const SearchSource &source, const FoldedQuery &query, const PersonCredits &credits)
{
    SearchResults r;
    if (!source.catalog || !searchable(query))
        return r;
    const Catalog &cat = *source.catalog;
    const QString &f = query.text();

    _index(source.liveBuild);
    if (!_live.empty()) {
        VodPrefs prefs;
        prefs.hidden = source.hiddenLive;
        prefs.unlocked = source.unlocked;
        const VodAllowed allowed = vodAllowed(cat.liveCats() ? *cat.liveCats() : QList<Category>(), prefs);
        std::vector<char> seen(size_t(_identities), 0);
        for (const LiveEntry &e : _live) {
            if (!allowed(e.categoryId) || seen[size_t(e.identity)])
                continue;
            seen[size_t(e.identity)] = 1;
            if (e.folded.contains(f)) {
                r.live.append(e.group);
                if (r.live.size() >= searchLiveCap)
                    break;
            }
        }
    }

    r.movieList = VodList(cat, true);
    r.seriesList = VodList(cat, false);
    r.movies = _titles(r.movieList, cat.vodCats() ? *cat.vodCats() : QList<Category>(), source.hiddenMovies, source.unlocked,
                       _movies, query, credits);
    r.series = _titles(r.seriesList, cat.seriesCats() ? *cat.seriesCats() : QList<Category>(), source.hiddenSeries,
                       source.unlocked, _series, query, credits);
    return r;
}

namespace {

SearchCard posterOf(const VodList &list, int i)
{
    const auto [title, year] = splitYear(list.name(i));
    return {list.id(i), list.image(i), title, {}, {year}, list.rating(i)};
}

}  // namespace

QList<SearchRow> searchRows(const SearchResults &results)
{
    QList<SearchRow> rows;
    if (!results.live.isEmpty()) {
        SearchRow row{QStringLiteral("live"), Strings::tr(QStringLiteral("live")), true, 323, {}};
        for (const LiveGroupPtr &g : results.live)
            row.cards.append({g->key, g->icon, g->title, g->first ? g->first->number : QString(), {}, {}});
        rows.append(row);
    }
    if (!results.movies.empty()) {
        SearchRow row{QStringLiteral("movies"), Strings::tr(QStringLiteral("movies")), false, 398, {}};
        for (const int i : results.movies)
            row.cards.append(posterOf(results.movieList, i));
        rows.append(row);
    }
    if (!results.series.empty()) {
        SearchRow row{QStringLiteral("series"), Strings::tr(QStringLiteral("series")), false, 398, {}};
        for (const int i : results.series)
            row.cards.append(posterOf(results.seriesList, i));
        rows.append(row);
    }
    return rows;
}
