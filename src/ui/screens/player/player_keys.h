// What the remote's keys and Back do to the on-demand player's controls, free of state and timers.
#pragma once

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
