// The movie browser on the big account (150,000 movies, 30,000 series, 50,000 channels; a third of the
// movies in one category), with 400 x 600 posters served from loopback on a thread of their own:
// - the entries ordered once per list (the memo's build) beside a bare walk over the same titles, and a
//   redraw with an unchanged memo;
// - the page opened to its first frame with cards, and to the first frame with a poster drawn;
// - frame work while Down repeats at 30 per second through the largest category and through the whole
//   kind (a search that every title matches), beside the page redrawn 30 times a second with no key
//   (median, 95th percentile, worst; target no frame over 16 ms once steady);
// - a six-letter word typed into the filter a key at a time: the time from the key to the grid's rows
//   replaced, and to the next frame (target under a frame).
// Run it under xvfb-run.
#include "big_account.h"
#include "ui/nav/nav_route.h"
#include "bench_util.h"
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/test_server.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/screens/vod/vod_controller.h"
#include "ui/session/session_face.h"
#include "ui/ui_module.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using bench::settle;

namespace {

// Searches depth first, testing an item before its children, and returns the first visible one
// with that name, or null. With a flag, the boolean property of that name must be true as well,
// which is how a poster that is merely present is told from one that is ready.
QQuickItem *findNamed(QQuickItem *at, const QString &name, const char *flag = nullptr)
{
    if (at->isVisible() && at->objectName() == name && (!flag || at->property(flag).toBool()))
        return at;
    for (QQuickItem *c : at->childItems())
        if (QQuickItem *f = findNamed(c, name, flag))
            return f;
    return nullptr;
}
// The same walk as findNamed, but by prefix, since any visible card will do.
bool hasCard(QQuickItem *item)
{
    if (item->isVisible() && item->objectName().startsWith(QLatin1String("card-")))
        return true;
    for (QQuickItem *c : item->childItems())
        if (hasCard(c))
            return true;
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TvFocus::instance()->setRevealDuration(160);
    TvKeys::install(false);

    // Made before the server starts and only read afterwards, because the request handler uses
    // this list by reference from the other thread.
    const QList<QByteArray> posters = bench::pictures({400, 600}, 16);
    QThread serverThread;
    serverThread.start();
    // An object that lives on the server's thread, so calls invoked on it run there. The blocking
    // call makes the server on that thread and returns once the pointer is set, so baseUrl can be
    // used below. Such a call made from the server's own thread would deadlock.
    QObject inThread;
    inThread.moveToThread(&serverThread);
    TestServer *server = nullptr;
    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            server = new TestServer;
            server->routePrefix("/art/", [&posters](const TestRequest &r) {
                // The hash ties a path to one picture, so asking again for the same poster gives
                // the same bytes, and the remainder keeps the index inside the list.
                return TestReply::bytes(posters[int(qHash(r.path) % posters.size())], "image/png");
            });
        },
        Qt::BlockingQueuedConnection);

    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    prefs.scope = QStringLiteral("bench");
    AppSession session(QString(), log, PlatformInfo(), prefs);
    QElapsedTimer t;
    t.start();
    // The catalog's picture addresses start with the prefix routed above, so the posters come from
    // the local server.
    session.list().setCatalog(bench::bigAccount(server->baseUrl() + QStringLiteral("/art")));
    std::printf("catalog made in %.0f ms (not the screen's)\n", double(t.nsecsElapsed()) / 1e6);
    const auto catalog = session.list().catalog();
    SessionFace::setSession(&session);

    // --- The builders ----------------------------------------------------------------------------------
    {
        // Every timed result is added here and the sum is used in a later print, so the compiler
        // cannot drop the loops as having no effect.
        qint64 sink = 0;
        const double bare = bench::bestSeconds(3, [&] {
            for (const VodItem &m : *catalog->vod())
                sink += m.name.size() + m.added + m.categoryId.size();
        });
        const VodList list(*catalog, true);
        // Starts above any real time so that the first pass replaces it. Each pass makes a new
        // VodBrowse, because a second call on the same one would find its memo filled and time the
        // lookup instead of the ordering.
        double build = 1e30;
        for (int i = 0; i < 3; ++i) {
            VodBrowse b;
            build = std::min(build, bench::bestSeconds(1, [&] {
                                 sink += b.all(catalog.get(), list, "movie", CatalogOrder::newest)->positions.size();
                             }));
        }
        // Here one object is kept on purpose: the first call fills the memo, and the 50 timed
        // calls repeat it with the same arguments.
        VodBrowse b;
        const VodOrderedPtr o = b.all(catalog.get(), list, "movie", CatalogOrder::newest);
        const double kept = bench::bestSeconds(
            50, [&] { sink += b.all(catalog.get(), list, "movie", CatalogOrder::newest)->positions.size(); });
        VodPrefs p;
        const QList<Category> cats = *catalog->vodCats();
        b.items(*o, cats, p, QStringLiteral("100"), {}, {});  // the category index, once per memo
        const double category = bench::bestSeconds(
            20, [&] { sink += b.items(*o, cats, p, QStringLiteral("100"), {}, {}).size(); });
        std::printf("entries ordered (newest) over 150,000 movies: %.1f ms, once per list; bare walk over the same titles: "
                    "%.2f ms; kept memo: %.4f ms\n",
                    build * 1e3, bare * 1e3, kept * 1e3);
        std::printf("largest category's entries (50,000): %.2f ms%s\n", category * 1e3, sink == 42 ? " " : "");
        // Each prefix of the word is filtered from this full list, not from the result of the
        // shorter prefix, so the six times are comparable.
        const std::vector<int> entries = b.items(*o, cats, p, QStringLiteral("100"), {}, {});
        for (int i = 0; i < 6; ++i) {
            const QString q = QStringLiteral("sombra").left(i + 1);
            std::vector<int> out;
            const double f = bench::bestSeconds(3, [&] { out = b.filtered(list, entries, q); });
            std::printf("filter step alone \"%s\" over the largest category: %.2f ms (%d kept)\n", qPrintable(q), f * 1e3,
                        int(out.size()));
        }
        {
            // Runs each step once on a fresh object, with no best of several. The clock is not
            // restarted, so each step is the difference of two readings: at 30, 42 and 50 ms the
            // steps took 30, 12 and 8 ms.
            VodBrowse cold;
            QElapsedTimer s;
            s.start();
            const VodOrderedPtr oc = cold.all(catalog.get(), list, "movie", CatalogOrder::newest);
            const qint64 a = s.nsecsElapsed();
            oc->byId();
            const qint64 b2 = s.nsecsElapsed();
            oc->inCategory(QStringLiteral("100"));
            const qint64 c2 = s.nsecsElapsed();
            std::printf("cold: ordered %.1f ms, id index %.1f ms, category index %.1f ms\n", a / 1e6, (b2 - a) / 1e6,
                        (c2 - b2) / 1e6);
        }
        {
            // What the catalog holds for the browser: each kind's entries with both indexes, made once per
            // catalog off the GUI thread (timed here on this thread, for what it costs the pool).
            const double made = bench::bestSeconds(3, [&] {
                // Calls the maker directly, without a VodBrowse in between, so no memo can shorten
                // the second and third runs.
                sink += makeVodOrdered(VodOrderedKey{list, CatalogOrder::newest})->positions.size();
            });
            std::printf("off the GUI thread, once per catalog: entries ordered with the id and category indexes "
                        "%.1f ms\n",
                        made * 1e3);
        }
        t.restart();
        // Needs the session set on SessionFace above. The controller is a local of this block and
        // is gone before the real page makes its own.
        VodController probe;
        std::printf("controller made and drawn (first selection): %.1f ms\n", double(t.nsecsElapsed()) / 1e6);
    }

    // --- The screen ------------------------------------------------------------------------------------
    SessionFace::setSession(&session);
    QQmlEngine engine;
    tavlo::ui::prepareEngine(&engine);
    QQuickWindow window;
    window.resize(1920, 1080);
    window.show();
    settle(300);
    TvKeys::instance()->setModoControle(true);

    bool cards = false, poster = false;
    qint64 cardsNs = 0, posterNs = 0;
    QElapsedTimer opening;
    std::unique_ptr<QQuickItem> page;
    // Frames are already being swapped before the page exists, hence the null test. With the
    // window as context, the handler runs on the window's thread even when rendering has its own,
    // so the item tree is walked where it lives. Each flag lets only the first matching frame set
    // its time.
    auto conn = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!page)
            return;
        if (!cards && hasCard(page.get())) {
            cards = true;
            cardsNs = opening.nsecsElapsed();
        }
        if (!poster && findNamed(page.get(), QStringLiteral("posterImage"), "ready")) {
            poster = true;
            posterNs = opening.nsecsElapsed();
        }
    });
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tavlo\nVodScreen { width: 1920; height: 1080; kind: \"movie\" }\n",
                      QUrl(QStringLiteral("qrc:/bench_vod.qml")));
    // Started before the page is created, so both opening times include making it, and createdNs
    // tells how much of them that was.
    opening.start();
    page.reset(qobject_cast<QQuickItem *>(component.create()));
    if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    page->setParentItem(window.contentItem());
    page->forceActiveFocus();
    const qint64 createdNs = opening.nsecsElapsed();
    QElapsedTimer wait;
    wait.start();
    // Ends when both a card and a poster have been seen, or after 15 seconds. A time never reached
    // stays 0, and the print marks a missing poster.
    while ((!cards || !poster) && wait.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The handler walks the item tree on a swapped frame, and that work must not go on during the
    // frame measurements below.
    QObject::disconnect(conn);
    std::printf("opened to the first frame with cards: %.1f ms (the page made in %.1f ms); with a poster drawn: %.1f ms%s\n",
                double(cardsNs) / 1e6, double(createdNs) / 1e6, double(posterNs) / 1e6, poster ? "" : " (NO POSTER)");
    VodController *ctl = page->property("controller").value<VodController *>();

    QElapsedTimer clock;
    clock.start();
    // Stays at -1 until the first synchronization, so a swap that arrives before it adds no
    // sample.
    qint64 syncAt = -1;
    bench::Stats frames;
    // A direct connection takes the time at the moment the signal is emitted, even on a render
    // thread. Queued, it would be taken only when the GUI thread got round to it. A sample runs
    // from here to the handling of the swap.
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window, [&] { syncAt = clock.nsecsElapsed(); }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (syncAt >= 0)
            frames.v.append(clock.nsecsElapsed() - syncAt);
    });

    // 33 ms is about 30 redraws a second, the same pace as the key repeat below, so the two sets
    // of frames can be compared.
    QTimer redraw;
    redraw.setInterval(33);
    QObject::connect(&redraw, &QTimer::timeout, &window, [&] { window.update(); });
    redraw.start();
    settle(300);
    // Drops the frames of the first 300 ms, so that the two seconds after it measure a steady
    // state.
    frames.v.clear();
    settle(2000);
    redraw.stop();
    frames.print("baseline, the page redrawn without keys: frames");
    if (!frames.v.isEmpty()) {
        // Sorts a copy to take the middle sample as the length of a bare frame. If cards came
        // after 120 ms and the median is 8 ms, the page took 15 bare frames to open.
        QList<qint64> sorted = frames.v;
        std::sort(sorted.begin(), sorted.end());
        std::printf("opened to the first frame with cards: %.1f bare frames (target 10)\n",
                    double(cardsNs) / double(sorted[sorted.size() / 2]));
    }

    // Starts from card 0 and sends Down to the window from a timer, keeping the time spent inside
    // key delivery apart from the frame times. The frames list is shared with the baseline, so it
    // is cleared before the measured part.
    auto repeatDown = [&](const char *what) {
        QMetaObject::invokeMethod(findNamed(page.get(), QStringLiteral("vodGrid")), "focusCard", Q_ARG(QVariant, 0));
        settle(800);
        int presses = 0;
        qint64 keyNs = 0, worst = 0;
        QTimer repeat;
        repeat.setInterval(33);
        QObject::connect(&repeat, &QTimer::timeout, &window, [&] {
            // The first press is a plain one and the later ones carry the auto-repeat mark, with
            // no release between them, as when a key is held down.
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), presses > 0);
            QElapsedTimer k;
            k.start();
            QCoreApplication::sendEvent(&window, &e);
            keyNs += k.nsecsElapsed();
            worst = std::max(worst, k.nsecsElapsed());
            ++presses;
        });
        repeat.start();
        settle(300);
        frames.v.clear();
        keyNs = worst = 0;
        // Set to 1 and not 0, so that the next event still counts as a repeat and the average
        // below cannot divide by zero.
        presses = 1;
        settle(3000);
        repeat.stop();
        char label[240];
        std::snprintf(label, sizeof label, "%s, %d presses at 30/s (key %.3f ms each, worst %.2f): frames (target 16)", what,
                      presses, double(keyNs) / presses / 1e6, double(worst) / 1e6);
        frames.print(label);
        // Shows where the focus ended up, so a run in which it left the cards can be told from a
        // real scroll.
        const QQuickItem *f = window.activeFocusItem();
        std::printf("  focus on %s\n", f ? qPrintable(f->objectName()) : "nothing");
    };
    ctl->select(QStringLiteral("100"));
    settle(300);
    std::printf("largest category: %d titles\n", ctl->grid()->count());
    repeatDown("Down through the largest category");
    // Runs through the search, unlike the category above, so that the grid holds titles from the
    // whole kind.
    ctl->runSearch(QStringLiteral("("));
    settle(300);
    std::printf("the whole kind: %d titles\n", ctl->grid()->count());
    repeatDown("Down through the whole kind");

    // The filter, a key at a time, over the largest category.
    ctl->select(QStringLiteral("101"));
    settle(100);
    ctl->select(QStringLiteral("100"));
    settle(300);
    QQuickItem *filter = findNamed(page.get(), QStringLiteral("vodFilter"));
    // Keys sent to the window go to the item with active focus, so the text input inside the
    // filter must have it before the first letter.
    filter->property("input").value<QQuickItem *>()->forceActiveFocus();
    settle(300);
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
    const QString word = QStringLiteral("sombra");
    double bareKey = 0;
    for (int i = 0; i < word.size(); ++i) {
        const int before = ctl->grid()->count();
        // The key code is counted from A: 's' is 18 letters after 'a', which gives Key_S. This
        // holds only for the lower-case letters a to z. The text of the event is the letter
        // itself.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_A + (word[i].unicode() - 'a'), Qt::NoModifier, word.mid(i, 1));
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_A + (word[i].unicode() - 'a'), Qt::NoModifier, word.mid(i, 1));
        // Cleared before the key is sent, so a frame swapped before that moment does not end the
        // wait.
        swapped = false;
        QElapsedTimer k;
        k.start();
        QCoreApplication::sendEvent(&window, &e);
        // sendEvent returns after the key has been handled, so this reading covers the work done
        // during delivery and leaves out the drawing.
        const qint64 updated = k.nsecsElapsed();
        // Asks for a frame even if the letter changed nothing on screen; otherwise the wait could
        // run to its 2 second limit.
        window.update();
        while (!swapped && k.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const qint64 shown = k.nsecsElapsed();
        QCoreApplication::sendEvent(&window, &up);
        std::printf("filter \"%s\": %d -> %d titles, grid updated %.2f ms after the key, on screen after %.2f ms\n",
                    qPrintable(word.left(i + 1)), before, ctl->grid()->count(), double(updated) / 1e6, double(shown) / 1e6);
        settle(100);
    }
    // Bare: a frame asked for with no key, in the same state.
    for (int i = 0; i < 5; ++i) {
        swapped = false;
        QElapsedTimer k;
        k.start();
        window.update();
        while (!swapped && k.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Adds a fifth of each of the five rounds, so the sum is their mean.
        bareKey += double(k.nsecsElapsed()) / 5;
        settle(50);
    }
    std::printf("bare baseline, a frame asked for without a key: %.2f ms\n", bareKey / 1e6);

    // The page goes first, while the engine, the window and the session it was made with still
    // exist.
    page.reset();
    SessionFace::setSession(nullptr);
    // The server is deleted on the thread it was made on, which needs that thread's event loop
    // still running, so quit comes after. The wait is needed because a QThread must not be
    // destroyed while it runs.
    QMetaObject::invokeMethod(
        &inThread, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
