// The player screen's rules over real libmpv and streams from the loopback server, with the screen's
// delays shortened: a hanging server fails after the error grace, a frozen HLS list reopens at the stall
// delay, a cut MP4 keeps its resume point, a resume starts at the saved position through Range, and the end
// of a Matroska file reached while keys are pressed ends the title.
#include "app/prefs/app_prefs.h"
#include "app/session/user_library.h"
#include "history_entry.h"
#include "core/log/app_log.h"
#include "support/real_mpv.h"
#include "support/ui/service_fakes.h"
#include "support/test_media.h"
#include "ui/playback/mpv_player.h"
#include "ui/screens/player/player_controller.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A small H.264 + AAC test clip made once per run: the test pattern with a tone, key frames every gop frames.
QString makeClip(const QString &name, int seconds, int gop, const QStringList &extra = {})
{
    const QString out = TestMedia::dir() + u'/' + name;
    if (QFileInfo::exists(out))
        return out;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel",
                                                  "error",    "-y",
                                                  "-f",       "lavfi",
                                                  "-i",       "testsrc=size=96x54:rate=10",
                                                  "-f",       "lavfi",
                                                  "-i",       "sine=frequency=440",
                                                  "-t",       QString::number(seconds),
                                                  "-c:v",     "libx264",
                                                  "-preset",  "ultrafast",
                                                  "-g",       QString::number(gop),
                                                  "-pix_fmt", "yuv420p",
                                                  "-c:a",     "aac",
                                                  "-b:a",     "32k"} +
                                          extra + QStringList{out});
    p.waitForFinished(60'000);
    return p.exitCode() == 0 ? out : QString();
}

// A 60 s clip, small enough to cut and to seek in: where the resume rules need real lengths.
QString longMp4()
{
    static const QString path = makeClip(QStringLiteral("long.mp4"), 60, 10, {"-movflags", "+faststart"});
    return path;
}

// The same 60 s as HLS in 2 s segments, for a list whose segments stop coming.
QString longHls()
{
    static const QString dir = [] {
        const QString d = TestMedia::dir() + QStringLiteral("/longhls");
        if (QFileInfo::exists(d + "/index.m3u8"))
            return d;
        QDir().mkpath(d);
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {"-nostdin",
                                           "-loglevel",
                                           "error",
                                           "-y",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "testsrc=size=96x54:rate=10",
                                           "-t",
                                           "60",
                                           "-c:v",
                                           "libx264",
                                           "-preset",
                                           "ultrafast",
                                           "-g",
                                           "20",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "-f",
                                           "hls",
                                           "-hls_time",
                                           "2",
                                           "-hls_list_size",
                                           "0",
                                           "-hls_playlist_type",
                                           "vod",
                                           "-hls_segment_filename",
                                           d + "/seg%03d.ts",
                                           d + "/index.m3u8"});
        p.waitForFinished(60'000);
        return p.exitCode() == 0 ? d : QString();
    }();
    return dir;
}

// A 30 s Matroska clip with sparse key frames, for the end of a file while keys are pressed.
QString shortMkv()
{
    static const QString path = makeClip(QStringLiteral("short.mkv"), 30, 50);
    return path;
}

struct Screen
{
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    UserLibrary library{prefs};
    AppLog log;
    MpvPlayer *mpv = nullptr;
    PlayerController c;
    QList<QVariantMap> resumes;
    int closes = 0;

    ImmediateFrames frames;

    explicit Screen(const PlayRequest &req, QList<std::pair<QString, QString>> extra = {})
    {
        prefs.scope = QStringLiteral("list");
        PlayerDeps d;
        d.prefs = &prefs;
        d.log = &log;
        d.library = &library;
        d.videoView = false;
        d.frames = &frames;
        d.makePlayer = [this, extra](VideoMode) {
            PlayerConfig cfg;
            cfg.extraOptions = {{"ao", "null"}, {"network-timeout", "1"}};
            cfg.extraOptions += extra;
            auto p = std::make_unique<MpvPlayer>(cfg);
            mpv = p.get();
            return std::unique_ptr<Player>(std::move(p));
        };
        c.setDeps(d);
        c.delays.errorGrace = 300;
        c.delays.stall = 1000;
        c.delays.openTimeout = 10'000;
        c.delays.periodicSave = 300;
        c.setRequest(req);
        QObject::connect(&c, &PlayerController::resumeRequested, [this](const QVariantMap &m) { resumes.append(m); });
        QObject::connect(&c, &PlayerController::closeRequested, [this] { ++closes; });
    }
    QStringList lines() const
    {
        QStringList out;
        for (const AppLogEvent &e : log.events())
            out.append(e.msg);
        return out;
    }
    QByteArray dump() const { return lines().join(" | ").toUtf8(); }
};

PlayRequest movie(const QString &url)
{
    PlayRequest r;
    r.kind = QStringLiteral("movie");
    r.id = QStringLiteral("m1");
    r.title = QStringLiteral("Clip");
    r.url = url;
    return r;
}
}  // namespace

class TestPlayerMpv : public QObject
{
    Q_OBJECT
    MediaServer *_media = nullptr;

private slots:
    void initTestCase()
    {
        if (const QString why = RealMpv::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        _media = new MediaServer(this);
    }

    void hangFailsAfterTheGrace()
    {
        Screen s(movie(_media->hanging("/hang.mp4")));
        s.c.start();
        QTRY_VERIFY2_WITH_TIMEOUT(s.c.failureShown(), s.dump(), 6000);
        QVERIFY2(s.lines().size() == 1 && s.lines()[0].startsWith("play_error unknown (error)"), s.dump());
        QVERIFY(!s.c.ready());
    }

    void frozenHlsReopensAtTheStall()
    {
        const QString dir = longHls();
        QVERIFY(!dir.isEmpty());
        const QString url = _media->folder("/vod/", dir) + "index.m3u8";
        // From the fourth segment on nothing comes: the picture stops at about 6 s of 60.
        for (int i = 3; i < 30; ++i)
            _media->hanging(QStringLiteral("/vod/seg%1.ts").arg(i, 3, 10, QLatin1Char('0')).toLatin1());
        Screen s(movie(url));
        s.c.delays.stall = 500;
        s.c.start();
        QTRY_VERIFY2_WITH_TIMEOUT(s.c.ready(), s.dump(), 6000);
        QTRY_VERIFY2_WITH_TIMEOUT(s.lines().contains("stall: reopen 1"), s.dump(), 15'000);
        QCOMPARE(s.closes, 0);
        QVERIFY2(s.c.lastGoodPosition() > 1000 && s.c.lastGoodPosition() < 8000,
                 qPrintable(QString::number(s.c.lastGoodPosition())));
    }

    void cutMp4KeepsItsResumePoint()
    {
        const QString file = longMp4();
        QVERIFY(!file.isEmpty());
        const QString url = _media->cut("/cut.mp4", file, QFileInfo(file).size() / 3);
        Screen s(movie(url));
        s.c.start();
        QTRY_VERIFY2_WITH_TIMEOUT(s.c.ready(), s.dump(), 5000);
        QVERIFY(s.mpv->setPlayerProperty("speed", "10"));
        // The data runs out about a third in: a stall and a reopen, not the end of the title.
        QTRY_VERIFY2_WITH_TIMEOUT(s.lines().contains("stall: reopen 1"), s.dump(), 10'000);
        QCOMPARE(s.closes, 0);
        const auto e = s.prefs.findHistory("movie", "m1");
        QVERIFY(e);
        QVERIFY2(e->posMs > 10'000 && e->posMs < 30'000, qPrintable(QString::number(e->posMs)));
        QVERIFY(qAbs(e->durMs - 60'000) < 1000);
        s.c.close();
        QVERIFY(s.prefs.findHistory("movie", "m1"));
    }

    // The end of a Matroska file reached while the viewer presses keys (steps forward, play/pause) ends
    // the title: nothing opens the file again, least of all from its start.
    void endWithKeysPressedEnds()
    {
        const QString file = shortMkv();
        QVERIFY(!file.isEmpty());
        const QString url = _media->file("/end.mkv", file, "video/x-matroska");
        PlayRequest r = movie(url);
        r.startMs = 20'000;
        Screen s(r);
        s.c.start();
        QTRY_VERIFY2_WITH_TIMEOUT(s.c.ready(), s.dump(), 5000);
        QVERIFY(s.mpv->setPlayerProperty("speed", "4"));
        // From 4 s before the end, a key at each of the next positions the engine reports: steps forward,
        // the controls, play/pause and play/pause again once the pause took.
        int round = 0;
        QObject::connect(&s.c, &PlayerController::positionChanged, &s.c, [&] {
            if (s.closes || s.c.duration() == 0 || s.c.position() < s.c.duration() - 4000 || round >= 5)
                return;
            switch (round++) {
            case 0: s.c.handleKey(Qt::Key_Right, 0); break;
            case 1: s.c.handleKey(Qt::Key_Return, 0); break;
            case 2: s.c.handleKey(Qt::Key_AudioForward, 0); break;
            case 3: s.c.togglePlay(); break;
            default: break;
            }
        });
        QObject::connect(&s.c, &PlayerController::stateChanged, &s.c, [&] {
            if (round == 4 && !s.c.playing()) {
                round = 5;
                s.c.togglePlay();
            }
        });
        QTRY_VERIFY2_WITH_TIMEOUT(s.closes == 1, s.dump(), 15'000);
        QVERIFY(round > 0);
        QVERIFY2(!s.lines().join(" ").contains("reopen"), s.dump());
        QVERIFY2(s.c.lastGoodPosition() > 25'000, qPrintable(QString::number(s.c.lastGoodPosition())));
    }

    void resumeStartsAtTheSavedPosition()
    {
        const QString file = longMp4();
        QVERIFY(!file.isEmpty());
        // The file read on from its start comes slowly: the saved position is reached in time only by
        // asking for a range, however fast the machine reads.
        _media->server().route("/long.mp4", [file](const TestRequest &req) {
            TestReply reply = TestReply::fromFile(file, "video/mp4");
            const QByteArray range = req.header("Range");
            if (range.isEmpty() || range.startsWith("bytes=0-")) {
                reply.dripBytes = 8 * 1024;
                reply.dripMs = 100;
            }
            return reply;
        });
        PlayRequest r = movie(_media->url(u"/long.mp4"));
        r.ask = true;
        Screen s(r);
        s.prefs.saveHistory(historyEntry(30'000, 60'000));
        s.c.start();
        QCOMPARE(s.resumes.size(), 1);
        s.c.resumeAnswered(true);
        QTRY_VERIFY2_WITH_TIMEOUT(s.c.ready(), s.dump(), 5000);
        QVERIFY2(s.c.position() >= 29'500 && s.c.position() < 33'000, qPrintable(QString::number(s.c.position())));
        // The server was asked for a range, not the whole file from its start. The position may read the
        // saved point before the request for it has reached the server.
        const auto ranged = [this] {
            for (const auto &req : _media->server().requests())
                for (const auto &[name, value] : req.headers)
                    if (req.path == "/long.mp4" && name.toLower() == "range" && !value.startsWith("bytes=0-"))
                        return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ranged(), 5000);
    }
};

QTEST_GUILESS_MAIN(TestPlayerMpv)
#include "test_player_mpv.moc"
