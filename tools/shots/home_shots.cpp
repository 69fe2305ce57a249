// Renders the home screen's review shots into a folder: 1920x1080 and compact (a 560x1000 window, a
// canvas of 1120 x 2000 units) in English and Portuguese, a featured movie focused with its details, and
// an operator message. The catalog, pictures and movie details are the demo services' (started here, on
// loopback); three titles are marked as watched, ten movies and six series are featured.
#include "app/prefs/app_prefs.h"
#include "demo_catalog.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/await_task.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/screens/home/home_controller.h"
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

struct Shot : ShotWindow
{
    explicit Shot(QSize size) : ShotWindow(size, "home_shots", true) {}
    HomeController *open()
    {
        Nav *nav = Nav::instance();
        QQmlComponent *home = nav->typeComponent(this->nav()->routeAt(0)->content(), QStringLiteral("HomeScreen"));
        this->nav()->replace(nav->firstRoute(home));
        settle(300);
        return page()->property("controller").value<HomeController *>();
    }
    // Until the pictures on screen came in.
    void pictures() { settle(2500); }
};

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    DemoShots shots;
    if (!shots.start("home_shots"))
        return 1;
    AppSession &session = *shots.session;
    AppPrefs &prefs = shots.prefs;
    const auto vod = session.list().catalog()->vod();
    const auto series = session.list().catalog()->series();
    const auto live = session.list().catalog()->live();
    if (!demoArtReady(vod->value(1).icon.isEmpty() ? vod->value(2).icon : vod->value(1).icon))
        std::fprintf(stderr, "home_shots: the demo's artwork was not ready\n");

    // Watched: an episode, then two movies (the last one first).
    WatchEntry episode;
    episode.kind = QStringLiteral("episode");
    episode.id = QStringLiteral("90001");
    episode.seriesId = series->value(2).id;
    episode.title = series->value(2).name;
    episode.subtitle = QStringLiteral("T1:E3");
    episode.posMs = 900000;
    episode.durMs = 2700000;
    prefs.saveHistory(episode);
    for (int i : {5, 1}) {
        WatchEntry m;
        m.kind = QStringLiteral("movie");
        m.id = vod->value(i).id;
        m.title = vod->value(i).name;
        m.posMs = 1500000 + i * 600000;
        m.durMs = 6600000;
        prefs.saveHistory(m);
    }
    // Featured: titles spread over the catalog; the panel's live channels: a few by name.
    TmdbFeatured featured;
    for (int i = 0; i < 10; ++i) {
        const VodItem &m = vod->at((i * 37 + 11) % vod->size());
        featured.movies.append(TmdbPick{800000 + i, m.name, {}, m.year});
    }
    for (int i = 0; i < 6; ++i) {
        const SeriesItem &s = series->at((i * 13 + 3) % series->size());
        featured.series.append(TmdbPick{810000 + i, s.name, {}, s.year});
    }
    prefs.setHomeFeatured(JsonValue(featured.toJson()), QStringLiteral("pt"), QDateTime::currentDateTime());
    QStringList names;
    for (int i : {0, 4, 8, 12, 16, 20})
        names.append(live->value(i).name);
    prefs.setHomeLiveChannels(names);
    SessionFace::setSession(&session);
    TvKeys::instance()->setModoControle(true);

    for (const char *lang : {"en", "pt"}) {
        Strings::setLang(QString::fromLatin1(lang));
        prefs.setLang(QString::fromLatin1(lang));
        {
            Shot shot(QSize(1920, 1080));
            shot.open();
            shot.pictures();
            shot.save(dir + QStringLiteral("/home-%1.png").arg(QLatin1String(lang)));
            // A featured movie: its poster, then the details' backdrop and plot.
            for (int k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right})
                shot.key(k);
            shot.pictures();
            shot.save(dir + QStringLiteral("/home-featured-%1.png").arg(QLatin1String(lang)));
            // Down the rows: the recently added series at the top of the rows area.
            for (int k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down})
                shot.key(k);
            shot.pictures();
            shot.save(dir + QStringLiteral("/home-rows-%1.png").arg(QLatin1String(lang)));
        }
        {
            Shot shot(QSize(560, 1000));  // a canvas of 1120 x 2000 units: the compact layout
            shot.open();
            shot.pictures();
            shot.save(dir + QStringLiteral("/home-compact-%1.png").arg(QLatin1String(lang)));
        }
    }
    {
        Strings::setLang(QStringLiteral("en"));
        prefs.setLang(QStringLiteral("en"));
        PanelMessage m;
        m.id = QStringLiteral("shot");
        m.title = QStringLiteral("Manutenção programada");
        m.titleEn = QStringLiteral("Scheduled maintenance");
        m.bodyEn = QStringLiteral("The service will be unavailable tonight from 2:00 to 3:00 AM while the servers are "
                                  "upgraded. Recordings and your lists are not affected.");
        m.warning = true;
        session.accountForSetUp().setMessages({m});
        Shot shot(QSize(1920, 1080));
        shot.open();
        shot.pictures();
        shot.save(dir + QStringLiteral("/home-message-en.png"));
    }
    SessionFace::setSession(nullptr);
    return 0;
}
