/*
 * Answers HTTP requests on loopback from scripted replies, which can be delayed, gated, dripped,
 * cut short, left hanging or dropped. Each socket has a Conn in _conns and serves one exchange:
 * _read() gathers and parses the request, _dispatch() picks the reply and works out ranges,
 * _sendHead() writes the head, and _pump() feeds the body as the socket drains until _finish()
 * ends it. Everything runs on signals and timers, so the server's thread must run an event loop.
 * Callbacks borrow bare Conn pointers, which hold only while the socket is a key of _conns.
 */
#include "test_server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A head that has grown past this without its closing blank line ends the connection.
constexpr qsizetype kMaxHead = 1 << 20;
constexpr qint64 kPiece = 64 * 1024;
// The most body data left waiting in a socket's write buffer, so that a large file is read as the
// client takes it instead of all at once.
constexpr qint64 kHighWater = 256 * 1024;

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The first match wins. A missing header and an empty one look the same here; hasHeaderIn() tells
// them apart.
QByteArray findHeader(const TestHeaders &headers, QByteArrayView name)
{
    for (const auto &[k, v] : headers)
        if (sameName(k, name))
            return v;
    return {};
}

bool hasHeaderIn(const TestHeaders &headers, QByteArrayView name)
{
    for (const auto &h : headers)
        if (sameName(h.first, name))
            return true;
    return false;
}

// A script may use a code not listed; it gets a placeholder phrase, as clients go by the number.
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a length. nullopt: not one well-formed range (ignored);
// an empty pair (-1, -1): unsatisfiable.
std::optional<std::pair<qint64, qint64>> parseRange(QByteArray range, qint64 length)
{
    range = range.trimmed();
    if (!range.startsWith("bytes="))
        return std::nullopt;
    range = range.mid(6).trimmed();
    // Several ranges would need a multipart answer. Treated as no range, they get the whole body
    // with 200.
    if (range.contains(','))
        return std::nullopt;
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray a = range.left(dash).trimmed(), b = range.mid(dash + 1).trimmed();
    bool okA = true, okB = true;
    // A suffix counts from the end: "-200" of 1000 bytes is 800 to 999, and "-5000" is clamped to
    // 0 to 999.
    if (a.isEmpty()) {
        const qint64 n = b.toLongLong(&okB);
        if (!okB || n < 0)
            return std::nullopt;
        if (n == 0 || length == 0)
            return std::pair<qint64, qint64>{-1, -1};
        return std::pair<qint64, qint64>{std::max<qint64>(length - n, 0), length - 1};
    }
    const qint64 first = a.toLongLong(&okA);
    qint64 last = b.isEmpty() ? length - 1 : b.toLongLong(&okB);
    // A backward range such as "500-100" is malformed and ignored, whereas a start past the end is
    // well formed and leads to 416.
    if (!okA || !okB || first < 0 || (!b.isEmpty() && last < first))
        return std::nullopt;
    if (first >= length)
        return std::pair<qint64, qint64>{-1, -1};
    // The end is clamped to the body: "900-5000" of 1000 bytes is 900 to 999.
    return std::pair<qint64, qint64>{first, std::min(last, length - 1)};
}

}  // namespace

// --- Request and reply records ---------------------------------------------------------------------

QByteArray TestRequest::header(QByteArrayView name) const { return findHeader(headers, name); }

bool TestRequest::hasHeader(QByteArrayView name) const { return hasHeaderIn(headers, name); }

// The value is returned as sent, without percent-decoding. The first pair with the key wins, and
// only its first "=" splits it: "t=a=b" gives "a=b". A missing key and a key without a value both
// give an empty array.
QByteArray TestRequest::queryValue(QByteArrayView key) const
{
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (QByteArrayView(pair.constData(), eq < 0 ? pair.size() : eq) == key)
            return eq < 0 ? QByteArray() : pair.mid(eq + 1);
    }
    return {};
}

// Appends without replacing, so a name given twice is sent twice. Returns the reply for chaining.
TestReply &TestReply::header(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

TestReply TestReply::text(QByteArray body, int status, QByteArray contentType)
{
    TestReply r;
    r.status = status;
    r.body = std::move(body);
    r.header("Content-Type", std::move(contentType));
    return r;
}

TestReply TestReply::json(QByteArray body, int status) { return text(std::move(body), status, "application/json"); }

TestReply TestReply::statusOnly(int status)
{
    TestReply r;
    r.status = status;
    return r;
}

TestReply TestReply::redirect(QByteArray location, int status)
{
    TestReply r;
    r.status = status;
    r.header("Location", std::move(location));
    return r;
}

void TestGate::open()
{
    // The flag is set and the list emptied before the callbacks run, so each waiter runs once, and
    // a reply reaching the gate meanwhile goes straight through.
    _open = true;
    const std::vector<std::function<void()>> waiting = std::exchange(_waiting, {});
    for (const auto &f : waiting)
        f();
}

TestReply TestReply::hanging()
{
    TestReply r;
    r.hang = true;
    return r;
}

// The connection is accepted and the request read and logged first; only then does _dispatch()
// abort the socket.
TestReply TestReply::refused()
{
    TestReply r;
    r.refuse = true;
    return r;
}

TestReply TestReply::bytes(QByteArray body, QByteArray contentType)
{
    TestReply r = text(std::move(body), 200, std::move(contentType));
    r.ranges = true;
    return r;
}

// Only the path is kept. _dispatch() opens the file for each request, so it may be created after
// the route is set.
TestReply TestReply::fromFile(QString path, QByteArray contentType)
{
    TestReply r = text({}, 200, std::move(contentType));
    r.file = std::move(path);
    r.ranges = true;
    return r;
}

// --- Server ------------------------------------------------------------------------------------------

struct TestServer::Conn
{
    // Moves forward only. Answering covers the wait for a delay or a gate, and a hanging reply
    // stays there. Done is set before the server ends an exchange itself, so that _closed() does
    // not take it for a client leaving.
    enum class State { Head, Body, Answering, Sending, Done };
    QPointer<QTcpSocket> sock;
    State state = State::Head;
    // Bytes received and not yet parsed; a request may arrive in many pieces.
    QByteArray in;
    TestRequest req;
    qint64 contentLength = 0;
    bool chunked = false;
    TestReply reply;
    // The body to send: a slice of reply.body, or of a file.
    std::unique_ptr<QFile> file;
    // Position in reply.body. A file is read from its own position instead, set once by the seek
    // in _dispatch().
    qint64 offset = 0;
    // Body bytes still to send, after the range, HEAD and the cut have been applied.
    qint64 remaining = 0;
    // True only when cutAfter really shortened the body; otherwise stallAfterCut has no effect.
    bool cut = false;
    // A child of the socket, so it is deleted with it. Once set, the timer paces the body instead
    // of bytesWritten.
    QTimer *drip = nullptr;
};

TestServer::TestServer(QObject *parent) : QObject(parent)
{
    _server = new QTcpServer(this);
    // QTcpServer stops accepting while this many connections wait, and its default of 30 is low
    // for a burst.
    _server->setMaxPendingConnections(1000);
    connect(_server, &QTcpServer::newConnection, this, &TestServer::_accept);
    // Port 0 lets the system pick a free one. It is remembered so that resumeListening() can take
    // it again.
    if (_server->listen(QHostAddress::LocalHost, 0))
        _port = _server->serverPort();
}

TestServer::~TestServer()
{
    // The sockets are children of the QTcpServer, which would be deleted only after this object's
    // members are gone, so they are deleted here. Disconnecting first matters: abort() emits
    // disconnected at once, and _closed() would run during the teardown.
    const auto conns = _conns;
    _conns.clear();
    for (const auto &c : conns) {
        if (c->sock) {
            c->sock->disconnect(this);
            c->sock->abort();
            delete c->sock.data();
        }
    }
}

bool TestServer::isListening() const { return _server->isListening(); }

quint16 TestServer::port() const { return _port; }

QString TestServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

QString TestServer::url(QStringView pathAndQuery) const { return baseUrl() + pathAndQuery.toString(); }

void TestServer::route(const QByteArray &path, TestReply reply)
{
    // The handler returns a copy each time, so the headers and status that _dispatch() changes do
    // not carry over to the next request.
    _exact.insert(path, [reply](const TestRequest &) { return reply; });
}

void TestServer::route(const QByteArray &path, TestHandler handler) { _exact.insert(path, std::move(handler)); }

void TestServer::routePrefix(const QByteArray &prefix, TestHandler handler)
{
    // A known prefix gets the new handler in place, so the list holds each prefix once.
    for (auto &p : _prefixes) {
        if (p.first == prefix) {
            p.second = std::move(handler);
            return;
        }
    }
    _prefixes.append({prefix, std::move(handler)});
}

void TestServer::unroute(const QByteArray &path)
{
    // Removes both kinds of route under that name, the exact one and the prefix.
    _exact.remove(path);
    _prefixes.removeIf([&](const auto &p) { return p.first == path; });
}

void TestServer::setFallback(TestHandler handler) { _fallback = std::move(handler); }

// Ends only the listening; connections already accepted go on.
void TestServer::stopListening() { _server->close(); }

bool TestServer::resumeListening()
{
    if (_server->isListening())
        return true;
    // The same port keeps the URLs already handed out valid. False when another program has taken
    // it meanwhile.
    return _server->listen(QHostAddress::LocalHost, _port);
}

quint16 TestServer::closedPort()
{
    // A privileged port: a port taken from the ephemeral range and closed again can be handed to another
    // test's server running beside this one, which then answers (or hangs) in its place.
    return 9;  // discard: nothing listens there on a test machine
}

// Compares the path without its query. Requests that were refused or left hanging are included,
// since they are logged before they are answered.
QList<TestRequest> TestServer::requestsTo(QByteArrayView path) const
{
    QList<TestRequest> out;
    for (const TestRequest &r : _log)
        if (r.path == path)
            out.append(r);
    return out;
}

TestRequest TestServer::lastRequest() const { return _log.isEmpty() ? TestRequest{} : _log.last(); }

int TestServer::openConnections() const { return int(_conns.size()); }

void TestServer::_accept()
{
    while (QTcpSocket *s = _server->nextPendingConnection()) {
        auto c = std::make_shared<Conn>();
        c->sock = s;
        // _conns owns the Conn; the slots only borrow it.
        Conn *raw = c.get();
        _conns.insert(s, c);
        connect(s, &QTcpSocket::readyRead, this, [this, raw] { _read(raw); });
        connect(s, &QTcpSocket::bytesWritten, this, [this, raw] { _pump(raw, false); });
        connect(s, &QTcpSocket::disconnected, this, [this, raw] { _closed(raw); });
        // Bytes that came before the slot was connected raise no further readyRead, so they are
        // read now.
        if (s->bytesAvailable() > 0)
            _read(raw);
    }
}

// Runs again for each batch of bytes and goes on from the state reached. abort() emits
// disconnected at once, and _closed() then frees the Conn, so each abort here is followed by a
// return and c must not be touched after it.
void TestServer::_read(Conn *c)
{
    if (!c->sock)
        return;
    if (c->state != Conn::State::Head && c->state != Conn::State::Body) {
        c->sock->readAll();  // one exchange per connection: anything more is ignored
        return;
    }
    c->in += c->sock->readAll();
    if (c->state == Conn::State::Head) {
        if (!c->in.isEmpty() && (c->in[0] < 'A' || c->in[0] > 'Z')) {
            c->state = Conn::State::Done;  // not HTTP (a TLS hello, say): hang up as a server would
            c->sock->abort();
            return;
        }
        const qsizetype end = c->in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (c->in.size() > kMaxHead)
                c->sock->abort();
            return;
        }
        const QList<QByteArray> lines = c->in.left(end).split('\n');
        // What follows the blank line is the start of the body and stays in the buffer.
        c->in.remove(0, end + 4);
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() < 3) {
            c->sock->abort();
            return;
        }
        c->req.method = first[0];
        c->req.target = first[1];
        // Splits at the first "?". hasQuery tells "/a?" from "/a", which both have an empty query.
        const qsizetype q = c->req.target.indexOf('?');
        c->req.hasQuery = q >= 0;
        c->req.path = q < 0 ? c->req.target : c->req.target.left(q);
        c->req.query = q < 0 ? QByteArray() : c->req.target.mid(q + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            c->req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        c->chunked = c->req.header("Transfer-Encoding").toLower().contains("chunked");
        // A missing or unreadable length becomes 0, meaning no body. Chunked encoding takes
        // precedence over it.
        c->contentLength = c->req.header("Content-Length").toLongLong();
        // No return here: the body, or the fact that there is none, may already be known from the
        // same bytes.
        c->state = Conn::State::Body;
    }
    // The body: by Content-Length or chunked.
    if (c->chunked) {
        // Takes whole chunks off the buffer and returns when one is incomplete, to try again on
        // the next bytes. "5\r\nhello\r\n" has its line end at 1 and needs 1 + 2 + 5 + 2 = 10
        // bytes.
        for (;;) {
            const qsizetype eol = c->in.indexOf("\r\n");
            if (eol < 0)
                return;
            bool ok = false;
            // The size is hexadecimal, and an extension after ";" is dropped: "1a;x=y" is 26.
            const qint64 size = c->in.left(eol).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                c->sock->abort();
                return;
            }
            // The zero chunk ends the body, but the request ends at the blank line after it, with
            // or without trailers. Trailers are not recorded.
            if (size == 0) {
                const QByteArray rest = c->in.mid(eol + 2);
                if (!rest.startsWith("\r\n") && !rest.contains("\r\n\r\n"))
                    return;  // trailers still coming
                break;
            }
            if (c->in.size() < eol + 2 + size + 2)
                return;
            c->req.body += c->in.mid(eol + 2, size);
            c->in.remove(0, eol + 2 + size + 2);
        }
    } else {
        if (c->in.size() < c->contentLength)
            return;
        c->req.body = c->in.left(c->contentLength);
    }
    c->in.clear();
    // Set before the signal, so that bytes arriving while a slot runs are discarded and not parsed
    // as a request. The log comes first and the reply is chosen last: a directly connected slot
    // sees this request in the log and can still change its route.
    c->state = Conn::State::Answering;
    _log.append(c->req);
    emit requestReceived(c->req);
    _dispatch(c);
}

// An exact path wins, then the longest matching prefix, then the fallback. With "/live/" and
// "/live/hd/" routed, "/live/hd/1.ts" goes to the second, whichever was added first.
TestReply TestServer::_answer(const TestRequest &r)
{
    if (auto it = _exact.constFind(r.path); it != _exact.constEnd())
        return it.value()(r);
    const TestHandler *best = nullptr;
    // Starts below zero so that an empty prefix, of length 0, can match too.
    qsizetype bestLen = -1;
    for (const auto &[prefix, handler] : _prefixes) {
        if (r.path.startsWith(prefix) && prefix.size() > bestLen) {
            best = &handler;
            bestLen = prefix.size();
        }
    }
    if (best)
        return (*best)(r);
    if (_fallback)
        return _fallback(r);
    return TestReply::text("not found", 404);
}

void TestServer::_dispatch(Conn *c)
{
    c->reply = _answer(c->req);
    TestReply &rep = c->reply;
    if (rep.refuse) {
        c->state = Conn::State::Done;
        c->sock->abort();
        return;
    }
    // Nothing is sent and no timer is set; the connection stays open until the client leaves or
    // the server is destroyed.
    if (rep.hang)
        return;

    // The body's source and length.
    qint64 length = rep.body.size();
    if (!rep.file.isEmpty()) {
        c->file = std::make_unique<QFile>(rep.file);
        if (!c->file->open(QIODevice::ReadOnly)) {
            c->file.reset();
            rep.status = 404;
            rep.body = "not found";
            rep.ranges = false;
            length = rep.body.size();
        } else {
            length = c->file->size();
        }
    }
    qint64 first = 0;
    // Only a plain 200 takes part in ranges; a scripted error or redirect goes out as it is.
    if (rep.ranges && rep.status == 200) {
        QByteArray etag = rep.etag;
        // The tag must repeat between requests for a client to resume. For a file it comes from
        // path and length, which avoids reading it all, so a rewrite of equal length keeps its
        // tag. For a body it comes from the content.
        if (etag.isEmpty()) {
            QCryptographicHash h(QCryptographicHash::Sha1);
            if (c->file)
                h.addData(QFileInfo(rep.file).absoluteFilePath().toUtf8() + QByteArray::number(length));
            else
                h.addData(rep.body);
            etag = '"' + h.result().toHex().left(16) + '"';
        }
        const QByteArray modified = rep.lastModified.isEmpty() ? QByteArray("Mon, 01 Jan 2024 00:00:00 GMT")
                                                               : rep.lastModified;
        rep.header("Accept-Ranges", "bytes");
        rep.header("ETag", etag);
        rep.header("Last-Modified", modified);
        const QByteArray ifRange = c->req.header("If-Range");
        // If-Range must equal the tag or the date exactly. Otherwise the range is dropped and the
        // whole body sent with 200, so a client holding part of an older body starts over.
        const bool rangeApplies = c->req.hasHeader("Range") &&
                                  (!c->req.hasHeader("If-Range") || ifRange == etag || ifRange == modified);
        if (rangeApplies) {
            const auto range = parseRange(c->req.header("Range"), length);
            if (range && range->first < 0) {
                rep.status = 416;
                rep.header("Content-Range", "bytes */" + QByteArray::number(length));
                c->file.reset();
                rep.body.clear();
                length = 0;
            } else if (range) {
                rep.status = 206;
                rep.header("Content-Range", "bytes " + QByteArray::number(range->first) + '-' +
                                                QByteArray::number(range->second) + '/' + QByteArray::number(length));
                // Of 1000 bytes, "bytes=200-499" gives first 200 and length 300, with "bytes
                // 200-499/1000" in the header.
                first = range->first;
                length = range->second - range->first + 1;
            }
        }
    }
    c->offset = first;
    // HEAD sends no body, yet the Content-Length below still gives the length a GET would have.
    c->remaining = c->req.method == "HEAD" ? 0 : length;
    if (!rep.noContentLength && !hasHeaderIn(rep.headers, "Content-Length"))
        rep.header("Content-Length", QByteArray::number(length));
    // Comes after Content-Length is set, so the client expects more than it gets. The limit counts
    // from the start of the range, not of the file.
    if (rep.cutAfter >= 0 && rep.cutAfter < c->remaining) {
        c->remaining = rep.cutAfter;
        c->cut = true;
    }
    if (c->file && !c->file->seek(first))
        c->remaining = 0;

    // Sending may happen much later, when the client or the server itself is gone. The socket
    // still being in _conns shows that the bare Conn pointer is valid.
    QPointer<QTcpSocket> sock = c->sock;
    QPointer<TestServer> self(this);
    const auto send = [self, sock, c] {
        if (self && sock && self->_conns.contains(sock.data()))
            self->_sendHead(c);
    };
    // The gate is checked when the delay is over, so a reply with both waits for the delay and
    // then for the gate.
    const auto sendAfterGate = [send, gate = rep.gate] {
        if (gate && !gate->isOpen())
            gate->_waiting.push_back(send);
        else
            send();
    };
    if (rep.delayMs > 0)
        QTimer::singleShot(rep.delayMs, this, sendAfterGate);
    else
        sendAfterGate();
}

void TestServer::_sendHead(Conn *c)
{
    const TestReply &rep = c->reply;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(rep.status) + ' ' + reason(rep.status) + "\r\n";
    for (const auto &[k, v] : rep.headers)
        head += k + ": " + v + "\r\n";
    if (!hasHeaderIn(rep.headers, "Connection"))
        head += "Connection: close\r\n";
    head += "\r\n";
    // Set before the first write, because _pump() does nothing in other states.
    c->state = Conn::State::Sending;
    c->sock->write(head);
    // With 100 bytes every 50 ms, a 1000-byte body sends its first piece at once and its tenth on
    // the ninth tick, at about 450 ms.
    if (rep.dripBytes > 0 && rep.dripMs > 0 && c->remaining > 0) {
        c->drip = new QTimer(c->sock);
        c->drip->setInterval(rep.dripMs);
        QPointer<QTcpSocket> sock = c->sock;
        connect(c->drip, &QTimer::timeout, this, [this, sock, c] {
            if (sock && _conns.contains(sock.data()))
                _pump(c, true);
        });
        c->drip->start();
        _pump(c, true);  // the first piece at once
        return;
    }
    _pump(c, false);
}

// Called once by _sendHead(), then on each bytesWritten or, for a dripped body, on each timer
// tick.
void TestServer::_pump(Conn *c, bool tick)
{
    if (!c->sock || c->state != Conn::State::Sending)
        return;
    const bool dripping = c->drip != nullptr;
    if (dripping && !tick)
        return;  // bytesWritten while dripping: wait for the next tick
    // Tops the buffer up to the high-water mark: with 100 KiB still waiting, 156 KiB are added as
    // pieces of 64, 64 and 28.
    qint64 budget = dripping ? c->reply.dripBytes : kHighWater - c->sock->bytesToWrite();
    while (c->remaining > 0 && budget > 0) {
        const qint64 n = std::min({c->remaining, budget, kPiece});
        QByteArray piece;
        if (c->file)
            piece = c->file->read(n);
        else
            piece = c->reply.body.mid(c->offset, n);
        // The file ended early or could not be read. Giving up here keeps the loop from spinning,
        // and the client gets fewer bytes than announced.
        if (piece.isEmpty()) {
            c->remaining = 0;
            break;
        }
        c->sock->write(piece);
        c->offset += piece.size();
        c->remaining -= piece.size();
        budget -= piece.size();
        // One piece a tick, so a dripBytes above kPiece still sends at most 64 KiB.
        if (dripping)
            break;
    }
    if (c->remaining > 0)
        return;
    if (c->drip) {
        c->drip->stop();
    }
    // A stalled cut leaves the socket open and silent. Must stay the last step, since closing can
    // free c.
    _finish(c, !(c->cut && c->reply.stallAfterCut));
}

void TestServer::_finish(Conn *c, bool close)
{
    c->state = Conn::State::Done;
    c->file.reset();
    // With nothing left in the buffer this can emit disconnected at once and free c through
    // _closed(), so nothing may follow it.
    if (close && c->sock)
        c->sock->disconnectFromHost();  // after the buffered bytes are sent
}

void TestServer::_closed(Conn *c)
{
    QTcpSocket *s = c->sock;
    if (!s)
        return;
    // Counts connections that ended before their exchange was done: a client leaving early or
    // giving up on a hanging reply, and also a request dropped in _read() as malformed.
    if (c->state != Conn::State::Done)
        ++_clientAborts;
    // Holds the Conn until this method returns. The socket is deleted later because this runs
    // inside its own signal.
    auto keep = _conns.take(s);
    s->deleteLater();
}
