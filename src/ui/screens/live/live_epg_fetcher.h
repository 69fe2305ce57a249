// The live screen's EPG fetcher: short listings of the channels in view, one channel per request, with a
// per-screen cache (fresh for 10 min), a queue of at most 30 that serves the previewed channel first and
// then the newest wish, at most 3 requests at a time, a back-off after failures (1, 5, then 10 min), and
// one re-ask when a listing holds only programmes that have ended.
//
// A channel's listing is keyed by the id of its group's best stream, and asked only when that stream has
// an EPG channel id. The fetcher lives as long as the screen; answers that arrive after close() change
// nothing the screen reads.
#pragma once

#include "core/epg/epg_item.h"
#include "core/live/live_groups.h"
#include "core/time/clock.h"
#include "core/xtream/xtream_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppSession;

struct LiveEpgLimits
{
    qint64 freshMs = 600000;
    QList<qint64> backoffMs = {60000, 300000, 600000};  // by failures in a row - 1, the last repeating
    int maxQueued = 30;
    int maxInFlight = 3;
};

class LiveEpgFetcher : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QDateTime at;  // local time of the fetch
        QList<EpgItem> items;  // sorted by start
    };
    struct Failure
    {
        QDateTime at;  // local time of the last failure
        int n = 0;  // failures in a row
    };
    // One short-EPG request for a stream id; the default asks the session's open client.
    using Fetch = std::function<QCoro::Task<XtreamResult<QList<JsonObject>>>(QString streamId)>;

    // session: the open account (its client and its login's clock offset); clock: the fetch times.
    explicit LiveEpgFetcher(AppSession *session, Clock *clock = nullptr, QObject *parent = nullptr);
    ~LiveEpgFetcher() override;

    LiveEpgLimits limits;
    Fetch fetch;  // replaceable (tests)

    // Asks for the group's listing when it is not fresh, backing off, in flight or queued.
    void wantEpg(const LiveGroupPtr &group);
    void wantEpg(const LiveGroup &group);
    // The stream id served first when queued: the best stream of the group in the preview ("" none).
    void setPriorityId(const QString &streamId) { _priority = streamId; }
    QString priorityId() const { return _priority; }

    // The cached programmes of the group's best stream, or none.
    QList<EpgItem> guide(const LiveGroup &group) const;
    // The group's best stream id is in flight or queued.
    bool epgBusy(const LiveGroup &group) const;
    // The group's best stream id has a failure entry (the browser's "guide unavailable").
    bool epgFailed(const LiveGroup &group) const;

    // The screen closed: nothing more is asked, and answers still in flight are dropped.
    void close();

    // --- state, for the screen and tests ---
    const QHash<QString, Entry> &cache() const { return _cache; }
    const QSet<QString> &inFlight() const { return _inFlight; }
    const QStringList &queue() const { return _queue; }
    const QHash<QString, Failure> &failures() const { return _failures; }

signals:
    // New programmes or a changed busy state: rows and overlay redraw.
    void changed();

private:
    void _pumpEpg();
    QCoro::Task<void> _request(QString id, qint64 offset);
    void _schedulePump();

    AppSession *_session;
    Clock *_clock;
    bool _closed = false;
    bool _pumpScheduled = false;
    QHash<QString, Entry> _cache;
    QSet<QString> _inFlight;
    QStringList _queue;
    QHash<QString, Failure> _failures;
    QString _priority;
};
