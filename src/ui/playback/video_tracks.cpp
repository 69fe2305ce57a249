/*
 * Converts player tracks to VideoTrack values, leaving height and bitrate untouched where the
 * player reports 0.
 */
#include "ui/playback/video_tracks.h"

VideoTrack videoTrackOf(const PlayerTrack &t)
{
    VideoTrack v;
    v.id = t.id;
    if (t.height > 0)
        v.height = t.height;
    if (t.bitrate > 0)
        v.bitrate = t.bitrate;
    return v;
}

QList<VideoTrack> videoTracksOf(const PlayerTracks &tracks)
{
    QList<VideoTrack> out;
    for (const PlayerTrack &t : tracks.video)
        out.append(videoTrackOf(t));
    return out;
}

std::optional<VideoTrack> selectedVideo(const PlayerTracks &tracks, const TrackSelection &sel)
{
    for (const PlayerTrack &t : tracks.video)
        if (t.id == sel.video)
            return videoTrackOf(t);
    if (sel.video.isEmpty())
        return std::nullopt;
    // If "3" is chosen but the list holds only "auto" and "no", the result carries just the id
    // "3".
    VideoTrack v;
    v.id = sel.video;
    return v;
}
