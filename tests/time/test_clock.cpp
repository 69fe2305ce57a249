/*
 * Checks the clock interface on two implementations: a hand-driven ManualClock, where time moves
 * only when a test calls advance, and the real system clock, where a test has to wait. Callbacks
 * write to local counters or lists, and the tests compare these after moving time, so what is
 * captured by reference has to live until the timers have fired or been dropped. Most expectations
 * concern order and lifetime: which timer fires first, and what happens when a context, a
 * ClockTimer or a sleeper's owner goes away early. System clock checks use polling and slack,
 * while manual ones are exact to the millisecond.
 */
#include "core/time/clock.h"
#include "core/time/owned_sleep.h"
#include "support/await_task.h"
#include "support/manual_clock.h"

#include <QtTest>
#include <memory>

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void manualFiresInDueOrder_data();
    void manualFiresInDueOrder();
    void manualChainsInsideOneStep();
    void manualWallAndMonotonic();
    void manualCancelAndContext();
    void manualRunUntilIdle();
    void clockTimer_data();
    void clockTimer();
    void sleepOnManualClock();
    void sleepEndsWithItsOwner();
    void systemClock();
    void systemTimers();
};

void TestClock::manualFiresInDueOrder_data()
{
    QTest::addColumn<QList<qint64>>("delays");  // started in this order, named 0, 1, 2, ...
    QTest::addColumn<qint64>("step");
    QTest::addColumn<QList<int>>("fired");
    QTest::newRow("by due time") << QList<qint64>{300, 100, 200} << qint64(1000) << QList<int>{1, 2, 0};
    // The 10 ms timer goes first; the three 50 ms ones share a due time and keep their start order
    // 0, 1, 3. All fall exactly on the end of the step, which counts as due.
    QTest::newRow("ties by start order") << QList<qint64>{50, 50, 10, 50} << qint64(50) << QList<int>{2, 0, 1, 3};
    // The end of the step is inclusive: at 100 the timers for 99 and 100 fire, while the one for
    // 101 stays pending.
    QTest::newRow("only what falls due") << QList<qint64>{100, 101, 99} << qint64(100) << QList<int>{2, 0};
    // A negative delay counts as 0, so -5 does not overtake the timer started before it. The 1 ms
    // timer stays pending because no time passes.
    QTest::newRow("zero and negative on advance(0)") << QList<qint64>{0, -5, 1} << qint64(0) << QList<int>{0, 1};
    QTest::newRow("six hours in one step")
        << QList<qint64>{6 * 3600 * 1000, 3600 * 1000} << qint64(6 * 3600 * 1000) << QList<int>{1, 0};
}

void TestClock::manualFiresInDueOrder()
{
    QFETCH(QList<qint64>, delays);
    QFETCH(qint64, step);
    QFETCH(QList<int>, fired);
    ManualClock clock;
    // Manual time stands still while the timers are started, so this one reading serves as the
    // base for each due time.
    const qint64 t0 = clock.monotonicMs();
    QList<int> got;
    for (int i = 0; i < delays.size(); ++i) {
        const qint64 due = t0 + std::max<qint64>(delays[i], 0);
        // The index and due time are captured by value because the callback runs after this loop
        // pass has ended.
        clock.start(delays[i], nullptr, [&, i, due] {
            // A failed QCOMPARE returns only from this lambda, so the index is then not appended
            // and the list comparison after the step fails too.
            QCOMPARE(clock.monotonicMs(), due);  // the clock stands at the timer's due time
            got.append(i);
        });
    }
    clock.advance(step);
    QCOMPARE(got, fired);
    // After the last timer the clock still moves on to the end of the step, not just to the last
    // due time.
    QCOMPARE(clock.monotonicMs(), t0 + step);
    QCOMPARE(clock.pendingCount(), int(delays.size() - fired.size()));
}

void TestClock::manualChainsInsideOneStep()
{
    ManualClock clock;
    QList<qint64> at;
    // The function captures itself by reference in order to restart itself, so it must be a named
    // variable that outlives the advance calls.
    std::function<void()> tick = [&] {
        at.append(clock.monotonicMs());
        if (at.size() < 10)
            clock.start(100, nullptr, tick);
    };
    const qint64 t0 = clock.monotonicMs();
    clock.start(100, nullptr, tick);
    clock.advance(450);
    // Each restart counts from the due time of the tick, not from the end of the step. The tick at
    // 400 starts one for 500, which is 50 ms past the 450 reached.
    QCOMPARE(at, (QList<qint64>{t0 + 100, t0 + 200, t0 + 300, t0 + 400}));
    QCOMPARE(clock.nextDueIn(), qint64(50));
    clock.advance(10000);
    // The tenth tick starts no further timer, so the long step ends with nothing pending and
    // nextDueIn reports -1.
    QCOMPARE(at.size(), 10);
    QCOMPARE(clock.nextDueIn(), qint64(-1));
}

void TestClock::manualWallAndMonotonic()
{
    ManualClock clock(1'000'000'000'500, 7);
    QCOMPARE(clock.wallMs(), 1'000'000'000'500);
    // Whole seconds drop the remaining 500 ms.
    QCOMPARE(clock.wallSeconds(), 1'000'000'000);
    QCOMPARE(clock.now(), QDateTime::fromMSecsSinceEpoch(1'000'000'000'500));
    QCOMPARE(clock.monotonicMs(), 7);
    bool fired = false;
    clock.start(1000, nullptr, [&] { fired = true; });
    // The wall clock jumps back: the monotonic time and the timers do not care.
    clock.setWallMs(5000);
    QCOMPARE(clock.monotonicMs(), 7);
    clock.advance(999);
    QVERIFY(!fired);
    // The new wall time moves on with the same steps: 5000 + 999.
    QCOMPARE(clock.wallMs(), 5999);
    clock.advance(1);
    QVERIFY(fired);
    QCOMPARE(clock.monotonicMs(), 1007);
    clock.advance(-50);  // time never goes back
    QCOMPARE(clock.monotonicMs(), 1007);
    QCOMPARE(clock.wallMs(), 6000);
}

void TestClock::manualCancelAndContext()
{
    ManualClock clock;
    int fired = 0;
    const auto a = clock.start(10, nullptr, [&] { ++fired; });
    auto context = std::make_unique<QObject>();
    // A shared pointer copied into the callback shows through its use count whether the clock
    // still holds that callback.
    auto held = std::make_shared<int>(0);
    clock.start(10, context.get(), [&, held] { ++fired; });
    clock.start(10, nullptr, [&] { ++fired; });
    clock.cancel(a);
    clock.cancel(a);  // twice is harmless
    clock.cancel(12345);
    QCOMPARE(held.use_count(), 2);
    context.reset();
    QCOMPARE(held.use_count(), 1);  // the callback is dropped with its context, not kept until due
    clock.advance(10);
    // Of three timers due at 10 ms, one was cancelled and one lost its context, so only the last
    // may count. It also shows that cancelling 12345 did not hit it.
    QCOMPARE(fired, 1);
    QCOMPARE(clock.pendingCount(), 0);
}

void TestClock::manualRunUntilIdle()
{
    ManualClock clock;
    QObject context;
    QStringList seen;
    // What is due now, what it posts and what that starts at 0 ms all run; what falls due later waits.
    clock.start(0, nullptr, [&] {
        seen << QStringLiteral("due");
        QMetaObject::invokeMethod(
            &context,
            [&] {
                seen << QStringLiteral("posted");
                clock.start(0, nullptr, [&] { seen << QStringLiteral("chained"); });
            },
            Qt::QueuedConnection);
    });
    clock.start(1, nullptr, [&] { seen << QStringLiteral("later"); });
    const qint64 at = clock.monotonicMs();
    QVERIFY(clock.runUntilIdle());
    QCOMPARE(seen, (QStringList{"due", "posted", "chained"}));
    // Running until idle handles what is due without moving time, so the 1 ms timer is still 1 ms
    // away.
    QCOMPARE(clock.monotonicMs(), at);
    QCOMPARE(clock.nextDueIn(), 1);

    // Work that keeps itself going fails the wait instead of hanging it.
    std::function<void()> again = [&] { clock.start(0, nullptr, again); };
    clock.start(0, nullptr, again);
    // This must be set before the call that warns. Qt Test also fails the test if the announced
    // message does not appear.
    QTest::ignoreMessage(QtWarningMsg, "ManualClock::runUntilIdle: still busy after 100 turns");
    QVERIFY(!clock.runUntilIdle(100));
}

void TestClock::clockTimer_data()
{
    QTest::addColumn<bool>("manual");
    QTest::newRow("manual clock") << true;
    QTest::newRow("system clock") << false;
}

void TestClock::clockTimer()
{
    QFETCH(bool, manual);
    ManualClock manualClock;
    Clock *clock = manual ? static_cast<Clock *>(&manualClock) : Clock::system();
    // Lets the given time pass on either clock. The manual one moves exactly; the system one waits
    // 30 ms longer, and the checks for expected shots poll further in case a timer is late.
    auto pass = [&](qint64 ms) {
        if (manual)
            manualClock.advance(ms);
        else
            QTest::qWait(int(ms) + 30);  // the system clock's own timers: real time is what is tested
    };

    // The first callback adds 1 and its replacement adds 10, so exactly 10 proves that only the
    // replacement ran; 11 would mean both did.
    int fired = 0;
    ClockTimer timer(clock);
    QVERIFY(!timer.isActive());
    timer.start(40, nullptr, [&] { ++fired; });
    QVERIFY(timer.isActive());
    // A restart replaces the pending shot.
    timer.start(60, nullptr, [&] { fired += 10; });
    pass(60);
    QTRY_COMPARE_WITH_TIMEOUT(fired, 10, 2000);
    QVERIFY(!timer.isActive());

    timer.start(20, nullptr, [&] { ++fired; });
    timer.stop();
    QVERIFY(!timer.isActive());
    pass(40);
    QCOMPARE(fired, 10);

    // A context that goes away stops the timer.
    auto context = std::make_unique<QObject>();
    timer.start(20, context.get(), [&] { ++fired; });
    context.reset();
    QVERIFY(!timer.isActive());
    pass(40);
    QCOMPARE(fired, 10);

    // Restarting from inside its own callback keeps it running.
    int ticks = 0;
    std::function<void()> again = [&] {
        if (++ticks < 3)
            timer.start(10, nullptr, again);
    };
    timer.start(10, nullptr, again);
    // On the manual clock each pass brings one tick due, and the third tick does not restart the
    // timer, so it ends inactive.
    for (int i = 0; i < 3; ++i)
        pass(10);
    QTRY_COMPARE_WITH_TIMEOUT(ticks, 3, 2000);
    QVERIFY(!timer.isActive());

    // Destruction cancels.
    {
        ClockTimer scoped(clock);
        scoped.start(20, nullptr, [&] { ++fired; });
    }
    pass(40);
    QCOMPARE(fired, 10);
}

void TestClock::sleepOnManualClock()
{
    ManualClock clock;
    bool woke = false;
    // The clock and flag are parameters, not captures: the coroutine frame copies its parameters,
    // while captures would die with this temporary lambda at the end of the statement, before the
    // sleep ends.
    auto task = [](Clock *c, bool *flag) -> QCoro::Task<void> {
        co_await c->sleep(6 * 3600 * 1000);
        *flag = true;
    }(&clock, &woke);
    clock.advance(6 * 3600 * 1000 - 1);
    QVERIFY(!woke);
    clock.advance(1);
    QVERIFY(woke);
    QVERIFY(task.isReady());
}

// A sleeper whose owner goes first is resumed then, never left suspended; one that woke on time is not
// resumed again by its owner's end.
void TestClock::sleepEndsWithItsOwner()
{
    ManualClock clock;
    auto sleeper = [](Clock *c, QObject *owner, int *wakes) -> QCoro::Task<void> {
        co_await sleepOwned(c, 1000, owner);
        ++*wakes;
    };
    int early = 0;
    auto owner = std::make_unique<QObject>();
    auto first = sleeper(&clock, owner.get(), &early);
    // A QCoro task runs at once up to its first suspension, so the sleep's timer is already
    // pending when the call returns.
    QCOMPARE(clock.pendingCount(), 1);
    owner.reset();
    // The sleeper resumes inside the owner's destruction, with no time passed and no event loop
    // run.
    QCOMPARE(early, 1);
    QVERIFY(first.isReady());
    QCOMPARE(clock.pendingCount(), 0);  // its timer went with it

    int onTime = 0;
    owner = std::make_unique<QObject>();
    auto second = sleeper(&clock, owner.get(), &onTime);
    clock.advance(999);
    QCOMPARE(onTime, 0);
    clock.advance(1);
    QCOMPARE(onTime, 1);
    owner.reset();
    QCOMPARE(onTime, 1);
    QVERIFY(second.isReady());
}

void TestClock::systemClock()
{
    Clock *clock = Clock::system();
    QCOMPARE(clock, Clock::system());
    QVERIFY(qAbs(clock->wallMs() - QDateTime::currentMSecsSinceEpoch()) < 1000);
    qint64 last = clock->monotonicMs();
    for (int i = 0; i < 1000; ++i) {
        const qint64 now = clock->monotonicMs();
        // Equal readings are fine, as many calls fall within one millisecond; only a step back
        // fails.
        QVERIFY(now >= last);
        last = now;
    }
    QElapsedTimer t;
    t.start();
    QVERIFY(awaitTask(clock->sleep(30), 2000));
    QVERIFY(t.elapsed() >= 29);
}

void TestClock::systemTimers()
{
    Clock *clock = Clock::system();
    QList<int> order;
    // Started in reverse order of delay, so the expected 0, 1, 2 can only come from the due times.
    clock->start(40, nullptr, [&] { order.append(2); });
    clock->start(10, nullptr, [&] { order.append(1); });
    clock->start(0, nullptr, [&] { order.append(0); });
    QVERIFY(order.isEmpty());  // even 0 ms waits for the event loop
    const auto cancelled = clock->start(5, nullptr, [&] { order.append(99); });
    clock->cancel(cancelled);
    auto context = std::make_unique<QObject>();
    clock->start(5, context.get(), [&] { order.append(98); });
    context.reset();
    // The cancelled timer and the one with a dead context were due at 5 ms, before the 10 and 40
    // ms ones. Had either run, 99 or 98 would sit in the list and it could not match.
    QTRY_COMPARE_WITH_TIMEOUT(order, (QList<int>{0, 1, 2}), 2000);
}

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
