// The live screen against the demo services under a real window (Xvfb, Mesa) and real libmpv: a channel
// of the demo's loopback Xtream server plays in the video box and then full screen on the same player,
// with a position from libmpv and a picture in the grab; closing the screen disposes of the player.
#include "ui/screens/live/live_controller.h"
#include "support/live_state.h"
#include "ui/screens/live/live_supervisor.h"

#include "live_demo.h"

#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/real_mpv.h"
#include "ui/canvas/tav_env.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/playback/playback_glue.h"
#include "ui/session/session_face.h"
#include "ui/ui_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>


namespace {

// The share of pixels inside rect (window pixels) that are not near black.
double litShare(const QImage &img, QRectF rect)
{
    const QRect r = rect.toAlignedRect().intersected(img.rect());
    int lit = 0, all = 0;
    for (int y = r.top(); y < r.bottom(); y += 4)
        for (int x = r.left(); x < r.right(); x += 4) {
            const QRgb c = img.pixel(x, y);
            ++all;
            if (std::max({qRed(c), qGreen(c), qBlue(c)}) > 48)
                ++lit;
        }
    return all ? double(lit) / all : 0;
}

int row0(LiveController *c) { return c->browser()->channels()->rowOf(c->playingKey()); }

// Waits (bounded) until playback moves on from the position from: by 0.4 s, or by starting its clock again
// on the same attempt. The demo's live stream loops one clip, and at each loop libmpv resets playback with
// its clock below zero (read as 0) for most of the clip: only a playing stream gets there. A bound, not a
// pace: a loaded machine can hold the drawing and the stream for seconds.
bool movesOn(const LiveSupervisor *sup, Player *player, qint64 from)
{
    const quint64 attempt = sup->attemptId();
    qint64 last = from;
    bool looped = false;
    const QMetaObject::Connection c = QObject::connect(player, &Player::positionChanged, [&](qint64 ms) {
        looped = looped || (ms + 1000 < last && sup->attemptId() == attempt);
        last = ms;
    });
    const bool moved = QTest::qWaitFor([&] { return looped || player->position() > from + 400; }, 15000);
    QObject::disconnect(c);
    return moved;
}

}  // namespace

class TestLiveVideo : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    LiveDemo _demo;
    AppLog _log;
    AppPrefs _prefs{std::make_unique<MemoryKeyValueStore>()};
    std::unique_ptr<AppSession> _session;

    // Waits (bounded) until the grab shows a picture over at least half of rect's middle part.
    bool showsPicture(QQuickWindow &w, QQuickItem *box, QRectF inner, double *seen)
    {
        return QTest::qWaitFor(
            [&] {
                *seen = litShare(w.grabWindow(), box->mapRectToScene(inner));
                return *seen > 0.5;
            },
            8000);
    }

private slots:
    void initTestCase()
    {
        if (const QString why = RealMpv::missing(RealMpv::Display); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(_dir.isValid());
        QString error;
        QVERIFY2(_demo.start(QStringLiteral(TAVLO_DEMO_EXE), _dir.path(), &error), qPrintable(error));

        // The demo account's live part, as the catalog would hold it.
        _prefs.scope = QStringLiteral("demo");
        _session = std::make_unique<AppSession>(QString(), _log, PlatformInfo(), _prefs);
        _session->list().setClient(
            XtreamClient(XtreamLogin{_demo.xtream(), QStringLiteral("demo"), QStringLiteral("demo")}));
        _session->list().setCatalog(loadDemoLive(*_session->list().client(), &error));
        QVERIFY2(_session->list().catalog(), qPrintable(error));
        SessionFace::setSession(_session.get());
        RealMpv::useSilentPlayers();
        TvKeys::install(false);
        TvFocus::instance()->setRevealDuration(0);
    }

    void cleanupTestCase()
    {
        SessionFace::setSession(nullptr);
        _demo.stop();
    }

    void playsInTheBoxAndFullScreen()
    {
        QQmlEngine engine;
        tavlo::ui::prepareEngine(&engine);
        QQuickWindow window;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavlo\nNavigatorHost { anchors.fill: parent\n"
                          " initialPage: Component { Item { } } }\n",
                          QUrl(QStringLiteral("qrc:/test_live_video.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(window.contentItem());
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *nav = qobject_cast<Navigator *>(root->property("navigator").value<QObject *>());
        QVERIFY(nav);
        const int screens = TavEnv::instance()->videoScreens();

        TvKeys::instance()->setModoControle(true);
        Nav::instance()->openLive(nav->routeAt(0)->content());
        QTRY_VERIFY_WITH_TIMEOUT(nav->depth() == 2 && nav->top()->content(), 3000);
        QQuickItem *page = nav->top()->content();
        auto *c = qobject_cast<LiveController *>(page->property("controller").value<QObject *>());
        QVERIFY(c && c->supervisor());
        QCOMPARE(TavEnv::instance()->videoScreens(), screens + 1);
        LiveSupervisor *sup = c->supervisor();

        // The first channel of the opening list plays in the box.
        const auto said = [this] {
            QStringList out;
            for (const AppLogEvent &e : _log.events())
                out << e.kind + u' ' + e.msg;
            return out.join(QStringLiteral(" | "));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(sup->started(), qPrintable(supState(sup) + QStringLiteral("; log: ") + said()), 20000);
        QVERIFY(!sup->failed());
        Player *player = sup->player();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0, 5000);
        const qint64 inlineAt = player->position();
        QVERIFY2(movesOn(sup, player, inlineAt),
                 qPrintable(QStringLiteral("%1 -> %2; ").arg(inlineAt).arg(player->position()) + supState(sup)));
        QQuickItem *box = page->findChild<QQuickItem *>(QStringLiteral("videoBox"));
        QVERIFY(box);
        QVERIFY(box->width() < page->width() / 2);
        double seen = 0;
        QVERIFY2(showsPicture(window, box,
                              QRectF(box->width() * 0.1, box->height() * 0.2, box->width() * 0.8, box->height() * 0.6),
                              &seen),
                 qPrintable(QString::number(seen)));
        QVERIFY(!sup->spinnerVisible());
        // The demo's guide reaches the info panel and the rows.
        QTRY_VERIFY_WITH_TIMEOUT(c->browser()->guide().hasNow, 5000);
        QVERIFY(!c->browser()->channels()->index(row0(c)).data(LiveChannelsModel::NowTitleRole).toString().isEmpty());

        // OK on the playing row: full screen, the same player going on.
        const int row = c->browser()->channels()->rowOf(c->playingKey());
        QVERIFY(row >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(window.activeFocusItem(), 2000);
        c->browser()->activateChannel(row);
        QVERIFY(c->overlay()->fullScreen());
        QCOMPARE(sup->player(), player);
        QTRY_COMPARE_WITH_TIMEOUT(box->width(), page->width(), 2000);
        const qint64 fullAt = player->position();
        QVERIFY2(movesOn(sup, player, fullAt),
                 qPrintable(QStringLiteral("%1 -> %2; ").arg(fullAt).arg(player->position()) + supState(sup)));
        // The middle band, between the OSD's top and bottom gradients.
        QVERIFY2(showsPicture(window, box,
                              QRectF(box->width() * 0.1, box->height() * 0.36, box->width() * 0.8, box->height() * 0.1),
                              &seen),
                 qPrintable(QString::number(seen)));

        // Back leaves full screen, Back closes the screen: the player goes, the screen no longer counts.
        QPointer<Player> gone(player);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!c->overlay()->fullScreen(), 2000);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(nav->depth(), 1, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!gone, 3000);
        QCOMPARE(TavEnv::instance()->videoScreens(), screens);
    }
};

QTEST_MAIN(TestLiveVideo)
#include "test_live_video.moc"
