// Every way into the live, movie and series screens meets the one parental rule: against a catalog whose
// adult categories hold plain-named titles, nothing of those categories is listed or played while the run
// is locked (a selection asks for the PIN, which is dismissed here), and every path does reach them once
// the PIN was entered, so the rows prove the way is open.
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "support/ui/service_fakes.h"
#include "support/fake_player.h"
#include "support/ui/off_thread.h"
#include "support/ui/adult_catalog.h"
#include "support/ui/session_fixture.h"
#include "ui/playback/playback_glue.h"
#include "ui/screens/live/live_controller.h"
#include "ui/screens/live/live_epg_fetcher.h"
#include "ui/screens/live/live_full_screen.h"
#include "ui/screens/live/live_supervisor.h"
#include "ui/screens/vod/vod_controller.h"
#include "ui/strings/tav_strings.h"

#include <QtTest>
#include <functional>

namespace {

// The live screen with its real supervisor over the fake player, and both on-demand browsers.
struct Rig : TimedSessionFixture
{
    // Members are destroyed in reverse order, so the supervisor and the guide fetcher go before
    // this controller; the destructor therefore closes it while both still exist.
    LiveController live;
    LiveDeps liveDeps;
    std::unique_ptr<LiveEpgFetcher> epg;
    // Declared ahead of the supervisor, which is given the addresses of this and of the frames
    // below: both must outlive it.
    FnOnline supOnline;
    ImmediateFrames supFrames;
    std::unique_ptr<LiveSupervisor> sup;
    std::unique_ptr<VodController> movies, series;
    // Counts the PIN questions of the live screen and both browsers together, since all of them
    // get the dialog from dismissing().
    int pins = 0;
    QStringList opened;  // stream URLs the player was asked to open

    Rig()
    {
        prefs.scope = QStringLiteral("list-gate");
        prefs.setParentalPin(QStringLiteral("4321"));
        session.list().setClient(
            XtreamClient(XtreamLogin{QStringLiteral("http://srv.example"), QStringLiteral("u"), QStringLiteral("p")},
                         std::nullopt, &clock));
        session.list().setCatalog(adultfx::catalog());
        // Replaces a factory that lives outside the rig, so supervisors built from here on get a
        // fake player; the destructor puts the former one back.
        newPlayer = [](const std::optional<PlayerConfig> &) { return std::make_unique<FakePlayer>(); };
    }
    ~Rig()
    {
        live.close();
        newPlayer = _previous;
    }
    // The initialiser runs before the constructor's body, so this holds the factory as it was
    // before the fake one took its place.
    PlayerFactory _previous = newPlayer;

    // Counts the question, then answers false as a viewer who backs out would, so a locked path
    // stays locked after asking. The lambda keeps a pointer to the rig and must not outlive it.
    ShowPinDialog dismissing()
    {
        return [this](const QString &, const QString &, PinPadController *) -> QCoro::Task<bool> {
            ++pins;
            co_return false;
        };
    }

    // Rows that need a recent channel or a favourite store it before calling this, so that it is
    // there when the screen opens.
    void openLive(const QString &groupKey = QString())
    {
        live.setGroupKey(groupKey);
        liveDeps.session = &session;
        liveDeps.clock = &clock;
        liveDeps.showPin = dismissing();
        liveDeps.remoteMode = [] { return true; };
        live.setDeps(liveDeps);
        epg = std::make_unique<LiveEpgFetcher>(&session, &clock);
        sup = std::make_unique<LiveSupervisor>(&session, &clock);
        sup->watchApplication = false;
        // Answers within the call itself, so no path waits on a connection check.
        supOnline.answer = [](std::function<void(std::optional<bool>)> done) { done(true); };
        sup->setDeps({.online = &supOnline, .frames = &supFrames});
        // Only plain pointers are handed over; the rig keeps the ownership of both.
        live.attachPlayback(sup.get(), epg.get());
        // Controller and supervisor must be told the same channel. An empty key becomes nullopt
        // here, which leaves the choice to the supervisor: that is how the recent channel's row
        // gets its channel opened.
        sup->open(groupKey.isEmpty() ? std::nullopt : std::optional<QString>(groupKey));
    }

    // Returns a controller the rig owns. A second call with the same kind replaces it, and a
    // reference kept from the first call is then dangling.
    VodController &openVod(const QString &kind)
    {
        // A reference to the owning member, so the assignment below fills movies or series itself;
        // whatever is not "movie" lands in series.
        auto &ctl = kind == u"movie" ? movies : series;
        ctl = std::make_unique<VodController>();
        VodDeps d;
        d.session = &session;
        d.clock = &clock;
        d.showPin = dismissing();
        d.people = [](QString, QString) -> QCoro::Task<PersonCredits> { co_return PersonCredits(); };
        d.retryPart = [](QString) -> QCoro::Task<bool> { co_return false; };
        d.partBusy = [](QString) { return false; };
        ctl->setDeps(std::move(d));
        ctl->setKind(kind);
        // The page as a viewer meets it: once the kind's entries, made off the GUI thread, landed.
        offthread::settle();
        return *ctl;
    }

    // Reads the key from the build and not from the list on screen, so the locked run gets it too.
    // Category 2 must hold a group: value(0) of an empty list is a null pointer.
    QString adultChannelKey() { return session.liveBuild()->byCategory.value(QStringLiteral("2")).value(0)->key; }

    // What the viewer reached: the live list shown and the channel played, or the grid's cards.
    QStringList reached()
    {
        // Each source writes its entries in its own form: "Canal Azul" is listed, "playing Canal
        // Azul" is the current channel, "opened 20" is a stream given to the player, "m2" is a
        // card. A row thus states which of these it expects.
        QStringList out;
        for (const LiveGroupPtr &g : live.browser()->shown())
            out << g->title;
        if (const LiveGroupPtr p = live.playing())
            out << QStringLiteral("playing ") + p->title;
        // The cast holds because the factory set in the constructor makes nothing but FakePlayer.
        // The stream's id is the file name of the URL without its extension: a URL ending in
        // "/20.ts" gives "opened 20".
        if (sup)
            if (auto *p = static_cast<FakePlayer *>(sup->player()))
                for (const auto &call : p->callsNamed(QStringLiteral("open")))
                    out << QStringLiteral("opened ") + call.args.value(0).section(u'/', -1).section(u'.', 0, 0);
        for (VodController *v : {movies.get(), series.get()})
            if (v)
                for (int i = 0; i < v->grid()->count(); ++i)
                    out << v->grid()->keyAt(i);
        return out;
    }
};

using Path = std::function<void(Rig &)>;

}  // namespace

// QTest keeps a column's values as QVariant, which needs the type declared; the macro has to stand
// outside any namespace, hence after the anonymous one closes.
Q_DECLARE_METATYPE(Path)

class TestParentalGate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    void everyPathMeetsTheGate_data()
    {
        QTest::addColumn<Path>("path");
        // What the path reaches once unlocked; "": nothing even then (focus alone never opens an adult category).
        QTest::addColumn<QString>("adult");
        // True only for the rows that select an adult category, with or without the flag; the
        // other ways in must stay shut without a question.
        QTest::addColumn<bool>("asks");  // locked, the path asks for the PIN

        // Expects the channel to be playing, since being listed would not prove that the key was
        // followed.
        QTest::newRow("live: opened with an adult channel's key")
            << Path([](Rig &r) { r.openLive(r.adultChannelKey()); }) << "playing Canal Azul" << false;
        // The caller passes false for a category that is adult: the PIN must still be asked, so
        // the flag alone cannot decide.
        QTest::newRow("live: category selected without the adult flag") << Path([](Rig &r) {
            r.openLive();
            r.live.browser()->selectCat(QStringLiteral("2"), false);
        }) << "Canal Azul" << true;
        QTest::newRow("live: category selected with the adult flag") << Path([](Rig &r) {
            r.openLive();
            r.live.browser()->selectCat(QStringLiteral("2"), true);
        }) << "Canal Azul" << true;
        QTest::newRow("live: category opened for a channel") << Path([](Rig &r) {
            r.openLive();
            r.live.browser()->openCategory(QStringLiteral("2"));
        }) << "Canal Azul" << false;
        QTest::newRow("live: focus rests on the category") << Path([](Rig &r) {
            r.openLive();
            r.live.browser()->focusCat(QStringLiteral("2"), false);
            // Moves the manual clock a full second on, so that an opening delayed by up to that
            // long would have happened before the result is read.
            r.clock.advance(1000);
        }) << "" << false;
        QTest::newRow("live: recent channel") << Path([](Rig &r) {
            r.prefs.addRecentLive(QStringLiteral("20"));
            r.openLive();
        }) << "opened 20" << false;
        QTest::newRow("live: favourite") << Path([](Rig &r) {
            r.prefs.toggleFavorite(QStringLiteral("live"), QStringLiteral("20"));
            r.openLive();
            r.live.browser()->selectCat(QStringLiteral("#fav"));
        }) << "Canal Azul" << false;
        QTest::newRow("live: search") << Path([](Rig &r) {
            r.openLive();
            r.live.browser()->runSearch(QStringLiteral("azul"));
        }) << "Canal Azul" << false;

        // The same six paths for each kind, with the category, title and search word that belong
        // to it.
        for (const char *kind : {"movie", "series"}) {
            const QString k = QString::fromLatin1(kind);
            const bool m = k == u"movie";
            const QString cat = m ? QStringLiteral("11") : QStringLiteral("21");
            const QString id = m ? QStringLiteral("m2") : QStringLiteral("s2");
            QTest::addRow("%s: category selected without the adult flag", kind)
                << Path([k, cat](Rig &r) { r.openVod(k).select(cat, false); }) << id << true;
            QTest::addRow("%s: category selected with the adult flag", kind)
                << Path([k, cat](Rig &r) { r.openVod(k).select(cat, true); }) << id << true;
            QTest::addRow("%s: focus rests on the category", kind) << Path([k, cat](Rig &r) {
                r.openVod(k).focusCategory(cat, false);
                r.clock.advance(1000);
            }) << "" << false;
            QTest::addRow("%s: recently watched", kind) << Path([k, id, m](Rig &r) {
                // A series is recorded through an episode: the entry is "e9" with "s2" as its
                // parent, and the card expected is the series "s2". A movie is its own entry and
                // has no parent.
                WatchEntry e = catalogfx::watched(m ? QStringLiteral("movie") : QStringLiteral("episode"),
                                                  m ? id : QStringLiteral("e9"), m ? QString() : id);
                r.prefs.saveHistory(e);
                r.openVod(k);
            }) << id << false;
            QTest::addRow("%s: favourite", kind) << Path([k, id](Rig &r) {
                r.prefs.toggleFavorite(k, id);
                r.openVod(k).select(QStringLiteral("#fav"));
            }) << id << false;
            QTest::addRow("%s: search", kind)
                << Path([k, m](Rig &r) { r.openVod(k).runSearch(m ? QStringLiteral("noite") : QStringLiteral("praia")); })
                << id << false;
        }
    }

    void everyPathMeetsTheGate()
    {
        QFETCH(Path, path);
        QFETCH(QString, adult);
        QFETCH(bool, asks);
        {
            // The inner block ends this rig, and with it the replaced player factory, before the
            // unlocked one is built.
            Rig locked;
            path(locked);
            // openVod settles before the path selects or searches; this second wait takes in the
            // work those steps started.
            offthread::settle();
            const QStringList got = locked.reached();
            // Looks for the names anywhere in the joined text, so "playing Canal Azul" fails as
            // well as "Canal Azul". The unlocked check below compares whole entries instead.
            for (const QString &name : {"Canal Azul", "opened 20", "m2", "s2"})
                QVERIFY2(!got.join(u'|').contains(name), qPrintable(got.join(u'|')));
            QCOMPARE(locked.pins, asks ? 1 : 0);
        }
        Rig unlocked;
        // Unlocked before the path runs, so the way is open from its first step and no PIN may be
        // asked.
        unlocked.session.library().setAdultUnlocked(true);
        path(unlocked);
        offthread::settle();
        const QStringList got = unlocked.reached();
        if (adult.isEmpty())
            QVERIFY2(!got.contains(QStringLiteral("Canal Azul")) && !got.contains(QStringLiteral("m2")) &&
                         !got.contains(QStringLiteral("s2")),
                     qPrintable(got.join(u'|')));
        else
            QVERIFY2(got.contains(adult), qPrintable(got.join(u'|')));
        QCOMPARE(unlocked.pins, 0);
    }

    // A channel's sources are every channel of its name in any category: one of the same name in an adult
    // category is neither offered in the quality row nor played, even as the remembered quality, while
    // locked; once unlocked it is both.
    void qualitySetKeepsToTheGate_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("locked") << false;
        QTest::newRow("unlocked") << true;
    }
    void qualitySetKeepsToTheGate()
    {
        QFETCH(bool, unlocked);
        Rig r;
        catalogfx::Parts p;
        // Both names come down to the same channel in two qualities, HD in category 1 and FHD in
        // category 2, which makes them sources of one another.
        p.live = QList<LiveStream>{adultfx::channel("10", "Jornal Hoje HD", "1", "5"),
                                   adultfx::channel("30", "Jornal Hoje FHD", "2", "7")};
        p.liveCats = catalogfx::cats({{"1", "Notícias"}, {"2", "XXX Canais"}});
        // Takes the place of the catalog set by the constructor, and must precede the reading of
        // the build below.
        r.session.list().setCatalog(catalogfx::catalogOf(std::move(p)));
        r.session.library().setAdultUnlocked(unlocked);
        const LiveGroupPtr news = r.session.liveBuild()->byCategory.value(QStringLiteral("1")).value(0);
        QVERIFY(news);
        // The quality is remembered under the channel's base name, so FHD points at stream 30, the
        // one in the adult category.
        r.prefs.rememberQuality(LiveGroups::rememberKey(news->base), QStringLiteral("FHD"));
        r.openLive(news->key);
        QCoreApplication::processEvents();
        // Playback may start only after further turns of the event loop, which this keeps running
        // for up to two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(r.live.playing(), 2000);
        const QStringList got = r.reached();
        QCOMPARE(got.contains(QStringLiteral("opened 30")), unlocked);
        // Exactly one of the two streams is opened: 10 while locked, 30 once unlocked.
        QVERIFY2(got.contains(QStringLiteral("opened 10")) != unlocked, qPrintable(got.join(u'|')));
        // Locked, the one remaining source gives no tiles at all, not a single one; unlocked, HD
        // and FHD make two.
        QCOMPARE(r.live.overlay()->quality().tiles.size(), unlocked ? 2 : 0);
    }
};

// Runs with a QCoreApplication only, so the controllers are driven without any window.
QTEST_GUILESS_MAIN(TestParentalGate)
#include "test_parental_gate.moc"
