// The one HTTP helper: GET, POST of a JSON body and a streamed GET on the GUI thread, awaited with QCoro.
// Every call is bounded by a whole-request deadline and a body-size cap; only http and https URLs are
// fetched. Failures carry fixed texts, never the URL (it may hold credentials). The calls speak HTTP/1.1
// over a socket of their own (http_wire.h) so that the URL text reaches the server byte for byte: the
// network manager's QUrl rewrites escapes ("%41" becomes "A").
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QCoroTask>
#include <functional>
#include <utility>

class QNetworkAccessManager;

enum class HttpError { None, Timeout, Network, TooLarge, BadUrl, Aborted };

struct HttpOptions
{
    int timeoutMs = 30000;  // whole request, body included; 0 or less: none (a stream bounded by stallMs)
    qint64 maxBytes = 8ll << 20;  // body cap
    bool followRedirects = true;  // panel POSTs pass false
    QList<std::pair<QByteArray, QByteArray>> headers;  // extra request headers
};

struct HttpResponse
{
    HttpError error = HttpError::None;  // transport failure, if any
    int status = 0;  // HTTP status when an answer arrived
    QList<std::pair<QByteArray, QByteArray>> headers;  // response headers, as received
    QByteArray body;

    // An answer arrived (any status).
    bool answered() const { return error == HttpError::None && status > 0; }
    // An answer below 400.
    bool ok() const { return answered() && status < 400; }
    // "timeout", "network", "too large", "bad url", "aborted", "HTTP <status>" for 400 and more, else "".
    QString errorText() const;
    // Header value by name, compared without regard to case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

namespace http {
// The network manager of the GUI thread, for other uses (created on first use); the calls below do not
// go through it.
QNetworkAccessManager &manager();
// Completes every call in flight now with Aborted. The same happens by itself when the application object
// goes away, after which every new call answers Aborted at once.
void abortPending();
// True for an absolute http or https URL with a host.
bool isWebUrl(const QString &url);

// The URL text is sent byte for byte: percent escapes already in it stay as they are.
QCoro::Task<HttpResponse> get(QString url, HttpOptions options = {});
QCoro::Task<HttpResponse> postJson(QString url, QByteArray body, HttpOptions options = {});

// Streamed GET: onHead sees the status and headers once (return false to stop); onChunk sees each piece
// of the body as it arrives (return false to stop, reported as Aborted). The returned response has no
// body. maxBytes bounds the streamed total; timeoutMs is the whole deadline, stallMs (0 = off) the
// longest wait for the next bytes, reported as Timeout.
QCoro::Task<HttpResponse> stream(QString url, HttpOptions options, int stallMs,
                                 std::function<bool(const HttpResponse &head)> onHead,
                                 std::function<bool(QByteArrayView chunk)> onChunk);
}  // namespace http
