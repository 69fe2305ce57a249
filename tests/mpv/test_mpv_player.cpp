// The libmpv player against real streams from the loopback server (no picture, no sound device).
#include "support/manual_clock.h"
#include "support/real_mpv.h"
#include "support/test_media.h"
#include "ui/playback/mpv_player.h"
#include "ui/playback/playback_glue.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// The null audio output lets the tests run without a sound device. Extra options are added behind
// it, such as a one-second network time-out that keeps a fault test short.
std::unique_ptr<MpvPlayer> makePlayer(QList<std::pair<QString, QString>> extra = {})
{
    PlayerConfig c;
    c.extraOptions = {{"ao", "null"}};
    c.extraOptions += extra;
    return std::make_unique<MpvPlayer>(c);
}

// Every error and log line of a player, for failure messages.
struct Watch
{
    QStringList errors;
    QStringList log;
    // The connections hold the address of this Watch, so it must stay where it is while the player
    // emits. Make it before open(), or early errors are missed.
    explicit Watch(Player &p)
    {
        QObject::connect(&p, &Player::errorOccurred, &p, [this](const QString &t) { errors.append(t); });
        QObject::connect(&p, &Player::logMessage, &p, [this](const QString &l, const QString &pr, const QString &t) {
            log.append(l + QLatin1Char(' ') + pr + QLatin1String(": ") + t);
        });
    }
    // Returned as bytes because the QtTest macros take their message as a const char pointer.
    QByteArray dump() const { return ("errors: " + errors.join(" | ") + "\nlog: " + log.join("\n")).toUtf8(); }
};
}  // namespace

// Each test makes its own player, while the media server and its routes are shared by all of them.
// A test that changes the server's state has to put it back.
class TestMpvPlayer : public QObject
{
    Q_OBJECT
    MediaServer *_media = nullptr;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so without a usable libmpv the tests below
        // do not run instead of failing one by one.
        if (const QString why = RealMpv::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        _media = new MediaServer(this);
        QVERIFY(_media->server().isListening());
        QVERIFY(!TestMedia::mp4().isEmpty());
    }

    void creationOptionsFailSoftly()
    {
        // An option this libmpv does not know is skipped without a warning; a value it refuses is told.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("subs-fallback")));
        auto p = makePlayer();
        QVERIFY2(p->failure().isEmpty(), qPrintable(p->failure()));
        // 0.35 has no "subs-fallback"; every other option of the table is taken.
        QCOMPARE(p->failedOptions(), QStringList{QStringLiteral("subs-fallback")});
        // These values are read back from the engine, which shows that the options were really
        // taken and not just listed in a table.
        QCOMPARE(p->playerProperty("ytdl"), QStringLiteral("no"));
        QCOMPARE(p->playerProperty("load-scripts"), QStringLiteral("no"));
        QCOMPARE(p->playerProperty("demuxer"), QStringLiteral("lavf"));
        const QString lavf = p->playerProperty("demuxer-lavf-o").value_or(QString());
        // The whitelist decides which protocols the demuxer may open. With "file" or "data" in it,
        // a remote playlist could lead to local files or inline content.
        QVERIFY2(lavf.contains("protocol_whitelist") && !lavf.contains("file") && !lavf.contains("data"), qPrintable(lavf));
        // The disk cache only with a folder under the XDG cache folder.
        const QString dir = p->playerProperty("cache-dir").value_or(QString());
        QVERIFY2(dir.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)), qPrintable(dir));
        QCOMPARE(p->playerProperty("cache-on-disk"), QStringLiteral("yes"));

        PlayerConfig noCache;
        // No folder can be made under /proc, so the player has to go on with the disk cache
        // switched off.
        noCache.cacheDir = QStringLiteral("/proc/none/cache");
        noCache.extraOptions.append({QStringLiteral("volume"), QStringLiteral("loud")});
        // Must stand before the player is made, since the warning comes while its options are set.
        // The test also fails if the expected warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not accepted.*volume")));
        MpvPlayer q(noCache);
        QCOMPARE(q.playerProperty("cache-on-disk"), QStringLiteral("no"));
        // "loud" is not a number, so libmpv knows the option but refuses the value. The player
        // lists the name and is still usable.
        QVERIFY(q.failedOptions().contains(QStringLiteral("volume")));
    }

    void playsEachContainer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("hls") << "hls";
        QTest::newRow("ts") << "ts";
        QTest::newRow("mp4") << "mp4";
        QTest::newRow("mkv") << "mkv";
    }
    // Takes each container through the same life: start, pause, seek, end. The checks follow that
    // order, since each stage depends on the state the one before left behind.
    void playsEachContainer()
    {
        QFETCH(QString, kind);
        QString url;
        // HLS is served as a folder because its playlist names further files beside it. The other
        // kinds are a single file each.
        if (kind == "hls")
            url = _media->folder("/hls/", QFileInfo(TestMedia::hlsVod()).absolutePath()) + "index.m3u8";
        else if (kind == "ts")
            url = _media->file("/clip.ts", TestMedia::ts(), "video/mp2t");
        else if (kind == "mp4")
            url = _media->file("/clip.mp4", TestMedia::mp4(), "video/mp4");
        else
            url = _media->file("/subs.mkv", TestMedia::mkvWithSrt(), "video/x-matroska");
        auto p = makePlayer();
        Watch w(*p);
        // Both spies are attached before open(), so the very first change of state is counted too.
        QSignalSpy buffering(p.get(), &Player::bufferingChanged);
        QSignalSpy playing(p.get(), &Player::playingChanged);
        p->open(url, std::nullopt, true);
        QTRY_VERIFY2_WITH_TIMEOUT(p->position() > 0, w.dump(), 5000);
        QVERIFY(p->playing());
        QVERIFY(!p->buffering());
        QVERIFY2(w.errors.isEmpty(), w.dump());
        // The clip lasts four seconds, and containers round the length differently, hence the 300
        // ms of tolerance.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(p->duration() - 4000) < 300, 3000);
        // Buffering went on at the start and off again; playing announced once.
        QVERIFY(buffering.size() >= 2);
        QCOMPARE(buffering.first().first().toBool(), true);
        QCOMPARE(playing.size(), 1);
        // Pause and play are reported; the end of the stream is a completion (keep-open has no end event).
        p->pause();
        QTRY_VERIFY_WITH_TIMEOUT(!p->playing(), 2000);
        // A paused player is not a waiting one: if a pause counted as buffering, the viewer would
        // see a busy sign on a stopped picture.
        QVERIFY(!p->buffering());
        // Jumps to 300 ms before the end while still paused, so the end comes soon after play()
        // without sitting through the clip.
        p->seek(p->duration() - 300);
        p->play();
        QTRY_VERIFY2_WITH_TIMEOUT(p->completed(), w.dump(), 5000);
        QVERIFY(!p->playing());
        QVERIFY(!p->buffering());
    }

    void startPositionAndClampedSeek()
    {
        const QString url = _media->file("/clip.mp4", TestMedia::mp4(), "video/mp4");
        auto p = makePlayer();
        Watch w(*p);
        // Opens two seconds in and paused. The position has to settle near 2000 with nothing
        // playing, and the range of 1900 to 2500 allows for where the seek lands.
        p->open(url, 2000, false);
        QTRY_VERIFY2_WITH_TIMEOUT(p->position() >= 1900, w.dump(), 5000);
        QVERIFY(!p->playing());
        QVERIFY(p->position() < 2500);
        // To libmpv a negative absolute time counts from the end of the file. Here it has to mean
        // the start, so the position must fall below 100 ms.
        p->seek(-5000);
        QTRY_VERIFY_WITH_TIMEOUT(p->position() < 100, 3000);
        QVERIFY2(w.errors.isEmpty(), w.dump());
    }

    // boundMs is the longest the player may take to report the error. The hanging server gets more
    // because its one-second network time-out has to run out first.
    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("boundMs");
        QTest::newRow("404") << "404" << 1000;
        QTest::newRow("refused port") << "port" << 1500;
        QTest::newRow("refused connection") << "refuse" << 1500;
        QTest::newRow("hang until the network time-out") << "hang" << 4000;
    }
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(int, boundMs);
        QString url;
        QList<std::pair<QString, QString>> extra;
        if (fault == "404")
            url = _media->notFound("/missing.ts");
        else if (fault == "port")
            url = QStringLiteral("http://127.0.0.1:%1/x.ts").arg(TestServer::closedPort());
        else if (fault == "refuse")
            url = _media->refusing("/refuse.ts");
        else {
            url = _media->hanging("/hang.ts");
            extra = {{"network-timeout", "1"}};
        }
        auto p = makePlayer(extra);
        Watch w(*p);
        QElapsedTimer t;
        // Started before open(), so the measured time covers the whole attempt.
        t.start();
        p->open(url, std::nullopt, true);
        QTRY_VERIFY2_WITH_TIMEOUT(!w.errors.isEmpty(), w.dump(), boundMs);
        // An error that came at once would have another cause than the time-out. 900 ms instead of
        // the full second leaves some room for timer inaccuracy.
        if (fault == "hang")
            QVERIFY2(t.elapsed() >= 900, qPrintable(QString::number(t.elapsed())));
        // After the error the waiting state has to end as well, and a failed stream must not pass
        // for a finished one: no completion, and the position still 0.
        QTRY_VERIFY_WITH_TIMEOUT(!p->buffering(), 1000);
        QVERIFY(!p->playing());
        QVERIFY(!p->completed());
        QCOMPARE(p->position(), 0);
    }

    void frozenLiveHoldsBuffering()
    {
        const QString url = _media->live("/live/");
        QVERIFY(!TestMedia::liveSegmentDir().isEmpty());
        auto p = makePlayer();
        Watch w(*p);
        p->open(url, std::nullopt, true);
        // Waits until the stream runs and buffering is off. Otherwise the wait for buffering below
        // could be satisfied by the start-up instead of the stall.
        QTRY_VERIFY2_WITH_TIMEOUT(p->position() > 0 && !p->buffering(), w.dump(), 6000);
        _media->setLiveFrozen(true);
        QTRY_VERIFY2_WITH_TIMEOUT(p->buffering(), w.dump(), 6000);
        const qint64 at = p->position();
        // It keeps waiting: no completion, no error. A real libmpv's stall shows no event to wait on, so the
        // test gives it a stretch of real time in which a wrong end would have been reported.
        QTest::qWait(700);
        QVERIFY(p->buffering());
        QVERIFY(!p->completed());
        // The position may move a little while the last data is played, but not run on: less than
        // 200 ms from where the stall was seen.
        QVERIFY(qAbs(p->position() - at) < 200);
        QVERIFY2(w.errors.isEmpty(), w.dump());
        // The server is shared, so the live stream is released again for whatever test comes next.
        _media->setLiveFrozen(false);
    }

    void cutStreams_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("ts") << "ts";
        QTest::newRow("mp4") << "mp4";
    }
    void cutStreams()
    {
        // A body cut at half: TS plays what came, waits, then ends as completed; MP4 reports completed early.
        QFETCH(QString, kind);
        const QString file = kind == "ts" ? TestMedia::ts() : TestMedia::mp4();
        // Half of the real file size, so the cut falls inside the media data whatever length the
        // generated clip has.
        const qint64 half = QFileInfo(file).size() / 2;
        const QString url = _media->cut("/cut." + kind.toLatin1(), file, half);
        auto p = makePlayer({{"network-timeout", "1"}});
        Watch w(*p);
        // Keeps every change in order. The number of waits may vary between the containers, but
        // the last report has to be false, or a finished stream would still look busy.
        QList<bool> bufferingSeen;
        connect(p.get(), &Player::bufferingChanged, p.get(), [&](bool b) { bufferingSeen.append(b); });
        p->open(url, std::nullopt, true);
        QTRY_VERIFY2_WITH_TIMEOUT(p->completed(), w.dump(), 8000);
        QVERIFY(!p->buffering());
        QVERIFY(!p->playing());
        // The whole clip is 4000 ms long. An end below 3500 shows that the completion came from
        // the cut and not from playing everything.
        QVERIFY2(p->position() < 3500, qPrintable(QString::number(p->position())));
        QVERIFY(!bufferingSeen.isEmpty() && bufferingSeen.last() == false);
    }

    void twoVariantTracks()
    {
        const QString master = TestMedia::hlsMaster();
        QVERIFY(!master.isEmpty());
        const QString dir = QFileInfo(master).absolutePath();
        // The master playlist refers to its variants in subfolders, so each of the three folders
        // needs a route of its own.
        _media->folder("/master/", dir);
        _media->folder("/master/low/", dir + "/low");
        _media->folder("/master/high/", dir + "/high");
        auto p = makePlayer();
        Watch w(*p);
        p->open(_media->url(u"/master/master.m3u8"), std::nullopt, true);
        // Four entries: the fixed choices "auto" and "no" come first, then the two variants of the
        // stream.
        QTRY_VERIFY2_WITH_TIMEOUT(p->tracks().video.size() == 4, w.dump(), 5000);
        const auto &v = p->tracks().video;
        QCOMPARE(v[0].id, QStringLiteral("auto"));
        QCOMPARE(v[1].id, QStringLiteral("no"));
        // The order in which libmpv lists the variants is not part of the check, so the heights
        // are sorted before they are compared.
        QList<int> heights{v[2].height, v[3].height};
        std::sort(heights.begin(), heights.end());
        QCOMPARE(heights, (QList<int>{180, 360}));
        QCOMPARE(p->tracks().audio.first().id, QStringLiteral("auto"));
        QVERIFY(p->tracks().audio.size() >= 3);
        // Finding tracks must not count as choosing them: the selection stays at its default until
        // someone picks one.
        QCOMPARE(p->currentTracks(), TrackSelection{});
    }

    void staleFixedTrackNotCarried()
    {
        // A fixed resolution on one title must not leave the next one without a picture.
        const QString master = TestMedia::hlsMaster();
        const QString dir = QFileInfo(master).absolutePath();
        _media->folder("/master/", dir);
        _media->folder("/master/low/", dir + "/low");
        _media->folder("/master/high/", dir + "/high");
        const QString mp4 = _media->file("/clip.mp4", TestMedia::mp4(), "video/mp4");
        auto p = makePlayer();
        Watch w(*p);
        p->open(_media->url(u"/master/master.m3u8"), std::nullopt, true);
        QTRY_VERIFY2_WITH_TIMEOUT(p->tracks().video.size() == 4 && p->position() > 0, w.dump(), 5000);
        // Index 3 is the second real variant. The next title has a single video track, so this id
        // would name nothing there.
        const QString fixed = p->tracks().video[3].id;
        p->selectTrack(TrackKind::video, fixed);
        QCOMPARE(p->currentTracks().video, fixed);
        QCOMPARE(p->playerProperty("vid"), fixed);
        p->open(mp4, std::nullopt, true);
        // Checked right after open(), without running the event loop: the reset is part of the
        // call itself and does not wait for the new stream.
        QCOMPARE(p->currentTracks(), TrackSelection{});
        QTRY_VERIFY2_WITH_TIMEOUT(p->position() > 0 && p->tracks().video.size() == 3, w.dump(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(p->tracks().video[2].selected, 2000);
        // A width above zero means that a picture was really decoded; a moving position alone
        // could come from the sound.
        QVERIFY(p->playerProperty("video-params/w").value_or("0").toInt() > 0);
    }

    void subtitleText()
    {
        const QString url = _media->file("/subs.mkv", TestMedia::mkvWithSrt(), "video/x-matroska");
        auto p = makePlayer();
        Watch w(*p);
        p->open(url, 500, true);
        QTRY_VERIFY2_WITH_TIMEOUT(p->tracks().subtitle.size() == 3, w.dump(), 5000);
        QCOMPARE(p->tracks().subtitle[2].language, QStringLiteral("por"));
        // Index 2 is the first real track, behind "auto" and "no". Its id is passed on as reported
        // and not assumed.
        p->selectTrack(TrackKind::subtitle, p->tracks().subtitle[2].id);
        QTRY_COMPARE_WITH_TIMEOUT(p->subtitleText(), QStringLiteral("Hello subtitle"), 4000);
        p->selectTrack(TrackKind::subtitle, "no");
        // Switching subtitles off must also clear the line on display, or the last text would stay
        // on the screen.
        QTRY_COMPARE_WITH_TIMEOUT(p->subtitleText(), QString(), 2000);
        QCOMPARE(p->currentTracks().subtitle, QStringLiteral("no"));
    }

    void tunedWithoutViewPlays_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("live") << true;
        QTest::newRow("on demand") << false;
    }
    // Makes the controller first and applies the tuning afterwards, both before open(). An empty
    // list from applyMpv means that libmpv refused none of the options.
    void tunedWithoutViewPlays()
    {
        // A screen tunes its player and makes its view's controller before any view shows it (or with none
        // at all): the stream still plays, into the null output, until a view takes the picture.
        QFETCH(bool, live);
        const QString url = _media->file("/clip.ts", TestMedia::ts(), "video/mp2t");
        auto p = makePlayer();
        Watch w(*p);
        const PlaybackTuning t = tuningFor(VideoMode::automatic, live);
        VideoController *c = tunedController(*p, t);
        QCOMPARE(applyMpv(*p, t), QStringList{});
        QCOMPARE(c->vo(), QStringLiteral("libmpv"));
        p->open(url, std::nullopt, true);
        QTRY_VERIFY2_WITH_TIMEOUT(p->position() > 0, w.dump(), 5000);
        QVERIFY2(w.errors.isEmpty(), w.dump());
        // The controller already names "libmpv" as its output, but the engine stays on "null"
        // while no view takes the picture. The video track is selected all the same, so decoding
        // goes on.
        QCOMPARE(p->playerProperty("vo"), QStringLiteral("null"));
        QCOMPARE(p->playerProperty("vid"), QStringLiteral("1"));
    }

    void slowCheckReadsTheEngine()
    {
        const QString url = _media->file("/clip.mp4", TestMedia::mp4(), "video/mp4");
        auto p = makePlayer();
        p->open(url, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(p->position() > 0, 5000);
        // Software decoding without drops: nothing to report.
        QCOMPARE(p->playerProperty("hwdec-current"), QStringLiteral("no"));
        QCOMPARE(slowCheck(*p), std::nullopt);
    }

    void remotePlaylistCannotReachLocalFiles_data()
    {
        QTest::addColumn<QByteArray>("list");
        // The address of a file that really exists. If an entry fails, it is because it was
        // refused and not because there was nothing to open.
        const QByteArray local = QUrl::fromLocalFile(TestMedia::ts()).toEncoded();
        QTest::newRow("hls segment") << ("#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\n" + local + "\n#EXT-X-ENDLIST\n");
        QTest::newRow("plain list") << ("#EXTM3U\n#EXTINF:-1,local\n" + local + "\n");
        QTest::newRow("bare path") << (TestMedia::ts().toUtf8() + "\n");
    }
    // Three lists served over HTTP point at a local clip: as an HLS segment, as a plain playlist
    // entry and as a bare path without a scheme. Each has to end in an error, with nothing played.
    void remotePlaylistCannotReachLocalFiles()
    {
        QFETCH(QByteArray, list);
        _media->server().route("/list.m3u8", TestReply::text(list, 200, "application/vnd.apple.mpegurl"));
        auto p = makePlayer();
        Watch w(*p);
        p->open(_media->url(u"/list.m3u8"), std::nullopt, true);
        QTRY_VERIFY2_WITH_TIMEOUT(!w.errors.isEmpty(), w.dump(), 3000);
        // A real libmpv that went on to a local entry after the error would show no event first: some real
        // time for it to have started.
        QTest::qWait(300);
        QCOMPARE(p->position(), 0);
        QVERIFY(!p->playing());
        // An unset path counts as empty and passes. A leading slash would mean that the engine had
        // moved on to the local file.
        QCOMPARE(p->playerProperty("path").value_or(QString()).startsWith("/"), false);
    }

    // After destroy() the object still exists and may still be called. Reads give no value, writes
    // return false, and nothing reaches the engine that is gone.
    void destroyEndsEverything()
    {
        const QString url = _media->file("/clip.mp4", TestMedia::mp4(), "video/mp4");
        auto p = makePlayer();
        p->open(url, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(p->position() > 0, 5000);
        // Attached while the stream is running and before destroy(), so a late position report
        // would be caught.
        QSignalSpy pos(p.get(), &Player::positionChanged);
        p->destroy();
        QVERIFY(!p->core());
        QVERIFY(settleEvents());  // what libmpv had posted before it went is delivered, and changes nothing
        QCOMPARE(pos.size(), 0);
        QCOMPARE(p->playerProperty("pause"), std::nullopt);
        QVERIFY(!p->setPlayerProperty("pause", "no"));
        p->play();
        // Made after play(), so it counts the errors of open() alone: exactly one, which tells the
        // caller that the player can no longer be used.
        QSignalSpy err(p.get(), &Player::errorOccurred);
        p->open(url, std::nullopt, true);
        QCOMPARE(err.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMpvPlayer)
#include "test_mpv_player.moc"
