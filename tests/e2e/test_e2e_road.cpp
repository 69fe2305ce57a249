// The whole road with the remote keys alone, in one process, in a real window under Xvfb with real
// libmpv: the root view over a session against a loopback panel and the demo's Xtream server and clips;
// sign-in with the device's own identity, home, live TV playing, full screen, the guide, a past
// programme's catch-up in the player, and Back until home. Only the screens' own delays are shortened.
#include "e2e_demo.h"

#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "core/panel/panel_envelope.h"
#include "support/fake_panel.h"
#include "support/quick_items.h"
#include "support/real_mpv.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "support/live_state.h"
#include "ui/screens/live/live_supervisor.h"
#include "ui/logo/logo_icon.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/playback/playback_glue.h"
#include "ui/root/root_switch.h"
#include "ui/root/root_view.h"
#include "ui/screens/epg/epg_controller.h"
#include "ui/screens/live/live_controller.h"
#include "ui/screens/player/player_controller.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using Phase = AppSession::Phase;

class TestE2eRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    E2eDemo _demo;
    std::unique_ptr<FakePanel> _panel;
    AppLog _log;
    std::unique_ptr<AppPrefs> _prefs = std::make_unique<AppPrefs>(std::make_unique<MemoryKeyValueStore>());
    std::unique_ptr<AppSession> _session;
    QQuickWindow _window;
    std::unique_ptr<RootView> _view;

    Navigator *nav() const { return qobject_cast<Navigator *>(_view->root()->property("navigator").value<QObject *>()); }
    QQuickItem *page() const
    {
        QQuickItem *root = _view->root()->findChild<QQuickItem *>(QStringLiteral("tavRoot"));
        return root ? root->property("current").value<QQuickItem *>() : nullptr;
    }
    QQuickItem *top() const
    {
        Navigator *n = nav();
        return n && n->top() ? n->top()->content() : nullptr;
    }
    QString focusName() const { return QuickItems::focusName(_window); }
    // Where the focus is, for a failure's message: the focus item and its ancestors, and the window's state.
    QString focusChain() const
    {
        QStringList chain;
        for (QQuickItem *i = _window.activeFocusItem(); i; i = i->parentItem())
            chain << QStringLiteral("%1(%2)").arg(QString::fromLatin1(i->metaObject()->className()), i->objectName());
        return QStringLiteral("focus: [%1]; window active %2, focus window %3, phase %4")
            .arg(chain.join(u" < "))
            .arg(_window.isActive())
            .arg(QGuiApplication::focusWindow() == &_window ? "this" : QGuiApplication::focusWindow() ? "another" : "none")
            .arg(int(_session->phase()));
    }
    void key(int k) { QTest::keyClick(&_window, Qt::Key(k)); }
    bool walkTo(int arrow, const QString &name, int bound = 12)
    {
        for (int i = 0; i < bound; ++i) {
            if (focusName() == name)
                return true;
            // The focus can land a frame after the key (a list making its next delegate): wait for the move.
            const QString before = focusName();
            key(arrow);
            (void)QTest::qWaitFor([&] { return focusName() != before; }, 500);
        }
        return focusName() == name;
    }
    LiveGroupPtr group(const QString &key) const
    {
        const LiveBuildPtr build = _session->liveBuild();
        if (build)
            for (qsizetype c = 0; c < build->byCategory.size(); ++c)
                for (const LiveGroupPtr &g : build->byCategory.valueAt(c))
                    if (g->key == key)
                        return g;
        return nullptr;
    }
    template<typename T>
    T *controllerOf(QQuickItem *item) const
    {
        return item ? qobject_cast<T *>(item->property("controller").value<QObject *>()) : nullptr;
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
                       QList<FakePanelAnswer>{
                           FakePanelAnswer::enveloped(FakePanel::ok(FakePanel::deviceData(QStringLiteral("dk-1"), {}, false, options))),
                           FakePanelAnswer::enveloped(FakePanel::ok(FakePanel::deviceData(QStringLiteral("dk-1"), lists, true, options)))});

        Strings::setLang(QStringLiteral("en"));
        Nav *n = Nav::instance();
        n->pageInMs = n->pageOutMs = n->dialogMs = n->sheetMs = n->fieldMs = 0;
        TvFocus::instance()->setRevealDuration(0);
        RootSwitch::fadeMsDefault = 0;
        LogoMotion::instance()->setReducedMotion(true);
        TvKeys::install(false);
    }

    void cleanupTestCase()
    {
        _view.reset();
        SessionFace::setSession(nullptr);
        _session.reset();
        newPlayer = nullptr;
    }

    void theRoadWithTheRemote()
    {
        SessionOptions options;
        options.panelBases = _panel->bases();
        options.envelope = PanelEnvelope(FakePanel::testSecret);
        _session = std::make_unique<AppSession>(_dir.path() + QStringLiteral("/lists"), _log, PlatformInfo(), *_prefs,
                                                options);
        SessionFace::setSession(_session.get());
        _window.resize(1920, 1080);
        _window.show();
        _view = std::make_unique<RootView>(&_window);
        QVERIFY(_view->show(false));
        _window.requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(&_window));
        TvKeys::instance()->setModoControle(true);
        _session->start();

        // Sign-in: the device's identity, OK on the submit button.
        QTRY_COMPARE_WITH_TIMEOUT(_session->phase(), Phase::entry, 10000);
        QCOMPARE(_session->entryMode, EntryMode::mac);
        // The boot page fades out first and the sign-in form takes its focus after its first frame: slow on a busy machine.
        QTRY_VERIFY2_WITH_TIMEOUT(focusName() == QLatin1String("submitButton"), qPrintable(focusChain()), 10000);
        key(Qt::Key_Return);

        // The list opens at home on the first live channel's card; OK opens live TV on that channel.
        QTRY_VERIFY2_WITH_TIMEOUT(_session->phase() == Phase::home, qPrintable(describe(_log)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(focusName().startsWith(QLatin1String("card-l")), 10000);
        const QString homeCard = focusName();
        QQuickItem *home = page();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(nav()->depth() == 2 && top(), 3000);
        auto *live = controllerOf<LiveController>(top());
        QVERIFY(live && live->supervisor());
        LiveSupervisor *sup = live->supervisor();
        QTRY_VERIFY2_WITH_TIMEOUT(sup->started(), qPrintable(supState(sup) + u' ' + describe(_log)), 20000);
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
            QTRY_VERIFY2_WITH_TIMEOUT(sup->started(), qPrintable(supState(sup) + u' ' + describe(_log)), 20000);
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
        QTRY_VERIFY2_WITH_TIMEOUT(player->ready(), qPrintable(describe(_log)), 15000);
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
        QCOMPARE(_session->phase(), Phase::home);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), homeCard, 10000);
    }
};

QTEST_MAIN(TestE2eRoad)
#include "test_e2e_road.moc"
