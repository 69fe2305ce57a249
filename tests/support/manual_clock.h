// A clock that moves only when the test says so. advance() fires every timer that falls due, in the
// order of their due times (ties in the order they were started), with the clock standing at each
// timer's due time while it runs; timers started by a callback fire too when they fall inside the step.
// A timer of 0 ms or less is due at once and fires on the next advance (advance(0) included).
#pragma once

#include "core/time/clock.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <map>

class ManualClock final : public Clock
{
public:
    // 2023-11-14 22:13:20 UTC by default: an ordinary, fixed wall time.
    explicit ManualClock(qint64 wallMs = 1'700'000'000'000, qint64 monotonicMs = 1'000'000);
    ~ManualClock() override;

    qint64 wallMs() const override { return _wall; }
    qint64 monotonicMs() const override { return _mono; }
    TimerId start(qint64 ms, QObject *context, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    // Moves both times forward by ms (negative counts as 0) and fires what falls due.
    void advance(qint64 ms);
    // Fires what is due now (advance(0)).
    void runDue() { advance(0); }
    // Sets the wall time alone (it may jump back, as a system clock can); timers keep their due times.
    void setWallMs(qint64 ms) { _wall = ms; }
    void setWall(const QDateTime &t) { _wall = t.toMSecsSinceEpoch(); }

    // Runs what is due now and the event loop until nothing is pending: no timer due, no posted event, and
    // the event loop found idle (sockets on 127.0.0.1 included) a few turns in a row. Time does not move,
    // so a test proves with it that nothing happens before a due time. False, and a warning, when the work
    // keeps itself going past maxSteps turns (a timer re-armed at 0 ms, an event that posts itself again).
    [[nodiscard]] bool runUntilIdle(int maxSteps = 10000);

    int pendingCount() const { return int(_timers.size()); }
    // Monotonic ms until the next timer is due; -1 when none is pending.
    qint64 nextDueIn() const;

private:
    // Fires the first timer due at or before end; false when there is none.
    bool _fireNext(qint64 end);

    struct Entry
    {
        qint64 due = 0;
        std::function<void()> fn;
        bool hasContext = false;
        QPointer<QObject> context;
        QMetaObject::Connection destroyed;
    };
    // Keyed by (due, id): the order of firing.
    std::map<std::pair<qint64, TimerId>, Entry> _timers;
    qint64 _wall;
    qint64 _mono;
    TimerId _nextId = 0;
};

// The same for a test without a manual clock: the event loop until nothing is pending.
[[nodiscard]] bool settleEvents(int maxSteps = 10000);
