#include "core/net/http.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

constexpr int kMaxRedirects = 10;

// The URL text as bytes, kept as written: escapes such as "%41" stay escaped, "+" and "=" stay as they
// are. Characters that may not appear in a URL at all (blanks, non-ASCII) are escaped by QUrl.
std::optional<QUrl> webUrl(const QString &text)
{
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme();  // QUrl lowers the scheme
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

QNetworkRequest makeRequest(const QUrl &url, const HttpOptions &o)
{
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     o.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                       : QNetworkRequest::ManualRedirectPolicy);
    req.setMaximumRedirectsAllowed(kMaxRedirects);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // gzip: the manager asks for it and inflates the answer, as long as no Accept-Encoding is set here.
    for (const auto &[name, value] : o.headers)
        req.setRawHeader(name, value);
    return req;
}

// Errors of the HTTP layer that still carry a real answer (status and body); everything else is a
// failure of the transport.
bool isAnswerError(QNetworkReply::NetworkError e)
{
    return e == QNetworkReply::NoError || (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
           || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What a running exchange decided on its own: the deadline passed, the cap was reached, a callback
// stopped it.
struct Exchange
{
    HttpError stop = HttpError::None;
    qint64 received = 0;
    bool headSeen = false;
    QByteArray body;
};

void stopWith(QNetworkReply *reply, Exchange &x, HttpError why)
{
    if (x.stop == HttpError::None)
        x.stop = why;
    if (reply->isRunning())
        reply->abort();
}

void fillHead(QNetworkReply *reply, HttpResponse &r)
{
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.headers.clear();
    for (const auto &[k, v] : reply->rawHeaderPairs())
        r.headers.append({k, v});
}

// Arms the whole-request deadline on the reply.
void armDeadline(QNetworkReply *reply, const HttpOptions &o, const std::shared_ptr<Exchange> &x)
{
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, x] { stopWith(reply, *x, HttpError::Timeout); });
    deadline->start(std::max(o.timeoutMs, 0));
}

HttpResponse finish(QNetworkReply *reply, const Exchange &x, HttpResponse r)
{
    const QNetworkReply::NetworkError e = reply->error();
    if (x.stop != HttpError::None) {
        r.error = x.stop;
    } else if (!isAnswerError(e)) {
        r.error = HttpError::Network;
    }
    if (r.error == HttpError::None) {
        fillHead(reply, r);
        if (r.status <= 0)
            r.error = HttpError::Network;
    } else if (r.status == 0 && x.headSeen) {
        fillHead(reply, r);
    }
    if (r.error != HttpError::None)
        r.body.clear();
    return r;
}

QCoro::Task<HttpResponse> send(QByteArray verb, QString urlText, QByteArray body, HttpOptions o)
{
    HttpResponse result;
    const auto url = webUrl(urlText);
    if (!url) {
        result.error = HttpError::BadUrl;
        co_return result;
    }
    QNetworkRequest req = makeRequest(*url, o);
    if (verb == "POST" && !req.hasRawHeader("Content-Type"))
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = verb == "POST" ? http::manager().post(req, body) : http::manager().get(req);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    auto x = std::make_shared<Exchange>();
    armDeadline(reply, o, x);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, x, o] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (o.followRedirects && isRedirect(status))
            return;
        x->headSeen = true;
        // A declared length over the cap fails at once, before the body is read.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > o.maxBytes
            && reply->rawHeader("Content-Encoding").isEmpty())
            stopWith(reply, *x, HttpError::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, x, o] {
        if (x->stop != HttpError::None)
            return;
        const QByteArray piece = reply->readAll();
        x->received += piece.size();
        if (x->received > o.maxBytes) {
            stopWith(reply, *x, HttpError::TooLarge);
            return;
        }
        x->body += piece;
    });

    co_await reply;

    if (x->stop == HttpError::None) {
        const QByteArray rest = reply->readAll();
        x->received += rest.size();
        if (x->received > o.maxBytes)
            x->stop = HttpError::TooLarge;
        else
            x->body += rest;
    }
    result.body = std::move(x->body);
    co_return finish(reply, *x, std::move(result));
}

} // namespace

// --- HttpResponse --------------------------------------------------------------------------------------

QString HttpResponse::errorText() const
{
    switch (error) {
    case HttpError::Timeout: return QStringLiteral("timeout");
    case HttpError::Network: return QStringLiteral("network");
    case HttpError::TooLarge: return QStringLiteral("too large");
    case HttpError::BadUrl: return QStringLiteral("bad url");
    case HttpError::Aborted: return QStringLiteral("aborted");
    case HttpError::None: break;
    }
    if (status >= 400)
        return QStringLiteral("HTTP %1").arg(status);
    return {};
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[k, v] : headers)
        if (QByteArrayView(k).compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool HttpResponse::hasHeader(QByteArrayView name) const
{
    for (const auto &h : headers)
        if (QByteArrayView(h.first).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// --- Calls ------------------------------------------------------------------------------------------------

namespace http {

QNetworkAccessManager &manager()
{
    static QPointer<QNetworkAccessManager> m;
    if (!m) {
        m = new QNetworkAccessManager;  // lives as long as the process
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        m->setAutoDeleteReplies(false);
    }
    return *m;
}

bool isWebUrl(const QString &url)
{
    return webUrl(url).has_value();
}

QCoro::Task<HttpResponse> get(QString url, HttpOptions options)
{
    co_return co_await send("GET", std::move(url), {}, std::move(options));
}

QCoro::Task<HttpResponse> postJson(QString url, QByteArray body, HttpOptions options)
{
    co_return co_await send("POST", std::move(url), std::move(body), std::move(options));
}

QCoro::Task<HttpResponse> stream(QString urlText, HttpOptions o, int stallMs,
                                 std::function<bool(const HttpResponse &head)> onHead,
                                 std::function<bool(QByteArrayView chunk)> onChunk)
{
    HttpResponse result;
    const auto url = webUrl(urlText);
    if (!url) {
        result.error = HttpError::BadUrl;
        co_return result;
    }
    QNetworkReply *reply = manager().get(makeRequest(*url, o));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    auto x = std::make_shared<Exchange>();
    armDeadline(reply, o, x);
    QTimer *stall = nullptr;
    if (stallMs > 0) {
        stall = new QTimer(reply);
        stall->setSingleShot(true);
        stall->setTimerType(Qt::PreciseTimer);
        QObject::connect(stall, &QTimer::timeout, reply, [reply, x] { stopWith(reply, *x, HttpError::Timeout); });
        stall->start(stallMs);
    }

    // The head once, before any body: when the headers arrive, or with the first bytes, or at the end.
    auto deliverHead = [reply, x, o, onHead](bool atEnd) {
        if (x->headSeen || x->stop != HttpError::None)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status <= 0 || (!atEnd && o.followRedirects && isRedirect(status)))
            return;
        if (atEnd && !isAnswerError(reply->error()))
            return;  // the transport failed: no head to show
        x->headSeen = true;
        HttpResponse head;
        fillHead(reply, head);
        if (onHead && !onHead(head))
            stopWith(reply, *x, HttpError::Aborted);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [deliverHead] { deliverHead(false); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, x, o, stall, stallMs, deliverHead, onChunk] {
        deliverHead(false);
        if (x->stop != HttpError::None)
            return;
        if (stall)
            stall->start(stallMs);
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty())
            return;
        x->received += piece.size();
        if (x->received > o.maxBytes) {
            stopWith(reply, *x, HttpError::TooLarge);
            return;
        }
        if (onChunk && !onChunk(piece))
            stopWith(reply, *x, HttpError::Aborted);
    });

    co_await reply;

    if (x->stop == HttpError::None && isAnswerError(reply->error())) {
        deliverHead(true);
        const QByteArray rest = x->stop == HttpError::None ? reply->readAll() : QByteArray();
        if (!rest.isEmpty()) {
            x->received += rest.size();
            if (x->received > o.maxBytes)
                x->stop = HttpError::TooLarge;
            else if (onChunk && !onChunk(rest))
                x->stop = HttpError::Aborted;
        }
    }
    result = finish(reply, *x, std::move(result));
    result.body.clear();
    co_return result;
}

} // namespace http
