/*
 * Turns wishes for channel listings into a limited number of running requests. A wish passes the
 * cache, back-off and duplicate checks and waits in the queue until a zero-delay timer runs the
 * pump, which starts coroutines up to the in-flight limit. Each coroutine stores a listing or a
 * failure, frees its slot, signals the change and pumps again, so the queue drains without new
 * wishes. The const readers only look at the state these steps leave.
 */
#include "ui/screens/live/live_epg_fetcher.h"

#include "app/session/app_session.h"

#include <QPointer>

LiveEpgFetcher::LiveEpgFetcher(AppSession *session, Clock *clock, QObject *parent)
    : QObject(parent), _session(session), _clock(clock ? clock : Clock::system())
{
    fetch = [this](QString streamId) -> QCoro::Task<XtreamResult<QList<JsonObject>>> {
        // The client is copied: the session may replace or drop its own while the request runs.
        if (!_session || !_session->list().client()) {
            // Without a client the caller gets an ordinary failed answer, so the wish backs off
            // like a failed request.
            XtreamResult<QList<JsonObject>> none;
            none.error = QStringLiteral("network");
            // The answer goes in as a parameter because a coroutine keeps parameters in its own
            // frame, while captures would end with the temporary lambda.
            return
                [](XtreamResult<QList<JsonObject>> r) -> QCoro::Task<XtreamResult<QList<JsonObject>>> { co_return r; }(none);
        }
        return _session->list().client()->shortEpg(std::move(streamId));
    };
}

LiveEpgFetcher::~LiveEpgFetcher() = default;

// An empty key means the listing is not asked for.
static QString epgKey(const LiveGroup &group)
{
    if (!group.best || group.best->id.isEmpty() || group.best->epgChannelId.isEmpty())
        return {};
    return group.best->id;
}

void LiveEpgFetcher::wantEpg(const LiveGroupPtr &group)
{
    if (group)
        wantEpg(*group);
}

void LiveEpgFetcher::wantEpg(const LiveGroup &group)
{
    if (_closed)
        return;
    const QString id = epgKey(group);
    if (id.isEmpty())
        return;
    const QDateTime now = _clock->now();
    // An empty listing counts as fresh too. With the default limit an age of 599999 ms still
    // returns here, 600000 ms asks again.
    if (const auto it = _cache.constFind(id); it != _cache.cend() && it->at.msecsTo(now) < limits.freshMs)
        return;
    if (const auto it = _failures.constFind(id); it != _failures.cend() && !limits.backoffMs.isEmpty()) {
        // One failure gives step 0 (60000 ms), two give step 1, and five give 4, clamped to 2
        // (600000 ms).
        const qsizetype step = std::clamp<qsizetype>(it->n - 1, 0, limits.backoffMs.size() - 1);
        if (it->at.msecsTo(now) < limits.backoffMs.at(step))
            return;
    }
    // A repeated wish keeps its old place in the queue.
    if (_inFlight.contains(id) || _queue.contains(id))
        return;
    _queue.append(id);
    // The pump takes from the back, so the wishes given up at the front are the oldest.
    while (_queue.size() > limits.maxQueued)
        _queue.removeFirst();
    _schedulePump();
}

void LiveEpgFetcher::_schedulePump()
{
    if (_pumpScheduled)
        return;
    _pumpScheduled = true;
    // Once the current work is done: a redraw that wants many rows queues them all before any starts, so
    // the priority and the newest wishes are served first.
    _clock->start(0, this, [this] {
        _pumpScheduled = false;
        _pumpEpg();
    });
}

void LiveEpgFetcher::_pumpEpg()
{
    if (_closed || !_session || !_session->list().client())
        return;
    const qint64 offset = _session->list().auth() ? _session->list().auth()->offsetSeconds : 0;
    while (_inFlight.size() < limits.maxInFlight && !_queue.isEmpty()) {
        QString id;
        if (!_priority.isEmpty() && _queue.contains(_priority)) {
            _queue.removeOne(_priority);
            id = _priority;
        } else {
            id = _queue.takeLast();
        }
        // Marked before the call, since the coroutine may finish before it returns; its removal of
        // the id must come after this insert.
        _inFlight.insert(id);
        _request(id, offset);
    }
}

QCoro::Task<void> LiveEpgFetcher::_request(QString id, qint64 offset)
{
    // The fetcher may be gone when the request resumes, so self is tested before any member is
    // read.
    QPointer<LiveEpgFetcher> self(this);
    auto first = fetch(id);
    XtreamResult<QList<JsonObject>> answer = co_await std::move(first);
    if (!self || _closed)
        co_return;
    bool ok = answer.ok();
    QList<EpgItem> items;
    if (ok) {
        items = EpgItem::parseList(answer.value, offset);
        const QDateTime now = _clock->now();
        // An empty listing is excluded explicitly, as all_of is true for an empty range and would
        // cause a second request.
        const bool allEnded = !items.isEmpty() &&
                              std::all_of(items.cbegin(), items.cend(), [&](const EpgItem &e) { return e.end <= now; });
        if (allEnded) {
            // A listing of ended programmes only: the server's window had not moved yet; ask once more and
            // keep whatever that answer holds.
            auto again = fetch(id);
            XtreamResult<QList<JsonObject>> second = co_await std::move(again);
            if (!self || _closed)
                co_return;
            // The second answer decides alone: if it fails, the first listing is not cached and
            // the request counts as a failure.
            ok = second.ok();
            if (ok)
                items = EpgItem::parseList(second.value, offset);
        }
    }
    const QDateTime now = _clock->now();
    if (ok) {
        _cache.insert(id, Entry{now, items});
        _failures.remove(id);
    } else {
        // The first failure creates the entry with n at 0. An older cached listing stays, so
        // guide() still returns it.
        Failure &f = _failures[id];
        f.at = now;
        ++f.n;
    }
    // Freed before the signal and the pump, so listeners see the channel idle and the pump sees
    // the free slot.
    _inFlight.remove(id);
    emit changed();
    _pumpEpg();
}

QList<EpgItem> LiveEpgFetcher::guide(const LiveGroup &group) const
{
    const QString id = group.best ? group.best->id : QString();
    const auto it = _cache.constFind(id);
    return it == _cache.cend() ? QList<EpgItem>() : it->items;
}

bool LiveEpgFetcher::epgBusy(const LiveGroup &group) const
{
    const QString id = group.best ? group.best->id : QString();
    return !id.isEmpty() && (_inFlight.contains(id) || _queue.contains(id));
}

bool LiveEpgFetcher::epgFailed(const LiveGroup &group) const
{
    const QString id = group.best ? group.best->id : QString();
    return !id.isEmpty() && _failures.contains(id);
}

// Running requests are not cancelled; they end at the _closed test after their await.
void LiveEpgFetcher::close()
{
    _closed = true;
    _queue.clear();
}
