// Start-up of the application library, and what the host executable hands it. The host starts the
// application loop, opens the main window and offers its platform services; the library's entry
// (tavlo_app_main) runs start-up in that window and the loop, and returns the exit code.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class AppLog;
class AppPrefs;
class AppSession;
class Clock;
class RootView;
class QQuickWindow;
class QWindow;

// The host's side: the main window and the platform services that exist on this platform.
struct HostServices
{
    // Raised whenever the layout below changes; the library refuses a host of another layout.
    static constexpr int currentAbi = 1;
    int abi = currentAbi;

    QQuickWindow *window = nullptr;  // the main window, shown

    // Application directories: the per-user application-support directory ("" when there is none).
    std::function<QString()> appSupportDir;
    // The preferences store: the file that holds it ("" keeps the preferences in memory only).
    std::function<QString()> prefsPath;
    // Package information.
    struct Package
    {
        QString appName;
        QString packageName;
        QString version;
        QString buildNumber;
    } package;
    // Where the application object sends exceptions that escaped event delivery.
    std::function<void(std::function<void(std::exception_ptr)>)> setUncaughtHandler;

    // For tests and scripts: the phase name after which the program ends with exit code 0 ("" for never).
    // At "home" it first waits for the catalog's background parts and its cache write. A run that does
    // not reach the phase within a bound ends with quitPhaseNotReached.
    QString quitAfterPhase;
};

using AppEntry = int (*)(HostServices *host);
inline constexpr char appEntryName[] = "tavlo_app_main";
// The exit code when start-up could not even begin (a host of another layout, no window).
inline constexpr int appEntryRefused = 2;
// The exit codes of a run with a quit-after phase that does not end well: the catalog at home did not
// complete, or the phase was not reached at all.
inline constexpr int quitCatalogIncomplete = 3;
inline constexpr int quitPhaseNotReached = 4;

namespace startup {
// Installs a message handler that drops debug and info output and passes everything else on to the
// handler that was installed before it (the error hooks installed afterwards chain in front of it).
void silenceDebugOutput();
// The lists directory: lookup() + "/lists"; "" when lookup gives "" or fails in any way.
QString listsDirFrom(const std::function<QString()> &lookup);
// Waits for the work still running on the worker pools (the catalog's lists, the live grouping). A run
// ends with this: the statics those jobs use die with the library, before the pools that would wait.
void drainWorkers();
}  // namespace startup

// "Paused or hidden" on this platform: the main window minimised or hidden, or the application Hidden or
// Suspended. Inactive (focus lost) changes nothing. Tells each change from foreground to background and
// back once.
class LifecycleWatch : public QObject
{
    Q_OBJECT
public:
    LifecycleWatch(QWindow *window, std::function<void()> onBackground, std::function<void()> onForeground,
                   QObject *parent = nullptr);

    bool background() const { return _background; }
    // Qt's application state (connected to QGuiApplication::applicationStateChanged).
    void applicationStateChanged(Qt::ApplicationState state);

private:
    void _update();

    QPointer<QWindow> _window;
    std::function<void()> _onBackground;
    std::function<void()> _onForeground;
    bool _appHidden = false;
    bool _background = false;
};

// The start-up sequence and what it builds, kept for the life of the process.
class Startup : public QObject
{
    Q_OBJECT
public:
    // The log must outlive this object. clock drives the key-idle hold-back (the system clock when null).
    Startup(HostServices host, AppLog &log, Clock *clock = nullptr, QObject *parent = nullptr);
    ~Startup() override;

    // The sequence, in its order. A step that fails throws; the caller's guard records it, and the later
    // steps do not run.
    void run();
    // Quitting: the log saved and the preferences flushed. Safe to call more than once.
    void finish();

    // A run with a quit-after phase: how long it may take to reach the phase (on the start-up clock), and
    // where its lines and its end go (stdout and the application's exit when not set).
    qint64 quitBoundMs = 60000;
    std::function<void(const QString &line)> reportLine;
    std::function<void(int code)> exitWith;

    AppSession *session() const { return _session.get(); }
    AppPrefs *prefs() const { return _prefs.get(); }
    RootView *view() const { return _view.get(); }
    LifecycleWatch *lifecycle() const { return _lifecycle; }
    const QString &listsDir() const { return _listsDir; }
    bool mpvLoaded() const { return _mpvLoaded; }

private:
    void _phaseChanged();
    void _quitAt(const QString &phase);
    void _quitBoundPassed();

    HostServices _host;
    AppLog &_log;
    Clock *_clock;
    std::unique_ptr<AppPrefs> _prefs;
    std::unique_ptr<AppSession> _session;
    std::unique_ptr<RootView> _view;
    LifecycleWatch *_lifecycle = nullptr;
    QString _listsDir;
    QString _lastPhase;
    bool _mpvLoaded = false;
    bool _quitting = false;
    bool _finished = false;
    quint64 _quitBoundTimer = 0;  // a Clock timer; 0 when none runs
};

// The entry's body: the log first, start-up under the guard, the application loop, then quitting.
int runApplication(HostServices &host);
