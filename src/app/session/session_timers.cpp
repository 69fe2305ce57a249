#include "app/session/session_timers.h"

#include "app/session/app_session.h"
#include "app/session/flag_guard.h"
#include "core/log/app_log.h"

#include <algorithm>

SessionTimers::SessionTimers(AppSession &session, Clock *clock)
    : _s(session), _clock(clock), _panelRefreshTimer(clock), _pingTimer(clock), _listRefreshTimer(clock), _errorsTimer(clock)
{
}

void SessionTimers::startTimers()
{
    stopTimers();
    refreshFeatured();  // not awaited
    _lastPanelRefreshMs = _clock->wallMs();
    _armPanelRefresh();
    _armPing();
    if (_s.sync->stale) {
        QPointer<AppSession> self(&_s);
        _listRefreshTimer.start(_s.delays.listRefreshMs, &_s, [self, this] {
            if (self)
                _s._lists.refreshList();  // not awaited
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
    const int r = std::clamp(_s._randomMinutes(), 0, 59);
    QPointer<AppSession> self(&_s);
    _panelRefreshTimer.start(_s.delays.panelRefreshMs + qint64(r) * 60000, &_s, [self, this] {
        if (self)
            _panelRefreshFired();  // not awaited
    });
}

QCoro::Task<void> SessionTimers::_panelRefreshFired()
{
    QPointer<AppSession> self(&_s);
    co_await refreshPanel();
    // Re-armed only at home; the next arrival at home arms it otherwise. A newer arming (a new arrival
    // at home while this refresh ran) stands.
    if (self && _s._phase == AppSession::Phase::home && !_panelRefreshTimer.isActive())
        _armPanelRefresh();
}

void SessionTimers::_armPing()
{
    QPointer<AppSession> self(&_s);
    _pingTimer.start(_s.delays.pingMs, &_s, [self, this] {
        if (!self)
            return;
        _armPing();  // periodic
        ping();  // not awaited
    });
}

QCoro::Task<void> SessionTimers::refreshPanel()
{
    QPointer<AppSession> self(&_s);
    _lastPanelRefreshMs = _clock->wallMs();
    refreshFeatured();  // not awaited
    const QString path = QStringLiteral("/playlist_information");
    const PanelPostOptions defaults;
    const PanelResponse r = co_await _s.panel.post(path, defaults);
    if (!self)
        co_return;
    // Only a real device answer replaces what is stored: an error answer that carries some data must not
    // wipe the quality tags, home channels or login options.
    const std::optional<JsonObject> data = r.data();
    if (r.failed || PanelData::accessError(r.body) || !PanelData::isAccessData(data))
        co_return;
    const PanelData answer = PanelData::fromJson(*data);
    if (!answer.demoUrl.isEmpty())
        _s.prefs.setDemoUrl(answer.demoUrl);
    _s.prefs.setQualityTags(answer.qualityTags);
    _s.prefs.setHomeLiveChannels(answer.homeLiveChannels);
    _s.loginOptions = answer.loginOptions;
}

QCoro::Task<void> SessionTimers::refreshFeatured()
{
    QPointer<AppSession> self(&_s);
    const qint64 now = _clock->wallMs();
    const QString language = _s.lang();
    const bool stale = _s.prefs.homeFeaturedLang() != language ||
                       now - _s.prefs.homeFeaturedAt().toMSecsSinceEpoch() >= _s.delays.featuredMaxAgeMs;
    if (!stale || now - _lastFeaturedRequestMs < _s.delays.featuredRequestGapMs)
        co_return;
    _lastFeaturedRequestMs = now;

    PanelPostOptions options;
    options.extra = JsonObject{{QStringLiteral("lang"), JsonValue(language)}};
    options.v2only = true;
    options.timeoutMs = _s.delays.requestTimeoutMs;
    const QString path = QStringLiteral("/home_featured");
    const PanelResponse r = co_await _s.panel.post(path, options);
    if (!self)
        co_return;
    const std::optional<JsonObject> data = r.data();
    if (r.failed || !data)
        co_return;
    const TmdbFeatured rows = TmdbFeatured::fromJson(JsonValue(*data));
    if (rows.isEmpty())
        co_return;
    _s.prefs.setHomeFeatured(JsonValue(rows.toJson()), language, QDateTime::fromMSecsSinceEpoch(now));
    _s._featured = rows;
    _s.notify();
}

QCoro::Task<void> SessionTimers::ping()
{
    PanelPostOptions options;
    options.single = true;
    options.pin = _s.panel.lastGood;
    options.timeoutMs = _s.delays.requestTimeoutMs;
    const QString path = QStringLiteral("/ping");
    co_await _s.panel.post(path, options);
}

// --- Error upload ----------------------------------------------------------------------------------------

void SessionTimers::armErrors()
{
    if (_s.mac.isEmpty() || !_foreground || _errorsTimer.isActive())
        return;
    const qint64 now = _clock->wallMs();
    if (!_errorsDueMs)
        _errorsDueMs = now + _s.delays.firstUploadMs;
    qint64 delay = *_errorsDueMs > now ? *_errorsDueMs - now : 0;
    if (delay > _s.delays.uploadMs)
        delay = _s.delays.uploadMs;
    QPointer<AppSession> self(&_s);
    _errorsTimer.start(delay, &_s, [self, this] {
        if (self)
            _onErrorsTimer();
    });
}

void SessionTimers::_onErrorsTimer()
{
    _errorsTimer.stop();
    _errorsDueMs = _clock->wallMs() + _s.delays.uploadMs;
    sendErrors(_s.delays.uploadMs);  // not awaited
    armErrors();
}

QCoro::Task<void> SessionTimers::sendErrors(qint64 gapMs)
{
    if (_s.mac.isEmpty() || !_s.panel.lastGood)
        co_return;
    const QList<AppLogEvent> batch = _s.log.take(gapMs);
    if (batch.isEmpty())
        co_return;
    PanelPostOptions options;
    options.extra = appLogUploadBody(batch);
    options.single = true;
    options.pin = _s.panel.lastGood;
    options.v2only = true;
    options.timeoutMs = _s.delays.requestTimeoutMs;
    // The batch has left the log: whatever the answer, it is not put back.
    const QString path = appLogUploadPath();
    co_await _s.panel.post(path, options);
}

// --- Lifecycle -----------------------------------------------------------------------------------------

void SessionTimers::onBackground()
{
    _foreground = false;
    _pingTimer.stop();
    _errorsTimer.stop();
    sendErrors(AppLog::backgroundGapMs);  // not awaited
    _s.log.persist();
}

void SessionTimers::onForeground()
{
    _foreground = true;
    armErrors();
    checkUpdate();  // not awaited
    if (_s._phase != AppSession::Phase::home)
        return;
    if (_clock->wallMs() - _lastPanelRefreshMs > _s.delays.panelRefreshMs)
        refreshPanel();  // not awaited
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
    QPointer<AppSession> self(&_s);
    _checkingUpdate = true;
    const FlagGuard checking([self, this] {
        if (self)
            _checkingUpdate = false;
    });
    PanelPostOptions options;
    options.extra = update::checkFields(_s.platform.abi, _s.lang());
    options.timeoutMs = _s.delays.requestTimeoutMs;
    const QString path = update::checkPath();
    const PanelResponse r = co_await _s.panel.post(path, options);
    if (!self)
        co_return UpdateCheckResult::failed;
    const qint64 at = _clock->wallMs();
    const update::CheckAnswer answer = update::readCheckAnswer(
        r.notFound, r.failed, r.body ? JsonValue(*r.body) : JsonValue(), userInitiated, _s.prefs.updateSnoozedVersion(),
        _s.prefs.updateSnoozedAt().toMSecsSinceEpoch(), at);
    if (answer.reached) {
        _lastUpdateCheckMs = at;
        _s.updateOffer->set(answer.publish);
    }
    co_return answer.result;
}

QCoro::Task<void> SessionTimers::snoozeUpdate(AppUpdate offer)
{
    const std::optional<AppUpdate> &shown = _s.updateOffer->value();
    if (shown && (*shown == offer || shown->version == offer.version))
        _s.updateOffer->set(std::nullopt);
    _s.prefs.setUpdateSnooze(offer.version, _clock->now());
    co_return;
}

QStringList SessionTimers::updateFallbackOrigins() const
{
    return update::fallbackOrigins(_s.panel.bases, _s.panel.lastGood);
}
