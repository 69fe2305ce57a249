// The details pages' controllers without a view, over a real session and a scripted account server on
// 127.0.0.1: the details fetched once (an answer, an answer that is no object, a failure, an answer
// after the page closed, no account), the header and buttons built from it, the play requests, my list,
// the related titles kept across notifications, the series' states with their log entries and retry,
// the resume season and row start, and the next-episode link.
#include "details_fixture.h"
#include "support/test_server.h"
#include "support/ui/session_fixture.h"
#include "ui/canvas/tav_env.h"
#include "ui/content/catalog_memo.h"
#include "ui/content/info_fetch.h"
#include "ui/content/title_ref.h"
#include "ui/screens/details/details_movie.h"
#include "ui/screens/details/details_series.h"
#include "ui/strings/tav_strings.h"

#include <QAbstractItemModelTester>
#include <QSemaphore>
#include <QtTest>

using namespace details_test;

// Lets a TestReply travel through QVariant, which the data tables need for their "reply" column.
Q_DECLARE_METATYPE(TestReply)

namespace {

// Reads the labels through data(), as a view would. The cast and version lists are passed in here
// too, so the helper is not limited to the buttons.
QStringList labelsOf(const DetailsButtonsModel *m)
{
    QStringList out;
    for (int i = 0; i < m->count(); ++i)
        out.append(m->data(m->index(i), DetailsButtonsModel::LabelRole).toString());
    return out;
}

// One answer that exercises each conversion the header makes. Its release date says 2019 while the
// catalog name of movie 1 says 2018, and the tests expect 2018 to be shown.
const QByteArray kMovieAnswer = R"({"info":{"plot":"A long night.","releasedate":"2019-05-01","genre":"Drama, Ação",
"director":"Ana Souza","cast":"Carla Dias, Davi Reis","duration":"01:35:00","age":"14",
"backdrop_path":["http://img.test/back.jpg"]},"movie_data":{"container_extension":"mkv"}})";

}  // namespace

// A test usually fills replies, calls openCatalog, builds a page with moviePage or seriesPage, and
// then calls start. The controllers are given a pointer to f's session, so they must be gone
// before cleanup resets f; keeping them as locals of the test function ensures that.
class TestDetailsController : public QObject
{
    Q_OBJECT

    TestServer server;
    // Answers in turn (the last repeats), and what was asked.
    QList<TestReply> replies;
    // The "action" value of each request in order of arrival, so its size is also the number of
    // requests the server saw.
    QStringList asked;
    std::unique_ptr<SessionFixture> f;

    // With client false the session has a catalog but no account, which is how the tests reach the
    // paths that must not send a request.
    void openCatalog(bool client = true)
    {
        Parts p;
        p.vodCats = cats({{"10", "Ação"}, {"11", "Drama"}});
        p.seriesCats = cats({{"20", "Séries"}});
        // Movies 1 and 2 differ only by "4K", so each is a version of the other. 3 and 4 share
        // category 10 with them and become the similar titles, while 5 sits alone in category 11.
        p.vod = QList<VodItem>{movie("1", "Noite Longa (2018)", "10", 30), movie("2", "Noite Longa 4K (2018)", "10", 20),
                               movie("3", "Outra", "10", 10), movie("4", "Mais Uma", "10", 5), movie("5", "Sem Ano", "11")};
        p.series = QList<SeriesItem>{series("7", "Mar Aberto (2014)", "20", 5), series("8", "Mar Aberto 4K (2014)", "20", 4),
                                     series("9", "Ilha", "20", 3)};
        f->session.list().setCatalog(catalogOf(p));
        if (client)
            f->session.list().setClient(
                XtreamClient(XtreamLogin{server.baseUrl(), QStringLiteral("u"), QStringLiteral("p")}));
    }
    // Finds the movie by id in the open catalog, so openCatalog has to run first. An id that is
    // not there yields a hand-made reference with its own title, which movieFromTheCatalog uses
    // with "99".
    std::unique_ptr<MovieDetailsController> moviePage(const QString &id)
    {
        auto c = std::make_unique<MovieDetailsController>();
        c->setDeps({&f->session});
        const VodItem *m = nullptr;
        for (const VodItem &v : *f->session.list().catalog()->vod())
            if (v.id == id)
                m = &v;
        c->setMovie(m ? TitleRef::of(*m) : TitleRef{"movie", id, "Fora do Catálogo", {}, {}});
        return c;
    }
    std::unique_ptr<SeriesDetailsController> seriesPage(const QString &id = QStringLiteral("7"))
    {
        auto c = std::make_unique<SeriesDetailsController>();
        c->setDeps({&f->session});
        c->setSeries(TitleRef::of(f->session.list().catalog()->series()->at(0)));
        if (id != QLatin1String("7"))
            c->setSeries(TitleRef{"series", id, {}, {}, {}});
        return c;
    }

private slots:
    void initTestCase()
    {
        // One handler serves the whole run. It reads replies when a request arrives, so a test can
        // script its answers at any point before start.
        server.route("/player_api.php", [this](const TestRequest &r) {
            asked.append(QString::fromUtf8(r.queryValue("action")));
            // A test that scripts nothing gets a 500, so a start() whose outcome does not matter
            // there still receives an answer.
            if (replies.isEmpty())
                return TestReply::statusOnly(500);
            return replies.size() > 1 ? replies.takeFirst() : replies.first();
        });
        QVERIFY(server.isListening());
        TavEnv::instance()->unexposedDelayMs = 0;
    }
    // Runs before every data row. The new SessionFixture brings an empty log and no history, which
    // the tests rely on when they count log events from 0.
    void init()
    {
        Strings::setLang(QStringLiteral("en"));
        replies.clear();
        asked.clear();
        f = std::make_unique<SessionFixture>();
        f->prefs.scope = QStringLiteral("list-d");
    }
    void cleanup() { f.reset(); }

    // --- Movie ---------------------------------------------------------------------------------------------

    void movieFetch_data()
    {
        QTest::addColumn<TestReply>("reply");
        QTest::addColumn<bool>("detailed");
        QTest::newRow("an answer") << TestReply::json(kMovieAnswer) << true;
        // Valid JSON of the wrong shape must end the same way as the HTTP failure below it:
        // loading is over and no details are shown.
        QTest::newRow("not an object") << TestReply::json("[1,2]") << false;
        QTest::newRow("a failure") << TestReply::statusOnly(503) << false;
    }
    void movieFetch()
    {
        QFETCH(TestReply, reply);
        QFETCH(bool, detailed);
        openCatalog();
        replies = {reply};
        auto c = moviePage("1");
        // Attached before start, so the changes the answer makes to the four models are checked as
        // well.
        QAbstractItemModelTester t1(c->buttons()), t2(c->versions()), t3(c->cast()), t4(c->similar());
        // The page counts as loading before start is called, and until then its header is built
        // from the catalog's record alone.
        QVERIFY(c->loading());
        QCOMPARE(c->header().picture, QStringLiteral("http://img.test/m1.jpg"));
        QCOMPARE(c->header().title, QStringLiteral("Noite Longa"));
        c->start();
        // A second start must not ask again; the list of requests below has to hold a single
        // entry.
        c->start();
        QTRY_VERIFY(!c->loading());
        QCOMPARE(asked, QStringList{"get_vod_info"});
        // A movie that gets no details is not logged, unlike a series, whose failure writes a
        // load_error.
        QCOMPARE(f->log.events().size(), 0);
        const DetailsHeader h = c->header();
        QCOMPARE(h.meta.first(), QStringLiteral("2018"));
        QCOMPARE(h.rating, QStringLiteral("7.5"));
        if (detailed) {
            // The duration 01:35:00 becomes "1h 35min". The year stays the one from the catalog
            // name, not the 2019 of the answer.
            QCOMPARE(h.meta, (QStringList{"2018", "1h 35min"}));
            QCOMPARE(h.age, QStringLiteral("14"));
            QCOMPARE(h.genres, QStringLiteral("Drama · Ação"));
            QCOMPARE(h.plot, QStringLiteral("A long night."));
            QCOMPARE(h.picture, QStringLiteral("http://img.test/back.jpg"));
            // The director comes first and the cast, split at its commas, follows: one name and
            // two make three.
            QCOMPARE(labelsOf(c->cast()), (QStringList{"Ana Souza", "Carla Dias", "Davi Reis"}));
        } else {
            QCOMPARE(h.meta, QStringList{"2018"});
            QCOMPARE(h.plot, QString());
            QCOMPARE(h.picture, QStringLiteral("http://img.test/m1.jpg"));
            QCOMPARE(c->cast()->count(), 0);
        }
    }

    void movieAnswerAfterClose()
    {
        openCatalog();
        TestReply slow = TestReply::json(kMovieAnswer);
        // The delay keeps the answer back until close() has run.
        slow.delayMs = 150;
        replies = {slow};
        auto c = moviePage("1");
        QSignalSpy header(c.get(), &DetailsPage::headerChanged);
        c->start();
        c->close();
        // The answer is counted even though it is dropped. Waiting for the count matters, because
        // the checks below would also pass if nothing had arrived yet.
        QTRY_COMPARE(c->infoAnswers(), 1);
        // A dropped answer changes nothing, so the page still reports loading.
        QVERIFY(c->loading());
        QCOMPARE(header.size(), 0);
        QCOMPARE(c->info(), MovieInfo());
    }

    // The answer is in and waits for its parse on the pool when the page closes: it is dropped there.
    void answerParsedAfterClose_data()
    {
        QTest::addColumn<bool>("series");
        QTest::newRow("movie") << false;
        QTest::newRow("series") << true;
    }
    void answerParsedAfterClose()
    {
        QFETCH(bool, series);
        openCatalog();
        replies = {TestReply::json(
            series ? QByteArray(R"({"info":{"plot":"P"},"episodes":{"1":[{"id":"71","episode_num":1}]}})") : kMovieAnswer)};
        QThreadPool &pool = CatalogMemoHub::pool();
        const int threads = pool.maxThreadCount();
        // With a single thread, held by the task below, any parse has to queue behind it. The old
        // limit is kept because the pool is shared with the other tests.
        pool.setMaxThreadCount(1);
        // The task holds its own reference, so the semaphore outlives this function if the task is
        // still waiting when the function ends.
        auto gate = std::make_shared<QSemaphore>();
        pool.start([gate] { gate->acquire(); });
        // This counter runs on across tests, so only its growth from here says anything.
        const int parses = infoParsesStarted();
        std::unique_ptr<MovieDetailsController> movie = series ? nullptr : moviePage("1");
        std::unique_ptr<SeriesDetailsController> show = series ? seriesPage() : nullptr;
        DetailsPage *page = series ? static_cast<DetailsPage *>(show.get()) : movie.get();
        QSignalSpy header(page, &DetailsPage::headerChanged);
        if (series)
            show->start();
        else
            movie->start();
        // The only thread is blocked, so the count must rise when the parse is queued, not when it
        // runs. That is the moment to close the page: the answer is in and not yet parsed.
        QTRY_COMPARE_WITH_TIMEOUT(infoParsesStarted(), parses + 1, 5000);
        page->close();
        gate->release();
        QVERIFY(pool.waitForDone(5000));
        // Put back as soon as the pool is idle, or later tests would go on with one thread.
        pool.setMaxThreadCount(threads);
        // The result still has to travel back from the pool through the event loop, so an idle
        // pool alone does not mean the page has seen it.
        QTRY_COMPARE(series ? show->infoAnswers() : movie->infoAnswers(), 1);
        QCOMPARE(header.size(), 0);
        if (series) {
            QCOMPARE(show->episodes()->count(), 0);
        } else {
            QVERIFY(movie->loading());
            QCOMPARE(movie->info(), MovieInfo());
        }
    }

    void movieWithoutClient()
    {
        openCatalog(false);
        auto c = moviePage("1");
        QSignalSpy play(c.get(), &DetailsPage::openPlayerRequested);
        c->start();
        // Without an account there is nothing to wait for: loading ends within start() itself, and
        // no request is counted.
        QVERIFY(!c->loading());
        QCOMPARE(c->infoRequests(), 0);
        c->press(QStringLiteral("watch"));
        QCOMPARE(play.size(), 0);
        // The related titles still come from the catalog.
        QCOMPARE(c->versions()->count(), 1);
    }

    void moviePlayAndMyList()
    {
        openCatalog();
        // Stopped at 754000 of 3600000 ms, that is 12 min 34 s into an hour, which turns the first
        // button into Continue and adds "From the start".
        f->prefs.saveHistory(watched("movie", "1", {}, 754000, 3600000));
        auto c = moviePage("1");
        c->start();
        QCOMPARE(labelsOf(c->buttons()), (QStringList{"Continue", "From the start", "My list"}));
        QSignalSpy play(c.get(), &DetailsPage::openPlayerRequested);
        c->press(QStringLiteral("watch"));
        c->press(QStringLiteral("fromStart"));
        QCOMPARE(play.size(), 2);
        const PlayRequest resume = *PlayRequest::fromVariant(play[0][0]);
        // Continue carries the stored position and asks nothing. "From the start" is just as
        // direct, with position 0.
        QCOMPARE(resume.startMs, 754000);
        QVERIFY(!resume.ask);
        QCOMPARE(resume.subtitle, QStringLiteral("2018"));
        QCOMPARE(PlayRequest::fromVariant(play[1][0])->startMs, 0);
        QVERIFY(!PlayRequest::fromVariant(play[1][0])->ask);

        // The same key adds and removes: the first press stores the favorite and the second takes
        // it away, and the label follows both times.
        c->press(QStringLiteral("myList"));
        QVERIFY(f->prefs.isFavorite("movie", "1"));
        QCOMPARE(labelsOf(c->buttons()).last(), QStringLiteral("In my list"));
        c->press(QStringLiteral("myList"));
        QCOMPARE(labelsOf(c->buttons()).last(), QStringLiteral("My list"));
    }

    // Versions replace the page, similar titles push one; the catalog is not scanned again for a
    // notification that changed none of the memo's key.
    void movieRelated()
    {
        openCatalog();
        auto c = moviePage("1");
        QCOMPARE(labelsOf(c->versions()), QStringList{"4K"});
        // Movies 3 and 4. The page's own title and its 4K version are left out although they share
        // the category, and movie 5 belongs to another one.
        QCOMPARE(c->similar()->count(), 2);
        QCOMPARE(c->lines(), (QStringList{"buttons", "versions", "similar"}));
        const int computed = c->related().computations();
        f->session.notify();
        // History is not part of the memo's key, so neither this nor the plain notification may
        // lead to a new scan. The catalog order further down is part of it and costs exactly one.
        f->session.library().saveHistory(watched("movie", "3"));
        QCOMPARE(c->related().computations(), computed);
        f->session.settings().setCatalogOrder("movie", CatalogOrder::alphabetical);
        QCOMPARE(c->related().computations(), computed + 1);

        QSignalSpy open(c.get(), &DetailsPage::openTitleRequested);
        c->openVersion(0);
        c->openSimilar(1);
        // There is one version only, so index 5 is out of range and must be ignored; the two calls
        // above account for both signals.
        c->openVersion(5);
        QCOMPARE(open.size(), 2);
        QCOMPARE(open[0][0].value<TitleRef>().id, QStringLiteral("2"));
        // The second argument tells whether the new page takes the place of this one: true for a
        // version, false for a similar title.
        QCOMPARE(open[0][1].toBool(), true);
        QCOMPARE(open[1][1].toBool(), false);
    }

    // The argument holds only what the opener knew; the catalog's record replaces it, and an id the
    // catalog does not hold keeps the argument's texts.
    void movieFromTheCatalog()
    {
        openCatalog();
        auto c = std::make_unique<MovieDetailsController>();
        c->setDeps({&f->session});
        // Only the kind and the id are given, so a title and a rating in the header can have come
        // only from the catalog.
        c->setMovie(TitleRef{"movie", "4", {}, {}, {}});
        QCOMPARE(c->header().title, QStringLiteral("Mais Uma"));
        QCOMPARE(c->header().rating, QStringLiteral("7.5"));
        auto gone = moviePage("99");
        QCOMPARE(gone->header().title, QStringLiteral("Fora do Catálogo"));
        QCOMPARE(gone->similar()->count(), 0);
    }

    void creditOpensSearch()
    {
        openCatalog();
        replies = {TestReply::json(kMovieAnswer)};
        auto c = moviePage("1");
        c->start();
        // The credits arrive with the answer, so openCredit has nothing to open before this point.
        QTRY_VERIFY(!c->loading());
        QSignalSpy search(c.get(), &DetailsPage::openSearchRequested);
        c->openCredit(0);
        c->openCredit(2);
        // The credits are numbered 0 to 2, director first; 3 is one past the end and opens no
        // search.
        c->openCredit(3);
        QCOMPARE(search.size(), 2);
        QCOMPARE(search[0][0].toString(), QStringLiteral("Ana Souza"));
        QCOMPARE(search[1][0].toString(), QStringLiteral("Davi Reis"));
    }

    // --- Series --------------------------------------------------------------------------------------------

    void seriesFetch_data()
    {
        QTest::addColumn<TestReply>("reply");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("logged");
        QTest::newRow("an answer") << TestReply::json(seriesAnswer({3, 2})) << int(SeriesDetailsController::Loaded) << "";
        // A season without episodes counts as no season. That is an empty series, not a failure,
        // so nothing is logged and no retry is offered.
        QTest::newRow("no seasons") << TestReply::json(R"({"episodes":{"1":[]}})") << int(SeriesDetailsController::Empty)
                                    << "";
        QTest::newRow("not an object") << TestReply::json("[]") << int(SeriesDetailsController::Failed)
                                       << "seriesInfo: not a series answer";
        // The logged text keeps the HTTP status, while a refused connection, which has none, is
        // logged as "network".
        QTest::newRow("a failure") << TestReply::statusOnly(502) << int(SeriesDetailsController::Failed)
                                   << "seriesInfo: HTTP 502";
        QTest::newRow("refused") << TestReply::refused() << int(SeriesDetailsController::Failed) << "seriesInfo: network";
    }
    void seriesFetch()
    {
        QFETCH(TestReply, reply);
        QFETCH(int, state);
        QFETCH(QString, logged);
        openCatalog();
        replies = {reply};
        auto c = seriesPage();
        QAbstractItemModelTester t1(c->seasons()), t2(c->episodes());
        QSignalSpy retryFocus(c.get(), &SeriesDetailsController::focusRetryRequested);
        QCOMPARE(c->state(), int(SeriesDetailsController::Loading));
        // Until the episodes are known the button cannot name one; after the answer it reads
        // "Watch T1:E1".
        QVERIFY(labelsOf(c->buttons()).first() == QStringLiteral("Watch"));
        c->start();
        QTRY_COMPARE(c->state(), state);
        QCOMPARE(asked, QStringList{"get_series_info"});
        const bool failed = state == int(SeriesDetailsController::Failed);
        QCOMPARE(f->log.events().size(), failed ? 1 : 0);
        if (failed) {
            const AppLogEvent &e = f->log.events().first();
            QCOMPARE(e.kind, QStringLiteral("load_error"));
            QCOMPARE(e.msg, logged);
            QCOMPARE(e.where, QStringLiteral("series_info"));
            // The focus request may come later than the state change, so it is polled for.
            QTRY_COMPARE(retryFocus.size(), 1);
            QVERIFY(c->lines().contains("retry"));
            QVERIFY(!c->lines().contains("seasons"));
        } else {
            QCOMPARE(retryFocus.size(), 0);
        }
        if (state == int(SeriesDetailsController::Loaded)) {
            QCOMPARE(c->header().meta, (QStringList{"2014", "2 seasons"}));
            QCOMPARE(labelsOf(c->buttons()), (QStringList{"Watch T1:E1", "My list"}));
            QCOMPARE(c->seasons()->count(), 2);
            // The answer has seasons of 3 and 2 episodes. Only the chosen season's episodes are in
            // the row, and with no history that is the first season.
            QCOMPARE(c->episodes()->count(), 3);
            QCOMPARE(c->header().picture, QStringLiteral("http://img.test/back.jpg"));
            QVERIFY(c->lines().contains("seasons") && c->lines().contains("episodes"));
        }
    }

    void seriesRetry()
    {
        openCatalog();
        // The first request takes the failure, and the retry gets the answer with one season of
        // one episode.
        replies = {TestReply::statusOnly(500), TestReply::json(seriesAnswer({1}))};
        auto c = seriesPage();
        c->start();
        QTRY_COMPARE(c->state(), int(SeriesDetailsController::Failed));
        QSignalSpy watchFocus(c.get(), &SeriesDetailsController::focusWatchRequested);
        c->press(QStringLiteral("retry"));
        // The state is back to Loading before press returns, with the first button marked busy,
        // and the focus is then asked to go to the watch button.
        QCOMPARE(c->state(), int(SeriesDetailsController::Loading));
        QVERIFY(c->buttons()->data(c->buttons()->index(0), DetailsButtonsModel::BusyRole).toBool());
        QTRY_COMPARE(watchFocus.size(), 1);
        QTRY_COMPARE(c->state(), int(SeriesDetailsController::Loaded));
        QCOMPARE(c->header().meta.last(), QStringLiteral("1 season"));
        QCOMPARE(asked.size(), 2);
    }

    void seriesWithoutClient()
    {
        openCatalog(false);
        auto c = seriesPage();
        c->start();
        // A series with no account ends as Empty at once, not as Failed, so neither a log entry
        // nor a retry follows.
        QCOMPARE(c->state(), int(SeriesDetailsController::Empty));
        QCOMPARE(f->log.events().size(), 0);
        QSignalSpy play(c.get(), &DetailsPage::openPlayerRequested);
        c->press(QStringLiteral("watch"));
        QCOMPARE(play.size(), 0);
    }

    void seriesAnswerAfterClose()
    {
        openCatalog();
        // A failure is the telling case here: on an open page it would change the state and write
        // to the log, and a closed page must do neither.
        TestReply slow = TestReply::statusOnly(500);
        slow.delayMs = 150;
        replies = {slow};
        auto c = seriesPage();
        QSignalSpy state(c.get(), &SeriesDetailsController::stateChanged);
        c->start();
        c->close();
        QTRY_COMPARE(c->infoAnswers(), 1);
        // start() sends no change either, since the page was already in Loading.
        QCOMPARE(state.size(), 0);
        QCOMPARE(f->log.events().size(), 0);
    }

    // The last watched episode is the fifth of the second season: that season, Continue T2:E5 from its
    // position without a question, the row from 432; after an episode is started from the cards the
    // season's row starts at its beginning.
    void seriesResume()
    {
        openCatalog();
        // Episode s2e5 of series 7, stopped at 600000 of 2700000 ms, that is 10 of its 45 minutes.
        f->prefs.saveHistory(watched("episode", "s2e5", "7", 600000, 2700000));
        replies = {TestReply::json(seriesAnswer({3, 9}))};
        auto c = seriesPage();
        c->start();
        QTRY_COMPARE(c->state(), int(SeriesDetailsController::Loaded));
        // Seasons and cards count from 0, so the second season is 1 and its fifth episode is card
        // 4.
        QCOMPARE(c->selectedSeason(), 1);
        QCOMPARE(c->rowKey(), QStringLiteral("season-1"));
        QCOMPARE(labelsOf(c->buttons()).first(), QStringLiteral("Continue T2:E5"));
        QCOMPARE(c->startIndex(), 4);
        QCOMPARE(c->firstOffset(1920), 432.0);
        QSignalSpy play(c.get(), &DetailsPage::openPlayerRequested);
        c->press(QStringLiteral("watch"));
        const PlayRequest r = *PlayRequest::fromVariant(play.last()[0]);
        QCOMPARE(r.id, QStringLiteral("s2e5"));
        QCOMPARE(r.startMs, 600000);
        QVERIFY(!r.ask);

        QSignalSpy season(c.get(), &SeriesDetailsController::seasonChanged);
        c->selectSeason(0);
        QCOMPARE(season.size(), 1);
        // The resume point belongs to the other season, so this row starts at its first card.
        QCOMPARE(c->startIndex(), 0);
        c->playCard(1);
        const PlayRequest card = *PlayRequest::fromVariant(play.last()[0]);
        QCOMPARE(card.id, QStringLiteral("s1e2"));
        // An episode opened from its card has the player ask first, while the watch button above
        // went straight to the position.
        QVERIFY(card.ask);
        QCOMPARE(card.startMs, 0);
        // From here on the resume place no longer sets the row start. Back in the second season
        // the index is 0, where it was 4 before the card was played.
        QVERIFY(c->moved());
        c->selectSeason(1);
        QCOMPARE(c->startIndex(), 0);
        QCOMPARE(c->firstOffset(1920), 0.0);
    }

    // The link follows the season and never crosses into the next; a closed page answers none.
    void nextEpisodeLink()
    {
        openCatalog();
        replies = {TestReply::json(seriesAnswer({2, 2}))};
        auto c = seriesPage();
        c->start();
        QTRY_COMPARE(c->state(), int(SeriesDetailsController::Loaded));
        // The first of two episodes in season 1, so a next one exists.
        const std::optional<PlayRequest> first = c->request(0, 0, true);
        QVERIFY(first && first->hasNext());
        const std::optional<PlayRequest> second = first->callNext();
        QCOMPARE(second->id, QStringLiteral("s1e2"));
        QVERIFY(!second->ask);
        QCOMPARE(second->startMs, 0);
        // s1e2 closes its season. The second season has episodes too, but the link must end here.
        QVERIFY(!second->callNext());
        // Taken while the page is open, and s2e2 would follow it, so the missing answer below can
        // come only from close().
        const std::optional<PlayRequest> other = c->request(1, 0);
        c->close();
        QVERIFY(!other->callNext());
        // The request outlives its page here. Its link must notice that the controller is gone and
        // answer nothing, without reaching into the destroyed object.
        c.reset();
        QVERIFY(!first->callNext());
    }
};

QTEST_MAIN(TestDetailsController)
#include "test_details_controller.moc"
