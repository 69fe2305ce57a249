#include "ui/screens/player/player_next.h"

#include "app/prefs/app_prefs.h"
#include "core/playback/playback_helpers.h"

#include <chrono>

namespace {
WatchEntry entryOf(const PlayRequest &req)
{
    WatchEntry e;
    e.kind = req.kind;
    e.id = req.id;
    e.seriesId = req.seriesId;
    e.title = req.title;
    e.subtitle = req.subtitle;
    e.img = req.image;
    return e;
}
}  // namespace

// --- the resume question ------------------------------------------------------------------------------

bool resumeAsked(const std::optional<WatchEntry> &entry)
{
    return entry && entry->durMs > 0 && entry->posMs > 10'000 && entry->progress() < 0.95;
}

QVariantMap resumeQuestion(const PlayRequest &req, const WatchEntry &entry)
{
    return {{QStringLiteral("title"), req.title},   {QStringLiteral("subtitle"), req.subtitle},
            {QStringLiteral("image"), req.image},   {QStringLiteral("posMs"), entry.posMs},
            {QStringLiteral("durMs"), entry.durMs}, {QStringLiteral("progress"), entry.progress()}};
}

// --- saving and the next episode ----------------------------------------------------------------------

std::optional<WatchSave> watchSave(const PlayRequest &req, bool done, qint64 position, qint64 duration)
{
    if (duration < 1000 || req.id.isEmpty())
        return std::nullopt;
    const qint64 pos = done ? duration : position;
    if (!done && pos < 5000)
        return std::nullopt;
    WatchSave save{entryOf(req), std::nullopt};
    save.entry.posMs = pos;
    save.entry.durMs = duration;
    if (AppPrefs::isFinished(save.entry) && req.hasNext())
        if (const auto n = req.callNext())
            save.next = entryOf(*n);
    return save;
}

QString nextLabelOf(const std::optional<PlayRequest> &next)
{
    if (!next)
        return {};
    return next->subtitle.isEmpty() ? next->title : next->subtitle;
}

std::optional<qint64> nextCardSeconds(const NextCardState &s)
{
    if (s.failureShown || !s.ready)
        return std::nullopt;
    return nextUpSecondsLeft(s.busy, s.declined, std::chrono::milliseconds(s.duration), s.hasNext,
                             std::chrono::milliseconds(s.position));
}
