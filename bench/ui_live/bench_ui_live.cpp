// The live screen on a big account (50,000 channels, one category of 27,000): the time from creating the
// page to the first frame that shows channel rows, and the frame times while Down repeats at 30 per second
// down the 27,000-channel category (target: no frame over 16 ms once steady). Run it under xvfb-run.
#include "bench_util.h"
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/live_catalog.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/playback/mpv_library.h"
#include "ui/session/session_face.h"
#include "ui/ui_module.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Delegates of a list have no object parent: look through the visual tree.
bool hasItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name && item->isVisible())
        return true;
    for (QQuickItem *child : item->childItems())
        if (hasItem(child, name))
            return true;
    return false;
}

std::shared_ptr<Catalog> bigCatalog()
{
    QList<LiveStream> streams;
    streams.reserve(50000);
    QList<Category> cats;
    for (int c = 0; c < 40; ++c) {
        Category cat;
        cat.id = QString::number(c + 1);
        cat.name = QStringLiteral("Category %1").arg(c + 1);
        cats.append(cat);
    }
    bench::Lcg lcg;
    const char *tags[] = {"", " HD", " FHD", " SD"};
    for (int i = 0; i < 50000; ++i) {
        LiveStream s;
        s.id = QString::number(100000 + i);
        // The first 27,000 fill category 1; the rest spread over the others.
        s.categoryId = i < 27000 ? QStringLiteral("1") : QString::number(2 + lcg.below(39));
        s.name = QStringLiteral("Channel %1%2").arg(i).arg(QLatin1String(tags[lcg.below(4)]));
        s.number = QString::number(i + 1);
        streams.append(s);
    }
    return liveCatalog(streams, cats);
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TvFocus::instance()->setRevealDuration(160);
    TvKeys::install(false);
    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    prefs.scope = QStringLiteral("bench");
    AppSession session(QString(), log, PlatformInfo(), prefs);
    session.list().setCatalog(bigCatalog());
    QElapsedTimer buildTime;
    buildTime.start();
    session.liveBuild();  // the grouping is the session's, built once per catalog
    std::printf("live grouping of 50,000 channels: %.1f ms (the session's, not the screen's)\n",
                double(buildTime.nsecsElapsed()) / 1e6);
    SessionFace::setSession(&session);

    QQmlEngine engine;
    tavlo::ui::prepareEngine(&engine);
    QQuickWindow window;
    window.resize(1920, 1080);
    window.show();
    settle(300);

    // The application loads libmpv at start-up, before any screen.
    MpvLibrary::load();
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tavlo\nLiveScreen { width: 1920; height: 1080 }\n",
                      QUrl(QStringLiteral("qrc:/bench_live.qml")));
    std::unique_ptr<QQuickItem> page;
    // Twice: the first opening in a fresh engine also loads every type of the kit the page uses; the
    // second is the screen opened again (the kit loaded by then, as after the home screen).
    for (const char *run : {"first opening", "second opening"}) {
        page.reset();
        settle(300);
        QElapsedTimer open;
        open.start();
        page.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!page) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        const qint64 createdNs = open.nsecsElapsed();
        page->setParentItem(window.contentItem());
        QObject *ctl = page->property("controller").value<QObject *>()->property("browser").value<QObject *>();
        QMetaObject::invokeMethod(ctl, "selectCat", Q_ARG(QString, QStringLiteral("1")), Q_ARG(bool, false));
        // The first row of the big category, by its group key.
        QString firstKey;
        QObject *rows = ctl->property("channels").value<QObject *>();
        QMetaObject::invokeMethod(rows, "keyAt", Q_RETURN_ARG(QString, firstKey), Q_ARG(int, 0));
        const QString firstRow = QStringLiteral("ch-") + firstKey;
        bool shown = false;
        qint64 firstFrameNs = 0;
        auto conn = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            if (!shown && hasItem(page.get(), firstRow)) {
                shown = true;
                firstFrameNs = open.nsecsElapsed();
            }
        });
        // The GUI thread's longest stall (a 1 ms timer's longest gap) and the screen's longest freeze (the
        // longest gap between frames) from the page's creation to a second after its rows show; the
        // baseline is the same timer with the page standing.
        qint64 lastTick = open.nsecsElapsed(), worstTick = createdNs, lastFrame = -1, worstFrame = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &window, [&] {
            const qint64 now = open.nsecsElapsed();
            worstTick = std::max(worstTick, now - lastTick);
            lastTick = now;
        });
        auto frameGap = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            const qint64 now = open.nsecsElapsed();
            if (lastFrame >= 0)
                worstFrame = std::max(worstFrame, now - lastFrame);
            lastFrame = now;
        });
        tick.start();
        QElapsedTimer wait;
        wait.start();
        while (!shown && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(conn);
        settle(1000);
        const qint64 pageTick = worstTick;
        worstTick = 0;
        lastTick = open.nsecsElapsed();
        settle(1000);
        tick.stop();
        QObject::disconnect(frameGap);
        std::printf("%s: first frame with rows %.1f ms (%s; the page made in %.1f ms); longest GUI stall %.1f ms, "
                    "longest gap between frames %.1f ms (baseline stall with the page standing %.1f ms)\n",
                    run, double(firstFrameNs) / 1e6, shown ? "rows shown" : "NO ROWS", double(createdNs) / 1e6,
                    double(pageTick) / 1e6, double(worstFrame) / 1e6, double(worstTick) / 1e6);
    }

    TvKeys::instance()->setModoControle(true);
    QMetaObject::invokeMethod(page.get(), "_focusRow", Q_ARG(QVariant, 0));
    settle(300);

    QList<qint64> frames;  // per-frame work: from the sync to the swap
    QElapsedTimer clock;
    clock.start();
    qint64 syncAt = -1;
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window, [&] { syncAt = clock.nsecsElapsed(); }, Qt::DirectConnection);
    QList<qint64> gaps;
    qint64 last = -1;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (syncAt >= 0)
            frames.append(now - syncAt);
        if (last >= 0)
            gaps.append(now - last);
        last = now;
    });
    qint64 keyNs = 0, worstKey = 0;
    int presses = 0;
    QTimer repeat;
    repeat.setInterval(33);
    QObject::connect(&repeat, &QTimer::timeout, &window, [&] {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), presses > 0);
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendEvent(&window, &event);
        const qint64 ns = t.nsecsElapsed();
        keyNs += ns;
        worstKey = std::max(worstKey, ns);
        ++presses;
    });
    // Baseline of this machine in the same run: the same page redrawn 30 times a second with no key.
    QTimer redraw;
    redraw.setInterval(33);
    QObject::connect(&redraw, &QTimer::timeout, &window, [&] { window.update(); });
    redraw.start();
    settle(300);
    frames.clear();
    settle(2000);
    redraw.stop();
    QList<qint64> idle = frames;
    std::sort(idle.begin(), idle.end());

    repeat.start();
    settle(500);  // warm-up, not counted
    frames.clear();
    gaps.clear();
    keyNs = worstKey = 0;
    presses = 1;
    settle(4000);
    repeat.stop();
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    std::sort(frames.begin(), frames.end());
    std::sort(gaps.begin(), gaps.end());
    if (frames.isEmpty()) {
        std::printf("27,000-channel category: no frames were drawn\n");
        return 0;
    }
    if (!idle.isEmpty())
        std::printf("baseline, the page redrawn without keys: frame work %d, median %.2f ms, 95th %.2f ms, worst %.2f ms\n",
                    int(idle.size()), double(idle[idle.size() / 2]) / 1e6, double(idle[idle.size() * 95 / 100]) / 1e6,
                    double(idle.last()) / 1e6);
    const QQuickItem *focus = window.activeFocusItem();
    std::printf("27,000-channel category, %d Down repeats at 30/s: key %.3f ms each (worst %.2f); frame work %d, "
                "median %.2f ms, 95th %.2f ms, worst %.2f ms (target 16); frame gaps median %.2f, worst %.2f; "
                "focus on %s\n",
                presses, ms(keyNs) / presses, ms(worstKey), int(frames.size()), ms(frames[frames.size() / 2]),
                ms(frames[frames.size() * 95 / 100]), ms(frames.last()), ms(gaps[gaps.size() / 2]), ms(gaps.last()),
                focus ? qPrintable(focus->objectName()) : "nothing");
    return 0;
}
