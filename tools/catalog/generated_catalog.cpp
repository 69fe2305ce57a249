/*
 * Builds the JSON answers of a media catalog (live channels, movies, series and programme guide)
 * from lists held in memory. The long lists are written straight into a byte array by small
 * helpers that also control escaping and whether a value goes out as text, number or null, while
 * detail and guide answers are assembled as JsonObject trees. Lookups by id go through hashes of
 * list positions, so _index has to run after the lists change and before the info, guide or
 * extension methods are used. setArtBase fills in the picture URLs that later answers copy, and a
 * hash of kind and id decides which items get none.
 */
#include "generated_catalog.h"

#include <QCryptographicHash>
#include <QDateTime>

void appendServerText(QByteArray &out, QStringView s)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u >= 0x80 || u < 0x20) {
            out += "\\u";
            out += hex[(u >> 12) & 15];
            out += hex[(u >> 8) & 15];
            out += hex[(u >> 4) & 15];
            out += hex[u & 15];
        } else if (u == '"' || u == '\\' || u == '/') {
            out += '\\';
            out += char(u);
        } else {
            out += char(u);
        }
    }
    out += '"';
}

namespace {

void str(QByteArray &out, QStringView s) { appendServerText(out, s); }

// Writes the separating comma as well as the name, so the first member of an object must pass
// first = true and later ones must not. The name is copied without escaping and therefore has to
// be a plain literal.
void key(QByteArray &out, const char *k, bool first = false)
{
    if (!first)
        out += ',';
    out += '"';
    out += k;
    out += "\":";
}

void field(QByteArray &out, const char *k, QStringView v)
{
    key(out, k);
    str(out, v);
}

void num(QByteArray &out, qint64 v) { out += QByteArray::number(v); }

// Writes a member whose JSON type varies from item to item. An absent value leaves out the name
// and its comma too, so the object stays well formed; since the comma comes first, this can't be
// used for an object's first member.
void wire(QByteArray &out, const char *k, const GenWire &v)
{
    switch (v.kind) {
    case GenWire::Kind::absent: return;
    case GenWire::Kind::null:
        key(out, k);
        out += "null";
        return;
    case GenWire::Kind::text:
        key(out, k);
        str(out, v.value);
        return;
    case GenWire::Kind::number:
        key(out, k);
        // The digits are copied as they stand, which keeps a spelling such as 7.0 that a round
        // trip through double would shorten. The text must already be a valid JSON number.
        out += v.value.toLatin1();
        return;
    }
}

// "category_ids" lists the category as a number, as servers do for their numeric ids.
void categoryIds(QByteArray &out, const QString &id)
{
    key(out, "category_ids");
    bool numeric = false;
    // Only the success flag matters here; the parsed number is dropped. An id of 12 gives [12],
    // while a12 gives ["a12"].
    id.toLongLong(&numeric);
    out += '[';
    if (numeric)
        out += id.toLatin1();
    else
        str(out, id);
    out += ']';
}

QByteArray categoriesJson(const QList<GenCategory> &list)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            out += ',';
        out += '{';
        key(out, "category_id", true);
        str(out, list[i].id);
        field(out, "category_name", list[i].name);
        key(out, "parent_id");
        num(out, 0);
        out += '}';
    }
    out += ']';
    return out;
}

// num0 is the zero-based position in the whole list, and "num" is one more than that. A row keeps
// its number when the list is filtered by category: the channel at position 5 is 6 in both
// answers.
void row(QByteArray &out, qsizetype num0, const GenChannel &c)
{
    out += '{';
    key(out, "num", true);
    num(out, num0 + 1);
    field(out, "name", c.name);
    field(out, "stream_type", u"live");
    key(out, "stream_id");
    // The id goes out as a number here but is looked up as text elsewhere. It has to be decimal,
    // because toLongLong gives 0 for anything else.
    num(out, c.id.toLongLong());
    field(out, "stream_icon", c.icon);
    key(out, "epg_channel_id");
    // A channel without a guide id gets null, not an empty string.
    if (c.epgId.isEmpty())
        out += "null";
    else
        str(out, c.epgId);
    field(out, "added", QString::number(c.added));
    field(out, "is_adult", u"0");
    field(out, "category_id", c.categoryId);
    categoryIds(out, c.categoryId);
    field(out, "custom_sid", u"");
    key(out, "tv_archive");
    num(out, c.archiveDays > 0 ? 1 : 0);
    field(out, "direct_source", u"");
    key(out, "tv_archive_duration");
    // The day count is sent as "7" or 7 depending on the channel, so readers of this field meet
    // both types.
    if (c.archiveDurationAsText)
        str(out, QString::number(c.archiveDays));
    else
        num(out, c.archiveDays);
    out += '}';
}

// Same scheme as the channel row, but with other types for some shared fields: "is_adult" is the
// number 0 here and the text "0" there.
void row(QByteArray &out, qsizetype num0, const GenMovie &m)
{
    out += '{';
    key(out, "num", true);
    num(out, num0 + 1);
    field(out, "name", m.name);
    field(out, "title", m.name);
    // A hidden year still yields the member, with an empty string as its value.
    field(out, "year", m.yearShown ? QString::number(m.year) : QString());
    field(out, "stream_type", u"movie");
    key(out, "stream_id");
    num(out, m.id.toLongLong());
    field(out, "stream_icon", m.icon);
    wire(out, "rating", m.rating);
    wire(out, "rating_5based", m.rating5);
    field(out, "added", QString::number(m.added));
    key(out, "is_adult");
    num(out, 0);
    field(out, "category_id", m.categoryId);
    categoryIds(out, m.categoryId);
    field(out, "container_extension", m.extension);
    key(out, "custom_sid");
    out += m.customSidNull ? "null" : "\"\"";
    field(out, "direct_source", u"");
    // The four credit members come or go together; without credits their names are left out rather
    // than sent empty.
    if (m.credits) {
        field(out, "cast", m.cast);
        field(out, "actors", m.actors);
        field(out, "director", m.director);
        field(out, "release_date", m.releaseDate);
    }
    wire(out, "tmdb", m.tmdb);
    field(out, "trailer", u"");
    out += '}';
}

void row(QByteArray &out, qsizetype num0, const GenSeries &s)
{
    out += '{';
    key(out, "num", true);
    num(out, num0 + 1);
    field(out, "name", s.name);
    field(out, "title", s.name);
    field(out, "year", QString::number(s.year));
    field(out, "stream_type", u"series");
    key(out, "series_id");
    num(out, s.id.toLongLong());
    field(out, "cover", s.cover);
    field(out, "plot", s.plot);
    field(out, "cast", s.cast);
    field(out, "director", s.director);
    field(out, "genre", s.genre);
    field(out, "release_date", s.releaseDate);
    // The same date is sent under two spellings of the name, so both members must be kept in step.
    field(out, "releaseDate", s.releaseDate);
    field(out, "last_modified", QString::number(s.lastModified));
    field(out, "rating", s.rating);
    wire(out, "rating_5based", s.rating5);
    key(out, "backdrop_path");
    out += '[';
    for (qsizetype i = 0; i < s.backdrops.size(); ++i) {
        if (i)
            out += ',';
        str(out, s.backdrops[i]);
    }
    out += ']';
    field(out, "youtube_trailer", u"");
    field(out, "episode_run_time", s.runTime);
    field(out, "category_id", s.categoryId);
    categoryIds(out, s.categoryId);
    wire(out, "tmdb", s.tmdb);
    out += '}';
}

// Joins the rows of one list into an array, with overload resolution on T choosing the row writer.
// An empty categoryId means every row; otherwise only exact matches are written, and no match
// gives [].
template <typename T>
QByteArray rowsJson(const QList<T> &list, const QString &categoryId, qsizetype perRow)
{
    QByteArray out;
    // perRow is an estimate in bytes that only spares reallocations: 1000 channels at 420 reserve
    // 420000. A filtered list starts small, and the array grows if the guess is too low.
    out.reserve(categoryId.isEmpty() ? list.size() * perRow : 4096);
    out += '[';
    bool first = true;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!categoryId.isEmpty() && list[i].categoryId != categoryId)
            continue;
        // The comma depends on a flag and not on i, because earlier rows may have been skipped by
        // the filter.
        if (!first)
            out += ',';
        first = false;
        row(out, i, list[i]);
    }
    out += ']';
    return out;
}

// Formats a length as hours, minutes and seconds: 3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and 5,
// so 01:02:05. Hours don't wrap at 24.
QString hhmm(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

JsonArray backdropList(const QString &url) { return url.isEmpty() ? JsonArray{} : JsonArray{JsonValue(url)}; }

}  // namespace

// The name is part of both the picture URL and the hashed text, so changing one also changes which
// items lack art.
QString artKindName(ArtKind kind)
{
    switch (kind) {
    case ArtKind::backdrop: return QStringLiteral("backdrop");
    case ArtKind::logo: return QStringLiteral("logo");
    case ArtKind::poster: break;
    }
    return QStringLiteral("poster");
}

// Takes the first four bytes of the SHA-1 of "kind/id" as a big-endian number. The result depends
// on nothing else, so it is the same in each run and on each platform, unlike a seeded qHash.
quint32 artHash(ArtKind kind, const QString &id)
{
    const QByteArray h = QCryptographicHash::hash((artKindName(kind) + u'/' + id).toUtf8(), QCryptographicHash::Sha1);
    // The bytes are plain char, which may be signed; going through quint8 keeps a value above 0x7f
    // from spreading ones into the higher bits.
    return quint32(quint8(h[0])) << 24 | quint32(quint8(h[1])) << 16 | quint32(quint8(h[2])) << 8 | quint8(h[3]);
}

// Splits the hash into a fixed share per outcome: remainders 0 to 3 are absent, 4 to 6 missing, 7
// and 8 broken, and the other 91 drawn. A remainder of 5, for instance, fails the first test and
// gives missing.
ArtFate artFate(ArtKind kind, const QString &id)
{
    const quint32 h = artHash(kind, id) % 100;
    if (h < 4)
        return ArtFate::absent;
    if (h < 7)
        return ArtFate::missing;
    if (h < 9)
        return ArtFate::broken;
    return ArtFate::drawn;
}

// parts() dereferences the result of part() for each name here, so a name added to this list needs
// a matching branch there.
const QStringList &GeneratedCatalog::actions()
{
    static const QStringList actions{QStringLiteral("get_live_streams"),   QStringLiteral("get_live_categories"),
                                     QStringLiteral("get_vod_categories"), QStringLiteral("get_series_categories"),
                                     QStringLiteral("get_vod_streams"),    QStringLiteral("get_series")};
    return actions;
}

// Rebuilds the lookups from scratch. They hold positions, so adding, removing or reordering items
// makes them stale until this runs again. With a duplicate id the later item wins.
void GeneratedCatalog::_index()
{
    _channelIndex.clear();
    _movieIndex.clear();
    _seriesIndex.clear();
    _extensions.clear();
    for (qsizetype i = 0; i < _channels.size(); ++i)
        _channelIndex.insert(_channels[i].id, i);
    for (qsizetype i = 0; i < _movies.size(); ++i) {
        _movieIndex.insert(_movies[i].id, i);
        _extensions.insert(_movies[i].id, _movies[i].extension);
    }
    for (qsizetype i = 0; i < _series.size(); ++i) {
        _seriesIndex.insert(_series[i].id, i);
        // Episodes share one extension table with movies and are inserted afterwards, so an
        // episode whose id equals a movie's replaces that movie's entry.
        for (const GenEpisode &e : _series[i].episodes)
            _extensions.insert(e.id, QStringLiteral("mp4"));
    }
}

// Sets each picture URL anew, so it can be called again with another base; an empty base clears
// them all. The base should not end in a slash, as one is added. Ids and positions stay the same,
// so the index remains valid.
void GeneratedCatalog::setArtBase(const QString &base)
{
    const auto url = [&base](ArtKind kind, const QString &id) {
        // Only the absent fate suppresses the URL. Missing and broken pictures are still
        // advertised, so a client learns of them when it asks for the file.
        if (base.isEmpty() || artFate(kind, id) == ArtFate::absent)
            return QString();
        return base + u'/' + artKindName(kind) + u'/' + id + QStringLiteral(".png");
    };
    for (GenChannel &c : _channels)
        c.icon = url(ArtKind::logo, c.id);
    for (GenMovie &m : _movies) {
        m.icon = url(ArtKind::poster, m.id);
        m.backdrop = url(ArtKind::backdrop, m.id);
    }
    for (GenSeries &s : _series) {
        s.cover = url(ArtKind::poster, s.id);
        const QString b = url(ArtKind::backdrop, s.id);
        s.backdrops = b.isEmpty() ? QStringList() : QStringList{b};
    }
}

// Answers one list action, or nullopt for an unknown one, which lets the caller tell that apart
// from an empty list. The category filter applies to the three stream lists and is ignored for the
// category lists.
std::optional<QByteArray> GeneratedCatalog::part(const QString &action, const QString &categoryId) const
{
    if (action == QLatin1String("get_live_categories"))
        return categoriesJson(_liveCats);
    if (action == QLatin1String("get_vod_categories"))
        return categoriesJson(_vodCats);
    if (action == QLatin1String("get_series_categories"))
        return categoriesJson(_seriesCats);
    if (action == QLatin1String("get_live_streams"))
        return rowsJson(_channels, categoryId, 420);
    if (action == QLatin1String("get_vod_streams"))
        return rowsJson(_movies, categoryId, 560);
    if (action == QLatin1String("get_series"))
        return rowsJson(_series, categoryId, 900);
    return std::nullopt;
}

QHash<QString, QByteArray> GeneratedCatalog::parts() const
{
    QHash<QString, QByteArray> out;
    for (const QString &action : actions())
        out.insert(action, *part(action));
    return out;
}

// Looks the movie up by its text id. An unknown id gives an empty array where a known one gives an
// object, so the reader has to accept both shapes.
QByteArray GeneratedCatalog::vodInfo(const QString &id) const
{
    const auto it = _movieIndex.constFind(id);
    if (it == _movieIndex.cend())
        return QByteArrayLiteral("[]");
    const GenMovie &m = _movies[*it];
    // The length is kept in minutes: 95 gives 5700 seconds, shown as 01:35:00.
    const int secs = m.minutes * 60;
    JsonObject info{{QStringLiteral("name"), m.name},
                    {QStringLiteral("o_name"), m.name},
                    {QStringLiteral("cover_big"), m.icon},
                    {QStringLiteral("movie_image"), m.icon},
                    {QStringLiteral("releasedate"), QStringLiteral("%1-05-17").arg(m.year)},
                    {QStringLiteral("youtube_trailer"), QString()},
                    {QStringLiteral("director"), m.director},
                    {QStringLiteral("actors"), m.actors},
                    {QStringLiteral("cast"), m.cast},
                    {QStringLiteral("description"), m.plot},
                    {QStringLiteral("plot"), m.plot},
                    {QStringLiteral("age"), QStringLiteral("12")},
                    {QStringLiteral("country"), QStringLiteral("Brasil")},
                    {QStringLiteral("genre"), m.genre},
                    {QStringLiteral("backdrop_path"), backdropList(m.backdrop)},
                    {QStringLiteral("duration_secs"), secs},
                    {QStringLiteral("duration"), hhmm(secs)},
                    {QStringLiteral("rating"), m.rating.value}};
    JsonObject data{{QStringLiteral("stream_id"), m.id.toLongLong()},     {QStringLiteral("name"), m.name},
                    {QStringLiteral("added"), QString::number(m.added)},  {QStringLiteral("category_id"), m.categoryId},
                    {QStringLiteral("container_extension"), m.extension}, {QStringLiteral("custom_sid"), QString()},
                    {QStringLiteral("direct_source"), QString()}};
    return JsonValue(JsonObject{{QStringLiteral("info"), info}, {QStringLiteral("movie_data"), data}}).toJson();
}

// Groups the episodes by season in a single pass, giving a summary array and an object of episode
// arrays named by season number. Episodes must be sorted by season, because a season that came
// back later would be written as a second group under the same name.
QByteArray GeneratedCatalog::seriesInfo(const QString &id) const
{
    const auto it = _seriesIndex.constFind(id);
    if (it == _seriesIndex.cend())
        return QByteArrayLiteral("[]");
    const GenSeries &sr = _series[*it];
    JsonArray seasons;
    QList<std::pair<QString, JsonValue>> bySeason;
    int current = 0;
    JsonArray list;
    // Closes the group collected so far. Before the first episode current is 0, so nothing is
    // written; for the same reason episodes with a season below 1 don't appear in the answer.
    auto flush = [&] {
        if (current > 0) {
            bySeason.append({QString::number(current), JsonValue(list)});
            seasons.append(JsonObject{{QStringLiteral("season_number"), current},
                                      {QStringLiteral("name"), QStringLiteral("Temporada %1").arg(current)},
                                      {QStringLiteral("episode_count"), int(list.size())},
                                      {QStringLiteral("cover"), QString()}});
        }
        list.clear();
    };
    for (const GenEpisode &e : sr.episodes) {
        // With seasons 1, 1, 2 the third episode triggers a flush that stores season 1 with two
        // episodes before the new one is appended.
        if (e.season != current) {
            flush();
            current = e.season;
        }
        list.append(JsonObject{{QStringLiteral("id"), e.id},
                               {QStringLiteral("episode_num"), e.number},
                               {QStringLiteral("title"), QStringLiteral("%1 - S%2E%3 - %4")
                                                             .arg(sr.name)
                                                             .arg(e.season, 2, 10, QLatin1Char('0'))
                                                             .arg(e.number, 2, 10, QLatin1Char('0'))
                                                             .arg(e.title)},
                               {QStringLiteral("container_extension"), _extensions.value(e.id)},
                               {QStringLiteral("season"), e.season},
                               {QStringLiteral("info"), JsonObject{{QStringLiteral("plot"), sr.plot},
                                                                   {QStringLiteral("duration_secs"), e.seconds},
                                                                   {QStringLiteral("duration"), hhmm(e.seconds)},
                                                                   {QStringLiteral("movie_image"), QString()}}}});
    }
    // The loop flushes only on a change of season, so the last group has to be closed here.
    flush();
    JsonObject info{{QStringLiteral("name"), sr.name},
                    {QStringLiteral("cover"), sr.cover},
                    {QStringLiteral("plot"), sr.plot},
                    {QStringLiteral("cast"), sr.cast},
                    {QStringLiteral("director"), sr.director},
                    {QStringLiteral("genre"), sr.genre},
                    {QStringLiteral("releaseDate"), sr.releaseDate},
                    {QStringLiteral("rating"), sr.rating},
                    {QStringLiteral("backdrop_path"), backdropList(sr.backdrops.value(0))},
                    {QStringLiteral("category_id"), sr.categoryId}};
    return JsonValue(JsonObject{{QStringLiteral("seasons"), seasons},
                                {QStringLiteral("info"), info},
                                {QStringLiteral("episodes"), JsonObject::fromMembers(bySeason)}})
        .toJson();
}

// Builds one guide entry, used by both guide answers. The id is the start time in whole minutes,
// so a programme has the same id in both, and two that start within one minute would share it.
JsonObject GeneratedCatalog::_epgEntry(const GenChannel &c, const Programme &p, qint64 nowSecs, bool table)
{
    // Title and description travel as Base64 of their UTF-8 bytes, so the reader has to decode
    // them.
    const auto b64 = [](const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); };
    const auto wall = [](qint64 secs) {
        // This is the local time of the machine, so the text depends on its time zone; the two
        // timestamp members don't.
        return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    JsonObject o{{QStringLiteral("id"), QString::number(p.start / 60)},
                 {QStringLiteral("epg_id"), QString::number(p.start / 60)},
                 {QStringLiteral("title"), b64(p.title)},
                 {QStringLiteral("lang"), QStringLiteral("pt")},
                 {QStringLiteral("start"), wall(p.start)},
                 {QStringLiteral("end"), wall(p.stop)},
                 {QStringLiteral("description"), b64(p.description)},
                 {QStringLiteral("channel_id"), c.epgId},
                 {QStringLiteral("start_timestamp"), QString::number(p.start)},
                 {QStringLiteral("stop_timestamp"), QString::number(p.stop)}};
    if (table) {
        // The end is exclusive: for a programme from 1000 to 1600, 1599 is still playing, while at
        // 1600 it counts as finished and can have an archive. The two flags are therefore never
        // both 1.
        o.insert(QStringLiteral("now_playing"), p.start <= nowSecs && nowSecs < p.stop ? 1 : 0);
        o.insert(QStringLiteral("has_archive"), c.archiveDays > 0 && p.stop <= nowSecs ? 1 : 0);
    }
    return o;
}

// Lists the coming programmes from a window of two days, so a large limit may not be reached. A
// limit of zero or less still allows one entry, and an unknown channel gives an empty
// "epg_listings".
QByteArray GeneratedCatalog::shortEpg(const QString &streamId, int limit, qint64 nowSecs) const
{
    JsonArray listings;
    if (const GenChannel *c = channel(streamId)) {
        for (const Programme &p : _programmes(*c, nowSecs, nowSecs + 2 * 86400)) {
            if (listings.size() >= std::max(limit, 1))
                break;
            listings.append(_epgEntry(*c, p, nowSecs, false));
        }
    }
    return JsonValue(JsonObject{{QStringLiteral("epg_listings"), listings}}).toJson();
}

QByteArray GeneratedCatalog::fullEpg(const QString &streamId, qint64 nowSecs) const
{
    JsonArray listings;
    if (const GenChannel *c = channel(streamId)) {
        // The table reaches back as far as the archive, but at least one day: 3 archive days start
        // it 259200 seconds ago, and 0 days 86400. Widening to qint64 before multiplying keeps a
        // large day count from overflowing int.
        const qint64 from = nowSecs - qint64(std::max(c->archiveDays, 1)) * 86400;
        for (const Programme &p : _programmes(*c, from, nowSecs + 86400))
            listings.append(_epgEntry(*c, p, nowSecs, true));
    }
    return JsonValue(JsonObject{{QStringLiteral("epg_listings"), listings}}).toJson();
}

// Ids that are not in the table, channel ids among them, fall back to mp4.
QString GeneratedCatalog::extensionOf(const QString &id) const { return _extensions.value(id, QStringLiteral("mp4")); }

// The pointer leads into _channels, so it must not be kept across a change to that list. Callers
// test for nullptr, which stands for an unknown id.
const GenChannel *GeneratedCatalog::channel(const QString &id) const
{
    const auto it = _channelIndex.constFind(id);
    return it == _channelIndex.cend() ? nullptr : &_channels[*it];
}

// Picks movies at a fixed stride, so the choice is repeatable and spread over the list: n = 3
// takes positions 0, 37 and 74. A list of 50 movies yields only two, and n of zero or less yields
// none.
QList<std::pair<QString, int>> GeneratedCatalog::featuredMovies(int n) const
{
    QList<std::pair<QString, int>> out;
    for (qsizetype i = 0; i < _movies.size() && out.size() < n; i += 37)
        out.append({_movies[i].name, _movies[i].year});
    return out;
}

QList<std::pair<QString, int>> GeneratedCatalog::featuredSeries(int n) const
{
    QList<std::pair<QString, int>> out;
    // The shorter stride gets more picks out of a list of the same length: 30 series give
    // positions 0, 11 and 22.
    for (qsizetype i = 0; i < _series.size() && out.size() < n; i += 11)
        out.append({_series[i].name, _series[i].year});
    return out;
}
