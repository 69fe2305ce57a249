// The live screen's playback supervisor: the screen's one live player and everything that takes a chosen
// channel to stable play. It orders the channel's quality variants, plans URL candidates over all of them,
// opens them in turn under an open time-out and an error grace, tells when play starts, watches for stalls
// and recovers (the same URL first, then the next one), all within a time budget; it remembers per server
// the URL form that played smoothly for a minute, reports a failure, waits for the network when offline,
// stops while the application is in the background or another page covers the screen, and reopens after.
//
// The live screen (browser and full-screen overlay) owns one supervisor and calls it; the supervisor knows
// the browser and the overlay only through its signals. It knows the player only as a Player.
//
// Life:    open(groupKey) when the screen opens, close() when it closes (the destructor closes too).
// Play:    play(group, v) from the browser, zapping, number entry and the quality row.
// Retry:   OK on a failed channel in full screen: restartTries() then openCandidate().
// Suspend: setCovered(true/false) from the page observer; setInBackground(true/false) from the application
//          state (open() watches QGuiApplication itself when watchApplication is set).
// View:    the properties below; the spinner, reconnect line and failure panel are LiveSpinner,
//          LiveReconnectLine and LiveFailurePanel in this folder, bound to a supervisor.
//
// Every asynchronous continuation captures the attempt id and does nothing once it changed; the id rises
// on every open, failure report, move to the background, covering and close.
#pragma once

#include "core/live/live_groups.h"
#include "core/live/live_url.h"
#include "core/playback/playback_helpers.h"
#include "core/time/clock.h"
#include "ui/playback/player.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class AppSession;
class Frames;
class LiveEpgFetcher;
class OnlineCheck;
class TavEnv;
class VideoController;

// What the supervisor works with besides the session; a null member takes its default, set once by setDeps.
struct LiveSupervisorDeps
{
    // Answers true, false or none (unknown), possibly later. The default asks the platform on the next turn
    // of the clock.
    OnlineCheck *online = nullptr;
    Frames *frames = nullptr;  // the canvas's when null
    TavEnv *env = nullptr;  // counts the video screens and gives the window; the application's when null
};

// The supervisor's durations in ms; fields so that tests and end-to-end runs shorten them.
struct LiveSupervisorDelays
{
    qint64 openMs = 12000;  // an open that shows no position by then moves on
    qint64 graceMs = 4000;  // a player error before the start moves on after this
    qint64 stallMs = 20000;  // buffering this long after the start is a stall
    qint64 stableMs = 60000;  // this long without buffering closes a recovery episode, remembers the form
    qint64 slowCheckMs = 30000;  // the slow-decoding check after the start
    qint64 budgetMs = 60000;  // the time budget of a channel's tries and of a recovery episode
    qint64 networkMs = 3000;  // the online poll while failed and offline
};

class LiveSupervisor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the live screen makes its supervisor")
    Q_MOC_INCLUDE("ui/playback/video_controller.h")
    // The screen's player and its view controller; null before open() and after close().
    Q_PROPERTY(Player *player READ player NOTIFY playerChanged)
    Q_PROPERTY(VideoController *controller READ controller NOTIFY playerChanged)
    // A channel has been chosen (it stays chosen for the whole visit).
    Q_PROPERTY(bool hasGroup READ hasGroup NOTIFY stateChanged)
    Q_PROPERTY(QString playingKey READ playingKey NOTIFY stateChanged)  // the playing group's key, "" none
    Q_PROPERTY(QString variantLabel READ variantLabel NOTIFY stateChanged)  // the current variant's label
    Q_PROPERTY(bool started READ started NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY stateChanged)
    Q_PROPERTY(bool recovering READ recovering NOTIFY stateChanged)
    Q_PROPERTY(int recoveryCount READ recoveryCount NOTIFY stateChanged)
    Q_PROPERTY(bool covered READ covered NOTIFY stateChanged)
    Q_PROPERTY(bool inBackground READ inBackground NOTIFY stateChanged)
    // What the view shows (the rules of the spinner, reconnect line and failure panel).
    Q_PROPERTY(bool videoVisible READ videoVisible NOTIFY stateChanged)
    Q_PROPERTY(bool spinnerVisible READ spinnerVisible NOTIFY stateChanged)
    Q_PROPERTY(bool reconnectVisible READ reconnectVisible NOTIFY stateChanged)
    // The failure panel's title key: "fl_err_offline", "fl_err_channel_off" or "play_error" (by the online
    // answer when the failure was reported); "" while not failed. The view shows tr of it.
    Q_PROPERTY(QString failureTitleKey READ failureTitleKey NOTIFY stateChanged)

public:
    // session: the open account (client, login, preferences, log, live grouping); must outlive open().
    // clock: every timer; null for the system clock.
    explicit LiveSupervisor(AppSession *session, Clock *clock = nullptr, QObject *parent = nullptr);
    ~LiveSupervisor() override;

    // --- configuration (set before open) ---
    LiveSupervisorDelays delays;
    // Replaces the online check and the after-frame runner (empty members: the defaults).
    void setDeps(LiveSupervisorDeps deps);
    // open() follows QGuiApplication's state (hidden or minimised = background). Tests turn it off and
    // call setInBackground themselves.
    bool watchApplication = true;
    // The EPG fetcher play() asks for the channel's listing (may be null).
    void setEpg(LiveEpgFetcher *epg) { _epg = epg; }
    // The first channel of the list the screen shows (null when it is empty): open() without a group key
    // plays it after the first frame.
    // An initial play that found no channel yet (the live list had not arrived) happens when one comes,
    // unless something plays already.
    void setFirstShown(LiveGroupPtr group);

    // --- life ---
    // The screen opened: one more video screen, the player made and watched; after the first frame the
    // initial play (groupKey given: that channel, its category selected and its row focused afterwards;
    // none: the first shown channel).
    void open(std::optional<QString> groupKey = std::nullopt);
    // The screen closes: one video screen less, the session notified after the next frame, every timer
    // stopped, every continuation dropped, the player disposed. Safe to call twice.
    Q_INVOKABLE void close();
    bool isOpen() const { return _open; }

    // --- the operations of the live screen ---
    // Plays a channel; v: the variant to start with (null: the usual order: the remembered quality first).
    void play(const LiveGroupPtr &group, const LiveVariantPtr &v = nullptr);
    // Opens the candidate at the candidate index (nothing while covered or in the background).
    Q_INVOKABLE void openCandidate();
    // Back to the first candidate with a fresh budget (failure cleared by the caller's openCandidate: the
    // overlay's retry is restartTries(), clearFailed(), openCandidate()).
    Q_INVOKABLE void restartTries();
    // The failure panel goes; used by the overlay's retry before openCandidate.
    Q_INVOKABLE void clearFailed();
    // The overlay's OK on a failed channel: restartTries(), clearFailed(), openCandidate().
    Q_INVOKABLE void retry();
    // Another page covers the screen / the page on top closed.
    Q_INVOKABLE void setCovered(bool covered);
    // The application went to the background / came back.
    Q_INVOKABLE void setInBackground(bool background);

    // --- state ---
    Player *player() const { return _p.get(); }
    VideoController *controller() const { return _vc; }
    const LiveGroupPtr &playingGroup() const { return _group; }
    const LiveVariantPtr &currentVariant() const { return _variant; }
    const QList<LiveCandidate> &candidates() const { return _candidates; }
    const QList<LiveVariantPtr> &candidateVariants() const { return _candidateVariants; }
    qint64 candidateIndex() const { return _index; }
    quint64 attemptId() const { return _attempt; }
    bool hasGroup() const { return bool(_group); }
    QString playingKey() const;
    QString variantLabel() const;
    bool started() const { return _started; }
    bool failed() const { return _failed; }
    bool failing() const { return _failing; }
    bool buffering() const { return _buffering; }
    bool playedSmoothly() const { return _smooth; }
    bool recovering() const { return _recovering; }
    int recoveryCount() const { return int(_recoveries); }
    bool covered() const { return _covered; }
    bool inBackground() const { return _background; }
    bool budgetSpent() const { return _budgetSpent; }
    std::optional<bool> onlineAnswer() const { return _online; }
    QString lastPlayerError() const { return _lastError; }
    bool videoVisible() const;
    bool spinnerVisible() const;
    bool reconnectVisible() const;
    QString failureTitleKey() const;

signals:
    // Any of the state above changed (the redraw of the supervisor's half of the screen).
    void stateChanged();
    void playerChanged();
    // The player's track list or selected tracks changed (the overlay's bar actions read them).
    void tracksChanged();

    // What the rest of the live screen is told, as it happens:
    // play() starts: the browser's focus-rest timer, the zap timer and the zap target are cancelled.
    void playStarting();
    // Another page covers the screen: a pending zap is cancelled.
    void coveredByPage();
    // play() added the channel's first stream id to the recent channels: the browser appends it to the
    // channels played this visit when neither that list nor its recents snapshot holds it.
    void channelPlayed(const QString &firstStreamId);
    // open() with a group key that was found: the category that holds it is selected (and counts as
    // chosen) before it plays.
    void categoryOpened(const QString &categoryId);
    // After the frame that follows such an opening: the channel's row takes the focus.
    void rowFocusWanted(const LiveGroupPtr &group);

private:
    void _openInitial(std::optional<QString> groupKey);
    // The parental rule over the channel the screen was opened with.
    bool _groupAllowed(const LiveGroup &group) const;
    void _nextCandidate();
    void _onStarted();
    void _onBuffering(bool buffering);
    void _onPosition(qint64 ms);
    void _onError(const QString &text);
    void _onCompleted(bool completed);
    void _armStable();
    void _recover();
    void _armCap();
    void _reopen();
    void _resumeChannel();
    void _fail(const QString &reason);
    void _waitForNetwork();
    void _askOnline(std::function<void(std::optional<bool>)> done);
    void _stopAttemptTimers();
    void _redraw() { emit stateChanged(); }
    void _afterFrame(QObject *context, std::function<void()> action);

    std::unique_ptr<OnlineCheck> _nextTurnOnline;  // the default check
    LiveSupervisorDeps _deps;

    AppSession *_session;
    Clock *_clock;
    LiveEpgFetcher *_epg = nullptr;  // owned by the screen, outlives the supervisor
    LiveGroupPtr _firstShown;
    bool _open = false;
    // The initial play waiting for the live list to arrive (its channel key, or none for the first shown).
    std::optional<std::optional<QString>> _initialPending;
    void _shownChanged();
    bool _closed = false;
    std::unique_ptr<Player> _p;
    VideoController *_vc = nullptr;
    PlaybackTuning _tune;
    bool _tuned = false;
    QList<QMetaObject::Connection> _subscriptions;
    QMetaObject::Connection _appState;

    quint64 _attempt = 0;
    LiveGroupPtr _group;
    LiveVariantPtr _variant;
    QList<LiveCandidate> _candidates;
    QList<LiveVariantPtr> _candidateVariants;
    qint64 _index = 0;
    bool _started = false;
    bool _failed = false;
    bool _buffering = false;
    bool _smooth = false;
    std::optional<bool> _online;
    QString _lastError;
    bool _covered = false;
    bool _background = false;
    bool _recovering = false;
    bool _failing = false;
    qint64 _recoveries = 0;
    bool _budgetSpent = false;

    ClockTimer _openTimer;
    ClockTimer _stallTimer;
    ClockTimer _graceTimer;
    ClockTimer _slowTimer;
    ClockTimer _stableTimer;
    ClockTimer _budgetTimer;
    ClockTimer _networkTimer;
};
