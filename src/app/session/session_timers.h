// The session's background work while a list is open (panel refresh, ping, list refresh, featured rows),
// the error-log upload, the update offer, and what happens when the application goes to the background
// and comes back.
#pragma once

#include "core/panel/panel_data.h"
#include "core/time/clock.h"
#include "core/update/app_update.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class AppLog;
class AppPrefs;
class PanelAccount;
class PanelClient;
class SessionPhase;
class UpdateOfferHolder;
struct PlatformInfo;
struct SessionDelays;

class SessionTimers
{
public:
    // The few session operations the timers call.
    class Host
    {
    public:
        // The loaded list is from the disk cache and asks to be refreshed from its server.
        virtual bool listStale() const = 0;
        virtual void refreshOpenList() = 0;  // not awaited
        // New featured rows, stored already: the session shows them.
        virtual void featuredArrived(TmdbFeatured rows) = 0;
        virtual UpdateOfferHolder &offerHolder() = 0;

    protected:
        ~Host() = default;
    };

    // Everything given must outlive the timers; the delays are read when used, so a change shows at once.
    // randomMinutes: uniform in [0, 59], the random minutes of the panel refresh.
    SessionTimers(Host &host, PanelAccount &account, PanelClient &panel, AppLog &log, AppPrefs &prefs,
                  const SessionPhase &stage, const PlatformInfo &platform, const SessionDelays &delays, Clock *clock,
                  std::function<int()> randomMinutes);
    SessionTimers(const SessionTimers &) = delete;
    SessionTimers &operator=(const SessionTimers &) = delete;

    // The list timers, armed on arrival at home and stopped by an issue or a leave.
    void startTimers();
    void stopTimers();
    QCoro::Task<void> refreshPanel();
    QCoro::Task<void> refreshFeatured();
    QCoro::Task<void> ping();
    // Arms the error upload (with a device address, in the foreground, unless armed).
    void armErrors();
    // Uploads one batch of at most 10 queued events, when gapMs passed since the last batch.
    QCoro::Task<void> sendErrors(qint64 gapMs = 900000);
    void onForeground();
    void onBackground();

    QCoro::Task<UpdateCheckResult> checkUpdate(bool userInitiated = false);
    QCoro::Task<void> snoozeUpdate(AppUpdate update);
    QStringList updateFallbackOrigins() const;

    // Which timers run now.
    bool panelRefreshArmed() const { return _panelRefreshTimer.isActive(); }
    bool pingArmed() const { return _pingTimer.isActive(); }
    bool listRefreshArmed() const { return _listRefreshTimer.isActive(); }
    bool errorsArmed() const { return _errorsTimer.isActive(); }

private:
    QCoro::Task<void> _panelRefreshFired();
    void _armPanelRefresh();
    void _armPing();
    void _onErrorsTimer();

    Host &_host;
    PanelAccount &_account;
    PanelClient &_panel;
    AppLog &_log;
    AppPrefs &_prefs;
    const SessionPhase &_stage;
    const PlatformInfo &_platform;
    const SessionDelays &_delays;
    Clock *_clock;
    std::function<int()> _randomMinutes;
    // Its end tells a wait that ends late, and the timers' callbacks, that the timers are gone.
    QObject _life;
    ClockTimer _panelRefreshTimer;
    ClockTimer _pingTimer;
    ClockTimer _listRefreshTimer;
    ClockTimer _errorsTimer;
    qint64 _lastPanelRefreshMs = 0;
    qint64 _lastFeaturedRequestMs = 0;
    qint64 _lastUpdateCheckMs = 0;
    std::optional<qint64> _errorsDueMs;
    bool _foreground = true;
    bool _checkingUpdate = false;
};
