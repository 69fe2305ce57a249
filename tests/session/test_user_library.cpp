// The user's library: each write announces its own kind of value once, and nothing when it left the value
// as it was; a change of list announces what differs under the other list.
#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/user_library.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

namespace {

// Two calls with the same id and position give equal values, which the case of saving the same
// place again relies on. The default position is one minute into a film of one hour.
WatchEntry movie(const QString &id, qint64 posMs = 60'000)
{
    WatchEntry e;
    e.kind = QStringLiteral("movie");
    e.id = id;
    e.title = QStringLiteral("Film ") + id;
    e.posMs = posMs;
    e.durMs = 3'600'000;
    return e;
}

// Under list "a": one movie watched, two recent channels, one favourite channel, one hidden movie
// category. Under list "b": another movie watched, nothing else. Under "c": nothing.
struct Fixture
{
    // Members are built in this order and destroyed in reverse. The preferences hold the clock's
    // address and the library works on the preferences, so each must come after what it uses.
    ManualClock clock;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>(), &clock};
    UserLibrary library{prefs};

    // Fills the preferences directly, not through the library. List "a" comes last because the
    // scope left here is the one each test starts in. Channel c2 is added before c1, which makes
    // c1 the newest.
    Fixture()
    {
        prefs.scope = QStringLiteral("b");
        prefs.saveHistory(movie(QStringLiteral("m9")));
        prefs.scope = QStringLiteral("a");
        prefs.saveHistory(movie(QStringLiteral("m1")));
        prefs.addRecentLive(QStringLiteral("c2"));
        prefs.addRecentLive(QStringLiteral("c1"));
        prefs.toggleFavorite(QStringLiteral("live"), QStringLiteral("f1"));
        prefs.setHiddenCategories(QStringLiteral("movie"), {QStringLiteral("h1")});
    }
};

using Write = std::function<void(UserLibrary &)>;

// Maps the name of a case to the write it performs. The test data can then carry a plain string,
// and the function is looked up when the row runs.
const std::map<QString, Write> &writes()
{
    // The keys must match the row names in the data function exactly, as at() throws for an
    // unknown one. A QVERIFY that fails inside a lambda returns from that lambda only, though the
    // row is still marked as failed.
    static const std::map<QString, Write> table{
        {"save a new title", [](UserLibrary &l) { l.saveHistory(movie(QStringLiteral("m2"))); }},
        {"save the same place again", [](UserLibrary &l) { l.saveHistory(movie(QStringLiteral("m1"))); }},
        {"save a later place", [](UserLibrary &l) { l.saveHistory(movie(QStringLiteral("m1"), 90'000)); }},
        {"remove a watched title", [](UserLibrary &l) { l.removeHistory(movie(QStringLiteral("m1"))); }},
        {"remove an unwatched title", [](UserLibrary &l) { l.removeHistory(movie(QStringLiteral("m7"))); }},
        {"clear the playback history", [](UserLibrary &l) { l.clearPlaybackHistory(); }},
        {"add a recent channel", [](UserLibrary &l) { l.addRecentLive(QStringLiteral("c3")); }},
        {"add the newest recent again", [](UserLibrary &l) { l.addRecentLive(QStringLiteral("c1")); }},
        {"add an older recent again", [](UserLibrary &l) { l.addRecentLive(QStringLiteral("c2")); }},
        {"remove a recent channel", [](UserLibrary &l) { l.removeRecentLive(QStringLiteral("c2")); }},
        {"remove an absent recent", [](UserLibrary &l) { l.removeRecentLive(QStringLiteral("c9")); }},
        {"favour a channel",
         [](UserLibrary &l) { QVERIFY(l.toggleFavorite(QStringLiteral("live"), QStringLiteral("f2"))); }},
        {"unfavour a channel",
         [](UserLibrary &l) { QVERIFY(!l.toggleFavorite(QStringLiteral("live"), QStringLiteral("f1"))); }},
        {"favour a series",
         [](UserLibrary &l) { QVERIFY(l.toggleFavorite(QStringLiteral("series"), QStringLiteral("s1"))); }},
        {"hide a category", [](UserLibrary &l) { l.setHiddenCategories(QStringLiteral("live"), {QStringLiteral("1")}); }},
        {"hide the same categories",
         [](UserLibrary &l) { l.setHiddenCategories(QStringLiteral("movie"), {QStringLiteral("h1")}); }},
        {"show every category", [](UserLibrary &l) { l.setHiddenCategories(QStringLiteral("movie"), {}); }},
        {"unlock", [](UserLibrary &l) { l.setAdultUnlocked(true); }},
        {"stay locked", [](UserLibrary &l) { l.setAdultUnlocked(false); }},
        {"open another list", [](UserLibrary &l) { l.setScope(QStringLiteral("b")); }},
        {"open an empty list", [](UserLibrary &l) { l.setScope(QStringLiteral("c")); }},
        {"reopen the same list", [](UserLibrary &l) { l.setScope(QStringLiteral("a")); }},
    };
    return table;
}

}  // namespace

class TestUserLibrary : public QObject
{
    Q_OBJECT

private slots:
    void eachWriteAnnouncesItsOwnChange_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("announced");  // the signals emitted, each once
        // Uses one text both as the row's tag and as the key into writes(), so the two cannot
        // drift apart.
        const auto row = [](const char *write, QStringList announced) {
            QTest::newRow(write) << QString::fromLatin1(write) << announced;
        };
        row("save a new title", {"history"});
        // Film m1 is already stored at 60,000 ms, so nothing differs and nothing is announced; the
        // next row moves it to 90,000 ms.
        row("save the same place again", {});
        row("save a later place", {"history"});
        row("remove a watched title", {"history"});
        row("remove an unwatched title", {});
        // Clearing empties the recent channels as well as the watched titles, hence two signals
        // from one call.
        row("clear the playback history", {"history", "recents"});
        row("add a recent channel", {"recents"});
        row("add the newest recent again", {});
        // The same two channels remain, but c2 moves ahead of c1, and a new order counts as a
        // change.
        row("add an older recent again", {"recents"});
        row("remove a recent channel", {"recents"});
        row("remove an absent recent", {});
        row("favour a channel", {"favourites"});
        row("unfavour a channel", {"favourites"});
        row("favour a series", {"favourites"});
        row("hide a category", {"hidden"});
        row("hide the same categories", {});
        row("show every category", {"hidden"});
        row("unlock", {"unlock"});
        // The run begins locked, so locking again leaves the value as it was.
        row("stay locked", {});
        // List "a" has something of each of these four kinds. Under "b" the history goes from m1
        // to m9 and the other three become empty. The unlock is missing because it does not belong
        // to a list.
        row("open another list", {"history", "recents", "favourites", "hidden"});
        row("open an empty list", {"history", "recents", "favourites", "hidden"});
        row("reopen the same list", {});
    }
    void eachWriteAnnouncesItsOwnChange()
    {
        QFETCH(QString, write);
        QFETCH(QStringList, announced);
        // A new fixture for each row, so every write starts from the same contents of list "a".
        Fixture f;
        // The spies are attached before the write, one for each signal, so an announcement of the
        // wrong kind is caught too.
        QSignalSpy history(&f.library, &UserLibrary::historyChanged);
        QSignalSpy recents(&f.library, &UserLibrary::recentsChanged);
        QSignalSpy favourites(&f.library, &UserLibrary::favouritesChanged);
        QSignalSpy hidden(&f.library, &UserLibrary::hiddenChanged);
        QSignalSpy unlock(&f.library, &UserLibrary::unlockChanged);
        writes().at(write)(f.library);
        const std::pair<const char *, QSignalSpy *> spies[] = {{"history", &history},
                                                               {"recents", &recents},
                                                               {"favourites", &favourites},
                                                               {"hidden", &hidden},
                                                               {"unlock", &unlock}};
        // The count must be exactly 1 for an expected signal and 0 for the others, so a signal
        // sent twice fails as well. The message gives the signal's name and its count.
        for (const auto &[name, spy] : spies)
            QVERIFY2(spy->count() == (announced.contains(QLatin1String(name)) ? 1 : 0),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(spy->count())));
    }

    // Writes through the library and reads back from the preferences beneath it, to show that the
    // library keeps no separate copy that could differ.
    void writesReachThePreferences()
    {
        Fixture f;
        f.library.saveHistory(movie(QStringLiteral("m2")));
        f.library.addRecentLive(QStringLiteral("c3"));
        f.library.toggleFavorite(QStringLiteral("movie"), QStringLiteral("m2"));
        f.library.setHiddenCategories(QStringLiteral("live"), {QStringLiteral("9")});
        // The latest write comes first in the history, ahead of m1 from the fixture; the same
        // holds for c3 among the recent channels.
        QCOMPARE(f.prefs.history().first().id, QStringLiteral("m2"));
        QCOMPARE(f.prefs.recentsLive().first(), QStringLiteral("c3"));
        QVERIFY(f.prefs.isFavorite(QStringLiteral("movie"), QStringLiteral("m2")));
        QCOMPARE(f.prefs.hiddenCategories(QStringLiteral("live")), QStringList{QStringLiteral("9")});
        // Another list sees its own values, and the unlock of the run holds across lists.
        f.library.setAdultUnlocked(true);
        f.library.setScope(QStringLiteral("b"));
        // m9 was stored under "b" by the fixture, and neither m2 nor channel c3 shows up here
        // because both were written under "a".
        QCOMPARE(f.library.history().first().id, QStringLiteral("m9"));
        QVERIFY(f.library.recentsLive().isEmpty());
        QVERIFY(f.library.adultUnlocked());
    }

    // The second call finds both the history and the recent channels already empty, so each signal
    // stays at one.
    void clearingTwiceAnnouncesOnce()
    {
        Fixture f;
        QSignalSpy history(&f.library, &UserLibrary::historyChanged);
        QSignalSpy recents(&f.library, &UserLibrary::recentsChanged);
        f.library.clearPlaybackHistory();
        f.library.clearPlaybackHistory();
        QCOMPARE(history.count(), 1);
        QCOMPARE(recents.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUserLibrary)
#include "test_user_library.moc"
