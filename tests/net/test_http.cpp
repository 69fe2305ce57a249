/*
 * Drives get, postJson and stream of the http client against a scripted TestServer and checks both
 * ends: the HttpResponse that comes back and the requests the server recorded. A test sets its
 * routes first, then starts the call and lets run() turn the coroutine into a plain result;
 * concurrent and bombsAtOnce start several calls themselves and wait on a shared result list.
 * Table tests take their replies and expected outcomes from the matching _data slot. The memory
 * tests build their compressed bodies first, then reset the process's peak counter, and only then
 * measure growth.
 */
#include "core/net/http.h"
#include "support/await_task.h"
#include "support/gzip.h"
#include "support/test_server.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Registers TestReply with the meta-type system, because get_data and stream_data carry whole
// scripted replies as table cells, which travel through QVariant.
Q_DECLARE_METATYPE(TestReply)

namespace {

// Waits at most 10000 ms for the task. A call that does not end becomes an Aborted response with a
// text in its body, so the caller's comparisons fail instead of the test hanging. This wait also
// applies to calls given a longer deadline, such as the 20000 ms in inflationBounded.
HttpResponse run(QCoro::Task<HttpResponse> &&task)
{
    auto r = awaitTask(std::move(task), 10000);
    if (!r) {
        HttpResponse none;
        none.error = HttpError::Aborted;
        none.body = "test: call did not end";
        return none;
    }
    return *r;
}

// The defaults are a cap of 8 << 20 = 8388608 bytes and followed redirects, so a test names only
// what it varies. A timeoutMs of 0 stands for no deadline, as one row of stream_data uses it.
HttpOptions opts(int timeoutMs, qint64 maxBytes = 8 << 20, bool follow = true)
{
    HttpOptions o;
    o.timeoutMs = timeoutMs;
    o.maxBytes = maxBytes;
    o.followRedirects = follow;
    return o;
}

// Credentials in the query: no failure text may show them.
const QString kSecretQuery = QStringLiteral("?username=s3cretUser&password=s3cretPass");

// A body that inflates to `inflated` bytes of zeros from about a thousandth of that: gzip members of
// 1 MiB each (a stream may hold any number of them).
QByteArray gzipBomb(qint64 inflated)
{
    // One member is compressed once and then repeated, so a body that inflates to 1 GiB costs a
    // single 1 MiB compression and 1024 appends.
    const QByteArray member = gzipBytes(QByteArray(1 << 20, '\0'));
    QByteArray out;
    out.reserve(member.size() * qsizetype(inflated >> 20));
    // The shift counts whole MiB: 1024 MiB gives 1024 members, a remainder is dropped, and
    // anything below 1 MiB gives an empty body.
    for (qint64 i = 0; i < (inflated >> 20); ++i)
        out += member;
    return out;
}

// The process's peak resident memory since the last reset, in bytes; -1 where the system does not tell.
qint64 peakResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The wanted line looks like "VmHWM:   2048 kB". mid(6) drops the label, trimmed() the blanks
    // around the rest, and the first field times 1024 gives bytes: 2048 becomes 2097152.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Writing 5 to clear_refs makes Linux set the peak back to the current resident size. Without it
// the peak would still hold the high mark of earlier tests and hide the growth of this one. Where
// the file cannot be opened the result is false, and the callers then skip their memory checks.
bool resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Sends the body in pieces of `bytes` with a pause of `ms` between them, so the duration follows
// from the size: 400 bytes in pieces of 4 every 20 ms are 100 pieces and take about 2 s. With
// withLength false the client cannot learn the size from the head and has to count what arrives.
TestReply dripping(QByteArray body, int bytes, int ms, bool withLength = true)
{
    TestReply r = TestReply::text(std::move(body));
    r.dripBytes = bytes;
    r.dripMs = ms;
    r.noContentLength = !withLength;
    return r;
}

}  // namespace

// QTest runs the private slots in the order declared here and calls a test once for each row of
// the slot with the same name plus _data. The class has no fields and a test makes its own
// TestServer, so no routes or request counts carry over from one test or row to the next.
class TestHttp : public QObject
{
    Q_OBJECT

private slots:
    void get_data();
    void get();
    void refusedPort();
    void badUrl_data();
    void badUrl();
    void urlBytesKept_data();
    void urlBytesKept();
    void urlForms_data();
    void urlForms();
    void redirects();
    void redirectTargets_data();
    void redirectTargets();
    void encodings_data();
    void encodings();
    void tlsToPlainServer();
    void gzipInflated();
    void headers();
    void postJson();
    void concurrent();
    void stream_data();
    void stream();
    void streamStopsAtHead();
    void ranges_data();
    void ranges();
    void fileRanges();
    void largeBodies_data();
    void largeBodies();
    void inflationBounded_data();
    void inflationBounded();
    void bombsAtOnce();
};

// The enum travels as int, hence the casts in the rows and in get(). The body column is empty for
// failed calls even where bytes had arrived, since a partial body must not be handed out; an HTTP
// error status is no such failure and keeps its body.
void TestHttp::get_data()
{
    QTest::addColumn<TestReply>("reply");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    const int none = int(HttpError::None);
    const QByteArray big(5000, 'x');
    QTest::newRow("ok") << TestReply::text("hello") << 2000 << qint64(100) << none << 200 << QByteArray("hello") << "";
    QTest::newRow("empty body") << TestReply::statusOnly(204) << 2000 << qint64(100) << none << 204 << QByteArray() << "";
    QTest::newRow("404 keeps body") << TestReply::text("gone", 404) << 2000 << qint64(100) << none << 404
                                    << QByteArray("gone") << "HTTP 404";
    QTest::newRow("500") << TestReply::text("oops", 500) << 2000 << qint64(100) << none << 500 << QByteArray("oops")
                         << "HTTP 500";
    QTest::newRow("401") << TestReply::text("no", 401) << 2000 << qint64(100) << none << 401 << QByteArray("no")
                         << "HTTP 401";
    TestReply slowOk = TestReply::text("late");
    slowOk.delayMs = 50;
    QTest::newRow("delay inside deadline") << slowOk << 2000 << qint64(100) << none << 200 << QByteArray("late") << "";
    QTest::newRow("hang") << TestReply::hanging() << 300 << qint64(100) << int(HttpError::Timeout) << 0 << QByteArray()
                          << "timeout";
    TestReply slow = TestReply::text("late");
    slow.delayMs = 3000;
    QTest::newRow("delay past deadline") << slow << 300 << qint64(100) << int(HttpError::Timeout) << 0 << QByteArray()
                                         << "timeout";
    // Bytes keep coming, so an inactivity timer never fires; the whole-request deadline does.
    QTest::newRow("steady drip past deadline") << dripping(QByteArray(400, 'd'), 4, 20) << 400 << qint64(1000)
                                               << int(HttpError::Timeout) << 200 << QByteArray() << "timeout";
    // Here the head already declares 5000 bytes against a cap of 1000. The next row sends the same
    // bytes without a length, so the cap can only be noticed while counting; the row after that
    // shows that exactly 1000 bytes still pass.
    QTest::newRow("declared too large") << TestReply::text(big) << 2000 << qint64(1000) << int(HttpError::TooLarge) << 200
                                        << QByteArray() << "too large";
    QTest::newRow("undeclared too large") << dripping(big, 1000, 5, false) << 2000 << qint64(1000)
                                          << int(HttpError::TooLarge) << 200 << QByteArray() << "too large";
    QTest::newRow("exactly the cap") << TestReply::text(QByteArray(1000, 'y')) << 2000 << qint64(1000) << none << 200
                                     << QByteArray(1000, 'y') << "";
    // The head promises 100 bytes and the connection ends after 10. The missing 90 have to turn
    // the call into a Network error, not into a short but successful body.
    TestReply cut = TestReply::text(QByteArray(100, 'c'));
    cut.cutAfter = 10;
    QTest::newRow("cut body") << cut << 2000 << qint64(1000) << int(HttpError::Network) << 200 << QByteArray() << "network";
    QTest::newRow("connection dropped") << TestReply::refused() << 2000 << qint64(1000) << int(HttpError::Network) << 0
                                        << QByteArray() << "network";
}

void TestHttp::get()
{
    QFETCH(TestReply, reply);
    QFETCH(int, timeoutMs);
    QFETCH(qint64, maxBytes);
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    TestServer server;
    QVERIFY(server.isListening());
    server.route("/x", reply);
    const QString url = server.url(QStringLiteral("/x") + kSecretQuery);
    QElapsedTimer t;
    t.start();
    const HttpResponse r = run(http::get(url, opts(timeoutMs, maxBytes)));
    QCOMPARE(int(r.error), error);
    // The status is compared only where it is certain. After a timeout or a broken connection it
    // depends on whether the head got through before the end, so those rows do not pin it.
    if (error == int(HttpError::None) || error == int(HttpError::TooLarge))
        QCOMPARE(r.status, status);
    QCOMPARE(r.body, body);
    QCOMPARE(r.errorText(), text);
    QVERIFY(!r.errorText().contains(QLatin1String("s3cret")));
    QVERIFY(!r.errorText().contains(QLatin1String("127.0.0.1")));
    // ok() needs both halves: the 404 row has error None, because the exchange itself worked, and
    // yet is not ok.
    QCOMPARE(r.ok(), error == int(HttpError::None) && status < 400);
    // The 1500 ms are slack for slow machines. In the row with a reply delayed by 3000 ms and a
    // deadline of 300 ms the limit is 1800 ms, still well before the server would have answered.
    if (error == int(HttpError::Timeout))
        QVERIFY2(t.elapsed() < timeoutMs + 1500, "the deadline bounds the whole request");
    // A stopped exchange really closes its connection.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 3000);
}

// Covers two ways to meet a closed port: one that had no listener, and one whose server answered a
// moment ago. The successful call in between shows that the route worked, so the later failure
// comes from the closed listener alone.
void TestHttp::refusedPort()
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/player_api.php").arg(TestServer::closedPort()) + kSecretQuery;
    const HttpResponse r = run(http::get(url, opts(3000)));
    QCOMPARE(r.error, HttpError::Network);
    QCOMPARE(r.errorText(), QStringLiteral("network"));
    QCOMPARE(r.status, 0);

    // A server that stopped listening refuses too.
    TestServer server;
    server.route("/x", TestReply::text("hi"));
    QVERIFY(run(http::get(server.url(u"/x"), opts(3000))).ok());
    server.stopListening();
    QCOMPARE(run(http::get(server.url(u"/x"), opts(3000))).error, HttpError::Network);
}

// Rows with %1 get the port of a running server. A client that accepted such an address by mistake
// could therefore reach a listener and be noticed in the request count.
void TestHttp::badUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("file upper") << "FILE:///etc/passwd";
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/x";
    QTest::newRow("data") << "data:text/plain,hello";
    QTest::newRow("qrc") << "qrc:/x";
    QTest::newRow("empty") << "";
    QTest::newRow("relative") << "/x?a=1";
    QTest::newRow("no host") << "http:///x";
    QTest::newRow("no scheme") << "127.0.0.1:%1/x";
    QTest::newRow("words") << "not a url";
}

void TestHttp::badUrl()
{
    QFETCH(QString, url);
    TestServer server;
    server.route("/x", TestReply::text("hi"));
    // arg() is called only where there is a marker to fill, since QString warns about an argument
    // without one.
    const QString u = url.contains(QLatin1String("%1")) ? url.arg(server.port()) : url;
    QVERIFY(!http::isWebUrl(u));
    // All three entry points have to refuse alike. stream() gets null callbacks, which is enough
    // here because the refusal comes before there is a head or a chunk to report.
    const QList<HttpResponse> answers = {run(http::get(u, opts(2000))), run(http::postJson(u, "{}", opts(2000))),
                                         run(http::stream(u, opts(2000), 0, nullptr, nullptr))};
    for (const HttpResponse &r : answers) {
        QCOMPARE(r.error, HttpError::BadUrl);
        QCOMPARE(r.errorText(), QStringLiteral("bad url"));
    }
    QCOMPARE(server.requestCount(), 0);
}

// The targets must reach the server byte for byte. A URL class that normalises would turn "a%41b"
// into "aAb" or change the case of "%4a", and these rows would then differ from what the server
// recorded.
void TestHttp::urlBytesKept_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("escaped letter, plus, equals") << "/player_api.php?username=a%41b&password=p+q=r";
    QTest::newRow("escaped slash and blank") << "/get.php?username=x%2Fy&password=%20z%2b";
    QTest::newRow("escape in path") << "/movie/u%41/p+w/12.mkv";
    QTest::newRow("lower and upper hex") << "/x?a=%4a%4A&b=%7e";
    QTest::newRow("reserved kept") << "/x?a=b:c@d!$'()*,;&e=";
    QTest::newRow("empty query") << "/x?";
    QTest::newRow("no query") << "/x/y/";
}

void TestHttp::urlBytesKept()
{
    QFETCH(QString, target);
    TestServer server;
    // The fallback answers whatever target arrives. A changed target thus shows up as a readable
    // difference in the comparison below instead of as a 404.
    server.setFallback([](const TestRequest &) { return TestReply::text("ok"); });
    QVERIFY(http::isWebUrl(server.url(target)));
    QVERIFY(run(http::get(server.url(target), opts(3000))).ok());
    QVERIFY(run(http::postJson(server.url(target), "{}", opts(3000))).ok());
    QCOMPARE(server.requestCount(), 2);
    // Requests are kept in order of arrival: index 0 is the GET and index 1 the POST, so both ways
    // of building a request are held to the same bytes.
    QCOMPARE(QString::fromLatin1(server.requests()[0].target), target);
    QCOMPARE(QString::fromLatin1(server.requests()[1].target), target);
}

void TestHttp::urlForms_data()
{
    QTest::addColumn<QString>("url");  // %1 is the port
    QTest::addColumn<QByteArray>("target");  // as the server receives it; empty: refused
    QTest::newRow("upper-case scheme") << "HTTP://127.0.0.1:%1/a" << QByteArray("/a");
    QTest::newRow("no path") << "http://127.0.0.1:%1" << QByteArray("/");
    QTest::newRow("query without path") << "http://127.0.0.1:%1?a=1" << QByteArray("/?a=1");
    // A hash behind the path is kept as part of the value and escaped, so "p#ss" arrives as
    // "p%23ss" and a password is not cut at the hash. Directly after the host, as in the next row,
    // it starts a fragment, which is not sent.
    QTest::newRow("hash is data") << "http://127.0.0.1:%1/a?password=p#ss" << QByteArray("/a?password=p%23ss");
    QTest::newRow("fragment after host") << "http://127.0.0.1:%1#top" << QByteArray("/");
    QTest::newRow("user info not sent") << "http://u:p@127.0.0.1:%1/a" << QByteArray("/a");
    // Blanks in path and query are escaped to %20, while a blank inside the host makes the whole
    // URL invalid, as a later row shows.
    QTest::newRow("blank escaped") << "http://127.0.0.1:%1/a b?c=d e" << QByteArray("/a%20b?c=d%20e");
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("http://127.0.0.1:%1/caf\u00e9") << QByteArray("/caf%C3%A9");
    QTest::newRow("dot segments kept") << "http://127.0.0.1:%1/a/../b/./c" << QByteArray("/a/../b/./c");
    // A percent sign is left alone even when no hex digits follow it. Escaping it would also
    // rewrite escapes that are already in the URL, which urlBytesKept forbids.
    QTest::newRow("stray percent kept") << "http://127.0.0.1:%1/x?p=100%" << QByteArray("/x?p=100%");
    QTest::newRow("port zero") << "http://127.0.0.1:0/a" << QByteArray();
    QTest::newRow("port too big") << "http://127.0.0.1:70000/a" << QByteArray();
    QTest::newRow("port not digits") << "http://127.0.0.1:8o/a" << QByteArray();
    QTest::newRow("blank in host") << "http://127.0 .0.1:%1/a" << QByteArray();
    QTest::newRow("single slash") << "http:/127.0.0.1:%1/a" << QByteArray();
    QTest::newRow("javascript") << "javascript:alert(1)" << QByteArray();
}

void TestHttp::urlForms()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, target);
    TestServer server;
    server.setFallback([](const TestRequest &) { return TestReply::text("ok"); });
    // arg() replaces the %1 marker only, so the lone percent sign at the end of "p=100%" survives
    // the port being filled in.
    const QString u = url.contains(QLatin1String("%1")) ? url.arg(server.port()) : url;
    // isWebUrl() and get() must agree: what the first accepts the second sends, and what it
    // rejects ends as BadUrl without a request. An empty expected target marks the refused rows.
    QCOMPARE(http::isWebUrl(u), !target.isEmpty());
    const HttpResponse r = run(http::get(u, opts(3000)));
    if (target.isEmpty()) {
        QCOMPARE(r.error, HttpError::BadUrl);
        QCOMPARE(server.requestCount(), 0);
        return;
    }
    QVERIFY(r.ok());
    QCOMPARE(server.lastRequest().target, target);
    // The Host header carries host and port and nothing else, which for the row with user info
    // also shows that the name and password were left out of it.
    QCOMPARE(server.lastRequest().header("Host"), "127.0.0.1:" + QByteArray::number(server.port()));
}

void TestHttp::redirectTargets_data()
{
    QTest::addColumn<QByteArray>("location");  // %PORT% is the port
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("method");  // of the follow-up
    QTest::addColumn<QByteArray>("arrivedAt");  // target of the follow-up
    QTest::newRow("absolute path") << QByteArray("/to?x=%41") << 302 << QByteArray("GET") << QByteArray("/to?x=%41");
    // Relative targets resolve against /dir/from: "next" replaces the last segment and gives
    // /dir/next, while "?page=2" keeps the path and gives /dir/from?page=2.
    QTest::newRow("relative") << QByteArray("next") << 301 << QByteArray("GET") << QByteArray("/dir/next");
    QTest::newRow("query only") << QByteArray("?page=2") << 302 << QByteArray("GET") << QByteArray("/dir/from?page=2");
    QTest::newRow("absolute URL") << QByteArray("http://127.0.0.1:%PORT%/abs") << 302 << QByteArray("GET")
                                  << QByteArray("/abs");
    QTest::newRow("scheme-relative") << QByteArray("//127.0.0.1:%PORT%/sr") << 302 << QByteArray("GET") << QByteArray("/sr");
    // A 307 repeats the request with its method and body, a 303 asks for the result with a GET.
    // Both rows start from a POST, otherwise the difference would not show.
    QTest::newRow("307 keeps POST") << QByteArray("/kept") << 307 << QByteArray("POST") << QByteArray("/kept");
    QTest::newRow("303 turns to GET") << QByteArray("/seen") << 303 << QByteArray("GET") << QByteArray("/seen");
}

void TestHttp::redirectTargets()
{
    QFETCH(QByteArray, location);
    QFETCH(int, status);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, arrivedAt);
    TestServer server;
    // The rows are built before a server exists, so the port can only be filled in here. It must
    // happen before the route is set, because the handler copies location.
    location.replace("%PORT%", QByteArray::number(server.port()));
    // The query-only target leads back to this same path. Answering a request that has a query
    // with a plain reply ends the chain after one hop; redirecting it again would loop.
    server.route("/dir/from", [=](const TestRequest &req) {
        return req.hasQuery ? TestReply::text("second") : TestReply::redirect(location, status);
    });
    server.setFallback([](const TestRequest &req) { return TestReply::text(req.method + " " + req.body); });
    const bool post = status == 307 || status == 303;
    const HttpResponse r = post ? run(http::postJson(server.url(u"/dir/from"), "{\"a\":1}", opts(3000)))
                                : run(http::get(server.url(u"/dir/from"), opts(3000)));
    QVERIFY(r.ok());
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(server.lastRequest().target, arrivedAt);
    QCOMPARE(server.lastRequest().method, method);
    if (method == "POST")
        QCOMPARE(server.lastRequest().body, QByteArray("{\"a\":1}"));
}

void TestHttp::encodings_data()
{
    QTest::addColumn<QByteArray>("contentEncoding");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("truncate");  // the compressed stream is cut short, the framing is intact
    QTest::addColumn<int>("error");
    const int none = int(HttpError::None), network = int(HttpError::Network);
    QTest::newRow("gzip") << QByteArray("gzip") << false << false << none;
    QTest::newRow("x-gzip chunked") << QByteArray("x-gzip") << true << false << none;
    QTest::newRow("deflate (zlib)") << QByteArray("deflate") << false << false << none;
    // "deflate-raw" is a label used only inside this test. encodings() sends the header "deflate"
    // for it, as for the zlib row, so the client has to tell the two forms apart by the bytes.
    QTest::newRow("deflate (raw)") << QByteArray("deflate-raw") << false << false << none;
    QTest::newRow("identity chunked") << QByteArray() << true << false << none;
    QTest::newRow("gzip cut short") << QByteArray("gzip") << false << true << network;
    QTest::newRow("gzip cut short, chunked") << QByteArray("gzip") << true << true << network;
}

void TestHttp::encodings()
{
    QFETCH(QByteArray, contentEncoding);
    QFETCH(bool, chunked);
    QFETCH(bool, truncate);
    QFETCH(int, error);
    QByteArray plain;
    for (int i = 0; i < 5000; ++i)
        plain += "{\"stream_id\":" + QByteArray::number(i) + "},";
    QByteArray wireBody = plain;
    QByteArray header = contentEncoding;
    // "x-gzip" matches too and gets the same bytes; only the header name sent to the client
    // differs.
    if (contentEncoding.contains("gzip")) {
        wireBody = gzipBytes(plain);
    } else if (contentEncoding == "deflate") {
        // qCompress() puts a 4-byte length of its own in front of the zlib stream. Dropping it
        // leaves what HTTP calls deflate.
        wireBody = qCompress(plain).mid(4);
    } else if (contentEncoding == "deflate-raw") {
        const QByteArray z = qCompress(plain).mid(4);
        // A zlib stream is a 2-byte header, the raw deflate data and a 4-byte checksum. Starting
        // at 2 and taking size - 6 bytes keeps the middle part: of 100 bytes, the 94 at positions
        // 2 to 95.
        wireBody = z.mid(2, z.size() - 6);
        header = "deflate";
    }
    // Cut before the framing is added, so length or chunks still fit the shortened data and the
    // message looks complete. Only the decoder can see that the stream has no end, and it must
    // report that as an error instead of returning half a body.
    if (truncate)
        wireBody.chop(wireBody.size() / 2);
    TestReply reply = TestReply::text({});
    if (!header.isEmpty())
        reply.header("Content-Encoding", header);
    if (chunked) {
        QByteArray framed;
        // Chunk sizes are written in hex, so 777 bytes are announced as "309". The extension after
        // the size and the trailer after the last chunk are legal parts of the format that a
        // reader has to skip without taking them for body.
        for (qsizetype at = 0; at < wireBody.size(); at += 777) {
            const QByteArray piece = wireBody.mid(at, 777);
            framed += QByteArray::number(piece.size(), 16) + ";ext=1\r\n" + piece + "\r\n";
        }
        framed += "0\r\nX-Trailer: 1\r\n\r\n";
        reply.body = framed;
        reply.noContentLength = true;
        reply.header("Transfer-Encoding", "chunked");
    } else {
        reply.body = wireBody;
    }
    TestServer server;
    server.route("/e", reply);
    const HttpResponse r = run(http::get(server.url(u"/e"), opts(3000)));
    QCOMPARE(int(r.error), error);
    if (error == int(HttpError::None))
        QCOMPARE(r.body, plain);
}

// The server speaks no TLS, so the handshake cannot succeed. The call must end as a plain network
// failure and must not fall back to an unencrypted request.
void TestHttp::tlsToPlainServer()
{
    TestServer server;
    server.route("/x", TestReply::text("plain"));
    const HttpResponse r = run(http::get(QStringLiteral("https://127.0.0.1:%1/x").arg(server.port()), opts(3000)));
    QCOMPARE(r.error, HttpError::Network);
    QCOMPARE(r.errorText(), QStringLiteral("network"));
}

void TestHttp::redirects()
{
    TestServer server;
    server.route("/from", TestReply::redirect("/to"));
    server.route("/to", TestReply::text("arrived"));
    server.route("/loop", TestReply::redirect("/loop"));

    const HttpResponse followed = run(http::get(server.url(u"/from"), opts(3000)));
    QVERIFY(followed.ok());
    QCOMPARE(followed.body, QByteArray("arrived"));

    // With following switched off a 302 is an ordinary answer: no error, its status kept, and the
    // Location header handed to the caller as it was sent.
    const HttpResponse kept = run(http::get(server.url(u"/from"), opts(3000, 1000, false)));
    QCOMPARE(kept.error, HttpError::None);
    QCOMPARE(kept.status, 302);
    QCOMPARE(kept.header("location"), QByteArray("/to"));

    const HttpResponse posted = run(http::postJson(server.url(u"/from"), "{}", opts(3000, 1000, false)));
    QCOMPARE(posted.status, 302);
    QCOMPARE(server.requestsTo("/to").size(), 1);  // only the followed GET reached it

    // The error is Network and not Timeout, so an endless chain is ended by giving up on the
    // redirects, before the 3000 ms deadline runs out.
    QCOMPARE(run(http::get(server.url(u"/loop"), opts(3000))).error, HttpError::Network);

    // A redirect to another scheme is not followed into a file.
    server.route("/tofile", TestReply::redirect("file:///etc/passwd"));
    const HttpResponse toFile = run(http::get(server.url(u"/tofile"), opts(3000)));
    QVERIFY(!toFile.ok());
    QVERIFY(!toFile.body.contains("root:"));
}

void TestHttp::gzipInflated()
{
    TestServer server;
    // The blanks make the body 20031 bytes long but let it shrink to far less than the 10000 used
    // as a cap further down. That cap can therefore be passed only by the inflated bytes, not by
    // those on the wire.
    const QByteArray plain = QByteArray("[{\"name\":\"one\"},") + QByteArray(20000, ' ') + "{\"name\":\"two\"}]";
    server.route("/z", TestReply::json(gzipBytes(plain)).header("Content-Encoding", "gzip"));
    const HttpResponse r = run(http::get(server.url(u"/z"), opts(3000)));
    QVERIFY(r.ok());
    QCOMPARE(r.body, plain);
    // opts() sets no headers, so the offer of gzip has to come from the client itself.
    QVERIFY(server.lastRequest().header("Accept-Encoding").contains("gzip"));

    // The cap counts the inflated bytes: a small download that inflates past it fails.
    const HttpResponse capped = run(http::get(server.url(u"/z"), opts(3000, 10000)));
    QCOMPARE(capped.error, HttpError::TooLarge);
}

void TestHttp::headers()
{
    TestServer server;
    server.route("/h", TestReply::text("x").header("X-Custom", "Value 1").header("Date", "Sun, 06 Nov 1994 08:49:37 GMT"));
    HttpOptions o = opts(3000);
    // The third value contains a line break that, written out as it is, would end the header and
    // begin a new one called X-Injected. The check at the end demands only that no such header
    // arrives; it does not fix what becomes of X-Evil.
    o.headers = {{"User-Agent", "TavloTest/1"}, {"X-Extra", "a b"}, {"X-Evil", "a\r\nX-Injected: 1"}};
    const HttpResponse r = run(http::get(server.url(u"/h"), o));
    QVERIFY(r.ok());
    QCOMPARE(r.header("x-custom"), QByteArray("Value 1"));
    QCOMPARE(r.header("DATE"), QByteArray("Sun, 06 Nov 1994 08:49:37 GMT"));
    // header() gives an empty value for a missing header, so only hasHeader() tells a missing one
    // from an empty one.
    QVERIFY(r.hasHeader("Content-Length"));
    QVERIFY(!r.hasHeader("X-Missing"));
    QCOMPARE(r.header("X-Missing"), QByteArray());
    const TestRequest req = server.lastRequest();
    QCOMPARE(req.method, QByteArray("GET"));
    QCOMPARE(req.header("user-agent"), QByteArray("TavloTest/1"));
    QCOMPARE(req.header("X-Extra"), QByteArray("a b"));
    QVERIFY(!req.hasHeader("X-Injected"));
}

void TestHttp::postJson()
{
    TestServer server;
    server.route("/api", [](const TestRequest &req) { return TestReply::json("{\"echo\":" + req.body + "}", 201); });
    // The keys are out of order and the accent is written as an escape. A client that parsed the
    // JSON and wrote it again could change either, so the comparison shows that the bytes are sent
    // untouched.
    const QByteArray body = "{\"b\":2,\"a\":[1,\"\\u00e9\"]}";
    const HttpResponse r = run(http::postJson(server.url(u"/api?k=v"), body, opts(3000)));
    QVERIFY(r.ok());
    QCOMPARE(r.status, 201);
    QCOMPARE(r.body, "{\"echo\":" + body + "}");
    const TestRequest req = server.lastRequest();
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.path, QByteArray("/api"));
    QCOMPARE(req.query, QByteArray("k=v"));
    QCOMPARE(req.body, body);
    QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));

    server.route("/slow", TestReply::hanging());
    QCOMPARE(run(http::postJson(server.url(u"/slow"), body, opts(200))).error, HttpError::Timeout);
}

void TestHttp::concurrent()
{
    TestServer server;
    // Each path gets its own answer, "/n/17" the body "17", and the 20 ms delay makes the calls
    // overlap.
    server.routePrefix("/n/", [](const TestRequest &req) {
        TestReply r = TestReply::text(req.path.mid(3));
        r.delayMs = 20;
        return r;
    });
    server.route("/hang", TestReply::hanging());
    constexpr int n = 24;
    // The list is shared with the coroutines, so it outlives this function if a check fails and
    // returns while calls are still running.
    auto results = std::make_shared<QList<HttpResponse>>();
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < n; ++i) {
        const QString path = QStringLiteral("/n/%1").arg(i);
        // URL and list are parameters, not captures. Parameters are copied into the coroutine's
        // frame, whereas captures would live in the lambda object, which is gone at the end of
        // this statement while the coroutine is still waiting.
        tasks.push_back([](QString url, std::shared_ptr<QList<HttpResponse>> out) -> QCoro::Task<void> {
            out->append(co_await http::get(url, opts(5000)));
        }(server.url(path), results));
    }
    // A hanging exchange does not hold up the others.
    auto hung = http::get(server.url(u"/hang"), opts(5000));
    // Waiting here runs the event loop that drives the calls. The set then has to hold 24
    // different bodies; a reply given to the wrong call would leave one twice and the count short.
    QTRY_COMPARE_WITH_TIMEOUT(results->size(), n, 8000);
    QSet<QByteArray> bodies;
    for (const HttpResponse &r : *results) {
        QVERIFY(r.ok());
        bodies.insert(r.body);
    }
    QCOMPARE(bodies.size(), n);
}

void TestHttp::stream_data()
{
    QTest::addColumn<TestReply>("reply");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("stopAfterChunks");  // onChunk answers false at this chunk (0 = never)
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("wholeBody");  // every byte reached onChunk

    QByteArray body;
    for (int i = 0; i < 3000; ++i)
        body += char('a' + i % 26);
    const int none = int(HttpError::None);
    QTest::newRow("whole") << TestReply::text(body) << 3000 << 0 << qint64(1 << 20) << 0 << none << true;
    QTest::newRow("drip, no length") << dripping(body, 500, 10, false) << 3000 << 500 << qint64(1 << 20) << 0 << none
                                     << true;
    // Without an overall deadline only the stall limit watches the call. Ten pieces of 300 bytes
    // come 10 ms apart, far below the 300 ms limit, so the slow body still arrives whole.
    QTest::newRow("no deadline, stall bound") << dripping(body, 300, 10) << 0 << 300 << qint64(1 << 20) << 0 << none << true;
    QTest::newRow("stopped by chunk") << dripping(body, 500, 10) << 3000 << 0 << qint64(1 << 20) << 1
                                      << int(HttpError::Aborted) << false;
    QTest::newRow("cap") << dripping(body, 500, 10) << 3000 << 0 << qint64(1000) << 0 << int(HttpError::TooLarge) << false;
    // After 100 bytes the server stays silent but keeps the connection open. The stall limit of
    // 200 ms has to end this, long before the deadline of 5000 ms.
    TestReply stalled = TestReply::text(body);
    stalled.cutAfter = 100;
    stalled.stallAfterCut = true;
    QTest::newRow("stall") << stalled << 5000 << 200 << qint64(1 << 20) << 0 << int(HttpError::Timeout) << false;
    // The reverse of the stall row: 3000 bytes in pieces of 10 every 20 ms would take about 6 s,
    // and the gaps never reach the 200 ms stall limit, so the 300 ms deadline must stop it.
    QTest::newRow("deadline") << dripping(body, 10, 20) << 300 << 200 << qint64(1 << 20) << 0 << int(HttpError::Timeout)
                              << false;
    TestReply cut = TestReply::text(body);
    cut.cutAfter = 100;
    QTest::newRow("cut") << cut << 3000 << 0 << qint64(1 << 20) << 0 << int(HttpError::Network) << false;
    // An HTTP error status is not an error of the call, so None is expected along with 503.
    // wholeBody is false because the test does not say how much of an error body reaches the
    // callback.
    QTest::newRow("error status") << TestReply::text("nope", 503) << 3000 << 0 << qint64(1 << 20) << 0 << none << false;
}

void TestHttp::stream()
{
    QFETCH(TestReply, reply);
    QFETCH(int, timeoutMs);
    QFETCH(int, stallMs);
    QFETCH(qint64, maxBytes);
    QFETCH(int, stopAfterChunks);
    QFETCH(int, error);
    QFETCH(bool, wholeBody);

    TestServer server;
    server.route("/s", reply);
    int heads = 0;
    int headStatus = 0;
    QByteArray got;
    int chunks = 0;
    bool chunkBeforeHead = false;
    const HttpResponse r = run(http::stream(
        server.url(u"/s"), opts(timeoutMs, maxBytes), stallMs,
        [&](const HttpResponse &head) {
            ++heads;
            headStatus = head.status;
            return true;
        },
        [&](QByteArrayView chunk) {
            chunkBeforeHead = chunkBeforeHead || heads == 0;
            got += chunk;
            // The count is raised before it is compared, so 1 stops at the first chunk, and 0 is
            // never met because the smallest value compared is 1.
            return ++chunks != stopAfterChunks;
        }));
    QCOMPARE(int(r.error), error);
    // Streamed bytes go to the callback only. The check also tells a genuine Aborted from the one
    // run() makes up for a call that did not end, since that one has a text in its body.
    QVERIFY(r.body.isEmpty());
    QVERIFY(!chunkBeforeHead);
    // A call may fail before there is a head, so zero is allowed, but the head must not be
    // reported twice. Only a call without an error must have reported it.
    QVERIFY(heads <= 1);
    if (error == int(HttpError::None)) {
        QCOMPARE(heads, 1);
        QCOMPARE(headStatus, reply.status);
        QCOMPARE(r.status, reply.status);
    }
    if (wholeBody)
        QCOMPARE(got, reply.body);
    else if (reply.status == 200)
        QVERIFY(got.size() < reply.body.size());
    QVERIFY(got.size() <= maxBytes);
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 3000);
}

void TestHttp::streamStopsAtHead()
{
    TestServer server;
    // 100000 bytes at 1000 every 10 ms take about a second, within the 3000 ms deadline. The
    // transfer is still under way when the head arrives, so the refusal by the head callback is
    // what ends it.
    TestReply live = dripping(QByteArray(100000, 't'), 1000, 10);
    live.headers = {{"Content-Type", "video/mp2t"}};
    server.route("/live", live);
    QByteArray type;
    int chunks = 0;
    const HttpResponse r = run(http::stream(
        server.url(u"/live"), opts(3000), 0,
        [&](const HttpResponse &head) {
            type = head.header("Content-Type");
            return false;
        },
        [&](QByteArrayView) {
            ++chunks;
            return true;
        }));
    QCOMPARE(r.error, HttpError::Aborted);
    QCOMPARE(type, QByteArray("video/mp2t"));
    QCOMPARE(chunks, 0);
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 3000);
}

void TestHttp::ranges_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<QByteArray>("ifRange");  // "etag", "date", "old" or empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<QByteArray>("body");

    const QByteArray all = "0123456789abcdefghij";
    QTest::newRow("no range") << QByteArray("GET") << QByteArray() << QByteArray() << 200 << QByteArray() << all;
    // Both ends of a range count, so 0-4 is five bytes. The number after the slash is the full
    // length, here 20.
    QTest::newRow("first bytes") << QByteArray("GET") << QByteArray("bytes=0-4") << QByteArray() << 206
                                 << QByteArray("bytes 0-4/20") << QByteArray("01234");
    QTest::newRow("open end") << QByteArray("GET") << QByteArray("bytes=15-") << QByteArray() << 206
                              << QByteArray("bytes 15-19/20") << QByteArray("fghij");
    QTest::newRow("suffix") << QByteArray("GET") << QByteArray("bytes=-3") << QByteArray() << 206
                            << QByteArray("bytes 17-19/20") << QByteArray("hij");
    // An end beyond the body is pulled back to the last byte, 19. A start beyond it, as in the
    // next row, cannot be served and gives 416 with only the length.
    QTest::newRow("end past length") << QByteArray("GET") << QByteArray("bytes=18-100") << QByteArray() << 206
                                     << QByteArray("bytes 18-19/20") << QByteArray("ij");
    QTest::newRow("start past length") << QByteArray("GET") << QByteArray("bytes=20-") << QByteArray() << 416
                                       << QByteArray("bytes */20") << QByteArray();
    QTest::newRow("malformed ignored") << QByteArray("GET") << QByteArray("bytes=x-y") << QByteArray() << 200 << QByteArray()
                                       << all;
    QTest::newRow("if-range etag") << QByteArray("GET") << QByteArray("bytes=10-11") << QByteArray("etag") << 206
                                   << QByteArray("bytes 10-11/20") << QByteArray("ab");
    QTest::newRow("if-range date") << QByteArray("GET") << QByteArray("bytes=10-11") << QByteArray("date") << 206
                                   << QByteArray("bytes 10-11/20") << QByteArray("ab");
    // A validator that no longer matches means the resource has changed, so the range is dropped
    // and the whole body sent with 200. Joining a part of the new body to an old one would corrupt
    // it.
    QTest::newRow("if-range stale") << QByteArray("GET") << QByteArray("bytes=10-11") << QByteArray("old") << 200
                                    << QByteArray() << all;
    QTest::newRow("head") << QByteArray("HEAD") << QByteArray() << QByteArray() << 200 << QByteArray() << QByteArray();
}

// The ETag and Last-Modified values are known only once the server has answered, so the table
// holds labels and the first plain request supplies the real values for If-Range.
void TestHttp::ranges()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, range);
    QFETCH(QByteArray, ifRange);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(QByteArray, body);

    TestServer server;
    server.route("/media", TestReply::bytes("0123456789abcdefghij", "video/mp4"));
    // Learn the validators first.
    const HttpResponse plain = run(http::get(server.url(u"/media"), opts(3000)));
    QCOMPARE(plain.header("Accept-Ranges"), QByteArray("bytes"));
    QVERIFY(!plain.header("ETag").isEmpty());
    HttpOptions o = opts(3000);
    if (!range.isEmpty())
        o.headers.append(std::pair<QByteArray, QByteArray>("Range", range));
    if (ifRange == "etag")
        o.headers.append(std::pair<QByteArray, QByteArray>("If-Range", plain.header("ETag")));
    else if (ifRange == "date")
        o.headers.append(std::pair<QByteArray, QByteArray>("If-Range", plain.header("Last-Modified")));
    else if (ifRange == "old")
        o.headers.append(std::pair<QByteArray, QByteArray>("If-Range", "\"stale\""));

    HttpResponse r;
    if (method == "HEAD") {
        // The helper has no HEAD; speak it through the manager, as libmpv's probes would.
        QNetworkRequest req(QUrl(server.url(u"/media")));
        QNetworkReply *reply = http::manager().head(req);
        // finished comes from the event loop, which does not run between head() and this line, so
        // the spy cannot miss it.
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(3000));
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        // The answer to a HEAD names the length a GET would deliver, 20, while the body compared
        // below stays empty.
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 20);
        reply->deleteLater();
    } else {
        r = run(http::get(server.url(u"/media"), o));
    }
    QCOMPARE(r.status, status);
    QCOMPARE(r.header("Content-Range"), contentRange);
    QCOMPARE(r.body, body);
}

void TestHttp::fileRanges()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray content;
    // The factor 7 shares no divisor with 251, so the bytes run through 251 different values
    // before they repeat. A tail that starts a few bytes off therefore does not match, which a
    // constant filler would hide.
    for (int i = 0; i < 300000; ++i)
        content += char(i * 7 % 251);
    QFile f(dir.filePath("clip.ts"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing writes out what QFile still buffers; before that the server could read a shorter
    // file.
    f.close();

    TestServer server;
    server.route("/clip.ts", TestReply::fromFile(f.fileName(), "video/mp2t"));
    server.route("/missing.ts", TestReply::fromFile(dir.filePath("nope.ts")));
    const HttpResponse whole = run(http::get(server.url(u"/clip.ts"), opts(5000)));
    QVERIFY(whole.ok());
    QCOMPARE(whole.body, content);

    HttpOptions o = opts(5000);
    // The open range leaves 300000 - 123456 = 176544 bytes, and the start lies in the middle of
    // the file, so the server has to seek to it.
    o.headers = {{"Range", "bytes=123456-"}};
    const HttpResponse tail = run(http::get(server.url(u"/clip.ts"), o));
    QCOMPARE(tail.status, 206);
    QCOMPARE(tail.body, content.mid(123456));

    QCOMPARE(run(http::get(server.url(u"/missing.ts"), opts(3000))).status, 404);
}


// Bodies of several MB arrive whole and in order, in every framing, collected and streamed; a streamed
// piece is never more than a read's worth (the GUI thread does bounded work per event).
void TestHttp::largeBodies_data()
{
    // The value is read as a set of words: largeBodies() looks for "gzip" and "chunked"
    // separately, so "gzip chunked" switches on both, and a value with neither word is sent plain.
    QTest::addColumn<QByteArray>("framing");
    QTest::newRow("length") << QByteArray("length");
    QTest::newRow("until close") << QByteArray("close");
    QTest::newRow("small chunks") << QByteArray("chunked");
    QTest::newRow("gzip") << QByteArray("gzip");
    QTest::newRow("gzip, small chunks") << QByteArray("gzip chunked");
}

void TestHttp::largeBodies()
{
    QFETCH(QByteArray, framing);
    QByteArray plain;
    plain.reserve(6 << 20);
    // A fixed start value and unsigned arithmetic, which wraps by definition, give the same
    // pseudo-random records on every run. The loop ends with the record that passes 6 MiB, so the
    // size is slightly above that.
    for (quint32 x = 1; plain.size() < (6 << 20);) {
        x = x * 1664525u + 1013904223u;
        plain += "{\"stream_id\":" + QByteArray::number(x >> 8) + ",\"name\":\"" +
                 QByteArray(int(x % 40), 'a' + char(x % 26)) + "\"},";
    }
    QByteArray wire = framing.contains("gzip") ? gzipBytes(plain) : plain;
    TestReply reply = TestReply::text({});
    if (framing.contains("gzip"))
        reply.header("Content-Encoding", "gzip");
    if (framing.contains("chunked")) {
        QByteArray framed;
        // The piece sizes run 1, 8, 15 and so on up to 3004, then wrap to 11. `at` moves on by the
        // size just used before n changes. Chunk borders thus fall at ever different places
        // relative to the reads, including inside a size line.
        for (qsizetype at = 0, n = 1; at < wire.size(); at += n, n = n % 3000 + 7) {
            const QByteArray piece = wire.mid(at, n);
            framed += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        reply.body = framed + "0\r\n\r\n";
        reply.noContentLength = true;
        reply.header("Transfer-Encoding", "chunked");
    } else {
        reply.body = wire;
        reply.noContentLength = framing == "close";
    }
    TestServer server;
    server.route("/big", reply);

    const HttpResponse r = run(http::get(server.url(u"/big"), opts(8000, 16 << 20)));
    QCOMPARE(r.error, HttpError::None);
    QVERIFY(r.body == plain);

    QByteArray streamed;
    qsizetype largest = 0;
    const HttpResponse s = run(http::stream(
        server.url(u"/big"), opts(8000, 16 << 20), 0, [](const HttpResponse &) { return true; },
        [&](QByteArrayView chunk) {
            streamed += chunk;
            largest = std::max(largest, chunk.size());
            return true;
        }));
    QCOMPARE(s.error, HttpError::None);
    QVERIFY(streamed == plain);
    // The 1 MiB limit is checked for bodies passed on as received. For compressed ones a piece is
    // inflated output, and inflationBounded checks its size.
    if (!framing.contains("gzip"))
        QVERIFY2(largest <= (1 << 20), QByteArray::number(largest).constData());

    // The cap still counts the unpacked bytes.
    QCOMPARE(run(http::get(server.url(u"/big"), opts(8000, plain.size() - 1))).error, HttpError::TooLarge);
}

// A compressed body never runs ahead of its caps: it is inflated a bounded piece per event, and past
// the first MiB at most 100 bytes for each byte sent, whatever the call's own cap.
void TestHttp::inflationBounded_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("inflatedAtMost");

    // The constant is 64 bits wide so that products such as 1024 * mib do not overflow an int.
    const qint64 mib = 1 << 20;
    // Zeros pack about a thousand to one, far above the allowed hundred. The ratio limit therefore
    // trips soon after the first MiB, and both bomb rows expect at most 2 MiB, whether their own
    // cap is 768 MiB or 8 MiB.
    QTest::newRow("1 GiB bomb, catalog cap") << gzipBomb(1024 * mib) << 768 * mib << int(HttpError::TooLarge) << 2 * mib;
    QTest::newRow("1 GiB bomb, small cap") << gzipBomb(1024 * mib) << 8 * mib << int(HttpError::TooLarge) << 2 * mib;
    // Packed just as tightly as the bombs, but it ends within the first MiB, where the ratio is
    // not yet applied, and so has to succeed.
    QTest::newRow("a MiB of zeros") << gzipBomb(mib) << 768 * mib << int(HttpError::None) << mib;
    QByteArray plain;
    for (quint32 x = 1; plain.size() < 12 * mib;) {
        x = x * 1664525u + 1013904223u;
        plain += "{\"name\":\"" + QByteArray::number(x) + "\",\"n\":" + QByteArray::number(x >> 20) + "},";
    }
    // Ordinary text stays far below the ratio limit, so here the call's cap of 4 MiB does the
    // stopping. The 5 MiB leave room for the piece that passes the cap.
    QTest::newRow("ordinary JSON over the cap") << gzipBytes(plain) << 4 * mib << int(HttpError::TooLarge) << 5 * mib;
}

void TestHttp::inflationBounded()
{
    QFETCH(QByteArray, wire);
    QFETCH(qint64, maxBytes);
    QFETCH(int, error);
    QFETCH(qint64, inflatedAtMost);
    TestServer server;
    server.route("/part", TestReply::json(wire).header("Content-Encoding", "gzip"));

    // Kept: it fails as too large with the memory of what was inflated before it stopped.
    const bool peakKnown = resetPeakResident() && peakResidentBytes() > 0;
    // Right after the reset the peak equals the memory in use, compressed body included, so the
    // later difference is the growth caused by the call.
    const qint64 before = peakResidentBytes();
    const HttpResponse kept = run(http::get(server.url(u"/part"), opts(20000, maxBytes)));
    QCOMPARE(int(kept.error), error);
    if (error == int(HttpError::TooLarge))
        QCOMPARE(kept.errorText(), QStringLiteral("too large"));
    if (peakKnown)
        QVERIFY2(peakResidentBytes() - before < 64 * (1 << 20),
                 QByteArray::number(peakResidentBytes() - before).constData());

    // Streamed: every piece is one event's share (a read's worth), and the stop comes right after a cap
    // is passed.
    qint64 total = 0;
    qsizetype largest = 0;
    const HttpResponse streamed = run(http::stream(
        server.url(u"/part"), opts(20000, maxBytes), 0, [](const HttpResponse &) { return true; },
        [&](QByteArrayView chunk) {
            total += chunk.size();
            largest = std::max(largest, chunk.size());
            return true;
        }));
    QCOMPARE(int(streamed.error), error);
    QVERIFY2(total <= inflatedAtMost, QByteArray::number(total).constData());
    // 256 KiB is the most one callback may receive. Without this limit a tiny read could inflate
    // to a huge piece and hold up the event loop.
    QVERIFY2(largest <= (256 << 10), QByteArray::number(largest).constData());
}

// Six catalog parts at once, each a bomb: each fails as too large, and together they stay small.
void TestHttp::bombsAtOnce()
{
    TestServer server;
    // The bomb is built before the counter is reset, so the memory needed to make it does not
    // count as growth.
    server.route("/part", TestReply::json(gzipBomb(qint64(1024) << 20)).header("Content-Encoding", "gzip"));
    const bool peakKnown = resetPeakResident() && peakResidentBytes() > 0;
    const qint64 before = peakResidentBytes();
    auto results = std::make_shared<QList<HttpResponse>>();
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 6; ++i)
        tasks.push_back([](QString url, std::shared_ptr<QList<HttpResponse>> out) -> QCoro::Task<void> {
            out->append(co_await http::get(url, opts(20000, qint64(768) << 20)));
        }(server.url(u"/part"), results));
    // The calls overlap on one event loop, and all six must have ended before the results and the
    // peak are looked at.
    QTRY_COMPARE_WITH_TIMEOUT(results->size(), 6, 20000);
    for (const HttpResponse &r : *results)
        QCOMPARE(r.error, HttpError::TooLarge);
    // The limit is for all six together, roughly 21 MiB each, while each was allowed up to 768 MiB
    // by its own cap.
    if (peakKnown)
        QVERIFY2(peakResidentBytes() - before < 128 * (1 << 20),
                 QByteArray::number(peakResidentBytes() - before).constData());
}

// Provides a main() with a QCoreApplication: the sockets and timers need its event loop, but no
// display is required.
QTEST_GUILESS_MAIN(TestHttp)
#include "test_http.moc"
