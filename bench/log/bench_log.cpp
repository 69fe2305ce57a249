// The log's scrubbing on texts at the scan limit (16,384 UTF-16 units), as a failure text from a hostile
// server can be: the cost of each hostile shape printed against ordinary text of the same length measured
// in the same run. A ratio near 1 means the pass stays linear; every text runs on the GUI thread, so
// each is also printed in ms against one frame (16 ms).
#include "bench_util.h"
#include "core/log/app_log.h"

#include <QString>
#include <cstdio>

namespace {

QString repeated(const QString &piece)
{
    QString s;
    while (s.size() + piece.size() <= AppLog::scanLimit)
        s += piece;
    return s;
}

}  // namespace

int main()
{
    AppLog log;
    log.setScrubSource([] {
        return ScrubValues{QStringLiteral("0a:1b:2c:3d:4e:5f"), QStringLiteral("acc3pt_pw9"), QStringLiteral("joe smith")};
    });

    const QString ordinary = repeated(QStringLiteral("request to server failed with status 502 after 3 tries; "));
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"\"1://\" repeated", repeated(QStringLiteral("1://"))},
        {"\"a:// \" repeated", repeated(QStringLiteral("a:// "))},
        {"\"-a://\" repeated", repeated(QStringLiteral("-a://"))},
        {"one long URL", QStringLiteral("see http://") + repeated(QStringLiteral("x")).mid(11)},
        {"scheme letters, then \"://\"", repeated(QStringLiteral("a")).chopped(4) + QStringLiteral("://x")},
        {"credential pairs", repeated(QStringLiteral("password=x&username=y "))},
        {"JSON members", repeated(QStringLiteral("\"password\":\"x\",\"k\":1,"))},
        {"removed members inside secrets", repeated(QStringLiteral("acc3pt\"password\":\"zz\"_pw9 "))},
        {"hex runs", repeated(QStringLiteral("0a1b2c3d4e5f0a1b2c3d4e"))},
        {"white space runs", repeated(QStringLiteral(" \t\n x"))},
    };

    const int runs = 20;
    volatile qsizetype sink = 0;
    const double base = bench::bestSeconds(runs, [&] { sink = sink + log.clean(ordinary).size(); });
    std::printf("clean() of %d units\n", int(ordinary.size()));
    std::printf("  %-32s %8.3f ms\n", "ordinary text (baseline)", base * 1e3);
    for (const auto &c : cases) {
        const double t = bench::bestSeconds(runs, [&] { sink = sink + log.clean(c.text).size(); });
        std::printf("  %-32s %8.3f ms  %6.2fx baseline  %s one frame\n", c.name, t * 1e3, t / base,
                    t * 1e3 < 16.0 ? "within" : "OVER");
    }
    return 0;
}
