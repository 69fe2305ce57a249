#include "app/session/app_session.h"

#include "core/log/app_log.h"

void UpdateOfferHolder::set(std::optional<AppUpdate> offer)
{
    _value = std::move(offer);
    emit changed();
}

QString AppSession::_Identity::mac() const { return session ? session->mac : QString(); }
QString AppSession::_Identity::appType() const { return session ? session->platform.appType() : QString(); }
JsonObject AppSession::_Identity::deviceInfo() const { return {}; }
PanelIdentity AppSession::_Identity::toPanel() const
{
    const _Identity self = *this;
    return PanelIdentity{[self] { return self.mac(); }, [self] { return self.appType(); },
                         [self]() -> std::optional<JsonObject> { return self.deviceInfo(); }};
}

AppSession::AppSession(QString listsDir, AppLog &log_, PlatformInfo platform_, AppPrefs &prefs_,
                       SessionOptions options, QObject *parent)
    : QObject(parent), prefs(prefs_), platform(std::move(platform_)), sync(std::make_unique<ListSync>(listsDir)), log(log_),
      panel(options.panelBases.value_or(defaultPanelBases()), options.envelope.value_or(PanelEnvelope()),
            _Identity{this}.toPanel()),
      updateOffer(new UpdateOfferHolder(this)), delays(options.delays),
      _clock(options.clock ? options.clock : Clock::system()), _randomMinutes(options.randomMinutes),
      _xtreamLimits(options.xtreamLimits), _listsDir(std::move(listsDir)), _panelRefreshTimer(_clock),
      _pingTimer(_clock), _listRefreshTimer(_clock), _errorsTimer(_clock)
{
}

AppSession::~AppSession() = default;

QCoro::Task<void> AppSession::start() { co_return; }
void AppSession::_setPhase(Phase phase)
{
    _phase = phase;
    notify();
}
void AppSession::notify()
{
    ++_revision;
    emit changed();
}
QString AppSession::lang() const { return prefs.lang(); }
QString AppSession::activePlaylistId() const { return {}; }
LiveBuildPtr AppSession::liveBuild() { return {}; }
QStringList AppSession::qualityTags() const { return {}; }
TmdbFeatured AppSession::featured() { return {}; }
QStringList AppSession::homeLiveChannels() const { return prefs.homeLiveChannels(); }
std::optional<PanelMessage> AppSession::nextMessage() const { return {}; }
void AppSession::closeMessage(const PanelMessage &) {}
QCoro::Task<void> AppSession::retry() { co_return; }
QCoro::Task<std::optional<QString>> AppSession::_applyAnswer(JsonObject, bool) { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> AppSession::partnerLogin(QString, QString, QString) { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> AppSession::macRetry() { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> AppSession::logoutPartner() { co_return std::nullopt; }
QCoro::Task<void> AppSession::startDemo() { co_return; }
bool AppSession::canDemo() const { return false; }
QString AppSession::_demoUrl() const { return {}; }
void AppSession::openEntry(std::optional<QString>, std::optional<Phase>) {}
void AppSession::setEntryMode(const QString &) {}
bool AppSession::entryGoBack() { return false; }
void AppSession::_accessFail(const QString &, const QString &) {}
QCoro::Task<void> AppSession::_openList(PanelList, bool) { co_return; }
void AppSession::_issue(const QString &) {}
QCoro::Task<bool> AppSession::refreshList() { co_return false; }
QCoro::Task<void> AppSession::changeList(PanelList) { co_return; }
bool AppSession::canRemoveList() const { return false; }
QCoro::Task<std::optional<QString>> AppSession::removeList() { co_return std::nullopt; }
QCoro::Task<void> AppSession::_leaveList() { co_return; }
QCoro::Task<bool> AppSession::retryCatalogPart(QString) { co_return false; }
void AppSession::_stepArrived(const QString &, qsizetype) {}
void AppSession::_backgroundArrived(const QString &) {}
bool AppSession::_canAskRoute(const PanelList &, const XtreamLogin &) const { return false; }
QCoro::Task<std::optional<QString>> AppSession::_askRoute(PanelList, XtreamLogin) { co_return std::nullopt; }
std::optional<QString> AppSession::_routeServer(const XtreamLogin &) const { return {}; }
QString AppSession::_withAuthority(const QString &server, const QString &) { return server; }
QString AppSession::_authority(const QString &) { return {}; }
QString AppSession::_cleanHost(const QString &) { return {}; }
qint64 AppSession::_routeTtl(const JsonValue &, qint64 fallback, qint64) { return fallback; }
void AppSession::_startTimers() {}
void AppSession::_stopTimers() {}
QCoro::Task<void> AppSession::refreshPanel() { co_return; }
QCoro::Task<void> AppSession::refreshFeatured() { co_return; }
QCoro::Task<void> AppSession::ping() { co_return; }
void AppSession::_armErrors() {}
void AppSession::_onErrorsTimer() {}
void AppSession::onForeground() {}
void AppSession::onBackground() {}
QCoro::Task<void> AppSession::sendErrors(qint64) { co_return; }
QCoro::Task<UpdateCheckResult> AppSession::checkUpdate(bool) { co_return UpdateCheckResult::disabled; }
QCoro::Task<void> AppSession::snoozeUpdate(AppUpdate) { co_return; }
QStringList AppSession::updateFallbackOrigins() const { return {}; }
QString AppSession::phaseName() const { return phaseName(_phase); }
QString AppSession::phaseName(Phase phase)
{
    switch (phase) {
    case Phase::boot: return QStringLiteral("boot");
    case Phase::network: return QStringLiteral("network");
    case Phase::entry: return QStringLiteral("entry");
    case Phase::listIssue: return QStringLiteral("listIssue");
    case Phase::home: return QStringLiteral("home");
    }
    return {};
}
QVariantMap AppSession::stepsMap() const { return {}; }
QVariantMap AppSession::catalogCounts() const { return {}; }
bool AppSession::_panelRefreshArmed() const { return _panelRefreshTimer.isActive(); }
bool AppSession::_pingArmed() const { return _pingTimer.isActive(); }
bool AppSession::_listRefreshArmed() const { return _listRefreshTimer.isActive(); }
bool AppSession::_errorsArmed() const { return _errorsTimer.isActive(); }
AppSession::_LiveKey AppSession::_liveKey() const { return {}; }
void AppSession::_warmLiveBuild() {}
QCoro::Task<PanelResponse> AppSession::_capped(QString, PanelPostOptions, qint64, bool *) { co_return PanelResponse::failedResponse; }
void AppSession::_armPanelRefresh() {}
void AppSession::_armPing() {}
void AppSession::_armListRefresh() {}
QString AppSession::_listKey(const XtreamLogin &) const { return {}; }
std::optional<AppSession::Phase> AppSession::_parsePhase(const QString &) const { return {}; }
