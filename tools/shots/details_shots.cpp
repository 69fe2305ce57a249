// Renders the details pages' review shots into a folder, in English and Portuguese: a movie with a resume
// entry, other versions, cast and similar titles in the tall layout (1920x1080) and the short one (a
// 960x480 window: a canvas 960 units high), the same page scrolled to its similar titles, and while its
// details load; a series opened at its resume season with the episode row scrolled to it, tall and short,
// the episodes focused, while it loads, and after its fetch failed. The catalog, pictures and details are
// the demo services' (started here, on loopback); the loading and failed pages ask a local server that
// hangs or fails.
#include "app/prefs/app_prefs.h"
#include "demo_catalog.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "core/related/related.h"
#include "support/await_task.h"
#include "support/test_server.h"
#include "ui/content/title_ref.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/screens/details/details_series.h"
#include "ui/session/session_face.h"
#include "../../tests/ui/screens/live/live_demo.h"
#include "ui/strings/tav_strings.h"
#include "shot_window.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// The first title of the list that has other versions: the page then shows every line.
template <class T, class Fields>
const T *withVersions(const SharedList<T> &items, const Fields &fields)
{
    for (qsizetype i = 0; i < items->size() && i < 4000; ++i)
        if (!otherVersions(
                 items->at(i), items, fields, [](const QString &) { return true; }, 1)
                 .isEmpty())
            return &items->at(i);
    return items->isEmpty() ? nullptr : &items->first();
}

struct Shot : ShotWindow
{
    explicit Shot(QSize size) : ShotWindow(size, "details_shots", true) {}
    QQuickItem *movie(const VodItem &m)
    {
        Nav::instance()->openTitle(page(), TitleRef::of(m));
        settle(400);
        return page();
    }
    QQuickItem *series(const SeriesItem &s)
    {
        Nav::instance()->openTitle(page(), TitleRef::of(s));
        settle(400);
        return page();
    }
    void pictures() { settle(2500); }
};

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir work;
    LiveDemo demo;
    QString error;
    if (!work.isValid() || !demo.start(QStringLiteral(TAVLO_DEMO_EXE), work.path(), &error)) {
        std::fprintf(stderr, "details_shots: %s\n", qPrintable(error));
        return 1;
    }
    // A server that never answers (the pages while they load) and one that fails.
    TestServer stalled, failing;
    stalled.route("/player_api.php", TestReply::hanging());
    failing.route("/player_api.php", TestReply::statusOnly(500));

    TvKeys::install(false);
    TvFocus::instance()->setRevealDuration(0);
    Nav *nav = Nav::instance();
    nav->pageInMs = nav->pageOutMs = 0;
    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    prefs.scope = QStringLiteral("shots");
    AppSession session(QString(), log, PlatformInfo(), prefs);
    const XtreamClient demoClient(XtreamLogin{demo.xtream(), QStringLiteral("demo"), QStringLiteral("demo")});
    session.list().setClient(demoClient);
    session.list().setCatalog(loadDemoCatalog(demoClient, &error));
    if (!session.list().catalog()) {
        std::fprintf(stderr, "details_shots: %s\n", qPrintable(error));
        return 1;
    }
    const VodItem *movie = withVersions(session.list().catalog()->vod(), movieFields);
    const SeriesItem *series = withVersions(session.list().catalog()->series(), seriesFields);
    if (!movie || !series) {
        std::fprintf(stderr, "details_shots: the demo has no movies or series\n");
        return 1;
    }
    if (!demoArtReady(movie->icon))
        std::fprintf(stderr, "details_shots: the demo's artwork was not ready\n");
    WatchEntry watched;
    watched.kind = QStringLiteral("movie");
    watched.id = movie->id;
    watched.title = movie->name;
    watched.posMs = 2100000;
    watched.durMs = 6600000;
    prefs.saveHistory(watched);
    SessionFace::setSession(&session);
    TvKeys::instance()->setModoControle(true);

    // The series' resume entry: the fifth episode of its last season (or the last one there is).
    {
        Shot probe(QSize(1920, 1080));
        auto *ctl = probe.series(*series)->property("controller").value<SeriesDetailsController *>();
        for (int i = 0; i < 100 && ctl && !ctl->info(); ++i)
            settle(100);
        if (ctl && ctl->info() && !ctl->info()->seasons.isEmpty()) {
            const Season &s = ctl->info()->seasons.last();
            const Episode &e = s.episodes.at(std::min<qsizetype>(4, s.episodes.size() - 1));
            WatchEntry ep;
            ep.kind = QStringLiteral("episode");
            ep.id = e.id;
            ep.seriesId = series->id;
            ep.title = series->name;
            ep.posMs = 1200000;
            ep.durMs = 2700000;
            prefs.saveHistory(ep);
        }
    }

    for (const char *code : {"en", "pt"}) {
        const QString lang = QString::fromLatin1(code);
        Strings::setLang(lang);
        prefs.setLang(lang);
        session.list().setClient(demoClient);
        {
            Shot shot(QSize(1920, 1080));
            shot.movie(*movie);
            shot.pictures();
            shot.save(dir + QStringLiteral("/movie-%1.png").arg(lang));
            for (int k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down})
                shot.key(k);
            shot.pictures();
            shot.save(dir + QStringLiteral("/movie-similar-%1.png").arg(lang));
        }
        {
            Shot shot(QSize(960, 480));
            shot.movie(*movie);
            shot.pictures();
            shot.save(dir + QStringLiteral("/movie-short-%1.png").arg(lang));
        }
        {
            Shot shot(QSize(1920, 1080));
            shot.series(*series);
            shot.pictures();
            shot.save(dir + QStringLiteral("/series-%1.png").arg(lang));
            for (int k : {Qt::Key_Down, Qt::Key_Down})
                shot.key(k);
            shot.pictures();
            shot.save(dir + QStringLiteral("/series-episodes-%1.png").arg(lang));
        }
        {
            Shot shot(QSize(960, 480));
            shot.series(*series);
            shot.pictures();
            shot.save(dir + QStringLiteral("/series-short-%1.png").arg(lang));
        }
        session.list().setClient(
            XtreamClient(XtreamLogin{stalled.baseUrl(), QStringLiteral("demo"), QStringLiteral("demo")}));
        {
            Shot shot(QSize(1920, 1080));
            shot.movie(*movie);
            shot.pictures();
            shot.save(dir + QStringLiteral("/movie-loading-%1.png").arg(lang));
        }
        {
            Shot shot(QSize(1920, 1080));
            shot.series(*series);
            shot.pictures();
            shot.save(dir + QStringLiteral("/series-loading-%1.png").arg(lang));
        }
        session.list().setClient(
            XtreamClient(XtreamLogin{failing.baseUrl(), QStringLiteral("demo"), QStringLiteral("demo")}));
        {
            Shot shot(QSize(1920, 1080));
            shot.series(*series);
            shot.pictures();
            shot.save(dir + QStringLiteral("/series-failed-%1.png").arg(lang));
        }
    }
    SessionFace::setSession(nullptr);
    return 0;
}
