// The demo account's catalog: live channels with quality variants in several categories, movies and
// series with plausible names and years, their details and EPG listings. Generated from a fixed seed, so
// every run serves the same catalog (and a cached copy in the player stays valid).
#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct DemoChannel
{
    QString id;
    QString name;
    QString categoryId;
    QString epgId;
    int archiveDays = 0;  // 0: no catch-up
    int theme = 0;  // which programme titles it shows
};

struct DemoEpisode
{
    QString id;
    int season = 1;
    int number = 1;
    QString title;
    int seconds = 0;
};

struct DemoSeries
{
    QString id;
    QString name;
    QString categoryId;
    int year = 0;
    QString plot;
    QString cast;
    QString director;
    QString genre;
    QList<DemoEpisode> episodes;
};

struct DemoMovie
{
    QString id;
    QString name;
    QString categoryId;
    int year = 0;
    int minutes = 0;
    QString plot;
    QString cast;
    QString director;
    QString genre;
    QString rating;
    qint64 added = 0;
};

class DemoCatalog
{
public:
    // nowSecs: the time the "added" dates count back from.
    explicit DemoCatalog(qint64 nowSecs);

    const QList<DemoChannel> &channels() const { return _channels; }
    const QList<DemoMovie> &movies() const { return _movies; }
    const QList<DemoSeries> &series() const { return _series; }

    // Where the artwork is served ("<base>/<kind>/<id>.png"); without it every title has none.
    void setArtBase(QString base) { _artBase = std::move(base); }
    QString artUrl(int kind, const QString &id) const;

    // The answer of a catalog action ("get_live_streams", ...), optionally of one category; nullopt for
    // an action that is not a catalog part.
    std::optional<QByteArray> part(const QString &action, const QString &categoryId = {}) const;
    // "get_vod_info" and "get_series_info"; an unknown id answers an empty list, as such servers do.
    QByteArray vodInfo(const QString &id) const;
    QByteArray seriesInfo(const QString &id) const;
    // "get_short_epg" (from the programme on now, at most limit) and "get_simple_data_table" (the archive
    // days back and one day ahead), at nowSecs.
    QByteArray shortEpg(const QString &streamId, int limit, qint64 nowSecs) const;
    QByteArray fullEpg(const QString &streamId, qint64 nowSecs) const;

    // The extension a movie or an episode is served with.
    QString extensionOf(const QString &id) const;
    const DemoChannel *channel(const QString &id) const;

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
    QList<Programme> _programmes(const DemoChannel &c, qint64 from, qint64 to) const;
    static JsonObject _epgEntry(const DemoChannel &c, const Programme &p, qint64 nowSecs, bool table);

    QList<std::pair<QString, QString>> _liveCats, _vodCats, _seriesCats;
    QList<DemoChannel> _channels;
    QList<DemoMovie> _movies;
    QList<DemoSeries> _series;
    QHash<QString, qsizetype> _channelIndex, _movieIndex, _seriesIndex;
    QHash<QString, QString> _extensions;
    QString _artBase;
};
