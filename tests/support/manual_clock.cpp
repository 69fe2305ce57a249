#include "manual_clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QtDebug>

ManualClock::ManualClock(qint64 wallMs, qint64 monotonicMs) : _wall(wallMs), _mono(monotonicMs) {}

ManualClock::~ManualClock()
{
    for (auto &[key, e] : _timers)
        QObject::disconnect(e.destroyed);
}

Clock::TimerId ManualClock::start(qint64 ms, QObject *context, std::function<void()> fn)
{
    const TimerId id = ++_nextId;
    Entry e;
    e.due = _mono + std::max<qint64>(ms, 0);
    e.fn = std::move(fn);
    e.hasContext = context != nullptr;
    e.context = context;
    if (context)
        e.destroyed = QObject::connect(context, &QObject::destroyed, [this, id] { cancel(id); });
    _timers.emplace(std::pair{e.due, id}, std::move(e));
    return id;
}

void ManualClock::cancel(TimerId id)
{
    for (auto it = _timers.begin(); it != _timers.end(); ++it) {
        if (it->first.second == id) {
            QObject::disconnect(it->second.destroyed);
            _timers.erase(it);  // drops the callback now
            return;
        }
    }
}

bool ManualClock::_fireNext(qint64 end)
{
    if (_timers.empty() || _timers.begin()->first.first > end)
        return false;
    auto node = _timers.extract(_timers.begin());
    Entry &e = node.mapped();
    QObject::disconnect(e.destroyed);
    if (e.due > _mono) {
        _wall += e.due - _mono;
        _mono = e.due;
    }
    const bool alive = !e.hasContext || e.context;
    auto fn = std::move(e.fn);
    if (alive && fn)
        fn();
    return true;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 end = _mono + std::max<qint64>(ms, 0);
    while (_fireNext(end)) {
    }
    _wall += end - _mono;
    _mono = end;
}

qint64 ManualClock::nextDueIn() const
{
    if (_timers.empty())
        return -1;
    return std::max<qint64>(_timers.begin()->first.first - _mono, 0);
}

namespace {

// One turn of the event loop without waiting: posted events, deferred deletes, ready sockets and timers.
// True when it found something to do.
bool eventTurn()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    return dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
}

// A loopback exchange moves one step per turn (connect, write, accept, read): a single quiet turn can fall
// between two of its steps while the kernel hands the bytes over.
constexpr int kQuietTurns = 3;

}  // namespace

bool ManualClock::runUntilIdle(int maxSteps)
{
    int quiet = 0;
    for (int step = 0; step < maxSteps; ++step) {
        // One timer a turn, so that a timer that starts itself again at 0 ms counts turns too.
        const bool fired = _fireNext(_mono);
        const bool busy = eventTurn() || fired;
        quiet = busy ? 0 : quiet + 1;
        if (quiet >= kQuietTurns)
            return true;
    }
    qWarning("ManualClock::runUntilIdle: still busy after %d turns", maxSteps);
    return false;
}

bool settleEvents(int maxSteps)
{
    int quiet = 0;
    for (int step = 0; step < maxSteps; ++step) {
        quiet = eventTurn() ? 0 : quiet + 1;
        if (quiet >= kQuietTurns)
            return true;
    }
    qWarning("settleEvents: still busy after %d turns", maxSteps);
    return false;
}
