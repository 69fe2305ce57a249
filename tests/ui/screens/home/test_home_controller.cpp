// The home screen's rules without a view, over a real session and a scripted server for the movie
// details: the hero's debounce, the details cache (kept, failed, not an object, merged while in flight,
// late after the page closed, applied to the hero on show), the steps between rows, the remembered card
// after the items changed, the activation intents, the operator messages in sequence, the layout numbers,
// and the models checked by QAbstractItemModelTester through every change.
#include "ui/screens/home/home_controller.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "home_fixture.h"
#include "support/manual_clock.h"
#include "support/test_server.h"
#include "support/ui/off_thread.h"
#include "ui/strings/tav_strings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace home;

Q_DECLARE_METATYPE(TestReply)

namespace {

PanelMessage message(const char *id, bool once, const char *title = "Aviso", const char *body = "")
{
    PanelMessage m;
    m.id = QString::fromLatin1(id);
    m.once = once;
    m.title = QString::fromUtf8(title);
    m.titleEn = QStringLiteral("Notice ") + m.id;
    m.body = QString::fromUtf8(body);
    return m;
}

}  // namespace

class TestHomeController : public QObject
{
    Q_OBJECT

    AppLog log;
    std::unique_ptr<AppPrefs> prefs;
    std::unique_ptr<AppSession> session;
    TestServer server;
    // Answers of get_vod_info by vod id; an id without one answers 500.
    QHash<QString, TestReply> answers;
    ManualClock clock;

    // The page as it stands once what it makes off the GUI thread landed.
    std::unique_ptr<HomeController> make()
    {
        auto c = std::make_unique<HomeController>();
        c->setDeps({session.get(), &clock});
        offthread::settle();
        return c;
    }

    // Movies 1 to 3 in one category, series 7, one live channel; movie 1 and an episode of 7 watched.
    void openCatalog()
    {
        Parts p;
        p.liveCats = cats({{"1", "Abertos"}});
        p.live = QList<LiveStream>{channel("40", "Canal Quarenta", "1", "40")};
        p.vodCats = cats({{"10", "Ação"}});
        p.seriesCats = cats({{"20", "Drama"}});
        p.vod = QList<VodItem>{movie("1", "Um (2001)", "10", 30), movie("2", "Dois", "10", 20),
                               movie("3", "Três", "10", 10)};
        p.series = QList<SeriesItem>{series("7", "Sete", "20", 5)};
        session->list().setCatalog(catalogOf(p));
        session->list().setClient(XtreamClient(XtreamLogin{server.baseUrl(), QStringLiteral("u"), QStringLiteral("p")}));
        WatchEntry e = watched("episode", "e1", "7");
        prefs->saveHistory(e);
        prefs->saveHistory(watched("movie", "1", {}, 600000, 3600000));
    }

    int vodInfoRequests() const
    {
        int n = 0;
        for (const TestRequest &r : server.requests())
            n += r.queryValue("action") == "get_vod_info";
        return n;
    }

private slots:
    void initTestCase()
    {
        server.route("/player_api.php", [this](const TestRequest &r) {
            return answers.value(QString::fromUtf8(r.queryValue("vod_id")), TestReply::statusOnly(500));
        });
        QVERIFY(server.isListening());
    }

    void init()
    {
        Strings::setLang(QStringLiteral("en"));
        prefs = std::make_unique<AppPrefs>(std::make_unique<MemoryKeyValueStore>());
        prefs->scope = QStringLiteral("list-a");
        session = std::make_unique<AppSession>(QString(), log, PlatformInfo(), *prefs);
        answers.clear();
        server.clearLog();
        openCatalog();
    }
    void cleanup()
    {
        session.reset();
        prefs.reset();
    }

    // Opened before the catalog-wide lists and the live grouping are made: loading lines where their
    // rows go, then the rows, through model changes the tester accepts.
    void openedBeforeTheListsLand()
    {
        auto c = std::make_unique<HomeController>();
        QAbstractItemModelTester rowsTester(c->rowsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        c->setDeps({session.get(), &clock});
        QStringList loading;
        for (int i = 0; i < c->rowsModel()->count(); ++i)
            loading.append(c->rowsModel()->keyAt(i));
        QCOMPARE(loading, (QStringList{"live", "featured_movies", "featured_series"}));
        QVERIFY(c->noCards());
        QVERIFY(c->rowList().at(0).loading && c->rowList().at(1).loading && c->rowList().at(2).loading);
        const auto landed = [&c] {
            for (const HomeRow &r : c->rowList())
                if (r.loading)
                    return false;
            return c->rowList().size() == 6;
        };
        QTRY_VERIFY_WITH_TIMEOUT(landed(), 5000);
        QCOMPARE(c->rowsModel()->count(), 6);
        QCOMPARE(c->rowsModel()->keyAt(0), QStringLiteral("continue"));
        QVERIFY(!c->noCards());
        for (const HomeRow &r : c->rowList())
            QVERIFY2(!r.loading && !r.items.isEmpty(), qPrintable(r.id));
    }

    void rowsAndModels()
    {
        auto c = make();
        QAbstractItemModelTester rowsTester(c->rowsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(c->rowsModel()->count(), 6);
        QCOMPARE(c->rowsModel()->keyAt(0), QStringLiteral("continue"));
        auto *cards = c->rowsModel()->cardsOf(QStringLiteral("continue"));
        QVERIFY(cards);
        QAbstractItemModelTester cardsTester(cards, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(cards->count(), 2);
        QCOMPARE(cards->keyAt(0), QStringLiteral("hmovie1"));
        QCOMPARE(cards->data(cards->index(0), HomeCardsModel::SubtitleRole).toString(),
                 QStringLiteral("Movie · 50 min left"));
        QVERIFY(c->rowsModel()->data(c->rowsModel()->index(0), HomeRowsModel::FirstRole).toBool());
        QVERIFY(!c->rowsModel()->data(c->rowsModel()->index(1), HomeRowsModel::FirstRole).toBool());
        // Before any focus the hero is the first card's.
        QCOMPARE(c->hero().title, QStringLiteral("Watched 1"));
        QVERIFY(c->hero().hasProgress);

        // A language change: the same rows and cards, titles changed in place (nothing removed or reset).
        QSignalSpy removed(c->rowsModel(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(c->rowsModel(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(c->rowsModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy cardsRemoved(cards, &QAbstractItemModel::rowsRemoved);
        Strings::setLang(QStringLiteral("pt"));
        QCOMPARE(removed.count() + reset.count() + cardsRemoved.count(), 0);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(c->rowsModel()->data(c->rowsModel()->index(0), HomeRowsModel::TitleRole).toString(),
                 QStringLiteral("Continuar assistindo"));
        QCOMPARE(c->rowsModel()->cardsOf(QStringLiteral("continue")), cards);

        // A title watched: the row changes by its keys.
        session->library().saveHistory(watched("movie", "2"));
        QCOMPARE(cards->count(), 3);
        QCOMPARE(cards->keyAt(0), QStringLiteral("hmovie2"));

        // The unlock changes nothing here.
        session->library().setAdultUnlocked(true);
        QCOMPARE(c->rowsModel()->count(), 6);

        // The list goes: no rows, no hero.
        session->list().setCatalog(nullptr);
        session->notify();
        QCOMPARE(c->rowsModel()->count(), 0);
        QVERIFY(c->noCards());
        QVERIFY(!c->hero().has);
    }

    // A quick run over several cards changes the hero once, 250 ms after the last move.
    void heroDebounce()
    {
        auto c = make();
        QSignalSpy hero(c.get(), &HomeController::heroChanged);
        c->cardFocused(QStringLiteral("recent_movies"), QStringLiteral("m1"));
        clock.advance(100);
        c->cardFocused(QStringLiteral("recent_movies"), QStringLiteral("m2"));
        clock.advance(100);
        c->cardFocused(QStringLiteral("featured_series"), QStringLiteral("s7"));
        clock.advance(249);
        QCOMPARE(hero.count(), 0);
        QVERIFY(!c->shownHero());
        clock.advance(1);
        QCOMPARE(hero.count(), 1);
        QCOMPARE(c->hero().title, QStringLiteral("Sete"));
        QCOMPARE(c->hero().plot, QStringLiteral("Plot of Sete"));
        QCOMPARE(c->detailRequests(), 0);  // a series asks for nothing
    }

    // The movie details for the hero: what is kept, what is asked again, and what the hero then shows.
    void details_data()
    {
        QTest::addColumn<TestReply>("reply");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("backdrop");
        QTest::addColumn<QString>("plot");
        QTest::newRow("ok") << TestReply::json(
                                   "{\"info\":{\"plot\":\"Um enredo.\",\"backdrop_path\":[\"http://img.test/bd1.jpg\"]}}")
                            << true << "http://img.test/bd1.jpg"
                            << "Um enredo.";
        QTest::newRow("no backdrop: the poster stays")
            << TestReply::json("{\"info\":{\"plot\":\"Só enredo.\"}}") << true << "http://img.test/m1.jpg"
            << "Só enredo.";
        QTest::newRow("failure: not kept") << TestReply::statusOnly(503) << false << "http://img.test/m1.jpg"
                                           << "";
        QTest::newRow("not an object: kept empty") << TestReply::json("[1,2]") << true << "http://img.test/m1.jpg"
                                                   << "";
    }
    void details()
    {
        QFETCH(TestReply, reply);
        QFETCH(bool, kept);
        QFETCH(QString, backdrop);
        QFETCH(QString, plot);
        answers.insert(QStringLiteral("1"), reply);
        auto c = make();
        c->cardFocused(QStringLiteral("recent_movies"), QStringLiteral("m1"));
        clock.advance(250);
        QCOMPARE(c->hero().backdrop, QStringLiteral("http://img.test/m1.jpg"));  // the poster first
        QTRY_COMPARE_WITH_TIMEOUT(vodInfoRequests(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(c->detailAnswers(), 1, 5000);
        QCOMPARE(c->detailsCache().contains(QStringLiteral("1")), kept);
        QCOMPARE(c->hero().backdrop, backdrop);
        QCOMPARE(c->hero().plot, plot);
        QCOMPARE(c->hero().title, QStringLiteral("Um"));

        // The same movie again, from another card and back: the cache answers, or a failure is asked again.
        c->cardFocused(QStringLiteral("recent_movies"), QStringLiteral("m2"));
        clock.advance(250);
        QTRY_COMPARE_WITH_TIMEOUT(c->detailAnswers(), 2, 5000);
        c->cardFocused(QStringLiteral("recent_movies"), QStringLiteral("m1"));
        clock.advance(250);
        QCOMPARE(c->hero().backdrop, backdrop);
        if (kept)
            QCOMPARE(c->hero().plot, plot);
        QTRY_COMPARE_WITH_TIMEOUT(vodInfoRequests(), kept ? 2 : 3, 5000);
    }

    // The hero on show follows its card while the focus is elsewhere (the top bar, another page): a new
    // position shows its new progress, and an entry taken out of the history leaves the hero to the
    // first card instead of showing what was erased.
    void shownHeroFollowsItsCard()
    {
        auto c = make();
        c->cardFocused(QStringLiteral("continue"), QStringLiteral("hepisodee1"));
        clock.advance(250);
        QCOMPARE(c->hero().title, QStringLiteral("Watched e1"));
        c->rowsBlurred();

        WatchEntry later = watched("episode", "e1", "7", 1800000, 3600000);
        session->library().saveHistory(later);
        QCOMPARE(c->hero().title, QStringLiteral("Watched e1"));
        QVERIFY(c->hero().hasProgress);
        QCOMPARE(c->hero().progress, 0.5);

        QSignalSpy hero(c.get(), &HomeController::heroChanged);
        session->library().removeHistory(later);
        QCOMPARE(hero.count(), 1);
        QVERIFY(!c->shownHero());
        QCOMPARE(c->hero().title, QStringLiteral("Watched 1"));  // the first card's, the movie still watched
    }

    // A request in flight is not sent twice; its answer goes to the hero on show when it lands, not to the
    // one of the moment it was asked (the continue-watching card of the same movie, with its progress).
    void staleHeroAndMerge()
    {
        TestReply slow = TestReply::json(
            "{\"info\":{\"plot\":\"Enredo.\",\"backdrop_path\":[\"http://img.test/bd1.jpg\"]}}");
        slow.delayMs = 300;
        answers.insert(QStringLiteral("1"), slow);
        auto c = make();
        c->cardFocused(QStringLiteral("continue"), QStringLiteral("hmovie1"));
        clock.advance(250);
        QVERIFY(c->hero().hasProgress);
        QTRY_COMPARE_WITH_TIMEOUT(vodInfoRequests(), 1, 5000);
        // The featured card of the same movie takes the focus while the answer is on its way.
        c->cardFocused(QStringLiteral("featured_movies"), QStringLiteral("m1"));
        clock.advance(250);
        QVERIFY(!c->hero().hasProgress);
        QCOMPARE(c->detailRequests(), 1);  // merged with the one in flight
        QTRY_COMPARE_WITH_TIMEOUT(c->hero().plot, QStringLiteral("Enredo."), 5000);
        QCOMPARE(c->hero().backdrop, QStringLiteral("http://img.test/bd1.jpg"));
        QVERIFY(!c->hero().hasProgress);
        QCOMPARE(c->hero().meta, (QStringList{"Movie", "2001"}));
        QCOMPARE(vodInfoRequests(), 1);
    }

    // An answer after the page closed changes nothing and keeps nothing.
    void answerAfterClose()
    {
        TestReply slow = TestReply::json("{\"info\":{\"plot\":\"Tarde.\"}}");
        slow.delayMs = 200;
        answers.insert(QStringLiteral("1"), slow);
        auto c = make();
        QSignalSpy hero(c.get(), &HomeController::heroChanged);
        c->cardFocused(QStringLiteral("recent_movies"), QStringLiteral("m1"));
        clock.advance(250);
        QTRY_COMPARE_WITH_TIMEOUT(vodInfoRequests(), 1, 5000);
        const int before = hero.count();
        c->close();
        QTRY_COMPARE_WITH_TIMEOUT(c->detailAnswers(), 1, 5000);
        QCOMPARE(hero.count(), before);
        QVERIFY(c->detailsCache().isEmpty());
        // A focus after the close starts no timer.
        c->cardFocused(QStringLiteral("recent_movies"), QStringLiteral("m2"));
        QCOMPARE(clock.pendingCount(), 0);
    }

    // Up and Down skip the rows without cards; Up off the first row is not handled, Down off the last is.
    void rowSteps()
    {
        session->list().catalog()->pending.insert(QStringLiteral("vod"));
        CatalogPart vod;
        vod.name = QStringLiteral("vod");
        session->list().catalog()->set(vod);
        auto c = make();
        QStringList ids;
        for (const HomeRow &r : c->rowList())
            ids.append(r.id);
        QCOMPARE(ids, (QStringList{"continue", "live", "featured_movies", "featured_series", "recent_series"}));
        QCOMPARE(c->rowStep(1, true), 3);  // over the placeholder
        QCOMPARE(c->rowStep(3, false), 1);
        QCOMPARE(c->rowStep(0, false), -1);
        QCOMPARE(c->rowStep(4, true), -2);
        QCOMPARE(c->downFromTopBar(), 0);

        session->library().clearPlaybackHistory();
        QCOMPARE(c->rowStep(2, false), 0);  // the placeholder sits under the live row now
        QCOMPARE(c->rowStep(0, false), -1);
    }

    // The focused row loses its focused item: the focus goes to the item's new place, else the same
    // index clamped; a row without the focus changes nothing.
    void rememberedAfterChange()
    {
        for (int i = 2; i <= 3; ++i)
            prefs->saveHistory(watched("movie", QString::number(i)));
        auto c = make();
        QCOMPARE(c->rowsModel()->cardsOf(QStringLiteral("continue"))->count(), 4);  // 3, 2, 1, episode
        QSignalSpy focus(c.get(), &HomeController::focusCardRequested);
        c->cardFocused(QStringLiteral("continue"), QStringLiteral("hmovie1"));
        QCOMPARE(c->remembered(QStringLiteral("continue")), 2);

        session->library().saveHistory(watched("movie", "2"));  // 2, 3, 1, episode: the same keys moved
        QCOMPARE(focus.count(), 1);
        QCOMPARE(focus.last().at(1).toInt(), 2);
        session->library().saveHistory(watched("movie", "1", {}, 3600000, 3600000));  // watched to the end: gone
        QCOMPARE(focus.count(), 2);
        QCOMPARE(focus.last().at(0).toInt(), 0);
        QCOMPARE(focus.last().at(1).toInt(), 2);  // the same place: the episode
        QCOMPARE(c->remembered(QStringLiteral("continue")), 2);

        c->rowsBlurred();
        session->library().saveHistory(watched("movie", "3"));
        QCOMPARE(focus.count(), 2);

        // The focused row goes altogether: the focus moves to the row now in its place.
        c->cardFocused(QStringLiteral("continue"), QStringLiteral("hmovie3"));
        session->library().clearPlaybackHistory();
        QCOMPARE(focus.count(), 3);
        QCOMPARE(focus.last().at(0).toInt(), 0);  // live now
    }

    // OK on a card: the navigation intent of its item.
    void activation()
    {
        auto c = make();
        QSignalSpy live(c.get(), &HomeController::openLiveRequested);
        QSignalSpy movie(c.get(), &HomeController::openMovieRequested);
        QSignalSpy show(c.get(), &HomeController::openSeriesRequested);
        QSignalSpy player(c.get(), &HomeController::openPlayerRequested);
        const HomeRow &liveRow = c->rowList().at(1);
        c->activate(liveRow.id, liveRow.items.first().key);
        QCOMPARE(live.count(), 1);
        QCOMPARE(live.last().first().toString(), liveRow.items.first().groupKey);
        c->activate(QStringLiteral("recent_movies"), QStringLiteral("m2"));
        QCOMPARE(movie.last().first().value<TitleRef>().id, QStringLiteral("2"));
        c->activate(QStringLiteral("featured_series"), QStringLiteral("s7"));
        QCOMPARE(show.last().first().value<TitleRef>().id, QStringLiteral("7"));
        c->activate(QStringLiteral("continue"), QStringLiteral("hepisodee1"));  // an episode: its series
        QCOMPARE(show.count(), 2);
        c->activate(QStringLiteral("continue"), QStringLiteral("hmovie1"));
        QCOMPARE(player.count(), 1);
        const auto r = PlayRequest::fromVariant(player.last().first());
        QVERIFY(r);
        QCOMPARE(r->startMs, 600000);
        QVERIFY(!r->ask);
        QCOMPARE(r->url, server.baseUrl() + QStringLiteral("/movie/u/p/1.mkv"));

        session->list().setClient(std::nullopt);  // no account: nothing plays
        c->activate(QStringLiteral("continue"), QStringLiteral("hmovie1"));
        QCOMPARE(player.count(), 1);
        c->activate(QStringLiteral("continue"), QStringLiteral("nothing"));
        QCOMPARE(movie.count() + show.count() + live.count(), 4);
    }

    // Three messages one after the other: 400 ms after the start, then 250 + 400 ms after each close; a
    // once message never again, another only in a later run.
    void messages()
    {
        prefs->setLang(QStringLiteral("en"));  // the dialog speaks the stored language
        session->accountForSetUp().setMessages(
            {message("a", true, "Primeiro"), message("b", false), message("c", true, "Terceiro", "Corpo")});
        auto c = make();
        QSignalSpy shown(c.get(), &HomeController::messageRequested);
        c->startMessages();
        c->startMessages();  // once only
        clock.advance(399);
        QCOMPARE(shown.count(), 0);
        clock.advance(1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.last().first().value<HomeMessageView>().title, QStringLiteral("Notice a"));
        clock.advance(5000);
        QCOMPARE(shown.count(), 1);  // the next waits for the close
        c->messageClosed();
        clock.advance(649);
        QCOMPARE(shown.count(), 1);
        clock.advance(1);
        QCOMPARE(shown.count(), 2);
        c->messageClosed();
        clock.advance(650);
        QCOMPARE(shown.count(), 3);
        const HomeMessageView third = shown.last().first().value<HomeMessageView>();
        QCOMPARE(third.body, QStringLiteral("Corpo"));  // no English body: the body
        c->messageClosed();
        clock.advance(5000);
        QCOMPARE(shown.count(), 3);
        QCOMPARE(prefs->msgSeen(), (QStringList{"a", "c"}));

        // A new home screen in this run: nothing left. In the next run: the plain one only.
        auto again = make();
        QSignalSpy shownAgain(again.get(), &HomeController::messageRequested);
        again->startMessages();
        clock.advance(1000);
        QCOMPARE(shownAgain.count(), 0);
        AppSession next(QString(), log, PlatformInfo(), *prefs);
        next.accountForSetUp().setMessages(session->account().messages());
        auto later = std::make_unique<HomeController>();
        later->setDeps({&next, &clock});
        QSignalSpy shownLater(later.get(), &HomeController::messageRequested);
        later->startMessages();
        clock.advance(400);
        QCOMPARE(shownLater.count(), 1);
        QCOMPARE(shownLater.last().first().value<HomeMessageView>().title, QStringLiteral("Notice b"));
        // The page closes before its first message: nothing shows.
        auto closing = std::make_unique<HomeController>();
        closing->setDeps({&next, &clock});
        QSignalSpy shownClosing(closing.get(), &HomeController::messageRequested);
        closing->startMessages();
        closing->close();
        clock.advance(1000);
        QCOMPARE(shownClosing.count(), 0);
    }

    void layout_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("inset");
        QTest::addColumn<qreal>("backdropW");
        QTest::addColumn<qreal>("heroTop");
        QTest::addColumn<qreal>("heroW");
        QTest::addColumn<bool>("small");
        QTest::addColumn<qreal>("rowsTop");
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << false << 72.0 << 1440.0 << 200.0 << 860.0 << false << 628.0;
        QTest::newRow("wide and low") << QSizeF(2560, 800) << false << 72.0 << 1440.0 << 200 * (800.0 / 1080) << 860.0
                                      << true << 628 * (800.0 / 1080);
        QTest::newRow("very low: scale floor")
            << QSizeF(1920, 600) << false << 72.0 << 1440.0 << 124.0 << 860.0 << true << 628 * 0.62;
        QTest::newRow("compact") << QSizeF(1120, 1440) << true << 36.0 << 840.0 << 216.0 << 1048.0 << true << 628.0;
    }
    void layout()
    {
        QFETCH(QSizeF, canvas);
        QFETCH(bool, compact);
        QFETCH(qreal, inset);
        QFETCH(qreal, backdropW);
        QFETCH(qreal, heroTop);
        QFETCH(qreal, heroW);
        QFETCH(bool, small);
        QFETCH(qreal, rowsTop);
        const HomeLayout l = homeLayout(canvas.width(), canvas.height());
        QCOMPARE(l.compact, compact);
        QCOMPARE(l.inset, inset);
        QCOMPARE(l.backdropWidth, backdropW);
        QCOMPARE(l.backdropHeight, backdropW * 9 / 16);
        QCOMPARE(l.heroTop, heroTop);
        QCOMPARE(l.heroWidth, heroW);
        QCOMPARE(l.heroSmall, small);
        QCOMPARE(l.rowsTop, rowsTop);
        QCOMPARE(l.barTop, compact ? 32.0 : 44.0);
        QCOMPARE(l.barHeight, compact ? 148.0 : 72.0);
    }
};

QTEST_GUILESS_MAIN(TestHomeController)
#include "test_home_controller.moc"
