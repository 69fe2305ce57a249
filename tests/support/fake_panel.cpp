/*
 * Plays the panel for tests on local ports, over http and https. Each base has its own TestServer,
 * and an https base adds a TLS front that pipes decrypted bytes to that server, so both kinds of
 * request end in the same serving code. There a request is parsed, an answer is chosen from the
 * scripts or the default shapes, the request is logged and the answer is turned into a reply.
 * Scripts, log and skew clock are shared by the bases. Client code has to take its TLS
 * configuration after an https base was started, since that is when the certificate becomes
 * trusted.
 */
#include "fake_panel.h"

#include "core/time/clock.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cmath>

const QString FakePanel::testSecret = QStringLiteral("fake_panel_test_secret_0123456789_abcdefghijklmnopqrstuvwxyzABCD");

// --- The self-signed certificate of the https bases ------------------------------------------------------

namespace {

// Both texts are filled together once the certificate is signed and both are written as PEM; if
// one of those steps fails, both stay empty.
struct TestIdentity
{
    QByteArray certPem;
    QByteArray keyPem;
};

// The pointer leads into the BIO's own memory, so the bytes are copied here and the BIO may be
// freed afterwards.
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(n));
}

// An EC key and a certificate for 127.0.0.1 and localhost, made once per process.
const TestIdentity &testIdentity()
{
    // A static local, so the TLS fronts and the trusted CA entry use the same certificate. A
    // second one made later would not match what clients already trust.
    static const TestIdentity identity = [] {
        TestIdentity id;
        EVP_PKEY *key = EVP_EC_gen("P-256");
        X509 *x = X509_new();
        // The OpenSSL free functions accept null, so it does not matter which of the two is
        // missing.
        if (!key || !x) {
            EVP_PKEY_free(key);
            X509_free(x);
            return id;
        }
        // The version field counts from zero: 2 means X.509 v3, which the extensions below need.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from 24 hours ago to 365 days ahead, so a clock that runs slightly behind does not
        // find a certificate that is not valid yet.
        X509_gmtime_adj(X509_getm_notBefore(x), -24 * 3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 365 * 24 * 3600);
        X509_set_pubkey(x, key);
        // The name belongs to the certificate: it is edited in place and not freed here. Using it
        // as the issuer too makes the certificate self-signed.
        X509_NAME *name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1,
                                   0);
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        const std::pair<int, const char *> extensions[] = {
            {NID_basic_constraints, "critical,CA:TRUE"},
            {NID_key_usage, "critical,digitalSignature,keyCertSign"},
            {NID_ext_key_usage, "serverAuth"},
            {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
        };
        for (const auto &[nid, value] : extensions) {
            if (X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
                // The certificate takes a copy, so the extension is freed here in each round; -1
                // appends it at the end.
                X509_add_ext(x, ext, -1);
                X509_EXTENSION_free(ext);
            }
        }
        // Signing comes after the fields and extensions are set, because the signature covers
        // them. The call returns the signature's length, or 0 on failure.
        if (X509_sign(x, key, EVP_sha256()) > 0) {
            BIO *c = BIO_new(BIO_s_mem());
            BIO *k = BIO_new(BIO_s_mem());
            if (c && k && PEM_write_bio_X509(c, x) == 1 &&
                PEM_write_bio_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
                id.certPem = bioText(c);
                id.keyPem = bioText(k);
            }
            BIO_free(c);
            BIO_free(k);
        }
        X509_free(x);
        EVP_PKEY_free(key);
        return id;
    }();
    return identity;
}

}  // namespace

// A TLS front: accepts TLS on its own port and pipes each connection, decrypted, to a TestServer's port.
class FakePanelTls
{
public:
    // The TLS configuration is in place before listening starts, so the first connection already
    // finds the certificate. Port 0 lets the system pick a free one, which is then remembered for
    // resume().
    explicit FakePanelTls(quint16 upstreamPort) : _upstream(upstreamPort)
    {
        const TestIdentity &id = testIdentity();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(id.certPem, QSsl::Pem));
        conf.setPrivateKey(QSslKey(id.keyPem, QSsl::Ec, QSsl::Pem));
        // The client is not asked for a certificate; only the server proves who it is.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        _server.setSslConfiguration(conf);
        _server.setHandshakeTimeout(5000);
        // Sockets become pending once their handshake is done.
        QObject::connect(&_server, &QTcpServer::pendingConnectionAvailable, &_server, [this] { _accept(); });
        _server.listen(QHostAddress::LocalHost, 0);
        _port = _server.serverPort();
    }

    bool isListening() const { return _server.isListening(); }
    quint16 port() const { return _port; }
    // Ends the listening only; connections already accepted keep being piped.
    void stop() { _server.close(); }
    // Listens on the same port as before, so the base addresses handed out at the start stay
    // valid.
    void resume()
    {
        if (!_server.isListening())
            _server.listen(QHostAddress::LocalHost, _port);
    }

private:
    void _accept()
    {
        // One signal may stand for several finished handshakes, so the queue is emptied each time.
        while (QTcpSocket *s = _server.nextPendingConnection()) {
            // The handlers below may run while the client socket is going away; the guarded
            // pointer turns null then, and they do nothing.
            QPointer<QTcpSocket> down(s);
            auto *up = new QTcpSocket(s);  // lives and dies with the client side
            // Holds what the client sends before the upstream connection stands. It is shared by
            // the handlers, which outlive this loop round.
            auto pending = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [down, up, pending] {
                if (!down)
                    return;
                const QByteArray bytes = down->readAll();
                if (up->state() == QAbstractSocket::ConnectedState)
                    up->write(bytes);
                else
                    pending->append(bytes);
            });
            // Sends the held bytes first, so the server sees the request in its original order;
            // from here on readyRead writes straight through.
            QObject::connect(up, &QTcpSocket::connected, up, [up, pending] {
                if (!pending->isEmpty())
                    up->write(*pending);
                pending->clear();
            });
            QObject::connect(up, &QTcpSocket::readyRead, up, [down, up] {
                if (down)
                    down->write(up->readAll());
            });
            // The server closes after each exchange (or refuses): close the client side once it is sent.
            const auto closeDown = [down] {
                if (down)
                    down->disconnectFromHost();
            };
            QObject::connect(up, &QTcpSocket::disconnected, s, closeDown);
            QObject::connect(up, &QTcpSocket::errorOccurred, s, closeDown);
            // Deleted later because the socket is still emitting its signal here. Its child, the
            // upstream socket, goes with it.
            QObject::connect(s, &QTcpSocket::disconnected, s, [s] { s->deleteLater(); });
            up->connectToHost(QHostAddress::LocalHost, _upstream);
            // Request bytes may have been decrypted before readyRead was connected above; without
            // this they would lie unread until more arrived.
            if (s->bytesAvailable() > 0)
                pending->append(s->readAll());
        }
    }

    QSslServer _server;
    quint16 _upstream;
    // Kept apart from the server, whose serverPort() is 0 while it is closed.
    quint16 _port = 0;
};

// --- Answers ---------------------------------------------------------------------------------------------

FakePanelAnswer FakePanelAnswer::enveloped(JsonObject answer, int status)
{
    FakePanelAnswer a;
    a.kind = Kind::Enveloped;
    a.object = std::move(answer);
    a.status = status;
    return a;
}

// Takes the fields from enveloped() and changes only the kind, so the object goes out as readable
// JSON.
FakePanelAnswer FakePanelAnswer::plain(JsonObject answer, int status)
{
    FakePanelAnswer a = enveloped(std::move(answer), status);
    a.kind = Kind::Plain;
    return a;
}

// Holds the same object as a good answer; the signature is spoilt only when the reply is built.
FakePanelAnswer FakePanelAnswer::badSignature(JsonObject answer, int status)
{
    FakePanelAnswer a = enveloped(std::move(answer), status);
    a.kind = Kind::BadSignature;
    return a;
}

FakePanelAnswer FakePanelAnswer::raw(QByteArray body, int status, QByteArray contentType)
{
    FakePanelAnswer a;
    a.kind = Kind::Raw;
    a.body = std::move(body);
    a.status = status;
    a.contentType = std::move(contentType);
    return a;
}

FakePanelAnswer FakePanelAnswer::nonJson(int status)
{
    return raw("<html><body>Service temporarily unavailable</body></html>", status, "text/html");
}

// An empty content type means that no Content-Type header is added for it.
FakePanelAnswer FakePanelAnswer::statusOnly(int status) { return raw(QByteArray(), status, QByteArray()); }

// A null server time leaves server_time out of the reply, which gives a client the error without a
// time to correct by.
FakePanelAnswer FakePanelAnswer::clockSkew(JsonValue serverTime, int status)
{
    FakePanelAnswer a;
    a.kind = Kind::ClockSkew;
    a.serverTime = std::move(serverTime);
    a.status = status;
    return a;
}

FakePanelAnswer FakePanelAnswer::refuse()
{
    FakePanelAnswer a;
    a.kind = Kind::Refuse;
    return a;
}

FakePanelAnswer FakePanelAnswer::hang()
{
    FakePanelAnswer a;
    a.kind = Kind::Hang;
    return a;
}

// --- Shapes ----------------------------------------------------------------------------------------------

JsonObject FakePanel::ok(JsonObject data)
{
    JsonObject o{{QStringLiteral("status"), QStringLiteral("ok")}};
    // Empty data leaves the member out altogether: ok() gives {"status":"ok"}, not an empty data
    // object.
    if (!data.isEmpty())
        o.insert(QStringLiteral("data"), JsonValue(std::move(data)));
    return o;
}

JsonObject FakePanel::error(const QString &code, const QString &reason)
{
    JsonObject o{{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("code"), code}};
    if (!reason.isEmpty())
        o.insert(QStringLiteral("reason"), reason);
    return o;
}

JsonObject FakePanel::list(const QString &id, const QString &url, const QString &name)
{
    return JsonObject{{QStringLiteral("id"), id}, {QStringLiteral("url"), url}, {QStringLiteral("playlist_name"), name}};
}

JsonObject FakePanel::deviceData(const QString &deviceKey, const QList<JsonObject> &lists, bool hasOwn, JsonObject extra)
{
    JsonArray urls;
    for (const JsonObject &l : lists)
        urls.append(JsonValue(l));
    JsonObject d{
        {QStringLiteral("device_key"), deviceKey},
        {QStringLiteral("has_own_playlist"), hasOwn},
        {QStringLiteral("urls"), JsonValue(urls)},
        {QStringLiteral("login_options"),
         JsonValue(
             JsonObject{{QStringLiteral("mac"), true}, {QStringLiteral("partner"), true}, {QStringLiteral("demo"), true}})},
        {QStringLiteral("login_source"), QStringLiteral("mac")},
        {QStringLiteral("activation_url"), QStringLiteral("https://lists.example.test/add")},
    };
    // Goes in after the fixed members, so a test can add its own or give another value for one of
    // them.
    for (const auto &[k, v] : extra.members())
        d.insert(k, v);
    return d;
}

JsonObject FakePanel::route(const QString &host, const JsonValue &ttl)
{
    return JsonObject{
        {QStringLiteral("status"), QStringLiteral("success")}, {QStringLiteral("host"), host}, {QStringLiteral("ttl"), ttl}};
}

JsonObject FakePanel::pick(qint64 id, const QString &title, const QString &originalTitle, qint64 year)
{
    return JsonObject{{QStringLiteral("id"), id},
                      {QStringLiteral("title"), title},
                      {QStringLiteral("original_title"), originalTitle},
                      {QStringLiteral("year"), year}};
}

// The flag has three states: nullopt leaves "available" out, while true and false are written as
// given. The two lists are present even when empty.
JsonObject FakePanel::featured(JsonArray movies, JsonArray series, std::optional<bool> available)
{
    JsonObject d;
    if (available)
        d.insert(QStringLiteral("available"), *available);
    d.insert(QStringLiteral("movies"), JsonValue(std::move(movies)));
    d.insert(QStringLiteral("series"), JsonValue(std::move(series)));
    return ok(d);
}

JsonObject FakePanel::update(const JsonValue &update)
{
    return JsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("update"), update}};
}

// What an endpoint answers when nothing is scripted for it. nullopt marks an unknown endpoint,
// which _choose turns into a not-found answer.
std::optional<JsonObject> FakePanel::defaultAnswer(const QString &endpoint)
{
    const QList<JsonObject> one{list(QStringLiteral("1"),
                                     QStringLiteral("http://iptv.example.test/get.php?username=u&password=p"),
                                     QStringLiteral("Main"))};
    if (endpoint == QLatin1String("/playlist_information") || endpoint == QLatin1String("/partner_login") ||
        endpoint == QLatin1String("/partner_logout") || endpoint == QLatin1String("/playlist_remove"))
        return ok(deviceData(QStringLiteral("fake-device-key"), one));
    if (endpoint == QLatin1String("/playlist_route"))
        return JsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                          {QStringLiteral("code"), QStringLiteral("no_route")}};
    if (endpoint == QLatin1String("/home_featured"))
        return featured({}, {});
    if (endpoint == QLatin1String("/person_search"))
        return featured({}, {}, true);
    if (endpoint == QLatin1String("/app_update"))
        return update(JsonValue());
    if (endpoint == QLatin1String("/app_log") || endpoint == QLatin1String("/ping"))
        return ok();
    return std::nullopt;
}

// --- The panel -------------------------------------------------------------------------------------------

FakePanel::FakePanel(int hosts, QString secret) : _envelope(secret)
{
    QList<bool> https;
    // Each host gives two bases, https first: 2 hosts make bases 0 and 2 https, and 1 and 3 plain
    // http.
    for (int i = 0; i < hosts; ++i)
        https << true << false;
    _start(https);
}

// One base for each entry, in the given order: {false} makes a single plain base with index 0.
FakePanel::FakePanel(QList<bool> https, QString secret) : _envelope(secret) { _start(std::move(https)); }

FakePanel::~FakePanel() = default;

void FakePanel::_start(QList<bool> https)
{
    // Done before a server starts, and only when an https base is wanted, because it changes the
    // TLS default of the whole process.
    if (https.contains(true))
        trustCertificate();
    for (int i = 0; i < https.size(); ++i) {
        Listener l;
        l.https = https[i];
        l.server = std::make_unique<TestServer>();
        // The index is captured by value and stays the base's number in scripts and log. The
        // panel's own address is captured too, so it must not move while its servers run.
        l.server->routePrefix("/", [this, i](const TestRequest &r) { return _serve(i, r); });
        if (l.https) {
            // The front needs the port of the running plain server, so that one is made first. The
            // base address names the TLS port, not the port behind it.
            l.tls = std::make_unique<FakePanelTls>(l.server->port());
            _bases.append(QStringLiteral("https://127.0.0.1:%1/api").arg(l.tls->port()));
        } else {
            _bases.append(l.server->baseUrl() + QStringLiteral("/api"));
        }
        _listeners.push_back(std::move(l));
    }
}

// An https base counts only if both its TLS front and the server behind it listen, so it is false
// after down() on such a base. A panel without bases is not listening either.
bool FakePanel::isListening() const
{
    for (const Listener &l : _listeners) {
        if (!l.server->isListening() || (l.tls && !l.tls->isListening()))
            return false;
    }
    return !_listeners.empty();
}

bool FakePanel::isHttps(int base) const
{
    return base >= 0 && base < int(_listeners.size()) && _listeners[size_t(base)].https;
}

QByteArray FakePanel::certificatePem() { return testIdentity().certPem; }

// Adds the certificate to the process-wide default, which later TLS configurations start from;
// ones already made do not change. The flag keeps it from being added again with each new panel.
void FakePanel::trustCertificate()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(QSslCertificate(certificatePem(), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(conf);
}

// Base 0, enveloped, "/ping" gives "0e/ping"; the plain form for all bases gives "-1p/ping". The
// two variants of an endpoint are therefore scripted apart.
QString FakePanel::_key(int base, const QString &endpoint, FakePanelVariant variant)
{
    return QString::number(base) + QLatin1Char(variant == FakePanelVariant::Enveloped ? 'e' : 'p') + endpoint;
}

void FakePanel::script(int base, const QString &endpoint, QList<FakePanelAnswer> answers, FakePanelVariant variant)
{
    Script &s = _scripts[_key(base, endpoint, variant)];
    s.answers = std::move(answers);
    // _choose asks the handler first, so an old one would hide the new answers.
    s.handler = nullptr;
}

// Scripted answers stay stored, but the handler goes before them until script() clears it or an
// empty function is set.
void FakePanel::handle(int base, const QString &endpoint, std::function<FakePanelAnswer(const FakePanelRequest &)> fn,
                       FakePanelVariant variant)
{
    Script &s = _scripts[_key(base, endpoint, variant)];
    s.handler = std::move(fn);
}

// Drops the scripts and handlers only; the log, the skew check and bases that are down stay as
// they are.
void FakePanel::reset() { _scripts.clear(); }

// An index out of range is ignored, and -1 does not mean all bases here as it does in script().
// For https only the front stops; the plain server behind it keeps listening.
void FakePanel::down(int base)
{
    if (base < 0 || base >= int(_listeners.size()))
        return;
    Listener &l = _listeners[size_t(base)];
    if (l.tls)
        l.tls->stop();
    else
        l.server->stopListening();
}

void FakePanel::up(int base)
{
    if (base < 0 || base >= int(_listeners.size()))
        return;
    Listener &l = _listeners[size_t(base)];
    if (l.tls)
        l.tls->resume();
    else
        l.server->resumeListening();
}

// The clock is borrowed: it must live as long as requests are checked against it. Null switches
// the check off.
void FakePanel::checkSkew(Clock *clock, qint64 toleranceSeconds)
{
    _skewClock = clock;
    _skewTolerance = toleranceSeconds;
}

QList<FakePanelRequest> FakePanel::requestsTo(int base) const
{
    QList<FakePanelRequest> out;
    for (const FakePanelRequest &r : _log) {
        if (r.base == base)
            out.append(r);
    }
    return out;
}

// Matches the path without "/api" and "/v2", so plain and enveloped requests to all bases come
// back together, in the order they were served.
QList<FakePanelRequest> FakePanel::requestsFor(const QString &endpoint) const
{
    QList<FakePanelRequest> out;
    for (const FakePanelRequest &r : _log) {
        if (r.endpoint == endpoint)
            out.append(r);
    }
    return out;
}

FakePanelRequest FakePanel::_read(int base, const TestRequest &request) const
{
    FakePanelRequest r;
    r.base = base;
    r.http = request;
    QString path = QString::fromUtf8(request.path);
    if (path.startsWith(QLatin1String("/api")))
        path = path.mid(4);
    // "/api/v2/ping" has become "/v2/ping" by now; cutting three characters leaves "/ping" with
    // its slash, the same endpoint name as in the plain variant.
    if (path.startsWith(QLatin1String("/v2/"))) {
        r.enveloped = true;
        path = path.mid(3);
    }
    r.endpoint = path;
    const auto parsed = JsonValue::parse(request.body);
    // A body that is no JSON object leaves opened false. Only the enveloped variant is turned down
    // for that; a plain request still gets its answer.
    if (!parsed || !parsed->isObject())
        return r;
    if (r.enveloped) {
        r.envelope = parsed->toObject();
        const JsonValue &t = r.envelope[u"t"];
        // The time stands outside the encrypted part, so it is read even if decryption fails. One
        // that is not an integer stays unset, and the skew check passes it over.
        if (t.isInt())
            r.t = t.toInt();
        const auto opened = _envelope.decrypt(QString::fromUtf8(request.body));
        if (opened && opened->data) {
            r.opened = true;
            r.body = *opened->data;
        }
    } else {
        r.opened = true;
        r.body = parsed->toObject();
    }
    const JsonValue &data = r.body[u"data"];
    if (data.isObject())
        r.data = data.toObject();
    return r;
}

// Scripts go before the checks on envelope and clock, so a scripted answer is given even to a
// request that could not be opened.
FakePanelAnswer FakePanel::_choose(const FakePanelRequest &r)
{
    const FakePanelVariant variant = r.enveloped ? FakePanelVariant::Enveloped : FakePanelVariant::Plain;
    // The request's own base goes before -1, which stands for every base. Answers under -1 form
    // one queue that the bases use up together.
    for (const int base : {r.base, -1}) {
        auto it = _scripts.find(_key(base, r.endpoint, variant));
        if (it == _scripts.end())
            continue;
        Script &s = it.value();
        if (s.handler)
            return s.handler(r);
        // An empty list counts as no script: the search goes on to -1 and then to the defaults.
        if (s.answers.isEmpty())
            continue;
        // Answers are used up in order, but the last one stays: with [refuse, ok] the first
        // request is refused and each later one gets ok.
        if (s.answers.size() > 1)
            return s.answers.takeFirst();
        return s.answers.first();
    }
    if (r.enveloped && !r.opened)
        return FakePanelAnswer::plain(error(QStringLiteral("bad_request")), 400);
    // Only a difference above the tolerance counts: with 300 seconds, a request 300 off passes and
    // one 301 off gets the clock_skew error with the panel's time.
    if (r.enveloped && _skewClock && r.t && std::llabs(*r.t - _skewClock->wallSeconds()) > _skewTolerance)
        return FakePanelAnswer::clockSkew(JsonValue(_skewClock->wallSeconds()));
    const auto shape = defaultAnswer(r.endpoint);
    if (!shape)
        return FakePanelAnswer::notFound();
    return r.enveloped ? FakePanelAnswer::enveloped(*shape) : FakePanelAnswer::plain(*shape);
}

TestReply FakePanel::_reply(const FakePanelAnswer &a) const
{
    TestReply reply;
    switch (a.kind) {
    // Returns at once, so status, headers and delay of the answer play no part in a refusal or a
    // hang.
    case FakePanelAnswer::Kind::Refuse: return TestReply::refused();
    case FakePanelAnswer::Kind::Hang: return TestReply::hanging();
    case FakePanelAnswer::Kind::Raw:
        reply.status = a.status;
        reply.body = a.body;
        break;
    case FakePanelAnswer::Kind::Plain:
        reply.status = a.status;
        reply.body = JsonValue(a.object).toJson();
        break;
    case FakePanelAnswer::Kind::Enveloped:
    case FakePanelAnswer::Kind::BadSignature: {
        JsonObject env = _envelope.encrypt(a.object);
        if (a.kind == FakePanelAnswer::Kind::BadSignature) {
            QString s = env[u"s"].toString();
            // Swaps the first character for a different one in each case, "0af" to "1af" and "9af"
            // to "0af", so the signature keeps its length but no longer fits.
            s[0] = s[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
            env.insert(QStringLiteral("s"), s);
        }
        reply.status = a.status;
        reply.body = JsonValue(env).toJson();
        break;
    }
    case FakePanelAnswer::Kind::ClockSkew: {
        JsonObject o{{QStringLiteral("status"), QStringLiteral("error")},
                     {QStringLiteral("code"), QStringLiteral("clock_skew")}};
        if (!a.serverTime.isNull())
            o.insert(QStringLiteral("server_time"), a.serverTime);
        reply.status = a.status;
        reply.body = JsonValue(o).toJson();
        break;
    }
    }
    if (!a.contentType.isEmpty())
        reply.headers.append({QByteArrayLiteral("Content-Type"), a.contentType});
    reply.headers.append(a.headers);
    reply.delayMs = a.delayMs;
    return reply;
}

TestReply FakePanel::_serve(int base, const TestRequest &request)
{
    FakePanelRequest r = _read(base, request);
    // Paths outside "/api/" get 404 without a look at the scripts, but they are logged too, so a
    // test can find a wrongly built address.
    if (!request.path.startsWith("/api/")) {
        _log.append(r);
        return TestReply::statusOnly(404);
    }
    const FakePanelAnswer answer = _choose(r);
    // Logged after the choice, since the request is moved away here. A handler that looks into the
    // log therefore does not find the request it is answering.
    _log.append(std::move(r));
    return _reply(answer);
}
