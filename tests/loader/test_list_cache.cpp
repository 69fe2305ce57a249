// The worker side of the loader: list keys, slim rows (the fast path over the parsed document against
// the reduction of a decoded value), part parsing, and the account's cache files on a real directory.
#include "core/catalog/list_cache.h"
#include "core/catalog/titles.h"
#include "core/catalog/list_sync.h"
#include "core/xtream/xtream_client.h"
#include "record_dump.h"
#include "support/fake_xtream.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// JSON fixtures are written with ' for ".
QByteArray j(const char *text) { return QByteArray(text).replace('\'', '"'); }

QByteArray rowsJson(const QList<JsonObject> &rows)
{
    JsonArray a;
    for (const JsonObject &r : rows)
        a.append(JsonValue(r));
    return JsonValue(a).toJson();
}

QString partFile(const QString &dir, const QString &part) { return dir + u'/' + part + QStringLiteral(".json"); }

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One set of the six parts, told apart by its tag in every row; vod is large enough to take a while.
QHash<QString, QByteArray> taggedSet(const char *tag)
{
    QHash<QString, QByteArray> set;
    for (const QString &part : catalogParts()) {
        const QByteArray field = part.endsWith(u"_cats") ? "category_name" : "name";
        QByteArray rows = "[";
        const int n = part == u"vod" ? 4000 : 3;
        for (int i = 0; i < n; ++i)
            rows += QByteArray(i ? "," : "") + "{\"" + field + "\":\"" + tag + ' ' + part.toLatin1() + ' ' +
                    QByteArray::number(i) + "\"}";
        set.insert(part, rows + ']');
    }
    return set;
}

// The six files as a write of that set at that time leaves them.
bool holdsSet(const QString &dir, const QHash<QString, QByteArray> &set, qint64 atMs)
{
    for (const QString &part : catalogParts())
        if (readFile(partFile(dir, part)) != "{\"at\":" + QByteArray::number(atMs) + ",\"items\":" + set.value(part) + "}")
            return false;
    return true;
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The steps of a write, as its hook names them (the child of the kill test dies at one of them).
std::vector<std::string> g_steps;
int g_dieAt = -1;

void recordStep(const char *step)
{
    if (int(g_steps.size()) == g_dieAt)
        ::kill(::getpid(), SIGKILL);
    g_steps.emplace_back(step);
}

constexpr char kChildFlag[] = "--write-killed-at";
constexpr qint64 kOldAt = 1000;
constexpr qint64 kNewAt = 2000;

// Rows of odd shapes, as a cache file may hold them (not slimmed).
struct OddRows
{
    const char *name;
    QString part;
    QByteArray rows;
};

const QList<OddRows> &oddRows()
{
    static const QList<OddRows> rows{
        {"vod: years, ids, credits", QStringLiteral("vod"),
         j("[{'name':'  Film (1999) ','stream_id':'12','tmdb':' 0 ','tmdb_id':'007','year':'19','release_date':"
           "' 2001-02-03','cast':'','actors':'A  B','director':null,'directors':'D'},"
           "{'name':'Other 2040','year':2005,'tmdb':-3,'tmdb_id':5.0,'added':'1700000000','rating':7.5},"
           "{'name':'X','releasedate':'1899','added':'12a','cast':['a',1],'director':{'k':'v'},'tmdb':true},"
           "{'name':['n'],'stream_id':9223372036854775808,'added':1e3,'container_extension':'mkv'},"
           "{'name':'dup','name':' last ','stream_id':1,'stream_id':null,'year':null,'extra':[1,2]},{}]")},
        {"series: backdrops and dates", QStringLiteral("series"),
         j("[{'name':'S','series_id':3,'backdrop_path':['b1','b2'],'releaseDate':'2010','last_modified':'99'},"
           "{'name':'T','backdrop_path':[],'release_date':'','year':'2011'},"
           "{'name':'U','backdrop_path':5,'plot':'p\\n'},{'name':'V','backdrop_path':'u','cover':''},"
           "{'name':'W','backdrop_path':[['x'],2],'tmdb':'15','cast':'C D','director':'E'},"
           "{'name':'Y','backdrop_path':[null]}]")},
        {"live: archive and numbers", QStringLiteral("live"),
         j("[{'stream_id':7,'num':1,'name':' N ','tv_archive':1,'tv_archive_duration':'3','epg_channel_id':null},"
           "{'stream_id':'8','tv_archive':'1','tv_archive_duration':4.5,'name':'Caf\\u00e9'},"
           "{'tv_archive':true,'tv_archive_duration':-2,'category_id':[1]}]")},
        {"categories", QStringLiteral("vod_cats"),
         j("[{'category_id':1,'category_name':'  Drama '},{'category_name':null},5,{}]")},
    };
    return rows;
}

// Every part of a small generated catalog, parsed.
QHash<QString, listcache::PartLoad> parsedCatalog()
{
    const QHash<QString, QByteArray> bodies = FakeXtream::generate(120, 300, 80, 7);
    QHash<QString, listcache::PartLoad> out;
    for (const QString &part : catalogParts())
        out.insert(part, *listcache::parsePart(bodies.value(ListSync::actionFor(part)), part));
    return out;
}

}  // namespace

class TestListCache : public QObject
{
    Q_OBJECT

private slots:
    void listKey_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "http://tv.example.com:8080"
                               << "maria"
                               << "s3cret"
                               << "8e9c28c910f7d523";
        QTest::newRow("another password") << "http://tv.example.com:8080"
                                          << "maria"
                                          << "s3cret2"
                                          << "7db9111aafd3b442";
        QTest::newRow("non-ASCII and escapes as they stand") << "http://h"
                                                             << "ação"
                                                             << "p%40ss"
                                                             << "8843b661883a30b9";
    }
    void listKey()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, key);
        QCOMPARE(ListSync::listKey(XtreamLogin{server, user, password}), key);
    }

    // Each row: the part, the server's answer and the slim rows expected; both paths must give them.
    void slim_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("rows");
        QTest::newRow("empty cast falls to actors") << "vod" << j("[{'name':'A','cast':'','actors':'X Y','stream_id':1}]")
                                                    << j("[{'stream_id':1,'name':'A','actors':'X Y'}]");
        QTest::newRow("empty backdrop list dropped")
            << "series" << j("[{'series_id':2,'backdrop_path':[]}]") << j("[{'series_id':2}]");
        QTest::newRow("backdrop list keeps the first") << "series" << j("[{'backdrop_path':['u1','u2'],'series_id':2}]")
                                                       << j("[{'series_id':2,'backdrop_path':['u1']}]");
        QTest::newRow("backdrop text kept, number dropped")
            << "series" << j("[{'backdrop_path':'u'},{'backdrop_path':5}]") << j("[{'backdrop_path':'u'},{}]");
        QTest::newRow("nulls and other keys dropped, numbers stay numbers")
            << "live"
            << j("[{'num':1,'name':' N ','stream_type':'live','stream_id':7,'epg_channel_id':null,'tv_archive':1,"
                 "'tv_archive_duration':'3','category_ids':[1]}]")
            << j("[{'stream_id':7,'num':1,'name':' N ','tv_archive':1,'tv_archive_duration':'3'}]");
        QTest::newRow("reals keep their shape")
            << "vod" << j("[{'rating':7.0,'added':1e21,'year':2001}]") << j("[{'rating':7.0,'added':1e+21,'year':2001}]");
        QTest::newRow("integer beyond 64 bits is a real")
            << "vod" << j("[{'stream_id':18446744073709551616}]") << j("[{'stream_id':18446744073709552000.0}]");
        QTest::newRow("non-objects dropped, empty object kept")
            << "live_cats" << j("[1,'a',null,[],{},{'parent_id':0,'category_name':'C','category_id':'1'}]")
            << j("[{},{'category_id':'1','category_name':'C','parent_id':0}]");
        QTest::newRow("last of equal keys wins")
            << "vod" << j("[{'name':'a','name':'b','cast':'c','cast':null}]") << j("[{'name':'b'}]");
        QTest::newRow("non-ASCII and escapes")
            << "vod" << QByteArray("[{\"name\":\"A\\u00e7\\u00e3o \\\"x\\\"\\n\\ud83c\\udfac\"}]")
            << QByteArray("[{\"name\":\"Ação \\\"x\\\"\\n🎬\"}]");
        QTest::newRow("lone surrogate escape repaired") << "vod" << QByteArray("[{\"name\":\"a\\ud800b\"}]")
                                                        << QByteArray("[{\"name\":\"a\xEF\xBF\xBD"
                                                                      "b\"}]");
        QTest::newRow("values of another kind copied") << "vod" << j("[{'cast':['a','b'],'director':{'x':1},'tmdb':true}]")
                                                       << j("[{'cast':['a','b'],'director':{'x':1},'tmdb':true}]");
        QTest::newRow("an unknown part keeps no field") << "other" << j("[{'name':'x'}]") << j("[{}]");
        QTest::newRow("empty array") << "vod" << j("[]") << j("[]");
    }
    void slim()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, rows);
        const std::optional<JsonValue> decoded = XtreamClient::decodeJsonBytes(answer);
        QVERIFY(decoded);
        const QList<JsonObject> slimRows = ListSync::slim(part, *decoded);
        QCOMPARE(rowsJson(slimRows), rows);

        const std::optional<listcache::PartLoad> load = listcache::parsePart(answer, part);
        QVERIFY(load);
        QCOMPARE(load->cache, rows);
        QCOMPARE(dumpPart(load->models), dumpPart(Catalog::build(part, slimRows)));
    }

    // Rows of odd shapes, as a cache file may hold them (not slimmed): the records read from the file equal
    // the row builders' over the same rows, and the records of a parsed answer equal them over its slim rows.
    void oddRowsMatchTheBuilders_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("rows");
        for (const OddRows &o : oddRows())
            QTest::newRow(o.name) << o.part << o.rows;
    }
    void oddRowsMatchTheBuilders()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, rows);
        const std::optional<JsonValue> decoded = JsonValue::parse(rows);
        QVERIFY(decoded);
        QList<JsonObject> objects;
        for (const JsonValue &v : decoded->toArray())
            if (v.isObject())
                objects.append(v.toObject());

        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/k");
        QVERIFY(listcache::writeCacheDir(dir, {{part, rows}}, 1000));
        const std::optional<listcache::CacheRead> read = listcache::readCacheDir(dir);
        QVERIFY(read);
        QCOMPARE(dumpPart(read->models.value(part)), dumpPart(Catalog::build(part, objects)));

        const std::optional<listcache::PartLoad> load = listcache::parsePart(rows, part);
        QVERIFY(load);
        QCOMPARE(dumpPart(load->models), dumpPart(Catalog::build(part, ListSync::slim(part, *decoded))));
    }

    // Records built over ranges of rows on several threads, and over runs of the array that each thread
    // parses on its own: the same records, cache bytes and search columns as one thread builds from the
    // whole document, from a download and from the cache, whatever the split. Runs cut inside a text or
    // a nested value, or around elements that are no objects, fall back to the whole document.
    void parallelMatchesSerial_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("minRows");
        QTest::addColumn<int>("runBytes");  // 0: by the document's size, which reads these whole
        const QHash<QString, QByteArray> bodies = FakeXtream::generate(300, 700, 250, 5);
        for (const QString &part : catalogParts()) {
            QTest::addRow("generated %s in 3", qPrintable(part))
                << part << bodies.value(ListSync::actionFor(part)) << 3 << 7 << 0;
            QTest::addRow("generated %s in runs of one row", qPrintable(part))
                << part << bodies.value(ListSync::actionFor(part)) << 3 << 7 << 1;
            QTest::addRow("generated %s in runs of some rows", qPrintable(part))
                << part << bodies.value(ListSync::actionFor(part)) << 5 << 1 << 3000;
        }
        QTest::newRow("generated vod, more threads than rows")
            << "vod" << FakeXtream::generate(1, 5, 1, 8).value("get_vod_streams") << 8 << 1 << 0;
        QTest::newRow("generated vod, more threads than runs")
            << "vod" << FakeXtream::generate(1, 2, 1, 8).value("get_vod_streams") << 8 << 1 << 1;
        for (const OddRows &o : oddRows()) {
            // The odd rows again and again, so that every range starts and ends on another of them.
            QByteArray many = o.rows;
            for (int i = 0; i < 4; ++i)
                many = many.chopped(1) + ',' + o.rows.mid(1);
            QTest::addRow("%s, row by row", o.name) << o.part << many << 6 << 1 << 0;
            QTest::addRow("%s, run by run", o.name) << o.part << many << 6 << 1 << 1;
        }
        QTest::newRow("no rows") << "vod" << QByteArray("[1,2,3]") << 4 << 1 << 0;
        QTest::newRow("no rows, in runs") << "vod" << QByteArray("[1,2,3]") << 4 << 1 << 1;
        // Texts and nested values that hold what a cut looks for, at and between the cuts.
        QByteArray cuts = "[";
        for (int i = 0; i < 40; ++i)
            cuts += QByteArray(i ? "," : "") + "{\"name\":\"A" + QByteArray::number(i) + "},{\\\"x\\\":1} }, {\"," +
                    "\"plot\":\"p},\\n{q\",\"backdrop_path\":[{\"u\":1},{\"v\":2}],\"series_id\":" + QByteArray::number(i) +
                    "}";
        cuts += "]";
        for (const int bytes : {1, 20, 90})
            QTest::addRow("cut patterns in texts, runs of %d", bytes) << "series" << cuts << 4 << 1 << bytes;
        QTest::newRow("blanks around cuts and brackets, a byte order mark")
            << "vod" << QByteArray("\xEF\xBB\xBF \n[ {\"name\":\"a\"}\t,\r\n {\"name\":\"b\"} ,{\"name\":\"c\"}\n] \n") << 3
            << 1 << 1;
        QTest::newRow("objects after elements that are none")
            << "vod" << j("[{'name':'a'},5,{'name':'b'},'x',{'name':'c'},{'name':'d'}]") << 3 << 1 << 1;
        QByteArray reals = "[{\"name\":\"a\",\"rating\":[1e20";
        for (int i = 0; i < 30; ++i)
            reals += ",1e20";
        reals += "]},{\"name\":\"b\",\"added\":1e9}]";
        QTest::newRow("reals that grow when written again") << "vod" << reals << 3 << 1 << 1;
        // Rows that grow to the very end of the room their run has, one after another (each real is
        // written again with 19, 19, 19 and 6 more characters).
        QByteArray full = "[";
        for (int i = 0; i < 20; ++i)
            full += QByteArray(i ? "," : "") + "{\"rating\":[1e20,1e20,1e20,1e6]}";
        full += "]";
        QTest::newRow("rows that fill their room") << "vod" << full << 3 << 1 << 1;
        QTest::newRow("repairs: malformed UTF-8 and controls in texts")
            << "live" << QByteArray("[{\"name\":\"Caf\xE9\"},{\"name\":\"tab\there\"},{\"name\":\"ok\"}]") << 3 << 1 << 1;
    }
    void parallelMatchesSerial()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, rows);
        QFETCH(int, threads);
        QFETCH(int, minRows);
        QFETCH(int, runBytes);
        struct Built
        {
            QString records;
            QByteArray cache;
            QString read;  // the records read back from the serial path's cache file
            QString columns;
            bool readOk = false;
        };
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/k");
        auto columns = [](const CatalogPart &p) {
            QString out;
            if (!p.text)
                return out;
            for (const TextColumn *c : {&p.text->names, &p.text->credits}) {
                out += c->text + u'#';
                for (quint32 at : c->starts)
                    out += QString::number(at) + u',';
                for (qsizetype i = 0; i < c->count(); ++i)
                    out += c->at(i).toString() + u'|';
            }
            return out;
        };
        auto build = [&]() {
            Built b;
            const std::optional<listcache::PartLoad> load = listcache::parsePart(rows, part);
            if (!load)
                return b;
            b.records = dumpPart(load->models).join(u'\n');
            b.cache = load->cache;
            b.columns = columns(load->models);
            if (!QFileInfo::exists(dir) && !listcache::writeCacheDir(dir, {{part, load->cache}}, 1000))
                return b;
            const std::optional<listcache::CacheRead> read = listcache::readCacheDir(dir);
            b.readOk = bool(read);
            if (read)
                b.read = dumpPart(read->models.value(part)).join(u'\n') + columns(read->models.value(part));
            return b;
        };
        listcache::setBuildThreads(1, 0, -1);
        const Built serial = build();
        listcache::setBuildThreads(threads, minRows, runBytes);
        const Built parallel = build();
        listcache::setBuildThreads(0);
        QVERIFY(!serial.cache.isEmpty());
        QVERIFY(serial.readOk && parallel.readOk);
        QCOMPARE(parallel.cache, serial.cache);
        QCOMPARE(parallel.records, serial.records);
        QCOMPARE(parallel.columns, serial.columns);
        QCOMPARE(parallel.read, serial.read);
        QCOMPARE(parallel.read, serial.records + serial.columns);
    }

    void notAnArray_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("error object") << j("{'user_info':{'auth':0}}");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("HTML") << QByteArray("<html><body>502 Bad Gateway</body></html>");
        QTest::newRow("cut array") << j("[{'name':'a'},{'na");
        QTest::newRow("a number") << QByteArray("5");
    }
    void notAnArray()
    {
        QFETCH(QByteArray, answer);
        QVERIFY(!listcache::parsePart(answer, QStringLiteral("vod")));
        const std::optional<JsonValue> decoded = XtreamClient::decodeJsonBytes(answer);
        QVERIFY(!decoded || ListSync::slim(QStringLiteral("vod"), *decoded).isEmpty());
    }

    // Malformed UTF-8 in a server's answer is repaired, never a failure.
    void tolerantUtf8()
    {
        const std::optional<listcache::PartLoad> load = listcache::parsePart(
            QByteArray("[{\"name\":\"Caf\xE9 \xFF\",\"stream_id\":1}]"), QStringLiteral("live"));
        QVERIFY(load);
        QCOMPARE(load->models.live->size(), 1);
        QCOMPARE(load->models.live->first().name, QStringLiteral("Caf\uFFFD \uFFFD"));
    }

    // A generated catalog with the field shapes of real answers: the fast path equals decode + slim + build.
    void generatedCatalogMatchesTheReader()
    {
        const QHash<QString, QByteArray> bodies = FakeXtream::generate(200, 400, 150, 3);
        for (const QString &part : catalogParts()) {
            const QByteArray body = bodies.value(ListSync::actionFor(part));
            const std::optional<listcache::PartLoad> load = listcache::parsePart(body, part);
            QVERIFY(load);
            const QList<JsonObject> rows = ListSync::slim(part, *XtreamClient::decodeJsonBytes(body));
            QVERIFY(!rows.isEmpty());
            QCOMPARE(load->cache, rowsJson(rows));
            QCOMPARE(dumpPart(load->models), dumpPart(Catalog::build(part, rows)));
        }
    }

    // One parser serves every part of an opening, growing and shrinking between them: each part still
    // reads as a part parsed on its own, also after the parser's memory was given back.
    void warmParserAcrossParts()
    {
        const QHash<QString, QByteArray> bodies = FakeXtream::generate(300, 900, 200, 4);
        QHash<QString, QString> first;
        for (int round = 0; round < 2; ++round) {
            for (const QString &part : {QStringLiteral("vod"), QStringLiteral("live_cats"), QStringLiteral("series"),
                                        QStringLiteral("live"), QStringLiteral("vod")}) {
                const std::optional<listcache::PartLoad> load = listcache::parsePart(bodies.value(ListSync::actionFor(part)),
                                                                                     part);
                QVERIFY(load);
                const QString dump = dumpPart(load->models).join(u'\n') + QString::fromUtf8(load->cache);
                if (first.contains(part))
                    QCOMPARE(dump, first.value(part));
                first.insert(part, dump);
            }
            listcache::releaseParser();
        }
    }

    // Records share their part's text blocks: a copy outlives the list it came from, and changing a
    // copy's text changes no other record.
    void recordsOutliveTheirPart()
    {
        const QHash<QString, QByteArray> bodies = FakeXtream::generate(20, 50, 20, 6);
        VodItem kept;
        LiveStream channel;
        QString name;
        {
            std::optional<listcache::PartLoad> vod = listcache::parsePart(bodies.value("get_vod_streams"), "vod");
            std::optional<listcache::PartLoad> live = listcache::parsePart(bodies.value("get_live_streams"), "live");
            QVERIFY(vod && live);
            kept = vod->models.vod->at(7);
            channel = live->models.live->last();
            name = kept.name;
            VodItem changed = vod->models.vod->at(8);
            const QString before = vod->models.vod->at(9).name;
            changed.name += u"!";
            changed.foldedName.append(u'x');
            QCOMPARE(vod->models.vod->at(9).name, before);
            QCOMPARE(vod->models.vod->at(8).name + u'!', changed.name);
            QCOMPARE(vod->models.text->names.at(8), QStringView(vod->models.vod->at(8).foldedName));
        }
        // The part, its columns and the parser are gone; the copies still read their own texts.
        listcache::releaseParser();
        QCOMPARE(kept.name, name);
        QCOMPARE(kept.foldedName, foldText(name));
        QVERIFY(!channel.name.isEmpty());
        QCOMPARE(channel.name.utf16()[channel.name.size()], 0);  // the data ends with a 0 unit, as QString's does
        QCOMPARE(channel.foldedName, foldText(channel.name));
        kept.name.append(u" (2)");
        QVERIFY(kept.name.endsWith(u" (2)"));
    }

    // A list built elsewhere and set into the catalog gets its search columns there.
    void catalogColumnsFollowTheirList()
    {
        Catalog cat;
        QCOMPARE(cat.vodText()->names.count(), 0);
        const QList<JsonObject> rows{JsonObject{{"name", "Á b"}, {"cast", "C d"}}, JsonObject{{"name", "e"}}};
        CatalogPart built = Catalog::build("vod", rows);
        QVERIFY(built.text);
        CatalogPart byHand;
        byHand.name = "series";
        byHand.series = shareList(QList<SeriesItem>{SeriesItem::fromJson(rows[0])});
        cat.set(built);
        cat.set(byHand);
        QCOMPARE(cat.vodText(), built.text);
        QCOMPARE(cat.vodText()->names.at(0), u"a b");
        QCOMPARE(cat.vodText()->credits.at(0), u"cd,");
        QCOMPARE(cat.seriesText()->names.count(), 1);
        QCOMPARE(cat.seriesText()->names.at(0), QStringView(cat.series()->at(0).foldedName));
    }

    void writeThenRead()
    {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/lists/0123456789abcdef");
        const QHash<QString, listcache::PartLoad> parsed = parsedCatalog();
        QHash<QString, QByteArray> bytes;
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            bytes.insert(it.key(), it.value().cache);
        QVERIFY(listcache::writeCacheDir(dir, bytes, 1'700'000'123'456));

        // The file is exactly the envelope around the rows; no temporary is left.
        QCOMPARE(readFile(partFile(dir, QStringLiteral("vod"))),
                 "{\"at\":1700000123456,\"items\":" + bytes.value(QStringLiteral("vod")) + "}");
        QCOMPARE(QDir(dir).entryList(QStringList{QStringLiteral("*.tmp")}, QDir::Files), QStringList());

        const std::optional<listcache::CacheRead> read = listcache::readCacheDir(dir);
        QVERIFY(read);
        QCOMPARE(read->atMs, 1'700'000'123'456);
        for (const QString &part : catalogParts())
            QCOMPARE(dumpPart(read->models.value(part)), dumpPart(parsed.value(part).models));
    }

    // A part missing from the map is written as an empty list, and a second write replaces the first.
    void writeReplaces()
    {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/k");
        QVERIFY(listcache::writeCacheDir(dir, {{QStringLiteral("vod"), j("[{'name':'a'}]")}}, 1000));
        QVERIFY(listcache::writeCacheDir(dir, {{QStringLiteral("vod"), j("[{'name':'b'}]")}}, 2000));
        QCOMPARE(readFile(partFile(dir, QStringLiteral("vod"))), j("{'at':2000,'items':[{'name':'b'}]}"));
        QCOMPARE(readFile(partFile(dir, QStringLiteral("live"))), j("{'at':2000,'items':[]}"));
        const auto read = listcache::readCacheDir(dir);
        QVERIFY(read);
        QCOMPARE(read->models.value(QStringLiteral("vod")).vod->first().name, QStringLiteral("b"));
        QCOMPARE(read->models.value(QStringLiteral("live")).count(), 0);
    }

    // One part file spoiled after a good write: each is a miss (or, for the harmless ones, still a hit).
    void readFaults_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("content");  // empty: the file is removed
        QTest::addColumn<bool>("hit");
        QTest::newRow("series file missing") << "series" << QByteArray() << false;
        QTest::newRow("fractional at") << "live" << j("{'at':1700000000000.5,'items':[]}") << false;
        QTest::newRow("at in exponent form") << "live" << j("{'at':1.7e12,'items':[]}") << false;
        QTest::newRow("at as text") << "live" << j("{'at':'1700000000000','items':[]}") << false;
        QTest::newRow("at missing") << "live" << j("{'items':[]}") << false;
        QTest::newRow("at beyond the range of dates") << "live" << j("{'at':8640000000000001,'items':[]}") << false;
        QTest::newRow("items not an array") << "vod_cats" << j("{'at':1000,'items':{}}") << false;
        QTest::newRow("not an object") << "vod_cats" << j("[1000,[]]") << false;
        QTest::newRow("cut file") << "vod" << j("{'at':1000,'items':[{'name':") << false;
        QTest::newRow("invalid UTF-8") << "vod" << QByteArray("{\"at\":1000,\"items\":[{\"name\":\"Caf\xE9\"}]}") << false;
        QTest::newRow("items with a number") << "vod" << j("{'at':1000,'items':[{'name':'a'},5,{'name':'b'}]}") << true;
        QTest::newRow("at before the epoch") << "live" << j("{'at':-5000,'items':[]}") << true;
        QTest::newRow("at with a leading zero") << "live" << j("{'at':01000,'items':[]}") << false;
        QTest::newRow("at as minus zero") << "live" << j("{'at':-0,'items':[]}") << true;
        QTest::newRow("at past 64 bits") << "live" << j("{'at':99999999999999999999,'items':[]}") << false;
        QTest::newRow("text after the object") << "live" << j("{'at':1000,'items':[]}x") << false;
        QTest::newRow("items closed early") << "vod" << j("{'at':1000,'items':[{'name':'a'}],{'name':'b'}]}") << false;
        QTest::newRow("another order and blanks") << "live" << j("{ 'items' : [ ] , 'at' : 1700000000000 }\n") << true;
    }
    void readFaults()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, content);
        QFETCH(bool, hit);
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/k");
        QVERIFY(listcache::writeCacheDir(dir, {}, 1'700'000'000'000));
        if (content.isEmpty())
            QVERIFY(QFile::remove(partFile(dir, part)));
        else
            QVERIFY(writeFile(partFile(dir, part), content));
        // Read whole, and in runs of one item.
        for (const int runBytes : {-1, 1}) {
            listcache::setBuildThreads(3, 1, runBytes);
            const std::optional<listcache::CacheRead> read = listcache::readCacheDir(dir);
            listcache::setBuildThreads(0);
            QCOMPARE(bool(read), hit);
            if (read && part == u"vod") {
                const SharedList<VodItem> vod = read->models.value(part).vod;
                QCOMPARE(vod->size(), 2);
                QCOMPARE(vod->at(1).name, QStringLiteral("b"));
            }
            if (read && part == u"live")
                QCOMPARE(read->atMs, content.contains("-5000") ? -5000 : content.contains("-0") ? 0 : 1'700'000'000'000);
        }
    }

    // Files from two writes read together; the oldest time decides. A leftover temporary is harmless.
    void oldestTimeAndLeftovers()
    {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/k");
        QVERIFY(listcache::writeCacheDir(dir, {}, 5000));
        QVERIFY(writeFile(partFile(dir, QStringLiteral("series_cats")), j("{'at':3000,'items':[]}")));
        QVERIFY(writeFile(dir + QStringLiteral("/vod.json.tmp"), j("{'at':1,'items':[")));
        const auto read = listcache::readCacheDir(dir);
        QVERIFY(read);
        QCOMPARE(read->atMs, 3000);

        // The next write empties and replaces the leftover.
        QVERIFY(listcache::writeCacheDir(dir, {}, 6000));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/vod.json.tmp")));
        QCOMPARE(listcache::readCacheDir(dir)->atMs, 6000);
    }

    // A process killed at any step of a write leaves, once the next start cleared its leftovers, the
    // old set or the new one, whole: before the folders changed places the old, from then on the new.
    void killedWrite_data()
    {
        QTest::addColumn<bool>("overOldSet");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("newSet");
        g_steps.clear();
        g_dieAt = -1;
        listcache::setWriteStepHook(recordStep);
        QTemporaryDir probe;
        QVERIFY(listcache::writeCacheDir(probe.path() + QStringLiteral("/k"), taggedSet("old"), kOldAt));
        g_steps.clear();
        QVERIFY(listcache::writeCacheDir(probe.path() + QStringLiteral("/k"), taggedSet("new"), kNewAt));
        listcache::setWriteStepHook(nullptr);
        const std::vector<std::string> steps = g_steps;
        QVERIFY(steps.size() > 20);
        for (bool over : {true, false}) {
            bool exchanged = false;
            for (int i = 0; i < int(steps.size()); ++i) {
                exchanged = exchanged || steps[size_t(i)] == "exchanged";
                QTest::addRow("%s, killed at %d (%s)", over ? "over an old set" : "first write", i, steps[size_t(i)].c_str())
                    << over << i << exchanged;
            }
        }
    }
    void killedWrite()
    {
        QFETCH(bool, overOldSet);
        QFETCH(int, step);
        QFETCH(bool, newSet);
        QTemporaryDir tmp;
        const QString lists = tmp.path() + QStringLiteral("/lists");
        const QString dir = lists + QStringLiteral("/0123456789abcdef");
        if (overOldSet)
            QVERIFY(listcache::writeCacheDir(dir, taggedSet("old"), kOldAt));

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag), QString::number(step), dir});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        listcache::removeLeftovers(lists);  // the next start
        const std::optional<listcache::CacheRead> read = listcache::readCacheDir(dir);
        if (newSet) {
            QVERIFY(holdsSet(dir, taggedSet("new"), kNewAt));
            QVERIFY(read && read->atMs == kNewAt);
        } else if (overOldSet) {
            QVERIFY(holdsSet(dir, taggedSet("old"), kOldAt));
            QVERIFY(read && read->atMs == kOldAt);
        } else {
            QVERIFY(!read);
        }
        QCOMPARE(entries(lists), newSet || overOldSet ? QStringList{QStringLiteral("0123456789abcdef")} : QStringList{});
        if (read)
            QCOMPARE(entries(dir).size(), 6);
    }

    // What the next start finds of writes cut short, and what it makes of them.
    void leftovers_data()
    {
        QTest::addColumn<QStringList>("before");  // folders ("name/") and files, under the lists folder
        QTest::addColumn<QStringList>("after");
        QTest::newRow("unfinished set") << QStringList{"k/", "k/live.json", "k.new/", "k.new/live.json"}
                                        << QStringList{"k/", "k/live.json"};
        QTest::newRow("unfinished first set") << QStringList{"k.new/", "k.new/live.json"} << QStringList{};
        QTest::newRow("old set moved aside, new in place")
            << QStringList{"k/", "k/live.json", "k.old/", "k.old/vod.json"} << QStringList{"k/", "k/live.json"};
        QTest::newRow("old set moved aside, nothing in place")
            << QStringList{"k.old/", "k.old/vod.json", "k.new/"} << QStringList{"k/", "k/vod.json"};
        QTest::newRow("part file of an earlier version")
            << QStringList{"k/", "k/live.json", "k/vod.json.tmp"} << QStringList{"k/", "k/live.json"};
        QTest::newRow("nothing to do") << QStringList{"a/", "a/live.json", "b/"} << QStringList{"a/", "a/live.json", "b/"};
    }
    void leftovers()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QTemporaryDir tmp;
        const QString lists = tmp.path() + QStringLiteral("/lists");
        QVERIFY(QDir().mkpath(lists));
        for (const QString &e : before)
            QVERIFY(e.endsWith(u'/') ? QDir().mkpath(lists + u'/' + e) : writeFile(lists + u'/' + e, "{}"));
        listcache::removeLeftovers(lists);
        QStringList found;
        for (const QString &top : entries(lists)) {
            found << top + u'/';
            for (const QString &inner : entries(lists + u'/' + top))
                found << top + u'/' + inner;
        }
        QCOMPARE(found, after);
    }

    // A write that fails says where, and leaves the old set whole and nothing of its own behind.
    void failedWrites_data()
    {
        QTest::addColumn<QString>("blocker");  // a file put in the way, under the temporary folder
        QTest::addColumn<qint64>("fileLimit");  // the largest file this process may write; 0: none
        QTest::addColumn<QString>("message");
        QTest::newRow("account folder is a file")
            << "lists/0123456789abcdef" << qint64(0) << "cache write failed: folder: Not a directory";
        QTest::newRow("lists folder is a file") << "lists" << qint64(0) << "cache write failed: folder: Not a directory";
        QTest::newRow("disk full at the large part")
            << QString() << qint64(64 << 10) << "cache write failed: file vod: File too large";
    }
    void failedWrites()
    {
        QFETCH(QString, blocker);
        QFETCH(qint64, fileLimit);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        const QString lists = tmp.path() + QStringLiteral("/lists");
        const QString dir = lists + QStringLiteral("/0123456789abcdef");
        if (blocker.isEmpty()) {
            QVERIFY(listcache::writeCacheDir(dir, taggedSet("old"), kOldAt));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(tmp.path() + u'/' + blocker).absolutePath()));
            QVERIFY(writeFile(tmp.path() + u'/' + blocker, "x"));
        }
        listcache::CacheWrite w;
        {
            // A file size limit stands in for a full disk: writes past it fail, as they do there.
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            if (fileLimit > 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit = saved;
                limit.rlim_cur = rlim_t(fileLimit);
                QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            w = listcache::writeCacheDir(dir, taggedSet("new"), kNewAt);
            if (fileLimit > 0)
                ::setrlimit(RLIMIT_FSIZE, &saved);
        }
        QVERIFY(!w);
        QCOMPARE(w.message(), message);
        QVERIFY(!w.message().contains(QLatin1String("0123456789abcdef")));
        if (blocker.isEmpty()) {
            QVERIFY(holdsSet(dir, taggedSet("old"), kOldAt));
            QCOMPARE(entries(lists), QStringList{QStringLiteral("0123456789abcdef")});
        }
    }

    void unwritableAndEmptyPaths()
    {
        QTemporaryDir tmp;
        // A file where the account's directory should be: the write fails quietly.
        QVERIFY(writeFile(tmp.path() + QStringLiteral("/blocked"), "x"));
        QVERIFY(!listcache::writeCacheDir(tmp.path() + QStringLiteral("/blocked"), {}, 1000));
        QVERIFY(!listcache::readCacheDir(tmp.path() + QStringLiteral("/blocked")));
        QVERIFY(!listcache::readCacheDir(tmp.path() + QStringLiteral("/absent")));
        // An empty path never becomes a path at the root.
        QVERIFY(!listcache::writeCacheDir(QString(), {}, 1000));
        QVERIFY(!listcache::readCacheDir(QString()));
        listcache::removeCacheDir(QString());

        QVERIFY(listcache::writeCacheDir(tmp.path() + QStringLiteral("/k"), {}, 1000));
        listcache::removeCacheDir(tmp.path() + QStringLiteral("/k"));
        QVERIFY(!QFileInfo::exists(tmp.path() + QStringLiteral("/k")));
    }
};

int main(int argc, char *argv[])
{
    // The child of the kill test: writes the new set over what the folder holds and dies at the step.
    if (argc == 4 && qstrcmp(argv[1], kChildFlag) == 0) {
        g_dieAt = std::atoi(argv[2]);
        listcache::setWriteStepHook(recordStep);
        return listcache::writeCacheDir(QString::fromLocal8Bit(argv[3]), taggedSet("new"), kNewAt) ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    TestListCache test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_list_cache.moc"
