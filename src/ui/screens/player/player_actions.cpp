// The player controller's answers to the view: the controls and their keys, seeking, the picture fit,
// the track sheets, saving, the next episode and leaving; and the external player hand-over.
#include "ui/screens/player/player_controller.h"

#include "app/prefs/app_prefs.h"
#include "app/session/user_library.h"
#include "core/playback/external_player.h"
#include "core/playback/playback_helpers.h"
#include "ui/nav/nav_ops.h"
#include "ui/playback/playback_glue.h"
#include "ui/playback/video_controller.h"
#include "ui/strings/tav_strings.h"

#include <QQuickItem>
#include <QSet>

namespace {
const QString kPlayer = QStringLiteral("player");

// Any language other than "en" counts as "pt" when the track sheet is built.
QString uiLang() { return Strings::lang() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("pt"); }
}  // namespace

// --- controls -----------------------------------------------------------------------------------------

void PlayerController::showOsd(const QString &focus)
{
    // Focus moves only when the controls were hidden, so a call while they are up just restarts
    // the hide delay and leaves the user's focus alone.
    const bool wasHidden = !_osdShown;
    _osdShown = true;
    emit stateChanged();
    _updateNext();
    armOsd();
    if (wasHidden)
        _focusAfterFrame(focus.isEmpty() ? QStringLiteral("play") : focus, [this] { return !failureShown(); });
}

void PlayerController::armOsd()
{
    _osdTimer.start(delays.osdHide, this, [this] {
        // The conditions are tested when the delay ends, not when it starts: a pause, a failure or
        // a pending seek keeps the controls up. After a seek, _seekAfter arms the delay again.
        if (!_open_ || !_playing || failureShown() || _seekTarget)
            return;
        _osdShown = false;
        emit stateChanged();
        _updateNext();
        emit focusRequested(kPlayer);
    });
}

void PlayerController::hideOsd()
{
    _osdTimer.stop();
    _osdShown = false;
    emit stateChanged();
    _updateNext();
    emit focusRequested(kPlayer);
}

void PlayerController::tap()
{
    if (_osdShown && _ready)
        hideOsd();
    else
        showOsd();
}

void PlayerController::togglePlay()
{
    if (failureShown() || !_p)
        return;
    if (_playing) {
        // A pause of the user's own: a stall timer armed before it would reopen a paused title.
        _userPaused = true;
        _stallTimer.stop();
        _p->pause();
    } else {
        _userPaused = false;
        _p->play();
        // The pause stopped the stall timer, so buffering that is still going on needs a new one.
        if (_buffering)
            _armStall();
    }
    showOsd();
}

// The snapshot that both handleKey and back decide from, so keys and Back judge the same state.
// nextDue is true for a countdown of 0 too, as it only asks whether there is one.
PlayerControls PlayerController::_controls() const
{
    PlayerControls c;
    c.resumeOpen = _resumeOpen;
    c.shown = _osdShown;
    c.failureShown = failureShown();
    c.ready = _ready;
    c.playing = _playing;
    c.hasPlayer = _p != nullptr;
    c.hasNext = _req.hasNext();
    c.nextDue = _nextSeconds.has_value();
    return c;
}

bool PlayerController::handleKey(int key, int modifiers)
{
    Q_UNUSED(modifiers);
    const PlayerKeyDecision d = playerKey(key, _controls());
    switch (d.action) {
    case PlayerKeyAction::none: break;
    case PlayerKeyAction::arm: armOsd(); break;
    case PlayerKeyAction::togglePlay: togglePlay(); break;
    case PlayerKeyAction::showControls: showOsd(); break;
    case PlayerKeyAction::nudge: nudge(d.seconds); break;
    case PlayerKeyAction::next: goNext(false); break;
    }
    // Tells whether the decision took the key, not whether the action had an effect: a nudge with
    // no known duration does nothing and the key may still be taken.
    return d.taken();
}

void PlayerController::nudge(int seconds)
{
    if (!_ready || _duration == 0)
        return;
    // Counts from the pending target if there is one, so a second +10 press before the seek runs
    // starts from the first press's target and not from the playback position.
    _seekTarget = nudgeTarget(_seekTarget.value_or(_position), seconds, _duration);
    emit positionChanged();
    _updateNext();
    showOsd(QStringLiteral("bar"));
    _seekAfter(delays.seekDebounce);
}

void PlayerController::scrub(qreal fraction)
{
    if (!_ready || _duration == 0)
        return;
    // A seek left over from a nudge must not fire in the middle of a drag, and the controls must
    // not hide under it. scrubEnd starts the seek, whose end arms the hide delay again.
    _seekTimer.stop();
    _osdTimer.stop();
    _seekTarget = scrubTarget(fraction, _duration);
    const bool wasHidden = !_osdShown;
    _osdShown = true;
    if (wasHidden)
        emit stateChanged();
    emit positionChanged();
    _updateNext();
}

void PlayerController::scrubEnd()
{
    if (!_seekTarget)
        return;
    _seekAfter(0);
}

void PlayerController::_seekAfter(qint64 ms)
{
    // A seek belongs to the generation it was asked in; if that has changed when the timer fires,
    // the target was meant for an earlier opening and is not applied.
    const int gen = _generation;
    _seekTimer.start(ms, this, [this, gen] {
        if (!_seekTarget || gen != _generation || !_p)
            return;
        _p->seek(*_seekTarget);
        if (!_open_)
            return;
        // The target is cleared only after seek(), and before armOsd and _updateNext, which both
        // treat a set target as a seek in progress.
        _seekTarget.reset();
        emit positionChanged();
        _updateNext();
        armOsd();
    });
}

void PlayerController::cycleFit()
{
    _fit = VideoFitX::next(_fit);
    if (_deps.prefs)
        _deps.prefs->setVideoFit(_fit);
    emit fitChanged();
    emit toastRequested(Strings::tr(VideoFitX::hintKey(_fit)), QString());
    armOsd();
}

// --- tracks -------------------------------------------------------------------------------------------

void PlayerController::_updateTracks()
{
    const QString pill = _p ? resolutionPillOf(_p->tracks(), _p->currentTracks()) : QString();
    if (pill != _resolutionPill) {
        _resolutionPill = pill;
        emit tracksChanged();
    }
}

void PlayerController::openTracks(const QString &kind)
{
    if (_probing || _sheetOpen || !_p || !_open_)
        return;
    // With the hide delay stopped, a path that ends without a sheet while the player stays open
    // has to call armOsd itself.
    _osdTimer.stop();
    _openTracksTask(kind);
}

// The kind is taken by value because the coroutine may be suspended long after the caller's string
// is gone.
QCoro::Task<void> PlayerController::_openTracksTask(QString kind)
{
    QPointer<PlayerController> self(this);
    const PlayerTracks tracks = _p->tracks();
    const TrackSelection sel = _p->currentTracks();
    QSet<QString> forced;
    if (kind == QLatin1String("subtitles") && _deps.mpvTracks) {
        const int gen = _generation;
        // While the probe runs, openTracks refuses a second request and _updateNext counts the
        // player as busy.
        _probing = true;
        _updateNext();
        auto probe = mpvForcedSubtitleIds(propertyReader(_p.get()), realSubtitleIds(tracks), _clock);
        forced = co_await probe;
        // The controller may have been destroyed during the wait, so this comes before any member
        // is touched.
        if (!self)
            co_return;
        _probing = false;
        _updateNext();
        if (!_open_ || _leaving)
            co_return;
        // The probe's answer fits only the tracks it was asked for. If the title was reopened, the
        // track list changed or another page came on top, no sheet is shown.
        if (gen != _generation || !_p || _p->tracks() != tracks || !_topPage) {
            armOsd();
            co_return;
        }
    }
    _showSheet(kind, tracks, sel, forced);
}

void PlayerController::_showSheet(const QString &kind, const PlayerTracks &tracks, const TrackSelection &sel,
                                  const QSet<QString> &forced)
{
    const TrackSheet sheet = trackSheet(kind, tracks, sel, forced, uiLang());
    if (!sheet.emptyKey.isEmpty()) {
        emit toastRequested(Strings::tr(sheet.emptyKey), QString());
        armOsd();
        return;
    }
    // The rows are in place before sheetRequested, because the focus row it carries is an index
    // into them.
    _trackRows->replaceRows(sheet.rows);
    _sheetOpen = true;
    _updateNext();
    emit sheetRequested(Strings::tr(sheet.titleKey), sheet.focusRow);
}

void PlayerController::chooseTrack(int row)
{
    const TrackSheetRow *track = _trackRows->at(row);
    if (!track || !_p)
        return;
    _p->selectTrack(track->kind, track->id);
}

void PlayerController::sheetClosed()
{
    // Once the player is closed, the sheet's closing must not bring the controls back.
    if (!_open_)
        return;
    _sheetOpen = false;
    _trackRows->replaceRows({});
    _updateNext();
    showOsd();
}

// --- saving, next and leaving -------------------------------------------------------------------------

void PlayerController::_save(bool done)
{
    if (!_ready || !_deps.library)
        return;
    const auto save = watchSave(_req, done, _position, _duration);
    if (!save)
        return;
    _deps.library->saveHistory(save->entry, save->next);
    // Set only when something was really written; leave reads it to decide whether the position
    // still needs saving.
    _finishedSaved = done;
}

void PlayerController::_updateNext()
{
    // Works out the countdown afresh from the current state, so callers run this after changing
    // one of these inputs; the view is told only when the result differs.
    const std::optional<qint64> left = nextCardSeconds(
        {.failureShown = failureShown(),
         .ready = _ready,
         .busy = _seekTarget.has_value() || _sheetOpen || _probing || _resumeOpen,
         .declined = _nextDeclined,
         .hasNext = _nextReq.has_value(),
         .duration = _duration,
         .position = _position});
    if (left != _nextSeconds) {
        _nextSeconds = left;
        emit nextChanged();
    }
}

void PlayerController::watchNext()
{
    emit focusRequested(kPlayer);
    goNext(true);
}

void PlayerController::declineNext()
{
    // Holds until goNext opens another title. It also makes _finished leave at the end instead of
    // going on.
    _nextDeclined = true;
    _updateNext();
    emit focusRequested(kPlayer);
}

void PlayerController::_finished()
{
    if (_nextDeclined) {
        _save(true);
        leave();
    } else {
        goNext(true);
    }
}

void PlayerController::goNext(bool done)
{
    if (!_open_ || _leaving)
        return;
    // Saving comes before _req is replaced, since _save writes the entry of the current request.
    // done is false for the next key and true for the card or the end of the title.
    _save(done);
    // A next function may still answer nothing, and then the player leaves as if there were no
    // following episode.
    const auto next = _req.callNext();
    if (!next) {
        leave();
        return;
    }
    _req = *next;
    _nextDeclined = false;
    // Left set from the previous title, this would make leave skip saving the new one's position.
    _finishedSaved = false;
    emit requestChanged();
    _open(_req.startMs);
}

void PlayerController::leave()
{
    if (_leaving)
        return;
    // Set before anything else so that a second leave, or a goNext arriving meanwhile, does
    // nothing.
    _leaving = true;
    // After the end was saved as finished, the position short of it must not put the title back.
    if (!_finishedSaved)
        _save(false);
    emit closeRequested();
}

void PlayerController::back()
{
    switch (playerBack(_controls())) {
    case PlayerBackAction::nothing: break;
    case PlayerBackAction::declineNext: declineNext(); break;
    case PlayerBackAction::hideControls: hideOsd(); break;
    case PlayerBackAction::leave: leave(); break;
    }
}

// --- external player ----------------------------------------------------------------------------------

void ExternalPlayerChooser::pickExternalPlayer(QObject *context, const QString &title, const QString &url)
{
    pick(context, title, url);
}

// The arguments are held by value, and the context weakly, since the hand-over can outlast the
// page that asked for it.
QCoro::Task<void> ExternalPlayerChooser::pick(QPointer<QObject> context, QString title, QString url)
{
    // No list of players on this platform: the system's choice, which nothing answers here.
    const ExternalPlayer app{Strings::tr(QStringLiteral("fl_ext_other")), QStringLiteral("*")};
    auto handOver = openInExternalPlayer(app, title, url);
    const ExternalResult result = co_await handOver;
    // With the context gone there is nowhere to show a toast, so the result is dropped.
    if (!context)
        co_return;
    if (result == ExternalResult::store)
        Nav::instance()->showToast(context,
                                   Strings::tr(QStringLiteral("fl_ext_install"), {{QStringLiteral("name"), app.name}}));
    else if (result == ExternalResult::failed)
        Nav::instance()->showToast(context,
                                   Strings::tr(QStringLiteral("fl_ext_failed"), {{QStringLiteral("name"), app.name}}));
}
