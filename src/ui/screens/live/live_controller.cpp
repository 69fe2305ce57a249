/*
 * Holds the state that the live screen's browser and full-screen overlay share, and carries play
 * requests and changes between them, the session and the playback side. Session, library and
 * grouping changes redraw the browser's lists. Requests go through _play, which applies the
 * parental rule and hands them to the supervisor when there is one; the supervisor's state comes
 * back through _syncPlayback, whose setters emit the signals that both parts follow. open needs
 * _open and a session to be set first, since it makes the supervisor and guide fetcher from them.
 */
#include "ui/screens/live/live_controller.h"

#include "app/session/app_session.h"
#include "ui/canvas/frames.h"
#include "ui/keys/tv_keys.h"
#include "ui/playback/video_surface.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

namespace {

const QString kLive = QStringLiteral("live");

}  // namespace

LiveController::LiveController(QObject *parent)
    : QObject(parent), _clock(Clock::system()), _browser(new LiveBrowser(this)), _overlay(new LiveFullScreen(this))
{
    _deps.frames = Frames::canvas();
    _breakpoints = liveBreakpoints(_pageSize);
    // The texts are translated when they are read, so a new language only needs the change signals
    // sent again. The guideChanged at the end reaches the browser and overlay through the next
    // connection.
    connect(Strings::changes(), &StringsCore::langChanged, this, [this] {
        emit _browser->listChanged();
        emit _browser->describedChanged();
        emit _overlay->channelChanged();
        emit _overlay->qualityChanged();
        emit _overlay->barChanged();
        emit guideChanged();
    });
    connect(this, &LiveController::guideChanged, this, [this] {
        _browser->_channelsModel->refreshNow();
        emit _browser->guideChanged();
        emit _overlay->guideChanged();
    });
    connect(this, &LiveController::playingChanged, this, [this] {
        // The browser goes first, so the new channel's programmes are requested before the overlay
        // is told to read the guide.
        _browser->playingChanged();
        emit _overlay->channelChanged();
        emit _overlay->guideChanged();
        emit _overlay->qualityChanged();
    });
    if (AppSession *s = SessionFace::instance()->session())
        _setSession(s);
}

// Closing here stops the timers while the browser and overlay still exist; as children they are
// deleted later, by the QObject destructor.
LiveController::~LiveController() { close(); }

void LiveController::setDeps(LiveDeps deps)
{
    _deps = std::move(deps);
    // afterFrame uses frames without a check, so an empty one is replaced by the default.
    if (!_deps.frames)
        _deps.frames = Frames::canvas();
    // The clock comes before the session, because setting the session refreshes the lists and may
    // read programme times.
    _setClock(_deps.clock);
    _setSession(_deps.session ? _deps.session : SessionFace::instance()->session());
}

void LiveController::_setSession(AppSession *session)
{
    // Library and settings are senders of their own, so disconnecting the session alone would
    // leave their connections. Without this, setting the same session twice would redraw twice for
    // each change.
    if (_session) {
        disconnect(_session, nullptr, this, nullptr);
        disconnect(&_session->library(), nullptr, this, nullptr);
        disconnect(&_session->settings(), nullptr, this, nullptr);
    }
    _session = session;
    if (session) {
        const auto redraw = [this] {
            _browser->_refresh();
            emit _overlay->channelChanged();
            emit catalogChanged();
        };
        connect(session, &AppSession::changed, this, redraw);
        // The lists show the favourites and keep to the hidden categories and the adult lock.
        UserLibrary *library = &session->library();
        connect(library, &UserLibrary::favouritesChanged, this, redraw);
        connect(library, &UserLibrary::hiddenChanged, this, redraw);
        connect(library, &UserLibrary::unlockChanged, this, redraw);
        // The grouping setting makes the lists anew.
        connect(&session->settings(), &DeviceSettings::groupingChanged, this, redraw);
    }
    // Runs for a null session too, which empties the lists.
    _browser->_refresh();
    emit catalogChanged();
}

void LiveController::_setClock(Clock *clock)
{
    _clock = clock ? clock : Clock::system();
    _browser->setClock(_clock);
    _overlay->setClock(_clock);
}

bool LiveController::hasCatalog() const { return _session && _session->list().catalog(); }

bool LiveController::remote() const { return _deps.remoteMode ? _deps.remoteMode() : TvKeys::instance()->modoControle(); }

bool LiveController::isFavorite(const LiveGroup &group) const
{
    return group.first && _session && _session->library().isFavorite(kLive, group.first->id);
}

QList<EpgItem> LiveController::guide(const LiveGroup &group) const { return _epg ? _epg->guide(group) : QList<EpgItem>(); }

LiveGuideView LiveController::guideView(const LiveGroup &group, int nextCount) const
{
    // Without a fetcher the guide is empty and neither busy nor failed.
    return liveGuideView(guide(group), _clock->now(), _epg && _epg->epgBusy(group), _epg && _epg->epgFailed(group),
                         nextCount);
}

void LiveController::wantEpg(const LiveGroup &group)
{
    // Requests made before the screen opens are dropped, not queued.
    if (_epg && _open)
        _epg->wantEpg(group);
}

void LiveController::setEpgPriority(const LiveGroupPtr &group)
{
    if (_epg)
        _epg->setPriorityId(group && group->best ? group->best->id : QString());
}

void LiveController::afterFrame(std::function<void()> action)
{
    // The weak pointer tells whether the controller still exists when the frame arrives, and _open
    // whether the screen does; the action is dropped if either has gone.
    const std::weak_ptr<bool> alive = _alive;
    _deps.frames->afterFrame(this, [this, alive, action = std::move(action)] {
        if (!alive.expired() && _open)
            action();
    });
}

void LiveController::setGroupKey(const QString &key)
{
    if (key == _groupKey)
        return;
    _groupKey = key;
    emit groupKeyChanged();
    // The browser's categoryTakesFocus depends on this key and notifies through listChanged.
    emit _browser->listChanged();
}

void LiveController::setPageSize(QSizeF size)
{
    if (size == _pageSize)
        return;
    _pageSize = size;
    emit pageSizeChanged();
    const LiveBreakpoints b = liveBreakpoints(size);
    // Many sizes share the same breakpoints, so resizing within one layout reports only the size.
    if (b == _breakpoints)
        return;
    _breakpoints = b;
    emit breakpointsChanged();
    emit _browser->guideChanged();  // the up-next list follows the height
}

// --- Playing -----------------------------------------------------------------------------------------

void LiveController::openInitial()
{
    // With playback attached the supervisor plays the opening channel itself.
    if (!_open || !hasCatalog() || _sup)
        return;
    if (!_groupKey.isEmpty()) {
        const LiveBuildPtr build = _session->liveBuild();
        if (!build)
            return;
        LiveGroupPtr found;
        QString category;
        // The inner break and the outer !found end both loops at the first match, so a channel
        // listed in several categories opens in the earliest one of the build.
        for (qsizetype c = 0; c < build->byCategory.size() && !found; ++c)
            for (const LiveGroupPtr &g : build->byCategory.valueAt(c))
                if (g && g->key == _groupKey) {
                    found = g;
                    category = build->byCategory.keyAt(c);
                    break;
                }
        // An unknown key ends here and plays nothing; only a locked channel falls through to the
        // first shown one.
        if (!found)
            return;
        // Locked, a channel of an adult category is not opened: the screen opens as without one.
        if (_browser->allowed(*found)) {
            // The category is opened first so that the list holds the channel's row, and the focus
            // waits a frame for the view to make it.
            _browser->openCategory(category);
            _play(found);
            afterFrame([this, found] { _browser->focusRow(found); });
            return;
        }
    }
    if (!_browser->shown().isEmpty() && !_playing)
        _play(_browser->shown().first());
}

void LiveController::close()
{
    // Cleared first, so work triggered by the stops below already finds the screen closed.
    _open = false;
    _browser->stop();
    _overlay->stop();
    if (_sup)
        _sup->close();
    if (_epg)
        _epg->close();
}

void LiveController::_play(const LiveGroupPtr &group, const LiveVariantPtr &variant)
{
    // Every channel the screen plays passes the parental rule here, whatever asked for it.
    if (!group || !_browser->allowed(*group))
        return;
    // A waiting preview is cancelled before the new channel starts, and the channel then joins the
    // recents whichever of the three routes below plays it.
    _browser->playStarting();
    _overlay->playStarting();
    if (group->first)
        _browser->channelPlayed(group->first->id);
    if (_sup) {
        _sup->play(group, variant);
    } else if (_deps.play) {
        _deps.play(group, variant);
    } else {
        // No playback side: the channel counts as playing its best variant.
        if (_session && group->first)
            _session->library().addRecentLive(group->first->id);
        // A requested variant wins, else the group's first; a group with no variants plays with
        // null.
        setPlaying(group, variant ? variant : (group->variants.isEmpty() ? nullptr : group->variants.first()));
        setFailed(false);
    }
}

void LiveController::setPlaying(const LiveGroupPtr &group, const LiveVariantPtr &variant)
{
    // The variant counts as well: another quality of the same channel must still emit, so that the
    // overlay's quality follows.
    if (group == _playing && variant == _variant)
        return;
    _playing = group;
    _variant = variant;
    emit playingChanged();
}

void LiveController::setFailed(bool failed)
{
    if (failed == _failed)
        return;
    _failed = failed;
    emit failedChanged();
}

// --- Playback ----------------------------------------------------------------------------------------

void LiveController::attachPlayback(LiveSupervisor *sup, LiveEpgFetcher *epg)
{
    // A replaced supervisor or fetcher would otherwise go on changing this screen's state.
    if (_sup)
        disconnect(_sup, nullptr, this, nullptr);
    if (_epg)
        disconnect(_epg, nullptr, this, nullptr);
    _sup = sup;
    _epg = epg;
    if (epg) {
        connect(epg, &LiveEpgFetcher::changed, this, &LiveController::guideChanged);
        // Needs _epg set above, because the waiting rows make their requests through wantEpg,
        // which drops them without a fetcher.
        _browser->guideFetcherAttached();
    }
    if (sup) {
        sup->setEpg(epg);
        // The browser passes its first channel on only during a refresh, so the list already shown
        // is handed over here.
        sup->setFirstShown(_browser->shown().value(0));
        connect(sup, &LiveSupervisor::playStarting, this, [this] {
            _browser->playStarting();
            _overlay->playStarting();
        });
        connect(sup, &LiveSupervisor::coveredByPage, _overlay, &LiveFullScreen::cancelZap);
        connect(sup, &LiveSupervisor::channelPlayed, _browser, &LiveBrowser::channelPlayed);
        connect(sup, &LiveSupervisor::categoryOpened, _browser, &LiveBrowser::openCategory);
        connect(sup, &LiveSupervisor::rowFocusWanted, _browser, &LiveBrowser::focusRow);
        connect(sup, &LiveSupervisor::stateChanged, this, &LiveController::_syncPlayback);
        connect(sup, &LiveSupervisor::tracksChanged, _overlay, &LiveFullScreen::syncTracks);
        connect(sup, &LiveSupervisor::playerChanged, _overlay, &LiveFullScreen::syncTracks);
        // Takes over the state the supervisor already has; the connection above reports only later
        // changes.
        _syncPlayback();
        _overlay->syncTracks();
    }
    emit supervisorChanged();
}

void LiveController::open()
{
    // An attached supervisor is kept, so a second call does not make another pair.
    if (!_open || _sup || !_session)
        return;
    auto *epg = new LiveEpgFetcher(_session, _clock, this);
    auto *sup = new LiveSupervisor(_session, _clock, this);
    // Attached before the supervisor opens, so that the first channel it plays and the category it
    // opens already reach the browser.
    attachPlayback(sup, epg);
    sup->open(_groupKey.isEmpty() ? std::nullopt : std::optional<QString>(_groupKey));
}

void LiveController::_syncPlayback()
{
    if (!_sup)
        return;
    // The setters emit only on a real change, so repeated stateChanged signals with the same
    // channel stay quiet.
    setPlaying(_sup->playingGroup(), _sup->currentVariant());
    setFailed(_sup->failed());
}

int LiveController::videoFit()
{
    if (!_overlay->fullScreen())
        return VideoSurface::Zoom;  // inline the picture covers its box
    switch (_overlay->fit()) {
    case VideoFit::zoom: return VideoSurface::Zoom;
    case VideoFit::stretch: return VideoSurface::Stretch;
    default: return VideoSurface::Original;
    }
}

void LiveController::setCovered(bool covered)
{
    if (covered == _covered)
        return;
    _covered = covered;
    if (covered)
        _browser->playStarting();  // a pending preview goes
    // The supervisor is told before coveredChanged is emitted, so listeners find it already
    // informed.
    if (_sup)
        _sup->setCovered(covered);
    emit coveredChanged();
}
