/*
 * Runs the session's periodic and background requests on clock timers. Arrival at home arms the
 * panel refresh and the ping, which re-arm themselves, and a single list refresh when the list is
 * stale; the error upload has its own timer, tied to the foreground and a device address. Requests
 * are coroutines that are started and not awaited, so after a wait they check a guard on _life
 * before touching members. Results go to the preferences, the account or the host.
 */
#include "app/session/session_timers.h"

#include "app/session/app_session.h"
#include "app/session/panel_account.h"
#include "app/session/flag_guard.h"
#include "core/log/app_log.h"

#include <algorithm>

SessionTimers::SessionTimers(Host &host, PanelAccount &account, PanelClient &panel, AppLog &log, AppPrefs &prefs,
                             const SessionPhase &stage, const PlatformInfo &platform, const SessionDelays &delays,
                             Clock *clock, std::function<int()> randomMinutes)
    : _host(host), _account(account), _panel(panel), _log(log), _prefs(prefs), _stage(stage), _platform(platform),
      _delays(delays), _clock(clock), _randomMinutes(std::move(randomMinutes)), _panelRefreshTimer(clock), _pingTimer(clock),
      _listRefreshTimer(clock), _errorsTimer(clock)
{
}

void SessionTimers::startTimers()
{
    // A repeated arrival starts from nothing, so a list refresh armed for the previous list cannot
    // fire for this one when it is not stale.
    stopTimers();
    refreshFeatured();  // not awaited
    // Counts the arrival as a refresh, so onForeground measures the age from here although no
    // panel request was sent.
    _lastPanelRefreshMs = _clock->wallMs();
    _armPanelRefresh();
    _armPing();
    if (_host.listStale()) {
        QPointer<QObject> self(&_life);
        _listRefreshTimer.start(_delays.listRefreshMs, &_life, [self, this] {
            if (self)
                _host.refreshOpenList();  // not awaited
        });
    }
}

void SessionTimers::stopTimers()
{
    _panelRefreshTimer.stop();
    _pingTimer.stop();
    _listRefreshTimer.stop();
}

void SessionTimers::_armPanelRefresh()
{
    // Spreads the refreshes over up to an hour: 59 adds 3,540,000 ms to the base delay. A value
    // outside the range is pulled in, so 75 counts as 59 and -3 as 0.
    const int r = std::clamp(_randomMinutes(), 0, 59);
    QPointer<QObject> self(&_life);
    _panelRefreshTimer.start(_delays.panelRefreshMs + qint64(r) * 60000, &_life, [self, this] {
        if (self)
            _panelRefreshFired();  // not awaited
    });
}

QCoro::Task<void> SessionTimers::_panelRefreshFired()
{
    // Taken before the wait; afterwards it is the one thing that can be read without knowing
    // whether this object still exists.
    QPointer<QObject> self(&_life);
    co_await refreshPanel();
    // Re-armed only at home; the next arrival at home arms it otherwise. A newer arming (a new arrival
    // at home while this refresh ran) stands.
    if (self && _stage.phase() == SessionPhase::Phase::home && !_panelRefreshTimer.isActive())
        _armPanelRefresh();
}

void SessionTimers::_armPing()
{
    QPointer<QObject> self(&_life);
    _pingTimer.start(_delays.pingMs, &_life, [self, this] {
        if (!self)
            return;
        // Armed before the request goes out, so a slow or failed ping does not delay the next one.
        _armPing();  // periodic
        ping();  // not awaited
    });
}

QCoro::Task<void> SessionTimers::refreshPanel()
{
    QPointer<QObject> self(&_life);
    // Stamped when the request starts, so a failed refresh counts too and onForeground does not
    // repeat it at once.
    _lastPanelRefreshMs = _clock->wallMs();
    refreshFeatured();  // not awaited
    const QString path = QStringLiteral("/playlist_information");
    const PanelPostOptions defaults;
    const PanelResponse r = co_await _panel.post(path, defaults);
    if (!self)
        co_return;
    // Only a real device answer replaces what is stored: an error answer that carries some data must not
    // wipe the quality tags, home channels or login options.
    const std::optional<JsonObject> data = r.data();
    if (r.failed || PanelData::accessError(r.body) || !PanelData::isAccessData(data))
        co_return;
    const PanelData answer = PanelData::fromJson(*data);
    // An answer without a demo address leaves the stored one in place, while the quality tags and
    // home channels below are replaced even by empty ones.
    if (!answer.demoUrl.isEmpty())
        _prefs.setDemoUrl(answer.demoUrl);
    _prefs.setQualityTags(answer.qualityTags);
    _prefs.setHomeLiveChannels(answer.homeLiveChannels);
    // Of the account, a background refresh updates the login options alone; the answer, device key
    // and messages stay as the sign-in left them.
    _account.setLoginOptions(answer.loginOptions);
}

QCoro::Task<void> SessionTimers::refreshFeatured()
{
    QPointer<QObject> self(&_life);
    const qint64 now = _clock->wallMs();
    const QString language = _prefs.lang();
    // Rows in another language are stale whatever their age.
    const bool stale = _prefs.homeFeaturedLang() != language ||
                       now - _prefs.homeFeaturedAt().toMSecsSinceEpoch() >= _delays.featuredMaxAgeMs;
    // The gap holds back stale rows too, so repeated arrivals at home do not each send a request.
    if (!stale || now - _lastFeaturedRequestMs < _delays.featuredRequestGapMs)
        co_return;
    // Set before the wait: a second call meanwhile is stopped by the gap, and so is one soon after
    // a failure.
    _lastFeaturedRequestMs = now;

    PanelPostOptions options;
    options.extra = JsonObject{{QStringLiteral("lang"), JsonValue(language)}};
    options.v2only = true;
    options.timeoutMs = _delays.requestTimeoutMs;
    const QString path = QStringLiteral("/home_featured");
    const PanelResponse r = co_await _panel.post(path, options);
    if (!self)
        co_return;
    const std::optional<JsonObject> data = r.data();
    if (r.failed || !data)
        co_return;
    const TmdbFeatured rows = TmdbFeatured::fromJson(JsonValue(*data));
    if (rows.isEmpty())
        co_return;
    // Language and time are those of the request. If the user switches language during the wait,
    // the rows are stored under the old one and the next call finds them stale.
    _prefs.setHomeFeatured(JsonValue(rows.toJson()), language, QDateTime::fromMSecsSinceEpoch(now));
    _host.featuredArrived(rows);
}

QCoro::Task<void> SessionTimers::ping()
{
    PanelPostOptions options;
    options.single = true;
    options.pin = _panel.lastGood;
    options.timeoutMs = _delays.requestTimeoutMs;
    const QString path = QStringLiteral("/ping");
    co_await _panel.post(path, options);
}

// --- Error upload ----------------------------------------------------------------------------------------

void SessionTimers::armErrors()
{
    // Safe to call repeatedly: a running timer keeps its time.
    if (_account.mac().isEmpty() || !_foreground || _errorsTimer.isActive())
        return;
    const qint64 now = _clock->wallMs();
    // The due time outlives a stopped timer. After a stay in the background the rest of the wait
    // is used, or 0 when the time has passed.
    if (!_errorsDueMs)
        _errorsDueMs = now + _delays.firstUploadMs;
    qint64 delay = *_errorsDueMs > now ? *_errorsDueMs - now : 0;
    // When the wall clock was set back, the due time can lie far ahead; the wait is then cut to
    // one upload interval.
    if (delay > _delays.uploadMs)
        delay = _delays.uploadMs;
    QPointer<QObject> self(&_life);
    _errorsTimer.start(delay, &_life, [self, this] {
        if (self)
            _onErrorsTimer();
    });
}

void SessionTimers::_onErrorsTimer()
{
    _errorsTimer.stop();
    // Moved on before armErrors, which would otherwise find the old due time passed and fire again
    // with no delay.
    _errorsDueMs = _clock->wallMs() + _delays.uploadMs;
    sendErrors(_delays.uploadMs);  // not awaited
    armErrors();
}

QCoro::Task<void> SessionTimers::sendErrors(qint64 gapMs)
{
    // Checked before the take, because events taken from the log are not put back.
    if (_account.mac().isEmpty() || !_panel.lastGood)
        co_return;
    const QList<AppLogEvent> batch = _log.take(gapMs);
    if (batch.isEmpty())
        co_return;
    PanelPostOptions options;
    options.extra = appLogUploadBody(batch);
    options.single = true;
    options.pin = _panel.lastGood;
    options.v2only = true;
    options.timeoutMs = _delays.requestTimeoutMs;
    // The batch has left the log: whatever the answer, it is not put back.
    const QString path = appLogUploadPath();
    co_await _panel.post(path, options);
}

// --- Lifecycle -----------------------------------------------------------------------------------------

void SessionTimers::onBackground()
{
    // Cleared first, so armErrors refuses to start the upload timer until the return. The panel
    // and list refresh timers are left running.
    _foreground = false;
    _pingTimer.stop();
    _errorsTimer.stop();
    // Runs up to its first wait at once, so the batch is out of the log before persist is called.
    sendErrors(AppLog::backgroundGapMs);  // not awaited
    _log.persist();
}

void SessionTimers::onForeground()
{
    // Set before armErrors and checkUpdate, which both read it.
    _foreground = true;
    armErrors();
    checkUpdate();  // not awaited
    if (_stage.phase() != SessionPhase::Phase::home)
        return;
    // Catches up on a refresh that is overdue by the base delay, without the random minutes.
    if (_clock->wallMs() - _lastPanelRefreshMs > _delays.panelRefreshMs)
        refreshPanel();  // not awaited
    // At home, the ping stopped by onBackground is resumed here; the check keeps one that already
    // runs.
    if (!_pingTimer.isActive())
        _armPing();
}

// --- Update offer (self-update is not supported here) ----------------------------------------------------

QCoro::Task<UpdateCheckResult> SessionTimers::checkUpdate(bool userInitiated)
{
    const qint64 now = _clock->wallMs();
    if (const auto gate = update::checkGate(_checkingUpdate, _foreground, userInitiated, now, _lastUpdateCheckMs))
        co_return *gate;
    // Only where self-update is supported: never on this platform, where the gate answers disabled.
    QPointer<QObject> self(&_life);
    // Set before the wait so the gate sees a check in progress; the guard clears it on each way
    // out, early returns included.
    _checkingUpdate = true;
    const FlagGuard checking([self, this] {
        if (self)
            _checkingUpdate = false;
    });
    PanelPostOptions options;
    options.extra = update::checkFields(_platform.abi, _prefs.lang());
    options.timeoutMs = _delays.requestTimeoutMs;
    const QString path = update::checkPath();
    const PanelResponse r = co_await _panel.post(path, options);
    if (!self)
        co_return UpdateCheckResult::failed;
    // Read again, since the request may have taken a while and the snooze and the last check are
    // measured from the answer.
    const qint64 at = _clock->wallMs();
    const update::CheckAnswer answer = update::readCheckAnswer(
        r.notFound, r.failed, r.body ? JsonValue(*r.body) : JsonValue(), userInitiated, _prefs.updateSnoozedVersion(),
        _prefs.updateSnoozedAt().toMSecsSinceEpoch(), at);
    // An attempt that did not reach an answer leaves the last check time and the shown offer
    // alone.
    if (answer.reached) {
        _lastUpdateCheckMs = at;
        _host.offerHolder().set(answer.publish);
    }
    co_return answer.result;
}

QCoro::Task<void> SessionTimers::snoozeUpdate(AppUpdate offer)
{
    // A reference into the holder, so it is not read again after set.
    const std::optional<AppUpdate> &shown = _host.offerHolder().value();
    if (shown && (*shown == offer || shown->version == offer.version))
        _host.offerHolder().set(std::nullopt);
    // checkUpdate hands this version and time to readCheckAnswer later on.
    _prefs.setUpdateSnooze(offer.version, _clock->now());
    co_return;
}

QStringList SessionTimers::updateFallbackOrigins() const { return update::fallbackOrigins(_panel.bases, _panel.lastGood); }
