/*
 * Feeds small JSON texts to the parsers for panel answers and compares the typed results with
 * expected values. Most tests come in pairs: a data function adds named rows, then the test
 * function runs once for each row, fetches the columns, parses the text and compares one aspect of
 * the result. The helpers at the top turn literals into JSON values, objects or optional answers.
 * The expected values fix the rules for dropping, trimming, shortening and defaulting input, so
 * changing such a rule means changing rows here. The tests share no parsed data; the one shared
 * setting is an environment variable set before the first test.
 */
#include "core/panel/panel_data.h"

#include <QTest>

namespace {

// A text that does not parse becomes a default JsonValue instead of stopping the test. A typo in a
// row that expects rejection therefore still passes, so check new literals by eye.
JsonValue json(const char *text)
{
    const auto v = JsonValue::parse(QByteArray(text));
    return v ? *v : JsonValue();
}

JsonObject object(const char *text) { return json(text).toObject(); }

// A null pointer stands for a request that got no answer at all, which differs from an answer
// holding an empty object.
std::optional<JsonObject> answer(const char *text)
{
    if (!text)
        return std::nullopt;
    return object(text);
}

// Turns an absent value into a visible marker, so that "no error" and an empty code cannot be
// confused and a failed comparison prints both sides as text.
QString optText(const std::optional<QString> &s) { return s ? *s : QStringLiteral("<none>"); }

}  // namespace

// QTest pairs each test slot with the slot of the same name plus _data. Rename both together, or
// the test loses its rows and QFETCH finds no columns.
class TestPanelData : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The "web address blank" and "web address absent" rows of
    // deviceFields expect exactly this address, so the two places must change together.
    void initTestCase() { qputenv("TAVLO_WEB_ADDRESS", "https://web.example.test/add"); }
    void ownPlaylist_data();
    void ownPlaylist();
    void lists_data();
    void lists();
    void messages();
    void messageFields_data();
    void messageFields();
    void messageLines_data();
    void messageLines();
    void homeLive();
    void loginOptions_data();
    void loginOptions();
    void deviceFields_data();
    void deviceFields();
    void accessError_data();
    void accessError();
    void errorCode_data();
    void errorCode();
    void removeErrKey_data();
    void removeErrKey();
    void decide_data();
    void decide();
    void tmdbPick_data();
    void tmdbPick();
    void tmdbFeatured();
    void names();
};

// Two questions are asked of the same member: does it mean yes, and is it a recognised flag at
// all. False, 0 and "0" answer no to the first and yes to the second; "true" as text, 2 and null
// fail both.
void TestPanelData::ownPlaylist_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("accessData");
    QTest::newRow("true") << "true" << true << true;
    QTest::newRow("number 1") << "1" << true << true;
    QTest::newRow("real 1.0") << "1.0" << true << true;
    QTest::newRow("text 1") << R"("1")" << true << true;
    QTest::newRow("false") << "false" << false << true;
    QTest::newRow("number 0") << "0" << false << true;
    QTest::newRow("text 0") << R"("0")" << false << true;
    QTest::newRow("text true") << R"("true")" << false << false;
    QTest::newRow("number 2") << "2" << false << false;
    QTest::newRow("null") << "null" << false << false;
}

void TestPanelData::ownPlaylist()
{
    QFETCH(QString, value);
    QFETCH(bool, own);
    QFETCH(bool, accessData);
    // The value goes in as raw JSON, so a text row has to bring its own quotes. The device_key and
    // urls members are present in every row, which leaves has_own_playlist as the only thing that
    // can change the isAccessData result.
    const QByteArray text = R"({"device_key":"k","urls":[],"has_own_playlist":)" + value.toUtf8() + "}";
    const JsonObject d = object(text.constData());
    QCOMPARE(PanelData::fromJson(d).hasOwnPlaylist, own);
    QCOMPARE(PanelData::isAccessData(d), accessData);
}

void TestPanelData::lists_data()
{
    QTest::addColumn<QString>("urls");
    QTest::addColumn<QString>("expected");  // the kept lists as JSON
    // The url and the name are trimmed, and playlist_name wins over name when both hold text.
    QTest::newRow("names") << R"([{"id":"7","url":" http://a/get.php ","playlist_name":" Main ","name":"x"}])"
                           << R"([{"id":"7","url":"http://a/get.php","name":"Main"}])";
    // A numeric id of 1 comes out as the text "1".
    QTest::newRow("null playlist_name falls back to name")
        << R"([{"id":1,"url":"u","playlist_name":null,"name":" Second "}])"
        << R"([{"id":"1","url":"u","name":"Second"}])";
    // A missing id or an unusable name leaves an empty text and keeps the record; only the url
    // decides whether a record survives.
    QTest::newRow("non-text name") << R"([{"url":"u","playlist_name":5}])"
                                   << R"([{"id":"","url":"u","name":""}])";
    // Of six entries one is kept. The others have a blank url, no url, a url that is not text, or
    // are not objects (a bare text and a null).
    QTest::newRow("broken records dropped") << R"([{"url":"  "},{"id":"2"},"u",null,{"url":7},{"id":"3","url":"v"}])"
                                            << R"([{"id":"3","url":"v","name":""}])";
    QTest::newRow("not an array") << R"({"url":"u"})"
                                  << "[]";
}

// Parses the urls member, writes the kept lists back through toJson and compares the text. The
// member order id, url, name and the compact spacing are thus part of what is checked.
void TestPanelData::lists()
{
    QFETCH(QString, urls);
    QFETCH(QString, expected);
    const QByteArray text = R"({"urls":)" + urls.toUtf8() + "}";
    const PanelData d = PanelData::fromJson(object(text.constData()));
    JsonArray out;
    for (const PanelList &l : d.lists)
        out.append(JsonValue(l.toJson()));
    QCOMPARE(QString::fromUtf8(JsonValue(out).toJson()), expected);
}

// Four of the seven entries are usable: a, c, 4 and e. Only the first three are kept, so e falls
// to the limit, and the dropped entries before it do not use up places. An entry needs a non-empty
// id and at least a title or a body; the numeric id 4 becomes text.
void TestPanelData::messages()
{
    const PanelData d = PanelData::fromJson(object(R"({"messages":[
        {"id":"a","title":"One"},
        {"id":"","title":"no id"},
        {"title":"missing id"},
        {"id":"b","title":"","body":""},
        {"id":"c","body":"Three"},
        {"id":4,"title":"Four"},
        {"id":"e","title":"Five"}]})"));
    QStringList ids;
    for (const PanelMessage &m : d.messages)
        ids << m.id;
    QCOMPARE(ids, (QStringList{"a", "c", "4"}));
    // A single message object outside an array is not accepted as a list of one.
    QVERIFY(PanelData::fromJson(object(R"({"messages":{"id":"a","title":"x"}})")).messages.isEmpty());
}

void TestPanelData::messageFields_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("titleEn");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("once");
    QTest::addColumn<QDateTime>("until");
    // An invalid QDateTime in the until column means that the message must have no end time.
    const QDateTime none;
    // Titles keep their outer blanks, unlike list names, which are trimmed.
    QTest::newRow("plain") << R"({"id":"m","title":" Hi "})"
                           << " Hi "
                           << "" << false << false << none;
    // Length is counted in UTF-16 units. In the next row 59 letters plus an emoji of two units
    // make 61; a cut at 60 would leave half the emoji, so the whole emoji goes and 59 letters
    // remain.
    QTest::newRow("title of 61 keeps 60") << QStringLiteral(R"({"id":"m","title":"%1"})").arg(QString(61, QLatin1Char('x')))
                                          << QString(60, QLatin1Char('x')) << "" << false << false << none;
    // The cut never splits a surrogate pair.
    QTest::newRow("cut before an emoji") << QStringLiteral(R"({"id":"m","title":"%1😀"})").arg(QString(59, QLatin1Char('x')))
                                         << QString(59, QLatin1Char('x')) << "" << false << false << none;
    QTest::newRow("flags") << R"({"id":"m","title":"t","title_en":"T","level":"warning","frequency":"once"})"
                           << "t"
                           << "T" << true << true << none;
    // Matching is case-sensitive and by type: "WARNING" is not "warning", and a boolean true does
    // not mean "once".
    QTest::newRow("flags need the exact texts") << R"({"id":"m","title":"t","level":"WARNING","frequency":true})"
                                                << "t"
                                                << "" << false << false << none;
    // The trailing Z makes this a UTC moment, whatever zone the test machine uses.
    QTest::newRow("until with zone") << R"({"id":"m","title":"t","until":"2024-05-01T10:00:00Z"})"
                                     << "t"
                                     << "" << false << false << QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    // A date without a time means midnight at its start in the local zone, so the expected value
    // is built without a time spec.
    QTest::newRow("until local") << R"({"id":"m","title":"t","until":"2024-05-01"})"
                                 << "t"
                                 << "" << false << false << QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    // An unreadable end time costs only that field; the message itself is still accepted.
    QTest::newRow("until not a date") << R"({"id":"m","title":"t","until":"soon"})"
                                      << "t"
                                      << "" << false << false << none;
    // A number is not read as seconds since the epoch; only text is tried as a date.
    QTest::newRow("until a number") << R"({"id":"m","title":"t","until":1714557600})"
                                    << "t"
                                    << "" << false << false << none;
}

void TestPanelData::messageFields()
{
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, titleEn);
    QFETCH(bool, warning);
    QFETCH(bool, once);
    QFETCH(QDateTime, until);
    // The temporary from toUtf8() lives until the end of this statement, and json() copies the
    // characters before it parses them, so no pointer outlives its buffer.
    const auto m = PanelMessage::fromJson(json(message.toUtf8().constData()));
    // A failed QVERIFY returns from the test, which keeps the dereferences below from touching an
    // empty optional.
    QVERIFY(m);
    QCOMPARE(m->title, title);
    QCOMPARE(m->titleEn, titleEn);
    QCOMPARE(m->warning, warning);
    QCOMPARE(m->once, once);
    QCOMPARE(m->until.has_value(), until.isValid());
    // Runs only for rows with an end time; the comparison above has already made sure that the
    // optional is filled in that case.
    if (until.isValid())
        QCOMPARE(*m->until, until);
    // English falls back to the main title when title_en is empty, while another language such as
    // "pt" gets the main title even if an English one exists.
    QCOMPARE(m->titleFor("en"), titleEn.isEmpty() ? title : titleEn);
    QCOMPARE(m->titleFor("pt"), title);
}

// Fixes how a body is cleaned: line ends become \n, runs of blank lines shrink to one, and at most
// ten lines and 400 UTF-16 units remain. Outer blanks stay.
void TestPanelData::messageLines_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unchanged") << "a\nb"
                               << "a\nb";
    // Both \r\n and a lone \r count as one line end; turning each character of \r\n into \n would
    // add a blank line.
    QTest::newRow("line ends") << "a\r\nb\rc"
                               << "a\nb\nc";
    // Six newlines in a row enclose five blank lines. They shrink to two newlines, which is one
    // blank line.
    QTest::newRow("five blank lines become one") << "a\n\n\n\n\n\nb"
                                                 << "a\n\nb";
    QTest::newRow("two newlines kept") << "a\n\nb"
                                       << "a\n\nb";
    QTest::newRow("twelve lines keep ten") << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"
                                           << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
    // Exactly at the limit nothing is lost, which guards against an off-by-one in the row above.
    QTest::newRow("ten lines as they are") << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10"
                                           << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
    QTest::newRow("400 units") << QString(401, QLatin1Char('b')) << QString(400, QLatin1Char('b'));
    QTest::newRow("not trimmed") << "  a  "
                                 << "  a  ";
}

// The same text goes into body and body_en, so both fields must follow the same cleaning. There is
// no title here; a body alone is enough for a valid message.
void TestPanelData::messageLines()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    JsonObject o{{"id", "m"}, {"body", body}, {"body_en", body}};
    const auto m = PanelMessage::fromJson(JsonValue(o));
    QVERIFY(m);
    QCOMPARE(m->body, expected);
    QCOMPARE(m->bodyEn, expected);
    QCOMPARE(m->bodyFor("en"), expected);
}

// Builds one list that meets several rules at once: blanks are collapsed, repeats and empty names
// are dropped, long names are cut to 60 units, and at most 30 names are kept.
void TestPanelData::homeLive()
{
    // The first three entries are the same name once blanks (the tab included) are collapsed and
    // case is ignored; the first spelling is the one kept. The empty text, the null and the blank
    // text vanish, and the number 5 becomes "5".
    JsonArray names{JsonValue("  Canal   Um  "),
                    JsonValue("canal um"),
                    JsonValue("CANAL\tUM"),
                    JsonValue(""),
                    JsonValue(),
                    JsonValue("   "),
                    JsonValue(5),
                    JsonValue(QString(70, QLatin1Char('z')))};
    // Collapsing the two blanks gives 59 letters, a blank and "tail". The cut at 60 then ends on
    // that blank, so it has to be trimmed again, leaving 59 letters.
    const QString longName = QString(59, QLatin1Char('y')) + QStringLiteral("  tail");
    names.append(JsonValue(longName));
    // More names than fit, so that the limit is really reached.
    for (int i = 0; i < 40; ++i)
        names.append(JsonValue(QStringLiteral("N%1").arg(i)));
    const PanelData d = PanelData::fromJson(JsonObject{{"home_live_channels", JsonValue(names)}});
    QCOMPARE(d.homeLiveChannels.size(), 30);
    QCOMPARE(d.homeLiveChannels.mid(0, 5),
             (QStringList{"Canal Um", "5", QString(60, QLatin1Char('z')), QString(59, QLatin1Char('y')), "N0"}));
    // Four names come before the numbered ones, leaving 30 - 4 = 26 places: N0 to N25. Had dropped
    // entries counted towards the limit, the last name would be an earlier one.
    QCOMPARE(d.homeLiveChannels.last(), QStringLiteral("N25"));
    // A text with commas is not split here, in contrast to quality_tags, which accepts both forms.
    QVERIFY(PanelData::fromJson(object(R"({"home_live_channels":"a,b"})")).homeLiveChannels.isEmpty());
}

// Without an object the defaults apply: mac and demo on, partner off. With an object, partner and
// demo need a real true. Mac is on when it is true or when partner is off, so at least one of
// these two ways to log in remains.
void TestPanelData::loginOptions_data()
{
    QTest::addColumn<QString>("value");  // empty: absent
    QTest::addColumn<QString>("expected");
    QTest::newRow("absent") << ""
                            << "LoginOptions(mac: true, partner: false, demo: true)";
    QTest::newRow("not an object") << "[true]"
                                   << "LoginOptions(mac: true, partner: false, demo: true)";
    // An object that leaves demo out turns it off, although a missing object leaves it on.
    QTest::newRow("partner only") << R"({"partner":true})"
                                  << "LoginOptions(mac: false, partner: true, demo: false)";
    QTest::newRow("partner and mac") << R"({"partner":true,"mac":true})"
                                     << "LoginOptions(mac: true, partner: true, demo: false)";
    // Mac is asked to be off, but partner is off too, so mac stays on.
    QTest::newRow("mac off alone stays on") << R"({"mac":false,"demo":true})"
                                            << "LoginOptions(mac: true, partner: false, demo: true)";
    // The number 1 and the text "true" do not count as true, unlike the looser reading of
    // has_own_playlist.
    QTest::newRow("only true counts") << R"({"partner":1,"demo":"true"})"
                                      << "LoginOptions(mac: true, partner: false, demo: false)";
}

void TestPanelData::loginOptions()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const QByteArray text = value.isEmpty() ? QByteArray("{}") : R"({"login_options":)" + value.toUtf8() + "}";
    const LoginOptions o = PanelData::fromJson(object(text.constData())).loginOptions;
    QCOMPARE(o.toString(), expected);
    // Parsing the member directly must give the same options as going through PanelData, also when
    // the member is absent.
    QCOMPARE(o == LoginOptions::fromJson(object(text.constData())[u"login_options"]), true);
}

// Each row names the one field it checks, so unrelated members can share a single table of text
// results.
void TestPanelData::deviceFields_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("device key text") << R"({"device_key":"abc"})"
                                     << "deviceKey"
                                     << "abc";
    // A numeric key is turned into its text, whereas a null gives an empty key and not the word
    // "null".
    QTest::newRow("device key number") << R"({"device_key":12345})"
                                       << "deviceKey"
                                       << "12345";
    QTest::newRow("device key null") << R"({"device_key":null})"
                                     << "deviceKey"
                                     << "";
    QTest::newRow("web address trimmed") << R"({"activation_url":" https://x/add "})"
                                         << "webAddress"
                                         << "https://x/add";
    QTest::newRow("web address blank") << R"({"activation_url":"  "})"
                                       << "webAddress"
                                       << "https://web.example.test/add";
    QTest::newRow("web address absent") << "{}"
                                        << "webAddress"
                                        << "https://web.example.test/add";
    QTest::newRow("source partner") << R"({"login_source":"partner","partner_name":" Acme "})"
                                    << "source"
                                    << "LoginSource.partner|Acme";
    // The partner name is kept only when the login source is partner; here it is sent but must be
    // ignored.
    QTest::newRow("source demo") << R"({"login_source":"demo","partner_name":"Acme"})"
                                 << "source"
                                 << "LoginSource.demo|";
    // The source is matched with its exact case, and a value that is not recognised counts as mac.
    QTest::newRow("source other") << R"({"login_source":"PARTNER"})"
                                  << "source"
                                  << "LoginSource.mac|";
    // Split at commas, the parts become "HD", "FULL HD", "HD" and an empty one. The repeat and the
    // empty part go, and the order of first appearance stays.
    QTest::newRow("tags") << R"({"quality_tags":"  hd ,Full  HD,HD,"})"
                          << "tags"
                          << "HD|FULL HD";
    // In an array the null is skipped, 7 becomes text, and "4K" repeats "4k" once both are in
    // upper case.
    QTest::newRow("tags list") << R"({"quality_tags":["4k",null,7,"4K"]})"
                               << "tags"
                               << "4K|7";
    QTest::newRow("tags number") << R"({"quality_tags":5})"
                                 << "tags"
                                 << "";
    // An explicit demo address wins over the first list and is trimmed.
    QTest::newRow("demo url given") << R"({"demo_url":" http://d/ ","urls":[{"url":"u1"}]})"
                                    << "demo"
                                    << "http://d/";
    // With no demo address and no own playlist, the first list serves as the demo. The next two
    // rows show both conditions at work: an own playlist, or no list at all, leaves it empty.
    QTest::newRow("demo url from first list")
        << R"({"demo_url":"","has_own_playlist":false,"urls":[{"url":"u1"},{"url":"u2"}]})"
        << "demo"
        << "u1";
    QTest::newRow("no demo url with own lists") << R"({"has_own_playlist":true,"urls":[{"url":"u1"}]})"
                                                << "demo"
                                                << "";
    QTest::newRow("no demo url without lists") << R"({"has_own_playlist":false,"urls":[]})"
                                               << "demo"
                                               << "";
}

// Picks the parsed member by the field name. A name that matches no branch leaves got empty, so
// new rows must use one of the five names handled here.
void TestPanelData::deviceFields()
{
    QFETCH(QString, data);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const PanelData d = PanelData::fromJson(object(data.toUtf8().constData()));
    QString got;
    if (field == "deviceKey")
        got = d.deviceKey;
    else if (field == "webAddress")
        got = d.webAddress;
    else if (field == "source")
        got = loginSourceName(d.loginSource) + "|" + d.partnerName;
    else if (field == "tags")
        got = d.qualityTags.join("|");
    else if (field == "demo")
        got = d.demoUrl;
    QCOMPARE(got, expected);
}

// An error is recognised by status "error", at the top or inside data, or by a code that does not
// mean success. Codes that are not known texts come out as "generic". For line_expired, a
// recognised reason replaces the code.
void TestPanelData::accessError_data()
{
    QTest::addColumn<QString>("answer");  // empty: no answer
    QTest::addColumn<QString>("expected");
    QTest::newRow("no answer") << ""
                               << "<none>";
    QTest::newRow("ok") << R"({"status":"ok"})"
                        << "<none>";
    QTest::newRow("ok with data") << R"({"status":"ok","data":{"device_key":"k"}})"
                                  << "<none>";
    QTest::newRow("error without code") << R"({"status":"error"})"
                                        << "generic";
    QTest::newRow("error in data") << R"({"data":{"status":"error"}})"
                                   << "generic";
    QTest::newRow("known code") << R"({"status":"error","code":"device_blocked"})"
                                << "device_blocked";
    // A code is enough by itself; status does not have to be present.
    QTest::newRow("code without status") << R"({"code":"invalid_credentials"})"
                                         << "invalid_credentials";
    QTest::newRow("unknown code") << R"({"status":"error","code":"teapot"})"
                                  << "generic";
    QTest::newRow("numeric code") << R"({"status":"error","code":403})"
                                  << "generic";
    QTest::newRow("numeric code alone") << R"({"code":403})"
                                        << "generic";
    // "success" at the top does not end the search: the code inside data is looked at next and
    // decides. A null at the top is passed over in the same way.
    QTest::newRow("success with data code") << R"({"code":"success","data":{"code":"device_blocked"}})"
                                            << "device_blocked";
    QTest::newRow("null code with data code") << R"({"code":null,"data":{"code":"line_expired"}})"
                                              << "line_expired";
    // The error status outweighs a code that says ok, and since "ok" names no error the result is
    // "generic".
    QTest::newRow("ok code with error status") << R"({"status":"error","code":"ok"})"
                                               << "generic";
    QTest::newRow("ok code and ok data code") << R"({"code":"ok","data":{"code":"success"}})"
                                              << "<none>";
    QTest::newRow("ok code data names none") << R"({"status":"ok","code":"ok","data":{}})"
                                             << "<none>";
    // The reason is more precise than line_expired and takes its place. The next row finds it
    // inside data instead.
    QTest::newRow("expired with reason") << R"({"status":"error","code":"line_expired","reason":"code_limit"})"
                                         << "code_limit";
    QTest::newRow("expired with reason in data")
        << R"({"status":"error","code":"line_expired","data":{"reason":"reseller_blocked"}})"
        << "reseller_blocked";
    // A reason that is not recognised is ignored, leaving the original code rather than "generic".
    QTest::newRow("expired with other reason") << R"({"status":"error","code":"line_expired","reason":"late"})"
                                               << "line_expired";
    QTest::newRow("expired without reason") << R"({"status":"error","code":"line_expired"})"
                                            << "line_expired";
    QTest::newRow("reason code alone") << R"({"status":"error","code":"reseller_limit"})"
                                       << "reseller_limit";
}

void TestPanelData::accessError()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    const QByteArray text = answer.toUtf8();
    // The fetched column hides the helper of the same name, hence the leading :: in the call. An
    // empty column means no answer, which is passed as nullopt.
    QCOMPARE(optText(PanelData::accessError(answer.isEmpty() ? std::nullopt : ::answer(text.constData()))), expected);
}

// Here the status comes first: with "ok" a code is ignored. With "error" the code text is handed
// back, and an empty or numeric code becomes "generic".
void TestPanelData::errorCode_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no answer") << ""
                               << "<none>";
    QTest::newRow("ok") << R"({"status":"ok","code":"partner_list"})"
                        << "<none>";
    QTest::newRow("code") << R"({"status":"error","code":"partner_list"})"
                          << "partner_list";
    QTest::newRow("empty code") << R"({"status":"error","code":""})"
                                << "generic";
    QTest::newRow("numeric code") << R"({"status":"error","code":5})"
                                  << "generic";
}

void TestPanelData::errorCode()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    const QByteArray text = answer.toUtf8();
    QCOMPARE(optText(PanelData::errorCode(answer.isEmpty() ? std::nullopt : ::answer(text.constData()))), expected);
}

// Links the codes from errorCode to text keys. The keys do not follow from the codes by a pattern,
// so each special code needs its own mapping; others such as "generic" get the common key.
void TestPanelData::removeErrKey_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::newRow("device") << "invalid_device_key"
                            << "remove_err_device";
    QTest::newRow("many") << "too_many_attempts"
                          << "remove_err_many";
    QTest::newRow("partner") << "partner_list"
                             << "fl_remove_err_partner";
    QTest::newRow("other") << "generic"
                           << "remove_err";
}

void TestPanelData::removeErrKey()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QCOMPARE(PanelData::removeErrKey(code), key);
}

// Fixes the order of the choices: no own playlist gives pending, own but no lists gives noList,
// and otherwise a list is approved. That is the one with the active id, or the first if none
// matches or the login came from a partner.
void TestPanelData::decide_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("activeId");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("url");
    // A fragment without outer braces, to be put in at %1, so the rows differ only in the flags
    // and the active id.
    const char *two = R"("urls":[{"id":"1","url":"u1"},{"id":"2","url":"u2"}])";
    // Lists are present and id 2 exists, yet the outcome is pending: the playlist flag is tested
    // before the lists.
    QTest::newRow("no own playlist") << QStringLiteral(R"({"has_own_playlist":false,%1})").arg(two) << "2"
                                     << "PanelOutcome.pending"
                                     << "";
    QTest::newRow("own but none") << R"({"has_own_playlist":true,"urls":[]})"
                                  << ""
                                  << "PanelOutcome.noList"
                                  << "";
    QTest::newRow("active id") << QStringLiteral(R"({"has_own_playlist":true,%1})").arg(two) << "2"
                               << "PanelOutcome.approved"
                               << "u2";
    QTest::newRow("unknown active id") << QStringLiteral(R"({"has_own_playlist":true,%1})").arg(two) << "9"
                                       << "PanelOutcome.approved"
                                       << "u1";
    QTest::newRow("no active id") << QStringLiteral(R"({"has_own_playlist":true,%1})").arg(two) << ""
                                  << "PanelOutcome.approved"
                                  << "u1";
    // Same data and active id as the "active id" row apart from the login source; that alone
    // changes the result from u2 to u1.
    QTest::newRow("partner opens the first")
        << QStringLiteral(R"({"has_own_playlist":true,"login_source":"partner",%1})").arg(two) << "2"
        << "PanelOutcome.approved"
        << "u1";
}

void TestPanelData::decide()
{
    QFETCH(QString, data);
    QFETCH(QString, activeId);
    QFETCH(QString, outcome);
    QFETCH(QString, url);
    // The PanelData is a temporary that is gone after this statement, while d is read below. The
    // chosen list therefore has to be held by the decision itself and not point into the parsed
    // data.
    const PanelDecision d = PanelData::fromJson(object(data.toUtf8().constData())).decide(activeId);
    QCOMPARE(panelOutcomeName(d.outcome), outcome);
    // Outcomes without a list compare as an empty url, which also checks that pending and noList
    // carry no url.
    QCOMPARE(d.list ? d.list->url : QString(), url);
}

// A pick needs a positive whole id and a title with visible text, or it is dropped entirely. The
// original title and the year are optional and fall back to an empty text and 0.
void TestPanelData::tmdbPick_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("expected");  // the pick's JSON, or empty for none
    QTest::newRow("integer id") << R"({"id":550,"title":" Fight Club ","original_title":" FC ","year":1999})"
                                << R"({"id":550,"title":"Fight Club","original_title":"FC","year":1999})";
    QTest::newRow("text id and year") << R"({"id":"550","title":"T","year":"1999"})"
                                      << R"({"id":550,"title":"T","original_title":"","year":1999})";
    // Written as 550.0 the id counts as a real number and is refused, although its value is whole.
    QTest::newRow("real id") << R"({"id":550.0,"title":"T"})"
                             << "";
    QTest::newRow("word id") << R"({"id":"abc","title":"T"})"
                             << "";
    QTest::newRow("zero id") << R"({"id":0,"title":"T"})"
                             << "";
    QTest::newRow("negative id") << R"({"id":-3,"title":"T"})"
                                 << "";
    QTest::newRow("blank title") << R"({"id":1,"title":"  "})"
                                 << "";
    QTest::newRow("title not text") << R"({"id":1,"title":5})"
                                    << "";
    // The same kind of real number in the year only resets the year to 0; the pick survives.
    QTest::newRow("real year") << R"({"id":1,"title":"T","year":1999.0})"
                               << R"({"id":1,"title":"T","original_title":"","year":0})";
    QTest::newRow("not an object") << "[550]"
                                   << "";
}

void TestPanelData::tmdbPick()
{
    QFETCH(QString, pick);
    QFETCH(QString, expected);
    const auto p = TmdbPick::fromJson(json(pick.toUtf8().constData()));
    QCOMPARE(p.has_value(), !expected.isEmpty());
    if (p)
        QCOMPARE(QString::fromUtf8(JsonValue(p->toJson()).toJson()), expected);
}

// Follows one answer through parsing, writing and parsing again. The id "x" drops its movie
// without harming its neighbours, and a series member that is not an array gives an empty list.
void TestPanelData::tmdbFeatured()
{
    const TmdbFeatured f = TmdbFeatured::fromJson(json(
        R"({"movies":[{"id":1,"title":"A"},{"id":"x","title":"B"},{"id":"2","title":"C","year":2001}],"series":"no"})"));
    QCOMPARE(f.movies.size(), 2);
    QVERIFY(f.series.isEmpty());
    // One filled list is enough for the whole to count as not empty.
    QVERIFY(!f.isEmpty());
    const QByteArray written = JsonValue(f.toJson()).toJson();
    // The written form fills in the defaults, gives ids as numbers and includes series even when
    // empty. The text is compared exactly, so member order matters.
    QCOMPARE(written, QByteArray(R"({"movies":[{"id":1,"title":"A","original_title":"","year":0},)"
                                 R"({"id":2,"title":"C","original_title":"","year":2001}],"series":[]})"));
    // Reading the written text back must give an equal value, so nothing may be lost or changed by
    // a round trip.
    QVERIFY(TmdbFeatured::fromJson(json(written.constData())) == f);
    QVERIFY(TmdbFeatured::fromJson(json("[]")).isEmpty());
}

void TestPanelData::names()
{
    QCOMPARE(loginSourceName(LoginSource::demo), QStringLiteral("LoginSource.demo"));
    QCOMPARE(panelOutcomeName(PanelOutcome::noList), QStringLiteral("PanelOutcome.noList"));
    // Guards the number of codes: adding or removing one has to be a deliberate change that
    // updates this line too.
    QCOMPARE(PanelData::accessCodes.size(), 13);
}

// Supplies main() with a core application and no GUI. The test class is declared in a .cpp file,
// so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestPanelData)
#include "test_panel_data.moc"
