// The playback helpers: tuning bundles, the slow-decoding report, resolution choice, the next-episode
// window, the picture-fit cycle and the hand-over to another player app.
#include "core/playback/external_player.h"
#include "core/playback/playback_helpers.h"

#include <QtTest>
#include <memory>

namespace {

// "id:height:bitrate", "-" for a missing number.
VideoTrack trackOf(const QString &desc)
{
    // A missing field reads as "-" through the default argument, so "auto" alone would be
    // accepted. "-" leaves the field untouched, which differs from 0: "1:0:-" has a height of 0,
    // "2:-:-" has none.
    const QStringList f = desc.split(u':');
    VideoTrack t;
    t.id = f.value(0);
    if (f.value(1, QStringLiteral("-")) != QLatin1String("-"))
        t.height = f.value(1).toInt();
    if (f.value(2, QStringLiteral("-")) != QLatin1String("-"))
        t.bitrate = f.value(2).toLongLong();
    return t;
}

// Keeps the order of the texts, which the tests rely on where two tracks tie and the first one has
// to win.
QList<VideoTrack> tracksOf(const QStringList &descs)
{
    QList<VideoTrack> l;
    for (const QString &s : descs)
        l.append(trackOf(s));
    return l;
}

// Reduces tracks to their ids in list order, so one comparison checks both the choice and the
// sorting.
QStringList idsOf(const QList<VideoTrack> &tracks)
{
    QStringList l;
    for (const VideoTrack &t : tracks)
        l.append(t.id);
    return l;
}

// Joins the options in the order in which the tuning holds them, so an expected text also fixes
// that order.
QString optionsText(const PlaybackTuning &t)
{
    QStringList l;
    for (const auto &[k, v] : t.options)
        l.append(k + u'=' + v);
    return l.join(u';');
}

// A channel that records the call and answers as scripted.
class ScriptedChannel final : public MethodChannel
{
public:
    ScriptedChannel(MethodResult answer, bool throws = false)
        : MethodChannel(QStringLiteral("tavlo/device")), _answer(std::move(answer)), _throws(throws)
    {
    }
    QCoro::Task<MethodResult> invokeMethod(QString method, QVariantMap arguments) override
    {
        // Recorded before the throw, so the test can count the call for the throwing channel as
        // well.
        calls.append({method, arguments});
        // Thrown inside a coroutine, the exception is kept in the task and surfaces where the
        // caller awaits it, not at the call itself.
        if (_throws)
            throw std::runtime_error("channel gone");
        // The function finishes without suspending, so a caller that awaits it goes on at once.
        co_return _answer;
    }
    QList<std::pair<QString, QVariantMap>> calls;

private:
    MethodResult _answer;
    bool _throws;
};

// A void test slot cannot use co_await, so this coroutine does it and leaves the result in out.
// The shared pointer keeps that place alive as long as the coroutine needs it; the channel is a
// plain pointer and has to outlive the call.
QCoro::Task<void> handOver(MethodChannel *channel, std::shared_ptr<std::optional<ExternalResult>> out)
{
    *out = co_await openInExternalPlayer(
        ExternalPlayer{QStringLiteral("Other player"), QStringLiteral("org.example.player")}, QStringLiteral("Film"),
        QStringLiteral("http://127.0.0.1:8080/movie/u/p/7.mkv"), channel);
}

}  // namespace

// Lets the enum be a column type of a test table. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(ExternalResult)

class TestPlaybackHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // renaming one means renaming both.
    void tuning_data();
    void tuning();
    void slow_data();
    void slow();
    void resolutions_data();
    void resolutions();
    void fixed_data();
    void fixed();
    void nextUp_data();
    void nextUp();
    void fitCycle();
    void externalPlayer_data();
    void externalPlayer();
    void externalPlayerOnThisPlatform();
};

void TestPlaybackHelpers::tuning_data()
{
    QTest::addColumn<bool>("lowPower");
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("compat");
    QTest::addColumn<QString>("vo");  // null: none
    QTest::addColumn<QString>("hwdec");
    QTest::addColumn<QString>("options");

    // A null text means that no value is set, which the test tells apart from an empty text with
    // isNull().
    const QString none;
    // The live options also end the low-power live list, so they are written once.
    const QString liveOptions = "demuxer-lavf-analyzeduration=1.5;demuxer-max-back-bytes=8388608";
    // Ends with a semicolon because both low-power rows append more options to it.
    const QString lowPowerHead = "scale=bilinear;dscale=bilinear;cscale=bilinear;dither-depth=no;"
                                 "correct-downscaling=no;linear-downscaling=no;sigmoid-upscaling=no;deband=no;"
                                 "hdr-compute-peak=no;cache-on-disk=no;ao=audiotrack,opensles;";
    QTest::newRow("live") << false << true << false << none << none << liveOptions;
    QTest::newRow("on demand") << false << false << false << none << none << "";
    // Compat wins over live, and in the next row over low power: either way no option, output or
    // decoder is set.
    QTest::newRow("compat") << false << true << true << none << none << "";
    QTest::newRow("compat low power") << true << false << true << none << none << "";
    // The row fixes the order: common low-power options, reconnect settings, loop filter, then the
    // live options.
    QTest::newRow("low power live") << true << true << false << "gpu"
                                    << "mediacodec,mediacodec-copy"
                                    << lowPowerHead +
                                           "stream-lavf-o=reconnect=1,reconnect_streamed=1,reconnect_delay_max=2;"
                                           "vd-lavc-skiploopfilter=nonref;" +
                                           liveOptions;
    // On demand differs from live in three ways: it has a network timeout, it lacks
    // reconnect_streamed and its longest reconnect delay is 4, not 2.
    QTest::newRow("low power on demand") << true << false << false << "gpu"
                                         << "mediacodec,mediacodec-copy"
                                         << lowPowerHead +
                                                "network-timeout=15;stream-lavf-o=reconnect=1,reconnect_delay_max=4;"
                                                "vd-lavc-skiploopfilter=nonref";
}

void TestPlaybackHelpers::tuning()
{
    QFETCH(bool, lowPower);
    QFETCH(bool, live);
    QFETCH(bool, compat);
    QFETCH(QString, vo);
    QFETCH(QString, hwdec);
    QFETCH(QString, options);

    // Low power is passed in as an argument, so one machine can check both kinds of device.
    const auto t = PlaybackTuning::of(lowPower, live, compat ? VideoMode::compat : VideoMode::automatic);
    // Presence is checked apart from the value, because a null and an empty QString compare equal:
    // an option wrongly set to an empty text would pass the value check alone.
    QCOMPARE(t.vo.has_value(), !vo.isNull());
    QCOMPARE(t.vo.value_or(QString()), vo);
    QCOMPARE(t.hwdec.has_value(), !hwdec.isNull());
    QCOMPARE(t.hwdec.value_or(QString()), hwdec);
    QCOMPARE(optionsText(t), options);
}

void TestPlaybackHelpers::slow_data()
{
    QTest::addColumn<QString>("hwdec");
    QTest::addColumn<qint64>("drops");
    QTest::addColumn<qint64>("decoderDrops");
    QTest::addColumn<double>("fps");
    QTest::addColumn<QString>("format");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QString>("expected");  // null: no report

    const QString none;
    // 25 fps over 30 seconds gives 750 frames; 40 * 20 = 800 is more than that, so a report is
    // due.
    QTest::newRow("over one in twenty") << "vaapi" << 40ll << 0ll << 25.0 << "" << 0ll << 0ll
                                        << "slow hwdec=vaapi drops=40/750";
    // 37 * 20 = 740 stays below 750.
    QTest::newRow("under one in twenty") << "vaapi" << 37ll << 0ll << 25.0 << "" << 0ll << 0ll << none;
    // 20 fps gives 600 frames and 25 + 5 = 30 drops; 30 * 20 = 600 meets the limit without passing
    // it.
    QTest::newRow("exactly one in twenty") << "vaapi" << 25ll << 5ll << 20.0 << "" << 0ll << 0ll << none;
    QTest::newRow("both counters add up") << "vaapi" << 30ll << 10ll << 25.0 << "" << 0ll << 0ll
                                          << "slow hwdec=vaapi drops=40/750";
    // 23.976 * 30 = 719.28, shown as 719; 36 * 20 = 720 is just above it.
    QTest::newRow("rounded to nearest") << "vaapi" << 36ll << 0ll << 23.976 << "" << 0ll << 0ll
                                        << "slow hwdec=vaapi drops=36/719";
    QTest::newRow("rounded down, no report") << "vaapi" << 35ll << 0ll << 23.976 << "" << 0ll << 0ll << none;
    // 0.05 * 30 = 1.5 becomes 2. The decoder "no" gets a report even with no drops, which makes
    // the rounding visible.
    QTest::newRow("half rounds up") << "no" << 0ll << 0ll << 0.05 << "" << 0ll << 0ll << "slow hwdec=no drops=0/2";
    // With no rate there is no total to measure the 100 drops against, so hardware decoding is not
    // reported.
    QTest::newRow("no rate, hardware") << "vaapi" << 100ll << 0ll << 0.0 << "" << 0ll << 0ll << none;
    QTest::newRow("software always") << "no" << 0ll << 0ll << 0.0 << "" << 0ll << 0ll << "slow hwdec=no drops=0/0";
    // An empty decoder name rules out a report before drops, format or size matter.
    QTest::newRow("unreadable hwdec") << "" << 500ll << 0ll << 25.0 << "yuv420p" << 1920ll << 1080ll << none;
    QTest::newRow("format and size") << "no" << 0ll << 0ll << 0.0 << "yuv420p" << 1920ll << 1080ll
                                     << "slow hwdec=no drops=0/0 yuv420p 1920x1080";
    // Half a size is not printed, but the format before it stays.
    QTest::newRow("no width, no size") << "no" << 0ll << 0ll << 0.0 << "yuv420p" << 0ll << 1080ll
                                       << "slow hwdec=no drops=0/0 yuv420p";
    // Format and size are independent: a missing format leaves no gap before the size. The total
    // is 50 * 30 = 1500.
    QTest::newRow("size without format") << "no" << 3ll << 0ll << 50.0 << "" << 1280ll << 720ll
                                         << "slow hwdec=no drops=3/1500 1280x720";
    // NaN has to be treated as no rate before it is turned into a whole number, since that
    // conversion is undefined in C++.
    QTest::newRow("not a number rate") << "no" << 0ll << 0ll << qQNaN() << "" << 0ll << 0ll << "slow hwdec=no drops=0/0";
}

void TestPlaybackHelpers::slow()
{
    QFETCH(QString, hwdec);
    QFETCH(qint64, drops);
    QFETCH(qint64, decoderDrops);
    QFETCH(double, fps);
    QFETCH(QString, format);
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(QString, expected);

    const auto report = slowReport(hwdec, drops, decoderDrops, fps, format, width, height);
    // Checked first, so a missing report fails here, and the text is read only when there is one.
    QCOMPARE(report.has_value(), !expected.isNull());
    if (report)
        QCOMPARE(*report, expected);
}

void TestPlaybackHelpers::resolutions_data()
{
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<QStringList>("expected");

    // Tracks 1 and 3 share 720 lines and 2000 beats 1000, so 3 stays. Track 2 is alone at 1080 and
    // needs no bitrate. The result runs from the tallest down: 2, 3.
    QTest::newRow("one per height, higher bitrate wins")
        << QStringList{"1:720:1000", "2:1080:-", "3:720:2000", "auto:-:-"} << QStringList{"2", "3"};
    // One real track leaves nothing to choose, so the list is empty instead of holding one entry.
    QTest::newRow("one real track") << QStringList{"1:720:-", "auto:-:-"} << QStringList{};
    // A later track replaces an earlier one of the same height only with a strictly higher
    // bitrate.
    QTest::newRow("equal bitrate keeps the first")
        << QStringList{"1:720:2000", "2:720:2000", "3:480:-"} << QStringList{"1", "3"};
    // Missing and 0 are a tie at 720, so the first, track 1, stays, listed after the 1080 one.
    QTest::newRow("missing bitrate counts as 0") << QStringList{"1:720:-", "2:720:0", "3:1080:5"} << QStringList{"3", "1"};
    // The id "no", a height of 0 and a missing height all drop out; 360 and 240 remain, tallest
    // first.
    QTest::newRow("pseudo ids and missing heights skipped")
        << QStringList{"no:1080:-", "1:0:-", "2:-:-", "3:240:-", "4:360:-"} << QStringList{"4", "3"};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void TestPlaybackHelpers::resolutions()
{
    QFETCH(QStringList, tracks);
    QFETCH(QStringList, expected);
    const auto list = resolutionsOf(tracksOf(tracks));
    QCOMPARE(idsOf(list), expected);
    // Reading the height without a check relies on resolutionsOf having dropped the tracks that
    // have none.
    for (const auto &t : list)
        QCOMPARE(resolutionLabel(t), QString::number(*t.height) + u'p');
}

void TestPlaybackHelpers::fixed_data()
{
    QTest::addColumn<QString>("selection");  // empty: none
    QTest::addColumn<QString>("expected");  // empty: none

    QTest::newRow("no selection") << ""
                                  << "";
    // The height matches track 2, but the pseudo id has to rule it out before heights are
    // compared.
    QTest::newRow("automatic") << "auto:1080:-"
                               << "";
    QTest::newRow("no video") << "no:-:-"
                              << "";
    QTest::newRow("same id") << "3:-:-"
                             << "3";
    // Id 9 is not in the list, so the height decides: 720 belongs to track 3.
    QTest::newRow("same height, other id") << "9:720:-"
                                           << "3";
    QTest::newRow("no such track") << "9:480:-"
                                   << "";
    QTest::newRow("unknown id without height") << "9:-:-"
                                               << "";
}

void TestPlaybackHelpers::fixed()
{
    QFETCH(QString, selection);
    QFETCH(QString, expected);
    const auto list = tracksOf({"2:1080:-", "3:720:-"});
    // Stays without a value for an empty text, so that row passes no selection at all and not a
    // track with an empty id.
    std::optional<VideoTrack> sel;
    if (!selection.isEmpty())
        sel = trackOf(selection);
    const auto got = fixedResolution(sel, list);
    QCOMPARE(got ? got->id : QString(), expected);
    // The label needs a height, which the selection "3:-:-" lacks, so the result has to be the
    // list's own track and not the selection handed back.
    if (got)
        QCOMPARE(resolutionLabel(*got), got->id == "2" ? QStringLiteral("1080p") : QStringLiteral("720p"));
}

void TestPlaybackHelpers::nextUp_data()
{
    QTest::addColumn<bool>("suppressed");
    QTest::addColumn<bool>("declined");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<bool>("hasNext");
    QTest::addColumn<qint64>("leftMs");  // duration - position
    QTest::addColumn<qint64>("expected");  // -1: none

    // One minute in milliseconds, so 45 * min reads as 45 minutes.
    const qint64 min = 60'000;
    QTest::newRow("45 min, 100 s left") << false << false << 45 * min << true << 100'000ll << 100ll;
    QTest::newRow("45 min, 150 s left") << false << false << 45 * min << true << 150'000ll << -1ll;
    // The window here is a twentieth of the length: 2700 s / 20 = 135 s, with the edge included.
    // One millisecond more, in the next row, is outside.
    QTest::newRow("45 min, window edge") << false << false << 45 * min << true << 135'000ll << 135ll;
    QTest::newRow("45 min, just past the edge") << false << false << 45 * min << true << 135'001ll << -1ll;
    // A twentieth of 20 minutes would be 60 s, but the window does not shrink below 90 s.
    QTest::newRow("20 min, 90 s floor") << false << false << 20 * min << true << 90'000ll << 90ll;
    QTest::newRow("20 min, outside") << false << false << 20 * min << true << 91'000ll << -1ll;
    QTest::newRow("40 min, 120 s window") << false << false << 40 * min << true << 120'000ll << 120ll;
    QTest::newRow("40 min, outside") << false << false << 40 * min << true << 120'500ll << -1ll;
    QTest::newRow("60 min, 180 s window") << false << false << 60 * min << true << 180'000ll << 180ll;
    // 99.2 s shows as 100: a begun second counts as a whole one.
    QTest::newRow("rounded up") << false << false << 45 * min << true << 99'200ll << 100ll;
    // Zero seconds left is a real answer and must not be mixed up with none.
    QTest::newRow("at the end") << false << false << 45 * min << true << 0ll << 0ll;
    // A position slightly past the end still counts as the end and gives 0; two seconds past it,
    // in the next row, gives none.
    QTest::newRow("half a second past the end") << false << false << 45 * min << true << -500ll << 0ll;
    QTest::newRow("two seconds past the end") << false << false << 45 * min << true << -2000ll << -1ll;
    QTest::newRow("early") << false << false << 45 * min << true << 40 * min << -1ll;
    // With 10 s left the answer would be 10, so this row and the next two each show one condition
    // that is enough to prevent it.
    QTest::newRow("no next") << false << false << 45 * min << false << 10'000ll << -1ll;
    QTest::newRow("suppressed") << true << false << 45 * min << true << 10'000ll << -1ll;
    QTest::newRow("declined") << false << true << 45 * min << true << 10'000ll << -1ll;
    // Without a duration, 0 left would look like the end of the film and answer 0, so this case
    // has to be caught first.
    QTest::newRow("no duration") << false << false << 0ll << true << 0ll << -1ll;
}

void TestPlaybackHelpers::nextUp()
{
    QFETCH(bool, suppressed);
    QFETCH(bool, declined);
    QFETCH(qint64, durationMs);
    QFETCH(bool, hasNext);
    QFETCH(qint64, leftMs);
    QFETCH(qint64, expected);

    using std::chrono::milliseconds;
    // The position is worked out from the time left; a negative leftMs puts it past the end.
    const auto got = nextUpSecondsLeft(suppressed, declined, milliseconds(durationMs), hasNext,
                                       milliseconds(durationMs - leftMs));
    QCOMPARE(got.value_or(-1), expected);
}

void TestPlaybackHelpers::fitCycle()
{
    // Stepping wraps, and each stored name reads back as its value.
    VideoFit f = VideoFit::original;
    QStringList seen;
    // Three values and four steps: the last step shows that the cycle returns to "zoom" after
    // "original".
    for (int i = 0; i < 4; ++i) {
        f = VideoFitX::next(f);
        seen << VideoFitX::name(f);
        QCOMPARE(VideoFitX::parse(VideoFitX::name(f)), f);
    }
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(seen, (QStringList{"zoom", "stretch", "original", "zoom"}));
    QCOMPARE(VideoFitX::hintKey(VideoFit::stretch), QStringLiteral("fl_fit_stretch_hint"));
    // Parsing is case-sensitive, and an unknown name falls back to original; for the video mode
    // below the fallback is automatic.
    QCOMPARE(VideoFitX::parse("Zoom"), VideoFit::original);
    QCOMPARE(VideoModeX::parse(VideoModeX::name(VideoMode::compat)), VideoMode::compat);
    QCOMPARE(VideoModeX::parse("COMPAT"), VideoMode::automatic);
}

void TestPlaybackHelpers::externalPlayer_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<ExternalResult>("expected");

    QTest::newRow("opened") << true << QVariant("opened") << false << ExternalResult::opened;
    QTest::newRow("store") << true << QVariant("store") << false << ExternalResult::store;
    QTest::newRow("other answer") << true << QVariant("maybe") << false << ExternalResult::failed;
    QTest::newRow("no answer") << true << QVariant() << false << ExternalResult::failed;
    // A number is neither of the two known answers, so it counts as failed like any other
    // unexpected value.
    QTest::newRow("not a text") << true << QVariant(1) << false << ExternalResult::failed;
    // The ok flag comes before the value: "opened" in a failed result does not count.
    QTest::newRow("error") << false << QVariant("opened") << false << ExternalResult::failed;
    // The exception has to be caught in openInExternalPlayer and become failed; otherwise out
    // would stay empty.
    QTest::newRow("throwing channel") << true << QVariant("opened") << true << ExternalResult::failed;
}

void TestPlaybackHelpers::externalPlayer()
{
    QFETCH(bool, ok);
    QFETCH(QVariant, value);
    QFETCH(bool, throws);
    QFETCH(ExternalResult, expected);

    ScriptedChannel channel(MethodResult{ok, value, ok ? QString() : QStringLiteral("boom")}, throws);
    auto out = std::make_shared<std::optional<ExternalResult>>();
    auto task = handOver(&channel, out);
    // No event loop has run: the tasks start at the call and the scripted channel does not
    // suspend, so the result is already there.
    QVERIFY(out->has_value());
    QCOMPARE(**out, expected);

    // One call in all rows, so neither an error nor an exception leads to a second try.
    QCOMPARE(channel.calls.size(), 1);
    QCOMPARE(channel.calls[0].first, QStringLiteral("openExternal"));
    const QVariantMap args = channel.calls[0].second;
    // The count makes an extra argument fail as well, which the three checks below would not
    // notice.
    QCOMPARE(args.size(), 3);
    QCOMPARE(args.value("url").toString(), QStringLiteral("http://127.0.0.1:8080/movie/u/p/7.mkv"));
    QCOMPARE(args.value("package").toString(), QStringLiteral("org.example.player"));
    QCOMPARE(args.value("title").toString(), QStringLiteral("Film"));
}

void TestPlaybackHelpers::externalPlayerOnThisPlatform()
{
    auto out = std::make_shared<std::optional<ExternalResult>>();
    // With no channel passed, the hand-over on the platform running the test has to end as failed
    // at once, without touching the null pointer.
    auto task = handOver(nullptr, out);
    QVERIFY(out->has_value());
    QCOMPARE(**out, ExternalResult::failed);
}

QTEST_GUILESS_MAIN(TestPlaybackHelpers)
#include "test_playback_helpers.moc"
