// The opening logo: its timeline as a pure function (nothing before 0.1 s, the ring whole at 1.2 s, the
// triangle's peak of 1.12, everything exactly final at 1.6 s), the end state at once with reduced motion,
// and one run after the delay.
#include "ui/logo/logo_icon.h"
#include "ui/logo/logo_timeline.h"
#include "ui/ui_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

class TestOpenLogo : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickItem> make(QQmlEngine &engine, QQuickWindow &window)
    {
        QQmlComponent c(&engine);
        c.setData("import Tavlo\nOpenLogo { logoHeight: 301 }\n", QUrl(QStringLiteral("qrc:/logo_test.qml")));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(c.beginCreate(engine.rootContext())));
        if (!item) {
            qWarning("%s", qPrintable(c.errorString()));
            return item;
        }
        item->setParentItem(window.contentItem());
        c.completeCreate();
        return item;
    }
    static QQuickItem *icon(QQuickItem *logo) { return logo->findChild<QQuickItem *>(QStringLiteral("logoIcon")); }
    static QQuickItem *word(QQuickItem *logo) { return logo->findChild<QQuickItem *>(QStringLiteral("logoWordmark")); }

private slots:
    void timeline_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("ring");
        QTest::addColumn<double>("arc");
        QTest::addColumn<double>("pop");
        QTest::addColumn<double>("word");
        QTest::newRow("start") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("just before the ring") << 0.1 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("ring whole") << 1.2 << 1.0 << logo::ease(0.85) << -1.0 << logo::ease(1.0 / 3);
        QTest::newRow("arc whole") << 1.35 << 1.0 << 1.0 << -1.0 << logo::ease(0.35 / 0.6);
        QTest::newRow("end") << 1.6 << 1.0 << 1.0 << 1.0 << 1.0;
        QTest::newRow("past the end") << 9.0 << 1.0 << 1.0 << 1.0 << 1.0;
    }
    void timeline()
    {
        QFETCH(double, t);
        QFETCH(double, ring);
        QFETCH(double, arc);
        QFETCH(double, pop);
        QFETCH(double, word);
        const LogoFrame f = logo::frameAt(t);
        QCOMPARE(f.ring, ring);
        QVERIFY(qAbs(f.arc - arc) < 1e-9);
        if (pop >= 0)
            QCOMPARE(f.pop, pop);
        QVERIFY(qAbs(f.word - word) < 1e-9);
    }

    // The curve runs from 0 to 1 without going back; the triangle grows to 1.12 and settles to 1.
    void curveAndPeak()
    {
        QCOMPARE(logo::ease(0), 0.0);
        QCOMPARE(logo::ease(1), 1.0);
        double last = 0, peak = 0;
        for (int i = 1; i <= 1000; ++i) {
            const double v = logo::ease(i / 1000.0);
            QVERIFY(v >= last - 1e-12);
            last = v;
            peak = std::max(peak, logo::frameAt(0.8 + 0.6 * i / 1000.0).pop);
        }
        QVERIFY(qAbs(peak - 1.12) < 2e-3);
        QVERIFY(peak <= 1.12 + 1e-12);
        // Before 0.8 s no triangle.
        QCOMPARE(logo::frameAt(0.79).pop, 0.0);
    }

    // Reduced motion: the first frame shows the whole logo.
    void reducedMotionShowsTheEnd()
    {
        LogoMotion::instance()->setReducedMotion(true);
        QQmlEngine engine;
        tavlo::ui::prepareEngine(&engine);
        QQuickWindow window;
        window.resize(600, 600);
        window.show();
        auto logo = make(engine, window);
        QVERIFY(logo);
        QCOMPARE(icon(logo.get())->property("value").toDouble(), 1.0);
        QCOMPARE(icon(logo.get())->property("pop").toDouble(), 1.0);
        QCOMPARE(word(logo.get())->opacity(), 1.0);
        QCOMPARE(word(logo.get())->y(), 368 * 301 / 452.0);
    }

    // Without it: empty at first, then one run after the delay that leaves the logo complete.
    void runsOnceAfterTheDelay()
    {
        LogoMotion *m = LogoMotion::instance();
        m->setReducedMotion(false);
        m->startDelayMs = 30;
        m->runMs = 60;
        QQmlEngine engine;
        tavlo::ui::prepareEngine(&engine);
        QQuickWindow window;
        window.resize(600, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto logo = make(engine, window);
        QCOMPARE(icon(logo.get())->property("value").toDouble(), 0.0);
        QCOMPARE(word(logo.get())->opacity(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(icon(logo.get())->property("value").toDouble(), 1.0, 2000);
        QCOMPARE(word(logo.get())->opacity(), 1.0);
        QVERIFY(icon(logo.get())->property("paints").toInt() > 1);
    }
};

QTEST_MAIN(TestOpenLogo)
#include "test_open_logo.moc"
