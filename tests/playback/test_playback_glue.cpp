// The playback glue over the fake player: the tuning a screen applies, the view's controller, the
// slow-decoding check, the player factory; and the video view's wake lock and background pause.
#include "support/fake_player.h"
#include "ui/playback/playback_glue.h"
#include "ui/playback/video_surface.h"
#include "ui/ui_module.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using Props = QHash<QString, QString>;
using Calls = QList<FakePlayer::Call>;

// Runs the glue functions against FakePlayer, whose recorded calls, settable properties and set of
// failing names take the place of a real player. Tests with a _data slot run once per row of that
// slot's table. The last two tests load VideoView.qml in a QQuickView and follow the count of a
// ScreenWakeLock as the player, the view's properties and the window change. The tests keep no
// shared members, but the factory test swaps the global newPlayer and has to put it back.
class TestPlaybackGlue : public QObject
{
    Q_OBJECT
private slots:
    void applyMpvSetsTheTuning_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("live");
        // The expected calls are compared as one list, so a row fixes the order of the options as
        // well as their values.
        QTest::addColumn<Calls>("calls");
        const Calls none;
        QTest::newRow("live, auto") << int(VideoMode::automatic) << true
                                    << Calls{{"set", {"demuxer-lavf-analyzeduration", "1.5"}},
                                             {"set", {"demuxer-max-back-bytes", "8388608"}}};
        // Compat mode switches the live tuning off, so nothing reaches the player even for a live
        // stream.
        QTest::newRow("live, compat") << int(VideoMode::compat) << true << none;
        QTest::newRow("on demand, auto") << int(VideoMode::automatic) << false << none;
        QTest::newRow("on demand, compat") << int(VideoMode::compat) << false << none;
    }
    void applyMpvSetsTheTuning()
    {
        QFETCH(int, mode);
        QFETCH(bool, live);
        QFETCH(Calls, calls);
        FakePlayer p;
        const PlaybackTuning t = tuningFor(VideoMode(mode), live);
        // The tuning leaves both choices open in all four rows; tunedController then fills in its
        // own defaults, as the "unset" row further down shows.
        QVERIFY(!t.vo && !t.hwdec);
        // The result lists the names of the options that could not be set, so an empty list means
        // that all went through.
        QCOMPARE(applyMpv(p, t), QStringList{});
        QCOMPARE(p.calls(), calls);
    }

    void applyMpvSkipsAFailingOption()
    {
        FakePlayer p;
        // The failing option is the first of the two live ones. If applyMpv stopped at the first
        // failure, the second would stay unset and the check on it below would fail.
        p.failing.insert("demuxer-lavf-analyzeduration");
        QCOMPARE(applyMpv(p, tuningFor(VideoMode::automatic, true)), QStringList{"demuxer-lavf-analyzeduration"});
        QCOMPARE(p.properties.value("demuxer-max-back-bytes"), QStringLiteral("8388608"));
    }

    void tunedControllerTurnsVideoOn_data()
    {
        QTest::addColumn<std::optional<QString>>("vo");
        QTest::addColumn<std::optional<QString>>("hwdec");
        QTest::addColumn<Calls>("calls");
        // vid comes last in the list: the output and the decoder are set before the video track is
        // turned on.
        QTest::newRow("unset: the render output, safe hardware decoding")
            << std::optional<QString>() << std::optional<QString>()
            << Calls{{"set", {"vo", "libmpv"}}, {"set", {"hwdec", "auto-safe"}}, {"set", {"vid", "auto"}}};
        // Given values replace libmpv and auto-safe, while vid is still set to auto.
        QTest::newRow("given") << std::optional<QString>("gpu") << std::optional<QString>("no")
                               << Calls{{"set", {"vo", "gpu"}}, {"set", {"hwdec", "no"}}, {"set", {"vid", "auto"}}};
    }
    void tunedControllerTurnsVideoOn()
    {
        QFETCH(std::optional<QString>, vo);
        QFETCH(std::optional<QString>, hwdec);
        QFETCH(Calls, calls);
        FakePlayer p;
        PlaybackTuning t;
        t.vo = vo;
        t.hwdec = hwdec;
        VideoController *c = tunedController(p, t);
        QCOMPARE(c->player(), &p);
        // The player is the controller's QObject parent and deletes it, so the test does not free
        // it and no caller may use it after the player is gone.
        QCOMPARE(c->parent(), &p);
        QCOMPARE(p.calls(), calls);
    }

    void slowCheck_data()
    {
        QTest::addColumn<Props>("props");
        QTest::addColumn<std::optional<QString>>("report");
        const std::optional<QString> none;
        // 30 fps stands for 900 frames, that is 30 seconds of video. The next rows copy this base
        // and add drop counts around the limit of one frame in twenty.
        const Props hw30{{"hwdec-current", "vaapi"}, {"container-fps", "30"}};
        // Without a decoder reading there is no report, however many frames were dropped.
        QTest::newRow("no decoder reading") << Props{{"frame-drop-count", "500"}, {"container-fps", "30"}} << none;
        QTest::newRow("empty decoder reading") << Props{{"hwdec-current", ""}, {"frame-drop-count", "500"}} << none;
        Props p45 = hw30;
        p45.insert("frame-drop-count", "45");
        // 900 / 20 = 45, and exactly the limit does not count as slow yet.
        QTest::newRow("30 fps, 45 of 900 dropped") << p45 << none;
        Props p46 = hw30;
        // The two drop counters are added: 40 + 6 = 46, one more than the limit of 45.
        p46.insert("frame-drop-count", "40");
        p46.insert("decoder-frame-drop-count", "6");
        QTest::newRow("30 fps, 46 of 900 dropped") << p46 << std::optional<QString>("slow hwdec=vaapi drops=46/900");
        // slowReport on its own does report software decoding with zero drops, as
        // test_playback_helpers.cpp shows; slowCheck has to stay quiet here.
        QTest::newRow("software, no drops") << Props{{"hwdec-current", "no"}, {"container-fps", "25"}} << none;
        // No frame rate is known, so the total is 0, yet software decoding with drops is still
        // reported.
        QTest::newRow("software, drops") << Props{{"hwdec-current", "no"}, {"frame-drop-count", "2"}}
                                         << std::optional<QString>("slow hwdec=no drops=2/0");
        // A container rate of 0 counts as unknown and the estimate takes over: 25 * 30 = 750
        // frames, of which 40 dropped are more than 37.5.
        QTest::newRow("container rate 0: the estimate") << Props{{"hwdec-current", "vaapi"},
                                                                 {"container-fps", "0"},
                                                                 {"estimated-vf-fps", "25"},
                                                                 {"frame-drop-count", "40"}}
                                                        << std::optional<QString>("slow hwdec=vaapi drops=40/750");
        QTest::newRow("format and size") << Props{{"hwdec-current", "vaapi"}, {"container-fps", "25"},
                                                  {"frame-drop-count", "40"}, {"video-format", "yuv420p"},
                                                  {"video-params/w", "1920"}, {"video-params/h", "1080"}}
                                         << std::optional<QString>("slow hwdec=vaapi drops=40/750 yuv420p 1920x1080");
        // An empty format is left out, and a size needs both numbers, so a height of 1080 alone
        // prints nothing.
        QTest::newRow("no format, width 0")
            << Props{{"hwdec-current", "vaapi"}, {"container-fps", "25"}, {"frame-drop-count", "40"},
                     {"video-format", ""},       {"video-params/w", "0"}, {"video-params/h", "1080"}}
            << std::optional<QString>("slow hwdec=vaapi drops=40/750");
        // Texts that do not parse must end in no report, not in an error or an invented number.
        QTest::newRow("texts that are not numbers") << Props{{"hwdec-current", "vaapi"},
                                                             {"container-fps", "n/a"},
                                                             {"estimated-vf-fps", "x"},
                                                             {"frame-drop-count", "many"}}
                                                    << none;
    }
    void slowCheck()
    {
        QFETCH(Props, props);
        QFETCH(std::optional<QString>, report);
        FakePlayer p;
        p.properties = props;
        // The leading :: is needed because the test slot has the same name and hides the free
        // function inside the class.
        QCOMPARE(::slowCheck(p), report);
    }

    void slowCheckSurvivesFailedReads()
    {
        FakePlayer p;
        p.properties = {{"hwdec-current", "vaapi"}, {"container-fps", "25"}, {"frame-drop-count", "40"}};
        // 40 drops at 25 fps would be reported, as the table above shows, so the empty answer
        // comes from the failed reads.
        p.failing = {"frame-drop-count", "decoder-frame-drop-count", "video-format"};
        QCOMPARE(::slowCheck(p), std::nullopt);  // no drops readable
        p.destroy();
        QCOMPARE(::slowCheck(p), std::nullopt);
    }

    void factoryMakesEveryScreensPlayer()
    {
        // Restored further down, because the replacement refers to the local counter and must not
        // outlive this test.
        const PlayerFactory saved = newPlayer;
        int made = 0;
        newPlayer = [&made](const std::optional<PlayerConfig> &config) -> std::unique_ptr<Player> {
            ++made;
            // A null player for a given config makes the cast below fail, so the loop also proves
            // that both modes ask for a player without a config.
            return config ? nullptr : std::make_unique<FakePlayer>();
        };
        for (VideoMode m : {VideoMode::automatic, VideoMode::compat})
            QVERIFY(qobject_cast<FakePlayer *>(newLivePlayer(m).get()));
        QCOMPARE(made, 2);
        newPlayer = saved;
        // With the saved factory back, the same call yields an MpvPlayer. The temporary owner
        // lives until the end of the statement, so the raw pointer is valid during the cast.
        QVERIFY(qobject_cast<MpvPlayer *>(newLivePlayer(VideoMode::compat).get()));
    }

    void propertyReaderOutlivesItsPlayer()
    {
        auto p = std::make_unique<FakePlayer>();
        p->properties.insert("track-list/count", "2");
        // The reader is made from a raw pointer and is kept beyond the player's life, so it has to
        // notice by itself that the player is gone.
        MediaPropertyReader read = propertyReader(p.get());
        std::optional<QString> got;
        auto t1 = read("track-list/count").then([&](std::optional<QString> v) { got = v; });
        // No event loop runs in between: the fake read completes at once and the continuation has
        // already stored its value.
        QCOMPARE(got, QStringLiteral("2"));
        p.reset();
        // A marker value: if the continuation did not run, it would remain and the comparison
        // below would fail.
        got = QStringLiteral("stale");
        auto t2 = read("track-list/count").then([&](std::optional<QString> v) { got = v; });
        QCOMPARE(got, std::nullopt);
    }

    void viewHoldsTheWakeLockWhilePlaying()
    {
        QQuickView v;
        // The engine has to be ready before setSource, which loads and creates the QML from the
        // resource.
        tavlo::ui::prepareEngine(v.engine());
        v.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tavlo/playback/VideoView.qml")));
        QVERIFY2(v.rootObject(), qPrintable(v.errors().isEmpty() ? QString() : v.errors().first().toString()));
        auto *surface = v.rootObject()->findChild<VideoSurface *>();
        QVERIFY(surface);
        // No D-Bus connection of this name was opened, so the lock is not connected to the desktop
        // and the test can follow its count alone.
        ScreenWakeLock lock(QDBusConnection(QStringLiteral("none")));
        surface->setScreenWakeLock(&lock);
        v.resize(320, 180);
        v.show();
        // The window has to be really on screen first, so that the later hide() is a change the
        // view can react to.
        QVERIFY(QTest::qWaitForWindowExposed(&v));

        auto p = std::make_unique<FakePlayer>();
        VideoController *c = tunedController(*p, tuningFor(VideoMode::automatic, false));
        v.rootObject()->setProperty("controller", QVariant::fromValue(c));
        QVERIFY(surface->active());
        // An attached controller makes the surface active, but the lock waits until something
        // plays.
        QCOMPARE(lock.count(), 0);
        p->open("http://127.0.0.1/a.ts", std::nullopt, true);
        QCOMPARE(lock.count(), 1);
        p->pause();
        QCOMPARE(lock.count(), 0);
        p->play();
        QCOMPARE(lock.count(), 1);
        // Switching the property while the player runs drops the hold and takes it again, without
        // a new play().
        v.rootObject()->setProperty("wakeLock", false);
        QCOMPARE(lock.count(), 0);
        v.rootObject()->setProperty("wakeLock", true);
        QCOMPARE(lock.count(), 1);

        // The subtitle line follows the player's text, as plain text.
        auto *line = v.rootObject()->findChild<QQuickItem *>("subtitle");
        // The tags are there on purpose: automatic format detection would render them as bold. The
        // text property would be the same either way, so the format is checked too.
        p->setSubtitleText("<b>Olá</b>");
        QCOMPARE(line->property("text").toString(), QStringLiteral("<b>Olá</b>"));
        QCOMPARE(line->property("textFormat").toInt(), int(Qt::PlainText));

        // The application's pause (the window hidden) pauses a playing player, once.
        p->clearCalls();
        v.hide();
        // The whole call list is compared, so a second pause or another command would fail too.
        QCOMPARE(p->callNames(), QStringList{"pause"});
        QCOMPARE(lock.count(), 0);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCOMPARE(p->callNames(), QStringList{"pause"});  // resuming is the screen's decision

        // The view going away lets go of the lock.
        p->play();
        QCOMPARE(lock.count(), 1);
        // The player lives on and still plays, so the release can come only from the view's
        // destruction.
        delete v.rootObject();
        QCOMPARE(lock.count(), 0);
    }

    void playerGoingFirstLetsGo()
    {
        QQuickView v;
        tavlo::ui::prepareEngine(v.engine());
        v.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tavlo/playback/VideoView.qml")));
        auto *surface = v.rootObject()->findChild<VideoSurface *>();
        ScreenWakeLock lock(QDBusConnection(QStringLiteral("none")));
        surface->setScreenWakeLock(&lock);
        auto p = std::make_unique<FakePlayer>();
        // An empty tuning is enough here. The window is not shown in this test, and the lock is
        // still taken once the player plays.
        v.rootObject()->setProperty("controller", QVariant::fromValue(tunedController(*p, {})));
        p->open("http://127.0.0.1/a.ts", std::nullopt, true);
        QCOMPARE(lock.count(), 1);
        // Destroying the player takes its child controller along while the view still refers to
        // it; the view has to fall back to inactive, with no subtitle and no hold.
        p.reset();
        QCOMPARE(lock.count(), 0);
        QVERIFY(!surface->active());
        QCOMPARE(v.rootObject()->property("subtitleText").toString(), QString());
    }
};

// The QQuickView tests need a GUI application, so the guiless main of the other playback tests
// would not do.
QTEST_MAIN(TestPlaybackGlue)
#include "test_playback_glue.moc"
