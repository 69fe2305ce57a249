/*
 * Turns a parsed JSON answer into movie, series and episode records. Each fromJson picks out the
 * nested objects and reads their fields through the helpers in namespace details, which turn
 * absent or unusable values into empty text, zero or none. For a series, the episodes are first
 * gathered in a map by season number, then each group is sorted and moved into the season list.
 * The positions that find() returns refer to that sorted list.
 */
#include "core/details/details_info.h"

#include "core/text/text.h"

#include <QMap>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

inline bool digit(QChar c) { return c >= u'0' && c <= u'9'; }

const JsonObject &objectOf(const JsonValue &value)
{
    return value.toObject();  // empty unless an object
}

// The text of the first key, or of the second when the first is empty.
QString textOr(const JsonObject &o, const char *key, const char *fallback)
{
    // textOf trims, so a first key holding only white space also gives way to the fallback.
    QString t = details::textOf(o[key]);
    return t.isEmpty() ? details::textOf(o[fallback]) : t;
}

// "h:mm" or "h:mm:ss" (ASCII digits, nothing else): hours * 60 + minutes; none when the shape differs
// or the hours are too many to count.
std::optional<int> clockMinutes(QStringView s)
{
    const qsizetype colon = s.indexOf(u':');
    // Covers both a missing colon and one with no hours before it, such as ":30".
    if (colon <= 0)
        return std::nullopt;
    for (qsizetype i = 0; i < colon; ++i)
        if (!digit(s[i]))
            return std::nullopt;
    const qsizetype rest = s.size() - colon - 1;
    // Two characters are "mm", five are "mm:ss". This check also keeps the fixed offsets from the
    // colon used below inside the text.
    if (rest != 2 && rest != 5)
        return std::nullopt;
    if (!digit(s[colon + 1]) || !digit(s[colon + 2]))
        return std::nullopt;
    if (rest == 5 && (s[colon + 3] != u':' || !digit(s[colon + 4]) || !digit(s[colon + 5])))
        return std::nullopt;
    const auto hours = text::parseInt(s.first(colon));
    const int mins = (s[colon + 1].unicode() - u'0') * 10 + (s[colon + 2].unicode() - u'0');
    // The bound is taken before multiplying, so the sum fits an int. "1:45:30" gives 1 * 60 + 45 =
    // 105: seconds are checked for shape but not counted, and minutes above 59 are accepted.
    if (!hours || *hours > (INT_MAX - mins) / 60)
        return std::nullopt;
    return int(*hours * 60 + mins);
}

// A decimal number: optional sign, digits with an optional fraction, an optional exponent.
std::optional<double> decimalOf(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." does not.
    qsizetype digits = 0;
    while (i < n && digit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && digit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        if (i >= n || !digit(s[i]))
            return std::nullopt;
        while (i < n && digit(s[i]))
            ++i;
    }
    // Anything left over rejects the whole text: "90 min" gives none, not 90.
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double v = s.toString().toDouble(&ok);  // "1e999" overflows: not ok
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Splits at every comma with the ECMAScript white space around it, drops empty pieces.
QString genresOf(const QString &genre)
{
    QStringList names;
    for (QStringView piece : QStringView(genre).split(u',')) {
        qsizetype a = 0, b = piece.size();
        while (a < b && text::isEcmaSpace(piece[a].unicode()))
            ++a;
        while (b > a && text::isEcmaSpace(piece[b - 1].unicode()))
            --b;
        // Empty pieces leave no doubled separator: "Drama, , Action" becomes two names.
        if (b > a)
            names.append(piece.sliced(a, b - a).toString());
    }
    return names.join(QStringLiteral(" \u00b7 "));
}

// The year of a release text: its first four characters when they are digits.
QString yearOf(const QString &release)
{
    if (release.size() < 4)
        return {};
    // Only the shape is checked, not the range: "2019-05-01" gives "2019", while "05/2019" fails
    // at the slash and gives "".
    for (int i = 0; i < 4; ++i)
        if (!digit(release[i]))
            return {};
    return release.first(4);
}

// The last piece of the title after every " - ".
QString episodeTitle(const QString &title)
{
    // Pieces do not overlap: in "A - - B" the last piece is "- B".
    qsizetype from = 0;
    // Each match moves the start past its three characters. In "Show - S01E02 - Pilot" the start
    // goes 0, 7, 16, which leaves "Pilot".
    for (qsizetype at; (at = title.indexOf(QLatin1String(" - "), from)) >= 0;)
        from = at + 3;
    // Still 0 means that no separator was found, since any match moves the start to 3 or more.
    if (from == 0)
        return title;
    return text::trim(QStringView(title).sliced(from));
}

}  // namespace

namespace details {

QString textOf(const JsonValue &value)
{
    if (value.isNull())
        return {};
    return text::trim(value.text());
}

QString firstTextOf(const JsonValue &value)
{
    if (value.isArray()) {
        const JsonArray &list = value.toArray();
        // Later elements are not tried when the first one has no text.
        return list.isEmpty() ? QString() : textOf(list.first());
    }
    return textOf(value);
}

std::optional<qint64> numberOf(const JsonValue &value)
{
    // A server that writes 5.0 means episode 5.
    if (value.isReal()) {
        const double d = value.toReal();
        // The limits are -2^63 and 2^63, both exact as doubles. The largest qint64 is not: it
        // would round up to 2^63, so the upper test must be a strict "<" to keep the cast in
        // range. 5.5 fails the trunc test and gives none.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
        return std::nullopt;
    }
    return text::parseInt(textOf(value));
}

int minutesOf(const JsonObject &info)
{
    // A well-formed duration wins even when it is zero: "0:00" returns 0 without looking at
    // duration_secs.
    if (const auto m = clockMinutes(textOf(info["duration"])))
        return *m;
    const double secs = decimalOf(textOf(info["duration_secs"])).value_or(0);
    if (!(secs > 0))
        return 0;
    // 5430 seconds are 90.5 minutes and give 91; fewer than 30 seconds give 0, the same as
    // unknown.
    const double minutes = std::round(secs / 60);  // halves away from zero
    // Converting a double beyond the int range is undefined, so such a value counts as unknown.
    return minutes <= INT_MAX ? int(minutes) : 0;
}

}  // namespace details

MovieInfo MovieInfo::fromJson(const JsonValue &json)
{
    const JsonObject &root = objectOf(json);
    const JsonObject &info = objectOf(root["info"]);
    const JsonObject &movie = objectOf(root["movie_data"]);

    MovieInfo m;
    m.plot = textOr(info, "plot", "description");
    const QString release = textOr(info, "releasedate", "release_date");
    m.genres = genresOf(details::textOf(info["genre"]));
    m.director = details::textOf(info["director"]);
    m.cast = textOr(info, "cast", "actors");
    m.minutes = details::minutesOf(info);
    m.year = yearOf(release);
    m.age = details::textOf(info["age"]);
    m.backdrop = details::firstTextOf(info["backdrop_path"]);
    m.containerExtension = details::textOf(movie["container_extension"]);
    return m;
}

Episode Episode::fromJson(const JsonValue &json, qint64 season, int index)
{
    const JsonObject &info = objectOf(json["info"]);
    Episode e;
    e.id = details::textOf(json["id"]);
    // Without a usable number the episode takes its place in the list counted from 1: index 2
    // becomes episode 3.
    e.number = details::numberOf(json["episode_num"]).value_or(qint64(index) + 1);
    e.season = details::numberOf(json["season"]).value_or(season);
    e.title = episodeTitle(details::textOf(json["title"]));
    e.containerExtension = details::textOf(json["container_extension"]);
    e.image = details::textOf(info["movie_image"]);
    e.plot = details::textOf(info["plot"]);
    e.minutes = details::minutesOf(info);
    return e;
}

SeriesInfo SeriesInfo::fromJson(const JsonValue &json)
{
    const JsonObject &root = objectOf(json);
    const JsonObject &info = objectOf(root["info"]);

    QMap<qint64, QList<Episode>> table;  // ascending season numbers
    const JsonValue &episodes = root["episodes"];
    if (episodes.isObject()) {
        // Season key -> episodes: the key decides the season, whatever the episode states.
        for (const auto &[key, list] : episodes.toObject().members()) {
            // Keys that are not numbers all become season 0, and keys with the same number share
            // one list. An episode may still state another season in its own field, so e.season
            // can differ from the Season that holds it.
            const qint64 season = text::parseInt(text::trim(key)).value_or(0);
            QList<Episode> &into = table[season];
            const JsonArray &items = list.toArray();
            // The index counts skipped items too: in [null, {...}] an episode without a number
            // becomes 2, not 1.
            for (int i = 0; i < items.size(); ++i)
                if (items[i].isObject())
                    into.append(Episode::fromJson(items[i], season, i));
        }
    } else if (episodes.isArray()) {
        const JsonArray &items = episodes.toArray();
        for (int i = 0; i < items.size(); ++i) {
            if (!items[i].isObject())
                continue;
            // A flat list has no season keys, so here the episode's own season picks the group,
            // with 1 assumed when it states none.
            Episode e = Episode::fromJson(items[i], 1, i);
            table[e.season].append(std::move(e));
        }
    }

    SeriesInfo s;
    s.plot = details::textOf(info["plot"]);
    s.backdrop = details::firstTextOf(info["backdrop_path"]);
    s.cast = textOr(info, "cast", "actors");
    s.director = details::textOf(info["director"]);
    for (auto it = table.begin(); it != table.end(); ++it) {
        // Looking up a season in the map creates its entry even when no item in it was an object;
        // skipping it here keeps Season::episodes non-empty.
        if (it.value().isEmpty())
            continue;
        Season season{it.key(), std::move(it.value())};
        // Stable, so episodes with the same number stay in the order of the answer.
        std::stable_sort(season.episodes.begin(), season.episodes.end(),
                         [](const Episode &a, const Episode &b) { return a.number < b.number; });
        s.seasons.append(std::move(season));
    }
    return s;
}

std::optional<EpisodePlace> SeriesInfo::find(const QString &episodeId) const
{
    // The first match wins when an id occurs twice, in sorted order rather than in that of the
    // answer.
    for (int si = 0; si < seasons.size(); ++si) {
        const QList<Episode> &eps = seasons[si].episodes;
        for (int ei = 0; ei < eps.size(); ++ei)
            if (eps[ei].id == episodeId)
                return EpisodePlace{ei, si};
    }
    return std::nullopt;
}
