// The live screen's controller wired to a real supervisor and EPG fetcher over the fake player and the
// manual clock: what plays on opening, activation and focus rest, full screen on the same player, zapping,
// retry after a failure, covering, closing, the resolution choice, and the programmes in the rows, the
// info panel and the OSD with the described channel served first.
#include "ui/screens/live/live_controller.h"

#include "live_streams.h"

#include "epg_gate.h"
#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/ui/service_fakes.h"
#include "support/fake_player.h"
#include "support/live_catalog.h"
#include "support/manual_clock.h"
#include "ui/strings/tav_strings.h"
#include "ui/canvas/tav_env.h"
#include "ui/screens/live/live_epg_fetcher.h"
#include "ui/screens/live/live_supervisor.h"
#include "ui/playback/playback_glue.h"
#include "ui/playback/video_surface.h"

#include <QSignalSpy>
#include "support/ui/session_fixture.h"

#include <QtTest>

namespace {

using Result = XtreamResult<QList<JsonObject>>;

// A channel numbered by its id, with a guide.
LiveStream stream(const QString &id, const QString &name, const QString &cat)
{
    LiveStream s = stream(id, name, cat, id);
    s.epgChannelId = QStringLiteral("epg.") + id;
    return s;
}

// The stream id a candidate URL asks for (its last path segment without the extension).
QString streamOf(const QString &url)
{
    const QString last = url.section(u'/', -1);
    return last.section(u'.', 0, 0);
}

// One open list (news: 10, 11, 12; sport: 20, 21), the screen's controller, supervisor and fetcher.
struct Rig : TimedSessionFixture
{
    EpgGates gates;
    int playersMade = 0;
    std::optional<bool> online = true;
    LiveController c;
    LiveDeps deps;
    std::unique_ptr<LiveEpgFetcher> epg;
    FnOnline supOnline;
    ImmediateFrames supFrames;
    std::unique_ptr<LiveSupervisor> sup;
    bool remote = true;

    explicit Rig(bool opened = true)
    {
        prefs.scope = QStringLiteral("list-a");
        newPlayer = [this](const std::optional<PlayerConfig> &) {
            ++playersMade;
            return std::make_unique<FakePlayer>();
        };
        session.list().setClient(
            XtreamClient(XtreamLogin{QStringLiteral("http://srv.example"), QStringLiteral("u"), QStringLiteral("p")},
                         std::nullopt, &clock));
        session.list().setCatalog(
            liveCatalog({stream("10", "Globo", "1"), stream("11", "Record", "1"), stream("12", "Band", "1"),
                         stream("20", "Sport Um", "2"), stream("21", "Sport Dois", "2")},
                        {category("1", "Notícias"), category("2", "Esportes")}));

        deps.clock = &clock;
        deps.remoteMode = [this] { return remote; };
        c.setDeps(deps);
        if (opened)
            open();
    }
    // The screen opens, with the channel to play or none.
    void open(const QString &groupKey = QString())
    {
        c.setGroupKey(groupKey);
        deps.session = &session;
        c.setDeps(deps);
        epg = std::make_unique<LiveEpgFetcher>(&session, &clock);
        epg->fetch = gates.fetch();
        sup = std::make_unique<LiveSupervisor>(&session, &clock);
        sup->watchApplication = false;
        supOnline.answer = [this](std::function<void(std::optional<bool>)> done) { done(online); };
        sup->setDeps({.online = &supOnline, .frames = &supFrames});
        c.attachPlayback(sup.get(), epg.get());
        sup->open(groupKey.isEmpty() ? std::nullopt : std::optional<QString>(groupKey));
    }
    ~Rig() { c.close(); }

    FakePlayer *player() const { return static_cast<FakePlayer *>(sup->player()); }
    QStringList openedStreams() const
    {
        QStringList out;
        for (const auto &call : player()->callsNamed(QStringLiteral("open")))
            out << streamOf(call.args.value(0));
        return out;
    }
    int rowOf(const QString &title) const
    {
        for (int i = 0; i < int(c.browser()->shown().size()); ++i)
            if (c.browser()->shown()[i]->title == title)
                return i;
        return -1;
    }
    QString keyOf(const QString &title) const { return c.browser()->shown().value(rowOf(title))->key; }
    // A listing running now on the manual clock.
    Result onNow(const QString &title) const
    {
        JsonObject now;
        now.insert("start_timestamp", JsonValue(QString::number(clock.wallSeconds() - 600)));
        now.insert("stop_timestamp", JsonValue(QString::number(clock.wallSeconds() + 1200)));
        now.insert("title", JsonValue(title));
        JsonObject next;
        next.insert("start_timestamp", JsonValue(QString::number(clock.wallSeconds() + 1200)));
        next.insert("stop_timestamp", JsonValue(QString::number(clock.wallSeconds() + 3000)));
        next.insert("title", JsonValue(QStringLiteral("Later")));
        Result r;
        r.value = {now, next};
        return r;
    }
};

}  // namespace

class TestLivePlayback : public QObject
{
    Q_OBJECT

private slots:
    void openingPlaysTheFirstChannel()
    {
        const int screens = TavEnv::instance()->videoScreens();
        Rig r;
        QCOMPARE(TavEnv::instance()->videoScreens(), screens + 1);
        QCOMPARE(r.playersMade, 1);
        QCOMPARE(r.c.playingKey(), r.keyOf("Globo"));
        QCOMPARE(r.openedStreams(), QStringList{"10"});
        // The supervisor's state drives the box: spinner while it opens, gone once it plays.
        QVERIFY(r.sup->spinnerVisible());
        QVERIFY(r.sup->videoVisible());
        r.player()->becomeReady();
        QVERIFY(!r.sup->spinnerVisible());
        QCOMPARE(r.prefs.recentsLive().value(0), QStringLiteral("10"));
    }

    void openingWithAGroupKey()
    {
        // The channel's category is selected and the channel plays; its row is focused afterwards.
        Rig r(false);
        const QString key = r.session.liveBuild()->byCategory.value("2").value(1)->key;
        QSignalSpy focusRow(r.c.browser(), &LiveBrowser::focusRowRequested);
        r.open(key);
        QCOMPARE(focusRow.size(), 1);
        QCOMPARE(focusRow[0][0].toInt(), 1);
        QCOMPARE(r.c.browser()->selectedKey(), QStringLiteral("2"));
        QVERIFY(r.c.browser()->categoryChosen());
        QCOMPARE(r.c.playingKey(), key);
        QCOMPARE(r.openedStreams(), QStringList{"21"});
    }

    void activatingAndFocusRest_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QStringList>("opened");
        // The remote previews the row it rests on; a pointer plays only on activation.
        QTest::newRow("remote") << true << QStringList{"10", "12", "11"};
        QTest::newRow("pointer") << false << QStringList{"10", "11"};
    }
    void activatingAndFocusRest()
    {
        QFETCH(bool, remote);
        QFETCH(QStringList, opened);
        Rig r;
        r.remote = remote;
        r.c.browser()->rowFocused(r.rowOf("Band"));
        r.clock.advance(449);
        QCOMPARE(r.openedStreams(), QStringList{"10"});
        r.clock.advance(1);
        r.c.browser()->rowFocused(r.rowOf("Record"));
        r.c.browser()->activateChannel(r.rowOf("Record"));
        QCOMPARE(r.openedStreams(), opened);
        QCOMPARE(r.c.playingKey(), r.keyOf("Record"));
        // OK on the playing row: full screen on the same player, the stored fit instead of cover.
        QCOMPARE(r.c.videoFit(), int(VideoSurface::Zoom));
        r.c.browser()->activateChannel(r.rowOf("Record"));
        QVERIFY(r.c.overlay()->fullScreen());
        QCOMPARE(r.playersMade, 1);
        QCOMPARE(r.openedStreams(), opened);
        QCOMPARE(r.c.videoFit(), int(VideoSurface::Original));
        r.c.overlay()->runBarAction(QStringLiteral("fit"));
        QCOMPARE(r.c.videoFit(), int(VideoSurface::Zoom));
        r.c.overlay()->runBarAction(QStringLiteral("fit"));
        QCOMPARE(r.c.videoFit(), int(VideoSurface::Stretch));
    }

    void zapPlaysOnceOnTheSupervisor()
    {
        Rig r;
        r.player()->becomeReady();
        r.c.overlay()->enterFull();
        for (int i = 0; i < 3; ++i) {
            r.c.overlay()->onKey(Qt::Key_Up);
            r.clock.advance(100);
        }
        QCOMPARE(r.openedStreams(), QStringList{"10"});
        r.clock.advance(300);
        // Up three times from the first of three wraps round to the first again: it is started anew.
        QCOMPARE(r.openedStreams(), (QStringList{"10", "10"}));
        r.c.overlay()->onKey(Qt::Key_Down);
        r.clock.advance(400);
        QCOMPARE(r.openedStreams().last(), QStringLiteral("12"));
        QCOMPARE(r.c.playingKey(), r.keyOf("Band"));
    }

    void retryAfterFailure()
    {
        Rig r;
        r.player()->onCall = [&](const FakePlayer::Call &call) {
            if (call.name == "open")
                r.clock.start(0, nullptr, [&] { r.player()->fail(QStringLiteral("HTTP error 404")); });
        };
        r.clock.advance(120000);
        QVERIFY(r.sup->failed());
        QVERIFY(r.c.failed());
        QCOMPARE(r.sup->failureTitleKey(), QStringLiteral("fl_err_channel_off"));
        const int opens = int(r.openedStreams().size());
        // OK in full screen retries from the first candidate.
        r.player()->onCall = nullptr;
        r.c.overlay()->enterFull();
        r.c.overlay()->onKey(Qt::Key_Return);
        QVERIFY(!r.sup->failed());
        QVERIFY(!r.c.failed());
        QCOMPARE(r.openedStreams().size(), opens + 1);
        QCOMPARE(r.sup->candidateIndex(), 0);
        QVERIFY(r.c.overlay()->osdShown());
        // In the browser OK on the failed row plays it again instead of entering full screen.
        r.c.overlay()->exitFull();
        r.player()->onCall = [&](const FakePlayer::Call &call) {
            if (call.name == "open")
                r.clock.start(0, nullptr, [&] { r.player()->fail(QStringLiteral("HTTP error 404")); });
        };
        r.clock.advance(120000);
        QVERIFY(r.c.failed());
        r.player()->onCall = nullptr;
        const int before = int(r.openedStreams().size());
        r.c.browser()->activateChannel(r.rowOf("Globo"));
        QVERIFY(!r.c.overlay()->fullScreen());
        QCOMPARE(r.openedStreams().size(), before + 1);
        QVERIFY(!r.c.failed());
    }

    void coveredStopsAndReopens()
    {
        Rig r;
        r.player()->becomeReady();
        r.c.overlay()->enterFull();
        r.c.overlay()->onKey(Qt::Key_Up);  // a pending zap goes with the covering
        r.player()->clearCalls();
        r.c.setCovered(true);
        QVERIFY(r.sup->covered());
        QVERIFY(!r.sup->videoVisible());
        QCOMPARE(r.player()->callNames(), QStringList{"stop"});
        QVERIFY(!r.c.overlay()->zapTarget());
        r.clock.advance(1000);
        QCOMPARE(r.player()->callNames(), QStringList{"stop"});
        // Resting on a row while covered starts nothing.
        r.c.overlay()->exitFull();
        r.c.browser()->rowFocused(r.rowOf("Band"));
        r.clock.advance(1000);
        QCOMPARE(r.player()->callNames(), QStringList{"stop"});
        QCOMPARE(r.c.playingKey(), r.keyOf("Globo"));
        r.c.setCovered(false);
        QCOMPARE(r.openedStreams(), QStringList{"10"});
        QVERIFY(r.sup->videoVisible());
    }

    void closeStopsEverything()
    {
        const int screens = TavEnv::instance()->videoScreens();
        auto r = std::make_unique<Rig>();
        QPointer<FakePlayer> p = r->player();
        r->c.browser()->rowFocused(r->rowOf("Band"));
        r->c.close();
        QVERIFY(!p);  // disposed
        QVERIFY(!r->sup->player());
        QCOMPARE(TavEnv::instance()->videoScreens(), screens);
        r->clock.advance(5000);
        QCOMPARE(r->c.playingKey(), r->keyOf("Globo"));  // the rest timer was stopped
        r->c.browser()->activateChannel(r->rowOf("Band"));
        QVERIFY(!r->sup->player());
    }

    void resolutionFromTheTracks()
    {
        Rig r;
        r.player()->becomeReady();
        QCOMPARE(r.c.overlay()->barActions(), QStringList{"fit"});
        PlayerTracks tracks = FakePlayer::tracksOf({"1", "2", "3"}, {}, {});
        tracks.video[2].height = 720;
        tracks.video[3].height = 1080;
        tracks.video[4].height = 480;
        r.player()->setTracks(tracks);
        QCOMPARE(r.c.overlay()->barActions(), (QStringList{"fit", "res"}));
        const QVariantList res = r.c.overlay()->resolutionTracks();
        QCOMPARE(res.size(), 3);
        QCOMPARE(res[0].toMap().value("label").toString(), QStringLiteral("1080p"));
        QCOMPARE(r.c.overlay()->fixedTrackId(), QString());
        QCOMPARE(r.c.overlay()->resolutionLabel(), QString());
        r.c.overlay()->chooseResolution(QStringLiteral("1"));
        QCOMPARE(r.player()->callsNamed("select").last().args, (QStringList{"video", "1"}));
        QCOMPARE(r.c.overlay()->fixedTrackId(), QStringLiteral("1"));
        QCOMPARE(r.c.overlay()->resolutionLabel(), QStringLiteral("720p"));
        r.c.overlay()->chooseResolution(QStringLiteral("auto"));
        QCOMPARE(r.c.overlay()->resolutionLabel(), QString());
        // A stream with one height offers no choice.
        r.player()->setTracks(FakePlayer::tracksOf({"1"}, {}, {}));
        QCOMPARE(r.c.overlay()->barActions(), QStringList{"fit"});
    }

    void programmesInRowsPanelAndOsd()
    {
        Rig r;
        // Opening asked for the playing channel first and for nothing else yet.
        r.clock.runDue();
        QCOMPARE(r.epg->priorityId(), QStringLiteral("10"));
        QCOMPARE(r.gates.asked, QStringList{"10"});
        QVERIFY(r.c.browser()->guide().busy);
        // Rows that are made ask for theirs.
        r.c.browser()->rowShown(r.rowOf("Record"));
        r.c.browser()->rowShown(r.rowOf("Band"));
        r.clock.runDue();
        QCOMPARE(r.gates.asked, (QStringList{"10", "12", "11"}));
        QSignalSpy described(r.c.browser(), &LiveBrowser::guideChanged);
        QSignalSpy rows(r.c.browser()->channels(), &QAbstractItemModel::dataChanged);
        QVERIFY(r.gates.answer("10", r.onNow(QStringLiteral("Jornal"))));
        QVERIFY(!described.isEmpty());
        QVERIFY(!rows.isEmpty());
        const LiveGuideView d = r.c.browser()->guide();
        QVERIFY(d.hasNow);
        QCOMPARE(d.title, QStringLiteral("Jornal"));
        QCOMPARE(d.next.value(0).value<LiveNextView>().title, QStringLiteral("Later"));
        const QModelIndex row = r.c.browser()->channels()->index(r.rowOf("Globo"));
        QCOMPARE(row.data(LiveChannelsModel::NowTitleRole).toString(), QStringLiteral("Jornal"));
        QVERIFY(qAbs(row.data(LiveChannelsModel::ProgressRole).toDouble() - 1.0 / 3) < 0.01);
        r.c.overlay()->enterFull();
        QCOMPARE(r.c.overlay()->guide().title, QStringLiteral("Jornal"));
        // A failed request shows as such in the panel.
        r.c.overlay()->exitFull();
        QVERIFY(r.gates.answer("12", Result{}));
        Result failed;
        failed.error = QStringLiteral("timeout");
        QVERIFY(r.gates.answer("11", failed));
        r.c.browser()->activateChannel(r.rowOf("Record"));
        QCOMPARE(r.epg->priorityId(), QStringLiteral("11"));
        QCOMPARE(r.c.browser()->guide().status, Strings::tr(QStringLiteral("fl_epg_failed")));
    }
};

QTEST_MAIN(TestLivePlayback)
#include "test_live_playback.moc"
