// What the session tests stand on: a fake Xtream server on loopback with a small catalog, the fake panel,
// a manual clock, an in-memory preferences store and a lists directory of its own.
#pragma once

#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/json/json.h"
#include "core/log/app_log.h"
#include "support/fake_panel.h"
#include "support/manual_clock.h"
#include "support/test_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// An Xtream Codes account server with the login outcomes the session reacts to: "/player_api.php"
// answers the login and the six catalog actions.
class AccountServer
{
public:
    enum class Auth { ok, refused, expired, invalid, down, hang };

    explicit AccountServer(int live = 3, QString user = QStringLiteral("u"), QString pass = QStringLiteral("p"))
        : user(std::move(user)), pass(std::move(pass)), liveCount(live)
    {
        server.route("/player_api.php", [this](const TestRequest &r) { return _answer(r); });
    }

    // The list URL of the account on this server.
    QString listUrl() const
    {
        return server.baseUrl() + QStringLiteral("/get.php?username=") + user + QStringLiteral("&password=") + pass;
    }
    QString authority() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
    int logins() const { return _count(QByteArray()); }
    int partRequests() const
    {
        int n = 0;
        for (const TestRequest &r : server.requests())
            n += r.queryValue("action").isEmpty() ? 0 : 1;
        return n;
    }

    TestServer server;
    QString user;
    QString pass;
    int liveCount;
    Auth auth = Auth::ok;
    int loginDelayMs = 0;
    QString liveName = QStringLiteral("Channel");

private:
    int _count(const QByteArray &action) const
    {
        int n = 0;
        for (const TestRequest &r : server.requests())
            n += r.queryValue("action") == action ? 1 : 0;
        return n;
    }

    TestReply _answer(const TestRequest &r)
    {
        const QByteArray action = r.queryValue("action");
        if (action.isEmpty())
            return _login();
        JsonArray rows;
        if (action == "get_live_streams") {
            for (int i = 1; i <= liveCount; ++i)
                rows.append(JsonValue(JsonObject{{QStringLiteral("stream_id"), qint64(i)},
                                                 {QStringLiteral("name"), QStringLiteral("%1 %2 HD").arg(liveName).arg(i)},
                                                 {QStringLiteral("category_id"), QStringLiteral("1")}}));
        } else if (action == "get_live_categories" || action == "get_vod_categories") {
            rows.append(JsonValue(JsonObject{{QStringLiteral("category_id"), QStringLiteral("1")},
                                             {QStringLiteral("category_name"), QStringLiteral("One")}}));
            rows.append(JsonValue(JsonObject{{QStringLiteral("category_id"), QStringLiteral("2")},
                                             {QStringLiteral("category_name"), QStringLiteral("Two")}}));
        } else if (action == "get_series_categories") {
            rows.append(JsonValue(JsonObject{{QStringLiteral("category_id"), QStringLiteral("7")},
                                             {QStringLiteral("category_name"), QStringLiteral("Drama")}}));
        } else if (action == "get_vod_streams") {
            for (int i = 1; i <= 4; ++i)
                rows.append(JsonValue(JsonObject{{QStringLiteral("stream_id"), qint64(100 + i)},
                                                 {QStringLiteral("name"), QStringLiteral("Movie %1 (2001)").arg(i)},
                                                 {QStringLiteral("category_id"), QStringLiteral("1")}}));
        } else if (action == "get_series") {
            for (int i = 1; i <= 2; ++i)
                rows.append(JsonValue(JsonObject{{QStringLiteral("series_id"), qint64(200 + i)},
                                                 {QStringLiteral("name"), QStringLiteral("Show %1").arg(i)},
                                                 {QStringLiteral("category_id"), QStringLiteral("7")}}));
        } else {
            return TestReply::statusOnly(404);
        }
        return TestReply::json(JsonValue(rows).toJson());
    }

    TestReply _login() const
    {
        TestReply reply;
        switch (auth) {
        case Auth::down: reply = TestReply::statusOnly(503); break;
        case Auth::hang: return TestReply::hanging();
        case Auth::invalid: reply = TestReply::text("<html>not a list</html>", 200, "text/html"); break;
        default: {
            const QString status = auth == Auth::expired ? QStringLiteral("Expired") : QStringLiteral("Active");
            const JsonObject info{{QStringLiteral("auth"), auth == Auth::refused ? 0 : 1},
                                  {QStringLiteral("status"), status}};
            reply = TestReply::json(JsonValue(JsonObject{{QStringLiteral("user_info"), JsonValue(info)}}).toJson());
        }
        }
        reply.delayMs = loginDelayMs;
        return reply;
    }
};

// One session over the fakes. make() builds it (again: a restart on the same store).
struct SessionEnv
{
    explicit SessionEnv(QList<bool> https = {false}) : panel(https)
    {
        prefs = std::make_unique<AppPrefs>(std::make_unique<MemoryKeyValueStore>(), &clock);
    }
    ~SessionEnv()
    {
        // A request the session left in flight (a login to a server that never answers) ends here, while
        // this clock still lives, not in a later test, which would read it after it is gone.
        session.reset();
        http::abortPending();
    }

    AppSession &make()
    {
        session.reset();
        SessionOptions options;
        options.clock = &clock;
        options.randomMinutes = [this] { return minutes; };
        options.panelBases = panel.bases();
        options.envelope = PanelEnvelope(FakePanel::testSecret, &clock);
        options.xtreamLimits.loginMs = 5000;
        options.delays = delays;
        session = std::make_unique<AppSession>(dir.path() + QStringLiteral("/lists"), log, PlatformInfo(), *prefs, options);
        session->sync->firstWaitMs = 6000;
        return *session;
    }

    // The device's answer with these lists.
    void answerLists(const QList<JsonObject> &lists, bool hasOwn = true, JsonObject extra = {})
    {
        panel.script(
            -1, QStringLiteral("/playlist_information"),
            FakePanelAnswer::enveloped(FakePanel::ok(FakePanel::deviceData(QStringLiteral("dk-1"), lists, hasOwn, extra))));
    }

    // Starts the session and waits until the first request has settled in a phase other than boot, or
    // until the catalog is ready (the 350 ms settle still ahead).
    bool startAndSettle(int boundMs = 5000)
    {
        session->start();
        return waitOpened(boundMs);
    }

    bool waitOpened(int boundMs = 5000)
    {
        return QTest::qWaitFor(
            [&] {
                return session->phase() != AppSession::Phase::boot ||
                       session->list().steps().value(QStringLiteral("ready")) == "1";
            },
            boundMs);
    }

    // Starts the session and goes on into home.
    bool startHome(int boundMs = 5000)
    {
        session->start();
        return reachHome(boundMs);
    }

    // Past the settle into home.
    bool reachHome(int boundMs = 5000)
    {
        if (!waitOpened(boundMs))
            return false;
        clock.advance(session->delays.settleMs);
        return QTest::qWaitFor([&] { return session->phase() == AppSession::Phase::home; }, boundMs);
    }

    int requestsFor(const QString &endpoint) const { return int(panel.requestsFor(endpoint).size()); }

    QTemporaryDir dir;
    ManualClock clock;
    FakePanel panel;
    AppLog log{&clock};
    std::unique_ptr<AppPrefs> prefs;
    SessionDelays delays;
    int minutes = 0;
    std::unique_ptr<AppSession> session;
};

// The tests' view of the session's parts: which timers run, whether the first request runs, the grouping
// warmed off the GUI thread, a list issue shown directly.
struct SessionProbe
{
    static const SignInFlow &signIn(const AppSession &s) { return s.signIn(); }
    static ListOpening &lists(AppSession &s) { return s.lists(); }
    static SessionTimers &timers(AppSession &s) { return s.timers(); }
    static LiveBuildPtr warmedLiveBuild(const AppSession &s) { return s.list().warmedLiveBuild(); }
};

inline bool hasEvent(const AppLog &log, const QString &msg, const QString &where)
{
    for (const AppLogEvent &e : log.events()) {
        if (e.kind == AppLogEvent::loadKind() && e.msg == msg && e.where == where)
            return true;
    }
    return false;
}
