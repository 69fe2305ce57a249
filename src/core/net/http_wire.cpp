/*
 * Sends one HTTP/1.1 request over a socket of its own and reads the answer in slices from the
 * event loop. URL text becomes a Target, which Exchange connects to before writing the request.
 * Each read event then pumps a limited number of bytes through the head parser and the body
 * framing, and through the Inflater if the body is compressed, to the data callback and the
 * collected body. What is left over is handled in a posted follow-up event. Every outcome passes
 * through _end, which takes effect once and posts finished, so callers see the result only after
 * the current call stack has unwound.
 */
#include "core/net/http_wire.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <zlib.h>

namespace http::wire {

namespace {

// Checked only while the blank line after the head is still missing, so that a server cannot make
// the buffer grow without end.
constexpr qsizetype kMaxHead = 64 * 1024;
// The most read from the socket in one event: a large download never holds the GUI thread for long, and
// the socket buffers no more than this ahead of us.
constexpr qint64 kReadPerEvent = 256 << 10;
// The most inflated in one event, as much as a plain read: a compressed body costs the GUI thread no
// more per event than a plain one, however well it compresses (six parts come at once, and their events
// run back to back).
constexpr qint64 kInflatePerEvent = kReadPerEvent;
// Bodies whose cap allows this much are catalog parts.
constexpr qint64 kLargeBody = 64 << 20;

// The percent sign is not listed, so escapes already in the URL are sent as they stand.
bool needsEscape(uchar c)
{
    if (c <= 0x20 || c >= 0x7F)
        return true;
    switch (c) {
    case '"':
    case '#':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}': return true;
    default: return false;
    }
}

// Works on UTF-8 bytes, not characters: a space becomes %20 and the two bytes C3 A9 become %C3%A9,
// while an existing %41 stays %41.
QByteArray escapeUnsendable(QByteArrayView in)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(in.size());
    for (char ch : in) {
        const uchar c = uchar(ch);
        if (needsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The first match wins when a header is repeated.
QByteArray headerOf(const Headers &headers, QByteArrayView name)
{
    for (const auto &[k, v] : headers)
        if (sameName(k, name))
            return v;
    return {};
}

bool hasHeader(const Headers &headers, QByteArrayView name)
{
    for (const auto &h : headers)
        if (sameName(h.first, name))
            return true;
    return false;
}

// The line at pos (without its LF and a CR before it), pos moved past it; nullopt when incomplete.
std::optional<QByteArrayView> lineAt(const QByteArray &buf, qsizetype &pos)
{
    // On an incomplete line pos is left alone, so the caller can try again when more bytes are
    // there. The view points into buf and is good only until buf changes.
    const qsizetype nl = buf.indexOf('\n', pos);
    if (nl < 0)
        return std::nullopt;
    QByteArrayView line(buf.constData() + pos, nl - pos);
    pos = nl + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Takes one line (without its LF and a CR before it) off the front of buf; nullopt when incomplete.
std::optional<QByteArray> takeLine(QByteArray &buf)
{
    // Returns a copy, as removing the line shifts the bytes a view would point to.
    const qsizetype nl = buf.indexOf('\n');
    if (nl < 0)
        return std::nullopt;
    QByteArray line = buf.left(nl);
    buf.remove(0, nl + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

}  // namespace

// --- URLs ------------------------------------------------------------------------------------------------

QByteArray Target::origin() const { return (tls ? QByteArray("https://") : QByteArray("http://")) + hostHeader; }

std::optional<Target> parseTarget(const QString &url)
{
    const QByteArray bytes = url.toUtf8();
    const qsizetype colon = bytes.indexOf(':');
    // Neither a text without a scheme nor one that starts with the colon is accepted.
    if (colon <= 0)
        return std::nullopt;
    const QByteArray scheme = bytes.left(colon).toLower();
    Target t;
    if (scheme == "https")
        t.tls = true;
    else if (scheme != "http")
        return std::nullopt;
    QByteArray rest = bytes.mid(colon + 1);
    if (!rest.startsWith("//"))
        return std::nullopt;
    rest.remove(0, 2);
    // The authority ends at the earliest of the three. In "h?x=1/2" the slash is at 5 but the
    // question mark at 1, so the host is "h" and the rest "?x=1/2".
    qsizetype end = rest.size();
    for (char stop : {'/', '?', '#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QByteArray authority = rest.left(end);
    QByteArray path = rest.mid(end);
    if (path.startsWith('#'))
        path.clear();  // a fragment right after the host
    // User and password are dropped, not sent. The last @ counts, so one inside the password does
    // not cut the host short.
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0)
        authority.remove(0, at + 1);

    QByteArray host;
    QByteArray port;
    // Brackets are handled apart because the colons of an IPv6 address would be taken for a port.
    // "[::1]:8080" gives host "::1" for the socket, and "[::1]:8080" for the Host header once the
    // port is added below.
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        if (close < 0)
            return std::nullopt;
        host = authority.mid(1, close - 1);
        const QByteArray after = authority.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(':'))
                return std::nullopt;
            port = after.mid(1);
        }
        QHostAddress v6;
        if (!v6.setAddress(QString::fromLatin1(host)) || v6.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
        t.host = QString::fromLatin1(host);
        t.hostHeader = '[' + host + ']';
    } else {
        const qsizetype pc = authority.lastIndexOf(':');
        host = pc >= 0 ? authority.left(pc) : authority;
        if (pc >= 0)
            port = authority.mid(pc + 1);
        if (host.isEmpty())
            return std::nullopt;
        // Bytes from 0x80 up pass, as they may belong to an international name that toAce
        // converts. A percent escape in a host is refused, not decoded.
        for (char ch : host) {
            const uchar c = uchar(ch);
            if (c <= 0x20 || c == 0x7F || QByteArrayView("%/?#@[]<>\"\\^`{|}").contains(ch))
                return std::nullopt;
        }
        // Names go out in their ASCII form; anything that cannot be a host name fails.
        const QString ace = QString::fromLatin1(QUrl::toAce(QString::fromUtf8(host)));
        if (ace.isEmpty())
            return std::nullopt;
        t.host = ace.toLower();
        t.hostHeader = t.host.toLatin1();
    }
    const quint16 defaultPort = t.tls ? 443 : 80;
    // Covers "host" as well as "host:" with nothing after the colon.
    if (port.isEmpty()) {
        t.port = defaultPort;
    } else {
        for (char c : port)
            if (c < '0' || c > '9')
                return std::nullopt;
        // More than five digits cannot be a port and would risk an overflow, so they become 0 and
        // fail below. "65536" has five digits and fails on the range.
        const int n = port.size() > 5 ? 0 : port.toInt();
        if (n <= 0 || n > 65535)
            return std::nullopt;
        t.port = quint16(n);
        // The default port is left out of the Host header: https on 443 sends "h", https on 8443
        // sends "h:8443".
        if (t.port != defaultPort)
            t.hostHeader += ':' + QByteArray::number(n);
    }
    // A request line needs a path, so "?x=1" is sent as "/?x=1" and an empty path as "/".
    if (path.isEmpty() || path.startsWith('?'))
        path.prepend('/');
    t.path = escapeUnsendable(path);
    return t;
}

std::optional<Target> resolveLocation(const Target &base, const QByteArray &location)
{
    const QByteArray loc = location.trimmed();
    if (loc.isEmpty())
        return std::nullopt;
    // An absolute URL: its own scheme decides (anything but http and https is refused).
    const qsizetype colon = loc.indexOf(':');
    const qsizetype slash = loc.indexOf('/');
    if (colon > 0 && (slash < 0 || colon < slash) && !loc.startsWith('?'))
        return parseTarget(QString::fromUtf8(loc));
    // Must be tested before the single slash below, which would take the host for part of the
    // path.
    if (loc.startsWith("//"))
        return parseTarget(QString::fromLatin1(base.tls ? "https:" : "http:") + QString::fromUtf8(loc));
    QByteArray path;
    // A relative Location replaces the query, so the base is cut before it. From "/a/b?x", "c"
    // leads to "/a/c", "?y" to "/a/b?y" and "/d" to "/d".
    const QByteArray basePath = base.path.left(base.path.indexOf('?') < 0 ? base.path.size() : base.path.indexOf('?'));
    if (loc.startsWith('/'))
        path = loc;
    else if (loc.startsWith('?'))
        path = basePath + loc;
    else
        path = basePath.left(basePath.lastIndexOf('/') + 1) + loc;
    // origin() carries the brackets and a port that is not the default, so they survive the second
    // parse. The base path is already escaped, and its percent signs are not escaped again.
    return parseTarget(QString::fromUtf8(base.origin() + path));
}

// --- Inflater ---------------------------------------------------------------------------------------------

struct Inflater::State
{
    // Zeroed, which makes zlib use its own allocator.
    z_stream z{};
    // True once the format has been chosen from the first bytes.
    bool started = false;
    // The current member has ended; more input after it starts another.
    bool ended = false;
    // This and tooLarge are final: once set, push drops its input and inflateSome repeats the same
    // result.
    bool failed = false;
    bool tooLarge = false;
    bool rawAllowed = false;
    // Set after a successful inflateInit2, when an inflateEnd is owed.
    bool open = false;
    // Negative means no cap on the output.
    qint64 maxOut = -1;
    QByteArray queued;
    // Bytes before this position are consumed; they stay in place so that not every step has to
    // shift the queue.
    qsizetype queuedPos = 0;
    // Both totals run across all members, so splitting a body into many members does not reset the
    // ratio or the cap.
    qint64 totalIn = 0;
    qint64 totalOut = 0;
};

Inflater::Inflater(bool rawDeflateAllowed, qint64 maxOut) : _s(std::make_unique<State>())
{
    _s->rawAllowed = rawDeflateAllowed;
    _s->maxOut = maxOut;
}

Inflater::~Inflater()
{
    if (_s->open)
        inflateEnd(&_s->z);
}

// Only queues the bytes; inflateSome does the work, so that the caller decides how much is
// inflated per event.
void Inflater::push(QByteArrayView in)
{
    if (in.isEmpty() || _s->failed || _s->tooLarge)
        return;
    if (_s->queuedPos >= _s->queued.size()) {
        _s->queued.resize(0);
        _s->queuedPos = 0;
    } else if (_s->queuedPos > (64 << 10)) {
        // The consumed front is cut off once it passes 64 KiB, so the queue stays small without a
        // move on each push.
        _s->queued.remove(0, _s->queuedPos);
        _s->queuedPos = 0;
    }
    _s->queued.append(in.data(), in.size());
}

bool Inflater::hasInput() const { return _s->queuedPos < _s->queued.size() && !_s->failed && !_s->tooLarge; }

qint64 Inflater::totalIn() const { return _s->totalIn; }

qint64 Inflater::totalOut() const { return _s->totalOut; }

// Appends at most budget bytes to out and leaves the rest of the input queued for the next call.
// What was produced before a Corrupt or TooLarge result stays in out.
Inflater::Result Inflater::inflateSome(QByteArray &out, qint64 budget)
{
    State &st = *_s;
    if (st.failed)
        return Result::Corrupt;
    if (st.tooLarge)
        return Result::TooLarge;
    if (st.queuedPos >= st.queued.size())
        return Result::Ok;
    if (!st.started) {
        // gzip (1f 8b) and zlib headers are detected by zlib itself; "deflate" from some servers is raw.
        int bits = 15 + 32;
        // A zlib header has 8 in the low four bits of its first byte, and its two bytes read as
        // one number are divisible by 31: 78 9C is 30876, which is 996 times 31.
        const QByteArrayView in = QByteArrayView(st.queued).sliced(st.queuedPos);
        const uchar b0 = uchar(in[0]);
        const bool gzip = b0 == 0x1f;
        const bool zlibHeader = in.size() >= 2 && (b0 & 0x0f) == 8 && ((b0 << 8) | uchar(in[1])) % 31 == 0;
        if (!gzip && !zlibHeader && st.rawAllowed)
            bits = -15;
        if (inflateInit2(&st.z, bits) != Z_OK) {
            st.failed = true;
            return Result::Corrupt;
        }
        st.open = true;
        st.started = true;
    }
    // Small pieces, each checked against both caps before the next is made: a bomb never gets ahead
    // of them by more than a piece.
    constexpr qint64 kPiece = 64 << 10;
    char buf[kPiece];
    qint64 made = 0;
    while (st.queuedPos < st.queued.size() && made < budget) {
        // Reached only with input left over after the end of a member. If that input is no valid
        // member, inflate reports an error and the body counts as corrupt.
        if (st.ended) {
            // Another gzip member follows.
            if (inflateReset(&st.z) != Z_OK) {
                st.failed = true;
                return Result::Corrupt;
            }
            st.ended = false;
        }
        qint64 room = std::min(kPiece, budget - made);
        const qint64 ratioLeft = freeBytes + maxRatio * st.totalIn - st.totalOut;
        // One byte more than allowed, so that going over can be told from ending exactly at the
        // limit. With a cap of 100 and 100 bytes made, room is 1: a stream that only has its
        // trailer left ends well, one more byte makes 101 and fails.
        room = std::min(room, std::max<qint64>(ratioLeft, 0) + 1);
        if (st.maxOut >= 0)
            room = std::min(room, std::max<qint64>(st.maxOut - st.totalOut, 0) + 1);
        const qsizetype avail = st.queued.size() - st.queuedPos;
        // Set anew in each round, because the queue may have moved in memory since the last call.
        st.z.next_in = reinterpret_cast<Bytef *>(st.queued.data() + st.queuedPos);
        // avail_in is a 32-bit count on common platforms, so a very large queue is passed in
        // parts.
        st.z.avail_in = uInt(std::min<qsizetype>(avail, 1 << 30));
        st.z.next_out = reinterpret_cast<Bytef *>(buf);
        st.z.avail_out = uInt(room);
        const uInt inBefore = st.z.avail_in;
        const int rc = inflate(&st.z, Z_NO_FLUSH);
        const qint64 used = qint64(inBefore - st.z.avail_in);
        const qint64 got = room - qint64(st.z.avail_out);
        st.queuedPos += used;
        st.totalIn += used;
        st.totalOut += got;
        made += got;
        out.append(buf, qsizetype(got));
        // The input just used counts towards the ratio here, while the room above was computed
        // without it.
        if ((st.maxOut >= 0 && st.totalOut > st.maxOut) || st.totalOut > freeBytes + maxRatio * st.totalIn) {
            st.tooLarge = true;
            return Result::TooLarge;
        }
        // The loop goes on after this only if bytes are still queued, which then begin the next
        // member.
        if (rc == Z_STREAM_END) {
            st.ended = true;
        } else if (rc == Z_BUF_ERROR && st.z.avail_out > 0) {
            break;  // needs more input than is queued
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            // Includes a stream that asks for a preset dictionary. A buffer error with the output
            // full is no failure: the next round offers new room.
            st.failed = true;
            return Result::Corrupt;
        }
    }
    if (st.queuedPos >= st.queued.size()) {
        st.queued.resize(0);
        st.queuedPos = 0;
    }
    return Result::Ok;
}

// An inflater that never got a byte counts as complete, so an empty body with a Content-Encoding
// is no error. A stream cut before its end marker is not complete.
bool Inflater::complete() const
{
    return !_s->failed && !_s->tooLarge && _s->queuedPos >= _s->queued.size() && (!_s->started || _s->ended);
}

// --- Exchange ---------------------------------------------------------------------------------------------

Exchange::Exchange(Request request, HeadFn onHead, DataFn onData, QObject *parent)
    : QObject(parent), _req(std::move(request)), _onHead(std::move(onHead)), _onData(std::move(onData))
{
}

// The signals are cut before the abort, which would otherwise call slots of an object being
// destroyed. The socket itself goes as a child.
Exchange::~Exchange()
{
    if (_sock) {
        _sock->disconnect(this);
        _sock->abort();
    }
}

// The signals are connected before the connection is opened, so an early failure is not lost.
void Exchange::start()
{
    QSslSocket *tls = _req.target.tls ? new QSslSocket(this) : nullptr;
    _sock = tls ? tls : new QTcpSocket(this);
    if (!tls)
        _sock->setReadBufferSize(kReadPerEvent);
    connect(_sock, &QTcpSocket::readyRead, this, &Exchange::_onReadyRead);
    connect(_sock, &QTcpSocket::disconnected, this, &Exchange::_onClosed);
    // The server closing is the normal end of an answer, as the request asks for Connection:
    // close; whether the body was whole is decided later.
    connect(_sock, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            _onClosed();
        else
            _end(HttpError::Network);
    });
    if (tls) {
        // The request waits for encrypted, not for connected, so nothing is written before the
        // handshake is done.
        connect(tls, &QSslSocket::encrypted, this, &Exchange::_onConnected);
        // Any certificate error ends the call; none is ignored.
        connect(tls, &QSslSocket::sslErrors, this, [this] { _end(HttpError::Network); });
        if (!QSslSocket::supportsSsl()) {
            // Fails from the event loop rather than inside start(). The timer is dropped if the
            // exchange dies first.
            QTimer::singleShot(0, this, [this] { _end(HttpError::Network); });
            return;
        }
        tls->connectToHostEncrypted(_req.target.host, _req.target.port);
    } else {
        connect(_sock, &QTcpSocket::connected, this, &Exchange::_onConnected);
        _sock->connectToHost(_req.target.host, _req.target.port);
    }
}

// Does nothing once the exchange has ended, so the first outcome stays.
void Exchange::stop(HttpError why) { _end(why); }

void Exchange::_onConnected()
{
    if (_done)
        return;
    QByteArray head = _req.method + ' ' + _req.target.path + " HTTP/1.1\r\n";
    head += "Host: " + _req.target.hostHeader + "\r\n";
    // The caller's headers replace these defaults by name. A caller that asks for another encoding
    // gets that body as received, since only gzip and deflate are inflated.
    const Headers &h = _req.headers;
    if (!hasHeader(h, "User-Agent"))
        head += "User-Agent: Mozilla/5.0\r\n";
    if (!hasHeader(h, "Accept"))
        head += "Accept: */*\r\n";
    if (!hasHeader(h, "Accept-Encoding"))
        head += "Accept-Encoding: gzip, deflate\r\n";
    for (const auto &[k, v] : h) {
        // The framing is ours.
        if (sameName(k, "Host") || sameName(k, "Content-Length") || sameName(k, "Connection") ||
            sameName(k, "Transfer-Encoding"))
            continue;
        if (k.contains('\n') || k.contains('\r') || v.contains('\n') || v.contains('\r'))
            continue;  // a header cannot smuggle another line
        head += k + ": " + v + "\r\n";
    }
    // An empty POST still sends "Content-Length: 0", so that the server does not wait for a body;
    // a plain GET sends none.
    if (_req.method != "GET" || !_req.body.isEmpty())
        head += "Content-Length: " + QByteArray::number(_req.body.size()) + "\r\n";
    // One request per connection: the close can then mark the end of a body that declares no
    // length.
    head += "Connection: close\r\n\r\n";
    _sock->write(head);
    if (!_req.body.isEmpty())
        _sock->write(_req.body);
}

void Exchange::_onReadyRead()
{
    // Cleared first, so that this turn can post the next one. The method is entered from the
    // socket, from its own posted call and from _onClosed.
    _posted = false;
    if (_done || !_sock)
        return;
    // The inflate allowance is per event and is shared by all calls of _inflateQueued within it.
    _inflatedThisEvent = 0;
    const bool progressed = _pump(kReadPerEvent);
    if (_done || !_sock)
        return;
    // What is left waits for the next event, so that timers and input run in between.
    const bool more = _sock->bytesAvailable() > 0 || (_inflater && _inflater->hasInput());
    // After the close no new bytes can arrive, so a turn without progress would repeat for ever;
    // the exchange is then settled in _closedDone instead.
    if (more && (progressed || !_closed)) {
        // A turn that is already posted is enough; more would pile up in the event queue.
        if (!_posted) {
            _posted = true;
            QMetaObject::invokeMethod(this, &Exchange::_onReadyRead, Qt::QueuedConnection);
        }
        return;
    }
    if (_closed)
        _closedDone();
}

// Reads up to budget bytes: the head and chunk framing through _in, body bytes straight where they go.
// Compressed bytes still queued are inflated first; while they are, nothing more is read. True when
// anything was read or inflated.
bool Exchange::_pump(qint64 budget)
{
    bool progressed = false;
    while (!_done && _sock) {
        // Once the body has ended only the inflating is left, so the socket is not read again.
        if (_inflater && (_inflater->hasInput() || _bodyEnded)) {
            // Input and output are added up because inflating may consume a header without
            // producing a byte, and that is progress too.
            const qint64 before = _inflater->totalIn() + _inflater->totalOut();
            _inflateQueued();
            progressed = progressed || _inflater->totalIn() + _inflater->totalOut() != before;
            if (_done || _inflater->hasInput() || _bodyEnded)
                return progressed;
        }
        if (budget <= 0)
            return progressed;
        const qint64 avail = _sock->bytesAvailable();
        if (avail <= 0)
            return progressed;
        // Direct reading is possible only when _in holds nothing unread and the next bytes are
        // surely body. It spares large bodies a copy through _in.
        const bool direct = _headSeen && _inPos >= _in.size() &&
                            (_body == Body::Length || _body == Body::UntilClose ||
                             (_body == Body::Chunked && _chunkState == 1));
        if (direct) {
            qint64 n = std::min(avail, budget);
            // Limited to the current body or chunk, so that the framing after it is not taken for
            // data.
            if (_body != Body::UntilClose)
                n = std::min(n, _left);
            const qint64 got = _readDirect(n);
            if (got <= 0 || _done)
                return progressed || got > 0;
            progressed = true;
            budget -= got;
            if (_body != Body::UntilClose) {
                _left -= got;
                if (_left == 0) {
                    if (_body == Body::Length)
                        _bodyDone();
                    else
                        _chunkState = 2;
                }
            }
            continue;
        }
        if (_inPos > 0) {
            _in.remove(0, _inPos);  // only a partial line is left: cheap
            _inPos = 0;
        }
        const qsizetype old = _in.size();
        const qint64 n = std::min(avail, budget);
        _in.resize(old + n);
        const qint64 got = _sock->read(_in.data() + old, n);
        // Shrunk to what was really read; a failed read returns -1 and adds nothing.
        _in.resize(old + std::max<qint64>(got, 0));
        if (got <= 0)
            return progressed;
        progressed = true;
        budget -= got;
        // False means that the head is incomplete or the exchange has ended. The loop condition
        // tells the two apart: the first reads on, the second stops.
        if (!_headSeen && !_parseHead())
            continue;
        if (_headSeen && !_done)
            _parseBody();
    }
    return progressed;
}

qint64 Exchange::_readDirect(qint64 n)
{
    // A plain collected body is read straight into its final place. The callback then sees a view
    // of it, so at most the piece just read lies beyond the cap when it answers TooLarge.
    if (_req.collect && !_inflater) {
        const qsizetype old = _collected.size();
        _collected.resize(old + n);
        const qint64 got = std::max<qint64>(_sock->read(_collected.data() + old, n), 0);
        _collected.resize(old + got);
        if (got > 0 && _onData) {
            const HttpError e = _onData(QByteArrayView(_collected).sliced(old));
            if (e != HttpError::None)
                _end(e);
        }
        return got;
    }
    // Streamed or compressed bytes are not kept as they are, so one scratch buffer is reused for
    // them.
    _scratch.resize(n);
    const qint64 got = std::max<qint64>(_sock->read(_scratch.data(), n), 0);
    if (got > 0)
        _deliver(QByteArrayView(_scratch.constData(), got));
    return got;
}

// Called when the framing says that the last body byte has arrived, whether or not the server has
// closed. A plain body ends at once, a compressed one only when its queue is empty.
void Exchange::_bodyDone()
{
    if (!_inflater) {
        _end(HttpError::None);
        return;
    }
    // The compressed body is whole; what is still queued is inflated over the next events.
    _bodyEnded = true;
    _inflateQueued();
}

// Returns true only when a body is to follow; false means more bytes are needed or the exchange
// has ended. The head's lines are removed from _in, so that what remains there is the start of the
// body.
bool Exchange::_parseHead()
{
    for (;;) {
        // The whole head must be there: find its blank line.
        qsizetype end = _in.indexOf("\r\n\r\n");
        qsizetype endLf = _in.indexOf("\n\n");
        // Both line endings are accepted. Nothing is taken out before the blank line is there, so
        // an incomplete head can simply be searched again.
        if (end < 0 && endLf < 0) {
            if (_in.size() > kMaxHead)
                _end(HttpError::Network);
            return false;
        }
        QList<QByteArray> lines;
        while (auto line = takeLine(_in)) {
            if (line->isEmpty())
                break;
            lines.append(*line);
        }
        const QByteArray statusLine = lines.value(0);
        if (!statusLine.startsWith("HTTP/")) {
            _end(HttpError::Network);
            return false;
        }
        // Runs of spaces are reduced to one first, so "HTTP/1.1  200 OK" still has 200 as its
        // second part.
        const QList<QByteArray> parts = statusLine.simplified().split(' ');
        bool ok = false;
        const int status = parts.value(1).toInt(&ok);
        if (!ok || status < 100 || status > 999) {
            _end(HttpError::Network);
            return false;
        }
        Headers headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines[i];
            // A line that starts with a blank continues the value of the header before it.
            if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.isEmpty()) {
                headers.last().second += ' ' + line.trimmed();  // folded
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        if (status >= 100 && status < 200) {
            // A switch to another protocol could not be read as HTTP any further.
            if (status == 101) {
                _end(HttpError::Network);
                return false;
            }
            continue;  // an interim answer: the real one follows
        }
        _status = status;
        _headers = std::move(headers);
        break;
    }

    const bool redirect = _status == 301 || _status == 302 || _status == 303 || _status == 307 || _status == 308;
    // Ends at the head: the body of a redirect is not read and onHead is not called, so the
    // callback sees only the final answer. Without a Location the answer is read like any other.
    if (_req.stopAtRedirect && redirect && hasHeader(_headers, "Location")) {
        _headSeen = true;
        _end(HttpError::None);
        return false;
    }

    const QByteArray te = headerOf(_headers, "Transfer-Encoding").toLower();
    const QByteArray cl = headerOf(_headers, "Content-Length").trimmed();
    // These answers have no body even if their headers declare a length; waiting for one would
    // hang until the close.
    if (_req.method == "HEAD" || _status == 204 || _status == 304) {
        _body = Body::None;
    } else if (te.contains("chunked")) {
        // Chunked framing wins over a Content-Length sent beside it, as HTTP requires.
        _body = Body::Chunked;
    } else if (!cl.isEmpty()) {
        bool ok = false;
        _left = cl.toLongLong(&ok);
        if (!ok || _left < 0) {
            _end(HttpError::Network);
            return false;
        }
        _body = Body::Length;
    } else {
        _body = Body::UntilClose;
    }
    const QByteArray ce = headerOf(_headers, "Content-Encoding").trimmed().toLower();
    // A negative cap would mean no limit to the Inflater, so it is raised to 0. Raw data is
    // allowed only under the name deflate.
    if (ce == "gzip" || ce == "x-gzip" || ce == "deflate")
        _inflater = std::make_unique<Inflater>(ce == "deflate", std::max<qint64>(_req.maxBody, 0));

    _headSeen = true;
    // Called before any body byte is delivered, and after _headSeen is set, so the status can be
    // read even when the callback refuses the answer.
    if (_onHead) {
        const HttpError e = _onHead(_status, _headers);
        if (e != HttpError::None) {
            _end(e);
            return false;
        }
    }
    // With no body to come, the exchange ends now instead of waiting for the server to close.
    if (_body == Body::None || (_body == Body::Length && _left == 0)) {
        _end(HttpError::None);
        return false;
    }
    if (_req.collect && !_inflater && _body == Body::Length)
        _collected.reserve(std::min(_left, _req.maxBody));  // one allocation for a large catalog part
    // An inflated body has no known length. Where it may be large, room past the allocator's mapping
    // threshold is taken at once (address space only until written): growing such a block remaps it,
    // where a smaller one would be copied whole on the GUI thread, tens of ms at a time.
    if (_req.collect && _inflater && _req.maxBody >= kLargeBody)
        _collected.reserve(kLargeBody);
    return true;
}

// Delivers the body bytes in _in after _inPos.
bool Exchange::_parseBody()
{
    auto rest = [this] { return QByteArrayView(_in).sliced(_inPos); };
    switch (_body) {
    case Body::None: return true;
    case Body::UntilClose: {
        // Without a length, everything up to the close is body.
        const QByteArrayView piece = rest();
        _inPos = _in.size();
        return _deliver(piece);
    }
    case Body::Length: {
        // Bytes beyond the declared length stay in _in and are not delivered.
        const qint64 n = std::min<qint64>(_left, rest().size());
        const QByteArrayView piece = rest().first(n);
        _inPos += n;
        _left -= n;
        if (!_deliver(piece))
            return false;
        if (_left == 0)
            _bodyDone();
        return true;
    }
    case Body::Chunked:
        // The states are 0 for the size line, 1 for data, 2 for the line break after the data and
        // 3 for the trailers. "5", "hello", "0" and an empty line go through 0, 1, 2, 0 and 3.
        // _bodyEnded stops the loop when a compressed body is whole but still being inflated.
        while (!_done && !_bodyEnded) {
            if (_chunkState == 0) {
                const auto line = lineAt(_in, _inPos);
                if (!line)
                    return true;
                bool ok = false;
                // Extensions after a semicolon are ignored: "1a;x=1" is read as hexadecimal 1a, so
                // 26 bytes follow.
                const QByteArray size = line->toByteArray().split(';').value(0).trimmed();
                _left = size.toLongLong(&ok, 16);
                if (!ok || _left < 0 || size.isEmpty()) {
                    _end(HttpError::Network);
                    return false;
                }
                // A size of 0 marks the last chunk, after which only trailers and an empty line
                // follow.
                _chunkState = _left == 0 ? 3 : 1;
            } else if (_chunkState == 1) {
                // A chunk may be spread over many reads; _left keeps what is still due.
                if (_inPos >= _in.size())
                    return true;
                const qint64 n = std::min<qint64>(_left, rest().size());
                const QByteArrayView piece = rest().first(n);
                _inPos += n;
                _left -= n;
                if (!_deliver(piece))
                    return false;
                if (_left == 0)
                    _chunkState = 2;
            } else if (_chunkState == 2) {
                if (!lineAt(_in, _inPos))
                    return true;
                _chunkState = 0;
            } else {
                // Trailer lines are read and dropped until the empty one.
                const auto line = lineAt(_in, _inPos);
                if (!line)
                    return true;
                if (line->isEmpty())  // the end of the trailers
                    _bodyDone();
            }
        }
        return true;
    }
    return true;
}

bool Exchange::_deliver(QByteArrayView raw)
{
    // False tells the caller to stop because the exchange has ended; an empty piece is not passed
    // to the callback.
    if (raw.isEmpty() || _done)
        return !_done;
    if (_inflater) {
        _inflater->push(raw);
        return _inflateQueued();
    }
    QByteArrayView bytes = raw;
    if (_req.collect) {
        const qsizetype old = _collected.size();
        _collected.append(raw);
        // The view covers only the new bytes and is good for this call only, as a later append may
        // move the buffer.
        bytes = QByteArrayView(_collected).sliced(old);
    }
    if (_onData) {
        const HttpError e = _onData(bytes);
        if (e != HttpError::None) {
            _end(e);
            return false;
        }
    }
    return true;
}

// Inflates what is queued, at most this event's share; hands each piece on as plain body bytes. Ends
// the exchange when the body is whole and nothing is left queued. False once the exchange ended.
bool Exchange::_inflateQueued()
{
    while (!_done && _inflater->hasInput() && _inflatedThisEvent < kInflatePerEvent) {
        // A collected body is inflated straight into its final place; a streamed one uses a
        // scratch buffer that is emptied for each piece.
        QByteArray &out = _req.collect ? _collected : _inflated;
        if (!_req.collect)
            _inflated.resize(0);
        const qsizetype old = out.size();
        const Inflater::Result r = _inflater->inflateSome(out, kInflatePerEvent - _inflatedThisEvent);
        _inflatedThisEvent += out.size() - old;
        // Handed on before the result is looked at, so the bytes decoded ahead of an error still
        // reach the callback. The callback's own refusal is then the error reported.
        if (out.size() > old && _onData) {
            const HttpError e = _onData(QByteArrayView(out).sliced(old));
            if (e != HttpError::None) {
                _end(e);
                return false;
            }
        }
        if (r == Inflater::Result::TooLarge) {
            _end(HttpError::TooLarge);
            return false;
        }
        if (r == Inflater::Result::Corrupt) {
            _end(HttpError::Network);
            return false;
        }
        if (out.size() == old)
            break;  // it needs more input than is queued
    }
    // A body whose framing ended in the middle of the compressed stream is a Network error, not a
    // short success.
    if (!_done && _bodyEnded && !_inflater->hasInput())
        _end(_inflater->complete() ? HttpError::None : HttpError::Network);
    return !_done;
}

// A close by the server can arrive both as an error and as disconnected; a second call only adds
// another read turn.
void Exchange::_onClosed()
{
    if (_done)
        return;
    // What is still buffered is read (and inflated) over the next events, as long as that makes progress.
    _closed = true;
    _onReadyRead();
}

void Exchange::_closedDone()
{
    if (_done)
        return;
    // Only a body without declared framing may end by the close. A sized or chunked body that was
    // whole has already ended through _bodyDone.
    if (_headSeen && _body == Body::UntilClose && (!_inflater || _inflater->complete()))
        _end(HttpError::None);
    else
        _end(HttpError::Network);  // cut: before the head, inside a sized or chunked body, mid-stream
}

// The single way to an outcome; later calls are ignored, so callbacks, timers and socket errors
// may all try to end the exchange.
void Exchange::_end(HttpError why)
{
    if (_done)
        return;
    _done = true;
    _error = why;
    if (_sock) {
        // Disconnected before the abort, whose own signals would otherwise come back in here. The
        // socket is deleted later because one of its signals may be on the stack.
        _sock->disconnect(this);
        _sock->abort();
        _sock->deleteLater();
        _sock = nullptr;
    }
    // Posted, not emitted directly: whoever waits may give up the exchange in response, while its
    // own methods are still running here. _done is already visible before that.
    QMetaObject::invokeMethod(this, &Exchange::finished, Qt::QueuedConnection);
}

}  // namespace http::wire
