// Runs under America/Sao_Paulo (UTC-3 all year): local times differ from UTC by three hours.
#include "core/epg/epg_item.h"
#include "core/xtream/xtream_client.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "support/test_server.h"

#include <QLocale>
#include <QtTest>
#include <limits>

// QTest keeps column values by metatype, and the nowAndNext table has a QList<EpgItem> column. The
// macro specialises a Qt template, so it has to stand at global scope, outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(EpgItem)

namespace {

// 2023-11-14 22:13:20 UTC, 19:13:20 in Sao Paulo.
constexpr qint64 T = 1700000000;

// Parses a fixture and demands a JSON object. A typo in a fixture ends the whole run through
// qFatal, so it can't pass for an entry that the parser dropped on purpose.
JsonObject obj(const QByteArray &json)
{
    const auto v = JsonValue::parse(json);
    if (!v || !v->isObject())
        qFatal("bad fixture: %s", json.constData());
    return v->toObject();
}

// With no time spec given, the result is in local time, which is what zone() needs to read the
// machine's offset.
QDateTime at(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs); }

// Builds an item directly, without tryParse, so the tests of progress, minutes and now/next don't
// depend on parsing. Times are milliseconds relative to T, which allows lengths under a second
// that whole-second timestamps can't express. The other fields keep their defaults.
EpgItem item(const QString &title, qint64 startMs, qint64 endMs)
{
    EpgItem i;
    i.title = title;
    i.start = QDateTime::fromMSecsSinceEpoch(T * 1000 + startMs);
    i.end = QDateTime::fromMSecsSinceEpoch(T * 1000 + endMs);
    return i;
}

// Joins the titles in list order, so one comparison checks both which items are there and how they
// are ordered. An empty list gives an empty string. Fixture titles must not contain commas, or two
// different lists could look the same.
QString titlesOf(const QList<EpgItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out.append(i.title);
    return out.join(u',');
}

// Formats an instant as an HTTP Date header. The C locale keeps day and month names in English
// whatever the system language, and the UTC spec makes the literal GMT true. For T + 120 the
// result is "Tue, 14 Nov 2023 22:15:20 GMT".
QByteArray httpDate(qint64 secs)
{
    return QLocale::c()
        .toString(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'")
        .toLatin1();
}

}  // namespace

// QTest runs the private slots in the order they are declared, and a slot with a twin named _data
// runs once for each row of that twin. The pure parsing and formatting rules come first;
// fromServer() at the end joins them to the client and a local HTTP server. A new row needs its
// values in the order of the addColumn calls, with exactly matching types, hence the many qint64
// casts.
class TestEpg : public QObject
{
    Q_OBJECT
private slots:
    // Many expected values below are fixed instants for local texts. "2023-11-14 19:00" is
    // 1699999200 at UTC-3 and would be another number elsewhere, so a failure here explains
    // failures further down. It does not stop the other slots from running.
    void zone()
    {
        // The suite means something only away from UTC.
        QCOMPARE(at(T).offsetFromUtc(), -3 * 3600);
    }

    // Titles and descriptions may arrive as plain text or as base64. A value is decoded when it is
    // well-formed base64 in either alphabet, padded or not, and the result is valid UTF-8;
    // otherwise the text itself is shown. Blanks at both ends go in either case.
    void titles_data()
    {
        QTest::addColumn<QByteArray>("value");  // JSON of "title" and "description"
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain with blanks") << QByteArray("\"News at nine\"") << "News at nine";
        QTest::newRow("plain trimmed") << QByteArray("\"  News \"") << "News";
        QTest::newRow("standard") << QByteArray("\"Tm90w61jaWFzIMOgcyBub3Zl\"") << u"Not\u00edcias \u00e0s nove"_qs;
        // The standard and url-safe alphabets differ in two characters: + and / against - and _.
        // This row and the next three give the same text in both forms, so both alphabets have to
        // be accepted.
        QTest::newRow("standard +") << QByteArray("\"RnV0ZWJvbCBhbyB2aXZvID4+\"") << "Futebol ao vivo >>";
        QTest::newRow("url-safe -") << QByteArray("\"RnV0ZWJvbCBhbyB2aXZvID4-\"") << "Futebol ao vivo >>";
        QTest::newRow("standard / padded") << QByteArray("\"UXVpeiA/Pz8=\"") << "Quiz ???";
        QTest::newRow("url-safe _ unpadded") << QByteArray("\"UXVpeiA_Pz8\"") << "Quiz ???";
        // Base64 without its = signs is still decodable when two or three characters are left over
        // after the groups of four.
        QTest::newRow("missing padding") << QByteArray("\"Sm9ybmFsIMOnw6NvPw\"") << u"Jornal \u00e7\u00e3o?"_qs;
        QTest::newRow("decoded then trimmed") << QByteArray("\"ICBGaWxtZSAg\"") << "Filme";
        // Nine characters are two groups of four and one left over. That one carries 6 bits, less
        // than a byte, so the value can't be base64 and stays as it is.
        QTest::newRow("length 4n+1 kept") << QByteArray("\"SGVsbG8hA\"") << "SGVsbG8hA";
        QTest::newRow("too much padding kept") << QByteArray("\"SGk===\"") << "SGk===";
        // In this row and the next the base64 is well formed, yet the decoded bytes are not UTF-8.
        // The check matters because short plain words can happen to fit the base64 alphabet.
        QTest::newRow("not UTF-8 kept") << QByteArray("\"//79\"") << "//79";
        QTest::newRow("bad UTF-8 pair kept") << QByteArray("\"wyg=\"") << "wyg=";
        QTest::newRow("null") << QByteArray("null") << "";
        // A JSON number is shown as its digits, while null gives an empty text. Neither makes the
        // entry fail to parse.
        QTest::newRow("number") << QByteArray("42") << "42";
    }
    void titles()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        // The same JSON value goes into both fields, so title and description are held to one
        // rule. It is spliced in raw, which is why string rows carry their own quotes. The
        // timestamps are valid, so an entry can't be dropped for its times here.
        const auto i = EpgItem::tryParse(obj("{\"start_timestamp\":1700000000,\"stop_timestamp\":1700003600,\"title\":" +
                                             value + ",\"description\":" + value + "}"),
                                         0);
        QVERIFY(i);
        QCOMPARE(i->title, shown);
        QCOMPARE(i->description, shown);
    }

    // Where an item's start and end come from. A whole, positive timestamp within range wins and
    // has the server's offset subtracted; otherwise the text is parsed and the offset is not
    // applied. An entry is dropped when a time can't be found or the end isn't after the start.
    // Rows marked as not kept hold filler in the later columns.
    void instants_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<qint64>("start");  // seconds since the epoch
        QTest::addColumn<qint64>("end");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("rawStart");

        // A positive offset means the server's clock is ahead, so it is subtracted: T - 120 for
        // the start, and T + 3600 - 120 = T + 3480 for the end.
        QTest::newRow("timestamps, server 120 s ahead")
            << QByteArray(R"({"start_timestamp":1700000000,"stop_timestamp":1700003600})") << qint64(120) << true << T - 120
            << T + 3480 << false << "";
        // Timestamps sent as strings count too, blanks included. The start text is kept, trimmed,
        // in rawStart even though the timestamp decides the instant; catchUpUrl relies on that
        // text.
        QTest::newRow("timestamps as texts, raw start kept")
            << QByteArray(
                   R"({"start_timestamp":"1700000000","stop_timestamp":" 1700003600 ","start":" 2023-11-14 19:13:20 "})")
            << qint64(0) << true << T << T + 3600 << false << "2023-11-14 19:13:20";
        QTest::newRow("server behind") << QByteArray(R"({"start_timestamp":1700000000,"stop_timestamp":1700003600})")
                                       << qint64(-60) << true << T + 60 << T + 3660 << false << "";
        // Zero counts as no timestamp, both as a number and as a string. The offset of 120 must
        // leave no trace: 19:00 local is 22:00 UTC, exactly 1699999200.
        QTest::newRow("zero timestamps: local texts, offset not applied")
            << QByteArray(
                   R"({"start_timestamp":0,"stop_timestamp":"0","start":"2023-11-14 19:00:00","end":"2023-11-14 20:30:00"})")
            << qint64(120) << true << qint64(1699999200) << qint64(1700004600) << false << "2023-11-14 19:00:00";
        // Texts with a zone give items in UTC, whatever zone they name: 00:30 at +01:00 is 23:30
        // UTC the day before, 1700004600.
        QTest::newRow("no timestamps: zone texts in UTC")
            << QByteArray(R"({"start":"2023-11-14T22:00:00Z","end":"2023-11-15T00:30:00+01:00"})") << qint64(0) << true
            << qint64(1699999200) << qint64(1700004600) << true << "2023-11-14T22:00:00Z";
        QTest::newRow("compact local texts") << QByteArray(R"({"start":"20231114T1900","end":"20231114 2030"})") << qint64(0)
                                             << true << qint64(1699999200) << qint64(1700004600) << false << "20231114T1900";
        // Midnight in Sao Paulo is 03:00 UTC, so the start is 1699930800 and the end is 86400
        // seconds later.
        QTest::newRow("dates only: local midnights")
            << QByteArray(R"({"start":"2023-11-14","end":"2023-11-15"})") << qint64(0) << true << qint64(1699930800)
            << qint64(1700017200) << false << "2023-11-14";
        QTest::newRow("negative timestamps use the texts")
            << QByteArray(
                   R"({"start_timestamp":-5,"stop_timestamp":-1,"start":"2023-11-14 19:00","end":"2023-11-14 20:30"})")
            << qint64(0) << true << qint64(1699999200) << qint64(1700004600) << false << "2023-11-14 19:00";
        // A fraction rules the timestamp out even when it is zero, as in the string
        // "1700003600.0".
        QTest::newRow("fractional timestamps use the texts")
            << QByteArray(
                   R"({"start_timestamp":1700000000.5,"stop_timestamp":"1700003600.0","start":"2023-11-14 19:00","end":"2023-11-14 20:30"})")
            << qint64(0) << true << qint64(1699999200) << qint64(1700004600) << false << "2023-11-14 19:00";
        QTest::newRow("timestamps beyond 64 bits use the texts")
            << QByteArray(
                   R"({"start_timestamp":"99999999999999999999","stop_timestamp":99999999999999999999,"start":"2023-11-14 19:00","end":"2023-11-14 20:30"})")
            << qint64(0) << true << qint64(1699999200) << qint64(1700004600) << false << "2023-11-14 19:00";
        // This number fits in 64 bits, so a check for integer overflow alone would let it through;
        // the limit on the year is what sends it to the text. The missing stop timestamp falls
        // back to its text as well.
        QTest::newRow("timestamp beyond year 9999 uses the text")
            << QByteArray(R"({"start_timestamp":"9000000000000000000","start":"2023-11-14 19:00","end":"2023-11-14 20:30"})")
            << qint64(0) << true << qint64(1699999200) << qint64(1700004600) << false << "2023-11-14 19:00";
        // Subtracting the smallest qint64 from 1700000000 goes past the largest one. Signed
        // overflow is undefined behaviour in C++, so it has to be detected beforehand, and the
        // texts then take over.
        QTest::newRow("offset that overflows uses the texts")
            << QByteArray(
                   R"({"start_timestamp":1700000000,"stop_timestamp":1700003600,"start":"2023-11-14 19:00","end":"2023-11-14 20:30"})")
            << std::numeric_limits<qint64>::min() << true << qint64(1699999200) << qint64(1700004600) << false
            << "2023-11-14 19:00";
        QTest::newRow("texts that do not parse: dropped")
            << QByteArray(R"({"start_timestamp":0,"start":"tonight","end":"later"})") << qint64(0) << false << qint64(0)
            << qint64(0) << false << "";
        QTest::newRow("month 13: dropped") << QByteArray(R"({"start":"2023-13-01 10:00","end":"2023-13-01 11:00"})")
                                           << qint64(0) << false << qint64(0) << qint64(0) << false << "";
        // The end must be strictly later than the start, so an item of no length is dropped just
        // like a reversed one.
        QTest::newRow("end equals start: dropped")
            << QByteArray(R"({"start_timestamp":1700000000,"stop_timestamp":1700000000})") << qint64(0) << false << qint64(0)
            << qint64(0) << false << "";
        QTest::newRow("end before start: dropped")
            << QByteArray(R"({"start_timestamp":1700003600,"stop_timestamp":1700000000})") << qint64(0) << false << qint64(0)
            << qint64(0) << false << "";
        QTest::newRow("no start: dropped")
            << QByteArray(R"({"stop_timestamp":1700003600})") << qint64(0) << false << qint64(0) << qint64(0) << false << "";
    }
    void instants()
    {
        QFETCH(QByteArray, entry);
        QFETCH(qint64, offset);
        QFETCH(bool, kept);
        const auto i = EpgItem::tryParse(obj(entry), offset);
        QCOMPARE(bool(i), kept);
        // For a dropped entry there is no item to look at, and the remaining columns are filler.
        if (!kept)
            return;
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(bool, utc);
        QFETCH(QString, rawStart);
        QCOMPARE(i->start.toSecsSinceEpoch(), start);
        QCOMPARE(i->end.toSecsSinceEpoch(), end);
        // toSecsSinceEpoch() is the same for any time spec, so the spec needs its own check:
        // timestamps and plain texts give local time, texts with a zone give UTC.
        QCOMPARE(i->start.timeSpec(), utc ? Qt::UTC : Qt::LocalTime);
        QCOMPARE(i->end.timeSpec(), utc ? Qt::UTC : Qt::LocalTime);
        QCOMPARE(i->rawStart, rawStart);
    }

    void parseListSortsAndDrops()
    {
        // The starts are T + 7200, T + 3600 with no length, T, T + 3600 and none at all. A comes
        // from UTC texts and the others from timestamps, so the sort has to compare instants and
        // not wall clocks. The two unusable entries vanish without spoiling the rest.
        const QList<JsonObject> entries{
            obj(R"({"title":"C","start_timestamp":1700007200,"stop_timestamp":1700010800})"),
            obj(R"({"title":"bad","start_timestamp":1700003600,"stop_timestamp":1700003600})"),
            obj(R"({"title":"A","start":"2023-11-14T22:13:20Z","end":"2023-11-14T23:13:20Z"})"),
            obj(R"({"title":"B","start_timestamp":1700003600,"stop_timestamp":1700007200})"),
            obj(R"({"title":"junk"})"),
        };
        QCOMPARE(titlesOf(EpgItem::parseList(entries, 0)), "A,B,C");
        QVERIFY(EpgItem::parseList({}, 0).isEmpty());
    }

    // An item is live from its start up to but not including its end, and progress stays between 0
    // and 1 outside that span.
    void progressAndLive_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<qint64>("atMs");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("live");
        QTest::newRow("half way") << qint64(0) << qint64(3600000) << qint64(1800000) << 0.5 << true;
        QTest::newRow("at start") << qint64(0) << qint64(3600000) << qint64(0) << 0.0 << true;
        QTest::newRow("at end") << qint64(0) << qint64(3600000) << qint64(3600000) << 1.0 << false;
        QTest::newRow("before start") << qint64(0) << qint64(3600000) << qint64(-60000) << 0.0 << false;
        // Cut to whole seconds, half a second before the start would look like the start itself.
        // Liveness therefore has to compare the exact times.
        QTest::newRow("half a second before") << qint64(0) << qint64(10000) << qint64(-500) << 0.0 << false;
        QTest::newRow("after end") << qint64(0) << qint64(3600000) << qint64(7200000) << 1.0 << false;
        // Both spans are cut to whole seconds before dividing: 2999 ms is 2 s and 10500 ms is 10
        // s, giving 2 / 10 = 0.2.
        QTest::newRow("whole seconds only") << qint64(0) << qint64(10500) << qint64(2999) << 0.2 << true;
        // The length cuts down to 0 whole seconds, so a plain division would be 0 / 0. The
        // expected progress is 0.0, while the item still counts as live.
        QTest::newRow("shorter than a second") << qint64(0) << qint64(999) << qint64(500) << 0.0 << true;
    }
    void progressAndLive()
    {
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        QFETCH(qint64, atMs);
        QFETCH(double, progress);
        QFETCH(bool, live);
        const EpgItem i = item("x", startMs, endMs);
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(T * 1000 + atMs);
        QCOMPARE(i.progress(when), progress);
        QCOMPARE(i.isLive(when), live);
    }

    // Minutes are rounded down: 3599 s is 59 minutes, and anything below 60 s is 0.
    void minutes_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("an hour") << qint64(3600000) << qint64(60);
        QTest::newRow("59 min 59 s") << qint64(3599000) << qint64(59);
        QTest::newRow("under a minute") << qint64(59999) << qint64(0);
        QTest::newRow("a day") << qint64(86400000) << qint64(1440);
    }
    void minutes()
    {
        QFETCH(qint64, ms);
        QFETCH(qint64, minutes);
        QCOMPARE(item("x", 0, ms).minutes(), minutes);
    }

    // The current item is the last one in the list that is live at the given moment. Up to three
    // items that start after it are listed as next, in list order. Nothing is sorted here: callers
    // wanting time order must pass a sorted list, such as the one from parseList.
    void nowAndNext_data()
    {
        QTest::addColumn<QList<EpgItem>>("items");
        QTest::addColumn<qint64>("atMin");
        QTest::addColumn<QString>("now");  // "" for none
        QTest::addColumn<QString>("next");
        // Offsets here are in minutes from T, turned into the milliseconds that item() takes.
        const auto m = [](const char *t, qint64 a, qint64 b) { return item(QString::fromLatin1(t), a * 60000, b * 60000); };
        const QList<EpgItem> day{m("A", 0, 60), m("B", 70, 100), m("C", 100, 130), m("D", 130, 160), m("E", 160, 200)};
        // At minute 30 four items are still to come, and E is left out because the list of next
        // items stops at three.
        QTest::newRow("on now, three next") << day << qint64(30) << "A"
                                            << "B,C,D";
        QTest::newRow("between programmes") << day << qint64(65) << ""
                                            << "B,C,D";
        QTest::newRow("near the end") << day << qint64(140) << "D"
                                      << "E";
        QTest::newRow("after the last") << day << qint64(300) << ""
                                        << "";
        QTest::newRow("overlap: the later in the list wins")
            << QList<EpgItem>{m("A", 0, 60), m("A2", 20, 80), m("B", 80, 90)} << qint64(30) << "A2"
            << "B";
        // Both items are live at minute 30. A wins by its place in the list although A2 started
        // later, and with nothing starting after that moment the next list is empty.
        QTest::newRow("overlap: list order, not start")
            << QList<EpgItem>{m("A2", 20, 80), m("A", 0, 60)} << qint64(30) << "A"
            << "";
        QTest::newRow("next in list order") << QList<EpgItem>{m("D", 130, 160), m("B", 70, 100)} << qint64(65) << ""
                                            << "D,B";
        QTest::newRow("none") << QList<EpgItem>{} << qint64(0) << ""
                              << "";
    }
    void nowAndNext()
    {
        QFETCH(QList<EpgItem>, items);
        QFETCH(qint64, atMin);
        QFETCH(QString, now);
        QFETCH(QString, next);
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it inside the class.
        const EpgNowNext r = ::nowAndNext(items, QDateTime::fromMSecsSinceEpoch(T * 1000 + atMin * 60000));
        // With nothing on, a null QString stands in for the title; it compares equal to the empty
        // text in the table.
        QCOMPARE(r.now ? r.now->title : QString(), now);
        QCOMPARE(titlesOf(r.next), next);
    }

    // The URL's start is a wall clock in minutes, yyyy-MM-dd:HH-mm, with the seconds cut off. It
    // comes from rawStart when that text has the full date and time shape, and from the item's
    // start otherwise. The duration is the length in whole minutes.
    void catchUp_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("start");  // the start text, or "-" for no URL at all
        QTest::addColumn<int>("duration");
        const QByteArray ts = R"({"start_timestamp":1700000000,"stop_timestamp":1700003600)";
        QTest::newRow("raw start with a blank") << ts + R"(,"start":"2023-11-14 19:13:20"})" << qint64(0) << "http://h:8080"
                                                << "2023-11-14:19-13" << 60;
        QTest::newRow("one trailing slash") << ts + R"(,"start":"2023-11-14 19:13:20"})" << qint64(0) << "http://h:8080/"
                                            << "2023-11-14:19-13" << 60;
        // The digits of the raw text are copied without conversion: 22:13 stays 22-13, though it
        // is 19:13 in local time.
        QTest::newRow("raw start with T keeps its own wall clock")
            << QByteArray(R"({"start":"2023-11-14T22:13:00Z","end":"2023-11-14T23:13:00Z"})") << qint64(0) << "http://h:8080"
            << "2023-11-14:22-13" << 60;
        // The corrected start is 19:11:20, which would give 19-11. The raw text already carries
        // the server's own time, so it must win.
        QTest::newRow("raw wins over the corrected timestamp")
            << ts + R"(,"start":"2023-11-14 19:13:20"})" << qint64(120) << "http://h:8080"
            << "2023-11-14:19-13" << 60;
        // The server's archive runs on its own clock: the start goes back by the offset it was corrected by.
        QTest::newRow("no raw start: server clock") << ts + "}" << qint64(120) << "http://h:8080"
                                                    << "2023-11-14:19-13" << 60;
        // The hour has one digit, so the raw text isn't used. The corrected start is 20:13:20
        // local, an hour late because the offset is -3600; adding the offset back gives 19-13.
        QTest::newRow("raw start of another shape: server clock")
            << ts + R"(,"start":"2023-11-14 9:13"})" << qint64(-3600) << "http://h:8080"
            << "2023-11-14:19-13" << 60;
        // The start came from a text, so the offset was not applied when parsing and must not be
        // added back here; doing so would give 09-07. From 09:05 to 10:04 is 59 minutes.
        QTest::newRow("compact local text")
            << QByteArray(R"({"start":"20231114T0905","end":"20231114T1004"})") << qint64(120) << "http://h:8080"
            << "2023-11-14:09-05" << 59;
        // The item is in UTC and is written in UTC. Converted to local time it would read 22-05 on
        // the day before.
        QTest::newRow("compact zone text in UTC")
            << QByteArray(R"({"start":"20231114T0105Z","end":"20231114T0205Z"})") << qint64(0) << "http://h:8080"
            << "2023-11-14:01-05" << 60;
        QTest::newRow("59 min 59 s") << QByteArray(R"({"start_timestamp":1700000000,"stop_timestamp":1700003599})")
                                     << qint64(0) << "https://h"
                                     << "2023-11-14:19-13" << 59;
        // The scheme is matched without regard to case, but the base appears in the URL as it was
        // given.
        QTest::newRow("scheme in capitals") << ts + "}" << qint64(0) << "HTTP://h:8080"
                                            << "2023-11-14:19-13" << 60;
        // A base that isn't http or https gives an empty string instead of a URL, so callers have
        // to check for that.
        QTest::newRow("file base refused") << ts + "}" << qint64(0) << "file:///tmp"
                                           << "-" << 0;
        QTest::newRow("empty base refused") << ts + "}" << qint64(0) << ""
                                            << "-" << 0;
    }
    void catchUp()
    {
        QFETCH(QByteArray, entry);
        QFETCH(qint64, offset);
        QFETCH(QString, base);
        QFETCH(QString, start);
        QFETCH(int, duration);
        const auto i = EpgItem::tryParse(obj(entry), offset);
        QVERIFY(i);
        // The arguments are item, password, base, stream and user name. Several of them are texts,
        // so the compiler won't notice a swap; the distinct values here make one show up in the
        // URL.
        const QString url = catchUpUrl(*i, u"p@ss", base, u"42", u"us er");
        if (start == u"-") {
            QCOMPARE(url, QString());
            return;
        }
        // One trailing slash is removed from the expected base, because the path that follows
        // brings its own.
        QString b = base;
        if (b.endsWith(u'/'))
            b.chop(1);
        // The blank and the @ are expected unescaped: catchUpUrl joins the raw values and leaves
        // any encoding to whoever uses the result.
        QCOMPARE(url, b + "/streaming/timeshift.php?username=us er&password=p@ss&stream=42&start=" + start +
                          "&duration=" + QString::number(duration));
    }

    void catchUpKeepsADoubledSlash()
    {
        const auto i = EpgItem::tryParse(obj(R"({"start_timestamp":1700000000,"stop_timestamp":1700003600})"), 0);
        QVERIFY(i);
        QVERIFY(catchUpUrl(*i, u"p", u"http://h//", u"1", u"u").startsWith(u"http://h//streaming/timeshift.php?"));
    }

    // A channel's EPG as the account's server answers it, through the client, on the server's clock.
    void fromServer()
    {
        ManualClock clock;  // T
        TestServer server;
        QVERIFY(server.isListening());
        // Records the action of every request to this route, in order, for the check at the end.
        QList<QByteArray> actions;
        server.route("/player_api.php", [&](const TestRequest &r) {
            const QByteArray action = r.queryValue("action");
            actions.append(action);
            // The login request carries no action. Its Date header runs 120 s ahead of the
            // ManualClock, and that difference is what the client has to report as its offset.
            if (action.isEmpty()) {
                TestReply login = TestReply::json(R"({"user_info":{"auth":1,"status":"Active"}})");
                return login.header("Date", httpDate(T + 120));
            }
            if (action == "get_short_epg") {
                // A wrong stream or limit gets a 400, which makes the ok() check further down
                // fail. The test passes just the stream, so the limit of 10 is the client's own.
                if (r.queryValue("stream_id") != "42" || r.queryValue("limit") != "10")
                    return TestReply::statusOnly(400);
                // The later programme comes first, so the order expected below depends on the sort
                // in parseList. The start texts don't agree with the timestamps, which shows that
                // the timestamps decide.
                return TestReply::json(R"({"epg_listings":[
                    {"title":"UHLDs3hpbW8=","description":"Q2Fww610dWxvIDI=","start":"2023-11-14 19:15:20",
                     "start_timestamp":"1700003600","stop_timestamp":"1700007200"},
                    {"title":"Tm90w61jaWFz","description":"","start":"2023-11-14 18:15:20",
                     "start_timestamp":"1699996400","stop_timestamp":"1700003600"}]})");
            }
            if (action == "get_simple_data_table") {
                if (r.queryValue("stream_id") != "42")
                    return TestReply::statusOnly(400);
                // The 7 and the "x" are not objects and have to be skipped without losing their
                // neighbours. These entries have no timestamps, so their times come from the
                // texts; one title is plain and the other is base64 without padding.
                return TestReply::json(R"({"epg_listings":[7,
                    {"title":"Filme da noite","start":"20231114T2100","end":"20231114T2300","has_archive":1},
                    "x",
                    {"title":"SGVsbG8","start":"2023-11-14 20:00:00","end":"2023-11-14 21:00:00"}]})");
            }
            return TestReply::statusOnly(404);
        });

        // The base is given with an extra slash, yet the catch-up URLs below expect a single one
        // before the path. The client reads the time from the same ManualClock, which makes the
        // offset exact.
        const XtreamClient client(XtreamLogin{server.baseUrl() + "/", "u1", "p@ss"}, std::nullopt, &clock);
        const auto auth = awaitTask(client.authenticate(), 5000);
        QVERIFY(auth);
        QCOMPARE(auth->status, XtreamAuthStatus::ok);
        // The server's T + 120 minus the device's T.
        QCOMPARE(auth->offsetSeconds, qint64(120));

        const auto shortEpg = awaitTask(client.shortEpg(QStringLiteral("42")), 5000);
        QVERIFY(shortEpg && shortEpg->ok());
        // The client hands over the entries as JSON with no correction made, so the offset from
        // the login has to be passed on here.
        const QList<EpgItem> strip = EpgItem::parseList(shortEpg->value, auth->offsetSeconds);
        QCOMPARE(titlesOf(strip), u"Not\u00edcias,Pr\u00f3ximo"_qs);
        QCOMPARE(strip[0].start.toSecsSinceEpoch(), 1699996400 - 120);
        QCOMPARE(strip[1].start.toSecsSinceEpoch(), 1700003600 - 120);

        // On the device's clock the first programme is on; the second starts later.
        const EpgNowNext nn = ::nowAndNext(strip, clock.now());
        QVERIFY(nn.now);
        QCOMPARE(nn.now->title, u"Not\u00edcias"_qs);
        QCOMPARE(titlesOf(nn.next), u"Pr\u00f3ximo"_qs);
        // The corrected start is T - 3600 - 120, so 3720 of the programme's 7200 seconds have
        // passed. Without the correction this would be 0.5.
        QCOMPARE(nn.now->progress(clock.now()), 3720.0 / 7200);
        QCOMPARE(strip[1].description, u"Cap\u00edtulo 2"_qs);

        const auto fullEpg = awaitTask(client.fullEpg(QStringLiteral("42")), 5000);
        QVERIFY(fullEpg && fullEpg->ok());
        // Two of the four entries are left: the client drops those that aren't objects before
        // parseList sees them.
        QCOMPARE(fullEpg->value.size(), 2);
        const QList<EpgItem> guide = EpgItem::parseList(fullEpg->value, auth->offsetSeconds);
        QCOMPARE(titlesOf(guide), "Hello,Filme da noite");
        // The raw text has the full shape, so its 20:00 goes straight into the URL.
        QCOMPARE(catchUpUrl(guide[0], client.login().password, client.baseUrl(), u"42", client.login().username),
                 server.baseUrl() + "/streaming/timeshift.php?username=u1&password=p@ss&stream=42"
                                    "&start=2023-11-14:20-00&duration=60");
        // The compact raw text doesn't have that shape, so the start instant is used. It came from
        // a text, so the offset of 120 is not added, which would have given 21-02.
        QCOMPARE(catchUpUrl(guide[1], client.login().password, client.baseUrl(), u"42", client.login().username),
                 server.baseUrl() + "/streaming/timeshift.php?username=u1&password=p@ss&stream=42"
                                    "&start=2023-11-14:21-00&duration=120");

        // Exactly one request for each call, the login first with its empty action. An extra login
        // or a repeated request would fail here.
        QCOMPARE(actions, (QList<QByteArray>{"", "get_short_epg", "get_simple_data_table"}));
    }
};

// Runs with a QCoreApplication, so no display is needed, but there is still an event loop for the
// network. The moc include has to follow because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestEpg)
#include "test_epg.moc"
