#include "ui/screens/player/player_controller.h"

#include "ui/screens/player/player_rules.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/device/platform_info.h"
#include "core/log/app_log.h"
#include "core/playback/external_player.h"
#include "core/playback/playback_helpers.h"
#include "ui/canvas/tav_env.h"
#include <QQuickItem>
#include "ui/nav/nav_ops.h"
#include "ui/playback/playback_glue.h"
#include "ui/playback/video_controller.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QSet>
#include <chrono>

namespace {
const QString kPlayer = QStringLiteral("player");

QString uiLang() { return Strings::lang() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("pt"); }
}  // namespace

PlayerController::PlayerController(QObject *parent) : QObject(parent)
{
    setDeps({});
    connect(Strings::changes(), &StringsCore::langChanged, this, [this] {
        emit fitChanged();
        _updateTracks();
        emit nextChanged();
    });
}

PlayerController::~PlayerController() { close(); }

void PlayerController::setDeps(PlayerDeps deps)
{
    _deps = std::move(deps);
    _clock = _deps.clock ? _deps.clock : Clock::system();
    for (ClockTimer *t :
         {&_osdTimer, &_saveTimer, &_seekTimer, &_openTimer, &_stallTimer, &_graceTimer, &_slowTimer, &_resetTimer})
        t->setClock(_clock);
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
        _deps.online = [](std::function<void(std::optional<bool>)> then) { then(PlatformInfo::online()); };
    if (!_deps.afterFrame)
        _deps.afterFrame = [](QObject *context, std::function<void()> fn) {
            TavEnv::instance()->afterFrame(context, std::move(fn));
        };
    if (_deps.prefs) {
        _fit = _deps.prefs->videoFit();
        _mode = _deps.prefs->videoMode();
    }
}

void PlayerController::setRequest(const QVariant &request)
{
    if (auto r = PlayRequest::fromVariant(request))
        setRequest(*r);
}

void PlayerController::setRequestJs(const QJSValue &request)
{
    const QVariant v = request.toVariant(QJSValue::RetainJSObjects);
    if (v.metaType() == QMetaType::fromType<PlayRequest>())
        setRequest(v.value<PlayRequest>());
    else if (request.isObject())
        setRequest(PlayRequest::fromJs(request));
}

QString PlayerController::fitLabel() const { return Strings::tr(QStringLiteral("fl_fit_") + VideoFitX::name(_fit)); }

qreal PlayerController::fraction() const { return playedFraction(shownPosition(), duration()); }

QString PlayerController::nextLabel() const { return nextLabelOf(_nextReq); }

// --- life ---------------------------------------------------------------------------------------------

void PlayerController::start()
{
    if (_started)
        return;
    _started = true;
    _open_ = true;
    TavEnv::instance()->addVideoScreen();
    _ensurePlayer();
    _restartSave();
    _afterFrame([this] { _start(); });
}

void PlayerController::_restartSave()
{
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
    ++_generation;
    if (_open_)
        TavEnv::instance()->removeVideoScreen();
    _open_ = false;
    for (ClockTimer *t :
         {&_osdTimer, &_saveTimer, &_seekTimer, &_openTimer, &_stallTimer, &_graceTimer, &_slowTimer, &_resetTimer})
        t->stop();
    if (_p) {
        disconnect(_p.get(), nullptr, this, nullptr);
        _p->destroy();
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
    QPointer<PlayerController> self(this);
    _deps.afterFrame(this, [self, fn = std::move(fn)] {
        if (self && self->_open_)
            fn();
    });
}

void PlayerController::_focusAfterFrame(const QString &target, std::function<bool()> still)
{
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
    _deps.online([self, then = std::move(then)](std::optional<bool> answer) {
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
            _resumeOpen = true;
            _resumeStart = entry->posMs;
            _updateNext();
            emit resumeRequested({{QStringLiteral("title"), _req.title},
                                  {QStringLiteral("subtitle"), _req.subtitle},
                                  {QStringLiteral("image"), _req.image},
                                  {QStringLiteral("posMs"), entry->posMs},
                                  {QStringLiteral("durMs"), entry->durMs},
                                  {QStringLiteral("progress"), entry->progress()}});
            return;
        }
    }
    _open(start);
}

void PlayerController::resumeAnswered(const QVariant &answer)
{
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
    const int gen = ++_generation;
    _failing = false;
    _lastError.clear();
    _failureTitle.reset();
    _failureHint.reset();
    _ready = false;
    _buffering = true;
    _duration = 0;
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
    if (ms > 0 && !_ready && !_failing && !failureShown())
        _markReady();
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
        if (_ready && _reopenCount > 0 && !_resetTimer.isActive())
            _resetTimer.start(delays.reopenReset, this, [this] { _reopenCount = 0; });
    }
}

void PlayerController::_onError(const QString &text)
{
    _lastError = text;
    if (_ready || !_open_)
        return;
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
    if (_reopening && !_ready && _canReopen()) {
        _reopen();
        return;
    }
    _reopening = false;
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
    if (!_canReopen()) {
        _fail(QStringLiteral("stall"));
        return;
    }
    const int gen = _generation;
    // The network check answers later: by then the picture may be back, or the screen gone.
    _online([this, gen, onlyWhileBuffering](std::optional<bool> online) {
        if (!_open_ || gen != _generation || failureShown() || _failing || (onlyWhileBuffering && !_buffering))
            return;
        if (online == false)
            _fail(QStringLiteral("stall"));
        else
            _reopen();
    });
}

void PlayerController::_reopen()
{
    if (nearTheEnd(_duration, _lastGood)) {
        _finished();
        return;
    }
    ++_reopenCount;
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
    _open(_position > 0 ? _position : _lastGood);
}

// --- lifecycle ----------------------------------------------------------------------------------------

void PlayerController::appPaused()
{
    if (_background)
        return;
    _background = true;
    if (_playing)
        _showOnResume = true;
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
    _osdTimer.stop();
    _osdShown = true;
    emit stateChanged();
    _updateNext();
    _focusAfterFrame(QStringLiteral("play"), [this] { return !failureShown() && !_sheetOpen && _topPage; });
}

// --- controls -----------------------------------------------------------------------------------------

void PlayerController::showOsd(const QString &focus)
{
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
        if (_buffering)
            _armStall();
    }
    showOsd();
}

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
    return d.taken();
}

void PlayerController::nudge(int seconds)
{
    if (!_ready || _duration == 0)
        return;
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
    const int gen = _generation;
    _seekTimer.start(ms, this, [this, gen] {
        if (!_seekTarget || gen != _generation || !_p)
            return;
        _p->seek(*_seekTarget);
        if (!_open_)
            return;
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
    _osdTimer.stop();
    _openTracksTask(kind);
}

QCoro::Task<void> PlayerController::_openTracksTask(QString kind)
{
    QPointer<PlayerController> self(this);
    const PlayerTracks tracks = _p->tracks();
    const TrackSelection sel = _p->currentTracks();
    QSet<QString> forced;
    if (kind == QLatin1String("subtitles") && _deps.mpvTracks) {
        const int gen = _generation;
        _probing = true;
        _updateNext();
        auto probe = mpvForcedSubtitleIds(propertyReader(_p.get()), realSubtitleIds(tracks), _clock);
        forced = co_await probe;
        if (!self)
            co_return;
        _probing = false;
        _updateNext();
        if (!_open_ || _leaving)
            co_return;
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
    _rows = sheet.rows;
    QVariantList list;
    for (const TrackSheetRow &row : sheet.rows)
        list.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("checked"), row.checked}});
    _sheetOpen = true;
    _updateNext();
    emit sheetRequested(Strings::tr(sheet.titleKey), list, sheet.focusRow);
}

void PlayerController::chooseTrack(int row)
{
    if (row < 0 || row >= _rows.size() || !_p)
        return;
    _p->selectTrack(_rows[row].kind, _rows[row].id);
}

void PlayerController::sheetClosed()
{
    if (!_open_)
        return;
    _sheetOpen = false;
    _rows.clear();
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
    _finishedSaved = done;
}

void PlayerController::_updateNext()
{
    std::optional<qint64> left;
    if (!failureShown() && _ready) {
        const bool busy = _seekTarget.has_value() || _sheetOpen || _probing || _resumeOpen;
        left = nextUpSecondsLeft(busy, _nextDeclined, std::chrono::milliseconds(_duration), _nextReq.has_value(),
                                 std::chrono::milliseconds(_position));
    }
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
    _save(done);
    const auto next = _req.callNext();
    if (!next) {
        leave();
        return;
    }
    _req = *next;
    _nextDeclined = false;
    _finishedSaved = false;
    emit requestChanged();
    _open(_req.startMs);
}

void PlayerController::leave()
{
    if (_leaving)
        return;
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

QCoro::Task<void> ExternalPlayerChooser::pick(QPointer<QObject> context, QString title, QString url)
{
    // No list of players on this platform: the system's choice, which nothing answers here.
    const ExternalPlayer app{Strings::tr(QStringLiteral("fl_ext_other")), QStringLiteral("*")};
    auto handOver = openInExternalPlayer(app, title, url);
    const ExternalResult result = co_await handOver;
    if (!context)
        co_return;
    if (result == ExternalResult::store)
        Nav::instance()->showToast(context,
                                   Strings::tr(QStringLiteral("fl_ext_install"), {{QStringLiteral("name"), app.name}}));
    else if (result == ExternalResult::failed)
        Nav::instance()->showToast(context,
                                   Strings::tr(QStringLiteral("fl_ext_failed"), {{QStringLiteral("name"), app.name}}));
}
