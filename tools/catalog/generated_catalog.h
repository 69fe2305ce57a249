// Generated Xtream catalogs for the test fakes, the benchmarks and the demo services: one set of records
// (categories, channels, movies, series with episodes) and one writer of the six catalog answers, the
// details and the EPG over them. Two flavours fill the records:
// - plain: any size, for tests and benchmarks. Rows have the field shapes of real answers (numbers and
//   texts mixed as servers mix them, nulls, missing links, accents, tags, arrays of zero to two
//   backdrops); the loader tests rely on those rows, so a seed always gives the same bytes.
// - plausible: the demo account, with believable names, years, credits, episodes and a day's schedule
//   per channel, and links to generated artwork (a few of them missing or broken, as on real servers).
// Each flavour keeps its own random sequence from a fixed seed, so the same catalog comes out on every
// run (and a copy cached by the player stays valid).
#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// Appends a JSON text as PHP's json_encode writes it by default, which is what most servers send: "/"
// escaped and every non-ASCII character as \u escapes (UTF-16 units).
void appendServerText(QByteArray &out, QStringView s);

// A field whose shape servers vary: a text, a bare number as written ("7", "2.0"), null, or left out.
struct GenWire
{
    enum class Kind { absent, null, text, number };
    Kind kind = Kind::absent;
    QString value;

    static GenWire text(QString v) { return {Kind::text, std::move(v)}; }
    static GenWire number(QString digits) { return {Kind::number, std::move(digits)}; }
    static GenWire number(qint64 v) { return {Kind::number, QString::number(v)}; }
    static GenWire null() { return {Kind::null, {}}; }
};

struct GenCategory
{
    QString id;
    QString name;
};

struct GenChannel
{
    QString id;
    QString name;
    QString categoryId;
    QString epgId;  // empty: sent as null
    QString icon;
    qint64 added = 0;
    int archiveDays = 0;  // 0: no catch-up
    bool archiveDurationAsText = false;
    int theme = 0;  // which programme titles it shows
};

struct GenEpisode
{
    QString id;
    int season = 1;
    int number = 1;
    QString title;
    int seconds = 0;
};

struct GenMovie
{
    QString id;
    QString name;
    QString categoryId;
    int year = 0;
    bool yearShown = true;  // else the row's "year" is ""
    QString icon;
    QString backdrop;
    GenWire rating;
    GenWire rating5;
    qint64 added = 0;
    QString extension = QStringLiteral("mp4");
    bool customSidNull = false;
    bool credits = true;  // the row carries cast, actors, director and release date
    QString cast;
    QString actors;
    QString director;
    QString releaseDate;
    GenWire tmdb;
    int minutes = 0;
    QString plot;
    QString genre;
};

struct GenSeries
{
    QString id;
    QString name;
    QString categoryId;
    int year = 0;
    QString cover;
    QStringList backdrops;
    QString plot;
    QString cast;
    QString director;
    QString genre;
    QString releaseDate;
    qint64 lastModified = 0;
    QString rating;
    GenWire rating5;
    QString runTime;
    GenWire tmdb;
    QList<GenEpisode> episodes;
};

// The plausible flavour's artwork: posters (2:3) and backdrops (16:9) of titles, logos of channels.
enum class ArtKind { poster, backdrop, logo };
// What a title's artwork is: drawn, no address at all, an address that answers 404, or broken bytes.
enum class ArtFate { drawn, absent, missing, broken };
ArtFate artFate(ArtKind kind, const QString &id);
// A stable number per artwork, for its fate and its colours.
quint32 artHash(ArtKind kind, const QString &id);
QString artKindName(ArtKind kind);

class GeneratedCatalog
{
public:
    // live channels, movies and series (each with categories), the same for a seed.
    static GeneratedCatalog plain(int live, int vod, int series, quint32 seed = 1);
    // The demo account; nowSecs: the time the "added" dates count back from.
    static GeneratedCatalog plausible(qint64 nowSecs);

    // The six catalog actions, in the loader's order of parts.
    static const QStringList &actions();

    const QList<GenCategory> &liveCategories() const { return _liveCats; }
    const QList<GenCategory> &vodCategories() const { return _vodCats; }
    const QList<GenCategory> &seriesCategories() const { return _seriesCats; }
    const QList<GenChannel> &channels() const { return _channels; }
    const QList<GenMovie> &movies() const { return _movies; }
    const QList<GenSeries> &series() const { return _series; }

    // Points every record's artwork at "<base>/<kind>/<id>.png", but for the titles whose fate is to
    // have none; an empty base takes the links away.
    void setArtBase(const QString &base);

    // The answer of a catalog action ("get_live_streams", ...), optionally of one category; nullopt for
    // an action that is not a catalog part.
    std::optional<QByteArray> part(const QString &action, const QString &categoryId = {}) const;
    // Every catalog action's whole answer.
    QHash<QString, QByteArray> parts() const;
    // "get_vod_info" and "get_series_info"; an unknown id answers an empty list, as such servers do.
    QByteArray vodInfo(const QString &id) const;
    QByteArray seriesInfo(const QString &id) const;
    // "get_short_epg" (from the programme on now, at most limit) and "get_simple_data_table" (the archive
    // days back and one day ahead), at nowSecs.
    QByteArray shortEpg(const QString &streamId, int limit, qint64 nowSecs) const;
    QByteArray fullEpg(const QString &streamId, qint64 nowSecs) const;

    // The extension a movie or an episode is served with.
    QString extensionOf(const QString &id) const;
    const GenChannel *channel(const QString &id) const;

    // A few titles for the panel's featured rows: (title, year).
    QList<std::pair<QString, int>> featuredMovies(int n) const;
    QList<std::pair<QString, int>> featuredSeries(int n) const;

private:
    struct Programme
    {
        qint64 start = 0;
        qint64 stop = 0;
        QString title;
        QString description;
    };
    QList<Programme> _programmes(const GenChannel &c, qint64 from, qint64 to) const;
    static JsonObject _epgEntry(const GenChannel &c, const Programme &p, qint64 nowSecs, bool table);
    void _index();

    QList<GenCategory> _liveCats, _vodCats, _seriesCats;
    QList<GenChannel> _channels;
    QList<GenMovie> _movies;
    QList<GenSeries> _series;
    QHash<QString, qsizetype> _channelIndex, _movieIndex, _seriesIndex;
    QHash<QString, QString> _extensions;
};
