// The line navigator: its pick rules as tables over rectangles, then a page of three lines in a real
// window (a wrapping group of buttons, a line without controls, a scrolling row far below): the ends
// consumed, the empty line skipped, the remembered and the preferred control, the page back at its top
// on Up into the first line, a wrapped button reached, and the keys it does not handle passed on.
#include "support/ui/quick_scene.h"
#include "support/ui/service_fakes.h"
#include "ui/keys/line_nav.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"

namespace {

// Builds a rectangle from its centre, since the pick rules are easiest to state between centres:
// at(350, 50) spans 300 to 400 across.
QRectF at(qreal cx, qreal cy, qreal w = 100, qreal h = 100) { return QRectF(cx - w / 2, cy - h / 2, w, h); }

// The spacer puts the row's top at 40 + 76 + 40 + 100 + 40 + 1100 + 40 = 1436, below the 1080 high
// window, so reaching it must scroll. A key the navigator declines bubbles from the body to the
// page, which records it in passed. The list's own key navigation is off so that arrows reach the
// navigator. With narrow set, two buttons need 420 of the 460 available and the third, needing
// 640, wraps.
const QByteArray kPage = R"(
Item {
    id: page
    width: 1920; height: 1080
    property bool narrow: false
    property var passed: []
    readonly property alias nav: nav
    readonly property alias scroll: scroll
    readonly property alias row: row
    Keys.onPressed: e => { passed.push(e.key); e.accepted = true }
    function preferSecond() { nav.line("row", row, () => row.itemAtIndex(1)) }
    LineNav { id: nav; page: page; flickable: scroll; lines: ["buttons", "empty", "row"] }
    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: body.height
        FocusScope {
            id: body
            width: scroll.width
            height: column.height + 200
            focus: true
            Keys.onPressed: e => e.accepted = nav.key(e.key)
            Column {
                id: column
                y: 40
                width: parent.width
                spacing: 40
                Flow {
                    id: buttons
                    x: 72
                    width: page.narrow ? 460 : 1200
                    spacing: 20
                    Component.onCompleted: nav.line("buttons", buttons)
                    Focusable { objectName: "watch"; width: 200; height: 76; autofocus: true }
                    Focusable { objectName: "start"; width: 200; height: 76 }
                    Focusable { objectName: "mine"; width: 200; height: 76 }
                }
                Item { id: empty; width: 100; height: 100; Component.onCompleted: nav.line("empty", empty) }
                Item { width: 10; height: 1100 }
                ListView {
                    id: row
                    width: parent.width
                    height: 300
                    orientation: ListView.Horizontal
                    model: 12
                    spacing: 32
                    leftMargin: 72
                    cacheBuffer: 400
                    keyNavigationEnabled: false
                    Component.onCompleted: nav.line("row", row)
                    delegate: Focusable {
                        required property int index
                        objectName: "card" + index
                        width: 400
                        height: 300
                    }
                }
            }
        }
    }
}
)";

}  // namespace

class TestLineNav : public QObject
{
    Q_OBJECT

    std::unique_ptr<QuickScene> scene;
    // Like scrollY(), needs a scene that open() has loaded.
    LineNav *nav() const { return scene->root->property("nav").value<LineNav *>(); }
    qreal scrollY() const { return scene->root->property("scroll").value<QQuickItem *>()->property("contentY").toReal(); }
    // Presses a key and waits for the focus on the named control.
    bool press(int key, const QString &name)
    {
        scene->key(key);
        // Focus may move a little after the key, so this polls for up to two seconds. The
        // comparison after it still accepts a focus that arrived at the very end.
        return QTest::qWaitFor([&] { return scene->focusName() == name; }, 2000) || scene->focusName() == name;
    }
    // Loads a fresh page and returns once the autofocus button holds the focus, the starting point
    // the walking tests rely on. A failed load returns before the root is used.
    bool open(bool narrow)
    {
        scene = std::make_unique<QuickScene>(kPage);
        if (!scene->ready())
            return false;
        scene->root->setProperty("narrow", narrow);
        // The width changes after the page was built, so the buttons must be laid out again before
        // a test reads their positions or moves between them.
        tvfocus::polish(&scene->window);
        return QTest::qWaitFor([&] { return scene->focusName() == QLatin1String("watch"); }, 2000);
    }

private slots:
    void initTestCase()
    {
        // Reveals take no time, so the tests do not have to wait out a scroll animation.
        TvFocus::instance()->setRevealDuration(0);
        TvKeys::install(false);
    }
    // Dropping the scene after each test also drops the navigator's remembered controls, so no
    // test starts from another's walk.
    void cleanup() { scene.reset(); }

    // The costs in the names fit the distance across plus twice the distance down or up. at(150,
    // 170) costs 100 + 2 * 120 = 340 and loses to 300 straight across, while at(100, 150) costs 50
    // + 2 * 100 = 250 and wins. The result is an index into the candidates, or -1 for none.
    void pickAcross_data()
    {
        QTest::addColumn<QList<QRectF>>("candidates");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("picked");
        // From a control centred at (50, 50).
        QTest::newRow("same row beats lower nearer: 300 < 340") << QList<QRectF>{at(350, 50), at(150, 170)} << true << 0;
        QTest::newRow("50 across and 100 lower wins: 250")
            << QList<QRectF>{at(350, 50), at(150, 170), at(100, 150)} << true << 2;
        QTest::newRow("left by the same costs") << QList<QRectF>{at(-250, 50), at(-50, 170)} << false << 0;
        QTest::newRow("one unit across is not beyond") << QList<QRectF>{at(51, 50), at(49, 50)} << true << -1;
        QTest::newRow("just beyond one unit counts") << QList<QRectF>{at(51.5, 50)} << true << 0;
        // Both cost 100 + 2 * 50 = 200, one lower and one higher, so the order in the list
        // decides.
        QTest::newRow("equal costs: the earlier") << QList<QRectF>{at(150, 100), at(150, 0)} << true << 0;
        // A control on the same row but behind is no wrap target; wrapping needs one on another
        // row.
        QTest::newRow("nothing to the right") << QList<QRectF>{at(-150, 50)} << true << -1;
        QTest::newRow("wrapped: Right takes the nearest below")
            << QList<QRectF>{at(-170, 50), at(-170, 146), at(50, 300)} << true << 1;
        QTest::newRow("wrapped: Left takes the nearest above")
            << QList<QRectF>{at(270, -46), at(50, -46), at(270, 50)} << false << 1;
        // Wrapping follows reading order: Right continues on a lower row and Left on a higher one,
        // so a button above is no answer to Right.
        QTest::newRow("wrapped: Right never goes up") << QList<QRectF>{at(50, -46)} << true << -1;
    }
    void pickAcross()
    {
        QFETCH(QList<QRectF>, candidates);
        QFETCH(bool, right);
        QFETCH(int, picked);
        QCOMPARE(linenav::pickAcross(at(50, 50), candidates, right), picked);
    }

    // Being on screen comes first, then the horizontal distance to x. In the first case the
    // centres are 328 and 104 away from 600, so the second wins. In the next, the nearer control
    // ends exactly at 0 and gives way to one much farther off but visible.
    void pickLanding_data()
    {
        QTest::addColumn<QList<QRectF>>("controls");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<int>("picked");
        // A window 1920 wide.
        QTest::newRow("horizontally nearest") << QList<QRectF>{at(272, 0, 400), at(704, 0, 400)} << 600.0 << 1;
        QTest::newRow("on screen before a nearer one off it")
            << QList<QRectF>{QRectF(-400, 0, 400, 10), at(700, 0, 400)} << -100.0 << 1;
        QTest::newRow("right edge at 0 is off screen") << QList<QRectF>{QRectF(-100, 0, 100, 10), at(1000, 0)} << 0.0 << 1;
        QTest::newRow("left edge at the width is off screen")
            << QList<QRectF>{QRectF(1920, 0, 100, 10), at(1000, 0)} << 1920.0 << 1;
        QTest::newRow("equal distances: the earlier") << QList<QRectF>{at(400, 0), at(800, 0)} << 600.0 << 0;
        // With nothing visible the distance alone decides: the centres 2005 and 3005 are 995 and 5
        // away from 3000.
        QTest::newRow("all off screen: the nearest")
            << QList<QRectF>{QRectF(2000, 0, 10, 10), QRectF(3000, 0, 10, 10)} << 3000.0 << 1;
        QTest::newRow("no controls") << QList<QRectF>{} << 0.0 << -1;
    }
    void pickLanding()
    {
        QFETCH(QList<QRectF>, controls);
        QFETCH(qreal, x);
        QFETCH(int, picked);
        QCOMPARE(linenav::pickLanding(controls, x, 1920), picked);
    }

    // counts holds the number of controls in each line, and a line with 0 cannot be landed on.
    // Running out of lines gives -1, also when the lines left in that direction are all empty.
    void stepLine_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("to");
        QTest::newRow("down one") << QList<int>{3, 2} << 0 << true << 1;
        QTest::newRow("an empty line skipped down") << QList<int>{3, 0, 2} << 0 << true << 2;
        QTest::newRow("an empty line skipped up") << QList<int>{3, 0, 2} << 2 << false << 0;
        QTest::newRow("off the bottom") << QList<int>{3, 2, 0} << 1 << true << -1;
        QTest::newRow("off the top") << QList<int>{0, 3} << 1 << false << -1;
    }
    void stepLine()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, from);
        QFETCH(bool, down);
        QFETCH(int, to);
        QCOMPARE(linenav::stepLine(counts, from, down), to);
    }

    // The view shows 500 to 1500. Going down to a line ending at 1700 needs 1700 - 1000 = 700;
    // going up to one starting at 300 needs 300. A line ending at 3100 would need 2100 and is held
    // at the limit of 2000.
    void revealOffset_data()
    {
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottom");
        QTest::addColumn<bool>("up");
        QTest::addColumn<qreal>("to");  // -1: none
        // A view 1000 high at 500 over content that scrolls from 0 to 2000.
        QTest::newRow("down: bottom below, to the bottom edge") << 1400.0 << 1700.0 << false << 700.0;
        QTest::newRow("down: visible, nothing") << 600.0 << 900.0 << false << -1.0;
        QTest::newRow("down: a line above stays") << 100.0 << 200.0 << false << -1.0;
        QTest::newRow("up: top above, to the top edge") << 300.0 << 600.0 << true << 300.0;
        QTest::newRow("up: visible, nothing") << 600.0 << 900.0 << true << -1.0;
        QTest::newRow("clamped to the range") << 2900.0 << 3100.0 << false << 2000.0;
    }
    void revealOffset()
    {
        QFETCH(qreal, top);
        QFETCH(qreal, bottom);
        QFETCH(bool, up);
        QFETCH(qreal, to);
        const auto got = linenav::revealOffset(top, bottom, {500, 1000, 0, 2000}, up);
        // -1 can stand for "no scroll" because the range starts at 0, so no real offset is
        // negative.
        QCOMPARE(got.value_or(-1), to);
    }

    void walkTheLines()
    {
        QVERIFY(open(false));
        // Up on the top line and Left on its leftmost control: consumed, nothing moves.
        QVERIFY(nav()->key(Qt::Key_Up));
        // Called directly to see the return value: true means consumed even though nothing moved.
        // A false here would let the key bubble on to the page.
        QVERIFY(nav()->key(Qt::Key_Left));
        QCOMPARE(scene->focusName(), QStringLiteral("watch"));
        // "start" is centred at 72 + 220 + 100 = 392. Of the cards below, card0 at 272 is 120 away
        // and card1 at 704 is 312 away, hence card0 next.
        QVERIFY(press(Qt::Key_Right, "start"));
        // Down skips the empty line and lands on the card nearest below "start", scrolling the row in.
        QVERIFY(press(Qt::Key_Down, "card0"));
        QTRY_VERIFY(scrollY() > 0);
        QVERIFY(press(Qt::Key_Right, "card1"));
        QVERIFY(press(Qt::Key_Right, "card2"));
        QVERIFY(nav()->key(Qt::Key_Down));
        QCOMPARE(scene->focusName(), QStringLiteral("card2"));
        // Up goes back to the button left there, and the page back to its very top.
        QSignalSpy revealed(nav(), &LineNav::revealed);
        // Position alone would favour "mine", centred at 612 and nearer to card2 at 1136, so
        // landing on "start" shows that the line remembered it.
        QVERIFY(press(Qt::Key_Up, "start"));
        QTRY_COMPARE(revealed.size(), 1);
        // The buttons begin at y 40, so merely revealing them could stop there. Entering the first
        // line has to show the margin above it as well.
        QCOMPARE(scrollY(), 0.0);
        QVERIFY(press(Qt::Key_Down, "card2"));

        // A preferred control wins over the remembered one.
        QMetaObject::invokeMethod(scene->root.get(), "preferSecond");
        // The row was registered again with its preference while card2 had the focus, so leaving
        // it and coming back is what tests the two against each other.
        QVERIFY(press(Qt::Key_Up, "start"));
        QVERIFY(press(Qt::Key_Down, "card1"));

        // Keys other than the arrows pass through.
        for (int key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_PageDown, Qt::Key_0})
            QVERIFY(!nav()->key(key));
        scene->key(Qt::Key_Escape);
        // Looking at the first recorded key also shows that none of the arrows pressed earlier
        // leaked through to the page.
        QCOMPARE(scene->root->property("passed").toList().value(0).toInt(), int(Qt::Key_Escape));
    }

    // A reveal waits on the frames the navigator was given: nothing scrolls or is told before they run.
    void revealWaitsOnTheGivenFrames()
    {
        QVERIFY(open(false));
        HeldFrames frames;
        // Set after open(), so the frames collected here belong to the step under test and not to
        // the initial focus.
        nav()->setFrames(&frames);
        QStringList revealed;
        // Serves as the connection's context: it is destroyed before the list that the lambda
        // fills, which ends the connection in time.
        QObject listening;
        connect(nav(), &LineNav::revealed, &listening, [&](const QString &line) { revealed.append(line); });
        QVERIFY(press(Qt::Key_Down, "card0"));
        // The focus has already moved to the card; just the reveal is held back.
        QCOMPARE(frames.held.size(), 1);
        QVERIFY(!revealed.contains(QStringLiteral("row")));
        QCOMPARE(frames.runAll(), 1);
        QCOMPARE(revealed.count(QStringLiteral("row")), 1);
        QTRY_VERIFY(scrollY() > 0);
    }

    // In a narrow window the third button wraps under the first; Right from the second reaches it.
    void wrappedButtonReached()
    {
        QVERIFY(open(true));
        QQuickItem *watch = scene->item("watch");
        QQuickItem *mine = scene->item("mine");
        // Both buttons are 200 wide, so x 100 is their centre. Being within one unit matters: it
        // makes "mine" neither left nor right of "watch", and the wrap rule has to apply.
        QVERIFY(std::abs(watch->mapToScene(QPointF(100, 0)).x() - mine->mapToScene(QPointF(100, 0)).x()) <= 1);
        QVERIFY(press(Qt::Key_Right, "start"));
        // From "start", "mine" is 220 to the left and 76 + 20 = 96 lower, the same offsets as in
        // the wrapped Right case of pickAcross_data.
        QVERIFY(press(Qt::Key_Right, "mine"));
        // Both upper buttons are 96 higher, but "watch" is straight above while "start" is 220
        // aside, so Left picks "watch".
        QVERIFY(press(Qt::Key_Left, "watch"));
    }

    // The row's controls are in model order, whatever order the view made its delegates in.
    void modelOrder()
    {
        QVERIFY(open(false));
        auto *row = scene->root->property("row").value<QQuickItem *>();
        // Twelve cards need 12 * 400 + 11 * 32 = 5152, far more than the window, so jumping to the
        // end and back makes the view drop and recreate cards. Each jump is polished so that it
        // takes effect before the next.
        QMetaObject::invokeMethod(row, "positionViewAtEnd");
        tvfocus::polish(&scene->window);
        QMetaObject::invokeMethod(row, "positionViewAtBeginning");
        tvfocus::polish(&scene->window);
        const QList<QQuickItem *> items = nav()->items(QStringLiteral("row"));
        // With fewer than two items the loop below would compare nothing and pass.
        QVERIFY(items.size() >= 2);
        for (qsizetype i = 1; i < items.size(); ++i)
            QVERIFY(items[i - 1]->property("index").toInt() < items[i]->property("index").toInt());
    }
};

// Real windows and keyboard focus need a GUI application, so the guiless variant would not do
// here.
QTEST_MAIN(TestLineNav)
#include "test_line_nav.moc"
