// The live supervisor on real libmpv and the loopback media server, made the way the live screen makes its
// player (newLivePlayer, the live tuning and tunedController) with no video view: a URL form answering 404
// is left after the grace, a frozen live list is reopened and then left, a cut transport stream recovers.
// The supervisor's delays are shortened so each case runs in seconds.
#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/ui/service_fakes.h"
#include "support/real_mpv.h"
#include "support/test_media.h"
#include "ui/screens/live/live_supervisor.h"
#include "ui/playback/mpv_player.h"
#include "ui/playback/playback_glue.h"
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
    return s;
}

// One account on the media server, one channel (stream 20), one supervisor with the application's player.
struct Rig : SessionFixture
{
    LiveBuildPtr build;
    FnOnline supOnline;
    ImmediateFrames supFrames;
    std::unique_ptr<LiveSupervisor> sup;
    QStringList errors;  // the player's error reports
    QStringList trail;  // the supervisor's states, each once as it changes

    Rig(MediaServer &media, LiveSupervisorDelays delays, const QString &rememberedForm = {})
    {
        session.list().setClient(
            XtreamClient(XtreamLogin{media.server().baseUrl(), QStringLiteral("u"), QStringLiteral("p")}));
        if (!rememberedForm.isEmpty()) {
            LiveUrlMemory m = prefs.liveForm();
            m.remember(media.server().baseUrl(), rememberedForm);
            prefs.saveLiveForm(m);
        }
        build = LiveGroups::build(shareList(QList<LiveStream>{stream("20", "Sport")}), {}, true);
        sup = std::make_unique<LiveSupervisor>(&session);
        sup->delays = delays;
        sup->watchApplication = false;
        supOnline.answer = [](std::function<void(std::optional<bool>)> done) { done(std::nullopt); };
        sup->setDeps({.online = &supOnline, .frames = &supFrames});
        sup->open();
        QObject::connect(sup->player(), &Player::errorOccurred, sup.get(), [this](const QString &t) { errors << t; });
        QObject::connect(
            sup->player(), &Player::logMessage, sup.get(),
            [this](const QString &l, const QString &p, const QString &t) { errors << (l + " " + p + ": " + t); });
        QObject::connect(sup.get(), &LiveSupervisor::stateChanged, sup.get(), [this] {
            const QString s = QStringLiteral("%1 %2%3%4")
                                  .arg(sup->candidateIndex())
                                  .arg(sup->started()  ? "started"
                                       : sup->failed() ? "failed"
                                                       : "opening")
                                  .arg(sup->recoveryCount() ? QStringLiteral(" n=%1").arg(sup->recoveryCount()) : QString())
                                  .arg(sup->reconnectVisible() ? " reconnect" : "");
            if (trail.isEmpty() || trail.last() != s)
                trail << s;
        });
    }
    LiveGroupPtr channel() const { return build->byCategory.value("1").value(0); }
    QStringList playerErrors() const
    {
        QStringList out;
        for (const AppLogEvent &e : log.events())
            if (e.kind == "player_error")
                out << e.msg;
        return out;
    }
    QByteArray dump() const
    {
        return ("trail: " + trail.join(" | ") + "\nerrors: " + errors.join(" | ") +
                "\nlogged: " + playerErrors().join(" | "))
            .toUtf8();
    }
};

// The shortened delays; each case changes what it exercises.
LiveSupervisorDelays quick()
{
    LiveSupervisorDelays d;
    d.openMs = 10000;
    d.graceMs = 800;
    d.stallMs = 1200;
    d.stableMs = 30000;
    d.slowCheckMs = 30000;
    d.budgetMs = 30000;
    d.networkMs = 1000;
    return d;
}
}  // namespace

class TestLiveSupervisorMpv : public QObject
{
    Q_OBJECT
    MediaServer *_media = nullptr;

private slots:
    void initTestCase()
    {
        if (const QString why = RealMpv::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(!TestMedia::ts().isEmpty());
        QVERIFY(!TestMedia::liveSegmentDir().isEmpty());
        RealMpv::useSilentPlayers();
    }

    void init()
    {
        _media = new MediaServer(this);
        QVERIFY(_media->server().isListening());
    }
    void cleanup()
    {
        delete _media;
        _media = nullptr;
    }

    void notFoundFormLeftAfterGrace()
    {
        _media->notFound("/live/u/p/20.m3u8");
        _media->file("/u/p/20.m3u8", TestMedia::ts(), "video/mp2t");
        Rig r(*_media, quick());
        QElapsedTimer sinceError;
        qint64 movedAfter = -1;
        connect(r.sup->player(), &Player::errorOccurred, this, [&] {
            if (!sinceError.isValid())
                sinceError.start();
        });
        connect(&_media->server(), &TestServer::requestReceived, this, [&](const TestRequest &q) {
            if (q.path == "/u/p/20.m3u8" && movedAfter < 0 && sinceError.isValid())
                movedAfter = sinceError.elapsed();
        });
        r.sup->play(r.channel());
        QTRY_VERIFY2_WITH_TIMEOUT(r.sup->started(), r.dump(), 15000);
        QCOMPARE(r.sup->candidateIndex(), 1);
        QCOMPARE(r.sup->candidates().at(1).form, QStringLiteral("root_m3u8"));
        QVERIFY2(movedAfter >= r.sup->delays.graceMs - 50, qPrintable(QString::number(movedAfter)));
        QVERIFY(!r.sup->spinnerVisible());
        QVERIFY2(r.playerErrors().isEmpty(), r.dump());
    }

    void frozenLiveReopensThenMovesOn()
    {
        _media->live("/live/u/p/", nullptr, "20.m3u8");
        _media->file("/u/p/20.m3u8", TestMedia::ts(), "video/mp2t");
        Rig r(*_media, quick());
        r.sup->play(r.channel());
        QTRY_VERIFY2_WITH_TIMEOUT(r.sup->started() && !r.sup->buffering(), r.dump(), 15000);
        _media->setLiveFrozen(true);
        // The first stall reopens the same list (the reconnect line shows); it plays the frozen window and
        // stalls again, which moves on to the next form.
        QTRY_VERIFY2_WITH_TIMEOUT(r.sup->candidateIndex() == 1 && r.sup->started(), r.dump(), 30000);
        _media->setLiveFrozen(false);
        const QStringList want{"0 started", "0 opening n=1 reconnect", "0 started n=1", "1 opening", "1 started"};
        qsizetype at = 0;
        for (const QString &s : std::as_const(r.trail))
            if (at < want.size() && s == want.at(at))
                ++at;
        QVERIFY2(at == want.size(), r.dump());
        QCOMPARE(r.sup->recoveryCount(), 0);
        QVERIFY(!r.sup->failed());
        QVERIFY2(r.playerErrors().isEmpty(), r.dump());
    }

    void cutTransportStreamRecovers()
    {
        // The remembered form leads: the channel plays as TS. Its first answer is cut at half; the same URL
        // asked again answers whole.
        const QString ts = TestMedia::ts();
        QFile f(ts);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray body = f.readAll();
        int asked = 0;
        _media->server().route("/live/u/p/20.ts", [&](const TestRequest &) {
            TestReply reply = TestReply::text(body, 200, "video/mp2t");
            if (asked++ == 0)
                reply.cutAfter = body.size() / 2;
            return reply;
        });
        LiveSupervisorDelays d = quick();
        d.stallMs = 15000;  // the end of the cut stream, not the stall timer, starts the recovery
        d.stableMs = 1500;
        Rig r(*_media, d, QStringLiteral("live_ts"));
        r.sup->play(r.channel());
        QCOMPARE(r.sup->candidates().first().form, QStringLiteral("live_ts"));
        QTRY_VERIFY2_WITH_TIMEOUT(asked == 2, r.dump(), 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(r.sup->started(), r.dump(), 10000);
        QCOMPARE(r.sup->candidateIndex(), 0);
        QVERIFY2(r.trail.contains("0 opening n=1 reconnect"), r.dump());
        QVERIFY(r.sup->recovering());
        // Smooth play for the stable delay closes the episode.
        QTRY_VERIFY2_WITH_TIMEOUT(!r.sup->recovering() && r.sup->recoveryCount() == 0, r.dump(), 5000);
        QVERIFY(!r.sup->failed());
        QVERIFY2(r.playerErrors().isEmpty(), r.dump());
    }
};

QTEST_MAIN(TestLiveSupervisorMpv)
#include "test_live_supervisor_mpv.moc"
