// The live browser's rules without a view: the lists and their adult and hidden rules, the category column,
// the dwell, the PIN, the search, the focus rest and focus info, the rows across a catalog refresh.
#include "live_fixture.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

// Each test builds its own Fixture, so selection, preferences and clock start afresh. A slot
// ending in _data supplies the rows for the slot named before it. Delays are checked by moving the
// clock to one millisecond short and then by the last one, which pins the exact length.
class TestLiveBrowser : public QObject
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

        // 12 gives Record, 99 is in no catalog and is skipped, 11 gives the group Globo, and 10
        // belongs to that same group, so it adds no second row.
        QTest::newRow("recent skips unknown ids and repeats of one group")
            << QStringList{"12", "99", "11", "10"} << QStringList() << false << "#recent"
            << "" << QStringList{"Record", "Globo"};
        // Hiding a category does not touch the recents: 30 from hidden category 3 stays, while 20
        // from the adult category 2 goes as long as the lock holds.
        QTest::newRow("recent keeps a hidden category, drops adult while locked")
            << QStringList{"30", "20"} << QStringList() << false << "#recent"
            << "" << QStringList{"Sport Um"};
        QTest::newRow("recent shows adult once unlocked") << QStringList{"30", "20"} << QStringList() << true << "#recent"
                                                          << "" << QStringList{"Sport Um", "Hot One"};
        QTest::newRow("favourites under the adult rule") << QStringList() << QStringList{"20", "31"} << false << "#fav"
                                                         << "" << QStringList{"Record Sport"};
        // Case and accents are folded, so "RECÓRD" finds Record. "Record Sport" would match too,
        // but it lies in hidden category 3, which the search leaves out.
        QTest::newRow("search folds and skips hidden categories") << QStringList() << QStringList() << false << "#search"
                                                                  << "RECÓRD" << QStringList{"Record"};
        QTest::newRow("search skips adult while locked") << QStringList() << QStringList() << false << "#search"
                                                         << "hot" << QStringList();
        QTest::newRow("search finds adult once unlocked") << QStringList() << QStringList() << true << "#search"
                                                          << "hot" << QStringList{"Hot One"};
        // The lock applies to the list itself and not just to its selection: asked by id, category
        // 2 is empty until unlocked. Hidden category 3 below is different, since its id still
        // lists both of its channels.
        QTest::newRow("a locked adult category lists nothing") << QStringList() << QStringList() << false << "2"
                                                               << "" << QStringList();
        QTest::newRow("an adult category once unlocked") << QStringList() << QStringList() << true << "2"
                                                         << "" << QStringList{"Hot One"};
        QTest::newRow("hidden category by id") << QStringList() << QStringList() << false << "3"
                                               << "" << QStringList{"Sport Um", "Record Sport"};
        QTest::newRow("an unknown category is empty") << QStringList() << QStringList() << false << "77"
                                                      << "" << QStringList();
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
        // Added from last to first because each new recent goes to the front: for 12, 99, 11, 10
        // the call with 12 comes last and so 12 heads the list, as the column is written.
        for (qsizetype i = recents.size(); i-- > 0;)
            f.prefs.addRecentLive(recents[i]);
        for (qsizetype i = favorites.size(); i-- > 0;)
            f.prefs.toggleFavorite(QStringLiteral("live"), favorites[i]);
        f.session.library().setAdultUnlocked(unlocked);
        f.start();
        // The search list is filled by a search, so it must run before "#search" is read; the
        // other keys need no such step.
        if (!query.isEmpty())
            f.b.runSearch(query);
        QStringList got;
        // Read by key and not through shown(), so a row can check a list that is not the selected
        // one.
        for (const auto &g : f.b._channels(key))
            got.append(g->title);
        QCOMPARE(got, titles);
    }

    void searchStopsAtThreeHundred()
    {
        Fixture f;
        QList<LiveStream> many;
        for (int i = 0; i < 400; ++i)
            many.append(stream(QString::number(1000 + i), QStringLiteral("Canal %1").arg(i), "1", QString::number(i)));
        // The names carry no quality tag, so the 400 streams stay 400 groups and every one matches
        // "canal". The cut after 300 keeps catalog order: Canal 0 to Canal 299. The list and its
        // model must agree on the count.
        f.setCatalog(many);
        f.start();
        f.b.runSearch(QStringLiteral("canal"));
        QCOMPARE(f.b.shown().size(), 300);
        QCOMPARE(f.b.shown().last()->title, QStringLiteral("Canal 299"));
        QCOMPARE(f.b.channels()->count(), 300);
    }

    void initialCat_data()
    {
        QTest::addColumn<QStringList>("recents");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("expected");
        QTest::newRow("recent channels") << QStringList{"12"} << QStringList{"3"} << "#recent";
        // 20 is adult, so the recent list would open empty; the choice falls to the first category
        // that can be offered, here 1.
        QTest::newRow("only adult recents while locked: first listed category")
            << QStringList{"20"} << QStringList{"3"} << "1";
        // With 1 and 3 hidden, 2 locked and 4 without channels, 5 is what remains. The next row
        // hides 5 as well, and the opening falls back to "#recent" even though it is empty.
        QTest::newRow("skips hidden, adult and empty categories") << QStringList() << QStringList{"1", "3"} << "5";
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
        // Replaces the fixture's own hidden list and must come before start(), where the opening
        // category is chosen.
        f.prefs.setHiddenCategories(QStringLiteral("live"), hidden);
        f.start();
        QCOMPARE(f.b.selectedKey(), expected);
    }

    void recentSnapshotKeepsItsOrder()
    {
        Fixture f;
        f.prefs.addRecentLive(QStringLiteral("12"));
        f.start();
        QCOMPARE(f.b.selectedKey(), QStringLiteral("#recent"));
        // The visit opened with Record alone. Playing Globo adds it behind Record, and playing
        // Record, already listed, does not move it to the front. So rows do not jump under the
        // viewer, and the expected order is Record, Globo.
        f.c._play(f.b._channels(QStringLiteral("1")).value(0));  // Globo, played this visit
        f.c._play(f.b._channels(QStringLiteral("1")).value(1));  // Record, already in the snapshot
        f.prefs.addRecentLive(QStringLiteral("40"));  // stored meanwhile: not in this visit's list
        f.b.refresh();
        QCOMPARE(f.shownTitles(), (QStringList{"Record", "Globo"}));
    }

    void categoryColumn()
    {
        Fixture f;
        f.start();
        CategoryColumnModel *m = f.b.categories();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Hidden category 3 is left out, but the empty category 4 stays in the column. Index 2 is
        // therefore category 1, which counts three groups and not its four streams, and index 3 is
        // the locked category 2.
        QCOMPARE(m->keys(), (QStringList{"#recent", "#fav", "1", "2", "4", "5"}));
        QCOMPARE(m->data(m->index(2), CategoryColumnModel::CountRole).toInt(), 3);
        QVERIFY(m->data(m->index(3), CategoryColumnModel::LockedRole).toBool());
        // "noti" matches "Notícias" because accents are folded here too. The fixed entries
        // "#recent" and "#fav" are filtered like the rest.
        f.b.setCatFilter(QStringLiteral("noti"));
        QCOMPARE(m->keys(), (QStringList{"1"}));
        // The selected category hidden by the filter: Left from a row is not handled.
        f.b.selectCat(QStringLiteral("5"));
        QCOMPARE(f.b.channelsLeft(), -1);
        f.b.setCatFilter(QString());
        // Left returns the position of the selected category in the column: "5" is last of the six
        // keys, index 5. A search result belongs to no entry, hence -1 below.
        QCOMPARE(f.b.channelsLeft(), 5);
        f.b.runSearch(QStringLiteral("globo"));
        QCOMPARE(f.b.channelsLeft(), -1);
    }

    void dwellSelectsAfterRestNeverAdult()
    {
        Fixture f;
        f.start();
        const QString first = f.b.selectedKey();
        f.b.focusCat(QStringLiteral("5"), false);
        f.clock.advance(200);
        f.b.focusCat(QStringLiteral("4"), false);  // moved on: the first dwell is cancelled
        // By now 549 ms have passed since category 5 took the focus, well over the 350 ms dwell,
        // so an unchanged selection proves that its dwell was dropped and not just delayed.
        f.clock.advance(349);
        QCOMPARE(f.b.selectedKey(), first);
        f.clock.advance(1);
        QCOMPARE(f.b.selectedKey(), QStringLiteral("4"));
        QVERIFY(f.b.categoryChosen());
        // The second argument marks the category as adult. No length of rest may select it, as
        // that would raise the PIN dialog just from passing over it.
        f.b.focusCat(QStringLiteral("2"), true);
        f.clock.advance(2000);
        QCOMPARE(f.b.selectedKey(), QStringLiteral("4"));
    }

    void rightWithinDwellSelectsAtOnce()
    {
        Fixture f;
        f.start();
        QSignalSpy focus(&f.b, &LiveBrowser::focusRowRequested);
        f.b.focusCat(QStringLiteral("5"), false);
        f.clock.advance(100);
        // Only 100 ms of the dwell have passed. Right selects the focused category itself, so the
        // row focus lands in the new list and not in the old one; the request for row 0 comes
        // through the event loop, hence the wait.
        QVERIFY(f.b.catsRight());
        QCOMPARE(f.b.selectedKey(), QStringLiteral("5"));
        QVERIFY(focus.wait(2000));
        QCOMPARE(focus.first().first().toInt(), 0);
        // Without a pending dwell, Right goes to the playing row when it is listed.
        f.b.selectCat(QStringLiteral("1"));
        // Row 1 of category 1 is Record. With nothing pending the focus request is made inside
        // catsRight(), so it can be read without a wait.
        f.c._play(f.b.shown().value(1));
        focus.clear();
        QVERIFY(f.b.catsRight());
        QCOMPARE(focus.first().first().toInt(), 1);
        // An empty list leaves Right unhandled.
        f.b.selectCat(QStringLiteral("4"));
        QVERIFY(!f.b.catsRight());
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
        // Set before start(), which passes deps on to the controller; a later change to f.deps
        // alone would not reach it.
        f.deps.showPin = typing(pin, &shown);
        f.start();
        const QString before = f.b.selectedKey();
        f.b.selectCat(QStringLiteral("2"), true);
        // The dialog is a coroutine, so its opening and its result are polled with the event loop
        // running. A dismissed dialog must leave the earlier selection in place.
        QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(f.b.selectedKey(), selected ? QStringLiteral("2") : before, 2000);
        if (!selected)
            return;
        QCOMPARE(f.shownTitles(), QStringList{"Hot One"});
        // Unlocked for the run: no second dialog, and adult channels join the search.
        f.b.selectCat(QStringLiteral("1"));
        f.b.selectCat(QStringLiteral("2"), true);
        // Compared at once, without polling: once unlocked, the selection needs no dialog and is
        // made within the call.
        QCOMPARE(f.b.selectedKey(), QStringLiteral("2"));
        QCOMPARE(shown, 1);
        f.b.runSearch(QStringLiteral("hot"));
        QCOMPARE(f.shownTitles(), QStringList{"Hot One"});
    }

    void searchDebounce()
    {
        Fixture f;
        f.start();
        f.b.channelEdited(QStringLiteral("rec"));
        f.clock.advance(300);
        f.b.channelEdited(QStringLiteral("reco"));
        // This is 699 ms after "rec" and 399 ms after "reco". Every edit restarts the 400 ms wait,
        // so "rec" alone is never searched and the next millisecond runs "reco".
        f.clock.advance(399);
        QVERIFY(f.b.selectedKey() != QStringLiteral("#search"));
        f.clock.advance(1);
        QCOMPARE(f.b.selectedKey(), QStringLiteral("#search"));
        QCOMPARE(f.b.channelQuery(), QStringLiteral("reco"));
        QCOMPARE(f.shownTitles(), QStringList{"Record"});
        // Clearing returns to recent only from the search list.
        f.b.runSearch(QStringLiteral("  "));
        // A query of blanks counts as empty. It leaves the search list for "#recent", but further
        // down the same empty query leaves category 1 selected, as no search was being shown.
        QCOMPARE(f.b.selectedKey(), QStringLiteral("#recent"));
        f.b.selectCat(QStringLiteral("1"));
        f.b.channelEdited(QString());
        f.clock.advance(400);
        QCOMPARE(f.b.selectedKey(), QStringLiteral("1"));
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
        f.b.selectCat(QStringLiteral("1"));
        const int row = f.rowOfTitle(QStringLiteral("Record"));
        f.b.rowFocused(row);
        if (!keepFocus)
            f.b.rowBlurred(row);
        // A row must hold the focus for 450 ms before it plays. The first check holds for all rows
        // of data; only the last millisecond tells a resting remote from a blur or a pointer.
        f.clock.advance(449);
        QVERIFY(f.plays.isEmpty());
        f.clock.advance(1);
        QCOMPARE(f.plays, plays);
    }

    void focusInfoDescribesUntilSomethingPlays()
    {
        Fixture f;
        // Without the remote, resting on a row does not play it. With it, the 500 ms on Band at
        // the end would start Band and spoil the last comparison.
        f.remote = false;
        f.start();
        f.b.selectCat(QStringLiteral("1"));
        QCOMPARE(f.b.described().title, QStringLiteral("Globo"));  // first of the list
        f.b.rowFocused(f.rowOfTitle(QStringLiteral("Band")));
        // The description follows the focus after 220 ms, sooner than the 450 ms that start
        // playback.
        f.clock.advance(219);
        QCOMPARE(f.b.described().title, QStringLiteral("Globo"));
        f.clock.advance(1);
        QCOMPARE(f.b.described().title, QStringLiteral("Band"));
        f.b.activateChannel(f.rowOfTitle(QStringLiteral("Record")));
        f.b.rowFocused(f.rowOfTitle(QStringLiteral("Band")));
        // More than twice the 220 ms delay, yet the description stays on Record: what plays wins
        // over what has the focus.
        f.clock.advance(500);
        QCOMPARE(f.b.described().title, QStringLiteral("Record"));
    }

    void rowsSurviveACatalogRefresh()
    {
        Fixture f;
        f.start();
        f.b.selectCat(QStringLiteral("1"));
        LiveChannelsModel *m = f.b.channels();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(m, &QAbstractItemModel::modelReset);
        QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
        // A persistent index survives only if the model reports its changes as proper insertions.
        // Alpha goes in at the top, Band moves from row 2 to row 3, and the index must still read
        // Band.
        const QPersistentModelIndex band = m->index(f.rowOfTitle(QStringLiteral("Band")));
        QList<LiveStream> next = baseStreams();
        next.prepend(stream("9", "Alpha", "1", "1"));
        f.setCatalog(next);
        // The new catalog reaches the rows through this notification. A reset or removal here
        // would cost the view its focus and scroll position, so both counts must stay 0.
        f.session.notify();
        QCOMPARE(reset.size(), 0);
        QCOMPARE(removed.size(), 0);
        QVERIFY(band.isValid());
        QCOMPARE(band.data(LiveChannelsModel::TitleRole).toString(), QStringLiteral("Band"));
        QCOMPARE(f.shownTitles(), (QStringList{"Alpha", "Globo", "Record", "Band"}));
    }

    // The grouping setting makes the lists anew as it changes: off, each quality is a channel of its own;
    // on again, one row per channel.
    void groupingSettingRedraws()
    {
        Fixture f;
        f.start();
        f.b.selectCat(QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(f.shownTitles().contains(QStringLiteral("Globo")), 5000);
        // The checks poll, so they hold whether the lists are made anew within this call or later
        // from the event loop. Globo then splits into "Globo HD" and "Globo FHD", and the joint
        // title disappears.
        f.session.settings().setGrouping(false);
        QTRY_VERIFY_WITH_TIMEOUT(f.shownTitles().contains(QStringLiteral("Globo FHD")), 5000);
        QVERIFY(f.shownTitles().contains(QStringLiteral("Globo HD")));
        QVERIFY(!f.shownTitles().contains(QStringLiteral("Globo")));
        f.session.settings().setGrouping(true);
        QTRY_VERIFY_WITH_TIMEOUT(f.shownTitles().contains(QStringLiteral("Globo")), 5000);
        QVERIFY(!f.shownTitles().contains(QStringLiteral("Globo FHD")));
    }

    // The column rules that keep the focus inside a group: Down at the end of the category column or of
    // the channel list, and Up or Down on the pills, stay; Left from the first pill goes to what plays.
    void groupsKeepTheFocus()
    {
        Fixture f;
        f.start();
        f.b.selectCat(QStringLiteral("1"));
        const int lastCat = f.b.categories()->count() - 1;
        // True means the key was used up and the focus stays; false lets it move on. So Down is
        // held back on the last entry only, and Up on the first entry is let go.
        QVERIFY(f.b.catsKey(Qt::Key_Down, lastCat));
        QVERIFY(!f.b.catsKey(Qt::Key_Down, lastCat - 1));
        QVERIFY(!f.b.catsKey(Qt::Key_Up, 0));
        const int lastRow = f.b.channels()->count() - 1;
        QVERIFY(f.b.rowKey(Qt::Key_Down, lastRow));
        QVERIFY(!f.b.rowKey(Qt::Key_Down, 0));
        QVERIFY(!f.b.rowKey(Qt::Key_Up, 0));  // up to the search field
        // Both for the first pill and for a later one: Up and Down are held, Right passes.
        for (bool first : {true, false}) {
            QVERIFY(f.b.pillKey(Qt::Key_Up, first));
            QVERIFY(f.b.pillKey(Qt::Key_Down, first));
            QVERIFY(!f.b.pillKey(Qt::Key_Right, first));
        }
        QVERIFY(!f.b.pillKey(Qt::Key_Left, false));  // to the first pill
        f.b.activateChannel(f.rowOfTitle(QStringLiteral("Band")));
        // Made after Band starts, so it counts only the request caused by Left.
        QSignalSpy focus(&f.b, &LiveBrowser::focusRowRequested);
        QVERIFY(f.b.pillKey(Qt::Key_Left, true));
        QCOMPARE(focus.size(), 1);
        QCOMPARE(focus[0][0].toInt(), f.rowOfTitle(QStringLiteral("Band")));
        // Still a single play: going back to the playing row moves the focus and does not start
        // the channel again.
        QCOMPARE(f.plays, QStringList{"Band"});
    }

    // Back in the channel search: with a query the pending search runs at once and the results take the
    // focus; an empty field leaves Back to the screen.
    void backInTheSearch()
    {
        Fixture f;
        f.start();
        QSignalSpy results(&f.b, &LiveBrowser::focusResultsRequested);
        QVERIFY(!f.b.searchBack(QStringLiteral("  ")));
        f.b.channelEdited(QStringLiteral("rec"));
        // The clock has not moved since the edit, so the 400 ms wait is still pending; the results
        // below can come only from Back running the search itself.
        QVERIFY(f.b.searchBack(QStringLiteral("rec")));
        QCOMPARE(f.b.selectedKey(), QStringLiteral("#search"));
        QCOMPARE(f.shownTitles(), (QStringList{"Record"}));
        QCOMPARE(results.size(), 1);
    }

    // Rows made before the guide fetcher exists (the page's first rows) ask for their programmes once it
    // does, instead of waiting for a focus.
    void rowsMadeBeforeTheFetcherAskForTheirGuide()
    {
        Fixture f;
        // The base streams have no guide id, so each gets one made from its own id, such as
        // "12.tv" for Record.
        QList<LiveStream> streams = baseStreams();
        for (LiveStream &s : streams)
            s.epgChannelId = s.id + QStringLiteral(".tv");
        f.setCatalog(streams);
        f.start();
        f.b.selectCat(QStringLiteral("1"));
        const LiveGroupPtr record = f.b.shown().value(f.rowOfTitle(QStringLiteral("Record")));
        const LiveGroupPtr band = f.b.shown().value(f.rowOfTitle(QStringLiteral("Band")));
        // Both rows are reported as shown while there is no fetcher yet; the browser has to
        // remember them until attachPlayback() brings one.
        f.b.rowShown(f.rowOfTitle(QStringLiteral("Record")));
        f.b.rowShown(f.rowOfTitle(QStringLiteral("Band")));
        LiveEpgFetcher epg(&f.session, &f.clock);
        f.c.attachPlayback(nullptr, &epg);
        // Requests are queued under the id of the group's best variant, not under its title or
        // guide id.
        QVERIFY(epg.queue().contains(record->best->id));
        QVERIFY(epg.queue().contains(band->best->id));
        // epg is declared after f and so is destroyed before it. Closing here ends the
        // controller's use of the fetcher while it still exists.
        f.c.close();
    }
};

// The class with Q_OBJECT is in this .cpp, so its moc output has to be included below or the test
// does not link.
QTEST_MAIN(TestLiveBrowser)
#include "test_live_browser.moc"
