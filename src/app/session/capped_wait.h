// A value that the first of two sources settles (a request's answer or its overall cap), and the awaiter
// that waits for it. Whoever comes second is ignored.
#pragma once

#include <QCoroTask>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

template <typename T>
struct CappedLatch
{
    std::optional<T> value;
    std::coroutine_handle<> waiter;
    bool timedOut = false;

    // False when the value was already settled.
    bool set(T v)
    {
        if (value)
            return false;
        value = std::move(v);
        if (auto h = std::exchange(waiter, {}))
            h.resume();
        return true;
    }
};

// A named awaiter with a real constructor (a braced temporary awaiter is destroyed twice by GCC 12).
template <typename T>
class CappedWait
{
public:
    explicit CappedWait(std::shared_ptr<CappedLatch<T>> latch) : _latch(std::move(latch)) {}
    bool await_ready() const noexcept { return _latch->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { _latch->waiter = h; }
    T await_resume() { return *_latch->value; }

private:
    std::shared_ptr<CappedLatch<T>> _latch;
};

// Runs task to its end and settles the latch with its result (unless the cap came first).
template <typename T>
QCoro::Task<void> feedLatch(QCoro::Task<T> task, std::shared_ptr<CappedLatch<T>> latch)
{
    T value = co_await std::move(task);
    latch->set(std::move(value));
}
