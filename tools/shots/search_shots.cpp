// Renders the search screen's review shots into a folder: 1920x1080 and compact (a 560x1000 window) in
// English and Portuguese: the hint, the three rows of results for a query with a card focused, and a
// query that finds nothing. The catalog and pictures are the demo services' (started here, on loopback).
#include "demo_catalog.h"
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/screens/search/search_controller.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"
#include "../../tests/ui/screens/live/live_demo.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Each Shot builds its own engine, window and navigator, so the blocks in main that scope one per
// picture start from a fresh page and carry no focus or query over.
struct Shot : ShotWindow
{
    explicit Shot(QSize size) : ShotWindow(size, "search_shots", true) {}
    SearchController *open(const QString &query)
    {
        // The host's first route serves as the opening item; settle() then runs the event loop so
        // that page(), which reads the top route, finds the search page.
        Nav::instance()->openSearch(nav()->routeAt(0)->content(), query);
        settle(400);
        return page()->property("controller").value<SearchController *>();
    }
    // A fixed wait, not a signal that loading ended: a picture slower than this is missing from
    // the shot.
    void pictures() { settle(2500); }
};

// A piece of a title that channels, movies and series share, so that the three rows show.
QString sharedWord(AppSession &session)
{
    SearchSource src;
    src.catalog = session.list().catalog();
    src.liveBuild = session.liveBuild();
    SearchBuilder b;
    QString best;
    // Tries the first three letters of each movie word on the real search builder, "Prata" as
    // "pra", and stops at the first that fills all three rows.
    for (const VodItem &m : *session.list().catalog()->vod())
        for (const QString &w : m.name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (w.size() < 3)
                continue;
            const QString q = w.left(3).toLower();
            const SearchResults r = b.build(src, FoldedQuery(q), {});
            if (!r.live.isEmpty() && !r.movies.empty() && !r.series.empty())
                return q;
            // Keeps only the first prefix that found movies, the fallback when none fills every
            // row. With no movie match the result stays empty, and main then opens the same page
            // as the hint shot.
            if (best.isEmpty() && !r.movies.empty())
                best = q;
        }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    DemoShots shots;
    if (!shots.start("search_shots"))
        return 1;
    AppSession &session = *shots.session;
    AppPrefs &prefs = shots.prefs;
    if (!demoArtReady(session.list().catalog()->vod()->value(1).icon))
        std::fprintf(stderr, "search_shots: the demo's artwork was not ready\n");
    SessionFace::setSession(&session);
    TvKeys::instance()->setModoControle(true);
    // Worked out once, before the language loop, so both languages show the same query; a second
    // argument replaces it.
    const QString query = argc > 2 ? QString::fromLocal8Bit(argv[2]) : sharedWord(session);

    for (const char *lang : {"en", "pt"}) {
        const QString l = QString::fromLatin1(lang);
        // Set before any Shot exists, so the pages are built in this language.
        Strings::setLang(l);
        prefs.setLang(l);
        {
            Shot shot(QSize(1920, 1080));
            shot.open(QString());
            settle(300);
            shot.save(dir + QStringLiteral("/search-hint-%1.png").arg(l));
        }
        {
            Shot shot(QSize(1920, 1080));
            SearchController *c = shot.open(query);
            // Prints -1 when the page gave no controller; the run goes on.
            std::printf("query \"%s\": %d rows\n", qPrintable(query), c ? c->rowsModel()->count() : -1);
            shot.key(Qt::Key_Down);
            shot.key(Qt::Key_Right);
            shot.pictures();
            shot.save(dir + QStringLiteral("/search-%1.png").arg(l));
            shot.key(Qt::Key_Down);
            shot.pictures();
            shot.save(dir + QStringLiteral("/search-movies-%1.png").arg(l));
        }
        {
            Shot shot(QSize(1920, 1080));
            // Must match no title in the catalog, or the picture shows results instead.
            shot.open(QStringLiteral("zzqx"));
            settle(300);
            shot.save(dir + QStringLiteral("/search-none-%1.png").arg(l));
        }
        {
            Shot shot(QSize(560, 1000));
            shot.open(query);
            shot.key(Qt::Key_Down);
            shot.pictures();
            shot.save(dir + QStringLiteral("/search-compact-%1.png").arg(l));
        }
    }
    // Cleared while shots still holds the session.
    SessionFace::setSession(nullptr);
    return 0;
}
