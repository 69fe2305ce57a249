/*
 * Lets a test decide when and how each fetch is answered. A call to the fetch function records the
 * id, queues a Pending under it and suspends; answer() completes the oldest one for that id and
 * resumes its coroutine, or returns false when none waits.
 */
#include "epg_gate.h"

#include <coroutine>
#include <optional>

struct EpgGates::Pending
{
    std::optional<XtreamResult<QList<JsonObject>>> result;
    std::coroutine_handle<> waiter;
};

namespace {
struct Wait
{
    std::shared_ptr<EpgGates::Pending> p;
    bool await_ready() const { return p->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { p->waiter = h; }
    XtreamResult<QList<JsonObject>> await_resume() { return *p->result; }
};
} // namespace

LiveEpgFetcher::Fetch EpgGates::fetch()
{
    return [this](QString id) -> QCoro::Task<XtreamResult<QList<JsonObject>>> {
        asked << id;
        auto p = std::make_shared<Pending>();
        pending[id].append(p);
        Wait wait{p};
        co_return co_await wait;
    };
}

bool EpgGates::answer(const QString &id, XtreamResult<QList<JsonObject>> result)
{
    auto &list = pending[id];
    if (list.isEmpty())
        return false;
    // Taken off the list before resuming, because the resumed code may fetch the same id again.
    auto p = list.takeFirst();
    // Stored before the resume, since await_resume() reads it at once.
    p->result = std::move(result);
    if (p->waiter)
        p->waiter.resume();
    return true;
}
