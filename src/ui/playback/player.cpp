/*
 * Holds the last reported state of a player and turns writes into change signals. Each setter
 * compares, then stores, then emits, so a slot that calls the getter reads the new value, and one
 * that writes the same value back stops at the comparison instead of looping.
 */
#include "ui/playback/player.h"

PlayerTracks PlayerTracks::none()
{
    const QList<PlayerTrack> pseudo{PlayerTrack::pseudo(QStringLiteral("auto")), PlayerTrack::pseudo(QStringLiteral("no"))};
    return {pseudo, pseudo, pseudo};
}

QString TrackSelection::of(TrackKind kind) const
{
    switch (kind) {
    case TrackKind::video: return video;
    case TrackKind::audio: return audio;
    case TrackKind::subtitle: break;
    }
    // Subtitle breaks out to here, so a value outside the three enumerators also gets a defined
    // answer.
    return subtitle;
}

Player::Player(QObject *parent) : QObject(parent) {}

Player::~Player() = default;

void Player::setPosition(qint64 ms)
{
    if (ms == _position)
        return;
    _position = ms;
    emit positionChanged(ms);
}

void Player::setDuration(qint64 ms)
{
    if (ms == _duration)
        return;
    _duration = ms;
    emit durationChanged(ms);
}

void Player::setPlaying(bool on)
{
    if (on == _playing)
        return;
    _playing = on;
    emit playingChanged(on);
}

void Player::setBuffering(bool on)
{
    if (on == _buffering)
        return;
    _buffering = on;
    emit bufferingChanged(on);
}

void Player::setCompleted(bool on)
{
    if (on == _completed)
        return;
    _completed = on;
    emit completedChanged(on);
}

void Player::setTracks(const PlayerTracks &tracks)
{
    // Compares list order and every field, so one track whose selected flag flips is enough to
    // announce the lists again.
    if (tracks == _tracks)
        return;
    _tracks = tracks;
    emit tracksChanged();
}

void Player::setCurrentTracks(const TrackSelection &selection)
{
    if (selection == _current)
        return;
    _current = selection;
    emit currentTracksChanged();
}

void Player::setSubtitleText(const QString &text)
{
    if (text == _subtitleText)
        return;
    _subtitleText = text;
    emit subtitleTextChanged();
}
