/*
 * Stands in for a real player in screen tests: operations append a named call to a list, and while
 * followOperations is on, open, stop and the play controls also move the playback state. That
 * state changes before the call is recorded, so the onCall hook sees the result and can script
 * what the stream does next. Once destroy has run, each operation returns early and leaves no
 * record.
 */
#include "support/fake_player.h"

FakePlayer::FakePlayer(QObject *parent) : Player(parent) {}

void FakePlayer::_record(QString name, QStringList args)
{
    // The hook gets this local copy, not a reference into _calls, so it may clear the list or
    // start further operations, whose records then follow this one.
    const Call c{std::move(name), std::move(args)};
    _calls.append(c);
    if (onCall)
        onCall(c);
}

QStringList FakePlayer::callNames() const
{
    QStringList out;
    for (const Call &c : _calls)
        out.append(c.name);
    return out;
}

QList<FakePlayer::Call> FakePlayer::callsNamed(const QString &name) const
{
    QList<Call> out;
    for (const Call &c : _calls)
        if (c.name == name)
            out.append(c);
    return out;
}

void FakePlayer::open(const QString &url, std::optional<qint64> startMs, bool play)
{
    if (_destroyed)
        return;
    _url = url;
    if (followOperations) {
        setCurrentTracks(TrackSelection{});
        setTracks(PlayerTracks::none());
        setSubtitleText({});
        setCompleted(false);
        setPosition(0);
        setDuration(0);
        setBuffering(true);
        setPlaying(play);
    }
    // Recorded after the reset, or a hook calling becomeReady would have its position and
    // buffering overwritten. No start is logged as "-", a start of 0 as "0".
    _record(QStringLiteral("open"), {url, startMs ? QString::number(*startMs) : QStringLiteral("-"),
                                     play ? QStringLiteral("play") : QStringLiteral("paused")});
}

void FakePlayer::play()
{
    if (_destroyed)
        return;
    if (followOperations)
        setPlaying(true);
    _record(QStringLiteral("play"), {});
}

void FakePlayer::pause()
{
    if (_destroyed)
        return;
    if (followOperations)
        setPlaying(false);
    _record(QStringLiteral("pause"), {});
}

void FakePlayer::toggle()
{
    if (_destroyed)
        return;
    if (followOperations)
        setPlaying(!playing());
    _record(QStringLiteral("toggle"), {});
}

void FakePlayer::seek(qint64 positionMs)
{
    if (_destroyed)
        return;
    // The position stays as it is until the test sets it. Negative targets are raised to 0, so
    // -500 is logged as "0".
    _record(QStringLiteral("seek"), {QString::number(std::max<qint64>(0, positionMs))});
}

void FakePlayer::stop()
{
    if (_destroyed)
        return;
    if (followOperations) {
        setPlaying(false);
        setBuffering(false);
        setCompleted(false);
        setPosition(0);
        setDuration(0);
        setTracks(PlayerTracks::none());
        setSubtitleText({});
    }
    _record(QStringLiteral("stop"), {});
}

void FakePlayer::selectTrack(TrackKind kind, const QString &id)
{
    if (_destroyed)
        return;
    // Starts from the current selection so that the other two kinds keep their choice.
    TrackSelection s = currentTracks();
    QString k;
    switch (kind) {
    case TrackKind::video:
        s.video = id;
        k = QStringLiteral("video");
        break;
    case TrackKind::audio:
        s.audio = id;
        k = QStringLiteral("audio");
        break;
    case TrackKind::subtitle:
        s.subtitle = id;
        k = QStringLiteral("subtitle");
        break;
    }
    setCurrentTracks(s);
    _record(QStringLiteral("select"), {k, id});
}

bool FakePlayer::setPlayerProperty(const QString &name, const QString &value)
{
    if (_destroyed)
        return false;
    // Recorded before the failing check, so refused attempts show in the log too.
    _record(QStringLiteral("set"), {name, value});
    if (failing.contains(name))
        return false;
    properties.insert(name, value);
    return true;
}

std::optional<QString> FakePlayer::playerProperty(const QString &name)
{
    if (_destroyed)
        return std::nullopt;
    _record(QStringLiteral("get"), {name});
    if (failing.contains(name) || !properties.contains(name))
        return std::nullopt;
    return properties.value(name);
}

void FakePlayer::destroy()
{
    if (_destroyed)
        return;
    // Set before recording, so a hook that calls back in finds the player already destroyed.
    _destroyed = true;
    _record(QStringLiteral("destroy"), {});
}

void FakePlayer::becomeReady(qint64 positionMs, qint64 durationMs)
{
    // A duration of 0 or less keeps the one already set.
    if (durationMs > 0)
        setDuration(durationMs);
    setPosition(positionMs);
    setBuffering(false);
}

PlayerTracks FakePlayer::tracksOf(const QStringList &video, const QStringList &audio, const QStringList &subtitle)
{
    PlayerTracks t = PlayerTracks::none();
    for (const QString &id : video)
        t.video.append(PlayerTrack::pseudo(id));
    for (const QString &id : audio)
        t.audio.append(PlayerTrack::pseudo(id));
    for (const QString &id : subtitle)
        t.subtitle.append(PlayerTrack::pseudo(id));
    return t;
}
