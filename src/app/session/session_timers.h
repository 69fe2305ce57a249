// The session's background work while a list is open (panel refresh, ping, list refresh, featured rows),
// the error-log upload, the update offer, and what happens when the application goes to the background
// and comes back.
#pragma once

#include "core/time/clock.h"
#include "core/update/app_update.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>

class AppSession;

class SessionTimers
{
public:
    SessionTimers(AppSession &session, Clock *clock);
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

    AppSession &_s;
    Clock *_clock;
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
