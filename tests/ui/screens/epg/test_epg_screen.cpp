// The programme guide walked with the remote's keys only, offscreen, over a fake server's guide: it
// opens on the running programme scrolled to the third row, a coming programme gives a toast, a past one
// opens the player with its catch-up request and shows again when the player closes, another day is
// chosen from the days column, and OK on the running programme closes the guide.
#include "ui/screens/epg/epg_controller.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/fake_xtream.h"
#include "support/manual_clock.h"
#include "support/ui/nav_scene.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

QByteArray listing(const QList<std::pair<QDateTime, int>> &programmes)
{
    QByteArray out = "{\"epg_listings\":[";
    for (qsizetype i = 0; i < programmes.size(); ++i) {
        const auto &[start, minutes] = programmes[i];
        const QDateTime end = start.addSecs(minutes * 60);
        out += (i ? "," : "") + QStringLiteral(R"({"title":"%1","start":"%2","start_timestamp":"%3","stop_timestamp":"%4"})")
                                    .arg(QString::fromLatin1(QStringLiteral("Prog %1").arg(i).toUtf8().toBase64()),
                                         start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                    .arg(start.toSecsSinceEpoch())
                                    .arg(end.toSecsSinceEpoch())
                                    .toUtf8();
    }
    return out + "]}";
}

}  // namespace

class TestEpgScreen : public QObject
{
    Q_OBJECT

    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    std::unique_ptr<AppSession> session;
    FakeXtream server;

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
        Strings::setLang(QStringLiteral("en"));
        prefs.scope = QStringLiteral("list-a");
        session = std::make_unique<AppSession>(QString(), log, PlatformInfo(), prefs);
        LiveStream s;
        s.id = QStringLiteral("7");
        s.name = QStringLiteral("Canal Sete");
        s.categoryId = QStringLiteral("1");
        s.hasArchive = true;
        s.archiveDays = 3;
        auto cat = std::make_shared<Catalog>();
        CatalogPart live;
        live.name = QStringLiteral("live");
        live.live = shareList(QList<LiveStream>{s});
        cat->set(live);
        session->list().setCatalog(cat);
        session->list().setClient(XtreamClient(XtreamLogin{server.baseUrl(), server.username(), server.password()}));
        SessionFace::setSession(session.get());

        // Yesterday two, today thirty half-hours from 06:00 (UTC), tomorrow one.
        QList<std::pair<QDateTime, int>> p{{utc("2026-06-09T20:00:00Z"), 60}, {utc("2026-06-09T21:30:00Z"), 60}};
        for (int i = 0; i < 30; ++i)
            p.append({utc("2026-06-10T06:00:00Z").addSecs(i * 1800), 30});
        p.append({utc("2026-06-11T09:00:00Z"), 60});
        server.script(QStringLiteral("get_simple_data_table"), TestReply::json(listing(p)));
    }

    void cleanupTestCase() { SessionFace::setSession(nullptr); }

    void remoteWalk()
    {
        NavScene scene("objectName: \"live\"\nFocusable { objectName: \"pill\"; width: 100; height: 100; autofocus: true }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        TvKeys::instance()->setModoControle(true);
        QQmlComponent player(&scene.engine);
        player.setData("import QtQuick\nFocusScope { objectName: \"stubPlayer\"; property var request }",
                       QUrl(QStringLiteral("qrc:/stub_player.qml")));
        Nav::instance()->setPage(QStringLiteral("player"), &player);

        Nav *nav = Nav::instance();
        const QString key = session->liveBuild()->byId.value(QStringLiteral("7"))->key;
        NavRoute *route = scene.nav()->push(nav->fadeRoute(nav->typeComponent(scene.first(), QStringLiteral("EpgScreen")),
                                                           {{QStringLiteral("channel"), key}}));
        QVERIFY(route && route->content());
        auto *c = qobject_cast<EpgController *>(route->content()->property("controller").value<QObject *>());
        QVERIFY(c);
        ManualClock clock;
        clock.setWall(utc("2026-06-10T08:40:00Z"));  // "Prog 7" (today's sixth, 08:30) runs
        c->setClock(&clock);
        c->setZone(QTimeZone::utc());
        QCOMPARE(c->channelTitle(), QStringLiteral("Canal Sete"));
        QSignalSpy toast(c, &EpgController::toastRequested);

        // Today is selected; the running row has the focus and stands third in the list.
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("prog-5"), 3000);
        QCOMPARE(c->selectedDay(), 1);
        auto *list = qobject_cast<QQuickItem *>(scene.item("day-1"));
        QVERIFY(list);
        QCOMPARE(list->property("contentY").toReal(), 276.0);
        // The rows stand at their pitch around the running one, which lies inside the list.
        for (int k = 3; k <= 8; ++k) {
            QQuickItem *row = scene.item(qPrintable(QStringLiteral("prog-%1").arg(k)));
            QVERIFY2(row && qAbs(row->y() - 92 * k) < 0.5, qPrintable(QString::number(k)));
        }
        const qreal runningTop = scene.item("prog-5")->y() - 276;
        QVERIFY(runningTop >= 0 && runningTop + 92 <= list->height());
        // The days column lays its rows out in a frame of its own.
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("dayItem-2"), 2000);
        QCOMPARE(scene.item("dayItem-0")->property("label").toString(), QStringLiteral("Yesterday"));
        QCOMPARE(scene.item("dayItem-1")->property("label").toString(), QStringLiteral("Today"));
        QCOMPARE(scene.item("dayItem-2")->property("label").toString(), QStringLiteral("Thursday"));
        QCOMPARE(scene.item("detailTitle")->property("text").toString(), QStringLiteral("Prog 7"));

        // Down to a coming programme: described at once; OK gives the toast.
        scene.key(Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("prog-6"));
        QCOMPARE(scene.item("detailTitle")->property("text").toString(), QStringLiteral("Prog 8"));
        scene.key(Qt::Key_Return);
        QCOMPARE(toast.size(), 1);
        QCOMPARE(toast.first().first().toString(), QStringLiteral("Not started yet"));
        // Left from a row level with another day lands on the selected one.
        scene.key(Qt::Key_Left);
        QCOMPARE(scene.focusName(), QStringLiteral("dayItem-1"));
        scene.item("prog-6")->forceActiveFocus();

        // Up twice to a past programme: OK opens the player over the guide with the catch-up request.
        scene.key(Qt::Key_Up);
        scene.key(Qt::Key_Up);
        QCOMPARE(scene.focusName(), QStringLiteral("prog-4"));
        QVERIFY(scene.item("detailUntil")->isVisible());
        scene.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 3, 2000);
        const auto request = PlayRequest::fromVariant(scene.topContent()->property("request"));
        QVERIFY(request);
        QCOMPARE(request->kind, QStringLiteral("catchup"));
        QCOMPARE(request->title, QStringLiteral("Prog 6"));
        QCOMPARE(request->url, server.baseUrl() + QStringLiteral("/streaming/timeshift.php?username=user&password=pass"
                                                                 "&stream=7&start=2026-06-10:08-00&duration=30"));
        QCOMPARE(request->subtitle, QStringLiteral("Canal Sete · Today 8:00 AM"));

        // The player closes: the guide is back as it was.
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 2, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("day-1"), 2000);

        // Left to the days, Up to yesterday, OK: its list shows from the top.
        scene.item("prog-4")->forceActiveFocus();
        scene.key(Qt::Key_Left);
        QCOMPARE(scene.focusName(), QStringLiteral("dayItem-1"));
        scene.key(Qt::Key_Up);
        QCOMPARE(scene.focusName(), QStringLiteral("dayItem-0"));
        QCOMPARE(c->selectedDay(), 1);  // the focus alone selects nothing
        scene.key(Qt::Key_Return);
        QCOMPARE(c->selectedDay(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("day-0"), 2000);
        QCOMPARE(scene.item("day-0")->property("contentY").toReal(), 0.0);
        QCOMPARE(scene.item("detailTitle")->property("text").toString(), QStringLiteral("Prog 0"));
        scene.key(Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("prog-0"), 2000);

        // Back to today and OK on the running programme: the guide closes.
        scene.key(Qt::Key_Left);
        QCOMPARE(scene.focusName(), QStringLiteral("dayItem-0"));
        scene.key(Qt::Key_Down);
        scene.key(Qt::Key_Return);
        QCOMPARE(c->selectedDay(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("day-1") && scene.item("prog-5"), 2000);
        scene.item("prog-5")->forceActiveFocus();
        scene.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
        Nav::instance()->setPage(QStringLiteral("player"), nullptr);
    }

    // The page's geometry: the detail panel takes a third of the width within its bounds and the programme
    // list the rest; below 1200 units the panel is gone and the list spans the page. Windows at the
    // canvas's smallest scale (0.5) give pages of twice their size in units.
    void geometryFollowsThePage_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("panelW");
        QTest::addColumn<qreal>("listW");
        QTest::newRow("1920") << QSize(1920, 1080) << false << 591.36 << 1920 - 72 - 591.36 - 32 - 404;
        QTest::newRow("wide clamps the panel") << QSize(1280, 540) << false << 592.0 << 2560.0 - 72 - 592 - 32 - 404;
        QTest::newRow("narrow clamps the panel") << QSize(640, 360) << false << 420.0 << 1280.0 - 72 - 420 - 32 - 404;
        QTest::newRow("compact drops it") << QSize(550, 540) << true << 0.0 << 1100.0 - 72 - 404;
    }

    void geometryFollowsThePage()
    {
        QFETCH(QSize, window);
        QFETCH(bool, compact);
        QFETCH(qreal, panelW);
        QFETCH(qreal, listW);
        NavScene scene("objectName: \"live\"", window);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        Nav *nav = Nav::instance();
        const QString key = session->liveBuild()->byId.value(QStringLiteral("7"))->key;
        NavRoute *route = scene.nav()->push(nav->fadeRoute(nav->typeComponent(scene.first(), QStringLiteral("EpgScreen")),
                                                           {{QStringLiteral("channel"), key}}));
        QVERIFY(route && route->content());
        auto *c = qobject_cast<EpgController *>(route->content()->property("controller").value<QObject *>());
        QCOMPARE(c->compact(), compact);
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("dayList") && scene.item("dayList")->isVisible(), 3000);
        QQuickItem *panel = scene.item("detailPanel");
        QCOMPARE(panel->isVisible(), !compact);
        if (!compact) {
            QVERIFY(qAbs(panel->width() - panelW) < 0.01);
            QVERIFY(qAbs(panel->x() + panel->width() - (route->content()->width() - 72)) < 0.01);
        }
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("programmeList"), 3000);
        QVERIFY2(qAbs(scene.item("programmeList")->width() - listW) < 0.01,
                 qPrintable(QString::number(scene.item("programmeList")->width())));
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }

    void failureIsShown()
    {
        server.script(QStringLiteral("get_simple_data_table"), TestReply::statusOnly(500));
        NavScene scene("objectName: \"live\"");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        Nav *nav = Nav::instance();
        const QString key = session->liveBuild()->byId.value(QStringLiteral("7"))->key;
        scene.nav()->push(nav->fadeRoute(nav->typeComponent(scene.first(), QStringLiteral("EpgScreen")),
                                         {{QStringLiteral("channel"), key}}));
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("emptyText") && scene.item("emptyText")->isVisible(), 3000);
        QCOMPARE(scene.item("emptyText")->property("text").toString(), QStringLiteral("Guide unavailable right now"));
        QVERIFY(!scene.item("loadingLine")->isVisible());
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, 2000);
    }
};

QTEST_MAIN(TestEpgScreen)
#include "test_epg_screen.moc"
