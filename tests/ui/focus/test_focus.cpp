// Directional focus on fixtures that show its faults, the reveal of a focused control, and the
// Focusable base's highlight, tap and autofocus rules.
#include "support/ui/quick_scene.h"
#include "support/ui/service_fakes.h"
#include "ui/canvas/tav_env.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"

using tvfocus::Direction;
// These let the revealTarget table store both types in its columns, since QtTest keeps each cell
// by its meta-type and QFETCH reads it back the same way.
Q_DECLARE_METATYPE(std::optional<qreal>)
Q_DECLARE_METATYPE(tvfocus::RevealAxis)

namespace {

// One step of a scripted walk. A script is a path: each key is pressed from where the step before
// it left the focus, so inserting or dropping a step changes what the later ones mean.
struct Move
{
    int key;
    const char *focus;  // where the focus is after the key
};

// Focuses the start item and plays the moves, comparing after each key so that a failure stops at
// the first wrong step. The QtTest macros return only from this helper: the test is marked failed,
// but its function carries on after the call, so nothing after a call may rely on the walk having
// ended well.
void runMoves(QuickScene &scene, const char *start, const QList<Move> &moves)
{
    QQuickItem *first = scene.item(start);
    // The name is the failure message, so a fixture that lacks the item reports which one it was.
    QVERIFY2(first, start);
    first->forceActiveFocus();
    for (const Move &m : moves) {
        scene.key(m.key);
        QCOMPARE(scene.focusName(), QLatin1String(m.focus));
    }
}

}  // namespace

// Two kinds of test share this class. The pure functions of tvfocus get plain rectangles and
// numbers from tables; the rest load a small QML scene, press keys or click, and read back the
// focus and scroll positions. The TvFocus, TvKeys and TavEnv singletons outlive each test, so a
// setting changed in one reaches the next unless it is put back.
class TestFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With no animation a reveal has finished scrolling when the focus call or key returns,
        // which is why most tests read contentX or contentY straight after it.
        TvFocus::instance()->setRevealDuration(0);
        TvKeys::install(false);
    }
    // QtTest calls this before each test and again before each table row, so the remote and TV
    // flags that highlight() sets from its table don't carry over into the next row.
    void init()
    {
        TvKeys::instance()->setModoControle(false);
        TvKeys::instance()->setScope(nullptr);
        TavEnv::instance()->setTvDevice(false);
    }

    // The expected value is an index into candidates, or -1 when none qualifies. The direction
    // travels as an int and is cast back in the test, so the enum needs no meta-type of its own.
    void bestCandidate_data()
    {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QList<QRectF>>("candidates");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("best");
        // Spans 100..200 on both axes. For Down the band is that x range and the gap is measured
        // from y 200; for Right the band is the y range and the gap starts at x 200.
        const QRectF at(100, 100, 100, 100);
        // A far item in the band beats a near one beside it.
        QTest::newRow("band before distance")
            << at << QList<QRectF>{{260, 210, 100, 100}, {100, 600, 100, 100}} << int(Direction::Down) << 1;
        // Overlapping part of the band is enough: the second item covers x 150..250, shares
        // 150..200 with the start, and wins with a gap of 100 against 400.
        QTest::newRow("nearest in the band")
            << at << QList<QRectF>{{100, 600, 100, 100}, {150, 300, 100, 100}} << int(Direction::Down) << 1;
        // The candidate ends at y 90, above the start's top edge at 100, so Down has nothing to go
        // to.
        QTest::newRow("behind does not count") << at << QList<QRectF>{{100, 0, 100, 90}} << int(Direction::Down) << -1;
        // It starts at y 150, before the start's bottom edge at 200. An item must begin at or past
        // the edge being left.
        QTest::newRow("overlapping does not count")
            << at << QList<QRectF>{{100, 150, 100, 100}} << int(Direction::Down) << -1;
        // The candidate's left edge is 200, exactly the start's right edge: a gap of zero is still
        // ahead.
        QTest::newRow("touching edge counts") << at << QList<QRectF>{{200, 100, 50, 100}} << int(Direction::Right) << 0;
        // Neither item meets the y band 100..200, so the distance from the start's corner at (200,
        // 200) decides: 60 by 60 to the second item, 400 by 200 to the first.
        QTest::newRow("outside the band: nearest corner")
            << at << QList<QRectF>{{600, 400, 50, 50}, {260, 260, 50, 50}} << int(Direction::Right) << 1;
        // Both are in the band with a gap of 100. The start's centre is at x 150 and theirs are at
        // 80 and 200, so the second is closer, 50 against 70.
        QTest::newRow("same gap: closer centre")
            << at << QList<QRectF>{{0, 300, 160, 100}, {120, 300, 160, 100}} << int(Direction::Down) << 1;
        // The first item lies to the right and drops out; the second ends at x 50, a gap of 50,
        // and its y range 120..170 is inside the band.
        QTest::newRow("left") << at << QList<QRectF>{{300, 100, 50, 50}, {0, 120, 50, 50}} << int(Direction::Left) << 1;
    }
    void bestCandidate()
    {
        QFETCH(QRectF, from);
        QFETCH(QList<QRectF>, candidates);
        QFETCH(int, direction);
        QFETCH(int, best);
        QCOMPARE(tvfocus::bestCandidate(from, candidates, Direction(direction)), best);
    }

    // Where a page step takes the focus: a control wholly shown, nearest where the old one stood.
    void pageLanding_data()
    {
        // The rectangles are in the coordinates of the view, which pageLanding() fixes at 1000 by
        // 1000. Wholly shown therefore means lying within 0..1000, and -1 means that no candidate
        // does.
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QList<QRectF>>("candidates");
        QTest::addColumn<int>("best");
        const QRectF at(0, 300, 400, 100);
        QTest::newRow("same height wins") << at << QList<QRectF>{{0, 100, 400, 96}, {0, 300, 400, 96}, {0, 500, 400, 96}}
                                          << 1;
        // The first item is nearer in height but starts at -50, so the one at 700 wins although it
        // is 400 away.
        QTest::newRow("cut at the top does not count") << at << QList<QRectF>{{0, -50, 400, 96}, {0, 700, 400, 96}} << 1;
        // 950 + 96 = 1046 runs past the view's end at 1000.
        QTest::newRow("cut at the bottom does not count") << at << QList<QRectF>{{0, 950, 400, 96}, {0, 10, 400, 96}} << 1;
        QTest::newRow("nothing shown") << at << QList<QRectF>{{0, -200, 400, 96}, {0, 1100, 400, 96}} << -1;
        // Both stand at the same height as the old control, so the distance across decides: x
        // 100..200 lies under its 0..400 span, 600..700 lies beyond it.
        QTest::newRow("same height: the nearer across")
            << at << QList<QRectF>{{600, 300, 100, 100}, {100, 300, 100, 100}} << 1;
        // Both are 100 away from y 300, one above and one below; the lower index is kept.
        QTest::newRow("tie: the earlier") << at << QList<QRectF>{{0, 200, 400, 100}, {0, 400, 400, 100}} << 0;
        // The empty rectangle sits exactly where the old control stood and would win on distance,
        // so it has to be left out before distances are compared.
        QTest::newRow("empty rectangle skipped") << at << QList<QRectF>{{0, 300, 0, 0}, {0, 600, 400, 96}} << 1;
    }
    void pageLanding()
    {
        QFETCH(QRectF, from);
        QFETCH(QList<QRectF>, candidates);
        QFETCH(int, best);
        QCOMPARE(tvfocus::pageLanding(QRectF(0, 0, 1000, 1000), from, candidates), best);
    }

    // A page step in a list of rows: the focus moves to the row shown where the focused one stood, and
    // the next arrow moves on from there.
    void pageStepTakesTheFocusAlong()
    {
        // Ten rows of 100 fill the view. The list's own key navigation is off and it has no
        // current item, so the focus moves seen here don't come from ListView. With no cache
        // buffer, rows far outside the view don't exist until a scroll brings them in.
        QuickScene scene(R"(
ListView {
    objectName: "list"; width: 400; height: 1000; model: 60; cacheBuffer: 0
    keyNavigationEnabled: false; currentIndex: -1
    delegate: Focusable { objectName: "r" + index; width: 400; height: 100 }
}
)");
        QVERIFY(scene.ready());
        QQuickItem *list = scene.root.get();
        // The view may make its delegates only when it is laid out, so the row is waited for
        // instead of being expected at once.
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("r2"), 2000);
        scene.item("r2")->forceActiveFocus();
        scene.key(Qt::Key_PageDown);
        QCOMPARE(list->property("contentY").toReal(), 800.0);  // a page is 0.8 of the view
        // r2 stood 200 below the top of the view. After the scroll to 800 that place is content y
        // 1000, which is r10.
        QCOMPARE(scene.focusName(), QStringLiteral("r10"));
        scene.key(Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("r11"));
        scene.key(Qt::Key_PageUp);
        // The step back scrolls from 800 to 0. r11 stood at 1100 - 800 = 300 in the view, and at
        // scroll 0 that place holds r3.
        QCOMPARE(scene.focusName(), QStringLiteral("r3"));
        scene.key(Qt::Key_Up);
        QCOMPARE(scene.focusName(), QStringLiteral("r2"));
        // A step that leaves the row shown keeps it.
        scene.key(Qt::Key_PageUp);
        QCOMPARE(scene.focusName(), QStringLiteral("r2"));
    }

    // A grid, also on a scaled canvas and under a transform of its own (the search composes both).
    void grid_data()
    {
        // Each wrapper leaves its opening brace unclosed; grid() appends the Grid and the closing
        // brace. The rotated one needs a size because an item turns about its own centre, and
        // without one the grid would swing out of the scene.
        QTest::addColumn<QByteArray>("wrapper");
        QTest::newRow("plain") << QByteArray("Item {");
        QTest::newRow("scaled canvas") << QByteArray("Item { scale: 0.5; transformOrigin: Item.TopLeft");
        QTest::newRow("rotated") << QByteArray("Item { rotation: 180; width: 1000; height: 500");
        QTest::newRow("own transform") << QByteArray("Item { transform: [Scale { xScale: 2 }, Translate { x: -300 }]");
    }
    void grid()
    {
        QFETCH(QByteArray, wrapper);
        QuickScene scene(wrapper + R"(
Grid {
    columns: 3; spacing: 20; x: 100; y: 100
    Repeater { model: 9; Focusable { objectName: "g" + index; width: 200; height: 120 } }
}
}
)");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        // Only the rotated wrapper contains this word. A new wrapper with "rotation" in its text
        // would also get the swapped arrows, whatever its angle.
        const bool turned = wrapper.contains("rotation");
        // Turned upside down, the arrows run the other way over the grid.
        const int right = turned ? Qt::Key_Left : Qt::Key_Right, left = turned ? Qt::Key_Right : Qt::Key_Left;
        const int down = turned ? Qt::Key_Up : Qt::Key_Down, up = turned ? Qt::Key_Down : Qt::Key_Up;
        // An index is row * 3 + column, so down adds 3 and right adds 1. A name that comes twice
        // in a row is an arrow pressed at the edge of the grid, where the focus must stay and not
        // wrap to another line.
        runMoves(scene, "g0",
                 {{right, "g1"},
                  {down, "g4"},
                  {down, "g7"},
                  {down, "g7"},
                  {right, "g8"},
                  {right, "g8"},
                  {up, "g5"},
                  {left, "g4"},
                  {left, "g3"},
                  {left, "g3"}});
    }

    // Cards in a row over a full-width list: Down from any card reaches the list, Up from the list the card
    // above it, not the one nearest the corner.
    void rowOfCardsOverAList()
    {
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    Row {
        x: 100; y: 50; spacing: 40
        Repeater { model: 5; Focusable { objectName: "card" + index; width: 300; height: 200 } }
    }
    Column {
        x: 100; y: 400; spacing: 10
        Repeater { model: 3; Focusable { objectName: "row" + index; width: 1700; height: 80 } }
    }
}
)");
        QVERIFY(scene.ready());
        // Up from row0 has all five cards in its band at the same gap of 150, so the centres
        // decide. row0's is at x 950 and card2's at 780 + 150 = 930, the closest. The focus does
        // not go back to card4, where the walk began.
        runMoves(scene, "card4",
                 {{Qt::Key_Down, "row0"},
                  {Qt::Key_Down, "row1"},
                  {Qt::Key_Up, "row0"},
                  {Qt::Key_Up, "card2"},
                  {Qt::Key_Right, "card3"}});
    }

    // A side menu beside a panel: Left from deep in the panel goes to the menu entry beside it.
    void sideMenuBesidePanel()
    {
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    Column {
        x: 0; y: 0; spacing: 10
        Repeater { model: 8; Focusable { objectName: "menu" + index; width: 300; height: 100 } }
    }
    Grid {
        x: 400; y: 30; columns: 4; spacing: 30
        Repeater { model: 12; Focusable { objectName: "tile" + index; width: 250; height: 300 } }
    }
}
)");
        QVERIFY(scene.ready());
        // tile8 (third row, 690..990 high) faces menu6 (660..760) and menu7 (770..870): the closer centre wins,
        // not the menu's first entry nor the panel's first tile on the way back.
        runMoves(scene, "tile9", {{Qt::Key_Left, "tile8"}, {Qt::Key_Left, "menu7"}, {Qt::Key_Right, "tile8"}});
        // menu0 covers y 0..100, which only the first line of tiles (30..330) meets; tile0 is the
        // nearest in that line.
        runMoves(scene, "menu0", {{Qt::Key_Right, "tile0"}});
    }

    void hiddenOrDisabledInTheWay_data()
    {
        // The value is the property to switch off on b, except for parentVisible, which stands for
        // hiding the box around it.
        QTest::addColumn<QString>("change");
        QTest::newRow("hidden") << "visible";
        QTest::newRow("disabled") << "enabled";
        QTest::newRow("hidden parent") << "parentVisible";
    }
    void hiddenOrDisabledInTheWay()
    {
        QFETCH(QString, change);
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    Focusable { objectName: "a"; x: 100; y: 100; width: 200; height: 100 }
    Item {
        objectName: "box"; x: 400; y: 100; width: 200; height: 100
        Focusable { objectName: "b"; width: 200; height: 100 }
    }
    Focusable { objectName: "c"; x: 700; y: 100; width: 200; height: 100 }
}
)");
        QVERIFY(scene.ready());
        // In this case b itself is left alone, so it must be skipped because of its parent's
        // state.
        if (change == QLatin1String("parentVisible"))
            scene.item("box")->setVisible(false);
        else
            scene.item("b")->setProperty(qPrintable(change), false);
        // b lies between a and c in the same band and would be the nearer stop both ways; it has
        // to be passed over going right and coming back.
        runMoves(scene, "a", {{Qt::Key_Right, "c"}, {Qt::Key_Left, "a"}});
    }

    // The next delegate of a list or grid is made before the search, and a grid does not wrap its lines.
    void viewsMakeTheNextDelegate_data()
    {
        // A zero cache buffer keeps a view from making delegates well ahead of what it shows, so
        // most walks here need an item that did not exist when they began. Only the item focused
        // after the last key is checked.
        QTest::addColumn<QByteArray>("view");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("focus");
        // The view shows d0 to d2, so the third Down already needs a row that has to be made.
        QTest::newRow("list, past the end of what is made")
            << QByteArray("ListView { id: v; width: 600; height: 300; cacheBuffer: 0; model: 1000\n"
                          "delegate: Focusable { objectName: 'd' + index; width: 600; height: 100 } }")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "d5";
        QTest::newRow("list, back above what is made")
            << QByteArray("ListView { id: v; width: 600; height: 300; cacheBuffer: 0; model: 1000\n"
                          "Component.onCompleted: positionViewAtIndex(50, ListView.Beginning)\n"
                          "delegate: Focusable { objectName: 'd' + index; width: 600; height: 100 } }")
            << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up} << "d47";
        QTest::newRow("horizontal list")
            << QByteArray("ListView { id: v; width: 600; height: 100; orientation: ListView.Horizontal; cacheBuffer: 0\n"
                          "model: 100; delegate: Focusable { objectName: 'd' + index; width: 200; height: 100 } }")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "d4";
        // Three columns, two lines shown: Right goes to d1, then each Down adds 3, through d4 and
        // d7 to d10.
        QTest::newRow("grid, down past the made rows")
            << QByteArray("GridView { id: v; width: 600; height: 200; cellWidth: 200; cellHeight: 100; cacheBuffer: 0\n"
                          "model: 300; delegate: Focusable { objectName: 'd' + index; width: 200; height: 100 } }")
            << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "d10";
        // The third Right is pressed on d2, the last of its line. Moving on by index would give d3
        // on the next line, which is the wrap that must not happen.
        QTest::newRow("grid, right at a line's end stays")
            << QByteArray("GridView { id: v; width: 600; height: 200; cellWidth: 200; cellHeight: 100; cacheBuffer: 0\n"
                          "model: 300; delegate: Focusable { objectName: 'd' + index; width: 200; height: 100 } }")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "d2";
        // Ten items leave d9 alone on the last line. Two Rights and two Downs reach d8 in the
        // third column; nothing is below it there, so the last Down goes to d9 in the first
        // column.
        QTest::newRow("grid, short last line")
            << QByteArray("GridView { id: v; width: 600; height: 200; cellWidth: 200; cellHeight: 100; cacheBuffer: 0\n"
                          "model: 10; delegate: Focusable { objectName: 'd' + index; width: 200; height: 100 } }")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "d9";
    }
    void viewsMakeTheNextDelegate()
    {
        QFETCH(QByteArray, view);
        QFETCH(QList<int>, keys);
        QFETCH(QString, focus);
        // The "id: v;" text is a marker that each view in the table must contain word for word:
        // replacing it names the view for the lookup below and turns its own key navigation off,
        // so the moves are not ListView's or GridView's.
        QuickScene scene("Item { width: 1920; height: 1080\n" +
                         view.replace("id: v;", "id: v; objectName: 'view'; keyNavigationEnabled: false;") + "\n}");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QQuickItem *v = scene.item("view");
        QQuickItem *first = nullptr;
        // Called by name because the C++ classes of the views are private to Qt. Only the row that
        // positions its view at item 50 starts with contentY above 0; the others start from item
        // 0.
        QMetaObject::invokeMethod(v, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first),
                                  Q_ARG(int, v->property("contentY").toReal() > 0 ? 50 : 0));
        QVERIFY(first);
        first->forceActiveFocus();
        for (int key : keys)
            scene.key(key);
        QCOMPARE(scene.focusName(), focus);
    }

    // A key pressed in the frame that changed a layout (a panel just shown, a list just filled) moves by
    // the layout that frame draws, not the one before.
    void keyInTheFrameALayoutChanges_data()
    {
        // The content reads "open" from the root item, which is false while the scene loads, so
        // the first layout is the closed one and the key must already follow the open one.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        const QByteArray buttons = "Focusable { objectName: 'a'; width: 200; height: 60 }\n"
                                   "Focusable { objectName: 'b'; width: 200; height: 60 }\n";
        // Two buttons of 200 and a spacing of 20 need 420. In a width of 250 b wraps below a,
        // where Right can't reach it; in 1000 it stands beside a.
        QTest::newRow("flow widened") << "Flow { width: open ? 1000 : 250; spacing: 20\n" + buttons + "}"
                                      << "a" << int(Qt::Key_Right) << "b";
        // a has no height until the scene opens, then 60, which pushes b down to y 80. Before the
        // Column is laid out again the two would overlap, and an overlapping item is no candidate
        // for Up.
        QTest::newRow("column grown") << QByteArray("Column { spacing: 20\n"
                                                    "Focusable { objectName: 'a'; width: 200; height: open ? 60 : 0 }\n"
                                                    "Focusable { objectName: 'b'; width: 200; height: 60 } }")
                                      << "b" << int(Qt::Key_Up) << "a";
    }
    void keyInTheFrameALayoutChanges()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, focus);
        QuickScene scene("Item { width: 1920; height: 1080; property bool open: false\n"
                         "Item { y: 200; width: 1920; height: 800; visible: open\n" +
                         content + "\n} }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        // Shown, focused and keyed with no frame between.
        scene.root->setProperty("open", true);
        QQuickItem *from = scene.item(qPrintable(start));
        QVERIFY(from);
        from->forceActiveFocus();
        scene.key(key);
        QCOMPARE(scene.focusName(), focus);
    }

    // The reveal measures the control where the frame being made places it.
    void revealInTheFrameALayoutChanges()
    {
        // Closed, the content is 1000 high and can scroll to 600 at most. The open layout makes it
        // 2000 and the limit 1600, so the expected position needs both the row's new place and the
        // new content height.
        QuickScene scene(R"(
Flickable {
    width: 600; height: 400; contentHeight: col.height; property bool open: false
    Column {
        id: col
        Item { width: 600; height: open ? 1000 : 0 }
        Repeater { model: 10; Focusable { objectName: "r" + index; width: 600; height: 100; revealOnlyIfHidden: false; revealMargin: 0 } }
    }
}
)");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.root->setProperty("open", true);
        scene.item("r2")->forceActiveFocus();
        // The row's leading edge at the top: 1000 below the grown header, 200 in the rows.
        QCOMPARE(scene.root->property("contentY").toReal(), 1200.0);
    }

    void revealTarget_data()
    {
        // The six numbers of an axis are used here as item start, item length, viewport length,
        // current scroll, and the lowest and highest scroll. {1200, 100, 500, 1000, 0, 4500} is a
        // row at 1200..1300 with 1000..1500 in view.
        QTest::addColumn<tvfocus::RevealAxis>("axis");
        QTest::addColumn<qreal>("alignment");
        QTest::addColumn<bool>("onlyIfHidden");
        QTest::addColumn<std::optional<qreal>>("target");
        // An empty target means that the view must not scroll at all, which is different from a
        // target equal to the current position.
        const std::optional<qreal> none;
        // A 100-unit row in a 500-unit viewport over 0..5000.
        QTest::newRow("fully visible") << tvfocus::RevealAxis{1200, 100, 500, 1000, 0, 4500} << 0.5 << true << none;
        // The row ends at 1500.4 and the view at 1500. Less than a whole unit cut off still counts
        // as visible, so rounding in a layout doesn't cause a scroll.
        QTest::newRow("0.4 cut off at the bottom")
            << tvfocus::RevealAxis{1400.4, 100, 500, 1000, 0, 4500} << 0.5 << true << none;
        QTest::newRow("0.4 cut off at the top")
            << tvfocus::RevealAxis{999.6, 100, 500, 1000, 0, 4500} << 0.5 << true << none;
        // Alignment shares out the free space before the item: 1401 - 0.5 * (500 - 100) = 1201.
        QTest::newRow("1 cut off: centred")
            << tvfocus::RevealAxis{1401, 100, 500, 1000, 0, 4500} << 0.5 << true << std::optional<qreal>(1201);
        // 3000 - 0.2 * (500 - 100) = 2920.
        QTest::newRow("below: at 0.2") << tvfocus::RevealAxis{3000, 100, 500, 1000, 0, 4500} << 0.2 << true
                                       << std::optional<qreal>(2920);
        // Centring would give 50 - 200 = -150, below the lowest scroll.
        QTest::newRow("near the start: clamped")
            << tvfocus::RevealAxis{50, 100, 500, 1000, 0, 4500} << 0.5 << true << std::optional<qreal>(0);
        // Centring would give 4900 - 200 = 4700, beyond the highest scroll of 4500.
        QTest::newRow("near the end: clamped")
            << tvfocus::RevealAxis{4900, 100, 500, 1000, 0, 4500} << 0.5 << true << std::optional<qreal>(4500);
        // Taller than the viewport: never fully visible, so always aligned.
        QTest::newRow("oversized") << tvfocus::RevealAxis{1000, 800, 500, 1150, 0, 4500} << 0.5 << true
                                   << std::optional<qreal>(1150);
        // At alignment 0 the item's start goes to the start of the view, without the margin of 72
        // that the leading-edge rows below show (1200 - 72 = 1128).
        QTest::newRow("oversized at its top")
            << tvfocus::RevealAxis{1000, 800, 500, 1000, 0, 4500} << 0.0 << true << std::optional<qreal>(1000);
        // Leading edge at 72, even when visible; clamped at both ends.
        QTest::newRow("leading edge, visible")
            << tvfocus::RevealAxis{1200, 100, 500, 1000, 0, 4500} << 0.0 << false << std::optional<qreal>(1128);
        // 30 - 72 = -42 is clamped to 0, so the first card keeps its natural place.
        QTest::newRow("leading edge, first card")
            << tvfocus::RevealAxis{30, 100, 500, 300, 0, 4500} << 0.0 << false << std::optional<qreal>(0);
        // 4900 - 72 = 4828 is clamped to 4500.
        QTest::newRow("leading edge, last card")
            << tvfocus::RevealAxis{4900, 100, 500, 0, 0, 4500} << 0.0 << false << std::optional<qreal>(4500);
    }
    void revealTarget()
    {
        QFETCH(tvfocus::RevealAxis, axis);
        QFETCH(qreal, alignment);
        QFETCH(bool, onlyIfHidden);
        QFETCH(std::optional<qreal>, target);
        const auto got = tvfocus::revealTarget(axis, alignment, onlyIfHidden, 72);
        // Compared first because a mismatch returns here; past this line both hold a value or
        // neither does, so the dereferences below are valid.
        QCOMPARE(got.has_value(), target.has_value());
        if (target)
            QCOMPARE(*got, *target);
    }

    // A vertical page of horizontal rails: the rail and the page scroll each by itself.
    void nestedScrollers()
    {
        // The rail keeps its own index in "row" because inside the delegate "index" means the
        // card's.
        QuickScene scene(R"(
Flickable {
    objectName: "page"; width: 1920; height: 1080; contentHeight: 3000
    Column {
        Repeater {
            model: 6
            ListView {
                objectName: "rail" + index; width: 1920; height: 500; orientation: ListView.Horizontal
                keyNavigationEnabled: false; model: 30; property int row: index
                delegate: Focusable { objectName: "c" + row + "_" + index; width: 400; height: 500 }
            }
        }
    }
}
)");
        QVERIFY(scene.ready());
        QQuickItem *page = scene.root.get();
        QQuickItem *rail = scene.item("rail2");
        QQuickItem *card = nullptr;
        // Card 5 starts at 2000, past the rail's 1920, so it exists only through the view's
        // default cache buffer. Setting cacheBuffer to 0 in this fixture would leave the lookup
        // with nothing.
        QMetaObject::invokeMethod(rail, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, card), Q_ARG(int, 5));
        QVERIFY(card);
        // Card 5 of rail 2 (x 2000..2400, y 1000..1500) is hidden in both.
        card->forceActiveFocus();
        // Each scroller centres the card on its own axis: 2000 - 760 = 1240 across in the rail,
        // and 1000 - 290 = 710 down in the page.
        QCOMPARE(rail->property("contentX").toReal(), 2000 - (1920 - 400) / 2.0);
        QCOMPARE(page->property("contentY").toReal(), 1000 - (1080 - 500) / 2.0);
        // Its neighbour is in view: nothing moves.
        scene.key(Qt::Key_Left);
        // Card 4 covers 1600..2000 and the rail now shows 1240..3160.
        QCOMPARE(scene.focusName(), QStringLiteral("c2_4"));
        QCOMPARE(rail->property("contentX").toReal(), 1240.0);
    }

    // Leading-edge reveal scrolls on every focus gain, animated over the reveal's length.
    void leadingEdgeAnimates()
    {
        QuickScene scene(R"(
ListView {
    width: 1920; height: 400; orientation: ListView.Horizontal; model: 20; keyNavigationEnabled: false
    delegate: Focusable { objectName: "w" + index; width: 500; height: 400; revealAlignment: 0; revealOnlyIfHidden: false }
}
)");
        QVERIFY(scene.ready());
        TvFocus::instance()->setRevealDuration(160);
        QVERIFY(scene.item("w0"));
        scene.item("w0")->forceActiveFocus();
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("w1"));
        // w1 covers 500..1000 and is already in full view, yet it must scroll until its edge
        // stands 72 from the left, at 428. The value is polled because the animation is still
        // running when the key returns.
        QTRY_COMPARE_WITH_TIMEOUT(scene.root->property("contentX").toReal(), 500.0 - 72, 2000);
        // init() doesn't reset the duration, so it is put back here for the tests that read
        // positions without waiting.
        TvFocus::instance()->setRevealDuration(0);
    }

    // The rows describe item a: focus alone highlights it only with the remote mode or a TV device
    // on, while hovering does so without either and without focus.
    void highlight_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("desktop, focused") << false << false << true << false << false;
        QTest::newRow("remote, focused") << true << false << true << false << true;
        QTest::newRow("tv, focused") << false << true << true << false << true;
        QTest::newRow("remote, not focused") << true << false << false << false << false;
        QTest::newRow("hovered") << false << false << false << true << true;
    }
    void highlight()
    {
        QFETCH(bool, remote);
        QFETCH(bool, tv);
        QFETCH(bool, focused);
        QFETCH(bool, hovered);
        QFETCH(bool, highlighted);
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    Focusable { objectName: "a"; x: 100; y: 100; width: 200; height: 100 }
    Focusable { objectName: "b"; x: 400; y: 100; width: 200; height: 100 }
}
)");
        QVERIFY(scene.ready());
        TvKeys::instance()->setModoControle(remote);
        TavEnv::instance()->setTvDevice(tv);
        // When a is to be unfocused, b takes the focus, so there is always a focused item for the
        // last check to find unmoved.
        scene.item(focused ? "a" : "b")->forceActiveFocus();
        if (hovered)
            QTest::mouseMove(&scene.window, QPoint(200, 150));
        // Hover arrives through the event loop, so it is waited for before the highlight that
        // depends on it is read.
        QTRY_COMPARE_WITH_TIMEOUT(scene.item("a")->property("hovered").toBool(), hovered, 1000);
        QCOMPARE(scene.item("a")->property("highlighted").toBool(), highlighted);
        // Hovering never moves the focus.
        QCOMPARE(scene.focusName(), QLatin1String(focused ? "a" : "b"));
    }

    // A click on a card half outside its rail focuses it and acts without scrolling; the arrows scroll.
    void tapSkipsTheReveal()
    {
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    property int taps: 0
    Flickable {
        objectName: "rail"; width: 1000; height: 300; contentWidth: 3000
        Row {
            Repeater { model: 10; Focusable { objectName: "c" + index; width: 300; height: 300; onTapped: taps++ } }
        }
    }
}
)");
        QVERIFY(scene.ready());
        QQuickItem *rail = scene.item("rail");
        // c3 covers 900..1200 and the rail shows up to 1000, so the click at 950 lands on the
        // strip of it that is visible.
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(950, 150));
        QCOMPARE(scene.focusName(), QStringLiteral("c3"));
        QCOMPARE(scene.root->property("taps").toInt(), 1);
        QCOMPARE(rail->property("contentX").toReal(), 0.0);
        // c2 is wholly in view, so focusing it scrolls nothing. It takes the focus away from c3 so
        // that the arrow can give it back, this time with the reveal: 900 - 350 = 550.
        scene.item("c2")->forceActiveFocus();
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("c3"));
        QCOMPARE(rail->property("contentX").toReal(), 900 - (1000 - 300) / 2.0);
    }

    void autofocus()
    {
        // Both scopes hold an autofocus control. In "taken" t1 already has the scope's focus and
        // must keep it; in "free" nothing has, so f2 takes it even though f1 comes first.
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    FocusScope {
        objectName: "taken"; width: 1920; height: 300
        Focusable { objectName: "t1"; width: 100; height: 100; focus: true }
        Focusable { objectName: "t2"; x: 200; width: 100; height: 100; autofocus: true }
    }
    FocusScope {
        objectName: "free"; y: 400; width: 1920; height: 300; focus: true
        Focusable { objectName: "f1"; width: 100; height: 100 }
        Focusable { objectName: "f2"; x: 200; width: 100; height: 100; autofocus: true }
    }
}
)");
        QVERIFY(scene.ready());
        QCOMPARE(scene.focusName(), QStringLiteral("f2"));
        // The "taken" scope is not the active one, so its choice can't be seen in the window's
        // focus and is read from the scope itself.
        QCOMPARE(scene.item("taken")->scopedFocusItem(), scene.item("t1"));
    }

    // The reveal of an autofocused control waits on the frames the focus layer was given.
    void autofocusRevealWaitsOnTheGivenFrames()
    {
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    Flickable {
        objectName: "rail"; width: 1000; height: 300; contentWidth: 3000
        Row {
            Repeater { model: 10; Focusable { objectName: "c" + index; width: 300; height: 300 } }
        }
    }
}
)");
        QVERIFY(scene.ready());
        HeldFrames frames;
        TvFocus::instance()->setFrames(&frames);
        // The guard also runs when a check fails and returns early. Being declared after frames,
        // it is destroyed first, so TvFocus drops its pointer while the object still exists.
        const auto restore = qScopeGuard([] { TvFocus::instance()->setFrames(Frames::canvas()); });
        QQuickItem *rail = scene.item("rail");
        QVERIFY(TvFocus::instance()->autofocus(scene.item("c5")));
        // The focus moves at once; only the scroll is left to the held frame.
        QCOMPARE(scene.focusName(), QStringLiteral("c5"));
        QCOMPARE(rail->property("contentX").toReal(), 0.0);
        // Exactly one callback was queued. Running it is what scrolls the rail towards c5, which
        // starts at 1500 and is out of the 1000 in view.
        QCOMPARE(frames.runAll(), 1);
        QVERIFY(rail->property("contentX").toReal() > 0);
    }
};

// Supplies main() and runs the slots above. As the Q_OBJECT class lives in a .cpp, its moc output
// has to be included after it in the same file.
QTEST_MAIN(TestFocus)
#include "test_focus.moc"
