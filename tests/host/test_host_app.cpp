// The host's parts in the process: exceptions out of event delivery, F11, where the application library
// is looked for and how a wrong one is refused, and the platform services' folders.
#include "host_application.h"
#include "startup.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <stdexcept>

namespace {

// Throws only for QEvent::User and hands every other type to QObject, so one object gives both a
// failing and an ordinary delivery.
class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("thrown in delivery");
        return QObject::event(e);
    }
};

// An exception_ptr cannot be read directly, so it is rethrown here and caught by type. The pointer
// must not be null, and anything not derived from std::exception reads as "?".
QString messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

}  // namespace

class TestHostApp : public QObject
{
    Q_OBJECT

private slots:
    void uncaughtEvents();
    void fullScreenKey();
    void libraryCandidates();
    void loadLibrary_data();
    void loadLibrary();
    void platformServices();
};

void TestHostApp::uncaughtEvents()
{
    // The cast holds because main() builds a HostApplication before the tests run.
    auto *app = static_cast<HostApplication *>(QCoreApplication::instance());
    Thrower target;
    QEvent event(QEvent::User);
    // Before the library sets its handler: reported on the error output, and the event is not handled.
    QVERIFY(!QCoreApplication::sendEvent(&target, &event));

    QStringList caught;
    app->setUncaughtHandler([&](std::exception_ptr e) { caught << messageOf(e); });
    QVERIFY(!QCoreApplication::sendEvent(&target, &event));
    QCOMPARE(caught, QStringList{QStringLiteral("thrown in delivery")});
    // Ordinary events go on as before.
    QEvent other(QEvent::Type(QEvent::User + 1));
    // User + 1 is not the type Thrower throws for, so the list must still hold just the one
    // message.
    QCoreApplication::sendEvent(&target, &other);
    QCOMPARE(caught.size(), 1);
    // The handler refers to the local list, and the application outlives this function. Left in
    // place, it would write to a dead object at the next exception.
    app->setUncaughtHandler({});
}

void TestHostApp::fullScreenKey()
{
    MainWindow window;
    QCOMPARE(window.title(), QStringLiteral("Tavlo"));
    QCOMPARE(window.size(), QSize(1280, 720));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!(window.windowStates() & Qt::WindowFullScreen));
    QTest::keyClick(&window, Qt::Key_F11);
    // The window system may apply the state change later than the key event, so the state is
    // polled for up to two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window.windowStates() & Qt::WindowFullScreen, 2000);
    QTest::keyClick(&window, Qt::Key_F11);
    QTRY_VERIFY_WITH_TIMEOUT(!(window.windowStates() & Qt::WindowFullScreen), 2000);
    // With a modifier it is an ordinary key.
    QTest::keyClick(&window, Qt::Key_F11, Qt::ShiftModifier);
    QVERIFY(!(window.windowStates() & Qt::WindowFullScreen));
}

void TestHostApp::libraryCandidates()
{
    // The variable replaces the whole list instead of being put in front of it: one candidate
    // comes back, and the given folder plays no part.
    qputenv("TAVLO_APP_LIBRARY", "/opt/elsewhere/libtavlo_app.so");
    QCOMPARE(appLibraryCandidates(QStringLiteral("/opt/tavlo/bin")), QStringList{"/opt/elsewhere/libtavlo_app.so"});
    qunsetenv("TAVLO_APP_LIBRARY");
    const QStringList found = appLibraryCandidates(QStringLiteral("/opt/tavlo/bin"));
    // Checked first, because the next lines index the first two entries. The order matters, as the
    // folder beside the executable comes before its sibling lib folder, and the path set at build
    // time is last.
    QVERIFY(found.size() >= 2);
    QCOMPARE(found[0], QStringLiteral("/opt/tavlo/bin/libtavlo_app.so"));
    QCOMPARE(found[1], QStringLiteral("/opt/tavlo/lib/libtavlo_app.so"));
    QCOMPARE(found.last(), QDir::cleanPath(QStringLiteral(TAVLO_APP_LIB)));
}

void TestHostApp::loadLibrary_data()
{
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("error");
    QTest::newRow("none exists")
        << QStringList{"/nonexistent/a.so", "/nonexistent/b.so"} << false
        << QStringLiteral("the application library was not found (looked for /nonexistent/a.so, /nonexistent/b.so)");
    QTest::newRow("another library") << QStringList{NOT_AN_APP_LIB} << false
                                     << QStringLiteral(NOT_AN_APP_LIB " has no entry tavlo_app_main");
    // The missing first path is passed over without leaving an error behind.
    QTest::newRow("the first that exists") << QStringList{"/nonexistent/a.so", TAVLO_APP_LIB} << true << QString();
}

void TestHostApp::loadLibrary()
{
    QFETCH(QStringList, candidates);
    QFETCH(bool, loaded);
    QFETCH(QString, error);
    const AppLibrary lib = loadAppLibrary(candidates);
    QCOMPARE(bool(lib.entry), loaded);
    QCOMPARE(lib.error, error);
    // The one row that loads has its usable library last in the list, so last() is the path
    // expected.
    if (loaded)
        QCOMPARE(lib.path, candidates.last());
}

void TestHostApp::platformServices()
{
    auto *app = static_cast<HostApplication *>(QCoreApplication::instance());
    HostServices services;
    registerPlatformServices(services, *app);
    // The test's XDG_DATA_HOME: the folders follow it.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The run has to set this variable; both paths below are built from it.
    QVERIFY(!data.isEmpty());
    QCOMPARE(services.appSupportDir(), data + QStringLiteral("/Tavlo"));
    QCOMPARE(services.prefsPath(), data + QStringLiteral("/Tavlo/prefs.json"));
    QCOMPARE(services.package.version, QStringLiteral(TAVLO_VERSION));
    bool set = false;
    // Set through the services but triggered by an event the application delivers, which shows
    // that the two share one handler. It refers to a local flag, so it is cleared at the end.
    services.setUncaughtHandler([&](std::exception_ptr) { set = true; });
    Thrower target;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&target, &event);
    QVERIFY(set);
    app->setUncaughtHandler({});
}

int main(int argc, char *argv[])
{
    // Qt puts the application name into its standard data folders and would otherwise take the
    // name of the executable.
    QGuiApplication::setApplicationName(QStringLiteral("Tavlo"));
    HostApplication app(argc, argv);
    TestHostApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_host_app.moc"
