/*
 * Stands in for the short-EPG request so that a test decides when each one ends. The coroutine
 * from fetch() notes the id, queues a shared Pending and suspends on Wait; answer() takes the
 * oldest one, stores its result and resumes that coroutine before returning. The function handed
 * out keeps a pointer to the gates, so they must outlive its calls.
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
}  // namespace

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
    // Off the list before the resume, as the resumed code may ask for the same id and change the
    // hash.
    auto p = list.takeFirst();
    p->result = std::move(result);
    if (p->waiter)
        p->waiter.resume();
    return true;
}

EpgGates::~EpgGates()
{
    XtreamResult<QList<JsonObject>> aborted;
    aborted.error = QStringLiteral("aborted");
    aborted.kind = HttpError::Aborted;
    // An answer may ask again (a fetcher still alive pumps its queue): end those too.
    for (int round = 0, any = 1; any && round < 100; ++round) {
        any = 0;
        // keys() is a copy, so ids added by an answer wait for the next round.
        for (const QString &id : pending.keys())
            any = answer(id, aborted) || any;
    }
}
