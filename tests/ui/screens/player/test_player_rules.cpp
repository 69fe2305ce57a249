// The player's rules as tables: the resume question, seeking bounds, the end of a cut stream, the keys
// and Back over the controls, what is saved, the next-episode card, and the track sheets' rows and model.
#include "app/prefs/watch_entry.h"
#include "ui/screens/player/player_keys.h"
#include "ui/screens/player/player_next.h"
#include "ui/screens/player/player_rules.h"
#include "ui/screens/player/player_tracks.h"
#include "ui/strings/tav_strings.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Checks the player's decision functions without an engine, a window or a stream. A table test has
// two halves: the _data slot adds typed columns and named rows, then Qt Test runs the slot of the
// same name once per row, where QFETCH reads the columns back and the result is compared. Small
// builders make the tracks and requests that several tables share, and the tests keep no state
// between them except the interface language, which is set first. The metatype declarations let
// these types travel through columns as QVariant values.
Q_DECLARE_METATYPE(PlayerKeyAction)
Q_DECLARE_METATYPE(PlayerBackAction)
Q_DECLARE_METATYPE(PlayerTracks)
Q_DECLARE_METATYPE(TrackSelection)
Q_DECLARE_METATYPE(NextCardState)

namespace {
// One minute in milliseconds. It is qint64 so that products such as 30 * kMin keep that type: Qt
// Test rejects a streamed value whose type differs from its column's, which is also why bare
// numbers in the rows are wrapped in qint64().
constexpr qint64 kMin = 60'000;

// Fills only what the sheets read for a label or an order: the language for audio and subtitles,
// the height for video. A height of 0 stands for a track without one.
PlayerTrack track(const QString &id, const QString &language = {}, int height = 0)
{
    // The factory for pseudo-tracks is used for numbered ids too. forcedSubtitles still expects
    // ids "1" and "2" to count as real, so the choice of id matters here.
    PlayerTrack t = PlayerTrack::pseudo(id);
    t.language = language;
    t.height = height;
    return t;
}

// tracks: the real ids of one kind after the two pseudo-tracks.
PlayerTracks tracksWith(const QList<PlayerTrack> &video, const QList<PlayerTrack> &audio, const QList<PlayerTrack> &subtitle)
{
    // Starting from none() keeps the pseudo-tracks at the head of all three lists, even for a kind
    // whose argument is empty. The sheets take their "auto" and "no" rows from such ids.
    PlayerTracks t = PlayerTracks::none();
    t.video += video;
    t.audio += audio;
    t.subtitle += subtitle;
    return t;
}

// The subtitle is "E" plus the id, so a test can tell from the text which episode an entry or
// label came from: id "2" gives "E2", the next one gives "Enext".
PlayRequest episode(const QString &id, bool withNext)
{
    PlayRequest r;
    r.kind = QStringLiteral("episode");
    r.id = id;
    r.seriesId = QStringLiteral("s1");
    r.title = QStringLiteral("Show");
    r.subtitle = QStringLiteral("E") + id;
    r.image = QStringLiteral("img");
    // The next episode is handed over as a callable, not as a value. It builds its request with
    // withNext false, so the chain stops after one step.
    if (withNext)
        r.setNext([] { return std::optional<PlayRequest>(episode(QStringLiteral("next"), false)); });
    return r;
}
}  // namespace

class TestPlayerRules : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before any _data slot, so the labels fetched through Strings::tr while
    // rows are built and the literal ones such as "Off", "Track 1" and "Forced" are all in
    // English.
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    // Covers both edges of the range in which the question is worth asking: more than 10 s seen
    // and less than 95 % of the length.
    void resumeAsked_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<bool>("asked");
        QTest::newRow("no history") << false << qint64(0) << qint64(0) << false;
        QTest::newRow("half seen") << true << 30 * kMin << 60 * kMin << true;
        // The lower edge is exclusive: 10,000 ms still starts over, while 10,001 ms in the next
        // row asks.
        QTest::newRow("10 s seen: from the start") << true << qint64(10'000) << 60 * kMin << false;
        QTest::newRow("just past 10 s") << true << qint64(10'001) << 60 * kMin << true;
        // 57 of 60 minutes is exactly 95 %, so the upper edge already counts as finished.
        QTest::newRow("95 %: finished") << true << qint64(57 * kMin) << 60 * kMin << false;
        // Without a length no share can be worked out, so 30 minutes seen is not enough to ask.
        QTest::newRow("unknown duration") << true << 30 * kMin << qint64(0) << false;
    }
    void resumeAsked()
    {
        QFETCH(bool, known);
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        QFETCH(bool, asked);
        // Stays empty for "no history", which is a different input from an entry whose position
        // and duration are both 0.
        std::optional<WatchEntry> entry;
        if (known) {
            entry = WatchEntry{};
            entry->posMs = pos;
            entry->durMs = dur;
        }
        // The leading :: is needed because this slot has the same name as the rule and would hide
        // it. Other slots below use it for the same reason.
        QCOMPARE(::resumeAsked(entry), asked);
    }

    // A target stays between 0 and 2 s before the end, for key nudges and for the bar alike, so a
    // seek does not land on the end itself and finish the title.
    void seekBounds_data()
    {
        QTest::addColumn<bool>("scrub");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<double>("amount");  // seconds for a nudge, the fraction for the bar
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<qint64>("target");
        QTest::newRow("nudge forward") << false << qint64(60'000) << 10.0 << 10 * kMin << qint64(70'000);
        // 5 s minus 30 s would be -25 s, which is held at 0.
        QTest::newRow("nudge back past the start") << false << qint64(5'000) << -30.0 << 10 * kMin << qint64(0);
        // 5 s before the end plus 30 s would run 25 s over, so it is cut back to the length minus
        // 2,000 ms.
        QTest::newRow("nudge past the end: 2 s short")
            << false << 10 * kMin - 5'000 << 30.0 << 10 * kMin << 10 * kMin - 2'000;
        // The upper bound is 1,500 - 2,000 = -500 here, below the lower one. Zero has to win, or
        // the player would be sent to a negative position.
        QTest::newRow("nudge on a stream under 2 s") << false << qint64(500) << 10.0 << qint64(1'500) << qint64(0);
        QTest::newRow("bar at half") << true << qint64(0) << 0.5 << 10 * kMin << 5 * kMin;
        QTest::newRow("bar at the end: 2 s short") << true << qint64(0) << 1.0 << 10 * kMin << 10 * kMin - 2'000;
        // A fraction outside the bar is bounded as well: -0.5 of ten minutes would be minus five
        // minutes and becomes 0.
        QTest::newRow("bar beyond 0..1") << true << qint64(0) << -0.5 << 10 * kMin << qint64(0);
        // 0.9 of 1,500 ms is 1,350 ms, inside the stream, yet the 2 s margin leaves no room and
        // the target is 0.
        QTest::newRow("bar on a stream under 2 s") << true << qint64(0) << 0.9 << qint64(1'500) << qint64(0);
    }
    void seekBounds()
    {
        QFETCH(bool, scrub);
        QFETCH(qint64, base);
        QFETCH(double, amount);
        QFETCH(qint64, dur);
        QFETCH(qint64, target);
        // One column serves both functions. The nudge takes whole seconds, so the cast is exact
        // for the 10, -30 and 30 used in the rows.
        QCOMPARE(scrub ? scrubTarget(amount, dur) : nudgeTarget(base, int(amount), dur), target);
    }

    void playedFraction_data()
    {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<double>("fraction");
        // A length of 0 must give 0 instead of a division by zero.
        QTest::newRow("unknown duration") << qint64(5'000) << qint64(0) << 0.0;
        QTest::newRow("a quarter") << qint64(25) << qint64(100) << 0.25;
        // 150 of 100 is held at 1, so a position reported past the length cannot overfill a
        // progress bar.
        QTest::newRow("past the end") << qint64(150) << qint64(100) << 1.0;
    }
    void playedFraction()
    {
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        QFETCH(double, fraction);
        QCOMPARE(::playedFraction(pos, dur), fraction);
    }

    // Two separate questions about the last good position: whether the stream broke off before its
    // end, and whether it was close enough to the end to count as there. They use different
    // limits, so both can be false for one position.
    void cutStream_data()
    {
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<qint64>("lastGood");
        QTest::addColumn<bool>("endedShort");
        QTest::addColumn<bool>("nearTheEnd");
        QTest::newRow("cut at half") << 60 * kMin << 30 * kMin << true << false;
        // More than 15 s missing means cut: 16 s does, while exactly 15 s in the next row does
        // not.
        QTest::newRow("16 s left") << 60 * kMin << 60 * kMin - 16'000 << true << false;
        // Between the two limits: with 15 s left the stream did not end short, but it is not near
        // the end either. With 10 s left it is.
        QTest::newRow("15 s left") << 60 * kMin << 60 * kMin - 15'000 << false << false;
        QTest::newRow("10 s left") << 60 * kMin << 60 * kMin - 10'000 << false << true;
        // A last good position of 0 means nothing has played, so a whole hour missing is still not
        // called a cut.
        QTest::newRow("nothing seen yet") << 60 * kMin << qint64(0) << false << false;
        QTest::newRow("unknown duration") << qint64(0) << 30 * kMin << false << false;
    }
    void cutStream()
    {
        QFETCH(qint64, dur);
        QFETCH(qint64, lastGood);
        QFETCH(bool, endedShort);
        QFETCH(bool, nearTheEnd);
        // The fetched locals carry the names of the functions under test, so without :: these two
        // calls would try to call a bool.
        QCOMPARE(::endedShort(dur, lastGood), endedShort);
        QCOMPARE(::nearTheEnd(dur, lastGood), nearTheEnd);
    }

    // Three conditions must hold together: fewer than two reopens used, something already played,
    // and the player in the foreground. The last three rows break one of them at a time.
    void canReopen_data()
    {
        QTest::addColumn<int>("reopens");
        QTest::addColumn<qint64>("lastGood");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("can");
        QTest::newRow("first") << 0 << qint64(5'000) << false << true;
        QTest::newRow("second") << 1 << qint64(5'000) << false << true;
        QTest::newRow("spent") << 2 << qint64(5'000) << false << false;
        QTest::newRow("never played") << 0 << qint64(0) << false << false;
        QTest::newRow("in the background") << 0 << qint64(5'000) << true << false;
    }
    void canReopen()
    {
        QFETCH(int, reopens);
        QFETCH(qint64, lastGood);
        QFETCH(bool, background);
        QFETCH(bool, can);
        QCOMPARE(::canReopen(reopens, lastGood, background), can);
    }

    // The same key means different things depending on what is on screen. In these rows an action
    // that does something counts as taken, while none and arm leave the key untaken, so it can go
    // on to move the focus.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<bool>("hasNext");
        QTest::addColumn<bool>("resumeOpen");
        QTest::addColumn<PlayerKeyAction>("action");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("taken");
        using A = PlayerKeyAction;
        // The open question outranks the key: play, which would toggle in other states, does
        // nothing and is not taken.
        QTest::newRow("resume question: nothing")
            << int(Qt::Key_MediaPlay) << true << false << false << false << true << A::none << 0 << false;
        QTest::newRow("pause while playing")
            << int(Qt::Key_MediaPause) << false << true << false << false << false << A::togglePlay << 0 << true;
        // Pause does not act as a toggle. On a paused title it must not start playback, so it
        // brings up the controls instead.
        QTest::newRow("pause while paused: controls")
            << int(Qt::Key_MediaPause) << false << false << false << false << false << A::showControls << 0 << true;
        // The failure is tested ahead of the playing flag: even with playing true, stop leads to
        // the controls and does not toggle.
        QTest::newRow("stop on a failure: controls")
            << int(Qt::Key_MediaStop) << false << true << true << false << false << A::showControls << 0 << true;
        QTest::newRow("play toggles") << int(Qt::Key_MediaPlay) << false << true << false << false << false << A::togglePlay
                                      << 0 << true;
        QTest::newRow("play on a failure: controls")
            << int(Qt::Key_MediaTogglePlayPause) << false << false << true << false << false << A::showControls << 0 << true;
        // The media keys step 30 s whether the controls are shown or not, unlike the arrows, which
        // step 10 s and only while the controls are hidden.
        QTest::newRow("forward 30 s") << int(Qt::Key_AudioForward) << true << true << false << false << false << A::nudge
                                      << 30 << true;
        QTest::newRow("rewind 30 s") << int(Qt::Key_AudioRewind) << false << true << false << false << false << A::nudge
                                     << -30 << true;
        QTest::newRow("next with one") << int(Qt::Key_MediaNext) << false << true << false << true << false << A::next << 0
                                       << true;
        QTest::newRow("next without, hidden")
            << int(Qt::Key_MediaNext) << false << true << false << false << false << A::none << 0 << false;
        // With no next episode the key has no action of its own. Over visible controls it still
        // yields arm, as the unrelated key A does in the last row; with the controls hidden it
        // yields none.
        QTest::newRow("next without, shown")
            << int(Qt::Key_MediaNext) << true << true << false << false << false << A::arm << 0 << false;
        QTest::newRow("left hidden: back 10 s")
            << int(Qt::Key_Left) << false << true << false << false << false << A::nudge << -10 << true;
        QTest::newRow("right hidden: ahead 10 s")
            << int(Qt::Key_Right) << false << true << false << false << false << A::nudge << 10 << true;
        // Over visible controls the arrows belong to the focus. A seek here would make the buttons
        // unreachable, so the key is left untaken with 0 seconds.
        QTest::newRow("right shown: the focus moves")
            << int(Qt::Key_Right) << true << true << false << false << false << A::arm << 0 << false;
        QTest::newRow("OK hidden: controls")
            << int(Qt::Key_Return) << false << true << false << false << false << A::showControls << 0 << true;
        QTest::newRow("down shown: the focus moves")
            << int(Qt::Key_Down) << true << true << false << false << false << A::arm << 0 << false;
        QTest::newRow("other key hidden") << int(Qt::Key_A) << false << true << false << false << false << A::none << 0
                                          << false;
        QTest::newRow("other key shown") << int(Qt::Key_A) << true << true << false << false << false << A::arm << 0
                                         << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, shown);
        QFETCH(bool, playing);
        QFETCH(bool, failure);
        QFETCH(bool, hasNext);
        QFETCH(bool, resumeOpen);
        QFETCH(PlayerKeyAction, action);
        QFETCH(int, seconds);
        QFETCH(bool, taken);
        PlayerControls s;
        s.shown = shown;
        s.playing = playing;
        s.failureShown = failure;
        s.hasNext = hasNext;
        s.resumeOpen = resumeOpen;
        // Ready is the same for all rows, so the table does not cover keys pressed while the title
        // is still opening. The next-episode card is left at its default too.
        s.ready = true;
        const PlayerKeyDecision d = playerKey(key, s);
        QCOMPARE(d.action, action);
        QCOMPARE(d.seconds, seconds);
        QCOMPARE(d.taken(), taken);
    }

    // Back peels off one layer at a time: visible controls first, then the card, then the screen.
    // A failure or a title still opening skips the layers and leaves at once.
    void back_data()
    {
        QTest::addColumn<bool>("resumeOpen");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("nextDue");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<PlayerBackAction>("action");
        using B = PlayerBackAction;
        // Not ready and with the controls shown, this state would leave if the question were
        // closed. While it is open, Back yields nothing at this level.
        QTest::newRow("resume question") << true << true << false << false << false << B::nothing;
        QTest::newRow("the card, controls hidden") << false << false << true << false << true << B::declineNext;
        // The controls cover the card, so the first Back hides them and the card stays due. A
        // second Back, now in the state of the row above, declines it.
        QTest::newRow("the card under the controls") << false << true << true << false << true << B::hideControls;
        QTest::newRow("controls up") << false << true << false << false << true << B::hideControls;
        QTest::newRow("controls hidden") << false << false << false << false << true << B::leave;
        // Shown is true in this row and the next, yet hideControls is not the answer: there is no
        // running picture to go back to.
        QTest::newRow("failure") << false << true << false << true << false << B::leave;
        QTest::newRow("still opening") << false << true << false << false << false << B::leave;
    }
    void back()
    {
        QFETCH(bool, resumeOpen);
        QFETCH(bool, shown);
        QFETCH(bool, nextDue);
        QFETCH(bool, failure);
        QFETCH(bool, ready);
        QFETCH(PlayerBackAction, action);
        PlayerControls s;
        s.resumeOpen = resumeOpen;
        s.shown = shown;
        s.nextDue = nextDue;
        s.failureShown = failure;
        s.ready = ready;
        QCOMPARE(playerBack(s), action);
    }

    // Decides whether a history entry is written, at which position, and whether the next episode
    // gets an entry of its own. Rows with saved false leave the last two columns unread.
    void watchSave_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("withNext");
        QTest::addColumn<bool>("done");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<qint64>("savedPos");
        QTest::addColumn<QString>("nextId");
        QTest::newRow("midway") << "e1" << true << false << 20 * kMin << 40 * kMin << true << 20 * kMin << "";
        // One millisecond below 5 s, so a title opened by mistake leaves no trace in the history.
        QTest::newRow("under 5 s seen") << "e1" << false << false << qint64(4'999) << 40 * kMin << false << qint64(0) << "";
        // A finished title is stored at its full length, 40 minutes, whatever position was passed
        // in. The 0 given here would otherwise make it look unseen.
        QTest::newRow("done: the end, the next")
            << "e1" << true << true << qint64(0) << 40 * kMin << true << 40 * kMin << "next";
        QTest::newRow("done without a next") << "e1" << false << true << qint64(0) << 40 * kMin << true << 40 * kMin << "";
        // 39 of 40 minutes is 97.5 %, past the 95 % mark, so the next episode is entered although
        // the title is not done. The real position is kept, not rounded up to the end.
        QTest::newRow("past 95 %: the next")
            << "e1" << true << false << 39 * kMin << 40 * kMin << true << 39 * kMin << "next";
        // The length check comes before done: 999 ms is under the 1 s minimum, so even a finished
        // title is not saved.
        QTest::newRow("duration under 1 s") << "e1" << false << true << qint64(0) << qint64(999) << false << qint64(0) << "";
        QTest::newRow("catch-up: no id") << "" << false << false << 20 * kMin << 40 * kMin << false << qint64(0) << "";
    }
    void watchSave()
    {
        QFETCH(QString, id);
        QFETCH(bool, withNext);
        QFETCH(bool, done);
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        QFETCH(bool, saved);
        QFETCH(qint64, savedPos);
        QFETCH(QString, nextId);
        const PlayRequest req = episode(id, withNext);
        const auto save = ::watchSave(req, done, pos, dur);
        QCOMPARE(save.has_value(), saved);
        // Rows that expect nothing saved end here, after the comparison above has confirmed it,
        // because there is no entry to read.
        if (!save)
            return;
        QCOMPARE(save->entry.id, id);
        QCOMPARE(save->entry.kind, QStringLiteral("episode"));
        QCOMPARE(save->entry.seriesId, QStringLiteral("s1"));
        QCOMPARE(save->entry.subtitle, req.subtitle);
        QCOMPARE(save->entry.img, QStringLiteral("img"));
        QCOMPARE(save->entry.posMs, savedPos);
        QCOMPARE(save->entry.durMs, dur);
        QCOMPARE(save->next ? save->next->id : QString(), nextId);
        if (save->next) {
            // The next episode is entered at position 0, so it is listed as the one to watch but
            // has no progress to resume from.
            QCOMPARE(save->next->posMs, qint64(0));
            QCOMPARE(save->next->subtitle, QStringLiteral("Enext"));
        }
    }

    void nextLabel()
    {
        // Without a request there is no label. With one, the subtitle is preferred and the title
        // is the fallback once the subtitle is cleared, as the last check shows.
        QCOMPARE(nextLabelOf(std::nullopt), QString());
        PlayRequest r = episode(QStringLiteral("2"), false);
        QCOMPARE(nextLabelOf(r), QStringLiteral("E2"));
        r.subtitle.clear();
        QCOMPARE(nextLabelOf(r), QStringLiteral("Show"));
    }

    // The resume dialog's fields come from the request and its history entry.
    void resumeQuestionFields()
    {
        WatchEntry e;
        e.posMs = 30 * kMin;
        e.durMs = 120 * kMin;
        const QVariantMap q = resumeQuestion(episode(QStringLiteral("2"), false), e);
        // The progress is 30 of 120 minutes, 0.25. The extra parentheses keep the macro from
        // splitting the map at its commas, since braces do not protect them from the preprocessor.
        QCOMPARE(q, (QVariantMap{{"title", "Show"},
                                 {"subtitle", "E2"},
                                 {"image", "img"},
                                 {"posMs", 30 * kMin},
                                 {"durMs", 120 * kMin},
                                 {"progress", 0.25}}));
    }

    // The card counts the last 5 % (at least 90 s) of an episode with a next one, only while the title
    // plays and nothing else holds the screen.
    void nextCard_data()
    {
        QTest::addColumn<NextCardState>("state");
        QTest::addColumn<qint64>("seconds");  // -1: no card
        // The base state has a card with 80 s to go. Later rows copy it and change one field, so a
        // missing card can be put down to that field alone; resetting s to due before a change
        // keeps the previous one from leaking in.
        const NextCardState due{.ready = true, .hasNext = true, .duration = 60 * kMin, .position = 60 * kMin - 80'000};
        QTest::newRow("in the window") << due << qint64(80);
        NextCardState s = due;
        // 200 s left is outside this window but would be inside one of a fixed length above that,
        // so the row pins the share of the duration.
        s.position = 60 * kMin - 200'000;  // the window of an hour is 180 s
        QTest::newRow("before the window") << s << qint64(-1);
        s = due;
        // 500 ms divided down to whole seconds would read 0. The count is rounded up, so the card
        // does not show 0 while the title still plays.
        s.position = 60 * kMin - 500;
        QTest::newRow("half a second left reads 1") << s << qint64(1);
        s = due;
        s.hasNext = false;
        QTest::newRow("no next episode") << s << qint64(-1);
        s = due;
        s.ready = false;
        QTest::newRow("not ready") << s << qint64(-1);
        s = due;
        s.failureShown = true;
        QTest::newRow("the failure") << s << qint64(-1);
        s = due;
        s.busy = true;
        QTest::newRow("a seek or a sheet") << s << qint64(-1);
        s = due;
        s.declined = true;
        QTest::newRow("declined") << s << qint64(-1);
        s = due;
        s.duration = 0;
        QTest::newRow("no duration yet") << s << qint64(-1);
    }
    void nextCard()
    {
        QFETCH(NextCardState, state);
        QFETCH(qint64, seconds);
        // An absent result becomes -1, a value no countdown can take, so one column can express
        // both outcomes.
        QCOMPARE(nextCardSeconds(state).value_or(-1), seconds);
    }

    // The sheet's model: a row per track keyed by kind and id, a new sheet replacing the rows, through
    // changes the tester accepts.
    void trackRowsModel()
    {
        PlayerTrackRowsModel m;
        // Attached before the first change so that it watches the signals of each replacement. In
        // this mode a broken model contract is reported as a test failure.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const PlayerTracks tracks = tracksWith({}, {}, {track("1", "por"), track("2", "eng")});
        TrackSelection sel;
        sel.subtitle = QStringLiteral("2");
        m.replaceRows(::trackSheet(QStringLiteral("subtitles"), tracks, sel, {}, QStringLiteral("en")).rows);
        // Two tracks give three rows, because the subtitle sheet puts "Off" in front. Index 2 is
        // therefore the track with id "2", the selected one.
        QCOMPARE(m.count(), 3);
        QCOMPARE(m.data(m.index(0), PlayerTrackRowsModel::LabelRole).toString(), QStringLiteral("Off"));
        QCOMPARE(m.data(m.index(2), PlayerTrackRowsModel::CheckedRole).toBool(), true);
        QCOMPARE(m.at(2)->id, QStringLiteral("2"));
        QCOMPARE(m.at(2)->kind, TrackKind::subtitle);
        // The audio sheet after it: its own rows, none of the subtitles' left.
        const PlayerTracks audio = tracksWith({}, {track("1", "por"), track("2", "eng")}, {});
        // The audio tracks reuse ids "1" and "2" on purpose for this check: only the kind tells
        // them from the subtitle rows, so a model matching by id alone would keep stale ones.
        m.replaceRows(::trackSheet(QStringLiteral("audio"), audio, {}, {}, QStringLiteral("en")).rows);
        QCOMPARE(m.count(), 2);
        QCOMPARE(m.at(0)->kind, TrackKind::audio);
        m.replaceRows({});
        QCOMPARE(m.count(), 0);
        // After the model is emptied, asking for a row gives a null result instead of reading past
        // the end.
        QVERIFY(!m.at(0));
    }

    // Each kind of sheet shows different pseudo-rows: resolutions start with "auto", subtitles
    // with "no", and audio has neither. An empty labels list means the row does not check labels.
    void trackSheet_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<PlayerTracks>("tracks");
        QTest::addColumn<TrackSelection>("sel");
        QTest::addColumn<QString>("titleKey");
        QTest::addColumn<QString>("emptyKey");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("checked");  // the one checked row, -1 for none
        QTest::addColumn<int>("focusRow");
        const PlayerTracks hd = tracksWith({track("1", {}, 720), track("2", {}, 1080)}, {}, {});
        const PlayerTracks subs = tracksWith({}, {}, {track("1", "en"), track("2", "por")});
        const PlayerTracks audio = tracksWith({}, {track("1"), track("2")}, {});
        TrackSelection fixed;
        fixed.video = QStringLiteral("1");
        TrackSelection sub2;
        sub2.subtitle = QStringLiteral("2");
        TrackSelection subOff;
        subOff.subtitle = QStringLiteral("no");
        TrackSelection audio2;
        audio2.audio = QStringLiteral("2");
        const QString autoRes = Strings::tr(QStringLiteral("fl_res_auto"));
        // Heights are sorted from high to low, so id "2" with 1080 comes before id "1" with 720,
        // although the tracks were given the other way round.
        QTest::newRow("resolutions, automatic")
            << "resolution" << hd << TrackSelection{} << "fl_resolution"
            << "" << QStringList{"auto", "2", "1"} << QStringList{autoRes, "1080p", "720p"} << 0 << 0;
        // Track "1" is selected but sits at index 2 after "auto" and the 1080p row. The checked
        // row and the focus follow the sorted place, not the track number.
        QTest::newRow("resolutions, one fixed")
            << "resolution" << hd << fixed << "fl_resolution"
            << "" << QStringList{"auto", "2", "1"} << QStringList{autoRes, "1080p", "720p"} << 2 << 2;
        QTest::newRow("no subtitles") << "subtitles" << PlayerTracks::none() << TrackSelection{} << "subtitles"
                                      << "no_subtitles" << QStringList{} << QStringList{} << -1 << 0;
        // With no choice made, the sheet marks "no" as the current state, the same result as
        // subtitles switched off by hand in the next row.
        QTest::newRow("subtitles automatic: off") << "subtitles" << subs << TrackSelection{} << "subtitles"
                                                  << "" << QStringList{"no", "1", "2"} << QStringList{} << 0 << 0;
        QTest::newRow("subtitles off") << "subtitles" << subs << subOff << "subtitles"
                                       << "" << QStringList{"no", "1", "2"} << QStringList{} << 0 << 0;
        QTest::newRow("second subtitle") << "subtitles" << subs << sub2 << "subtitles"
                                         << "" << QStringList{"no", "1", "2"} << QStringList{} << 2 << 2;
        // A single audio track offers nothing to choose, so the sheet has no rows and carries the
        // empty message, as if there were none.
        QTest::newRow("one audio track") << "audio" << tracksWith({}, {track("1")}, {}) << TrackSelection{} << "audio"
                                         << "no_audio" << QStringList{} << QStringList{} << -1 << 0;
        // Audio has no automatic row to mark, so an unset selection is shown as the first track.
        QTest::newRow("audio automatic: the first")
            << "audio" << audio << TrackSelection{} << "audio"
            << "" << QStringList{"1", "2"} << QStringList{"Track 1", "Track 2"} << 0 << 0;
        QTest::newRow("second audio") << "audio" << audio << audio2 << "audio"
                                      << "" << QStringList{"1", "2"} << QStringList{"Track 1", "Track 2"} << 1 << 1;
    }
    void trackSheet()
    {
        QFETCH(QString, kind);
        QFETCH(PlayerTracks, tracks);
        QFETCH(TrackSelection, sel);
        QFETCH(QString, titleKey);
        QFETCH(QString, emptyKey);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, labels);
        QFETCH(int, checked);
        QFETCH(int, focusRow);
        const TrackSheet sheet = ::trackSheet(kind, tracks, sel, {}, QStringLiteral("en"));
        QCOMPARE(sheet.titleKey, titleKey);
        QCOMPARE(sheet.emptyKey, emptyKey);
        QStringList gotIds, gotLabels;
        int gotChecked = -1;
        // gotChecked keeps just the last checked index, so a second mark earlier in the list would
        // go unnoticed. The count catches it.
        int checks = 0;
        for (int i = 0; i < sheet.rows.size(); ++i) {
            gotIds.append(sheet.rows[i].id);
            gotLabels.append(sheet.rows[i].label);
            if (sheet.rows[i].checked) {
                gotChecked = i;
                ++checks;
            }
        }
        QCOMPARE(gotIds, ids);
        if (!labels.isEmpty())
            QCOMPARE(gotLabels, labels);
        QCOMPARE(gotChecked, checked);
        QVERIFY(checks <= 1);
        QCOMPARE(sheet.focusRow, focusRow);
    }

    // The forced mark comes from the probe's ids, and only real subtitles are probed.
    void forcedSubtitles()
    {
        const PlayerTracks subs = tracksWith({}, {}, {track("1"), track("2")});
        // The sets are built in parentheses for the macro's sake. The pseudo-tracks present in
        // both inputs must not appear in the result.
        QCOMPARE(realSubtitleIds(subs), (QSet<QString>{"1", "2"}));
        QCOMPARE(realSubtitleIds(PlayerTracks::none()), QSet<QString>{});
        // The fourth argument holds the ids found to be forced. Row 0 is "Off", so id "2" is row 2
        // and gets the mark, while row 1 with id "1" must stay without it.
        const TrackSheet sheet = ::trackSheet(QStringLiteral("subtitles"), subs, {}, {QStringLiteral("2")},
                                              QStringLiteral("en"));
        QCOMPARE(sheet.rows.size(), 3);
        QVERIFY(!sheet.rows[1].label.contains(QLatin1String("Forced")));
        QVERIFY(sheet.rows[2].label.contains(QLatin1String("Forced")));
    }

    // The pill appears when there is a choice of heights. It then shows the short automatic label,
    // or the height of the fixed track: id "2" is 1080, giving "1080p".
    void resolutionPill_data()
    {
        QTest::addColumn<PlayerTracks>("tracks");
        QTest::addColumn<TrackSelection>("sel");
        QTest::addColumn<QString>("pill");
        TrackSelection fixed;
        fixed.video = QStringLiteral("2");
        const PlayerTracks hd = tracksWith({track("1", {}, 720), track("2", {}, 1080)}, {}, {});
        QTest::newRow("one resolution: none") << tracksWith({track("1", {}, 720)}, {}, {}) << TrackSelection{} << "";
        QTest::newRow("automatic") << hd << TrackSelection{} << Strings::tr(QStringLiteral("fl_res_auto_short"));
        QTest::newRow("fixed") << hd << fixed << "1080p";
    }
    void resolutionPill()
    {
        QFETCH(PlayerTracks, tracks);
        QFETCH(TrackSelection, sel);
        QFETCH(QString, pill);
        QCOMPARE(resolutionPillOf(tracks, sel), pill);
    }
};

// Starts a core application without a GUI, so the tests run on a machine with no display. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPlayerRules)
#include "test_player_rules.moc"
