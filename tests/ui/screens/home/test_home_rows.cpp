// The home rows as tables over small catalogs: which rows stand and in what order, continue watching
// (entries that no longer match skipped without counting, episodes found by their series), live now (the
// panel's channels, else the first non-adult category's), featured (the picks, else the first category,
// else a placeholder while the part loads), recently added (undated titles never), the caps, adult titles
// never shown, and the memo that keeps a redraw from walking the catalog.
#include "ui/screens/home/home_rows.h"

#include "ui/content/catalog_memo.h"

#include "core/xtream/xtream_client.h"
#include "home_fixture.h"
#include "ui/strings/tav_strings.h"

#include <QtTest>

using namespace home;

// Feeds HomeRows::build a hand-made HomeSource and compares the rows that come back as plain lists
// of row ids, card keys or titles, so one comparison covers both content and order. Card keys tell
// their kind by prefix: h plus the entry's kind and id for history, m for movies, s for series, l
// plus the group key for live. The builder mostly makes its lists in place; one table takes them
// from the catalog's memo instead and expects equal rows. The data functions fill the columns that
// the function of the same name then fetches.
Q_DECLARE_METATYPE(WatchEntry)
Q_DECLARE_METATYPE(TmdbPick)

namespace {

// A loading row gets an ellipsis after its id, so comparing this one list checks the order of the
// rows and which of them are placeholders: a loading featured row reads "featured_movies…".
QStringList ids(const QList<HomeRow> &rows)
{
    QStringList out;
    for (const HomeRow &r : rows)
        out.append(r.id + (r.loading ? QStringLiteral("…") : QString()));
    return out;
}

QStringList keys(const HomeRow &row)
{
    QStringList out;
    for (const HomeItem &i : row.items)
        out.append(i.key);
    return out;
}

// The result points into the caller's list and is good only while that list lives unchanged. It is
// null when the row is absent, so callers that dereference it at once depend on the row standing.
const HomeRow *find(const QList<HomeRow> &rows, const char *id)
{
    for (const HomeRow &r : rows)
        if (r.id == QLatin1String(id))
            return &r;
    return nullptr;
}

// An absent row and a row without cards both give an empty list. Where that difference matters,
// compare ids() or look at find() instead.
QStringList keysOf(const QList<HomeRow> &rows, const char *id)
{
    const HomeRow *r = find(rows, id);
    return r ? keys(*r) : QStringList();
}

// Without an id the titles of all rows are joined in row order, which lets a test state everything
// the screen shows in one list.
QStringList titlesOf(const QList<HomeRow> &rows, const char *id = nullptr)
{
    QStringList out;
    for (const HomeRow &r : rows)
        if (!id || r.id == QLatin1String(id))
            for (const HomeItem &i : r.items)
                out.append(i.card.title);
    return out;
}

// The title is read as UTF-8 so that accented ones such as "Três" match the names in the catalog.
// A year left out is 0.
TmdbPick pick(qint64 id, const char *title, qint64 year = 0)
{
    TmdbPick p;
    p.id = id;
    p.title = QString::fromUtf8(title);
    p.year = year;
    return p;
}

}  // namespace

// Each case builds its own catalog, source and HomeRows, so nothing is carried over between cases
// except the language, which is set globally.
class TestHomeRows : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row. It is needed
    // because some cases end with the language at "pt", and the expected texts elsewhere are
    // English.
    void init() { Strings::setLang(QStringLiteral("en")); }

    void noCatalogNoRows()
    {
        HomeRows rows;
        HomeSource src;
        // A history entry is given so that the empty result comes from the missing catalog and not
        // from a source that has nothing to show.
        src.history = {watched("movie", "1")};
        QVERIFY(rows.build(src).isEmpty());
    }

    // Which rows stand, in their fixed order; a row with nothing is left out, a loading placeholder stays.
    void rowOrder_data()
    {
        QTest::addColumn<bool>("vodLoading");
        QTest::addColumn<bool>("withHistory");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << false << true << QStringList{"continue",        "live",          "featured_movies",
                                                                    "featured_series", "recent_movies", "recent_series"};
        QTest::newRow("no history") << false << false
                                    << QStringList{"live", "featured_movies", "featured_series", "recent_movies",
                                                   "recent_series"};
        // With no movies in the catalog, recent_movies drops out altogether while featured_movies
        // stays as a loading line.
        QTest::newRow("movies loading") << true << false
                                        << QStringList{"live", "featured_movies…", "featured_series", "recent_series"};
    }
    void rowOrder()
    {
        QFETCH(bool, vodLoading);
        QFETCH(bool, withHistory);
        QFETCH(QStringList, expected);
        Parts p;
        p.live = QList<LiveStream>{channel("1", "Um", "1")};
        p.liveCats = cats({{"1", "Abertos"}});
        p.vodCats = cats({{"10", "Ação"}});
        p.seriesCats = cats({{"20", "Drama"}});
        // The list is left unset while the part loads: a placeholder needs both the part's name in
        // pending and a row that found no cards.
        if (!vodLoading)
            p.vod = QList<VodItem>{movie("1", "Filme (2020)", "10", 100)};
        p.series = QList<SeriesItem>{series("2", "Série", "20", 50)};
        auto catalog = catalogOf(p);
        if (vodLoading)
            catalog->pending.insert(QStringLiteral("vod"));
        HomeSource src;
        src.catalog = catalog;
        // The grouping is made from the catalog's own live part and handed over ready. Cases that
        // leave liveBuild unset get no live row.
        src.liveBuild = LiveGroups::build(catalog->live(), {}, true);
        if (withHistory)
            src.history = {watched("episode", "e1", "2")};
        HomeRows rows;
        const QList<HomeRow> built = rows.build(src);
        QCOMPARE(ids(built), expected);
        // The pointer is used only in the loading case, where the comparison above has already
        // proved that the row stands: a failed QCOMPARE returns from the function.
        const HomeRow *placeholder = find(built, "featured_movies");
        if (vodLoading) {
            QVERIFY(placeholder->items.isEmpty());
            QCOMPARE(placeholder->title, QStringLiteral("Featured movies"));
        }
    }

    // The history walk: what is shown and in which order; skipped entries leave room for later ones.
    void continueWatching_data()
    {
        QTest::addColumn<QList<WatchEntry>>("history");
        QTest::addColumn<QStringList>("expected");
        // The third argument is the series id. The episode is looked up by s1, yet its key is made
        // from its own id, giving "hepisodee9".
        QTest::newRow("movie and episode") << QList<WatchEntry>{watched("movie", "1"), watched("episode", "e9", "s1")}
                                           << QStringList{"hmovie1", "hepisodee9"};
        QTest::newRow("gone from the catalog")
            << QList<WatchEntry>{watched("movie", "404"), watched("movie", "2")} << QStringList{"hmovie2"};
        // Movie x1 lies in category 66, "Adultos", and series sx in 67, "XXX Shows". Nothing is
        // left to show, so the row itself is missing and keysOf gives an empty list.
        QTest::newRow("adult category") << QList<WatchEntry>{watched("movie", "x1"), watched("episode", "e", "sx")}
                                        << QStringList{};
        // Movie x2 lies in the ordinary category 10 and is dropped for its name, "Filme XXX". The
        // entry after it must still be shown.
        QTest::newRow("adult name") << QList<WatchEntry>{watched("movie", "x2"), watched("movie", "1")}
                                    << QStringList{"hmovie1"};
        // A catchup entry is found through its series id just as an episode is, so s1 gives a card
        // while the episode of the unknown series 404 does not.
        QTest::newRow("other kinds by series id")
            << QList<WatchEntry>{watched("catchup", "c1", "s1"), watched("episode", "e1", "404")}
            << QStringList{"hcatchupc1"};
        // The entry's own id equals that of an existing series, but its series id is empty.
        // Looking it up by the wrong field would produce a card here.
        QTest::newRow("an episode's id is not a series id")
            << QList<WatchEntry>{watched("episode", "s1", "")} << QStringList{};
        QList<WatchEntry> many;
        QStringList first20;
        for (int i = 0; i < 30; ++i) {
            // Every third entry is gone: 20 shown, the last coming from far down the history.
            const bool gone = i % 3 == 2;
            many.append(watched("movie", gone ? QStringLiteral("gone%1").arg(i) : QStringLiteral("n%1").arg(i)));
            if (!gone && first20.size() < 20)
                first20.append(QStringLiteral("hmovien%1").arg(i));
        }
        // Of the 30 entries the 10 with i % 3 == 2 are gone, which leaves exactly 20, ending with
        // n28. A builder that cut the history to 20 entries before looking them up would stop at i
        // = 19 and show 14 cards.
        QTest::newRow("cap counts only shown ones") << many << first20;
    }
    void continueWatching()
    {
        QFETCH(QList<WatchEntry>, history);
        QFETCH(QStringList, expected);
        QList<VodItem> movies{movie("1", "Um"), movie("2", "Dois"), movie("x1", "Quente", "66"), movie("x2", "Filme XXX")};
        // The catalog holds all of n0 to n29. The missing entries come from the history, which
        // names gone2, gone5 and so on in place of n2 and n5.
        for (int i = 0; i < 30; ++i)
            movies.append(movie(QStringLiteral("n%1").arg(i), QStringLiteral("N %1").arg(i)));
        Parts p;
        p.vodCats = cats({{"10", "Ação"}, {"66", "Adultos"}});
        p.seriesCats = cats({{"20", "Drama"}, {"67", "XXX Shows"}});
        p.vod = movies;
        p.series = QList<SeriesItem>{series("s1", "Série Um"), series("sx", "Noite", "67")};
        HomeSource src;
        src.catalog = catalogOf(p);
        src.history = history;
        HomeRows rows;
        QCOMPARE(keysOf(rows.build(src), "continue"), expected);
    }

    // One entry's card and hero: the subtitle, the time left, the picture's fallback, the details fetch.
    void resumeItemFields()
    {
        // 1800000 of 5400000 ms is 30 minutes of 90, so one hour is left and the progress is a
        // third. The entry has no picture of its own, so the card and the hero both take the
        // fallback.
        WatchEntry m = watched("movie", "1", {}, 1800000, 5400000);
        HomeItem a = resumeItem(m, QStringLiteral("http://fallback"), HomeAction::resumeMovie);
        QCOMPARE(a.card.subtitle, QStringLiteral("Movie · 1h left"));
        QCOMPARE(a.card.image, QStringLiteral("http://fallback"));
        QCOMPARE(a.hero.backdrop, QStringLiteral("http://fallback"));
        QCOMPARE(a.hero.meta, QStringList{"Movie"});
        QCOMPARE(a.hero.progressText, QStringLiteral("1h left"));
        QCOMPARE(*a.hero.progress, 1.0 / 3);
        QCOMPARE(a.hero.movieId, QStringLiteral("1"));

        // A duration of 0 must still give a progress, 0.0, and must not be divided by. The entry's
        // own picture now wins over the fallback, and no movie id is set, since an episode has no
        // movie details to ask for.
        WatchEntry e = watched("episode", "e1", "s1", 0, 0);
        e.img = QStringLiteral("http://still");
        HomeItem b = resumeItem(e, QStringLiteral("http://cover"), HomeAction::openSeries);
        QCOMPARE(b.card.subtitle, QStringLiteral("T1:E2"));  // no duration, no time left
        QCOMPARE(b.card.image, QStringLiteral("http://still"));
        QCOMPARE(*b.hero.progress, 0.0);
        QVERIFY(b.hero.movieId.isEmpty());

        // The text is made when the item is built, so the same entry gives a Portuguese subtitle
        // as soon as the language changes.
        Strings::setLang(QStringLiteral("pt"));
        QCOMPARE(resumeItem(m, {}, HomeAction::resumeMovie).card.subtitle, QStringLiteral("Filme · faltam 1h"));
    }

    void resumeRequestFields()
    {
        XtreamClient client(XtreamLogin{QStringLiteral("http://srv.test:8080"), QStringLiteral("u"), QStringLiteral("p")});
        // The title loses the year that the record's name carries. The play address joins the
        // server, the two login fields, the id and the record's mkv extension, and the position
        // goes through to the millisecond.
        const PlayRequest r = resumeRequest(client, watched("movie", "7", {}, 123456), movie("7", "Sete (1999)"));
        QCOMPARE(r.kind, QStringLiteral("movie"));
        QCOMPARE(r.id, QStringLiteral("7"));
        QCOMPARE(r.title, QStringLiteral("Sete"));
        QCOMPARE(r.url, QStringLiteral("http://srv.test:8080/movie/u/p/7.mkv"));
        QCOMPARE(r.startMs, 123456);
        QVERIFY(!r.ask);
        QVERIFY(!r.hasNext());
        QVERIFY(r.subtitle.isEmpty() && r.seriesId.isEmpty());
    }

    // Live now: the panel's names first, else the first non-adult category with channels; adult channels
    // dropped wherever they come from.
    void liveNow_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");  // channel titles
        // The catalog lists Globo before Band, so this order can only come from the panel's names.
        QTest::newRow("panel names") << QStringList{"Band", "Globo"} << QStringList{"Band", "Globo"};
        // Names that find no channel count as no names at all: the row falls back to the category
        // instead of disappearing.
        QTest::newRow("names match nothing") << QStringList{"Nowhere"} << QStringList{"CNN", "BBC"};
        QTest::newRow("no names: first non-adult category with channels") << QStringList{} << QStringList{"CNN", "BBC"};
        // One usable name is enough to keep the panel's choice: the adult channel is left out and
        // no category is added to make up for it.
        QTest::newRow("adult channel named by the panel") << QStringList{"Canal Privacy", "Band"} << QStringList{"Band"};
    }
    void liveNow()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        Parts p;
        // Category 9 is adult, 8 has no channels, 2 is the first that qualifies; "Canal Privacy" lies in a
        // clean category but its name is adult.
        p.liveCats = cats({{"9", "Adultos"}, {"8", "Vazio"}, {"2", "Notícias"}, {"1", "Abertos"}});
        // The list opens with Globo of category 1, while liveCats puts category 2 before it.
        // Choosing by the order of the channels instead of the categories would show Globo and
        // Band.
        p.live = QList<LiveStream>{channel("1", "Globo", "1"),      channel("3", "Band", "1"),
                                   channel("4", "CNN", "2", "104"), channel("6", "Hot", "9"),
                                   channel("5", "BBC", "2"),        channel("7", "Canal Privacy", "1")};
        auto catalog = catalogOf(p);
        HomeSource src;
        src.catalog = catalog;
        src.liveBuild = LiveGroups::build(catalog->live(), {}, true);
        src.homeLiveChannels = names;
        HomeRows rows;
        QCOMPARE(titlesOf(rows.build(src), "live"), expected);
    }

    void liveItemFields()
    {
        Parts p;
        p.liveCats = cats({{"1", "Abertos"}});
        p.live = QList<LiveStream>{channel("4", "CNN", "1", "104"), channel("5", "BBC", "1")};
        auto catalog = catalogOf(p);
        const LiveBuildPtr build = LiveGroups::build(catalog->live(), {}, true);
        // byId is searched by channel id and the result is dereferenced without a check, so the id
        // must belong to one of the channels above.
        const HomeItem a = liveItem(**build->byId.find(QStringLiteral("4")));
        // The key comes from the group and not from the channel id, so it names the same thing
        // that activating the card opens.
        QCOMPARE(a.key, QStringLiteral("l") + a.groupKey);
        QCOMPARE(a.card.subtitle, QStringLiteral("Live TV · 104"));
        QVERIFY(a.card.logoMode && a.card.liveBadge);
        QCOMPARE(a.hero.meta, QStringList{"Live TV"});
        // A live hero has no position, no backdrop and no movie id, so there is neither a progress
        // bar to draw nor any details to ask for.
        QVERIFY(!a.hero.progress && a.hero.movieId.isEmpty() && a.hero.backdrop.isEmpty());
        // BBC has no number, so the separating dot must go along with it.
        QCOMPARE(liveItem(**build->byId.find(QStringLiteral("5"))).card.subtitle, QStringLiteral("Live TV"));
    }

    // Featured movies: the picks in their order; no match falls back to the first non-adult category under
    // the same title; nothing at all while the part loads shows the placeholder.
    void featured_data()
    {
        QTest::addColumn<QList<TmdbPick>>("picks");
        QTest::addColumn<QStringList>("expected");
        // The picks name movie 3 before movie 1, the reverse of the catalog, so the expected order
        // shows that the picks decide it.
        QTest::newRow("picks") << QList<TmdbPick>{pick(30, "Três"), pick(10, "Um")} << QStringList{"m3", "m1"};
        QTest::newRow("picks match nothing") << QList<TmdbPick>{pick(99, "Nada")} << QStringList{"m1", "m3"};
        QTest::newRow("no picks") << QList<TmdbPick>{} << QStringList{"m1", "m3"};
        // TMDB id 40 does match movie 4, but that movie is in the adult category. The pick then
        // counts as no match and the fallback fills the row.
        QTest::newRow("adult pick never") << QList<TmdbPick>{pick(40, "Quente")} << QStringList{"m1", "m3"};
    }
    void featured()
    {
        QFETCH(QList<TmdbPick>, picks);
        QFETCH(QStringList, expected);
        QList<VodItem> movies{movie("1", "Um", "10"), movie("2", "Dois", "11"), movie("3", "Três", "10"),
                              movie("4", "Quente", "66"), movie("5", "Um XXX", "10")};
        // The ids are set afterwards because movie() takes none. A record keeps its TMDB id as
        // text while a pick carries a number, so 30 has to match "30".
        movies[0].tmdbId = QStringLiteral("10");
        movies[2].tmdbId = QStringLiteral("30");
        movies[3].tmdbId = QStringLiteral("40");
        Parts p;
        // The adult category comes first; the fallback takes category 10 and skips the adult title in it.
        p.vodCats = cats({{"66", "Adult"}, {"10", "Ação"}, {"11", "Drama"}});
        p.vod = movies;
        HomeSource src;
        src.catalog = catalogOf(p);
        src.featured.movies = picks;
        HomeRows rows;
        const QList<HomeRow> built = rows.build(src);
        QCOMPARE(keysOf(built, "featured_movies"), expected);
        QCOMPARE(find(built, "featured_movies")->title, QStringLiteral("Featured movies"));
    }

    // The placeholder stands only while its part loads and nothing was found; the recent rows have none.
    void placeholder_data()
    {
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("movies loading") << "vod" << QStringList{"featured_movies…", "featured_series", "recent_series"};
        QTest::newRow("series loading") << "series" << QStringList{"featured_movies", "featured_series…", "recent_movies"};
        // Without a pending part, missing series leave no trace: neither a placeholder nor an
        // empty row.
        QTest::newRow("nothing loading") << "" << QStringList{"featured_movies", "recent_movies"};
    }
    void placeholder()
    {
        QFETCH(QString, pending);
        QFETCH(QStringList, expected);
        Parts p;
        p.vodCats = cats({{"10", "Ação"}});
        p.seriesCats = cats({{"20", "Drama"}});
        if (pending != QLatin1String("vod"))
            p.vod = QList<VodItem>{movie("1", "Um", "10", 5)};
        // Series are filled in only while the movies load. In the other two cases they are
        // missing, once with the part pending and once without, and only the first of these may
        // give a placeholder.
        if (pending == QLatin1String("vod"))
            p.series = QList<SeriesItem>{series("2", "Dois", "20", 5)};
        auto catalog = catalogOf(p);
        if (!pending.isEmpty())
            catalog->pending.insert(pending);
        HomeSource src;
        src.catalog = catalog;
        HomeRows rows;
        QCOMPARE(ids(rows.build(src)), expected);
    }

    // Recently added: dated titles only, newest first, adult never; series by their last change.
    void recentRows()
    {
        Parts p;
        p.vodCats = cats({{"10", "Ação"}, {"66", "Pornô"}});
        p.seriesCats = cats({{"20", "Drama"}});
        p.vod = QList<VodItem>{movie("a", "A", "10", 300), movie("b", "B", "10", 0),       movie("c", "C", "66", 900),
                               movie("d", "D", "10", 500), movie("e", "E xxx", "10", 999), movie("f", "F", "10", 300)};
        // Series: the time added would order them the other way round.
        p.series = QList<SeriesItem>{series("x", "X", "20", 10, 900), series("y", "Y", "20", 20, 100),
                                     series("z", "Z", "20", 0, 999)};
        HomeSource src;
        src.catalog = catalogOf(p);
        HomeRows rows;
        const QList<HomeRow> built = rows.build(src);
        // d leads with 500, then a and f share 300 and keep their catalog order. b has no date,
        // and the newest two, e with 999 and c with 900, are adult by name and by category.
        QCOMPARE(keysOf(built, "recent_movies"), (QStringList{"md", "ma", "mf"}));
        // y changed at 20 and x at 10, so y comes first. z was added last of all but has no change
        // date, which keeps it out.
        QCOMPARE(keysOf(built, "recent_series"), (QStringList{"sy", "sx"}));
    }

    // More than 20 candidates anywhere: the first 20.
    void caps()
    {
        QList<VodItem> movies;
        QList<SeriesItem> shows;
        QList<LiveStream> live;
        QList<WatchEntry> history;
        for (int i = 0; i < 45; ++i) {
            const QString n = QString::number(i);
            // Dates fall as i grows, so date order equals catalog order and the cap is easy to
            // read: m0 with 1000 down to m19 with 981.
            movies.append(movie(n, QStringLiteral("Filme ") + n, "10", 1000 - i));
            shows.append(series(n, QStringLiteral("Série ") + n, "20", 1000 - i));
            live.append(channel(n, QStringLiteral("Canal ") + n, "1"));
            history.append(watched("movie", n));
        }
        Parts p;
        p.vodCats = cats({{"10", "Ação"}});
        p.seriesCats = cats({{"20", "Drama"}});
        p.liveCats = cats({{"1", "Abertos"}});
        p.vod = movies;
        p.series = shows;
        p.live = live;
        auto catalog = catalogOf(p);
        HomeSource src;
        src.catalog = catalog;
        src.history = history;
        src.liveBuild = LiveGroups::build(catalog->live(), {}, true);
        HomeRows rows;
        const QList<HomeRow> built = rows.build(src);
        // The number of rows is checked first, because the loop below would say nothing about a
        // row that is missing.
        QCOMPARE(built.size(), 6);
        for (const HomeRow &r : built)
            QVERIFY2(r.items.size() == 20, qPrintable(r.id));
        QCOMPARE(keysOf(built, "recent_movies").first(), QStringLiteral("m0"));
        QCOMPARE(keysOf(built, "recent_movies").last(), QStringLiteral("m19"));
    }

    // A catalog that lists an id twice shows the title once: a key names one card.
    void repeatedIdsOnce()
    {
        Parts p;
        p.vodCats = cats({{"10", "Ação"}});
        // Movie 1's second record has a date between the other two, so without the check for
        // repeats the recent row would read m1, m1, m2.
        p.vod = QList<VodItem>{movie("1", "Um", "10", 9), movie("1", "Um outra vez", "10", 8), movie("2", "Dois", "10", 7)};
        HomeSource src;
        src.catalog = catalogOf(p);
        // The history repeats its entry as well, and two cards with the key "hmovie1" could not be
        // told apart.
        src.history = {watched("movie", "1"), watched("movie", "1")};
        HomeRows rows;
        const QList<HomeRow> built = rows.build(src);
        QCOMPARE(keysOf(built, "recent_movies"), (QStringList{"m1", "m2"}));
        QCOMPARE(keysOf(built, "featured_movies"), (QStringList{"m1", "m2"}));
        QCOMPARE(keysOf(built, "continue"), QStringList{"hmovie1"});
        // The history finds the first record of the id.
        QCOMPARE(find(built, "continue")->items.first().movie.name, QStringLiteral("Um"));
    }

    // Adult titles and categories never reach any row, whatever the panel names.
    void adultNeverShown()
    {
        Parts p;
        p.liveCats = cats({{"9", "XXX"}, {"1", "Abertos"}});
        p.vodCats = cats({{"66", "Adultos"}, {"10", "Ação"}});
        p.seriesCats = cats({{"67", "+18"}, {"20", "Drama"}});
        p.live = QList<LiveStream>{channel("1", "Sexy Hot", "1"), channel("2", "Hot", "9"), channel("3", "Band", "1")};
        p.vod = QList<VodItem>{movie("1", "Hentai Night", "10", 9), movie("2", "Calor", "66", 9),
                               movie("3", "Boa", "10", 1)};
        p.series = QList<SeriesItem>{series("1", "Só Adultos", "20", 9), series("2", "Noite", "67", 9),
                                     series("3", "Bom", "20", 1)};
        // This gives "Calor", a movie of the adult category, the TMDB id of the first pick below,
        // so that the pick finds a record and the record must still be refused.
        p.vod.value()[1].tmdbId = QStringLiteral("5");
        auto catalog = catalogOf(p);
        HomeSource src;
        src.catalog = catalog;
        src.liveBuild = LiveGroups::build(catalog->live(), {}, true);
        // Two of the three names are adult, "Sexy Hot" by its name and "Hot" by its category,
        // which leaves Band.
        src.homeLiveChannels = {"Sexy Hot", "Hot", "Band"};
        src.featured.movies = {pick(5, "Calor"), pick(6, "Hentai Night")};
        // The four entries point at two adult movies and at episodes of two adult series, so the
        // continue row has to be missing.
        src.history = {watched("movie", "1"), watched("movie", "2"), watched("episode", "e", "1"),
                       watched("episode", "f", "2")};
        HomeRows rows;
        const QList<HomeRow> built = rows.build(src);
        // One title for each of five rows: live, featured movies, featured series, recent movies,
        // recent series. Both featured rows skip their adult first category and take the second.
        QCOMPARE(titlesOf(built).join(u','), QStringLiteral("Band,Boa,Bom,Boa,Bom"));
    }

    // The row ids do not follow the language; the titles do.
    void stableIds()
    {
        Parts p;
        p.vodCats = cats({{"10", "Ação"}});
        p.vod = QList<VodItem>{movie("1", "Um", "10", 9)};
        HomeSource src;
        src.catalog = catalogOf(p);
        HomeRows rows;
        const QList<HomeRow> en = rows.build(src);
        Strings::setLang(QStringLiteral("pt"));
        // The same builder and source are used again, so nothing it kept from the first build may
        // bring English text into the second.
        const QList<HomeRow> pt = rows.build(src);
        QCOMPARE(ids(en), ids(pt));
        QCOMPARE(en.first().title, QStringLiteral("Featured movies"));
        QCOMPARE(pt.first().title, QStringLiteral("Filmes em destaque"));
        QCOMPARE(pt.first().items.first().hero.meta.first(), QStringLiteral("Filme"));
    }

    // The lists and indexes made off the GUI thread (the catalog's memo, as the controller takes them)
    // give the very rows the builder makes in place, over every kind of catalog.
    void madeOffThreadSameRows_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::newRow("everything") << 0;
        QTest::newRow("adult titles and categories") << 1;
        QTest::newRow("ids listed twice") << 2;
        QTest::newRow("picks by TMDB id and by title") << 3;
        QTest::newRow("movies still loading") << 4;
        QTest::newRow("no featured picks: the first category") << 5;
    }
    void madeOffThreadSameRows()
    {
        QFETCH(int, fixture);
        Parts p;
        p.live = QList<LiveStream>{channel("1", "Canal Um HD", "1", "1"), channel("2", "Canal Dois", "1", "2"),
                                   channel("3", "Canal XXX", "9", "3")};
        p.liveCats = cats({{"9", "Adultos"}, {"1", "Abertos"}});
        p.vodCats = cats({{"666", "XXX Adultos"}, {"10", "Ação"}, {"11", "Drama"}});
        p.seriesCats = cats({{"20", "Drama"}, {"21", "Comédia"}});
        QList<VodItem> movies;
        // The remainders put the dates out of list order and make ties: movies 1 and 30 both get
        // 1008. Both ways of building must then sort alike and settle equal dates alike.
        for (int i = 1; i <= 30; ++i)
            movies.append(movie(QString::number(i), QStringLiteral("Filme %1 (20%2)").arg(i).arg(i % 20 + 10),
                                i % 3 ? QStringLiteral("10") : QStringLiteral("11"), 1000 + (i * 37) % 29));
        QList<SeriesItem> shows;
        // Ids run from 101 to 125, so the history's 104 and 110 are series 4 and 10. Dates repeat
        // after 17 steps: series 1 and 18 both get 511.
        for (int i = 1; i <= 25; ++i)
            shows.append(series(QString::number(100 + i), QStringLiteral("Série %1").arg(i),
                                i % 2 ? QStringLiteral("20") : QStringLiteral("21"), 500 + (i * 11) % 17));
        // Movie 404 is not in the catalog, so the lookup through the indexes also has a miss to
        // skip.
        QList<WatchEntry> history{watched("movie", "3"), watched("episode", "e1", "104"), watched("movie", "7"),
                                  watched("movie", "404"), watched("episode", "e2", "110")};
        TmdbFeatured featured;
        if (fixture == 1) {
            // Both adult movies carry the newest dates and are put at the front of the history, so
            // they would lead their rows if either way of building let them through.
            movies.append(movie("90", "Filme adulto", "666", 5000));
            movies.append(movie("91", "Porn star (2020)", "10", 6000));
            history.prepend(watched("movie", "90"));
            history.prepend(watched("movie", "91"));
        } else if (fixture == 2) {
            // The repeated movie comes after its first record and the repeated series before it.
            // Both ids are in the history, so a different choice between the two records would
            // show in the titles.
            movies.append(movie("3", "Filme 3 de novo", "10", 9000));
            shows.prepend(series("104", "Série 4 primeiro", "20", 9000));
        } else if (fixture == 3) {
            // movies[4] is movie 5. The first pick shares only its TMDB id with that movie, the
            // others only a title, and the last movie pick also gives the year 2022 found in the
            // name of movie 12.
            movies[4].tmdbId = QStringLiteral("555");
            featured.movies = {pick(555, "Outro nome"), pick(1, "Filme 9"), pick(2, "Filme 12", 2022)};
            featured.series = {pick(3, "Série 2")};
        }
        if (fixture != 4)
            p.vod = movies;
        p.series = shows;
        auto catalog = catalogOf(p);
        if (fixture == 4)
            catalog->pending.insert(QStringLiteral("vod"));
        if (fixture == 5)
            featured = TmdbFeatured();
        HomeSource src;
        src.catalog = catalog;
        src.history = history;
        src.liveBuild = LiveGroups::build(catalog->live(), {}, true);
        src.homeLiveChannels = fixture == 0 ? QStringList{QStringLiteral("Canal Dois"), QStringLiteral("Canal Um")}
                                            : QStringList();
        src.featured = featured;
        // Each build here uses a fresh HomeRows, so neither result can borrow lists that another
        // one kept.
        const QList<HomeRow> inPlace = HomeRows().build(src);

        CatalogMemoHub *hub = CatalogMemoHub::of(catalog.get());
        CatalogMemo<HomeListsKey, HomeLists> lists;
        CatalogMemo<HomeLiveKey, HomeLive> live;
        const HomeListsKey listsKey = homeListsKey(catalog, featured);
        const HomeLiveKey liveKey = homeLiveKey(*catalog, src.liveBuild, src.homeLiveChannels, {});
        HomeSource prepared = src;
        // With this set the builder uses the lists and the live part it is handed and makes none
        // itself, so a null one means that they are still on their way.
        prepared.prepared = true;
        // The first get for a key starts the work and returns nothing yet. The same call with the
        // same key returns the result once it has landed.
        QVERIFY(!lists.get(hub, listsKey, [](const HomeListsKey &k) { return makeHomeLists(k); }));
        QVERIFY(!live.get(hub, liveKey, makeHomeLive));
        // Until they land the rows that need them are loading lines.
        const QList<HomeRow> before = HomeRows().build(prepared);
        // History and recent rows have no placeholder, so they are absent for now, while the live
        // row stands as a loading line.
        QVERIFY(!find(before, "continue") && !find(before, "recent_movies"));
        QVERIFY(find(before, "live")->loading);
        // QTRY_VERIFY keeps the event loop running while it waits, which lets results from the
        // other thread be delivered. A plain blocking wait could hold them back.
        QTRY_VERIFY_WITH_TIMEOUT(lists.ready(listsKey) && live.ready(liveKey), 5000);
        prepared.lists = lists.get(hub, listsKey, [](const HomeListsKey &k) { return makeHomeLists(k); });
        prepared.live = live.get(hub, liveKey, makeHomeLive);
        const QList<HomeRow> offThread = HomeRows().build(prepared);

        // Equal ids are also what makes the loop safe, since it dereferences find() for every row
        // made in place.
        QCOMPARE(ids(offThread), ids(inPlace));
        // Keys alone would not tell two records of one id apart, such as "Filme 3" and "Filme 3 de
        // novo", so the titles are compared too.
        for (const HomeRow &r : inPlace) {
            QCOMPARE(keys(*find(offThread, qPrintable(r.id))), keys(r));
            QCOMPARE(titlesOf(offThread, qPrintable(r.id)), titlesOf(inPlace, qPrintable(r.id)));
        }
        // Without this, two empty results would pass the comparison above.
        QVERIFY(!inPlace.isEmpty());
    }

    // The catalog-wide lists are computed again only when the memo key changes; the history's id indexes
    // are made with them, once per list.
    void memo()
    {
        Parts p;
        p.vodCats = cats({{"10", "Ação"}});
        p.seriesCats = cats({{"20", "Drama"}});
        p.vod = QList<VodItem>{movie("1", "Um", "10", 9)};
        p.series = QList<SeriesItem>{series("2", "Dois", "20", 9)};
        auto catalog = catalogOf(p);
        HomeSource src;
        src.catalog = catalog;
        src.history = {watched("movie", "1")};
        HomeRows rows;
        rows.build(src);
        QCOMPARE(rows.listBuilds(), 1);
        QCOMPARE(rows.indexBuilds(), 2);  // the movies' and the series' indexes, with the lists
        // The history is not part of the key. A new entry changes the continue row, which is found
        // through the indexes already made.
        src.history.append(watched("episode", "e", "2"));
        rows.build(src);
        QCOMPARE(rows.listBuilds(), 1);  // same key: nothing recomputed
        QCOMPARE(rows.indexBuilds(), 2);
        rows.build(src);
        QCOMPARE(rows.indexBuilds(), 2);

        src.featured.movies = {pick(1, "Um")};  // a new featured object
        rows.build(src);
        QCOMPARE(rows.listBuilds(), 2);
        TmdbFeatured same = src.featured;  // a copy is the same object
        src.featured = same;
        rows.build(src);
        QCOMPARE(rows.listBuilds(), 2);

        // The key covers what is pending, because a featured row without cards must become a
        // placeholder when its part starts to load.
        catalog->pending.insert(QStringLiteral("series"));  // a part started loading
        rows.build(src);
        QCOMPARE(rows.listBuilds(), 3);
        catalog->at = catalog->at->addSecs(60);  // a refresh
        rows.build(src);
        QCOMPARE(rows.listBuilds(), 4);

        // A movie part with as many titles: the lists and the movies' index are made again for the new
        // list (the featured row shows its records, not the old ones).
        CatalogPart vod;
        vod.name = QStringLiteral("vod");
        vod.vod = shareList(QList<VodItem>{movie("1", "Um de novo", "10", 9)});
        catalog->set(vod);
        const QList<HomeRow> renewed = rows.build(src);
        // The two checks cover separate paths: the continue row finds its movie through the index,
        // the featured row through the lists.
        QCOMPARE(find(renewed, "continue")->items.first().movie.name, QStringLiteral("Um de novo"));
        QCOMPARE(find(renewed, "featured_movies")->items.first().movie.name, QStringLiteral("Um de novo"));
        QCOMPARE(rows.listBuilds(), 5);
        // Four more list builds added a single index, the one for the replaced movie list. The
        // series list was never replaced, so its index is still the first.
        QCOMPARE(rows.indexBuilds(), 3);

        // Another catalog: recomputed even with the same counts and time.
        auto other = catalogOf(p);
        // The pending part and the time are made equal to the first catalog's, so neither of them
        // can be what causes the sixth build.
        other->pending.insert(QStringLiteral("series"));
        other->at = catalog->at;
        src.catalog = other;
        rows.build(src);
        QCOMPARE(rows.listBuilds(), 6);
    }
};

// Runs on a core application without windows. The rows are plain data, and the off-thread case
// needs no more than its event loop.
QTEST_GUILESS_MAIN(TestHomeRows)
#include "test_home_rows.moc"
