// Opening lists against the fake panel and fake account servers: the route the panel names, list issues,
// the open-progress steps, overlapping openings, refresh, change, removal and part retries.
#include "session_fixture.h"

#include "app/session/panel_route.h"
#include "support/await_task.h"

#include <QSignalSpy>
#include <algorithm>

using Phase = AppSession::Phase;

class TestSessionLists : public QObject
{
    Q_OBJECT

private slots:
    void routeTtl_data();
    void routeTtl();
    void cleanHost_data();
    void cleanHost();
    void authority_data();
    void authority();
    void withAuthority_data();
    void withAuthority();

    void loginIssues_data();
    void loginIssues();
    void invalidListUrl();
    void serverOpenSteps();
    void cacheOpenSteps();
    void blockingPartFails();
    void routeRetry();
    void routeRejected_data();
    void routeRejected();
    void demoNeverAsksRoute();
    void overtakenDuringSettle();
    void overlappingOpenings();
    void removal_data();
    void removal();
    void removalUnsupported();
    void refreshWithoutAccount();
    void changeList();
    void partRetry();
    void logScrubsSessionSecrets();
};

// The rule in these rows: a lifetime is cut to whole seconds and held to at most 86400, and
// anything that gives no positive number falls back to 3600.
void TestSessionLists::routeTtl_data()
{
    QTest::addColumn<JsonValue>("ttl");
    QTest::addColumn<qint64>("seconds");
    // The fraction is dropped, not rounded: 12.7 gives 12. The route test below sends this same
    // text and relies on the 12 s.
    QTest::newRow("fraction") << JsonValue(QStringLiteral("12.7")) << qint64(12);
    QTest::newRow("number") << JsonValue(qint64(7200)) << qint64(7200);
    QTest::newRow("real number") << JsonValue(90.9) << qint64(90);
    QTest::newRow("blanks around") << JsonValue(QStringLiteral(" 60 ")) << qint64(60);
    // Zero does not mean "expired at once"; it takes the default, as negative values do.
    QTest::newRow("zero") << JsonValue(QStringLiteral("0")) << qint64(3600);
    QTest::newRow("negative") << JsonValue(QStringLiteral("-5")) << qint64(3600);
    QTest::newRow("junk") << JsonValue(QStringLiteral("soon")) << qint64(3600);
    QTest::newRow("absent") << JsonValue() << qint64(3600);
    QTest::newRow("empty") << JsonValue(QStringLiteral("")) << qint64(3600);
    QTest::newRow("above the cap") << JsonValue(QStringLiteral("999999")) << qint64(86400);
    // Too large for a double. It counts as a very long lifetime and is capped, as "Infinity" is,
    // instead of falling back to the default.
    QTest::newRow("huge exponent") << JsonValue(QStringLiteral("1e400")) << qint64(86400);
    QTest::newRow("infinity") << JsonValue(QStringLiteral("Infinity")) << qint64(86400);
    QTest::newRow("not a number") << JsonValue(QStringLiteral("NaN")) << qint64(3600);
    // Too small for a double, so it reads as zero and gets the default.
    QTest::newRow("tiny") << JsonValue(QStringLiteral("1e-400")) << qint64(3600);
}

void TestSessionLists::routeTtl()
{
    QFETCH(JsonValue, ttl);
    QFETCH(qint64, seconds);
    QCOMPARE(panelroute::ttlSeconds(ttl), seconds);
}

// A host is accepted with an optional port and comes back trimmed and in lower case. Anything else
// gives an empty text, which means there is no usable host.
void TestSessionLists::cleanHost_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "cdn.example.net"
                           << "cdn.example.net";
    QTest::newRow("upper case, blanks") << "  CDN.Example.NET:8080 \n"
                                        << "cdn.example.net:8080";
    // The colons inside the brackets belong to the address; just the 80 after them is the port.
    QTest::newRow("ipv6") << "[2001:DB8::1]:80"
                          << "[2001:db8::1]:80";
    QTest::newRow("path") << "cdn.example.net/live"
                          << "";
    QTest::newRow("user part") << "me@cdn.example.net"
                               << "";
    QTest::newRow("inner blank") << "cdn example.net"
                                 << "";
    // Six digits cannot be a port, whose highest value is 65535. The whole host is refused, not
    // just the port.
    QTest::newRow("long port") << "cdn.example.net:123456"
                               << "";
    // A scheme is not stripped here. Taking the host out of a full address is the work of
    // authority().
    QTest::newRow("scheme") << "http://cdn.example.net"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSessionLists::cleanHost()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(panelroute::cleanHost(in), out);
}

// Takes host and port out of an http or https address: lower case, without path or query. Other
// schemes, or none, give an empty text.
void TestSessionLists::authority_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("out");
    QTest::newRow("with path") << "HTTPS://Edge.Example.net:8443/x?y"
                               << "edge.example.net:8443";
    QTest::newRow("bare") << "http://edge.example.net"
                          << "edge.example.net";
    QTest::newRow("not http") << "ftp://edge.example.net/"
                              << "";
    QTest::newRow("no scheme") << "edge.example.net"
                               << "";
}

void TestSessionLists::authority()
{
    QFETCH(QString, url);
    QFETCH(QString, out);
    QCOMPARE(panelroute::authority(url), out);
}

// Puts another host into a server address and keeps the scheme and the path. The port comes from
// the new authority if it names one, otherwise from the old address.
void TestSessionLists::withAuthority_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("authority");
    QTest::addColumn<QString>("out");
    // The new host brings no port, so 8080 stays, and so does "/base".
    QTest::newRow("port kept") << "http://old.example.net:8080/base"
                               << "new.example.net"
                               << "http://new.example.net:8080/base";
    // Here the new authority has its own port, and 2095 takes the place of 8080.
    QTest::newRow("port replaced") << "http://old.example.net:8080"
                                   << "new.example.net:2095"
                                   << "http://new.example.net:2095";
    QTest::newRow("no port anywhere") << "https://old.example.net"
                                      << "new.example.net"
                                      << "https://new.example.net";
    // The colons in "[::1]" must not be mistaken for a port, or the old 81 would be lost.
    QTest::newRow("ipv6 gets the port") << "http://old.example.net:81"
                                        << "[::1]"
                                        << "http://[::1]:81";
    QTest::newRow("scheme case kept") << "HTTP://old.example.net"
                                      << "new.example.net"
                                      << "HTTP://new.example.net";
    // An address without http or https is returned untouched, even though a new host was given.
    QTest::newRow("not a web url") << "old.example.net:80"
                                   << "new.example.net"
                                   << "old.example.net:80";
}

void TestSessionLists::withAuthority()
{
    QFETCH(QString, server);
    QFETCH(QString, authority);
    QFETCH(QString, out);
    QCOMPARE(panelroute::withAuthority(server, authority), out);
}

void TestSessionLists::loginIssues_data()
{
    // The enum travels as an int and is cast back in loginIssues().
    QTest::addColumn<int>("auth");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("logged");
    QTest::newRow("refused") << int(AccountServer::Auth::refused) << "refused"
                             << "list_refused";
    QTest::newRow("expired") << int(AccountServer::Auth::expired) << "expired"
                             << "list_expired";
    QTest::newRow("invalid") << int(AccountServer::Auth::invalid) << "invalid"
                             << "list_invalid";
    QTest::newRow("down") << int(AccountServer::Auth::down) << "down"
                          << "list_down";
}

void TestSessionLists::loginIssues()
{
    QFETCH(int, auth);
    QFETCH(QString, reason);
    QFETCH(QString, logged);
    SessionEnv env;
    AccountServer xt;
    xt.auth = AccountServer::Auth(auth);
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    QCOMPARE(s.phase(), Phase::listIssue);
    QCOMPARE(issueReasonName(s.issueReason()), reason);
    QVERIFY(hasEvent(env.log, logged, QStringLiteral("list_auth")));
    // A failed sign-in leaves neither client nor catalog, and without them the ping timer must
    // stay off.
    QVERIFY(!s.list().catalog());
    QVERIFY(!s.list().client());
    QVERIFY(!SessionProbe::timers(s).pingArmed());
    QVERIFY(s.list().login());  // the login stays, for the log's scrubbing
    // The opening has to stop at the login: no part of the catalog is requested from an account
    // that was turned down.
    QCOMPARE(xt.partRequests(), 0);
}

void TestSessionLists::invalidListUrl()
{
    SessionEnv env;
    // The address carries a user name and a password, so only its scheme can make it invalid.
    env.answerLists({FakePanel::list("1", QStringLiteral("file:///etc/passwd?username=a&password=b"))});
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    QCOMPARE(s.phase(), Phase::listIssue);
    QCOMPARE(issueReasonName(s.issueReason()), QStringLiteral("invalid"));
    QVERIFY(hasEvent(env.log, QStringLiteral("list_invalid"), QStringLiteral("list_auth")));
    // Unlike a refused account, an address of the wrong kind never becomes a login, so none is
    // kept.
    QVERIFY(!s.list().login());
}

void TestSessionLists::serverOpenSteps()
{
    SessionEnv env;
    // The argument is the number of live channels, which the "live" step and the catalog counts
    // below must repeat.
    AccountServer xt(7);
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    QList<QHash<QString, QString>> seen;
    // Takes a copy of the steps at each change, attached before the start so that the first ones
    // are not missed. The order of the steps can be read from these copies afterwards.
    connect(&s, &AppSession::changed, &s, [&] { seen.append(s.list().steps()); });
    QVERIFY(env.startHome());
    QCOMPARE(s.list().steps().value("server"), QStringLiteral("connected"));
    QCOMPARE(s.list().steps().value("live"), QStringLiteral("7"));
    QCOMPARE(s.list().steps().value("movies"), QStringLiteral("4"));
    QCOMPARE(s.list().steps().value("series"), QStringLiteral("2"));
    QCOMPARE(s.list().steps().value("cats"), QStringLiteral("5"));
    QCOMPARE(s.list().steps().value("ready"), QStringLiteral("1"));
    // "server" comes before any count, "ready" last.
    int server = -1, live = -1, ready = -1;
    // Finds the first copy that holds each step; -1 means it never appeared. With "server" first
    // in copy 2, "live" in 5 and "ready" in 7, the check below passes.
    for (int i = 0; i < seen.size(); ++i) {
        if (server < 0 && seen[i].contains("server"))
            server = i;
        if (live < 0 && seen[i].contains("live"))
            live = i;
        if (ready < 0 && seen[i].contains("ready"))
            ready = i;
    }
    // The strict comparison also fails when two steps appear in the same copy, so they must have
    // been announced separately.
    QVERIFY(server >= 0 && server < live && live < ready);
    QCOMPARE(s.list().client()->baseUrl(), xt.server.baseUrl());
    // The preferences now work under the key of the account that was opened.
    QCOMPARE(env.prefs->scope, ListSync::listKey(*s.list().login()));
    QVERIFY(SessionProbe::timers(s).panelRefreshArmed());
    QVERIFY(SessionProbe::timers(s).pingArmed());
    QVERIFY(!SessionProbe::timers(s).listRefreshArmed());  // not from an old cache
    // The same count is offered in two forms: as a number from the catalog and as text among the
    // steps.
    QCOMPARE(s.catalogCounts().value("live").toInt(), 7);
    QCOMPARE(s.stepsMap().value("live").toString(), QStringLiteral("7"));
}

void TestSessionLists::cacheOpenSteps()
{
    SessionEnv env;
    AccountServer xt(6);
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    {
        // The first run fills the cache. The block ends the use of its session reference before
        // another session is made from the same environment.
        AppSession &s = env.make();
        QVERIFY(env.startHome());
        QVERIFY(awaitTask(s.sync->settle()));  // the cache is written
    }
    // Clears the requests of the first run, so the count below belongs to the second one alone.
    xt.server.clearLog();
    AppSession &s = env.make();
    QList<QHash<QString, QString>> seen;
    connect(&s, &AppSession::changed, &s, [&] { seen.append(s.list().steps()); });
    QVERIFY(env.startHome());
    QCOMPARE(xt.partRequests(), 0);  // from the cache, nothing downloaded
    QCOMPARE(s.list().steps().value("live"), QStringLiteral("6"));
    QCOMPARE(s.list().steps().value("movies"), QStringLiteral("4"));
    QCOMPARE(s.list().steps().value("series"), QStringLiteral("2"));
    QCOMPARE(s.list().steps().value("cats"), QStringLiteral("5"));
    // Every count is in place by the time the opening is ready; none was marked as still loading.
    for (const auto &steps : seen) {
        // Steps arrive over several changes, so the copies before "ready" may lack counts. From
        // "ready" on they must be complete.
        if (steps.contains("ready")) {
            QCOMPARE(steps.value("cats"), QStringLiteral("5"));
            QCOMPARE(steps.value("movies"), QStringLiteral("4"));
        }
        // This holds for every copy, including the early ones: "bg" would mean a part was still
        // loading, which cannot be so when it comes from the cache.
        QVERIFY(steps.value("movies") != QLatin1String("bg"));
    }
    // A cache more than an hour old refreshes the list 8 s after arriving home.
    env.clock.advance(2 * 3600 * 1000);
    AppSession &old = env.make();
    QVERIFY(env.startHome());
    // The cache is still used to get home although it is two hours old; its age leads to a refresh
    // afterwards, not to a download during the opening.
    QVERIFY(old.sync->stale);
    QVERIFY(SessionProbe::timers(old).listRefreshArmed());
    // Cleared again so that the six requests awaited below are those of the refresh.
    xt.server.clearLog();
    // The timer runs on the manual clock, so moving it by the delay fires it at once. The requests
    // it causes go over a real connection and still have to be waited for.
    env.clock.advance(old.delays.listRefreshMs);
    QVERIFY(QTest::qWaitFor([&] { return xt.partRequests() == 6; }, 5000));
}

void TestSessionLists::blockingPartFails()
{
    SessionEnv env;
    AccountServer xt;
    // The login succeeds and the live categories fail, while the remaining parts answer with empty
    // lists. The issue can therefore come only from that one part.
    xt.server.route("/player_api.php", [&](const TestRequest &r) {
        if (r.queryValue("action") == "get_live_categories")
            return TestReply::statusOnly(500);
        if (r.queryValue("action").isEmpty())
            return TestReply::json(R"({"user_info":{"auth":1,"status":"Active"}})");
        return TestReply::json("[]");
    });
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    // A good login is not enough: the opening waits for the live categories, and their failure
    // turns it into a list issue. Compare partRetry(), where a failing "vod" part leaves the
    // catalog open.
    QCOMPARE(s.phase(), Phase::listIssue);
    QCOMPARE(issueReasonName(s.issueReason()), QStringLiteral("down"));
    QVERIFY(hasEvent(env.log, QStringLiteral("ListLoadError(down)"), QStringLiteral("list_open")));
    QVERIFY(s.list().client());  // the client and the login result stay
    QVERIFY(s.list().auth());
    QVERIFY(!s.list().catalog());
}

void TestSessionLists::routeRetry()
{
    SessionEnv env;
    AccountServer home, edge;
    home.server.stopListening();  // the account's own server does not answer
    const QString url = QStringLiteral("http://127.0.0.1:%1/get.php?username=u&password=p").arg(home.server.port());
    env.answerLists({FakePanel::list("7", url)});
    AppSession &s = env.make();
    // Upper case and blanks around the host are cleaned away.
    env.panel.script(-1, QStringLiteral("/playlist_route"),
                     FakePanelAnswer::enveloped(FakePanel::route(
                         QStringLiteral(" ") + edge.authority().toUpper() + QStringLiteral(" "), QStringLiteral("12.7"))));
    // Home can be reached only through the second server, since the one in the list's address has
    // stopped listening.
    QVERIFY(env.startHome());
    const auto asked = env.panel.requestsFor(QStringLiteral("/playlist_route"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].data["playlist_id"].toString(), QStringLiteral("7"));
    QCOMPARE(asked[0].data["device_key"].toString(), QStringLiteral("dk-1"));
    // The client talks to the server the panel named, not to the one in the list's address.
    QCOMPARE(s.list().client()->baseUrl(), edge.server.baseUrl());
    QCOMPARE(edge.logins(), 1);

    // Within its 12 s the route is used from the first attempt on; no second question.
    s.changeList(s.account().lists().first());
    QVERIFY(env.reachHome());
    // A second login at the same server shows that the stored route was used again. The count of
    // panel questions staying at 1 shows that nobody was asked.
    QCOMPARE(edge.logins(), 2);
    QCOMPARE(env.requestsFor("/playlist_route"), 1);

    // Expired, the route no longer applies, and the panel is not asked again in this run.
    env.clock.advance(12000);
    // The panel's "12.7" counts as 12 s, so moving the clock by 12000 ms ends the route however
    // little time had passed before.
    s.changeList(s.account().lists().first());
    QVERIFY(QTest::qWaitFor([&] { return s.phase() == Phase::listIssue; }, 5000));
    QCOMPARE(issueReasonName(s.issueReason()), QStringLiteral("down"));
    QCOMPARE(env.requestsFor("/playlist_route"), 1);
    // Still two logins: the expired route was not tried a last time.
    QCOMPARE(edge.logins(), 2);
}

void TestSessionLists::routeRejected_data()
{
    QTest::addColumn<JsonObject>("answer");
    QTest::addColumn<int>("status");
    // The host itself would do; the answer's own status is what rejects it.
    QTest::newRow("not success") << JsonObject{{"status", "error"}, {"host", "127.0.0.1"}} << 200;
    // cleanHost() gives an empty text for a host with a path, and there is no address to take one
    // from instead.
    QTest::newRow("host with a path, no url") << JsonObject{{"status", "success"}, {"host", "127.0.0.1/x"}} << 200;
    // The body is a good route, but the HTTP status of 500 outweighs it.
    QTest::newRow("server error") << FakePanel::route(QStringLiteral("127.0.0.1")) << 500;
}

void TestSessionLists::routeRejected()
{
    QFETCH(JsonObject, answer);
    QFETCH(int, status);
    SessionEnv env;
    AccountServer home;
    // The server takes the login request and fails it, so its attempts can be counted, unlike
    // those to a server that has stopped listening.
    home.auth = AccountServer::Auth::down;
    env.answerLists({FakePanel::list("7", home.listUrl())});
    env.panel.script(-1, QStringLiteral("/playlist_route"), FakePanelAnswer::enveloped(answer, status));
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    QCOMPARE(s.phase(), Phase::listIssue);
    QCOMPARE(issueReasonName(s.issueReason()), QStringLiteral("down"));
    // One login attempt shows that the rejected route led to no second try, and the count below
    // that the panel was asked just once.
    QCOMPARE(home.logins(), 1);
    QCOMPARE(env.requestsFor("/playlist_route"), 1);
}

void TestSessionLists::demoNeverAsksRoute()
{
    SessionEnv env;
    AccountServer home;
    home.auth = AccountServer::Auth::down;
    // The demo address and the single list of the answer are the same, and that account is down.
    // For an ordinary list this is the case in which the panel is asked for a route.
    env.prefs->setDemoUrl(home.listUrl());
    AppSession &s = env.make();
    PanelData answer;
    answer.lists = {PanelList{QStringLiteral("demo"), home.listUrl(), QString()}};
    // The answer is put in place by hand, so the demo starts without a normal start of the
    // session.
    s.accountForSetUp().setAnswer(answer);
    awaitTask(s.startDemo());
    QCOMPARE(s.phase(), Phase::listIssue);
    QCOMPARE(env.requestsFor("/playlist_route"), 0);
}

void TestSessionLists::overtakenDuringSettle()
{
    SessionEnv env;
    AccountServer a, b;
    // The second server never finishes its login, which holds the newer opening in the boot phase
    // while the older one is checked.
    b.auth = AccountServer::Auth::hang;
    env.answerLists({FakePanel::list("1", a.listUrl()), FakePanel::list("2", b.listUrl())});
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    // The first opening has loaded everything by now, and what is left of it is the settle wait.
    QCOMPARE(s.list().steps().value("ready"), QStringLiteral("1"));
    s.changeList(s.account().lists()[1]);  // overtakes during the settle
    // Ends the settle wait of the overtaken opening. When it resumes it has to notice that a newer
    // one is running, or it would lead home with the wrong list.
    env.clock.advance(s.delays.settleMs);
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(s.phase(), Phase::boot);
    // These timers are armed on arriving home, so finding them off shows that the older opening
    // did not arrive.
    QVERIFY(!SessionProbe::timers(s).panelRefreshArmed());
    QVERIFY(!SessionProbe::timers(s).pingArmed());
    // The older opening had set "ready"; changing the list cleared it, and the resumed opening
    // must not put it back.
    QVERIFY(!s.list().steps().contains("ready"));
    QCOMPARE(s.list().current()->id, QStringLiteral("2"));
}

void TestSessionLists::overlappingOpenings()
{
    SessionEnv env;
    AccountServer slow(4, QStringLiteral("slow"), QStringLiteral("p1")),
        fast(2, QStringLiteral("fast"), QStringLiteral("p2"));
    // Long enough for the second opening to get home while the first login is still unanswered.
    slow.loginDelayMs = 400;
    env.answerLists({FakePanel::list("1", slow.listUrl()), FakePanel::list("2", fast.listUrl())});
    AppSession &s = env.make();
    s.start();
    // Waiting until the login has reached the server makes sure that the older opening is really
    // under way when it is overtaken.
    QVERIFY(QTest::qWaitFor([&] { return slow.logins() == 1; }, 5000));
    // A newer opening while the older one still waits for its login.
    s.changeList(s.account().lists()[1]);
    QVERIFY(env.reachHome());
    // The older opening ends once its slow login has answered, and changes nothing.
    QVERIFY(QTest::qWaitFor([&] { return !SessionProbe::signIn(s).retrying(); }, 5000));
    // Each value below would show the slow account if the late login had been taken over: the
    // client, the login, the scope of the preferences and the live count, which would be 4 instead
    // of 2.
    QCOMPARE(s.phase(), Phase::home);
    QCOMPARE(s.list().client()->login().username, QStringLiteral("fast"));
    QCOMPARE(s.list().login()->username, QStringLiteral("fast"));
    QCOMPARE(env.prefs->scope, ListSync::listKey(*s.list().login()));
    QCOMPARE(s.catalogCounts().value("live").toInt(), 2);
    // The older opening stops after its login and does not go on to download a catalog.
    QCOMPARE(slow.partRequests(), 0);
}

// The last column is the key of the text to show, and an empty key means success. Three error
// codes have a text of their own; everything else gives the general "remove_err".
void TestSessionLists::removal_data()
{
    QTest::addColumn<JsonObject>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("key");
    QTest::newRow("device unknown") << FakePanel::error("invalid_device_key") << 400 << "remove_err_device";
    QTest::newRow("too many") << FakePanel::error("too_many_attempts") << 429 << "remove_err_many";
    QTest::newRow("partner list") << FakePanel::error("partner_list") << 403 << "fl_remove_err_partner";
    QTest::newRow("other code") << FakePanel::error("x") << 400 << "remove_err";
    // Success without device data is treated as a failure, although the status is 200. The next
    // row has the same status with data and succeeds.
    QTest::newRow("no data") << FakePanel::ok() << 200 << "remove_err";
    QTest::newRow("removed") << FakePanel::ok(FakePanel::deviceData("dk-9", {}, false)) << 200 << "";
}

void TestSessionLists::removal()
{
    QFETCH(JsonObject, answer);
    QFETCH(int, status);
    QFETCH(QString, key);
    SessionEnv env;
    AccountServer xt;
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    env.panel.script(-1, QStringLiteral("/playlist_remove"), FakePanelAnswer::enveloped(answer, status));
    AppSession &s = env.make();
    QVERIFY(env.startHome());
    QVERIFY(s.canRemoveList());
    const auto result = awaitTask(s.removeList());
    // awaitTask() gives an empty optional when the task brings no result, so this has to be
    // checked before the result is read.
    QVERIFY(result.has_value());
    QCOMPARE(result->error(), key);
    const auto sent = env.panel.requestsFor(QStringLiteral("/playlist_remove"));
    QCOMPARE(sent.last().data["playlist_id"].toString(), QStringLiteral("1"));
    if (key.isEmpty()) {
        QCOMPARE(s.phase(), Phase::entry);
        QVERIFY(!s.list().catalog());
        // The stored files are removed by work that may still be running, so the folder is looked
        // at only after it has settled.
        QVERIFY(awaitTask(s.sync->settle()));
        // The login is still held after the removal, and its key gives the name of the folder that
        // must be gone.
        QVERIFY(!QDir(env.dir.path() + QStringLiteral("/lists/") + ListSync::listKey(*s.list().login())).exists());
    } else {
        QCOMPARE(s.phase(), Phase::home);  // the list stays open
        // A failed removal can be tried again. This differs from a panel that does not know the
        // call, which takes the choice away in removalUnsupported().
        QVERIFY(s.canRemoveList());
    }
}

void TestSessionLists::removalUnsupported()
{
    SessionEnv env({true});  // https: a 404 of both variants is the panel not knowing the call
    AccountServer xt;
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    // Both variants of the call must answer 404. Scripting just one would leave the other with its
    // usual answer.
    env.panel.script(-1, QStringLiteral("/playlist_remove"), FakePanelAnswer::notFound());
    env.panel.script(-1, QStringLiteral("/playlist_remove"), FakePanelAnswer::notFound(), FakePanelVariant::Plain);
    AppSession &s = env.make();
    QVERIFY(env.startHome());
    QVERIFY(s.canRemoveList());
    QCOMPARE(awaitTask(s.removeList())->error(), QStringLiteral("remove_soon"));
    // The session remembers that the panel lacks the call and no longer offers the removal, while
    // the list stays open.
    QVERIFY(!s.canRemoveList());
    QCOMPARE(s.phase(), Phase::home);
}

void TestSessionLists::refreshWithoutAccount()
{
    SessionEnv env;
    // The session is made but not started, so no account is open. Both calls must answer false,
    // which is a finished result and not a missing one, without any request to the panel.
    AppSession &s = env.make();
    QCOMPARE(awaitTask(s.refreshList()), std::optional<bool>(false));
    QCOMPARE(awaitTask(s.retryCatalogPart(QStringLiteral("vod"))), std::optional<bool>(false));
    QCOMPARE(env.panel.requestCount(), 0);
}

void TestSessionLists::changeList()
{
    SessionEnv env;
    // Different channel counts and user names let the later checks tell the two accounts apart, by
    // 3 against 5 channels and by the scope.
    AccountServer a(3, "ua", "pa"), b(5, "ub", "pb");
    env.answerLists({FakePanel::list("1", a.listUrl()), FakePanel::list("2", b.listUrl())});
    AppSession &s = env.make();
    QVERIFY(env.startHome());
    // Copied before the change, because the scope is replaced once the second list is open.
    const QString firstScope = env.prefs->scope;
    s.changeList(s.account().lists()[1]);
    // Already true when changeList() returns: the old home is left at once, not when the new list
    // has loaded.
    QCOMPARE(s.phase(), Phase::boot);
    QVERIFY(env.reachHome());
    // The choice is written to the preferences as well as held by the session, which
    // activePlaylistId() shows below.
    QCOMPARE(env.prefs->playlistId(), QStringLiteral("2"));
    QCOMPARE(s.catalogCounts().value("live").toInt(), 5);
    QVERIFY(env.prefs->scope != firstScope);
    QCOMPARE(s.activePlaylistId(), QStringLiteral("2"));
}

void TestSessionLists::partRetry()
{
    SessionEnv env;
    AccountServer xt;
    // The handler captures this flag by reference, so switching it later repairs the server
    // without a new route.
    bool failVod = true;
    xt.server.route("/player_api.php", [&](const TestRequest &r) {
        // Fails the movie list alone. The login and the other parts get good answers, so the list
        // opens and "vod" is left to fail in the background.
        if (failVod && r.queryValue("action") == "get_vod_streams")
            return TestReply::statusOnly(500);
        if (r.queryValue("action").isEmpty())
            return TestReply::json(R"({"user_info":{"auth":1,"status":"Active"}})");
        return TestReply::json(R"([{"stream_id":1,"name":"A","category_id":"1"}])");
    });
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    QSignalSpy arrived(&s.list(), &OpenList::partArrived);
    // Other parts send the same signal when they land, so only those named "vod" are counted.
    const auto vodArrivals = [&] {
        return std::count_if(arrived.cbegin(), arrived.cend(), [](const QList<QVariant> &a) { return a.at(0) == "vod"; });
    };
    // Two waits between attempts make three attempts in all. Short waits let the small clock steps
    // below run through them.
    s.sync->retryDelaysMs = {10, 10};
    // Set before start(), so that the opening already uses the short wait.
    s.sync->firstWaitMs = 10;
    s.start();
    // The background part fails its three attempts while the clock moves.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each poll moves the clock by 20 ms, more than any of the 10 ms waits, while the real
            // requests finish between polls. The catalog is null at first and has to be checked
            // before its failed parts.
            env.clock.advance(20);
            return s.list().catalog() && s.list().catalog()->failed.contains("vod");
        },
        5000));
    // The log entry is waited for separately, since the part may be marked as failed before the
    // entry is written.
    QVERIFY(QTest::qWaitFor(
        [&] { return hasEvent(env.log, QStringLiteral("vod: background download failed"), QStringLiteral("list_bg")); },
        2000));
    QCOMPARE(vodArrivals(), 1);  // the failed part landed, once
    QCOMPARE(awaitTask(s.retryCatalogPart(QStringLiteral("vod"))), std::optional<bool>(false));
    QVERIFY(hasEvent(env.log, QStringLiteral("vod: retry failed"), QStringLiteral("list_retry")));
    // A retry that fails changes nothing for a listener, so the count stays at 1.
    QCOMPARE(vodArrivals(), 1);
    failVod = false;
    // Taken before the retry, because the revision must rise twice during it: from 10, for
    // example, to at least 12.
    const int before = s.revision();
    QCOMPARE(awaitTask(s.retryCatalogPart(QStringLiteral("vod"))), std::optional<bool>(true));
    // The part that now loads lands a second time and is announced like the first.
    QCOMPARE(vodArrivals(), 2);
    QVERIFY(s.revision() >= before + 2);  // busy, then done
    // A successful retry takes the part off the failed ones.
    QVERIFY(!s.list().catalog()->failed.contains("vod"));
}

void TestSessionLists::logScrubsSessionSecrets()
{
    SessionEnv env;
    // Unusual names, so that finding one in the message can only mean it was not removed.
    AccountServer xt(2, QStringLiteral("alice77"), QStringLiteral("s3cretPass"));
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    // The account has to be open before the entry is added, because the log learns the user name
    // and the password from the session.
    QVERIFY(env.startHome());
    // The three secrets stand in free text between "x" and "y", without field names that could
    // give them away. They have to be recognised by their values.
    env.log.add(AppLogEvent::loadKind(), QStringLiteral("x alice77 s3cretPass ") + s.account().mac() + QStringLiteral(" y"));
    const QString msg = env.log.events().last().msg;
    QVERIFY(!msg.contains(QStringLiteral("alice77")));
    QVERIFY(!msg.contains(QStringLiteral("s3cretPass")));
    // Letter case is ignored, so an address left in the message in upper case would also fail
    // here.
    QVERIFY(!msg.contains(s.account().mac(), Qt::CaseInsensitive));
    // The queue is kept in the preferences from the first event on.
    QVERIFY(env.prefs->errorQueue().contains(msg));
}

QTEST_GUILESS_MAIN(TestSessionLists)
#include "test_session_lists.moc"
