#include "app/session/app_session.h"

#include "app/session/capped_wait.h"
#include "core/config/config.h"
#include "core/device/device_identity.h"
#include "core/log/app_log.h"
#include "core/text/text.h"

#include <QFuture>
#include <QPromise>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThreadPool>
#include <cmath>

namespace {

const QString kLoadError = QStringLiteral("load_error");

QString lit(const char *s)
{
    return QString::fromLatin1(s);
}

bool isLettersOrDigits(const QString &code)
{
    if (code.isEmpty() || code.size() > 20)
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

// Clears the flag when the operation ends, however it ends (a throw included).
class FlagGuard
{
public:
    explicit FlagGuard(std::function<void()> clear) : _clear(std::move(clear)) {}
    ~FlagGuard()
    {
        if (_clear)
            _clear();
    }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    std::function<void()> _clear;
};

} // namespace

// --- UpdateOfferHolder ----------------------------------------------------------------------------------

void UpdateOfferHolder::set(std::optional<AppUpdate> offer)
{
    _value = std::move(offer);
    emit changed();
}

// --- Identity ---------------------------------------------------------------------------------------

QString AppSession::_Identity::mac() const
{
    return session ? session->mac : QString();
}

QString AppSession::_Identity::appType() const
{
    return session ? session->platform.appType() : QString();
}

JsonObject AppSession::_Identity::deviceInfo() const
{
    if (!session)
        return {};
    return JsonObject{{QStringLiteral("model"), JsonValue(session->platform.model)},
                      {QStringLiteral("os_version"), JsonValue(session->platform.osVersion)},
                      {QStringLiteral("lang"), JsonValue(session->lang())},
                      {QStringLiteral("active_playlist_id"), JsonValue(session->activePlaylistId())}};
}

PanelIdentity AppSession::_Identity::toPanel() const
{
    const _Identity self = *this;
    return PanelIdentity{[self] { return self.mac(); }, [self] { return self.appType(); },
                         [self]() -> std::optional<JsonObject> { return self.deviceInfo(); }};
}

// --- Construction -----------------------------------------------------------------------------------

AppSession::AppSession(QString listsDir, AppLog &log_, PlatformInfo platform_, AppPrefs &prefs_,
                       SessionOptions options, QObject *parent)
    : QObject(parent),
      prefs(prefs_),
      platform(std::move(platform_)),
      sync(std::make_unique<ListSync>(listsDir)),
      log(log_),
      panel(options.panelBases.value_or(defaultPanelBases()), options.envelope.value_or(PanelEnvelope()),
            _Identity{this}.toPanel()),
      webAddress(config::webAddress()),
      updateOffer(new UpdateOfferHolder(this)),
      delays(options.delays),
      _clock(options.clock ? options.clock : Clock::system()),
      _randomMinutes(options.randomMinutes),
      _xtreamLimits(options.xtreamLimits),
      _listsDir(std::move(listsDir)),
      _panelRefreshTimer(_clock),
      _pingTimer(_clock),
      _listRefreshTimer(_clock),
      _errorsTimer(_clock)
{
    if (!_randomMinutes)
        _randomMinutes = [] { return int(QRandomGenerator::global()->bounded(60)); };
    sync->clock = _clock;
    AppLog *journal = &log;  // outlives the session, and so the loader
    sync->writeFailed = [journal](const QString &message) {
        journal->add(AppLogEvent::loadKind(), message, QStringLiteral("list_cache"));
    };

    log.setScrubSource([this] {
        return ScrubValues{mac, login ? login->password : QString(), login ? login->username : QString()};
    });
    AppPrefs *p = &prefs;
    log.attach(AppLogStore{[p] { return p->errorQueue(); }, [p](const QString &t) { p->setErrorQueue(t); },
                           [p] { p->flush(); }});
}

AppSession::~AppSession()
{
    // The log outlives the session: it must not ask a destroyed session what to scrub.
    const ScrubValues last{mac, login ? login->password : QString(), login ? login->username : QString()};
    log.setScrubSource([last] { return last; });
    ++_opening;
    ++_warmGeneration;
    delete _people;  // before the panel client it posts through
}

QCoro::Task<void> AppSession::start()
{
    mac = DeviceIdentity::loadMac(*prefs.store);
    deviceKey = prefs.deviceKey();
    _armErrors();
    // The periodic update check would be armed here where self-update is supported; it is not on this
    // platform (update::selfUpdateSupported()), so no update timer exists.
    co_await retry();
}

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

void AppSession::_supersede()
{
    ++_opening;
}

// --- Derived values -------------------------------------------------------------------------------------

QString AppSession::lang() const
{
    return prefs.lang();
}

QString AppSession::activePlaylistId() const
{
    if (isDemo)
        return {};
    const QString candidate = currentList ? currentList->id : prefs.playlistId();
    if (!panelData || candidate.isEmpty())
        return {};
    for (const PanelList &l : panelData->lists) {
        if (l.id == candidate)
            return candidate;
    }
    return {};
}

QStringList AppSession::qualityTags() const
{
    QStringList tags = prefs.qualityTags();
    if (tags.isEmpty()) {
        tags = QStringList{lit("FHD"),       lit("HD"),       lit("SD"),        lit("4K"),
                           lit("UHD"),       lit("FHD ALT"),  lit("HD ALT"),    lit("UHD ALT"),
                           lit("SD ALT"),    lit("HD ALT 01"), lit("HD ALT 02"), lit("FHD H265"),
                           QStringLiteral("FHD²"), QStringLiteral("HD²"), QStringLiteral("SD²"),
                           QStringLiteral("4K²"),  QStringLiteral("FHD³"), QStringLiteral("HD³"),
                           QStringLiteral("SD³"),  QStringLiteral("FHD H265²"), lit("FULL HD"),
                           lit("FHD2"),      lit("HD2"),      lit("SD2")};
    }
    LiveGroups::sortByLength(tags);
    return tags;
}

AppSession::_LiveKey AppSession::_liveKeyFor(const std::shared_ptr<Catalog> &cat) const
{
    _LiveKey key;
    key.catalog = cat;
    key.live = cat ? cat->live() : SharedList<LiveStream>();
    key.count = key.live ? key.live->size() : 0;
    key.tags = qualityTags().join(QLatin1Char('|'));
    key.grouping = prefs.grouping();
    return key;
}

bool AppSession::_LiveKey::same(const _LiveKey &o) const
{
    const bool sameCatalog = !catalog.owner_before(o.catalog) && !o.catalog.owner_before(catalog);
    return sameCatalog && catalog.expired() == o.catalog.expired() && live == o.live && count == o.count
           && tags == o.tags && grouping == o.grouping;
}

LiveBuildPtr AppSession::liveBuild()
{
    const _LiveKey key = _liveKeyFor(catalog);
    if (_liveCache && _liveCacheKey && _liveCacheKey->same(key))
        return _liveCache;
    if (_warmBuild && _warmKey && _warmKey->same(key)) {
        _liveCache = std::move(_warmBuild);
        _liveCacheKey = std::move(_warmKey);
        _warmBuild.reset();
        _warmKey.reset();
        return _liveCache;
    }
    // The live list is kept alive by the build itself (LiveBuild::streams), so its identity in the key
    // cannot be taken over by a later list while the build is cached.
    _liveCache = LiveGroups::build(key.live, QStringList(qualityTags()), key.grouping);
    _liveCacheKey = key;
    return _liveCache;
}

void AppSession::_warmLiveBuild(const std::shared_ptr<Catalog> &cat)
{
    if (!cat || !cat->live())
        return;
    const _LiveKey key = _liveKeyFor(cat);
    if ((_liveCacheKey && _liveCacheKey->same(key)) || (_warmKey && _warmKey->same(key)))
        return;
    const quint64 generation = ++_warmGeneration;
    _warmBuild.reset();
    _warmKey.reset();
    const SharedList<LiveStream> streams = key.live;
    const QStringList tags = qualityTags();
    const bool grouping = key.grouping;
    auto promise = std::make_shared<QPromise<LiveBuildPtr>>();
    QFuture<LiveBuildPtr> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, streams, tags, grouping] {
        // Inputs and result are immutable: nothing here is shared with the GUI thread but by value.
        promise->addResult(LiveGroups::build(streams, tags, grouping));
        promise->finish();
    });
    future.then(this, [this, generation, key](LiveBuildPtr build) {
        if (generation != _warmGeneration || !build)
            return;
        // Still wanted only when nothing newer asked for a build meanwhile.
        _warmBuild = std::move(build);
        _warmKey = key;
    });
}

TmdbFeatured AppSession::featured()
{
    if (!_featured) {
        const std::optional<JsonValue> stored = prefs.homeFeatured();
        _featured = stored ? TmdbFeatured::fromJson(*stored) : TmdbFeatured();
    }
    return *_featured;
}

QStringList AppSession::homeLiveChannels() const
{
    return prefs.homeLiveChannels();
}

PersonSearch &AppSession::people()
{
    if (!_people)
        _people = new PersonSearch(&panel, _clock, this);
    return *_people;
}

std::optional<PanelMessage> AppSession::nextMessage() const
{
    const QStringList seen = prefs.msgSeen();
    const QDateTime now = _clock->now();
    for (const PanelMessage &m : messages) {
        if (m.until && *m.until <= now)
            continue;
        if (m.once) {
            if (!seen.contains(m.id))
                return m;
        } else if (!_closedMessages.contains(m.id)) {
            return m;
        }
    }
    return std::nullopt;
}

void AppSession::closeMessage(const PanelMessage &message)
{
    if (message.once)
        prefs.markSeen(message.id);
    else
        _closedMessages.insert(message.id);
}

// --- Panel calls -------------------------------------------------------------------------------------

QCoro::Task<PanelResponse> AppSession::_capped(QString path, PanelPostOptions options, qint64 capMs,
                                               bool *timedOut)
{
    auto latch = std::make_shared<CappedLatch<PanelResponse>>();
    Clock *clock = _clock;
    const Clock::TimerId timer = clock->start(capMs, nullptr, [latch] {
        if (latch->value)
            return;
        latch->timedOut = true;  // before the waiter resumes
        latch->set(PanelResponse::failedResponse);
    });
    feedLatch(panel.post(std::move(path), std::move(options)), latch);
    const PanelResponse response = co_await CappedWait<PanelResponse>(latch);
    if (!latch->timedOut)
        clock->cancel(timer);
    if (timedOut)
        *timedOut = latch->timedOut;
    co_return response;
}

void AppSession::_accessFail(const QString &code, const QString &where)
{
    log.add(kLoadError, code, where);
}

// --- Sign-in -------------------------------------------------------------------------------------------

QCoro::Task<void> AppSession::retry()
{
    if (_retryRunning)
        co_return;
    QPointer<AppSession> self(this);
    _retryRunning = true;
    const FlagGuard running([self] {
        if (self)
            self->_retryRunning = false;
    });
    isDemo = false;
    _supersede();
    steps.clear();
    _setPhase(Phase::boot);

    PanelPostOptions options;
    options.answer4xx = true;
    options.accessErrors = true;
    const QString path = QStringLiteral("/playlist_information");
    const PanelResponse r = co_await panel.post(path, options);
    if (!self)
        co_return;
    if (r.failed) {
        _accessFail(lit("transport"), lit("mac_initial"));
        _setPhase(Phase::network);
        co_return;
    }
    if (PanelData::accessError(r.body)) {
        _setPhase(Phase::network);
        co_return;
    }
    if (r.body)
        checkUpdate();  // not awaited
    const std::optional<JsonObject> data = r.data();
    if (PanelData::isAccessData(data)) {
        co_await _applyAnswer(*data);
        co_return;
    }
    _accessFail(lit("invalid_response"), lit("mac_initial"));
    _issue(IssueReason::invalid);
}

QCoro::Task<Outcome> AppSession::_applyAnswer(JsonObject data, bool macRetry)
{
    QPointer<AppSession> self(this);
    const PanelData answer = PanelData::fromJson(data);
    panelData = answer;
    deviceKey = answer.deviceKey;
    prefs.setDeviceKey(deviceKey);
    prefs.setQualityTags(answer.qualityTags);
    prefs.setHomeLiveChannels(answer.homeLiveChannels);
    if (!answer.demoUrl.isEmpty())
        prefs.setDemoUrl(answer.demoUrl);
    messages = answer.messages;
    loginOptions = answer.loginOptions;
    webAddress = answer.webAddress;
    loginSource = answer.loginSource;
    partnerName = answer.partnerName;

    const PanelDecision decision = answer.decide(prefs.playlistId());
    switch (decision.outcome) {
    case PanelOutcome::approved: {
        const PanelList list = *decision.list;
        prefs.setPlaylistId(list.id);
        co_await _openList(list);
        if (!self)
            co_return Outcome::sessionGone();
        co_return Outcome::ok();
    }
    case PanelOutcome::noList:
        _issue(IssueReason::expired);
        co_return Outcome::ok();
    case PanelOutcome::pending:
        break;
    }
    _supersede();
    if (macRetry)
        entryMode = EntryMode::mac;
    else if (loginOptions.mac && loginOptions.partner)
        entryMode = prefs.loginMode() == QLatin1String("mac") ? EntryMode::mac : EntryMode::partner;
    else if (loginOptions.partner)
        entryMode = EntryMode::partner;
    else
        entryMode = EntryMode::mac;
    _setPhase(Phase::entry);
    if (macRetry)
        co_return Outcome::fail(lit("login_mac_not_found"));
    co_return Outcome::ok();
}

QCoro::Task<Outcome> AppSession::macRetry()
{
    QPointer<AppSession> self(this);
    prefs.setLoginMode(lit("mac"));
    PanelPostOptions options;
    options.answer4xx = true;
    options.accessErrors = true;
    bool timedOut = false;
    const QString path = QStringLiteral("/playlist_information");
    const PanelResponse r
        = co_await _capped(path, options, delays.signInCapMs, &timedOut);
    if (!self)
        co_return Outcome::sessionGone();
    if (r.failed) {
        _accessFail(timedOut ? lit("timeout") : lit("transport"), lit("mac_retry"));
        co_return Outcome::fail(lit("login_err_transport"));
    }
    if (const auto code = PanelData::accessError(r.body))
        co_return Outcome::fail(QStringLiteral("login_err_") + *code);
    const std::optional<JsonObject> data = r.data();
    if (PanelData::isAccessData(data)) {
        const Outcome applied = co_await _applyAnswer(*data, true);
        co_return applied;
    }
    _accessFail(lit("invalid_response"), lit("mac_retry"));
    co_return Outcome::fail(lit("login_err_generic"));
}

QCoro::Task<Outcome> AppSession::partnerLogin(QString code, QString username, QString password)
{
    QPointer<AppSession> self(this);
    code = text::trim(code);
    username = text::trim(username);
    if (!code.isEmpty() && !isLettersOrDigits(code)) {
        _accessFail(lit("form_code_format"), lit("partner_login"));
        co_return Outcome::fail(lit("login_err_code_format"));
    }
    if (code.isEmpty() || username.isEmpty() || password.isEmpty()) {
        _accessFail(lit("form_empty"), lit("partner_login"));
        co_return Outcome::fail(lit("login_err_empty"));
    }
    prefs.setLoginMode(lit("partner"));

    PanelPostOptions options;
    options.answer4xx = true;
    options.accessErrors = true;
    options.extra = JsonObject{{QStringLiteral("partner_code"), JsonValue(code)},
                               {QStringLiteral("username"), JsonValue(username)},
                               {QStringLiteral("password"), JsonValue(password)},
                               {QStringLiteral("device_key"), JsonValue(deviceKey)}};
    bool timedOut = false;
    const QString path = QStringLiteral("/partner_login");
    const PanelResponse r
        = co_await _capped(path, options, delays.signInCapMs, &timedOut);
    if (!self)
        co_return Outcome::sessionGone();
    if (r.failed) {
        _accessFail(timedOut ? lit("timeout") : lit("transport"), lit("partner_login"));
        co_return Outcome::fail(lit("login_err_transport"));
    }
    const std::optional<QString> access = PanelData::accessError(r.body);
    const std::optional<JsonObject> data = r.data();
    if (!access && PanelData::isAccessData(data)) {
        const PanelData answer = PanelData::fromJson(*data);
        if (answer.hasOwnPlaylist && !answer.lists.isEmpty()) {
            const Outcome applied = co_await _applyAnswer(*data);
            co_return applied;
        }
        if (!answer.hasOwnPlaylist && !answer.deviceKey.isEmpty() && (*data)[u"urls"].isArray())
            co_return Outcome::fail(lit("login_err_device_access"));
    }
    if (access && *access == QLatin1String("login_disabled")) {
        loginOptions = LoginOptions{true, false, loginOptions.demo};
        entryMode = EntryMode::mac;
        notify();
        co_return Outcome::fail(lit("login_err_login_disabled"));
    }
    if (!access)
        _accessFail(lit("invalid_response"), lit("partner_login"));
    co_return Outcome::fail(QStringLiteral("login_err_") + access.value_or(lit("generic")));
}

QCoro::Task<Outcome> AppSession::logoutPartner()
{
    QPointer<AppSession> self(this);
    PanelPostOptions options;
    options.answer4xx = true;
    options.extra = JsonObject{{QStringLiteral("device_key"), JsonValue(deviceKey)}};
    const QString path = QStringLiteral("/partner_logout");
    const PanelResponse r = co_await _capped(path, options, delays.signInCapMs, nullptr);
    if (!self)
        co_return Outcome::sessionGone();
    const std::optional<JsonObject> data = r.data();
    if (!r.failed && !PanelData::errorCode(r.body) && data) {
        co_await _leaveList();
        if (!self)
            co_return Outcome::sessionGone();
        const Outcome applied = co_await _applyAnswer(*data);
        co_return applied;
    }
    co_return Outcome::fail(lit("logout_err"));
}

QString AppSession::_demoUrl() const
{
    if (panelData && !panelData->demoUrl.isEmpty())
        return panelData->demoUrl;
    return prefs.demoUrl();
}

bool AppSession::canDemo() const
{
    return loginOptions.demo && !_demoUrl().isEmpty();
}

QCoro::Task<void> AppSession::startDemo()
{
    const QString url = _demoUrl();
    if (url.isEmpty())
        co_return;
    const PanelList demoList{lit("demo"), url, QString()};
    co_await _openList(demoList, true);
}

void AppSession::openEntry(std::optional<EntryMode> mode, std::optional<Phase> back)
{
    if (mode)
        entryMode = *mode;
    _entryBack = back;
    _setPhase(Phase::entry);
}

void AppSession::setEntryMode(EntryMode mode)
{
    entryMode = mode;
    notify();
}

bool AppSession::entryGoBack()
{
    if (!_entryBack)
        return false;
    const Phase back = *_entryBack;
    _entryBack.reset();
    _setPhase(back);
    return true;
}

// --- Update offer -------------------------------------------------------------------------------------

QCoro::Task<UpdateCheckResult> AppSession::checkUpdate(bool userInitiated)
{
    const qint64 now = _clock->wallMs();
    if (const auto gate = update::checkGate(_checkingUpdate, _foreground, userInitiated, now, _lastUpdateCheckMs))
        co_return *gate;
    // Only where self-update is supported: never on this platform, where the gate answers disabled.
    QPointer<AppSession> self(this);
    _checkingUpdate = true;
    const FlagGuard checking([self] {
        if (self)
            self->_checkingUpdate = false;
    });
    PanelPostOptions options;
    options.extra = update::checkFields(platform.abi, lang());
    options.timeoutMs = delays.requestTimeoutMs;
    const QString path = update::checkPath();
    const PanelResponse r = co_await panel.post(path, options);
    if (!self)
        co_return UpdateCheckResult::failed;
    const qint64 at = _clock->wallMs();
    const update::CheckAnswer answer
        = update::readCheckAnswer(r.notFound, r.failed, r.body ? JsonValue(*r.body) : JsonValue(), userInitiated,
                                  prefs.updateSnoozedVersion(), prefs.updateSnoozedAt().toMSecsSinceEpoch(), at);
    if (answer.reached) {
        _lastUpdateCheckMs = at;
        updateOffer->set(answer.publish);
    }
    co_return answer.result;
}

QCoro::Task<void> AppSession::snoozeUpdate(AppUpdate offer)
{
    const std::optional<AppUpdate> &shown = updateOffer->value();
    if (shown && (*shown == offer || shown->version == offer.version))
        updateOffer->set(std::nullopt);
    prefs.setUpdateSnooze(offer.version, _clock->now());
    co_return;
}

QStringList AppSession::updateFallbackOrigins() const
{
    return update::fallbackOrigins(panel.bases, panel.lastGood);
}

// --- For the placeholder view ---------------------------------------------------------------------------

QString AppSession::phaseName() const
{
    return phaseName(_phase);
}

QString AppSession::phaseName(Phase phase)
{
    switch (phase) {
    case Phase::boot:
        return lit("boot");
    case Phase::network:
        return lit("network");
    case Phase::entry:
        return lit("entry");
    case Phase::listIssue:
        return lit("listIssue");
    case Phase::home:
        return lit("home");
    }
    return {};
}

QVariantMap AppSession::stepsMap() const
{
    QVariantMap map;
    for (auto it = steps.cbegin(); it != steps.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap AppSession::catalogCounts() const
{
    QVariantMap map;
    if (!catalog)
        return map;
    const auto size = [](const auto &list) { return list ? qlonglong(list->size()) : 0ll; };
    map.insert(lit("live"), size(catalog->live()));
    map.insert(lit("movies"), size(catalog->vod()));
    map.insert(lit("series"), size(catalog->series()));
    map.insert(lit("liveCats"), size(catalog->liveCats()));
    map.insert(lit("vodCats"), size(catalog->vodCats()));
    map.insert(lit("seriesCats"), size(catalog->seriesCats()));
    return map;
}
