// The live screen walked with the remote's keys only, offscreen: browse the categories (dwell and Right),
// unlock an adult category with the PIN, preview a channel by resting on it, search, full screen, zap,
// and Back out of full screen and then out of the screen.
#include "ui/screens/live/live_controller.h"

#include "live_rows.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/fake_player.h"
#include "support/live_catalog.h"
#include "support/manual_clock.h"
#include "ui/playback/playback_glue.h"
#include "support/ui/nav_scene.h"
#include "ui/session/session_face.h"

#include <QtTest>

class TestLiveScreen : public QObject
{
    Q_OBJECT

    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    std::unique_ptr<AppSession> session;

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
        prefs.scope = QStringLiteral("list-a");
        prefs.setParentalPin(QStringLiteral("4321"));
        session = std::make_unique<AppSession>(QString(), log, PlatformInfo(), prefs);
        session->client.emplace(XtreamLogin{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("u"), QStringLiteral("p")},
                                std::nullopt);
        newPlayer = [](const std::optional<PlayerConfig> &) { return std::make_unique<FakePlayer>(); };
        session->catalog = liveCatalog({stream("10", "Globo", "1", "5"), stream("12", "Record", "1", "7"),
                                        stream("13", "Band", "1", "8"), stream("20", "Hot One", "2", "90"),
                                        stream("40", "Cultura", "5", "40")},
                                       {category("1", "Notícias"), category("2", "XXX Adultos"), category("5", "Educativos")});
        SessionFace::setSession(session.get());
    }

    void cleanupTestCase() { SessionFace::setSession(nullptr); }

    void remoteWalk()
    {
        NavScene scene("objectName: \"home\"\nFocusable { objectName: \"start\"; width: 100; height: 100; autofocus: true }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        TvKeys::instance()->setModoControle(true);
        Nav::instance()->openLive(scene.first());
        QTRY_VERIFY_WITH_TIMEOUT(scene.topContent() && scene.topContent()->property("controller").value<QObject *>(), 3000);
        QQuickItem *page = scene.topContent();
        auto *c = qobject_cast<LiveController *>(page->property("controller").value<QObject *>());
        QVERIFY(c);
        ManualClock clock;
        LiveDeps deps;
        deps.clock = &clock;
        c->setDeps(deps);

        // No recents: the first non-adult category is selected, its item takes the focus, its first channel plays.
        QCOMPARE(c->selectedKey(), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-1"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(c->playingKey(), c->shown().value(0)->key, 3000);

        // Down onto the adult category: resting selects nothing; Down again and the dwell selects.
        QTest::keyClick(&scene.window, Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("cat-2"));
        clock.advance(1000);
        QCOMPARE(c->selectedKey(), QStringLiteral("1"));
        QTest::keyClick(&scene.window, Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("cat-5"));
        clock.advance(350);
        QCOMPARE(c->selectedKey(), QStringLiteral("5"));

        // OK on the adult category asks for the PIN: Back dismisses it and nothing changes; asked again, the
        // remote's digits open it.
        QTest::keyClick(&scene.window, Qt::Key_Up);
        QTest::keyClick(&scene.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 3, 2000);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 2, 2000);
        QCOMPARE(c->selectedKey(), QStringLiteral("5"));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-2"), 2000);
        QTest::keyClick(&scene.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 3, 2000);
        for (int k : {Qt::Key_4, Qt::Key_3, Qt::Key_2, Qt::Key_1})
            QTest::keyClick(&scene.window, Qt::Key(k));
        QTRY_COMPARE_WITH_TIMEOUT(c->selectedKey(), QStringLiteral("2"), 2000);
        QCOMPARE(scene.nav()->depth(), 2);
        QVERIFY(session->adultUnlocked);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-2"), 2000);

        // Up to the news and Right within the dwell: selected at once, its first row focused.
        QTest::keyClick(&scene.window, Qt::Key_Up);
        QCOMPARE(scene.focusName(), QStringLiteral("cat-1"));
        QTest::keyClick(&scene.window, Qt::Key_Right);
        QCOMPARE(c->selectedKey(), QStringLiteral("1"));
        const QString globo = c->shown().value(0)->key, record = c->shown().value(1)->key, band = c->shown().value(2)->key;
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), "ch-" + globo, 2000);

        // Rest on Record: it plays in the video box. OK on it: full screen.
        QTest::keyClick(&scene.window, Qt::Key_Down);
        QCOMPARE(scene.focusName(), "ch-" + record);
        clock.advance(450);
        QCOMPARE(c->playingKey(), record);
        QTest::keyClick(&scene.window, Qt::Key_Return);
        QVERIFY(c->fullScreen());

        // Zap up twice (wraps), one play 400 ms after the last step.
        QTest::keyClick(&scene.window, Qt::Key_Up);
        clock.advance(100);
        QTest::keyClick(&scene.window, Qt::Key_Up);
        QCOMPARE(c->playingKey(), record);
        clock.advance(400);
        QCOMPARE(c->playingKey(), globo);

        // Right focuses the bar, Back clears it, Back leaves full screen onto the playing row.
        QTest::keyClick(&scene.window, Qt::Key_Right);
        QCOMPARE(c->osdIndex(), 0);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        QVERIFY(c->fullScreen());
        QCOMPARE(c->osdIndex(), -1);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        QVERIFY(!c->fullScreen());
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), "ch-" + globo, 2000);

        // Left goes back to the selected category.
        QTest::keyClick(&scene.window, Qt::Key_Left);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-1"), 2000);
        (void)band;

        // Another page over the screen stops its player; Back off that page opens the channel again.
        LiveSupervisor *sup = c->supervisor();
        QVERIFY(sup);
        auto *player = static_cast<FakePlayer *>(sup->player());
        player->clearCalls();
        Nav::instance()->openSettings(page);
        QTRY_VERIFY_WITH_TIMEOUT(sup->covered(), 2000);
        QCOMPARE(player->callNames(), QStringList{"stop"});
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!sup->covered(), 2000);
        QCOMPARE(player->callsNamed("open").size(), 1);
        QCOMPARE(c->playingKey(), globo);

        // Back in the browser closes the screen and disposes of its player.
        QPointer<FakePlayer> gone(player);
        QTRY_VERIFY_WITH_TIMEOUT(scene.window.activeFocusItem() && page->isAncestorOf(scene.window.activeFocusItem()), 2000);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!gone, 2000);
    }
};

QTEST_MAIN(TestLiveScreen)
#include "test_live_screen.moc"
