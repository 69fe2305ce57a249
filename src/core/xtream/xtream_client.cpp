/*
 * Builds the account's player-API and stream URLs, and turns the answers to its requests into
 * typed results. Each call composes its URL from the base address and credentials, hands it by
 * value to a file-local coroutine, and gets back a value or the failure fields. JSON calls go
 * through layers: the raw GET, the decoding, then a step that picks out the listings or the
 * object. A failed request is reported as an error, while an answer of an unexpected shape is a
 * success with an empty value; the login instead maps each outcome to a status.
 */
#include "core/xtream/xtream_client.h"

#include "core/text/text.h"

namespace {

// A plain GET: no headers of our own, redirects followed, the whole request bounded.
QCoro::Task<HttpResponse> fetch(QString url, int timeoutMs, qint64 maxBytes)
{
    HttpOptions o;
    o.timeoutMs = timeoutMs;
    o.maxBytes = maxBytes;
    o.followRedirects = true;
    co_return co_await http::get(std::move(url), std::move(o));
}

// Carries a failed response into a result of whichever value type the caller returns, with the
// value left at its default.
template <typename T>
XtreamResult<T> failure(const HttpResponse &r)
{
    XtreamResult<T> out;
    out.kind = r.error;
    out.status = r.status;
    out.error = r.errorText();
    // A result counts as successful when its error text is empty, so without this a failure
    // lacking a text would pass for a success.
    if (out.error.isEmpty())
        out.error = QStringLiteral("network");  // an answer without a status: treated as a failure
    return out;
}

// A body that is not JSON, a missing member and an empty array all give the same empty list;
// callers cannot tell them apart.
QList<JsonObject> listings(const std::optional<JsonValue> &answer)
{
    QList<JsonObject> out;
    if (!answer || !answer->isObject())
        return out;
    const JsonValue *list = answer->find(u"epg_listings");
    if (!list || !list->isArray())
        return out;
    for (const JsonValue &item : list->toArray())
        if (item.isObject())
            out.append(item.toObject());
    return out;
}

std::optional<JsonObject> objectOf(const std::optional<JsonValue> &answer)
{
    if (answer && answer->isObject())
        return answer->toObject();
    return std::nullopt;
}

// Error stays empty when the body does not parse: the value is then nullopt, and ok() still says
// true.
QCoro::Task<XtreamResult<std::optional<JsonValue>>> fetchJson(QString url, int timeoutMs, qint64 maxBytes)
{
    const HttpResponse r = co_await fetch(std::move(url), timeoutMs, maxBytes);
    if (!r.ok())
        co_return failure<std::optional<JsonValue>>(r);
    XtreamResult<std::optional<JsonValue>> out;
    out.status = r.status;
    out.value = XtreamClient::decodeJsonBytes(r.body);
    co_return out;
}

QCoro::Task<XtreamResult<QList<JsonObject>>> fetchListings(QString url, int timeoutMs, qint64 maxBytes)
{
    const auto json = co_await fetchJson(std::move(url), timeoutMs, maxBytes);
    XtreamResult<QList<JsonObject>> out;
    // The failure fields are copied one by one because the two results hold different value types;
    // the value is converted only on success.
    out.error = json.error;
    out.kind = json.kind;
    out.status = json.status;
    if (json.ok())
        out.value = listings(json.value);
    co_return out;
}

QCoro::Task<XtreamResult<std::optional<JsonObject>>> fetchObject(QString url, int timeoutMs, qint64 maxBytes)
{
    const auto json = co_await fetchJson(std::move(url), timeoutMs, maxBytes);
    XtreamResult<std::optional<JsonObject>> out;
    out.error = json.error;
    out.kind = json.kind;
    out.status = json.status;
    if (json.ok())
        out.value = objectOf(json.value);
    co_return out;
}

}  // namespace

// A null clock is replaced by the system one, so the login can use the pointer without a test.
XtreamClient::XtreamClient(XtreamLogin login, std::optional<QString> route, Clock *clock, XtreamLimits limits)
    : _login(std::move(login)), _clock(clock ? clock : Clock::system()), _limits(limits)
{
    // The paths added later begin with "/", so a trailing slash kept here would be doubled.
    _baseUrl = xtream::trimSlashes(route ? *route : _login.server);
}

QString XtreamClient::apiUrl(QStringView action) const
{
    QString url = _baseUrl + QLatin1String("/player_api.php?username=") + _login.username + QLatin1String("&password=") +
                  _login.password;
    // The query is already open at this point, so whatever a caller appends must begin with "&".
    if (!action.isEmpty()) {
        url += QLatin1String("&action=");
        url += action;
    }
    return url;
}

int XtreamClient::partTimeoutMs(QStringView action) const
{
    // The || binds tighter than ?:, so either of the two actions selects the longer time-out.
    return action == u"get_vod_streams" || action == u"get_series" ? _limits.bigPartMs : _limits.partMs;
}

QCoro::Task<XtreamResult<QByteArray>> XtreamClient::getBytes(QString action, int timeoutMs, QString extra,
                                                             qint64 maxBytes) const
{
    // Everything from the client is taken before the first await.
    const QString url = apiUrl(action) + extra;
    // Only a negative cap selects the default; 0 is passed on as a cap of its own.
    const qint64 cap = maxBytes < 0 ? _limits.partBytes : maxBytes;
    const HttpResponse r = co_await fetch(url, timeoutMs, cap);
    if (!r.ok())
        co_return failure<QByteArray>(r);
    XtreamResult<QByteArray> out;
    out.status = r.status;
    out.value = r.body;
    co_return out;
}

QCoro::Task<XtreamResult<std::optional<JsonValue>>> XtreamClient::getJson(QString action, QString extra, int timeoutMs,
                                                                          qint64 maxBytes) const
{
    // Not a coroutine itself: the URL and the cap are worked out during the call and passed by
    // value, so the running task needs nothing from the client.
    return fetchJson(apiUrl(action) + extra, timeoutMs, maxBytes < 0 ? _limits.partBytes : maxBytes);
}

std::optional<JsonValue> XtreamClient::decodeJsonBytes(QByteArrayView bytes) { return JsonValue::parse(bytes); }

namespace {

// The login's answer: its status, the "date" header and the body.
XtreamAuth authFromAnswer(const HttpResponse &r, qint64 localSeconds)
{
    // Covers transport failures and HTTP error statuses alike, so a server that rejects a login by
    // status code reads as down, not refused.
    if (!r.ok())
        return XtreamAuth::down();
    const std::optional<JsonValue> body = XtreamClient::decodeJsonBytes(r.body);
    if (!body || !body->isObject())
        return XtreamAuth::invalid();
    const JsonValue *user = body->find(u"user_info");
    if (!user || !user->isObject())
        return XtreamAuth::invalid();
    // Tested before the account status, so an answer with auth "0" and status "Expired" is
    // refused. Only "0" refuses; another value goes on to the status test.
    if ((*user)[u"auth"].text() == u"0")
        return XtreamAuth::refused();
    const QString status = (*user)[u"status"].text();
    // The match is exact, case included; a status other than these three is accepted.
    if (status == u"Expired" || status == u"Banned" || status == u"Disabled")
        return XtreamAuth::expired();

    XtreamAuth ok{XtreamAuthStatus::ok, 0};
    // The header is preferred to the body's timestamp. With a server time of 1000100 and a local
    // time of 1000000 the offset is 100, so adding it to local time gives server time.
    if (r.hasHeader("date")) {
        if (const auto date = text::parseHttpDate(QString::fromLatin1(r.header("date")))) {
            ok.offsetSeconds = date->toSecsSinceEpoch() - localSeconds;
            return ok;
        }
    }
    // Reached when the date header is absent or does not parse. If the timestamp is unusable too,
    // the offset stays 0 and the login still succeeds.
    const JsonValue *server = body->find(u"server_info");
    if (server && server->isObject()) {
        if (const auto now = text::parseInt((*server)[u"timestamp_now"].text()))
            ok.offsetSeconds = *now - localSeconds;
    }
    return ok;
}

}  // namespace

QCoro::Task<XtreamAuth> XtreamClient::authenticate() const
{
    const QString url = apiUrl(u"");
    // The pointer is copied, not the clock, so the clock itself must outlive the request even
    // though the client need not.
    Clock *clock = _clock;
    const int timeoutMs = _limits.loginMs;
    const qint64 cap = _limits.loginBytes;
    const HttpResponse r = co_await fetch(url, timeoutMs, cap);
    // The local clock is read when the answer is in, as the server's clock was when it answered.
    co_return authFromAnswer(r, clock->wallSeconds());
}

QCoro::Task<XtreamResult<QList<JsonObject>>> XtreamClient::shortEpg(QString streamId) const
{
    // Here the id is percent-encoded, as in the other query calls below, so a "&" inside it cannot
    // start a new parameter. The stream URLs take their id unchanged.
    return fetchListings(apiUrl(u"get_short_epg") + QLatin1String("&stream_id=") + text::encodeComponent(streamId) +
                             QLatin1String("&limit=10"),
                         _limits.shortEpgMs, _limits.epgBytes);
}

QCoro::Task<XtreamResult<QList<JsonObject>>> XtreamClient::fullEpg(QString streamId) const
{
    return fetchListings(apiUrl(u"get_simple_data_table") + QLatin1String("&stream_id=") + text::encodeComponent(streamId),
                         _limits.fullEpgMs, _limits.epgBytes);
}

QCoro::Task<XtreamResult<std::optional<JsonObject>>> XtreamClient::seriesInfo(QString seriesId) const
{
    // An answer that is JSON but not an object, such as an empty array, comes back as success with
    // no value.
    return fetchObject(apiUrl(u"get_series_info") + QLatin1String("&series_id=") + text::encodeComponent(seriesId),
                       _limits.infoMs, _limits.infoBytes);
}

QCoro::Task<XtreamResult<std::optional<JsonObject>>> XtreamClient::vodInfo(QString vodId) const
{
    return fetchObject(apiUrl(u"get_vod_info") + QLatin1String("&vod_id=") + text::encodeComponent(vodId), _limits.infoMs,
                       _limits.infoBytes);
}

// Kind "movie", id "42" and an empty extension give the base followed by "/movie/", the user name,
// the password and "42.mp4". The extension is expected without its dot, which is added here.
QString XtreamClient::_streamUrl(QStringView kind, QStringView id, QStringView extension) const
{
    // Callers must check for an empty result: it is the only sign that the base address was
    // unusable.
    if (!http::isWebUrl(_baseUrl))
        return {};
    QString url = _baseUrl;
    url += u'/';
    url += kind;
    url += u'/';
    url += _login.username;
    url += u'/';
    url += _login.password;
    url += u'/';
    url += id;
    url += u'.';
    url += extension.isEmpty() ? QStringView(u"mp4") : extension;
    return url;
}

QString XtreamClient::movieUrl(QStringView id, QStringView extension) const { return _streamUrl(u"movie", id, extension); }

QString XtreamClient::episodeUrl(QStringView id, QStringView extension) const
{
    // Episodes use the "series" path segment, and the id goes in as the file name just as for a
    // movie.
    return _streamUrl(u"series", id, extension);
}
