// The player screen's rules on the fake player and the manual clock: opening, readiness, the error grace,
// stall and reopen, failures and their log lines, lifecycle, the controls' timer and keys, seeking, the
// track sheet, the fit, the resume question, saving, the next episode and Back.
#include "app/prefs/app_prefs.h"
#include "app/session/user_library.h"
#include "history_entry.h"
#include "core/log/app_log.h"
#include "support/ui/service_fakes.h"
#include "support/fake_player.h"
#include "support/manual_clock.h"
#include "ui/screens/player/player_controller.h"
#include "ui/strings/tav_strings.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// One minute in the player's milliseconds, as a 64-bit number so that products keep that type: 40
// * kMin is 2,400,000.
constexpr qint64 kMin = 60'000;

// Holds what one test needs. Members are destroyed from the last to the first, so the controller,
// declared last, goes before the clock, stores and fakes it holds pointers to. Keep it last when
// adding a member.
struct Fixture
{
    ManualClock clock;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>(), &clock};  // entries stamped on the test's time
    UserLibrary library{prefs};
    AppLog log{&clock};
    // Borrowed: the controller owns the player. It is null until the controller calls makePlayer,
    // and it dangles once the controller lets the player go, as close() does.
    FakePlayer *p = nullptr;
    int historyAnnounced = 0;  // the library's history signals
    std::optional<bool> online;  // the platform's answer (this one cannot tell)
    bool deferOnline = false;  // hold the answers until the test gives them
    // The held callbacks, oldest first. A test takes one out and calls it with the answer it
    // wants, at the moment it wants.
    QList<std::function<void(std::optional<bool>)>> pendingOnline;
    QStringList focus, toasts;
    int closes = 0;
    QList<QVariantMap> resumes;
    QVariantList sheetRows;
    int sheetFocus = -1;
    FnOnline onlineCheck;
    ImmediateFrames frames;
    std::unique_ptr<PlayerController> c;

    // Builds and wires the controller but does not start it, so a test can first store history,
    // put the app in the background or change the delays. Without a request it plays movie "m1".
    explicit Fixture(std::optional<PlayRequest> request = std::nullopt)
    {
        prefs.scope = QStringLiteral("list1");
        QObject::connect(&library, &UserLibrary::historyChanged, [this] { ++historyAnnounced; });
        c = std::make_unique<PlayerController>();
        PlayerDeps d;
        d.clock = &clock;
        d.prefs = &prefs;
        d.log = &log;
        d.library = &library;
        // Reads online and deferOnline when the question is asked, so a test may change them after
        // start(). Unless deferred, the answer arrives inside the controller's own call, before
        // the clock's advance() returns.
        onlineCheck.answer = [this](std::function<void(std::optional<bool>)> then) {
            if (deferOnline)
                pendingOnline.append(then);
            else
                then(online);
        };
        d.online = &onlineCheck;
        d.frames = &frames;
        // The pointer is taken before the move, because the unique_ptr is empty afterwards. If the
        // controller asks for another player, p follows the newest one.
        d.makePlayer = [this](VideoMode) {
            auto fake = std::make_unique<FakePlayer>();
            p = fake.get();
            return std::unique_ptr<Player>(std::move(fake));
        };
        c->setDeps(d);
        c->setRequest(request ? *request : movie());
        // The signals are connected before start(), so whatever the first open emits is recorded
        // too. The connections end with the controller that sends them.
        QObject::connect(c.get(), &PlayerController::focusRequested, [this](const QString &t) { focus.append(t); });
        QObject::connect(c.get(), &PlayerController::toastRequested,
                         [this](const QString &t, const QString &) { toasts.append(t); });
        QObject::connect(c.get(), &PlayerController::closeRequested, [this] { ++closes; });
        QObject::connect(c.get(), &PlayerController::resumeRequested, [this](const QVariantMap &m) { resumes.append(m); });
        // The rows the sheet shows as it opens, from the controller's model.
        QObject::connect(c.get(), &PlayerController::sheetRequested, [this](const QString &, int f) {
            // Each opening replaces the rows instead of adding to them. A test can therefore clear
            // the list, ask for a sheet again and read an empty list as proof that none opened.
            sheetRows.clear();
            PlayerTrackRowsModel *m = c->trackRows();
            for (int i = 0; i < m->count(); ++i)
                sheetRows.append(QVariantMap{{"label", m->data(m->index(i), PlayerTrackRowsModel::LabelRole)},
                                             {"checked", m->data(m->index(i), PlayerTrackRowsModel::CheckedRole)}});
            sheetFocus = f;
        });
    }
    // The default kind and id match those of historyEntry(), so a position saved with that helper
    // belongs to this request.
    static PlayRequest movie(QString id = QStringLiteral("m1"))
    {
        PlayRequest r;
        r.kind = QStringLiteral("movie");
        r.id = id;
        r.title = QStringLiteral("A Movie");
        r.url = QStringLiteral("http://127.0.0.1:1/movie/u/p/") + id + QStringLiteral(".mp4");
        return r;
    }
    // An episode whose next() yields the following one, up to last.
    static PlayRequest episode(int n, int last = 3)
    {
        PlayRequest r;
        r.kind = QStringLiteral("episode");
        r.id = QStringLiteral("e%1").arg(n);
        r.seriesId = QStringLiteral("s1");
        r.title = QStringLiteral("A Series");
        r.subtitle = QStringLiteral("T1:E%1").arg(n);
        r.url = QStringLiteral("http://127.0.0.1:1/series/u/p/e%1.mp4").arg(n);
        // Later episodes start at 1000 and not at 0, so an open at "1000" proves that the
        // following request's own start was used.
        r.startMs = n == 1 ? 0 : 1000;
        // The following request is built only when asked for, with n and last captured by value.
        // With last = 3, episode 1 yields 2, 2 yields 3, and 3 yields nothing.
        r.setNext([n, last]() -> std::optional<PlayRequest> {
            if (n >= last)
                return std::nullopt;
            return episode(n + 1, last);
        });
        return r;
    }
    // Starts the screen and runs the first open.
    void start() { c->start(); }
    // The duration goes in first, so the controller can already relate the position to the length
    // when playback becomes ready. The default hour keeps small positions far from the rules about
    // the end.
    void ready(qint64 pos = 1000, qint64 dur = 60 * kMin)
    {
        p->setDuration(dur);
        p->becomeReady(pos);
    }
    // Messages only, in the log's order. The tests mostly compare the whole list, so an extra line
    // fails them as much as a missing one.
    QStringList logLines() const
    {
        QStringList out;
        for (const AppLogEvent &e : log.events())
            out.append(e.msg);
        return out;
    }
    // Each open carries three arguments: the address, the start in milliseconds or "-" for the
    // beginning, and "play" or "paused".
    QList<FakePlayer::Call> opens() const { return p->callsNamed(QStringLiteral("open")); }
    QStringList seeks() const
    {
        QStringList out;
        for (const auto &c : p->callsNamed(QStringLiteral("seek")))
            out.append(c.args.first());
        return out;
    }
};
}  // namespace

// Every test builds its own Fixture, so no history, clock time or signal count passes from one to
// the next. Time moves only through the manual clock, which lets a limit be checked one
// millisecond before and exactly on it.
class TestPlayerController : public QObject
{
    Q_OBJECT

private slots:
    // Titles, toasts and labels are compared as English text, so the language is fixed before the
    // first test runs.
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    void opensAtTheStartPositionPlaying()
    {
        PlayRequest r = Fixture::movie();
        r.startMs = 12'000;
        Fixture f(r);
        f.start();
        QCOMPARE(f.opens().size(), 1);
        QCOMPARE(f.opens()[0].args, (QStringList{r.url, "12000", "play"}));
        QVERIFY(f.c->osdShown());
        QVERIFY(f.c->buffering());
        QVERIFY(!f.c->ready());
        // The first position need not equal the requested start: 12,100 after asking for 12,000
        // still counts as ready.
        f.ready(12'100);
        QVERIFY(f.c->ready());
        QVERIFY(!f.c->buffering());
    }

    void openInTheBackgroundLoadsPaused()
    {
        Fixture f;
        // The app goes to the background before the first open, so the paused state must be
        // remembered until start() and passed in the open itself.
        f.c->appPaused();
        f.start();
        QCOMPARE(f.opens().size(), 1);
        QCOMPARE(f.opens()[0].args.last(), QStringLiteral("paused"));
    }

    void errorGrace_data()
    {
        // Both times count from start(). The last row puts the position before the error, which
        // makes it an error during playback instead of one during loading.
        QTest::addColumn<qint64>("errorAt");
        QTest::addColumn<qint64>("positionAt");  // -1: never
        QTest::addColumn<bool>("fails");
        QTest::newRow("error at 3 s, position at 3.5 s") << 3000LL << 3500LL << false;
        QTest::newRow("error at 3 s, no position") << 3000LL << -1LL << true;
        QTest::newRow("error after ready") << 5000LL << 1000LL << false;
    }
    void errorGrace()
    {
        QFETCH(qint64, errorAt);
        QFETCH(qint64, positionAt);
        QFETCH(bool, fails);
        Fixture f;
        f.start();
        qint64 now = 0;
        // Turns a time since start() into the step that advance() takes. From 3000, until(3500)
        // advances by 500; the times given must never go back.
        auto until = [&](qint64 t) {
            f.clock.advance(t - now);
            now = t;
        };
        // At most one of this branch and the one after the error runs. With -1 neither does, so
        // playback never becomes ready.
        if (positionAt >= 0 && positionAt < errorAt) {
            until(positionAt);
            f.ready(500);
        }
        until(errorAt);
        f.p->fail(QStringLiteral("tcp: Connection reset"));
        if (positionAt >= errorAt) {
            until(positionAt);
            f.ready(500);
        }
        // The grace lasts 4 s from the error, not from the open. For an error at 3000 nothing may
        // show at 6999, and at 7001 the failure shows unless a position came before or during the
        // grace.
        until(errorAt + 3999);
        QVERIFY(!f.c->failureShown());
        until(errorAt + 4001);
        QCOMPARE(f.c->failureShown(), fails);
        if (fails) {
            QCOMPARE(f.c->failureTitle(), QStringLiteral("This video could not be played"));
            // "unknown" stands for a platform that cannot tell whether it is online; the bracket
            // gives the cause, and the player's own message follows.
            QCOMPARE(f.logLines(), QStringList{"play_error unknown (error): tcp: Connection reset"});
            QCOMPARE(f.focus.last(), QStringLiteral("retry"));
            QCOMPARE(f.p->callNames().last(), QStringLiteral("stop"));
        } else {
            QVERIFY(f.logLines().isEmpty());
        }
    }

    void timeoutThenRetry()
    {
        Fixture f;
        f.start();
        // A first open has 30 s to become ready. Running out fails at once, without the automatic
        // reopens that a video which has already played gets.
        f.clock.advance(29'999);
        QVERIFY(!f.c->failureShown());
        f.clock.advance(1);
        QVERIFY(f.c->failureShown());
        QCOMPARE(f.logLines(), QStringList{"play_error unknown (timeout)"});
        QVERIFY(!f.c->buffering());
        // A retry by the user clears the failure and opens again, but it does not use up one of
        // the automatic reopens.
        f.c->retry();
        QVERIFY(!f.c->failureShown());
        QCOMPARE(f.opens().size(), 2);
        QCOMPARE(f.opens()[1].args[1], QStringLiteral("-"));  // no position yet: from the beginning
        QCOMPARE(f.c->reopenCount(), 0);
    }

    void onlineAnswers_data()
    {
        QTest::addColumn<QVariant>("online");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("offline") << QVariant(false) << "No internet connection"
                                 << "play_error offline (timeout)";
        QTest::newRow("online") << QVariant(true) << "This video is unavailable right now"
                                << "play_error unavailable (timeout)";
    }
    void onlineAnswers()
    {
        QFETCH(QVariant, online);
        QFETCH(QString, title);
        QFETCH(QString, line);
        Fixture f;
        // The cause is the same time-out in both rows; only the platform's answer changes the
        // title and the logged word. False gives "offline", true gives "unavailable".
        f.online = online.toBool();
        f.start();
        f.clock.advance(30'000);
        QCOMPARE(f.c->failureTitle(), title);
        QVERIFY(!f.c->failureHint().isEmpty());
        QCOMPARE(f.logLines(), QStringList{line});
    }

    void stallNearTheEnd_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<bool>("reopens");
        QTest::newRow("14 s before the end: the end") << 14'000LL << false;
        QTest::newRow("15 s before the end: a reopen") << 15'000LL << true;
    }
    void stallNearTheEnd()
    {
        QFETCH(qint64, left);
        QFETCH(bool, reopens);
        Fixture f;
        f.start();
        const qint64 dur = 40 * kMin;
        // With 2,400,000 ms in all, 14 s left is position 2,386,000 and counts as the end. At 15 s
        // left, position 2,385,000, the stall reopens from exactly there.
        f.ready(dur - left, dur);
        f.p->setBuffering(true);
        // Buffering has to last 20 s before it counts as a stall.
        f.clock.advance(20'000);
        if (reopens) {
            QCOMPARE(f.opens().size(), 2);
            QCOMPARE(f.opens()[1].args[1], QString::number(dur - left));
            QCOMPARE(f.toasts, QStringList{"Reconnecting… (attempt 1)"});
        } else {
            QCOMPARE(f.opens().size(), 1);
            QCOMPARE(f.closes, 1);  // a movie has no next: it leaves
        }
    }

    // A stall before the next periodic save: what was seen is stored before the reopen, so leaving while
    // the reopen is under way keeps the resume point.
    void stallKeepsWhatWasSeen()
    {
        Fixture f;
        f.c->delays.stall = 3'000;  // due before the first periodic save
        f.start();
        f.ready(62'000);
        f.p->setBuffering(true);
        f.clock.advance(3'000);
        QCOMPARE(f.c->reopenCount(), 1);
        // The reopened stream has not reported a position yet, so the 62,000 found below can only
        // come from what was stored before the reopen.
        f.c->leave();
        const auto e = f.prefs.findHistory(QStringLiteral("movie"), QStringLiteral("m1"));
        QVERIFY(e);
        QCOMPARE(e->posMs, 62'000);
    }

    void thirdStallFails()
    {
        Fixture f;
        f.start();
        f.ready(60'000);
        // An error after readiness does not fail the video by itself. The failure comes from the
        // third stall, and its log line names the stall without this message.
        f.p->fail(QStringLiteral("ffmpeg: tcp: timeout"));
        // Two reopens are allowed. Five clean seconds after each do not reset the count, so it
        // reads 1, then 2, and the stall after the loop finds none left.
        for (int i = 1; i <= 2; ++i) {
            f.p->setBuffering(true);
            f.clock.advance(20'000);
            QCOMPARE(f.c->reopenCount(), i);
            f.ready(60'500);
            f.clock.advance(5'000);  // less than 30 s of clean playback
        }
        f.p->setBuffering(true);
        f.clock.advance(20'000);
        QVERIFY(f.c->failureShown());
        QCOMPARE(f.logLines(), (QStringList{"stall: reopen 1", "stall: reopen 2", "play_error unknown (stall)"}));
    }

    void thirtyCleanSecondsGiveReopensBack()
    {
        Fixture f;
        f.start();
        f.ready(60'000);
        // Four rounds are more than the two reopens allowed, so the test passes only if each 30 s
        // of clean playback sets the count back to 0. Without that the third stall would fail.
        for (int i = 0; i < 4; ++i) {
            f.p->setBuffering(true);
            f.clock.advance(20'000);
            QVERIFY(!f.c->failureShown());
            f.ready(61'000);
            f.clock.advance(30'000);
            QCOMPARE(f.c->reopenCount(), 0);
        }
    }

    void offlineStallFails()
    {
        Fixture f;
        f.start();
        // The connection drops after the open. When the stall asks, the answer is a definite no,
        // so the screen fails at once instead of spending a reopen.
        f.online = false;
        f.ready(60'000);
        f.p->setBuffering(true);
        f.clock.advance(20'000);
        QVERIFY(f.c->failureShown());
        QCOMPARE(f.c->failureTitle(), QStringLiteral("No internet connection"));
        QCOMPARE(f.logLines(), QStringList{"play_error offline (stall)"});
        QCOMPARE(f.opens().size(), 1);
    }

    void timeoutDuringReopenReopensAgain()
    {
        Fixture f;
        f.start();
        f.ready(120'000);
        f.p->setBuffering(true);
        f.clock.advance(20'000);
        QCOMPARE(f.c->reopenCount(), 1);
        // A reopen gets the same 30 s as a first open, but its time-out spends the next reopen
        // instead of failing. The one after that finds both used and fails with "timeout" as the
        // cause, although a stall began it.
        f.clock.advance(30'000);  // the reopen never becomes ready
        QCOMPARE(f.c->reopenCount(), 2);
        QVERIFY(!f.c->failureShown());
        f.clock.advance(30'000);
        QVERIFY(f.c->failureShown());
        QCOMPARE(f.logLines().last(), QStringLiteral("play_error unknown (timeout)"));
    }

    void cutStream_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<bool>("cut");
        // A completed signal is believed only near the end. At 19 s of 60 there are 41 s left, so
        // the stream was cut; at 45 s exactly 15 s are left and it is the end. A stall with 15 s
        // left is treated the other way: it reopens.
        QTest::newRow("ends at 19 s of 60: cut") << 19'000LL << true;
        QTest::newRow("ends 15 s before the end: the end") << 45'000LL << false;
    }
    void cutStream()
    {
        QFETCH(qint64, at);
        QFETCH(bool, cut);
        Fixture f;
        f.start();
        f.ready(at - 500, kMin);
        // The position must move before completion is reported, because both the reopen and the
        // saved entry use the last position seen: 19,000, not the 18,500 of readiness.
        f.p->setPosition(at);
        f.p->setCompleted(true);
        const auto entry = f.prefs.findHistory("movie", "m1");
        if (cut) {
            QCOMPARE(f.opens().size(), 2);
            QCOMPARE(f.opens()[1].args[1], QString::number(at));
            QVERIFY(entry);
            QCOMPARE(entry->posMs, at);
            QCOMPARE(f.closes, 0);
        } else {
            QCOMPARE(f.closes, 1);
            QVERIFY(!entry);  // saved as finished: it leaves the history
        }
    }

    void userPauseCancelsTheStallAndReopenKeepsIt()
    {
        Fixture f;
        f.start();
        f.ready(90'000);
        f.p->setBuffering(true);
        QVERIFY(f.c->stallArmed());
        // Buffering is still on, but a paused user is not waiting for the picture. The timer is
        // dropped, and 25 s, more than the stall limit, pass without a reopen.
        f.c->togglePlay();
        QVERIFY(!f.c->stallArmed());
        f.clock.advance(25'000);
        QCOMPARE(f.opens().size(), 1);
        // Playing again arms it; a reopen after it plays; a pause before a reopen keeps it paused.
        f.c->togglePlay();
        QVERIFY(f.c->stallArmed());
        f.clock.advance(20'000);
        QCOMPARE(f.opens().size(), 2);
        QCOMPARE(f.opens()[1].args[2], QStringLiteral("play"));
        // Paused while the reopen loads: the next reopen (its time-out) stays paused.
        f.c->togglePlay();
        // The reopen times out after 30 s while the user has it paused. The third open must carry
        // "paused", or the video would start playing against the user's choice.
        f.clock.advance(30'000);
        QCOMPARE(f.opens().size(), 3);
        QCOMPARE(f.opens()[2].args[2], QStringLiteral("paused"));
        f.ready(90'000);
        f.c->togglePlay();  // playing
        f.c->togglePlay();  // paused, then the connection stalls: no timer
        f.p->setBuffering(true);
        QVERIFY(!f.c->stallArmed());
    }

    void lifecycle()
    {
        Fixture f;
        f.start();
        f.ready(30'000);
        f.p->setPlaying(true);
        f.c->hideOsd();
        // Drops the focus moves made so far, so the list compared below holds only what coming
        // back causes.
        f.focus.clear();
        // Going to the background pauses and saves right away, without waiting for the periodic
        // save. The process may not get another chance to run.
        f.c->appPaused();
        QCOMPARE(f.p->callNames().last(), QStringLiteral("pause"));
        QCOMPARE(f.prefs.findHistory("movie", "m1")->posMs, 30'000);
        f.c->appResumed();
        QVERIFY(f.c->osdShown());
        QCOMPARE(f.focus, QStringList{"play"});
        // Coming back shows the controls with the focus on play but leaves the video paused; the
        // user has to start it.
        QVERIFY(!f.p->playing());
        f.clock.advance(60'000);
        QVERIFY(f.c->osdShown());  // paused: the controls stay
    }

    void closeReleasesEverything()
    {
        Fixture f;
        f.start();
        FakePlayer *p = f.p;
        // The spy is set before close(), because p cannot be used afterwards; one destroyed signal
        // shows that the player was released.
        QSignalSpy destroyed(p, &QObject::destroyed);
        f.c->close();
        QCOMPARE(destroyed.size(), 1);
        // No timer may outlive the closing, since it would call into a screen that has already let
        // its player go.
        QCOMPARE(f.clock.pendingCount(), 0);
    }

    void osdTimer()
    {
        Fixture f;
        f.start();
        f.ready(1000);
        f.p->setPlaying(false);
        f.clock.advance(10'000);
        QVERIFY(f.c->osdShown());  // paused: up until playback resumes and 5 s pass
        // The 5 s count from the moment playback resumes; the 10 s spent paused do not shorten
        // them.
        f.p->setPlaying(true);
        f.clock.advance(4'999);
        QVERIFY(f.c->osdShown());
        f.clock.advance(1);
        QVERIFY(!f.c->osdShown());
        QCOMPARE(f.focus.last(), QStringLiteral("player"));
        // A tap shows them with the focus on play; a tap while shown and ready hides them.
        f.c->tap();
        QVERIFY(f.c->osdShown());
        QCOMPARE(f.focus.last(), QStringLiteral("play"));
        f.c->tap();
        QVERIFY(!f.c->osdShown());
    }

    void keys_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("effect");  // "seek:<target>", "osd", "toggle", "none"
        // The targets count from position 60,000: the arrows move 10 s, so Left gives 50,000, and
        // the fast forward and rewind keys move 30 s, giving 90,000 and 30,000.
        QTest::newRow("hidden Left") << true << int(Qt::Key_Left) << true << "target:50000";
        QTest::newRow("hidden Right") << true << int(Qt::Key_Right) << true << "target:70000";
        QTest::newRow("shown Right") << false << int(Qt::Key_Right) << false << "none";
        QTest::newRow("hidden Up") << true << int(Qt::Key_Up) << true << "osd";
        QTest::newRow("shown OK") << false << int(Qt::Key_Return) << false << "none";
        QTest::newRow("fast forward") << false << int(Qt::Key_AudioForward) << true << "target:90000";
        QTest::newRow("rewind") << true << int(Qt::Key_AudioRewind) << true << "target:30000";
        QTest::newRow("play/pause") << true << int(Qt::Key_MediaTogglePlayPause) << true << "toggle";
        // X11 sends the Play/Pause key of keyboards and remotes as Play.
        QTest::newRow("play while playing") << true << int(Qt::Key_MediaPlay) << true << "toggle";
        QTest::newRow("hidden other key") << true << int(Qt::Key_A) << false << "none";
        // A movie has no following request, so the key is refused instead of being swallowed
        // without effect.
        QTest::newRow("next without next") << true << int(Qt::Key_MediaNext) << false << "none";
    }
    void keys()
    {
        QFETCH(bool, hidden);
        QFETCH(int, key);
        QFETCH(bool, handled);
        QFETCH(QString, effect);
        Fixture f;
        f.start();
        f.ready(60'000);
        f.p->setPlaying(true);
        if (hidden)
            f.c->hideOsd();
        // The result tells whether the controller took the key. With the controls shown, the
        // arrows and OK are refused, while the media keys work in both states.
        QCOMPARE(f.c->handleKey(key), handled);
        // The part after the seven characters of "target:" is the expected position in
        // milliseconds. The seek itself is still pending, so the target is read and not the
        // player's calls.
        if (effect.startsWith("target:"))
            QCOMPARE(f.c->seekTarget(), effect.mid(7).toLongLong());
        else
            QVERIFY(!f.c->seekTarget());
        if (effect == "osd")
            QVERIFY(f.c->osdShown());
        if (effect == "toggle")
            QVERIFY(!f.p->playing() && f.c->osdShown());
        if (effect == "none")
            QCOMPARE(f.c->osdShown(), !hidden);
    }

    void threeRightsMakeOneSeek()
    {
        Fixture f;
        f.start();
        f.ready(60'000);
        f.p->setPlaying(true);
        f.c->hideOsd();
        QVERIFY(f.c->handleKey(Qt::Key_Right));
        // The first press moves the focus to the bar. That is why the next two steps come through
        // nudge() and not through handleKey().
        QCOMPARE(f.focus.last(), QStringLiteral("bar"));
        f.clock.advance(600);
        f.c->nudge(10);  // the bar takes the next two
        f.clock.advance(600);
        f.c->nudge(10);
        // While a seek is pending the shown position is its target, 60,000 + 3 x 10,000 = 90,000,
        // although the player has not been told to move.
        QCOMPARE(f.c->shownPosition(), 90'000);
        QVERIFY(f.seeks().isEmpty());
        // Each press restarts a wait of 650 ms. The presses were 600 ms apart, so the wait never
        // ran out between them and a single seek goes out for the sum.
        f.clock.advance(650);
        QCOMPARE(f.seeks(), QStringList{"90000"});
        QVERIFY(!f.c->seekPending());
    }

    void nudgeBounds_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<qint64>("target");
        // A target stays between 0 and 2 s before the end. 595,000 + 30,000 = 625,000 is cut to
        // 598,000, and 4,000 - 10,000 is raised to 0. For a stream of 1,500 ms the upper bound
        // would be -500, so 0 wins.
        QTest::newRow("+30 at 5 s before the end") << 10 * kMin << 10 * kMin - 5000 << 30 << 10 * kMin - 2000;
        QTest::newRow("-10 at 0:04") << 10 * kMin << 4000LL << -10 << 0LL;
        QTest::newRow("a stream under 2 s") << 1500LL << 500LL << 10 << 0LL;
    }
    void nudgeBounds()
    {
        QFETCH(qint64, duration);
        QFETCH(qint64, position);
        QFETCH(int, seconds);
        QFETCH(qint64, target);
        Fixture f;
        f.start();
        f.ready(position, duration);
        f.c->nudge(seconds);
        QCOMPARE(f.c->seekTarget(), target);
        f.clock.advance(650);
        QCOMPARE(f.seeks(), QStringList{QString::number(target)});
    }

    void scrub()
    {
        Fixture f;
        f.start();
        f.c->scrub(0.5);
        QVERIFY(!f.c->seekPending());  // nothing before ready
        f.ready(1000, 10 * kMin);
        // A fraction beyond the bar obeys the same upper bound: 1.5 of 600,000 would be 900,000
        // and becomes 598,000.
        f.c->scrub(1.5);
        QCOMPARE(f.c->seekTarget(), 10 * kMin - 2000);
        f.c->scrub(0.25);
        f.p->setPosition(2000);
        QCOMPARE(f.c->lastGoodPosition(), 1000);  // not while a target is pending
        // Letting go makes the seek due at once. runDue() runs it without moving the clock, so the
        // 650 ms wait of the key steps does not apply. The last target counts: 0.25 of 600,000 is
        // 150,000.
        f.c->scrubEnd();
        f.clock.runDue();
        QCOMPARE(f.seeks(), QStringList{"150000"});
    }

    void trackSheet_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("audio");
        QTest::addColumn<QStringList>("subs");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("checked");
        QTest::newRow("one audio track") << "audio" << QStringList{"1"} << QStringList{}
                                         << "This video has no other audio tracks." << QStringList{} << -1;
        QTest::newRow("two audio, auto: the first")
            << "audio" << QStringList{"1", "2"} << QStringList{} << "" << QStringList{"Track 1", "Track 2"} << 0;
        QTest::newRow("no subtitles") << "subtitles" << QStringList{} << QStringList{} << "This video has no subtitles."
                                      << QStringList{} << -1;
        // Subtitles get an "Off" row before the tracks, so row 0 is checked on automatic and each
        // track sits one row lower than in the list of ids.
        QTest::newRow("subtitles auto: Off") << "subtitles" << QStringList{} << QStringList{"1", "2"} << ""
                                             << QStringList{"Off", "Track 1", "Track 2 [Forced]"} << 0;
    }
    void trackSheet()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, audio);
        QFETCH(QStringList, subs);
        QFETCH(QString, toast);
        QFETCH(QStringList, labels);
        QFETCH(int, checked);
        Fixture f;
        f.start();
        f.ready(1000);
        f.p->setTracks(FakePlayer::tracksOf({}, audio, subs));
        // The engine's track list: subtitle "2" is flagged forced.
        f.p->properties = {{"track-list/count", "2"},     {"track-list/0/type", "sub"}, {"track-list/0/id", "1"},
                           {"track-list/0/forced", "no"}, {"track-list/1/type", "sub"}, {"track-list/1/id", "2"},
                           {"track-list/1/forced", "yes"}};
        f.c->openTracks(kind);
        f.clock.runDue();
        // With nothing to choose from, a toast explains it and no sheet opens, so the checks on
        // rows do not apply.
        if (!toast.isEmpty()) {
            QCOMPARE(f.toasts, QStringList{toast});
            QVERIFY(!f.c->sheetOpen());
            return;
        }
        QVERIFY(f.c->sheetOpen());
        QStringList got;
        int gotChecked = -1;
        for (int i = 0; i < f.sheetRows.size(); ++i) {
            const QVariantMap row = f.sheetRows[i].toMap();
            got.append(row["label"].toString());
            if (row["checked"].toBool())
                gotChecked = i;
        }
        QCOMPARE(got, labels);
        QCOMPARE(gotChecked, checked);
        QCOMPARE(f.sheetFocus, checked);
        // Another sheet does not open over it; choosing the last row selects its track.
        f.sheetRows.clear();
        f.c->openTracks(kind);
        QVERIFY(f.sheetRows.isEmpty());
        // chooseTrack() takes a row, not a track id. For subtitles the last of three rows is row
        // 2, which must select id "2"; for audio, without an "Off" row, id "2" is row 1.
        f.c->chooseTrack(labels.size() - 1);
        QCOMPARE(f.p->callsNamed("select").last().args.last(), (kind == "audio" ? audio : subs).last());
        f.c->sheetClosed();
        QVERIFY(!f.c->sheetOpen());
    }

    void resolutions()
    {
        Fixture f;
        f.start();
        f.ready(1000);
        PlayerTracks t = PlayerTracks::none();
        PlayerTrack low = PlayerTrack::pseudo("1");
        low.height = 360;
        t.video.append(low);
        f.p->setTracks(t);
        QCOMPARE(f.c->resolutionPill(), QString());  // a single resolution: no pill
        PlayerTrack high = PlayerTrack::pseudo("2");
        high.height = 1080;
        t.video.append(high);
        f.p->setTracks(t);
        QCOMPARE(f.c->resolutionPill(), QStringLiteral("Auto"));
        f.c->openTracks("resolution");
        // Two tracks give three rows. The tracks are listed from the highest resolution down, not
        // in stream order: 1080p is row 1 although it was added last, and row 2 is 360p.
        QCOMPARE(f.sheetRows.size(), 3);
        QCOMPARE(f.sheetRows[1].toMap()["label"].toString(), QStringLiteral("1080p"));
        f.c->chooseTrack(2);
        QCOMPARE(f.c->resolutionPill(), QStringLiteral("360p"));
    }

    void cycleFit()
    {
        Fixture f;
        f.start();
        QCOMPARE(f.c->videoFit(), VideoFit::original);
        f.c->cycleFit();
        QCOMPARE(f.c->videoFit(), VideoFit::zoom);
        QCOMPARE(f.prefs.videoFit(), VideoFit::zoom);
        QCOMPARE(f.toasts.last(), QStringLiteral("Zoom: fills the screen by cropping the edges."));
        // Two more steps after zoom lead back to the original fit, so the cycle has three
        // positions. Each choice is stored as it is made.
        f.c->cycleFit();
        f.c->cycleFit();
        QCOMPARE(f.prefs.videoFit(), VideoFit::original);
        // The next screen starts with the stored fit.
        f.prefs.setVideoFit(VideoFit::stretch);
        Fixture g;
        g.prefs.setVideoFit(VideoFit::stretch);
        PlayerDeps d;
        d.clock = &g.clock;
        d.prefs = &g.prefs;
        // The controller of g received its dependencies before the fit was stored. Passing them
        // again makes it read the setting anew, as a new screen would.
        g.c->setDeps(d);
        QCOMPARE(g.c->videoFit(), VideoFit::stretch);
    }

    void resumeQuestion_data()
    {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<bool>("asks");
        // Both limits are strict: the position must be above 10,000 and the progress below 0.95.
        // 10,001 of 20,002 is 0.5 and asks; 95,000 of 100,000 is exactly 0.95 and does not.
        // Without a duration there is no progress, so the video simply opens.
        QTest::newRow("exactly 10,000 ms") << 10'000LL << 100'000LL << false;
        QTest::newRow("10,001 ms at 50 %") << 10'001LL << 20'002LL << true;
        QTest::newRow("progress exactly 0.95") << 95'000LL << 100'000LL << false;
        QTest::newRow("no duration") << 50'000LL << 0LL << false;
    }
    void resumeQuestion()
    {
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        QFETCH(bool, asks);
        PlayRequest r = Fixture::movie();
        r.ask = true;
        Fixture f(r);
        // The entry must be stored before start(), which is where the screen decides whether to
        // ask. While it asks, nothing is opened.
        f.prefs.saveHistory(historyEntry(pos, dur));
        f.start();
        QCOMPARE(f.resumes.size(), asks ? 1 : 0);
        QCOMPARE(f.opens().size(), asks ? 0 : 1);
    }

    void resumeAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("start");  // "" : never opened
        QTest::newRow("resume") << QVariant(true) << "40000";
        QTest::newRow("start over, even from a start position") << QVariant(false) << "-";
        // An invalid variant means that the question was closed without a choice.
        QTest::newRow("dismissed") << QVariant() << "";
    }
    void resumeAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, start);
        PlayRequest r = Fixture::movie();
        r.ask = true;
        // A third possible start besides 40,000 and the beginning. Neither answer may use it:
        // resuming takes the saved position, and starting over ignores both.
        r.startMs = 5000;
        Fixture f(r);
        f.prefs.saveHistory(historyEntry(40'000, 100'000));
        f.start();
        QVERIFY(!f.c->handleKey(Qt::Key_Right));  // keys ignored while asking
        f.c->resumeAnswered(answer);
        if (start.isEmpty()) {
            QCOMPARE(f.closes, 1);
            QVERIFY(f.opens().isEmpty());
            // Dismissing leaves without having played anything, so no change of the history is
            // announced.
            QCOMPARE(f.historyAnnounced, 0);
        } else {
            QCOMPARE(f.opens().size(), 1);
            QCOMPARE(f.opens()[0].args[1], start);
        }
    }

    void saves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("saved");  // -1: nothing
        QTest::newRow("a movie at 30 s") << "movie" << 10 * kMin << 30'000LL << 30'000LL;
        QTest::newRow("under 5 s") << "movie" << 10 * kMin << 4'999LL << -1LL;
        QTest::newRow("catch-up") << "catchup" << 10 * kMin << 30'000LL << -1LL;
        QTest::newRow("duration under 1 s") << "movie" << 999LL << 500LL << -1LL;
    }
    void saves()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, duration);
        QFETCH(qint64, position);
        QFETCH(qint64, saved);
        PlayRequest r = Fixture::movie();
        r.kind = kind;
        if (kind == "catchup")
            r.id.clear();
        Fixture f(r);
        f.start();
        f.ready(position, duration);
        // The fake player's position stays where it was put while the clock advances, so the saved
        // value can be compared exactly.
        f.clock.advance(10'000);  // the periodic save
        const auto e = f.prefs.findHistory(kind, r.id);
        QCOMPARE(e ? e->posMs : -1, saved);
        if (e)
            QCOMPARE(e->durMs, duration);
        f.c->leave();
        // One announcement in all once the screen is left, although the periodic save came before.
        // If nothing was saved, nothing is announced.
        QCOMPARE(f.historyAnnounced, saved >= 0 ? 1 : 0);
    }

    void nextUpWindow_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("window");
        QTest::newRow("20-minute episode: 90 s") << 20 * kMin << 90;
        QTest::newRow("40-minute episode: 120 s") << 40 * kMin << 120;
    }
    void nextUpWindow()
    {
        QFETCH(qint64, duration);
        QFETCH(int, window);
        Fixture f(Fixture::episode(1));
        f.start();
        // One second before the window opens. For 20 minutes that is 1,200,000 - 90,000 - 1,000 =
        // 1,109,000; at 1,110,000 the card must start at 90.
        f.ready(duration - window * 1000 - 1000, duration);
        QCOMPARE(f.c->nextSeconds(), -1);
        f.p->setPosition(duration - window * 1000);
        QCOMPARE(f.c->nextSeconds(), window);
        QCOMPARE(f.c->nextLabel(), QStringLiteral("T1:E2"));
        // Held back while a seek is pending or a sheet is open.
        f.c->nudge(-10);
        QCOMPARE(f.c->nextSeconds(), -1);
    }

    void watchDeclineAndTheEnd()
    {
        // Watch now: saved as finished, the next one opens at its start without the question.
        Fixture f(Fixture::episode(1));
        f.start();
        // One minute is left, inside the 90 s window of a 20-minute episode, so the next one is on
        // offer.
        f.ready(19 * kMin, 20 * kMin);
        f.c->watchNext();
        QCOMPARE(f.focus.last(), QStringLiteral("player"));
        QCOMPARE(f.opens().size(), 2);
        QCOMPARE(f.opens()[1].args[1], QStringLiteral("1000"));
        // The finished episode leaves the history, so it will not be offered for resuming.
        QVERIFY(!f.prefs.findHistory("episode", "e1"));
        QCOMPARE(f.c->subtitle(), QStringLiteral("T1:E2"));
        // Decline, then the end: saved as finished and the page closes.
        f.ready(19 * kMin, 20 * kMin);
        QVERIFY(f.c->nextSeconds() > 0);
        f.c->declineNext();
        QCOMPARE(f.c->nextSeconds(), -1);
        // Declining holds for the rest of the episode: the card does not return 100 ms before the
        // end, and completion closes the page instead of opening the next one.
        f.p->setPosition(20 * kMin - 100);
        QCOMPARE(f.c->nextSeconds(), -1);
        f.p->setCompleted(true);
        QCOMPARE(f.closes, 1);
        QCOMPARE(f.opens().size(), 2);
        // The last episode ends: the page closes.
        Fixture g(Fixture::episode(3));
        g.start();
        g.ready(20 * kMin - 500, 20 * kMin);
        g.p->setCompleted(true);
        QCOMPARE(g.closes, 1);
        QCOMPARE(g.opens().size(), 1);
        g.c->leave();
        QCOMPARE(g.closes, 1);  // once
    }

    // Leaving a finished episode keeps the series in the history at the following episode, from its start.
    void finishedEpisodeLeavesTheNext_data()
    {
        QTest::addColumn<int>("episode");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("front");  // the history's only entry, "" for none
        // Written as id:position. The expected start is 0 although the request for episode 2
        // carries 1000, so the entry must not copy the request's start.
        QTest::newRow("Back in the last seconds") << 1 << "back"
                                                  << "e2:0";
        QTest::newRow("declined card, then the end") << 2 << "end"
                                                     << "e3:0";
        QTest::newRow("the last episode ends") << 3 << "end"
                                               << "";
        QTest::newRow("Back halfway") << 1 << "half"
                                      << "e1:600000";
    }
    void finishedEpisodeLeavesTheNext()
    {
        QFETCH(int, episode);
        QFETCH(QString, how);
        QFETCH(QString, front);
        Fixture f(Fixture::episode(episode));
        f.start();
        f.ready(how == "half" ? 10 * kMin : 20 * kMin - 20'000, 20 * kMin);
        // Back would first hide visible controls. With them already hidden, the first press
        // reaches the card.
        f.c->hideOsd();
        if (how == "end") {
            f.c->declineNext();
            f.p->setPosition(20 * kMin - 100);
            f.p->setCompleted(true);
        } else {
            // In the halfway row there is no card, so this press already leaves and the second one
            // must change nothing; closes is still 1.
            f.c->back();  // declines the card
            f.c->back();  // leaves
        }
        QCOMPARE(f.closes, 1);
        QStringList got;
        // The whole history is compared, so an entry left behind for the finished episode would
        // fail the test as well.
        for (const WatchEntry &e : f.prefs.history())
            got.append(e.id + QLatin1Char(':') + QString::number(e.posMs));
        QCOMPARE(got, front.isEmpty() ? QStringList{} : QStringList{front});
        if (!front.isEmpty())
            QCOMPARE(f.prefs.history().first().seriesId, QStringLiteral("s1"));
    }

    void backPrecedence_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("effect");
        // Controls on screen take the press only once the video is ready. While loading, Back
        // leaves straight away, so a slow open cannot hold the user.
        QTest::newRow("loading, controls shown") << "loading"
                                                 << "leave";
        QTest::newRow("ready, controls shown") << "shown"
                                               << "hide";
        QTest::newRow("hidden with the card") << "card"
                                              << "decline";
        QTest::newRow("hidden without a card") << "hidden"
                                               << "leave";
        QTest::newRow("failure view") << "failed"
                                      << "leave";
    }
    void backPrecedence()
    {
        QFETCH(QString, state);
        QFETCH(QString, effect);
        Fixture f(Fixture::episode(1));
        f.start();
        if (state == "failed")
            f.clock.advance(30'000);
        else if (state != "loading")
            f.ready(state == "card" ? 20 * kMin - 60'000 : 60'000, 20 * kMin);
        // The other states keep the controls that the open brought up. For "card", 60 s are left
        // of 20 minutes, inside the 90 s window.
        if (state == "card" || state == "hidden")
            f.c->hideOsd();
        f.c->back();
        QCOMPARE(f.closes, effect == "leave" ? 1 : 0);
        if (effect == "hide")
            QVERIFY(!f.c->osdShown());
        if (effect == "decline") {
            QCOMPARE(f.c->nextSeconds(), -1);
            QVERIFY(!f.c->osdShown());
        }
    }

    void staleAnswersAreDropped()
    {
        // A stall's online answer after the buffering ended: no reopen.
        Fixture f;
        f.deferOnline = true;
        f.start();
        f.ready(60'000);
        f.p->setBuffering(true);
        f.clock.advance(20'000);
        QCOMPARE(f.pendingOnline.size(), 1);
        // Playback recovers while the question is still open. The stall has to be checked again
        // when the answer comes, or a running video would be reopened.
        f.p->setBuffering(false);
        f.pendingOnline.takeFirst()(true);
        QCOMPARE(f.opens().size(), 1);
        // A failure's answer after a new open (the generation moved on): no failure view, no line.
        Fixture g;
        g.deferOnline = true;
        g.start();
        g.clock.advance(30'000);
        QCOMPARE(g.pendingOnline.size(), 1);
        // The screen closes with the question unanswered. The controller object still exists, so
        // the late callback can run, and it must neither show a failure nor log one.
        g.c->close();
        g.pendingOnline.takeFirst()(std::nullopt);
        QVERIFY(!g.c->failureShown());
        QVERIFY(g.logLines().isEmpty());
    }

    void slowCheckIsLoggedOnce()
    {
        Fixture f;
        f.start();
        f.ready(1000);
        // The engine's values are text. At 25 frames a second, 30 s hold 750 frames, which gives
        // the 100/750 in the line.
        f.p->properties = {{"hwdec-current", "vaapi"}, {"frame-drop-count", "100"}, {"container-fps", "25"}};
        // The check comes 30 s after readiness: nothing at 29,999 ms, the line one millisecond
        // later.
        f.clock.advance(29'999);
        QVERIFY(f.logLines().isEmpty());
        f.clock.advance(1);
        QCOMPARE(f.logLines(), QStringList{"slow hwdec=vaapi drops=100/750"});
    }
};

// Runs the tests with a core application and no display, which is enough because the controller is
// driven through calls and signals, without a page.
QTEST_GUILESS_MAIN(TestPlayerController)
#include "test_player_controller.moc"
