// The HTTP/1.1 exchange under the helper (private to this module). It writes the request target exactly
// as the URL text has it: QUrl, and so the network manager, rewrites escapes ("%41" becomes "A", "%2b"
// becomes "%2B"), and account servers receive credentials as typed.
#pragma once

#include "core/net/http.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;

namespace http::wire {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

struct Target
{
    bool tls = false;
    QString host;  // for the connection (IPv6 without brackets)
    quint16 port = 0;
    QByteArray hostHeader;  // "host" or "host:port", IPv6 in brackets
    QByteArray path;  // the request target: path and query, as written
    QByteArray origin() const;  // "http://host[:port]"
};

// An absolute http or https URL with a host, split without decoding. Bytes that may not appear in a
// request line at all (controls, blanks, non-ASCII, " # < > \ ^ ` { | }) are escaped; everything else,
// "%" escapes included, stays as written. A "#" after the path is data, not a fragment: credentials
// are pasted into URLs as typed, and a password may hold one. User info is not sent.
std::optional<Target> parseTarget(const QString &url);
// A Location header against the URL that answered; nullopt when it is not an http or https URL.
std::optional<Target> resolveLocation(const Target &base, const QByteArray &location);

// Inflates gzip, zlib or raw deflate bodies as they arrive, in bounded pieces. What it may make is capped
// twice: by the body cap, and by the compressed bytes it was given (past the first MiB, at most 100
// inflated bytes for each; real answers inflate about ten times), so a small bomb fails early whatever
// the cap of its call.
class Inflater
{
public:
    enum class Result { Ok, Corrupt, TooLarge };
    static constexpr qint64 freeBytes = 1 << 20;
    static constexpr qint64 maxRatio = 100;

    // maxOut: the body cap (inflated bytes); negative for none.
    explicit Inflater(bool rawDeflateAllowed, qint64 maxOut = -1);
    ~Inflater();
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
    // Queues compressed bytes (copied); nothing is inflated yet.
    void push(QByteArrayView in);
    // Inflates queued bytes, appending to out until about budget bytes were made or the queue is empty.
    // Stops the moment a cap is passed (TooLarge) or the data is corrupt; both are final.
    Result inflateSome(QByteArray &out, qint64 budget);
    // Compressed bytes queued and not yet inflated.
    bool hasInput() const;
    // The stream ended where it should (nothing cut off, nothing queued).
    bool complete() const;
    qint64 totalIn() const;
    qint64 totalOut() const;

private:
    struct State;
    std::unique_ptr<State> _s;
};

// One request and its answer over one connection, closed afterwards. Callbacks run from the socket's
// signals; a callback that returns an error other than None stops the exchange with that error.
class Exchange : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        Target target;
        QByteArray method = "GET";
        Headers headers;
        QByteArray body;
        bool stopAtRedirect = false;  // a redirect's head ends the exchange without onHead
        // Keep the body (takeBody()); onData then sees each piece after it was kept. Room for a declared
        // length up to maxBody is reserved at once; an inflated body stops as TooLarge past it.
        bool collect = false;
        qint64 maxBody = 0;
    };
    using HeadFn = std::function<HttpError(int status, const Headers &headers)>;
    using DataFn = std::function<HttpError(QByteArrayView bytes)>;

    Exchange(Request request, HeadFn onHead, DataFn onData, QObject *parent = nullptr);
    ~Exchange() override;

    void start();
    // Ends the exchange now with this error (once; later calls change nothing).
    void stop(HttpError why);

    bool isDone() const { return _done; }
    HttpError error() const { return _error; }
    int status() const { return _status; }
    const Headers &headers() const { return _headers; }
    bool headSeen() const { return _headSeen; }
    // The kept body (collect), unpacked.
    QByteArray takeBody() { return std::exchange(_collected, {}); }

signals:
    // Queued after the end, never from inside the caller's own call.
    void finished();

private:
    enum class Body { None, Length, Chunked, UntilClose };
    void _onConnected();
    void _onReadyRead();
    void _onClosed();
    bool _parseHead();
    bool _pump(qint64 budget);
    qint64 _readDirect(qint64 n);
    void _bodyDone();
    bool _parseBody();
    bool _deliver(QByteArrayView raw);
    bool _inflateQueued();
    void _closedDone();
    void _end(HttpError why);

    Request _req;
    HeadFn _onHead;
    DataFn _onData;
    QTcpSocket *_sock = nullptr;  // a QSslSocket for https
    QByteArray _in;  // the head, chunk framing and bytes read with it
    qsizetype _inPos = 0;  // of _in, consumed
    bool _posted = false;  // a read of what is left is queued
    QByteArray _collected;
    QByteArray _scratch;
    bool _done = false;
    bool _headSeen = false;
    HttpError _error = HttpError::None;
    int _status = 0;
    Headers _headers;
    Body _body = Body::None;
    qint64 _left = 0;  // of Length, or of the current chunk
    int _chunkState = 0;  // 0 size line, 1 data, 2 data's CRLF, 3 trailers
    std::unique_ptr<Inflater> _inflater;
    QByteArray _inflated;
    qint64 _inflatedThisEvent = 0;
    bool _bodyEnded = false;  // all body bytes arrived; what is left queued in the inflater ends it
    bool _closed = false;  // the peer closed; what is buffered is still read, event by event
};

}  // namespace http::wire
