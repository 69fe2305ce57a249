// The next-episode card in a window, with the player's controls beside it: the focus taken after the
// first frame, OK running the selected button once, the card left out of the focus while inactive, and
// the remembered choice when it turns active again.
#include "support/ui/nav_scene.h"

#include "ui/strings/tav_strings.h"
#include "support/manual_clock.h"

namespace {

const QByteArray kPage = R"(
    id: player
    property int watched: 0
    property int declined: 0
    property int osd: 0
    property bool controlsShown: false
    Focusable { objectName: "osdPlay"; x: 100; y: 900; width: 200; height: 80; autofocus: true }
    NextUpCard {
        objectName: "card"
        x: 1000; y: 700
        secondsLeft: 7
        label: "T1:E2 · The long road home, a title far too long for one line of this card"
        active: !player.controlsShown
        onWatch: player.watched++
        onDecline: player.declined++
        onShowOsd: player.osd++
    }
)";

// A key as the remote sends it: a press, repeats while held, one release.
void hold(QWindow *window, int key, int repeats)
{
    QTest::simulateEvent(window, true, key, Qt::NoModifier, QString(), false);
    for (int i = 0; i < repeats; ++i)
        QTest::simulateEvent(window, true, key, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(window, false, key, Qt::NoModifier, QString(), false);
}

int count(NavScene &scene, const char *name) { return scene.first()->property(name).toInt(); }

}  // namespace

class TestNextUpView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
        Strings::setLang(QStringLiteral("en"));
    }
    void init() { TvKeys::instance()->setModoControle(true); }

    // Created active: "Watch now" takes the focus once the frame is out; OK held down watches once.
    void focusAndOk()
    {
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("nextWatch"), 1000);
        QCOMPARE(scene.item("countdown")->property("text").toString(), QStringLiteral("Next episode in 7 s"));
        QQuickItem *card = scene.item("card");
        QVERIFY(card->width() >= 560 && card->width() <= 800);
        hold(&scene.window, Qt::Key_Return, 3);
        QCOMPARE(count(scene, "watched"), 1);
        QCOMPARE(count(scene, "declined"), 0);
        // Right, then OK declines; Up held shows the controls once.
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("nextNo"));
        scene.key(Qt::Key_Select);
        QCOMPARE(count(scene, "declined"), 1);
        hold(&scene.window, Qt::Key_Up, 4);
        QCOMPARE(count(scene, "osd"), 1);
        QCOMPARE(scene.focusName(), QStringLiteral("nextNo"));
        scene.key(Qt::Key_Left);
        QCOMPARE(scene.focusName(), QStringLiteral("nextWatch"));
    }

    // While the player's controls are shown the arrows never reach the card; once they hide,
    // the button chosen before takes the focus again.
    void inactiveAndBack()
    {
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("nextWatch"), 1000);
        scene.key(Qt::Key_Right);
        scene.first()->setProperty("controlsShown", true);
        scene.item("osdPlay")->forceActiveFocus();
        for (int k : {Qt::Key_Right, Qt::Key_Up, Qt::Key_Right})
            scene.key(k);
        QCOMPARE(scene.focusName(), QStringLiteral("osdPlay"));
        // OK now belongs to the player's controls, not to the card.
        scene.key(Qt::Key_Return);
        QCOMPARE(count(scene, "watched") + count(scene, "declined"), 0);

        scene.first()->setProperty("controlsShown", false);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("nextNo"), 1000);
    }

    // Hidden again before its frame came, the card takes nothing.
    void inactiveBeforeTheFrame()
    {
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("nextWatch"), 1000);
        scene.first()->setProperty("controlsShown", true);
        scene.item("osdPlay")->forceActiveFocus();
        scene.first()->setProperty("controlsShown", false);
        scene.first()->setProperty("controlsShown", true);
        // The frame it waited for comes and goes.
        QSignalSpy swapped(&scene.window, &QQuickWindow::frameSwapped);
        scene.window.update();
        QTRY_VERIFY_WITH_TIMEOUT(!swapped.isEmpty(), 2000);
        QVERIFY(settleEvents());
        QCOMPARE(scene.focusName(), QStringLiteral("osdPlay"));
    }

    // A click on a button selects it like the arrows do; while the controls are shown a click still
    // runs the button, and the focus stays with the controls.
    void pointer()
    {
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("nextWatch"), 1000);
        scene.click(scene.item("nextNo"));
        QCOMPARE(count(scene, "declined"), 1);
        QQuickItem *card = scene.item("card");
        QCOMPARE(card->property("controller").value<QObject *>()->property("selected").toInt(), 1);

        scene.first()->setProperty("controlsShown", true);
        scene.item("osdPlay")->forceActiveFocus();
        scene.click(scene.item("nextWatch"));
        QCOMPARE(count(scene, "watched"), 1);
        QCOMPARE(scene.focusName(), QStringLiteral("osdPlay"));
    }
};

QTEST_MAIN(TestNextUpView)
#include "test_next_up_view.moc"
