// The whole road with the remote keys alone, in one process, in a real window under Xvfb with real
// libmpv: the root view over a session against a loopback panel and the demo's Xtream server and clips;
// sign-in with the device's own identity, home, live TV playing, full screen, the guide, a past
// programme's catch-up in the player, and Back until home. Only the screens' own delays are shortened.
#include "e2e_road.h"

#include "support/live_state.h"
#include "support/real_mpv.h"
#include "ui/playback/playback_glue.h"
#include "ui/screens/epg/epg_controller.h"
#include "ui/screens/live/live_controller.h"
#include "ui/screens/live/live_supervisor.h"
#include "ui/screens/player/player_controller.h"
#include "ui/strings/tav_strings.h"

#include <QTemporaryDir>
#include <QtTest>

using Phase = AppSession::Phase;

class TestE2eRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    E2eDemo _demo;
    std::unique_ptr<FakePanel> _panel;
    E2eRoad _road;

    Navigator *nav() const { return _road.nav(); }
    QQuickItem *page() const { return _road.page(); }
    QQuickItem *top() const { return _road.top(); }
    QString focusName() const { return _road.focusName(); }
    QString focusChain() const { return _road.focusChain(); }
    void key(int k) { _road.key(k); }
    bool walkTo(int arrow, const QString &name, int bound = 12) { return _road.walkTo(arrow, name, bound); }
    LiveGroupPtr group(const QString &key) const
    {
        const LiveBuildPtr build = _road.session->liveBuild();
        if (build)
            for (qsizetype c = 0; c < build->byCategory.size(); ++c)
                for (const LiveGroupPtr &g : build->byCategory.valueAt(c))
                    if (g->key == key)
                        return g;
        return nullptr;
    }
    template <typename T>
    T *controllerOf(QQuickItem *item) const
    {
        return E2eRoad::controllerOf<T>(item);
    }

private slots:
    void initTestCase()
    {
        if (const QString why = RealMpv::missing(RealMpv::Ffmpeg | RealMpv::Display); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(_dir.isValid());
        RealMpv::useSilentPlayers();
        const QString failure = _demo.start(_dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // The device is not yet known to the panel at start-up; once the user has added the list, the
        // device's own identity finds it.
        _panel = std::make_unique<FakePanel>(QList<bool>{false});
        QVERIFY(_panel->isListening());
        const JsonObject options{{QStringLiteral("login_options"),
                                  JsonObject{{QStringLiteral("mac"), true}, {QStringLiteral("partner"), false}}}};
        const QList<JsonObject> lists{FakePanel::list(QStringLiteral("1"), _demo.xtream->listUrl(), QStringLiteral("Demo"))};
        _panel->script(-1, QStringLiteral("/playlist_information"),
                       QList<FakePanelAnswer>{FakePanelAnswer::enveloped(FakePanel::ok(
                                                  FakePanel::deviceData(QStringLiteral("dk-1"), {}, false, options))),
                                              FakePanelAnswer::enveloped(FakePanel::ok(
                                                  FakePanel::deviceData(QStringLiteral("dk-1"), lists, true, options)))});

        Strings::setLang(QStringLiteral("en"));
        E2eRoad::instantTransitions();
    }

    void cleanupTestCase()
    {
        _road.close();
        newPlayer = nullptr;
    }

    void theRoadWithTheRemote()
    {
        QVERIFY(_road.open(_dir.path() + QStringLiteral("/lists"), *_panel));
        _road.session->start();

        // Sign-in: the device's identity, OK on the submit button.
        QTRY_COMPARE_WITH_TIMEOUT(_road.session->phase(), Phase::entry, 10000);
        QCOMPARE(_road.session->entryMode(), EntryMode::mac);
        // The boot page fades out first and the sign-in form takes its focus after its first frame: slow on a busy machine.
        QTRY_VERIFY2_WITH_TIMEOUT(focusName() == QLatin1String("submitButton"), qPrintable(focusChain()), 10000);
        key(Qt::Key_Return);

        // The list opens at home on the first live channel's card; OK opens live TV on that channel.
        QTRY_VERIFY2_WITH_TIMEOUT(_road.session->phase() == Phase::home, qPrintable(describe(_road.log)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(focusName().startsWith(QLatin1String("card-l")), 10000);
        const QString homeCard = focusName();
        QQuickItem *home = page();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(nav()->depth() == 2 && top(), 3000);
        auto *live = controllerOf<LiveController>(top());
        QVERIFY(live && live->supervisor());
        LiveSupervisor *sup = live->supervisor();
        QTRY_VERIFY2_WITH_TIMEOUT(sup->started(), qPrintable(supState(sup) + u' ' + describe(_road.log)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(sup->player()->position() > 0, 5000);
        const qint64 at = sup->player()->position();
        QTRY_VERIFY_WITH_TIMEOUT(sup->player()->position() > at + 400, 5000);

        // Down the list to a channel with catch-up; OK plays it, OK again goes full screen.
        // The screen opens on the categories; Right enters the channel list.
        QTRY_VERIFY_WITH_TIMEOUT(!focusName().isEmpty(), 3000);
        if (focusName().startsWith(QLatin1String("cat-")))
            key(Qt::Key_Right);
        QTRY_VERIFY2_WITH_TIMEOUT(focusName().startsWith(QLatin1String("ch-")), qPrintable(focusName()), 3000);
        for (int i = 0; i < 40; ++i) {
            const LiveGroupPtr g = group(focusName().mid(3));
            if (g && g->hasArchive)
                break;
            key(Qt::Key_Down);
        }
        const QString channel = focusName().mid(3);
        QTRY_COMPARE_WITH_TIMEOUT(live->browser()->described().key, channel, 2000);
        const LiveGroupPtr g = group(channel);
        QVERIFY2(g && g->hasArchive, qPrintable(focusName()));
        if (live->playingKey() != channel) {
            key(Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(live->playingKey(), channel, 3000);
            QTRY_VERIFY2_WITH_TIMEOUT(sup->started(), qPrintable(supState(sup) + u' ' + describe(_road.log)), 20000);
        }
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(live->overlay()->fullScreen(), 2000);
        const qint64 fullAt = sup->player()->position();
        QTRY_VERIFY_WITH_TIMEOUT(sup->player()->position() > fullAt + 400, 5000);
        // Back leaves full screen; the guide's pill is in the info panel beside the list.
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!live->overlay()->fullScreen(), 2000);
        QCOMPARE(nav()->depth(), 2);
        bool reached = false;
        for (int arrow : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Right})
            if ((reached = walkTo(arrow, QStringLiteral("pill-guide"), 4)))
                break;
        QVERIFY2(reached, qPrintable(focusName()));
        key(Qt::Key_Return);

        // The guide of that channel: a past programme (yesterday's when today has none before the running one).
        QTRY_VERIFY_WITH_TIMEOUT(top() && top()->objectName() == QLatin1String("epgScreen"), 3000);
        auto *guide = controllerOf<EpgController>(top());
        QVERIFY(guide);
        QTRY_VERIFY_WITH_TIMEOUT(focusName().startsWith(QLatin1String("prog-")), 10000);
        QVERIFY(guide->liveIndex() >= 0);
        if (guide->liveIndex() > 0) {
            key(Qt::Key_Up);
        } else {
            key(Qt::Key_Left);
            key(Qt::Key_Up);
            key(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(QuickItems::findVisible(top(), QStringLiteral("prog-0")), 3000);
            key(Qt::Key_Right);
            QTRY_VERIFY_WITH_TIMEOUT(focusName().startsWith(QLatin1String("prog-")), 3000);
            // Just after midnight yesterday's first programmes lie past the archive's days: down to the
            // first that can be watched again.
            for (int i = 0; i < 60 && !guide->described().value(QStringLiteral("replay")).toBool(); ++i) {
                const QString before = focusName();
                key(Qt::Key_Down);
                QTRY_VERIFY_WITH_TIMEOUT(focusName() != before, 1000);
            }
        }
        QVERIFY2(guide->described().value(QStringLiteral("replay")).toBool(), qPrintable(focusName()));
        _demo.xtream->server().clearLog();
        key(Qt::Key_Return);

        // The player plays the timeshift stream of that channel.
        QTRY_VERIFY_WITH_TIMEOUT(top() && top()->objectName() == QLatin1String("playerScreen"), 3000);
        auto *player = controllerOf<PlayerController>(top());
        QVERIFY(player);
        QTRY_VERIFY2_WITH_TIMEOUT(player->ready(), qPrintable(describe(_road.log)), 15000);
        const QList<TestRequest> asked = _demo.xtream->server().requestsTo("/streaming/timeshift.php");
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first().queryValue("stream"), g->best->id.toUtf8());
        QCOMPARE(player->title(), guide->described().value(QStringLiteral("title")).toString());
        const qint64 replayAt = player->position();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > replayAt + 400, 5000);

        // Back until home: the player (its controls first), the guide, the live screen.
        for (int i = 0; i < 8 && nav()->depth() > 1; ++i) {
            const int depth = nav()->depth();
            key(Qt::Key_Escape);
            (void)QTest::qWaitFor([&] { return nav()->depth() < depth; }, 1500);
        }
        QCOMPARE(nav()->depth(), 1);
        QCOMPARE(page(), home);
        QCOMPARE(_road.session->phase(), Phase::home);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), homeCard, 10000);
    }
};

QTEST_MAIN(TestE2eRoad)
#include "test_e2e_road.moc"
