/*
 * Runs single-shot callbacks on Qt timers, and builds a coroutine sleep and a restartable timer
 * handle on them. Starting a timer stores an entry under a fresh id. The entry leaves the table
 * when its time is up or it is cancelled, and a later request for that id finds nothing. The
 * handle shares a flag with its callback, so it knows whether the timer is still pending without
 * asking the clock.
 */
#include "core/time/clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <climits>
#include <coroutine>

namespace {

// The process clock. Timers are QTimers owned by one hidden object; a timer longer than a QTimer can
// hold (about 24 days) is re-armed for the rest when it fires.
class SystemClock final : public Clock
{
public:
    SystemClock() { _elapsed.start(); }

    qint64 wallMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 monotonicMs() const override { return _elapsed.elapsed(); }

    TimerId start(qint64 ms, QObject *context, std::function<void()> fn) override
    {
        const TimerId id = ++_nextId;
        Entry &e = _timers[id];
        e.fn = std::move(fn);
        e.due = monotonicMs() + std::max<qint64>(ms, 0);
        // Kept apart from the pointer: a QPointer turns null when its object dies, and _fire must
        // tell that from a timer that never had a context.
        e.hasContext = context != nullptr;
        e.context = context;
        e.timer = new QTimer(&_owner);
        e.timer->setSingleShot(true);
        e.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(e.timer, &QTimer::timeout, e.timer, [this, id] { _fire(id); });
        if (context)
            e.destroyed = QObject::connect(context, &QObject::destroyed, e.timer, [this, id] { cancel(id); });
        _arm(e);
        return id;
    }

    void cancel(TimerId id) override
    {
        auto it = _timers.find(id);
        if (it == _timers.end())
            return;
        // The entry leaves the table before its callback is freed, since freeing captures can run
        // code that calls back into the clock.
        Entry e = std::move(it.value());
        _timers.erase(it);
        _drop(e);
    }

private:
    struct Entry
    {
        std::function<void()> fn;
        qint64 due = 0;
        bool hasContext = false;
        QPointer<QObject> context;
        QTimer *timer = nullptr;
        QMetaObject::Connection destroyed;
    };

    void _arm(Entry &e)
    {
        // A 30-day timer of 2592000000 ms is first armed for INT_MAX, 2147483647 ms; when that
        // fires, about 444516353 ms are left for the second round.
        const qint64 left = std::max<qint64>(e.due - monotonicMs(), 0);
        e.timer->start(int(std::min<qint64>(left, INT_MAX)));
    }

    void _drop(Entry &e)
    {
        QObject::disconnect(e.destroyed);
        e.timer->stop();
        // Deleted later because _fire gets here from inside this timer's own timeout signal.
        e.timer->deleteLater();
        e.fn = nullptr;
    }

    void _fire(TimerId id)
    {
        auto it = _timers.find(id);
        if (it == _timers.end())
            return;
        if (it->due > monotonicMs()) {  // a very long timer: wait for the rest
            _arm(it.value());
            return;
        }
        Entry e = std::move(it.value());
        // Taken out before fn runs, so fn may start timers or cancel this id without disturbing an
        // entry in use.
        _timers.erase(it);
        const bool alive = !e.hasContext || e.context;
        auto fn = std::move(e.fn);
        _drop(e);
        if (alive && fn)
            fn();
    }

    QElapsedTimer _elapsed;
    QObject _owner;
    QHash<TimerId, Entry> _timers;
    TimerId _nextId = 0;
};

struct SleepAwaiter
{
    Clock *clock;
    qint64 ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        clock->start(ms, nullptr, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

// Sets a flag when the callback holding it is dropped: fired, cancelled or its context gone.
struct ActiveGuard
{
    std::shared_ptr<bool> active;
    ~ActiveGuard()
    {
        if (active)
            *active = false;
    }
};

}  // namespace

qint64 Clock::wallSeconds() const { return wallMs() / 1000; }

QCoro::Task<void> Clock::sleep(qint64 ms) { co_await SleepAwaiter{this, ms}; }

Clock *Clock::system()
{
    static SystemClock *clock = new SystemClock;  // lives for the process; timers may outlive statics
    return clock;
}

ClockTimer::ClockTimer(Clock *clock) : _clock(clock) {}

ClockTimer::~ClockTimer() { stop(); }

void ClockTimer::setClock(Clock *clock)
{
    stop();
    _clock = clock;
}

void ClockTimer::start(qint64 ms, QObject *context, std::function<void()> fn)
{
    stop();
    // A new flag for each start: the guard of an earlier callback clears only its own flag, never
    // the one of the new timer.
    _active = std::make_shared<bool>(true);
    auto guard = std::make_shared<ActiveGuard>();
    guard->active = _active;
    // The flag drops before fn runs, so a restart from within fn finds nothing to cancel.
    _id = _clock->start(ms, context, [guard, fn = std::move(fn)] {
        *guard->active = false;
        if (fn)
            fn();
    });
}

void ClockTimer::stop()
{
    if (_active && *_active && _clock)
        _clock->cancel(_id);
    _active.reset();
    _id = 0;
}

bool ClockTimer::isActive() const { return _active && *_active; }
