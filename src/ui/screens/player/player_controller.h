// The on-demand player's state and rules, over the Player interface, on an injected clock: opening with
// its time-out, readiness, the error grace, stall and reopen, the failure, the application's pause and
// resume, the controls' timer and keys, seeking, the track sheet, the picture fit, the resume question,
// position saving, the next episode and leaving. PlayerScreen.qml lays it out and forwards keys and taps;
// it tells the view what to do with intent signals.
//
// Every asynchronous continuation (the online probe, timers, the subtitle probe) checks that the screen
// is still open and that the open it belongs to (the generation) is still the current one.
#pragma once

#include "app/prefs/watch_entry.h"
#include "core/playback/video_modes.h"
#include "core/time/clock.h"
#include "ui/playback/player.h"
#include "ui/screens/player/play_request.h"
#include "ui/screens/player/player_keys.h"
#include "ui/screens/player/player_next.h"
#include "ui/screens/player/player_rules.h"
#include "ui/screens/player/player_tracks.h"

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class AppPrefs;
class UserLibrary;
class AppLog;
class Frames;
class OnlineCheck;
class TavEnv;
class VideoController;

// Every delay of the screen, ms (tests and the real-player checks shorten them).
struct PlayerDelays
{
    qint64 openTimeout = 30'000;
    qint64 stall = 20'000;
    qint64 errorGrace = 4'000;
    qint64 slowCheck = 30'000;
    qint64 reopenReset = 30'000;
    qint64 osdHide = 5'000;
    qint64 periodicSave = 10'000;
    qint64 seekDebounce = 650;
};

// What the screen takes from the application; each has a default over the session and the platform, set
// once by setDeps.
struct PlayerDeps
{
    Clock *clock = nullptr;  // the system clock when null
    std::function<std::unique_ptr<Player>(VideoMode)> makePlayer;  // newLivePlayer
    AppPrefs *prefs = nullptr;  // the fit and the mode
    UserLibrary *library = nullptr;  // the watch history
    AppLog *log = nullptr;
    OnlineCheck *online = nullptr;  // the platform's when null
    Frames *frames = nullptr;  // the canvas's when null
    TavEnv *env = nullptr;  // counts the video screens; the application's when null
    bool mpvTracks = true;  // forced subtitle marks come from the libmpv probe
    bool videoView = true;  // false: no picture (a player checked without a window)
};

class PlayerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/playback/video_controller.h")
    Q_PROPERTY(QString title READ title NOTIFY requestChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY requestChanged)
    Q_PROPERTY(QString image READ image NOTIFY requestChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY requestChanged)
    Q_PROPERTY(Player *player READ player NOTIFY playerChanged)
    Q_PROPERTY(VideoController *videoController READ videoController NOTIFY playerChanged)
    Q_PROPERTY(int fit READ fit NOTIFY fitChanged)  // VideoSurface.Original, Zoom, Stretch
    Q_PROPERTY(QString fitLabel READ fitLabel NOTIFY fitChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY stateChanged)
    Q_PROPERTY(bool osdShown READ osdShown NOTIFY stateChanged)
    Q_PROPERTY(bool failureShown READ failureShown NOTIFY stateChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY stateChanged)
    Q_PROPERTY(QString failureHint READ failureHint NOTIFY stateChanged)
    // While a cut stream reconnects, the times and the bar keep the last known position and duration.
    Q_PROPERTY(qint64 duration READ duration NOTIFY stateChanged)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY stateChanged)
    Q_PROPERTY(QString resolutionPill READ resolutionPill NOTIFY tracksChanged)
    // The open track sheet's rows.
    Q_PROPERTY(PlayerTrackRowsModel *trackRows READ trackRows CONSTANT)
    // Follow the position (many times a second): only the time row, the bar and the card read these.
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 shownPosition READ shownPosition NOTIFY positionChanged)
    Q_PROPERTY(bool seekPending READ seekPending NOTIFY positionChanged)
    Q_PROPERTY(qreal fraction READ fraction NOTIFY positionChanged)
    // The seconds of the next-episode card, -1 while it is not due.
    Q_PROPERTY(int nextSeconds READ nextSeconds NOTIFY nextChanged)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY nextChanged)
    // The view: whether the page is the top page (dialogs and sheets over it count as on top).
    Q_PROPERTY(bool topPage MEMBER _topPage)

public:
    explicit PlayerController(QObject *parent = nullptr);
    ~PlayerController() override;

    // Before start(): tests put their own; otherwise the application's.
    void setDeps(PlayerDeps deps);
    PlayerDelays delays;
    // The page's request, as Nav.openPlayer handed it.
    Q_INVOKABLE void setRequest(const PlayRequest &request)
    {
        _req = request;
        emit requestChanged();
    }
    const PlayRequest &request() const { return _req; }

    // --- life ---
    // The screen opened: counts a video screen, starts the periodic save; after the first frame the resume
    // question when due, then the first open.
    Q_INVOKABLE void start();
    // The screen closes: every continuation gives up, timers stop, the player goes.
    Q_INVOKABLE void close();
    Q_INVOKABLE void appPaused();
    Q_INVOKABLE void appResumed();

    // --- the view's actions ---
    // Back and the page's back button: decline the card, else hide the controls, else leave.
    Q_INVOKABLE void back();
    Q_INVOKABLE bool handleKey(int key, int modifiers = 0);
    Q_INVOKABLE void tap();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void nudge(int seconds);
    Q_INVOKABLE void scrub(qreal fraction);
    Q_INVOKABLE void scrubEnd();
    Q_INVOKABLE void showOsd(const QString &focus = QString());
    Q_INVOKABLE void armOsd();
    Q_INVOKABLE void hideOsd();
    // kind: "resolution", "subtitles" or "audio".
    Q_INVOKABLE void openTracks(const QString &kind);
    Q_INVOKABLE void chooseTrack(int row);
    Q_INVOKABLE void sheetClosed();
    Q_INVOKABLE void cycleFit();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void goNext(bool done);
    Q_INVOKABLE void watchNext();
    Q_INVOKABLE void declineNext();
    // The resume question's answer: true, false, or anything else for dismissed.
    Q_INVOKABLE void resumeAnswered(const QVariant &answer);

    // --- state ---
    QString title() const { return _req.title; }
    QString subtitle() const { return _req.subtitle; }
    QString image() const { return _req.image; }
    bool hasNext() const { return _req.hasNext(); }
    Player *player() const { return _p.get(); }
    VideoController *videoController() const { return _vc; }
    int fit() const { return int(_fit); }
    VideoFit videoFit() const { return _fit; }
    QString fitLabel() const;
    bool ready() const { return _ready; }
    bool playing() const { return _playing; }
    bool buffering() const { return _buffering; }
    bool osdShown() const { return _osdShown; }
    bool failureShown() const { return _failureTitle.has_value(); }
    QString failureTitle() const { return _failureTitle.value_or(QString()); }
    QString failureHint() const { return _failureHint.value_or(QString()); }
    qint64 duration() const { return _duration > 0 || !reconnecting() ? _duration : _knownDuration; }
    bool reconnecting() const { return _reopening && !_ready; }
    qint64 position() const { return _position; }
    qint64 shownPosition() const { return _seekTarget.value_or(reconnecting() && _position == 0 ? _lastGood : _position); }
    bool seekPending() const { return _seekTarget.has_value(); }
    std::optional<qint64> seekTarget() const { return _seekTarget; }
    qreal fraction() const;
    int nextSeconds() const { return _nextSeconds.value_or(-1); }
    QString nextLabel() const;
    QString resolutionPill() const { return _resolutionPill; }
    PlayerTrackRowsModel *trackRows() const { return _trackRows; }
    bool resumeOpen() const { return _resumeOpen; }
    bool sheetOpen() const { return _sheetOpen; }
    bool probing() const { return _probing; }
    bool leaving() const { return _leaving; }
    int generation() const { return _generation; }
    int reopenCount() const { return _reopenCount; }
    qint64 lastGoodPosition() const { return _lastGood; }
    bool stallArmed() const { return _stallTimer.isActive(); }

signals:
    void requestChanged();
    void playerChanged();
    void fitChanged();
    void stateChanged();
    void tracksChanged();
    void positionChanged();
    void nextChanged();
    // Intents for the view.
    void focusRequested(const QString &target);  // "player", "play", "retry", "bar"
    void toastRequested(const QString &title, const QString &detail);
    // The resume dialog for this entry: {title, subtitle, image, posMs, durMs, progress}.
    void resumeRequested(const QVariantMap &entry);
    // The track sheet over its rows (trackRows): its title and the row that takes the focus.
    void sheetRequested(const QString &title, int focusRow);
    void closeRequested();

private:
    PlayerControls _controls() const;
    void _ensurePlayer();
    void _restartSave();
    void _start();
    void _open(qint64 startMs, bool keepPause = false);
    void _markReady();
    void _fail(const QString &reason);
    void _onStall();
    // Saves, then reopens at the last good position, or fails when reopens are spent or the network is down
    // (a stall gives up its reopen once the picture is back).
    void _reopenOrFail(bool onlyWhileBuffering);
    bool _canReopen() const;
    void _reopen();
    // Seeks to the pending target after ms (a later nudge or scrub moves the target and restarts it).
    void _seekAfter(qint64 ms);
    void _finished();
    void _save(bool done = false);
    void _updateNext();
    void _updateTracks();
    void _setPosition(qint64 ms);
    void _focusAfterFrame(const QString &target, std::function<bool()> still);
    void _afterFrame(std::function<void()> fn);
    void _armStall();
    void _online(std::function<void(std::optional<bool>)> then);
    void _log(const QString &message);
    QCoro::Task<void> _openTracksTask(QString kind);
    void _showSheet(const QString &kind, const PlayerTracks &tracks, const TrackSelection &sel, const QSet<QString> &forced);

    // Player events.
    void _onPosition(qint64 ms);
    void _onDuration(qint64 ms);
    void _onPlaying(bool on);
    void _onBuffering(bool on);
    void _onError(const QString &text);
    void _onCompleted(bool on);

    PlayerDeps _deps;
    Clock *_clock = nullptr;
    PlayRequest _req;
    std::unique_ptr<Player> _p;
    VideoController *_vc = nullptr;
    bool _tuned = false;
    VideoFit _fit = VideoFit::original;
    VideoMode _mode = VideoMode::automatic;

    bool _open_ = false;  // between start() and close()
    bool _started = false;
    qint64 _duration = 0;
    qint64 _knownDuration = 0;  // the last duration above zero of this title
    qint64 _position = 0;
    std::optional<qint64> _seekTarget;
    bool _playing = false;
    bool _buffering = true;
    bool _osdShown = true;
    bool _ready = false;
    bool _resumeOpen = false;
    bool _leaving = false;
    std::optional<PlayRequest> _nextReq;
    bool _nextDeclined = false;
    bool _sheetOpen = false;
    bool _probing = false;
    std::optional<QString> _failureTitle;
    std::optional<QString> _failureHint;
    bool _failing = false;
    bool _background = false;
    bool _userPaused = false;
    int _generation = 0;
    QString _lastError;
    int _reopenCount = 0;
    qint64 _lastGood = 0;
    bool _reopening = false;
    bool _showOnResume = false;
    bool _finishedSaved = false;  // the current item was saved as finished
    bool _topPage = true;
    std::optional<qint64> _nextSeconds;
    QString _resolutionPill;
    qint64 _resumeStart = 0;
    PlayerTrackRowsModel *_trackRows;

    ClockTimer _osdTimer;
    ClockTimer _saveTimer;
    ClockTimer _seekTimer;
    ClockTimer _openTimer;
    ClockTimer _stallTimer;
    ClockTimer _graceTimer;
    ClockTimer _slowTimer;
    ClockTimer _resetTimer;
};

// The external player hand-over in its least form: nothing on this platform offers it, and a call hands
// the stream to the system's choice, which always answers failed here, with its toast.
class ExternalPlayerChooser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ExternalPlayerChooser(QObject *parent = nullptr) : QObject(parent) {}
    // Completes when the hand-over has answered; shows the toast of a missing or failed player.
    Q_INVOKABLE void pickExternalPlayer(QObject *context, const QString &title, const QString &url);
    static QCoro::Task<void> pick(QPointer<QObject> context, QString title, QString url);
};
