// Six catalog parts downloaded at once from a loopback server, as an opening does: six gzip bombs (1 MiB
// that inflates to 1 GiB each), six ordinary parts of 48 MiB of JSON compressed, and the same parts
// plain as the baseline. Printed: the longest the GUI thread went without running a 1 ms timer (against
// one frame, 16 ms, and against an idle second of the same timer, which shows how busy the machine is),
// the peak resident memory the downloads added, and the time they took.
#include "core/net/http.h"
#include "support/gzip.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The kernel reports the peak in kB: for "VmHWM:   51200 kB" the six characters of the label are
// cut, the rest is trimmed and split at the space, and 51200 * 1024 gives 52428800 bytes. The
// result is -1 when the status file does not open or has no such line.
qint64 peakResident()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Writing 5 sets VmHWM back to the current resident size, so a peakResident() call straight after
// it gives the base for a difference.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QByteArray bomb()
{
    // A gzip stream may hold many members, inflated one after another, so one compressed MiB of
    // zeros repeated 1024 times makes 1 GiB without that GiB being held here.
    const QByteArray member = gzipBytes(QByteArray(1 << 20, '\0'));
    QByteArray out;
    for (int i = 0; i < 1024; ++i)
        out += member;
    return out;
}

QByteArray catalogJson(qsizetype size)
{
    QByteArray plain;
    // The loop ends on the first record that reaches size, so it overshoots by less than one
    // record, which the spare 256 bytes cover.
    plain.reserve(size + 256);
    plain += '[';
    // Unsigned arithmetic wraps at 32 bits and the start is fixed, so each run builds the same
    // bytes. The first x is 1015568748, which gives stream_id 3967065, "Canal 8185 HD" and
    // category 48.
    for (quint32 x = 1; plain.size() < size;) {
        x = x * 1664525u + 1013904223u;
        plain += "{\"stream_id\":" + QByteArray::number(x >> 8) + ",\"name\":\"Canal " + QByteArray::number(x % 9973) +
                 " HD\",\"category_id\":\"" + QByteArray::number(x % 300) + "\",\"stream_icon\":\"http://img.example/" +
                 QByteArray::number(x) + ".png\"},";
    }
    // Overwrites the comma after the last record; size has to be above 1, or the opening bracket
    // is what gets replaced.
    plain.back() = ']';
    return plain;
}

qint64 idleStall()
{
    qint64 longest = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    tick.start();
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    return longest;
}

void measure(const char *name, TestServer &server, const QByteArray &path)
{
    resetPeak();
    const qint64 before = peakResident();
    qint64 longest = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    tick.start();

    QElapsedTimer wall;
    wall.start();
    // Shared ownership, so that the counter and the results live as long as a coroutine that still
    // refers to them.
    auto done = std::make_shared<int>(0);
    auto errors = std::make_shared<QStringList>();
    QEventLoop loop;
    std::vector<QCoro::Task<void>> tasks;
    // The lambda captures nothing and takes what it needs as parameters: the closure is a
    // temporary that is gone after this statement, while the coroutine frame keeps its own copies
    // of the parameters across the co_await.
    for (int i = 0; i < 6; ++i)
        tasks.push_back([](QString url, std::shared_ptr<int> done, std::shared_ptr<QStringList> errors,
                           QEventLoop *loop) -> QCoro::Task<void> {
            HttpOptions o;
            o.timeoutMs = 120000;
            // The limit lies between the two inflated sizes: a 48 MiB part is below 768 MiB, a 1
            // GiB bomb above it.
            o.maxBytes = qint64(768) << 20;
            const HttpResponse r = co_await http::get(url, o);
            errors->append(r.errorText().isEmpty() ? QStringLiteral("ok") : r.errorText());
            if (++*done == 6)
                loop->quit();
        }(server.url(QString::fromLatin1(path)), done, errors, &loop));
    // Had all six finished while being started, their quit() would have come before exec(), and
    // the loop would then wait forever.
    if (*done < 6)
        loop.exec();
    tick.stop();
    std::printf("%-34s longest GUI stall %6.1f ms (%s one frame), peak memory +%5lld MiB, %6.0f ms, results %s\n", name,
                double(longest) / 1e6, longest < 16'000'000 ? "within" : "OVER",
                (long long)((peakResident() - before) >> 20), double(wall.nsecsElapsed()) / 1e6,
                qPrintable(errors->join(u' ')));
}

}  // namespace

// The bodies are all built before the first measure() call, so their memory is part of each base
// and not of the growth printed.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestServer server;
    server.route("/bomb", TestReply::json(bomb()).header("Content-Encoding", "gzip"));
    const QByteArray plain = catalogJson(qsizetype(48) << 20);
    server.route("/part", TestReply::json(gzipBytes(plain)).header("Content-Encoding", "gzip"));
    server.route("/plain", TestReply::json(plain));
    std::printf("%-34s longest GUI stall %6.1f ms\n", "idle second (baseline)", double(idleStall()) / 1e6);
    measure("six parts of 48 MiB, plain", server, "/plain");
    measure("six gzip bombs (1 MiB -> 1 GiB)", server, "/bomb");
    measure("six parts of 48 MiB, gzip", server, "/part");
    return 0;
}
