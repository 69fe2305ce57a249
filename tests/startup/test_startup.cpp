// Start-up in the process: debug output silenced with the other messages passed on, the lists directory,
// the lifecycle of the main window and the application, the first frame, the key-idle hook, a failing
// step, quitting, and exceptions out of event delivery. Runs with LIBMPV_LIBRARY_PATH pointing nowhere.
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/catalog/list_sync.h"
#include "core/log/app_log.h"
#include "core/log/error_hooks.h"
#include "startup.h"
#include "support/fake_panel.h"
#include "support/manual_clock.h"
#include "ui/content/catalog_memo.h"
#include "ui/keys/tv_keys.h"
#include "ui/root/root_view.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

QtMessageHandler g_outer = nullptr;
QList<std::pair<QtMsgType, QString>> g_seen;

// The handler below the silencer: records what reaches it, then lets QtTest see it.
void capture(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    g_seen.append({type, msg});
    if (g_outer && type != QtDebugMsg)
        g_outer(type, ctx, msg);
}

bool seen(const QString &msg)
{
    for (const auto &[type, text] : g_seen)
        if (text == msg)
            return true;
    return false;
}

QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString textOf(QQuickItem *root, const char *name)
{
    auto *item = root ? root->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// A main window and the host's services over one application directory.
struct Host
{
    QQuickWindow window;
    QString appDir;
    std::function<void(std::exception_ptr)> uncaught;

    explicit Host(QString dir) : appDir(std::move(dir))
    {
        window.resize(960, 540);
        window.show();
    }

    HostServices services()
    {
        HostServices h;
        h.window = &window;
        h.appSupportDir = [d = appDir] { return d; };
        h.prefsPath = [d = appDir] { return d.isEmpty() ? QString() : d + QStringLiteral("/prefs.json"); };
        h.package = {QStringLiteral("Tavlo"), QStringLiteral("tavlo"), QStringLiteral("2.0.3"), QString()};
        h.setUncaughtHandler = [this](std::function<void(std::exception_ptr)> fn) { uncaught = std::move(fn); };
        return h;
    }
};

// The panel is down: once the session shows the network phase no request is in flight, and start-up
// can go without leaving one behind.
bool settled(const Startup &start)
{
    return QTest::qWaitFor([&] { return start.session()->phase() == AppSession::Phase::network; }, 10000);
}

const AppLogEvent *findEvent(const AppLog &log, const QString &kind, const QString &msg)
{
    for (const AppLogEvent &e : log.events())
        if (e.kind == kind && e.msg == msg)
            return &e;
    return nullptr;
}

}  // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void silencedOutput_data();
    void silencedOutput();
    void listsDir_data();
    void listsDir();
    void drainWaitsForWorkers();
    void lifecycle_data();
    void lifecycle();
    void firstFrame_data();
    void firstFrame();
    void followsTheSession();
    void keyIdleHook();
    void failedStepStopsTheSequence();
    void quittingSaves();
    void uncaughtGoesToTheLog();
    void quitAfterPhaseIsBounded_data();
    void quitAfterPhaseIsBounded();
};

void TestStartup::initTestCase()
{
    g_outer = qInstallMessageHandler(capture);
    startup::silenceDebugOutput();
    qputenv("TAVLO_PANEL_SECRET", FakePanel::testSecret.toLatin1());
}

void TestStartup::init()
{
    // Nothing listens there: the panel fails at once.
    qputenv("TAVLO_PANEL_HOSTS", QByteArray("127.0.0.1:") + QByteArray::number(TestServer::closedPort()));
}

void TestStartup::silencedOutput_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("passedOn");
    QTest::newRow("debug") << int(QtDebugMsg) << false;
    QTest::newRow("info") << int(QtInfoMsg) << false;
    QTest::newRow("warning") << int(QtWarningMsg) << true;
    QTest::newRow("critical") << int(QtCriticalMsg) << true;
}

void TestStartup::silencedOutput()
{
    QFETCH(int, type);
    QFETCH(bool, passedOn);
    // The error hooks sit in front of the silencer; both pass on what they do not drop.
    AppLog log;
    installErrorHooks(&log);
    const QString msg = QStringLiteral("message %1").arg(type);
    QMessageLogger logger;
    switch (QtMsgType(type)) {
    case QtDebugMsg: logger.debug("%s", qPrintable(msg)); break;
    case QtInfoMsg: logger.info("%s", qPrintable(msg)); break;
    case QtWarningMsg: logger.warning("%s", qPrintable(msg)); break;
    default: logger.critical("%s", qPrintable(msg)); break;
    }
    QCOMPARE(seen(msg), passedOn);
    QCOMPARE(findEvent(log, AppLogEvent::uncaughtKind(), msg) != nullptr, type == int(QtCriticalMsg));
}

void TestStartup::listsDir_data()
{
    QTest::addColumn<int>("lookup");  // 0 none, 1 a folder, 2 "", 3 throws
    QTest::addColumn<QString>("expected");
    QTest::newRow("application-support folder") << 1 << QStringLiteral("/data/Tavlo/lists");
    QTest::newRow("no folder") << 2 << QString();
    QTest::newRow("lookup fails") << 3 << QString();
    QTest::newRow("no service") << 0 << QString();
}

void TestStartup::listsDir()
{
    QFETCH(int, lookup);
    QFETCH(QString, expected);
    std::function<QString()> fn;
    if (lookup == 1)
        fn = [] { return QStringLiteral("/data/Tavlo"); };
    else if (lookup == 2)
        fn = [] { return QString(); };
    else if (lookup == 3)
        fn = []() -> QString { throw std::runtime_error("no folder service"); };
    QCOMPARE(startup::listsDirFrom(fn), expected);
}

void TestStartup::lifecycle_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("told");  // B: background, F: foreground
    QTest::newRow("window hidden and shown") << QStringList{"hide", "show"} << "BF";
    QTest::newRow("window minimised and restored") << QStringList{"minimise", "restore"} << "BF";
    QTest::newRow("focus lost changes nothing") << QStringList{"inactive", "active"} << "";
    QTest::newRow("application hidden, inactive, resumed") << QStringList{"hidden", "inactive", "active"} << "BF";
    QTest::newRow("application suspended") << QStringList{"suspended", "active"} << "BF";
    QTest::newRow("foreground only when every cause ended")
        << QStringList{"minimise", "hidden", "restore", "inactive", "active"} << "BF";
    QTest::newRow("told once however many causes") << QStringList{"hide", "hidden", "minimise"} << "B";
}

void TestStartup::lifecycle()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, told);
    QWindow window;
    window.resize(320, 180);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString calls;
    LifecycleWatch watch(
        &window, [&] { calls += u'B'; }, [&] { calls += u'F'; });
    for (const QString &step : steps) {
        if (step == QLatin1String("hide")) {
            window.hide();
            QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 2000);
        } else if (step == QLatin1String("show")) {
            window.show();
            QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 2000);
        } else if (step == QLatin1String("minimise")) {
            window.showMinimized();
            QTRY_VERIFY_WITH_TIMEOUT(window.windowStates() & Qt::WindowMinimized, 2000);
        } else if (step == QLatin1String("restore")) {
            window.showNormal();
            QTRY_VERIFY_WITH_TIMEOUT(!(window.windowStates() & Qt::WindowMinimized), 2000);
        } else if (step == QLatin1String("hidden")) {
            watch.applicationStateChanged(Qt::ApplicationHidden);
        } else if (step == QLatin1String("suspended")) {
            watch.applicationStateChanged(Qt::ApplicationSuspended);
        } else if (step == QLatin1String("inactive")) {
            watch.applicationStateChanged(Qt::ApplicationInactive);
        } else if (step == QLatin1String("active")) {
            watch.applicationStateChanged(Qt::ApplicationActive);
        }
    }
    QCOMPARE(calls, told);
    QCOMPARE(watch.background(), told.endsWith(u'B'));
}

void TestStartup::firstFrame_data()
{
    QTest::addColumn<QString>("storedLang");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing stored") << QString() << QStringLiteral("Carregando…");
    QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Loading…");
    QTest::newRow("another language") << QStringLiteral("fr") << QStringLiteral("Carregando…");
}

void TestStartup::firstFrame()
{
    QFETCH(QString, storedLang);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    if (!storedLang.isEmpty()) {
        QFile f(dir.path() + QStringLiteral("/prefs.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("lang"), storedLang}}).toJson());
    }
    Host host(dir.path());
    AppLog log;
    Startup start(host.services(), log);
    QVERIFY(guardErrors(&log, [&] { start.run(); }));

    // Before the event loop has turned: the root view is there and shows the boot phase.
    QVERIFY(start.session());
    QCOMPARE(start.session()->phase(), AppSession::Phase::boot);
    QVERIFY(start.view() && start.view()->root());
    QCOMPARE(start.view()->root()->parentItem(), host.window.contentItem());
    QCOMPARE(textOf(start.view()->root(), "bootLoading"), shown);
    QCOMPARE(host.window.title(), QStringLiteral("Tavlo"));
    QCOMPARE(start.listsDir(), dir.path() + QStringLiteral("/lists"));
    QVERIFY(start.session()->sync->beforeApply);

    // No libmpv here: recorded once as a native failure, and start-up went on.
    QVERIFY(!start.mpvLoaded());
    QVERIFY(findEvent(log, AppLogEvent::nativeKind(), QStringLiteral("libmpv: library not found")));
    QVERIFY(settled(start));
}

void TestStartup::followsTheSession()
{
    // A panel that knows the device but has no list for it yet: the sign-in phase.
    FakePanel panel(QList<bool>{false});
    QVERIFY(panel.isListening());
    panel.script(-1, QStringLiteral("/playlist_information"),
                 FakePanelAnswer::enveloped(FakePanel::ok(FakePanel::deviceData(QStringLiteral("k1"), {}, false))));
    qputenv("TAVLO_PANEL_HOSTS", QUrl(panel.bases().first()).authority().toUtf8());

    QTemporaryDir dir;
    Host host(dir.path());
    AppLog log;
    Startup start(host.services(), log);
    QVERIFY(guardErrors(&log, [&] { start.run(); }));
    QTRY_COMPARE_WITH_TIMEOUT(start.session()->phase(), AppSession::Phase::entry, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(textOf(start.view()->root(), "entryTitle"), QStringLiteral("Entrar"), 2000);

    // Hiding the window is the background: the pending event goes up at once.
    log.add(AppLogEvent::loadKind(), QStringLiteral("hidden window"), QStringLiteral("test"));
    QVERIFY(!start.lifecycle()->background());
    host.window.hide();
    QVERIFY(start.lifecycle()->background());
    QTRY_VERIFY_WITH_TIMEOUT(!panel.requestsFor(QStringLiteral("/app_log")).isEmpty(), 5000);
    host.window.show();
    QVERIFY(!start.lifecycle()->background());
}

void TestStartup::keyIdleHook()
{
    QTemporaryDir dir;
    Host host(dir.path());
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    ManualClock clock;
    AppLog log;
    Startup start(host.services(), log, &clock);
    QVERIFY(guardErrors(&log, [&] { start.run(); }));
    const auto hook = start.session()->sync->beforeApply;
    QVERIFY(hook);

    // The key layer's stopwatch runs from start-up: 1.2 s later, with no key, results apply at once.
    QVERIFY(TvKeys::installed());
    clock.advance(1200);
    bool done = false;
    auto first = hook().then([&] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 1000);

    // Right after a key they wait until 1.2 s passed without one; a held key (its repeats) holds them on.
    QTest::keyClick(&host.window, Qt::Key_Down);
    QCOMPARE(TvKeys::instance()->sinceLastKey(), 0);
    done = false;
    auto second = hook().then([&] { done = true; });
    for (int i = 0; i < 5; ++i) {
        clock.advance(1000);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&host.window, &repeat);
        QCoreApplication::processEvents();
        QVERIFY(!done);
    }
    QTest::keyRelease(&host.window, Qt::Key_Down);
    clock.advance(1000);
    QCoreApplication::processEvents();
    QVERIFY(!done);
    clock.advance(300);
    QTRY_VERIFY_WITH_TIMEOUT(done, 1000);
    QVERIFY(settled(start));
}

void TestStartup::failedStepStopsTheSequence()
{
    QTemporaryDir dir;
    Host host(dir.path());
    HostServices services = host.services();
    services.prefsPath = []() -> QString { throw std::runtime_error("store unavailable"); };
    AppLog log;
    Startup start(services, log);
    QVERIFY(!guardErrors(&log, [&] { start.run(); }));
    QVERIFY(findEvent(log, AppLogEvent::uncaughtKind(), QStringLiteral("store unavailable")));
    // The steps after it did not run.
    QVERIFY(!start.session());
    QVERIFY(!start.view());
    QVERIFY(host.window.contentItem()->childItems().isEmpty());
}

void TestStartup::quittingSaves()
{
    QTemporaryDir dir;
    Host host(dir.path());
    AppLog log;
    {
        Startup start(host.services(), log);
        QVERIFY(guardErrors(&log, [&] { start.run(); }));
        QVERIFY(settled(start));
        // A repeat is only saved by the next persist.
        log.add(AppLogEvent::loadKind(), QStringLiteral("twice"), QStringLiteral("test"));
        log.add(AppLogEvent::loadKind(), QStringLiteral("twice"), QStringLiteral("test"));
        start.finish();

        const QJsonObject stored = readJson(dir.path() + QStringLiteral("/prefs.json"));
        QVERIFY(!stored.value(QStringLiteral("device_mac")).toString().isEmpty());
        const QJsonArray queue =
            QJsonDocument::fromJson(stored.value(QStringLiteral("app_log_queue")).toString().toUtf8()).array();
        bool found = false;
        for (const QJsonValue &e : queue)
            found = found ||
                    (e[QStringLiteral("msg")] == QStringLiteral("twice") && e[QStringLiteral("count")].toInt() == 2);
        QVERIFY(found);
    }
    // Once start-up is gone the log no longer writes into the preferences it held.
    log.add(AppLogEvent::loadKind(), QStringLiteral("after the end"), QStringLiteral("test"));
    QVERIFY(findEvent(log, AppLogEvent::loadKind(), QStringLiteral("after the end")));
}

void TestStartup::uncaughtGoesToTheLog()
{
    QTemporaryDir dir;
    Host host(dir.path());
    AppLog log;
    Startup start(host.services(), log);
    QVERIFY(guardErrors(&log, [&] { start.run(); }));
    QVERIFY(host.uncaught);
    host.uncaught(std::make_exception_ptr(std::runtime_error("escaped a slot")));
    QVERIFY(findEvent(log, AppLogEvent::uncaughtKind(), QStringLiteral("escaped a slot")));
    QVERIFY(settled(start));
}

void TestStartup::quitAfterPhaseIsBounded_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("failingStep");
    QTest::addColumn<QList<int>>("codes");  // the run's end, by then
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("reached at once") << "boot" << false << QList<int>{0} << "phase boot";
    QTest::newRow("never reached") << "home" << false << QList<int>{quitPhaseNotReached}
                                   << "phase home not reached within 60 s; last phase network";
    QTest::newRow("start-up failed") << "home" << true << QList<int>{quitPhaseNotReached}
                                     << "phase home not reached within 60 s; last phase none";
}

// A run told to quit after a phase ends within the bound whatever happens: with 0 once it reached the
// phase, else with its own code and the phase it got to.
void TestStartup::quitAfterPhaseIsBounded()
{
    QFETCH(QString, phase);
    QFETCH(bool, failingStep);
    QFETCH(QList<int>, codes);
    QFETCH(QString, lastLine);
    QTemporaryDir dir;
    Host host(dir.path());
    HostServices services = host.services();
    services.quitAfterPhase = phase;
    if (failingStep)
        services.prefsPath = []() -> QString { throw std::runtime_error("store unavailable"); };
    ManualClock clock;
    AppLog log;
    Startup start(services, log, &clock);
    QStringList lines;
    QList<int> ended;
    start.reportLine = [&](const QString &line) { lines << line; };
    start.exitWith = [&](int code) { ended << code; };
    QCOMPARE(guardErrors(&log, [&] { start.run(); }), !failingStep);
    if (!failingStep)
        QVERIFY(settled(start));
    QCoreApplication::processEvents();

    clock.advance(start.quitBoundMs - 1);
    QCoreApplication::processEvents();
    QCOMPARE(ended.isEmpty(), codes.first() != 0);
    clock.advance(1);
    QTRY_COMPARE_WITH_TIMEOUT(ended, codes, 2000);
    clock.advance(start.quitBoundMs);  // nothing more: one end only
    QCoreApplication::processEvents();
    QCOMPARE(ended, codes);
    QCOMPARE(lines.value(lines.size() - 1), lastLine);
}

QTEST_MAIN(TestStartup)
// A run that ends while the catalog's lists are still being made waits for them: their jobs use statics
// of the library, which die before the pools would wait for the jobs.
void TestStartup::drainWaitsForWorkers()
{
    std::atomic<bool> release{false}, memoDone{false}, globalDone{false};
    CatalogMemoHub::pool().start([&] {
        while (!release.load())
            std::this_thread::yield();
        memoDone = true;
    });
    QThreadPool::globalInstance()->start([&] {
        while (!release.load())
            std::this_thread::yield();
        globalDone = true;
    });
    std::thread releaser([&] {
        // Both jobs are under way before they are let go.
        while (CatalogMemoHub::pool().activeThreadCount() == 0 || QThreadPool::globalInstance()->activeThreadCount() == 0)
            std::this_thread::yield();
        release = true;
    });
    startup::drainWorkers();
    const bool bothDone = memoDone.load() && globalDone.load();
    release = true;  // lets a job go that the drain did not wait for
    releaser.join();
    QVERIFY(bothDone);
}

#include "test_startup.moc"
