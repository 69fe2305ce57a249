#include "startup.h"

#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/catalog/list_sync.h"
#include "core/catalog/records.h"
#include "core/device/platform_info.h"
#include "core/log/app_log.h"
#include "core/log/error_hooks.h"
#include "core/time/clock.h"
#include "ui/canvas/tav_env.h"
#include "ui/content/catalog_memo.h"
#include "ui/keys/tv_keys.h"
#include "ui/kit/text_style.h"
#include "ui/playback/mpv_library.h"
#include "ui/root/root_view.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QThreadPool>
#include <QWindow>
#include <clocale>
#include <cstdio>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace {

QtMessageHandler g_beforeSilence = nullptr;
std::once_flag g_silenceOnce;

void silentHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    if (g_beforeSilence) {
        g_beforeSilence(type, ctx, msg);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, ctx, msg).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

// A line for the caller of a test run (debug output is silenced, so these go straight to stdout).
void report(const QString &line)
{
    std::fprintf(stdout, "tavlo: %s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Runs a task that nobody awaits: a failure it throws is recorded like any uncaught one.
QCoro::Task<void> guarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        recordUncaught(std::current_exception());
    }
}

QString countsLine(const QVariantMap &counts)
{
    QStringList parts;
    for (const char *key : {"live", "movies", "series", "liveCats", "vodCats", "seriesCats"})
        parts << QString::fromLatin1(key) + u'=' + QString::number(counts.value(QString::fromLatin1(key)).toLongLong());
    return QStringLiteral("catalog ") + parts.join(u' ');
}

// The lines and the end of a run with a quit-after phase.
void say(Startup &start, const QString &line)
{
    if (start.reportLine)
        start.reportLine(line);
    else
        report(line);
}

void endRun(Startup &start, int code)
{
    if (start.exitWith)
        start.exitWith(code);
    else
        QCoreApplication::exit(code);
}

// At home the run ends only once the background parts arrived and the cache write has run, so that a
// test sees the whole catalog on disk. Bounded: a catalog that never completes ends the run with 3.
QCoro::Task<void> quitAtHome(QPointer<Startup> self)
{
    constexpr qint64 boundMs = 60000;
    Clock *clock = Clock::system();
    const qint64 until = clock->monotonicMs() + boundMs;
    bool complete = false;
    while (self && self->session() && clock->monotonicMs() < until) {
        const std::shared_ptr<Catalog> catalog = self->session()->list().catalog();
        if (catalog && catalog->pending.isEmpty() && catalog->at) {
            complete = true;
            break;
        }
        co_await clock->sleep(50);
    }
    if (!self || !self->session())
        co_return;
    if (!complete) {
        say(*self, QStringLiteral("catalog not complete"));
        endRun(*self, quitCatalogIncomplete);
        co_return;
    }
    co_await self->session()->sync->settle();
    if (!self || !self->session())
        co_return;
    say(*self, countsLine(self->session()->catalogCounts()));
    endRun(*self, 0);
}

}  // namespace

// --- Helpers -------------------------------------------------------------------------------------------

namespace startup {

void silenceDebugOutput()
{
    std::call_once(g_silenceOnce, [] { g_beforeSilence = qInstallMessageHandler(silentHandler); });
}

void drainWorkers()
{
    CatalogMemoHub::pool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
}

QString listsDirFrom(const std::function<QString()> &lookup)
{
    try {
        if (!lookup)
            return {};
        const QString dir = lookup();
        if (dir.isEmpty())
            return {};
        return dir + QStringLiteral("/lists");
    } catch (...) {
        return {};
    }
}

}  // namespace startup

// --- LifecycleWatch ------------------------------------------------------------------------------------

LifecycleWatch::LifecycleWatch(QWindow *window, std::function<void()> onBackground, std::function<void()> onForeground,
                               QObject *parent)
    : QObject(parent), _window(window), _onBackground(std::move(onBackground)), _onForeground(std::move(onForeground))
{
    if (window) {
        connect(window, &QWindow::visibleChanged, this, &LifecycleWatch::_update);
        connect(window, &QWindow::windowStateChanged, this, &LifecycleWatch::_update);
        _background = !window->isVisible() || (window->windowStates() & Qt::WindowMinimized);
    }
}

void LifecycleWatch::applicationStateChanged(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended: _appHidden = true; break;
    case Qt::ApplicationActive: _appHidden = false; break;
    case Qt::ApplicationInactive: return;
    }
    _update();
}

void LifecycleWatch::_update()
{
    if (!_window)
        return;
    const bool background = _appHidden || !_window->isVisible() || (_window->windowStates() & Qt::WindowMinimized);
    if (background == _background)
        return;
    _background = background;
    const auto &fn = background ? _onBackground : _onForeground;
    if (fn)
        fn();
}

// --- Startup -------------------------------------------------------------------------------------------

Startup::Startup(HostServices host, AppLog &log, Clock *clock, QObject *parent)
    : QObject(parent), _host(std::move(host)), _log(log), _clock(clock ? clock : Clock::system())
{
}

Startup::~Startup()
{
    if (_quitBoundTimer)
        _clock->cancel(_quitBoundTimer);
    finish();
    // Nothing records into the log from here on, and it lets go of the session and the preferences,
    // which go below; the log itself belongs to the caller.
    errorhooks::forget(&_log);
    _log.setScrubSource({});
    _log.attach(AppLogStore{});
    // The page and the watchers go before the session they show and call; the session before the
    // preferences it reads.
    delete _lifecycle;
    _view.reset();
    _session.reset();
    TvKeys::instance()->setClock(nullptr);
    _prefs.reset();
}

void Startup::run()
{
    // A scripted run never hangs: short of its phase (a step failed, the panel never answers), it ends
    // after the bound with the phase it reached.
    if (!_host.quitAfterPhase.isEmpty() && !_quitting && !_quitBoundTimer)
        _quitBoundTimer = _clock->start(quitBoundMs, this, [this] {
            _quitBoundTimer = 0;
            _quitBoundPassed();
        });

    // Debug output goes nowhere (the guard's echo of uncaught failures included).
    startup::silenceDebugOutput();

    // Failures reported by the toolkit go to the log; so do exceptions that escape event delivery.
    installErrorHooks(&_log);
    if (_host.setUncaughtHandler)
        _host.setUncaughtHandler([](std::exception_ptr error) { recordUncaught(error); });

    // The media player library, opened by name; the program goes on without it (nothing plays).
    _mpvLoaded = MpvLibrary::load();
    if (_mpvLoaded)
        std::setlocale(LC_NUMERIC, "C");
    else
        _log.add(AppLogEvent::nativeKind(), QStringLiteral("libmpv: ") + MpvLibrary::error(), QStringLiteral("start-up"));

    // The preferences and the platform facts.
    const QString prefsPath = _host.prefsPath ? _host.prefsPath() : QString();
    if (prefsPath.isEmpty())
        _prefs = std::make_unique<AppPrefs>(std::make_unique<MemoryKeyValueStore>());
    else
        _prefs = AppPrefs::load(prefsPath);
    const PlatformInfo platform = PlatformInfo::load();
    // The TV fact is copied once, before the first view reads it.
    TavEnv::instance()->setTvDevice(platform.isTv);

    _listsDir = startup::listsDirFrom(_host.appSupportDir);

    // The language of the first frame, and the bundled faces for every text.
    Strings::setLang(_prefs->lang());
    tavlo::ui::loadFonts();
    _view = std::make_unique<RootView>(_host.window);

    // The key layer, whose time since the last key holds the catalog loader's background parts back.
    TvKeys::instance()->setClock(_clock);
    TvKeys::install(platform.isTv);

    _session = std::make_unique<AppSession>(_listsDir, _log, platform, *_prefs);
    connect(&_session->stage(), &SessionPhase::phaseChanged, this, &Startup::_phaseChanged);
    SessionFace::setSession(_session.get());

    Clock *clock = _clock;
    _session->sync->beforeApply = [clock]() -> QCoro::Task<void> {
        return waitKeysIdle([] { return TvKeys::instance()->sinceLastKey(); }, clock);
    };

    // The root view is attached before the session starts, so the first frame shows the boot phase.
    if (!_view->show(platform.isTv))
        throw std::runtime_error("the root view could not be built");

    // The session hears when the application goes to the background and comes back.
    AppSession *session = _session.get();
    _lifecycle = new LifecycleWatch(
        _host.window, [session] { session->onBackground(); }, [session] { session->onForeground(); });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, _lifecycle, &LifecycleWatch::applicationStateChanged);

    _phaseChanged();
    guarded(_session->start());
}

void Startup::finish()
{
    if (_finished)
        return;
    _finished = true;
    _log.persist();
    if (_prefs)
        _prefs->flush();
}

void Startup::_phaseChanged()
{
    if (!_session || _host.quitAfterPhase.isEmpty() || _quitting)
        return;
    const QString phase = _session->phaseName();
    if (phase == _lastPhase)
        return;
    _lastPhase = phase;
    say(*this, QStringLiteral("phase ") + phase);
    if (phase == _host.quitAfterPhase)
        _quitAt(phase);
}

void Startup::_quitAt(const QString &phase)
{
    if (_quitting)
        return;
    _quitting = true;
    if (_quitBoundTimer) {
        _clock->cancel(_quitBoundTimer);
        _quitBoundTimer = 0;
    }
    if (phase == QLatin1String("home")) {
        guarded(quitAtHome(QPointer<Startup>(this)));
    } else {
        QPointer<Startup> self(this);
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self)
                    endRun(*self, 0);
            },
            Qt::QueuedConnection);
    }
}

void Startup::_quitBoundPassed()
{
    if (_quitting)
        return;
    _quitting = true;
    say(*this, QStringLiteral("phase ") + _host.quitAfterPhase + QStringLiteral(" not reached within ") +
                   QString::number(quitBoundMs / 1000) + QStringLiteral(" s; last phase ") +
                   (_lastPhase.isEmpty() ? QStringLiteral("none") : _lastPhase));
    endRun(*this, quitPhaseNotReached);
}

// --- The entry's body ----------------------------------------------------------------------------------

int runApplication(HostServices &host)
{
    if (host.abi != HostServices::currentAbi || !host.window ||
        !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "tavlo: the application library does not fit this host\n");
        return appEntryRefused;
    }
    // The log first: everything after it is guarded.
    AppLog log;
    int code = 0;
    {
        Startup start(host, log);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &start, [&start] { start.finish(); });
        guardErrors(&log, [&start] { start.run(); });
        code = QGuiApplication::exec();
        start.finish();
        startup::drainWorkers();
        if (host.setUncaughtHandler)
            host.setUncaughtHandler({});
    }
    return code;
}
