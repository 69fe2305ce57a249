/*
 * Supplies what the program needs around its application library: the application object, the main
 * window, the search for the library and the platform services. Termination signals reach the
 * event loop through a socket pair and end in an ordinary quit, and exceptions thrown during event
 * delivery are stopped in notify. The library is looked for in a list of candidate paths, and the
 * first file that exists decides the outcome, either an entry point or an error text. The handler
 * for uncaught exceptions arrives later through the services and is kept by the application
 * object.
 */
#include "host_application.h"

#include "startup.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibrary>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#ifndef TAVLO_VERSION
#define TAVLO_VERSION "0"
#endif
#ifndef TAVLO_BUILD_LIB_DIR
#define TAVLO_BUILD_LIB_DIR ""
#endif

namespace {

// The signal handler writes to the first end and the notifier reads the second. They are global
// because a plain signal handler is given no context; -1 means not open.
int g_signalFds[2] = {-1, -1};

// A signal can interrupt the program at any point, even inside Qt or the allocator, so the handler
// writes one byte and leaves the rest to the event loop.
void onSignal(int)
{
    const char c = 1;
    if (g_signalFds[0] >= 0)
        (void)!::write(g_signalFds[0], &c, 1);
}

}  // namespace

// --- HostApplication -----------------------------------------------------------------------------------

HostApplication::HostApplication(int &argc, char **argv) : QGuiApplication(argc, argv)
{
    // The handlers are installed only once the pair and its notifier exist. If the pair cannot be
    // made, both signals keep their current handling.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) == 0) {
        _signals = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
        connect(_signals, &QSocketNotifier::activated, this, &HostApplication::_signalled);
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    }
}

HostApplication::~HostApplication()
{
    // Default handling comes back before the descriptors are closed, so a late signal cannot write
    // to a closed or reused number.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    for (int &fd : g_signalFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        if (_uncaught) {
            // The handler may throw too, and that exception must not travel into Qt's event loop
            // either, so it is dropped here.
            try {
                _uncaught(std::current_exception());
            } catch (...) {
            }
        } else {
            std::fprintf(stderr, "tavlo: an exception escaped the delivery of an event\n");
        }
        return false;
    }
}

void HostApplication::_signalled()
{
    char c;
    (void)!::read(g_signalFds[1], &c, 1);
    quit();
}

// --- MainWindow ----------------------------------------------------------------------------------------

MainWindow::MainWindow()
{
    setTitle(QStringLiteral("Tavlo"));
    setColor(QColor(0x0b, 0x0d, 0x12));
    setMinimumSize(QSize(640, 360));
    resize(1280, 720);
}

void MainWindow::toggleFullScreen()
{
    if (windowStates() & Qt::WindowFullScreen)
        showNormal();
    else
        showFullScreen();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        // A held F11 sends repeats, which are accepted but ignored; otherwise the window would
        // keep switching back and forth.
        if (!event->isAutoRepeat())
            toggleFullScreen();
        event->accept();
        return;
    }
    QQuickWindow::keyPressEvent(event);
}

// --- The application library ---------------------------------------------------------------------------

QStringList appLibraryCandidates(const QString &executableDir)
{
    // A path set in the environment replaces the whole list, so no other place is tried.
    const QString chosen = qEnvironmentVariable("TAVLO_APP_LIBRARY");
    if (!chosen.isEmpty())
        return {chosen};
#ifdef Q_OS_MACOS
    const QString file = QStringLiteral("/libtavlo_app.dylib");
    QStringList dirs{executableDir + QStringLiteral("/../Frameworks"), executableDir};
#else
    const QString file = QStringLiteral("/libtavlo_app.so");
    QStringList dirs{executableDir, executableDir + QStringLiteral("/../lib")};
#endif
    if (const QString build = QStringLiteral(TAVLO_BUILD_LIB_DIR); !build.isEmpty())
        dirs << build;
    QStringList candidates;
    for (const QString &dir : dirs) {
        // Cleaning resolves the "..", so /opt/tavlo/bin/../lib becomes /opt/tavlo/lib, and a
        // folder reached in two ways is listed once.
        const QString path = QDir::cleanPath(dir + file);
        if (!candidates.contains(path))
            candidates << path;
    }
    return candidates;
}

AppLibrary loadAppLibrary(const QStringList &candidates)
{
    AppLibrary result;
    for (const QString &path : candidates) {
        // Only a missing file moves on to the next candidate. One that exists but fails to load or
        // lacks the entry ends the search with its own error, so a broken library is not hidden by
        // another copy further on.
        if (!QFileInfo(path).isFile())
            continue;
        // Deleting the handle does not unload the library.
        auto lib = std::make_shared<QLibrary>(path);
        if (!lib->load()) {
            result.error = QStringLiteral("cannot load %1: %2").arg(path, lib->errorString());
            return result;
        }
        const auto entry = reinterpret_cast<AppEntry>(lib->resolve(appEntryName));
        if (!entry) {
            result.error = QStringLiteral("%1 has no entry %2").arg(path, QString::fromLatin1(appEntryName));
            lib->unload();
            return result;
        }
        result.path = path;
        result.entry = entry;
        result.library = std::move(lib);
        return result;
    }
    result.error =
        QStringLiteral("the application library was not found (looked for %1)").arg(candidates.join(QStringLiteral(", ")));
    return result;
}

// --- Platform services ---------------------------------------------------------------------------------

void registerPlatformServices(HostServices &services, HostApplication &app)
{
    services.appSupportDir = [] { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); };
    services.prefsPath = [] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return dir.isEmpty() ? QString() : dir + QStringLiteral("/prefs.json");
    };
    // The display name is read at this moment, so it has to be set on the application before this
    // call.
    services.package = {QGuiApplication::applicationDisplayName(), QStringLiteral("tavlo"), QStringLiteral(TAVLO_VERSION),
                        QString()};
    // Holds the application by reference, so it must outlive any use of this function.
    services.setUncaughtHandler = [&app](std::function<void(std::exception_ptr)> handler) {
        app.setUncaughtHandler(std::move(handler));
    };
}
