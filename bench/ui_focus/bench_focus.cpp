// Directional focus: the search's time per move on a grid of 2,000 controls inside a scroller (target
// 0.5 ms), against the walk over the controls alone; and the frame times while an arrow repeats at 30 per
// second over a 150,000-row list. Run it in a window (xvfb-run) or offscreen.
#include "bench_util.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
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

// Builds QML scenes in a real window and times focus code on them from the GUI thread. Each scene
// is loaded, shown and given time to lay out before its first control takes the focus, since the
// timed calls start from the focused item. The grid run calls the focus functions directly in
// tight loops; the list run sends key events from a timer while the event loop turns, and records
// the time between frames.
std::unique_ptr<QQuickItem> load(QQmlEngine &engine, QQuickWindow &window, const QByteArray &body)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tavlo\n" + body, QUrl(QStringLiteral("qrc:/bench.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    // This sets only the visual parent. The returned pointer owns the item, so callers declare the
    // window first and the item is destroyed before it.
    root->setParentItem(window.contentItem());
    return root;
}

// Keeps the event loop turning for the whole time, even when idle; timers, layout and queued frame
// signals run inside this call.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void gridMoves(QQmlEngine &engine)
{
    QQuickWindow window;
    window.resize(1920, 1080);
    // 40 columns by 50 rows make content of 5190 x 4490, well past the 1920 x 1080 view, so many
    // controls lie outside it.
    auto root = load(engine, window, R"(
Flickable {
    width: 1920; height: 1080; contentWidth: grid.width; contentHeight: grid.height
    Grid {
        id: grid; columns: 40; spacing: 10
        Repeater { model: 2000; Focusable { width: 120; height: 80 } }
    }
}
)");
    window.show();
    settle(300);
    const QList<QQuickItem *> items = tvfocus::focusablesIn(window.contentItem());
    items.first()->forceActiveFocus();
    bench::Lcg lcg;
    const tvfocus::Direction dirs[] = {tvfocus::Direction::Right, tvfocus::Direction::Down, tvfocus::Direction::Left,
                                       tvfocus::Direction::Up};
    constexpr int moves = 400;
    const double walk = bench::bestSeconds(5, [&] {
        for (int i = 0; i < moves; ++i)
            (void)tvfocus::focusablesIn(window.contentItem());
    });
    // The result is dropped, so the focus stays put here; only the next loop changes it.
    const double search = bench::bestSeconds(5, [&] {
        for (int i = 0; i < moves; ++i)
            (void)tvfocus::target(&window, dirs[lcg.below(4)]);
    });
    const double whole = bench::bestSeconds(5, [&] {
        for (int i = 0; i < moves; ++i)
            tvfocus::move(&window, dirs[lcg.below(4)]);
    });
    // Seconds for 400 moves become milliseconds for one: 0.2 s / 400 * 1e3 = 0.5 ms.
    std::printf("grid of %d controls: search %.3f ms per move (target 0.5), walk alone %.3f ms (ratio %.2f); "
                "move with the focus change and reveal %.3f ms\n",
                int(items.size()), search / moves * 1e3, walk / moves * 1e3, search / walk, whole / moves * 1e3);
}

void listRepeat(QQmlEngine &engine)
{
    QQuickWindow window;
    window.resize(1920, 1080);
    // Only rows near the view exist: about 12 visible, plus 400 pixels of cache. The list's own
    // key navigation is off, so it does not handle the arrows itself.
    auto root = load(engine, window, R"(
ListView {
    width: 1920; height: 1080; model: 150000; cacheBuffer: 400; keyNavigationEnabled: false
    delegate: Focusable {
        width: 1920; height: 96
        Rectangle { anchors.fill: parent; anchors.margins: 4; color: parent.highlighted ? "white" : "#223" }
        Text { x: 24; y: 30; text: "Row " + index; color: "grey"; font.pixelSize: 28 }
    }
}
)");
    window.show();
    settle(300);
    TvKeys::instance()->setModoControle(true);
    QList<QQuickItem *> items = tvfocus::focusablesIn(window.contentItem());
    items.first()->forceActiveFocus();

    QList<qint64> frames;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    // With a threaded render loop the signal comes from another thread; the window as context
    // queues the lambda to the GUI thread, so the list needs no lock. The first frame only sets
    // the starting time.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            frames.append(now - last);
        last = now;
    });
    qint64 keyNs = 0;
    int presses = 0;
    QTimer repeat;
    repeat.setInterval(33);
    QObject::connect(&repeat, &QTimer::timeout, &window, [&] {
        // The first press is a fresh one, the later ones are marked as auto-repeat, like a held
        // key.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), presses > 0);
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendEvent(&window, &event);
        keyNs += t.nsecsElapsed();
        ++presses;
    });
    repeat.start();
    settle(3000);
    repeat.stop();
    std::sort(frames.begin(), frames.end());
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    // The indexes below need at least one frame; with 180, the median is at 90 and the 95th
    // percentile at 171.
    if (frames.isEmpty()) {
        std::printf("150,000-row list: no frames were drawn\n");
        return;
    }
    std::printf("150,000-row list, %d repeats at 30/s: key %.3f ms each; frames %d, median %.2f ms, 95th %.2f ms, "
                "worst %.2f ms; focus at %s\n",
                presses, ms(keyNs) / presses, int(frames.size()), ms(frames[frames.size() / 2]),
                ms(frames[frames.size() * 95 / 100]), ms(frames.last()),
                qPrintable(window.activeFocusItem() ? window.activeFocusItem()->property("y").toString() : QString()));
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TvFocus::instance()->setRevealDuration(160);
    TvKeys::install(false);
    QQmlEngine engine;
    tavlo::ui::prepareEngine(&engine);
    gridMoves(engine);
    listRepeat(engine);
    return 0;
}
