// The live supervisor's state in one line, for the failure messages of tests that play live TV. Header
// only: the tests that include it link the UI.
#pragma once

#include "ui/screens/live/live_supervisor.h"
#include "ui/playback/player.h"

#include <QString>

inline QString supState(const LiveSupervisor *s)
{
    Player *p = s->player();
    return QStringLiteral("open %9, playing %1, candidate %10 of %11, attempt %12, error \"%13\", failed %2, buffering %3, "
                          "recovering %4 (%5), covered %6, background %7, position %8")
        .arg(s->playingKey())
        .arg(s->failed())
        .arg(s->buffering())
        .arg(s->recovering())
        .arg(s->recoveryCount())
        .arg(s->covered())
        .arg(s->inBackground())
        .arg(p ? p->position() : -1)
        .arg(s->isOpen())
        .arg(s->candidateIndex())
        .arg(s->candidates().size())
        .arg(s->attemptId())
        .arg(s->lastPlayerError());
}
