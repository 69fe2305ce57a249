// The host's application object, main window and platform services.
#pragma once

#include <QGuiApplication>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

struct HostServices;
class QLibrary;
class QSocketNotifier;

// The application loop. An exception that escapes the delivery of an event is handed to the uncaught
// handler (the application's log, once the library has set it) and the event counts as not handled.
// SIGINT and SIGTERM end the loop the ordinary way, so quitting still saves what it saves.
class HostApplication : public QGuiApplication
{
    Q_OBJECT
public:
    HostApplication(int &argc, char **argv);
    ~HostApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;
    void setUncaughtHandler(std::function<void(std::exception_ptr)> handler) { _uncaught = std::move(handler); }

private:
    void _signalled();

    std::function<void(std::exception_ptr)> _uncaught;
    QSocketNotifier *_signals = nullptr;
};

// The main window: title "Tavlo", 1280x720 to start with; F11 switches full screen on and off.
class MainWindow : public QQuickWindow
{
    Q_OBJECT
public:
    MainWindow();
    void toggleFullScreen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The application library, loaded at run time.
struct AppLibrary
{
    QString path;  // the file that was loaded
    QString error;  // why nothing was loaded
    std::function<int(HostServices *)> entry;  // empty when nothing was loaded
    std::shared_ptr<QLibrary> library;  // its handle; the library stays loaded until the process ends
};

// The places the library is looked for, in order: TAVLO_APP_LIBRARY when set (and nothing else), else
// beside the executable, the install layout's lib folder, and the build's library folder.
QStringList appLibraryCandidates(const QString &executableDir);
// Loads the first candidate that exists and resolves the library's entry.
AppLibrary loadAppLibrary(const QStringList &candidates);

// The platform services of this host: application directories (QStandardPaths, which follows the XDG
// variables), the preferences store's file and the package information.
void registerPlatformServices(HostServices &services, HostApplication &app);
