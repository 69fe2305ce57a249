/*
 * Builds the ordered list of URLs to try for a live stream and keeps, per server, the name of the
 * form to try first. The form table feeds everything: a format selects form names, candidates()
 * turns them into URLs for one stream, and plan() interleaves those lists across several streams.
 * Both read LiveUrlMemory, which a caller updates through remember() and carries between runs as
 * JSON. Lookups and updates must derive the server key in the same way, or a remembered form is
 * not found again.
 */
#include "core/live/live_url.h"

#include "core/json/json.h"

#include <algorithm>

const QList<LiveForm> &LiveUrl::forms()
{
    // Built once and never changed, so the pointers form() hands out into it stay valid for the
    // life of the program.
    static const QList<LiveForm> table{
        {QStringLiteral("live_m3u8"), QStringLiteral(".m3u8"), true, QStringLiteral("/live")},
        {QStringLiteral("root_m3u8"), QStringLiteral(".m3u8"), true, QString()},
        {QStringLiteral("live_ts"), QStringLiteral(".ts"), false, QStringLiteral("/live")},
        {QStringLiteral("root_ts"), QStringLiteral(".ts"), false, QString()},
        {QStringLiteral("live_none"), QString(), false, QStringLiteral("/live")},
        {QStringLiteral("root_none"), QString(), false, QString()},
    };
    return table;
}

const LiveForm *LiveUrl::form(const QString &name)
{
    for (const LiveForm &f : forms()) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

const QStringList &LiveUrl::allowedForms(StreamFormat format)
{
    static const QStringList all{QStringLiteral("live_m3u8"), QStringLiteral("root_m3u8"), QStringLiteral("live_ts"),
                                 QStringLiteral("root_ts"),   QStringLiteral("live_none"), QStringLiteral("root_none")};
    static const QStringList hls{QStringLiteral("live_m3u8"), QStringLiteral("root_m3u8")};
    // The forms without an extension count as transport stream here, matching their false hls flag
    // in the table.
    static const QStringList ts{QStringLiteral("live_ts"), QStringLiteral("root_ts"), QStringLiteral("live_none"),
                                QStringLiteral("root_none")};
    switch (format) {
    case StreamFormat::hls: return hls;
    case StreamFormat::ts: return ts;
    case StreamFormat::automatic: break;
    }
    return all;
}

QString LiveUrl::_trimSlash(const QString &url)
{
    qsizetype n = url.size();
    while (n > 0 && url[n - 1] == u'/')
        --n;
    return url.left(n);
}

// Lower-casing covers the whole text, path included, so "HOST/A//" and "host/a" share one entry.
QString LiveUrl::serverKey(const QString &url) { return _trimSlash(url.toLower()); }

QString LiveUrl::memoryServer(const QString &server, const QString &baseUrl) { return server.isEmpty() ? baseUrl : server; }

// The server only selects the memory entry; the URLs themselves are built on baseUrl.
QList<LiveCandidate> LiveUrl::candidates(const LiveUrlMemory &memory, const QString &streamId, const QString &server,
                                         const QString &password, const QString &baseUrl, const QString &user)
{
    const QStringList &allowed = allowedForms(memory.pref);
    QString r = memory.remembered(server, baseUrl);
    // A form remembered under another format may not be allowed now; clearing it leaves the plain
    // table order.
    if (!allowed.contains(r))
        r.clear();
    QStringList order;
    if (!r.isEmpty())
        order.append(r);
    for (const QString &f : allowed) {
        if (f != r)
            order.append(f);
    }
    const QString base = _trimSlash(baseUrl);
    // With user "u", password "p" and id "7", live_m3u8 gives the base followed by
    // "/live/u/p/7.m3u8", and root_none gives "/u/p/7".
    const QString tail = u'/' + user + u'/' + password + u'/' + streamId;
    QList<LiveCandidate> out;
    out.reserve(order.size());
    for (const QString &name : std::as_const(order)) {
        // Never null: each name in order comes from allowedForms(), whose names all have a row in
        // the table.
        const LiveForm *f = form(name);
        out.append(LiveCandidate{f->name, base + f->prefix + tail + f->ext, f->hls});
    }
    return out;
}

// Trying one form on all sources comes before trying other forms on any. For ids A and B under hls
// with root_m3u8 remembered, the order is root A, root B, live A, live B.
QList<LivePlanEntry> LiveUrl::plan(const LiveUrlMemory &memory, const QStringList &streamIds, const QString &server,
                                   const QString &password, const QString &baseUrl, const QString &user)
{
    if (streamIds.isEmpty())
        return {};
    QList<QList<LiveCandidate>> lists;
    lists.reserve(streamIds.size());
    for (const QString &id : streamIds)
        lists.append(candidates(memory, id, server, password, baseUrl, user));

    const QList<LiveCandidate> &firstList = lists.first();
    QString chosen;
    const QString r = memory.remembered(server, baseUrl);
    if (!r.isEmpty() &&
        std::any_of(firstList.cbegin(), firstList.cend(), [&](const LiveCandidate &c) { return c.form == r; }))
        chosen = r;
    else if (!firstList.isEmpty())
        chosen = firstList.first().form;

    QList<LivePlanEntry> out;
    // The entry's variant is the position in streamIds, so callers can map it back to their
    // source.
    for (int j = 0; j < lists.size(); ++j) {
        for (const LiveCandidate &c : lists[j]) {
            if (c.form == chosen) {
                out.append(LivePlanEntry{c, j});
                break;
            }
        }
    }
    for (int j = 0; j < lists.size(); ++j) {
        for (const LiveCandidate &c : lists[j]) {
            if (c.form != chosen)
                out.append(LivePlanEntry{c, j});
        }
    }
    return out;
}

// --- Memory ----------------------------------------------------------------------------------------------

LiveUrlMemory LiveUrlMemory::fromJson(const JsonValue &stored, StreamFormat format)
{
    LiveUrlMemory m;
    m.pref = format;
    if (!stored.isObject())
        return m;
    const JsonValue &pref = stored[u"pref"];
    const JsonValue &servers = stored[u"servers"];
    // A format change discards every remembered form, since each was learned under the other
    // setting.
    if (!pref.isString() || pref.toString() != StreamFormatX::name(format) || !servers.isObject())
        return m;
    for (const auto &[key, value] : servers.toObject().members()) {
        if (value.isString() && LiveUrl::form(value.toString()))
            m.servers.insert(key, value.toString());
    }
    return m;
}

JsonObject LiveUrlMemory::toJson() const
{
    JsonObject servers_;
    for (qsizetype i = 0; i < servers.size(); ++i)
        servers_.insert(servers.keyAt(i), JsonValue(servers.valueAt(i)));
    JsonObject o;
    o.insert(QStringLiteral("pref"), JsonValue(StreamFormatX::name(pref)));
    o.insert(QStringLiteral("servers"), JsonValue(std::move(servers_)));
    return o;
}

QString LiveUrlMemory::remembered(const QString &server) const { return servers.value(LiveUrl::serverKey(server)); }

QString LiveUrlMemory::remembered(const QString &server, const QString &baseUrl) const
{
    return remembered(LiveUrl::memoryServer(server, baseUrl));
}

bool LiveUrlMemory::remember(const QString &server, const QString &form)
{
    // An unknown server reads as "", which names no form, so a first valid form always gets
    // stored. Returning false for an unchanged form lets a caller skip saving.
    if (!LiveUrl::form(form) || form == remembered(server))
        return false;
    servers.insert(LiveUrl::serverKey(server), form);
    return true;
}

bool LiveUrlMemory::remember(const QString &server, const QString &baseUrl, const QString &form)
{
    return remember(LiveUrl::memoryServer(server, baseUrl), form);
}
