// The clock seam: wall time, a monotonic time and single-shot timers. Logic takes a Clock so that tests
// drive hours of timers in milliseconds with a manual clock (tests/support/manual_clock.h).
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QCoroTask>
#include <functional>

class Clock
{
public:
    using TimerId = quint64;
    virtual ~Clock() = default;
    virtual qint64 wallMs() const = 0;  // ms since the epoch
    virtual qint64 monotonicMs() const = 0;  // never goes back
    // Runs fn once after ms (0 or less: on the next turn of the event loop), unless cancelled first.
    // fn is dropped without running when context is destroyed first (context may be null).
    virtual TimerId start(qint64 ms, QObject *context, std::function<void()> fn) = 0;
    virtual void cancel(TimerId id) = 0;

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(wallMs()); }
    qint64 wallSeconds() const;  // whole seconds, fraction dropped
    // Resumes after ms. The awaiting code checks its owner afterwards, as after any await.
    QCoro::Task<void> sleep(qint64 ms);

    // The process clock: system time, QElapsedTimer, QTimer.
    static Clock *system();
};

// A single-shot timer handle on a clock; stops on destruction.
class ClockTimer
{
public:
    explicit ClockTimer(Clock *clock = Clock::system());
    ~ClockTimer();
    ClockTimer(const ClockTimer &) = delete;
    ClockTimer &operator=(const ClockTimer &) = delete;
    void setClock(Clock *clock);
    void start(qint64 ms, QObject *context, std::function<void()> fn);  // restarts if running
    void stop();
    bool isActive() const;

private:
    Clock *_clock;
    Clock::TimerId _id = 0;
    std::shared_ptr<bool> _active;
};
