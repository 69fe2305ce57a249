/*
 * Drives the history controller without a window and checks the rows it lists, the question it
 * asks before removing anything, and what happens when the answer comes late. A test seeds the
 * fixture's preferences, builds the controller with make(), then changes the filter or starts a
 * removal. The question reaches the fixture's callback, which records it and either answers at
 * once or waits for a signal the test emits. Outcomes are read from the row model, from signal
 * spies and from the stored preferences. Because removal continues after an awaited answer, tests
 * wait for busy() to drop before reading them.
 */
#include "ui/history/history_panel.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/manual_clock.h"
#include "support/ui/adult_catalog.h"
#include "support/ui/fake_texts.h"

#include <QAbstractItemModelTester>
#include <QCoroSignal>
#include <QSignalSpy>
#include "support/ui/session_fixture.h"

#include <QtTest>

// Stands in for the user when a question must stay open: the fixture's callback suspends on
// given(), so a test can change things first and then emit the answer. It has to be a QObject,
// since the coroutine awaits a Qt signal.
class Answer : public QObject
{
    Q_OBJECT
signals:
    void given(bool yes);
};

namespace {

// Every entry sits one minute into an hour (60000 of 3600000 ms). Movies leave the series empty;
// episodes pass one.
WatchEntry entry(const QString &kind, const QString &id, const QString &title, const QString &subtitle,
                 const QString &series = QString())
{
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = series;
    e.title = title;
    e.subtitle = subtitle;
    e.posMs = 60000;
    e.durMs = 3600000;
    return e;
}

// One open list with a small live catalog; the question answers as the test says.
struct Fixture : SessionFixture
{
    // Members are destroyed in reverse order, so the panel declared last goes first, while the
    // answer object, the recorded questions and the session in the base still exist.
    Answer answer;
    QList<QStringList> asked;  // (action, text, title)
    // Presence and value mean different things here: false answers "no" at once, while an empty
    // optional keeps the question open. A test that wants a pending question must therefore call
    // reset(), not assign false.
    std::optional<bool> immediate = false;  // none: wait for answer.given
    std::unique_ptr<HistoryPanelController> panel;

    Fixture()
    {
        prefs.scope = QStringLiteral("list-a");
        // The catalog knows channel 7 alone, so a recent channel with another id, such as 99, has
        // no name to look up and exercises the fallback title.
        auto cat = std::make_shared<Catalog>();
        LiveStream s;
        s.id = QStringLiteral("7");
        s.name = QStringLiteral("Globo");
        s.categoryId = QStringLiteral("1");
        CatalogPart part;
        part.name = QStringLiteral("live");
        part.live = shareList(QList<LiveStream>{s});
        cat->set(part);
        session.list().setCatalog(cat);
    }

    // Call it after seeding, so that the controller starts from the stored entries. A second call
    // would replace the panel and leave earlier references to it dangling.
    HistoryPanelController &make()
    {
        panel = std::make_unique<HistoryPanelController>(
            &session, [this](const QString &action, const QString &text, const QString &title) -> QCoro::Task<bool> {
                // Recorded before any waiting, so asked also counts a question that is still open.
                // The arguments are references, and past the suspension below the coroutine uses
                // nothing but its own local result.
                asked.append({action, text, title});
                if (immediate)
                    co_return *immediate;
                const bool yes = co_await qCoro(&answer, &Answer::given);
                co_return yes;
            });
        return *panel;
    }

    // Reads one role over all rows from top to bottom, so a comparison checks order as well as
    // content. The panel must have been made.
    QStringList column(int role) const
    {
        QStringList out;
        const HistoryRowsModel *m = panel->rows();
        for (int i = 0; i < m->rowCount(); ++i)
            out.append(m->data(m->index(i), role).toString());
        return out;
    }
    QStringList keys() const { return column(HistoryRowsModel::keyRole); }
};

}  // namespace

class TestHistoryPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFakeTexts(); }

    // Expected order is history first, then channels, each with the newest first: e1 is saved
    // after m1, and channel 7 is added after 99. The movie has no title and shows its id, "m1";
    // channel 99 is not in the catalog and shows "Channel 99".
    void rows_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("subtitles");
        QTest::newRow("all") << "all" << QStringList{"episode:e1", "movie:m1", "live:7", "live:99"}
                             << QStringList{"Show", "m1", "Globo", "Channel 99"}
                             << QStringList{"Series · T1:E2", "Movies", "Channels", "Channels"};
        QTest::newRow("movies") << "movies" << QStringList{"movie:m1"} << QStringList{"m1"} << QStringList{"Movies"};
        QTest::newRow("series") << "series" << QStringList{"episode:e1"} << QStringList{"Show"}
                                << QStringList{"Series · T1:E2"};
        QTest::newRow("live") << "live" << QStringList{"live:7", "live:99"} << QStringList{"Globo", "Channel 99"}
                              << QStringList{"Channels", "Channels"};
    }

    void rows()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, subtitles);
        Fixture f;
        f.prefs.saveHistory(entry(QStringLiteral("movie"), QStringLiteral("m1"), QString(), QString()));
        f.prefs.saveHistory(entry(QStringLiteral("episode"), QStringLiteral("e1"), QStringLiteral("Show"),
                                  QStringLiteral("T1:E2"), QStringLiteral("s1")));
        f.prefs.addRecentLive(QStringLiteral("99"));
        f.prefs.addRecentLive(QStringLiteral("7"));
        HistoryPanelController &panel = f.make();
        // Attached before the filter changes, so the rows being inserted and removed are checked
        // for consistent model signals; a violation fails the test.
        QAbstractItemModelTester tester(panel.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(panel.filter(), QStringLiteral("all"));
        panel.setFilter(filter);
        QCOMPARE(f.keys(), keys);
        QCOMPARE(f.column(HistoryRowsModel::titleRole), titles);
        QCOMPARE(f.column(HistoryRowsModel::subtitleRole), subtitles);
        QVERIFY(panel.clearEnabled());
        // Back to all: the rows come back in their places without a reset.
        QSignalSpy reset(panel.rows(), &QAbstractItemModel::modelReset);
        // The spy was created after the first filter change and so covers just the way back. A
        // reset would make an attached view rebuild its delegates and lose its place.
        panel.setFilter(QStringLiteral("all"));
        QCOMPARE(f.keys().size(), 4);
        QCOMPARE(reset.count(), 0);
    }

    void emptyStates()
    {
        Fixture f;
        HistoryPanelController &panel = f.make();
        QVERIFY(panel.empty());
        QVERIFY(!panel.clearEnabled());
        // Saved through the library while the panel already exists: the panel has to follow the
        // change without being rebuilt.
        f.session.library().saveHistory(
            entry(QStringLiteral("movie"), QStringLiteral("m1"), QStringLiteral("Film"), QString()));
        QVERIFY(!panel.empty());
        panel.setFilter(QStringLiteral("live"));
        // Nothing to show under "Channels", but clearing would still empty the history.
        QVERIFY(panel.empty());
        QVERIFY(panel.clearEnabled());
    }

    // Until the parental PIN is entered, the panel names no title of an adult category (the titles here
    // have plain names: only the category makes them adult); clearing still clears them, and once unlocked
    // they show.
    void lockedHidesAdultItems_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("keys");
        // Newest first within history and within channels. Locking must drop e2, m2 and channel 20
        // and keep the order of the rest: e1, m1, then channel 10.
        const QStringList everything{"episode:e2", "movie:m2", "episode:e1", "movie:m1", "live:20", "live:10"};
        QTest::newRow("locked, all") << false << "all" << QStringList{"episode:e1", "movie:m1", "live:10"};
        QTest::newRow("locked, movies") << false << "movies" << QStringList{"movie:m1"};
        QTest::newRow("locked, series") << false << "series" << QStringList{"episode:e1"};
        QTest::newRow("locked, channels") << false << "live" << QStringList{"live:10"};
        QTest::newRow("unlocked, all") << true << "all" << everything;
        QTest::newRow("unlocked, channels") << true << "live" << QStringList{"live:20", "live:10"};
    }
    void lockedHidesAdultItems()
    {
        QFETCH(bool, unlocked);
        QFETCH(QString, filter);
        QFETCH(QStringList, keys);
        Fixture f;
        // Replaces the fixture's one-channel catalog before the panel is built, because the
        // categories that decide what is hidden come from here.
        f.session.list().setCatalog(adultfx::catalog());
        f.prefs.saveHistory(
            entry(QStringLiteral("movie"), QStringLiteral("m1"), QStringLiteral("Estrada Velha"), QString()));
        f.prefs.saveHistory(entry(QStringLiteral("episode"), QStringLiteral("e1"), QStringLiteral("Casa Grande"),
                                  QStringLiteral("T1:E1"), QStringLiteral("s1")));
        f.prefs.saveHistory(
            entry(QStringLiteral("movie"), QStringLiteral("m2"), QStringLiteral("Noite de Verão"), QString()));
        f.prefs.saveHistory(entry(QStringLiteral("episode"), QStringLiteral("e2"), QStringLiteral("Casa da Praia"),
                                  QStringLiteral("T1:E3"), QStringLiteral("s2")));
        f.prefs.addRecentLive(QStringLiteral("10"));
        f.prefs.addRecentLive(QStringLiteral("20"));
        f.session.library().setAdultUnlocked(unlocked);
        f.immediate = true;
        HistoryPanelController &panel = f.make();
        QAbstractItemModelTester tester(panel.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        panel.setFilter(filter);
        QCOMPARE(f.keys(), keys);
        // The keys alone would not catch a hidden title shown on a permitted row, so the titles
        // are checked separately. Once unlocked, the check passes for any title.
        for (const QString &title : f.column(HistoryRowsModel::titleRole))
            QVERIFY2(unlocked || !QStringList({"Noite de Verão", "Casa da Praia", "Canal Azul"}).contains(title),
                     qPrintable(title));
        // Clearing clears what the panel hides too.
        QVERIFY(panel.clearEnabled());
        panel.clearAll();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.busy(), 2000);
        QVERIFY(f.prefs.history().isEmpty());
        QVERIFY(f.prefs.recentsLive().isEmpty());
        // While locked, an empty panel could just mean that the remaining rows are hidden.
        // Unlocking first makes empty() prove that nothing is left under the current filter.
        f.session.library().setAdultUnlocked(true);
        QVERIFY(panel.empty());
    }

    // Row numbers refer to the unfiltered list: 0 is the episode, 1 the movie, 2 the channel. A
    // refused question must leave all three in place, for a single row as well as for clearing.
    void removal_data()
    {
        QTest::addColumn<int>("row");  // -1: clear all
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("title");
        const QStringList all{"episode:e2", "movie:m1", "live:7"};
        QTest::newRow("cancel removes nothing") << 1 << false << all << "Remove from history?";
        QTest::newRow("remove a movie") << 1 << true << QStringList{"episode:e2", "live:7"} << "Remove from history?";
        QTest::newRow("remove an episode removes its series")
            << 0 << true << QStringList{"movie:m1", "live:7"} << "Remove from history?";
        QTest::newRow("remove a channel") << 2 << true << QStringList{"episode:e2", "movie:m1"} << "Remove from history?";
        QTest::newRow("clear all") << -1 << true << QStringList{} << "Clear all history?";
        QTest::newRow("clear cancelled") << -1 << false << all << "Clear all history?";
    }

    void removal()
    {
        QFETCH(int, row);
        QFETCH(bool, yes);
        QFETCH(QStringList, after);
        QFETCH(QString, title);
        Fixture f;
        f.prefs.saveHistory(entry(QStringLiteral("movie"), QStringLiteral("m1"), QStringLiteral("Film"), QString()));
        f.prefs.saveHistory(entry(QStringLiteral("episode"), QStringLiteral("e2"), QStringLiteral("Show"),
                                  QStringLiteral("T1:E3"), QStringLiteral("s1")));
        f.prefs.addRecentLive(QStringLiteral("7"));
        f.immediate = yes;
        HistoryPanelController &panel = f.make();
        QAbstractItemModelTester tester(panel.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies must exist before the action starts: with an immediate answer the removal may
        // finish before activate() or clearAll() returns.
        QSignalSpy toast(&panel, &HistoryPanelController::toast);
        QSignalSpy focus(&panel, &HistoryPanelController::focusFirst);
        // The library announces the removal itself.
        QSignalSpy history(&f.session.library(), &UserLibrary::historyChanged);
        QSignalSpy recents(&f.session.library(), &UserLibrary::recentsChanged);
        if (row < 0)
            panel.clearAll();
        else
            panel.activate(row);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.busy(), 1000);
        QCOMPARE(f.asked.size(), 1);
        QCOMPARE(f.asked.first().at(2), title);
        // The channel's wording differs from that of history entries: it speaks of recents and
        // names the channel by its catalog name, not by its id 7.
        if (row == 2)
            QCOMPARE(f.asked.first().at(1),
                     QStringLiteral("Remove “Globo” from recents and erase its saved position on this device?"));
        QCOMPARE(f.keys(), after);
        // A confirmed removal reports and moves the focus exactly once; a refused one does
        // neither.
        QCOMPARE(toast.count(), yes ? 1 : 0);
        QCOMPARE(focus.count(), yes ? 1 : 0);
        if (yes)
            QCOMPARE(toast.first().at(0).toString(), QStringLiteral("History updated."));
        // Which of the two signals fires depends on the kind of row, so their counts are added: at
        // least one after a yes, none at all after a no.
        QCOMPARE(history.count() + recents.count() > 0, yes);
    }

    void clearTwiceAsksOnce()
    {
        Fixture f;
        f.prefs.addRecentLive(QStringLiteral("7"));
        // With no immediate answer the first clearAll() stays suspended in its question, which
        // gives the later calls something to collide with.
        f.immediate.reset();
        HistoryPanelController &panel = f.make();
        panel.clearAll();
        QVERIFY(panel.busy());
        // There is still a recent channel to clear; it is the open question that disables
        // clearing.
        QVERIFY(!panel.clearEnabled());
        panel.clearAll();
        // Activating a row is ignored too while a question is open, not just a second clear.
        // Without that, asked would hold more than one entry.
        panel.activate(0);
        QCOMPARE(f.asked.size(), 1);
        emit f.answer.given(true);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.busy(), 1000);
        QVERIFY(f.prefs.recentsLive().isEmpty());
    }

    void listChangedWhileAsking()
    {
        Fixture f;
        f.prefs.addRecentLive(QStringLiteral("7"));
        f.immediate.reset();
        HistoryPanelController &panel = f.make();
        QSignalSpy toast(&panel, &HistoryPanelController::toast);
        panel.clearAll();
        // The user agreed to clear list-a, but another list is current when the answer arrives.
        // The yes must then be dropped: nothing is removed and no toast claims otherwise.
        f.prefs.scope = QStringLiteral("list-b");
        emit f.answer.given(true);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.busy(), 1000);
        // The recents are read under the current scope, so it has to be switched back before
        // list-a can be checked.
        f.prefs.scope = QStringLiteral("list-a");
        QCOMPARE(f.prefs.recentsLive(), QStringList{"7"});
        QCOMPARE(toast.count(), 0);
    }

    void panelGoneWhileAsking()
    {
        Fixture f;
        f.prefs.addRecentLive(QStringLiteral("7"));
        f.immediate.reset();
        f.make().clearAll();
        // Destroys the controller while its question is suspended. The answer that follows resumes
        // the callback, but nothing may act for the vanished panel.
        f.panel.reset();
        emit f.answer.given(true);
        // Lets a continuation that was posted to the event loop run before the recents are read;
        // otherwise a late removal could go unnoticed.
        QVERIFY(settleEvents());
        QCOMPARE(f.prefs.recentsLive(), QStringList{"7"});
    }
};

// The models and coroutines need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestHistoryPanel)
#include "test_history_panel.moc"
