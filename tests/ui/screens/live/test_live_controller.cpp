/*
 * Drives the live controller without a view, over a small catalog in memory and a clock moved by
 * hand. A test builds a Fixture, changes preferences or dependencies, calls start() to hand over
 * the session, and then acts as the view would: focus, keys, clicks, edits. Results are read from
 * the selected key, the shown rows, the signals and the list of played titles. Playback is a
 * recorder that reports the channel as playing at once. The layout and scroll tests stand apart
 * and check plain functions.
 */
#include "ui/screens/live/live_controller.h"

#include "live_rows.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/live_catalog.h"
#include "support/manual_clock.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include "support/ui/session_fixture.h"

#include <QtTest>

namespace {

// The values serve several tests at once. Ids 10 and 11 form the group Globo, so category 1 shows
// Globo, Record and Band. The numbers "7" and "07" differ only in the zero, "50" belongs to
// Globo's second variant, and "40" lies outside category 1. Changing one of them alters
// expectations further down.
QList<LiveStream> baseStreams()
{
    return {stream("10", "Globo HD", "1", "5"),      stream("11", "Globo FHD", "1", "50"),
            stream("12", "Record", "1", "7"),        stream("13", "Band", "1", "07"),
            stream("20", "Hot One", "2", "90"),      stream("30", "Sport Um", "3", "30"),
            stream("31", "Record Sport", "3", "31"), stream("40", "Cultura", "5", "40")};
}

// One open list: news (a channel in two qualities), an adult category, a hidden sports category, an empty
// category and a small one.
struct Fixture : SessionFixture
{
    LiveController c;
    LiveDeps deps;
    QList<QString> plays;  // group titles handed to playback
    bool remote = true;

    // Leaves session and play unset on purpose: the opening category is chosen from the
    // preferences, so a test must be able to store recents or hidden categories before start().
    Fixture()
    {
        prefs.scope = QStringLiteral("list-a");
        prefs.setParentalPin(QStringLiteral("4321"));
        prefs.setHiddenCategories(QStringLiteral("live"), {QStringLiteral("3")});
        setCatalog(baseStreams());
        deps.clock = &clock;
        // Reads the member at each call, so a test can switch between remote and pointer by
        // setting f.remote.
        deps.remoteMode = [this] { return remote; };
        c.setDeps(deps);
    }

    void setCatalog(const QList<LiveStream> &streams)
    {
        // Only replaces the catalog. Once the controller runs, session.notify() has to follow for
        // it to take the new rows.
        session.catalog = liveCatalog(streams, {category("1", "Notícias"), category("2", "XXX Adultos"),
                                                category("3", "Esportes"), category("4", "Vazia"),
                                                category("5", "Educativos")});
    }

    void start()
    {
        // Records the title and reports back within the same call, so tests need no wait after a
        // play. A null variant stands for no particular quality, and the group's first is then
        // reported.
        deps.play = [this](const LiveGroupPtr &g, const LiveVariantPtr &v) {
            plays.append(g->title);
            c.setPlaying(g, v ? v : g->variants.value(0));
        };
        // Added last, with the complete deps passed again: the copy given in the constructor had
        // no session.
        deps.session = &session;
        c.setDeps(deps);
    }

    QStringList shownTitles() const
    {
        QStringList out;
        for (const auto &g : c.shown())
            out.append(g->title);
        return out;
    }
    int rowOfTitle(const QString &title) const
    {
        for (int i = 0; i < int(c.shown().size()); ++i)
            if (c.shown()[i]->title == title)
                return i;
        // -1 for a title that is not shown.
        return -1;
    }
};

// A PIN dialog without a window. An empty pin acts as a dismissal; otherwise the digits are typed
// into the real pad, whose own check decides the result. The counter tells a test how often the
// dialog was opened.
ShowPinDialog typing(QString pin, int *shown)
{
    return [pin, shown](const QString &, const QString &, PinPadController *pad) -> QCoro::Task<bool> {
        ++*shown;
        if (pin.isEmpty())
            co_return false;  // dismissed
        for (QChar ch : pin)
            pad->typeDigit(ch.digitValue());
        co_return pad->isFinished();
    };
}

}  // namespace

// Every slot makes a fresh Fixture and shares nothing with the others. Where a delay matters, the
// clock stops one millisecond before it and then takes the last step, so changing a delay in the
// controller breaks the matching test.
class TestLiveController : public QObject
{
    Q_OBJECT

private slots:
    void lists_data()
    {
        QTest::addColumn<QStringList>("recents");  // stored, newest first
        QTest::addColumn<QStringList>("favorites");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");

        // 12 is Record; 99 is unknown and dropped; 11 is Globo; 10 is Globo again and adds
        // nothing.
        QTest::newRow("recent skips unknown ids and repeats of one group")
            << QStringList{"12", "99", "11", "10"} << QStringList() << false << "#recent" << ""
            << QStringList{"Record", "Globo"};
        // The two rules are separate: 30 is in a hidden category and stays, 20 is in the adult one
        // and is dropped until the unlock in the next row.
        QTest::newRow("recent keeps a hidden category, drops adult while locked")
            << QStringList{"30", "20"} << QStringList() << false << "#recent" << "" << QStringList{"Sport Um"};
        QTest::newRow("recent shows adult once unlocked")
            << QStringList{"30", "20"} << QStringList() << true << "#recent" << ""
            << QStringList{"Sport Um", "Hot One"};
        QTest::newRow("favourites under the adult rule")
            << QStringList() << QStringList{"20", "31"} << false << "#fav" << "" << QStringList{"Record Sport"};
        // Folding makes "RECÓRD" equal to "record". Record Sport matches as well but is in hidden
        // category 3, so just one title is expected.
        QTest::newRow("search folds and skips hidden categories")
            << QStringList() << QStringList() << false << "#search" << "RECÓRD" << QStringList{"Record"};
        QTest::newRow("search skips adult while locked")
            << QStringList() << QStringList() << false << "#search" << "hot" << QStringList();
        QTest::newRow("search finds adult once unlocked")
            << QStringList() << QStringList() << true << "#search" << "hot" << QStringList{"Hot One"};
        // Listing by id applies neither rule: Hot One is returned although the session is locked.
        // The lock on a category is therefore kept where it is selected, which the PIN test
        // covers.
        QTest::newRow("a category is unfiltered, even adult and hidden")
            << QStringList() << QStringList() << false << "2" << "" << QStringList{"Hot One"};
        QTest::newRow("hidden category by id")
            << QStringList() << QStringList() << false << "3" << "" << QStringList{"Sport Um", "Record Sport"};
        QTest::newRow("an unknown category is empty")
            << QStringList() << QStringList() << false << "77" << "" << QStringList();
    }

    void lists()
    {
        QFETCH(QStringList, recents);
        QFETCH(QStringList, favorites);
        QFETCH(bool, unlocked);
        QFETCH(QString, key);
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        Fixture f;
        // Newest goes first in the store, so the ids are added backwards to end in the order the
        // column shows.
        for (qsizetype i = recents.size(); i-- > 0;)
            f.prefs.addRecentLive(recents[i]);
        for (qsizetype i = favorites.size(); i-- > 0;)
            f.prefs.toggleFavorite(QStringLiteral("live"), favorites[i]);
        // Set before start(), so that the first lists are already made under the right lock state.
        f.session.adultUnlocked = unlocked;
        f.start();
        if (!query.isEmpty())
            f.c.runSearch(query);
        QStringList got;
        // Asks for the list by key, whichever category happens to be selected.
        for (const auto &g : f.c._channels(key))
            got.append(g->title);
        QCOMPARE(got, titles);
    }

    void searchStopsAtThreeHundred()
    {
        Fixture f;
        QList<LiveStream> many;
        for (int i = 0; i < 400; ++i)
            many.append(stream(QString::number(1000 + i), QStringLiteral("Canal %1").arg(i), "1", QString::number(i)));
        // All 400 names contain "canal" and have no quality tag to join them, so 400 groups match.
        // The limit keeps the first 300 in catalog order, ending with Canal 299, and the model
        // must hold the same number.
        f.setCatalog(many);
        f.start();
        f.c.runSearch(QStringLiteral("canal"));
        QCOMPARE(f.c.shown().size(), 300);
        QCOMPARE(f.c.shown().last()->title, QStringLiteral("Canal 299"));
        QCOMPARE(f.c.channels()->count(), 300);
    }

    void initialCat_data()
    {
        QTest::addColumn<QStringList>("recents");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("expected");
        QTest::newRow("recent channels") << QStringList{"12"} << QStringList{"3"} << "#recent";
        // A recent that may not be shown does not count: with 20 locked away the recent list is
        // empty, and category 1 is the first that has something to show.
        QTest::newRow("only adult recents while locked: first listed category")
            << QStringList{"20"} << QStringList{"3"} << "1";
        // 1 and 3 are hidden, 2 is locked and 4 is empty, which leaves 5. Once 5 is hidden too, in
        // the row below, the recent list is chosen although it has no rows.
        QTest::newRow("skips hidden, adult and empty categories")
            << QStringList() << QStringList{"1", "3"} << "5";
        QTest::newRow("nothing offered: recent") << QStringList() << QStringList{"1", "3", "5"} << "#recent";
    }

    void initialCat()
    {
        QFETCH(QStringList, recents);
        QFETCH(QStringList, hidden);
        QFETCH(QString, expected);
        Fixture f;
        for (const QString &id : recents)
            f.prefs.addRecentLive(id);
        // Takes the place of the fixture's hidden list, so each row has to name category 3 itself
        // to keep it hidden.
        f.prefs.setHiddenCategories(QStringLiteral("live"), hidden);
        f.start();
        QCOMPARE(f.c.selectedKey(), expected);
    }

    void recentSnapshotKeepsItsOrder()
    {
        Fixture f;
        f.prefs.addRecentLive(QStringLiteral("12"));
        f.start();
        QCOMPARE(f.c.selectedKey(), QStringLiteral("#recent"));
        // The list of recents is fixed when the visit begins, here with Record. Globo is added
        // after it, Record keeps its place when played, and 40, stored from outside, waits for
        // another visit. Without this the rows would reorder while the viewer moves through them.
        f.c._play(f.c._channels(QStringLiteral("1")).value(0));  // Globo, played this visit
        f.c._play(f.c._channels(QStringLiteral("1")).value(1));  // Record, already in the snapshot
        f.prefs.addRecentLive(QStringLiteral("40"));  // stored meanwhile: not in this visit's list
        f.c.refresh();
        QCOMPARE(f.shownTitles(), (QStringList{"Record", "Globo"}));
    }

    void categoryColumn()
    {
        Fixture f;
        f.start();
        CategoryColumnModel *m = f.c.categories();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Category 3 is hidden and absent; category 4 is empty but listed. That puts category 1 at
        // index 2, with 3 groups made from 4 streams, and the locked category at index 3.
        QCOMPARE(m->keys(), (QStringList{"#recent", "#fav", "1", "2", "4", "5"}));
        QCOMPARE(m->data(m->index(2), CategoryColumnModel::CountRole).toInt(), 3);
        QVERIFY(m->data(m->index(3), CategoryColumnModel::LockedRole).toBool());
        // The accent in "Notícias" is folded for the match, and "#recent" and "#fav" do not escape
        // the filter.
        f.c.setCatFilter(QStringLiteral("noti"));
        QCOMPARE(m->keys(), (QStringList{"1"}));
        // The selected category hidden by the filter: Left from a row is not handled.
        f.c.selectCat(QStringLiteral("5"));
        QCOMPARE(f.c.channelsLeft(), -1);
        f.c.setCatFilter(QString());
        // With the filter gone, "5" is back at index 5 of the column, and that index is what Left
        // returns. A search has no entry there and gives -1.
        QCOMPARE(f.c.channelsLeft(), 5);
        f.c.runSearch(QStringLiteral("globo"));
        QCOMPARE(f.c.channelsLeft(), -1);
    }

    void layout_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QVariantList>("numbers");  // videoW, videoH, videoX, videoY, catW, columnsTop, chanX, chanW
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("upNext");
        // The video ends 72 from the right edge: 1200 + 648 = 1848 = 1920 - 72. The channel column
        // ends 32 before the video: 503.36 + 664.64 = 1168. The category column takes 0.208 of the
        // width, 399.36, and the channels start 104 after its end.
        QTest::newRow("1920x1080") << QSizeF(1920, 1080)
                                   << QVariantList{648.0, 364.0, 1200.0, 140.0, 399.36, 140.0, 503.36, 664.64}
                                   << false << true;
        // 0.208 of 1280 would be 266.24, so the category column is held at 300 and the video at
        // 480 wide. Its height keeps the 648 to 364 proportion of the large page: 480 * 364 / 648
        // = 269.63.
        QTest::newRow("1280x720 clamps to the minimum")
            << QSizeF(1280, 720) << QVariantList{480.0, 269.62962962962962, 728.0, 120.0, 300.0, 120.0, 404.0, 292.0}
            << false << false;
        // The compact page puts the video on top, full width less 36 on both sides: 1000 - 72 =
        // 928, and 522 is 9/16 of that. The columns start 24 below it, 112 + 522 + 24 = 658.
        QTest::newRow("compact below 1200")
            << QSizeF(1000, 700) << QVariantList{928.0, 522.0, 36.0, 112.0, 250.0, 658.0, 306.0, 658.0} << true
            << false;
        // The limit itself belongs to the wide form. The channel column gets what is left between
        // the other two, 648 - 32 - 404 = 212.
        QTest::newRow("1200 is wide") << QSizeF(1200, 1000)
                                      << QVariantList{480.0, 269.62962962962962, 648.0, 140.0, 300.0, 140.0, 404.0, 212.0}
                                      << false << true;
    }

    void layout()
    {
        QFETCH(QSizeF, page);
        QFETCH(QVariantList, numbers);
        QFETCH(bool, compact);
        QFETCH(bool, upNext);
        const LiveLayout l = liveLayout(page.width(), page.height());
        // Must keep the order named beside the numbers column, since the values are compared by
        // position.
        const QList<qreal> got{l.videoW, l.videoH, l.videoX, l.videoY, l.catW, l.columnsTop, l.chanX, l.chanW};
        // A relative comparison, as values such as 399.36 have no exact binary form. It is unfit
        // for an expected 0, and no row has one. The message gives the position and the value
        // found.
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(qFuzzyCompare(got[i], numbers[i].toDouble()), qPrintable(QStringLiteral("%1: %2").arg(i).arg(got[i])));
        QCOMPARE(l.compact, compact);
        QCOMPARE(l.infoPanel, !compact);
        QCOMPARE(l.upNext, upNext);
    }

    void scrollTargets_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("pitch");
        QTest::addColumn<qreal>("end");
        QTest::addColumn<qreal>("target");
        // The target leaves 200 above the row: 1 * 100 - 200 is negative and becomes 0, while row
        // 10 gives 1000 - 200 = 800 and category 7 gives 476 - 200 = 276.
        QTest::newRow("near the top clamps to the start") << 1 << 100.0 << 5000.0 << 0.0;
        QTest::newRow("row 10") << 10 << 100.0 << 5000.0 << 800.0;
        // 26999 * 100 - 200 = 2699700 lies beyond the end, so the end is returned.
        QTest::newRow("past the end") << 26999 << 100.0 << 2699000.0 << 2699000.0;
        QTest::newRow("category 7") << 7 << 68.0 << 1000.0 << 276.0;
        // The content is shorter than the view, so the end is negative. The start has to win over
        // the end, or the list would be scrolled to -10.
        QTest::newRow("shorter than the view") << 3 << 68.0 << -10.0 << 0.0;
    }

    void scrollTargets()
    {
        QFETCH(int, index);
        QFETCH(qreal, pitch);
        QFETCH(qreal, end);
        QFETCH(qreal, target);
        QCOMPARE(liveScrollTarget(index, pitch, 0, end), target);
    }

    void dwellSelectsAfterRestNeverAdult()
    {
        Fixture f;
        f.start();
        const QString first = f.c.selectedKey();
        f.c.focusCat(QStringLiteral("5"), false);
        f.clock.advance(200);
        f.c.focusCat(QStringLiteral("4"), false);  // moved on: the first dwell is cancelled
        // 549 ms after category 5 took the focus and 349 ms after category 4 did. Had the first
        // 350 ms dwell survived the move, "5" would be selected by now.
        f.clock.advance(349);
        QCOMPARE(f.c.selectedKey(), first);
        f.clock.advance(1);
        QCOMPARE(f.c.selectedKey(), QStringLiteral("4"));
        QVERIFY(f.c.categoryChosen());
        // Marked as adult, so even two seconds of rest select nothing; passing over the entry must
        // not open the PIN dialog.
        f.c.focusCat(QStringLiteral("2"), true);
        f.clock.advance(2000);
        QCOMPARE(f.c.selectedKey(), QStringLiteral("4"));
    }

    void rightWithinDwellSelectsAtOnce()
    {
        Fixture f;
        f.start();
        QSignalSpy focus(&f.c, &LiveController::focusRowRequested);
        f.c.focusCat(QStringLiteral("5"), false);
        f.clock.advance(100);
        // Right after 100 ms does not wait out the dwell: it selects category 5 first and then
        // asks for its row 0. That request arrives through the event loop, so the spy waits for
        // it.
        QVERIFY(f.c.catsRight());
        QCOMPARE(f.c.selectedKey(), QStringLiteral("5"));
        QVERIFY(focus.wait(2000));
        QCOMPARE(focus.first().first().toInt(), 0);
        // Without a pending dwell, Right goes to the playing row when it is listed.
        f.c.selectCat(QStringLiteral("1"));
        // Record is row 1 of category 1. Nothing is pending this time, so catsRight() makes its
        // request before it returns, and the spy, cleared just before, can be read directly.
        f.c._play(f.c.shown().value(1));
        focus.clear();
        QVERIFY(f.c.catsRight());
        QCOMPARE(focus.first().first().toInt(), 1);
        // An empty list leaves Right unhandled.
        f.c.selectCat(QStringLiteral("4"));
        QVERIFY(!f.c.catsRight());
    }

    void adultCategoryThroughThePin_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("selected");
        QTest::newRow("right pin") << "4321" << true;
        QTest::newRow("dismissed") << "" << false;
    }

    void adultCategoryThroughThePin()
    {
        QFETCH(QString, pin);
        QFETCH(bool, selected);
        Fixture f;
        int shown = 0;
        // The dialog has to be in deps before start() passes them to the controller. The counter
        // is a local that outlives the polling below.
        f.deps.showPin = typing(pin, &shown);
        f.start();
        const QString before = f.c.selectedKey();
        f.c.selectCat(QStringLiteral("2"), true);
        QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 2000);
        // Polled because the dialog's coroutine ends through the event loop. After a dismissal the
        // selection must be what it was before.
        QTRY_COMPARE_WITH_TIMEOUT(f.c.selectedKey(), selected ? QStringLiteral("2") : before, 2000);
        if (!selected)
            return;
        QCOMPARE(f.shownTitles(), QStringList{"Hot One"});
        // Unlocked for the run: no second dialog, and adult channels join the search.
        f.c.selectCat(QStringLiteral("1"));
        f.c.selectCat(QStringLiteral("2"), true);
        // No polling here: the category is selected within the call because the earlier unlock
        // still holds, and the counter below confirms that no dialog was opened.
        QCOMPARE(f.c.selectedKey(), QStringLiteral("2"));
        QCOMPARE(shown, 1);
        f.c.runSearch(QStringLiteral("hot"));
        QCOMPARE(f.shownTitles(), QStringList{"Hot One"});
    }

    void searchDebounce()
    {
        Fixture f;
        f.start();
        f.c.channelEdited(QStringLiteral("rec"));
        f.clock.advance(300);
        f.c.channelEdited(QStringLiteral("reco"));
        // "rec" is 699 ms old and "reco" 399 ms. The 400 ms wait starts again with each edit, so
        // no search has run yet, and the one that does uses the last text.
        f.clock.advance(399);
        QVERIFY(f.c.selectedKey() != QStringLiteral("#search"));
        f.clock.advance(1);
        QCOMPARE(f.c.selectedKey(), QStringLiteral("#search"));
        QCOMPARE(f.c.channelQuery(), QStringLiteral("reco"));
        QCOMPARE(f.shownTitles(), QStringList{"Record"});
        // Clearing returns to recent only from the search list.
        f.c.runSearch(QStringLiteral("  "));
        // Blanks count as no query. Leaving the search list this way opens "#recent"; the second
        // half shows that an emptied field does not take the viewer away from category 1.
        QCOMPARE(f.c.selectedKey(), QStringLiteral("#recent"));
        f.c.selectCat(QStringLiteral("1"));
        f.c.channelEdited(QString());
        f.clock.advance(400);
        QCOMPARE(f.c.selectedKey(), QStringLiteral("1"));
    }

    void focusRestPlaysOnlyWithTheRemote_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("keepFocus");
        QTest::addColumn<QStringList>("plays");
        QTest::newRow("remote resting") << true << true << QStringList{"Record"};
        QTest::newRow("remote moved away") << true << false << QStringList();
        QTest::newRow("pointer") << false << true << QStringList();
    }

    void focusRestPlaysOnlyWithTheRemote()
    {
        QFETCH(bool, remote);
        QFETCH(bool, keepFocus);
        QFETCH(QStringList, plays);
        Fixture f;
        f.remote = remote;
        f.start();
        f.c.selectCat(QStringLiteral("1"));
        const int row = f.rowOfTitle(QStringLiteral("Record"));
        f.c.rowFocused(row);
        if (!keepFocus)
            f.c.rowBlurred(row);
        // Playback starts after 450 ms of rest on one row, and only with the remote. At 449 ms
        // nothing may have played in any of the three cases.
        f.clock.advance(449);
        QVERIFY(f.plays.isEmpty());
        f.clock.advance(1);
        QCOMPARE(f.plays, plays);
    }

    void focusInfoDescribesUntilSomethingPlays()
    {
        Fixture f;
        // Keeps the rest on a row from starting playback, so the description can be watched alone.
        // With the remote, the final 500 ms on Band would play it.
        f.remote = false;
        f.start();
        f.c.selectCat(QStringLiteral("1"));
        QCOMPARE(f.c.described().value("title").toString(), QStringLiteral("Globo"));  // first of the list
        f.c.rowFocused(f.rowOfTitle(QStringLiteral("Band")));
        // The description changes 220 ms after the focus, so running quickly through the rows does
        // not redraw it for each.
        f.clock.advance(219);
        QCOMPARE(f.c.described().value("title").toString(), QStringLiteral("Globo"));
        f.clock.advance(1);
        QCOMPARE(f.c.described().value("title").toString(), QStringLiteral("Band"));
        f.c.activateChannel(f.rowOfTitle(QStringLiteral("Record")));
        f.c.rowFocused(f.rowOfTitle(QStringLiteral("Band")));
        // Long past the 220 ms, but Record is playing and the panel keeps describing it whatever
        // row has the focus.
        f.clock.advance(500);
        QCOMPARE(f.c.described().value("title").toString(), QStringLiteral("Record"));
    }

    void activateAndBackLadder()
    {
        Fixture f;
        f.start();
        f.c.selectCat(QStringLiteral("1"));
        const int row = f.rowOfTitle(QStringLiteral("Record"));
        f.c.activateChannel(row);
        QCOMPARE(f.plays, QStringList{"Record"});
        QVERIFY(!f.c.fullScreen());
        // The first OK plays in the page. A second one on the same row does not play again but
        // opens the full screen with its OSD shown.
        f.c.activateChannel(row);  // OK on the playing row
        QVERIFY(f.c.fullScreen());
        QVERIFY(f.c.osdShown());
        // A failed channel is no longer treated as playing well, so the next OK on its row starts
        // it anew and does not just enlarge it. That makes the second entry in plays.
        f.c.setFailed(true);
        f.c.back();
        QVERIFY(!f.c.fullScreen());
        f.c.activateChannel(row);  // after a failure OK starts it again
        QCOMPARE(f.plays.size(), 2);

        f.c.enterFull();
        // Record has one quality, so the OSD row starts with a bar action and Right takes index 0.
        // Back then works in steps: the first call drops the OSD focus, the second leaves the full
        // screen.
        QVERIFY(f.c.onKey(Qt::Key_Right));
        QCOMPARE(f.c.osdIndex(), 0);
        f.c.back();  // clears the OSD focus only
        QVERIFY(f.c.fullScreen());
        QCOMPARE(f.c.osdIndex(), -1);
        QSignalSpy focus(&f.c, &LiveController::focusRowRequested);
        f.c.back();
        QVERIFY(!f.c.fullScreen());
        // Leaving the full screen asks for the focus on the playing row; the request comes through
        // the event loop and so is waited for.
        QVERIFY(focus.wait(2000));
        QCOMPARE(focus.first().first().toInt(), row);
    }

    void osdHidesAfterFiveSeconds()
    {
        Fixture f;
        f.start();
        f.c.selectCat(QStringLiteral("1"));
        f.c.activateChannel(0);
        f.c.enterFull();
        f.c.onKey(Qt::Key_Right);
        // The last key came at the same clock time as the entry, so the OSD has 5000 ms from here.
        // When it hides, its focus goes too, and the next Left or Right starts from nothing.
        f.clock.advance(4999);
        QVERIFY(f.c.osdShown());
        f.clock.advance(1);
        QVERIFY(!f.c.osdShown());
        QCOMPARE(f.c.osdIndex(), -1);
        QVERIFY(!f.c.onKey(Qt::Key_Right, true));  // releases are never handled
        // Escape is left unhandled even in full screen; leaving is done through back() or
        // exitFull().
        QVERIFY(!f.c.onKey(Qt::Key_Escape));
        f.c.exitFull();
        QVERIFY(!f.c.onKey(Qt::Key_Up));  // the browser's keys are not the overlay's
    }

    void zap_data()
    {
        QTest::addColumn<QString>("playing");  // in category 1: Globo, Record, Band
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("played");
        // Up goes forward in the list and Down goes back. Band is the last of three, so Up comes
        // round to Globo.
        QTest::newRow("up on the last wraps to the first") << "Band" << QList<int>{Qt::Key_Up} << "Globo";
        QTest::newRow("down on the first wraps to the last") << "Globo" << QList<int>{Qt::Key_Down} << "Band";
        // The second Up counts from Record, the target still waiting, and not from Globo, which is
        // still playing. Hence Band.
        QTest::newRow("repeats step from the pending target")
            << "Globo" << QList<int>{Qt::Key_Up, Qt::Key_Up} << "Band";
        // The channel keys step like Up and Down: Globo to Record, to Band and back to Record,
        // with only the final one played.
        QTest::newRow("channel keys") << "Globo" << QList<int>{Qt::Key_ChannelUp, Qt::Key_ChannelUp, Qt::Key_ChannelDown}
                                      << "Record";
        QTest::newRow("from a channel not in the list: the first") << "Cultura" << QList<int>{Qt::Key_Up} << "Globo";
    }

    void zap()
    {
        QFETCH(QString, playing);
        QFETCH(QList<int>, keys);
        QFETCH(QString, played);
        Fixture f;
        f.start();
        // Cultura is played from its own category and category 1 is selected afterwards, so the
        // playing channel has no position in the shown list.
        if (playing == QLatin1String("Cultura")) {
            f.c.selectCat(QStringLiteral("5"));
            f.c.activateChannel(0);
            f.c.selectCat(QStringLiteral("1"));
        } else {
            f.c.selectCat(QStringLiteral("1"));
            f.c.activateChannel(f.rowOfTitle(playing));
        }
        // Drops the play made by the setup, so the list holds only what zapping causes.
        f.plays.clear();
        f.c.enterFull();
        for (int k : keys) {
            QVERIFY(f.c.onKey(k));
            f.clock.advance(100);  // a repeat every 100 ms
        }
        // Steps 100 ms apart keep putting the play off; it comes within 400 ms of the last key. A
        // held key thus runs through the channels without opening a stream for each.
        QVERIFY(f.plays.isEmpty());
        QCOMPARE(f.c.osdView().value("title").toString(), played);  // the pending target is shown
        QVERIFY(f.c.osdView().value("families").toList().isEmpty());  // and no quality row
        f.clock.advance(300);
        QCOMPARE(f.plays, QStringList{played});
        QVERIFY(!f.c.zapTarget());
    }

    void typeDigits_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("played");  // "" for the toast
        // Numbers are compared as text. "7" is Record's number, while Band's "07" is not the same
        // and is not found.
        QTest::newRow("7 matches 7 only") << "7" << "Record";
        // The zero is removed from what is typed, not from the channel's number, so "07" becomes
        // "7" and finds Record and not Band.
        QTest::newRow("a leading zero is ignored") << "07" << "Record";
        // "50" is the number of Globo FHD. Any variant's number leads to its group, so Globo
        // plays.
        QTest::newRow("a variant's number") << "50" << "Globo";
        // Only the shown list is searched. Cultura has this number but lies in category 5, so a
        // toast appears and nothing plays.
        QTest::newRow("a channel of another category") << "40" << "";
        QTest::newRow("no such number") << "123" << "";
    }

    void typeDigits()
    {
        QFETCH(QString, digits);
        QFETCH(QString, played);
        Fixture f;
        f.start();
        f.c.selectCat(QStringLiteral("1"));
        f.c.activateChannel(f.rowOfTitle(QStringLiteral("Band")));
        f.plays.clear();
        f.c.enterFull();
        QSignalSpy toast(&f.c, &LiveController::toastRequested);
        for (QChar ch : digits) {
            QVERIFY(f.c.onKey(Qt::Key_0 + ch.digitValue()));
            // Each wait is shorter than the 1500 ms limit, but "123" takes 3000 ms in all. It
            // stays whole only because every digit restarts the wait.
            f.clock.advance(1000);  // each digit restarts the wait
        }
        QCOMPARE(f.c.typedDigits(), QString(digits).remove(QRegularExpression("^0+")));
        QVERIFY(f.plays.isEmpty());
        // Brings the time since the last digit to 1500 ms. The typed text is cleared and there is
        // exactly one outcome, a play or a toast.
        f.clock.advance(500);
        QCOMPARE(f.c.typedDigits(), QString());
        QCOMPARE(f.plays, played.isEmpty() ? QStringList() : QStringList{played});
        QCOMPARE(toast.size(), played.isEmpty() ? 1 : 0);
    }

    void osdRowClampsAndFamilies()
    {
        Fixture f;
        f.start();
        f.c.selectCat(QStringLiteral("1"));
        const LiveGroupPtr globo = f.c.shown().value(0);
        QCOMPARE(globo->variants.size(), 2);
        f.c.activateChannel(0);
        f.c.enterFull();
        const QVariantList fams = f.c.osdView().value("families").toList();
        QCOMPARE(fams.size(), 2);  // FHD, HD: highest first
        QCOMPARE(fams[0].toMap().value("label").toString(), QStringLiteral("FHD"));
        // The test does not fix which quality starts; everything below is worked out from this
        // index.
        const int current = f.c.osdView().value("currentFamily").toInt();
        // From nothing to the current family, then clamped at both ends without wrap.
        f.c.onKey(Qt::Key_Left);
        QCOMPARE(f.c.osdIndex(), current);
        for (int i = 0; i < 5; ++i)
            f.c.onKey(Qt::Key_Left);
        QCOMPARE(f.c.osdIndex(), 0);
        for (int i = 0; i < 5; ++i)
            f.c.onKey(Qt::Key_Right);
        // Indexes 0 and 1 are the qualities and 2 is "fit". Five presses are more than the row
        // needs in either direction, so they show that it stops at its ends.
        QCOMPARE(f.c.osdIndex(), 2);  // two families and "fit"
        // OK on another family switches to it and remembers its label.
        const int other = 1 - current;
        // With two families, 1 - current is the other one. The focus stands on index 2, so going
        // left passes both and the loop ends whichever is wanted.
        while (f.c.osdIndex() != other)
            f.c.onKey(Qt::Key_Left);
        f.plays.clear();
        f.c.onKey(Qt::Key_Return);
        // The title is the same for both qualities, so this only shows that playback was asked
        // again; currentFamily below shows that the quality changed.
        QCOMPARE(f.plays, QStringList{"Globo"});
        QCOMPARE(f.c.osdIndex(), other);
        QCOMPARE(f.c.osdView().value("currentFamily").toInt(), other);
        const QString label = fams[other].toMap().value("label").toString();
        // Stored under a key made from the group's base name, not under a stream id, so the choice
        // belongs to the channel and not to one variant.
        QCOMPARE(f.prefs.qualityChoices().value(LiveGroups::rememberKey(globo->base)), label);
        QVERIFY(f.c.osdView().value("caption").toString().startsWith(label));
    }

    void fitCyclesAndIsStored()
    {
        Fixture f;
        f.start();
        f.c.selectCat(QStringLiteral("5"));
        f.c.activateChannel(0);
        f.c.enterFull();
        // Cultura has a single variant and so no quality entries. The bar action is then at index
        // 0.
        QCOMPARE(f.c.barActions(), QStringList{"fit"});
        f.c.onKey(Qt::Key_Return);  // OSD shown, no families: the first bar action takes the focus
        QCOMPARE(f.c.osdIndex(), 0);
        QSignalSpy toast(&f.c, &LiveController::toastRequested);
        // "original" stands at both ends so that the next name can be read at start + 1 without
        // wrapping: from "stretch", index 2, it is index 3, "original" again.
        const QStringList order{"original", "zoom", "stretch", "original"};
        const int start = int(order.indexOf(f.c.fitName()));
        f.c.onKey(Qt::Key_Return);
        QCOMPARE(f.c.fitName(), order[start + 1]);
        // The choice is written to the preferences at once, and must equal what the controller
        // uses.
        QCOMPARE(int(f.prefs.videoFit()), int(f.c.fit()));
        // The toast carries a text key and not a finished sentence: from "original" the next is
        // "zoom" and the key is "fl_fit_zoom_hint".
        QCOMPARE(toast.first().first().toString(), QStringLiteral("fl_fit_%1_hint").arg(order[start + 1]));
        // Adds "res" behind "fit" while the OSD focus is on "fit", so one Right reaches it. OK
        // there only asks for the resolution choice by signal.
        f.c.setHasResolutions(true);
        QCOMPARE(f.c.barActions(), (QStringList{"fit", "res"}));
        QSignalSpy res(&f.c, &LiveController::resolutionRequested);
        f.c.onKey(Qt::Key_Right);
        f.c.onKey(Qt::Key_Return);
        QCOMPARE(res.size(), 1);
    }

    void rowsSurviveACatalogRefresh()
    {
        Fixture f;
        f.start();
        f.c.selectCat(QStringLiteral("1"));
        LiveChannelsModel *m = f.c.channels();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(m, &QAbstractItemModel::modelReset);
        QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
        // Holds on to Band itself and not to its row number: Alpha is put on top, Band moves from
        // row 2 to row 3, and the index has to move along.
        const QPersistentModelIndex band = m->index(f.rowOfTitle(QStringLiteral("Band")));
        QList<LiveStream> next = baseStreams();
        next.prepend(stream("9", "Alpha", "1", "1"));
        f.setCatalog(next);
        f.session.notify();
        // The refresh must add Alpha as an insertion. A reset or a removal would make the view
        // rebuild its rows and lose the focus.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(removed.size(), 0);
        QVERIFY(band.isValid());
        QCOMPARE(band.data(LiveChannelsModel::TitleRole).toString(), QStringLiteral("Band"));
        QCOMPARE(f.shownTitles(), (QStringList{"Alpha", "Globo", "Record", "Band"}));
    }
};

// The test class is declared in this .cpp, so its moc output is included below; without it the
// Q_OBJECT parts would be undefined.
QTEST_MAIN(TestLiveController)
#include "test_live_controller.moc"
