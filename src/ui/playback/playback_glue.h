// The playback glue of the video screens: making a player, its tuning from the stored decoder mode, the
// tuning applied before the first open, the video view's controller, and the slow-decoding check.
#pragma once

#include "core/playback/playback_helpers.h"
#include "core/playback/track_labels.h"
#include "ui/playback/mpv_player.h"
#include "ui/playback/video_controller.h"

#include <functional>
#include <memory>
#include <optional>

// Makes a player. Its value is the libmpv player with the given (or the default) configuration; tests
// put a fake here to run a screen without libmpv.
using PlayerFactory = std::function<std::unique_ptr<Player>(const std::optional<PlayerConfig> &config)>;
extern PlayerFactory newPlayer;

// The player of every video screen (the on-demand player too): newPlayer with the default configuration.
// The decoder mode does not choose another player on this platform.
std::unique_ptr<Player> newLivePlayer(VideoMode mode);

// The tuning of a screen: the desktop profile (never the low-power one); live for the live screen.
PlaybackTuning tuningFor(VideoMode mode, bool live);

// Sets every option of the tuning, in order, as a player property; one that fails is skipped. The sets are
// synchronous: the tuning is in place when this returns, so the screen calls it once, before its first open.
// Answers the names that failed.
QStringList applyMpv(Player &player, const PlaybackTuning &tuning);

// The video view's controller over the player, made with the tuning's output and decoding (the render
// output "libmpv" and "auto-safe" where unset); turns video on. Owned by the player.
VideoController *tunedController(Player &player, const PlaybackTuning &tuning);

// The slow-decoding report 30 s into playback, or none. Reads the counters in one go; never throws.
// Software decoding is reported only when frames were dropped (a machine without a hardware decoder is
// not a fault by itself).
std::optional<QString> slowCheck(Player &player);

// A property reader for the track probes, over a player that may go away (then every read fails).
MediaPropertyReader propertyReader(Player *player);
