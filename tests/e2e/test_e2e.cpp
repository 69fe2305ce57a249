// End to end: the demo services on loopback and the player offscreen, each with folders of its own. The
// player reaches the home phase with the whole demo catalog and writes its cache; a second run opens
// from that cache. The demo's streams answer as a player needs them (HLS, TS, MP4, catch-up with Range).
#include "core/json/json.h"
#include "core/net/http.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each line is cut at its first '=', so a value may itself hold '=': "A=b=c" gives A the value
// "b=c". A line without '=' (eq is -1) or with nothing before it (eq is 0) is skipped. A file that
// can't be opened gives an empty map, which initTestCase catches when it looks for the panel
// hosts.
QHash<QString, QString> readEnvFile(const QString &path)
{
    QHash<QString, QString> vars;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                vars.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
    }
    return vars;
}

// Blocks until the answer is there. The wait outside is five seconds longer than the request's own
// timeout, so a slow server normally ends as a failed request and not as a given-up wait. When the
// wait brings no value the caller gets a default HttpResponse, and its own checks must tell that
// from a real answer.
HttpResponse fetch(const QString &url, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    HttpOptions o;
    o.timeoutMs = 10000;
    // 64 shifted left by 20 is 67108864 bytes, or 64 MiB.
    o.maxBytes = 64ll << 20;
    o.headers = std::move(headers);
    return awaitTask(http::get(url, o), 15000).value_or(HttpResponse{});
}

// Neither the status nor a parse failure is reported: a body that isn't JSON becomes an empty
// array. Callers must therefore check for a size or for emptiness before they trust a count.
JsonArray fetchArray(const QString &url)
{
    const HttpResponse r = fetch(url);
    const auto v = JsonValue::parse(r.body);
    return v ? v->toArray() : JsonArray{};
}

}  // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainRoad();
    void streams_data();
    void streams();
    // Must stay the last slot: QtTest runs the slots in the order they are declared, and this one
    // stops the demo the others talk to.
    void quitsCleanly();

private:
    struct PlayerRun
    {
        // Stays -1 when the player never started, and is set to -1 when it was killed or crashed,
        // so a comparison with 0 covers all of these.
        int exitCode = -1;
        QStringList lines;
        QString err;
    };
    PlayerRun _runPlayer(const QString &home);
    QString _api(const QString &action) const;

    // Declared before _demo so that it is destroyed after it: the process is gone before its
    // folder is removed.
    QTemporaryDir _dir;
    QProcess _demo;
    QString _demoOut;
    QHash<QString, QString> _env;
    QString _xtream;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY(_dir.isValid());
    // The output comes in pieces, so it is gathered as a whole; streams() searches the gathered
    // text for the line that says the clips are ready.
    connect(&_demo, &QProcess::readyReadStandardOutput, this,
            [this] { _demoOut += QString::fromLocal8Bit(_demo.readAllStandardOutput()); });
    const QString envFile = _dir.path() + QStringLiteral("/demo.env");
    _demo.start(QStringLiteral(TAVLO_DEMO_EXE), {QStringLiteral("--work"), _dir.path() + QStringLiteral("/work"),
                                                 QStringLiteral("--env-file"), envFile, QStringLiteral("--small-clips")});
    QVERIFY(_demo.waitForStarted(5000));
    // The demo's address is known only from this file, so nothing can be asked of the demo before
    // it exists.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(envFile), 10000);
    _env = readEnvFile(envFile);
    QVERIFY(_env.contains(QStringLiteral("TAVLO_PANEL_HOSTS")));
    QCOMPARE(_env.value(QStringLiteral("TAVLO_PANEL_SECRET")).size(), 64);
    // The secret is the player's and the demo's alone: never on the demo's output, never readable by others.
    QVERIFY(!_demoOut.contains(_env.value(QStringLiteral("TAVLO_PANEL_SECRET"))));
    // The mask keeps just the two read bits and both must be clear: mode 0600 passes, 0640 leaves
    // ReadGroup and fails.
    QCOMPARE(QFile::permissions(envFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    _xtream = _env.value(QStringLiteral("TAVLO_DEMO_XTREAM"));
    QVERIFY(_xtream.startsWith(QStringLiteral("http://127.0.0.1:")));
}

// QtTest calls this even when initTestCase failed. After quitsCleanly there is nothing left to
// stop; it matters when that slot failed or wasn't run.
void TestEndToEnd::cleanupTestCase()
{
    if (_demo.state() != QProcess::NotRunning) {
        _demo.terminate();
        if (!_demo.waitForFinished(5000))
            _demo.kill();
    }
}

QString TestEndToEnd::_api(const QString &action) const
{
    return _xtream + QStringLiteral("/player_api.php?username=demo&password=demo&action=") + action;
}

// Runs the player once, until it quits by itself at the home phase. All that should outlast a run
// lies under home, so two calls with the same folder share one cache.
TestEndToEnd::PlayerRun TestEndToEnd::_runPlayer(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TAVLO_APP_LIBRARY"), QStringLiteral(TAVLO_APP_LIB));
    // Put in last, so the demo's values win over variables of the same name from the surrounding
    // system.
    for (auto it = _env.cbegin(); it != _env.cend(); ++it)
        env.insert(it.key(), it.value());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVLO_EXE), {QStringLiteral("--quit-after-phase"), QStringLiteral("home")});
    PlayerRun r;
    if (!p.waitForStarted(5000))
        return r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        // A killed process still has to be waited for, or its exit status would not be known
        // below.
        p.waitForFinished(2000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // The text ends in a newline, which would leave an empty last piece; skipping empty parts lets
    // the caller compare the whole list exactly.
    r.lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

void TestEndToEnd::mainRoad()
{
    // What the demo account holds, asked of its server.
    const qsizetype live = fetchArray(_api(QStringLiteral("get_live_streams"))).size();
    const qsizetype movies = fetchArray(_api(QStringLiteral("get_vod_streams"))).size();
    const qsizetype series = fetchArray(_api(QStringLiteral("get_series"))).size();
    const qsizetype liveCats = fetchArray(_api(QStringLiteral("get_live_categories"))).size();
    const qsizetype vodCats = fetchArray(_api(QStringLiteral("get_vod_categories"))).size();
    const qsizetype seriesCats = fetchArray(_api(QStringLiteral("get_series_categories"))).size();
    // A failed fetch counts as 0, and so would an empty catalog in the player; these minimums keep
    // 0 from matching 0.
    QVERIFY(live >= 200 && movies >= 200 && series >= 50);
    QVERIFY(liveCats >= 5 && vodCats >= 5 && seriesCats >= 5);
    const QString counts = QStringLiteral("tavlo: catalog live=%1 movies=%2 series=%3 liveCats=%4 vodCats=%5 seriesCats=%6")
                               .arg(live)
                               .arg(movies)
                               .arg(series)
                               .arg(liveCats)
                               .arg(vodCats)
                               .arg(seriesCats);

    const QString home = _dir.path() + QStringLiteral("/player");
    const PlayerRun first = _runPlayer(home);
    QVERIFY2(first.exitCode == 0, qPrintable(first.lines.join(u'\n') + u'\n' + first.err));
    // The whole list is compared, so an extra line, a missing one or another order on standard
    // output fails the test.
    QCOMPARE(first.lines, (QStringList{QStringLiteral("tavlo: phase boot"), QStringLiteral("tavlo: phase home"), counts}));

    // The cache: one account folder with the six parts, each with every record.
    const QDir lists(home + QStringLiteral("/data/Tavlo/lists"));
    const QStringList accounts = lists.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // accounts.first() below relies on there being one.
    QCOMPARE(accounts.size(), 1);
    const QList<std::pair<QString, qsizetype>> parts{{"live", live},        {"live_cats", liveCats},
                                                     {"vod_cats", vodCats}, {"series_cats", seriesCats},
                                                     {"vod", movies},       {"series", series}};
    for (const auto &[part, count] : parts) {
        QFile f(lists.filePath(accounts.first() + u'/' + part + QStringLiteral(".json")));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(part));
        const auto v = JsonValue::parseStrict(f.readAll());
        QVERIFY2(v && v->isObject(), qPrintable(part));
        QCOMPARE((*v)["items"].toArray().size(), count);
    }

    // A second run opens the list from its cache and reaches home with the same catalog.
    const PlayerRun second = _runPlayer(home);
    QVERIFY2(second.exitCode == 0, qPrintable(second.lines.join(u'\n') + u'\n' + second.err));
    QCOMPARE(second.lines, first.lines);
}

// An empty range sends no Range header; an empty contentType or starts leaves out that check, as
// the rows for refused requests do.
void TestEndToEnd::streams_data()
{
    QTest::addColumn<QString>("path");  // "@movie", "@segment" and "@noarchive" stand for ids looked up
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("starts");

    const QByteArray ts("\x47", 1);  // the transport stream's sync byte
    QTest::newRow("live HLS") << "/live/demo/demo/1.m3u8" << QByteArray() << 200
                              << QByteArray("application/vnd.apple.mpegurl") << QByteArray("#EXTM3U");
    QTest::newRow("live HLS, root form") << "/demo/demo/2.m3u8" << QByteArray() << 200
                                         << QByteArray("application/vnd.apple.mpegurl") << QByteArray("#EXTM3U");
    QTest::newRow("HLS segment") << "@segment" << QByteArray() << 200 << QByteArray("video/mp2t") << ts;
    QTest::newRow("live TS") << "/live/demo/demo/1.ts" << QByteArray() << 200 << QByteArray("video/mp2t") << ts;
    QTest::newRow("live without extension, root form")
        << "/demo/demo/3" << QByteArray() << 200 << QByteArray("video/mp2t") << ts;
    QTest::newRow("movie from a position")
        << "@movie" << QByteArray("bytes=4-") << 206 << QByteArray("video/mp4") << QByteArray("ftyp");
    // Bytes 0 to 187 are 188 bytes, the length of one transport stream packet, so the part begins
    // with a sync byte.
    QTest::newRow("catch-up with Range")
        << "/streaming/timeshift.php?username=demo&password=demo&stream=1&start=2024-05-01:20-00&duration=30"
        << QByteArray("bytes=0-187") << 206 << QByteArray("video/mp2t") << ts;
    QTest::newRow("catch-up of a channel without archive")
        << "@noarchive" << QByteArray() << 404 << QByteArray() << QByteArray();
    QTest::newRow("wrong password") << "/live/demo/nope/1.ts" << QByteArray() << 403 << QByteArray() << QByteArray();
    QTest::newRow("unknown channel") << "/live/demo/demo/999999.ts" << QByteArray() << 404 << QByteArray() << QByteArray();
    // %2F is an encoded slash, so the decoded name is "../demo.env".
    QTest::newRow("no way out of the segment folder")
        << "/hls/..%2Fdemo.env" << QByteArray() << 404 << QByteArray() << QByteArray();
}

void TestEndToEnd::streams()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, starts);
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    // The clips are made while the demo already serves, so the first row may wait here; the
    // gathered output is never cleared, so later rows pass at once.
    QTRY_VERIFY_WITH_TIMEOUT(_demoOut.contains(QStringLiteral("clips ready")), 60000);

    if (path == QLatin1String("@segment")) {
        const HttpResponse playlist = fetch(_xtream + QStringLiteral("/live/demo/demo/1.m3u8"));
        // Tags in the playlist start with '#', segment addresses with '/'. There is no break, so
        // the last segment listed is taken.
        for (const QByteArray &line : playlist.body.split('\n'))
            if (line.startsWith('/'))
                path = QString::fromUtf8(line);
    } else if (path == QLatin1String("@movie")) {
        const JsonArray vod = fetchArray(_api(QStringLiteral("get_vod_streams")));
        QVERIFY(!vod.isEmpty());
        path = QStringLiteral("/movie/demo/demo/%1.%2")
                   .arg(vod.first()["stream_id"].text(), vod.first()["container_extension"].text());
    } else if (path == QLatin1String("@noarchive")) {
        for (const JsonValue &c : fetchArray(_api(QStringLiteral("get_live_streams"))))
            if (c["tv_archive"].text() == QLatin1String("0")) {
                path = QStringLiteral("/streaming/timeshift.php?username=demo&password=demo&stream=%1"
                                      "&start=2024-05-01:20-00&duration=30")
                           .arg(c["stream_id"].text());
                break;
            }
    }
    // A placeholder that found no id still starts with '@' and stops here, before a meaningless
    // address is fetched.
    QVERIFY(path.startsWith(u'/'));
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!range.isEmpty())
        headers.append({QByteArrayLiteral("Range"), range});
    const HttpResponse r = fetch(_xtream + path, headers);
    QCOMPARE(r.status, status);
    if (!contentType.isEmpty())
        QCOMPARE(r.header("Content-Type"), contentType);
    // Takes the first offset out of the request: for "bytes=4-" the '-' is at 7, so mid(6, 1) is
    // "4" and the answer must start with "bytes 4". The end of the range isn't compared.
    if (status == 206)
        QVERIFY(r.header("Content-Range").startsWith("bytes " + range.mid(6, range.indexOf('-') - 6)));
    if (!starts.isEmpty()) {
        // An MP4 starts with its box size, then "ftyp": from byte 4 the body starts with it.
        QVERIFY2(r.body.startsWith(starts), r.body.left(16).toHex().constData());
    }
}

// Asked to stop, the demo ends normally; its artwork may still be drawn then, from the catalog that goes
// with the program.
void TestEndToEnd::quitsCleanly()
{
    // Also shows that the demo outlived the requests of the earlier slots.
    QCOMPARE(_demo.state(), QProcess::Running);
    _demo.terminate();
    QVERIFY(_demo.waitForFinished(30000));
    // On Unix terminate() sends SIGTERM; a process that simply dies of it counts as crashed, so
    // the demo has to handle the signal and return 0.
    QCOMPARE(_demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(_demo.exitCode(), 0);
}

// The test itself needs no window: QProcess and the waits run on a plain core application, and the
// player gets its offscreen platform from _runPlayer.
QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_e2e.moc"
