#include "ui/screens/player/player_keys.h"

#include <Qt>


PlayerKeyDecision playerKey(int key, const PlayerControls &s)
{
    using A = PlayerKeyAction;
    if (s.resumeOpen)
        return {A::none};
    const bool hidden = !s.shown;
    switch (key) {
    case Qt::Key_MediaPause:
    case Qt::Key_MediaStop: return {s.hasPlayer && !s.failureShown && s.playing ? A::togglePlay : A::showControls};
    // X11 sends the Play/Pause key of keyboards and remotes as Play (XF86AudioPlay): Play toggles.
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause: return {s.failureShown ? A::showControls : A::togglePlay};
    case Qt::Key_AudioForward: return {A::nudge, 30};
    case Qt::Key_AudioRewind: return {A::nudge, -30};
    case Qt::Key_MediaNext:
        if (s.hasNext)
            return {A::next};
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (hidden)
            return {A::nudge, key == Qt::Key_Left ? -10 : 10};
        return {A::arm};
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return: return {hidden ? A::showControls : A::arm};
    default: break;
    }
    return {hidden ? A::none : A::arm};
}

PlayerBackAction playerBack(const PlayerControls &s)
{
    if (s.resumeOpen)
        return PlayerBackAction::nothing;
    if (!s.shown && s.nextDue)
        return PlayerBackAction::declineNext;
    if (s.shown && !s.failureShown && s.ready)
        return PlayerBackAction::hideControls;
    return PlayerBackAction::leave;
}
