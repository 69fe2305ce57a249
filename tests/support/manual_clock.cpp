#include "manual_clock.h"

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

void ManualClock::advance(qint64 ms)
{
    const qint64 end = _mono + std::max<qint64>(ms, 0);
    while (!_timers.empty() && _timers.begin()->first.first <= end) {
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
