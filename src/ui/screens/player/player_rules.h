// The on-demand player's rules of seeking and of the end, free of state and timers: the seek bounds, the
// bar's fill, when a cut stream is reopened or counts as the end. The controls' keys are in player_keys.h,
// the resume question and the next episode in player_next.h, the track sheets in player_tracks.h;
// PlayerController holds the state and calls these.
#pragma once

#include <QtGlobal>

// --- seeking and the end ------------------------------------------------------------------------------

// The seek target of a nudge from base: kept 2 s short of the end, then never before the start.
qint64 nudgeTarget(qint64 base, int seconds, qint64 duration);
// The seek target of the bar at fraction (clamped to 0..1), with the same bounds.
qint64 scrubTarget(qreal fraction, qint64 duration);
// The bar's filled part, 0..1; 0 while the duration is unknown.
qreal playedFraction(qint64 position, qint64 duration);

// The engine's end of data well before the known end (over 15 s): a cut stream, not the end of the title.
bool endedShort(qint64 duration, qint64 lastGood);
// A reopen this close to the end (under 15 s) finishes the title instead.
bool nearTheEnd(qint64 duration, qint64 lastGood);
// A cut stream is reopened twice at most, only after a position was seen, and not in the background.
bool canReopen(int reopens, qint64 lastGood, bool background);
