// The details pages on the real root view, walked with the remote's keys only (arrows, OK, Back),
// offscreen, with the account's details served by a scripted server on 127.0.0.1: home opens a movie,
// Watch opens the player, Back returns to Watch, Down walks versions, cast and similar titles, a similar
// title pushes its page and a version replaces this one; a series walks its tabs into the episodes, plays
// one whose request links the next, returns to the chosen tab; a failed fetch puts the focus on Try again,
// which brings the watch button back. The player and search pages are stand-ins that show what they got.
#include "details_fixture.h"
#include "support/test_server.h"
#include "support/ui/off_thread.h"
#include "support/ui/root_scene.h"
#include "support/ui/page_stubs.h"
#include "ui/keys/line_nav.h"
#include "ui/screens/details/details_series.h"
#include "ui/screens/player/play_request.h"

#include <QQmlComponent>

using namespace details_test;

namespace {

const QByteArray kMovieAnswer = R"({"info":{"plot":"A long night.","director":"Ana Souza","cast":"Carla Dias",
"duration":"01:35:00","backdrop_path":["http://127.0.0.1:9/back.jpg"]},"movie_data":{"container_extension":"mkv"}})";

}  // namespace

class TestDetailsScreen : public QObject
{
    Q_OBJECT

    TestServer server;
    QList<TestReply> seriesReplies;
    std::unique_ptr<RootScene> scene;
    PageStubs stubs;

    void stub(const char *kind, const char *property)
    {
        const QString error = stubs.add(scene->view->engine(), kind, property);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QVariant topArg(const char *property) const { return scene->nav()->top()->content()->property(property); }
    bool step(int key, const QString &name)
    {
        scene->key(key);
        if (QTest::qWaitFor([&] { return scene->focusName() == name; }, 3000))
            return true;
        qWarning("the focus is on %s, not %s", qPrintable(scene->focusName()), qPrintable(name));
        return false;
    }
    bool back()
    {
        const int depth = scene->nav()->depth();
        scene->key(Qt::Key_Escape);
        return QTest::qWaitFor([&] { return scene->nav()->depth() < depth; }, 2000);
    }
    bool opened(const char *name, int depth)
    {
        return QTest::qWaitFor(
            [&] { return scene->nav()->top()->name() == QLatin1String(name) && scene->nav()->depth() == depth; }, 3000);
    }

    void fill()
    {
        AppSession &s = *scene->session;
        s.prefs.scope = QStringLiteral("list-details");
        Parts p;
        p.vodCats = cats({{"10", "Ação"}});
        p.seriesCats = cats({{"20", "Drama"}});
        p.vod = QList<VodItem>{movie("1", "Noite Longa (2018)", "10", 100), movie("2", "Noite Longa 4K (2018)", "10", 10),
                               movie("3", "Outra", "10", 50), movie("4", "Mais Uma", "10", 40)};
        p.series = QList<SeriesItem>{series("7", "Mar Aberto (2014)", "20", 100), series("8", "Ilha", "20", 50)};
        s.list().setCatalog(catalogOf(p));
        s.list().setClient(XtreamClient(XtreamLogin{server.baseUrl(), QStringLiteral("u"), QStringLiteral("p")}));
    }

private slots:
    void initTestCase()
    {
        RootScene::instant();
        TvKeys::instance()->setModoControle(true);
        server.route("/player_api.php", [this](const TestRequest &r) {
            if (r.queryValue("action") == "get_vod_info")
                return TestReply::json(kMovieAnswer);
            if (seriesReplies.isEmpty())
                return TestReply::statusOnly(500);
            return seriesReplies.size() > 1 ? seriesReplies.takeFirst() : seriesReplies.first();
        });
        QVERIFY(server.isListening());
    }
    void init()
    {
        Strings::setLang(QStringLiteral("en"));
        seriesReplies.clear();
        scene = std::make_unique<RootScene>();
        QVERIFY(scene->ready());
        stub("player", "request");
        stub("search", "query");
        fill();
        scene->phase(AppSession::Phase::home);
        offthread::settle();  // the rows made off the GUI thread landed
    }
    void cleanup()
    {
        for (const char *k : {"player", "search"})
            Nav::instance()->setPage(QLatin1String(k), nullptr);
        scene.reset();
        stubs.held.clear();
    }

    void movieWalk()
    {
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m1"), 3000);
        scene->key(Qt::Key_Return);
        QVERIFY(opened("movie", 2));
        QQuickItem *page = scene->nav()->top()->content();
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("button-watch"), 3000);
        QCOMPARE(scene->text("movieTitle"), QStringLiteral("Noite Longa"));
        // The details arrive: the cast line appears under the versions.
        QTRY_COMPARE_WITH_TIMEOUT(scene->text("moviePlot"), QStringLiteral("A long night."), 3000);

        // Watch plays from the start, without a question; Back returns to Watch.
        scene->key(Qt::Key_Return);
        QVERIFY(opened("player", 3));
        const PlayRequest r = *PlayRequest::fromVariant(topArg("request"));
        QCOMPARE(r.id, QStringLiteral("1"));
        QCOMPARE(r.startMs, 0);
        QVERIFY(!r.ask);
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("button-watch"), 2000);

        // Down: the version, the director, the similar titles; a similar title pushes its page.
        QVERIFY(step(Qt::Key_Right, "button-myList"));
        QVERIFY(step(Qt::Key_Down, "line-2"));
        QVERIFY(step(Qt::Key_Down, "line-0"));
        QVERIFY(step(Qt::Key_Right, "line-1"));
        // The poster nearest below "Carla Dias" is the second.
        QVERIFY(step(Qt::Key_Down, "similar-4"));
        auto *scroll = RootScene::find(page, QStringLiteral("movieScroll"));
        QTRY_VERIFY(scroll->property("contentY").toReal() >= 0);
        scene->key(Qt::Key_Return);
        QVERIFY(opened("movie", 3));
        QCOMPARE(topArg("movie").value<TitleRef>().id, QStringLiteral("4"));
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("button-watch"), 3000);
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("similar-4"), 2000);

        // Up walks back line by line to the button last left there, and the page is back at its top.
        QVERIFY(step(Qt::Key_Up, "line-1"));
        QVERIFY(step(Qt::Key_Up, "line-2"));
        QVERIFY(step(Qt::Key_Up, "button-myList"));
        QTRY_COMPARE_WITH_TIMEOUT(scroll->property("contentY").toReal(), 0.0, 2000);

        // My list flips its label; a version replaces this page, so Back goes home.
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(RootScene::find(page, QStringLiteral("button-myList"))->property("label").toString(),
                                  QStringLiteral("In my list"), 2000);
        QVERIFY(step(Qt::Key_Down, "line-2"));
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(topArg("movie").value<TitleRef>().id, QStringLiteral("2"), 3000);
        QCOMPARE(scene->nav()->depth(), 2);
        QVERIFY(back());
        QCOMPARE(scene->nav()->depth(), 1);
    }

    void castOpensSearch()
    {
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m1"), 3000);
        scene->key(Qt::Key_Return);
        QVERIFY(opened("movie", 2));
        QTRY_COMPARE_WITH_TIMEOUT(scene->text("moviePlot"), QStringLiteral("A long night."), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("button-watch"), 3000);
        QVERIFY(step(Qt::Key_Down, "line-2"));
        QVERIFY(step(Qt::Key_Down, "line-0"));
        scene->key(Qt::Key_Return);
        QVERIFY(opened("search", 3));
        QCOMPARE(topArg("query").toString(), QStringLiteral("Ana Souza"));
    }

    void seriesWalk()
    {
        seriesReplies = {TestReply::json(seriesAnswer({3, 2}))};
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m1"), 3000);
        QVERIFY(step(Qt::Key_Down, QStringLiteral("card-s7")));
        scene->key(Qt::Key_Return);
        QVERIFY(opened("series", 2));
        QTRY_COMPARE_WITH_TIMEOUT(
            RootScene::find(scene->nav()->top()->content(), QStringLiteral("button-watch"))->property("label").toString(),
            QStringLiteral("Watch T1:E1"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("button-watch"), 2000);

        // Down lands on the chosen season; moving along the tabs shows that season at once.
        QVERIFY(step(Qt::Key_Down, "season-0"));
        QVERIFY(step(Qt::Key_Right, "season-1"));
        auto *ctl = scene->nav()->top()->content()->property("controller").value<SeriesDetailsController *>();
        QCOMPARE(ctl->selectedSeason(), 1);
        QCOMPARE(ctl->episodes()->count(), 2);
        QVERIFY(step(Qt::Key_Down, "episode-s2e1"));

        // An episode asks about resuming and links the next one of its season, the last none.
        scene->key(Qt::Key_Return);
        QVERIFY(opened("player", 3));
        const PlayRequest r = *PlayRequest::fromVariant(topArg("request"));
        QCOMPARE(r.id, QStringLiteral("s2e1"));
        QVERIFY(r.ask);
        const std::optional<PlayRequest> next = r.callNext();
        QVERIFY(next);
        QCOMPARE(next->id, QStringLiteral("s2e2"));
        QVERIFY(!next->callNext());
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("episode-s2e1"), 2000);
        QVERIFY(step(Qt::Key_Right, "episode-s2e2"));
        QVERIFY(step(Qt::Key_Up, "season-1"));
        QVERIFY(step(Qt::Key_Up, "button-watch"));
        QVERIFY(back());
        // Once the page has closed, the link answers none.
        QVERIFY(!r.callNext());
    }

    // Back from the player after it went on to the next episodes by itself: the focus is on the card of
    // the episode watched last, not on the one that opened the player.
    void backFromThePlayerFocusesTheEpisodeWatched()
    {
        seriesReplies = {TestReply::json(seriesAnswer({4}))};
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m1"), 3000);
        QVERIFY(step(Qt::Key_Down, QStringLiteral("card-s7")));
        scene->key(Qt::Key_Return);
        QVERIFY(opened("series", 2));
        QTRY_COMPARE_WITH_TIMEOUT(
            RootScene::find(scene->nav()->top()->content(), QStringLiteral("button-watch"))->property("label").toString(),
            QStringLiteral("Watch T1:E1"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("button-watch"), 3000);
        QVERIFY(step(Qt::Key_Down, "season-0"));
        QVERIFY(step(Qt::Key_Down, "episode-s1e1"));
        scene->key(Qt::Key_Return);
        QVERIFY(opened("player", 3));
        // The player went on to the third episode and saved it.
        AppSession &s = *scene->session;
        s.library().saveHistory(watched("episode", "s1e3", "7", 300'000, 2'400'000));
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("episode-s1e3"), 2000);
        QVERIFY(step(Qt::Key_Left, "episode-s1e2"));
        // From the watch button the focus stays on the button.
        QVERIFY(step(Qt::Key_Up, "season-0"));
        QVERIFY(step(Qt::Key_Up, "button-watch"));
        scene->key(Qt::Key_Return);
        QVERIFY(opened("player", 3));
        s.library().saveHistory(watched("episode", "s1e4", "7", 300'000, 2'400'000));
        QVERIFY(back());
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("button-watch"), 2000);
    }

    // A series without episodes: the watch button can do nothing, so it is disabled and the keys pass it
    // by; My list holds the focus.
    void seriesWithoutEpisodes()
    {
        seriesReplies = {TestReply::json(seriesAnswer({}))};
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m1"), 3000);
        QVERIFY(step(Qt::Key_Down, QStringLiteral("card-s7")));
        scene->key(Qt::Key_Return);
        QVERIFY(opened("series", 2));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item("seriesNoSeasons") != nullptr, 3000);
        QQuickItem *watch = RootScene::find(scene->nav()->top()->content(), QStringLiteral("button-watch"));
        QVERIFY(watch);
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isEnabled(), 2000);
        QVERIFY(watch->opacity() < 1);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("button-myList"), 2000);
        scene->key(Qt::Key_Left);
        scene->key(Qt::Key_Up);
        QCOMPARE(scene->focusName(), QStringLiteral("button-myList"));
        QCOMPARE(scene->nav()->depth(), 2);
    }

    void seriesRetry()
    {
        seriesReplies = {TestReply::statusOnly(500), TestReply::json(seriesAnswer({1}))};
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("card-m1"), 3000);
        QVERIFY(step(Qt::Key_Down, QStringLiteral("card-s7")));
        scene->key(Qt::Key_Return);
        QVERIFY(opened("series", 2));
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("retryButton"), 3000);
        QCOMPARE(scene->text("retryTitle"), QStringLiteral("Could not load the episodes"));
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->focusName(), QStringLiteral("button-watch"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(
            RootScene::find(scene->nav()->top()->content(), QStringLiteral("button-watch"))->property("label").toString(),
            QStringLiteral("Watch T1:E1"), 3000);
        QVERIFY(step(Qt::Key_Down, "season-0"));
    }
};

QTEST_MAIN(TestDetailsScreen)
#include "test_details_screen.moc"
