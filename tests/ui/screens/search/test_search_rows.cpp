// The search results over a small catalog: from two folded characters, titles only below three; the
// person credits; hidden categories never; adult ones only once unlocked; a channel in two qualities
// listed once; the caps of 30 channels and 40 titles, in catalog order; no catalog, no results; and the
// rows made of them.
#include "../vod/vod_fixture.h"
#include "core/live/live_groups.h"
#include "ui/screens/search/search_rows.h"
#include "ui/strings/tav_strings.h"

#include <QtTest>

using namespace vodt;

namespace {

// A case makes a World of its own and may change source before calling run(), so an unlock or a
// dropped catalog in one case cannot leak into another.
struct World
{
    std::shared_ptr<Catalog> catalog;
    SearchSource source;
    SearchBuilder builder;

    World()
    {
        Parts p;
        p.liveCats = cats({{"1", "Abertos"}, {"2", "Esportes"}, {"3", "XXX"}, {"4", "Escondidos"}});
        // The text "ana" is in all five titles, inside "Canal" too, so the category rules alone
        // decide which channels a search for it leaves out.
        p.live = QList<LiveStream>{channel("100", "Canal Um HD", "1", "101"), channel("101", "Canal Um FHD", "2", "102"),
                                   channel("102", "Ana TV", "1", "7"), channel("103", "Anaconda Adult", "3"),
                                   channel("104", "Ana Escondida", "4")};
        p.vodCats = cats({{"10", "Ação"}, {"11", "Adultos"}, {"12", "Ocultos"}});
        // Movie 2 has the searched text only in its cast, 3 and 4 sit in the adult and the hidden
        // category, and 5 is the one carrying the id 555 that the person credits look for.
        p.vod = QList<VodItem>{movie("1", "Banana (1999)", "10", 0, "Ana Lima"), movie("2", "Outro", "10", 0, "Ana Lima"),
                               movie("3", "Bananas", "11"), movie("4", "Banana Split", "12"),
                               movie("5", "Sem Nome", "10", 0, {}, {}, "555")};
        p.seriesCats = cats({{"20", "Séries"}});
        p.series = QList<SeriesItem>{series("7", "Ana e Bia", "20"), series("8", "Nada", "20", 0, 0, "Ana Lima")};
        catalog = catalogOf(p);
        source.catalog = catalog;
        // The quality names are what lets "Canal Um HD" and "Canal Um FHD" fall into one group
        // titled "Canal Um". The groups are built from this catalog's channels, so a case that
        // swaps the catalog has to build them again.
        source.liveBuild = LiveGroups::build(catalog->live(), {QStringLiteral("HD"), QStringLiteral("FHD")}, true);
        source.hiddenLive = {"4"};
        source.hiddenMovies = {"12"};
    }
    // Without credits only the texts can match. The builder lives as long as the World, so
    // whatever it keeps between searches is shared by repeated runs.
    SearchResults run(const QString &q, const PersonCredits &credits = {})
    {
        return builder.build(source, FoldedQuery(q), credits);
    }
};

QStringList live(const SearchResults &r)
{
    QStringList out;
    for (const LiveGroupPtr &g : r.live)
        out.append(g->title);
    return out;
}
// The results hold positions in the list, not ids, so they mean something only together with the
// list they came with. The order is kept, which lets the cases check catalog order too.
QStringList ids(const VodList &list, const std::vector<int> &positions)
{
    QStringList out;
    for (const int p : positions)
        out.append(list.id(p));
    return out;
}

}  // namespace

class TestSearchRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    void matches_data()
    {
        // The values of each row below follow this column order, and QFETCH looks the columns up
        // by these names and types.
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QStringList>("live");
        QTest::addColumn<QStringList>("movies");
        QTest::addColumn<QStringList>("series");
        QTest::newRow("one character") << "a" << false << QStringList() << QStringList() << QStringList();
        // Three raw characters that come down to a single "a": the minimum length is counted after
        // the folding, not on the typed text.
        QTest::newRow("one after folding") << " Á " << false << QStringList() << QStringList() << QStringList();
        // Two characters: titles only (Ana Lima's cast is not searched yet); the hidden categories never.
        QTest::newRow("two characters") << "an" << false << QStringList{"Canal Um", "Ana TV"} << QStringList{"1"}
                                        << QStringList{"7"};
        // From three, the cast and director texts too.
        QTest::newRow("three characters") << "ana" << false << QStringList{"Canal Um", "Ana TV"} << QStringList{"1", "2"}
                                          << QStringList{"7", "8"};
        // The unlock adds "Anaconda Adult" and movie 3, while "Ana Escondida" and movie 4 stay out
        // because their categories are hidden, not locked.
        QTest::newRow("adult after the unlock") << "ana" << true << QStringList{"Canal Um", "Ana TV", "Anaconda Adult"}
                                                << QStringList{"1", "2", "3"} << QStringList{"7", "8"};
        // HD and FHD share one quality set: the first visible occurrence only.
        QTest::newRow("one channel in two qualities")
            << "canal um" << false << QStringList{"Canal Um"} << QStringList() << QStringList();
        QTest::newRow("nothing") << "zzzz" << false << QStringList() << QStringList() << QStringList();
    }
    void matches()
    {
        QFETCH(QString, query);
        QFETCH(bool, unlocked);
        QFETCH(QStringList, live);
        QFETCH(QStringList, movies);
        QFETCH(QStringList, series);
        World w;
        w.source.unlocked = unlocked;
        const SearchResults r = w.run(query);
        // The fetched list named live hides the helper of the same name, hence the :: in front of
        // the call.
        QCOMPARE(::live(r), live);
        QCOMPARE(ids(r.movieList, r.movies), movies);
        QCOMPARE(ids(r.seriesList, r.series), series);
    }

    void personCredits()
    {
        World w;
        PersonCredits credits;
        credits.tmdbIds["movie"] = {"555"};
        // Indexing alone creates the entry: the series side is present but has no ids, and must
        // match nothing.
        credits.tmdbIds["series"];
        // No title or cast text contains "someone", so movie 5 can only come from its id 555.
        const SearchResults r = w.run("someone", credits);
        QCOMPARE(ids(r.movieList, r.movies), QStringList{"5"});
        QVERIFY(r.series.empty());
    }

    void noCatalog()
    {
        World w;
        // Only the source lets go of the catalog. The live groups are still set, and "banana"
        // would otherwise find movie 1.
        w.source.catalog.reset();
        QVERIFY(w.run("banana").isEmpty());
    }

    void caps()
    {
        Parts p;
        p.liveCats = cats({{"1", "Todos"}});
        p.vodCats = cats({{"10", "Todos"}});
        p.seriesCats = cats({{"20", "Todos"}});
        QList<LiveStream> channels;
        QList<VodItem> movies;
        QList<SeriesItem> shows;
        // 45 of each kind is above both caps, so all three lists really get cut. Counting from 0,
        // the last channel kept is 29 and the last title is 39.
        for (int i = 0; i < 45; ++i) {
            channels.append(channel(QString::number(1000 + i), QStringLiteral("Match %1").arg(i), "1"));
            movies.append(movie(QString::number(i), QStringLiteral("Match %1").arg(i), "10"));
            shows.append(series(QString::number(i), QStringLiteral("Match %1").arg(i), "20"));
        }
        p.live = channels;
        p.vod = movies;
        p.series = shows;
        SearchSource src;
        src.catalog = catalogOf(p);
        src.liveBuild = LiveGroups::build(src.catalog->live(), {}, true);
        SearchBuilder b;
        const SearchResults r = b.build(src, FoldedQuery(u"match"), {});
        QCOMPARE(r.live.size(), searchLiveCap);
        QCOMPARE(r.live.first()->title, QStringLiteral("Match 0"));
        QCOMPARE(r.live.last()->title, QStringLiteral("Match 29"));
        QCOMPARE(int(r.movies.size()), searchTitleCap);
        QCOMPARE(r.movieList.id(r.movies.back()), QStringLiteral("39"));
        QCOMPARE(int(r.series.size()), searchTitleCap);
        // The channel titles are folded once per live grouping, not per key.
        b.build(src, FoldedQuery(u"matc"), {});
        // Both searches go through the same builder with the same live groups, so the second key
        // reuses the folded titles and the count stays at 1.
        QCOMPARE(b.liveIndexBuilds(), 1);
    }

    void rows()
    {
        World w;
        const QList<SearchRow> rows = searchRows(w.run("ana"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].id, QStringLiteral("live"));
        QCOMPARE(rows[0].title, QStringLiteral("Live TV"));
        QVERIFY(rows[0].wide);
        QCOMPARE(rows[0].height, 323.0);
        // This is the number given to the HD channel, the first of its group; the FHD one has 102.
        // It is not the id "101", which belongs to the FHD channel.
        QCOMPARE(rows[0].cards.first().subtitle, QStringLiteral("101"));
        QCOMPARE(rows[0].cards.last().subtitle, QStringLiteral("7"));
        QCOMPARE(rows[1].title, QStringLiteral("Movies"));
        QCOMPARE(rows[1].height, 398.0);
        // The catalog name is "Banana (1999)": the year leaves the title and becomes the card's
        // meta text.
        QCOMPARE(rows[1].cards.first().title, QStringLiteral("Banana"));
        QCOMPARE(rows[1].cards.first().meta, QStringList{"1999"});
        QCOMPARE(rows[2].title, QStringLiteral("Series"));
        // Only the rows with results.
        const QList<SearchRow> one = searchRows(w.run("bananas"));
        // "Banana" is shorter than the query and cannot contain it, which leaves only movie 3.
        QCOMPARE(one.size(), 0);  // the adult category is locked
        // Only movie 2 matches, so the live and series rows are left out rather than returned
        // empty.
        QCOMPARE(searchRows(w.run("outro")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSearchRows)
#include "test_search_rows.moc"
