// The details of one movie or series as the account's server answers them: plain immutable records read
// defensively from any JSON value. A missing key, a null or a value of the wrong type gives "", 0 or an
// empty list; nothing here fails.
#pragma once

#include "core/json/json.h"

#include <QList>
#include <QString>
#include <optional>

struct MovieInfo
{
    QString plot;
    QString genres;  // joined by " · "
    QString director;
    QString cast;
    int minutes = 0;  // 0 when unknown
    QString year;  // four digits, or ""
    QString age;
    QString backdrop;
    QString containerExtension;

    // The answer of "get_vod_info"; a value that is not an object gives an empty record.
    static MovieInfo fromJson(const JsonValue &json);
    bool operator==(const MovieInfo &) const = default;
};

struct Episode
{
    QString id;  // the stream id
    qint64 number = 0;
    qint64 season = 0;  // as the episode states it, else the season it was listed under
    QString title;  // the last " - " piece: the series name stripped
    QString containerExtension;
    QString image;
    QString plot;
    int minutes = 0;

    // season: assumed when the object states none; index: the position in its list, from 0.
    static Episode fromJson(const JsonValue &json, qint64 season, int index);
    bool operator==(const Episode &) const = default;
};

struct Season
{
    qint64 number = 0;  // 0 for a season key that is not a number
    QList<Episode> episodes;  // ascending by number, never empty
    bool operator==(const Season &) const = default;
};

// Where an episode sits: its index within its season's episodes, and that season's index.
struct EpisodePlace
{
    int episode = 0;
    int season = 0;
    bool operator==(const EpisodePlace &) const = default;
};

struct SeriesInfo
{
    QString plot;
    QString backdrop;
    QString cast;
    QString director;
    QList<Season> seasons;  // ascending by number

    // The answer of "get_series_info"; a value that is not an object gives a record without seasons.
    static SeriesInfo fromJson(const JsonValue &json);
    // The first episode with that id, walking seasons and episodes in order.
    std::optional<EpisodePlace> find(const QString &episodeId) const;
    bool operator==(const SeriesInfo &) const = default;
};

namespace details {
// The text of a value, trimmed; "" for absent or null.
QString textOf(const JsonValue &value);
// The text of a list's first element ("" for an empty list), else the text of the value.
QString firstTextOf(const JsonValue &value);
// A whole number: the text as a decimal integer with an optional sign, or a JSON number with a whole
// value; none otherwise (a decimal fraction, a number too large for 64 bits, any other text).
std::optional<qint64> numberOf(const JsonValue &value);
// The running time of an "info" object: "duration" as h:mm[:ss], else "duration_secs" / 60 rounded.
int minutesOf(const JsonObject &info);
}  // namespace details
