/*
 * Fetches a title's details as bytes, parses them on a pool thread and cuts their texts and lists
 * to the infobounds limits. Both public fetches share one template and give it their own action,
 * query part and parse function. The coroutine waits twice, for the reply and then for the parse,
 * and a failed request returns before a parse is started.
 */
#include "ui/content/info_fetch.h"

#include "core/text/text.h"
#include "ui/content/catalog_memo.h"
#include "core/threads/handoff.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QCoroFuture>
#include <memory>

QString boundedText(const QString &text, qsizetype max)
{
    // A negative max means no limit.
    if (max < 0 || text.size() <= max)
        return text;
    qsizetype n = max;
    // With max 5 and a high surrogate at index 4, the cut moves back to 4, so the pair is dropped
    // whole instead of leaving half of it.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QString boundedNames(const QString &names, int maxNames)
{
    qsizetype at = 0;
    int seen = 0;
    // Steps from comma to comma. For "A,B,C" and maxNames 2, the second comma is at 3, so at
    // becomes 4 and left(3) keeps "A,B". A list with fewer commas stays whole, apart from the
    // length cap.
    while (seen < maxNames) {
        const qsizetype comma = names.indexOf(QLatin1Char(','), at);
        if (comma < 0)
            return boundedText(names, qsizetype(maxNames) * infobounds::line);
        ++seen;
        at = comma + 1;
    }
    return boundedText(names.left(at - 1), qsizetype(maxNames) * infobounds::line);
}

MovieInfo boundedInfo(MovieInfo info)
{
    info.plot = boundedText(info.plot, infobounds::plot);
    info.genres = boundedText(info.genres, infobounds::line);
    info.director = boundedNames(info.director, infobounds::names);
    info.cast = boundedNames(info.cast, infobounds::names);
    info.age = boundedText(info.age, infobounds::line);
    return info;
}

SeriesInfo boundedInfo(SeriesInfo info)
{
    info.plot = boundedText(info.plot, infobounds::plot);
    info.director = boundedNames(info.director, infobounds::names);
    info.cast = boundedNames(info.cast, infobounds::names);
    // The lists are shortened before the loops, so no work goes into episodes that are dropped.
    if (info.seasons.size() > infobounds::seasons)
        info.seasons.resize(infobounds::seasons);
    for (Season &season : info.seasons) {
        if (season.episodes.size() > infobounds::episodes)
            season.episodes.resize(infobounds::episodes);
        for (Episode &e : season.episodes) {
            e.title = boundedText(e.title, infobounds::line);
            e.plot = boundedText(e.plot, infobounds::plot);
        }
    }
    return info;
}

std::optional<MovieInfo> movieInfoOf(const QByteArray &body)
{
    const std::optional<JsonValue> json = XtreamClient::decodeJsonBytes(body);
    if (!json || !json->isObject())
        return std::nullopt;
    return boundedInfo(MovieInfo::fromJson(*json));
}

std::optional<SeriesInfo> seriesInfoOf(const QByteArray &body)
{
    const std::optional<JsonValue> json = XtreamClient::decodeJsonBytes(body);
    if (!json || !json->isObject())
        return std::nullopt;
    return boundedInfo(SeriesInfo::fromJson(*json));
}

namespace {

int parses = 0;

template <class T, class Parse>
QCoro::Task<XtreamResult<std::optional<T>>> fetchParsed(XtreamClient client, QString action, QString extra, Parse parse)
{
    auto call = client.getBytes(std::move(action), client.limits().infoMs, std::move(extra), client.limits().infoBytes);
    XtreamResult<QByteArray> r = co_await call;
    XtreamResult<std::optional<T>> out;
    out.error = r.error;
    out.kind = r.kind;
    out.status = r.status;
    if (!r.ok())
        co_return out;
    // The future only says when: the record comes back beside it, so the hand-off can be marked.
    auto promise = std::make_shared<QPromise<void>>();
    // Owned by the coroutine and the pool task together, so the slot lives until both have let go.
    // The task writes it before finish(), and the coroutine reads it only after the future is
    // done, so the two never touch it at once.
    auto result = std::make_shared<std::optional<T>>();
    QFuture<void> done = promise->future();
    promise->start();
    // Raised before the hand-off and outside the pool task, since the counter is a plain int.
    ++parses;
    handoff::start(CatalogMemoHub::pool(), [promise, result, body = std::move(r.value), parse] {
        *result = parse(body);
        handoff::sent(result.get());
        promise->finish();
    });
    co_await done;
    handoff::received(result.get());
    out.value = std::move(*result);
    co_return out;
}

}  // namespace

int infoParsesStarted() { return parses; }

QCoro::Task<XtreamResult<std::optional<MovieInfo>>> fetchMovieInfo(XtreamClient client, QString vodId)
{
    return fetchParsed<MovieInfo>(client, QStringLiteral("get_vod_info"),
                                  QLatin1String("&vod_id=") + text::encodeComponent(vodId), movieInfoOf);
}

QCoro::Task<XtreamResult<std::optional<SeriesInfo>>> fetchSeriesInfo(XtreamClient client, QString seriesId)
{
    return fetchParsed<SeriesInfo>(client, QStringLiteral("get_series_info"),
                                   QLatin1String("&series_id=") + text::encodeComponent(seriesId), seriesInfoOf);
}
