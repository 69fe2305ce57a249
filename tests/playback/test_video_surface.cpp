// The video view in a real window (Xvfb, Mesa): the picture drawn, the fits, the subtitle line, and the
// two orders of closing (player first, view first).
#include "support/manual_clock.h"
#include "support/real_mpv.h"
#include "support/test_media.h"
#include "ui/playback/playback_glue.h"
#include "ui/playback/video_surface.h"
#include "ui/ui_module.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>
#include <memory>

namespace {
// Compares channel by channel with a tolerance of 59, because video encoding and colour conversion
// shift the exact values. Against pure red, (210, 40, 40) passes with differences of 45, 40 and
// 40, while blue or lime fail by 255 in two channels.
bool near(QRgb c, QColor want)
{
    return qAbs(qRed(c) - want.red()) < 60 && qAbs(qGreen(c) - want.green()) < 60 && qAbs(qBlue(c) - want.blue()) < 60;
}
QString rgb(QRgb c) { return QColor(c).name(); }
}  // namespace

// Each test builds its own window and player and joins them by setting the view's controller
// property, so no test inherits a video output from the one before. Only the media server and the
// pattern's address, made in initTestCase(), are shared.
class TestVideoSurface : public QObject
{
    Q_OBJECT
    MediaServer *_media = nullptr;
    // What the media server returned for the pattern clip, in the form open() takes. It is set
    // once in initTestCase(), before any test uses it.
    QString _pattern;

    // Returns null when the QML gave no root object, so callers check the pointer first. The
    // window has been asked to show but may not be exposed yet; tests that need that wait for it
    // themselves.
    std::unique_ptr<QQuickView> makeView(int w, int h)
    {
        auto v = std::make_unique<QQuickView>();
        tavlo::ui::prepareEngine(v->engine());
        v->setResizeMode(QQuickView::SizeRootObjectToView);
        v->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tavlo/playback/VideoView.qml")));
        if (!v->rootObject())
            return nullptr;
        // Blue stands for "no picture here" throughout: the probes expect red or lime inside the
        // clip, so a blue pixel can only be the view's own fill.
        v->rootObject()->setProperty("fillColor", QColor(Qt::blue));
        v->resize(w, h);
        v->show();
        return v;
    }
    // Sound goes to mpv's null audio output, so the tests run on a machine without a sound device.
    std::unique_ptr<MpvPlayer> makePlayer()
    {
        PlayerConfig c;
        c.extraOptions = {{"ao", "null"}};
        return std::make_unique<MpvPlayer>(c);
    }
    // Waits (bounded) until the grab at p shows the colour.
    bool showsAt(QQuickView &v, QPoint p, QColor want, QString *seen)
    {
        // Grabs the window again and again for up to five seconds, since a frame reaches the
        // screen some time after the player reports progress. The last colour read stays in seen
        // for the failure message; it is left untouched if every grab was null.
        return QTest::qWaitFor(
            [&] {
                const QImage img = v.grabWindow();
                if (img.isNull())
                    return false;
                *seen = rgb(img.pixel(p));
                return near(img.pixel(p), want);
            },
            5000);
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so a machine lacking ffmpeg or a display
        // reports the reason once instead of failing each test.
        if (const QString why = RealMpv::missing(RealMpv::Ffmpeg | RealMpv::Display); !why.isEmpty())
            QSKIP(qPrintable(why));
        _media = new MediaServer(this);
        _pattern = _media->file("/pattern.mp4", TestMedia::pattern(), "video/mp4");
        // Checked here because a failure in initTestCase() stops the run at its cause; an empty
        // clip would otherwise show up later as timeouts.
        QVERIFY(!TestMedia::pattern().isEmpty());
    }

    // The 225 pixel high picture covers y from about 87 to 312 in the original fit, so 40 and 370
    // fall on the bars. Zoom scales it to about 711x400 and cuts the sides, and stretch fills
    // 400x400, so their probes at y 20, 60 and 380 hit the picture where the original fit would
    // show blue.
    void drawsThePictureInEachFit_data()
    {
        QTest::addColumn<int>("fit");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QColor>("want");
        // A 16:9 picture in a square view: 400x225 in the middle, lime in its top-left quarter.
        QTest::newRow("original: picture") << int(VideoSurface::Original) << QPoint(300, 200) << QColor(Qt::red);
        QTest::newRow("original: top left of the picture")
            << int(VideoSurface::Original) << QPoint(40, 120) << QColor(0, 255, 0);
        QTest::newRow("original: letterbox above") << int(VideoSurface::Original) << QPoint(200, 40) << QColor(Qt::blue);
        QTest::newRow("original: letterbox below") << int(VideoSurface::Original) << QPoint(200, 370) << QColor(Qt::blue);
        QTest::newRow("zoom: no bars") << int(VideoSurface::Zoom) << QPoint(300, 20) << QColor(Qt::red);
        QTest::newRow("stretch: no bars") << int(VideoSurface::Stretch) << QPoint(300, 380) << QColor(Qt::red);
        QTest::newRow("stretch: box stretched") << int(VideoSurface::Stretch) << QPoint(40, 60) << QColor(0, 255, 0);
    }
    void drawsThePictureInEachFit()
    {
        QFETCH(int, fit);
        QFETCH(QPoint, probe);
        QFETCH(QColor, want);
        auto view = makeView(400, 400);
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto p = makePlayer();
        VideoController *c = tunedController(*p, tuningFor(VideoMode::automatic, false));
        view->rootObject()->setProperty("fit", fit);
        view->rootObject()->setProperty("controller", QVariant::fromValue(c));
        p->open(_pattern, 1000, false);
        // The clip is opened paused at 1000 ms, so a position above zero means that it has loaded
        // and reached its start, not that it is running.
        QTRY_VERIFY_WITH_TIMEOUT(p->position() > 0, 5000);
        QString seen;
        QVERIFY2(showsAt(*view, probe, want, &seen), qPrintable(seen));
    }

    void viewAfterTheOpen()
    {
        // A screen may open its stream before its view exists (the live preview comes with the channel):
        // the stream plays without a picture, then the view takes it, with no error and no restart.
        auto view = makeView(320, 180);
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        PlayerConfig cfg;
        // Looping keeps the short clip from ending while the view is attached, detached and
        // attached again, which would make playing() false for the wrong reason.
        cfg.extraOptions = {{"ao", "null"}, {"loop-file", "inf"}};
        MpvPlayer p(cfg);
        QSignalSpy errors(&p, &Player::errorOccurred);
        VideoController *c = tunedController(p, tuningFor(VideoMode::automatic, true));
        p.open(_pattern, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(p.position() > 0, 5000);
        // With no view attached the player runs on mpv's null video output. The same property
        // reads "libmpv" once the view draws, which is how the test sees the switch without
        // reopening the stream.
        QCOMPARE(p.playerProperty(QStringLiteral("vo")), QStringLiteral("null"));
        view->rootObject()->setProperty("controller", QVariant::fromValue(c));
        QString seen;
        QVERIFY2(showsAt(*view, QPoint(250, 150), Qt::red, &seen), qPrintable(seen));
        // The second colour shows that the real picture is there in its proper place, not just a
        // red surface.
        QVERIFY2(showsAt(*view, QPoint(20, 10), QColor(0, 255, 0), &seen), qPrintable(seen));
        QCOMPARE(p.playerProperty(QStringLiteral("vo")), QStringLiteral("libmpv"));
        QVERIFY(p.playing());
        QVERIFY(errors.isEmpty());
        // The view goes (the screen covered) and comes back: the picture again.
        view->rootObject()->setProperty("controller", QVariant());
        // Detaching takes effect some time after the property is cleared, hence the wait. Only
        // then must the probe read the blue fill, which rules out a last frame left standing.
        QTRY_COMPARE_WITH_TIMEOUT(p.playerProperty(QStringLiteral("vo")), QStringLiteral("null"), 2000);
        QVERIFY2(showsAt(*view, QPoint(250, 150), Qt::blue, &seen), qPrintable(seen));
        view->rootObject()->setProperty("controller", QVariant::fromValue(c));
        QVERIFY2(showsAt(*view, QPoint(250, 150), Qt::red, &seen), qPrintable(seen));
        QVERIFY(errors.isEmpty());
    }

    void lateRenderContext_data()
    {
        QTest::addColumn<bool>("play");
        QTest::addColumn<bool>("pauseFirst");
        // Looped, so the clip is still playing however late the view is drawn.
        QTest::newRow("playing") << true << false;
        QTest::newRow("paused while hidden") << true << true;
        QTest::newRow("opened paused") << false << false;
    }
    // Built by hand instead of with makeView(), because that helper shows the window and here the
    // view must exist, with its controller set, while nothing is drawn.
    void lateRenderContext()
    {
        // A view that is not drawn yet holds the open only so long; the stream then plays without a
        // picture, and gets one when the view is drawn.
        QFETCH(bool, play);
        QFETCH(bool, pauseFirst);
        auto v = std::make_unique<QQuickView>();
        tavlo::ui::prepareEngine(v->engine());
        v->setResizeMode(QQuickView::SizeRootObjectToView);
        v->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tavlo/playback/VideoView.qml")));
        QVERIFY(v->rootObject());
        v->rootObject()->setProperty("fillColor", QColor(Qt::blue));
        v->resize(320, 180);
        PlayerConfig cfg;
        cfg.extraOptions = {{"ao", "null"}, {"loop-file", "inf"}};
        // The longest time the open is held for a view that does not draw. It is kept at 200 ms so
        // that the fallback without a picture comes well inside the five second wait below.
        cfg.renderWaitMs = 200;
        MpvPlayer p(cfg);
        QSignalSpy errors(&p, &Player::errorOccurred);
        v->rootObject()->setProperty("controller",
                                     QVariant::fromValue(tunedController(p, tuningFor(VideoMode::automatic, false))));
        p.open(_pattern, 1000, play);
        // mpv has no path property until a file is being loaded, so an empty answer right after
        // open() shows that the open is still waiting.
        QVERIFY(!p.playerProperty(QStringLiteral("path")));  // held
        QTRY_VERIFY_WITH_TIMEOUT(p.position() > 0, 5000);
        QCOMPARE(p.playerProperty(QStringLiteral("vo")), QStringLiteral("null"));
        if (pauseFirst) {
            p.pause();
            QTRY_VERIFY_WITH_TIMEOUT(!p.playing(), 2000);
        }
        QVERIFY(errors.isEmpty());
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        QString seen;
        QVERIFY2(showsAt(*v, QPoint(250, 150), Qt::red, &seen), qPrintable(seen));
        QVERIFY2(showsAt(*v, QPoint(20, 10), QColor(0, 255, 0), &seen), qPrintable(seen));
        // Gaining a picture must not change the play state: only the row that opened playing and
        // was not paused expects true; the other two expect false.
        QCOMPARE(p.playing(), play && !pauseFirst);
        QVERIFY(errors.isEmpty());
    }

    void subtitleLine_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden") << false;
    }
    void subtitleLine()
    {
        QFETCH(bool, visible);
        const QString url = _media->file("/subs.mkv", TestMedia::mkvWithSrt(), "video/x-matroska");
        auto view = makeView(640, 360);
        QVERIFY(view);
        auto p = makePlayer();
        VideoController *c = tunedController(*p, tuningFor(VideoMode::automatic, false));
        view->rootObject()->setProperty("subtitlesVisible", visible);
        view->rootObject()->setProperty("controller", QVariant::fromValue(c));
        p->open(url, 1000, false);
        // The track list is empty until the file has been read, so the third subtitle track can be
        // picked only after this wait.
        QTRY_VERIFY_WITH_TIMEOUT(p->tracks().subtitle.size() == 3, 5000);
        p->selectTrack(TrackKind::subtitle, p->tracks().subtitle[2].id);
        auto *line = view->rootObject()->findChild<QQuickItem *>("subtitle");
        QVERIFY(line);
        // The text arrives in both rows, also when the line is hidden. Only the item's visibility
        // differs, so hiding must not be done by withholding the text.
        QTRY_COMPARE_WITH_TIMEOUT(line->property("text").toString(), QStringLiteral("Hello subtitle"), 4000);
        QCOMPARE(line->isVisible(), visible);
        // libmpv draws no subtitle of its own.
        QCOMPARE(p->playerProperty("sub-visibility"), QStringLiteral("no"));
    }

    // The first surface to take a controller owns its picture, and a second one stays inactive
    // without disturbing it. When the first window is destroyed the claim is free, and the second
    // surface gets it by dropping the controller and setting it again.
    void oneViewPerPlayer()
    {
        auto a = makeView(200, 200);
        auto b = makeView(200, 200);
        auto p = makePlayer();
        VideoController *c = tunedController(*p, tuningFor(VideoMode::automatic, true));
        auto *sa = a->rootObject()->findChild<VideoSurface *>();
        auto *sb = b->rootObject()->findChild<VideoSurface *>();
        sa->setController(c);
        sb->setController(c);
        QVERIFY(sa->active());
        QVERIFY(!sb->active());
        a.reset();
        sb->setController(nullptr);
        sb->setController(c);
        QVERIFY(sb->active());
    }

    void closingInEitherOrder_data()
    {
        QTest::addColumn<bool>("playerFirst");
        QTest::newRow("player first") << true;
        QTest::newRow("view first") << false;
    }
    // Player and view each hold something of the other while the picture is drawn, so the test
    // waits for a real red pixel before destroying either side. Closing earlier would not exercise
    // a live video output.
    void closingInEitherOrder()
    {
        QFETCH(bool, playerFirst);
        auto view = makeView(320, 180);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto p = makePlayer();
        VideoController *c = tunedController(*p, tuningFor(VideoMode::automatic, false));
        view->rootObject()->setProperty("controller", QVariant::fromValue(c));
        p->open(_pattern, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(p->position() > 0, 5000);
        QString seen;
        QVERIFY2(showsAt(*view, QPoint(250, 150), Qt::red, &seen), qPrintable(seen));
        if (playerFirst) {
            // Counting starts before the player is destroyed, and the forced update then has to
            // produce a frame from a window whose picture source is gone.
            QSignalSpy frames(view.get(), &QQuickWindow::frameSwapped);
            p.reset();
            view->update();  // the window goes on drawing without it
            QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0, 5000);
            view.reset();
        } else {
            view.reset();
            QVERIFY(settleEvents());  // the player has seen its video output go
            // The player goes on without a picture, and its failing video output is no stream error.
            QSignalSpy errors(p.get(), &Player::errorOccurred);
            // The same player opens the clip a second time with no view at all, and its position
            // must advance without any error signal.
            p->open(_pattern, std::nullopt, true);
            QTRY_VERIFY_WITH_TIMEOUT(p->position() > 0, 5000);
            // The message is built only when there is an error, since first() must not be called
            // on an empty list.
            QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
            p.reset();
        }
    }
};

// The windows need a GUI application object, which this macro creates before it runs the tests.
QTEST_MAIN(TestVideoSurface)
#include "test_video_surface.moc"
