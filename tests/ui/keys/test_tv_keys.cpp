// The key layer in a real window: remote-control mode, the stopwatch, the safety net, the stages of one
// key press and the shortcut table.
#include "support/ui/quick_scene.h"
#include "support/manual_clock.h"
#include "ui/canvas/tav_env.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"

#include <QGuiApplication>
#include <QPointingDevice>

using Intent = TvKeys::Intent;
// Lets shortcutTable carry std::optional<Intent> in a data column, since addColumn and QFETCH work
// through the metatype system. The macro has to stand outside any namespace, so it comes before
// the anonymous one.
Q_DECLARE_METATYPE(std::optional<TvKeys::Intent>)

namespace {

// Three controls in a row, counting their activations, inside a page that logs what reaches it.
const QByteArray kRow = R"(
Item {
    width: 1920; height: 1080
    property var seen: []
    property int taps: 0
    Keys.onPressed: (e) => { seen.push(e.key); e.accepted = false }
    Row {
        y: 100; spacing: 20
        Focusable { objectName: "a"; width: 200; height: 100; onTapped: taps++ }
        Focusable { objectName: "b"; width: 200; height: 100; onTapped: taps++ }
        Focusable { objectName: "c"; width: 200; height: 100; onTapped: taps++ }
        Focusable { objectName: "d"; width: 200; height: 100; onTapped: taps++ }
    }
}
)";

// Root navigator for back(). It has nothing in common with the key layer beyond QObject, so
// maybePop can only be reached through the meta-object and must stay Q_INVOKABLE. The QML
// navigator in back() offers a function of the same name.
class FakeNavigator : public QObject
{
    Q_OBJECT
public:
    int pops = 0;
    Q_INVOKABLE void maybePop() { ++pops; }
};

}  // namespace

// Sends keys, clicks and touches into QML scenes and reads back the focused item's name, the tap
// counters and the state of TvKeys. TvKeys and TvFocus are singletons that outlive each scene:
// initTestCase sets them up once, and init brings mode, scope and root navigator back to a known
// start before each test and each data row. Each test builds its own scene, and the stopwatch
// moves only when a test advances the clock.
class TestTvKeys : public QObject
{
    Q_OBJECT

private:
    // TvKeys is given the address of this clock, so it belongs to the test object and not to a
    // single test. It is not set back between tests, which is why they check elapsed time and not
    // absolute time.
    ManualClock _clock;

private slots:
    // Runs once, before the first init. The key layer is installed here for the whole run, with
    // the mode off; installSetsTheModeOnly relies on that when it calls install again.
    void initTestCase()
    {
        // The tests read positions straight after a key without waiting, so nothing may still be
        // on its way there.
        TvFocus::instance()->setRevealDuration(0);
        TvKeys::instance()->setClock(&_clock);
        TvKeys::install(false);
        QVERIFY(TvKeys::installed());
    }
    // QtTest calls this before each data row too. A test that fails returns at once and skips its
    // own tidying, so scope and navigator are dropped here, before the next scene can meet
    // pointers into the previous one.
    void init()
    {
        TvKeys::instance()->setModoControle(false);
        TvKeys::instance()->setScope(nullptr);
        TvKeys::instance()->setRootNavigator(nullptr);
    }

    // Arrows, OK, both Enter keys and Tab turn the mode on. Space and Escape have intents in
    // shortcutTable yet leave it off, so having an intent is not what decides.
    void modeTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("on");
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << true;
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << true;
        QTest::newRow("select (OK)") << int(Qt::Key_Select) << 0 << true;
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("numpad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << true;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << false;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << false;
    }
    // init has just switched the mode off, so a false row shows that the key does not turn it on;
    // it says nothing about a key turning it off.
    void modeTable()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, on);
        QuickScene scene(kRow);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.key(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(TvKeys::instance()->modoControle(), on);
    }

    // The row lies at y 100 to 200, so y 150 is its middle. Controls are 200 wide with a gap of
    // 20: x 100 is the centre of "a", and x 320 the centre of "b", which spans 220 to 420.
    void pointerRoute()
    {
        QuickScene scene(kRow);
        QVERIFY(scene.ready());
        TvKeys::instance()->setModoControle(true);
        // A mouse click leaves the mode on (and focuses the control).
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(100, 150));
        QVERIFY(TvKeys::instance()->modoControle());
        QCOMPARE(scene.focusName(), QStringLiteral("a"));
        // A touch turns it off.
        static QPointingDevice *touch = QTest::createTouchDevice();
        // A touch sequence sends its event when the temporary is destroyed at the end of the
        // statement. Press and release therefore need two statements to arrive as two events.
        QTest::touchEvent(&scene.window, touch).press(0, QPoint(320, 150));
        QTest::touchEvent(&scene.window, touch).release(0, QPoint(320, 150));
        QVERIFY(!TvKeys::instance()->modoControle());
    }

    // Calls install again on a layer that initTestCase already installed. The argument must take
    // effect each time, while the key handling must not be added a second time.
    void installSetsTheModeOnly()
    {
        QuickScene scene(kRow);
        QVERIFY(scene.ready());
        TvKeys::install(true);
        QVERIFY(TvKeys::instance()->modoControle());
        TvKeys::install(false);
        QVERIFY(!TvKeys::instance()->modoControle());
        // One stage, not two: a press moves the focus one step and activates once.
        scene.item("a")->forceActiveFocus();
        // If the key were handled twice, Right would go from "a" past "b" to "c", and Return below
        // would count two taps.
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("b"));
        scene.key(Qt::Key_Tab);
        QCOMPARE(scene.focusName(), QStringLiteral("c"));
        scene.key(Qt::Key_Return);
        QCOMPARE(scene.root->property("taps").toInt(), 1);
    }

    void firstArrowFocusesFirst_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("down") << int(Qt::Key_Down);
        QTest::newRow("right") << int(Qt::Key_Right);
        QTest::newRow("left") << int(Qt::Key_Left);
    }
    // Left is among the rows although nothing lies in that direction: without a focus the
    // direction does not matter, and the press goes to the first control.
    void firstArrowFocusesFirst()
    {
        QFETCH(int, key);
        QuickScene scene(kRow);
        QVERIFY(scene.ready());
        // The scene must start with nothing focused, or the press would be an ordinary move.
        QCOMPARE(scene.focusName(), QString());
        // The press that focused the first control does not move on from it.
        scene.key(key);
        QCOMPARE(scene.focusName(), QStringLiteral("a"));
    }

    // Sends repeats only, with no first press. Three of them move from "a" to "d", one step each,
    // so repeats 33 ms apart are neither dropped nor merged.
    void heldArrowRepeats()
    {
        QuickScene scene(kRow);
        QVERIFY(scene.ready());
        scene.item("a")->forceActiveFocus();
        // A long gap first: the 0 below can then only come from the repeat restarting the
        // stopwatch, not from an earlier key at the same clock time.
        _clock.advance(5000);
        scene.repeat(Qt::Key_Right);
        QCOMPARE(TvKeys::instance()->sinceLastKey(), 0);
        _clock.advance(33);
        scene.repeat(Qt::Key_Right);
        _clock.advance(33);
        scene.repeat(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("d"));
        QCOMPARE(TvKeys::instance()->sinceLastKey(), 0);
        // A held OK repeats too.
        scene.repeat(Qt::Key_Return);
        // Both activations go to "d", where the arrows ended, and each one counts.
        scene.repeat(Qt::Key_Return);
        QCOMPARE(scene.root->property("taps").toInt(), 2);
    }

    // Press and release are sent apart so that the clock can move between them. The reading is
    // 1500 + 500 = 2000; had the release restarted the stopwatch, it would be 500.
    void sinceLastKey()
    {
        QuickScene scene(kRow);
        QVERIFY(scene.ready());
        QTest::keyPress(&scene.window, Qt::Key_Down);
        _clock.advance(1500);
        // A release is not a key press.
        QTest::keyRelease(&scene.window, Qt::Key_Down);
        _clock.advance(500);
        QCOMPARE(TvKeys::instance()->sinceLastKey(), 2000);
        // A letter restarts the stopwatch as well, although modeTable shows that it does not turn
        // the mode on.
        scene.key(Qt::Key_A);
        QCOMPARE(TvKeys::instance()->sinceLastKey(), 0);
    }

    // A field between two controls: horizontal arrows belong to the caret, vertical ones to the
    // focus.
    void textField()
    {
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    property int taps: 0
    Column {
        x: 100; y: 100; spacing: 20
        Focusable { objectName: "above"; width: 400; height: 80; onTapped: taps++ }
        TextInput { objectName: "field"; width: 400; height: 80; text: "hello"; activeFocusOnTab: true }
        Focusable { objectName: "below"; width: 400; height: 80 }
    }
}
)");
        QVERIFY(scene.ready());
        auto *field = scene.item("field");
        field->forceActiveFocus();
        // The caret starts inside "hello", with room on both sides, so Left and Right can both be
        // seen to move it: 2 to 1, then two steps to 3.
        field->setProperty("cursorPosition", 2);
        // Left and Right move the caret; at its end the field keeps the focus.
        scene.key(Qt::Key_Left);
        QCOMPARE(field->property("cursorPosition").toInt(), 1);
        scene.key(Qt::Key_Right);
        scene.key(Qt::Key_Right);
        QCOMPARE(field->property("cursorPosition").toInt(), 3);
        // 5 is the length of "hello", so Right has nowhere to take the caret, and the key must not
        // turn into a focus move.
        field->setProperty("cursorPosition", 5);
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("field"));
        // OK asks for the input panel, and activates nothing.
        scene.key(Qt::Key_Select);
        QCOMPARE(scene.focusName(), QStringLiteral("field"));
        // Up and Down leave the field, once per press.
        scene.key(Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("below"));
        // Back to the field before Up. From "below", a single Up would not show that the field can
        // be left upwards.
        field->forceActiveFocus();
        scene.key(Qt::Key_Up);
        QCOMPARE(scene.focusName(), QStringLiteral("above"));
        scene.key(Qt::Key_Select);
        // One tap in total covers both Select presses: the one on "above" counted, the earlier one
        // in the field did not.
        QCOMPARE(scene.root->property("taps").toInt(), 1);
    }

    // Activation runs after the focused item and its ancestors had the key.
    void stagesInOrder_data()
    {
        // For OK the outcome shows in taps, for an arrow in the focused name. Each pair of rows
        // differs only in whether the wrapper accepts the key.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("wrapperTakes");
        QTest::addColumn<int>("taps");
        QTest::addColumn<QString>("focus");
        QTest::newRow("wrapper takes OK") << int(Qt::Key_Return) << true << 0 << "inner";
        QTest::newRow("wrapper passes OK") << int(Qt::Key_Return) << false << 1 << "inner";
        QTest::newRow("wrapper takes an arrow") << int(Qt::Key_Down) << true << 0 << "inner";
        QTest::newRow("wrapper passes an arrow") << int(Qt::Key_Down) << false << 0 << "other";
    }
    // The wrapper sits two levels above "inner", so the key has to climb through an item without
    // handlers before the wrapper can take it. What it accepts must neither activate nor move the
    // focus.
    void stagesInOrder()
    {
        QFETCH(int, key);
        QFETCH(bool, wrapperTakes);
        QFETCH(int, taps);
        QFETCH(QString, focus);
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    property bool takes: false
    property int taps: 0
    property int wrapperSaw: 0
    Item {
        y: 100; width: 400; height: 200
        Keys.onPressed: (e) => { wrapperSaw++; e.accepted = takes }
        Item {
            width: 400; height: 100
            Focusable { objectName: "inner"; width: 400; height: 100; onTapped: taps++ }
        }
    }
    Focusable { objectName: "other"; y: 400; width: 400; height: 100 }
}
)");
        QVERIFY(scene.ready());
        // Set before the key is sent, because the handler reads it while the press is being
        // delivered.
        scene.root->setProperty("takes", wrapperTakes);
        scene.item("inner")->forceActiveFocus();
        scene.key(key);
        // Exactly one in each row: 0 would mean that the key layer acted before the ancestors were
        // asked, 2 that the press was delivered twice.
        QCOMPARE(scene.root->property("wrapperSaw").toInt(), 1);
        QCOMPARE(scene.root->property("taps").toInt(), taps);
        QCOMPARE(scene.focusName(), focus);
    }

    // Modifiers are part of the match. The keypad flag changes nothing, Control, Alt or Shift on
    // an otherwise known key gives no intent, and Meta turns Down from moving into scrolling.
    void shortcutTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<std::optional<Intent>>("intent");
        // A typed empty value, because a row must stream exactly the column's type; std::nullopt
        // has a type of its own and would not fit.
        const std::optional<Intent> none;
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << std::optional(Intent::Activate);
        QTest::newRow("numpad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << std::optional(Intent::Activate);
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << std::optional(Intent::Activate);
        QTest::newRow("select") << int(Qt::Key_Select) << 0 << std::optional(Intent::Activate);
        QTest::newRow("control enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << none;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << std::optional(Intent::Back);
        QTest::newRow("back") << int(Qt::Key_Back) << 0 << std::optional(Intent::Back);
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << std::optional(Intent::Next);
        // Qt reports Shift+Tab as Key_Backtab with Shift still set, so here Shift must not cancel
        // the match. tabStaysInTheScope sends the other form, Key_Tab with Shift.
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << std::optional(Intent::Previous);
        QTest::newRow("alt tab") << int(Qt::Key_Tab) << int(Qt::AltModifier) << none;
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << std::optional(Intent::MoveUp);
        QTest::newRow("keypad left") << int(Qt::Key_Left) << int(Qt::KeypadModifier) << std::optional(Intent::MoveLeft);
        QTest::newRow("shift up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << none;
        QTest::newRow("meta down") << int(Qt::Key_Down) << int(Qt::MetaModifier) << std::optional(Intent::ScrollDown);
        // Meta alone scrolls, but a further modifier takes the intent away again.
        QTest::newRow("meta shift down") << int(Qt::Key_Down) << int(Qt::MetaModifier | Qt::ShiftModifier) << none;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << std::optional(Intent::PageDown);
        QTest::newRow("play") << int(Qt::Key_MediaPlay) << 0 << none;
    }
    // Needs no window: intentFor decides from the event alone. The check on actions covers the
    // intents named in the table, so a new intent needs a row here to be covered.
    void shortcutTable()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(std::optional<Intent>, intent);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(TvKeys::intentFor(&event), intent);
        // Every intent has its action.
        if (intent)
            QVERIFY(TvKeys::actions().value(*intent));
    }

    // Media keys are the screens' own: they pass the key layer untouched.
    void mediaKeysReachThePage_data()
    {
        QTest::addColumn<int>("key");
        // The row names come from Qt's own text for each key, so a failure names the key and not
        // its number.
        for (int key :
             {Qt::Key_MediaPlay, Qt::Key_MediaPause, Qt::Key_MediaTogglePlayPause, Qt::Key_MediaNext, Qt::Key_MediaPrevious,
              Qt::Key_AudioForward, Qt::Key_AudioRewind, Qt::Key_ChannelUp, Qt::Key_ChannelDown})
            QTest::newRow(qPrintable(QKeySequence(key).toString())) << key;
    }
    // The focus is on "b", so the key has to pass that control and climb to the page's handler.
    // The page logs it without accepting it.
    void mediaKeysReachThePage()
    {
        QFETCH(int, key);
        QuickScene scene(kRow);
        QVERIFY(scene.ready());
        scene.item("b")->forceActiveFocus();
        scene.press(key);
        const QVariantList seen = scene.root->property("seen").toList();
        // One entry, not merely some: a second would mean that the key was sent on again after the
        // page had seen it.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().toInt(), key);
    }

    void back_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("escape") << int(Qt::Key_Escape);
        QTest::newRow("back") << int(Qt::Key_Back);
    }
    // Walks the choice of navigator in one scene: none, the root for a focus outside, the
    // enclosing one for a focus inside, and the root again without a focused control.
    void back()
    {
        QFETCH(int, key);
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    property int innerPops: 0
    Focusable { objectName: "outside"; width: 100; height: 100 }
    Item {
        objectName: "innerNavigator"; y: 200; width: 400; height: 400
        function maybePop() { innerPops++ }
        Focusable { objectName: "inside"; width: 100; height: 100 }
    }
}
)");
        QVERIFY(scene.ready());
        // No navigator at all: nothing happens.
        scene.item("outside")->forceActiveFocus();
        scene.key(key);
        FakeNavigator root;
        TvKeys::instance()->setRootNavigator(&root);
        scene.key(key);
        QCOMPARE(root.pops, 1);
        // The navigator enclosing the focus comes first.
        scene.item("inside")->forceActiveFocus();
        scene.key(key);
        QCOMPARE(scene.root->property("innerPops").toInt(), 1);
        // The root count is still 1: an inner navigator takes the press for itself, and the root
        // is not asked as well.
        QCOMPARE(root.pops, 1);
        // Nothing focused: the root navigator.
        scene.item("inside")->setFocus(false);
        // The content item lies above the whole scene, so no item with maybePop encloses the focus
        // any more.
        scene.window.contentItem()->forceActiveFocus();
        scene.key(key);
        QCOMPARE(root.pops, 2);
        // root is a local object, so the singleton has to let go of it before the function ends.
        TvKeys::instance()->setRootNavigator(nullptr);
    }

    // The modal has two controls, so the second Tab must wrap from "m2" to "m1", and Shift+Tab
    // from "m1" back to "m2".
    void tabStaysInTheScope()
    {
        QuickScene scene(R"(
Item {
    width: 1920; height: 1080
    Focusable { objectName: "page"; width: 100; height: 100 }
    Item {
        objectName: "modal"; x: 500; width: 800; height: 400
        Focusable { objectName: "m1"; width: 100; height: 100 }
        Focusable { objectName: "m2"; x: 200; width: 100; height: 100 }
    }
}
)");
        QVERIFY(scene.ready());
        TvKeys::instance()->setScope(scene.item("modal"));
        scene.item("m1")->forceActiveFocus();
        scene.key(Qt::Key_Tab);
        QCOMPARE(scene.focusName(), QStringLiteral("m2"));
        scene.key(Qt::Key_Tab);
        QCOMPARE(scene.focusName(), QStringLiteral("m1"));
        scene.key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(scene.focusName(), QStringLiteral("m2"));
        // Arrows do not leave it either.
        scene.key(Qt::Key_Left);
        // The first Left goes from "m2" to "m1". The second would find "page" further left, at x 0
        // against 500, if the scope did not hold it.
        scene.key(Qt::Key_Left);
        QCOMPARE(scene.focusName(), QStringLiteral("m1"));
    }

    // One scroll step is 50, and one page is 800 for a view 1000 high, so 200 of the old content
    // stays in sight: 0, 50, 850.
    void keyedScrolling()
    {
        QuickScene scene(R"(
Flickable {
    objectName: "list"; width: 1920; height: 1000; contentHeight: 5000
    Focusable { objectName: "a"; width: 100; height: 100 }
}
)");
        QVERIFY(scene.ready());
        // The Flickable is itself the root of this scene, so the root is used when the lookup by
        // name finds nothing.
        auto *list = scene.item("list") ? scene.item("list") : scene.root.get();
        scene.root->findChild<QQuickItem *>(QStringLiteral("a"))->forceActiveFocus();
        scene.key(Qt::Key_Down, Qt::MetaModifier);
        QCOMPARE(list->property("contentY").toReal(), 50.0);
        scene.key(Qt::Key_PageDown);
        QCOMPARE(list->property("contentY").toReal(), 850.0);
        scene.key(Qt::Key_PageUp);
        scene.key(Qt::Key_PageUp);
        // Two pages up from 850 would be 50 and then -750; the position stops at 0 and does not
        // run past the top.
        QCOMPARE(list->property("contentY").toReal(), 0.0);
    }
};

// Both QObject classes are declared in this source file, so moc's output has to be included after
// them.
QTEST_MAIN(TestTvKeys)
#include "test_tv_keys.moc"
