// The search page on the big account (150,000 movies, 30,000 series, 50,000 channels): a six-letter
// word typed a key at a time (each key submitted, as Enter would, so the 350 ms debounce is left out),
// the time from the key to the results built and the rows set, and to the next frame with them on
// screen, beside the builder alone and a bare frame asked for without a key in the same run (target
// under a frame). Run it under xvfb-run.
#include "big_account.h"
#include "ui/nav/nav_route.h"
#include "bench_util.h"
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/screens/search/search_controller.h"
#include "ui/session/session_face.h"
#include "ui/ui_module.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

using bench::settle;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TvFocus::instance()->setRevealDuration(160);
    TvKeys::install(false);
    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    prefs.scope = QStringLiteral("bench");
    AppSession session(QString(), log, PlatformInfo(), prefs);
    QElapsedTimer t;
    t.start();
    // Pictures from a closed port: the cards show their initials, which is the same work for the frame.
    session.list().setCatalog(bench::bigAccount(QStringLiteral("http://127.0.0.1:9/art")));
    std::printf("catalog made in %.0f ms (not the screen's)\n", double(t.nsecsElapsed()) / 1e6);
    t.restart();
    session.liveBuild();
    std::printf("live grouping: %.0f ms (the session's, once per catalog)\n", double(t.nsecsElapsed()) / 1e6);
    const QString word = QStringLiteral("sombra");

    // The builder alone, per prefix (the second pass: the channel titles folded once already).
    {
        SearchSource src;
        src.catalog = session.list().catalog();
        src.liveBuild = session.liveBuild();
        SearchBuilder b;
        t.restart();
        b.build(src, FoldedQuery(word.left(2)), {});
        std::printf("builder's first search (folds the 50,000 channel titles once): %.1f ms\n",
                    double(t.nsecsElapsed()) / 1e6);
        for (int i = 1; i < word.size(); ++i) {
            const QString q = word.left(i + 1);
            SearchResults r;
            const double s = bench::bestSeconds(5, [&] { r = b.build(src, FoldedQuery(q), {}); });
            std::printf("builder \"%s\": %.2f ms (%d channels, %d movies, %d series)\n", qPrintable(q), s * 1e3,
                        int(r.live.size()), int(r.movies.size()), int(r.series.size()));
        }
        // A word no title holds: no row fills up early, so every list is walked to its end.
        {
            SearchResults r;
            const double s = bench::bestSeconds(5, [&] { r = b.build(src, FoldedQuery(u"zzqx"), {}); });
            std::printf("builder \"zzqx\" (matches nothing, the whole walk): %.2f ms (%d rows' worth)\n", s * 1e3,
                        int(r.live.size() + r.movies.size() + r.series.size()));
        }
        // Bare: one pass over the folded names of every title and channel.
        qint64 sink = 0;
        const double bare = bench::bestSeconds(5, [&] {
            for (const VodItem &m : *session.list().catalog()->vod())
                sink += m.foldedName.contains(QLatin1String("sombra"));
            for (const SeriesItem &s : *session.list().catalog()->series())
                sink += s.foldedName.contains(QLatin1String("sombra"));
            for (const LiveStream &s : *session.list().catalog()->live())
                sink += s.foldedName.contains(QLatin1String("sombra"));
        });
        std::printf("bare baseline, a contains test over every folded name: %.2f ms%s\n", bare * 1e3, sink == 7 ? " " : "");
    }

    SessionFace::setSession(&session);
    QQmlEngine engine;
    tavlo::ui::prepareEngine(&engine);
    QQuickWindow window;
    window.resize(1920, 1080);
    window.show();
    settle(300);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tavlo\nSearchScreen { width: 1920; height: 1080 }\n",
                      QUrl(QStringLiteral("qrc:/bench_search.qml")));
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(component.create()));
    if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    page->setParentItem(window.contentItem());
    page->forceActiveFocus();
    settle(500);
    SearchController *ctl = page->property("controller").value<SearchController *>();
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
    auto frameAfter = [&](QElapsedTimer &k) {
        window.update();
        while (!swapped && k.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return k.nsecsElapsed();
    };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < word.size(); ++i) {
            const QString q = word.left(i + 1);
            swapped = false;
            QElapsedTimer k;
            k.start();
            ctl->submit(q);
            const qint64 set = k.nsecsElapsed();
            const qint64 shown = frameAfter(k);
            if (round == 1)
                std::printf("search \"%s\": %d rows, results set %.2f ms after the key, on screen after %.2f ms\n",
                            qPrintable(q), ctl->rowsModel()->count(), double(set) / 1e6, double(shown) / 1e6);
            settle(100);
        }
        ctl->submit(QString());
        settle(200);
    }
    double bare = 0;
    for (int i = 0; i < 5; ++i) {
        swapped = false;
        QElapsedTimer k;
        k.start();
        bare += double(frameAfter(k)) / 5;
        settle(50);
    }
    std::printf("bare baseline, a frame asked for without a key: %.2f ms\n", bare / 1e6);
    page.reset();
    SessionFace::setSession(nullptr);
    return 0;
}
