// The shared catalog generator: what its answers say is what its records hold (read back through the
// loader's own reader), the plain flavour keeps the odd shapes of real servers that the loader tests
// lean on, and the plausible flavour's artwork links, details and schedules hang together.
#include "core/catalog/list_cache.h"
#include "generated_catalog.h"

#include <QSet>
#include <QTest>

namespace {

JsonArray array(const QByteArray &body)
{
    const std::optional<JsonValue> v = JsonValue::parseStrict(body);
    return v ? v->toArray() : JsonArray{};
}

// Every value shape a field takes across the rows of an answer: "text", "int", "real", "null", "absent",
// and for arrays "array<n>".
QSet<QString> shapes(const JsonArray &rows, const char *field)
{
    QSet<QString> out;
    for (const JsonValue &row : rows) {
        const JsonValue *v = row.find(field);
        if (!v)
            out << QStringLiteral("absent");
        else if (v->isNull())
            out << QStringLiteral("null");
        else if (v->isString())
            out << (v->toString().isEmpty() ? QStringLiteral("empty") : QStringLiteral("text"));
        else if (v->isInt())
            out << QStringLiteral("int");
        else if (v->isReal())
            out << QStringLiteral("real");
        else if (v->isArray())
            out << QStringLiteral("array%1").arg(v->toArray().size());
    }
    return out;
}

QSet<QString> set(std::initializer_list<const char *> items)
{
    QSet<QString> out;
    for (const char *i : items)
        out << QString::fromLatin1(i);
    return out;
}

}  // namespace

class TestGeneratedCatalog : public QObject
{
    Q_OBJECT

private slots:
    // The loader reads back exactly the records, in order, in either flavour; a category's answer holds
    // its rows alone.
    void answersReadBackAsTheRecords_data()
    {
        QTest::addColumn<bool>("plausible");
        QTest::newRow("plain") << false;
        QTest::newRow("plausible, with artwork") << true;
    }
    void answersReadBackAsTheRecords()
    {
        QFETCH(bool, plausible);
        GeneratedCatalog c = plausible ? GeneratedCatalog::plausible(1'700'000'000)
                                       : GeneratedCatalog::plain(700, 2100, 600, 9);
        if (plausible)
            c.setArtBase(QStringLiteral("http://127.0.0.1:1/art"));
        const QHash<QString, QByteArray> parts = c.parts();
        QCOMPARE(parts.size(), 6);

        const auto live = listcache::parsePart(parts.value("get_live_streams"), "live");
        const auto vod = listcache::parsePart(parts.value("get_vod_streams"), "vod");
        const auto series = listcache::parsePart(parts.value("get_series"), "series");
        const auto vodCats = listcache::parsePart(parts.value("get_vod_categories"), "vod_cats");
        QVERIFY(live && vod && series && vodCats);
        QCOMPARE(live->models.live->size(), c.channels().size());
        QCOMPARE(vod->models.vod->size(), c.movies().size());
        QCOMPARE(series->models.series->size(), c.series().size());
        QCOMPARE(vodCats->models.cats->size(), c.vodCategories().size());
        for (qsizetype i = 0; i < c.channels().size(); ++i) {
            const LiveStream &r = live->models.live->at(i);
            const GenChannel &g = c.channels()[i];
            QCOMPARE(r.id, g.id);
            QCOMPARE(r.name, g.name);
            QCOMPARE(r.icon, g.icon);
            QCOMPARE(r.epgChannelId, g.epgId);
            QCOMPARE(r.archiveDays, qint64(g.archiveDays));
        }
        for (qsizetype i = 0; i < c.movies().size(); ++i) {
            const VodItem &r = vod->models.vod->at(i);
            const GenMovie &g = c.movies()[i];
            QCOMPARE(r.id, g.id);
            QCOMPARE(r.name, g.name.trimmed());
            QCOMPARE(r.icon, g.icon);
            QCOMPARE(r.containerExtension, g.extension);
            QCOMPARE(r.categoryId, g.categoryId);
        }
        for (qsizetype i = 0; i < c.series().size(); ++i) {
            QCOMPARE(series->models.series->at(i).id, c.series()[i].id);
            QCOMPARE(series->models.series->at(i).name, c.series()[i].name.trimmed());
            QCOMPARE(series->models.series->at(i).backdrop, c.series()[i].backdrops.value(0));
        }

        const QString cat = c.vodCategories().last().id;
        const JsonArray rows = array(*c.part(QStringLiteral("get_vod_streams"), cat));
        qsizetype expected = 0;
        for (const GenMovie &m : c.movies())
            expected += m.categoryId == cat;
        QVERIFY(expected > 0);
        QCOMPARE(rows.size(), expected);
        for (const JsonValue &row : rows)
            QCOMPARE(row["category_id"].text(), cat);
        QVERIFY(!c.part(QStringLiteral("get_vod_info")));
    }

    // The plain flavour answers with the mixed shapes of real servers, the same bytes for a seed.
    void plainKeepsTheShapesOfRealServers()
    {
        const QHash<QString, QByteArray> parts = GeneratedCatalog::plain(300, 600, 300, 4).parts();
        QCOMPARE(GeneratedCatalog::plain(300, 600, 300, 4).parts(), parts);
        QVERIFY(GeneratedCatalog::plain(300, 600, 300, 5).parts() != parts);

        const JsonArray live = array(parts.value("get_live_streams"));
        const JsonArray vod = array(parts.value("get_vod_streams"));
        const JsonArray series = array(parts.value("get_series"));
        QCOMPARE(live.size(), 300);
        QCOMPARE(shapes(live, "epg_channel_id"), set({"text", "null"}));
        QCOMPARE(shapes(live, "stream_icon"), set({"text", "empty"}));
        QCOMPARE(shapes(live, "tv_archive_duration"), set({"text", "int"}));
        QCOMPARE(shapes(vod, "rating"), set({"text", "int"}));
        QCOMPARE(shapes(vod, "tmdb"), set({"text", "int", "empty"}));
        QCOMPARE(shapes(vod, "custom_sid"), set({"null", "empty"}));
        QCOMPARE(shapes(vod, "cast"), set({"text", "empty", "absent"}));
        QCOMPARE(shapes(vod, "year"), set({"text", "empty"}));
        QCOMPARE(shapes(series, "backdrop_path"), set({"array0", "array1", "array2"}));
        QCOMPARE(shapes(series, "tmdb"), set({"text", "int"}));
        QCOMPARE(shapes(series, "director"), set({"text", "empty"}));
        // Written as PHP writes JSON: "/" escaped, every non-ASCII character as a \u escape.
        const QByteArray &body = parts.value("get_vod_streams");
        QVERIFY(body.contains("https:\\/\\/image.tmdb.org"));
        QVERIFY(body.contains("\\u00"));
        for (const char c : body)
            QVERIFY(uchar(c) < 0x80);
    }

    // Artwork links follow each title's fate: none for the absent, the served form for the rest, and
    // every fate occurs; an empty base takes the links away.
    void plausibleArtworkLinks()
    {
        GeneratedCatalog c = GeneratedCatalog::plausible(1'700'000'000);
        QVERIFY(c.movies().first().icon.isEmpty());
        const QString base = QStringLiteral("http://127.0.0.1:9/art");
        c.setArtBase(base);
        QSet<ArtFate> fates;
        const auto check = [&](ArtKind kind, const QString &id, const QString &link) {
            const ArtFate fate = artFate(kind, id);
            fates << fate;
            QCOMPARE(link, fate == ArtFate::absent ? QString() : base + u'/' + artKindName(kind) + u'/' + id + ".png");
        };
        for (const GenMovie &m : c.movies()) {
            check(ArtKind::poster, m.id, m.icon);
            check(ArtKind::backdrop, m.id, m.backdrop);
        }
        for (const GenSeries &s : c.series()) {
            check(ArtKind::poster, s.id, s.cover);
            check(ArtKind::backdrop, s.id, s.backdrops.value(0));
        }
        for (const GenChannel &ch : c.channels())
            check(ArtKind::logo, ch.id, ch.icon);
        QCOMPARE(fates.size(), 4);
        c.setArtBase(QString());
        QVERIFY(c.series().first().cover.isEmpty() && c.series().first().backdrops.isEmpty());
    }

    // Details and schedules of the plausible flavour: unknown ids answer an empty list, a series lists
    // its episodes by season, the short EPG starts with the programme on now and the table marks it.
    void plausibleDetailsAndSchedules()
    {
        const qint64 now = 1'700'000'000 + 1234;
        const GeneratedCatalog c = GeneratedCatalog::plausible(now);
        QCOMPARE(c.vodInfo(QStringLiteral("1")), QByteArray("[]"));
        QCOMPARE(c.seriesInfo(QStringLiteral("nope")), QByteArray("[]"));

        const GenMovie &m = c.movies().first();
        const std::optional<JsonValue> vod = JsonValue::parseStrict(c.vodInfo(m.id));
        QVERIFY(vod);
        QCOMPARE((*vod)["movie_data"]["stream_id"].text(), m.id);
        QCOMPARE((*vod)["info"]["duration_secs"].integer(), qint64(m.minutes) * 60);

        const GenSeries &s = c.series().last();
        const std::optional<JsonValue> info = JsonValue::parseStrict(c.seriesInfo(s.id));
        QVERIFY(info);
        qsizetype episodes = 0;
        for (const auto &[season, list] : (*info)["episodes"].toObject().members())
            episodes += list.toArray().size();
        QCOMPARE(episodes, s.episodes.size());
        QCOMPARE((*info)["seasons"].toArray().size(), qsizetype(s.episodes.last().season));
        QCOMPARE(c.extensionOf(s.episodes.first().id), QStringLiteral("mp4"));

        const QString channel = c.channels().first().id;
        const JsonArray shortList = (*JsonValue::parseStrict(c.shortEpg(channel, 3, now)))["epg_listings"].toArray();
        QCOMPARE(shortList.size(), 3);
        QVERIFY(shortList[0]["start_timestamp"].integer() <= now && now < shortList[0]["stop_timestamp"].integer());
        const JsonArray table = (*JsonValue::parseStrict(c.fullEpg(channel, now)))["epg_listings"].toArray();
        qsizetype playing = 0;
        for (const JsonValue &p : table)
            playing += p["now_playing"].integer();
        QCOMPARE(playing, 1);
        QVERIFY((*JsonValue::parseStrict(c.shortEpg(QStringLiteral("999999"), 3, now)))["epg_listings"].toArray().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGeneratedCatalog)
#include "test_generated_catalog.moc"
