#include "app/session/app_session.h"

#include "app/session/capped_wait.h"
#include "core/config/config.h"
#include "core/device/device_identity.h"
#include "core/log/app_log.h"
#include "core/threads/handoff.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QRandomGenerator>
#include <QThreadPool>

namespace {

QString lit(const char *s) { return QString::fromLatin1(s); }

}  // namespace

// --- UpdateOfferHolder ----------------------------------------------------------------------------------

void UpdateOfferHolder::set(std::optional<AppUpdate> offer)
{
    _value = std::move(offer);
    emit changed();
}

// --- Identity ---------------------------------------------------------------------------------------

QString AppSession::_Identity::mac() const { return session ? session->mac : QString(); }

QString AppSession::_Identity::appType() const { return session ? session->platform.appType() : QString(); }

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

AppSession::AppSession(QString listsDir, AppLog &log_, PlatformInfo platform_, AppPrefs &prefs_, SessionOptions options,
                       QObject *parent)
    : QObject(parent), _signIn(*this), _lists(*this), _timers(*this, options.clock ? options.clock : Clock::system()),
      prefs(prefs_), platform(std::move(platform_)), sync(std::make_unique<ListSync>(listsDir)), log(log_),
      panel(options.panelBases.value_or(defaultPanelBases()), options.envelope.value_or(PanelEnvelope()),
            _Identity{this}.toPanel()),
      webAddress(config::webAddress()), updateOffer(new UpdateOfferHolder(this)), delays(options.delays),
      _clock(options.clock ? options.clock : Clock::system()), _randomMinutes(options.randomMinutes),
      _xtreamLimits(options.xtreamLimits), _listsDir(std::move(listsDir))
{
    if (!_randomMinutes)
        _randomMinutes = [] { return int(QRandomGenerator::global()->bounded(60)); };
    sync->clock = _clock;
    sync->beforeLiveApply = [this](SharedList<LiveStream> live) {
        _LiveKey key = _liveKeyFor(sync->catalog());
        key.count = live ? live->size() : 0;
        key.live = std::move(live);
        return _warm(std::move(key));
    };
    AppLog *journal = &log;  // outlives the session, and so the loader
    sync->writeFailed = [journal](const QString &message) {
        journal->add(AppLogEvent::loadKind(), message, QStringLiteral("list_cache"));
    };

    log.setScrubSource([this] {
        return ScrubValues{mac, login ? login->password : QString(), login ? login->username : QString()};
    });
    AppPrefs *p = &prefs;
    log.attach(
        AppLogStore{[p] { return p->errorQueue(); }, [p](const QString &t) { p->setErrorQueue(t); }, [p] { p->flush(); }});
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
    _timers.armErrors();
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

void AppSession::_supersede() { ++_opening; }

// --- Derived values -------------------------------------------------------------------------------------

QString AppSession::lang() const { return prefs.lang(); }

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
        tags = QStringList{lit("FHD"),
                           lit("HD"),
                           lit("SD"),
                           lit("4K"),
                           lit("UHD"),
                           lit("FHD ALT"),
                           lit("HD ALT"),
                           lit("UHD ALT"),
                           lit("SD ALT"),
                           lit("HD ALT 01"),
                           lit("HD ALT 02"),
                           lit("FHD H265"),
                           QStringLiteral("FHD²"),
                           QStringLiteral("HD²"),
                           QStringLiteral("SD²"),
                           QStringLiteral("4K²"),
                           QStringLiteral("FHD³"),
                           QStringLiteral("HD³"),
                           QStringLiteral("SD³"),
                           QStringLiteral("FHD H265²"),
                           lit("FULL HD"),
                           lit("FHD2"),
                           lit("HD2"),
                           lit("SD2")};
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
    return sameCatalog && catalog.expired() == o.catalog.expired() && live == o.live && count == o.count && tags == o.tags &&
           grouping == o.grouping;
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

LiveBuildPtr AppSession::liveBuildIfMade()
{
    const _LiveKey key = _liveKeyFor(catalog);
    if ((_liveCache && _liveCacheKey && _liveCacheKey->same(key)) || (_warmBuild && _warmKey && _warmKey->same(key)))
        return liveBuild();
    if (key.live)
        _warm(key);  // not awaited: liveBuildLanded() tells when it lands
    return {};
}

void AppSession::_warmLiveBuild(const std::shared_ptr<Catalog> &cat)
{
    if (cat && cat->live())
        _warm(_liveKeyFor(cat));  // not awaited: liveBuild() takes the result when it lands
}

QCoro::Task<void> AppSession::_warm(_LiveKey key)
{
    if (!key.live || (_liveCacheKey && _liveCacheKey->same(key)) || (_warmKey && _warmKey->same(key)) ||
        (_warmPending && _warmPending->same(key)))
        co_return;
    const quint64 generation = ++_warmGeneration;
    _warmBuild.reset();
    _warmKey.reset();
    _warmPending = key;
    const SharedList<LiveStream> streams = key.live;
    const QStringList tags = qualityTags();
    const bool grouping = key.grouping;
    // The future only says when: the build comes back beside it, so the hand-off can be marked.
    auto promise = std::make_shared<QPromise<void>>();
    auto result = std::make_shared<LiveBuildPtr>();
    QFuture<void> future = promise->future();
    promise->start();
    handoff::start(*QThreadPool::globalInstance(), [promise, result, streams, tags, grouping] {
        // Inputs and result are immutable: nothing here is shared with the GUI thread but by value.
        *result = LiveGroups::build(streams, tags, grouping);
        handoff::sent(result.get());
        promise->finish();
    });
    QPointer<AppSession> self(this);
    co_await future;
    handoff::received(result.get());
    LiveBuildPtr build = std::move(*result);
    // Still wanted only when nothing newer asked for a build meanwhile.
    if (!self || generation != _warmGeneration)
        co_return;
    _warmPending.reset();
    if (!build)
        co_return;
    _warmBuild = std::move(build);
    _warmKey = std::move(key);
    emit liveBuildLanded();
}

TmdbFeatured AppSession::featured()
{
    if (!_featured) {
        const std::optional<JsonValue> stored = prefs.homeFeatured();
        _featured = stored ? TmdbFeatured::fromJson(*stored) : TmdbFeatured();
    }
    return *_featured;
}

QStringList AppSession::homeLiveChannels() const { return prefs.homeLiveChannels(); }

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

QCoro::Task<PanelResponse> AppSession::_capped(QString path, PanelPostOptions options, qint64 capMs, bool *timedOut)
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

// --- For the placeholder view ---------------------------------------------------------------------------

QString AppSession::phaseName() const { return phaseName(_phase); }

QString AppSession::phaseName(Phase phase)
{
    switch (phase) {
    case Phase::boot: return lit("boot");
    case Phase::network: return lit("network");
    case Phase::entry: return lit("entry");
    case Phase::listIssue: return lit("listIssue");
    case Phase::home: return lit("home");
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
