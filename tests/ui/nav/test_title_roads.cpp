// A title and a play request on their road from the card to the page and on to the player: each card kind
// (a movie, a series, a continue-watching movie and episode, a search result, an episode of the series
// page) makes its value in the real controller, Nav opens the page with it, and the page (typed like the
// real one) and the controller that receives it hold every field as the card made it.
#include "../screens/home/home_fixture.h"
#include "../screens/vod/answer_gates.h"
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/manual_clock.h"
#include "support/ui/nav_scene.h"
#include "support/ui/off_thread.h"
#include "ui/screens/details/details_movie.h"
#include "ui/screens/details/details_rows.h"
#include "ui/screens/details/details_series.h"
#include "ui/screens/home/home_controller.h"
#include "ui/screens/player/player_controller.h"
#include "ui/screens/search/search_controller.h"
#include "ui/strings/tav_strings.h"

#include <QSignalSpy>
#include <QtTest>

using namespace home;

namespace {

// Stand-ins of the three pages, their properties typed as the real pages declare them.
const char *const kStubs[][2] = {
    {"movie", "import Tavlo\nimport QtQuick\nItem { property titleRef movie }"},
    {"series", "import Tavlo\nimport QtQuick\nItem { property titleRef series }"},
    {"player", "import Tavlo\nimport QtQuick\nItem { property playRequest request }"},
};

// The login's base address; expected play addresses are built from it, so both sides change
// together.
const QString kBase = QStringLiteral("http://127.0.0.1:9");

// Reads the properties a gadget type declares itself, starting after any inherited ones. The
// pointer must be to an object of exactly the type the meta object describes. A property added to
// that type shows up here at once, so the expected maps must then gain it as well.
QVariantMap fieldsOf(const QMetaObject &meta, const void *gadget)
{
    QVariantMap out;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        out.insert(QString::fromLatin1(meta.property(i).name()), meta.property(i).readOnGadget(gadget));
    return out;
}

// These overloads pair each value with its own meta object, so callers cannot mismatch the two.
QVariantMap fieldsOf(const TitleRef &t) { return fieldsOf(TitleRef::staticMetaObject, &t); }
QVariantMap fieldsOf(const PlayRequest &r) { return fieldsOf(PlayRequest::staticMetaObject, &r); }

}  // namespace

// Preferences, session and catalog are built once and shared by the rows; each row makes its own
// scene, page stubs and controllers.
class TestTitleRoads : public QObject
{
    Q_OBJECT

    AppLog log;
    std::unique_ptr<AppPrefs> prefs;
    // Declared after prefs and log, both of which it is given, so it is destroyed before them.
    std::unique_ptr<AppSession> session;
    ManualClock clock;
    // Nav is given bare pointers to these components, so this list keeps them alive beyond the
    // loop that creates them.
    QList<std::shared_ptr<QQmlComponent>> stubs;

    // What a card's controller asks to open: a title or a play request.
    QVariant intentOf(const QString &card)
    {
        if (card.startsWith(QLatin1String("home"))) {
            HomeController c;
            c.setDeps({session.get(), &clock});
            offthread::settle();
            // Stays invalid if the controller asks for nothing, which roads() reports as a failure
            // of its own.
            QVariant got;
            // One generic handler serves both title and play request signals; the variant
            // remembers the type, and roads() later branches on it.
            auto keep = [&](auto v) { got = QVariant::fromValue(v); };
            connect(&c, &HomeController::openMovieRequested, this, keep);
            connect(&c, &HomeController::openSeriesRequested, this, keep);
            connect(&c, &HomeController::openPlayerRequested, this, keep);
            // Home item ids carry a prefix: "m2" is movie 2 and "s7" is series 7.
            // Continue-watching ids join "h", the kind and the history id, so episode "e1" becomes
            // "hepisodee1" and movie "1" becomes "hmovie1".
            if (card == QLatin1String("home movie"))
                c.activate(QStringLiteral("recent_movies"), QStringLiteral("m2"));
            else if (card == QLatin1String("home series"))
                c.activate(QStringLiteral("featured_series"), QStringLiteral("s7"));
            else if (card == QLatin1String("home continue episode"))
                c.activate(QStringLiteral("continue"), QStringLiteral("hepisodee1"));
            else
                c.activate(QStringLiteral("continue"), QStringLiteral("hmovie1"));
            return got;
        }
        if (card == QLatin1String("search result")) {
            // Declared before the controller because the people callback holds a reference to it;
            // the controller is then destroyed first.
            AnswerGates<PersonCredits> people;
            SearchController c;
            SearchDeps d;
            d.session = session.get();
            d.clock = &clock;
            d.people = [&people](QString q, QString) { return people.ask(q); };
            c.setDeps(std::move(d));
            QVariant got;
            connect(&c, &SearchController::openMovieRequested, this,
                    [&](const TitleRef &t) { got = QVariant::fromValue(t); });
            // Lower case finds "Dois" because the catalog's folded names are filled in during
            // initTestCase.
            c.submit(QStringLiteral("dois"));
            // The results must be in place before the activation below, which picks one of them by
            // id.
            offthread::settle();
            // Search rows use the plain catalog id, "2", where the home rows use "m2".
            c.activate(QStringLiteral("movies"), QStringLiteral("2"));
            return got;
        }
        // An episode of the series page, as its watch button makes it.
        SeriesInfo info;
        // The catalog holds no episodes, so one is built by hand. Its number, season, title,
        // extension and image all reappear in the expected play request.
        Episode e;
        e.id = QStringLiteral("e5");
        e.number = 2;
        e.season = 1;
        e.title = QStringLiteral("Chegada");
        e.containerExtension = QStringLiteral("mp4");
        e.image = QStringLiteral("http://img.test/e5.jpg");
        // One season with a single episode, hence the expected hasNext of false.
        info.seasons = {Season{1, {e}}};
        // The series is the catalog's first, "Sete" with id 7. The last two arguments come back in
        // the request as ask true and startMs 4000.
        return QVariant::fromValue(
            *episodeRequest(info, *session->list().client(), session->list().catalog()->series()->at(0), 0, 0, true, 4000));
    }

private slots:
    void initTestCase()
    {
        NavScene::instant();
        // Set before any text is built; the expected subtitle is compared under this language.
        Strings::setLang(QStringLiteral("en"));
        // History lives in memory, so a run neither reads nor leaves anything on disk.
        prefs = std::make_unique<AppPrefs>(std::make_unique<MemoryKeyValueStore>());
        prefs->scope = QStringLiteral("list-roads");
        session = std::make_unique<AppSession>(QString(), log, PlatformInfo(), *prefs);
        Parts p;
        p.vodCats = cats({{"10", "Ação"}});
        p.seriesCats = cats({{"20", "Drama"}});
        // The year in "Um (2001)" is deliberate: the play request is expected to carry the title
        // "Um".
        p.vod = QList<VodItem>{movie("1", "Um (2001)", "10", 30), movie("2", "Dois", "10", 20)};
        for (VodItem &m : *p.vod)
            m.foldedName = foldText(m.name);  // what the search matches
        p.series = QList<SeriesItem>{series("7", "Sete", "20", 5)};
        session->list().setCatalog(catalogOf(p));
        // The user and password become path segments, as in "/movie/u/p/1.mkv".
        session->list().setClient(XtreamClient(XtreamLogin{kBase, QStringLiteral("u"), QStringLiteral("p")}));
        // Episode e1 belongs to series 7, which is how its card finds the series to open.
        prefs->saveHistory(watched("episode", "e1", "7"));
        // Watched to 600000 of 3600000 ms, ten minutes into an hour; the play request must start
        // from there.
        prefs->saveHistory(watched("movie", "1", {}, 600000, 3600000));
    }
    void cleanupTestCase()
    {
        // Repeats the clearing done at the end of roads(), because a failed check returns from a
        // row before reaching it.
        for (const char *const *s : kStubs)
            Nav::instance()->setPage(QLatin1String(s[0]), nullptr);
        // The session goes before the preferences it was built on.
        session.reset();
        prefs.reset();
    }

    void roads_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("page");  // the route Nav opens
        QTest::addColumn<QVariantMap>("expected");  // every field of the value the page holds
        // Shared by the home movie and the search result: two different controllers must make the
        // same value for the same film.
        const QVariantMap two{
            {"kind", "movie"}, {"id", "2"}, {"name", "Dois"}, {"image", "http://img.test/m2.jpg"}, {"categoryId", "10"}};
        const QVariantMap seven{
            {"kind", "series"}, {"id", "7"}, {"name", "Sete"}, {"image", "http://img.test/s7.jpg"}, {"categoryId", "20"}};
        QTest::newRow("movie") << "home movie"
                               << "movie" << two;
        QTest::newRow("series") << "home series"
                                << "series" << seven;
        // This card leads to the series page, not the player, and its value must equal the one
        // from a plain series card, with nothing of the episode in it.
        QTest::newRow("continue-watching episode") << "home continue episode"
                                                   << "series" << seven;
        QTest::newRow("search result") << "search result"
                                       << "movie" << two;
        // The movie page is skipped. The address joins the base, the kind, the login and the id
        // with its extension, and ask is false although there is a saved position.
        QTest::newRow("continue-watching movie") << "home continue movie"
                                                 << "player"
                                                 << QVariantMap{{"kind", "movie"},
                                                                {"id", "1"},
                                                                {"title", "Um"},
                                                                {"url", kBase + "/movie/u/p/1.mkv"},
                                                                {"subtitle", ""},
                                                                {"image", "http://img.test/m1.jpg"},
                                                                {"startMs", qint64(600000)},
                                                                {"seriesId", ""},
                                                                {"ask", false},
                                                                {"hasNext", false}};
        // The title is the name of the series; the episode's own name goes into the subtitle after
        // season 1 and number 2, giving "T1:E2 · Chegada". The address uses the episode id, while
        // seriesId keeps the way back to the series.
        QTest::newRow("episode") << "series episode"
                                 << "player"
                                 << QVariantMap{{"kind", "episode"},
                                                {"id", "e5"},
                                                {"title", "Sete"},
                                                {"url", kBase + "/series/u/p/e5.mp4"},
                                                {"subtitle", "T1:E2 · Chegada"},
                                                {"image", "http://img.test/e5.jpg"},
                                                {"startMs", qint64(4000)},
                                                {"seriesId", "7"},
                                                {"ask", true},
                                                {"hasNext", false}};
    }
    void roads()
    {
        QFETCH(QString, card);
        QFETCH(QString, page);
        QFETCH(QVariantMap, expected);
        NavScene scene("id: home\nobjectName: \"home\"");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        for (const char *const *s : kStubs) {
            // Made anew for each row, since a component is tied to the engine of its scene.
            auto c = std::make_shared<QQmlComponent>(&scene.engine);
            // The QML comes from the string; the address just gives the component a name for error
            // messages and a base for relative paths.
            c->setData(s[1], QUrl(QStringLiteral("qrc:/road_%1.qml").arg(QLatin1String(s[0]))));
            QVERIFY2(c->isReady(), qPrintable(c->errorString()));
            Nav::instance()->setPage(QLatin1String(s[0]), c.get());
            stubs.append(c);
        }

        const QVariant intent = intentOf(card);
        QVERIFY2(intent.isValid(), "the card asked for nothing");
        if (intent.metaType() == QMetaType::fromType<TitleRef>()) {
            // Fields are compared at each stop, first here, then on the page, then in the
            // controller, so a failure shows which leg lost something.
            QCOMPARE(fieldsOf(intent.value<TitleRef>()), expected);
            // One call serves movies and series; the route name checked below proves that the
            // right page was chosen.
            Nav::instance()->openTitle(scene.first(), intent.value<TitleRef>());
        } else {
            QCOMPARE(intent.metaType(), QMetaType::fromType<PlayRequest>());
            QCOMPARE(fieldsOf(intent.value<PlayRequest>()), expected);
            Nav::instance()->openPlayer(scene.first(), intent.value<PlayRequest>());
        }
        QCOMPARE(scene.nav()->top()->name(), page);
        QQuickItem *opened = scene.topContent();
        QVERIFY(opened);

        if (page == QLatin1String("player")) {
            // Read back from the typed QML property, so the value has passed through the QML
            // engine and not just through C++.
            const QVariant held = opened->property("request");
            QCOMPARE(fieldsOf(held.value<PlayRequest>()), expected);
            PlayerController player;
            player.setRequest(held.value<PlayRequest>());
            QCOMPARE(fieldsOf(player.request()), expected);
        } else if (page == QLatin1String("movie")) {
            const QVariant held = opened->property("movie");
            QCOMPARE(fieldsOf(held.value<TitleRef>()), expected);
            MovieDetailsController details;
            // The session is handed over before the title, as the item checked below is looked up
            // in its catalog.
            details.setDeps({session.get()});
            details.setMovie(held.value<TitleRef>());
            QCOMPARE(fieldsOf(details.movie()), expected);
            // Beyond keeping the reference, the controller must have found the catalog entry it
            // points to.
            QCOMPARE(details.item().id, expected.value("id").toString());
        } else {
            const QVariant held = opened->property("series");
            QCOMPARE(fieldsOf(held.value<TitleRef>()), expected);
            SeriesDetailsController details;
            details.setDeps({session.get()});
            details.setSeries(held.value<TitleRef>());
            QCOMPARE(fieldsOf(details.series()), expected);
            QCOMPARE(details.item().id, expected.value("id").toString());
        }
        // The page is popped before its component is withdrawn from Nav.
        scene.nav()->popToFirst();
        for (const char *const *s : kStubs)
            Nav::instance()->setPage(QLatin1String(s[0]), nullptr);
    }

    // From QML a title may come as an object of its fields; it reaches the page as the same value.
    void fromQmlFields()
    {
        // The map has no kind, so the second argument supplies it, and "icon" ends up as the
        // image.
        const std::optional<TitleRef> movie = TitleRef::fromVariant(
            QVariantMap{{"id", "4"}, {"name", "Quatro"}, {"icon", "http://i/4"}, {"categoryId", "10"}}, "movie");
        QVERIFY(movie);
        QCOMPARE(*movie, (TitleRef{"movie", "4", "Quatro", "http://i/4", "10"}));
        // For this one the image arrives as "cover"; the absent name and category become empty
        // strings rather than making the conversion fail.
        const std::optional<TitleRef> series = TitleRef::fromVariant(QVariantMap{{"id", "9"}, {"cover", "http://c/9"}},
                                                                     "series");
        QCOMPARE(*series, (TitleRef{"series", "9", {}, "http://c/9", {}}));
        // An invalid variant gives no title at all, instead of a title with empty fields.
        QVERIFY(!TitleRef::fromVariant(QVariant(), "movie"));
    }
};

// The generated moc code is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_MAIN(TestTitleRoads)
#include "test_title_roads.moc"
