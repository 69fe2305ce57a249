/*
 * Checks how PanelClient walks its list of bases until one gives a usable answer, and which
 * answers end the walk, repeat a base or switch it to the plain variant. A call test scripts a
 * FakePanel, builds a fresh client on its bases, runs post to its end through run(), then compares
 * the response, the panel's request log and the state left in the client. That state is the last
 * good base, the switched bases and the clock offset; it carries over between calls on one client,
 * so tests with two phases clear the log between them. Two further tests cover the default base
 * list and body decoding without a panel.
 */
#include "core/net/http.h"
#include "core/panel/panel_client.h"
#include "core/panel/panel_data.h"
#include "support/await_task.h"
#include "support/fake_panel.h"
#include "support/manual_clock.h"

#include <QTest>

namespace {

// The endpoint that tests script. Those that need an endpoint free of that script, or want to show
// that state belongs to a base and not to an endpoint, post to /ping instead.
const QString endpoint = QStringLiteral("/playlist_information");

// Builds fixed identity callbacks, so the request members can be compared with literals. With
// withInfo false, deviceInfo gives nullopt, which must drop device_info from the request
// altogether.
PanelIdentity identity(bool withInfo = true)
{
    PanelIdentity id;
    id.mac = [] { return QStringLiteral("02:1a:2b:3c:4d:5e"); };
    id.appType = [] { return QStringLiteral("macos"); };
    // withInfo is captured by value because the callback outlives this function. The return type
    // is spelled out since nullopt and JsonObject would not deduce to one type.
    id.deviceInfo = [withInfo]() -> std::optional<JsonObject> {
        if (!withInfo)
            return std::nullopt;
        return JsonObject{{"model", ""}, {"os_version", "debian 12"}, {"lang", "pt"}, {"active_playlist_id", "7"}};
    };
    return id;
}

// Runs a call to its end, bounded; nullopt when it did not end in time.
std::optional<PanelResponse> run(QCoro::Task<PanelResponse> task, int boundMs = 8000)
{
    // A Task is move-only, so it is handed over here. The outer optional only says whether the
    // call ended in time; whether it succeeded is in the PanelResponse, which is why tests check r
    // before reading r->failed.
    return awaitTask(std::move(task), boundMs);
}

// Lists the base index of each logged request in order of arrival, with repeats kept. A base taken
// down with down() leaves no entry, while one that accepts the request and then closes or hangs
// does.
QList<int> basesTried(const FakePanel &panel)
{
    QList<int> out;
    for (const FakePanelRequest &r : panel.requests())
        out.append(r.base);
    return out;
}

// Sums up the log as base index plus variant, e for enveloped and p for plain. "0e 1e 1p" reads:
// enveloped to base 0, enveloped to base 1, then plain to base 1. An empty log gives an empty
// string.
QString variants(const FakePanel &panel)
{
    QStringList out;
    for (const FakePanelRequest &r : panel.requests())
        out << QStringLiteral("%1%2").arg(r.base).arg(r.enveloped ? 'e' : 'p');
    return out.join(QLatin1Char(' '));
}

}  // namespace

// Lets FakePanelAnswer be the type of a test data column. It has to stand at global scope and
// before the first addColumn that uses the type.
Q_DECLARE_METATYPE(FakePanelAnswer)

class TestPanelClient : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests, none of which moves it, so request times can be compared exactly. As a
    // member it outlives the clients that are given its address.
    ManualClock _clock;

    // Makes a client with no last good base, no switched base and a zero clock offset.
    // Expectations on those values hold only because each test starts from a new one.
    std::unique_ptr<PanelClient> client(const FakePanel &panel, PanelIdentity id = identity())
    {
        return std::make_unique<PanelClient>(panel.bases(), PanelEnvelope(FakePanel::testSecret, &_clock), std::move(id));
    }

private slots:
    // Qt Test runs a slot once for each row of the slot with the same name plus _data, so renaming
    // one means renaming both.
    void defaultBases_data();
    void defaultBases();
    void requestObject();
    void refusedThenAnswer();
    void unusableAnswersMoveOn_data();
    void unusableAnswersMoveOn();
    void plainAfter404();
    void notFound_data();
    void notFound();
    void http404DoesNotDowngrade();
    void clockSkewOnce();
    void clockSkewTwice();
    void clockSkewFromPanelClock();
    void answer4xx_data();
    void answer4xx();
    void accessErrors_data();
    void accessErrors();
    void stop5xx();
    void baseOrder_data();
    void baseOrder();
    void redirectNotFollowed();
    void bodyText_data();
    void bodyText();
    void noSecret();
    void clientGoneMidCall();
};

// Each host yields its https base and then its http base, with blanks around the comma dropped and
// a port kept. The second row gives five hosts and expects eight bases: four hosts times two
// schemes, with h5 cut off.
void TestPanelClient::defaultBases_data()
{
    QTest::addColumn<QString>("hosts");  // TAVLO_PANEL_HOSTS
    QTest::addColumn<QStringList>("bases");
    QTest::newRow("two hosts") << "a.test, b.test:8443"
                               << QStringList{"https://a.test/api", "http://a.test/api", "https://b.test:8443/api",
                                              "http://b.test:8443/api"};
    QTest::newRow("at most four") << "h1,h2,h3,h4,h5"
                                  << QStringList{"https://h1/api", "http://h1/api", "https://h2/api", "http://h2/api",
                                                 "https://h3/api", "http://h3/api", "https://h4/api", "http://h4/api"};
}

void TestPanelClient::defaultBases()
{
    QFETCH(QString, hosts);
    QFETCH(QStringList, bases);
    // The variable is process-wide, so it is removed again below before the fallback list is
    // checked.
    qputenv("TAVLO_PANEL_HOSTS", hosts.toUtf8());
    QCOMPARE(defaultPanelBases(), bases);
    qunsetenv("TAVLO_PANEL_HOSTS");
    // With the variable unset the function still returns eight bases; only their number is
    // checked.
    QCOMPARE(defaultPanelBases().size(), 8);
}

void TestPanelClient::requestObject()
{
    FakePanel panel(1);
    auto c = client(panel);
    PanelPostOptions o;
    // version collides with an identity member, the other two are new. The merged object must keep
    // version in third place but with the value 9.9, append partner_code and password, and end
    // with device_info.
    o.extra = JsonObject{{"partner_code", "ABC"}, {"version", "9.9"}, {"password", "p"}};
    QVERIFY(run(c->post(endpoint, o)));
    QCOMPARE(panel.requestCount(), 1);
    const FakePanelRequest r = panel.requests().first();
    QVERIFY(r.enveloped && r.opened);
    QCOMPARE(r.endpoint, endpoint);
    QCOMPARE(r.http.header("Content-Type"), QByteArray("application/json"));
    // The enveloped request body has data as its sole member; the plain variant adds
    // non_encrypted, as plainAfter404 checks.
    QCOMPARE(r.body.keys(), QList<QString>{"data"});
    // A caller's member replaces an identity member in place.
    QCOMPARE(r.data.keys(),
             (QList<QString>{"mac_address", "app_type", "version", "partner_code", "password", "device_info"}));
    QCOMPARE(r[u"version"].toString(), QStringLiteral("9.9"));
    QCOMPARE(r[u"mac_address"].toString(), QStringLiteral("02:1a:2b:3c:4d:5e"));
    QCOMPARE(r[u"device_info"][u"active_playlist_id"].toString(), QStringLiteral("7"));
    // No skew answer has come yet, so the time sent is the local clock without an offset.
    QCOMPARE(r.t, _clock.wallSeconds());

    // Without device facts the member is left out.
    panel.clearLog();
    // A second client on the same panel; the log was cleared, so first() below is this client's
    // request.
    auto bare = client(panel, identity(false));
    QVERIFY(run(bare->post(endpoint)));
    QCOMPARE(panel.requests().first().data.keys(), (QList<QString>{"mac_address", "app_type", "version"}));
    // The version sent when the caller supplies none. Changing that version means changing this
    // literal too.
    QCOMPARE(panel.requests().first()[u"version"].toString(), QStringLiteral("2.0.3"));
}

// A base that refuses the connection is passed over, and the next one's answer is returned as if
// it had been the first.
void TestPanelClient::refusedThenAnswer()
{
    FakePanel panel(2);
    panel.down(0);
    panel.script(1, endpoint, FakePanelAnswer::enveloped(FakePanel::ok(JsonObject{{"device_key", "from-1"}})));
    auto c = client(panel);
    const auto r = run(c->post(endpoint));
    QVERIFY(r);
    QVERIFY(!r->failed && !r->notFound);
    QCOMPARE((*r->data())[u"device_key"].toString(), QStringLiteral("from-1"));
    // lastGood is unset until a base gives an accepted answer, then holds that base's index.
    QCOMPARE(c->lastGood, std::optional<int>(1));
    QCOMPARE(basesTried(panel), QList<int>{1});
}

// Each row is an answer from base 0 that must not end the call under default options, so that base
// 1, which has no script, answers instead.
void TestPanelClient::unusableAnswersMoveOn_data()
{
    QTest::addColumn<FakePanelAnswer>("answer");
    QTest::newRow("hang past the time-out") << FakePanelAnswer::hang();
    QTest::newRow("closed without an answer") << FakePanelAnswer::refuse();
    QTest::newRow("bad signature") << FakePanelAnswer::badSignature(FakePanel::ok());
    QTest::newRow("non-JSON") << FakePanelAnswer::nonJson();
    // Well-formed JSON is not enough: an enveloped request accepts only an enveloped answer.
    QTest::newRow("plain JSON on the enveloped call") << FakePanelAnswer::plain(FakePanel::ok());
    QTest::newRow("empty 200") << FakePanelAnswer::statusOnly(200);
    QTest::newRow("403") << FakePanelAnswer::enveloped(FakePanel::error("bad_request"), 403);
    // Although device_blocked names an access error, it is ignored here because accessErrors is
    // not set.
    QTest::newRow("500") << FakePanelAnswer::enveloped(FakePanel::error("device_blocked"), 500);
    // The byte 0xff cannot occur in UTF-8, so decoding the JSON body fails before it can be
    // parsed.
    QTest::newRow("envelope as Latin-1 with bad UTF-8") << FakePanelAnswer::raw("{\"k\":\"\xff\"}", 200, "application/json");
}

void TestPanelClient::unusableAnswersMoveOn()
{
    QFETCH(FakePanelAnswer, answer);
    FakePanel panel(1);
    panel.script(0, endpoint, answer);
    auto c = client(panel);
    PanelPostOptions o;
    // Keeps the hanging row short. The limit applies to a single request, not to the whole call:
    // base 1 still gets its turn after base 0 has used up its 400 ms.
    o.timeoutMs = 400;
    const auto r = run(c->post(endpoint, o));
    QVERIFY(r);
    QVERIFY(!r->failed);
    QCOMPARE(c->lastGood, std::optional<int>(1));
    QCOMPARE(variants(panel), QStringLiteral("0e 1e"));
}

// A 404 to the enveloped request on an https base makes the client repeat the call there in plain
// form and remember that base as switched.
void TestPanelClient::plainAfter404()
{
    FakePanel panel(1);
    panel.script(0, endpoint, FakePanelAnswer::notFound());
    // The script above covers only the enveloped request; the plain one needs an entry of its own.
    panel.script(0, endpoint, FakePanelAnswer::plain(FakePanel::ok(JsonObject{{"device_key", "plain"}})),
                 FakePanelVariant::Plain);
    auto c = client(panel);
    auto r = run(c->post(endpoint));
    QVERIFY(r && r->body);
    QCOMPARE((*r->data())[u"device_key"].toString(), QStringLiteral("plain"));
    QCOMPARE(variants(panel), QStringLiteral("0e 0p"));
    const FakePanelRequest plain = panel.requests().last();
    QCOMPARE(plain.body.keys(), (QList<QString>{"data", "non_encrypted"}));
    QCOMPARE(plain.body[u"non_encrypted"], JsonValue(1));
    QCOMPARE(plain[u"mac_address"].toString(), QStringLiteral("02:1a:2b:3c:4d:5e"));
    QCOMPARE(c->lastGood, std::optional<int>(0));
    QVERIFY(c->_isV1(panel.bases()[0]));

    // Later calls take the plain variant at once.
    panel.clearLog();
    // A different endpoint shows that the switch belongs to the base: the log holds "0p" with no
    // enveloped attempt before it.
    r = run(c->post(QStringLiteral("/ping")));
    QVERIFY(r && r->body);
    QCOMPARE(variants(panel), QStringLiteral("0p"));
}

// sent is the expected log in the form variants() gives; switchedBefore and switchedAfter tell
// whether base 0 is marked for the plain variant around the call.
void TestPanelClient::notFound_data()
{
    QTest::addColumn<bool>("v2only");
    QTest::addColumn<bool>("plain404");
    QTest::addColumn<bool>("switchedBefore");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("switchedAfter");
    QTest::newRow("v2only: 404 ends the call, base kept") << true << false << false << "0e" << false;
    // v2only rules out the plain variant, and a switched base takes nothing else, so the call ends
    // as not found with an empty log.
    QTest::newRow("v2only on a switched base sends nothing") << true << false << true << "" << true;
    // The base stays marked as switched even though its plain answer was a 404 as well.
    QTest::newRow("plain 404 ends the call") << false << true << false << "0e 0p" << true;
}

void TestPanelClient::notFound()
{
    QFETCH(bool, v2only);
    QFETCH(bool, plain404);
    QFETCH(bool, switchedBefore);
    QFETCH(QString, sent);
    QFETCH(bool, switchedAfter);
    FakePanel panel(1);
    panel.script(0, endpoint, FakePanelAnswer::notFound());
    if (plain404)
        panel.script(0, endpoint, FakePanelAnswer::notFound(), FakePanelVariant::Plain);
    auto c = client(panel);
    if (switchedBefore) {
        // A call without v2only brings about the switch. Its requests are cleared from the log so
        // that sent describes only the call under test.
        QVERIFY(run(c->post(endpoint)));  // 404, then the plain variant answers
        QVERIFY(c->_isV1(panel.bases()[0]));
        panel.clearLog();
    }
    PanelPostOptions o;
    o.v2only = v2only;
    const auto r = run(c->post(endpoint, o));
    QVERIFY(r);
    // Not found is an outcome of its own: neither a failure nor a body, and base 1 is not asked.
    QVERIFY(r->notFound && !r->failed && !r->body);
    QCOMPARE(variants(panel), sent);
    QCOMPARE(c->_isV1(panel.bases()[0]), switchedAfter);
}

void TestPanelClient::http404DoesNotDowngrade()
{
    // Order: http first, then https.
    FakePanel panel(QList<bool>{false, true});
    // Base -1 scripts the answer for both bases. The plain variant has no script, so it would
    // succeed wherever it was tried.
    panel.script(-1, endpoint, FakePanelAnswer::notFound());
    auto c = client(panel);
    const auto r = run(c->post(endpoint));
    QVERIFY(r);
    // The http base is passed over without a plain request; the https base takes the plain variant.
    QCOMPARE(variants(panel), QStringLiteral("0e 1e 1p"));
    QVERIFY(!c->_isV1(panel.bases()[0]));
    QVERIFY(c->_isV1(panel.bases()[1]));
    QVERIFY(r->body);
    QCOMPARE(c->lastGood, std::optional<int>(1));
}

// A clock skew answer carries the panel's time. The client takes the difference to its own clock
// as its offset, here (now + 3600) - now = 3600, and repeats the request on the same base.
void TestPanelClient::clockSkewOnce()
{
    const qint64 now = _clock.wallSeconds();
    FakePanel panel(1);
    // A list of answers is used up in order, one per request to that base and endpoint.
    panel.script(0, endpoint,
                 {FakePanelAnswer::clockSkew(JsonValue(now + 3600)), FakePanelAnswer::enveloped(FakePanel::ok())});
    auto c = client(panel);
    const auto r = run(c->post(endpoint));
    QVERIFY(r && r->body);
    QCOMPARE(variants(panel), QStringLiteral("0e 0e"));
    const auto reqs = panel.requests();
    QCOMPARE(reqs[0].t, now);
    QCOMPARE(reqs[1].t, now + 3600);
    // The repeat must be sealed anew: the new time goes with a new iv, not with a reused envelope.
    QVERIFY(reqs[0].envelope[u"iv"] != reqs[1].envelope[u"iv"]);
    QCOMPARE(c->envelope.offsetSeconds, qint64(3600));
}

// Only one repeat per base is allowed in a call. The first answer sends its time as a string,
// which must be accepted like a number and gives -600; the second would give 999 if it were
// applied.
void TestPanelClient::clockSkewTwice()
{
    const qint64 now = _clock.wallSeconds();
    FakePanel panel(1);
    panel.script(0, endpoint,
                 {FakePanelAnswer::clockSkew(JsonValue(QString::number(now - 600))),
                  FakePanelAnswer::clockSkew(JsonValue(now + 999))});
    auto c = client(panel);
    const auto r = run(c->post(endpoint));
    QVERIFY(r && r->body);
    QCOMPARE(variants(panel), QStringLiteral("0e 0e 1e"));
    // The second skew answer gives the base up and leaves the offset as the first set it.
    QCOMPARE(c->envelope.offsetSeconds, qint64(-600));
    // The third request goes to base 1 and still carries the offset learned from base 0, since the
    // offset belongs to the client and not to a base.
    QCOMPARE(panel.requests()[2].t, now - 600);
    QCOMPARE(c->lastGood, std::optional<int>(1));
}

// Here the panel itself compares times instead of following a script. Its clock runs 7,200,000 ms
// ahead, so the learned offset must be 7200 seconds.
void TestPanelClient::clockSkewFromPanelClock()
{
    // Declared before the panel, which is given its address, so it is destroyed after it.
    ManualClock panelClock(_clock.wallMs() + 7200'000);
    FakePanel panel(1);
    panel.checkSkew(&panelClock, 30);
    auto c = client(panel);
    const auto r = run(c->post(endpoint));
    QVERIFY(r && r->body);
    QCOMPARE(variants(panel), QStringLiteral("0e 0e"));
    QCOMPARE(c->envelope.offsetSeconds, qint64(7200));
    // The offset holds for later calls.
    panel.clearLog();
    QVERIFY(run(c->post(QStringLiteral("/ping"))));
    // One entry instead of two shows that the stored offset was applied at the first try.
    QCOMPARE(variants(panel), QStringLiteral("0e"));
}

// With answer4xx set, an enveloped 4xx is returned to the caller instead of being passed over. The
// last two rows mark the limits: the answer must open as an envelope, and a 500 does not count.
void TestPanelClient::answer4xx_data()
{
    QTest::addColumn<bool>("answer4xx");
    QTest::addColumn<FakePanelAnswer>("answer");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("code");  // of the returned body; empty: base 1's ok answer
    QTest::newRow("403 returned") << true << FakePanelAnswer::enveloped(FakePanel::error("invalid_credentials"), 403) << "0e"
                                  << "invalid_credentials";
    QTest::newRow("403 passed on") << false << FakePanelAnswer::enveloped(FakePanel::error("invalid_credentials"), 403)
                                   << "0e 1e"
                                   << "";
    QTest::newRow("403 that does not open")
        << true << FakePanelAnswer::plain(FakePanel::error("invalid_credentials"), 403) << "0e 1e"
        << "";
    QTest::newRow("500 is not a 4xx") << true << FakePanelAnswer::enveloped(FakePanel::error("server_error"), 500) << "0e 1e"
                                      << "";
}

void TestPanelClient::answer4xx()
{
    QFETCH(bool, answer4xx);
    QFETCH(FakePanelAnswer, answer);
    QFETCH(QString, sent);
    QFETCH(QString, code);
    FakePanel panel(1);
    panel.script(0, endpoint, answer);
    auto c = client(panel);
    PanelPostOptions o;
    o.answer4xx = answer4xx;
    const auto r = run(c->post(endpoint, o));
    QVERIFY(r && r->body);
    QCOMPARE(variants(panel), sent);
    QCOMPARE((*r->body)[u"code"].toString(), code);
    // A returned 403 still makes base 0 the last good one, because that base gave a readable
    // answer.
    QCOMPARE(c->lastGood, std::optional<int>(code.isEmpty() ? 1 : 0));
}

// With accessErrors set, a 503 naming an access error is kept while the remaining bases are tried,
// and returned only if none of them answers. A lastGood of -1 stands for unset.
void TestPanelClient::accessErrors_data()
{
    QTest::addColumn<bool>("accessErrors");
    QTest::addColumn<FakePanelAnswer>("answer");
    QTest::addColumn<bool>("othersUp");
    QTest::addColumn<QString>("code");  // empty: the failed response; "ok": base 1's answer
    QTest::addColumn<int>("lastGood");
    const auto blocked = FakePanel::error("device_blocked");
    // Unlike a normal answer to an enveloped call, a plain body is accepted here when it names an
    // access error.
    QTest::newRow("plain 503 named, others down")
        << true << FakePanelAnswer::plain(blocked, 503) << false << "device_blocked" << 0;
    QTest::newRow("enveloped 503 named, others down")
        << true << FakePanelAnswer::enveloped(blocked, 503) << false << "device_blocked" << 0;
    // The walk does not stop at the 503: base 1's ok answer replaces the error kept from base 0.
    QTest::newRow("a later answer wins") << true << FakePanelAnswer::plain(blocked, 503) << true << "ok" << 1;
    QTest::newRow("without the option") << false << FakePanelAnswer::plain(blocked, 503) << false << "" << -1;
    // An error body alone is not enough; its code must be one that counts as an access error.
    QTest::newRow("generic is not an access error")
        << true << FakePanelAnswer::plain(FakePanel::error("teapot"), 503) << false << "" << -1;
    QTest::newRow("code ok names none") << true
                                        << FakePanelAnswer::plain(
                                               JsonObject{{"status", "ok"}, {"code", "ok"}, {"data", JsonObject{}}}, 503)
                                        << false << "" << -1;
    QTest::newRow("non-JSON 503") << true << FakePanelAnswer::nonJson(503) << false << "" << -1;
}

void TestPanelClient::accessErrors()
{
    QFETCH(bool, accessErrors);
    QFETCH(FakePanelAnswer, answer);
    QFETCH(bool, othersUp);
    QFETCH(QString, code);
    QFETCH(int, lastGood);
    FakePanel panel(4);
    panel.script(0, endpoint, answer);
    if (!othersUp) {
        // Taking down the other seven bases leaves the answer of base 0 as the only possible
        // source of a result.
        for (int i = 1; i < panel.baseCount(); ++i)
            panel.down(i);
    }
    auto c = client(panel);
    PanelPostOptions o;
    o.accessErrors = accessErrors;
    const auto r = run(c->post(endpoint, o));
    QVERIFY(r);
    if (code.isEmpty()) {
        QVERIFY(r->failed && !r->body);
    } else {
        QVERIFY(!r->failed && r->body);
        if (code == "ok") {
            QCOMPARE((*r->body)[u"status"].toString(), QStringLiteral("ok"));
        } else {
            // Compared byte for byte, so an extra member or another order fails. For
            // device_blocked the text is {"status":"error","code":"device_blocked"}.
            QCOMPARE(JsonValue(*r->body).toJson(), QByteArray(R"({"status":"error","code":")") + code.toUtf8() + "\"}");
            QCOMPARE(PanelData::accessError(r->body), std::optional<QString>(code));
        }
    }
    QCOMPARE(c->lastGood, lastGood < 0 ? std::nullopt : std::optional<int>(lastGood));
}

// With stop5xx the 502 from base 0 ends the call as failed. Without it the walk would go on to
// base 1, as the 500 row of unusableAnswersMoveOn shows.
void TestPanelClient::stop5xx()
{
    FakePanel panel(2);
    panel.script(0, endpoint, FakePanelAnswer::statusOnly(502));
    auto c = client(panel);
    PanelPostOptions o;
    o.stop5xx = true;
    const auto r = run(c->post(endpoint, o));
    QVERIFY(r);
    QVERIFY(r->failed && !r->body);
    QCOMPARE(variants(panel), QStringLiteral("0e"));
    QVERIFY(!c->lastGood);
}

// A pin within the list is the only base tried, with or without single. One outside 0 to 7 is
// ignored, so the normal order applies and single cuts it to base 0. The marker for no pin is -100
// because -1 is itself a tested value.
void TestPanelClient::baseOrder_data()
{
    QTest::addColumn<int>("pin");  // -100: none
    QTest::addColumn<bool>("single");
    QTest::addColumn<QList<int>>("tried");
    QTest::newRow("all") << -100 << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("single") << -100 << true << QList<int>{0};
    QTest::newRow("pin 3") << 3 << false << QList<int>{3};
    QTest::newRow("pin 3 single") << 3 << true << QList<int>{3};
    QTest::newRow("pin 9 single") << 9 << true << QList<int>{0};
    QTest::newRow("pin 9") << 9 << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("pin -1 single") << -1 << true << QList<int>{0};
}

void TestPanelClient::baseOrder()
{
    QFETCH(int, pin);
    QFETCH(bool, single);
    QFETCH(QList<int>, tried);
    FakePanel panel(4);
    // Failing on each base keeps the walk going to its end, so the log shows the full order and
    // not just the first success.
    panel.script(-1, QStringLiteral("/ping"), FakePanelAnswer::statusOnly(500));
    auto c = client(panel);
    PanelPostOptions o;
    o.single = single;
    if (pin != -100)
        o.pin = pin;
    const auto r = run(c->post(QStringLiteral("/ping"), o));
    QVERIFY(r && r->failed);
    QCOMPARE(basesTried(panel), tried);
}

void TestPanelClient::redirectNotFollowed()
{
    FakePanel panel(2);
    FakePanelAnswer moved = FakePanelAnswer::statusOnly(307);
    // The target is another base of the same panel, so the fake panel itself would receive a
    // followed redirect.
    moved.headers.append({"Location", (panel.bases()[2] + QStringLiteral("/v2") + endpoint).toUtf8()});
    panel.script(0, endpoint, moved);
    auto c = client(panel);
    PanelPostOptions o;
    // Stops the client from moving on to base 1 by itself; a second request could then only come
    // from following the redirect.
    o.single = true;
    const auto r = run(c->post(endpoint, o));
    QVERIFY(r && r->failed);
    QCOMPARE(basesTried(panel), QList<int>{0});
}

// A named charset decides first, then a JSON type means UTF-8, and anything else is read as
// Latin-1. Only UTF-8 can fail to decode, since each byte is a valid Latin-1 character.
void TestPanelClient::bodyText_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("text");
    // The letter ç is the two bytes c3 a7 in UTF-8 but the single byte e7 in Latin-1. Reading
    // these two bytes as Latin-1 gives "Ã§", which the Latin-1 rows expect.
    const QByteArray utf8 = "{\"a\":\"\xc3\xa7\"}";
    QTest::newRow("json is UTF-8") << QByteArray("application/json") << utf8 << true << QStringLiteral("{\"a\":\"ç\"}");
    QTest::newRow("json with bad UTF-8") << QByteArray("application/json") << QByteArray("{\"a\":\"\xe7\"}") << false
                                         << QString();
    // The charset value may be quoted and in upper case.
    QTest::newRow("named UTF-8") << QByteArray("application/json; charset=\"UTF-8\"") << utf8 << true
                                 << QStringLiteral("{\"a\":\"ç\"}");
    QTest::newRow("named Latin-1") << QByteArray("application/json;charset=ISO-8859-1") << QByteArray("{\"a\":\"\xe7\"}")
                                   << true << QStringLiteral("{\"a\":\"ç\"}");
    QTest::newRow("unknown charset is Latin-1")
        << QByteArray("application/json; charset=x-klingon") << utf8 << true << QString::fromLatin1(utf8);
    QTest::newRow("other type is Latin-1") << QByteArray("text/html") << utf8 << true << QString::fromLatin1(utf8);
    QTest::newRow("no type is Latin-1") << QByteArray() << utf8 << true << QString::fromLatin1(utf8);
    QTest::newRow("upper-case type") << QByteArray("Application/JSON") << utf8 << true << QStringLiteral("{\"a\":\"ç\"}");
}

void TestPanelClient::bodyText()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QFETCH(QString, text);
    HttpResponse r;
    r.status = 200;
    r.body = body;
    // The row without a type sends no header at all, rather than an empty one.
    if (!contentType.isEmpty())
        r.headers.append({"content-type", contentType});
    const auto got = PanelClient::_bodyText(r);
    // nullopt means the bytes could not be decoded, which is distinct from an empty text.
    QCOMPARE(got.has_value(), decodes);
    if (got)
        QCOMPARE(*got, text);
}

void TestPanelClient::noSecret()
{
    FakePanel panel(1);
    PanelClient c(panel.bases(), PanelEnvelope(QString()), identity());
    QVERIFY(!c.isUsable());
    // Has to come before the call. It also makes the test fail if the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(PanelClient::noSecretText()));
    const auto r = run(c.post(endpoint));
    QVERIFY(r && r->failed);
    // The call fails before anything is sent, so the log stays empty.
    QCOMPARE(panel.requestCount(), 0);
    QVERIFY(!PanelClient::noSecretText().contains(FakePanel::testSecret));
}

// Destroying the client while its request is in flight must still let the task finish, as failed,
// and must not start a request to the next base.
void TestPanelClient::clientGoneMidCall()
{
    FakePanel panel(1);
    panel.script(0, endpoint, FakePanelAnswer::hang());
    auto c = client(panel);
    PanelPostOptions o;
    o.timeoutMs = 300;
    auto task = c->post(endpoint, o);
    // Waits until the request has reached the panel; otherwise reset() could run before the call
    // was really under way.
    QTRY_COMPARE_WITH_TIMEOUT(panel.requestCount(), 1, 5000);
    c.reset();
    const auto r = run(std::move(task));
    QVERIFY(r && r->failed);
    QCOMPARE(basesTried(panel), QList<int>{0});
}

// Supplies a main with a QCoreApplication, whose event loop the network calls need, and without a
// GUI.
QTEST_GUILESS_MAIN(TestPanelClient)
#include "test_panel_client.moc"
