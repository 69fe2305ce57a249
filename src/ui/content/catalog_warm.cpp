/*
 * Asks for each derived value and discards what comes back, since the calls matter only for the
 * jobs they start.
 */
#include "ui/content/catalog_warm.h"

#include "app/session/app_session.h"
#include "ui/content/catalog_memo.h"
#include "ui/screens/home/home_rows.h"
#include "ui/screens/vod/vod_rows.h"

void warmCatalog(AppSession *session)
{
    if (!session || !session->list().catalog())
        return;
    const std::shared_ptr<Catalog> &cat = session->list().catalog();
    CatalogMemoHub *hub = CatalogMemoHub::of(cat.get());
    // Repeating this is cheap: while the key compares equal, get returns the finished value, or
    // null for a pending job, and starts nothing.
    hub->memo<CatalogMemo<HomeListsKey, HomeLists>>().get(hub, homeListsKey(cat, session->featured()),
                                                          [](const HomeListsKey &k) { return makeHomeLists(k); });
    // A null build skips the live row; a later call that finds one starts it.
    if (const LiveBuildPtr build = session->liveBuildIfMade())
        hub->memo<CatalogMemo<HomeLiveKey, HomeLive>>().get(
            hub, homeLiveKey(*cat, build, session->homeLiveChannels(), session->qualityTags()), makeHomeLive);
    for (const bool movies : {true, false}) {
        const QString kind = movies ? QStringLiteral("movie") : QStringLiteral("series");
        vodOrderedOf(*cat, movies, session->prefs.catalogOrder(kind));
    }
}
