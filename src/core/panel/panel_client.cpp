/*
 * Posts JSON requests to a list of panel base URLs, one at a time, until one gives an answer that
 * ends the call. post() builds the request and the order of bases, and _tryBase() sends it sealed
 * to "/v2", moving to the plain variant in _sendV1() when an https base answers 404. Both return
 * an attempt: without a response the loop goes on to the next base, with one it stops, except that
 * an access error is held while later bases are tried. Between calls the client remembers which
 * bases speak only the plain variant and which base last answered.
 */
#include "core/panel/panel_client.h"

#include "core/config/config.h"
#include "core/net/http.h"
#include "core/panel/panel_data.h"
#include "core/text/text.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QStringDecoder>

namespace {

Q_LOGGING_CATEGORY(lcPanel, "tavlo.panel")

constexpr qint64 maxAnswerBytes = 4ll << 20;

bool isHttps(const QString &base) { return base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive); }

HttpOptions httpOptions(int timeoutMs)
{
    HttpOptions o;
    o.timeoutMs = timeoutMs;
    o.maxBytes = maxAnswerBytes;
    o.followRedirects = false;  // a redirect must not carry a panel request elsewhere
    o.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    return o;
}

}  // namespace

// Each host gives https first, then http: hosts a and b become https a, http a, https b, http b,
// which is also the order post() walks when given this list.
QStringList defaultPanelBases()
{
    QStringList bases;
    for (const QString &host : config::panelHosts()) {
        bases.append(QStringLiteral("https://") + host + QStringLiteral("/api"));
        bases.append(QStringLiteral("http://") + host + QStringLiteral("/api"));
    }
    return bases;
}

// --- PanelResponse -----------------------------------------------------------------------------------------

const PanelResponse PanelResponse::failedResponse{true, false, std::nullopt};
// As an attempt's response this ends the loop in post(): no further base is asked, and lastGood
// stays as it was.
const PanelResponse PanelResponse::notFoundResponse{false, true, std::nullopt};

std::optional<JsonObject> PanelResponse::data() const
{
    if (!body)
        return std::nullopt;
    const JsonValue &d = (*body)[u"data"];
    if (!d.isObject())
        return std::nullopt;
    return d.toObject();
}

// Builds a body locally in the shape of a panel error. It has no "data" member, so data() on it
// gives nullopt.
PanelResponse PanelResponse::_accessServerError(const QString &code)
{
    PanelResponse r;
    r.body = JsonObject{{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("code"), code}};
    return r;
}

// --- PanelClient -------------------------------------------------------------------------------------------

PanelClient::PanelClient(QStringList baseList, PanelEnvelope env, PanelIdentity id, QObject *parent)
    : QObject(parent), bases(std::move(baseList)), envelope(std::move(env)), identity(std::move(id))
{
}

QString PanelClient::noSecretText()
{
    return QStringLiteral("The panel's shared secret is not configured (TAVLO_PANEL_SECRET): panel calls are off.");
}

// An unset mac or appType callback yields an empty string, while device_info is left out when its
// callback is unset or returns nothing.
JsonObject PanelClient::_request(const JsonObject &extra) const
{
    JsonObject r;
    r.insert(QStringLiteral("mac_address"), identity.mac ? identity.mac() : QString());
    r.insert(QStringLiteral("app_type"), identity.appType ? identity.appType() : QString());
    r.insert(QStringLiteral("version"), config::version());
    for (const auto &[key, value] : extra.members())
        r.insert(key, value);
    if (identity.deviceInfo) {
        if (const auto info = identity.deviceInfo())
            r.insert(QStringLiteral("device_info"), JsonValue(*info));
    }
    return r;
}

// Decodes the body by its Content-Type; nullopt means the bytes do not fit the encoding. For
// charset="utf-8" the quotes are stripped, giving utf-8. If charset is repeated, the last
// non-empty parameter counts.
std::optional<QString> PanelClient::_bodyText(const HttpResponse &response)
{
    const QByteArray type = response.header("Content-Type");
    const QList<QByteArray> parts = type.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.size() > 8 && p.left(8).toLower() == "charset=") {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty()) {
        if (mime == "application/json")
            return text::utf8Strict(response.body);
        return QString::fromLatin1(response.body);
    }
    const auto encoding = QStringConverter::encodingForName(charset.constData());
    if (!encoding)
        return QString::fromLatin1(response.body);
    if (*encoding == QStringConverter::Utf8)
        return text::utf8Strict(response.body);
    QStringDecoder decoder(*encoding);
    // decode() converts lazily, when its result becomes a QString, so hasError() is meaningful
    // only after this assignment; with auto here it would be asked too early.
    QString decoded = decoder.decode(response.body);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<JsonObject> PanelClient::_json(const QString &body)
{
    const auto v = JsonValue::parse(body.toUtf8());
    if (!v || !v->isObject())
        return std::nullopt;
    return v->toObject();
}

// A missing or "generic" code gives an empty attempt, so post() just moves on; a specific code is
// flagged as an access error.
PanelClient::_Attempt PanelClient::_access5xx(const std::optional<JsonObject> &answer)
{
    const auto code = PanelData::accessError(answer);
    if (!code || *code == QLatin1String("generic"))
        return {};
    return {PanelResponse::_accessServerError(*code), true};
}

// Parameters are taken by value because a coroutine outlives the caller's expression: references
// could dangle after the first suspension.
QCoro::Task<PanelResponse> PanelClient::post(QString path, PanelPostOptions options)
{
    if (!envelope.isUsable()) {
        // Nothing is sent: without the secret an answer cannot be verified, and the plain variant is only
        // ever a fallback learnt from an enveloped call.
        if (!_warned) {
            _warned = true;
            qCWarning(lcPanel, "%s", qPrintable(noSecretText()));
        }
        co_return PanelResponse::failedResponse;
    }

    const JsonObject request = _request(options.extra);

    QList<int> order;
    // With three bases, pin 1 gives the order {1}; pin 3 or -1 is out of range and ignored, giving
    // {0, 1, 2}. With single and no valid pin, only base 0 is tried.
    if (options.pin && *options.pin >= 0 && *options.pin < bases.size()) {
        order.append(*options.pin);
    } else {
        for (int i = 0; i < bases.size(); ++i)
            order.append(i);
    }
    if (options.single && order.size() > 1)
        order = order.mid(0, 1);

    // The client may be destroyed while a request is awaited, so self is checked after each resume
    // before any member is touched.
    QPointer<PanelClient> self(this);
    std::optional<PanelResponse> access;
    int accessIndex = -1;
    for (const int index : order) {
        const _Attempt attempt = co_await _tryBase(index, path, request, options);
        if (!self)
            co_return PanelResponse::failedResponse;
        if (!attempt.response)
            continue;
        // Kept in case no other base does better. If base 0 reports an access error and base 1
        // answers normally, base 1's answer is returned; if base 1 is unreachable, base 0's error
        // is. Of several access errors the last one stays.
        if (attempt.accessError) {
            access = attempt.response;
            accessIndex = index;
            continue;
        }
        // Failed and not-found responses carry no body and also end the call, but must not mark
        // the base as good.
        if (attempt.response->body)
            lastGood = index;
        co_return *attempt.response;
    }
    if (access) {
        lastGood = accessIndex;
        co_return *access;
    }
    co_return PanelResponse::failedResponse;
}

QCoro::Task<PanelClient::_Attempt> PanelClient::_tryBase(int index, QString path, JsonObject request,
                                                         PanelPostOptions options)
{
    const QString base = bases.at(index);
    // This base answered 404 to "/v2" before, so that request is skipped; a v2only call gets
    // not-found without sending anything.
    if (_v1Bases.contains(base)) {
        if (options.v2only)
            co_return _Attempt{PanelResponse::notFoundResponse};
        co_return co_await _sendV1(base, path, request, options);
    }

    QPointer<PanelClient> self(this);
    const JsonObject wrapped{{QStringLiteral("data"), JsonValue(request)}};
    bool retried = false;
    HttpResponse reply;
    std::optional<PanelOpened> opened;
    for (;;) {
        // Sealed inside the loop so that the resend is encrypted anew, after adoptServerTime() has
        // run.
        const JsonObject sealed = envelope.encrypt(wrapped);
        if (sealed.isEmpty())
            co_return _Attempt{};
        reply = co_await http::postJson(base + QStringLiteral("/v2") + path, JsonValue(sealed).toJson(),
                                        httpOptions(options.timeoutMs));
        if (!self)
            co_return _Attempt{};
        if (!reply.answered())
            co_return _Attempt{};
        if (reply.status == 404) {
            if (options.v2only)
                co_return _Attempt{PanelResponse::notFoundResponse};
            // Partner passwords and device keys travel in the clear in the plain variant: only over https.
            if (!isHttps(base))
                co_return _Attempt{};
            // Remembered before the plain request is sent, and kept even if that fails. A v2only
            // call or an http base returns above without marking anything.
            _v1Bases.insert(base);
            co_return co_await _sendV1(base, path, request, options);
        }
        const auto bodyText = _bodyText(reply);
        opened = bodyText ? envelope.decrypt(*bodyText) : std::nullopt;
        // An answer carrying a server time asks for one resend with that time adopted. A second
        // one gives up on this base, so at most two sealed requests go out per attempt.
        if (opened && opened->serverTime) {
            if (retried)
                co_return _Attempt{};
            envelope.adoptServerTime(*opened->serverTime);
            retried = true;
            continue;
        }
        break;
    }

    const std::optional<JsonObject> data = opened ? opened->data : std::nullopt;
    const int status = reply.status;
    // A 200 with opened data is the answer; a 403 with data is one only under answer4xx, otherwise
    // the next base is tried. A 200 that does not open also falls through to the next base.
    if (data && (status < 400 || (options.answer4xx && status < 500)))
        co_return _Attempt{PanelResponse{false, false, data}};
    // Checked before accessErrors, so when both options are set a 5xx ends the whole call as
    // failed and its code is not read.
    if (options.stop5xx && status >= 500)
        co_return _Attempt{PanelResponse::failedResponse};
    if (!options.accessErrors || status < 500)
        co_return _Attempt{};
    if (data)
        co_return _access5xx(data);
    // A 5xx body that did not open is read as plain JSON, and only its access code is taken from
    // it.
    const auto bodyText = _bodyText(reply);
    co_return _access5xx(bodyText ? _json(*bodyText) : std::nullopt);
}

// Sends the same request unsealed, without "/v2" in the URL, and sorts the answer by the same
// options as _tryBase(). Here the body handed back is the whole JSON object of the answer.
QCoro::Task<PanelClient::_Attempt> PanelClient::_sendV1(QString base, QString path, JsonObject request,
                                                        PanelPostOptions options)
{
    // Never in the clear over http, whatever marked the base.
    if (!isHttps(base))
        co_return _Attempt{};
    QPointer<PanelClient> self(this);
    JsonObject plain;
    plain.insert(QStringLiteral("data"), JsonValue(request));
    plain.insert(QStringLiteral("non_encrypted"), 1);
    const HttpResponse reply = co_await http::postJson(base + path, JsonValue(plain).toJson(),
                                                       httpOptions(options.timeoutMs));
    if (!self)
        co_return _Attempt{};
    if (!reply.answered())
        co_return _Attempt{};
    if (reply.status == 404)
        co_return _Attempt{PanelResponse::notFoundResponse};
    const auto bodyText = _bodyText(reply);
    const std::optional<JsonObject> object = bodyText ? _json(*bodyText) : std::nullopt;
    const int status = reply.status;
    // Any status below 400 counts, 3xx included, but only with a JSON object as body; otherwise
    // post() goes on to the next base.
    if (status < 400) {
        if (object)
            co_return _Attempt{PanelResponse{false, false, object}};
        co_return _Attempt{};
    }
    if (options.answer4xx && status <= 499 && object)
        co_return _Attempt{PanelResponse{false, false, object}};
    if (options.stop5xx && status >= 500)
        co_return _Attempt{PanelResponse::failedResponse};
    if (options.accessErrors && status >= 500)
        co_return _access5xx(object);
    co_return _Attempt{};
}
