/*
 * Checks how the addresses of a live channel are built, in what order they are tried, and how the
 * form that worked for a server is remembered. A format and an optional remembered form go into a
 * LiveUrlMemory; candidates() turns it into an ordered list of forms for one stream id, and plan()
 * spreads that list over several ids. The same memory is also filled through remember() and taken
 * through JSON and back. Each test builds its own memory, so the tests share no state and can run
 * in any order.
 */
#include "core/json/json.h"
#include "core/live/live_url.h"

#include <QtTest>

namespace {

// Puts the entries straight into the map, without the normalizing and checking that remember()
// does, so a key given here must already be in the shape serverKey() returns.
LiveUrlMemory memory(StreamFormat f, const QList<std::pair<QString, QString>> &servers = {})
{
    LiveUrlMemory m;
    m.pref = f;
    for (const auto &[k, v] : servers)
        m.servers.insert(k, v);
    return m;
}

// Keeps the order and drops the URL, so that a comparison is about order alone.
QStringList formsOf(const QList<LiveCandidate> &cs)
{
    QStringList out;
    for (const auto &c : cs)
        out.append(c.form);
    return out;
}

// "form@variant" per plan entry.
QStringList stepsOf(const QList<LivePlanEntry> &plan)
{
    QStringList out;
    // The variant is the index into the list of stream ids, not the id itself: "live_ts@1" is the
    // live_ts form for the second id.
    for (const auto &e : plan)
        out.append(e.c.form + u'@' + QString::number(e.variant));
    return out;
}

}  // namespace

class TestLiveUrl : public QObject
{
    Q_OBJECT
private slots:
    void streamFormat_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("format");
        QTest::newRow("hls") << "hls" << int(StreamFormat::hls);
        QTest::newRow("HLS") << "HLS" << int(StreamFormat::hls);
        QTest::newRow("ts") << "Ts" << int(StreamFormat::ts);
        // Case is ignored but blanks are not trimmed, so " hls" counts as unknown and falls back
        // to automatic.
        QTest::newRow("leading blank") << " hls" << int(StreamFormat::automatic);
        QTest::newRow("none") << QString() << int(StreamFormat::automatic);
        QTest::newRow("other") << "mp4" << int(StreamFormat::automatic);
    }
    void streamFormat()
    {
        QFETCH(QString, value);
        QFETCH(int, format);
        QCOMPARE(int(StreamFormatX::parse(value)), format);
        // Whatever the text was, the name of the parsed format must parse back to the same format;
        // for "mp4" that is the name of automatic.
        QCOMPARE(StreamFormatX::parse(StreamFormatX::name(StreamFormat(format))), StreamFormat(format));
    }

    void trimSlashAndServerKey_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<QString>("key");
        QTest::newRow("one") << "http://Host:8080/"
                             << "http://Host:8080"
                             << "http://host:8080";
        QTest::newRow("two") << "http://host//"
                             << "http://host"
                             << "http://host";
        QTest::newRow("none") << "http://host/x"
                              << "http://host/x"
                              << "http://host/x";
        // A lone slash ends up as the same empty key as no server at all.
        QTest::newRow("only slash") << "/"
                                    << ""
                                    << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void trimSlashAndServerKey()
    {
        QFETCH(QString, url);
        QFETCH(QString, trimmed);
        QFETCH(QString, key);
        QCOMPARE(LiveUrl::_trimSlash(url), trimmed);
        QCOMPARE(LiveUrl::serverKey(url), key);
    }

    void candidateUrls_data()
    {
        QTest::addColumn<QString>("base");
        // The three bases must give identical URLs, with no doubled slash before the path.
        QTest::newRow("no slash") << "http://h:80";
        QTest::newRow("one slash") << "http://h:80/";
        QTest::newRow("two slashes") << "http://h:80//";
    }
    void candidateUrls()
    {
        QFETCH(QString, base);
        // The arguments after the memory are id, server, password, base and user. The "@" of the
        // password is expected in the URL as it stands, not percent-encoded.
        const auto cs = LiveUrl::candidates(memory(StreamFormat::automatic), "1234", "http://h:80", "p@ss", base, "u");
        const QList<LiveCandidate> want{
            {"live_m3u8", "http://h:80/live/u/p@ss/1234.m3u8", true}, {"root_m3u8", "http://h:80/u/p@ss/1234.m3u8", true},
            {"live_ts", "http://h:80/live/u/p@ss/1234.ts", false},    {"root_ts", "http://h:80/u/p@ss/1234.ts", false},
            {"live_none", "http://h:80/live/u/p@ss/1234", false},     {"root_none", "http://h:80/u/p@ss/1234", false},
        };
        // QCOMPARE leaves the function when it fails, so the loop below never indexes past a list
        // that is too short.
        QCOMPARE(cs.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            QCOMPARE(cs[i].form, want[i].form);
            QCOMPARE(cs[i].url, want[i].url);
            QCOMPARE(cs[i].hls, want[i].hls);
        }
    }

    void candidateOrder_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("remembered");  // for the server "http://h"
        QTest::addColumn<QStringList>("forms");
        // Extensions go m3u8, ts, none, and within each the live form comes before the root form.
        QTest::newRow("auto") << int(StreamFormat::automatic) << ""
                              << QStringList{"live_m3u8", "root_m3u8", "live_ts", "root_ts", "live_none", "root_none"};
        // The remembered form moves to the front and the others keep their relative order; it is
        // not listed twice.
        QTest::newRow("auto, root_ts remembered")
            << int(StreamFormat::automatic) << "root_ts"
            << QStringList{"root_ts", "live_m3u8", "root_m3u8", "live_ts", "live_none", "root_none"};
        // A remembered form that the chosen format does not allow is ignored, neither put first
        // nor added.
        QTest::newRow("hls ignores a ts form")
            << int(StreamFormat::hls) << "live_ts" << QStringList{"live_m3u8", "root_m3u8"};
        QTest::newRow("hls, root_m3u8 remembered")
            << int(StreamFormat::hls) << "root_m3u8" << QStringList{"root_m3u8", "live_m3u8"};
        // The ts format also takes the forms without an extension, but no m3u8 form.
        QTest::newRow("ts") << int(StreamFormat::ts) << "" << QStringList{"live_ts", "root_ts", "live_none", "root_none"};
        QTest::newRow("ts, root_none remembered")
            << int(StreamFormat::ts) << "root_none" << QStringList{"root_none", "live_ts", "root_ts", "live_none"};
    }
    void candidateOrder()
    {
        QFETCH(int, format);
        QFETCH(QString, remembered);
        QFETCH(QStringList, forms);
        LiveUrlMemory m = memory(StreamFormat(format));
        if (!remembered.isEmpty())
            m.servers.insert("http://h", remembered);
        QCOMPARE(formsOf(LiveUrl::candidates(m, "1", "http://H/", "p", "http://base", "u")), forms);
    }

    void plan_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("ids");
        QTest::addColumn<QStringList>("steps");
        // The first form is tried on every source before any other form; then the remaining forms
        // follow source by source. With six forms and two sources that is 2 + 5 + 5 = 12 steps.
        QTest::newRow("auto, two sources")
            << int(StreamFormat::automatic) << "" << 2
            << QStringList{"live_m3u8@0", "live_m3u8@1", "root_m3u8@0", "live_ts@0", "root_ts@0",   "live_none@0",
                           "root_none@0", "root_m3u8@1", "live_ts@1",   "root_ts@1", "live_none@1", "root_none@1"};
        QTest::newRow("auto, root_ts remembered")
            << int(StreamFormat::automatic) << "root_ts" << 2
            << QStringList{"root_ts@0",   "root_ts@1",   "live_m3u8@0", "root_m3u8@0", "live_ts@0",   "live_none@0",
                           "root_none@0", "live_m3u8@1", "root_m3u8@1", "live_ts@1",   "live_none@1", "root_none@1"};
        // The remembered live_ts does not fit hls, so live_m3u8 leads: three steps for it, then
        // root_m3u8 once per source.
        QTest::newRow("hls, three sources")
            << int(StreamFormat::hls) << "live_ts" << 3
            << QStringList{"live_m3u8@0", "live_m3u8@1", "live_m3u8@2", "root_m3u8@0", "root_m3u8@1", "root_m3u8@2"};
        QTest::newRow("one source") << int(StreamFormat::ts) << "" << 1
                                    << QStringList{"live_ts@0", "root_ts@0", "live_none@0", "root_none@0"};
        // Without a stream id there is nothing to try, even if a form is remembered.
        QTest::newRow("no sources") << int(StreamFormat::automatic) << "root_ts" << 0 << QStringList{};
    }
    void plan()
    {
        QFETCH(int, format);
        QFETCH(QString, remembered);
        QFETCH(int, ids);
        QFETCH(QStringList, steps);
        LiveUrlMemory m = memory(StreamFormat(format));
        if (!remembered.isEmpty())
            m.servers.insert("http://h", remembered);
        QStringList streamIds;
        // Ids start at 100 so that they cannot be mistaken for the variants 0, 1, 2 in a URL.
        for (int i = 0; i < ids; ++i)
            streamIds.append(QString::number(100 + i));
        const auto p = LiveUrl::plan(m, streamIds, "http://h", "p", "http://h/", "u");
        // Comes before the loop because it also pins the variants to valid indexes of streamIds.
        QCOMPARE(stepsOf(p), steps);
        for (const auto &e : p)
            QVERIFY(e.c.url.contains(u'/' + streamIds[e.variant]));
    }

    // An account without a server field plays from its base URL: the form remembered for it is found again.
    void memoryKeyedByBaseWhenNoServer()
    {
        LiveUrlMemory m = memory(StreamFormat::automatic);
        QVERIFY(m.remember("", "http://Base:81/", "root_ts"));
        // The base is normalized like a server: lowercased, without its last slash, the port kept.
        QCOMPARE(m.servers.keys(), QStringList{"http://base:81"});
        QCOMPARE(m.remembered("", "http://base:81"), QStringLiteral("root_ts"));
        QCOMPARE(formsOf(LiveUrl::candidates(m, "1", "", "p", "http://base:81", "u")).first(), QStringLiteral("root_ts"));
        QCOMPARE(stepsOf(LiveUrl::plan(m, {"1"}, "", "p", "http://base:81", "u")).first(), QStringLiteral("root_ts@0"));
        // With a server, the server is the key and the base is not consulted.
        QVERIFY(m.remember("http://srv", "http://base:81", "live_ts"));
        QCOMPARE(m.remembered("http://srv"), QStringLiteral("live_ts"));
        // Storing a form for the server leaves the entry of the base alone, though both calls
        // named the same base.
        QCOMPARE(m.remembered("", "http://base:81"), QStringLiteral("root_ts"));
    }

    void remember()
    {
        LiveUrlMemory m = memory(StreamFormat::automatic);
        // The result tells whether the memory changed, so a repeated or refused form gives false.
        QVERIFY(m.remember("HTTP://Host:8080/", "live_ts"));
        QCOMPARE(m.servers.keys(), QStringList{"http://host:8080"});
        QCOMPARE(m.remembered("http://host:8080"), QStringLiteral("live_ts"));
        QVERIFY(!m.remember("http://host:8080//", "live_ts"));  // unchanged
        QVERIFY(!m.remember("http://host:8080", "live_mp4"));  // not a form
        QVERIFY(!m.remember("http://host:8080", ""));
        QCOMPARE(m.remembered("http://host:8080"), QStringLiteral("live_ts"));
        // Another valid form replaces the earlier one under the same key.
        QVERIFY(m.remember("http://host:8080", "root_m3u8"));
        QCOMPARE(m.remembered("http://HOST:8080"), QStringLiteral("root_m3u8"));
        // An unknown server gives an empty text, not an error.
        QCOMPARE(m.remembered("http://other"), QString());
    }

    void memoryRoundTrip()
    {
        LiveUrlMemory m = memory(StreamFormat::ts);
        QVERIFY(m.remember("srv-b", "root_none"));
        QVERIFY(m.remember("srv-a", "live_ts"));
        const QByteArray json = JsonValue(m.toJson()).toJson();
        // The servers are written in the order they were added, srv-b before srv-a, not sorted;
        // reading them back must keep that order.
        QCOMPARE(json, QByteArray(R"({"pref":"ts","servers":{"srv-b":"root_none","srv-a":"live_ts"}})"));
        const auto back = LiveUrlMemory::fromJson(*JsonValue::parse(json), StreamFormat::ts);
        QCOMPARE(back.pref, StreamFormat::ts);
        QCOMPARE(back.servers.keys(), (QStringList{"srv-b", "srv-a"}));
        QCOMPARE(back.remembered("srv-a"), QStringLiteral("live_ts"));
    }

    void memoryFromJson_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("kept") << QByteArray(R"({"pref":"hls","servers":{"srv-a":"root_m3u8"}})") << int(StreamFormat::hls)
                              << QStringList{"srv-a"};
        // The same stored text as in the row above, asked for with another format: forms learned
        // under hls are dropped for ts.
        QTest::newRow("format changed") << QByteArray(R"({"pref":"hls","servers":{"srv-a":"root_m3u8"}})")
                                        << int(StreamFormat::ts) << QStringList{};
        // Entries are judged one by one, so an unknown form, a number and a null do not cost the
        // valid entry "c".
        QTest::newRow("bad entries dropped")
            << QByteArray(R"({"pref":"auto","servers":{"a":"live_mp4","b":7,"c":"live_ts","d":null}})")
            << int(StreamFormat::automatic) << QStringList{"c"};
        QTest::newRow("servers not an object")
            << QByteArray(R"({"pref":"auto","servers":["live_ts"]})") << int(StreamFormat::automatic) << QStringList{};
        // A pref that is no text does not count as automatic, so the valid entry is dropped too.
        QTest::newRow("pref not a text") << QByteArray(R"({"pref":0,"servers":{"c":"live_ts"}})")
                                         << int(StreamFormat::automatic) << QStringList{};
        QTest::newRow("not an object") << QByteArray(R"("live_ts")") << int(StreamFormat::automatic) << QStringList{};
    }
    void memoryFromJson()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, format);
        QFETCH(QStringList, keys);
        const auto v = JsonValue::parse(stored);
        // Every stored text here is valid JSON; the faults are in its shape, and they must lead to
        // an empty memory rather than a failure.
        QVERIFY(v);
        const auto m = LiveUrlMemory::fromJson(*v, StreamFormat(format));
        // The format comes from the caller, not from the stored pref: in the "format changed" row
        // hls is stored and ts is expected.
        QCOMPARE(m.pref, StreamFormat(format));
        QCOMPARE(m.servers.keys(), keys);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLiveUrl)
#include "test_live_url.moc"
