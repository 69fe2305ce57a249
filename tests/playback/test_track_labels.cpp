// Track labels in both interface languages, and the forced-subtitle probe against a scripted player whose
// property reads take time on a manual clock.
#include "core/playback/track_labels.h"
#include "support/manual_clock.h"

#include <QHash>
#include <QStringList>
#include <QtTest>
#include <memory>

namespace {

// Turns the tables' null texts into a missing value. An empty text that is not null stays a value,
// so the two cases can be told apart.
std::optional<QString> opt(const QString &s)
{
    if (s.isNull())
        return std::nullopt;
    return s;
}

// A player's track list: each track "type:id:forced".
struct FakePlayer
{
    QHash<QString, QString> props;
    // Names whose read gives nothing even though props holds a value for them.
    QSet<QString> failing;
    qint64 delayMs = 0;
    // Must be set before any read when delayMs is above 0, because fakeRead sleeps on it without a
    // check.
    Clock *clock = nullptr;
    QStringList reads;

    // The count is a text of its own and is not taken from the list, so a row can claim 65 tracks,
    // or "five", whatever the list holds.
    void setTracks(const QString &count, const QStringList &tracks)
    {
        props.insert(QStringLiteral("track-list/count"), count);
        for (int i = 0; i < tracks.size(); ++i) {
            const QStringList f = tracks[i].split(u':');
            // Property names use the place in the list, from 0, not the track's id: in the list
            // "mixed" below, track-list/4 is the subtitle with id 3.
            const QString base = QStringLiteral("track-list/%1/").arg(i);
            props.insert(base + QStringLiteral("type"), f.value(0));
            props.insert(base + QStringLiteral("id"), f.value(1));
            props.insert(base + QStringLiteral("forced"), f.value(2));
        }
    }
};

// Takes its arguments by value because they are used after the sleep, when the caller's own may be
// gone.
QCoro::Task<std::optional<QString>> fakeRead(std::shared_ptr<FakePlayer> p, QString name)
{
    // Logged before the wait, so a read that is still in flight when the probe gives up is counted
    // too.
    p->reads.append(name);
    // With no delay the read does not suspend, and the probe can finish within the call that
    // starts it.
    if (p->delayMs > 0)
        co_await p->clock->sleep(p->delayMs);
    if (p->failing.contains(name) || !p->props.contains(name))
        co_return std::nullopt;
    co_return p->props.value(name);
}

// The lambda is not a coroutine itself; it hands copies to fakeRead. A coroutine lambda would
// reach p through the closure, which may be destroyed while a read is waiting.
MediaPropertyReader readerOf(std::shared_ptr<FakePlayer> p)
{
    return [p](QString name) { return fakeRead(p, std::move(name)); };
}

// Stores the probe's answer in out, which stays empty until then; the test reads the moment of the
// answer from that change.
QCoro::Task<void> collect(MediaPropertyReader read, QSet<QString> ids, Clock *clock,
                          std::shared_ptr<std::optional<QSet<QString>>> out)
{
    *out = co_await mpvForcedSubtitleIds(std::move(read), std::move(ids), clock);
}

// Skipping empty parts turns "" into an empty set, not a set holding one empty id.
QSet<QString> setOf(const QString &csv)
{
    QSet<QString> s;
    for (const QString &x : csv.split(u',', Qt::SkipEmptyParts))
        s.insert(x);
    return s;
}

}  // namespace

// The first two tables compare label texts directly. The third runs the probe on a ManualClock, so
// its timing is exact and takes no real time.
class TestTrackLabels : public QObject
{
    Q_OBJECT

private slots:
    void languageName_data();
    void languageName();
    void trackLabel_data();
    void trackLabel();
    void forcedProbe_data();
    void forcedProbe();
};

void TestTrackLabels::languageName_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("ui");
    QTest::addColumn<QString>("expected");

    QTest::newRow("base code pt") << "pt"
                                  << "pt"
                                  << "Português";
    QTest::newRow("three-letter en") << "ger"
                                     << "en"
                                     << "German";
    QTest::newRow("region pt") << "pt-br"
                               << "pt"
                               << "Português (Brasil)";
    // Outer spaces, letter case and the underscore make no difference: this reads the same as
    // "pt-br".
    QTest::newRow("underscore and case") << " pt_BR "
                                         << "en"
                                         << "Portuguese (Brazil)";
    // A spelled-out English name is recognised and then given in the interface language.
    QTest::newRow("spelled out") << "Portuguese (Brazil)"
                                 << "pt"
                                 << "Português (Brasil)";
    QTest::newRow("script") << "zh_hant"
                            << "pt"
                            << "Chinês (Tradicional)";
    // A known language with an unknown region keeps the region's code, in capitals.
    QTest::newRow("unknown region upper-cased") << "en-au"
                                                << "en"
                                                << "English (AU)";
    QTest::newRow("alias then region") << "spa-419"
                                       << "en"
                                       << "Spanish (Latin America)";
    // The subtags after the base are named one by one and joined with a comma: "us" has a name,
    // "x1" falls back to capitals.
    QTest::newRow("several subtags") << "eng-us-x1"
                                     << "en"
                                     << "English (United States, X1)";
    // With an unknown base code only the outer spaces go; the region is not upper-cased as it is
    // for "en-au".
    QTest::newRow("unknown code as it came") << " xx-yy "
                                             << "pt"
                                             << "xx-yy";
    // A space does not separate subtags, so the text comes back unchanged.
    QTest::newRow("not a code shape") << "fr ca"
                                      << "en"
                                      << "fr ca";
    QTest::newRow("other ui language is Portuguese") << "de"
                                                     << "es"
                                                     << "Alemão";
    QTest::newRow("empty") << ""
                           << "pt"
                           << "";
}

void TestTrackLabels::languageName()
{
    QFETCH(QString, code);
    QFETCH(QString, ui);
    QFETCH(QString, expected);
    QCOMPARE(mediaLanguageName(code, ui), expected);
}

void TestTrackLabels::trackLabel_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("language");  // null: none
    QTest::addColumn<QString>("title");  // null: none
    QTest::addColumn<QString>("ui");
    QTest::addColumn<int>("channels");  // -1: none
    QTest::addColumn<QString>("codec");  // null: none
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<QString>("expected");

    const QString none;
    // Audio tracks.
    QTest::newRow("language, codec and channels")
        << 0 << "por" << none << "pt" << 2 << "aac" << false << false << "Português · AAC · 2 ch";
    // The title repeats the language in English while the interface is Portuguese, so the match
    // cannot rest on the displayed name. What is left, "SDH", follows it.
    QTest::newRow("title repeats the language") << 0 << "eng"
                                                << "English SDH"
                                                << "pt" << -1 << none << false << false << "Inglês · SDH";
    // "ac3" is found in the title whatever its case, so it is not added a second time.
    QTest::newRow("codec already in the title") << 0 << "eng"
                                                << "AC3 5.1"
                                                << "en" << -1 << "ac3" << false << false << "English · AC3 5.1";
    // A channel count of 0 is treated like an unknown one and leaves no "0 ch".
    QTest::newRow("codec trimmed and upper-cased")
        << 1 << "fre" << none << "en" << 0 << " h264 " << false << false << "French · H264";
    // Title and field name the same language and the title adds the region, so it replaces the
    // name and is not repeated after it. The next row has it the other way round.
    QTest::newRow("title refines the language") << 0 << "por"
                                                << "Portuguese (Brazil)"
                                                << "pt" << -1 << none << false << false << "Português (Brasil)";
    QTest::newRow("language field more precise") << 0 << "pt-br"
                                                 << "Portuguese"
                                                 << "en" << -1 << none << false << false << "Portuguese (Brazil)";
    // A title naming a different language is kept, since it tells more than the field does.
    QTest::newRow("title names another language") << 0 << "eng"
                                                  << "Spanish"
                                                  << "en" << -1 << none << false << false << "English · Spanish";
    // With no language field, a code at the start of the title serves as the language, and the
    // separator goes with it.
    QTest::newRow("language from the title") << 0 << none << "ENG | Director"
                                             << "en" << -1 << none << false << false << "English · Director";
    // The text begins like a language name but runs on as one word, so it stays whole.
    QTest::newRow("alias needs a separator") << 0 << none << "Italianate"
                                             << "en" << -1 << none << false << false << "Italianate";
    QTest::newRow("title as the name") << 0 << none << "Commentary"
                                       << "pt" << 6 << none << false << false << "Commentary · 6 ch";
    QTest::newRow("und gives way to the title") << 0 << "und"
                                                << "Director's cut"
                                                << "en" << -1 << none << false << false << "Director's cut";
    QTest::newRow("unknown code as it came") << 0 << "xx-yy" << none << "pt" << -1 << none << false << false << "xx-yy";
    // Numbering for people starts at 1, so index 0 becomes "Track 1".
    QTest::newRow("track fallback en") << 0 << none << none << "en" << -1 << none << false << false << "Track 1";
    // Without the subtitle flag the word is ordinary title text and makes no marker.
    QTest::newRow("forced word kept on audio") << 0 << "eng"
                                               << "Forced"
                                               << "en" << -1 << none << false << false << "English · Forced";
    // Subtitle tracks.
    QTest::newRow("forced title") << 0 << "pob"
                                  << "Forced"
                                  << "en" << -1 << none << false << true << "Portuguese (Brazil) [Forced]";
    QTest::newRow("forced word any case, pt") << 0 << "por"
                                              << "FORÇADOS"
                                              << "pt" << -1 << none << false << true << "Português [Forçada]";
    // The language and the bracketed word are both taken out of the title; the marker follows the
    // language and the rest, "SDH", comes after it.
    QTest::newRow("forced word among others") << 0 << "eng"
                                              << "English (Forced) SDH"
                                              << "en" << -1 << none << false << true << "English [Forced] · SDH";
    // A negation in front, or a "no" behind as in the next row, cancels the word: no marker, and
    // the title stays complete.
    QTest::newRow("not forced") << 0 << "spa"
                                << "Not forced"
                                << "en" << -1 << none << false << true << "Spanish · Not forced";
    QTest::newRow("forced: no") << 0 << "por"
                                << "Forced: no"
                                << "en" << -1 << none << false << true << "Portuguese · Forced: no";
    QTest::newRow("não forçada") << 0 << "por"
                                 << "Não forçada"
                                 << "pt" << -1 << none << false << true << "Português · Não forçada";
    QTest::newRow("inside a word is no forced word") << 0 << "eng"
                                                     << "Unforced"
                                                     << "en" << -1 << none << false << true << "English · Unforced";
    // The player's own flag is enough for the marker, with no title to read it from.
    QTest::newRow("forced argument") << 0 << "eng" << none << "pt" << -1 << none << true << true << "Inglês [Forçada]";
    QTest::newRow("und, no title, pt") << 2 << "und" << none << "pt" << -1 << none << false << true << "Faixa 3";
    QTest::newRow("und in capitals") << 0 << "UND" << none << "en" << -1 << none << false << true << "Track 1";
    // The marker also goes on the numbered fallback name: index 4 gives "Track 5".
    QTest::newRow("forced with no language") << 4 << none << "Forced"
                                             << "en" << -1 << none << false << true << "Track 5 [Forced]";
}

void TestTrackLabels::trackLabel()
{
    QFETCH(int, index);
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, ui);
    QFETCH(int, channels);
    QFETCH(QString, codec);
    QFETCH(bool, forced);
    QFETCH(bool, subtitle);
    QFETCH(QString, expected);

    TrackExtras extras;
    // -1 leaves the count unset, while 0 is passed on, so the table covers both forms of an
    // unknown count.
    if (channels >= 0)
        extras.channels = channels;
    extras.codec = opt(codec);
    extras.forced = forced;
    extras.subtitle = subtitle;
    QCOMPARE(mediaTrackLabel(index, opt(language), opt(title), ui, extras), expected);
}

void TestTrackLabels::forcedProbe_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("answerAtMs");
    QTest::addColumn<int>("reads");

    // Asking for ids 1 and 2 takes 1 count + 5 types + 3 subtitle ids + 2 forced flags = 11 reads.
    // The answer is 2: subtitle 3 is forced as well, but was not asked for.
    const QStringList mixed{"video:1:no", "audio:1:no", "sub:1:no", "sub:2:yes", "sub:3:yes"};
    QStringList many;
    // Only the last of the 64 is forced, so the probe has to go through the whole list to find it.
    for (int i = 1; i <= 64; ++i)
        many << QStringLiteral("sub:%1:%2").arg(i).arg(i == 64 ? "yes" : "no");

    // reads: count, then per track its type, a sub's id, an asked-for id's forced flag.
    QTest::newRow("id filter") << "5" << mixed << "1,2"
                               << "" << 0 << "2" << 0 << 1 + 5 + 3 + 2;
    QTest::newRow("no ids reads nothing") << "5" << mixed << ""
                                          << "" << 0 << "" << 0 << 0;
    QTest::newRow("64 tracks") << "64" << many << "64"
                               << "" << 0 << "64" << 0 << 1 + 64 + 64 + 1;
    // One track above the limit ends the probe after the count, with an empty answer and not a
    // partial one.
    QTest::newRow("65 tracks") << "65" << many << "64"
                               << "" << 0 << "" << 0 << 1;
    QTest::newRow("count 0") << "0" << mixed << "2"
                             << "" << 0 << "" << 0 << 1;
    QTest::newRow("count not an integer") << "five" << mixed << "2"
                                          << "" << 0 << "" << 0 << 1;
    QTest::newRow("failing count") << "5" << mixed << "2"
                                   << "track-list/count" << 0 << "" << 0 << 1;
    // Subtitle 2 is already found when the id of the fifth track fails, yet the answer is empty:
    // an incomplete probe does not give part of the result.
    QTest::newRow("failing read after a find") << "5" << mixed << "2,3"
                                               << "track-list/4/id" << 0 << "" << 0 << 1 + 5 + 3 + 1;
    // The reads run one after another, so 11 of them at 30 ms answer at 330 ms, below the time-out
    // of 400.
    QTest::newRow("slow reads within the budget") << "5" << mixed << "2,3"
                                                  << "" << 30 << "2,3" << 30 * 11 << 11;
    // Reads at 0, 150 and 300 ms; the time-out at 400 leaves the third in flight, and nothing follows it.
    QTest::newRow("slow reader past 400 ms") << "5" << mixed << "2,3"
                                             << "" << 150 << "" << 400 << 3;
}

void TestTrackLabels::forcedProbe()
{
    QFETCH(QString, count);
    QFETCH(QStringList, tracks);
    QFETCH(QString, ids);
    QFETCH(QString, failing);
    QFETCH(int, delayMs);
    QFETCH(QString, expected);
    QFETCH(int, answerAtMs);
    QFETCH(int, reads);

    ManualClock clock;
    auto player = std::make_shared<FakePlayer>();
    player->setTracks(count, tracks);
    player->failing = setOf(failing);
    player->delayMs = delayMs;
    // Everything on the player is set before the probe is made, since collect starts reading as
    // soon as it is called.
    player->clock = &clock;

    auto out = std::make_shared<std::optional<QSet<QString>>>();
    const qint64 t0 = clock.monotonicMs();
    auto task = collect(readerOf(player), setOf(ids), &clock, out);
    // Rows without a delay have finished by now and count as answered at 0; -1 marks a probe that
    // is still waiting.
    qint64 answeredAt = out->has_value() ? 0 : -1;
    // Steps of one millisecond give the exact time of the answer. The bound lies well above the
    // 400 ms time-out and ends the loop if no answer comes.
    for (int step = 0; step < 1000 && !out->has_value(); ++step) {
        clock.advance(1);
        if (out->has_value())
            answeredAt = clock.monotonicMs() - t0;
    }
    QVERIFY(out->has_value());
    QCOMPARE(answeredAt, qint64(answerAtMs));
    QCOMPARE(**out, setOf(expected));

    // Whatever was in flight at the answer ends, and nothing more is read.
    clock.advance(2000);
    // Checked after the clock has moved on, so a probe that kept reading after its time-out would
    // show up as extra reads.
    QCOMPARE(player->reads.size(), reads);
    // 2000 ms outlasts a 150 ms read and the 400 ms time-out, so a sleeper still pending here
    // would be one left behind.
    QCOMPARE(clock.pendingCount(), 0);
}

QTEST_GUILESS_MAIN(TestTrackLabels)
#include "test_track_labels.moc"
