// The on-demand player's rules of the resume question, of what is saved to the history and of the
// next-episode card, free of state and timers.
#pragma once

#include "app/prefs/watch_entry.h"
#include "ui/screens/player/play_request.h"

#include <QVariantMap>
#include <optional>

// --- the resume question ------------------------------------------------------------------------------

// Whether opening asks where to start: a title seen past its first 10 s and short of 95 %.
bool resumeAsked(const std::optional<WatchEntry> &entry);

// What the resume dialog shows for the request and its history entry: {title, subtitle, image, posMs,
// durMs, progress}.
QVariantMap resumeQuestion(const PlayRequest &req, const WatchEntry &entry);

// --- saving and the next episode ----------------------------------------------------------------------

struct WatchSave
{
    WatchEntry entry;
    std::optional<WatchEntry> next;  // the next episode, once this one counts as finished
};

// What to write to the history for the request at position (done: at its end); none for an unknown
// title, a duration under 1 s, or under 5 s seen.
std::optional<WatchSave> watchSave(const PlayRequest &req, bool done, qint64 position, qint64 duration);

// The next-episode card's label: the episode's own name, else the title.
QString nextLabelOf(const std::optional<PlayRequest> &next);

// What the next-episode card depends on.
struct NextCardState
{
    bool failureShown = false;
    bool ready = false;
    // Something else holds the screen: a seek under way, the track sheet, its probe, the resume question.
    bool busy = false;
    bool declined = false;  // Back on the card, for this episode
    bool hasNext = false;
    qint64 duration = 0;
    qint64 position = 0;
};

// The seconds the card counts down, none while it is not due.
std::optional<qint64> nextCardSeconds(const NextCardState &state);
