// The player page in a window on the fake player: key walks through the controls and the track sheet,
// the failure view taking the focus on retry, the resume question, and Back's precedence down to leaving.
#include "support/ui/nav_scene.h"
#include "app/prefs/app_prefs.h"
#include "app/session/user_library.h"
#include "history_entry.h"
#include "support/fake_player.h"
#include "ui/playback/playback_glue.h"
#include "ui/screens/player/player_controller.h"
#include "ui/strings/tav_strings.h"

#include <QSignalSpy>

namespace {
QPointer<FakePlayer> g_player;

const QByteArray kFirstPage = R"(
    id: home
    objectName: "home"
    function openIt(fields) { return Nav.openPlayer(home, PlayRequests.make(fields)) }
    Focusable { objectName: "homeButton"; width: 200; height: 80; autofocus: true }
)";
// The same page, opening an episode whose series has a next one.
const QByteArray kSeriesPage = R"(
    id: home
    objectName: "home"
    function openIt(fields) {
        fields.next = () => ({ kind: "episode", id: "e2", seriesId: "s1", title: "A Show", subtitle: "T1:E2",
                               url: "http:/" + "/127.0.0.1:1/e2.mkv" })
        return Nav.openPlayer(home, PlayRequests.make(fields))
    }
    Focusable { objectName: "homeButton"; width: 200; height: 80; autofocus: true }
)";

QRectF sceneRect(QQuickItem *item)
{
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}
}  // namespace

class TestPlayerScreen : public QObject
{
    Q_OBJECT

    PlayerController *open(NavScene &s, const QVariantMap &fields)
    {
        QJSValue js = s.engine.toScriptValue(fields);
        QVariant ret;
        QMetaObject::invokeMethod(s.first(), "openIt", Q_RETURN_ARG(QVariant, ret),
                                  Q_ARG(QVariant, QVariant::fromValue(js)));
        QQuickItem *page = s.topContent();
        return page ? page->property("controller").value<PlayerController *>() : nullptr;
    }
    static QVariantMap movie()
    {
        return {{"kind", "movie"}, {"id", "m1"}, {"title", "A Movie"}, {"url", "http://127.0.0.1:1/m1.mp4"}};
    }

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
        Strings::setLang(QStringLiteral("en"));
        newPlayer = [](const std::optional<PlayerConfig> &) -> std::unique_ptr<Player> {
            auto p = std::make_unique<FakePlayer>();
            g_player = p.get();
            return p;
        };
    }
    void init() { TvKeys::instance()->setModoControle(true); }

    void walkThroughTheControls()
    {
        NavScene s(kFirstPage);
        QVERIFY2(s.ready(), qPrintable(s.error));
        PlayerController *c = open(s, movie());
        QVERIFY(c);
        QTRY_VERIFY_WITH_TIMEOUT(g_player && !g_player->callsNamed("open").isEmpty(), 2000);
        g_player->setDuration(600'000);
        g_player->becomeReady(60'000);
        QTRY_COMPARE_WITH_TIMEOUT(s.focusName(), QStringLiteral("play"), 2000);
        s.key(Qt::Key_Right);
        QCOMPARE(s.focusName(), QStringLiteral("fwd30"));
        s.key(Qt::Key_Left);
        s.key(Qt::Key_Left);
        QCOMPARE(s.focusName(), QStringLiteral("back30"));
        s.key(Qt::Key_Up);
        QCOMPARE(s.focusName(), QStringLiteral("bar"));
        s.key(Qt::Key_Right);  // the bar steps the position
        QCOMPARE(c->seekTarget(), 70'000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->seekPending(), 2000);
        QCOMPARE(g_player->callsNamed("seek").last().args, QStringList{"70000"});
        s.key(Qt::Key_Down);
        if (s.focusName() == QLatin1String("back30"))
            s.key(Qt::Key_Right);
        QCOMPARE(s.focusName(), QStringLiteral("play"));
        s.key(Qt::Key_Return);
        QVERIFY(!g_player->playing());
        // Back: the controls hide first, then the page goes and the player with it.
        s.key(Qt::Key_Escape);
        QVERIFY(!c->osdShown());
        QCOMPARE(s.focusName(), QStringLiteral("playerFocus"));
        // Hidden: Right steps 10 s and brings the controls back with the focus on the bar.
        s.key(Qt::Key_Right);
        QVERIFY(c->osdShown());
        QTRY_COMPARE_WITH_TIMEOUT(s.focusName(), QStringLiteral("bar"), 2000);
        s.key(Qt::Key_Escape);
        s.key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!g_player, 2000);
        QCOMPARE(s.nav()->depth(), 1);
    }

    void walkThroughTheTrackSheet()
    {
        NavScene s(kFirstPage);
        QVERIFY2(s.ready(), qPrintable(s.error));
        PlayerController *c = open(s, movie());
        QTRY_VERIFY_WITH_TIMEOUT(g_player && !g_player->callsNamed("open").isEmpty(), 2000);
        g_player->setDuration(600'000);
        g_player->becomeReady(60'000);
        g_player->setTracks(FakePlayer::tracksOf({}, {"1", "2"}, {}));
        QTRY_COMPARE_WITH_TIMEOUT(s.focusName(), QStringLiteral("play"), 2000);
        s.key(Qt::Key_Right);
        s.key(Qt::Key_Right);
        QCOMPARE(s.focusName(), QStringLiteral("audioPill"));
        s.key(Qt::Key_Return);
        QVERIFY(c->sheetOpen());
        QTRY_COMPARE_WITH_TIMEOUT(s.focusName(), QStringLiteral("track0"), 2000);
        s.key(Qt::Key_Down);
        QCOMPARE(s.focusName(), QStringLiteral("track1"));
        s.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!c->sheetOpen(), 2000);
        QCOMPARE(g_player->callsNamed("select").last().args, (QStringList{"audio", "2"}));
        QTRY_COMPARE_WITH_TIMEOUT(s.focusName(), QStringLiteral("audioPill"), 2000);
        // Back closes a sheet without a change.
        s.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(s.focusName(), QStringLiteral("track1"), 2000);
        s.key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!c->sheetOpen(), 2000);
        QCOMPARE(g_player->callsNamed("select").size(), 1);
    }

    // In every window the next-episode card stands above the controls (the times stay readable) and a
    // toast above the card and the controls, never over their buttons.
    void cardAndToastsKeepClear_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("560x440") << QSize(560, 440);
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void cardAndToastsKeepClear()
    {
        QFETCH(QSize, size);
        NavScene s(kSeriesPage, size);
        QVERIFY2(s.ready(), qPrintable(s.error));
        PlayerController *c = open(s, {{"kind", "episode"},
                                       {"id", "e1"},
                                       {"seriesId", "s1"},
                                       {"title", "A Show"},
                                       {"subtitle", "T1:E1"},
                                       {"url", "http://127.0.0.1:1/e1.mkv"}});
        QVERIFY(c);
        QTRY_VERIFY_WITH_TIMEOUT(g_player && !g_player->callsNamed("open").isEmpty(), 2000);
        g_player->setDuration(600'000);
        g_player->becomeReady(590'000);
        QTRY_VERIFY_WITH_TIMEOUT(c->nextSeconds() >= 0, 2000);
        c->showOsd(QString());
        QQuickItem *page = s.topContent();
        QQuickItem *card = QuickScene::find(page, QLatin1String("nextUp"));
        QTRY_VERIFY_WITH_TIMEOUT(card && card->isVisible(), 2000);
        // The card's move above the controls is animated: wait for it to end.
        QTRY_VERIFY_WITH_TIMEOUT(!sceneRect(card).intersects(sceneRect(QuickScene::find(page, QLatin1String("timeEnd")))),
                                 2000);
        const QRectF cardRect = sceneRect(card);
        for (const char *name : {"timeNow", "timeEnd", "bar", "play", "fitPill", "audioPill"})
            QVERIFY2(!cardRect.intersects(sceneRect(QuickScene::find(page, QLatin1String(name)))), name);
        // A notice while both are up: above them.
        c->cycleFit();
        QQuickItem *toast = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((toast = QuickScene::find(s.window.contentItem(), QLatin1String("toast"))), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(toast->height() > 0, 2000);
        const QRectF toastRect = sceneRect(toast);
        for (const char *name : {"nextWatch", "nextNo", "play", "bar", "timeEnd"})
            QVERIFY2(!toastRect.intersects(sceneRect(QuickScene::find(page, QLatin1String(name)))), name);
        QVERIFY(toastRect.top() >= 0);
    }

    // A stream that opens shows the spinner even before the engine says it waits for data; a cut stream
    // that reconnects keeps its times and the bar's place.
    void openingAndReconnecting()
    {
        NavScene s(kFirstPage);
        QVERIFY2(s.ready(), qPrintable(s.error));
        PlayerController *c = open(s, movie());
        QVERIFY(c);
        QTRY_VERIFY_WITH_TIMEOUT(g_player && !g_player->callsNamed("open").isEmpty(), 2000);
        QQuickItem *page = s.topContent();
        QQuickItem *spinner = QuickScene::find(page, QLatin1String("spinner"));
        QVERIFY(spinner);
        g_player->setBuffering(false);  // idle before the first data: still opening
        QTRY_VERIFY_WITH_TIMEOUT(spinner->isVisible(), 2000);
        g_player->setDuration(600'000);
        g_player->becomeReady(300'000);
        QTRY_VERIFY_WITH_TIMEOUT(!spinner->isVisible(), 2000);
        QQuickItem *now = QuickScene::find(page, QLatin1String("timeNow"));
        QQuickItem *end = QuickScene::find(page, QLatin1String("timeEnd"));
        QTRY_COMPARE_WITH_TIMEOUT(now->property("text").toString(), QStringLiteral("5:00"), 2000);
        const QString endText = end->property("text").toString();
        QVERIFY(endText != QLatin1String("--:--"));
        // The stream is cut well before its end: the player reconnects at the last good position.
        c->delays.reopenReset = 30'000;
        g_player->setCompleted(true);
        QTRY_COMPARE_WITH_TIMEOUT(g_player->callsNamed("open").size(), 2, 2000);
        QVERIFY(c->reconnecting());
        QCOMPARE(now->property("text").toString(), QStringLiteral("5:00"));
        QCOMPARE(end->property("text").toString(), endText);
        QCOMPARE(c->fraction(), 0.5);
        QVERIFY(spinner->isVisible());
    }

    void failureViewTakesTheFocus()
    {
        NavScene s(kFirstPage);
        QVERIFY2(s.ready(), qPrintable(s.error));
        PlayerController *c = open(s, movie());
        QVERIFY(c);
        c->delays.errorGrace = 50;
        QTRY_VERIFY_WITH_TIMEOUT(g_player && !g_player->callsNamed("open").isEmpty(), 2000);
        g_player->fail("stream: HTTP error 404");
        QTRY_VERIFY_WITH_TIMEOUT(c->failureShown(), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(s.focusName(), QStringLiteral("retry"), 2000);
        // The view stands on a backing of its own, whatever the frozen frame behind it shows.
        QQuickItem *backing = QuickScene::find(s.topContent(), QLatin1String("failureBacking"));
        QVERIFY(backing && backing->isVisible());
        QVERIFY(sceneRect(backing).contains(sceneRect(QuickScene::find(s.topContent(), QLatin1String("failure")))));
        s.key(Qt::Key_Right);
        QCOMPARE(s.focusName(), QStringLiteral("failureBack"));
        s.key(Qt::Key_Left);
        s.key(Qt::Key_Return);
        QVERIFY(!c->failureShown());
        QCOMPARE(g_player->callsNamed("open").size(), 2);
    }

    void resumeQuestion()
    {
        NavScene s(kFirstPage);
        QVERIFY2(s.ready(), qPrintable(s.error));
        QVariantMap f = movie();
        f["ask"] = true;
        // No session here: the controller has no history, so the question is asked through a fixture
        // store set before the first frame.
        AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
        UserLibrary library{prefs};
        library.saveHistory(historyEntry(40'000, 100'000));
        PlayerController *c = open(s, f);
        QVERIFY(c);
        PlayerDeps d;
        d.prefs = &prefs;
        d.library = &library;
        d.makePlayer = [](VideoMode m) { return newLivePlayer(m); };
        c->setDeps(d);
        QTRY_COMPARE_WITH_TIMEOUT(s.focusName(), QStringLiteral("resumeAt"), 2000);
        s.key(Qt::Key_Down);
        QCOMPARE(s.focusName(), QStringLiteral("startOver"));
        s.key(Qt::Key_Up);
        s.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(g_player && !g_player->callsNamed("open").isEmpty(), 2000);
        QCOMPARE(g_player->callsNamed("open").first().args[1], QStringLiteral("40000"));
    }
};

QTEST_MAIN(TestPlayerScreen)
#include "test_player_screen.moc"
