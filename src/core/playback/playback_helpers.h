// Small pure helpers of the video screens: the player tuning per decoder mode, the slow-decoding report,
// the selectable resolutions of a stream and the next-episode window.
#pragma once

#include "core/playback/video_modes.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>

// Player options applied before each open. vo and hwdec: none leaves the player's default.
struct PlaybackTuning
{
    std::optional<QString> vo;
    std::optional<QString> hwdec;
    QList<std::pair<QString, QString>> options;  // option name -> value, in the order they are set

    // The low-power profile targets TV boxes; the desktop glue always asks without it.
    static PlaybackTuning of(bool lowPower, bool live, VideoMode mode);
};

// The slow-decoding line for the event log from the counters read 30 s into playback, or none. An empty
// hwdec (not readable) gives none; a report is made when more than one frame in twenty of those expected
// over 30 s was dropped, and always under software decoding ("no").
std::optional<QString> slowReport(const QString &hwdec, qint64 frameDrops, qint64 decoderFrameDrops, double fps,
                                  const QString &videoFormat, qint64 width, qint64 height);

// A video track as the player reports it; the ids "auto" and "no" stand for automatic choice and no video.
struct VideoTrack
{
    QString id;
    std::optional<int> height;
    std::optional<qint64> bitrate;
    bool operator==(const VideoTrack &) const = default;
};

// One track per height (the highest bitrate wins, the first on a tie), highest first; empty unless there
// are at least two to choose from.
QList<VideoTrack> resolutionsOf(const QList<VideoTrack> &tracks);
// The listed resolution the current selection pins, or none for automatic choice or no video.
std::optional<VideoTrack> fixedResolution(const std::optional<VideoTrack> &selection, const QList<VideoTrack> &resolutions);
QString resolutionLabel(const VideoTrack &track);  // "1080p"

// The seconds left (rounded up) while inside the next-episode window (5 % of the duration, at least
// 90 s), or none.
std::optional<qint64> nextUpSecondsLeft(bool suppressed, bool declined, std::chrono::milliseconds duration, bool hasNext,
                                        std::chrono::milliseconds position);
