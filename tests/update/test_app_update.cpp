// Update offers: version rules, the offer record, the due and snooze tests, the check's answers and the
// fallback origins; on this platform the check answers disabled.
#include "core/update/app_update.h"

#include <QtTest>

// Lets the enum be stored in a test data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(UpdateCheckResult)

namespace {

// 64 lower case hex digits, the form a parsed offer is expected to hold. Rows derive their upper
// case, shortened and non-hex variants from it.
const QString kSha = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
// One hour in milliseconds, 3,600,000. The 64-bit type also makes products such as 24 * kHour
// match the qint64 columns, which accept no other type.
constexpr qint64 kHour = 3600 * 1000;

// Text that does not parse becomes a default JsonValue instead of an empty optional being read.
JsonValue json(const QString &text)
{
    const auto v = JsonValue::parse(text.toUtf8());
    return v ? *v : JsonValue();
}

// A valid offer with one member replaced (or removed when value is empty).
QString offerWith(const QString &key = {}, const QString &value = {})
{
    // Values are raw JSON text, so a string brings its own quotes: 1234 gives a number and
    // "\"1234\"" gives a text. With no key given, no member matches and the complete offer comes
    // out.
    QList<std::pair<QString, QString>> members{{"version", "\"2.1.0\""},
                                               {"build", "210"},
                                               {"size", "1234"},
                                               {"sha256", '"' + kSha + '"'},
                                               {"url", "\"https://cdn.example/app.apk\""},
                                               {"path", "\"/files/app.apk\""},
                                               {"required", "true"},
                                               {"notes", "\" New things \""},
                                               {"abi", "\" arm64-v8a \""}};
    QStringList out;
    for (auto &[k, v] : members) {
        if (k == key) {
            // An empty value drops the member altogether, which is how a row tests a missing
            // field.
            if (value.isEmpty())
                continue;
            v = value;
        }
        out.append('"' + k + "\":" + v);
    }
    return '{' + out.join(',') + '}';
}

}  // namespace

class TestAppUpdate : public QObject
{
    Q_OBJECT

private slots:
    void versions_data();
    void versions();
    void offerFields_data();
    void offerFields();
    void offerOfAnswer_data();
    void offerOfAnswer();
    void due_data();
    void due();
    void snooze_data();
    void snooze();
    void checkDisabled();
    void checkAnswer_data();
    void checkAnswer();
    void origins_data();
    void origins();
};

// Versions are compared with the running one, 2.0.3. An invalid version is expected to compare as
// -1, so it can never pass for newer.
void TestAppUpdate::versions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("compare");
    QTest::addColumn<bool>("newer");

    QTest::newRow("running") << "2.0.3" << true << 0 << false;
    QTest::newRow("trailing zero part") << "2.0.3.0" << true << 0 << false;
    QTest::newRow("blanks around") << " 2.0.3\n" << true << 0 << false;
    // As numbers 10 is above 3; compared as text, "10" would sort before "3" and the update would
    // be missed.
    QTest::newRow("numeric, not text") << "2.0.10" << true << 1 << true;
    QTest::newRow("two parts") << "2.1" << true << 1 << true;
    QTest::newRow("one part") << "3" << true << 1 << true;
    QTest::newRow("leading zero") << "02.0.4" << true << 1 << true;
    QTest::newRow("fourth part") << "2.0.3.1" << true << 1 << true;
    QTest::newRow("older") << "2.0.2" << true << -1 << false;
    // The first differing part decides: 1 is below 2, whatever follows.
    QTest::newRow("older minor") << "1.99.99.99" << true << -1 << false;
    // The largest signed 64-bit value is still accepted. One more, in the last row, must be
    // refused and not wrap round to a negative number.
    QTest::newRow("largest part") << "9223372036854775807" << true << 1 << true;
    QTest::newRow("five parts") << "2.0.3.0.1" << false << -1 << false;
    QTest::newRow("suffix") << "2.0.4-beta" << false << -1 << false;
    QTest::newRow("empty part") << "2..4" << false << -1 << false;
    QTest::newRow("empty") << "" << false << -1 << false;
    // U+FF13 is a full-width 3, a digit to Unicode but not to this parser, which takes ASCII
    // digits only.
    QTest::newRow("non-ASCII digit") << QString::fromUtf16(u"\uff13") << false << -1 << false;
    QTest::newRow("part overflows 64 bits") << "9223372036854775808.0" << false << -1 << false;
}

void TestAppUpdate::versions()
{
    QFETCH(QString, version);
    QFETCH(bool, valid);
    QFETCH(int, compare);
    QFETCH(bool, newer);
    QCOMPARE(update::_parts(version).has_value(), valid);
    QCOMPARE(compareVersions(version), compare);
    QCOMPARE(isNewerVersion(version), newer);
}

// Rejected rows fill the remaining columns with blanks, which are never compared. Accepted rows
// list what has to come out after the parser has normalised the fields.
void TestAppUpdate::offerFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("required");

    const QString url = QStringLiteral("https://cdn.example/app.apk");
    const QString path = QStringLiteral("/files/app.apk");
    QTest::newRow("complete") << offerWith() << true << url << path << qint64(1234) << true;
    QTest::newRow("size as text") << offerWith("size", "\" 1234 \"") << true << url << path << qint64(1234) << true;
    // 1234.0 is a whole number and passes; 12.5 below is not and rejects the offer.
    QTest::newRow("size with zero fraction") << offerWith("size", "1234.0") << true << url << path << qint64(1234) << true;
    QTest::newRow("build as text") << offerWith("build", "\"210\"") << true << url << path << qint64(1234) << true;
    QTest::newRow("size 0") << offerWith("size", "0") << false << ""
                            << "" << qint64(0) << false;
    QTest::newRow("size with fraction") << offerWith("size", "12.5") << false << ""
                                        << "" << qint64(0) << false;
    QTest::newRow("size not a number") << offerWith("size", "\"12 kB\"") << false << ""
                                       << "" << qint64(0) << false;
    QTest::newRow("no size") << offerWith("size") << false << ""
                             << "" << qint64(0) << false;
    QTest::newRow("no build") << offerWith("build") << false << ""
                              << "" << qint64(0) << false;
    // Accepted and stored in lower case, since the result is compared with kSha itself.
    QTest::newRow("sha upper case") << offerWith("sha256", '"' + kSha.toUpper() + '"') << true << url << path << qint64(1234)
                                    << true;
    QTest::newRow("sha 63 digits") << offerWith("sha256", '"' + kSha.left(63) + '"') << false << ""
                                   << "" << qint64(0) << false;
    // The length is right at 64, so only the final g makes it invalid.
    QTest::newRow("sha not hex") << offerWith("sha256", '"' + kSha.left(63) + "g\"") << false << ""
                                 << "" << qint64(0) << false;
    // Neither source is usable, so the offer is rejected. offerWith changes one member only, so
    // the path is replaced in the finished text.
    QTest::newRow("ftp url, relative path")
        << offerWith("url", "\"ftp://x/app.apk\"").replace("\"/files/app.apk\"", "\"pkg\"") << false << ""
        << "" << qint64(0) << false;
    // The unusable address is emptied but the offer survives, because the path alone is enough to
    // fetch the package.
    QTest::newRow("ftp url, path kept") << offerWith("url", "\"ftp://x/app.apk\"") << true << "" << path << qint64(1234)
                                        << true;
    QTest::newRow("scheme case matters") << offerWith("url", "\"HTTPS://cdn.example/a\"") << true << "" << path
                                         << qint64(1234) << true;
    QTest::newRow("url only") << offerWith("path") << true << url << "" << qint64(1234) << true;
    // Only a real JSON boolean makes an offer required; the text "true" leaves it optional and
    // does not reject it.
    QTest::newRow("required as text") << offerWith("required", "\"true\"") << true << url << path << qint64(1234) << false;
    QTest::newRow("bad version") << offerWith("version", "\"2.0.4-beta\"") << false << ""
                                 << "" << qint64(0) << false;
    // Twenty nines exceed 64 bits, so the version is invalid and the whole offer is rejected with
    // it.
    QTest::newRow("version overflows") << offerWith("version", "\"99999999999999999999\"") << false << ""
                                       << "" << qint64(0) << false;
    QTest::newRow("not an object") << "[1]" << false << ""
                                   << "" << qint64(0) << false;
}

void TestAppUpdate::offerFields()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto offer = AppUpdate::fromJson(json(text));
    QCOMPARE(offer.has_value(), valid);
    // For a rejected row the match above is the whole test; there is no offer left to look into.
    if (!offer)
        return;
    QFETCH(QString, url);
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(bool, required);
    // The version, hash, notes and abi come out the same for each accepted row, so they are
    // compared with fixed values and need no columns.
    QCOMPARE(offer->version, QStringLiteral("2.1.0"));
    QCOMPARE(offer->url, url);
    QCOMPARE(offer->path, path);
    QCOMPARE(offer->size, size);
    QCOMPARE(offer->required, required);
    QCOMPARE(offer->sha256, kSha);
    QCOMPARE(offer->notes, QStringLiteral(" New things "));  // not trimmed
    QCOMPARE(offer->abi, QStringLiteral("arm64-v8a"));
}

void TestAppUpdate::offerOfAnswer_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("offered");
    QTest::newRow("newer") << "{\"status\":\"ok\",\"update\":" + offerWith() + "}" << true;
    // Being required does not help an offer whose version equals the running one.
    QTest::newRow("not newer, required") << "{\"status\":\"ok\",\"update\":" + offerWith("version", "\"2.0.3\"") + "}"
                                         << false;
    QTest::newRow("status error") << "{\"status\":\"error\",\"update\":" + offerWith() + "}" << false;
    QTest::newRow("status not a text") << "{\"status\":true,\"update\":" + offerWith() + "}" << false;
    QTest::newRow("no update") << "{\"status\":\"ok\"}" << false;
    QTest::newRow("no body") << "null" << false;
}

void TestAppUpdate::offerOfAnswer()
{
    QFETCH(QString, body);
    QFETCH(bool, offered);
    QCOMPARE(offerFrom(json(body)).has_value(), offered);
}

void TestAppUpdate::due_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<bool>("expected");
    const qint64 t = 1'700'000'000'000;
    QTest::newRow("never checked") << t << qint64(0) << true;
    QTest::newRow("5 h after") << t + 5 * kHour << t << false;
    // The limit is inclusive: at exactly 6 hours a check is due again, while at 5 hours it is not.
    QTest::newRow("6 h after") << t + 6 * kHour << t << true;
    // If the clock was set back, the last check lies in the future. Treating that as due keeps
    // checks from stopping until the clock catches up.
    QTest::newRow("clock went back") << t - 1 << t << true;
}

void TestAppUpdate::due()
{
    QFETCH(qint64, now);
    QFETCH(qint64, last);
    QFETCH(bool, expected);
    QCOMPARE(dueCheck(now, last), expected);
}

void TestAppUpdate::snooze_data()
{
    QTest::addColumn<QString>("snoozedVersion");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<bool>("expected");
    QTest::newRow("23 h") << "2.1.0" << 23 * kHour << true;
    // The snooze ends at exactly 24 hours; at 23 hours it still holds.
    QTest::newRow("24 h") << "2.1.0" << 24 * kHour << false;
    QTest::newRow("at once") << "2.1.0" << qint64(0) << true;
    // A time before the snooze does not count as snoozed, so a clock set back cannot stretch it.
    QTest::newRow("before the snooze") << "2.1.0" << qint64(-1) << false;
    // A snooze covers one version only: putting off 2.0.9 does not hide 2.1.0.
    QTest::newRow("another version") << "2.0.9" << kHour << false;
    QTest::newRow("nothing snoozed") << "" << kHour << false;
}

void TestAppUpdate::snooze()
{
    QFETCH(QString, snoozedVersion);
    QFETCH(qint64, after);
    QFETCH(bool, expected);
    const qint64 at = 1'700'000'000'000;
    QCOMPARE(snoozed(QStringLiteral("2.1.0"), snoozedVersion, at, at + after), expected);
}

// Goes through all eight combinations of the three flags, since disabled must win over whatever
// else the gate would answer.
void TestAppUpdate::checkDisabled()
{
    QVERIFY(!update::selfUpdateSupported());
    for (bool checking : {false, true})
        for (bool foreground : {false, true})
            for (bool user : {false, true})
                QCOMPARE(update::checkGate(checking, foreground, user, 0, 0), std::optional(UpdateCheckResult::disabled));
    QCOMPARE(update::checkPath(), QStringLiteral("/app_update"));
    // An empty abi is left out of the fields and not sent as an empty text.
    const QByteArray langOnly = R"({"lang":"pt"})";
    const QByteArray both = R"({"abi":"x86_64","lang":"en"})";
    QCOMPARE(JsonValue(update::checkFields(QString(), "pt")).toJson(), langOnly);
    QCOMPARE(JsonValue(update::checkFields("x86_64", "en")).toJson(), both);
}

// In these rows reached is true only when the server gave a usable answer, including "no update"
// and a snoozed offer. An offer is published only with the result available.
void TestAppUpdate::checkAnswer_data()
{
    QTest::addColumn<bool>("notFound");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("user");
    QTest::addColumn<qint64>("sinceSnooze");  // < 0: nothing snoozed
    QTest::addColumn<UpdateCheckResult>("result");
    QTest::addColumn<bool>("reached");
    QTest::addColumn<bool>("published");

    // The default offer is required and would ignore a snooze, so the snooze rows need this
    // optional one.
    const QString ok = "{\"status\":\"ok\",\"update\":" + offerWith("required", "false") + "}";
    const QString required = "{\"status\":\"ok\",\"update\":" + offerWith() + "}";
    using R = UpdateCheckResult;
    // The body holds a good offer, yet not found decides before the body counts. The next row
    // shows the same for a failed call.
    QTest::newRow("not found") << true << false << ok << false << qint64(-1) << R::unsupported << false << false;
    QTest::newRow("call failed") << false << true << ok << false << qint64(-1) << R::failed << false << false;
    QTest::newRow("no update member") << false << false << "{\"status\":\"ok\"}" << false << qint64(-1) << R::failed << false
                                      << false;
    QTest::newRow("status error") << false << false << "{\"status\":\"error\",\"update\":null}" << false << qint64(-1)
                                  << R::failed << false << false;
    // The version alone would be newer, but the other fields are missing. That is a failed check,
    // not the absence of an offer.
    QTest::newRow("malformed offer") << false << false << "{\"status\":\"ok\",\"update\":{\"version\":\"2.2\"}}" << false
                                     << qint64(-1) << R::failed << false << false;
    QTest::newRow("bad version") << false << false
                                 << "{\"status\":\"ok\",\"update\":" + offerWith("version", "\"2.0.3.0.1\"") + "}" << false
                                 << qint64(-1) << R::failed << false << false;
    // An explicit null says there is no update and counts as reached, whereas a missing member, as
    // in the third row, is a failed check.
    QTest::newRow("update null") << false << false << "{\"status\":\"ok\",\"update\":null}" << false << qint64(-1)
                                 << R::noOffer << true << false;
    QTest::newRow("not newer") << false << false
                               << "{\"status\":\"ok\",\"update\":" + offerWith("version", "\"2.0.3\"") + "}" << false
                               << qint64(-1) << R::noOffer << true << false;
    QTest::newRow("newer") << false << false << ok << false << qint64(-1) << R::available << true << true;
    // The server was reached and the offer is good, but it is held back, so nothing is published.
    QTest::newRow("snoozed 23 h ago") << false << false << ok << false << 23 * kHour << R::deferred << true << false;
    QTest::newRow("snoozed 24 h ago") << false << false << ok << false << 24 * kHour << R::available << true << true;
    QTest::newRow("required ignores snooze") << false << false << required << false << kHour << R::available << true << true;
    // The same snooze of one hour would defer an automatic check; one asked for by the user shows
    // the offer anyway.
    QTest::newRow("user ignores snooze") << false << false << ok << true << kHour << R::available << true << true;
}

void TestAppUpdate::checkAnswer()
{
    QFETCH(bool, notFound);
    QFETCH(bool, failed);
    QFETCH(QString, body);
    QFETCH(bool, user);
    QFETCH(qint64, sinceSnooze);
    QFETCH(UpdateCheckResult, result);
    QFETCH(bool, reached);
    QFETCH(bool, published);
    const qint64 now = 1'700'000'000'000;
    // The snoozed version equals the one offered, so the elapsed time alone decides whether the
    // snooze applies. A negative value means no snooze, passed as no version and time 0.
    const QString snoozedVersion = sinceSnooze >= 0 ? QStringLiteral("2.1.0") : QString();
    const auto a = update::readCheckAnswer(notFound, failed, json(body), user, snoozedVersion,
                                           sinceSnooze >= 0 ? now - sinceSnooze : 0, now);
    QCOMPARE(a.result, result);
    QCOMPARE(a.reached, reached);
    QCOMPARE(a.publish.has_value(), published);
}

void TestAppUpdate::origins_data()
{
    QTest::addColumn<QStringList>("bases");
    QTest::addColumn<int>("lastGood");  // -1 none
    QTest::addColumn<QStringList>("expected");

    // Six bases give three origins. The host of the second is lower-cased and its default port 443
    // dropped, while 8080 is kept; the text that is no address and the ftp one are skipped, and
    // the second p1 is a duplicate.
    const QStringList bases{"https://p1.example/api",      "https://P2.example:443/api",
                            "http://p3.example:8080/api/", "not a url",
                            "https://p1.example/other",    "ftp://p4.example/x"};
    const QString p1 = "https://p1.example", p2 = "https://p2.example", p3 = "http://p3.example:8080";
    QTest::newRow("none answered") << bases << -1 << QStringList{p1, p2, p3};
    // Index 2 is p3, so the list starts there and wraps round to p1 and p2.
    QTest::newRow("from the last good") << bases << 2 << QStringList{p3, p1, p2};
    // An index past the end must still give each origin once, here starting from p1.
    QTest::newRow("clamped") << bases << 99 << QStringList{p1, p2, p3};
    // An index of 0 has nothing to point at in an empty list, and the result is simply empty.
    QTest::newRow("no bases") << QStringList() << 0 << QStringList();
    // The brackets belong to the host and have to survive, or the port could not be told from the
    // address.
    QTest::newRow("ipv6 host") << QStringList{"https://[::1]:8443/api"} << 0 << QStringList{"https://[::1]:8443"};
}

void TestAppUpdate::origins()
{
    QFETCH(QStringList, bases);
    QFETCH(int, lastGood);
    QFETCH(QStringList, expected);
    // The column holds a plain int, so -1 is turned into an empty optional here, meaning that no
    // base has answered yet.
    QCOMPARE(update::fallbackOrigins(bases, lastGood < 0 ? std::nullopt : std::optional<int>(lastGood)), expected);
}

QTEST_GUILESS_MAIN(TestAppUpdate)
#include "test_app_update.moc"
