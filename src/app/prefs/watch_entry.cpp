/*
 * Turns watch-history entries into JSON objects and back, and works out how much of a title was
 * played. Reading goes through two helpers that give a default for a missing member, so a partial
 * object still yields an entry; the key names are spelled out in both directions and must stay the
 * same in both.
 */
#include "app/prefs/watch_entry.h"

#include <algorithm>

namespace {
qint64 numberOf(const JsonObject &o, QStringView key)
{
    const JsonValue *v = o.find(key);
    return v && v->isNumber() ? v->toInt() : 0;
}

QString textOf(const JsonObject &o, QStringView key)
{
    const JsonValue *v = o.find(key);
    return v ? v->text() : QString();
}
}  // namespace

double WatchEntry::progress() const
{
    if (durMs < 1)
        return 0.0;
    // Dividing as doubles keeps the fraction: 30000 of 120000 gives 0.25, where integers would
    // give 0. A position of 130000 gives 1.0.
    return std::clamp(double(posMs) / double(durMs), 0.0, 1.0);
}

WatchEntry WatchEntry::fromJson(const JsonObject &o)
{
    WatchEntry e;
    e.kind = textOf(o, u"kind");
    e.id = textOf(o, u"id");
    e.seriesId = textOf(o, u"series_id");
    e.title = textOf(o, u"title");
    e.subtitle = textOf(o, u"subtitle");
    e.img = textOf(o, u"img");
    e.posMs = numberOf(o, u"pos_ms");
    e.durMs = numberOf(o, u"dur_ms");
    e.ts = numberOf(o, u"ts");
    return e;
}

JsonObject WatchEntry::toJson() const
{
    return JsonObject{
        {QStringLiteral("kind"), JsonValue(kind)},
        {QStringLiteral("id"), JsonValue(id)},
        {QStringLiteral("series_id"), JsonValue(seriesId)},
        {QStringLiteral("title"), JsonValue(title)},
        {QStringLiteral("subtitle"), JsonValue(subtitle)},
        {QStringLiteral("img"), JsonValue(img)},
        {QStringLiteral("pos_ms"), JsonValue(posMs)},
        {QStringLiteral("dur_ms"), JsonValue(durMs)},
        {QStringLiteral("ts"), JsonValue(ts)},
    };
}
