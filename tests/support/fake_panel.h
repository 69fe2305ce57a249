// A fake of the panel web service for tests and the demo services: one listener per base on 127.0.0.1
// (a TestServer each; an https base puts a TLS front with a self-signed certificate before its server),
// answers scriptable per base, endpoint and variant, and a log of every request, decrypted.
// It speaks the envelope with its own secret: never the product's.
#pragma once

#include "core/json/json.h"
#include "core/panel/panel_envelope.h"
#include "test_server.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class FakePanelTls;

// One scripted answer.
struct FakePanelAnswer
{
    enum class Kind { Enveloped, Plain, BadSignature, Raw, ClockSkew, Refuse, Hang };

    Kind kind = Kind::Enveloped;
    int status = 200;
    JsonObject object;  // the answer object (Enveloped, Plain, BadSignature)
    QByteArray body;  // Raw
    QByteArray contentType = "application/json";
    TestHeaders headers;  // more answer headers (a Location, say)
    JsonValue serverTime;  // ClockSkew: the "server_time" member as given (a number or a text)
    int delayMs = 0;

    // The object sealed in an envelope of the fake's secret.
    static FakePanelAnswer enveloped(JsonObject answer, int status = 200);
    // The object as plain JSON.
    static FakePanelAnswer plain(JsonObject answer, int status = 200);
    // A valid envelope of the object whose signature was then spoiled.
    static FakePanelAnswer badSignature(JsonObject answer, int status = 200);
    static FakePanelAnswer raw(QByteArray body, int status = 200, QByteArray contentType = "application/json");
    static FakePanelAnswer nonJson(int status = 200);  // an HTML error page
    static FakePanelAnswer statusOnly(int status);  // an empty body
    static FakePanelAnswer notFound() { return statusOnly(404); }
    static FakePanelAnswer clockSkew(JsonValue serverTime, int status = 200);
    static FakePanelAnswer refuse();  // the connection is closed without an answer
    static FakePanelAnswer hang();  // the request is read and never answered

    FakePanelAnswer &after(int ms)
    {
        delayMs = ms;
        return *this;
    }
};

// One request as the fake panel saw it.
struct FakePanelRequest
{
    int base = -1;  // index into FakePanel::bases()
    QString endpoint;  // "/ping"
    bool enveloped = false;  // sent to "/v2" + endpoint
    bool opened = false;  // the envelope verified and decrypted (enveloped), or the body parsed (plain)
    std::optional<qint64> t;  // the envelope's "t"
    JsonObject envelope;  // the envelope as received (enveloped)
    JsonObject body;  // the decrypted payload (enveloped) or the parsed body (plain)
    JsonObject data;  // its "data" member: the request object
    TestRequest http;  // the raw exchange

    const JsonValue &operator[](QStringView key) const { return data[key]; }
};

enum class FakePanelVariant { Enveloped, Plain };

class FakePanel
{
public:
    // A test-only secret (64 of A-Z a-z 0-9 _); not the product's.
    static const QString testSecret;

    // hosts hosts, each with an https base and then an http base, as the default base list has them.
    explicit FakePanel(int hosts = 4, QString secret = testSecret);
    // One base per flag: true for https, false for http.
    explicit FakePanel(QList<bool> https, QString secret = testSecret);
    ~FakePanel();
    FakePanel(const FakePanel &) = delete;
    FakePanel &operator=(const FakePanel &) = delete;

    bool isListening() const;
    // "https://127.0.0.1:<port>/api", "http://127.0.0.1:<port>/api", ...
    QStringList bases() const { return _bases; }
    int baseCount() const { return int(_bases.size()); }
    bool isHttps(int base) const;
    // The PEM of the self-signed certificate of the https bases.
    static QByteArray certificatePem();
    // Adds that certificate to the process's default TLS configuration, so requests made afterwards
    // trust the https bases (the constructor does it).
    static void trustCertificate();

    // Answers of base (-1: every base) at endpoint in a variant, in turn; the last one repeats.
    // A base's own script wins over the every-base one; without either, the endpoint's default shape.
    void script(int base, const QString &endpoint, QList<FakePanelAnswer> answers,
                FakePanelVariant variant = FakePanelVariant::Enveloped);
    void script(int base, const QString &endpoint, FakePanelAnswer answer,
                FakePanelVariant variant = FakePanelVariant::Enveloped)
    {
        script(base, endpoint, QList<FakePanelAnswer>{std::move(answer)}, variant);
    }
    // A handler that decides each answer (wins over scripts).
    void handle(int base, const QString &endpoint, std::function<FakePanelAnswer(const FakePanelRequest &)> fn,
                FakePanelVariant variant = FakePanelVariant::Enveloped);
    // Drops every script and handler.
    void reset();

    // Connections to the base are refused (its port closes) until up().
    void down(int base);
    void up(int base);

    // When set, an enveloped request whose "t" is more than toleranceSeconds away from the clock's time
    // gets the clock-skew answer with the clock's time (as a real panel does).
    void checkSkew(Clock *clock, qint64 toleranceSeconds = 30);

    // The log, oldest first.
    QList<FakePanelRequest> requests() const { return _log; }
    QList<FakePanelRequest> requestsTo(int base) const;
    QList<FakePanelRequest> requestsFor(const QString &endpoint) const;
    int requestCount() const { return int(_log.size()); }
    void clearLog() { _log.clear(); }

    // The fake's own envelope (its secret), e.g. to seal an answer by hand.
    const PanelEnvelope &envelope() const { return _envelope; }

    // Answer shapes of the endpoints.
    static JsonObject ok(JsonObject data = {});  // {"status": "ok", "data": data} (no data when empty)
    static JsonObject error(const QString &code, const QString &reason = {});  // {"status": "error", ...}
    // The device's data: "device_key", "has_own_playlist", "urls" (id, url, playlist_name), "login_options",
    // "login_source", "activation_url"; extra members are appended.
    static JsonObject deviceData(const QString &deviceKey, const QList<JsonObject> &lists, bool hasOwn = true,
                                 JsonObject extra = {});
    static JsonObject list(const QString &id, const QString &url, const QString &name = {});
    static JsonObject route(const QString &host, const JsonValue &ttl = JsonValue(3600));  // "success"
    static JsonObject featured(JsonArray movies, JsonArray series, std::optional<bool> available = {});
    static JsonObject pick(qint64 id, const QString &title, const QString &originalTitle = {}, qint64 year = 0);
    static JsonObject update(const JsonValue &update);  // {"status": "ok", "update": update}
    // The default answer of an endpoint: a device with one list, an empty route, no featured titles, no
    // update, plain "ok" for the rest; nullopt for an unknown endpoint (404).
    static std::optional<JsonObject> defaultAnswer(const QString &endpoint);

private:
    struct Script
    {
        QList<FakePanelAnswer> answers;
        std::function<FakePanelAnswer(const FakePanelRequest &)> handler;
    };
    struct Listener
    {
        bool https = false;
        std::unique_ptr<TestServer> server;
        std::unique_ptr<FakePanelTls> tls;
    };

    void _start(QList<bool> https);
    TestReply _serve(int base, const TestRequest &request);
    FakePanelRequest _read(int base, const TestRequest &request) const;
    FakePanelAnswer _choose(const FakePanelRequest &request);
    TestReply _reply(const FakePanelAnswer &answer) const;
    static QString _key(int base, const QString &endpoint, FakePanelVariant variant);

    PanelEnvelope _envelope;
    std::vector<Listener> _listeners;
    QStringList _bases;
    QHash<QString, Script> _scripts;
    QList<FakePanelRequest> _log;
    Clock *_skewClock = nullptr;
    qint64 _skewTolerance = 30;
};
