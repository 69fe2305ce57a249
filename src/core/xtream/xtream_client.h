// The client of one account on an Xtream Codes compatible server: the login, the player-API calls the
// catalog loader, the EPG and details readers build on, and the movie and episode URLs. Immutable after
// construction and freely copied; every call is a coroutine that keeps no reference to the client once
// it has started, so a client may go away while its requests are in flight.
//
// Credentials, ids and extensions are pasted into URLs exactly as given: never decoded, never encoded.
#pragma once

#include "core/json/json.h"
#include "core/net/http.h"
#include "core/time/clock.h"
#include "core/xtream/xtream_login.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

enum class XtreamAuthStatus { ok, refused, expired, invalid, down };

// The outcome of a login.
struct XtreamAuth
{
    XtreamAuthStatus status = XtreamAuthStatus::down;
    qint64 offsetSeconds = 0;  // server clock minus local clock, whole seconds; 0 without a server time

    static XtreamAuth refused() { return {XtreamAuthStatus::refused, 0}; }
    static XtreamAuth expired() { return {XtreamAuthStatus::expired, 0}; }
    static XtreamAuth invalid() { return {XtreamAuthStatus::invalid, 0}; }
    static XtreamAuth down() { return {XtreamAuthStatus::down, 0}; }
    bool operator==(const XtreamAuth &) const = default;
};

// The result of a player-API call: a value, or a failure text ("HTTP <code>" for a status of 400 or
// more, "timeout", "network", "too large", "bad url"). Failures never carry the URL.
template <typename T>
struct XtreamResult
{
    T value{};
    QString error;  // empty on success
    HttpError kind = HttpError::None;  // the transport failure, None for an HTTP status failure
    int status = 0;  // the HTTP status when an answer arrived

    bool ok() const { return error.isEmpty(); }
};

// Time-outs (ms, each the whole request) and answer caps (bytes). Tests pass short ones.
struct XtreamLimits
{
    int loginMs = 15000;
    int partMs = 60000;  // catalog parts
    int bigPartMs = 90000;  // "get_vod_streams" and "get_series"
    int shortEpgMs = 15000;
    int fullEpgMs = 20000;
    int infoMs = 20000;
    qint64 loginBytes = 4ll << 20;
    qint64 partBytes = 768ll << 20;  // a catalog part of a large account
    qint64 epgBytes = 16ll << 20;
    qint64 infoBytes = 8ll << 20;
};

class XtreamClient
{
public:
    // route: the server address the panel named for this list, used in place of the login's server.
    // clock: the local clock of the login's clock offset.
    explicit XtreamClient(XtreamLogin login, std::optional<QString> route = std::nullopt, Clock *clock = Clock::system(),
                          XtreamLimits limits = {});

    const XtreamLogin &login() const { return _login; }
    // The route when given, else the login's server; every trailing "/" removed.
    const QString &baseUrl() const { return _baseUrl; }
    const XtreamLimits &limits() const { return _limits; }

    // baseUrl + "/player_api.php?username=" + user + "&password=" + password, then "&action=" + action
    // unless the action is empty (the login).
    QString apiUrl(QStringView action) const;

    // The time-out of a catalog part by its action: bigPartMs for "get_vod_streams" and "get_series",
    // partMs for the others.
    int partTimeoutMs(QStringView action) const;

    // One GET of apiUrl(action) + extra (appended unchanged). The body when the status is below 400.
    // maxBytes < 0 takes limits().partBytes. The catalog loader downloads its parts with this and decodes
    // them in its worker with decodeJsonBytes.
    QCoro::Task<XtreamResult<QByteArray>> getBytes(QString action, int timeoutMs, QString extra = {},
                                                   qint64 maxBytes = -1) const;
    // getBytes then decodeJsonBytes: value none when the body is not JSON (that is no failure).
    QCoro::Task<XtreamResult<std::optional<JsonValue>>> getJson(QString action, QString extra, int timeoutMs,
                                                                qint64 maxBytes = -1) const;
    // Tolerant UTF-8, then JSON; none when that fails. Safe on any thread.
    static std::optional<JsonValue> decodeJsonBytes(QByteArrayView bytes);

    // The login; never fails: a failed request, a time-out or a status of 400 or more is down.
    QCoro::Task<XtreamAuth> authenticate() const;

    // The object elements of the answer's "epg_listings" array, in order (other elements skipped);
    // empty when the answer is not JSON or holds no such array. Failures of the request pass through.
    QCoro::Task<XtreamResult<QList<JsonObject>>> shortEpg(QString streamId) const;  // "get_short_epg", limit 10
    QCoro::Task<XtreamResult<QList<JsonObject>>> fullEpg(QString streamId) const;  // "get_simple_data_table"
    // The answer when it is a JSON object, else none. Failures of the request pass through.
    QCoro::Task<XtreamResult<std::optional<JsonObject>>> seriesInfo(QString seriesId) const;
    QCoro::Task<XtreamResult<std::optional<JsonObject>>> vodInfo(QString vodId) const;

    // baseUrl + "/movie/" (or "/series/") + user + "/" + password + "/" + id + "." + extension, "mp4" for
    // an empty extension. Empty when the base is not an http or https URL, so nothing else is opened.
    QString movieUrl(QStringView id, QStringView extension) const;
    QString episodeUrl(QStringView id, QStringView extension) const;

private:
    QString _streamUrl(QStringView kind, QStringView id, QStringView extension) const;

    XtreamLogin _login;
    QString _baseUrl;
    Clock *_clock;
    XtreamLimits _limits;
};
