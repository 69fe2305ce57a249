// A scripted HTTP/1.1 server on 127.0.0.1 for tests, fakes of peers and the demo services. Each path
// (exact, or the longest matching prefix) answers a scripted TestReply or a handler's; every request is
// logged as received (method, raw path, raw query, headers, body). Each connection carries one exchange
// and is closed after the answer ("Connection: close"), so any number of clients may be served at once.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

using TestHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Holds the answers that carry it until the test opens it: a test that needs a reply to arrive after
// some step waits on that step, not on a delay the machine's speed decides.
class TestGate
{
public:
    void open();
    bool isOpen() const { return _open; }

private:
    friend class TestServer;
    bool _open = false;
    std::vector<std::function<void()>> _waiting;
};

struct TestRequest
{
    QByteArray method;  // "GET", "POST", ...
    QByteArray target;  // the request target exactly as sent: path and query
    QByteArray path;  // the part before "?", not decoded
    QByteArray query;  // the part after "?" (without it), not decoded; empty when none
    bool hasQuery = false;  // a "?" was present
    TestHeaders headers;  // as received, in order
    QByteArray body;

    // First header of that name, compared without regard to case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The raw value of the first query pair with that raw key, not decoded; empty when absent.
    QByteArray queryValue(QByteArrayView key) const;
};

struct TestReply
{
    int status = 200;
    TestHeaders headers;  // sent as given; Content-Length and Connection are added unless present (no Date)
    QByteArray body;
    QString file;  // when set, the body is read from this file (streamed; may be large)

    int delayMs = 0;  // wait before the head is sent
    std::shared_ptr<TestGate> gate;  // when set, the head also waits until the gate opens
    bool hang = false;  // read the request, never answer; the connection stays open
    bool refuse = false;  // close the connection at once, without an answer
    qint64 cutAfter = -1;  // send only this many bytes of the body (Content-Length still gives the whole)
    bool stallAfterCut = false;  // after the cut keep the connection open and silent instead of closing
    int dripBytes = 0;  // > 0: send the body in pieces of this size ...
    int dripMs = 0;  // ... one every dripMs
    bool noContentLength = false;  // the body ends when the connection closes
    bool ranges = false;  // answer Range and If-Range (206, 416) with an ETag and Last-Modified
    QByteArray etag;  // for ranges: the validator; derived from the content when empty
    QByteArray lastModified;  // for ranges: an HTTP date; a fixed date when empty

    TestReply &header(QByteArray name, QByteArray value);

    static TestReply text(QByteArray body, int status = 200, QByteArray contentType = "text/plain; charset=utf-8");
    static TestReply json(QByteArray body, int status = 200);
    static TestReply statusOnly(int status);
    static TestReply redirect(QByteArray location, int status = 302);
    static TestReply hanging();
    static TestReply refused();
    // Bytes or a file served with Range support.
    static TestReply bytes(QByteArray body, QByteArray contentType = "application/octet-stream");
    static TestReply fromFile(QString path, QByteArray contentType = "application/octet-stream");
};

using TestHandler = std::function<TestReply(const TestRequest &)>;

class TestServer : public QObject
{
    Q_OBJECT
public:
    // Listens at once on 127.0.0.1, on a free port (isListening() tells whether that worked).
    explicit TestServer(QObject *parent = nullptr);
    ~TestServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // baseUrl() + pathAndQuery (which starts with "/"), byte for byte.
    QString url(QStringView pathAndQuery) const;

    // Exact path (without the query). A later route for the same path replaces the earlier.
    void route(const QByteArray &path, TestReply reply);
    void route(const QByteArray &path, TestHandler handler);
    // Every path that starts with prefix, when no exact route matches; the longest prefix wins.
    void routePrefix(const QByteArray &prefix, TestHandler handler);
    void unroute(const QByteArray &path);
    // The answer when nothing matches (by default 404 "not found").
    void setFallback(TestHandler handler);

    // Closes the port: new connections are refused. Open exchanges go on.
    void stopListening();
    // Listens again, on the same port when it is still free.
    bool resumeListening();
    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort();

    // The log, oldest first.
    QList<TestRequest> requests() const { return _log; }
    QList<TestRequest> requestsTo(QByteArrayView path) const;
    TestRequest lastRequest() const;
    int requestCount() const { return int(_log.size()); }
    void clearLog() { _log.clear(); }

    // Connections currently open (accepted and not yet closed by either side).
    int openConnections() const;
    // Connections the client closed before the answer was complete.
    int clientAborts() const { return _clientAborts; }

signals:
    void requestReceived(const TestRequest &request);

private:
    struct Conn;
    void _accept();
    void _read(Conn *c);
    void _dispatch(Conn *c);
    void _sendHead(Conn *c);
    void _pump(Conn *c, bool tick);
    void _finish(Conn *c, bool close);
    void _closed(Conn *c);
    TestReply _answer(const TestRequest &r);

    QTcpServer *_server = nullptr;
    quint16 _port = 0;
    QHash<QByteArray, TestHandler> _exact;
    QList<std::pair<QByteArray, TestHandler>> _prefixes;
    TestHandler _fallback;
    QList<TestRequest> _log;
    QHash<QTcpSocket *, std::shared_ptr<Conn>> _conns;
    int _clientAborts = 0;
};
