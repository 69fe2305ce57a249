// The player controller's life and its opening: the dependencies, start and close, the resume question,
// the open with its time-out, the player's events, the failure, the stall and reopen, and the
// application's pause and resume. The view's actions are in player_actions.cpp.
#include "ui/screens/player/player_controller.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/device/online_check.h"
#include "core/log/app_log.h"
#include "core/playback/playback_helpers.h"
#include "ui/canvas/frames.h"
#include "ui/canvas/tav_env.h"
#include "ui/playback/playback_glue.h"
#include "ui/playback/video_controller.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"


namespace {
const QString kPlayer = QStringLiteral("player");
}  // namespace

PlayerController::PlayerController(QObject *parent) : QObject(parent), _trackRows(new PlayerTrackRowsModel(this))
{
    // The empty set fills every default, so the controller works without a later setDeps(). A
    // later call replaces the whole set and fills its null fields again.
    setDeps({});
    connect(Strings::changes(), &StringsCore::langChanged, this, [this] {
        emit fitChanged();
        _updateTracks();
        emit nextChanged();
    });
}

// Covers a page destroyed without closing; after an explicit close() this second call returns at
// once.
PlayerController::~PlayerController() { close(); }

void PlayerController::setDeps(PlayerDeps deps)
{
    _deps = std::move(deps);
    _clock = _deps.clock ? _deps.clock : Clock::system();
    for (ClockTimer *t :
         {&_osdTimer, &_saveTimer, &_seekTimer, &_openTimer, &_stallTimer, &_graceTimer, &_slowTimer, &_resetTimer})
        t->setClock(_clock);
    // Without a session the preferences, log and library can stay null, so their users here test
    // them first.
    AppSession *session = SessionFace::instance()->session();
    if (!_deps.prefs && session)
        _deps.prefs = &session->prefs;
    if (!_deps.log && session)
        _deps.log = &session->log;
    if (!_deps.library && session)
        _deps.library = &session->library();
    if (!_deps.makePlayer)
        _deps.makePlayer = [](VideoMode mode) { return newLivePlayer(mode); };
    if (!_deps.online)
        _deps.online = OnlineCheck::platform();
    if (!_deps.frames)
        _deps.frames = Frames::canvas();
    if (!_deps.env)
        _deps.env = TavEnv::instance();
    // The mode is read before a player exists, because _ensurePlayer() hands it to makePlayer and
    // to the tuning.
    if (_deps.prefs) {
        _fit = _deps.prefs->videoFit();
        _mode = _deps.prefs->videoMode();
    }
}

QString PlayerController::fitLabel() const { return Strings::tr(QStringLiteral("fl_fit_") + VideoFitX::name(_fit)); }

qreal PlayerController::fraction() const { return playedFraction(shownPosition(), duration()); }

QString PlayerController::nextLabel() const { return nextLabelOf(_nextReq); }

// --- life ---------------------------------------------------------------------------------------------

void PlayerController::start()
{
    // Works once: close() leaves _started set, so a later start() does nothing.
    if (_started)
        return;
    _started = true;
    _open_ = true;
    _deps.env->addVideoScreen();
    _ensurePlayer();
    _restartSave();
    _afterFrame([this] { _start(); });
}

void PlayerController::_restartSave()
{
    // Each firing saves and arms the timer again, so saves come one delay apart (10 s by default)
    // until the screen closes.
    _saveTimer.start(delays.periodicSave, this, [this] {
        if (!_open_)
            return;
        _save();
        _restartSave();
    });
}

void PlayerController::close()
{
    if (!_open_ && !_p)
        return;
    // Answers still under way hold the old number and drop out when they compare it.
    ++_generation;
    // Only a started screen was counted, so a close() without start() must not lower the count.
    if (_open_)
        _deps.env->removeVideoScreen();
    _open_ = false;
    for (ClockTimer *t :
         {&_osdTimer, &_saveTimer, &_seekTimer, &_openTimer, &_stallTimer, &_graceTimer, &_slowTimer, &_resetTimer})
        t->stop();
    if (_p) {
        // Disconnected first, so that nothing the player emits while it is destroyed comes back
        // into a closing controller.
        disconnect(_p.get(), nullptr, this, nullptr);
        _p->destroy();
        // The player moves to a local before playerChanged: the view then reads null from player()
        // and videoController() and can let go while the object still exists. Deleting it before
        // the signal would leave the view's bindings on a dead player.
        std::unique_ptr<Player> gone = std::move(_p);
        _vc = nullptr;
        emit playerChanged();
        gone.reset();
    }
}

void PlayerController::_ensurePlayer()
{
    if (_p)
        return;
    _p = _deps.makePlayer(_mode);
    // With no player, _open() stops before its open call, and its time-out, already running,
    // brings up the failure.
    if (!_p)
        return;
    if (_deps.videoView)
        _vc = tunedController(*_p, tuningFor(_mode, false));
    Player *p = _p.get();
    connect(p, &Player::tracksChanged, this, &PlayerController::_updateTracks);
    connect(p, &Player::currentTracksChanged, this, &PlayerController::_updateTracks);
    connect(p, &Player::positionChanged, this, &PlayerController::_onPosition);
    connect(p, &Player::durationChanged, this, &PlayerController::_onDuration);
    connect(p, &Player::playingChanged, this, &PlayerController::_onPlaying);
    connect(p, &Player::bufferingChanged, this, &PlayerController::_onBuffering);
    connect(p, &Player::errorOccurred, this, &PlayerController::_onError);
    connect(p, &Player::completedChanged, this, &PlayerController::_onCompleted);
    emit playerChanged();
}

void PlayerController::_afterFrame(std::function<void()> fn)
{
    // The pointer covers a controller deleted before the frame comes, _open_ one that was closed
    // but still exists.
    QPointer<PlayerController> self(this);
    _deps.frames->afterFrame(this, [self, fn = std::move(fn)] {
        if (self && self->_open_)
            fn();
    });
}

void PlayerController::_focusAfterFrame(const QString &target, std::function<bool()> still)
{
    // The condition is tested after the frame, not at the request, since a failure or a sheet may
    // have come or gone meanwhile. An empty condition lets the focus through.
    _afterFrame([this, target, still = std::move(still)] {
        if (!still || still())
            emit focusRequested(target);
    });
}

void PlayerController::_log(const QString &message)
{
    if (_deps.log)
        _deps.log->add(QStringLiteral("player_error"), message, kPlayer);
}

void PlayerController::_online(std::function<void(std::optional<bool>)> then)
{
    QPointer<PlayerController> self(this);
    // Guards only against a deleted controller. Each caller must test _open_ and the generation
    // itself. An empty answer means the network state is unknown.
    _deps.online->check([self, then = std::move(then)](std::optional<bool> answer) {
        if (self)
            then(answer);
    });
}

// --- resume question and opening ----------------------------------------------------------------------

void PlayerController::_start()
{
    qint64 start = _req.startMs;
    if (_req.ask && _deps.library) {
        const auto entry = _deps.library->findHistory(_req.kind, _req.id);
        if (resumeAsked(entry)) {
            // Set before the signal: resumeAnswered() ignores answers while this is false, and the
            // view may answer from inside the signal.
            _resumeOpen = true;
            _resumeStart = entry->posMs;
            _updateNext();
            emit resumeRequested(resumeQuestion(_req, *entry));
            return;
        }
    }
    _open(start);
}

void PlayerController::resumeAnswered(const QVariant &answer)
{
    // Takes one answer per question, so a dialog that reports both a choice and its closing cannot
    // open twice.
    if (!_resumeOpen)
        return;
    _resumeOpen = false;
    _updateNext();
    if (!_open_)
        return;
    if (answer.typeId() != QMetaType::Bool) {
        // Dismissed: the page closes before anything was opened, and nothing is saved.
        _leaving = true;
        emit closeRequested();
        return;
    }
    _open(answer.toBool() ? _resumeStart : 0);
}

void PlayerController::_open(qint64 startMs, bool keepPause)
{
    _setPosition(0);
    // Kept to compare after the signals below, whose handlers run at once and may close the screen
    // or start another open.
    const int gen = ++_generation;
    _failing = false;
    _lastError.clear();
    _failureTitle.reset();
    _failureHint.reset();
    _ready = false;
    _buffering = true;
    _duration = 0;
    // A reopen keeps the known duration, so duration() still has a value while _duration is 0; any
    // other open forgets it.
    if (!_reopening)
        _knownDuration = 0;
    if (!keepPause)
        _userPaused = false;
    _nextReq = _req.callNext();
    for (ClockTimer *t : {&_openTimer, &_stallTimer, &_seekTimer, &_graceTimer, &_slowTimer})
        t->stop();
    _seekTarget.reset();
    emit stateChanged();
    emit positionChanged();
    _updateNext();
    // Started before the player is made, so an open that never gets going also ends in a failure.
    // _markReady() stops it.
    _openTimer.start(delays.openTimeout, this, [this] {
        if (_open_ && !_ready)
            _fail(QStringLiteral("timeout"));
    });
    // The tuning is applied once, before the first open (the sets are synchronous).
    _ensurePlayer();
    if (_p && !_tuned) {
        _tuned = true;
        applyMpv(*_p, tuningFor(_mode, false));
    }
    if (!_open_ || gen != _generation || !_p)
        return;
    // A start of 0 is passed as no start position. The last argument is false in the background,
    // or when a reopen finds the user's pause still set; retry() has cleared that pause by now.
    _p->open(_req.url, startMs > 0 ? std::optional<qint64>(startMs) : std::nullopt,
             !_background && !(keepPause && _userPaused));
    if (_open_ && gen == _generation)
        showOsd();
}

void PlayerController::_markReady()
{
    _ready = true;
    _reopening = false;
    _openTimer.stop();
    _slowTimer.stop();
    const int gen = _generation;
    _slowTimer.start(delays.slowCheck, this, [this, gen] {
        if (!_open_ || gen != _generation || failureShown() || !_p)
            return;
        if (const auto report = slowCheck(*_p))
            _log(*report);
    });
    emit stateChanged();
}

// --- player events ------------------------------------------------------------------------------------

void PlayerController::_onPosition(qint64 ms)
{
    // The first position above zero is what proves playback. After _fail() a late position must
    // not make the screen ready again, hence the _failing test.
    if (ms > 0 && !_ready && !_failing && !failureShown())
        _markReady();
    // While a seek is pending, the last good position stays where it was, so a reopen does not
    // start from a passing value.
    if (_ready && ms > 0 && !_seekTarget)
        _lastGood = ms;
    if (_open_)
        _setPosition(ms);
}

void PlayerController::_setPosition(qint64 ms)
{
    if (_position == ms)
        return;
    _position = ms;
    emit positionChanged();
    _updateNext();
}

void PlayerController::_onDuration(qint64 ms)
{
    _duration = ms;
    if (ms > 0)
        _knownDuration = ms;
    emit stateChanged();
    emit positionChanged();
    _updateNext();
}

void PlayerController::_onPlaying(bool on)
{
    _playing = on;
    emit stateChanged();
    if (on)
        armOsd();
}

void PlayerController::_armStall()
{
    // Before readiness the open time-out does this work. A timer already running is left alone, so
    // repeated buffering events cannot push the stall back.
    if (_ready && !_userPaused && !_stallTimer.isActive())
        _stallTimer.start(delays.stall, this, [this] { _onStall(); });
}

void PlayerController::_onBuffering(bool on)
{
    _buffering = on;
    emit stateChanged();
    if (on) {
        _resetTimer.stop();
        _armStall();
    } else {
        _stallTimer.stop();
        // The reopen count returns to 0 only after a quiet stretch: with 30 s, buffering again at
        // 20 s stops this timer and the earlier reopens still count.
        if (_ready && _reopenCount > 0 && !_resetTimer.isActive())
            _resetTimer.start(delays.reopenReset, this, [this] { _reopenCount = 0; });
    }
}

void PlayerController::_onError(const QString &text)
{
    _lastError = text;
    // Once ready, an error is only remembered for the log; a real break shows up as a stall or an
    // early end.
    if (_ready || !_open_)
        return;
    // The first error starts the wait and later ones only replace the text. If playback starts
    // within it, the timer finds _ready set and does nothing.
    if (!_graceTimer.isActive())
        _graceTimer.start(delays.errorGrace, this, [this] {
            if (_open_ && !_ready && !failureShown())
                _fail(QStringLiteral("error"));
        });
}

void PlayerController::_onCompleted(bool on)
{
    if (!on || !_ready)
        return;
    // The engine reports the end of the data that came as the end of the file: a stream cut well before
    // its known end is a stall, not the end of the title (its resume point would be lost).
    if (endedShort(_duration, _lastGood)) {
        // False because an early end may come without buffering, and the reopen must not be
        // dropped for that.
        _reopenOrFail(false);
        return;
    }
    _finished();
}

// --- failure, stall and reopen ------------------------------------------------------------------------

void PlayerController::_fail(const QString &reason)
{
    if (_failing || failureShown() || !_open_)
        return;
    // A reopen that fails before it is ready leads to the next one, until _canReopen() refuses;
    // only then is the failure shown.
    if (_reopening && !_ready && _canReopen()) {
        _reopen();
        return;
    }
    _reopening = false;
    // Set before stop() and the network check: failureShown() turns true only with the answer, and
    // this flag blocks a second failure in between.
    _failing = true;
    for (ClockTimer *t : {&_openTimer, &_stallTimer, &_graceTimer, &_slowTimer})
        t->stop();
    if (_p)
        _p->stop();
    const int gen = _generation;
    _online([this, gen, reason](std::optional<bool> online) {
        if (!_open_ || gen != _generation || failureShown())
            return;
        _log(playErrorLog(_lastError, online, reason));
        _failureTitle = playErrorTitle(false, online);
        _failureHint = playErrorHint(online);
        _buffering = false;
        _osdShown = true;
        emit stateChanged();
        _updateNext();
        _focusAfterFrame(QStringLiteral("retry"), [this] { return failureShown(); });
    });
}

bool PlayerController::_canReopen() const { return canReopen(_reopenCount, _lastGood, _background); }

void PlayerController::_onStall()
{
    if (!_open_ || !_buffering || failureShown() || _failing)
        return;
    // What was seen is kept before the reopen: leaving while it is under way saves nothing more.
    _reopenOrFail(true);
}

void PlayerController::_reopenOrFail(bool onlyWhileBuffering)
{
    _save();
    // Spent reopens fail at once, without waiting for the network check.
    if (!_canReopen()) {
        _fail(QStringLiteral("stall"));
        return;
    }
    const int gen = _generation;
    // The network check answers later: by then the picture may be back, or the screen gone.
    _online([this, gen, onlyWhileBuffering](std::optional<bool> online) {
        if (!_open_ || gen != _generation || failureShown() || _failing || (onlyWhileBuffering && !_buffering))
            return;
        // Only a definite no fails here. An empty answer does not equal false, so an unknown
        // network still gets its reopen.
        if (online == false)
            _fail(QStringLiteral("stall"));
        else
            _reopen();
    });
}

void PlayerController::_reopen()
{
    // A break close to the end counts as finished, since reopening would gain almost nothing.
    if (nearTheEnd(_duration, _lastGood)) {
        _finished();
        return;
    }
    ++_reopenCount;
    // Must precede _open(), which reads it to keep the known duration. With _lastGood at 600000,
    // _open() sets _position to 0 but shownPosition() still gives 600000.
    _reopening = true;
    _log(QStringLiteral("stall: reopen ") + QString::number(_reopenCount));
    emit toastRequested(Strings::tr(QStringLiteral("net_retry"), {{QStringLiteral("n"), _reopenCount}}),
                        Strings::tr(QStringLiteral("vod_stall")));
    // A reopen keeps a pause the user made.
    _open(_lastGood, true);
}

void PlayerController::retry()
{
    if (!_open_)
        return;
    _reopenCount = 0;
    // The start is worked out before _open() zeroes _position. After a failed reopen _position can
    // be 0, and then the last good position is used.
    _open(_position > 0 ? _position : _lastGood);
}

// --- lifecycle ----------------------------------------------------------------------------------------

void PlayerController::appPaused()
{
    if (_background)
        return;
    _background = true;
    // Read before pause(), whose event clears _playing.
    if (_playing)
        _showOnResume = true;
    // A paused application must not run into a stall; appResumed() arms the timer again if the
    // stream is still buffering.
    _stallTimer.stop();
    _save();
    if (_p)
        _p->pause();
}

void PlayerController::appResumed()
{
    if (!_background)
        return;
    _background = false;
    if (_buffering && _ready && !failureShown())
        _armStall();
    if (!_showOnResume)
        return;
    _showOnResume = false;
    if (!_open_ || failureShown())
        return;
    // Playback is not restarted here: the controls come up with their hide timer stopped and the
    // focus goes to the play button, unless a failure, a sheet or another page holds it.
    _osdTimer.stop();
    _osdShown = true;
    emit stateChanged();
    _updateNext();
    _focusAfterFrame(QStringLiteral("play"), [this] { return !failureShown() && !_sheetOpen && _topPage; });
}
