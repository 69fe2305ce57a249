// A value set once and awaited by any number of coroutines on the GUI thread. Each waiter resumes by a
// queued message, never inside set(), so whoever sets it carries on undisturbed.
#pragma once

#include "core/catalog/catalog_worker.h"

#include <QCoroTask>  // std::coroutine_handle, in a form moc can read
#include <memory>
#include <optional>
#include <utility>
#include <vector>

template <typename T>
struct ListLatch
{
    std::optional<T> value;
    std::vector<std::coroutine_handle<>> waiters;

    bool isSet() const { return value.has_value(); }
    // The first value wins; later ones are ignored.
    void set(T v)
    {
        if (value)
            return;
        value = std::move(v);
        for (std::coroutine_handle<> h : std::exchange(waiters, {}))
            CatalogWorker::resumeOnGui(h);
    }
};

// co_await ListLatchWait<T>(latch): the value (a copy), at once when it is already set.
template <typename T>
class ListLatchWait
{
public:
    explicit ListLatchWait(std::shared_ptr<ListLatch<T>> latch) : _latch(std::move(latch)) {}
    bool await_ready() const noexcept { return _latch->isSet(); }
    void await_suspend(std::coroutine_handle<> h) { _latch->waiters.push_back(h); }
    T await_resume() const { return *_latch->value; }

private:
    std::shared_ptr<ListLatch<T>> _latch;
};
