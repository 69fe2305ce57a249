// The player contract of the video screens (the on-demand player and the live screen). One Player per
// screen; the screen owns it and drives it with the operations below, and listens to its state.
//
// Every value is announced on the GUI thread, once per change: setting an equal value announces nothing.
// Errors and log lines are events, announced every time. Positions and durations are milliseconds.
//
// The base class keeps the state and does the announcing; a player implementation (the libmpv player,
// the test bench's fake) only feeds it through the protected setters.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One track of the open stream. Each of the three lists begins with the pseudo-tracks "auto" (automatic
// choice) and "no" (none), which carry only their id.
struct PlayerTrack
{
    QString id;  // the player's track id as text, or "auto" / "no"
    QString title;
    QString language;
    QString codec;  // audio and video
    int channels = 0;  // audio: channel count, 0 when unknown
    int width = 0;  // video: 0 when unknown
    int height = 0;
    qint64 bitrate = 0;  // video: bits per second, 0 when unknown
    bool forced = false;  // subtitles flagged forced by the stream
    bool selected = false;  // the track the player is playing now (whatever the selection says)

    // A track that carries only its id (the pseudo-tracks; fakes).
    static PlayerTrack pseudo(const QString &id)
    {
        PlayerTrack t;
        t.id = id;
        return t;
    }
    bool operator==(const PlayerTrack &) const = default;
};

struct PlayerTracks
{
    QList<PlayerTrack> video;
    QList<PlayerTrack> audio;
    QList<PlayerTrack> subtitle;

    // Only the two pseudo-tracks in each list: what a player reports with nothing open.
    static PlayerTracks none();
    bool operator==(const PlayerTracks &) const = default;
};

enum class TrackKind { video, audio, subtitle };

// The user's choice per kind: a track id, "auto" or "no". Every open starts from "auto" for all three.
struct TrackSelection
{
    QString video = QStringLiteral("auto");
    QString audio = QStringLiteral("auto");
    QString subtitle = QStringLiteral("auto");

    QString of(TrackKind kind) const;
    bool operator==(const TrackSelection &) const = default;
};

class Player : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("players are made by the playback glue")
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)

public:
    explicit Player(QObject *parent = nullptr);
    ~Player() override;

    // --- operations ---
    // Stops the current stream and loads url; starts at startMs when given (else at the beginning); plays
    // when play is true, else stays paused. The track selection goes back to "auto" for all three kinds.
    virtual void open(const QString &url, std::optional<qint64> startMs, bool play) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void toggle() = 0;
    // Jumps to an absolute position; negative positions count as 0.
    virtual void seek(qint64 positionMs) = 0;
    // Stops playback and unloads the stream.
    virtual void stop() = 0;
    // Selects by id ("auto" and "no" included); currentTracks() reports the choice as given.
    virtual void selectTrack(TrackKind kind, const QString &id) = 0;
    // One engine property as text; false / none when the engine refuses (the caller decides what that means).
    virtual bool setPlayerProperty(const QString &name, const QString &value) = 0;
    virtual std::optional<QString> playerProperty(const QString &name) = 0;
    // Ends the engine; every later operation does nothing. Called by the destructor too.
    virtual void destroy() = 0;

    // --- state ---
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }  // 0 while unknown
    bool playing() const { return _playing; }
    bool buffering() const { return _buffering; }
    bool completed() const { return _completed; }
    const PlayerTracks &tracks() const { return _tracks; }
    const TrackSelection &currentTracks() const { return _current; }
    QString subtitleText() const { return _subtitleText; }  // the line on screen now, "" when none

signals:
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void completedChanged(bool completed);
    void tracksChanged();
    void currentTracksChanged();
    void subtitleTextChanged();
    // A playback failure, as a fixed or engine text (it may hold a stream address: log it through the
    // application log, which scrubs it).
    void errorOccurred(const QString &text);
    // Every engine log line that was asked for: level ("error", "warn", ...), module prefix, text.
    void logMessage(const QString &level, const QString &prefix, const QString &text);

protected:
    void setPosition(qint64 ms);
    void setDuration(qint64 ms);
    void setPlaying(bool on);
    void setBuffering(bool on);
    void setCompleted(bool on);
    void setTracks(const PlayerTracks &tracks);
    void setCurrentTracks(const TrackSelection &selection);
    void setSubtitleText(const QString &text);
    void reportError(const QString &text) { emit errorOccurred(text); }
    void reportLog(const QString &level, const QString &prefix, const QString &text)
    {
        emit logMessage(level, prefix, text);
    }

private:
    qint64 _position = 0;
    qint64 _duration = 0;
    bool _playing = false;
    bool _buffering = false;
    bool _completed = false;
    PlayerTracks _tracks = PlayerTracks::none();
    TrackSelection _current;
    QString _subtitleText;
};
