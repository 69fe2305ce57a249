// Live stream URLs: the six URL forms a server may publish a channel under, the candidates of one stream
// in the order they are tried, the play plan across a channel's sources, and the memory of the form that
// last played well on each server.
#pragma once

#include "core/live/ordered_map.h"
#include "core/live/stream_format.h"

#include <QList>
#include <QString>
#include <QStringList>

class JsonObject;
class JsonValue;

// One row of the form table.
struct LiveForm
{
    QString name;  // "live_m3u8", "root_m3u8", "live_ts", "root_ts", "live_none", "root_none"
    QString ext;  // ".m3u8", ".ts" or ""
    bool hls = false;
    QString prefix;  // "/live" or ""
};

// One URL to try; the player is told the stream is HLS when hls is set.
struct LiveCandidate
{
    QString form;
    QString url;
    bool hls = false;
    bool operator==(const LiveCandidate &o) const = default;
};

// One step of the play plan: a candidate and the index of the stream id it plays.
struct LivePlanEntry
{
    LiveCandidate c;
    int variant = 0;
    bool operator==(const LivePlanEntry &o) const = default;
};

// The remembered working form per server, valid for the stream format it was read under.
struct LiveUrlMemory
{
    StreamFormat pref = StreamFormat::automatic;
    OrderedMap<QString> servers;  // server key -> form name

    // The stored form when it was written under this format; otherwise an empty memory for it. Entries that
    // do not name one of the six forms are dropped.
    static LiveUrlMemory fromJson(const JsonValue &stored, StreamFormat format);
    // {"pref": format name, "servers": {server key: form name, ...}}
    JsonObject toJson() const;
    // The form remembered for the server, or "".
    QString remembered(const QString &server) const;
    // The form remembered for the server an account plays from (its server, or its base URL when that is
    // empty), as candidates() and plan() look it up.
    QString remembered(const QString &server, const QString &baseUrl) const;
    // True when the memory changed; a form that is not one of the six changes nothing.
    bool remember(const QString &server, const QString &form);
    // Remembers under the same server text that candidates() and plan() look up, so the form is found again.
    bool remember(const QString &server, const QString &baseUrl, const QString &form);
};

class LiveUrl
{
public:
    LiveUrl() = delete;

    // The six forms, in table order.
    static const QList<LiveForm> &forms();
    // The form of that name, or nullptr.
    static const LiveForm *form(const QString &name);
    // The forms a format allows, in the order they are tried.
    static const QStringList &allowedForms(StreamFormat format);

    // Every trailing "/" removed.
    static QString _trimSlash(const QString &url);
    // Lower case, without trailing slashes: the key of a server in the memory.
    static QString serverKey(const QString &url);
    // The server text the memory is keyed by: the server, or the base URL when the server is empty.
    static QString memoryServer(const QString &server, const QString &baseUrl);

    // The candidate URLs of one stream: the remembered form first (when the format allows it), then the
    // other allowed forms. Credentials and id are inserted as they stand, as the server expects them.
    static QList<LiveCandidate> candidates(const LiveUrlMemory &memory, const QString &streamId, const QString &server,
                                           const QString &password, const QString &baseUrl, const QString &user);
    // The chosen form for every stream first, then each stream's other forms, stream by stream.
    static QList<LivePlanEntry> plan(const LiveUrlMemory &memory, const QStringList &streamIds, const QString &server,
                                     const QString &password, const QString &baseUrl, const QString &user);
};
