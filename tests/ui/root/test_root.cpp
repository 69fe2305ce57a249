// The root view: the switch key per phase, which changes fade, pages kept on the same key, leaving home
// closing every pushed page and dialog after one frame (and no other change closing anything), the
// cross-fade itself, and the plain home page walked with the remote.
#include "support/ui/root_scene.h"
#include "support/ui/service_fakes.h"

using Phase = AppSession::Phase;
Q_DECLARE_METATYPE(SessionFace::Phase)

class TestRoot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RootScene::instant(); }
    void init() { TvKeys::instance()->setModoControle(true); }
    void cleanup() { RootSwitch::fadeMsDefault = 0; }

    void keyPerPhase_data()
    {
        QTest::addColumn<SessionFace::Phase>("phase");
        QTest::addColumn<QString>("key");
        QTest::newRow("boot") << SessionFace::Phase::Boot << "boot";
        QTest::newRow("entry") << SessionFace::Phase::Entry << "entry";
        QTest::newRow("network") << SessionFace::Phase::Network << "issue-network";
        QTest::newRow("list issue") << SessionFace::Phase::ListIssue << "issue-listIssue";
        QTest::newRow("home") << SessionFace::Phase::Home << "home";
    }
    void keyPerPhase()
    {
        QFETCH(SessionFace::Phase, phase);
        QFETCH(QString, key);
        QCOMPARE(RootSwitch::keyFor(phase), key);
    }

    void fades_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("fade");
        QTest::newRow("first page") << ""
                                    << "boot" << false;
        QTest::newRow("same key") << "entry"
                                  << "entry" << false;
        QTest::newRow("boot to entry") << "boot"
                                       << "entry" << true;
        QTest::newRow("network to list issue") << "issue-network"
                                               << "issue-listIssue" << true;
        QTest::newRow("home to entry") << "home"
                                       << "entry" << true;
    }
    void fades()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, fade);
        QCOMPARE(RootSwitch::fades(from, to), fade);
    }

    // Each phase shows its page; notifications in the same phase keep the page; another key builds anew.
    void pagesFollowThePhase()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        QCOMPARE(scene.page()->objectName(), QStringLiteral("page-boot"));
        const QList<std::pair<Phase, QString>> walk{{Phase::entry, "page-entry"},
                                                    {Phase::network, "page-issue-network"},
                                                    {Phase::listIssue, "page-issue-listIssue"},
                                                    {Phase::home, "page-home"},
                                                    {Phase::boot, "page-boot"}};
        for (const auto &[phase, name] : walk) {
            scene.phase(phase);
            QCOMPARE(scene.page()->objectName(), name);
            QPointer<QQuickItem> shown = scene.page();
            scene.session->notify();
            scene.session->notify();
            QCOMPARE(scene.page(), shown.data());
        }
        // Only the shown page is left.
        QTRY_COMPARE_WITH_TIMEOUT(scene.item("page-home"), nullptr, 1000);
    }

    // Retry on an issue screen shows the boot page, and keeps it up for a moment however fast the panel
    // fails again; then the latest phase shows.
    void retryShowsTheBootPage()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        scene.phase(Phase::network);
        QCOMPARE(scene.page()->objectName(), QStringLiteral("page-issue-network"));
        scene.phase(Phase::boot);
        QCOMPARE(scene.page()->objectName(), QStringLiteral("page-boot"));
        scene.phase(Phase::network);
        scene.phase(Phase::listIssue);
        QCOMPARE(scene.page()->objectName(), QStringLiteral("page-boot"));
        QTRY_COMPARE_WITH_TIMEOUT(scene.page()->objectName(), QStringLiteral("page-issue-listIssue"), 5000);
    }

    // Leaving home with two pushed pages and a dialog: after one frame only the first route is left; the
    // pop does not run before that frame.
    void leavingHomeClosesEverything()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        scene.phase(Phase::home);
        Navigator *nav = scene.nav();
        Nav::instance()->openVod(scene.page(), QStringLiteral("movie"));
        Nav::instance()->openSettings(scene.page());
        Nav::instance()->askExitApp(scene.page());
        QCOMPARE(nav->depth(), 4);
        scene.phase(Phase::entry);
        QCOMPARE(nav->depth(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(nav->depth(), 1, 2000);
        QCOMPARE(scene.page()->objectName(), QStringLiteral("page-entry"));
    }

    // The switch closes the pages through the frames it was given: only leaving home waits for a frame.
    void leavingHomeWaitsOnTheGivenFrames()
    {
        HeldFrames frames;
        RootSwitch sw;
        sw.setFrames(&frames);
        sw.setPhase(SessionFace::Phase::Home);
        sw.setPhase(SessionFace::Phase::Home);
        QCOMPARE(frames.held.size(), 0);
        sw.setPhase(SessionFace::Phase::Entry);
        QCOMPARE(frames.held.size(), 1);
        sw.setPhase(SessionFace::Phase::Boot);
        QCOMPARE(frames.held.size(), 1);
        QCOMPARE(frames.runAll(), 1);
    }

    // Changes that do not leave home close nothing.
    void otherChangesCloseNothing()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        Navigator *nav = scene.nav();
        Nav::instance()->openSettings(scene.page());
        for (Phase p : {Phase::entry, Phase::network, Phase::listIssue, Phase::boot}) {
            scene.phase(p);
            bool frame = false;
            TavEnv::instance()->afterFrame(nav, [&] { frame = true; });
            QTRY_VERIFY_WITH_TIMEOUT(frame, 2000);
            QCOMPARE(nav->depth(), 2);
        }
    }

    // A new key cross-fades: both pages stand while the new one comes in, then the old one goes.
    void crossFade()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        RootSwitch::fadeMsDefault = 220;
        QPointer<QQuickItem> boot = scene.page();
        scene.phase(Phase::entry);
        QQuickItem *entry = scene.page();
        QVERIFY(boot);
        QTRY_VERIFY_WITH_TIMEOUT(!boot, 2000);
        QCOMPARE(entry->opacity(), 1.0);
        // The same key again changes nothing.
        scene.session->notify();
        QCOMPARE(scene.page(), entry);
    }

    // Home without a catalog: the Home tab has the focus; each entry point of the top bar reached with the
    // arrows and opened with OK; Back closes the page again; Back at home asks whether to leave.
    void homeWalk_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("route");
        QTest::newRow("live") << "tab-live"
                              << "live";
        QTest::newRow("movies") << "tab-movies"
                                << "vod";
        QTest::newRow("series") << "tab-series"
                                << "vod";
        QTest::newRow("search") << "homeSearch"
                                << "search";
        QTest::newRow("settings") << "homeSettings"
                                  << "settings";
    }
    void homeWalk()
    {
        QFETCH(QString, button);
        QFETCH(QString, route);
        RootScene scene;
        QVERIFY(scene.ready());
        scene.phase(Phase::home);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("tab-home"), 1000);
        QVERIFY(scene.walkTo(Qt::Key_Right, button));
        scene.key(Qt::Key_Return);
        QCOMPARE(scene.nav()->top()->name(), route);
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), button, 1000);
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.nav()->top()->name(), QStringLiteral("dialog"));
    }
};

QTEST_MAIN(TestRoot)
#include "test_root.moc"
