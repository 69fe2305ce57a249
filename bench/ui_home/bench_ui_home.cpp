// The home screen on the big account (150,000 movies, 30,000 series, 50,000 channels, 20 titles watched,
// 20 featured picks), with pictures of the demo's artwork shapes (400 x 600 posters, 960 x 540 backdrops,
// 256 x 256 logos) served from loopback on a thread of their own:
// - the rows builder: the first build (the catalog-wide lists) beside a bare walk over the same titles,
//   and a redraw with an unchanged key (no list rebuilt);
// - the time from the catalog's arrival (set and notified) to the first frame that shows a card;
// - frame work while Right repeats at 30 per second along a row and while Down walks the rows (median,
//   95th percentile, worst; target no frame over 16 ms once steady), beside the same page redrawn 30 times
//   a second with no key.
// Run it under xvfb-run.
#include "big_account.h"
#include "bench_util.h"
#include "ui/nav/nav_route.h"
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/catalog/titles.h"
#include "core/log/app_log.h"
#include "support/test_server.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/screens/home/home_controller.h"
#include "ui/screens/home/home_rows.h"
#include "ui/content/content_rules.h"
#include "ui/session/session_face.h"
#include "ui/ui_module.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

using bench::settle;

namespace {

bool hasCard(QQuickItem *item)
{
    if (item->objectName().startsWith(QLatin1String("card-")) && item->isVisible())
        return true;
    for (QQuickItem *child : item->childItems())
        if (hasCard(child))
            return true;
    return false;
}

struct Art
{
    // Each address is its own image to the cache.
    QList<QByteArray> posters = bench::pictures({400, 600}, 16, true);
    QList<QByteArray> backdrops = bench::pictures({960, 540}, 8, true);
    QList<QByteArray> logos = bench::pictures({256, 256}, 8, true);
};

std::shared_ptr<Catalog> bigCatalog(const QString &art)
{
    bench::Lcg lcg;
    QList<Category> liveCats, vodCats, seriesCats;
    for (int c = 0; c < 40; ++c) {
        liveCats.append({QString::number(c + 1), QStringLiteral("Canais %1").arg(c + 1)});
        vodCats.append({QString::number(100 + c), QStringLiteral("Filmes %1").arg(c + 1)});
        seriesCats.append({QString::number(200 + c), QStringLiteral("Séries %1").arg(c + 1)});
    }
    vodCats.insert(3, {QStringLiteral("666"), QStringLiteral("Adultos")});
    QList<LiveStream> live;
    live.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        LiveStream s;
        s.id = QString::number(100000 + i);
        s.categoryId = QString::number(1 + lcg.below(40));
        s.name = QStringLiteral("Canal %1%2").arg(i).arg(i % 3 ? QString() : QStringLiteral(" HD"));
        s.number = QString::number(i + 1);
        s.icon = art + QStringLiteral("/logo/%1.png").arg(i);
        live.append(s);
    }
    QList<VodItem> vod;
    vod.reserve(150000);
    for (int i = 0; i < 150000; ++i) {
        VodItem m;
        m.id = QString::number(i + 1);
        m.year = 1970 + lcg.below(55);
        m.name = QStringLiteral("Filme número %1 (%2)").arg(i + 1).arg(m.year);
        m.categoryId = i % 50 == 0 ? QStringLiteral("666") : QString::number(100 + lcg.below(40));
        m.icon = art + QStringLiteral("/poster/m%1.png").arg(i + 1);
        m.rating = QString::number(lcg.below(100) / 10.0);
        m.added = 1600000000 + lcg.below(100000000);
        m.tmdbId = QString::number(1000 + i);
        m.titleKey = titleKey(m.name);
        vod.append(m);
    }
    QList<SeriesItem> series;
    series.reserve(30000);
    for (int i = 0; i < 30000; ++i) {
        SeriesItem s;
        s.id = QString::number(i + 1);
        s.year = 1990 + lcg.below(35);
        s.name = QStringLiteral("Série número %1 (%2)").arg(i + 1).arg(s.year);
        s.categoryId = QString::number(200 + lcg.below(40));
        s.cover = art + QStringLiteral("/poster/s%1.png").arg(i + 1);
        s.backdrop = art + QStringLiteral("/backdrop/s%1.png").arg(i + 1);
        s.plot = QStringLiteral("Uma série longa o bastante para duas linhas de enredo na tela inicial, como as reais.");
        s.lastModified = 1600000000 + lcg.below(100000000);
        s.titleKey = titleKey(s.name);
        series.append(s);
    }
    return bench::catalogOf(live, liveCats, vodCats, seriesCats, vod, series);
}

using bench::Stats;

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TvFocus::instance()->setRevealDuration(160);
    TvKeys::install(false);

    // The pictures come from a server on a thread of its own, as from a real one.
    const Art art;
    QThread serverThread;
    serverThread.start();
    QObject inThread;
    inThread.moveToThread(&serverThread);
    TestServer *server = nullptr;
    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            server = new TestServer;
            server->routePrefix("/art/", [&art](const TestRequest &r) {
                const QByteArray path = r.path;
                const int n = int(qHash(path) & 0xff);
                const QList<QByteArray> &set = path.startsWith("/art/poster")     ? art.posters
                                               : path.startsWith("/art/backdrop") ? art.backdrops
                                                                                  : art.logos;
                return TestReply::bytes(set[n % set.size()], "image/png");
            });
        },
        Qt::BlockingQueuedConnection);

    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    prefs.scope = QStringLiteral("bench");
    for (int i = 0; i < 20; ++i) {
        WatchEntry e;
        e.kind = i % 4 ? QStringLiteral("movie") : QStringLiteral("episode");
        e.id = QString::number(i % 4 ? 140000 - i * 997 : 900000 + i);
        e.seriesId = i % 4 ? QString() : QString::number(1 + i * 1111);
        e.title = QStringLiteral("Assistido %1").arg(i);
        e.posMs = 600000;
        e.durMs = 5400000;
        prefs.saveHistory(e);
    }
    TmdbFeatured featured;
    for (int i = 0; i < 20; ++i) {
        TmdbPick p;
        p.id = 1000 + i * 7001;
        p.title = QStringLiteral("Filme número %1").arg(i * 7001 + 1);
        featured.movies.append(p);
    }
    prefs.setHomeFeatured(JsonValue(featured.toJson()), QStringLiteral("pt"), QDateTime::currentDateTime());
    prefs.setHomeLiveChannels({QStringLiteral("Canal 3 HD"), QStringLiteral("Canal 12"), QStringLiteral("Canal 99")});

    AppSession session(QString(), log, PlatformInfo(), prefs);
    const QString artBase = server->baseUrl() + QStringLiteral("/art");
    QElapsedTimer t;
    t.start();
    const std::shared_ptr<Catalog> catalog = bigCatalog(artBase);
    std::printf("catalog made in %.0f ms (not the screen's)\n", double(t.nsecsElapsed()) / 1e6);

    // --- The builder -------------------------------------------------------------------------------
    {
        session.list().setCatalog(catalog);
        t.restart();
        session.liveBuild();
        std::printf("live grouping of 50,000 channels: %.1f ms (the session's, built once per catalog)\n",
                    double(t.nsecsElapsed()) / 1e6);
        HomeSource src;
        src.catalog = catalog;
        src.history = prefs.history();
        src.liveBuild = session.liveBuild();
        src.featured = session.featured();
        src.qualityTags = session.qualityTags();
        src.homeLiveChannels = session.homeLiveChannels();
        // The panel's channel index, made once per live grouping by the shared helper (the live row's).
        t.restart();
        homeLiveFromPanel(src.homeLiveChannels, src.liveBuild, catalog->liveCats(), src.qualityTags);
        std::printf("home channel index over 50,000 channels: %.1f ms (once per live grouping)\n",
                    double(t.nsecsElapsed()) / 1e6);
        // Bare baseline: one pass reading every title's name, date and category.
        qint64 sink = 0;
        const double bare = bench::bestSeconds(3, [&] {
            for (const VodItem &m : *catalog->vod())
                sink += m.name.size() + m.added + m.categoryId.size();
            for (const SeriesItem &s : *catalog->series())
                sink += s.name.size() + s.lastModified + s.categoryId.size();
        });
        // What the catalog holds for the rows, made once per catalog off the GUI thread (as the screen
        // takes it from the catalog's memo): timed here on this thread, for what it costs the pool.
        const HomeListsKey listsKey = homeListsKey(catalog, src.featured);
        const HomeLiveKey liveKey = homeLiveKey(*catalog, src.liveBuild, src.homeLiveChannels, src.qualityTags);
        HomeListsPtr lists;
        HomeLivePtr live;
        const double listsMade = bench::bestSeconds(3, [&] { lists = makeHomeLists(listsKey); });
        const double liveMade = bench::bestSeconds(3, [&] { live = makeHomeLive(liveKey); });
        std::printf("off the GUI thread, once per catalog: the rows' lists and indexes %.1f ms, the live row %.1f ms\n",
                    listsMade * 1e3, liveMade * 1e3);
        src.prepared = true;
        src.lists = lists;
        src.live = live;
        double first = 1e30, cold = 0;
        for (int i = 0; i < 3; ++i) {
            HomeRows rows;
            t.restart();
            const QList<HomeRow> built = rows.build(src);
            const double s = double(t.nsecsElapsed()) / 1e9;
            if (i == 0)
                cold = s;
            first = std::min(first, s);
            sink += built.size();
        }
        std::printf("builder, the very first build of the run: %.1f ms\n", cold * 1e3);
        HomeRows rows;
        rows.build(src);
        const double redraw = bench::bestSeconds(50, [&] { sink += rows.build(src).size(); });
        std::printf("builder, first build (featured and recent over 180,000 titles): %.2f ms; bare walk over the "
                    "same titles: %.2f ms (%.1fx; target 20x)\n",
                    first * 1e3, bare * 1e3, first / bare);
        std::printf("builder, redraw with an unchanged key: %.3f ms (%d list builds in 51 draws)%s\n", redraw * 1e3,
                    rows.listBuilds(), sink == 42 ? " " : "");
        session.list().setCatalog(nullptr);
    }

    // --- The screen --------------------------------------------------------------------------------
    SessionFace::setSession(&session);
    QQmlEngine engine;
    tavlo::ui::prepareEngine(&engine);
    QQuickWindow window;
    window.resize(1920, 1080);
    window.show();
    settle(300);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tavlo\nHomeScreen { width: 1920; height: 1080 }\n",
                      QUrl(QStringLiteral("qrc:/bench_home.qml")));
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(component.create()));
    if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    page->setParentItem(window.contentItem());
    page->forceActiveFocus();
    settle(500);

    // The catalog arrives: set and notified, as the loader does.
    bool shown = false;
    qint64 firstFrameNs = 0;
    QElapsedTimer arrival;
    auto conn = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!shown && hasCard(page.get())) {
            shown = true;
            firstFrameNs = arrival.nsecsElapsed();
        }
    });
    qint64 lastTick = 0, worstTick = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &window, [&] {
        const qint64 now = arrival.nsecsElapsed();
        worstTick = std::max(worstTick, now - lastTick);
        lastTick = now;
    });
    // A catalog that is not the builder's above: nothing it made is reused.
    const std::shared_ptr<Catalog> arriving = bigCatalog(artBase);
    settle(300);
    arrival.start();
    tick.start();
    session.list().setCatalog(arriving);
    session.notify();
    const qint64 notifiedNs = arrival.nsecsElapsed();
    worstTick = std::max(worstTick, notifiedNs);
    QElapsedTimer wait;
    wait.start();
    while (!shown && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(conn);
    tick.stop();
    std::printf("catalog arrival to the first frame with rows: %.1f ms (%s; the rows built and set in %.1f ms)\n",
                double(firstFrameNs) / 1e6, shown ? "cards shown" : "NO CARDS", double(notifiedNs) / 1e6);
    // The GUI thread's longest stall from the arrival to the rows (a 1 ms timer's longest gap).
    std::printf("  longest GUI stall from the arrival to the rows: %.1f ms\n", double(worstTick) / 1e6);

    TvKeys::instance()->setModoControle(true);
    // The first card has the focus (the Home tab took it while there were none).
    QMetaObject::invokeMethod(page.get(), "focusRow", Q_ARG(QVariant, 0), Q_ARG(QVariant, 0));
    settle(1500);  // the first pictures come in

    QElapsedTimer clock;
    clock.start();
    qint64 syncAt = -1;
    Stats frames;
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window, [&] { syncAt = clock.nsecsElapsed(); }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (syncAt >= 0)
            frames.v.append(clock.nsecsElapsed() - syncAt);
    });

    // Baseline: the page redrawn 30 times a second with no key.
    QTimer redraw;
    redraw.setInterval(33);
    QObject::connect(&redraw, &QTimer::timeout, &window, [&] { window.update(); });
    redraw.start();
    settle(300);
    frames.v.clear();
    settle(2000);
    redraw.stop();
    frames.print("baseline, the page redrawn without keys: frame work");
    if (!frames.v.isEmpty()) {
        QList<qint64> sorted = frames.v;
        std::sort(sorted.begin(), sorted.end());
        const double bareFrame = double(sorted[sorted.size() / 2]);
        std::printf("catalog arrival to the first frame with rows: %.1f bare frames (target 10)\n",
                    double(firstFrameNs) / bareFrame);
    }

    auto repeatKey = [&](int key, int ms, const char *what) {
        int presses = 0;
        qint64 keyNs = 0, worst = 0;
        QTimer repeat;
        repeat.setInterval(33);
        QObject::connect(&repeat, &QTimer::timeout, &window, [&] {
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), presses > 0);
            QElapsedTimer k;
            k.start();
            QCoreApplication::sendEvent(&window, &e);
            const qint64 ns = k.nsecsElapsed();
            keyNs += ns;
            worst = std::max(worst, ns);
            ++presses;
        });
        repeat.start();
        settle(300);  // warm-up, not counted
        frames.v.clear();
        keyNs = worst = 0;
        presses = 1;
        settle(ms);
        repeat.stop();
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &up);
        char label[200];
        std::snprintf(label, sizeof label, "%s, %d presses at 30/s (key %.3f ms each, worst %.2f): frame work (target 16)",
                      what, presses, double(keyNs) / presses / 1e6, double(worst) / 1e6);
        frames.print(label);
        const QQuickItem *focus = window.activeFocusItem();
        std::printf("  focus on %s\n", focus ? qPrintable(focus->objectName()) : "nothing");
    };
    // Along the continue-watching row (20 cards) and back along the featured row, then down the rows.
    repeatKey(Qt::Key_Right, 600, "Right along continue watching");
    repeatKey(Qt::Key_Down, 200, "Down to featured movies");
    repeatKey(Qt::Key_Right, 600, "Right along featured movies");
    repeatKey(Qt::Key_Down, 300, "Down the rows");
    repeatKey(Qt::Key_Up, 300, "Up the rows");

    page.reset();
    SessionFace::setSession(nullptr);
    QMetaObject::invokeMethod(
        &inThread, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
