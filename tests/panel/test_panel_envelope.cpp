/*
 * Checks how JSON objects are sealed into panel envelopes and opened again. Stored vectors fix the
 * exact format, while further tests cover fresh random bytes, clock correction, malformed bodies
 * and unusable secrets. Time and randomness are passed in where a result must be repeatable, with
 * a manual clock and a fixed byte source. Opening a body gives nothing, a data object, or the
 * server's time from a clock-skew answer; adopting that time shifts the time written into later
 * envelopes.
 */
#include "core/panel/panel_envelope.h"
#include "core/text/text.h"
#include "support/manual_clock.h"

#include <QFile>
#include <QTest>

#include <cmath>

namespace {

const QString secret = QStringLiteral("fake_panel_test_secret_0123456789_abcdefghijklmnopqrstuvwxyzABCD");

// The directory comes from TAVLO_TEST_DATA. A file that is missing or does not parse gives an
// empty object, which the case count in vectors_data then reports.
JsonObject fixture()
{
    QFile f(qEnvironmentVariable("TAVLO_TEST_DATA") + QStringLiteral("/fixtures/envelope_vectors.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto v = JsonValue::parse(f.readAll());
    return v ? v->toObject() : JsonObject();
}

JsonObject objectOf(const QString &json)
{
    const auto v = JsonValue::parse(json.toUtf8());
    return v ? v->toObject() : JsonObject();
}

// A random source that gives the same bytes every time.
PanelEnvelope::RandomSource fixedBytes(QByteArray bytes)
{
    // The lambda keeps its own copy of the bytes, so it stays valid after the maker has returned.
    return [bytes](unsigned char *out, int n) {
        // Refusing another length keeps memcpy inside the buffer and makes a changed IV size fail
        // the test instead of passing with wrong bytes.
        if (bytes.size() != n)
            return false;
        memcpy(out, bytes.constData(), size_t(n));
        return true;
    };
}

}  // namespace

// Each test builds its own envelope, because adoptServerTime changes the offset stored in it and
// would affect later checks.
class TestPanelEnvelope : public QObject
{
    Q_OBJECT

private slots:
    void vectors_data();
    void vectors();
    void goldenSeal_data();
    void goldenSeal();
    void outerRejects_data();
    void outerRejects();
    void clockSkew_data();
    void clockSkew();
    void freshIvEachTime();
    void offsetFromSkew_data();
    void offsetFromSkew();
    void sameInConstantTime_data();
    void sameInConstantTime();
    void noSecret_data();
    void noSecret();
    void failingRandomSealsNothing();
};

void TestPanelEnvelope::vectors_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("plain");
    const JsonObject f = fixture();
    // Without this check a missing fixture would merely produce no cases, and the absence of
    // vectors could be overlooked.
    QVERIFY2(f[u"cases"].toArray().size() > 10, "fixtures/envelope_vectors.json is missing");
    for (const JsonValue &c : f[u"cases"].toArray()) {
        QTest::newRow(qPrintable(c[u"name"].toString()))
            << c[u"body"].toString() << c[u"opens"].toBool() << c[u"plain"].toString();
    }
}

void TestPanelEnvelope::vectors()
{
    QFETCH(QString, body);
    QFETCH(bool, opens);
    QFETCH(QString, plain);
    const PanelEnvelope env(secret);
    const auto opened = env.decrypt(body);
    QCOMPARE(opened.has_value(), opens);
    // For a rejected body nothing is left to compare, and the optional must not be dereferenced.
    if (!opens)
        return;
    // An envelope gives data and no server time; the clock-skew test expects the reverse.
    QVERIFY(!opened->serverTime);
    QVERIFY(opened->data);
    QCOMPARE(JsonValue(*opened->data).toJson(), plain.toUtf8());
}

void TestPanelEnvelope::goldenSeal_data()
{
    QTest::addColumn<qint64>("t");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("body");
    const JsonObject f = fixture();
    // Only cases marked golden are sealed again, since that needs the time and IV they were made
    // with; the others serve for opening only.
    for (const JsonValue &c : f[u"cases"].toArray()) {
        if (!c[u"golden"].toBool())
            continue;
        QTest::newRow(qPrintable(c[u"name"].toString()))
            << c[u"t"].toInt() << QByteArray::fromHex(c[u"iv_hex"].toString().toLatin1()) << c[u"plain"].toString()
            << c[u"body"].toString();
    }
}

void TestPanelEnvelope::goldenSeal()
{
    QFETCH(qint64, t);
    QFETCH(QByteArray, iv);
    QFETCH(QString, plain);
    QFETCH(QString, body);
    // The clock counts in milliseconds, the envelope's t in seconds.
    ManualClock clock(t * 1000);
    const PanelEnvelope env(secret, &clock, fixedBytes(iv));
    const JsonObject sealed = env.encrypt(objectOf(plain));
    // With time, IV and secret fixed, the whole envelope must match the stored text byte for byte,
    // including the member order checked next.
    QCOMPARE(JsonValue(sealed).toJson(), body.toUtf8());
    QCOMPARE(sealed.keys(), (QList<QString>{"k", "t", "iv", "d", "s"}));
    // PKCS#7 always pads: whole blocks, and a full extra block for a multiple of 16.
    const auto d = text::unbase64Strict(sealed[u"d"].toString());
    QVERIFY(d);
    // The size is in UTF-8 bytes: 15 bytes give (0 + 1) * 16 = 16, while 16 bytes give (1 + 1) *
    // 16 = 32.
    QCOMPARE(d->size(), (plain.toUtf8().size() / 16 + 1) * 16);
}

// Bodies that must be turned away because of their outer form alone, from non-JSON text to an
// object whose members have the wrong types.
void TestPanelEnvelope::outerRejects_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("empty") << "";
    QTest::newRow("not json") << "<html>503</html>";
    QTest::newRow("array") << R"([{"k":"hw-z7"}])";
    QTest::newRow("string") << R"("hw-z7")";
    QTest::newRow("null") << "null";
    QTest::newRow("empty object") << "{}";
    QTest::newRow("members mistyped") << R"({"k":"hw-z7","t":1,"iv":1,"d":[],"s":{}})";
    // The clock_skew code counts only together with status "error"; here the status is ok, so the
    // time is not taken.
    QTest::newRow("skew code without error status") << R"({"status":"ok","code":"clock_skew","server_time":1700000000})";
}

void TestPanelEnvelope::outerRejects()
{
    QFETCH(QString, body);
    QVERIFY(!PanelEnvelope(secret).decrypt(body));
}

// The time may be a number or a text holding one, but it has to be finite and within 2^53 in
// either direction, the range where a double holds every whole number.
void TestPanelEnvelope::clockSkew_data()
{
    QTest::addColumn<QString>("serverTime");  // the member's JSON text; empty: absent
    QTest::addColumn<bool>("opens");
    QTest::addColumn<double>("expected");
    QTest::newRow("integer") << "1700000100" << true << 1700000100.0;
    QTest::newRow("text integer") << R"("1700000100")" << true << 1700000100.0;
    QTest::newRow("real") << "1700000100.75" << true << 1700000100.75;
    QTest::newRow("text real") << R"("1.7e9")" << true << 1.7e9;
    QTest::newRow("negative") << "-20" << true << -20.0;
    // The limit itself is accepted. The row beyond it uses ...994 because doubles are two apart
    // there, and ...993 would round back to the limit.
    QTest::newRow("at 2^53") << "9007199254740992" << true << 9007199254740992.0;
    QTest::newRow("absent") << "" << false << 0.0;
    QTest::newRow("null") << "null" << false << 0.0;
    QTest::newRow("text word") << R"("soon")" << false << 0.0;
    QTest::newRow("empty text") << R"("")" << false << 0.0;
    QTest::newRow("bool") << "true" << false << 0.0;
    // Number parsers may accept this word, so being finite has to be tested apart from being
    // readable.
    QTest::newRow("text nan") << R"("NaN")" << false << 0.0;
    QTest::newRow("text infinity") << R"("Infinity")" << false << 0.0;
    QTest::newRow("huge real") << "1e300" << false << 0.0;
    QTest::newRow("beyond 2^53") << "9007199254740994" << false << 0.0;
    QTest::newRow("beyond -2^53") << R"("-9007199254740994")" << false << 0.0;
    QTest::newRow("beyond 64 bits") << "123456789012345678901234567890" << false << 0.0;
}

void TestPanelEnvelope::clockSkew()
{
    QFETCH(QString, serverTime);
    QFETCH(bool, opens);
    QFETCH(double, expected);
    QString body = QStringLiteral(R"({"status":"error","code":"clock_skew")");
    // Inserted as raw JSON, so text rows carry their own quotes and an empty column leaves the
    // member out.
    if (!serverTime.isEmpty())
        body += QStringLiteral(R"(,"server_time":)") + serverTime;
    body += QLatin1Char('}');
    // The clock-skew answer is not enveloped: it opens without a usable secret too.
    for (const QString &s : {secret, QString()}) {
        const auto opened = PanelEnvelope(s).decrypt(body);
        QCOMPARE(opened.has_value(), opens);
        if (opens) {
            // A skew answer brings only the time; callers must not expect data with it.
            QVERIFY(!opened->data);
            QVERIFY(opened->serverTime);
            QCOMPARE(*opened->serverTime, expected);
        }
    }
}

// Sealing the same object twice must give different IVs, ciphertexts and signatures, yet another
// envelope with the same secret opens both. Members k and t are not compared, since they may well
// be equal.
void TestPanelEnvelope::freshIvEachTime()
{
    const PanelEnvelope device(secret);
    const PanelEnvelope peer(secret);
    const JsonObject object{{"data", JsonObject{{"mac_address", "02:00:00:00:00:01"}}}};
    const JsonObject a = device.encrypt(object);
    const JsonObject b = device.encrypt(object);
    for (const char16_t *key : {u"iv", u"d", u"s"})
        QVERIFY(a[key].toString() != b[key].toString());
    for (const JsonObject &e : {a, b}) {
        const auto opened = peer.decrypt(QString::fromUtf8(JsonValue(e).toJson()));
        QVERIFY(opened && opened->data);
        QCOMPARE(*opened->data, object);
    }
    // Another secret does not open it.
    const PanelEnvelope stranger(QString(64, QLatin1Char('x')));
    QVERIFY(!stranger.decrypt(QString::fromUtf8(JsonValue(a).toJson())));
}

// The offset is server time minus device time, rounded to whole seconds with halves going away
// from zero: 10.5 becomes 11 and -2.5 becomes -3.
void TestPanelEnvelope::offsetFromSkew_data()
{
    QTest::addColumn<qint64>("deviceSeconds");
    QTest::addColumn<double>("serverTime");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("panel ahead") << qint64(1700000000) << 1700003600.0 << qint64(3600);
    QTest::newRow("panel behind") << qint64(1700000000) << 1699999000.0 << qint64(-1000);
    QTest::newRow("half rounds up") << qint64(1700000000) << 1700000010.5 << qint64(11);
    QTest::newRow("below half") << qint64(1700000000) << 1700000010.49 << qint64(10);
    QTest::newRow("negative half away from zero") << qint64(0) << -2.5 << qint64(-3);
}

void TestPanelEnvelope::offsetFromSkew()
{
    QFETCH(qint64, deviceSeconds);
    QFETCH(double, serverTime);
    QFETCH(qint64, offset);
    ManualClock clock(deviceSeconds * 1000);
    PanelEnvelope env(secret, &clock);
    QCOMPARE(env.offsetSeconds, qint64(0));
    env.adoptServerTime(serverTime);
    QCOMPARE(env.offsetSeconds, offset);
    // Later envelopes carry the device time of their own moment plus the offset.
    clock.advance(42'000);
    const JsonObject e = env.encrypt(JsonObject{{"a", 1}});
    // For "panel ahead" this is 1700000000 + 42 + 3600 = 1700003642. The offset is added to the
    // current time at each sealing, not frozen as one moment.
    QCOMPARE(e[u"t"].toInt(), deviceSeconds + 42 + offset);
    // The server time arrives as a double, but t must still be written as an integer.
    QVERIFY(e[u"t"].isInt());
}

// Checks the answers only, not the time taken.
void TestPanelEnvelope::sameInConstantTime_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal") << "00bebc"
                           << "00bebc" << true;
    QTest::newRow("both empty") << ""
                                << "" << true;
    QTest::newRow("last differs") << "00bebc"
                                  << "00bebd" << false;
    QTest::newRow("longer") << "00bebc"
                            << "00bebc0" << false;
    // The added null character makes the second text three units long. A comparison that stopped
    // at a terminator would wrongly call them equal.
    QTest::newRow("trailing nul") << QString("ab") << QString("ab") + QChar(0) << false;
    QTest::newRow("empty vs text") << ""
                                   << "a" << false;
}

void TestPanelEnvelope::sameInConstantTime()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(PanelEnvelope::_same(a, b), same);
    // Swapping the arguments covers both cases of unequal length, with the longer text first or
    // second.
    QCOMPARE(PanelEnvelope::_same(b, a), same);
}

// A usable secret has 64 characters from a limited ASCII set. The last three rows have the right
// length and fail on a single character, the accented letter included.
void TestPanelEnvelope::noSecret_data()
{
    QTest::addColumn<QString>("secret");
    QTest::newRow("empty") << "";
    QTest::newRow("63 characters") << QString(63, QLatin1Char('a'));
    QTest::newRow("65 characters") << QString(65, QLatin1Char('a'));
    QTest::newRow("a blank") << QString(63, QLatin1Char('a')) + QLatin1Char(' ');
    QTest::newRow("a dash") << QString(63, QLatin1Char('a')) + QLatin1Char('-');
    QTest::newRow("non-ASCII letter") << QString(63, QLatin1Char('a')) + QChar(0xe9);
}

void TestPanelEnvelope::noSecret()
{
    QFETCH(QString, secret);
    const PanelEnvelope env(secret);
    QVERIFY(!env.isUsable());
    // An empty object is how encrypt reports failure, so callers must check for it before sending.
    QVERIFY(env.encrypt(JsonObject{{"a", 1}}).isEmpty());
    // A real envelope does not open without the secret.
    const PanelEnvelope real(::secret);
    QVERIFY(!env.decrypt(QString::fromUtf8(JsonValue(real.encrypt(JsonObject{{"a", 1}})).toJson())));
}

// The secret is fine, so the envelope counts as usable; the failure appears only when encrypt asks
// for random bytes. It then returns an empty object rather than sealing with an unfilled IV.
void TestPanelEnvelope::failingRandomSealsNothing()
{
    const PanelEnvelope env(secret, nullptr, [](unsigned char *, int) { return false; });
    QVERIFY(env.isUsable());
    QVERIFY(env.encrypt(JsonObject{{"a", 1}}).isEmpty());
}

QTEST_GUILESS_MAIN(TestPanelEnvelope)
#include "test_panel_envelope.moc"
