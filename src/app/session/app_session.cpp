/*
 * Joins the session's parts to the loader, the log, the preferences and the panel client, and
 * holds the small operations that belong to none of them. Start-up loads the device's identity and
 * then sends the first panel request, which reads that identity back through callbacks. Phase
 * changes and new featured rows end in one notification that raises the revision and emits the
 * signal. Tear-down runs in a set order, because the log and the preferences outlive the session
 * while its own members do not.
 */
#include "app/session/app_session.h"

#include "core/config/config.h"
#include "core/device/device_identity.h"
#include "core/log/app_log.h"

#include <QRandomGenerator>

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

QString AppSession::_Identity::mac() const { return session ? session->_account.mac() : QString(); }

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
    // The callbacks hold a copy of this small struct, not its address: the constructor calls
    // toPanel() on a temporary that is gone once the panel client is made. The copied session
    // pointer still gives current values at each call.
    const _Identity self = *this;
    return PanelIdentity{[self] { return self.mac(); }, [self] { return self.appType(); },
                         [self]() -> std::optional<JsonObject> { return self.deviceInfo(); }};
}

// --- Construction -----------------------------------------------------------------------------------

AppSession::AppSession(QString listsDir, AppLog &log_, PlatformInfo platform_, AppPrefs &prefs_, SessionOptions options,
                       QObject *parent)
    : QObject(parent), _signIn(*this, _lists, _timers, _stage, _list, _account, panel, log_, prefs_, delays,
                               options.clock ? options.clock : Clock::system()),
      _lists(*this, _timers, _stage, _list, _library, _account, panel, log_, prefs_, delays,
             options.clock ? options.clock : Clock::system(), options.xtreamLimits),
      _timers(
          *this, _account, panel, log_, prefs_, _stage, platform, delays, options.clock ? options.clock : Clock::system(),
          options.randomMinutes ? options.randomMinutes : [] { return int(QRandomGenerator::global()->bounded(60)); }),
      _library(prefs_), _stage(), _list(prefs_), _settings(prefs_),
      _account(prefs_, options.clock ? options.clock : Clock::system(), config::webAddress()), prefs(prefs_),
      platform(std::move(platform_)), sync(std::make_unique<ListSync>(listsDir)), log(log_),
      panel(options.panelBases.value_or(defaultPanelBases()), options.envelope.value_or(PanelEnvelope()),
            _Identity{this}.toPanel()),
      updateOffer(new UpdateOfferHolder(this)), delays(options.delays),
      _clock(options.clock ? options.clock : Clock::system()), _listsDir(std::move(listsDir))
{
    sync->clock = _clock;
    connect(&_list, &OpenList::liveBuildLanded, this, &AppSession::liveBuildLanded);
    sync->beforeLiveApply = [this](SharedList<LiveStream> live) {
        return _list.warmLiveBuild(sync->catalog(), std::move(live));
    };
    AppLog *journal = &log;  // outlives the session, and so the loader
    sync->writeFailed = [journal](const QString &message) {
        journal->add(AppLogEvent::loadKind(), message, QStringLiteral("list_cache"));
    };

    // The login is looked up at each call, so after a change of list the new password and username
    // are the ones scrubbed. Without a login only the device address is given.
    log.setScrubSource([this] {
        const std::optional<XtreamLogin> &login = _list.login();
        return ScrubValues{_account.mac(), login ? login->password : QString(), login ? login->username : QString()};
    });
    // The destructor replaces the scrub source but leaves this store attached, so the callbacks
    // capture the preferences, which outlive the session, and not the session itself.
    AppPrefs *p = &prefs;
    log.attach(
        AppLogStore{[p] { return p->errorQueue(); }, [p](const QString &t) { p->setErrorQueue(t); }, [p] { p->flush(); }});
}

AppSession::~AppSession()
{
    // The log outlives the session: it must not ask a destroyed session what to scrub.
    const std::optional<XtreamLogin> &login = _list.login();
    const ScrubValues last{_account.mac(), login ? login->password : QString(), login ? login->username : QString()};
    log.setScrubSource([last] { return last; });
    // Done while the members still exist, so that a wait ending during their destruction finds its
    // opening overtaken.
    _lists.supersede();
    // Left to its QObject parent it would be deleted in the base class destructor, which runs
    // after the members, the panel client among them, are gone.
    delete _people;  // before the panel client it posts through
}

QCoro::Task<void> AppSession::start()
{
    // The address and key must be in place before retry() below, since the panel request takes its
    // address from the account.
    _account.setMac(DeviceIdentity::loadMac(*prefs.store));
    _account.setDeviceKey(prefs.deviceKey());
    _timers.armErrors();
    // The periodic update check would be armed here where self-update is supported; it is not on this
    // platform (update::selfUpdateSupported()), so no update timer exists.
    co_await retry();
}

void AppSession::setPhase(Phase phase)
{
    _stage.setPhase(phase);
    notify();
}

bool AppSession::listStale() const { return sync->stale; }

void AppSession::refreshOpenList()
{
    // A QCoro task starts running when called and goes on after its handle is dropped; the result
    // is ignored here.
    _lists.refreshList();  // not awaited
}

void AppSession::featuredArrived(TmdbFeatured rows)
{
    _featured = std::move(rows);
    notify();
}

void AppSession::notify()
{
    // Raised before the signal, so a slot reading revision() sees the new count.
    ++_revision;
    emit changed();
}

// --- Derived values -------------------------------------------------------------------------------------

QString AppSession::lang() const { return _settings.lang(); }

QString AppSession::activePlaylistId() const
{
    if (_list.isDemo())
        return {};
    // The open list wins over the stored id, and the winner must be in the panel's last answer.
    // With "b" open, "a" stored and only "a" in the answer, the result is empty; there is no
    // second try with "a".
    const QString candidate = _list.current() ? _list.current()->id : prefs.playlistId();
    if (!_account.answer() || candidate.isEmpty())
        return {};
    for (const PanelList &l : _account.answer()->lists) {
        if (l.id == candidate)
            return candidate;
    }
    return {};
}

TmdbFeatured AppSession::featured()
{
    // The preferences are read at most once: an empty result is kept too, and rows that arrive
    // first through featuredArrived() make the read unnecessary.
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

std::optional<PanelMessage> AppSession::nextMessage() const { return _account.nextMessage(); }

void AppSession::closeMessage(const PanelMessage &message) { _account.closeMessage(message); }

void AppSession::openEntry(std::optional<EntryMode> mode, std::optional<Phase> back)
{
    if (mode)
        _stage.setEntry(*mode);
    // Set even when back is absent, which clears a target left by an earlier call; an absent mode,
    // by contrast, keeps the current one.
    _stage.setEntryBack(back);
    setPhase(Phase::entry);
}

void AppSession::setEntryMode(EntryMode mode)
{
    _stage.setEntry(mode);
    notify();
}

bool AppSession::entryGoBack()
{
    const std::optional<Phase> back = _stage.entryBack();
    if (!back)
        return false;
    // Cleared before the phase moves, so the target serves once and a second call returns false
    // unless openEntry() sets another.
    _stage.setEntryBack(std::nullopt);
    setPhase(*back);
    return true;
}

// --- For the placeholder view ---------------------------------------------------------------------------

QString AppSession::phaseName() const { return SessionPhase::name(_stage.phase()); }

QString AppSession::phaseName(Phase phase) { return SessionPhase::name(phase); }

QVariantMap AppSession::stepsMap() const
{
    QVariantMap map;
    const QHash<QString, QString> &steps = _list.steps();
    for (auto it = steps.cbegin(); it != steps.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap AppSession::catalogCounts() const
{
    QVariantMap map;
    const std::shared_ptr<Catalog> &catalog = _list.catalog();
    if (!catalog)
        return map;
    // A list the catalog does not hold counts as 0, the same as an empty one.
    const auto size = [](const auto &list) { return list ? qlonglong(list->size()) : 0ll; };
    map.insert(lit("live"), size(catalog->live()));
    map.insert(lit("movies"), size(catalog->vod()));
    map.insert(lit("series"), size(catalog->series()));
    map.insert(lit("liveCats"), size(catalog->liveCats()));
    map.insert(lit("vodCats"), size(catalog->vodCats()));
    map.insert(lit("seriesCats"), size(catalog->seriesCats()));
    return map;
}
