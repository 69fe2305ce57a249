// The player's video tracks in the shape the resolution rules read.
#pragma once

#include "core/playback/playback_helpers.h"
#include "ui/playback/player.h"

#include <QList>
#include <optional>

VideoTrack videoTrackOf(const PlayerTrack &t);
QList<VideoTrack> videoTracksOf(const PlayerTracks &tracks);
// The chosen video track; a chosen id the list no longer holds still counts, with no size known.
std::optional<VideoTrack> selectedVideo(const PlayerTracks &tracks, const TrackSelection &sel);
