// NetImage: 200 posters of 600 × 900 JPEG from a loopback server, shown in a view at 300 pixels wide.
// Prints the first show and the cached show, the decode time per poster on the worker against a
// full-size decode, the longest GUI-thread stall while the posters arrive (target 4 ms or less), and the
// cache's memory after 2,000 different posters.
#include "bench_util.h"
#include "support/test_server.h"
#include "ui/canvas/tav_env.h"
#include "ui/kit/image_cache.h"
#include "ui/ui_module.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <numeric>

using tavlo::ui::ImageCache;

namespace {

// Builds one JPEG that depends only on n. The hue moves 37 degrees per poster, and as 37 and 360
// share no factor, the 200 posters all start from different hues; n = 10 runs from hue 10 to hue
// 150.
QByteArray poster(int n)
{
    QImage img(600, 900, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 600, 900);
    g.setColorAt(0, QColor::fromHsv((n * 37) % 360, 150, 220));
    g.setColorAt(1, QColor::fromHsv((n * 37 + 140) % 360, 200, 50));
    p.fillRect(img.rect(), g);
    bench::Lcg rng;
    // Shifts the seed by n so each poster gets its own scatter of rectangles, which gives the
    // encoder and decoder more detail than a smooth gradient would.
    rng.s += quint64(n);
    for (int i = 0; i < 400; ++i)
        p.fillRect(rng.below(600), rng.below(900), 4 + rng.below(40), 4 + rng.below(40),
                   QColor::fromRgb(rng.next() | 0xFF000000u));
    // Painting has to be finished before the image is saved.
    p.end();
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 85);
    return out;
}

// The longest gap between turns of the GUI event loop while it runs.
struct StallMeter
{
    // Ticks every millisecond on the GUI thread and keeps the longest time between two ticks. Work
    // that blocks the event loop delays the next tick and shows up as a gap; the interval itself
    // is part of each gap, so even an idle loop reads about 1 ms.
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    void start()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        // The slot captures this, so the meter must stay where it is while the timer runs. Each
        // call of start adds a connection, so use a meter for one measurement.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        clock.start();
        last = 0;
        worst = 0;
        timer.start();
    }
    double stop()
    {
        timer.stop();
        return double(worst) / 1e6;
    }
};

// Children without an address property, such as the Repeater itself, are skipped. A grid with no
// posters counts as ready, so call this only once the items exist.
bool allReady(QQuickItem *grid)
{
    for (QQuickItem *c : grid->childItems())
        if (c->property("address").isValid() && !c->property("ready").toBool())
            return false;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    constexpr int kPosters = 200;
    QList<QByteArray> bodies;
    for (int i = 0; i < kPosters; ++i)
        bodies << poster(i);

    TestServer server;
    server.routePrefix("/p/", [&](const TestRequest &r) {
        // Takes the number between "/p/" and the dot and wraps it: "/p/205.jpg" serves body 5.
        // More addresses than bodies can thus be asked for.
        return TestReply::bytes(bodies[r.path.mid(3).split('.').first().toInt() % kPosters], "image/jpeg");
    });

    // Decode cost on a worker thread: at the shown width, against the full picture.
    double scaledMs = 0, fullMs = 0;
    // Both figures are totals in milliseconds for all 200 posters and are divided by the count
    // when printed.
    QThreadPool::globalInstance()->start([&] {
        scaledMs = bench::bestSeconds(3,
                                      [&] {
                                          for (const auto &b : bodies)
                                              ImageCache::decode(b, 300);
                                      }) *
                   1e3;
        fullMs = bench::bestSeconds(3,
                                    [&] {
                                        for (const auto &b : bodies)
                                            QImage::fromData(b);
                                    }) *
                 1e3;
    });
    // The wait makes the two results readable here and keeps the decoding from competing with the
    // view's timings.
    QThreadPool::globalInstance()->waitForDone();

    TavEnv::instance()->setScale(1.0, 1.0);
    QQuickView view;
    tavlo::ui::prepareEngine(view.engine());
    view.resize(1920, 1080);
    view.setColor(Qt::black);
    QQmlComponent grid(view.engine());
    // Twenty columns of 94 with gaps of 2 take 1918 of the 1920 pixels; ten rows need 1428, so the
    // last ones lie below the window. The round is part of the address, so an equal round asks for
    // the same pictures.
    grid.setData("import QtQuick\nimport Tavlo\n"
                 "Grid { property string base; property int round: 0; columns: 20; spacing: 2\n"
                 "  Repeater { model: 200; NetImage { width: 94; height: 141; decodeWidth: 300;\n"
                 "    address: base + \"/p/\" + index + \".jpg?\" + round } } }",
                 QUrl());
    view.show();

    auto show = [&](int round, double *stallMs, double *createMs) {
        StallMeter meter;
        // Creation is split in two so that base and round are set before the Repeater makes its
        // items, which then start with their full address.
        auto *g = qobject_cast<QQuickItem *>(grid.beginCreate(view.engine()->rootContext()));
        g->setProperty("base", server.baseUrl());
        g->setProperty("round", round);
        QElapsedTimer t;
        t.start();
        grid.completeCreate();
        // This sets only the visual parent; the caller still has to delete the grid.
        g->setParentItem(view.contentItem());
        *createMs = double(t.nsecsElapsed()) / 1e6;
        // The first frame of the new items (glyphs, pipelines) is the view's cost, not the pictures'.
        QEventLoop frame;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &frame, &QEventLoop::quit);
        // Ends the wait if no frame is ever swapped.
        QTimer::singleShot(2000, &frame, &QEventLoop::quit);
        frame.exec();
        // The stalls while the posters arrive and show, after the items exist.
        meter.start();
        while (!allReady(g) && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Counts from the creation of the items, so it includes the wait for the first frame,
        // which the stall meter leaves out.
        const double ms = double(t.nsecsElapsed()) / 1e6;
        *stallMs = meter.stop();
        return std::pair<double, QQuickItem *>(ms, g);
    };

    // Baseline: the same meter over an idle second of this view (the machine's own scheduling noise).
    double idleStall = 0;
    {
        StallMeter meter;
        meter.start();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        idleStall = meter.stop();
    }

    double firstStall = 0, cachedStall = 0, firstCreate = 0, cachedCreate = 0;
    auto [firstMs, first] = show(0, &firstStall, &firstCreate);
    // The first grid is still alive here; both are deleted before the memory test.
    auto [cachedMs, again] = show(0, &cachedStall, &cachedCreate);  // same addresses: all from the cache
    delete first;
    delete again;

    // Memory after 2,000 different posters.
    ImageCache *cache = ImageCache::shared();
    int answered = 0;
    // The "?m" sets these addresses apart from the grids' "?0" ones.
    for (int i = 0; i < 2000; ++i)
        cache->request(server.url(QStringLiteral("/p/%1.jpg?m").arg(i)), 300, [&](const QImage &) { ++answered; });
    QElapsedTimer t;
    t.start();
    while (answered < 2000 && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    std::printf("posters: %d of 600x900 JPEG (%.0f KB average), shown at 300 px\n", kPosters,
                double(std::accumulate(bodies.begin(), bodies.end(), qsizetype(0),
                                       [](qsizetype s, const QByteArray &b) { return s + b.size(); })) /
                    kPosters / 1024.0);
    std::printf("decode on the worker: %.2f ms per poster at 300 px, %.2f ms full size (%.2fx faster)\n",
                scaledMs / kPosters, fullMs / kPosters, fullMs / std::max(scaledMs, 1e-9));
    std::printf("first show: %.0f ms (%.0f ms of it creating the 200 items), longest GUI stall while the "
                "posters arrive %.2f ms (target <= 4 ms)\n",
                firstMs, firstCreate, firstStall);
    // A 6 ms stall over a 1.5 ms idle gap prints 4.0x.
    std::printf("idle view, same meter: longest gap %.2f ms (stall ratio %.1fx the idle baseline)\n", idleStall,
                firstStall / std::max(idleStall, 1e-9));
    std::printf("cached show: %.1f ms (%.0f ms creating the items; every poster there at creation), %.0fx "
                "faster than the first\n",
                cachedMs, cachedCreate, firstMs / std::max(cachedMs, 1e-9));
    std::printf("after 2000 posters: %d kept, %.1f MiB of %.0f MiB budget, %d fetches in all\n", cache->count(),
                double(cache->bytes()) / (1 << 20), double(cache->maxBytes()) / (1 << 20), cache->fetchesStarted());
    return 0;
}
