// The design canvas in a real (offscreen) window: its scale, size and layers, what it tells TavEnv, the
// keyboard inset; afterFrame against real frames and against a window that never shows; the TV flag and
// the video-screen count.
#include "ui/canvas/tav_canvas.h"
#include "ui/canvas/tav_env.h"
#include "ui/ui_module.h"
#include "support/manual_clock.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlListReference>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// A window with a canvas made from QML, as the root view makes it.
struct CanvasWindow
{
    // Declared first so that it is destroyed last, since objects made by a QML engine must not
    // outlive it.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    // Points into root and owns nothing. It stays null when the QML fails to load or its root is
    // not a TavCanvas, so tests verify it before use.
    TavCanvas *canvas = nullptr;

    explicit CanvasWindow(const QByteArray &qml)
    {
        tavlo::ui::prepareEngine(&engine);
        QQmlComponent component(&engine);
        // The QML comes from the bytes given; the URL only names it in error messages and serves
        // as the base for relative paths.
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Canvas.qml")));
        root.reset(component.create());
        if (!root)
            qWarning("%s", qPrintable(component.errorString()));
        canvas = qobject_cast<TavCanvas *>(root.get());
        // An object created from C++ has no visual parent, so without this the canvas would not
        // belong to the window's scene.
        if (canvas)
            canvas->setParentItem(window.contentItem());
    }

    ~CanvasWindow()
    {
        // The canvas goes before the window it sits in.
        root.reset();
    }
};

// The page is written as a plain child of the canvas, yet the tests expect to find it in the page
// layer, at the canvas size.
const QByteArray kCanvasWithPage = R"(
import QtQuick
import Tavlo
TavCanvas {
    Item { objectName: "page"; anchors.fill: parent }
}
)";

}  // namespace

class TestCanvas : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test and each data row. TavEnv is one shared instance, so
    // flags, window, delays and counts would otherwise leak from one test into the next.
    void init()
    {
        TavEnv *env = TavEnv::instance();
        env->setTvDevice(false);
        env->setWindow(nullptr);
        env->unexposedDelayMs = 100;
        env->frameBoundMs = 1000;
        while (env->videoScreens() > 0)
            env->removeVideoScreen();
    }

    void scaleFor_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<qreal>("s");
        QTest::addColumn<QSizeF>("canvas");
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << 1.0 << QSizeF(1920, 1080);
        QTest::newRow("1280x720") << QSizeF(1280, 720) << 2.0 / 3 << QSizeF(1920, 1080);
        // The smaller ratio wins: 1440 / 1920 = 0.75 against 900 / 1080 = 0.83. The canvas is then
        // 900 / 0.75 = 1200 units high, so the spare room goes to the height.
        QTest::newRow("1440x900") << QSizeF(1440, 900) << 0.75 << QSizeF(1920, 1200);
        QTest::newRow("1024x768") << QSizeF(1024, 768) << 1024.0 / 1920 << QSizeF(1920, 1440);
        // Here the height ratio of 1 is the smaller one, so the canvas grows in width instead.
        QTest::newRow("2560x1080") << QSizeF(2560, 1080) << 1.0 << QSizeF(2560, 1080);
        QTest::newRow("3840x2160") << QSizeF(3840, 2160) << 2.0 << QSizeF(1920, 1080);
        // Both ratios are about 2.67 and are cut to 2, which leaves a canvas larger than
        // 1920x1080.
        QTest::newRow("5120x2880 clamped") << QSizeF(5120, 2880) << 2.0 << QSizeF(2560, 1440);
        // Both ratios are about 0.42 and are raised to 0.5, which leaves a canvas smaller than
        // 1920x1080.
        QTest::newRow("800x450 clamped") << QSizeF(800, 450) << 0.5 << QSizeF(1600, 900);
        // The lower bound also keeps the scale above zero for an empty window, so dividing by it
        // stays valid.
        QTest::newRow("zero window") << QSizeF(0, 0) << 0.5 << QSizeF(0, 0);
        QTest::newRow("zero height") << QSizeF(1920, 0) << 0.5 << QSizeF(3840, 0);
    }

    void scaleFor()
    {
        QFETCH(QSizeF, window);
        QFETCH(qreal, s);
        QFETCH(QSizeF, canvas);
        const qreal got = TavCanvas::scaleFor(window);
        // Compared with a tolerance, because values such as 2/3 have no exact binary form.
        QVERIFY2(qAbs(got - s) < 1e-9, qPrintable(QString::number(got)));
        QVERIFY(qAbs(window.width() / got - canvas.width()) < 1e-6);
        QVERIFY(qAbs(window.height() / got - canvas.height()) < 1e-6);
        QCOMPARE(TavEnv::instance()->scaleFor(window.width(), window.height()), got);
    }

    void canvasInWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1440x900") << QSize(1440, 900);
        QTest::newRow("800x450") << QSize(800, 450);
        QTest::newRow("2560x1440") << QSize(2560, 1440);
    }

    // The canvas fills the window from its top-left corner, in design units; pages fill the canvas.
    void canvasInWindow()
    {
        QFETCH(QSize, window);
        CanvasWindow w(kCanvasWithPage);
        QVERIFY(w.canvas);
        w.window.resize(window);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // The content item may take the new size only after the window is exposed, so this waits
        // before the exact checks on the canvas.
        QTRY_COMPARE_WITH_TIMEOUT(w.window.contentItem()->size(), QSizeF(window), 2000);

        const qreal s = TavCanvas::scaleFor(QSizeF(window));
        QCOMPARE(w.canvas->canvasScale(), s);
        QCOMPARE(w.canvas->scale(), s);
        QCOMPARE(w.canvas->size(), QSizeF(window.width() / s, window.height() / s));
        QCOMPARE(w.canvas->mapToScene(QPointF(0, 0)), QPointF(0, 0));
        // Mapping the far corner tests size and scale together: at 1280x720 the 1920x1080 canvas
        // times 2/3 must end at the window's own corner.
        const QPointF corner = w.canvas->mapToScene(QPointF(w.canvas->width(), w.canvas->height()));
        QVERIFY(qAbs(corner.x() - window.width()) < 1e-6 && qAbs(corner.y() - window.height()) < 1e-6);

        QCOMPARE(TavEnv::instance()->scale(), s);
        // The pixel ratio counts physical pixels per design unit, so the canvas scale is
        // multiplied by the screen's own ratio.
        QCOMPARE(TavEnv::instance()->pixelRatio(), s * w.window.effectiveDevicePixelRatio());

        auto *page = w.root->findChild<QQuickItem *>(QStringLiteral("page"));
        QVERIFY(page);
        QCOMPARE(page->parentItem(), w.canvas->pageLayer());
        QCOMPARE(page->size(), w.canvas->size());
    }

    // Layers stack in order: pages, then dialogs and sheets above them, then toasts on top.
    void layersInOrder()
    {
        CanvasWindow w(kCanvasWithPage);
        QVERIFY(w.canvas);
        const QList<QQuickItem *> children = w.canvas->childItems();
        // Among siblings of equal z, Qt Quick paints later children above earlier ones, so this
        // list order is the stacking order. A further direct child would fail the comparison as
        // well.
        QCOMPARE(children, (QList<QQuickItem *>{w.canvas->pageLayer(), w.canvas->modalLayer(), w.canvas->toastLayer()}));
        QQmlListReference pages(w.canvas, "pages");
        QCOMPARE(pages.count(), 1);
        QCOMPARE(pages.at(0)->objectName(), QStringLiteral("page"));
        for (QQuickItem *layer : children)
            QCOMPARE(layer->size(), w.canvas->size());
    }

    void followsResize()
    {
        CanvasWindow w(kCanvasWithPage);
        QVERIFY(w.canvas);
        w.window.resize(1280, 720);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_COMPARE_WITH_TIMEOUT(w.canvas->size(), QSizeF(1920, 1080), 2000);
        // Made only once the first size has settled, so the signal counted comes from the second
        // resize, from 2/3 to 0.75.
        QSignalSpy scaleSpy(TavEnv::instance(), &TavEnv::scaleChanged);
        w.window.resize(1440, 900);
        QTRY_COMPARE_WITH_TIMEOUT(w.canvas->size(), QSizeF(1920, 1200), 2000);
        QCOMPARE(w.canvas->canvasScale(), 0.75);
        QCOMPARE(TavEnv::instance()->scale(), 0.75);
        // One resize may arrive as separate width and height changes, so more than one signal is
        // accepted.
        QVERIFY(scaleSpy.count() >= 1);
    }

    void keyboardInset_data()
    {
        QTest::addColumn<QRectF>("keyboard");
        QTest::addColumn<qreal>("windowHeight");
        QTest::addColumn<qreal>("s");
        QTest::addColumn<qreal>("inset");
        // The keyboard starts at 150 in a window 450 high and covers 300 px; divided by the scale
        // of 0.5 that is 600 design units.
        QTest::newRow("300 px at s 0.5") << QRectF(0, 150, 800, 300) << 450.0 << 0.5 << 600.0;
        QTest::newRow("300 px at s 1") << QRectF(0, 780, 1920, 300) << 1080.0 << 1.0 << 300.0;
        // An empty rectangle means no inset, even though its top edge at 0 would otherwise count
        // as covering the whole window.
        QTest::newRow("no keyboard") << QRectF() << 1080.0 << 1.0 << 0.0;
        // The covered part is limited to the window: 450 px, not 600, and 450 / 0.5 = 900.
        QTest::newRow("taller than the window") << QRectF(0, -20, 800, 600) << 450.0 << 0.5 << 900.0;
    }

    void keyboardInset()
    {
        QFETCH(QRectF, keyboard);
        QFETCH(qreal, windowHeight);
        QFETCH(qreal, s);
        QFETCH(qreal, inset);
        QCOMPARE(TavCanvas::insetFor(keyboard, windowHeight, s), inset);
    }

    // On an idle, exposed window the action runs promptly, once, after exactly one frame.
    void afterFrameAfterOneFrame()
    {
        CanvasWindow w(kCanvasWithPage);
        QVERIFY(w.canvas);
        w.window.resize(960, 540);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QSignalSpy firstFrame(&w.window, &QQuickWindow::frameSwapped);
        // Exposure may come after a frame was already swapped, so a new one is requested for the
        // spy to catch.
        w.window.update();
        QVERIFY(firstFrame.wait(3000));
        QVERIFY(settleEvents());  // the first frame's follow-ups are done, so the window is idle

        TavEnv *env = TavEnv::instance();
        env->frameBoundMs = 30000;  // a frame, not the bound, must run it
        // Connected before the action is scheduled and counting from zero, so it sees the frame
        // that the action waits for.
        QSignalSpy swaps(&w.window, &QQuickWindow::frameSwapped);
        // Stays -1 until the action runs, then holds how many frames had been swapped by that
        // moment.
        int ranAfter = -1;
        int runs = 0;
        env->afterFrame(w.canvas, [&] {
            ++runs;
            ranAfter = int(swaps.count());
        });
        // The action must not run inside the afterFrame call itself.
        QCOMPARE(runs, 0);
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 3000);
        QCOMPARE(ranAfter, 1);
        // Once: a later frame does not run it again.
        w.window.update();
        QTRY_VERIFY_WITH_TIMEOUT(swaps.count() > ranAfter, 3000);
        QVERIFY(settleEvents());
        QCOMPARE(runs, 1);
    }

    // A window that is never shown draws no frame: the action still runs, after the bound.
    void afterFrameWithoutFrames()
    {
        QQuickWindow hidden;
        TavEnv *env = TavEnv::instance();
        // Scheduling goes through the window set here; init has cleared the one from the test
        // before.
        env->setWindow(&hidden);
        env->unexposedDelayMs = 20;
        bool ran = false;
        env->afterFrame(&hidden, [&] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY_WITH_TIMEOUT(ran, 2000);
    }

    // An action whose context is gone is dropped; others scheduled with it still run.
    void afterFrameDroppedWithItsContext()
    {
        TavEnv *env = TavEnv::instance();
        QQuickWindow hidden;
        env->setWindow(&hidden);
        env->unexposedDelayMs = 10;
        auto context = std::make_unique<QObject>();
        // Starts as true and only the first action clears it, so a wrong run cannot go unnoticed.
        bool dropped = true;
        bool ran = false;
        env->afterFrame(context.get(), [&] { dropped = false; });
        // A null context ties the action to no object, so it runs although the other one's context
        // is destroyed.
        env->afterFrame(nullptr, [&] { ran = true; });
        context.reset();
        // The surviving action was scheduled second, so waiting for it also gives the first one
        // its chance to run wrongly.
        QTRY_VERIFY_WITH_TIMEOUT(ran, 2000);
        QVERIFY(dropped);
    }

    void afterFrameFromQml()
    {
        CanvasWindow w(R"(
import QtQuick
import Tavlo
TavCanvas {
    id: canvas
    property int done: 0
    function later() { TavEnv.afterFrame(function() { canvas.done += 1 }, canvas) }
}
)");
        QVERIFY(w.canvas);
        w.window.resize(640, 360);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // The function exists only in the QML, so it is called by name, and its counter is read
        // back by name too.
        QMetaObject::invokeMethod(w.canvas, "later");
        QTRY_COMPARE_WITH_TIMEOUT(w.canvas->property("done").toInt(), 1, 3000);
    }

    void tvFlag()
    {
        TavEnv *env = TavEnv::instance();
        QSignalSpy spy(env, &TavEnv::tvDeviceChanged);
        QCOMPARE(env->tvDevice(), false);
        // Setting the value it already has must emit nothing; init has made sure that it is false.
        env->setTvDevice(false);
        QCOMPARE(spy.count(), 0);
        env->setTvDevice(true);
        QCOMPARE(spy.count(), 1);
        QVERIFY(env->tvDevice());
    }

    void videoScreens()
    {
        TavEnv *env = TavEnv::instance();
        QSignalSpy spy(env, &TavEnv::videoScreensChanged);
        env->addVideoScreen();
        QCOMPARE(env->videoScreens(), 1);
        env->addVideoScreen();
        env->removeVideoScreen();
        env->removeVideoScreen();
        QCOMPARE(env->videoScreens(), 0);
        // The count goes 1, 2, 1, 0, with one signal for each change.
        QCOMPARE(spy.count(), 4);
        // Removing at zero is ignored: the count does not go negative and no signal is sent.
        env->removeVideoScreen();
        QCOMPARE(env->videoScreens(), 0);
        QCOMPARE(spy.count(), 4);
    }
};

QTEST_MAIN(TestCanvas)
#include "test_canvas.moc"
