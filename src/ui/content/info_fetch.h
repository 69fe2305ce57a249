// The details answers of the account's server ("get_vod_info", "get_series_info") fetched, parsed and
// bounded off the GUI thread: an answer up to the size cap never holds the GUI thread, whatever the length
// of its plot, its cast or its episode list. The texts a page lays out are cut before layout to what a
// page can show (a plot in a few lines, genres and a director in one, ten cast names).
#pragma once

#include "core/details/details_info.h"
#include "core/xtream/xtream_client.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace infobounds {
// Far above what the widest page shows in its four lines of plot, or in one line.
constexpr qsizetype plot = 2000;
constexpr qsizetype line = 400;
// Cast names kept: the line shows ten, after dropping repeats.
constexpr int names = 40;
// Seasons and episodes of a season kept: far above any real series, and a row of cards the page can
// still lay out within a frame or two.
constexpr qsizetype seasons = 200;
constexpr qsizetype episodes = 2000;
}  // namespace infobounds

// The text cut to at most max UTF-16 units, never inside a surrogate pair.
QString boundedText(const QString &text, qsizetype max);
// A comma-separated list of names cut after its first maxNames names (and to infobounds::line per name).
QString boundedNames(const QString &names, int maxNames);
// The record with every text a page lays out bounded (and a series' seasons and episodes).
MovieInfo boundedInfo(MovieInfo info);
SeriesInfo boundedInfo(SeriesInfo info);

// The answer's body parsed and bounded: none when it is not a JSON object. Safe on any thread.
std::optional<MovieInfo> movieInfoOf(const QByteArray &body);
std::optional<SeriesInfo> seriesInfoOf(const QByteArray &body);

// The request, then the parse on a pool thread. Failures of the request pass through; the value is none
// when the answer is not a JSON object.
QCoro::Task<XtreamResult<std::optional<MovieInfo>>> fetchMovieInfo(XtreamClient client, QString vodId);
QCoro::Task<XtreamResult<std::optional<SeriesInfo>>> fetchSeriesInfo(XtreamClient client, QString seriesId);
// Answers handed to the pool to be parsed so far (tests wait on it).
int infoParsesStarted();
