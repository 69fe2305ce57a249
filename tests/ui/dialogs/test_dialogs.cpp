// Dialogs, sheets, toasts and the exit question on the canvas: results delivered once whatever closes
// them, the focus moved into the body and given back, toasts replacing each other on their own timers
// and letting clicks through.
#include "support/ui/service_fakes.h"
#include "support/ui/nav_scene.h"
#include "support/manual_clock.h"
#include "ui/canvas/tav_canvas.h"

#include <QScopeGuard>

namespace {

// A page with two buttons under a toast's place, a dialog body of two buttons, and a sheet body.
const QByteArray kPage = R"(
    id: home
    objectName: "home"
    property var results: []
    property int taps: 0
    Row {
        y: 200; spacing: 20
        Focusable { objectName: "one"; width: 200; height: 100; autofocus: true }
        Focusable { objectName: "two"; width: 200; height: 100 }
    }
    // Where a toast lies: 64 above the bottom, centred.
    Focusable { objectName: "under"; x: 860; y: 1080 - 64 - 60; width: 200; height: 40; onTapped: home.taps++ }
    Component {
        id: body
        Row {
            spacing: 20
            Focusable { objectName: "yes"; width: 200; height: 80; autofocus: true; onTapped: NavPage.close("yes") }
            Focusable { objectName: "no"; width: 200; height: 80; onTapped: NavPage.close("no") }
        }
    }
    // A row laid out to the body's width, which the card gives the body once it is made: the buttons
    // wrap until then.
    Component {
        id: flowBody
        Column {
            id: flowColumn
            Flow {
                width: flowColumn.width
                spacing: 20
                Focusable { objectName: "first"; width: 200; height: 80; autofocus: true }
                Focusable { objectName: "second"; width: 200; height: 80 }
            }
        }
    }
    function flowDialog() { Nav.showV2Dialog(home, flowBody, 760, { dismissible: true }) }
    Component {
        id: sheetBody
        Column { Focusable { objectName: "track"; width: 400; height: 64; autofocus: true; onTapped: NavPage.close(3) } }
    }
    function dialog(dismissible) {
        const r = Nav.showV2Dialog(home, body, 760, { dismissible: dismissible })
        r.then(v => home.results = home.results.concat([v === undefined ? "none" : v]))
        return r
    }
    function sheet() {
        const r = Nav.showV2Sheet(home, sheetBody)
        r.then(v => home.results = home.results.concat([v === undefined ? "none" : v]))
        return r
    }
    function exitQuestion() {
        const r = Nav.askExitApp(home)
        r.then(v => home.results = home.results.concat([v === undefined ? "none" : v]))
        return r
    }
    function toast(title, detail) { Nav.showToast(home, title, detail) }
)";

QStringList results(NavScene &scene) { return scene.first()->property("results").toStringList(); }

}  // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
    }
    void init() { TvKeys::instance()->setModoControle(true); }

    // Whatever closes a dialog, its result comes once: the body's value, or none.
    void dialogResults_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("OK on the first button") << true << "ok" << QStringList{"yes"};
        QTest::newRow("the second button") << true << "right ok" << QStringList{"no"};
        QTest::newRow("Back") << true << "back" << QStringList{"none"};
        QTest::newRow("click on the dimmed area") << true << "barrier" << QStringList{"none"};
        QTest::newRow("not dismissible: the click does nothing, Back closes")
            << false << "barrier back" << QStringList{"none"};
        QTest::newRow("pop to the first route") << true << "popToFirst" << QStringList{"none"};
        QTest::newRow("closed twice") << true << "ok close" << QStringList{"yes"};
    }
    void dialogResults()
    {
        QFETCH(bool, dismissible);
        QFETCH(QString, how);
        QFETCH(QStringList, expected);
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        auto *route = qobject_cast<NavRoute *>(scene.call("dialog", {dismissible}).value<QObject *>());
        QVERIFY(route);
        QPointer<NavRoute> alive = route;
        QCOMPARE(scene.focusName(), QStringLiteral("yes"));
        for (const QString &step : how.split(u' ')) {
            if (const int k = NavScene::remoteKey(step))
                scene.key(k);
            else if (step == u"barrier")
                scene.click(scene.item("barrier"), QPointF(20, 20));
            else if (step == u"popToFirst")
                scene.nav()->popToFirst();
            else if (step == u"close" && alive)
                alive->close(QStringLiteral("again"));
            if (step == u"barrier" && !dismissible)
                QCOMPARE(scene.nav()->depth(), 2);
        }
        QCOMPARE(scene.nav()->depth(), 1);
        QCOMPARE(results(scene), expected);
        // The focus is back on the control that opened it.
        QCOMPARE(scene.focusName(), QStringLiteral("one"));
    }

    // The arrows stay inside the dialog; the page below keeps showing and is not covered.
    void focusStaysInTheDialog()
    {
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("two"));
        scene.call("dialog", {true});
        QCOMPARE(TvKeys::instance()->scope(), scene.nav()->top()->frame());
        for (int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right})
            scene.key(key);
        QCOMPARE(scene.focusName(), QStringLiteral("no"));
        QVERIFY(scene.nav()->routeAt(0)->frame()->isVisible());
        // The card is centred at its width, its height that of the body plus the padding.
        QQuickItem *card = scene.item("card");
        QCOMPARE(card->width(), 760.0);
        QCOMPARE(card->height(), 80.0 + 128);
        QCOMPARE(card->x(), (1920 - 760) / 2.0);
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.focusName(), QStringLiteral("two"));
    }

    // A key pressed in the frame the dialog opens moves by the dialog's own layout: its buttons side by
    // side, not as they lay before the card gave the row its width.
    void keyInTheFrameTheDialogOpens()
    {
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("flowDialog");
        QCOMPARE(scene.focusName(), QStringLiteral("first"));
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("second"));
    }

    void sheet()
    {
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("sheet");
        QCOMPARE(scene.focusName(), QStringLiteral("track"));
        QQuickItem *panel = scene.item("sheet");
        QCOMPARE(panel->width(), 660.0);
        QCOMPARE(panel->x(), 1920.0 - 660);
        QCOMPARE(panel->height(), 1080.0);
        scene.click(scene.item("barrier"), QPointF(20, 20));
        QCOMPARE(scene.nav()->depth(), 1);
        scene.call("sheet");
        scene.key(Qt::Key_Return);
        QCOMPARE(results(scene), (QStringList{"none", "3"}));
    }

    // Closing runs the same curve backwards: halfway out, the panel is where it was halfway in.
    void sheetSlide()
    {
        Nav::instance()->sheetMs = 180;
        auto restore = qScopeGuard([] { NavScene::instant(); });
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("sheet");
        QQuickItem *frame = scene.nav()->top()->frame();
        QQuickItem *panel = scene.item("sheet");
        QCOMPARE(panel->x(), 1920.0 - 660 + 0.15 * 660);
        QCOMPARE(panel->opacity(), 0.0);
        frame->setProperty("progress", 0.5);
        const qreal halfIn = panel->x();
        QVERIFY(halfIn < 1920.0 - 660 + 0.15 * 660 / 2);  // eased out: more than half the way
        QTRY_COMPARE_WITH_TIMEOUT(panel->x(), 1920.0 - 660, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(scene.nav()->top()->entered(), 1000);
        scene.key(Qt::Key_Escape);
        frame->setProperty("progress", 0.5);
        QCOMPARE(panel->x(), halfIn);
    }

    // Two toasts a second apart: the first goes at once, the second stays 4 s from its own start; one
    // without a detail shows its title alone; clicks reach what lies below.
    void toasts()
    {
        ManualClock clock;
        Nav::instance()->setClock(&clock);
        auto restore = qScopeGuard([] { Nav::instance()->setClock(nullptr); });
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("toast", {"first", "more"});
        QPointer<QQuickItem> first = Nav::instance()->toast();
        QVERIFY(first);
        QVERIFY(scene.find(first, QLatin1String("toastDetail"))->isVisible());
        clock.advance(1000);
        scene.call("toast", {"second", ""});
        QPointer<QQuickItem> second = Nav::instance()->toast();
        QVERIFY(second && second != first);
        QVERIFY(!first || !first->isVisible());
        QVERIFY(!scene.find(second, QLatin1String("toastDetail"))->isVisible());
        QCOMPARE(second->height(), scene.find(second, QLatin1String("toastTitle"))->height() + 56);
        QCOMPARE(second->y() + second->height(), 1080.0 - 64);
        QCOMPARE(second->x(), (1920.0 - 720) / 2);
        // A click on the toast reaches the control below; the focus stays where it was.
        scene.click(second);
        QCOMPARE(scene.first()->property("taps").toInt(), 1);
        clock.advance(3999);
        QCOMPARE(Nav::instance()->toast(), second.data());
        QVERIFY(second->isVisible());
        clock.advance(1);
        QCOMPARE(Nav::instance()->toast(), nullptr);
        QVERIFY(!second || !second->isVisible());
    }

    // The exit question: OK at once answers Stay here and the application runs on; Back too; Exit asks
    // the application to close.
    void exitQuestion_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("quits");
        QTest::newRow("OK: stay here") << "ok"
                                       << "false" << 0;
        QTest::newRow("Back") << "back"
                              << "none" << 0;
        QTest::newRow("Right, OK: exit") << "right ok"
                                         << "true" << 1;
    }
    void exitQuestion()
    {
        QFETCH(QString, keys);
        QFETCH(QString, result);
        QFETCH(int, quits);
        CountingExit exit;
        Nav::instance()->setExit(&exit);
        auto restore = qScopeGuard([] { Nav::instance()->setExit(nullptr); });
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("exitQuestion");
        QCOMPARE(scene.focusName(), QStringLiteral("stay"));
        QCOMPARE(scene.item("card")->width(), 820.0);
        scene.walk(keys);
        QCOMPARE(results(scene), QStringList{result});
        QCOMPARE(exit.quits, quits);
        QCOMPARE(scene.nav()->depth(), 1);
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
