/*
 * Suspends a coroutine until a clock timer fires or the owner is destroyed. Both callbacks share
 * one state and end in wake, which drops the owner connection and empties the waiter before
 * resuming, so the coroutine is resumed only once. Without an owner it is a plain clock sleep.
 */
#include "core/time/owned_sleep.h"

#include <coroutine>
#include <memory>
#include <utility>

namespace {

// Whichever comes first, the timer or the owner's end, resumes the waiter; the other finds it gone.
class OwnedSleep
{
public:
    OwnedSleep(Clock *clock, qint64 ms, QObject *owner) : _state(std::make_shared<State>()), _ms(ms), _owner(owner)
    {
        _state->clock = clock;
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        _state->waiter = h;
        // The callbacks hold the state itself, not this object, which lives in the coroutine frame
        // and may be gone once the waiter has resumed.
        const std::shared_ptr<State> state = _state;
        state->timer = state->clock->start(_ms, nullptr, [state] { wake(*state); });
        state->gone = QObject::connect(_owner, &QObject::destroyed, [state] {
            state->clock->cancel(state->timer);
            wake(*state);
        });
    }
    void await_resume() const noexcept {}

private:
    struct State
    {
        Clock *clock = nullptr;
        Clock::TimerId timer = 0;
        QMetaObject::Connection gone;
        std::coroutine_handle<> waiter;
    };
    static void wake(State &s)
    {
        QObject::disconnect(s.gone);
        if (auto h = std::exchange(s.waiter, {}))
            h.resume();
    }

    std::shared_ptr<State> _state;
    qint64 _ms;
    QObject *_owner;
};

}  // namespace

QCoro::Task<void> sleepOwned(Clock *clock, qint64 ms, QObject *owner)
{
    if (!owner) {
        co_await clock->sleep(ms);
        co_return;
    }
    OwnedSleep wait(clock, ms, owner);
    co_await wait;
}
