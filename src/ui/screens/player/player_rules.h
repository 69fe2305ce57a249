// The on-demand player's rules, free of state and timers: the resume question, seeking bounds, what the
// remote's keys and Back do to the controls, when a cut stream is reopened or counts as the end, what is
// saved to the history, and the track sheets' rows. PlayerController holds the state and calls these.
#pragma once

#include "app/prefs/watch_entry.h"
#include "ui/playback/player.h"
#include "ui/screens/player/play_request.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// --- resume, seeking and the end ----------------------------------------------------------------------

// Whether opening asks where to start: a title seen past its first 10 s and short of 95 %.
bool resumeAsked(const std::optional<WatchEntry> &entry);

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

// --- the controls -------------------------------------------------------------------------------------

struct PlayerControls
{
    bool resumeOpen = false;  // the resume question is up: the keys are its own
    bool shown = true;  // the controls are on screen
    bool failureShown = false;
    bool ready = false;
    bool playing = false;
    bool hasPlayer = true;
    bool hasNext = false;
    bool nextDue = false;  // the next-episode card is up
};

enum class PlayerKeyAction {
    none,  // not taken
    arm,  // not taken; the controls stay up a while longer
    togglePlay,
    showControls,
    nudge,
    next,
};

struct PlayerKeyDecision
{
    PlayerKeyAction action = PlayerKeyAction::none;
    int seconds = 0;  // nudge
    // Whether the key is used up (arm and none let the page move the focus).
    bool taken() const { return action != PlayerKeyAction::none && action != PlayerKeyAction::arm; }
};

PlayerKeyDecision playerKey(int key, const PlayerControls &state);

enum class PlayerBackAction { nothing, declineNext, hideControls, leave };

// Back: the card first, then the controls, then the page.
PlayerBackAction playerBack(const PlayerControls &state);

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

// --- tracks -------------------------------------------------------------------------------------------

struct TrackSheetRow
{
    TrackKind kind = TrackKind::video;
    QString id;
    QString label;
    bool checked = false;
};

struct TrackSheet
{
    QString titleKey;
    QList<TrackSheetRow> rows;
    int focusRow = 0;  // the checked row, unless the first is
    QString emptyKey;  // not empty: nothing to choose, the toast's text instead of the sheet
};

// kind: "resolution", "subtitles" or anything else for audio; forced: the subtitle ids marked forced;
// lang: "pt" or "en", for the language names.
TrackSheet trackSheet(const QString &kind, const PlayerTracks &tracks, const TrackSelection &sel,
                      const QSet<QString> &forced, const QString &lang);

// The subtitle ids worth probing for a forced mark (the pseudo-tracks left out).
QSet<QString> realSubtitleIds(const PlayerTracks &tracks);

// The resolution pill: the fixed resolution's label, the short "auto" one, or empty without resolutions.
QString resolutionPillOf(const PlayerTracks &tracks, const TrackSelection &sel);
