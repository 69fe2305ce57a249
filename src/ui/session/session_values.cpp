/*
 * Converts the session's step map into a value with one named field per step, and back to a lookup
 * by key. fromHash and value must know the same six keys.
 */
#include "ui/session/session_values.h"

SessionSteps SessionSteps::fromHash(const QHash<QString, QString> &steps)
{
    SessionSteps s;
    // A key absent from the map leaves an empty string, so a step not yet reported and one
    // reported empty look alike.
    s.server = steps.value(QStringLiteral("server"));
    s.live = steps.value(QStringLiteral("live"));
    s.movies = steps.value(QStringLiteral("movies"));
    s.series = steps.value(QStringLiteral("series"));
    s.cats = steps.value(QStringLiteral("cats"));
    s.ready = steps.value(QStringLiteral("ready"));
    return s;
}

QString SessionSteps::value(const QString &key) const
{
    if (key == QLatin1String("server"))
        return server;
    if (key == QLatin1String("live"))
        return live;
    if (key == QLatin1String("movies"))
        return movies;
    if (key == QLatin1String("series"))
        return series;
    if (key == QLatin1String("cats"))
        return cats;
    if (key == QLatin1String("ready"))
        return ready;
    return {};
}

bool SessionSteps::isEmpty() const
{
    return server.isEmpty() && live.isEmpty() && movies.isEmpty() && series.isEmpty() && cats.isEmpty() && ready.isEmpty();
}
