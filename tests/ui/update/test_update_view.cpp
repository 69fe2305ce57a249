// The update prompt over the root's content, with a fake offer and fake actions, walked with the remote:
#include "support/ui/session_fixture.h"
// shown only once no video screen is open, its focus kept inside, Back putting an optional offer off and
// asking whether to leave for a required one, the buttons of each state.
#include "support/ui/nav_scene.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "ui/canvas/tav_env.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"
#include "ui/update/update_host_source.h"
#include "support/manual_clock.h"

#include <QCoroSignal>

class Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

namespace {

// As the root view holds it: one line beside the content.
const QByteArray kPage = R"(
    Focusable { objectName: "below"; width: 300; height: 100; autofocus: true }
    UpdateHost { objectName: "updateHost" }
)";

struct Run : SessionFixture
{
    Gate gate;
    int downloads = 0;
    int later = 0;
    bool gated = false;

    Run() { SessionFace::setSession(&session); }
    ~Run()
    {
        SessionFace::setSession(nullptr);
        while (TavEnv::instance()->videoScreens() > 0)
            TavEnv::instance()->removeVideoScreen();
    }
    // The prompt's actions are fakes in place of the root's download and installer.
    void attach(NavScene &scene)
    {
        QQuickItem *host = scene.item("updateHost");
        auto *source = host ? host->findChild<UpdateHostSource *>() : nullptr;
        QVERIFY(source);
        UpdateHostDeps deps;
        deps.actions = [this](const AppUpdate &) {
            UpdateActions a;
            a.download = [this](UpdateDownloader::Progress progress) -> QCoro::Task<std::optional<QString>> {
                ++downloads;
                progress(0.5);
                if (gated)
                    co_await qCoro(&gate, &Gate::opened);
                co_return std::nullopt;
            };
            a.later = [this]() -> QCoro::Task<void> {
                ++later;
                co_return;
            };
            a.continueRun = [this] { session.updateOffer->set(std::nullopt); };
            return a;
        };
        source->setDeps(std::move(deps));
    }
    void offer(bool required)
    {
        AppUpdate u;
        u.version = QStringLiteral("2.1.0");
        u.required = required;
        u.notes = QStringLiteral("Faster start.");
        session.updateOffer->set(u);
    }
};

// A button of the prompt as shown (a replaced one may linger off the tree until it is deleted).
bool shown(NavScene &scene, const char *name)
{
    QQuickItem *item = scene.item(name);
    return item && item->isVisible();
}

bool prompting(NavScene &scene) { return scene.nav()->depth() == 2 && scene.item("updateTitle"); }

}  // namespace

// A frame drawn and what it set off delivered: what would follow an offer or a closed prompt has happened.
bool frameAndSettle(NavScene &scene)
{
    QSignalSpy swapped(&scene.window, &QQuickWindow::frameSwapped);
    scene.window.update();
    return swapped.wait(2000) && settleEvents();
}

class TestUpdateView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
        Strings::setLang(QStringLiteral("en"));
    }
    void init() { TvKeys::instance()->setModoControle(true); }

    // An offer published while a video screen is open waits until the count is back to 0.
    void waitsForVideoScreens()
    {
        Run run;
        TavEnv::instance()->addVideoScreen();
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        run.attach(scene);
        run.offer(false);
        QVERIFY(frameAndSettle(scene));
        QCOMPARE(scene.nav()->depth(), 1);
        TavEnv::instance()->removeVideoScreen();
        QTRY_VERIFY_WITH_TIMEOUT(prompting(scene), 1000);
        QCOMPARE(scene.item("card")->width(), 960.0);
        QCOMPARE(scene.item("updateTitle")->property("text").toString(), QStringLiteral("New version 2.1.0"));
        QCOMPARE(scene.focusName(), QStringLiteral("offer-go"));
    }

    // The remote's arrows never leave the prompt; a focus taken from outside comes back after a frame.
    void focusKeptInside()
    {
        Run run;
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        run.attach(scene);
        run.offer(false);
        QTRY_VERIFY_WITH_TIMEOUT(prompting(scene), 1000);
        for (int k : {Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right})
            scene.key(k);
        QCOMPARE(scene.focusName(), QStringLiteral("offer-later"));
        scene.item("below")->forceActiveFocus();
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("offer-go"), 1000);
    }

    // Back: an optional offer is put off and the prompt goes; a required one asks whether to leave.
    void back_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("optional") << false;
        QTest::newRow("required") << true;
    }
    void back()
    {
        QFETCH(bool, required);
        Run run;
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        run.attach(scene);
        run.offer(required);
        QTRY_VERIFY_WITH_TIMEOUT(prompting(scene), 1000);
        QCOMPARE(scene.item("updateRequired")->isVisible(), required);
        QCOMPARE(shown(scene, "offer-later"), !required);
        scene.key(Qt::Key_Escape);
        if (!required) {
            QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 1000);
            QCOMPARE(run.later, 1);
            QCOMPARE(scene.focusName(), QStringLiteral("below"));
        } else {
            // The exit question over the prompt; staying returns to it.
            QCOMPARE(scene.nav()->depth(), 3);
            QCOMPARE(scene.focusName(), QStringLiteral("stay"));
            scene.key(Qt::Key_Return);
            QCOMPARE(scene.nav()->depth(), 2);
            QCOMPARE(scene.focusName(), QStringLiteral("offer-go"));
            QCOMPARE(run.later, 0);
        }
    }

    // Two failed downloads of a required offer: the failed state offers retry and continue; continue clears
    // the offer and nothing is shown again.
    void requiredFailures()
    {
        Run run;
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        run.attach(scene);
        run.offer(true);
        QTRY_VERIFY_WITH_TIMEOUT(prompting(scene), 1000);
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("failed-retry"), 1000);
        QVERIFY(!shown(scene, "failed-continue"));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("failed-retry"), 1000);
        QVERIFY(scene.item("updateMessage")->property("text").toString().startsWith(u"Could not download"));
        scene.key(Qt::Key_Return);
        // Right once the continue button stands right of retry, as the viewer sees it (its row is laid out
        // a frame after it appears; before that the arrow finds nothing there).
        auto leftOf = [&](const char *name) {
            QQuickItem *item = scene.item(name);
            return item && item->isVisible() ? item->mapToScene(QPointF()).x() : -1.0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(leftOf("failed-continue") > leftOf("failed-retry") && leftOf("failed-retry") >= 0, 1000);
        QCOMPARE(run.downloads, 2);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("failed-retry"), 1000);
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("failed-continue"));
        scene.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 1000);
        QVERIFY(!run.session.updateOffer->value());
        QVERIFY(frameAndSettle(scene));
        QCOMPARE(scene.nav()->depth(), 1);
    }

    // While a download runs the progress shows and a required offer has no button; the focus stays in
    // the prompt. Pressing "go" twice starts one download.
    void downloading()
    {
        Run run;
        run.gated = true;
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        run.attach(scene);
        run.offer(true);
        QTRY_VERIFY_WITH_TIMEOUT(prompting(scene), 1000);
        scene.key(Qt::Key_Return);
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("updateProgress")->isVisible(), 1000);
        QCOMPARE(run.downloads, 1);
        QCOMPARE(scene.item("updateMessage")->property("text").toString(), QStringLiteral("Downloading… 50%"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(scene, "offer-go"), 1000);
        scene.key(Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(NavScene::find(scene.nav()->top()->frame(), QLatin1String("dialogBody")) != nullptr, 1000);
        QQuickItem *f = scene.window.activeFocusItem();
        bool inside = false;
        for (QQuickItem *p = f; p; p = p->parentItem())
            inside = inside || p == scene.nav()->top()->frame();
        QVERIFY(inside);
        emit run.gate.opened();
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("failed-retry"), 1000);
    }
};

QTEST_MAIN(TestUpdateView)
#include "test_update_view.moc"
