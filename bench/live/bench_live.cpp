// Live grouping of a large catalog: LiveGroups::build over 50,000 channel names carrying the quality,
// codec, alternative and source-number suffixes real lists use, with the 24 built-in tags; over records
// made by hand (the build does the per-name work) and over records as the catalog worker makes them. Prints builds
// per second, ms per 10,000 channels, and the ratio to a baseline pass (trim, collapse and upper-case every
// name once) measured in the same run; and over the same streams as the catalog loader makes them from a
// server's answer. "bench_live --only prepared" (or "raw") repeats one build over the loader's records, for
// a profiler.
#include "bench_util.h"
#include "core/catalog/list_cache.h"
#include "core/live/live_groups.h"
#include "core/text/text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using bench::Lcg;

QStringList defaultTags()
{
    QStringList tags{"FHD",    "HD",        "SD",        "4K",        "UHD",     "FHD ALT", "HD ALT", "UHD ALT",
                     "SD ALT", "HD ALT 01", "HD ALT 02", "FHD H265",  "FHD²",    "HD²",     "SD²",    "4K²",
                     "FHD³",   "HD³",       "SD³",       "FHD H265²", "FULL HD", "FHD2",    "HD2",    "SD2"};
    return LiveGroups::sortByLength(tags);
}

QList<LiveStream> makeStreams(int count)
{
    const QStringList words{"Globo",  "News",     "Sport", "Cine",      "Kids",    "Music",    "Rede", "Band",
                            "Record", "Premiere", "Fox",   "Discovery", "History", "Nat",      "Geo",  "Viva",
                            "Mega",   "Max",      "Star",  "Canal",     "Brasil",  "Nordeste", "Sul",  "Rio",
                            "Minas",  "Bahia",    "Paulo", "Action",    "Comedy",  "Drama"};
    const QStringList suffixes{"",         " HD",  " FHD",  " 4K",        " UHD",   " H265", " FHD H265", " HD ALT",
                               " ALT",     " HD²", " FHD²", " HD 2",      " FHD 3", " SD",   " HD2",      " SD2",
                               " FULL HD", " hd",  " Fhd",  " HD ALT 01", " HD³",   " 4K²",  " HEVC",     " HD Alternativo"};
    const QStringList prefixes{"", "", "", "BR: ", "PT | ", "[24/7] "};
    Lcg r;
    QList<LiveStream> out;
    out.reserve(count);
    QString base;
    int variantsLeft = 0;
    QString category;
    for (int i = 0; i < count; ++i) {
        if (variantsLeft == 0) {
            // A new channel with one to six sources; now and then a numbered channel ("Sport 2").
            base = prefixes[r.below(prefixes.size())] + words[r.below(words.size())] + u' ' + words[r.below(words.size())];
            if (r.below(4) == 0)
                base += u' ' + QString::number(1 + r.below(9));
            variantsLeft = 1 + r.below(6);
            category = QString::number(1 + r.below(400));
        }
        --variantsLeft;
        LiveStream s;
        s.id = QString::number(100000 + i);
        s.name = base + suffixes[r.below(suffixes.size())];
        // A copy of a channel in a second category now and then.
        s.categoryId = r.below(10) == 0 ? QString::number(1 + r.below(400)) : category;
        s.number = QString::number(i + 1);
        s.icon = r.below(3) == 0 ? QString() : QStringLiteral("http://img.example/%1.png").arg(i);
        s.hasArchive = r.below(5) == 0;
        out.append(s);
    }
    return out;
}

// The same streams as the catalog loader makes them from a server's answer: texts in the part's blocks,
// name work done in the worker.
SharedList<LiveStream> parsedByLoader(const QList<LiveStream> &streams)
{
    QJsonArray rows;
    for (const LiveStream &s : streams)
        rows.append(QJsonObject{{"num", s.number},
                                {"name", s.name},
                                {"stream_id", s.id},
                                {"stream_icon", s.icon},
                                {"epg_channel_id", QJsonValue()},
                                {"category_id", s.categoryId},
                                {"tv_archive", s.hasArchive ? 1 : 0}});
    const auto load = listcache::parsePart(QJsonDocument(rows).toJson(QJsonDocument::Compact), QStringLiteral("live"));
    return load && load->models.live ? load->models.live : shareList(QList<LiveStream>());
}

double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    // The calling thread is the GUI thread, as in the player: a build let go of there is freed elsewhere.
    QCoreApplication app(argc, argv);
    const int count = 50000;
    const int runs = 11;
    const auto streams = shareList(makeStreams(count));
    // The records as the catalog worker hands them over: the per-name work done there.
    QList<LiveStream> preparedList = *streams;
    for (LiveStream &s : preparedList)
        s.nameKeys = LiveNameKeys::of(s.name);
    const auto prepared = shareList(std::move(preparedList));
    const SharedList<LiveStream> loaded = parsedByLoader(*streams);
    const QStringList tags = defaultTags();

    // "--only prepared|raw": that build alone, over and over, for a profiler.
    if (argc == 3 && std::string_view(argv[1]) == "--only") {
        const bool grouping = std::string_view(argv[2]) != "raw";
        qsizetype sink = 0;
        const SharedList<LiveStream> loaded = parsedByLoader(*streams);
        for (int k = 0; k < 100; ++k)
            sink += LiveGroups::build(loaded, tags, grouping)->byId.size();
        return sink > 0 ? 0 : 1;
    }

    // Warm-up, and the shape of the result.
    auto b = LiveGroups::build(streams, tags, true);
    qsizetype groups = 0;
    for (const auto &list : b->byCategory.values())
        groups += list.size();

    std::vector<double> buildMs, baseMs, rawMs, releaseMs, freeMs, preparedMs, preparedRawMs, loadedMs, loadedRawMs;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        t.start();
        qsizetype sink = 0;
        for (const LiveStream &s : *streams)
            sink += text::squash(s.name).toUpper().size();
        baseMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (sink == 0)
            std::puts("");

        t.restart();
        auto built = LiveGroups::build(streams, tags, true);
        buildMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        auto raw = LiveGroups::build(streams, tags, false);
        rawMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        auto fromWorker = LiveGroups::build(prepared, tags, true);
        preparedMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        auto fromWorkerRaw = LiveGroups::build(prepared, tags, false);
        preparedRawMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        auto fromLoader = LiveGroups::build(loaded, tags, true);
        loadedMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        auto fromLoaderRaw = LiveGroups::build(loaded, tags, false);
        loadedRawMs.push_back(double(t.nsecsElapsed()) / 1e6);

        // A refresh drops the previous build on the GUI thread; what freeing one costs is timed on a
        // thread of its own.
        t.restart();
        built.reset();
        releaseMs.push_back(double(t.nsecsElapsed()) / 1e6);
        std::thread([&] {
            QElapsedTimer f;
            f.start();
            fromLoader.reset();
            freeMs.push_back(double(f.nsecsElapsed()) / 1e6);
        }).join();
    }

    const double ms = medianMs(buildMs);
    const double base = medianMs(baseMs);
    const double raw = medianMs(rawMs);
    std::printf("live grouping: %d streams -> %lld channels, %lld quality sets, %lld categories\n", count, qlonglong(groups),
                qlonglong(b->sets.size()), qlonglong(b->byCategory.size()));
    std::printf("build (grouping on):  %8.2f ms  %7.2f builds/s  %6.2f ms per 10,000 channels\n", ms, 1000.0 / ms,
                ms * 10000.0 / count);
    std::printf("build (grouping off): %8.2f ms  %7.2f builds/s  %6.2f ms per 10,000 channels\n", raw, 1000.0 / raw,
                raw * 10000.0 / count);
    const double fromWorker = medianMs(preparedMs);
    std::printf("build, worker's records (grouping on):  %8.2f ms  %6.2f ms per 10,000 channels  %.1fx baseline\n",
                fromWorker, fromWorker * 10000.0 / count, fromWorker / base);
    std::printf("build, worker's records (grouping off): %8.2f ms\n", medianMs(preparedRawMs));
    const double fromLoader = medianMs(loadedMs);
    std::printf("build, loader's records (grouping on):  %8.2f ms  %6.2f ms per 10,000 channels  %.1fx baseline"
                " (%lld records)\n",
                fromLoader, fromLoader * 10000.0 / count, fromLoader / base, qlonglong(loaded->size()));
    std::printf("build, loader's records (grouping off): %8.2f ms  %.1fx baseline\n", medianMs(loadedRawMs),
                medianMs(loadedRawMs) / base);
    std::printf("release of a build:   %8.2f ms on the GUI thread (freeing it: %.2f ms, on a thread of its own)\n",
                medianMs(releaseMs), medianMs(freeMs));
    std::printf("baseline (squash + upper-case each name): %.2f ms; build / baseline = %.1fx\n", base, ms / base);
    std::printf("one frame is 16.7 ms: grouping uses %.0f %% of a frame per 10,000 channels\n",
                100.0 * (ms * 10000.0 / count) / 16.7);
    return 0;
}
