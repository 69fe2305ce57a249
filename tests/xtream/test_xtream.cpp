/*
 * Checks how a login is read from a list URL, which requests the client sends for it, and how
 * replies turn into statuses, values and error texts. Most tests are tables: the _data method
 * lists the rows and the method of the same name runs once for each. A test that needs a server
 * builds its own, so request counts start at zero, and run() blocks until the client's coroutine
 * has ended. Fixed time comes from a ManualClock and short waits from shortLimits(), which keeps
 * offsets exact and hanging replies brief.
 */
#include "core/xtream/xtream_client.h"
#include "core/xtream/xtream_login.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "support/test_server.h"

#include <QLocale>
#include <QtTest>
#include <memory>

// Table columns travel through QVariant, which needs both types to be known to the meta-type
// system. The macros specialise a template, so they stand outside any namespace and ahead of the
// first column that uses the types.
Q_DECLARE_METATYPE(TestReply)
Q_DECLARE_METATYPE(XtreamAuthStatus)

namespace {

constexpr qint64 kWallMs = 1'700'000'000'000;  // the manual clock's wall time, whole seconds

// Takes over the task and waits up to 10 s for its value. T has no general "failed" value to
// return, so a call that does not end aborts the whole test program rather than failing one test.
template <typename T>
T run(QCoro::Task<T> &&task)
{
    auto r = awaitTask(std::move(task), 10000);
    if (!r)
        qFatal("call did not end");
    return *r;
}

// Cuts each wait to 300 ms, so a hanging reply ends as the client's own timeout long before run()
// gives up. The limits not set here keep their defaults.
XtreamLimits shortLimits()
{
    XtreamLimits l;
    l.loginMs = 300;
    l.partMs = 300;
    l.bigPartMs = 300;
    l.shortEpgMs = 300;
    l.fullEpgMs = 300;
    l.infoMs = 300;
    return l;
}

// The default password "pass" is also what epg() searches the error texts for.
XtreamLogin loginFor(const TestServer &server, QString user = "user", QString pass = "pass")
{
    return XtreamLogin{server.baseUrl(), std::move(user), std::move(pass)};
}

// The local wall time plus a skew, in each of the three HTTP/1.1 date formats.
QByteArray httpDate(qint64 skewSeconds, int format)
{
    // The division is exact because the wall time is a whole number of seconds; the skew is
    // therefore the very offset the client should find.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(kWallMs / 1000 + skewSeconds, Qt::UTC);
    // The C locale gives English day and month names, as the HTTP formats demand, whatever the
    // machine's language.
    const QLocale c = QLocale::c();
    switch (format) {
    case 0: return c.toString(t, "ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
    // This format has the full day name, dashes and a year of two digits, so the reader has to
    // supply the century.
    case 1: return c.toString(t, "dddd, dd-MMM-yy hh:mm:ss 'GMT'").toLatin1();
    default: {
        // The asctime format pads the day with a blank and not a zero, for example " 5" for the
        // fifth, so the day is put together by hand between two formatted parts.
        const QString day = QString::number(t.date().day()).rightJustified(2, u' ');
        return (c.toString(t, "ddd MMM ") + day + c.toString(t, " hh:mm:ss yyyy")).toLatin1();
    }
    }
}

// The reply is taken by value, so the caller's own reply stays without the header.
TestReply withDate(TestReply r, QByteArray date)
{
    r.header("Date", std::move(date));
    return r;
}

// A good login answer without timestamp_now, so by itself it gives the offset 0. It also serves as
// a plain JSON object for calls that are not logins.
const QByteArray kOk = R"({"user_info":{"auth":1,"status":"Active","username":"user"},"server_info":{"url":"x"}})";

}  // namespace

// No state is shared between the tests: there is no init() and there are no fields, and each test
// owns its servers, clocks and clients.
class TestXtream : public QObject
{
    Q_OBJECT

private slots:
    void fromUrl_data();
    void fromUrl();
    void urls_data();
    void urls();
    void authenticate_data();
    void authenticate();
    void authenticateRefusedPort();
    void requestTargets_data();
    void requestTargets();
    void epg_data();
    void epg();
    void info_data();
    void info();
    void getBytes();
    void nonWebBase();
    void clientGoneWhileInFlight();
};

void TestXtream::fromUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");

    // The server is what stands before "?" without "/get.php"; parameters other than the two
    // names, such as type, are ignored.
    QTest::newRow("get.php list URL") << "http://tv.example:8080/get.php?username=anna&password=s3cret&type=m3u_plus" << true
                                      << "http://tv.example:8080"
                                      << "anna"
                                      << "s3cret";
    QTest::newRow("names in any case") << "http://h/get.php?USERNAME=Anna&PassWord=Pw" << true << "http://h"
                                       << "Anna"
                                       << "Pw";
    // The last pair of a name counts: "a" is replaced by "b", while the password between them
    // stays.
    QTest::newRow("later pair wins") << "http://h?username=a&password=p&username=b" << true << "http://h"
                                     << "b"
                                     << "p";
    // Nothing is decoded: %40 stays %40 and does not become "@". The values go into the request
    // URLs as they stand, so decoding here would change what the server receives.
    QTest::newRow("raw escape kept") << "http://h?username=a%40b.com&password=p%41" << true << "http://h"
                                     << "a%40b.com"
                                     << "p%41";
    QTest::newRow("plus kept") << "http://h?username=a+b&password=c+d" << true << "http://h"
                               << "a+b"
                               << "c+d";
    // A pair is split at its first "=" only; the rest, "a=b==", is the value.
    QTest::newRow("equals inside value") << "http://h?username=u&password=a=b==" << true << "http://h"
                                         << "u"
                                         << "a=b==";
    // "#" does not begin a fragment here; cutting there would shorten the password to "p".
    QTest::newRow("hash kept") << "http://h?username=u&password=p#1" << true << "http://h"
                               << "u"
                               << "p#1";
    QTest::newRow("pair without equals ignored") << "http://h?output&username=u&password=p&flag" << true << "http://h"
                                                 << "u"
                                                 << "p";
    // A slash at the end goes, the port stays even if it is the scheme's default.
    QTest::newRow("slash before query") << "http://h:80/?username=u&password=p" << true << "http://h:80"
                                        << "u"
                                        << "p";
    QTest::newRow("two slashes") << "http://h//?username=u&password=p" << true << "http://h"
                                 << "u"
                                 << "p";
    // The suffix "/get.php" is looked for before the slashes are trimmed. Here the text ends in
    // "/", so only the slash goes and get.php stays as a path.
    QTest::newRow("get.php then slash") << "http://h/get.php/?username=u&password=p" << true << "http://h/get.php"
                                        << "u"
                                        << "p";
    QTest::newRow("slash then get.php") << "http://h//get.php?username=u&password=p" << true << "http://h"
                                        << "u"
                                        << "p";
    // The suffix is removed once and not in a loop, so the first get.php stays as part of the
    // path.
    QTest::newRow("get.php only once") << "http://h/get.php/get.php?username=u&password=p" << true << "http://h/get.php"
                                       << "u"
                                       << "p";
    // Unlike the parameter names, the suffix is compared with case.
    QTest::newRow("GET.PHP is a path") << "http://h/GET.PHP?username=u&password=p" << true << "http://h/GET.PHP"
                                       << "u"
                                       << "p";
    QTest::newRow("path kept") << "https://h/iptv/get.php?username=u&password=p" << true << "https://h/iptv"
                               << "u"
                               << "p";
    // The scheme is recognised in any case but kept as written.
    QTest::newRow("upper-case scheme") << "HTTPS://h/get.php?username=u&password=p" << true << "HTTPS://h"
                                       << "u"
                                       << "p";
    // From here on the rows are refused, so the three expected texts are empty and not compared.
    QTest::newRow("no query") << "http://h/get.php" << false << ""
                              << ""
                              << "";
    QTest::newRow("no password") << "http://h/get.php?username=u" << false << ""
                                 << ""
                                 << "";
    QTest::newRow("empty password") << "http://h/get.php?username=u&password=" << false << ""
                                    << ""
                                    << "";
    QTest::newRow("empty user") << "http://h/get.php?username=&password=p" << false << ""
                                << ""
                                << "";
    // The later empty pair replaces "p" first and is then refused as empty; the earlier value does
    // not come back.
    QTest::newRow("later empty pair wins") << "http://h?username=u&password=p&password=" << false << ""
                                           << ""
                                           << "";
    // Without "=" these are not pairs at all, so both names count as missing.
    QTest::newRow("names without values") << "http://h?username&password" << false << ""
                                          << ""
                                          << "";
    // Both credentials are present in this and the next two rows, so only the scheme can be the
    // reason for the refusal.
    QTest::newRow("file") << "file:///etc/get.php?username=u&password=p" << false << ""
                          << ""
                          << "";
    QTest::newRow("ftp") << "ftp://h/get.php?username=u&password=p" << false << ""
                         << ""
                         << "";
    QTest::newRow("rtsp") << "rtsp://h/get.php?username=u&password=p" << false << ""
                          << ""
                          << "";
    QTest::newRow("no scheme") << "h:8080/get.php?username=u&password=p" << false << ""
                               << ""
                               << "";
    QTest::newRow("empty") << "" << false << ""
                           << ""
                           << "";
}

void TestXtream::fromUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QFETCH(QString, server);
    QFETCH(QString, username);
    QFETCH(QString, password);
    const auto login = XtreamLogin::fromUrl(url);
    QCOMPARE(login.has_value(), valid);
    // A refused row has no login to look at, and reading an empty optional is undefined.
    if (!valid)
        return;
    QCOMPARE(login->server, server);
    QCOMPARE(login->username, username);
    QCOMPARE(login->password, password);
}

// A route, when given, takes the place of the login's server in each URL. Slashes at its end go as
// they do for the server, but a path such as "/x" stays.
void TestXtream::urls_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("route");  // empty: none
    QTest::addColumn<QString>("base");
    QTest::newRow("server") << "http://h:8080"
                            << ""
                            << "http://h:8080";
    QTest::newRow("server with one slash") << "http://h:8080/"
                                           << ""
                                           << "http://h:8080";
    QTest::newRow("route with two slashes") << "http://h:8080/"
                                            << "http://r:2095//"
                                            << "http://r:2095";
    QTest::newRow("route with a path") << "http://h"
                                       << "https://r/x/"
                                       << "https://r/x";
}

void TestXtream::urls()
{
    QFETCH(QString, server);
    QFETCH(QString, route);
    QFETCH(QString, base);
    // The credentials hold characters that encoding or decoding would change: "u%41" would turn
    // into "u%2541" or "uA". An empty route column has to become nullopt, since an empty string
    // would be a route of its own.
    const XtreamClient c(XtreamLogin{server, "u%41", "p+w="},
                         route.isEmpty() ? std::nullopt : std::optional<QString>(route));
    QCOMPARE(c.baseUrl(), base);
    // The login keeps the server text as given, with its slash; only baseUrl() is trimmed.
    QCOMPARE(c.login().server, server);
    // An empty action leaves the parameter out altogether instead of sending "&action=".
    QCOMPARE(c.apiUrl(u""), base + "/player_api.php?username=u%41&password=p+w=");
    QCOMPARE(c.apiUrl(u"get_live_streams"), base + "/player_api.php?username=u%41&password=p+w=&action=get_live_streams");
    QCOMPARE(c.movieUrl(u"123", u"mkv"), base + "/movie/u%41/p+w=/123.mkv");
    // An empty extension falls back to mp4, for movies and episodes alike.
    QCOMPARE(c.movieUrl(u"123", u""), base + "/movie/u%41/p+w=/123.mp4");
    QCOMPARE(c.episodeUrl(u"77", u"avi"), base + "/series/u%41/p+w=/77.avi");
    QCOMPARE(c.episodeUrl(u"77", u""), base + "/series/u%41/p+w=/77.mp4");
    // No limits were passed, so these are the defaults: 90 s for the two large lists and 60 s for
    // the rest. get_series_categories begins with get_series but gets the shorter time, so a match
    // by prefix would be wrong.
    QCOMPARE(c.partTimeoutMs(u"get_vod_streams"), 90000);
    QCOMPARE(c.partTimeoutMs(u"get_series"), 90000);
    QCOMPARE(c.partTimeoutMs(u"get_live_streams"), 60000);
    QCOMPARE(c.partTimeoutMs(u"get_series_categories"), 60000);
}

void TestXtream::authenticate_data()
{
    QTest::addColumn<TestReply>("reply");
    QTest::addColumn<XtreamAuthStatus>("status");
    QTest::addColumn<qint64>("offset");

    using S = XtreamAuthStatus;
    QTest::newRow("ok") << TestReply::json(kOk) << S::ok << qint64(0);
    // A missing auth is no refusal: an empty user_info object is enough for ok.
    QTest::newRow("ok, empty user info") << TestReply::json(R"({"user_info":{}})") << S::ok << qint64(0);
    QTest::newRow("refused, number") << TestReply::json(R"({"user_info":{"auth":0}})") << S::refused << qint64(0);
    QTest::newRow("refused, text") << TestReply::json(R"({"user_info":{"auth":"0","status":"Active"}})") << S::refused
                                   << qint64(0);
    // auth is judged before status, so an account that is both refused and expired counts as
    // refused.
    QTest::newRow("refused before expired")
        << TestReply::json(R"({"user_info":{"auth":0,"status":"Expired"}})") << S::refused << qint64(0);
    // Only the integer 0 and the text "0" refuse; 0.0 is a real number and does not match.
    QTest::newRow("real zero is not refused") << TestReply::json(R"({"user_info":{"auth":0.0}})") << S::ok << qint64(0);
    QTest::newRow("Expired") << TestReply::json(R"({"user_info":{"auth":"1","status":"Expired"}})") << S::expired
                             << qint64(0);
    QTest::newRow("Banned") << TestReply::json(R"({"user_info":{"auth":1,"status":"Banned"}})") << S::expired << qint64(0);
    // The status text alone decides here, without any auth. It is compared with case, as the next
    // row shows.
    QTest::newRow("Disabled") << TestReply::json(R"({"user_info":{"status":"Disabled"}})") << S::expired << qint64(0);
    QTest::newRow("lower-case expired is ok")
        << TestReply::json(R"({"user_info":{"status":"expired"}})") << S::ok << qint64(0);
    // This and the next four rows arrive with status 200 but hold no user_info object, which makes
    // them invalid and not down.
    QTest::newRow("body an array") << TestReply::json("[]") << S::invalid << qint64(0);
    QTest::newRow("body not JSON") << TestReply::text("<html>blocked</html>") << S::invalid << qint64(0);
    QTest::newRow("empty body") << TestReply::text("") << S::invalid << qint64(0);
    QTest::newRow("no user_info") << TestReply::json(R"({"server_info":{}})") << S::invalid << qint64(0);
    QTest::newRow("user_info not an object") << TestReply::json(R"({"user_info":"yes"})") << S::invalid << qint64(0);
    // A lone \xe9 is not valid UTF-8. The bad byte has to be repaired before parsing, or the whole
    // login would count as invalid.
    QTest::newRow("invalid UTF-8 repaired")
        << TestReply::json("{\"user_info\":{\"message\":\"caf\xe9\"}}") << S::ok << qint64(0);
    QTest::newRow("status 500") << TestReply::json(kOk, 500) << S::down << qint64(0);
    // The HTTP status is looked at before the body: auth 0 under a 403 is down, not refused.
    QTest::newRow("status 403") << TestReply::json(R"({"user_info":{"auth":0}})", 403) << S::down << qint64(0);
    QTest::newRow("dropped connection") << TestReply::refused() << S::down << qint64(0);
    QTest::newRow("hanging server") << TestReply::hanging() << S::down << qint64(0);
    // 5 MiB of padding against the 1 MiB that authenticate() allows. The JSON is well formed and
    // would be ok, so only the cap can turn it into down.
    TestReply huge = TestReply::json("{\"user_info\":{},\"pad\":\"" + QByteArray(5 << 20, 'x') + "\"}");
    QTest::newRow("answer over the cap") << huge << S::down << qint64(0);

    // The offset is server time minus local time: 30 means that the server is ahead.
    QTest::newRow("date RFC 1123 ahead") << withDate(TestReply::json(kOk), httpDate(30, 0)) << S::ok << qint64(30);
    QTest::newRow("date RFC 850 ahead") << withDate(TestReply::json(kOk), httpDate(30, 1)) << S::ok << qint64(30);
    QTest::newRow("date asctime ahead") << withDate(TestReply::json(kOk), httpDate(30, 2)) << S::ok << qint64(30);
    // 3725 s is 1 h 2 min 5 s, so hours, minutes and seconds all take part, and the sign is
    // negative for a server behind.
    QTest::newRow("date behind") << withDate(TestReply::json(kOk), httpDate(-3725, 0)) << S::ok << qint64(-3725);
    const qint64 local = kWallMs / 1000;
    // The timestamps are built from the same second the manual clock shows, so local + 90 has to
    // give exactly 90.
    const QByteArray tsNumber = "{\"user_info\":{},\"server_info\":{\"timestamp_now\":" + QByteArray::number(local + 90) +
                                "}}";
    const QByteArray tsText = "{\"user_info\":{},\"server_info\":{\"timestamp_now\":\"" + QByteArray::number(local - 7) +
                              "\"}}";
    // Neither a text with a fraction nor a JSON real is accepted as a timestamp. Both fall back to
    // the offset 0 without spoiling the login.
    const QByteArray tsFraction = "{\"user_info\":{},\"server_info\":{\"timestamp_now\":\"" +
                                  QByteArray::number(local + 90) + ".5\"}}";
    const QByteArray tsReal = "{\"user_info\":{},\"server_info\":{\"timestamp_now\":" + QByteArray::number(local + 90) +
                              ".0}}";
    QTest::newRow("timestamp_now number") << TestReply::json(tsNumber) << S::ok << qint64(90);
    QTest::newRow("timestamp_now text") << TestReply::json(tsText) << S::ok << qint64(-7);
    QTest::newRow("timestamp_now fraction") << TestReply::json(tsFraction) << S::ok << qint64(0);
    QTest::newRow("timestamp_now real") << TestReply::json(tsReal) << S::ok << qint64(0);
    // The two sources disagree on purpose, 30 against 90, to show that the Date header goes first.
    QTest::newRow("header wins") << withDate(TestReply::json(tsNumber), httpDate(30, 0)) << S::ok << qint64(30);
    // A header that cannot be read is treated like a missing one, so timestamp_now gets its turn.
    QTest::newRow("bad header, timestamp_now") << withDate(TestReply::json(tsNumber), "yesterday") << S::ok << qint64(90);
    QTest::newRow("server_info not an object")
        << TestReply::json(R"({"user_info":{},"server_info":[1]})") << S::ok << qint64(0);
    // The header would give 30, but a login that is not ok carries no offset.
    QTest::newRow("refused with a date") << withDate(TestReply::json(R"({"user_info":{"auth":0}})"), httpDate(30, 0))
                                         << S::refused << qint64(0);
}

void TestXtream::authenticate()
{
    QFETCH(TestReply, reply);
    QFETCH(XtreamAuthStatus, status);
    QFETCH(qint64, offset);
    TestServer server;
    server.route("/player_api.php", reply);
    // The clock stands still, so the time a request takes cannot shift the offset. It is declared
    // before the client that points to it and so outlives it.
    ManualClock clock(kWallMs);
    XtreamLimits limits = shortLimits();
    // 1 MiB: ample for the ordinary rows and below the 5 MiB of the oversized one.
    limits.loginBytes = 1 << 20;
    const XtreamClient client(loginFor(server), std::nullopt, &clock, limits);
    const XtreamAuth auth = run(client.authenticate());
    QCOMPARE(auth.status, status);
    QCOMPARE(auth.offsetSeconds, offset);
    // Exactly one request in each row, so a failed login is not retried.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.lastRequest().method, QByteArray("GET"));
}

// Here the connection itself fails, because nothing listens on the port. In the row "dropped
// connection" the server did count a request.
void TestXtream::authenticateRefusedPort()
{
    const XtreamClient client(XtreamLogin{QStringLiteral("http://127.0.0.1:%1").arg(TestServer::closedPort()), "u", "p"});
    QCOMPARE(run(client.authenticate()), XtreamAuth::down());
}

void TestXtream::requestTargets_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("target");
    // The credentials mix "%41", "+", "=" and "%2b", each of which a URL class might rewrite. The
    // target has to repeat them byte for byte.
    const QByteArray api = "/player_api.php?username=a%41b+c&password=p=q%2b";
    QTest::newRow("login") << "login" << api;
    QTest::newRow("part") << "part" << api + "&action=get_vod_streams";
    // The extra text is appended as given: its %41 is neither decoded nor encoded again.
    QTest::newRow("part with extra") << "part extra" << api + "&action=get_live_streams&category_id=%41";
    // The limit of 10 is added by the client; the caller passes only the stream id.
    QTest::newRow("short EPG") << "shortEpg" << api + "&action=get_short_epg&stream_id=12&limit=10";
    QTest::newRow("full EPG") << "fullEpg" << api + "&action=get_simple_data_table&stream_id=12";
    QTest::newRow("vod info") << "vodInfo" << api + "&action=get_vod_info&vod_id=34";
    QTest::newRow("series info") << "seriesInfo" << api + "&action=get_series_info&series_id=56";
    // An id is the server's own text, but it must not add or change a parameter of the query.
    QTest::newRow("id with query text") << "vodInfo odd" << api + "&action=get_vod_info&vod_id=7%26action%3Dx%20y";
    // An unescaped "#" would begin a fragment and cut off the rest, so "1#f" has to go out as
    // "1%23f" with the limit still behind it.
    QTest::newRow("stream id with query text") << "shortEpg odd" << api + "&action=get_short_epg&stream_id=1%23f&limit=10";
    QTest::newRow("json") << "json" << api + "&action=get_series_categories";
}

// Maps the row's call name to a client method, and the last branch takes "json". All calls get the
// same answer, and the EPG calls are ok() even though it has no epg_listings.
void TestXtream::requestTargets()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, target);
    TestServer server;
    server.route("/player_api.php", TestReply::json(kOk));
    // Every trailing "/" of the base goes: the path is "/player_api.php", never "//player_api.php".
    const XtreamClient client(XtreamLogin{server.baseUrl() + "///", "a%41b+c", "p=q%2b"});
    if (call == "login")
        QCOMPARE(run(client.authenticate()).status, XtreamAuthStatus::ok);
    else if (call == "part")
        QVERIFY(run(client.getBytes("get_vod_streams", client.partTimeoutMs(u"get_vod_streams"))).ok());
    else if (call == "part extra")
        QVERIFY(run(client.getBytes("get_live_streams", 5000, "&category_id=%41")).ok());
    else if (call == "shortEpg")
        QVERIFY(run(client.shortEpg("12")).ok());
    else if (call == "fullEpg")
        QVERIFY(run(client.fullEpg("12")).ok());
    else if (call == "vodInfo")
        QVERIFY(run(client.vodInfo("34")).ok());
    else if (call == "seriesInfo")
        QVERIFY(run(client.seriesInfo("56")).ok());
    else if (call == "vodInfo odd")
        QVERIFY(run(client.vodInfo("7&action=x y")).ok());
    else if (call == "shortEpg odd")
        QVERIFY(run(client.shortEpg("1#f")).ok());
    else
        QVERIFY(run(client.getJson("get_series_categories", {}, 5000)).ok());
    // With exactly one request, lastRequest() is sure to be the one this call made.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.lastRequest().target, target);
    // A plain GET: nothing of ours beyond what every request carries.
    QVERIFY(!server.lastRequest().hasHeader("Authorization"));
    QVERIFY(!server.lastRequest().hasHeader("Cookie"));
}

// Separates two kinds of trouble. A body of the wrong shape gives an empty list without an error,
// while a bad status, a timeout or a lost connection gives an error text.
void TestXtream::epg_data()
{
    QTest::addColumn<TestReply>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("titles");  // the "title" of each map, in order

    // Entries that are not objects are skipped without breaking the order, and the object inside
    // the nested array is not dug out, so "X" does not appear.
    QTest::newRow("objects only, in order")
        << TestReply::json(R"({"epg_listings":[1,{"title":"A"},"text",{"title":"B"},null,[{"title":"X"}],{"title":"C"}]})")
        << "" << QStringList{"A", "B", "C"};
    QTest::newRow("empty list") << TestReply::json(R"({"epg_listings":[]})") << "" << QStringList{};
    // An object with numbered keys is not read as a list, even though its member looks like an
    // entry.
    QTest::newRow("listings an object") << TestReply::json(R"({"epg_listings":{"0":{"title":"A"}}})") << "" << QStringList{};
    QTest::newRow("listings missing") << TestReply::json(R"({"other":[]})") << "" << QStringList{};
    QTest::newRow("answer an array") << TestReply::json(R"([{"title":"A"}])") << "" << QStringList{};
    QTest::newRow("not JSON") << TestReply::text("nope") << "" << QStringList{};
    // The body alone would give "A"; the status rules it out.
    QTest::newRow("status 500") << TestReply::json(R"({"epg_listings":[{"title":"A"}]})", 500) << "HTTP 500"
                                << QStringList{};
    QTest::newRow("hanging") << TestReply::hanging() << "timeout" << QStringList{};
    QTest::newRow("dropped") << TestReply::refused() << "network" << QStringList{};
}

void TestXtream::epg()
{
    QFETCH(TestReply, reply);
    QFETCH(QString, error);
    QFETCH(QStringList, titles);
    TestServer server;
    server.route("/player_api.php", reply);
    const XtreamClient client(loginFor(server), std::nullopt, Clock::system(), shortLimits());
    // Both EPG calls get the same reply and have to treat it alike, errors included.
    for (bool full : {false, true}) {
        const auto r = run(full ? client.fullEpg("9") : client.shortEpg("9"));
        QCOMPARE(r.error, error);
        QStringList got;
        for (const JsonObject &m : r.value)
            got.append(m[u"title"].text());
        QCOMPARE(got, titles);
        // The request URL contains the password, so an error text that quoted the URL would leak
        // it.
        QVERIFY(!r.error.contains(u"pass"));
    }
}

// Only an object counts as info. Other JSON and text that is no JSON leave the value empty without
// an error, so a caller has to check the value as well as the error.
void TestXtream::info_data()
{
    QTest::addColumn<TestReply>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("hasInfo");
    QTest::newRow("object") << TestReply::json(R"({"info":{"plot":"p"},"movie_data":{"stream_id":1}})") << "" << true;
    // An empty object is still a value: hasInfo means that an object came, not that it holds
    // anything.
    QTest::newRow("empty object") << TestReply::json("{}") << "" << true;
    QTest::newRow("array") << TestReply::json("[]") << "" << false;
    QTest::newRow("text") << TestReply::json(R"("none")") << "" << false;
    QTest::newRow("not JSON") << TestReply::text("<html>") << "" << false;
    QTest::newRow("status 404") << TestReply::json("{}", 404) << "HTTP 404" << false;
    QTest::newRow("hanging") << TestReply::hanging() << "timeout" << false;
}

void TestXtream::info()
{
    QFETCH(TestReply, reply);
    QFETCH(QString, error);
    QFETCH(bool, hasInfo);
    TestServer server;
    server.route("/player_api.php", reply);
    const XtreamClient client(loginFor(server), std::nullopt, Clock::system(), shortLimits());
    for (bool series : {false, true}) {
        const auto r = run(series ? client.seriesInfo("5") : client.vodInfo("5"));
        QCOMPARE(r.error, error);
        QCOMPARE(r.value.has_value(), hasInfo);
        // Only the first row has a plot. The body is asked because "{}" also has info but nothing
        // to compare.
        if (hasInfo && reply.body.contains("plot"))
            QCOMPARE((*r.value)[u"info"][u"plot"].text(), QStringLiteral("p"));
    }
}

// One handler answers by action, so a single client sees a good part, an error status, an
// oversized answer and a hang in turn.
void TestXtream::getBytes()
{
    TestServer server;
    const QByteArray part = "[{\"stream_id\":1,\"name\":\"caf\xc3\xa9\"}]";
    server.route("/player_api.php", [&](const TestRequest &req) {
        const QByteArray action = req.queryValue("action");
        if (action == "get_live_streams")
            return TestReply::json(part);
        if (action == "get_vod_streams")
            return TestReply::json("[]", 502);
        // 4002 bytes of valid JSON, so nothing but the cap of 1000 passed below can make it fail.
        if (action == "get_series")
            return TestReply::json(QByteArray(4000, ' ') + "[]");
        // Any other action hangs; get_live_categories is used for that.
        return TestReply::hanging();
    });
    // A password that could not turn up in an error text by chance, which makes the search at the
    // end meaningful.
    const XtreamClient client(loginFor(server, "user", "s3cretPass"), std::nullopt, Clock::system(), shortLimits());

    const auto live = run(client.getBytes("get_live_streams", 2000));
    QVERIFY(live.ok());
    // The bytes come back exactly as sent; decoding is a separate step that the caller takes.
    QCOMPARE(live.value, part);
    const auto decoded = XtreamClient::decodeJsonBytes(live.value);
    QVERIFY(decoded && decoded->isArray());
    QCOMPARE(decoded->toArray()[0][u"name"].text(), QString::fromUtf8("caf\xc3\xa9"));
    // Broken JSON gives no value at all rather than an empty one.
    QVERIFY(!XtreamClient::decodeJsonBytes("{oops"));

    const auto bad = run(client.getBytes("get_vod_streams", 2000));
    QCOMPARE(bad.error, QStringLiteral("HTTP 502"));
    QCOMPARE(bad.status, 502);
    // The server did send "[]" with the 502, but the body of a failed answer is not passed on.
    QVERIFY(bad.value.isEmpty());

    const auto capped = run(client.getBytes("get_series", 2000, {}, 1000));
    QCOMPARE(capped.error, QStringLiteral("too large"));
    QCOMPARE(capped.kind, HttpError::TooLarge);

    // The wait is the 200 ms given here, not one of the client's limits.
    const auto late = run(client.getBytes("get_live_categories", 200));
    QCOMPARE(late.error, QStringLiteral("timeout"));

    // getJson() takes the extra text before the timeout, getBytes() after it. HTTP failures read
    // the same through both.
    const auto json = run(client.getJson("get_live_streams", {}, 2000));
    QVERIFY(json.ok());
    QVERIFY(json.value && json.value->isArray());
    const auto jsonBad = run(client.getJson("get_vod_streams", {}, 2000));
    QCOMPARE(jsonBad.error, QStringLiteral("HTTP 502"));

    // Error texts may name the cause but neither the password nor the server's address, both of
    // which are in the request URL.
    for (const QString &e : {live.error, bad.error, capped.error, late.error})
        QVERIFY(!e.contains(u"s3cret") && !e.contains(u"127.0.0.1"));
}

void TestXtream::nonWebBase()
{
    // A login or route that is not http or https: every request fails as a bad URL, and no stream URL is
    // built that the player could open.
    for (const QString &base : {QStringLiteral("file:///etc"), QStringLiteral("ftp://h"), QStringLiteral("")}) {
        // The empty server belongs in the list too: it has no scheme, so it fails as a bad URL
        // just like the others.
        const XtreamClient client(XtreamLogin{base, "u", "p"});
        QCOMPARE(run(client.authenticate()), XtreamAuth::down());
        QCOMPARE(run(client.getBytes("get_live_streams", 1000)).error, QStringLiteral("bad url"));
        // An empty string is the sign for "no URL", so a caller has to check for it before
        // playing.
        QCOMPARE(client.movieUrl(u"1", u"mp4"), QString());
        QCOMPARE(client.episodeUrl(u"1", u"mp4"), QString());
    }
    TestServer server;
    // The login itself is a working server, but the route replaces it. Only the slashes at the end
    // are trimmed, those after "file:" stay.
    const XtreamClient routed(loginFor(server), QStringLiteral("file:///tmp//"));
    QCOMPARE(routed.baseUrl(), QStringLiteral("file:///tmp"));
    QCOMPARE(run(routed.vodInfo("1")).error, QStringLiteral("bad url"));
    QCOMPARE(routed.movieUrl(u"1", u""), QString());
    // The client did not fall back to the login's server when the route proved unusable.
    QCOMPARE(server.requestCount(), 0);
}

// QCoro tasks start when they are called, so both requests are under way when the client is
// destroyed. Each coroutine has to own what it uses after its first wait; reading a member of the
// client from then on would touch freed memory.
void TestXtream::clientGoneWhileInFlight()
{
    TestServer server;
    TestReply slow = TestReply::json(kOk);
    // The delay makes sure that the client is gone before the first answer can arrive.
    slow.delayMs = 100;
    server.route("/player_api.php", slow);
    // The clock is not owned by the client. It lives to the end of the test, so the login can
    // still read it for the offset.
    ManualClock clock(kWallMs);
    auto client = std::make_unique<XtreamClient>(loginFor(server), std::nullopt, &clock);
    auto auth = client->authenticate();
    auto epg = client->shortEpg("1");
    client.reset();
    // Waiting for the login also runs the event loop for the EPG call, so the order of these two
    // lines does not matter.
    QCOMPARE(run(std::move(auth)).status, XtreamAuthStatus::ok);
    QVERIFY(run(std::move(epg)).ok());
}

QTEST_GUILESS_MAIN(TestXtream)
#include "test_xtream.moc"
