// Small catalogs, seasons and history entries for the details tests.
#pragma once

#include "../home/home_fixture.h"
#include "core/details/details_info.h"

namespace details_test {

using home::catalogOf;
using home::cats;
using home::movie;
using home::Parts;
using home::series;
using home::watched;

// The plot is made from the id, such as "Plot s1e2", so a test can tell from the text alone which
// episode it was given.
inline Episode episode(const QString &id, qint64 number, const QString &title = {}, int minutes = 45)
{
    Episode e;
    e.id = id;
    e.number = number;
    e.title = title;
    e.minutes = minutes;
    e.containerExtension = QStringLiteral("mkv");
    e.plot = QStringLiteral("Plot ") + id;
    return e;
}

// Seasons numbered from 1, each of the given size; episode ids "s<season>e<number>".
inline SeriesInfo seasons(std::initializer_list<int> sizes)
{
    // {3, 2} gives s1e1 to s1e3, then s2e1 and s2e2. A size of 0 still adds its season, with no
    // episodes in it.
    SeriesInfo info;
    qint64 n = 0;
    for (int size : sizes) {
        Season s;
        s.number = ++n;
        for (int i = 1; i <= size; ++i)
            s.episodes.append(episode(QStringLiteral("s%1e%2").arg(n).arg(i), i, QStringLiteral("Chapter %1").arg(i)));
        info.seasons.append(s);
    }
    return info;
}

// The JSON of a series answer with seasons of the given sizes.
inline QByteArray seriesAnswer(std::initializer_list<int> sizes)
{
    // Uses the same ids as seasons(), but the titles carry a "Show - " prefix and the 45 minutes
    // are written as 00:45:00. Episodes are grouped in an object keyed by the season number as
    // text.
    QByteArray seasonsJson;
    int n = 0;
    for (int size : sizes) {
        ++n;
        QByteArray list;
        for (int i = 1; i <= size; ++i) {
            if (!list.isEmpty())
                list += ',';
            // Each arg() fills every place of the lowest marker left, so n goes into both %1 and i
            // into all three %2.
            list += QStringLiteral(R"({"id":"s%1e%2","episode_num":%2,"season":%1,"title":"Show - Chapter %2",)"
                                   R"("container_extension":"mkv","info":{"duration":"00:45:00"}})")
                        .arg(n)
                        .arg(i)
                        .toUtf8();
        }
        if (!seasonsJson.isEmpty())
            seasonsJson += ',';
        seasonsJson += '"' + QByteArray::number(n) + "\":[" + list + ']';
    }
    return "{\"info\":{\"plot\":\"Fetched plot\",\"backdrop_path\":[\"http://img.test/back.jpg\"]},\"episodes\":{" +
           seasonsJson + "}}";
}

}  // namespace details_test
