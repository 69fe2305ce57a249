// The libmpv player: one handle, driven on the GUI thread, every call through the loader's table.
// libmpv's threads only post to the GUI thread (the wakeup callback posts one drain of its event queue).
//
// Without the library (missing, wrong API version, failed create) the player still exists: it reports
// its failure as an error right after it is made and again on every open, and does nothing else.
#pragma once

#include "ui/playback/player.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

struct mpv_handle;
struct mpv_event;
struct mpv_node;
class MpvPlayer;

// What a player is made with; the defaults are what the application uses.
struct PlayerConfig
{
    // Folder for the disk cache; none: "playback" in the application's XDG cache folder. When it cannot be
    // made the disk cache stays off (libmpv logs two errors per open without one).
    std::optional<QString> cacheDir;
    QString logLevel = QStringLiteral("error");  // the lowest level of the log stream
    // How long an open waits for the video view's render context before it goes ahead without it.
    int renderWaitMs = 1500;
    // Set after the creation table, in order (tests and the benchmark: "ao" "null").
    QList<std::pair<QString, QString>> extraOptions;
};

// The handle, shared by the player and the video renderer: whichever lets go last destroys it, so the
// renderer can free its render context (on the render thread) before the handle ends.
struct MpvCore
{
    mpv_handle *handle = nullptr;
    QPointer<MpvPlayer> player;  // read on the GUI thread only
    ~MpvCore();
};

class MpvPlayer final : public Player
{
    Q_OBJECT
public:
    explicit MpvPlayer(const PlayerConfig &config = {}, QObject *parent = nullptr);
    ~MpvPlayer() override;

    void open(const QString &url, std::optional<qint64> startMs, bool play) override;
    void play() override;
    void pause() override;
    void toggle() override;
    void seek(qint64 positionMs) override;
    void stop() override;
    void selectTrack(TrackKind kind, const QString &id) override;
    // "vo" takes effect only while a view shows the player (the output without one fails the file); until
    // then it is kept for the view and the output stays "null".
    bool setPlayerProperty(const QString &name, const QString &value) override;
    std::optional<QString> playerProperty(const QString &name) override;
    void destroy() override;

    // The reason the player cannot play ("" when it can).
    QString failure() const { return _failure; }
    // Creation options the library did not accept (skipped; never fatal).
    QStringList failedOptions() const { return _failedOptions; }
    // The shared handle for the video renderer; null when failed or destroyed.
    std::shared_ptr<MpvCore> core() const { return _core; }

    // The video view's side: a view that will render this player holds every open until its render
    // context exists (an open before it plays sound without picture), at most renderWaitMs.
    // The view's output (vo) is turned on once its render context exists (created: false when making it
    // failed: then the output stays "null"); after the last view it is "null" again.
    void viewAttached(const QString &vo);
    void viewDetached();
    void renderContextReady(bool created);  // GUI thread

private:
    struct Open
    {
        QString url;
        std::optional<qint64> startMs;
        bool play = false;
    };
    static void _wakeup(void *self);
    void _drain();
    void _handle(const mpv_event &event);
    void _propertyChanged(quint64 id, const void *data, int format);
    void _logLine(const QString &level, const QString &prefix, const QString &text);
    void _send(const Open &open);
    void _sendHeld();
    void _failOpen(const QString &text);
    void _reshowPicture();
    void _resetState();
    bool _command(std::initializer_list<const char *> args);
    PlayerTracks _parseTracks(const mpv_node &node) const;

    PlayerConfig _config;
    std::shared_ptr<MpvCore> _core;
    QString _failure;
    QStringList _failedOptions;
    std::atomic<bool> _drainPosted{false};

    qint64 _entryId = -1;  // the playlist entry of the current open; -1: nothing open
    bool _started = false;  // its file started loading
    bool _openPlay = false;
    bool _asked = false;  // playback was asked for (open with play, or play())
    bool _paused = true;
    bool _eof = false;
    bool _cacheWait = false;
    bool _idle = false;

    bool _outputOn() const;
    void _setOutput(bool on);

    int _views = 0;
    bool _renderReady = false;  // a view's render context exists
    QString _viewVo;  // the output a view shows the picture with
    std::optional<Open> _held;
    QTimer _holdTimer;
};
