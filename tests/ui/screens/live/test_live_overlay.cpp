// The live screen in full screen without a view: OK and Back, the OSD timer, zapping, channel numbers,
// the quality row and the bar actions.
#include "live_fixture.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

// The tests share one path: start the fixture, select a category, activate a channel, enter full
// screen, then send keys through onKey(). Results are read from f.plays, which collects the titles
// played, and from the overlay's own state. Timed behaviour moves only with f.clock.
class TestLiveOverlay : public QObject
{
    Q_OBJECT

private slots:
    // OK depends on the state of the row: it plays a new channel, opens full screen on the playing
    // one, and plays again after a failure. Back undoes one level at a time, first the OSD focus,
    // then full screen.
    void activateAndBackLadder()
    {
        Fixture f;
        f.start();
        f.b.selectCat(QStringLiteral("1"));
        const int row = f.rowOfTitle(QStringLiteral("Record"));
        f.b.activateChannel(row);
        QCOMPARE(f.plays, QStringList{"Record"});
        QVERIFY(!f.o.fullScreen());
        f.b.activateChannel(row);  // OK on the playing row
        QVERIFY(f.o.fullScreen());
        QVERIFY(f.o.osdShown());
        // Without the failure flag the next OK on this row would open full screen again instead of
        // starting playback.
        f.c.setFailed(true);
        f.o.back();
        QVERIFY(!f.o.fullScreen());
        f.b.activateChannel(row);  // after a failure OK starts it again
        // Two plays from three activations, since the one that opened full screen did not restart
        // the channel.
        QCOMPARE(f.plays.size(), 2);

        f.o.enterFull();
        QVERIFY(f.o.onKey(Qt::Key_Right));
        QCOMPARE(f.o.osdIndex(), 0);
        f.o.back();  // clears the OSD focus only
        QVERIFY(f.o.fullScreen());
        QCOMPARE(f.o.osdIndex(), -1);
        // The focus request must arrive after back() returns, because wait() counts only signals
        // emitted while it waits. It runs on real time, not on f.clock.
        QSignalSpy focus(&f.b, &LiveBrowser::focusRowRequested);
        f.o.back();
        QVERIFY(!f.o.fullScreen());
        QVERIFY(focus.wait(2000));
        QCOMPARE(focus.first().first().toInt(), row);
    }

    // Full screen and the key press happen at the same clock time, so the OSD is still up at 4999
    // ms and gone at 5000 ms. Hiding it also drops the focus to -1, so a later key does not act on
    // an unseen tile.
    void osdHidesAfterFiveSeconds()
    {
        Fixture f;
        f.start();
        f.b.selectCat(QStringLiteral("1"));
        f.b.activateChannel(0);
        f.o.enterFull();
        f.o.onKey(Qt::Key_Right);
        f.clock.advance(4999);
        QVERIFY(f.o.osdShown());
        f.clock.advance(1);
        QVERIFY(!f.o.osdShown());
        QCOMPARE(f.o.osdIndex(), -1);
        QVERIFY(!f.o.onKey(Qt::Key_Right, true));  // releases are never handled
        QVERIFY(!f.o.onKey(Qt::Key_Escape));
        f.o.exitFull();
        QVERIFY(!f.o.onKey(Qt::Key_Up));  // the browser's keys are not the overlay's
    }

    // Up steps forward through the list and Down steps back, both wrapping. In the repeats row the
    // second Up must count from Record, the pending target; counting from the playing Globo would
    // end on Record instead of Band.
    void zap_data()
    {
        QTest::addColumn<QString>("playing");  // in category 1: Globo, Record, Band
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("played");
        QTest::newRow("up on the last wraps to the first") << "Band" << QList<int>{Qt::Key_Up} << "Globo";
        QTest::newRow("down on the first wraps to the last") << "Globo" << QList<int>{Qt::Key_Down} << "Band";
        QTest::newRow("repeats step from the pending target") << "Globo" << QList<int>{Qt::Key_Up, Qt::Key_Up} << "Band";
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
        // Cultura is started from category 5 before category 1 is selected, which leaves the
        // playing channel outside the list that zapping walks.
        if (playing == QLatin1String("Cultura")) {
            f.b.selectCat(QStringLiteral("5"));
            f.b.activateChannel(0);
            f.b.selectCat(QStringLiteral("1"));
        } else {
            f.b.selectCat(QStringLiteral("1"));
            f.b.activateChannel(f.rowOfTitle(playing));
        }
        // Drops the play that set the scene, so what follows comes from the zap alone.
        f.plays.clear();
        f.o.enterFull();
        for (int k : keys) {
            QVERIFY(f.o.onKey(k));
            f.clock.advance(100);  // a repeat every 100 ms
        }
        QVERIFY(f.plays.isEmpty());
        QCOMPARE(f.o.channel().title, played);  // the pending target is shown
        QVERIFY(f.o.quality().tiles.isEmpty());  // and no quality row
        // By 400 ms after the last key the target has played. The list holds exactly one title, so
        // channels passed on the way are never started.
        f.clock.advance(300);
        QCOMPARE(f.plays, QStringList{played});
        QVERIFY(!f.o.zapTarget());
    }

    // Numbers are looked up in the selected category 1. A variant's number plays its group, so 50
    // gives Globo, while 40 exists but belongs elsewhere and ends in the toast like an unknown
    // number.
    void typeDigits_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("played");  // "" for the toast
        QTest::newRow("7 matches 7 only") << "7"
                                          << "Record";
        QTest::newRow("a leading zero is ignored") << "07"
                                                   << "Record";
        QTest::newRow("a variant's number") << "50"
                                            << "Globo";
        QTest::newRow("a channel of another category") << "40"
                                                       << "";
        QTest::newRow("no such number") << "123"
                                        << "";
    }

    void typeDigits()
    {
        QFETCH(QString, digits);
        QFETCH(QString, played);
        Fixture f;
        f.start();
        f.b.selectCat(QStringLiteral("1"));
        // Band is the expected result of no row, so a wrong match cannot be confused with the
        // channel already on.
        f.b.activateChannel(f.rowOfTitle(QStringLiteral("Band")));
        f.plays.clear();
        f.o.enterFull();
        QSignalSpy toast(&f.o, &LiveFullScreen::toastRequested);
        for (QChar ch : digits) {
            // Qt's digit key codes are consecutive, so 7 becomes Qt::Key_7.
            QVERIFY(f.o.onKey(Qt::Key_0 + ch.digitValue()));
            f.clock.advance(1000);  // each digit restarts the wait
        }
        QCOMPARE(f.o.typedDigits(), QString(digits).remove(QRegularExpression("^0+")));
        QVERIFY(f.plays.isEmpty());
        // This makes 1500 ms since the last digit. With "123" the digits fall at 0, 1000 and 2000
        // ms and the lookup at 3500 ms; a wait counted from the first digit would have ended at
        // 1500 ms, with only "12" typed.
        f.clock.advance(500);
        QCOMPARE(f.o.typedDigits(), QString());
        QCOMPARE(f.plays, played.isEmpty() ? QStringList() : QStringList{played});
        // Each entry ends in either a play or one toast, not both.
        QCOMPARE(toast.size(), played.isEmpty() ? 1 : 0);
    }

    void osdRowClampsAndFamilies()
    {
        Fixture f;
        f.start();
        f.b.selectCat(QStringLiteral("1"));
        const LiveGroupPtr globo = f.b.shown().value(0);
        QCOMPARE(globo->variants.size(), 2);
        f.b.activateChannel(0);
        f.o.enterFull();
        const QVariantList fams = f.o.quality().tiles;
        QCOMPARE(fams.size(), 2);  // FHD, HD: highest first
        QCOMPARE(fams[0].value<LiveQualityTile>().label, QStringLiteral("FHD"));
        // Read rather than assumed, since the checks below hold whichever of the two families is
        // playing.
        const int current = f.o.quality().current;
        // From nothing to the current family, then clamped at both ends without wrap.
        f.o.onKey(Qt::Key_Left);
        QCOMPARE(f.o.osdIndex(), current);
        // Five presses are more than the row is long, so a row that wrapped would not end on its
        // edge.
        for (int i = 0; i < 5; ++i)
            f.o.onKey(Qt::Key_Left);
        QCOMPARE(f.o.osdIndex(), 0);
        for (int i = 0; i < 5; ++i)
            f.o.onKey(Qt::Key_Right);
        QCOMPARE(f.o.osdIndex(), 2);  // two families and "fit"
        // OK on another family switches to it and remembers its label.
        const int other = 1 - current;
        // The focus starts at 2 and moves left, so it meets the other family, 0 or 1, after at
        // most two presses.
        while (f.o.osdIndex() != other)
            f.o.onKey(Qt::Key_Left);
        f.plays.clear();
        f.o.onKey(Qt::Key_Return);
        // The title is the group's, so changing family plays "Globo" again; the focus stays on the
        // chosen tile, which is now the current one.
        QCOMPARE(f.plays, QStringList{"Globo"});
        QCOMPARE(f.o.osdIndex(), other);
        QCOMPARE(f.o.quality().current, other);
        const QString label = fams[other].value<LiveQualityTile>().label;
        // The choice is stored under a key made from the group's base, as a label rather than a
        // tile index.
        QCOMPARE(f.prefs.qualityChoices().value(LiveGroups::rememberKey(globo->base)), label);
        QVERIFY(f.o.quality().caption.startsWith(label));
    }

    void fitCyclesAndIsStored()
    {
        Fixture f;
        f.start();
        f.b.selectCat(QStringLiteral("5"));
        f.b.activateChannel(0);
        f.o.enterFull();
        QCOMPARE(f.o.barActions(), QStringList{"fit"});
        // This OK only moves the focus from nothing to index 0; the fit changes with the next one.
        f.o.onKey(Qt::Key_Return);  // OSD shown, no families: the first bar action takes the focus
        QCOMPARE(f.o.osdIndex(), 0);
        QSignalSpy toast(&f.o, &LiveFullScreen::toastRequested);
        // "original" stands at both ends so that order[start + 1] exists for "stretch" too:
        // indexOf() finds the first match, so start is at most 2.
        const QStringList order{"original", "zoom", "stretch", "original"};
        const int start = int(order.indexOf(f.o.fitName()));
        f.o.onKey(Qt::Key_Return);
        QCOMPARE(f.o.fitName(), order[start + 1]);
        QCOMPARE(int(f.prefs.videoFit()), int(f.o.fit()));
        // The toast carries a text key built from the new fit, such as fl_fit_zoom_hint after
        // "original".
        QCOMPARE(toast.first().first().toString(), QStringLiteral("fl_fit_%1_hint").arg(order[start + 1]));
        // "res" joins behind "fit", so the focus at 0 stays on "fit" and one Right reaches the new
        // action.
        f.o.setHasResolutions(true);
        QCOMPARE(f.o.barActions(), (QStringList{"fit", "res"}));
        QSignalSpy res(&f.o, &LiveFullScreen::resolutionRequested);
        f.o.onKey(Qt::Key_Right);
        f.o.onKey(Qt::Key_Return);
        QCOMPARE(res.size(), 1);
    }
};

QTEST_MAIN(TestLiveOverlay)
#include "test_live_overlay.moc"
