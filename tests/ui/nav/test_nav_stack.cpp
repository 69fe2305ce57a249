// The page stack in a window: the open operations, the focus moved in and given back, the key layer's
// scope, the leaving page that takes no input, the fades, the page observer and the touch back button.
#include "nav_fixture.h"

#include "ui/canvas/tav_canvas.h"
#include "ui/canvas/tav_env.h"
#include "ui/nav/page_routes.h"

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

} // namespace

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
        QTest::newRow("movie") << "movie" << QVariant(QVariantMap{{"id", 7}}) << "movie" << QVariant(QVariantMap{{"id", 7}});
        QTest::newRow("series") << "series" << QVariant(QVariantMap{{"id", 8}}) << "series" << QVariant(QVariantMap{{"id", 8}});
        QTest::newRow("search without a query") << "search" << QVariant() << "query" << QVariant("");
        QTest::newRow("search with a query") << "search" << QVariant("ana") << "query" << QVariant("ana");
        QTest::newRow("player") << "player" << QVariant(QVariantMap{{"kind", "movie"}}) << "request"
                                << QVariant(QVariantMap{{"kind", "movie"}});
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
        QCOMPARE(page->property("kind").toString(), kind);
        if (!property.isEmpty()) {
            const QVariant got = page->property("args").toMap().value(property);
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
};

QTEST_MAIN(TestNavStack)
#include "test_nav_stack.moc"
