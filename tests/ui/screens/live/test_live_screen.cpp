// The live screen walked with the remote's keys only, offscreen: browse the categories (dwell and Right),
// unlock an adult category with the PIN, preview a channel by resting on it, search, full screen, zap,
// and Back out of full screen and then out of the screen.
#include "ui/screens/live/live_controller.h"

#include "live_streams.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/fake_player.h"
#include "support/live_catalog.h"
#include "support/manual_clock.h"
#include "ui/playback/playback_glue.h"
#include "support/ui/nav_scene.h"
#include "ui/session/session_face.h"
#include "ui/canvas/tav_env.h"
#include "ui/strings/tav_strings.h"

#include <QScopeGuard>
#include <QtTest>

class TestLiveScreen : public QObject
{
    Q_OBJECT

    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    std::unique_ptr<AppSession> session;

    // Opens the live screen over a first page; its controller runs on the given clock.
    LiveController *openLive(NavScene &scene, ManualClock &clock)
    {
        Nav::instance()->openLive(scene.first());
        if (!QTest::qWaitFor(
                [&] { return scene.topContent() && scene.topContent()->property("controller").value<QObject *>(); }, 3000))
            return nullptr;
        auto *c = qobject_cast<LiveController *>(scene.topContent()->property("controller").value<QObject *>());
        LiveDeps deps;
        deps.clock = &clock;
        c->setDeps(deps);
        return c;
    }

    // The live screen opened from a bare home page, with the remote's keys and a manual clock.
    struct FromHome
    {
        NavScene scene{"objectName: \"home\""};
        ManualClock clock;
        LiveController *c = nullptr;
    };
    bool openFromHome(FromHome &live)
    {
        if (!live.scene.ready())
            return false;
        TvKeys::instance()->setModoControle(true);
        live.c = openLive(live.scene, live.clock);
        if (!live.c)
            live.scene.error = QStringLiteral("the live screen did not open");
        return live.c;
    }

    // Lets n frames of the scene go by.
    static bool framesGoBy(NavScene &scene, int n)
    {
        for (int i = 0; i < n; ++i) {
            bool framed = false;
            TavEnv::instance()->afterFrame(&scene.window, [&framed] { framed = true; });
            if (!QTest::qWaitFor([&] { return framed; }, 2000))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
        prefs.scope = QStringLiteral("list-a");
        prefs.setParentalPin(QStringLiteral("4321"));
        session = std::make_unique<AppSession>(QString(), log, PlatformInfo(), prefs);
        session->list().setClient(XtreamClient(
            XtreamLogin{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("u"), QStringLiteral("p")}, std::nullopt));
        newPlayer = [](const std::optional<PlayerConfig> &) { return std::make_unique<FakePlayer>(); };
        session->list().setCatalog(
            liveCatalog({stream("10", "Globo", "1", "5"), stream("12", "Record", "1", "7"), stream("13", "Band", "1", "8"),
                         stream("20", "Hot One", "2", "90"), stream("40", "Cultura", "5", "40")},
                        {category("1", "Notícias"), category("2", "XXX Adultos"), category("5", "Educativos")}));
        SessionFace::setSession(session.get());
    }

    void cleanupTestCase() { SessionFace::setSession(nullptr); }

    void remoteWalk()
    {
        NavScene scene(
            "objectName: \"home\"\nFocusable { objectName: \"start\"; width: 100; height: 100; autofocus: true }");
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
        QCOMPARE(c->browser()->selectedKey(), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-1"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(c->playingKey(), c->browser()->shown().value(0)->key, 3000);
        // Every category item stands at its pitch, the focused one inside the column; Up walks onto the
        // fixed items and the search field with the column following.
        QQuickItem *catList = scene.item("catList");
        const auto onScreen = [&](QQuickItem *it) {
            const QRectF box = it->mapRectToItem(catList, QRectF(0, 0, it->width(), it->height()));
            return box.top() >= -0.5 && box.bottom() <= catList->height() + 0.5;
        };
        for (int i = 0; i < 4; ++i) {
            const QString key = c->browser()->categories()->keys().value(i);
            QQuickItem *it = scene.item(qPrintable("cat-" + key));
            QVERIFY2(it && qAbs(it->y() - 68 * i) < 0.5, qPrintable(key));
        }
        QVERIFY(onScreen(scene.item("cat-1")));
        for (const char *name : {"cat-#fav", "cat-#recent"}) {
            scene.key(Qt::Key_Up);
            QCOMPARE(scene.focusName(), QString::fromLatin1(name));
            QVERIFY2(onScreen(scene.item(name)), name);
        }
        scene.key(Qt::Key_Up);
        QCOMPARE(scene.focusName(), QStringLiteral("searchInput"));
        scene.key(Qt::Key_Down);
        scene.key(Qt::Key_Down);
        scene.key(Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("cat-1"));
        clock.advance(1000);  // the dwells on the way came back to the same category

        // Down onto the adult category: resting selects nothing; Down again and the dwell selects.
        QTest::keyClick(&scene.window, Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("cat-2"));
        clock.advance(1000);
        QCOMPARE(c->browser()->selectedKey(), QStringLiteral("1"));
        QTest::keyClick(&scene.window, Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("cat-5"));
        clock.advance(350);
        QCOMPARE(c->browser()->selectedKey(), QStringLiteral("5"));

        // OK on the adult category asks for the PIN: Back dismisses it and nothing changes; asked again, the
        // remote's digits open it.
        QTest::keyClick(&scene.window, Qt::Key_Up);
        QTest::keyClick(&scene.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 3, 2000);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 2, 2000);
        QCOMPARE(c->browser()->selectedKey(), QStringLiteral("5"));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-2"), 2000);
        QTest::keyClick(&scene.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 3, 2000);
        for (int k : {Qt::Key_4, Qt::Key_3, Qt::Key_2, Qt::Key_1})
            QTest::keyClick(&scene.window, Qt::Key(k));
        QTRY_COMPARE_WITH_TIMEOUT(c->browser()->selectedKey(), QStringLiteral("2"), 2000);
        QCOMPARE(scene.nav()->depth(), 2);
        QVERIFY(session->library().adultUnlocked());
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-2"), 2000);

        // Up to the news and Right within the dwell: selected at once, its first row focused.
        QTest::keyClick(&scene.window, Qt::Key_Up);
        QCOMPARE(scene.focusName(), QStringLiteral("cat-1"));
        QTest::keyClick(&scene.window, Qt::Key_Right);
        QCOMPARE(c->browser()->selectedKey(), QStringLiteral("1"));
        const QString globo = c->browser()->shown().value(0)->key, record = c->browser()->shown().value(1)->key,
                      band = c->browser()->shown().value(2)->key;
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), "ch-" + globo, 2000);

        // Rest on Record: it plays in the video box. OK on it: full screen.
        QTest::keyClick(&scene.window, Qt::Key_Down);
        QCOMPARE(scene.focusName(), "ch-" + record);
        clock.advance(450);
        QCOMPARE(c->playingKey(), record);
        QTest::keyClick(&scene.window, Qt::Key_Return);
        QVERIFY(c->overlay()->fullScreen());

        // Zap up twice (wraps), one play 400 ms after the last step.
        QTest::keyClick(&scene.window, Qt::Key_Up);
        clock.advance(100);
        QTest::keyClick(&scene.window, Qt::Key_Up);
        QCOMPARE(c->playingKey(), record);
        clock.advance(400);
        QCOMPARE(c->playingKey(), globo);

        // Right focuses the bar, Back clears it, Back leaves full screen onto the playing row.
        QTest::keyClick(&scene.window, Qt::Key_Right);
        QCOMPARE(c->overlay()->osdIndex(), 0);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        QVERIFY(c->overlay()->fullScreen());
        QCOMPARE(c->overlay()->osdIndex(), -1);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        QVERIFY(!c->overlay()->fullScreen());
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
    // The page's geometry at its breakpoints: wide, the video box top right over the info panel; compact
    // (below 1200), the video across the page above both columns and no info panel, so no pills.
    void geometryFollowsThePage_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRectF>("video");
        QTest::addColumn<QList<qreal>>("columns");  // category x, width, channel x, width, top
        QTest::addColumn<bool>("infoPanel");
        // Windows at the canvas's smallest scale (0.5) give pages of twice their size in units.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QRectF(1200, 140, 648, 364)
                                   << QList<qreal>{72, 399.36, 503.36, 664.64, 140} << true;
        QTest::newRow("1280x720 clamps the video")
            << QSize(640, 360) << QRectF(728, 120, 480, 364 * 480 / 648.0) << QList<qreal>{72, 300, 404, 292, 120} << true;
        QTest::newRow("1200 is wide") << QSize(600, 500) << QRectF(648, 140, 480, 364 * 480 / 648.0)
                                      << QList<qreal>{72, 300, 404, 212, 140} << true;
        // Compact, the box keeps the columns room for two whole channel rows: across the page when the page
        // is tall enough, else smaller and centred.
        QTest::newRow("compact and tall") << QSize(560, 720) << QRectF(36, 112, 1048, 589.5)
                                          << QList<qreal>{36, 250, 306, 778, 725.5} << false;
        QTest::newRow("compact 560x440") << QSize(560, 440) << QRectF(229 + 1 / 3.0, 112, 661 + 1 / 3.0, 372)
                                         << QList<qreal>{36, 250, 306, 778, 508} << false;
        QTest::newRow("compact below 1200") << QSize(500, 350) << QRectF(329 + 1 / 3.0, 112, 341 + 1 / 3.0, 192)
                                            << QList<qreal>{36, 250, 306, 658, 328} << false;
    }

    void geometryFollowsThePage()
    {
        QFETCH(QSize, window);
        QFETCH(QRectF, video);
        QFETCH(QList<qreal>, columns);
        QFETCH(bool, infoPanel);
        prefs.clearPlaybackHistory();  // no recents: the news are selected
        NavScene scene("objectName: \"home\"", window);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        ManualClock clock;
        LiveController *c = openLive(scene, clock);
        QVERIFY(c);
        QCOMPARE(c->breakpoints().compact, !infoPanel);
        QQuickItem *box = scene.item("videoBox");
        const auto near = [](qreal a, qreal b) { return qAbs(a - b) < 0.01; };
        QVERIFY2(near(box->x(), video.x()) && near(box->y(), video.y()) && near(box->width(), video.width()) &&
                     near(box->height(), video.height()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(box->x()).arg(box->y()).arg(box->width()).arg(box->height())));
        QQuickItem *cats = scene.item("catColumn");
        QQuickItem *chans = scene.item("chanColumn");
        const QList<qreal> got{cats->x(), cats->width(), chans->x(), chans->width(), cats->y()};
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(near(got[i], columns[i]), qPrintable(QStringLiteral("%1: %2").arg(i).arg(got[i])));
        QCOMPARE(scene.item("infoPanel")->isVisible(), infoPanel);
        // The panel's body is made in a frame after the page's first.
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("pill-fav"), 2000);
        QCOMPARE(scene.item("pill-fav")->isVisible(), infoPanel);
        // Into the channels and down them: every focused row stands wholly on the page.
        QQuickItem *page = scene.topContent();
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-1"), 3000);
        scene.key(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(scene.focusName().startsWith(QLatin1String("ch-")), 2000);
        for (int i = 0; i < 3; ++i) {
            QQuickItem *row = scene.window.activeFocusItem();
            QVERIFY(framesGoBy(scene, 1));
            const QRectF r = row->mapRectToItem(page, QRectF(0, 0, row->width(), row->height()));
            QVERIFY2(r.top() >= -0.5 && r.bottom() <= page->height() + 0.5, qPrintable(QStringLiteral("%1: %2..%3 of %4")
                                                                                           .arg(scene.focusName())
                                                                                           .arg(r.top())
                                                                                           .arg(r.bottom())
                                                                                           .arg(page->height())));
            scene.key(Qt::Key_Down);
        }
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }

    // A focus asked for while the selected list shows no rows goes to the selected category: the first
    // category (the recent channels) would be selected once the focus rested on it.
    void focusWithoutRowsKeepsTheCategory()
    {
        FromHome live;
        QVERIFY2(openFromHome(live), qPrintable(live.scene.error));
        auto &[scene, clock, c] = live;
        LiveBrowser *b = c->browser();
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), "cat-" + b->selectedKey(), 3000);
        b->selectCat(QStringLiteral("#fav"));
        QCOMPARE(b->selectedKey(), QStringLiteral("#fav"));
        QVERIFY(b->shown().isEmpty());

        // The focus outside the page, as when the page it covered had it.
        QQuickItem outside(scene.window.contentItem());
        outside.forceActiveFocus();
        QCOMPARE(scene.window.activeFocusItem(), &outside);
        b->focusSomething();
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-#fav"), 2000);
        clock.advance(1000);
        QCOMPARE(b->selectedKey(), QStringLiteral("#fav"));
    }

    // Full screen: a quality picked with OK, then OK again, as the hint says, switches to the family's next
    // source, and the highlight stays on the family.
    void okAgainAfterAQualityPickSwitchesTheSource()
    {
        const std::shared_ptr<Catalog> kept = session->list().catalog();
        session->list().setCatalog(liveCatalog({stream("10", "Globo HD", "1", "5"), stream("11", "Globo FHD", "1", "5"),
                                                stream("14", "Globo FHD", "1", "5"), stream("12", "Record", "1", "7")},
                                               {category("1", "Notícias")}));
        const auto restore = qScopeGuard([&] { session->list().setCatalog(kept); });
        prefs.clearPlaybackHistory();  // no recents: the news are selected
        FromHome live;
        QVERIFY2(openFromHome(live), qPrintable(live.scene.error));
        auto &[scene, clock, c] = live;
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-1"), 3000);
        const QString globo = c->browser()->shown().value(0)->key;
        QTRY_COMPARE_WITH_TIMEOUT(c->playingKey(), globo, 3000);
        scene.key(Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), "ch-" + globo, 2000);
        scene.key(Qt::Key_Return);
        QVERIFY(c->overlay()->fullScreen());
        LiveFullScreen *o = c->overlay();
        const auto streamId = [&] { return c->variant() && c->variant()->stream ? c->variant()->stream->id : QString(); };
        const auto labels = [&] {
            QStringList out;
            for (const QVariant &t : o->quality().tiles)
                out.append(t.value<LiveQualityTile>().label);
            return out;
        };
        QCOMPARE(labels(), (QStringList{"FHD", "HD"}));
        scene.key(Qt::Key_Right);  // the highlight on the current family
        // To HD and OK: HD plays; Left to FHD and OK: FHD plays, with the hint to press OK again.
        while (o->osdIndex() != 1)
            scene.key(Qt::Key_Right);
        scene.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(streamId(), QStringLiteral("10"), 2000);
        scene.key(Qt::Key_Left);
        QCOMPARE(o->osdIndex(), 0);
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(streamId() == "11" || streamId() == "14", 2000);
        QVERIFY(framesGoBy(scene, 2));
        QCOMPARE(o->osdIndex(), 0);
        QCOMPARE(o->quality().hint, Strings::tr(QStringLiteral("qf_next_source")));
        // OK again: the other FHD source, the highlight kept; and again, back to the first.
        for (int i = 0; i < 4; ++i) {
            const QString was = streamId();
            clock.advance(300);
            scene.key(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(streamId() != was && (streamId() == "11" || streamId() == "14"), 2000);
            QVERIFY(framesGoBy(scene, 2));
            QCOMPARE(o->osdIndex(), 0);
            QVERIFY(o->osdShown());
        }
        scene.key(Qt::Key_Escape);
        scene.key(Qt::Key_Escape);
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }

    // Page Down and Page Up in the channel list take the focus along to a row shown where the focused one
    // stood; the next arrow moves on from that row.
    void pageStepKeepsTheFocusOnAShownRow()
    {
        const std::shared_ptr<Catalog> kept = session->list().catalog();
        QList<LiveStream> many;
        for (int i = 0; i < 40; ++i)
            many.append(
                stream(QString::number(100 + i), QStringLiteral("Canal %1").arg(i + 1), "1", QString::number(i + 1)));
        session->list().setCatalog(liveCatalog(many, {category("1", "Notícias")}));
        const auto restore = qScopeGuard([&] { session->list().setCatalog(kept); });
        prefs.clearPlaybackHistory();  // no recents: the news are selected
        FromHome live;
        QVERIFY2(openFromHome(live), qPrintable(live.scene.error));
        auto &[scene, clock, c] = live;
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-1"), 3000);
        scene.key(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(scene.focusName().startsWith(QLatin1String("ch-")), 2000);
        for (int i = 0; i < 3; ++i)
            scene.key(Qt::Key_Down);
        const auto rowIndex = [&] {
            QQuickItem *f = scene.window.activeFocusItem();
            return f && f->objectName().startsWith(QLatin1String("ch-")) ? f->property("index").toInt() : -1;
        };
        const auto shown = [&] {
            QQuickItem *f = scene.window.activeFocusItem();
            QQuickItem *list = f ? f->parentItem() : nullptr;
            while (list && !list->inherits("QQuickFlickable"))
                list = list->parentItem();
            if (!list)
                return false;
            const QRectF r = f->mapRectToItem(list, QRectF(0, 0, f->width(), f->height()));
            return r.top() >= -0.5 && r.bottom() <= list->height() + 0.5;
        };
        QCOMPARE(rowIndex(), 3);
        scene.key(Qt::Key_PageDown);
        const int down = rowIndex();
        QVERIFY2(down > 3, qPrintable(scene.focusName()));
        QVERIFY(shown());
        scene.key(Qt::Key_Down);
        QCOMPARE(rowIndex(), down + 1);
        QVERIFY(shown());
        scene.key(Qt::Key_PageUp);
        const int up = rowIndex();
        QVERIFY2(up >= 0 && up < down + 1, qPrintable(scene.focusName()));
        QVERIFY(shown());
        scene.key(Qt::Key_Up);
        QCOMPARE(rowIndex(), up - 1);
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }

    // The columns and the pills keep the focus at their ends: nothing lands on a channel row by geometry,
    // so no channel is tuned that the viewer did not walk to.
    void groupsKeepTheFocus()
    {
        FromHome live;
        QVERIFY2(openFromHome(live), qPrintable(live.scene.error));
        auto &[scene, clock, c] = live;
        LiveBrowser *b = c->browser();
        QTRY_VERIFY_WITH_TIMEOUT(scene.focusName().startsWith(QStringLiteral("cat-")), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->playingKey().isEmpty(), 3000);
        const QString playing = c->playingKey();

        // Held Down runs to the last category and stays there.
        for (int i = 0; i < 8; ++i)
            scene.key(Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("cat-5"));
        clock.advance(1000);
        QCOMPARE(b->selectedKey(), QStringLiteral("5"));
        QCOMPARE(c->playingKey(), playing);

        // Into the channels and over to the pills: Up and Down stay on them.
        scene.key(Qt::Key_Right);
        const QString cultura = b->shown().value(0)->key;
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), "ch-" + cultura, 2000);
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("pill-fav"));
        clock.advance(1000);
        QCOMPARE(c->playingKey(), playing);  // passed over too fast to play
        scene.key(Qt::Key_Up);
        QCOMPARE(scene.focusName(), QStringLiteral("pill-fav"));
        scene.key(Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("pill-fav"));
        clock.advance(1000);
        QCOMPARE(c->playingKey(), playing);

        // Left Left from the guide pill: back onto the list's first channel (what plays is not listed).
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("pill-guide"));
        scene.key(Qt::Key_Left);
        QCOMPARE(scene.focusName(), QStringLiteral("pill-fav"));
        scene.key(Qt::Key_Left);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), "ch-" + cultura, 2000);
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }

    // The page's first frame holds its columns and a loading line where the channel rows go; the rows and
    // the parts below that frame (the info panel, the video's lines, the full-screen overlay) come in the
    // frames after it. A key pressed meanwhile works: Up moves within the categories and stands, Right
    // lands on the first row once the rows are there.
    void thePartsComeAfterTheFirstFrame_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ontoRows");
        QTest::newRow("up") << int(Qt::Key_Up) << false;
        QTest::newRow("right") << int(Qt::Key_Right) << true;
    }
    void thePartsComeAfterTheFirstFrame()
    {
        QFETCH(int, key);
        QFETCH(bool, ontoRows);
        prefs.clearPlaybackHistory();  // no recents: the news are selected
        FromHome live;
        QVERIFY2(openFromHome(live), qPrintable(live.scene.error));
        auto &[scene, clock, c] = live;
        QQuickItem *page = scene.topContent();
        QCOMPARE(c->browser()->selectedKey(), QStringLiteral("1"));
        QCOMPARE(page->property("partsMade").toInt(), 0);
        QVERIFY(scene.item("catColumn")->isVisible());
        QVERIFY(scene.item("chanColumn")->isVisible());
        QVERIFY(scene.item("cat-1"));
        QVERIFY(scene.item("chanLoading") && scene.item("chanLoading")->isVisible());
        QVERIFY(!scene.item("list-1"));
        QVERIFY(!scene.item("pill-fav"));
        QVERIFY(!scene.item("osd"));

        QCOMPARE(scene.focusName(), QStringLiteral("cat-1"));
        scene.key(Qt::Key(key));
        const QString moved = scene.focusName();
        const QByteArray firstRow = "ch-" + c->browser()->shown().value(0)->key.toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(scene.item(firstRow) && scene.item(firstRow)->isVisible(), 2000);
        QVERIFY(scene.item("list-1"));
        QVERIFY(!scene.item("chanLoading")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page->property("partsReady").toBool(), 2000);
        QVERIFY(scene.item("pill-fav") && scene.item("pill-fav")->isVisible());
        QVERIFY(scene.item("osd"));
        if (ontoRows) {
            QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QString::fromUtf8(firstRow), 2000);
        } else {
            QVERIFY(moved != QStringLiteral("cat-1"));
            QCOMPARE(scene.focusName(), moved);
        }
        scene.key(Qt::Key_Escape);
        if (ontoRows)
            scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }

    // A key pressed as the screen opens, before its first frame, moves the focus for good: the opening
    // focus that waits for that frame does not pull it back.
    void aKeyBeforeTheFirstFrameStands()
    {
        FromHome live;
        QVERIFY2(openFromHome(live), qPrintable(live.scene.error));
        auto &[scene, clock, c] = live;
        QVERIFY(scene.focusName().startsWith(QStringLiteral("cat-")));
        const QString first = scene.focusName();
        scene.key(Qt::Key_Up);
        const QString moved = scene.focusName();
        QVERIFY(moved != first);
        QVERIFY(framesGoBy(scene, 3));
        QCOMPARE(scene.focusName(), moved);
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }

    // Rows come or go above the focused category (here the fixed entries leave under a filter): the focus
    // stays where it is instead of passing to the column's first row, whose dwell would then select it.
    void rowsAboveKeepTheFocus()
    {
        FromHome live;
        QVERIFY2(openFromHome(live), qPrintable(live.scene.error));
        auto &[scene, clock, c] = live;
        LiveBrowser *b = c->browser();
        QTRY_VERIFY_WITH_TIMEOUT(scene.focusName().startsWith(QStringLiteral("cat-")), 3000);
        for (int i = 0; i < 8; ++i)
            scene.key(Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("cat-5"));
        b->setCatFilter(QStringLiteral("o"));
        QCOMPARE(b->categories()->keys().value(0), QStringLiteral("1"));
        QVERIFY(framesGoBy(scene, 1));
        QCOMPARE(scene.focusName(), QStringLiteral("cat-5"));
        clock.advance(1000);
        QCOMPARE(b->selectedKey(), QStringLiteral("5"));
        b->setCatFilter(QString());
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }

    // Back in the channel search field with a query goes to its results and keeps the query; Back again
    // closes the screen.
    void backInTheSearchKeepsTheQuery()
    {
        FromHome live;
        QVERIFY2(openFromHome(live), qPrintable(live.scene.error));
        auto &[scene, clock, c] = live;
        QTRY_VERIFY_WITH_TIMEOUT(scene.focusName().startsWith(QStringLiteral("cat-")), 3000);
        // The opening's focus steps run after frames of their own: let two go by before moving it.
        QVERIFY(framesGoBy(scene, 2));
        auto *input = scene.item("chanSearch")->property("input").value<QQuickItem *>();
        input->forceActiveFocus();
        for (char ch : {'b', 'a', 'n', 'd'})
            QTest::keyClick(&scene.window, ch);
        QCOMPARE(input->property("text").toString(), QStringLiteral("band"));
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.nav()->depth(), 2);
        QCOMPARE(c->browser()->selectedKey(), QStringLiteral("#search"));
        QCOMPARE(c->browser()->channelQuery(), QStringLiteral("band"));
        const QString band = c->browser()->shown().value(0)->key;
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), "ch-" + band, 2000);
        QCOMPARE(input->property("text").toString(), QStringLiteral("band"));
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }

    // A pointer left resting over a row stops highlighting it once the keys move the focus: one row is
    // white at a time. Moving the pointer again highlights what lies under it.
    void oneHighlightAtATime()
    {
        FromHome live;
        QVERIFY2(openFromHome(live), qPrintable(live.scene.error));
        auto &[scene, clock, c] = live;
        c->browser()->selectCat(QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(scene.item(qPrintable("ch-" + c->browser()->shown().value(2)->key)), 2000);
        QQuickItem *first = scene.item(qPrintable("ch-" + c->browser()->shown().value(0)->key));
        QQuickItem *third = scene.item(qPrintable("ch-" + c->browser()->shown().value(2)->key));
        const QPoint over = third->mapToScene(QPointF(40, 40)).toPoint();
        QTest::mouseMove(&scene.window, over);
        QTRY_VERIFY_WITH_TIMEOUT(third->property("highlighted").toBool(), 2000);
        first->forceActiveFocus();
        scene.key(Qt::Key_Down);
        QQuickItem *second = scene.item(qPrintable("ch-" + c->browser()->shown().value(1)->key));
        QVERIFY(second->hasActiveFocus());
        QVERIFY(second->property("highlighted").toBool());
        QVERIFY(!third->property("highlighted").toBool());
        QTest::mouseMove(&scene.window, over + QPoint(4, 0));
        QTRY_VERIFY_WITH_TIMEOUT(third->property("highlighted").toBool(), 2000);
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }
};

QTEST_MAIN(TestLiveScreen)
#include "test_live_screen.moc"
