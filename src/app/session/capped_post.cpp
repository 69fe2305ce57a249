/*
 * Races the panel request against a timer: both settle one shared latch, the first wins and the
 * caller resumes with its value. The cap does not stop the request itself, whose late answer is
 * dropped.
 */
#include "app/session/capped_post.h"

#include "app/session/capped_wait.h"
#include "core/time/clock.h"

QCoro::Task<PanelResponse> postCapped(PanelClient &panel, Clock *clock, QString path, PanelPostOptions options, qint64 capMs,
                                      bool *timedOut)
{
    auto latch = std::make_shared<CappedLatch<PanelResponse>>();
    const Clock::TimerId timer = clock->start(capMs, nullptr, [latch] {
        if (latch->value)
            return;
        latch->timedOut = true;  // before the waiter resumes
        latch->set(PanelResponse::failedResponse);
    });
    feedLatch(panel.post(std::move(path), std::move(options)), latch);
    const PanelResponse response = co_await CappedWait<PanelResponse>(latch);
    // A timer that fired needs no cancelling.
    if (!latch->timedOut)
        clock->cancel(timer);
    if (timedOut)
        *timedOut = latch->timedOut;
    co_return response;
}
