// The browser's builders over small catalogs: the initial selection, the entries of each selection key
// (recent from the history, favourites, search by text and by person, a category) with the hidden and
// adult rules, the filter, the order memo, the body that stands in for an empty grid, the texts, the
// grid's columns and its edge-aware moves.
#include "vod_fixture.h"
#include "ui/screens/vod/vod_rows.h"
#include "ui/strings/tav_strings.h"

#include <QtTest>

using namespace vodt;

namespace {

// Movies 1..6 in categories 10 (Ação), 11 (Adultos XXX), 12 (Drama, hidden when asked), 13 (Comédia).
std::shared_ptr<Catalog> sample()
{
    Parts p;
    // The adult category stands first on purpose: a selection that simply took the first category
    // would land on 11, so the initial-selection rows can tell the two apart.
    p.vodCats = cats({{"11", "Adultos XXX"}, {"10", "Ação"}, {"12", "Drama"}, {"13", "Comédia"}});
    // The fourth value is the time added, which the order rows rely on: oldest first gives 6
    // (100), 3 (300), 1 (500), 5 (700), 2 (900). Delta's 0 means undated. Gamma shares Bruno Dias
    // with Alpha, so a cast search would find both if Drama were not hidden.
    p.vod = QList<VodItem>{
        movie("1", "Alpha (2001)", "10", 500, "Ana Lima, Bruno Dias", "Carla Souza", "901", 2001),
        movie("2", "Beta", "11", 900),
        movie("3", "Gamma", "12", 300, "Bruno Dias"),
        movie("4", "Delta", "10", 0),
        movie("5", "Épsilon", "13", 700),
        movie("6", "Alphaville", "10", 100),
    };
    p.seriesCats = cats({{"20", "Séries"}, {"21", "Escondida"}});
    // Sete has no time added (0) and only a last change of 400, while Oito has a time added of
    // 800; seriesDate depends on that difference. Nove is alone in category 21, so hiding 21
    // removes exactly one series.
    p.series = QList<SeriesItem>{series("7", "Sete", "20", 0, 400), series("8", "Oito", "20", 800),
                                 series("9", "Nove", "21", 600)};
    return catalogOf(p);
}

// Turns positions in the list into ids, keeping their order, so that the expectations name titles
// and don't depend on where the catalog stores them.
QStringList ids(const VodList &list, const std::vector<int> &positions)
{
    QStringList out;
    for (const int p : positions)
        out.append(list.id(p));
    return out;
}

// One catalog, one browser and one set of preferences, as a screen would hold them. The helpers
// ask for the ordered entries again at each call, so a test may change `prefs`, `movies` or the
// catalog between two calls and the next call sees it. `browse` lives as long as the World, which
// lets orderMemo count its builds.
struct World
{
    std::shared_ptr<Catalog> catalog = sample();
    VodBrowse browse;
    VodPrefs prefs;
    bool movies = true;
    VodList list() const { return VodList(*catalog, movies); }
    QList<Category> categories() const { return movies ? *catalog->vodCats() : *catalog->seriesCats(); }
    // Catalog, list, kind and order go in at each call; `browse` decides whether its kept entries
    // still fit them or new ones are made.
    VodOrderedPtr ordered() { return browse.all(catalog.get(), list(), movies ? "movie" : "series", prefs.order); }
    QStringList items(const QString &key, const QString &query = {}, const PersonCredits &credits = {})
    {
        // The positions returned by `browse.items` are read through the list of the same ordered
        // entries, so both must come from this one `o`.
        const VodOrderedPtr o = ordered();
        return ids(o->list, browse.items(*o, categories(), prefs, key, query, credits));
    }
    // Like `items`, but with the typed filter applied on top and without person credits.
    QStringList shown(const QString &key, const QString &filter, const QString &query = {})
    {
        const VodOrderedPtr o = ordered();
        return ids(o->list, browse.shown(*o, categories(), prefs, key, query, PersonCredits(), filter));
    }
    QString initial()
    {
        const VodOrderedPtr o = ordered();
        return browse.initial(*o, categories(), prefs);
    }
};

PersonCredits creditsFor(const QString &kind, const QStringList &tmdb)
{
    PersonCredits c;
    // Indexing alone inserts an empty set, so both kinds have an entry even when no id is given:
    // for "movie" and {"901"} the result is movie {901} and series {}.
    c.tmdbIds[QStringLiteral("movie")];
    c.tmdbIds[QStringLiteral("series")];
    for (const QString &id : tmdb)
        c.tmdbIds[kind].insert(id);
    return c;
}

}  // namespace

// QtTest runs initTestCase once before the tests, then each test slot once per row of the slot
// with the same name and `_data`. Each run builds its own World, so no memo or preference carries
// over from one row to the next.
class TestVodRows : public QObject
{
    Q_OBJECT

private slots:
    // The text tests compare whole English sentences, so the language is fixed before any of them
    // runs.
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    void initialSelection_data()
    {
        QTest::addColumn<QList<WatchEntry>>("history");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("expected");
        // The first category is adult: the first non-adult visible one is chosen.
        QTest::newRow("no history") << QList<WatchEntry>() << QStringList() << false << "10";
        // With 10 hidden, the walk passes 11 (adult) and 10 (hidden) and stops at 12.
        QTest::newRow("no history, first non-adult hidden") << QList<WatchEntry>() << QStringList{"10"} << false << "12";
        QTest::newRow("a watched movie") << QList<WatchEntry>{watched("movie", "3")} << QStringList() << false << "#recent";
        // Movie 3 is in the hidden category 12, so the recent entry would have nothing to show,
        // and the choice falls back to the first usable category.
        QTest::newRow("watched only in a hidden category")
            << QList<WatchEntry>{watched("movie", "3")} << QStringList{"12"} << false << "10";
        QTest::newRow("watched only in an adult one, locked")
            << QList<WatchEntry>{watched("movie", "2")} << QStringList() << false << "10";
        QTest::newRow("watched only in an adult one, unlocked")
            << QList<WatchEntry>{watched("movie", "2")} << QStringList() << true << "#recent";
        // The episode's series id is "3", which is also a movie's id. Matching by id without
        // looking at the entry's kind would wrongly choose the recent entry here.
        QTest::newRow("an episode is not a movie")
            << QList<WatchEntry>{watched("episode", "e1", "3")} << QStringList() << false << "10";
        // Hiding 10, 12 and 13 leaves only the locked adult category, so the recent entry is
        // chosen even though the history is empty.
        QTest::newRow("every category hidden or adult")
            << QList<WatchEntry>() << QStringList{"10", "12", "13"} << false << "#recent";
    }
    void initialSelection()
    {
        QFETCH(QList<WatchEntry>, history);
        QFETCH(QStringList, hidden);
        QFETCH(bool, unlocked);
        QFETCH(QString, expected);
        World w;
        w.prefs.history = history;
        w.prefs.hidden = hidden;
        w.prefs.unlocked = unlocked;
        QCOMPARE(w.initial(), expected);
    }

    void recentFromHistory()
    {
        // A series watched twice (two episodes) is listed once, at its newest episode's place; a title
        // gone from the catalog and one in a hidden category are skipped.
        World w;
        w.movies = false;
        // Newest first: e9 puts series 8 in front and e2 puts 7 second. The movie entry "7" is of
        // the other kind, e1 repeats 8, 404 is not in the catalog, and 9 belongs to category 21.
        w.prefs.history = {watched("episode", "e9", "8"), watched("episode", "e2", "7"),   watched("movie", "7"),
                           watched("episode", "e1", "8"), watched("episode", "e5", "404"), watched("episode", "e6", "9")};
        w.prefs.hidden = {"21"};
        QCOMPARE(w.items("#recent"), (QStringList{"8", "7"}));
        // The same World is asked again: hiding is applied per call, so 9 comes back, in last
        // place because its entry is the last in the history.
        w.prefs.hidden.clear();
        QCOMPARE(w.items("#recent"), (QStringList{"8", "7", "9"}));
    }

    void favouritesAndCategories_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("expected");
        const int newest = int(CatalogOrder::newest), az = int(CatalogOrder::alphabetical),
                  oldest = int(CatalogOrder::oldest);
        // Favourites: 6, 2 (adult), 3 (hidden), 1: in the chosen order, never hidden, adult once unlocked.
        QTest::newRow("fav newest") << newest << false << "#fav" << QStringList{"1", "6"};
        QTest::newRow("fav a-z") << az << false << "#fav" << QStringList{"1", "6"};
        // Times added 100, 500 and 900 give 6, 1, 2. Movie 3, at 300, would come second, but
        // unlocking lifts only the adult rule and not the hidden one.
        QTest::newRow("fav oldest unlocked") << oldest << true << "#fav" << QStringList{"6", "1", "2"};
        // A category: its entries in the order, undated last.
        QTest::newRow("category newest") << newest << false << "10" << QStringList{"1", "6", "4"};
        // Delta has the time 0, so a plain ascending sort would put it first; undated entries go
        // last in this direction too.
        QTest::newRow("category oldest") << oldest << false << "10" << QStringList{"6", "1", "4"};
        QTest::newRow("category a-z") << az << false << "10" << QStringList{"1", "6", "4"};  // Alpha, Alphaville, Delta
        // A key that matches no category gives an empty list.
        QTest::newRow("unknown category") << newest << false << "99" << QStringList();
    }
    void favouritesAndCategories()
    {
        QFETCH(int, order);
        QFETCH(bool, unlocked);
        QFETCH(QString, key);
        QFETCH(QStringList, expected);
        World w;
        w.prefs.order = CatalogOrder(order);
        w.prefs.unlocked = unlocked;
        // Stored in an order that matches none of the expected results, so an answer that kept the
        // stored order would fail.
        w.prefs.favourites = {"6", "2", "3", "1"};
        w.prefs.hidden = {"12"};
        QCOMPARE(w.items(key), expected);
    }

    void adultCategoryShownOnlyUnlocked()
    {
        World w;
        // Asking for the adult category by its own key gives nothing while locked, so the rule
        // doesn't depend on the column refusing the selection.
        QCOMPARE(w.shown("11", {}), QStringList());
        w.prefs.unlocked = true;
        QCOMPARE(w.shown("11", {}), QStringList{"2"});
    }

    void searchByTextAndPerson_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("tmdb");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("title, folded") << "ALPHA" << QStringList() << false << QStringList{"1", "6"};
        QTest::newRow("accent folded") << "epsi" << QStringList() << false << QStringList{"5"};
        // Cast from three characters, whatever the blanks; Gamma's category is hidden.
        QTest::newRow("cast") << "brunodias" << QStringList() << false << QStringList{"1"};
        // "an" is inside "Ana Lima", but two letters don't search the cast, and no title contains
        // them.
        QTest::newRow("two letters: titles only") << "an" << QStringList() << false << QStringList();
        QTest::newRow("director") << "carla" << QStringList() << false << QStringList{"1"};
        // "someone" matches no title, cast or director; movie 1 is found only because its id 901
        // is among the person's credits.
        QTest::newRow("person credits") << "someone" << QStringList{"901"} << false << QStringList{"1"};
        QTest::newRow("adult by title, locked") << "beta" << QStringList() << false << QStringList();
        QTest::newRow("adult by title, unlocked") << "beta" << QStringList() << true << QStringList{"2"};
        // A query of blanks counts as no query, and the credits given with it are then ignored,
        // although 901 would match movie 1.
        QTest::newRow("empty query") << "  " << QStringList{"901"} << false << QStringList();
    }
    void searchByTextAndPerson()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, tmdb);
        QFETCH(bool, unlocked);
        QFETCH(QStringList, expected);
        World w;
        // Without this, "brunodias" would find Gamma (3) as well as Alpha (1).
        w.prefs.hidden = {"12"};
        w.prefs.unlocked = unlocked;
        QCOMPARE(w.items("#search", query, creditsFor("movie", tmdb)), expected);
    }

    void filterKeepsMatches()
    {
        World w;
        // The filter looks at the title ("alp" leaves out Delta) and, in the next line, at the
        // director; blanks alone leave the category whole.
        QCOMPARE(w.shown("10", "alp"), (QStringList{"1", "6"}));
        QCOMPARE(w.shown("10", "carla"), QStringList{"1"});
        QCOMPARE(w.shown("10", "  "), (QStringList{"1", "6", "4"}));
        QCOMPARE(w.shown("10", "zzz"), QStringList());
    }

    void orderMemo()
    {
        World w;
        const VodOrderedPtr first = w.ordered();
        QCOMPARE(w.browse.builds(), 1);
        QCOMPARE(w.ordered(), first);  // same catalog, kind, order and list: kept
        QCOMPARE(w.browse.builds(), 1);
        // The order is part of what the memo is kept for, so changing it costs one new build.
        w.prefs.order = CatalogOrder::oldest;
        w.ordered();
        QCOMPARE(w.browse.builds(), 2);
        // A new list of the same part (a refresh with as many titles) is made anew.
        w.prefs.order = CatalogOrder::oldest;
        CatalogPart part;
        part.name = QStringLiteral("vod");
        // The copy has the same titles and the same count, so only the identity of the list tells
        // the memo that its entries are out of date.
        part.vod = shareList(QList<VodItem>(*w.catalog->vod()));
        w.catalog->set(part);
        w.ordered();
        QCOMPARE(w.browse.builds(), 3);
        // The other kind has its own list, so asking for it builds a fourth time.
        w.movies = false;
        w.ordered();
        QCOMPARE(w.browse.builds(), 4);
    }

    // The entries and indexes the catalog's memo makes off the GUI thread are those made in place, for
    // both kinds and every order.
    void madeOffThreadSame_data()
    {
        QTest::addColumn<bool>("movies");
        QTest::addColumn<int>("order");
        // Two kinds by three orders: six rows.
        for (const bool movies : {true, false})
            for (const CatalogOrder o : {CatalogOrder::newest, CatalogOrder::oldest, CatalogOrder::alphabetical})
                QTest::addRow("%s, %s", movies ? "movies" : "series", qPrintable(CatalogOrderX::name(o)))
                    << movies << int(o);
    }
    void madeOffThreadSame()
    {
        QFETCH(bool, movies);
        QFETCH(int, order);
        World w;
        w.movies = movies;
        w.prefs.order = CatalogOrder(order);
        // Made synchronously by the World's own browser, this is the reference that the off-thread
        // result is compared with.
        const VodOrderedPtr inPlace = w.ordered();
        QVERIFY(!vodOrderedOf(*w.catalog, movies, w.prefs.order));  // started, not made yet
        // The macro runs the event loop between tries, and each try asks again; the call gives
        // null until the entries are ready.
        QTRY_VERIFY_WITH_TIMEOUT(vodOrderedOf(*w.catalog, movies, w.prefs.order), 5000);
        const VodOrderedPtr made = vodOrderedOf(*w.catalog, movies, w.prefs.order);
        // Equal positions alone would not be enough: the id index and the positions of each
        // category are looked up separately, so they are compared too.
        QCOMPARE(made->positions, inPlace->positions);
        QCOMPARE(made->byId(), inPlace->byId());
        for (const Category &c : w.categories())
            QCOMPARE(made->inCategory(c.id), inPlace->inCategory(c.id));
        // The off-thread entries must refer to the catalog's own list and not to a copy, because
        // the memo recognises a list by its identity.
        QCOMPARE(made->list.identity(), w.list().identity());
        // The other kind's memo is its own: still there after this kind's.
        QVERIFY(!vodOrderedOf(*w.catalog, !movies, w.prefs.order));
        QTRY_VERIFY_WITH_TIMEOUT(vodOrderedOf(*w.catalog, !movies, w.prefs.order), 5000);
        // Compared with the handle taken earlier: making the other kind neither replaced nor
        // dropped this one.
        QCOMPARE(vodOrderedOf(*w.catalog, movies, w.prefs.order), made);
    }

    void seriesDate()
    {
        // A series is dated by its time added, else by its last change.
        World w;
        w.movies = false;
        QCOMPARE(w.items("20"), (QStringList{"8", "7"}));
        w.prefs.order = CatalogOrder::oldest;
        // This direction proves the fallback: if Sete's last change were ignored it would be
        // undated, and so last in both orders.
        QCOMPARE(w.items("20"), (QStringList{"7", "8"}));
    }

    void bodyMatrix_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("expected");
        const int loadingB = int(VodBody::loading), failure = int(VodBody::failure), empty = int(VodBody::empty),
                  none = int(VodBody::noResults);
        QTest::newRow("loading category") << true << false << "10"
                                          << "" << loadingB;
        QTest::newRow("loading search") << true << false << "#search"
                                        << "" << loadingB;
        // The recent and favourites entries show the empty text during a load; only a category or
        // a search shows the loading body.
        QTest::newRow("loading recent") << true << false << "#recent"
                                        << "" << empty;
        QTest::newRow("loading fav") << true << false << "#fav"
                                     << "" << empty;
        // A typed filter decides before the empty text does, so the viewer reads that nothing
        // matched.
        QTest::newRow("loading fav filtered") << true << false << "#fav"
                                              << "x" << none;
        // Loading wins over an earlier failure, so a retry in progress is not shown as failed.
        QTest::newRow("loading and failed category") << true << true << "10"
                                                     << "" << loadingB;
        QTest::newRow("failed category") << false << true << "10"
                                         << "" << failure;
        // Unlike loading, a failure is shown on the recent entry too.
        QTest::newRow("failed recent") << false << true << "#recent"
                                       << "" << failure;
        QTest::newRow("failed, filter typed") << false << true << "10"
                                              << "ab" << none;
        // Blanks are no filter, so the failure stays visible, whereas "ab" in the row above
        // replaces it.
        QTest::newRow("failed, blank filter") << false << true << "10"
                                              << "  " << failure;
        QTest::newRow("empty category") << false << false << "10"
                                        << "" << empty;
        // A search without hits says that nothing was found, even with no filter typed; an empty
        // category has its own text.
        QTest::newRow("empty search") << false << false << "#search"
                                      << "" << none;
        QTest::newRow("filter finds nothing") << false << false << "10"
                                              << "zz" << none;
    }
    void bodyMatrix()
    {
        QFETCH(bool, loading);
        QFETCH(bool, failed);
        QFETCH(QString, key);
        QFETCH(QString, filter);
        QFETCH(int, expected);
        QCOMPARE(int(vodBody(0, loading, failed, key, filter)), expected);
        // The same inputs with three cards: having anything to show outranks loading, failure and
        // filter in each row.
        QCOMPARE(vodBody(3, loading, failed, key, filter), VodBody::grid);
    }

    void texts()
    {
        const VodKind &m = vodKind("movie"), &s = vodKind("series");
        // An unknown kind falls back to the movies.
        QCOMPARE(vodKind("anything").kind, QStringLiteral("movie"));
        QCOMPARE(vodCountText(m, 1), QStringLiteral("1 title"));
        QCOMPARE(vodCountText(s, 1), QStringLiteral("1 title"));
        QCOMPARE(vodCountText(m, 2), QStringLiteral("2 titles"));
        // The plural word depends on the kind while the singular is shared; zero takes the plural.
        QCOMPARE(vodCountText(s, 2), QStringLiteral("2 series"));
        QCOMPARE(vodCountText(s, 0), QStringLiteral("0 series"));
        // The body's line: the search query, or the filter as typed once one is.
        QCOMPARE(vodBodyText(VodBody::noResults, "ana", ""), QStringLiteral("Nothing found for “ana”"));
        // The filter takes the place of the query and is quoted with its trailing blank, not
        // trimmed.
        QCOMPARE(vodBodyText(VodBody::noResults, "ana", "Xy "), QStringLiteral("Nothing found for “Xy ”"));
        QCOMPARE(vodBodyText(VodBody::empty, "ana", ""), QStringLiteral("Nothing in this category yet."));
        QCOMPARE(vodHeaderTitle("#search", "ana", {}), QStringLiteral("Results for “ana”"));
        QCOMPARE(vodHeaderTitle("13", "", cats({{"13", "Comédia"}})), QStringLiteral("Comédia"));
        // A key that is not among the categories gives an empty title.
        QCOMPARE(vodHeaderTitle("99", "", cats({{"13", "Comédia"}})), QString());
        QCOMPARE(vodFilterHint("#search", "x"), QStringLiteral("Search these results"));
        QCOMPARE(vodFilterHint("13", "Comédia"), QStringLiteral("Search in Comédia"));
    }

    void retryTexts_data()
    {
        QTest::addColumn<bool>("retryFailed");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("expected");
        const QString first = "The list server did not deliver it right now. Choose Try again.";
        QTest::newRow("before any retry") << false << false << first;
        QTest::newRow("retry in flight") << false << true << first;
        QTest::newRow("retry failed") << true << false << "Still not possible. Check the internet and try again.";
        // The second text needs a failed retry and none in flight; as soon as another one starts,
        // the first text returns.
        QTest::newRow("failed, another in flight") << true << true << first;
    }
    void retryTexts()
    {
        QFETCH(bool, retryFailed);
        QFETCH(bool, busy);
        QFETCH(QString, expected);
        QCOMPARE(vodFailureText(retryFailed, busy), expected);
    }

    void columns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("expected");
        // Two columns are the least, even where the width is far too small for them.
        QTest::newRow("100") << 100.0 << 2;
        QTest::newRow("480") << 480.0 << 2;
        QTest::newRow("735") << 735.0 << 2;
        // One unit wider than the row above: 736 is the first width that holds a third column.
        QTest::newRow("736") << 736.0 << 3;
        QTest::newRow("1000") << 1000.0 << 4;
        QTest::newRow("2400") << 2400.0 << 8;
    }
    void columns()
    {
        QFETCH(qreal, width);
        QFETCH(int, expected);
        QCOMPARE(vodColumns(width), expected);
    }

    void gridSteps_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("key");
        // Holds either the index of the next card or one of the named outcomes (stay, go to the
        // column, pass the key on), all carried as int.
        QTest::addColumn<int>("expected");
        // Four columns, ten cards: rows 0-3, 4-7, 8-9.
        QTest::newRow("left inside a row") << 5 << 10 << int(Qt::Key_Left) << 4;
        // 4 is the first card of the second row (4 % 4 = 0), so Left leaves the grid instead of
        // going back to card 3.
        QTest::newRow("left in the first column") << 4 << 10 << int(Qt::Key_Left) << int(vodToColumn);
        QTest::newRow("right inside a row") << 4 << 10 << int(Qt::Key_Right) << 5;
        // Card 4 exists, but it starts the next row, and Right doesn't wrap.
        QTest::newRow("right at a row's end") << 3 << 10 << int(Qt::Key_Right) << int(vodStay);
        QTest::newRow("right on the last card") << 9 << 10 << int(Qt::Key_Right) << int(vodStay);
        QTest::newRow("up in the first row") << 2 << 10 << int(Qt::Key_Up) << int(vodPassOn);
        QTest::newRow("up") << 6 << 10 << int(Qt::Key_Up) << 2;
        QTest::newRow("down") << 1 << 10 << int(Qt::Key_Down) << 5;
        // 7 + 4 = 11 is past the last card, but a row lies below, so the move lands on its last
        // card, 9.
        QTest::newRow("down into a shorter row") << 7 << 10 << int(Qt::Key_Down) << 9;
        // Card 8 is already in the last row, so the key is kept and the focus doesn't jump out of
        // the grid.
        QTest::newRow("down on the last row") << 8 << 10 << int(Qt::Key_Down) << int(vodStay);
        QTest::newRow("one row") << 1 << 3 << int(Qt::Key_Down) << int(vodStay);
        // With no cards there is nothing to stay on, so the key is passed on, unlike Down on a
        // last row.
        QTest::newRow("no cards") << 0 << 0 << int(Qt::Key_Down) << int(vodPassOn);
    }
    void gridSteps()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, key);
        QFETCH(int, expected);
        QCOMPARE(vodGridStep(index, count, 4, key), expected);
    }
};

// No GUI application is needed, since only builders are tested; the core application still
// provides the event loop that madeOffThreadSame waits in.
QTEST_GUILESS_MAIN(TestVodRows)
#include "test_vod_rows.moc"
