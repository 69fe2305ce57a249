// Movies, series, search and settings end to end with the remote keys alone (arrows, OK, Back), in one
// process, in a real window under Xvfb with real libmpv: the root view over a session with the system
// clock against a loopback panel and the demo's Xtream server and clips. Each road signs in anew and is
// checked by what the screens show and what the servers saw (the streams asked for, the panel's calls)
// and by the history the session stored. Only the screens' own transitions are shortened.
#include "e2e_road.h"

#include "core/catalog/titles.h"
#include "core/config/config.h"
#include "support/real_mpv.h"
#include "ui/playback/playback_glue.h"
#include "ui/screens/details/details_movie.h"
#include "ui/screens/details/details_series.h"
#include "ui/screens/entry/entry_controller.h"
#include "ui/screens/home/home_controller.h"
#include "ui/screens/player/player_controller.h"
#include "ui/screens/search/search_controller.h"
#include "ui/screens/settings/settings_controller.h"
#include "ui/screens/vod/vod_controller.h"
#include "ui/strings/tav_strings.h"

#include <QTemporaryDir>
#include <QtTest>

using Phase = AppSession::Phase;

namespace {

const HomeRow *homeRow(const HomeController *home, const QString &id)
{
    for (const HomeRow &row : home->rowList())
        if (row.id == id)
            return &row;
    return nullptr;
}

// A text's words as the search folds them, when they are plain letters.
bool plainWord(const QString &w)
{
    if (w.size() < 4)
        return false;
    for (const QChar c : w)
        if (c < u'a' || c > u'z')
            return false;
    return true;
}

}  // namespace

class TestE2eVodRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    E2eDemo _demo;
    std::unique_ptr<FakePanel> _panel;
    std::unique_ptr<E2eRoad> _road;
    int _roadNo = 0;

    E2eRoad &road() { return *_road; }
    QString focusName() const { return _road->focusName(); }
    void key(int k) { _road->key(k); }
    QString state() const { return _road->state(); }
    TestServer &xtream() { return _demo.xtream->server(); }
    const GeneratedCatalog &catalog() const { return *_demo.catalog; }

    // The requests for a movie's or an episode's stream ("movie" or "series").
    QList<TestRequest> streamRequests(const char *kind, const QString &id)
    {
        const QByteArray prefix = QByteArray("/") + kind + "/demo/demo/" + id.toUtf8() + '.';
        QList<TestRequest> out;
        for (const TestRequest &r : xtream().requests())
            if (r.path.startsWith(prefix))
                out.append(r);
        return out;
    }
    const GenMovie *movie(const QString &id) const
    {
        for (const GenMovie &m : catalog().movies())
            if (m.id == id)
                return &m;
        return nullptr;
    }
    const GenSeries *series(const QString &id) const
    {
        for (const GenSeries &s : catalog().series())
            if (s.id == id)
                return &s;
        return nullptr;
    }
    PlayerController *player()
    {
        return E2eRoad::controllerOf<PlayerController>(road().pageNamed(QStringLiteral("playerScreen")));
    }
    HomeController *home() { return E2eRoad::controllerOf<HomeController>(road().page()); }

    // The device is known to the panel with the demo's list, signed in by its own identity or through a
    // partner; the session starts and opens the list at home, its first card focused.
    bool signIn(bool partner)
    {
        _panel = std::make_unique<FakePanel>(QList<bool>{false});
        if (!_panel->isListening())
            return false;
        const JsonObject options{{QStringLiteral("login_options"),
                                  JsonObject{{QStringLiteral("mac"), true}, {QStringLiteral("partner"), partner}}}};
        JsonObject data = FakePanel::deviceData(
            QStringLiteral("dk-1"), {FakePanel::list(QStringLiteral("1"), _demo.xtream->listUrl(), QStringLiteral("Demo"))},
            true, options);
        if (partner) {
            data.insert(QStringLiteral("login_source"), QStringLiteral("partner"));
            data.insert(QStringLiteral("partner_name"), QStringLiteral("Parceiro Demo"));
        }
        _panel->script(-1, QStringLiteral("/playlist_information"), FakePanelAnswer::enveloped(FakePanel::ok(data)));
        // Signed out, the device has no list of its own: the sign-in screen.
        _panel->script(
            -1, QStringLiteral("/partner_logout"),
            FakePanelAnswer::enveloped(FakePanel::ok(FakePanel::deviceData(QStringLiteral("dk-1"), {}, false, options))));

        _road = std::make_unique<E2eRoad>();
        if (!_road->open(_dir.path() + QStringLiteral("/lists-%1").arg(++_roadNo), *_panel))
            return false;
        _road->session->start();
        if (!QTest::qWaitFor([this] { return _road->session->phase() == Phase::home; }, 20000))
            return false;
        // Every catalog part in: the featured and recent rows filled, the first card focused.
        return QTest::qWaitFor(
            [this] {
                HomeController *h = home();
                const HomeRow *featured = h ? homeRow(h, QStringLiteral("featured_movies")) : nullptr;
                return featured && !featured->items.isEmpty() && homeRow(h, QStringLiteral("recent_series")) &&
                       focusName().startsWith(QLatin1String("card-"));
            },
            20000);
    }

    // From a row of home up into the top bar and along it to one of its controls.
    bool toTopBar(const QString &name)
    {
        for (int i = 0; i < 8 && !road().find(QStringLiteral("homeTopBar"))->hasActiveFocus(); ++i) {
            const QString before = focusName();
            key(Qt::Key_Up);
            (void)QTest::qWaitFor([&] { return focusName() != before; }, 500);
        }
        return road().reach(name);
    }

    // The player on top, its stream open and its position moving.
    bool playing(PlayerController *p)
    {
        if (!p || !QTest::qWaitFor([p] { return p->ready(); }, 20000))
            return false;
        const qint64 at = p->position();
        return QTest::qWaitFor([p, at] { return p->position() > at + 400; }, 5000);
    }

private slots:
    void initTestCase()
    {
        if (const QString why = RealMpv::missing(RealMpv::Ffmpeg | RealMpv::Display); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(_dir.isValid());
        RealMpv::useSilentPlayers();
        const QString failure = _demo.start(_dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        E2eRoad::instantTransitions();
    }

    void init() { Strings::setLang(QStringLiteral("en")); }

    void cleanup()
    {
        _road.reset();
        _panel.reset();
    }

    void cleanupTestCase() { newPlayer = nullptr; }

    // Home, a featured movie, its details, Watch: it plays; Back past a third keeps the position, home
    // shows it first in continue watching, and OK there resumes at that position.
    void aMovieFromHomeResumes()
    {
        QVERIFY2(signIn(false), qPrintable(state()));
        for (int i = 0; i < 4 && !focusName().startsWith(QLatin1String("card-m")); ++i) {
            const QString before = focusName();
            key(Qt::Key_Down);
            QTRY_VERIFY_WITH_TIMEOUT(focusName() != before, 2000);
        }
        QVERIFY2(focusName().startsWith(QLatin1String("card-m")), qPrintable(state()));
        const QString id = focusName().mid(6);
        const GenMovie *m = movie(id);
        QVERIFY(m);
        const HomeRow *featured = homeRow(home(), QStringLiteral("featured_movies"));
        QVERIFY(featured && featured->items.first().key == u'm' + id);

        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("movieDetailsScreen"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("button-watch"), 5000);
        QCOMPARE(road().textOf(QStringLiteral("movieTitle"), road().top()), splitYear(m->name).first);

        xtream().clearLog();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("playerScreen"), 3000);
        PlayerController *p = player();
        QVERIFY2(playing(p), qPrintable(state()));
        QVERIFY(!streamRequests("movie", id).isEmpty());
        QCOMPARE(p->title(), splitYear(m->name).first);
        const qint64 duration = p->duration();
        QVERIFY2(duration > 15000, qPrintable(QString::number(duration)));

        // Back at about a third: the position is kept in the list's history.
        QTRY_VERIFY_WITH_TIMEOUT(p->position() >= duration / 3, duration);
        QVERIFY2(road().backTo(2), qPrintable(state()));
        QVERIFY(road().topIs("movieDetailsScreen"));
        const std::optional<WatchEntry> saved = road().prefs->findHistory(QStringLiteral("movie"), id);
        QVERIFY(saved);
        QVERIFY2(saved->posMs >= duration / 3 && saved->posMs < duration / 3 + 4000,
                 qPrintable(QString::number(saved->posMs)));
        QVERIFY(std::abs(saved->durMs - duration) < 1000);
        // The details page keeps the focus (home beneath took none when its rows changed) and offers to
        // continue.
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("button-watch"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(road().find(QStringLiteral("button-fromStart"), road().top()), 3000);

        // Home: continue watching is the first row, this movie first with its progress.
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(road().nav()->depth(), 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("card-m") + id, 3000);
        const QString resumeKey = QStringLiteral("hmovie") + id;
        QTRY_VERIFY_WITH_TIMEOUT(home()->rowList().first().id == QLatin1String("continue"), 3000);
        const HomeItem &first = home()->rowList().first().items.first();
        QCOMPARE(first.key, resumeKey);
        QVERIFY(first.card.progress && std::abs(*first.card.progress - saved->progress()) < 0.01);
        QVERIFY2(road().walkTo(Qt::Key_Up, QStringLiteral("card-") + resumeKey, 4), qPrintable(state()));
        QTRY_VERIFY_WITH_TIMEOUT(home()->hero().hasProgress, 3000);

        // OK: the player opens at the saved position (no question from continue watching).
        // Not checked by a Range request: the clip is small, and the stream library reads forward to the
        // position when it lies within the socket's receive window, which grows as it likes.
        xtream().clearLog();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("playerScreen"), 3000);
        p = player();
        QVERIFY2(playing(p), qPrintable(state()));
        QVERIFY2(p->position() >= saved->posMs - 1000, qPrintable(QString::number(p->position())));
    }

    // The browser: series, a category, a series with two seasons or more, its details, season 2, an
    // episode plays; the next-episode card, OK: the next episode plays. Back past a third, and that
    // episode's card asks whether to continue: it resumes at the saved position.
    void anEpisodeFromTheBrowserLeadsToTheNext()
    {
        QVERIFY2(signIn(false), qPrintable(state()));
        QVERIFY2(toTopBar(QStringLiteral("tab-series")), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("vodScreen"), 3000);
        auto *vod = E2eRoad::controllerOf<VodController>(road().top());
        QVERIFY(vod);
        QCOMPARE(vod->kind(), QStringLiteral("series"));
        // No history: the first category takes the focus; Down to the second, OK chooses it.
        const QString category = catalog().seriesCategories().at(1).id;
        QTRY_VERIFY_WITH_TIMEOUT(focusName().startsWith(QLatin1String("cat-")), 5000);
        QVERIFY2(road().walkTo(Qt::Key_Down, QStringLiteral("cat-") + category, 4), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(vod->selectedKey(), category, 2000);

        // The first card of the grid's first line whose series has two seasons or more.
        QString seriesId;
        for (int i = 0; i < std::min(4, vod->grid()->count()) && seriesId.isEmpty(); ++i) {
            const GenSeries *s = series(vod->grid()->keyAt(i));
            if (s && s->episodes.last().season >= 2)
                seriesId = s->id;
        }
        QVERIFY2(!seriesId.isEmpty(), "no series of two seasons on the grid's first line");
        key(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(focusName().startsWith(QLatin1String("card-")), 3000);
        QVERIFY2(road().reach(QStringLiteral("card-") + seriesId), qPrintable(state()));
        key(Qt::Key_Return);

        QTRY_VERIFY2_WITH_TIMEOUT(road().topIs("seriesDetailsScreen"), qPrintable(state()), 3000);
        auto *details = E2eRoad::controllerOf<SeriesDetailsController>(road().top());
        QVERIFY(details);
        QTRY_COMPARE_WITH_TIMEOUT(details->state(), int(SeriesDetailsController::Loaded), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("button-watch"), 3000);
        // Down to the season tabs, Right to season 2: its episodes show at once.
        QVERIFY2(road().walkTo(Qt::Key_Down, QStringLiteral("season-0"), 2), qPrintable(state()));
        key(Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("season-1"), 2000);
        QCOMPARE(details->selectedSeason(), 1);
        QList<GenEpisode> season2;
        for (const GenEpisode &e : series(seriesId)->episodes)
            if (e.season == 2)
                season2.append(e);
        QVERIFY(season2.size() >= 3);
        QTRY_COMPARE_WITH_TIMEOUT(details->episodes()->keyAt(0), season2.at(0).id, 2000);
        QVERIFY2(road().walkTo(Qt::Key_Down, QStringLiteral("episode-") + season2.at(0).id, 2), qPrintable(state()));

        xtream().clearLog();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("playerScreen"), 3000);
        PlayerController *p = player();
        QVERIFY2(playing(p), qPrintable(state()));
        QVERIFY(!streamRequests("series", season2.at(0).id).isEmpty());
        QCOMPARE(p->subtitle(), QStringLiteral("T2:E1 · ") + season2.at(0).title);

        // A short clip lies wholly in the card's window: it shows at once and takes the focus.
        QTRY_VERIFY_WITH_TIMEOUT(p->nextSeconds() > 0, 5000);
        QCOMPARE(p->nextLabel(), QStringLiteral("T2:E2 · ") + season2.at(1).title);
        // It takes the focus once the controls shown at the start have hidden themselves.
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("nextWatch"), 10000);
        xtream().clearLog();
        key(Qt::Key_Return);

        // The next episode plays in the same player; the one before was saved as finished.
        QTRY_COMPARE_WITH_TIMEOUT(p->subtitle(), QStringLiteral("T2:E2 · ") + season2.at(1).title, 3000);
        QVERIFY2(playing(p), qPrintable(state()));
        QVERIFY(!streamRequests("series", season2.at(1).id).isEmpty());
        QVERIFY(!road().prefs->findHistory(QStringLiteral("episode"), season2.at(0).id));

        // Past a third (and past the ten seconds below which nothing is asked), Back declines the card
        // and Back again leaves: the position is kept.
        const qint64 duration = p->duration();
        const qint64 leaveAt = std::max(duration / 3, qint64(11500));
        QVERIFY(leaveAt < duration - 5000);
        QTRY_VERIFY_WITH_TIMEOUT(p->position() >= leaveAt, duration);
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(p->nextSeconds() < 0, 2000);
        QVERIFY2(road().backTo(3), qPrintable(state()));
        QVERIFY(road().topIs("seriesDetailsScreen"));
        const std::optional<WatchEntry> saved = road().prefs->findHistory(QStringLiteral("episode"), season2.at(1).id);
        QVERIFY(saved);
        QVERIFY2(saved->posMs >= leaveAt && saved->posMs < leaveAt + 4000, qPrintable(QString::number(saved->posMs)));
        QCOMPARE(saved->seriesId, seriesId);
        QTRY_COMPARE_WITH_TIMEOUT(road().find(QStringLiteral("button-watch"), road().top())->property("label").toString(),
                                  QStringLiteral("Continue T2:E2"), 3000);

        // The episode's card asks; "Continue from" resumes at the saved position.
        QVERIFY2(road().reach(QStringLiteral("episode-") + season2.at(1).id), qPrintable(state()));
        xtream().clearLog();
        key(Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(focusName() == QLatin1String("resumeAt"), qPrintable(state()), 5000);
        QVERIFY(streamRequests("series", season2.at(1).id).isEmpty());
        key(Qt::Key_Return);
        p = player();
        QVERIFY2(playing(p), qPrintable(state()));
        QCOMPARE(p->subtitle(), QStringLiteral("T2:E2 · ") + season2.at(1).title);
        QVERIFY2(p->position() >= saved->posMs - 1000, qPrintable(QString::number(p->position())));
    }

    // Search: a cast member's name typed on the on-screen keyboard finds the movie; its details; Back
    // returns to the results as they were.
    void aCastMemberFindsTheMovie()
    {
        // A name of plain letters from a movie's cast, and the first movie (catalog order) it plays in.
        QString name;
        QString id;
        for (const GenMovie &m : catalog().movies()) {
            for (const QString &person : m.cast.split(QStringLiteral(", "))) {
                const QString lower = person.toLower();
                if (std::all_of(lower.begin(), lower.end(), [](QChar c) { return c == u' ' || (c >= u'a' && c <= u'z'); })) {
                    name = lower;
                    break;
                }
            }
            if (!name.isEmpty())
                break;
        }
        for (const GenMovie &m : catalog().movies())
            if (id.isEmpty() && (m.cast + u',' + m.director).toLower().contains(name))
                id = m.id;
        QVERIFY(!name.isEmpty() && !id.isEmpty());

        QVERIFY2(signIn(false), qPrintable(state()));
        QVERIFY2(toTopBar(QStringLiteral("homeSearch")), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("searchScreen"), 3000);
        auto *search = E2eRoad::controllerOf<SearchController>(road().top());
        QVERIFY(search);
        QQuickItem *field = road().find(QStringLiteral("searchField"), road().top());
        QTRY_VERIFY2_WITH_TIMEOUT(field->property("focused").toBool(), qPrintable(state()), 3000);
        key(Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(road().keyboardReady(), qPrintable(state()), 10000);
        QVERIFY2(road().typeOnKeyboard(name), qPrintable(field->property("text").toString()));
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString().toLower(), name, 2000);
        QVERIFY(road().submitOnKeyboard());

        // The submitted search shows the movie among the results and takes the focus to them.
        QTRY_COMPARE_WITH_TIMEOUT(search->body(), SearchController::Body::Rows, 3000);
        QCOMPARE(search->query().toLower(), name);
        QTRY_VERIFY2_WITH_TIMEOUT(focusName().startsWith(QLatin1String("card-")), qPrintable(state()), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::inputMethod()->isVisible(), 2000);
        QVERIFY(search->rowsModel()->cardsOf(QStringLiteral("movies")));
        QCOMPARE(search->rowsModel()->cardsOf(QStringLiteral("movies"))->keyAt(0), id);
        QVERIFY2(road().reach(QStringLiteral("card-") + id), qPrintable(state()));
        key(Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("movieDetailsScreen"), 3000);
        QCOMPARE(road().textOf(QStringLiteral("movieTitle"), road().top()), splitYear(movie(id)->name).first);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("button-watch"), 5000);

        // Back: the results as they were, the focus on the movie's card.
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("searchScreen"), 3000);
        QCOMPARE(search->body(), SearchController::Body::Rows);
        QCOMPARE(field->property("text").toString().toLower(), name);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("card-") + id, 3000);
    }

    // Settings, signed in through a partner: English changes every text in place and the pages keep
    // their state; a hidden movie category leaves the browser and search; a changed parental PIN is the
    // one an adult category asks for; the list is refreshed; signing out leads to the sign-in screen.
    void settingsActOnEveryScreen()
    {
        Strings::setLang(QStringLiteral("pt"));
        QVERIFY2(signIn(true), qPrintable(state()));
        QVERIFY2(toTopBar(QStringLiteral("homeSettings")), qPrintable(state()));
        QQuickItem *homePage = road().page();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("settingsScreen"), 3000);
        QPointer<QQuickItem> settingsPage = road().top();
        auto *settings = E2eRoad::controllerOf<SettingsController>(settingsPage);
        QVERIFY(settings);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("set-language"), 3000);
        QCOMPARE(road().textOf(QStringLiteral("settingsTitle"), settingsPage), QStringLiteral("Configurações"));

        // English: the settings and the home page beneath change their texts in place.
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("lang-pt"), 3000);
        key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("lang-en"), 2000);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Strings::lang(), QStringLiteral("en"), 2000);
        QCOMPARE(road().prefs->lang(), QStringLiteral("en"));
        QTRY_COMPARE_WITH_TIMEOUT(road().textOf(QStringLiteral("settingsTitle"), settingsPage), QStringLiteral("Settings"),
                                  2000);
        QCOMPARE(road().textOf(QStringLiteral("label"), road().find(QStringLiteral("set-language"), settingsPage)),
                 QStringLiteral("Language"));
        QCOMPARE(road().textOf(QStringLiteral("value"), road().find(QStringLiteral("set-language"), settingsPage)),
                 QStringLiteral("English"));
        QCOMPARE(homeRow(home(), QStringLiteral("featured_movies"))->title, QStringLiteral("Featured movies"));
        QQuickItem *featuredRow = E2eRoad::findAny(QStringLiteral("row-featured_movies"), homePage);
        QVERIFY(featuredRow);
        QCOMPARE(E2eRoad::findAny(QStringLiteral("rowTitle"), featuredRow)->property("text").toString(),
                 QStringLiteral("Featured movies"));
        QCOMPARE(E2eRoad::findAny(QStringLiteral("tab-movies"), homePage)->property("label").toString(),
                 QStringLiteral("Movies"));
        // Nothing was rebuilt: the same pages, the language panel still open, the focus where it was.
        QCOMPARE(road().top(), settingsPage.data());
        QCOMPARE(road().page(), homePage);
        QCOMPARE(settings->selectedName(), QStringLiteral("language"));
        QCOMPARE(focusName(), QStringLiteral("lang-en"));

        // Hide the first movie category.
        const QString hidden = catalog().vodCategories().first().id;
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("set-language"), 2000);
        QVERIFY2(road().walkTo(Qt::Key_Down, QStringLiteral("set-hideMovies"), 4), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("cat-") + hidden, 3000);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(road().prefs->hiddenCategories(QStringLiteral("movie")), QStringList{hidden}, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(
            road().textOf(QStringLiteral("value"), road().find(QStringLiteral("set-hideMovies"), settingsPage)),
            QStringLiteral("1 hidden"), 2000);

        // A new parental PIN: the current one (the default), the new one twice.
        const QString pin = QStringLiteral("2468");
        QVERIFY(config::defaultPin() != pin);
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("set-hideMovies"), 2000);
        QVERIFY2(road().walkTo(Qt::Key_Up, QStringLiteral("set-parental"), 4), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("changePin"), 3000);
        key(Qt::Key_Return);
        for (const auto &[message, digits] : {std::pair{"Current PIN", config::defaultPin()}, std::pair{"New PIN", pin},
                                              std::pair{"Confirm new PIN", pin}}) {
            QTRY_VERIFY2_WITH_TIMEOUT(
                road().textOf(QStringLiteral("pinMessage"), road().top()).startsWith(QLatin1String(message)) &&
                    focusName() == QLatin1String("pinKey-1"),
                qPrintable(message + QStringLiteral(": ") + state()), 3000);
            QVERIFY2(road().typePin(digits), qPrintable(state()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(Nav::instance()->toast() &&
                                     Nav::instance()->toast()->property("title").toString() == QLatin1String("PIN changed."),
                                 3000);
        QVERIFY(road().prefs->parentalPinMatches(pin));

        // The list refreshed: every catalog part asked for again.
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("settingsScreen"), 2000);
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("set-parental"), 2000);
        QVERIFY2(road().walkTo(Qt::Key_Down, QStringLiteral("set-refresh"), 8), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("refreshButton"), 3000);
        xtream().clearLog();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(Nav::instance()->toast() && Nav::instance()->toast()->property("title").toString() ==
                                                                 QLatin1String("List updated."),
                                 20000);
        QSet<QString> asked;
        for (const TestRequest &r : xtream().requestsTo("/player_api.php"))
            asked << QString::fromUtf8(r.queryValue("action"));
        for (const QString &action : GeneratedCatalog::actions())
            QVERIFY2(asked.contains(action), qPrintable(action));

        // Back home: its texts in English and its focus where it was left.
        QVERIFY2(road().backTo(1), qPrintable(state()));
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("homeSettings"), 3000);
        // Home never applies hidden categories: its featured movies still come from that category.
        for (const HomeItem &item : homeRow(home(), QStringLiteral("featured_movies"))->items)
            QCOMPARE(item.movie.categoryId, hidden);

        // The movie browser: the hidden category is gone; the adult one asks for the new PIN.
        QVERIFY2(road().reach(QStringLiteral("tab-movies")), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("vodScreen"), 3000);
        auto *vod = E2eRoad::controllerOf<VodController>(road().top());
        QTRY_VERIFY_WITH_TIMEOUT(focusName().startsWith(QLatin1String("cat-")), 5000);
        QCOMPARE(vod->categories()->rowOf(hidden), -1);
        QVERIFY(!road().find(QStringLiteral("cat-") + hidden, road().top()));
        const QString adult = catalog().vodCategories().last().id;
        QVERIFY2(road().walkTo(Qt::Key_Down, QStringLiteral("cat-") + adult, 12), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(focusName() == QLatin1String("pinKey-1"), qPrintable(state()), 3000);
        QVERIFY(road().typePin(config::defaultPin()));
        QTRY_VERIFY_WITH_TIMEOUT(road().textOf(QStringLiteral("pinLine"), road().top()) ==
                                     Strings::tr(QStringLiteral("pin_confirm_wrong")),
                                 2000);
        QVERIFY(road().typePin(pin));
        QTRY_COMPARE_WITH_TIMEOUT(vod->selectedKey(), adult, 3000);
        QVERIFY(road().session->library().adultUnlocked());
        QTRY_VERIFY_WITH_TIMEOUT(vod->grid()->count() > 0, 2000);

        // Search: a word of a hidden title finds the visible titles that hold it, never the hidden one.
        QString word;
        for (const GenMovie &m : catalog().movies()) {
            if (m.categoryId != hidden || !word.isEmpty())
                continue;
            for (const QString &w : m.name.toLower().split(u' ')) {
                const bool elsewhere = std::any_of(
                    catalog().movies().begin(), catalog().movies().end(),
                    [&](const GenMovie &o) { return o.categoryId != hidden && o.name.toLower().split(u' ').contains(w); });
                if (plainWord(w) && elsewhere) {
                    word = w;
                    break;
                }
            }
        }
        QVERIFY(!word.isEmpty());
        QVERIFY2(road().backTo(1), qPrintable(state()));
        QVERIFY2(toTopBar(QStringLiteral("homeSearch")), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("searchScreen"), 3000);
        auto *search = E2eRoad::controllerOf<SearchController>(road().top());
        QTRY_VERIFY_WITH_TIMEOUT(road().find(QStringLiteral("searchField"), road().top())->property("focused").toBool(),
                                 3000);
        key(Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(road().keyboardReady(), qPrintable(state()), 10000);
        QQuickItem *field = road().find(QStringLiteral("searchField"), road().top());
        QVERIFY(road().typeOnKeyboard(word));
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString().toLower(), word, 2000);
        QVERIFY(road().submitOnKeyboard());
        QTRY_COMPARE_WITH_TIMEOUT(search->query().toLower(), word, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(search->body(), SearchController::Body::Rows, 3000);
        const SearchResults &found = search->results();
        QVERIFY(!found.movies.empty());
        for (const int i : found.movies)
            QVERIFY2(movie(found.movieList.id(i))->categoryId != hidden, qPrintable(found.movieList.name(i)));

        // Sign out: confirmed, the panel is told and the sign-in screen shows.
        QVERIFY2(road().backTo(1), qPrintable(state()));
        QVERIFY2(toTopBar(QStringLiteral("homeSettings")), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(road().topIs("settingsScreen"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("set-language"), 3000);
        QVERIFY2(road().walkTo(Qt::Key_Down, QStringLiteral("set-account"), 12), qPrintable(state()));
        QCOMPARE(road().textOf(QStringLiteral("partnerName"), road().top()), QStringLiteral("Parceiro Demo"));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("copyButton"), 3000);
        QVERIFY2(road().reach(QStringLiteral("logoutButton")), qPrintable(state()));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("confirmCancel"), 3000);
        QVERIFY2(road().reach(QStringLiteral("confirmYes")), qPrintable(state()));
        _panel->clearLog();
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(road().session->phase(), Phase::entry, 10000);
        const QList<FakePanelRequest> logout = _panel->requestsFor(QStringLiteral("/partner_logout"));
        QCOMPARE(logout.size(), 1);
        QCOMPARE(logout.first()[u"device_key"].toString(), QStringLiteral("dk-1"));
        QCOMPARE(road().session->entryMode(), EntryMode::partner);
        QVERIFY(!road().session->list().catalog());
        QTRY_VERIFY_WITH_TIMEOUT(E2eRoad::controllerOf<EntryController>(road().page()), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(road().nav()->depth() == 1, qPrintable(state()), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(road().find(QStringLiteral("entryForm")), 3000);
    }
};

QTEST_MAIN(TestE2eVodRoad)
#include "test_e2e_vod_road.moc"
