// The catalog loader on a large account: 50,000 live streams, 150,000 movies and 30,000 series with the
// field shapes of real answers, served by a fake Xtream server on 127.0.0.1 in a process of its own (this
// program started again with --serve), so that neither its work nor its memory counts as the player's.
// Prints the time from open() to the complete catalog, from the server and from the disk cache, the peak
// resident memory of each (VmHWM, reset before each, with the heap trimmed first so that the base is what
// the process really holds), the longest stall of the GUI thread during each (the worst gap of a 1 ms
// heartbeat timer), and the worker's parse of each part beside simdjson's raw DOM parse of the same
// bytes, as a ratio.
// Usage: bench_loader [--threads N] [--whole] [live vod series | --part NAME | --opens]
//        bench_loader --serve-player live vod series FILE   (the account for the player itself, see the README)
#include "core/catalog/list_cache.h"
#include "core/catalog/list_sync.h"
#include "core/xtream/xtream_client.h"
#include "support/fake_panel.h"
#include "support/fake_xtream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <csignal>
#include <malloc.h>
#include <sys/prctl.h>
#include <memory>
#include <vector>
#include <simdjson.h>

namespace {

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// What first touching fresh memory costs here, in microseconds per 4 KiB page: on some virtual machines
// it dominates every figure below.
double faultMicros()
{
    constexpr qsizetype n = 64 << 20;
    QElapsedTimer t;
    t.start();
    std::unique_ptr<char[]> p(new char[n]);
    for (qsizetype i = 0; i < n; i += 4096)
        p[i] = char(i);
    const double us = double(t.nsecsElapsed()) / 1e3 / double(n / 4096);
    volatile char keep = p[4096];
    (void)keep;
    return us;
}

// Resets VmHWM to the current resident size (Linux 4.0 and later), after giving the free heap back.
void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double mb(qint64 kb) { return double(kb) / 1024.0; }

// The worst gap between ticks of a 1 ms timer on the GUI thread.
class Heartbeat
{
public:
    Heartbeat()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _worst = std::max(_worst, now - _last);
            _last = now;
        });
    }
    void start()
    {
        _worst = 0;
        _clock.start();
        _last = 0;
        _timer.start();
    }
    double stopMs()
    {
        _timer.stop();
        _worst = std::max(_worst, _clock.nsecsElapsed() - _last);
        return double(_worst) / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _worst = 0;
};

bool runUntil(const std::function<bool()> &done, int boundMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Phase
{
    double openMs = 0;  // open() returned
    double completeMs = 0;  // all six parts in the catalog
    double cachedMs = 0;  // the cache written and the catalog's time set
    double stallMs = 0;
    qint64 peakKb = 0;
    qint64 baseKb = 0;
    bool ok = false;
    ListSync::CatalogPtr catalog;  // kept, for the quit figure
};

// The body is kept until the heartbeat stops: freeing it is not the HTTP side's work.
QCoro::Task<void> download(XtreamClient client, QString action, std::shared_ptr<int> left,
                           std::shared_ptr<std::vector<QByteArray>> kept)
{
    XtreamResult<QByteArray> r = co_await client.getBytes(action, client.partTimeoutMs(action));
    if (!r.ok())
        std::printf("download of %s failed: %s\n", qPrintable(action), qPrintable(r.error));
    kept->push_back(std::move(r.value));
    --*left;
}

// The six downloads alone, all at once, with nothing parsed: the HTTP side of the GUI thread's stalls.
void measureDownloads(const XtreamClient &client)
{
    auto left = std::make_shared<int>(6);
    auto kept = std::make_shared<std::vector<QByteArray>>();
    std::vector<QCoro::Task<void>> tasks;
    Heartbeat beat;
    QElapsedTimer t;
    beat.start();
    t.start();
    for (const QString &action : FakeXtream::catalogActions())
        tasks.push_back(download(client, action, left, kept));
    runUntil([&] { return *left == 0; }, 600000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-18s six downloads alone %8.1f ms   longest GUI stall %6.2f ms (the HTTP side, no parsing)\n", "baseline",
                ms, beat.stopMs());
    kept->clear();
}

QCoro::Task<void> openInto(ListSync *sync, XtreamClient client, ListSync::Background bg,
                           std::shared_ptr<ListSync::CatalogPtr> out, std::shared_ptr<bool> failed)
{
    try {
        ListSync::CatalogPtr c = co_await sync->open(std::move(client), std::move(bg), {});
        *out = c;
    } catch (const ListLoadError &) {
        *failed = true;
    }
}

Phase measureOpen(ListSync &sync, const XtreamClient &client, bool fromCache)
{
    Phase p;
    auto result = std::make_shared<ListSync::CatalogPtr>();
    auto failed = std::make_shared<bool>(false);
    int background = 0;
    Heartbeat beat;
    QElapsedTimer t;
    resetPeak();
    p.baseKb = statusKb("VmRSS:");
    beat.start();
    t.start();
    QCoro::Task<void> task = openInto(
        &sync, client, [&](const QString &) { ++background; }, result, failed);
    const bool opened = runUntil([&] { return *result || *failed; }, 600000);
    p.openMs = double(t.nsecsElapsed()) / 1e6;
    if (!opened || *failed)
        return p;
    const ListSync::CatalogPtr cat = *result;
    runUntil([&] { return fromCache || background == 2; }, 600000);
    p.completeMs = double(t.nsecsElapsed()) / 1e6;
    p.stallMs = beat.stopMs();
    if (!fromCache)
        runUntil([&] { return cat->at.has_value(); }, 600000);
    p.cachedMs = double(t.nsecsElapsed()) / 1e6;
    p.peakKb = statusKb("VmHWM:");
    p.ok = cat->pending.isEmpty() && cat->failed.isEmpty() && cat->vod()->size() > 0;
    p.catalog = cat;
    return p;
}

void printPhase(const char *name, const Phase &p)
{
    std::printf("%-18s open returned %8.1f ms   catalog complete %8.1f ms   cache written %8.1f ms\n", name, p.openMs,
                p.completeMs, p.cachedMs);
    std::printf("%-18s peak RSS %7.1f MB (%.1f MB above the %.1f MB before)   longest GUI stall %6.2f ms   %s\n", "",
                mb(p.peakKb), mb(p.peakKb - p.baseKb), mb(p.baseKb), p.stallMs, p.ok ? "ok" : "INCOMPLETE");
}

// The best of a few runs, in ms.
double best(int runs, const std::function<void()> &fn)
{
    double out = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        out = std::min(out, double(t.nsecsElapsed()) / 1e6);
    }
    return out;
}

// The best of three parses of every file by another JSON reader, in ms as it prints it; -1 when the
// reader is not installed.
double otherReader(const QString &program, const QStringList &args)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return -1;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // "--threads N" first: the records of a large part built by N threads (1: the serial path).
    // "--whole" then: every document parsed whole, not in runs of its elements.
    int threads = 0;
    qsizetype runBytes = 0;
    if (argc >= 3 && qstrcmp(argv[1], "--threads") == 0) {
        threads = atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc >= 2 && qstrcmp(argv[1], "--whole") == 0) {
        runBytes = -1;
        argv += 1;
        argc -= 1;
    }
    listcache::setBuildThreads(threads, 0, runBytes);
    const int live = argc > 3 ? atoi(argv[1]) : 50000;
    const int vod = argc > 3 ? atoi(argv[2]) : 150000;
    const int series = argc > 3 ? atoi(argv[3]) : 30000;
    const bool opensOnly = argc == 2 && qstrcmp(argv[1], "--opens") == 0;

    // "--serve live vod series": the server process. It prints its address and login on one line and
    // serves until it is ended, or its parent goes.
    if (argc == 5 && qstrcmp(argv[1], "--serve") == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        FakeXtream fx;
        fx.setCatalog(FakeXtream::generate(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), 1));
        std::printf("%s %s %s\n", qPrintable(fx.baseUrl()), qPrintable(fx.username()), qPrintable(fx.password()));
        std::fflush(stdout);
        return app.exec();
    }

    // "--serve-player live vod series FILE": the account and a panel that hands it to the player, for timing
    // the player itself; the player's settings for the panel go to FILE (readable by the user only).
    if (argc == 6 && qstrcmp(argv[1], "--serve-player") == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        FakeXtream fx;
        fx.setCatalog(FakeXtream::generate(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), 1));
        FakePanel panel(QList<bool>{false});
        const QString listUrl = fx.baseUrl() + QStringLiteral("/get.php?username=") + fx.username() +
                                QStringLiteral("&password=") + fx.password();
        const JsonObject device = FakePanel::deviceData(QStringLiteral("bench-device"),
                                                        {FakePanel::list(QStringLiteral("1"), listUrl)});
        panel.script(-1, QStringLiteral("/playlist_information"), FakePanelAnswer::enveloped(FakePanel::ok(device)));
        panel.script(-1, QStringLiteral("/partner_login"), FakePanelAnswer::enveloped(FakePanel::ok(device)));
        QFile env(QString::fromLocal8Bit(argv[5]));
        if (!env.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        env.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        env.write("TAVLO_PANEL_HOSTS=127.0.0.1:" + QByteArray::number(QUrl(panel.bases().first()).port()) + "\n");
        env.write("TAVLO_PANEL_SECRET=" + FakePanel::testSecret.toUtf8() + "\n");
        env.close();
        std::printf("serving\n");
        std::fflush(stdout);
        return app.exec();
    }

    // "--part vod": only the worker's step for one part, five times (for a profiler).
    if (argc == 3 && qstrcmp(argv[1], "--part") == 0) {
        const QHash<QString, QByteArray> bodies = FakeXtream::generate(live, vod, series, 1);
        const QString part = QString::fromLatin1(argv[2]);
        const QByteArray body = bodies.value(ListSync::actionFor(part));
        for (int i = 0; i < 5; ++i) {
            QByteArray download(body.constData(), body.size());  // a download is the only holder of its bytes
            QElapsedTimer t;
            t.start();
            const auto load = listcache::parsePart(std::move(download), part);
            std::printf("%s: %lld records, %.1f MB cache, %.1f ms\n", qPrintable(part),
                        load ? qint64(load->models.count()) : -1, load ? double(load->cache.size()) / 1048576.0 : 0.0,
                        double(t.nsecsElapsed()) / 1e6);
        }
        return 0;
    }

    QElapsedTimer gen;
    gen.start();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--serve"), QString::number(live), QString::number(vod), QString::number(series)});
    if (!server.waitForReadyRead(600000)) {
        std::printf("the server process did not start\n");
        return 1;
    }
    const QList<QByteArray> address = server.readLine().trimmed().split(' ');
    if (address.size() != 3) {
        std::printf("the server process said no address\n");
        return 1;
    }
    const XtreamClient client(
        XtreamLogin{QString::fromUtf8(address[0]), QString::fromUtf8(address[1]), QString::fromUtf8(address[2])});
    std::printf("account: %d live, %d movies, %d series (generated and served in %lld ms)\n", live, vod, series,
                gen.elapsed());

    QTemporaryDir tmp;
    const QString lists = tmp.path() + QStringLiteral("/lists");
    std::printf("fresh memory costs %.2f us per 4 KiB page on this machine\n\n", faultMicros());
    measureDownloads(client);

    {
        ListSync sync(lists);
        const Phase fromServer = measureOpen(sync, client, false);
        printPhase("from the server", fromServer);
    }
    {
        // Quitting as the session does: the catalog goes first (its lists to the worker), then the loader,
        // whose worker runs what is queued before its thread ends. The GUI thread waits for all of it.
        QElapsedTimer quit;
        {
            ListSync sync(lists);
            Phase fromCache = measureOpen(sync, client, true);
            printPhase("from the cache", fromCache);
            quit.start();
            fromCache.catalog.reset();
        }
        std::printf("%-18s the catalog and the loader let go of in %.1f ms on the GUI thread\n", "quit",
                    double(quit.nsecsElapsed()) / 1e6);
    }
    server.kill();
    server.waitForFinished(60000);
    if (opensOnly)
        return 0;

    const QHash<QString, QByteArray> bodies = FakeXtream::generate(live, vod, series, 1);
    qint64 total = 0;
    for (const QByteArray &b : bodies)
        total += b.size();
    std::printf("\n%.1f MB of answers\n", double(total) / 1048576.0);

    // The worker's step for each part beside simdjson's raw DOM parse of the same bytes.
    std::printf("\n%-12s %9s %12s %12s %7s   %12s %12s %7s\n", "part", "MB", "raw parse", "worker", "ratio", "raw (cache)",
                "read cache", "ratio");
    const QString dir = lists + u'/' + ListSync::listKey(client.login());
    double rawSum = 0, workSum = 0, rawCacheSum = 0;
    for (const QString &part : catalogParts()) {
        const QByteArray body = bodies.value(ListSync::actionFor(part));
        const simdjson::padded_string padded(body.constData(), size_t(body.size()));
        const double raw = best(3, [&] {
            simdjson::dom::parser parser;
            simdjson::dom::element root;
            if (parser.parse(padded).get(root) != simdjson::SUCCESS)
                std::printf("raw parse failed\n");
        });
        const double work = best(3, [&] {
            if (!listcache::parsePart(body, part))
                std::printf("parse failed\n");
        });
        simdjson::padded_string file;
        const QByteArray path = QFile::encodeName(dir + u'/' + part + QStringLiteral(".json"));
        if (simdjson::padded_string::load(path.toStdString()).get(file) != simdjson::SUCCESS)
            std::printf("cache file of %s missing\n", qPrintable(part));
        const double rawCache = best(3, [&] {
            simdjson::dom::parser parser;
            simdjson::dom::element root;
            if (parser.parse(file).get(root) != simdjson::SUCCESS)
                std::printf("raw parse failed\n");
        });
        rawSum += raw;
        workSum += work;
        rawCacheSum += rawCache;
        std::printf("%-12s %9.1f %9.1f ms %9.1f ms %6.1fx   %9.1f ms\n", qPrintable(part), double(body.size()) / 1048576.0,
                    raw, work, work / raw, rawCache);
    }
    const double read = best(3, [&] {
        if (!listcache::readCacheDir(dir))
            std::printf("cache read failed\n");
    });
    std::printf("%-12s %9s %9.1f ms %9.1f ms %6.1fx   %9.1f ms %9.1f ms %6.1fx\n", "all", "", rawSum, workSum,
                workSum / rawSum, rawCacheSum, read, read / rawCacheSum);
    // What letting go of a whole catalog costs the thread that does it (the worker, never the GUI thread).
    {
        std::optional<listcache::CacheRead> whole = listcache::readCacheDir(dir);
        QElapsedTimer t;
        t.start();
        whole.reset();
        const double freed = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        listcache::releaseParser();
        std::printf("%-12s letting go of the whole catalog %.1f ms, then of the parser and the free heap %.1f ms\n",
                    "release", freed, double(t.nsecsElapsed()) / 1e6);
    }

    // Full ingest against other readers of the same bytes: simdjson's warm parse, Node's JSON.parse and
    // Python's json (when installed), each reading every part once, best of three.
    QStringList files;
    for (const QString &part : catalogParts()) {
        const QString path = tmp.path() + u'/' + part + QStringLiteral(".body");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bodies.value(ListSync::actionFor(part)));
        files << path;
    }
    simdjson::dom::parser warm;
    std::vector<simdjson::padded_string> padded;
    for (const QString &part : catalogParts()) {
        const QByteArray &b = bodies.value(ListSync::actionFor(part));
        padded.emplace_back(b.constData(), size_t(b.size()));
    }
    const double warmMs = best(3, [&] {
        for (const simdjson::padded_string &body : padded) {
            simdjson::dom::element root;
            if (warm.parse(body).get(root) != simdjson::SUCCESS)
                std::printf("warm parse failed\n");
        }
    });
    const QString nodeScript = QStringLiteral(
        "const fs=require('fs');const bs=process.argv.slice(1).map(f=>fs.readFileSync(f,'utf8'));let best=1e30;"
        "for(let r=0;r<3;r++){const t=process.hrtime.bigint();for(const b of bs)JSON.parse(b);"
        "best=Math.min(best,Number(process.hrtime.bigint()-t)/1e6);}console.log(best);");
    const QString pyScript = QStringLiteral(
        "import json,sys,time\nbs=[open(f,encoding='utf-8').read() for f in sys.argv[1:]]\nbest=1e30\n"
        "for r in range(3):\n t=time.perf_counter()\n for b in bs: json.loads(b)\n"
        " best=min(best,(time.perf_counter()-t)*1e3)\nprint(best)\n");
    const double nodeMs = otherReader(QStringLiteral("node"), QStringList{QStringLiteral("-e"), nodeScript} + files);
    const double pyMs = otherReader(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), pyScript} + files);
    const double totalMb = double(total) / 1e6;
    std::printf("\nfull ingest (worker, all six parts) %8.1f ms  %7.0f MB/s\n", workSum, totalMb / (workSum / 1e3));
    std::printf("simdjson warm parse                %8.1f ms  %7.0f MB/s   ingest is %.2fx its speed\n", warmMs,
                totalMb / (warmMs / 1e3), warmMs / workSum);
    if (nodeMs > 0)
        std::printf("Node JSON.parse                    %8.1f ms  %7.0f MB/s   ingest is %.2fx its speed\n", nodeMs,
                    totalMb / (nodeMs / 1e3), nodeMs / workSum);
    else
        std::printf("Node JSON.parse                    not installed\n");
    if (pyMs > 0)
        std::printf("Python json                        %8.1f ms  %7.0f MB/s   ingest is %.2fx its speed\n", pyMs,
                    totalMb / (pyMs / 1e3), pyMs / workSum);
    else
        std::printf("Python json                        not installed\n");

    return 0;
}
