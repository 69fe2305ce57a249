// One entry of the watch history: what was played, where to resume it, and when it was saved.
#pragma once

#include "core/json/json.h"

#include <QString>

struct WatchEntry
{
    QString kind;  // "movie", "episode" or "catchup"
    QString id;
    QString seriesId;  // the series of an episode, else ""
    QString title;
    QString subtitle;
    QString img;
    qint64 posMs = 0;
    qint64 durMs = 0;  // 0 or less when unknown
    qint64 ts = 0;  // ms since the epoch

    // 0 when the duration is unknown, else position / duration within [0, 1].
    double progress() const;

    // Texts take the text of the stored value ("" when absent or null); the numbers are truncated
    // towards zero (0 when absent or not a number).
    static WatchEntry fromJson(const JsonObject &o);
    // The nine members in declaration order.
    JsonObject toJson() const;

    bool operator==(const WatchEntry &) const = default;
};
