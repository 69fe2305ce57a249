#include "ui/screens/player/player_rules.h"

#include <algorithm>

// --- seeking and the end ------------------------------------------------------------------------------

qint64 nudgeTarget(qint64 base, int seconds, qint64 duration)
{
    // Capped below the end first, then at 0: a stream under 2 s long must not seek before its start.
    return std::max<qint64>(0, std::min<qint64>(base + qint64(seconds) * 1000, duration - 2000));
}

qint64 scrubTarget(qreal fraction, qint64 duration)
{
    const qint64 at = qint64(qreal(duration) * std::clamp(fraction, qreal(0), qreal(1)));
    return std::max<qint64>(0, std::min<qint64>(at, duration - 2000));
}

qreal playedFraction(qint64 position, qint64 duration)
{
    if (duration < 1)
        return 0;
    return std::clamp(qreal(position) / qreal(duration), qreal(0), qreal(1));
}

bool endedShort(qint64 duration, qint64 lastGood) { return duration > 0 && lastGood > 0 && duration - lastGood > 15'000; }

bool nearTheEnd(qint64 duration, qint64 lastGood) { return duration != 0 && duration - lastGood < 15'000; }

bool canReopen(int reopens, qint64 lastGood, bool background) { return reopens < 2 && lastGood > 0 && !background; }
