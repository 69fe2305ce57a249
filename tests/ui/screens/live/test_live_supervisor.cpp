// The live supervisor on the fake player and the manual clock: candidates tried in turn, stall recovery
// and its budget, the URL form memory, failure and the network wait, covering and the background.
#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/ui/service_fakes.h"
#include "support/fake_player.h"
#include "support/manual_clock.h"
#include "ui/screens/live/live_supervisor.h"
#include "ui/playback/playback_glue.h"

#include <QScopeGuard>
#include "support/ui/session_fixture.h"

#include <QtTest>

namespace {
LiveStream stream(const QString &id, const QString &name)
{
    LiveStream s;
    s.id = id;
    s.name = name;
    s.categoryId = QStringLiteral("1");
    s.number = id;
    s.epgChannelId = QStringLiteral("epg.") + id;
    return s;
}

// One session, one fake player, one supervisor; the online check answers `online` at once.
struct Rig : TimedSessionFixture
{
    std::optional<bool> online;
    int onlineAsked = 0;
    bool deferOnline = false;  // keep the answers for the test to give
    QList<std::function<void(std::optional<bool>)>> pendingOnline;
    LiveBuildPtr build;
    std::unique_ptr<LiveSupervisor> sup;
    FnFrames frames;
    FnOnline onlineCheck;
    LiveSupervisorDeps deps;

    explicit Rig(const QString &server = QStringLiteral("http://srv.example"), std::optional<QString> route = {},
                 bool openNow = true)
    {
        newPlayer = [](const std::optional<PlayerConfig> &) { return std::make_unique<FakePlayer>(); };
        session.list().setClient(XtreamClient(XtreamLogin{server, QStringLiteral("u"), QStringLiteral("p")}, route, &clock));
        build = LiveGroups::build(
            shareList(QList<LiveStream>{stream("10", "News HD"), stream("11", "News FHD"), stream("20", "Sport")}),
            {QStringLiteral("FHD"), QStringLiteral("HD")}, true);
        sup = std::make_unique<LiveSupervisor>(&session, &clock);
        sup->watchApplication = false;
        frames.fn = [](QObject *, std::function<void()> fn) { fn(); };
        onlineCheck.answer = [this](std::function<void(std::optional<bool>)> done) {
            ++onlineAsked;
            if (deferOnline)
                pendingOnline.append(std::move(done));
            else
                done(online);
        };
        deps.frames = &frames;
        deps.online = &onlineCheck;
        sup->setDeps(deps);
        if (openNow)
            sup->open();
    }
    FakePlayer &player() { return *static_cast<FakePlayer *>(sup->player()); }
    void setAfterFrame(std::function<void(QObject *, std::function<void()>)> f) { frames.fn = std::move(f); }
    LiveGroupPtr news() const { return build->byCategory.value("1").value(0); }
    LiveGroupPtr sport() const { return build->byCategory.value("1").value(1); }
    QStringList opened() const
    {
        QStringList urls;
        for (const auto &c : static_cast<FakePlayer *>(sup->player())->callsNamed("open"))
            urls << c.args.value(0);
        return urls;
    }
    QStringList playerErrors() const
    {
        QStringList out;
        for (const AppLogEvent &e : log.events())
            if (e.kind == "player_error")
                out << e.msg;
        return out;
    }
    // Starts the current candidate and lets it play smoothly.
    void ready() { player().becomeReady(40); }
};
}  // namespace

class TestLiveSupervisor : public QObject
{
    Q_OBJECT
private slots:
    void candidatesInTurn_data();
    void candidatesInTurn();
    void planOverVariants();
    void stallRecovery();
    void episodeBudgetEndsInStall();
    void completedWhileStartedIsStall();
    void formRememberedAfterStablePlay();
    void formMemoryFoundWithoutServer();
    void coverAndUncover_data();
    void coverAndUncover();
    void playWhileCoveredOpensNothing();
    void offlineWaitsForNetwork();
    void closeStopsEverything();
    void openInitial_data();
    void openInitial();
    void initialPlayWaitsForTheList_data();
    void initialPlayWaitsForTheList();
    void recentChannelAnnouncedWhenPlayed();
    void lateOnlineAnswersDoNothing_data();
    void lateOnlineAnswersDoNothing();
};

void TestLiveSupervisor::candidatesInTurn_data()
{
    QTest::addColumn<bool>("errors");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<int>("opens");
    QTest::addColumn<qint64>("failAt");
    // Time-outs: a new candidate every 12 s until the 60 s budget is spent; the next time-out fails.
    QTest::newRow("time-outs") << false << qint64(12000) << 5 << qint64(60000);
    // Errors at once: each candidate left after the 4 s grace, until the 12 candidates run out.
    QTest::newRow("errors") << true << qint64(4000) << 12 << qint64(48000);
}

void TestLiveSupervisor::candidatesInTurn()
{
    QFETCH(bool, errors);
    QFETCH(qint64, step);
    QFETCH(int, opens);
    QFETCH(qint64, failAt);
    Rig r;
    if (errors)
        r.player().onCall = [&](const FakePlayer::Call &c) {
            if (c.name == "open")
                r.clock.start(0, nullptr, [&] { r.player().fail("HTTP error 404"); });
        };
    r.sup->play(r.news());
    QCOMPARE(r.sup->candidates().size(), 12);
    qint64 t = 0;
    for (int i = 1; i < opens; ++i) {
        r.clock.advance(step - 1);
        QCOMPARE(r.opened().size(), i);
        r.clock.advance(1);
        t += step;
        QCOMPARE(r.opened().size(), i + 1);
        QCOMPARE(r.sup->candidateIndex(), i);
    }
    r.clock.advance(failAt - t - 1);
    QVERIFY(!r.sup->failed());
    r.clock.advance(1);
    QVERIFY(r.sup->failed());
    QCOMPARE(r.opened().size(), opens);
    QCOMPARE(r.sup->failureTitleKey(), QStringLiteral("play_error"));
    QCOMPARE(r.playerErrors().size(), 1);
    QVERIFY(r.playerErrors().first().startsWith("play_error unknown (open)"));
    QVERIFY(!r.sup->spinnerVisible());
    QCOMPARE(r.player().callNames().last(), QStringLiteral("stop"));
}

void TestLiveSupervisor::planOverVariants()
{
    Rig r;
    r.prefs.rememberQuality(LiveGroups::rememberKey(r.news()->base), QStringLiteral("FHD"));
    r.sup->play(r.news());
    const auto &c = r.sup->candidates();
    // The remembered FHD source leads; the chosen form of every source comes first.
    QCOMPARE(c.at(0).url, QStringLiteral("http://srv.example/live/u/p/11.m3u8"));
    QCOMPARE(c.at(1).url, QStringLiteral("http://srv.example/live/u/p/10.m3u8"));
    QCOMPARE(c.at(2).form, QStringLiteral("root_m3u8"));
    QCOMPARE(r.sup->variantLabel(), QStringLiteral("FHD"));
    QCOMPARE(r.prefs.recentsLive().value(0), QStringLiteral("10"));

    // A channel without a quality set plays its own stream.
    r.sup->play(r.sport());
    QCOMPARE(r.sup->candidates().value(0).url, QStringLiteral("http://srv.example/live/u/p/20.m3u8"));
    QCOMPARE(r.opened().last(), r.sup->candidates().value(0).url);
}

void TestLiveSupervisor::stallRecovery()
{
    Rig r;
    r.sup->play(r.news());
    r.ready();
    QVERIFY(r.sup->started());
    QVERIFY(!r.sup->spinnerVisible());
    r.player().setBuffering(true);
    QVERIFY(r.sup->spinnerVisible());  // buffering after smooth play
    r.clock.advance(19999);
    QCOMPARE(r.opened().size(), 1);
    r.clock.advance(1);
    // The first stall reopens the same URL and shows the reconnect line with n = 1.
    QCOMPARE(r.opened().size(), 2);
    QCOMPARE(r.opened().at(1), r.opened().at(0));
    QVERIFY(r.sup->reconnectVisible());
    QCOMPARE(r.sup->recoveryCount(), 1);
    r.ready();
    QVERIFY(!r.sup->reconnectVisible());
    r.player().setBuffering(true);
    r.clock.advance(20000);
    // A second stall on it moves on; the line is gone.
    QCOMPARE(r.sup->candidateIndex(), 1);
    QCOMPARE(r.sup->recoveryCount(), 0);
    QVERIFY(!r.sup->reconnectVisible());
    QCOMPARE(r.opened().size(), 3);
    QVERIFY(r.playerErrors().isEmpty());
}

void TestLiveSupervisor::episodeBudgetEndsInStall()
{
    Rig r;
    r.sup->play(r.news());
    r.ready();
    r.player().fail("demuxer: connection lost");  // after the start: only remembered
    QCOMPARE(r.opened().size(), 1);
    r.player().setBuffering(true);
    r.clock.advance(20000);  // t = 20: the episode opens, its budget runs to t = 80
    for (int i = 0; i < 3; ++i) {
        r.clock.advance(1000);
        r.ready();
        r.player().setBuffering(true);
        r.clock.advance(20000);  // stalls at 41, 62, 83
    }
    QVERIFY(r.sup->failed());
    QCOMPARE(r.playerErrors(), QStringList{"play_error unknown (stall): demuxer: connection lost"});
}

void TestLiveSupervisor::completedWhileStartedIsStall()
{
    Rig r;
    r.sup->play(r.news());
    r.player().setCompleted(true);  // before the start: nothing
    QCOMPARE(r.opened().size(), 1);
    r.player().setCompleted(false);
    r.ready();
    r.player().setBuffering(true);
    r.clock.advance(2000);
    r.player().setCompleted(true);  // a cut transport stream ends so
    QCOMPARE(r.opened().size(), 2);
    QCOMPARE(r.sup->recoveryCount(), 1);
}

void TestLiveSupervisor::formRememberedAfterStablePlay()
{
    Rig r;
    const QString server = r.session.list().client()->login().server;
    r.sup->play(r.news());
    r.clock.advance(12000);  // the first candidate times out: the FHD... HD source's m3u8 plays
    r.ready();
    r.clock.advance(30000);
    r.player().setBuffering(true);  // buffering restarts the 60 s
    r.player().setBuffering(false);
    r.clock.advance(59999);
    QVERIFY(r.prefs.liveForm().remembered(server).isEmpty());
    r.clock.advance(1);
    QCOMPARE(r.prefs.liveForm().remembered(server), QStringLiteral("live_m3u8"));

    // Another form later: stored; the same form again: the stored memory is left alone.
    LiveUrlMemory m = r.prefs.liveForm();
    m.servers.insert(LiveUrl::serverKey(server), QStringLiteral("root_ts"));
    r.prefs.saveLiveForm(m);
    r.sup->play(r.news());
    QCOMPARE(r.sup->candidates().first().form, QStringLiteral("root_ts"));
    r.ready();
    r.clock.advance(60000);
    QCOMPARE(r.prefs.liveForm().remembered(server), QStringLiteral("root_ts"));
}

void TestLiveSupervisor::formMemoryFoundWithoutServer()
{
    // A login without a server plays from the route: the form is remembered where the plan looks.
    Rig r(QString(), QStringLiteral("http://route.example"));
    r.sup->play(r.sport());
    r.clock.advance(12000);  // live_m3u8 times out, root_m3u8 plays
    r.ready();
    r.clock.advance(60000);
    r.sup->play(r.sport());
    QCOMPARE(r.sup->candidates().first().form, QStringLiteral("root_m3u8"));
}

void TestLiveSupervisor::coverAndUncover_data()
{
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("reopenedIndex");
    QTest::newRow("playing") << false << 1;  // the candidate that played
    QTest::newRow("failed") << true << 0;  // from the first candidate
}

void TestLiveSupervisor::coverAndUncover()
{
    QFETCH(bool, failed);
    QFETCH(int, reopenedIndex);
    Rig r;
    r.sup->play(r.news());
    r.clock.advance(12000);
    if (failed) {
        r.clock.advance(48000);
        QVERIFY(r.sup->failed());
    } else {
        r.ready();
    }
    const int opens = r.opened().size();
    r.sup->setCovered(true);
    QVERIFY(!r.sup->videoVisible());
    QCOMPARE(r.player().callNames().last(), QStringLiteral("stop"));
    r.clock.advance(120000);  // nothing runs while covered
    QCOMPARE(r.opened().size(), opens);
    r.sup->setCovered(false);
    QVERIFY(!r.sup->failed());
    QCOMPARE(r.opened().size(), opens + 1);
    QCOMPARE(r.sup->candidateIndex(), reopenedIndex);
    QCOMPARE(r.opened().last(), r.sup->candidates().at(reopenedIndex).url);
}

void TestLiveSupervisor::playWhileCoveredOpensNothing()
{
    Rig r;
    r.sup->setCovered(true);
    r.sup->play(r.news());
    QCOMPARE(r.sup->candidates().size(), 12);
    QVERIFY(r.opened().isEmpty());
    r.clock.advance(30000);
    QVERIFY(r.opened().isEmpty());
    r.sup->setInBackground(true);
    r.sup->setCovered(false);  // still in the background
    QVERIFY(r.opened().isEmpty());
    r.sup->setInBackground(false);
    QCOMPARE(r.opened().size(), 1);
}

void TestLiveSupervisor::offlineWaitsForNetwork()
{
    Rig r;
    r.online = false;
    r.sup->play(r.news());
    r.clock.advance(12000);  // the time-out asks: offline ends in the failure
    QVERIFY(r.sup->failed());
    QCOMPARE(r.sup->failureTitleKey(), QStringLiteral("fl_err_offline"));
    QCOMPARE(r.playerErrors(), QStringList{"play_error offline (open)"});
    const int asked = r.onlineAsked;
    r.clock.advance(9000);
    QCOMPARE(r.onlineAsked, asked + 3);  // every 3 s
    r.sup->setInBackground(true);
    r.clock.advance(9000);
    QCOMPARE(r.onlineAsked, asked + 3);  // the wait stopped
    r.online = true;
    r.sup->setInBackground(false);
    QCOMPARE(r.sup->candidateIndex(), 0);
    QCOMPARE(r.opened().size(), 2);
    QVERIFY(!r.sup->failed());

    // Back offline while failed again; the network comes back: the channel restarts by itself.
    r.online = false;
    r.clock.advance(12000);
    QVERIFY(r.sup->failed());
    r.online = true;
    r.clock.advance(3000);
    QVERIFY(!r.sup->failed());
    QCOMPARE(r.opened().size(), 3);
}

void TestLiveSupervisor::closeStopsEverything()
{
    Rig r;
    r.sup->play(r.news());
    r.ready();
    FakePlayer *p = &r.player();
    QSignalSpy destroyedSpy(p, &QObject::destroyed);
    r.sup->close();
    QCOMPARE(r.sup->player(), nullptr);
    QCOMPARE(destroyedSpy.size(), 1);
    r.clock.advance(600000);
    QCOMPARE(r.clock.pendingCount(), 0);
}

void TestLiveSupervisor::openInitial_data()
{
    QTest::addColumn<std::optional<QString>>("key");
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<QString>("played");  // the first stream id opened, "" none
    QTest::addColumn<QString>("category");  // the category selected, "" none
    const std::optional<QString> none;
    QTest::newRow("no key: the first shown channel") << none << false << "20"
                                                     << "";
    QTest::newRow("key: found in a later category") << std::optional<QString>("key-music") << false << "30"
                                                    << "2";
    QTest::newRow("key no group has") << std::optional<QString>("key-none") << false << ""
                                      << "";
    QTest::newRow("closed before the frame") << std::optional<QString>("key-music") << true << ""
                                             << "";
}

void TestLiveSupervisor::openInitial()
{
    QFETCH(std::optional<QString>, key);
    QFETCH(bool, closeFirst);
    QFETCH(QString, played);
    QFETCH(QString, category);
    Rig r(QStringLiteral("http://srv.example"), {}, false);
    // The open list: a second category whose channel the key names.
    auto cat = std::make_shared<Catalog>();
    CatalogPart live;
    live.name = QStringLiteral("live");
    LiveStream music = stream("30", "Music");
    music.categoryId = QStringLiteral("2");
    live.live = shareList(QList<LiveStream>{stream("20", "Sport"), music});
    cat->set(live);
    r.session.list().setCatalog(cat);
    const LiveBuildPtr build = r.session.liveBuild();
    if (key == QStringLiteral("key-music"))
        key = build->byCategory.value("2").value(0)->key;

    QList<std::function<void()>> frames;
    QStringList selected;
    QList<LiveGroupPtr> focused;
    r.setAfterFrame([&](QObject *, std::function<void()> fn) { frames.append(std::move(fn)); });
    // The supervisor closes again when the rig goes, after these lists: it must not queue into them then.
    const auto detach = qScopeGuard([&] { r.setAfterFrame([](QObject *, std::function<void()>) {}); });
    r.sup->setFirstShown(build->byCategory.value("1").value(0));
    QObject::connect(r.sup.get(), &LiveSupervisor::categoryOpened, [&](const QString &id) { selected << id; });
    QObject::connect(r.sup.get(), &LiveSupervisor::rowFocusWanted, [&](const LiveGroupPtr &g) { focused << g; });
    r.sup->open(key);
    QVERIFY(r.opened().isEmpty());  // the first play waits for the first frame
    if (closeFirst)
        r.sup->close();
    auto nextFrame = [&] {
        const auto now = std::exchange(frames, {});
        for (const auto &fn : now)
            fn();
    };
    nextFrame();
    if (played.isEmpty()) {
        QVERIFY(!r.sup->hasGroup());
        QVERIFY(closeFirst || r.opened().isEmpty());
    } else {
        QCOMPARE(r.sup->playingGroup()->first->id, played);
        QCOMPARE(r.opened().size(), 1);
    }
    QCOMPARE(selected, category.isEmpty() ? QStringList() : QStringList{category});
    // The row is focused after the frame that follows the play.
    QVERIFY(focused.isEmpty());
    nextFrame();
    QCOMPARE(focused.size(), category.isEmpty() ? 0 : 1);
    if (!focused.isEmpty())
        QCOMPARE(focused.first(), r.sup->playingGroup());
}

void TestLiveSupervisor::initialPlayWaitsForTheList_data()
{
    QTest::addColumn<bool>("chosen");  // the viewer plays a channel before the list arrives
    QTest::newRow("the first shown channel plays") << false;
    QTest::newRow("the viewer's channel stands") << true;
}

// Opened before the live list arrived: its first shown channel plays once the list is shown, once.
void TestLiveSupervisor::initialPlayWaitsForTheList()
{
    QFETCH(bool, chosen);
    Rig r(QStringLiteral("http://srv.example"), {}, false);
    r.sup->open();
    QVERIFY(!r.sup->hasGroup());
    if (chosen)
        r.sup->play(r.sport());
    r.sup->setFirstShown(r.news());
    QCOMPARE(r.sup->playingGroup(), chosen ? r.sport() : r.news());
    QCOMPARE(r.opened().size(), 1);
    r.sup->setFirstShown(chosen ? r.news() : r.sport());
    QCOMPARE(r.opened().size(), 1);
}

void TestLiveSupervisor::recentChannelAnnouncedWhenPlayed()
{
    Rig r;
    QList<std::function<void()>> frames;
    r.setAfterFrame([&](QObject *, std::function<void()> fn) { frames.append(std::move(fn)); });
    QSignalSpy recents(&r.session.library(), &UserLibrary::recentsChanged);
    const int notified = r.session.revision();
    r.sup->play(r.news());
    QCOMPARE(recents.count(), 1);
    QCOMPARE(r.session.library().recentsLive().value(0), r.news()->first->id);
    r.sup->close();
    // Closing has nothing more to tell, now or after a frame.
    QCOMPARE(recents.count(), 1);
    QCOMPARE(r.session.revision(), notified);
    QVERIFY(frames.isEmpty());
}

void TestLiveSupervisor::lateOnlineAnswersDoNothing_data()
{
    QTest::addColumn<qint64>("until");  // when the answers start to wait
    // A time-out asks before moving on; the budget spent, the failure asks for its title.
    QTest::newRow("moving on") << qint64(0);
    QTest::newRow("failure") << qint64(48000);
}

void TestLiveSupervisor::lateOnlineAnswersDoNothing()
{
    // Another channel is chosen while the online check of the last one is out: its answer changes nothing.
    QFETCH(qint64, until);
    Rig r;
    r.sup->play(r.news());
    r.clock.advance(until);
    r.deferOnline = true;
    r.clock.advance(12000);
    QCOMPARE(r.pendingOnline.size(), 1);
    QCOMPARE(r.sup->failing(), until > 0);
    QVERIFY(!r.sup->failed());
    r.sup->play(r.sport());
    const int opens = r.opened().size();
    r.pendingOnline.takeFirst()(true);
    QCOMPARE(r.sup->candidateIndex(), 0);
    QCOMPARE(r.opened().size(), opens);
    QCOMPARE(r.opened().last(), r.sup->candidates().first().url);
    QVERIFY(!r.sup->failed() && !r.sup->failing());
    QVERIFY(r.playerErrors().isEmpty());
}

QTEST_MAIN(TestLiveSupervisor)
#include "test_live_supervisor.moc"
