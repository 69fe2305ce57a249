// The page stack in a window: the open operations, the focus moved in and given back, the key layer's
// scope, the leaving page that takes no input, the fades, the page observer and the touch back button.
#include "support/ui/nav_scene.h"

#include "ui/canvas/tav_canvas.h"
#include "ui/canvas/tav_env.h"
#include "ui/nav/page_routes.h"

#include <QScopeGuard>

namespace {

const QByteArray kHome = R"(
    id: home
    objectName: "home"
    Row {
        y: 200; spacing: 20
        Focusable { id: one; objectName: "one"; width: 200; height: 100; autofocus: true }
        Focusable { id: two; objectName: "two"; width: 200; height: 100 }
    }
    function open(kind, arg) {
        switch (kind) {
        case "live": return arg === undefined ? Nav.openLive(home) : Nav.openLive(home, arg)
        case "vod": return Nav.openVod(home, arg)
        case "movie": return Nav.openMovie(home, arg)
        case "series": return Nav.openSeries(home, arg)
        case "search": return arg === undefined ? Nav.openSearch(home) : Nav.openSearch(home, arg)
        case "player": return Nav.openPlayer(home, arg)
        case "settings": return Nav.openSettings(home)
        }
        return null
    }
)";

// A first page that opens a guarded page, a plain page and a dialog, and follows its own route.
const QByteArray kGuards = R"(
    id: home
    objectName: "home"
    property int refusals: 0
    property int covers: 0
    property int uncovers: 0
    property bool guardOn: true
    property var last: null
    RouteAware { onCovered: home.covers++; onUncovered: home.uncovers++ }
    Focusable { id: opener; objectName: "opener"; width: 200; height: 100; autofocus: true
                onTapped: home.last = Nav.openSettings(home) }
    Component {
        id: guarded
        Item {
            objectName: "guarded"
            NavPage.canPop: !home.guardOn
            NavPage.onPopRefused: home.refusals++
            Focusable { objectName: "inner"; y: 300; width: 200; height: 100; autofocus: true }
        }
    }
    Component { id: plain; Item { objectName: "plain" } }
    Component { id: body; Focusable { objectName: "ok"; width: 200; height: 80; autofocus: true } }
    function openGuarded() { return Nav.navigatorFor(home).push(Nav.fadeRoute(guarded)) }
    function openPlain() { return Nav.navigatorFor(home).push(Nav.fadeRoute(plain)) }
    function openDialog() { return Nav.showV2Dialog(home, body, 820) }
    function openMovie(id, replace) { return Nav.openMovie(home, { id: id }, replace) }
)";

// A first page with two controls and a page whose own control takes the focus as it is made.
const QByteArray kTwo = R"(
    id: home
    objectName: "home"
    Row {
        y: 200; spacing: 20
        Focusable { objectName: "one"; width: 200; height: 100; autofocus: true }
        Focusable { objectName: "two"; width: 200; height: 100 }
    }
    Component {
        id: eager
        Item {
            objectName: "eager"
            Focusable { objectName: "inner"; y: 300; width: 200; height: 100; autofocus: true }
        }
    }
    function openEager() { return Nav.navigatorFor(home).push(Nav.fadeRoute(eager)) }
)";

}  // namespace

class TestNavStack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
    }
    void init() { TvKeys::instance()->setModoControle(true); }

    // Every open operation pushes its page (a placeholder until the screen exists) with its argument;
    // Back pops it and the focus comes back to where it was.
    void openOperations_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("live without a group") << "live" << QVariant() << "groupKey" << QVariant();
        QTest::newRow("live with a group") << "live" << QVariant("g1") << "groupKey" << QVariant("g1");
        QTest::newRow("vod movies") << "vod" << QVariant("movie") << "kind" << QVariant("movie");
        // A title opened from QML as an object of its fields reaches the page as a TitleRef.
        QTest::newRow("movie") << "movie" << QVariant(QVariantMap{{"id", 7}}) << "movie" << QVariant("7");
        QTest::newRow("series") << "series" << QVariant(QVariantMap{{"id", 8}}) << "series" << QVariant("8");
        QTest::newRow("search without a query") << "search" << QVariant() << "query" << QVariant("");
        QTest::newRow("search with a query") << "search" << QVariant("ana") << "query" << QVariant("ana");
        // The player page refuses Back through its own guard; its tests cover its opening.
        QTest::newRow("settings") << "settings" << QVariant() << "" << QVariant();
    }
    void openOperations()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, arg);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        NavScene scene(kHome);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QCOMPARE(scene.focusName(), QStringLiteral("one"));
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("two"));

        const QVariant made = scene.call("open", {kind, arg});
        auto *route = qobject_cast<NavRoute *>(made.value<QObject *>());
        QVERIFY(route);
        QCOMPARE(scene.nav()->depth(), 2);
        QCOMPARE(route->name(), kind);
        QQuickItem *page = scene.topContent();
        QVERIFY(page);
        // A screen that exists gets the argument as its own property; a placeholder holds it in args.
        const bool placeholder = page->property("args").isValid();
        if (placeholder)
            QCOMPARE(page->property("kind").toString(), kind);
        if (!property.isEmpty()) {
            QVariant got = placeholder ? page->property("args").toMap().value(property)
                                       : page->property(qPrintable(property));
            if (got.metaType() == QMetaType::fromType<TitleRef>()) {
                QCOMPARE(got.value<TitleRef>().kind, kind);
                got = got.value<TitleRef>().id;
            }
            QCOMPARE(got.toString(), expected.toString());
            QCOMPARE(got.isNull() || !got.isValid(), expected.isNull() || !expected.isValid());
        }
        // The new page holds the focus and is the scope of the arrows.
        QCOMPARE(TvKeys::instance()->scope(), route->frame());
        QVERIFY(route->frame()->hasActiveFocus());
        QVERIFY(!scene.nav()->routeAt(0)->frame()->isVisible());

        QSignalSpy completed(route, &NavRoute::completed);
        scene.key(Qt::Key_Escape);
        QCOMPARE(completed.size(), 1);
        QCOMPARE(scene.nav()->depth(), 1);
        QCOMPARE(scene.focusName(), QStringLiteral("two"));
        QCOMPARE(TvKeys::instance()->scope(), scene.nav()->routeAt(0)->frame());
    }

    // A page whose control takes the focus while it is being made: the covered page's focus is kept
    // all the same, and Back gives it back there.
    void focusComesBackPastAnEagerPage()
    {
        NavScene scene(kTwo);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("two"));
        scene.call("openEager");
        QCOMPARE(scene.nav()->depth(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("inner"), 2000);
        // While covered, the page's own focus chain moves (as a list's current row does when rows come
        // above it): what comes back is the control that had the focus.
        scene.find(scene.first(), QLatin1String("one"))->setFocus(true);
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.nav()->depth(), 1);
        QCOMPARE(scene.focusName(), QStringLiteral("two"));
    }

    // A page's guard refuses Back and the touch back button and hears each attempt; lifted, Back pops.
    void guardOnAPage()
    {
        NavScene scene(kGuards);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("openGuarded");
        QCOMPARE(scene.focusName(), QStringLiteral("inner"));
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.nav()->depth(), 2);
        QCOMPARE(scene.first()->property("refusals").toInt(), 1);
        TvKeys::instance()->setModoControle(false);
        QQuickItem *back = scene.find(scene.nav()->top()->frame(), QLatin1String("touch-back"));
        QVERIFY(back && back->isVisible());
        scene.click(back);
        QCOMPARE(scene.nav()->depth(), 2);
        QCOMPARE(scene.first()->property("refusals").toInt(), 2);
        scene.first()->setProperty("guardOn", false);
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.nav()->depth(), 1);
        QCOMPARE(scene.first()->property("refusals").toInt(), 2);
    }

    // Walking with the keys alone: OK opens a page, Back closes it and the focus is where it was.
    void keyWalk()
    {
        NavScene scene(kGuards);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.key(Qt::Key_Return);
        QCOMPARE(scene.nav()->depth(), 2);
        QCOMPARE(scene.nav()->top()->name(), QStringLiteral("settings"));
        // Nothing of the page below is reached by the arrows.
        scene.key(Qt::Key_Down);
        QVERIFY(!scene.item("opener")->hasActiveFocus());
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.nav()->depth(), 1);
        QCOMPARE(scene.focusName(), QStringLiteral("opener"));
        // The first page is never popped.
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.nav()->depth(), 1);
    }

    // A page fades in over 140 ms, a popped one out over 180 ms; the popped page completes at once and
    // takes no input while it fades.
    void fades()
    {
        Nav *nav = Nav::instance();
        nav->pageInMs = 140;
        nav->pageOutMs = 180;
        auto restore = qScopeGuard([] { NavScene::instant(); });
        NavScene scene(kGuards);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("openGuarded");
        NavRoute *route = scene.nav()->top();
        QQuickItem *frame = route->frame();
        QCOMPARE(frame->opacity(), 0.0);
        QQuickItem *below = scene.nav()->routeAt(0)->frame();
        QVERIFY(below->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(frame->opacity(), 1.0, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!below->isVisible(), 1000);

        scene.first()->setProperty("guardOn", false);
        QSignalSpy completed(route, &NavRoute::completed);
        scene.key(Qt::Key_Escape);
        QCOMPARE(completed.size(), 1);
        QVERIFY(below->isVisible());
        QVERIFY(frame->isVisible());
        QVERIFY(!frame->isEnabled());
        QCOMPARE(scene.focusName(), QStringLiteral("opener"));
        QPointer<QQuickItem> gone = frame;
        QTRY_VERIFY_WITH_TIMEOUT(!gone, 2000);
    }

    // The page observer in a view: the first page hears that a page covers it and uncovers it; a
    // dialog does neither.
    void observerInTheView()
    {
        NavScene scene(kGuards);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QObject *home = scene.first();
        scene.call("openDialog");
        QCOMPARE(home->property("covers").toInt(), 0);
        scene.key(Qt::Key_Escape);
        scene.call("openPlain");
        QCOMPARE(home->property("covers").toInt(), 1);
        scene.call("openDialog");
        scene.key(Qt::Key_Escape);
        QCOMPARE(home->property("uncovers").toInt(), 0);
        scene.key(Qt::Key_Escape);
        QCOMPARE(home->property("uncovers").toInt(), 1);
        QCOMPARE(scene.nav()->depth(), 1);
    }

    // A details page opening a related one in its place: the depth stays, Back returns below it.
    void replaceKeepsTheDepth()
    {
        NavScene scene(kGuards);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        auto *first = qobject_cast<NavRoute *>(scene.call("openMovie", {1, false}).value<QObject *>());
        QSignalSpy firstDone(first, &NavRoute::completed);
        auto *second = qobject_cast<NavRoute *>(scene.call("openMovie", {2, true}).value<QObject *>());
        QCOMPARE(scene.nav()->depth(), 2);
        QCOMPARE(firstDone.size(), 1);
        // The movie page when it exists, else the placeholder that shows its arguments.
        QQuickItem *top = scene.topContent();
        const QVariant movie = top->property("args").isValid() ? top->property("args").toMap().value("movie")
                                                               : top->property("movie");
        QCOMPARE(movie.value<TitleRef>().id, QStringLiteral("2"));
        QSignalSpy secondDone(second, &NavRoute::completed);
        scene.key(Qt::Key_Escape);
        QCOMPARE(secondDone.size(), 1);
        QCOMPARE(scene.nav()->depth(), 1);
        QCOMPARE(scene.focusName(), QStringLiteral("opener"));
    }

    // The touch back button: shown only with remote-control mode off on a non-TV; its tap area is at
    // least 48 window points and at least 72 design units.
    void touchBack_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qreal>("side");
        QTest::newRow("1920x1080 pointer") << QSize(1920, 1080) << false << false << true << 72.0;
        QTest::newRow("1000x600 pointer") << QSize(1000, 600) << false << false << true << 48 / (1000.0 / 1920);
        QTest::newRow("800x450 pointer") << QSize(800, 450) << false << false << true << 96.0;
        QTest::newRow("5120x2880 pointer") << QSize(5120, 2880) << false << false << true << 72.0;
        QTest::newRow("remote mode") << QSize(1920, 1080) << true << false << false << 72.0;
        QTest::newRow("a TV") << QSize(1920, 1080) << false << true << false << 72.0;
    }
    void touchBack()
    {
        QFETCH(QSize, window);
        QFETCH(bool, remote);
        QFETCH(bool, tv);
        QFETCH(bool, shown);
        QFETCH(qreal, side);
        TavEnv::instance()->setTvDevice(tv);
        auto restore = qScopeGuard([] { TavEnv::instance()->setTvDevice(false); });
        NavScene scene(kGuards, window);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        TvKeys::instance()->setModoControle(remote);
        scene.call("openPlain");
        QQuickItem *back = scene.find(scene.nav()->top()->frame(), QLatin1String("touch-back"));
        QVERIFY(back);
        QCOMPARE(back->isVisible(), shown);
        QVERIFY(qAbs(back->width() - side) < 0.01);
        QCOMPARE(back->height(), back->width());
        // The first page has none.
        QVERIFY(!scene.find(scene.nav()->routeAt(0)->frame(), QLatin1String("touch-back"))->isVisible());
        if (!shown)
            return;
        // An arrow hides it; a tap inside its area (even off the round button) pops the page.
        scene.click(back, QPointF(back->width() - 2, back->height() - 2));
        QCOMPARE(scene.nav()->depth(), 1);
    }
};

QTEST_MAIN(TestNavStack)
#include "test_nav_stack.moc"
