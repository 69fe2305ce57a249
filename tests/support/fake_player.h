// A scriptable Player for screen tests: it records every operation and announces exactly what the test
// tells it to, when the test tells it (with the manual clock, the test plays the stream's timeline).
// Announcing follows the real player's rules: equal values are not announced again, errors always are.
#pragma once

#include "ui/playback/player.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class FakePlayer final : public Player
{
    Q_OBJECT
public:
    // One recorded operation: its name ("open", "play", "pause", "toggle", "seek", "stop", "select",
    // "set", "get", "destroy") and its arguments as text ("open": url, start ms or "-", "play"/"paused";
    // "seek": ms; "select": "video"/"audio"/"subtitle", id; "set": name, value; "get": name).
    struct Call
    {
        QString name;
        QStringList args;
        bool operator==(const Call &) const = default;
    };

    explicit FakePlayer(QObject *parent = nullptr);

    void open(const QString &url, std::optional<qint64> startMs, bool play) override;
    void play() override;
    void pause() override;
    void toggle() override;
    void seek(qint64 positionMs) override;
    void stop() override;
    void selectTrack(TrackKind kind, const QString &id) override;
    bool setPlayerProperty(const QString &name, const QString &value) override;
    std::optional<QString> playerProperty(const QString &name) override;
    void destroy() override;

    // --- the record ---
    QList<Call> calls() const { return _calls; }
    QStringList callNames() const;
    QList<Call> callsNamed(const QString &name) const;
    void clearCalls() { _calls.clear(); }
    bool destroyed() const { return _destroyed; }
    QString url() const { return _url; }  // of the last open

    // --- the script ---
    // Property values answered by playerProperty (and stored by setPlayerProperty).
    QHash<QString, QString> properties;
    // Names whose set and get fail.
    QSet<QString> failing;
    // Runs after each recorded operation (for instance: become ready 200 ms after an open).
    std::function<void(const Call &)> onCall;
    // What the real player does on open and play/pause: open resets the state and sets buffering (and
    // playing when asked); play/pause/toggle set playing. Off: operations change nothing by themselves.
    bool followOperations = true;

    // Announce state, as the engine would.
    using Player::setBuffering;
    using Player::setCompleted;
    using Player::setCurrentTracks;
    using Player::setDuration;
    using Player::setPlaying;
    using Player::setPosition;
    using Player::setSubtitleText;
    using Player::setTracks;
    void fail(const QString &text) { reportError(text); }
    void log(const QString &level, const QString &prefix, const QString &text) { reportLog(level, prefix, text); }
    // Ready: position > 0 (how the screens tell a stream plays), buffering over.
    void becomeReady(qint64 positionMs = 40, qint64 durationMs = 0);
    // Tracks from their ids, per kind in order (the pseudo-tracks are added in front).
    static PlayerTracks tracksOf(const QStringList &video, const QStringList &audio, const QStringList &subtitle);

private:
    void _record(QString name, QStringList args);

    QList<Call> _calls;
    bool _destroyed = false;
    QString _url;
};
