/*
 * Computes values for the player and its screens from the arguments alone, keeping no state
 * between calls. The resolution functions form a chain: resolutionsOf reduces the reported tracks
 * to one per height, fixedResolution finds the current selection in that reduced list, and
 * resolutionLabel words a track of it. The tuning, the slow report and the next-episode countdown
 * each stand alone.
 */
#include "core/playback/playback_helpers.h"

#include <algorithm>
#include <cmath>

PlaybackTuning PlaybackTuning::of(bool lowPower, bool live, VideoMode mode)
{
    PlaybackTuning t;
    // Compat wins over the low-power profile: it returns no options at all, and vo and hwdec stay
    // unset.
    if (mode == VideoMode::compat)
        return t;
    auto add = [&t](const char *name, const char *value) {
        t.options.append({QString::fromLatin1(name), QString::fromLatin1(value)});
    };
    auto addLive = [&] {
        if (!live)
            return;
        add("demuxer-lavf-analyzeduration", "1.5");
        add("demuxer-max-back-bytes", "8388608");
    };
    if (!lowPower) {
        addLive();
        return t;
    }
    add("scale", "bilinear");
    add("dscale", "bilinear");
    add("cscale", "bilinear");
    add("dither-depth", "no");
    add("correct-downscaling", "no");
    add("linear-downscaling", "no");
    add("sigmoid-upscaling", "no");
    add("deband", "no");
    add("hdr-compute-peak", "no");
    add("cache-on-disk", "no");
    add("ao", "audiotrack,opensles");
    if (!live)
        add("network-timeout", "15");
    // Live streams also reconnect when the source cannot seek, and wait at most 2 seconds between
    // tries instead of 4.
    add("stream-lavf-o",
        live ? "reconnect=1,reconnect_streamed=1,reconnect_delay_max=2" : "reconnect=1,reconnect_delay_max=4");
    add("vd-lavc-skiploopfilter", "nonref");
    addLive();
    t.vo = QStringLiteral("gpu");
    t.hwdec = QStringLiteral("mediacodec,mediacodec-copy");
    return t;
}

std::optional<QString> slowReport(const QString &hwdec, qint64 frameDrops, qint64 decoderFrameDrops, double fps,
                                  const QString &videoFormat, qint64 width, qint64 height)
{
    if (hwdec.isEmpty())
        return std::nullopt;
    const qint64 drops = frameDrops + decoderFrameDrops;
    // std::llround rounds halves away from zero; an unreadable rate counts as 0.
    const double frames = std::isfinite(fps) ? fps * 30.0 : 0.0;
    // The bound keeps std::llround within qint64; a rate beyond it counts as 0 too.
    const qint64 expected = std::abs(frames) < 9.0e15 ? std::llround(frames) : 0;
    // At 60 fps 1800 frames are expected, so 90 drops (90 * 20 = 1800) give none and 91 give a
    // report. With hardware decoding an unknown rate gives none.
    if (hwdec != QLatin1String("no") && (expected < 1 || expected >= drops * 20))
        return std::nullopt;
    QString report = QStringLiteral("slow hwdec=") + hwdec + QStringLiteral(" drops=") + QString::number(drops) + u'/' +
                     QString::number(expected);
    if (!videoFormat.isEmpty())
        report += u' ' + videoFormat;
    if (width > 0 && height > 0)
        report += u' ' + QString::number(width) + u'x' + QString::number(height);
    return report;
}

QList<VideoTrack> resolutionsOf(const QList<VideoTrack> &tracks)
{
    QList<VideoTrack> kept;
    for (const VideoTrack &track : tracks) {
        if (track.id == QLatin1String("auto") || track.id == QLatin1String("no"))
            continue;
        if (!track.height || *track.height < 1)
            continue;
        auto same = std::find_if(kept.begin(), kept.end(), [&](const VideoTrack &k) { return k.height == track.height; });
        if (same == kept.end())
            kept.append(track);
        else if (track.bitrate.value_or(0) > same->bitrate.value_or(0))
            *same = track;
    }
    // Both heights are set, since the loop above skips tracks without one.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const VideoTrack &a, const VideoTrack &b) { return *a.height > *b.height; });
    if (kept.size() < 2)
        return {};
    return kept;
}

std::optional<VideoTrack> fixedResolution(const std::optional<VideoTrack> &selection, const QList<VideoTrack> &resolutions)
{
    if (!selection)
        return std::nullopt;
    if (selection->id == QLatin1String("auto") || selection->id == QLatin1String("no"))
        return std::nullopt;
    for (const VideoTrack &track : resolutions) {
        if (track.id == selection->id)
            return track;
        // A selected track may have lost its place to one of higher bitrate at the same height;
        // its id is then not listed, but the height still finds the one kept.
        if (track.height && selection->height && *track.height == *selection->height)
            return track;
    }
    return std::nullopt;
}

QString resolutionLabel(const VideoTrack &track) { return QString::number(track.height.value_or(0)) + u'p'; }

std::optional<qint64> nextUpSecondsLeft(bool suppressed, bool declined, std::chrono::milliseconds duration, bool hasNext,
                                        std::chrono::milliseconds position)
{
    if (!hasNext || suppressed || declined)
        return std::nullopt;
    const qint64 durationMs = duration.count();
    if (durationMs <= 0)
        return std::nullopt;
    // The position may lie past the end, which makes this negative: down to -999 ms still yields 0
    // below, while -1000 ms yields -1 and so none.
    const qint64 remainingMs = durationMs - position.count();
    // Rounded up: half a second past the end still reads 0.
    const qint64 left = remainingMs >= 0 ? (remainingMs + 999) / 1000 : -(-remainingMs / 1000);
    // The whole-second division gives 120 for a 40 minute video and 60 for one of 20 minutes,
    // where 90 takes over.
    const qint64 window = std::max<qint64>(90, durationMs / 20 / 1000);
    if (left < 0 || left > window)
        return std::nullopt;
    return left;
}
