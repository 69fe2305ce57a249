// A saved position of the movie "m1", the title every player test opens.
#pragma once

#include "app/prefs/watch_entry.h"

inline WatchEntry historyEntry(qint64 pos, qint64 dur)
{
    WatchEntry e;
    e.kind = QStringLiteral("movie");
    e.id = QStringLiteral("m1");
    e.posMs = pos;
    e.durMs = dur;
    return e;
}
