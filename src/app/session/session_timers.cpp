// The session's background work while a list is open (panel refresh, ping, list refresh, featured rows),
// the error-log upload, and what happens when the application goes to the background and comes back.
#include "app/session/app_session.h"

#include "core/log/app_log.h"

void AppSession::_startTimers()
{
    _stopTimers();
    refreshFeatured();  // not awaited
    _lastPanelRefreshMs = _clock->wallMs();
    _armPanelRefresh();
    _armPing();
    if (sync->stale) {
        QPointer<AppSession> self(this);
        _listRefreshTimer.start(delays.listRefreshMs, this, [self] {
            if (self)
                self->refreshList();  // not awaited
        });
    }
}

void AppSession::_stopTimers()
{
    _panelRefreshTimer.stop();
    _pingTimer.stop();
    _listRefreshTimer.stop();
}

void AppSession::_armPanelRefresh()
{
    const int r = std::clamp(_randomMinutes(), 0, 59);
    QPointer<AppSession> self(this);
    _panelRefreshTimer.start(delays.panelRefreshMs + qint64(r) * 60000, this, [self] {
        if (self)
            self->_panelRefreshFired();  // not awaited
    });
}

QCoro::Task<void> AppSession::_panelRefreshFired()
{
    QPointer<AppSession> self(this);
    co_await refreshPanel();
    // Re-armed only at home; the next arrival at home arms it otherwise. A newer arming (a new arrival
    // at home while this refresh ran) stands.
    if (self && _phase == Phase::home && !_panelRefreshTimer.isActive())
        _armPanelRefresh();
}

void AppSession::_armPing()
{
    QPointer<AppSession> self(this);
    _pingTimer.start(delays.pingMs, this, [self] {
        if (!self)
            return;
        self->_armPing();  // periodic
        self->ping();  // not awaited
    });
}

QCoro::Task<void> AppSession::refreshPanel()
{
    QPointer<AppSession> self(this);
    _lastPanelRefreshMs = _clock->wallMs();
    refreshFeatured();  // not awaited
    const QString path = QStringLiteral("/playlist_information");
    const PanelPostOptions defaults;
    const PanelResponse r = co_await panel.post(path, defaults);
    if (!self)
        co_return;
    // Only a real device answer replaces what is stored: an error answer that carries some data must not
    // wipe the quality tags, home channels or login options.
    const std::optional<JsonObject> data = r.data();
    if (r.failed || PanelData::accessError(r.body) || !PanelData::isAccessData(data))
        co_return;
    const PanelData answer = PanelData::fromJson(*data);
    if (!answer.demoUrl.isEmpty())
        prefs.setDemoUrl(answer.demoUrl);
    prefs.setQualityTags(answer.qualityTags);
    prefs.setHomeLiveChannels(answer.homeLiveChannels);
    loginOptions = answer.loginOptions;
}

QCoro::Task<void> AppSession::refreshFeatured()
{
    QPointer<AppSession> self(this);
    const qint64 now = _clock->wallMs();
    const QString language = lang();
    const bool stale = prefs.homeFeaturedLang() != language
                       || now - prefs.homeFeaturedAt().toMSecsSinceEpoch() >= delays.featuredMaxAgeMs;
    if (!stale || now - _lastFeaturedRequestMs < delays.featuredRequestGapMs)
        co_return;
    _lastFeaturedRequestMs = now;

    PanelPostOptions options;
    options.extra = JsonObject{{QStringLiteral("lang"), JsonValue(language)}};
    options.v2only = true;
    options.timeoutMs = delays.requestTimeoutMs;
    const QString path = QStringLiteral("/home_featured");
    const PanelResponse r = co_await panel.post(path, options);
    if (!self)
        co_return;
    const std::optional<JsonObject> data = r.data();
    if (r.failed || !data)
        co_return;
    const TmdbFeatured rows = TmdbFeatured::fromJson(JsonValue(*data));
    if (rows.isEmpty())
        co_return;
    prefs.setHomeFeatured(JsonValue(rows.toJson()), language, QDateTime::fromMSecsSinceEpoch(now));
    _featured = rows;
    notify();
}

QCoro::Task<void> AppSession::ping()
{
    PanelPostOptions options;
    options.single = true;
    options.pin = panel.lastGood;
    options.timeoutMs = delays.requestTimeoutMs;
    const QString path = QStringLiteral("/ping");
    co_await panel.post(path, options);
}

// --- Error upload ----------------------------------------------------------------------------------------

void AppSession::_armErrors()
{
    if (mac.isEmpty() || !_foreground || _errorsTimer.isActive())
        return;
    const qint64 now = _clock->wallMs();
    if (!_errorsDueMs)
        _errorsDueMs = now + delays.firstUploadMs;
    qint64 delay = *_errorsDueMs > now ? *_errorsDueMs - now : 0;
    if (delay > delays.uploadMs)
        delay = delays.uploadMs;
    QPointer<AppSession> self(this);
    _errorsTimer.start(delay, this, [self] {
        if (self)
            self->_onErrorsTimer();
    });
}

void AppSession::_onErrorsTimer()
{
    _errorsTimer.stop();
    _errorsDueMs = _clock->wallMs() + delays.uploadMs;
    sendErrors(delays.uploadMs);  // not awaited
    _armErrors();
}

QCoro::Task<void> AppSession::sendErrors(qint64 gapMs)
{
    if (mac.isEmpty() || !panel.lastGood)
        co_return;
    const QList<AppLogEvent> batch = log.take(gapMs);
    if (batch.isEmpty())
        co_return;
    PanelPostOptions options;
    options.extra = appLogUploadBody(batch);
    options.single = true;
    options.pin = panel.lastGood;
    options.v2only = true;
    options.timeoutMs = delays.requestTimeoutMs;
    // The batch has left the log: whatever the answer, it is not put back.
    const QString path = appLogUploadPath();
    co_await panel.post(path, options);
}

// --- Lifecycle -----------------------------------------------------------------------------------------

void AppSession::onBackground()
{
    _foreground = false;
    _pingTimer.stop();
    _errorsTimer.stop();
    sendErrors(AppLog::backgroundGapMs);  // not awaited
    log.persist();
}

void AppSession::onForeground()
{
    _foreground = true;
    _armErrors();
    checkUpdate();  // not awaited
    if (_phase != Phase::home)
        return;
    if (_clock->wallMs() - _lastPanelRefreshMs > delays.panelRefreshMs)
        refreshPanel();  // not awaited
    if (!_pingTimer.isActive())
        _armPing();
}

bool AppSession::_panelRefreshArmed() const
{
    return _panelRefreshTimer.isActive();
}

bool AppSession::_pingArmed() const
{
    return _pingTimer.isActive();
}

bool AppSession::_listRefreshArmed() const
{
    return _listRefreshTimer.isActive();
}

bool AppSession::_errorsArmed() const
{
    return _errorsTimer.isActive();
}
