/*
 * Runs the demo executable as a child process and turns its server's live rows into a catalog.
 * start() works in stages, each with its own time limit: process started, settings file present,
 * server address read from it, clips reported ready on standard output. A failed stage fills error
 * and returns false but leaves the process to stop() or the destructor.
 */
#include "live_demo.h"

#include "support/await_task.h"
#include "support/live_catalog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

namespace {

QHash<QString, QString> readEnvFile(const QString &path)
{
    QHash<QString, QString> vars;
    QFile f(path);
    // A file that does not open gives an empty map. The first '=' splits a line, so "A=b=c" stores
    // "b=c" under "A"; lines without '=' or with nothing before it are skipped.
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (const qsizetype eq = line.indexOf('='); eq > 0)
                vars.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    return vars;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so it is checked at least once even with ms at
    // 0. Pumping events between checks lets the process's output slot run.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

}  // namespace

LiveDemo::~LiveDemo() { stop(); }

bool LiveDemo::start(const QString &demoExe, const QString &dir, QString *error)
{
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, &_process,
                     [this] { _out += QString::fromLocal8Bit(_process.readAllStandardOutput()); });
    const QString envFile = dir + QStringLiteral("/demo.env");
    _process.start(demoExe, {QStringLiteral("--work"), dir + QStringLiteral("/work"), QStringLiteral("--env-file"), envFile,
                             QStringLiteral("--small-clips")});
    if (!_process.waitForStarted(5000)) {
        *error = QStringLiteral("the demo did not start");
        return false;
    }
    if (!waitFor([&] { return QFile::exists(envFile); }, 10000)) {
        *error = QStringLiteral("the demo wrote no settings");
        return false;
    }
    _xtream = readEnvFile(envFile).value(QStringLiteral("TAVLO_DEMO_XTREAM"));
    if (!_xtream.startsWith(QStringLiteral("http://127.0.0.1:"))) {
        *error = QStringLiteral("no Xtream server in the demo's settings");
        return false;
    }
    // _out collects everything printed since the start, so a message that came during the earlier
    // waits still counts.
    if (!waitFor([&] { return _out.contains(QStringLiteral("clips ready")); }, 60000)) {
        *error = QStringLiteral("the demo's clips were not ready: ") + _out;
        return false;
    }
    return true;
}

void LiveDemo::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    // Asks politely first, then kills the process if it is still running after five seconds.
    _process.terminate();
    if (!_process.waitForFinished(5000))
        _process.kill();
}

std::shared_ptr<Catalog> loadDemoLive(const XtreamClient &client, QString *error)
{
    const auto streams = awaitTask(client.getJson(QStringLiteral("get_live_streams"), {}, 10000), 15000);
    const auto cats = awaitTask(client.getJson(QStringLiteral("get_live_categories"), {}, 10000), 15000);
    // Both answers are needed: streams name their category only by id. One failure gives null, not
    // half a catalog.
    if (!streams || !streams->ok() || !streams->value || !cats || !cats->ok() || !cats->value) {
        *error = QStringLiteral("the demo's live part did not load");
        return nullptr;
    }
    QList<LiveStream> live;
    for (const JsonValue &row : streams->value->toArray())
        live.append(LiveStream::fromXtream(row.toObject()));
    QList<Category> categories;
    for (const JsonValue &row : cats->value->toArray())
        categories.append(Category::fromJson(row.toObject()));
    return liveCatalog(live, categories);
}
