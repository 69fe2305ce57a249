// The package download against a loopback server: resume, rewrite, restarts, stalls, overruns, bad
// hashes, candidates and clean-up.
#include "core/update/update_downloader.h"
#include "support/await_task.h"
#include "support/test_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fills n bytes from a linear congruential generator, so the same seed gives the same bytes, and
// so the same hash, on each run. The values vary along the array, so a resume that joined the file
// at the wrong offset would change the content and fail the comparison.
QByteArray content(int n, char seed = 7)
{
    QByteArray b(n, Qt::Uninitialized);
    // The arithmetic is unsigned 32-bit and wraps around by definition; the top byte of x is taken
    // for each position.
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);
    }
    return b;
}

QString sha(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// The file closes, and so flushes, when f goes out of scope, before the caller starts a download
// on it. QVERIFY in a helper returns only from the helper: the test is marked as failed, but the
// caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A missing file and an empty one both give an empty array, so the tests check absence with
// QFile::exists() instead.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so the server's request
// count starts at zero and the directory is empty every time. Most tests follow one path: offer()
// describes the wanted package, _server gets a reply, a partial file may be laid down, and run()
// returns the path or an empty string. The request count then tells whether the network was used
// at all.
class TestUpdateDownloader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshDownloadAndReuse();
    void resumesWithRange();
    void rewritesOn200();
    void restartsOnWrongRange_data();
    void restartsOnWrongRange();
    void stallKeepsPartial();
    void overrunIsBad();
    void badHashDeletes();
    void partialAtOrBeyondSize();
    void failedCandidatesMoveOn();
    void refusesHugeOffer();
    void candidates_data();
    void candidates();
    void names_data();
    void names();
    void rangeStart_data();
    void rangeStart();
    void cleanupKeepsVersion();

private:
    AppUpdate offer(const QByteArray &body) const;
    QString run(UpdateDownloader &d, const AppUpdate &o, const QStringList &origins, QList<double> *progress = nullptr);

    std::unique_ptr<QTemporaryDir> _tmp;
    std::unique_ptr<TestServer> _server;
    QString _dir;
    // The package the offers describe: 50000 bytes, the base of the fractions and range offsets
    // below.
    const QByteArray _body = content(50000);
};

void TestUpdateDownloader::init()
{
    _tmp = std::make_unique<QTemporaryDir>();
    // Only the path is formed here, the directory is not created. Tests that lay down a partial
    // file call mkpath() first; the others leave that to the downloader.
    _dir = _tmp->filePath(QStringLiteral("updates"));
    _server = std::make_unique<TestServer>();
    QVERIFY(_server->isListening());
}

void TestUpdateDownloader::cleanup()
{
    _server.reset();
    _tmp.reset();
}

// Size and hash come from the body passed in, not from what the server sends, so a test makes a
// mismatch by routing other bytes. abi and url stay unset, which is why the file names below
// contain "any".
AppUpdate TestUpdateDownloader::offer(const QByteArray &body) const
{
    AppUpdate o;
    o.version = QStringLiteral("2.1.0");
    o.path = QStringLiteral("/files/app.apk");
    o.sha256 = sha(body);
    o.size = body.size();
    return o;
}

// Waits up to 10 s for the download and flattens two levels of result. A download that does not
// end gives "<unfinished>", which equals neither a path nor the empty string of a failed download,
// so a hang cannot pass for an expected refusal. The list is captured by pointer and has to
// outlive the download.
QString TestUpdateDownloader::run(UpdateDownloader &d, const AppUpdate &o, const QStringList &origins,
                                  QList<double> *progress)
{
    auto result = awaitTask(d.download(o, origins,
                                       [progress](double f) {
                                           if (progress)
                                               progress->append(f);
                                       }),
                            10000);
    if (!result)
        return QStringLiteral("<unfinished>");
    return result->value_or(QString());
}

void TestUpdateDownloader::freshDownloadAndReuse()
{
    TestReply r = TestReply::bytes(_body);
    // In pieces of 8192 bytes the 50000 bytes take seven, so progress is reported more than once.
    r.dripBytes = 8192;
    r.dripMs = 1;
    _server->route("/files/app.apk", r);
    UpdateDownloader d(_dir);
    const AppUpdate o = offer(_body);
    QList<double> progress;
    // The origin ends in "/" here and not in the second run; both have to lead to the same file.
    const QString file = run(d, o, {_server->baseUrl() + "/"}, &progress);
    QCOMPARE(file, _dir + "/2.1.0-any.apk");
    QCOMPARE(readFile(file), _body);
    QVERIFY(!QFile::exists(d.partialPath(o)));
    QVERIFY(progress.size() >= 2);
    QCOMPARE(progress.last(), 1.0);
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i] >= progress[i - 1] && progress[i] <= 1.0);

    // A verified package is handed back at once.
    progress.clear();
    QCOMPARE(run(d, o, {_server->baseUrl()}, &progress), file);
    // Still the one request of the first run: the reuse did not touch the network, and its only
    // progress report is 1.0.
    QCOMPARE(_server->requestCount(), 1);
    QCOMPARE(progress, QList<double>{1.0});
}

void TestUpdateDownloader::resumesWithRange()
{
    const AppUpdate o = offer(_body);
    TestReply r = TestReply::bytes(_body);
    // The entity tag is the package's hash in double quotes, the same text the downloader is
    // expected to send as If-Range.
    r.etag = '"' + o.sha256.toLatin1() + '"';
    _server->route("/files/app.apk", r);
    UpdateDownloader d(_dir);
    QVERIFY(QDir().mkpath(_dir));
    // A true beginning of the package, so the 1000 old bytes and the 49000 new ones together give
    // the right hash.
    writeFile(d.partialPath(o), _body.left(1000));
    QList<double> progress;
    QCOMPARE(run(d, o, {_server->baseUrl()}, &progress), d.packagePath(o));
    const TestRequest req = _server->lastRequest();
    QCOMPARE(req.header("Range"), QByteArray("bytes=1000-"));
    QCOMPARE(req.header("If-Range"), '"' + o.sha256.toLatin1() + '"');
    // 1000 of 50000 bytes is 0.02, so even the first report has to lie above that. Counting only
    // the new bytes would begin lower.
    QVERIFY(progress.first() > 0.02);  // counted from the partial file on
    QCOMPARE(readFile(d.packagePath(o)), _body);
}

void TestUpdateDownloader::rewritesOn200()
{
    // A server that ignores the range: the partial file starts over.
    _server->route("/files/app.apk", TestReply::text(_body, 200, "application/octet-stream"));
    UpdateDownloader d(_dir);
    const AppUpdate o = offer(_body);
    QVERIFY(QDir().mkpath(_dir));
    // The old bytes are not the package's beginning: appending the answer to them, or keeping any
    // of them, would spoil the content checked at the end.
    writeFile(d.partialPath(o), QByteArray(1000, 'x'));
    QCOMPARE(run(d, o, {_server->baseUrl()}), d.packagePath(o));
    QCOMPARE(_server->lastRequest().header("Range"), QByteArray("bytes=1000-"));
    QCOMPARE(readFile(d.packagePath(o)), _body);
}

// Each bad answer comes in two forms: only for the range request, or for the restart without a
// range as well. The second form shows that a candidate gets one restart and not an endless
// series.
void TestUpdateDownloader::restartsOnWrongRange_data()
{
    QTest::addColumn<int>("rangeStatus");  // the answer to a range request
    QTest::addColumn<bool>("restartAlsoFails");
    QTest::newRow("206 from byte 0") << 206 << false;
    QTest::newRow("416") << 416 << false;
    QTest::newRow("206 again on the restart") << 206 << true;
    QTest::newRow("416 again on the restart") << 416 << true;
}

void TestUpdateDownloader::restartsOnWrongRange()
{
    QFETCH(int, rangeStatus);
    QFETCH(bool, restartAlsoFails);
    const QByteArray body = _body;
    auto handler = [body, rangeStatus, restartAlsoFails](const TestRequest &req) {
        // With restartAlsoFails set, the answer is wrong even without a Range header, so this
        // server can never deliver the package.
        if (req.hasHeader("Range") || restartAlsoFails) {
            if (rangeStatus == 416)
                return TestReply::statusOnly(416).header("Content-Range", "bytes */" + QByteArray::number(body.size()));
            return TestReply::text(body, 206, "application/octet-stream")
                .header("Content-Range",
                        "bytes 0-" + QByteArray::number(body.size() - 1) + '/' + QByteArray::number(body.size()));
        }
        return TestReply::text(body, 200, "application/octet-stream");
    };
    _server->route("/files/app.apk", handler);
    // The second candidate is healthy, so the result is the package in all four rows; only its
    // request count tells where it came from.
    TestServer other;
    other.route("/files/app.apk", TestReply::bytes(_body));

    UpdateDownloader d(_dir);
    const AppUpdate o = offer(_body);
    QVERIFY(QDir().mkpath(_dir));
    writeFile(d.partialPath(o), _body.left(1000));
    QCOMPARE(run(d, o, {_server->baseUrl(), other.baseUrl()}), d.packagePath(o));
    QCOMPARE(readFile(d.packagePath(o)), _body);
    const QList<TestRequest> first = _server->requests();
    QCOMPARE(first.size(), 2);  // once with the range, once from the beginning
    QVERIFY(first[0].hasHeader("Range"));
    QVERIFY(!first[1].hasHeader("Range"));
    // One request if the first server failed twice, none if its restart worked.
    QCOMPARE(other.requestCount(), restartAlsoFails ? 1 : 0);
}

void TestUpdateDownloader::stallKeepsPartial()
{
    const AppUpdate o = offer(_body);
    TestReply r = TestReply::bytes(_body);
    r.etag = '"' + o.sha256.toLatin1() + '"';
    // The answer stops after 20000 of the 50000 bytes and the connection then stays silent, so it
    // is the idle timeout that has to end the download.
    r.cutAfter = 20000;
    r.stallAfterCut = true;
    _server->route("/files/app.apk", r);
    UpdateDownloader d(_dir);
    // Far below the 10 s that run() waits, so the download gives up by itself and does not come
    // back as "<unfinished>".
    d.idleTimeoutMs = 300;
    QCOMPARE(run(d, o, {_server->baseUrl()}), QString());
    QCOMPARE(QFileInfo(d.partialPath(o)).size(), qint64(20000));  // kept for a later resume
    QVERIFY(!QFile::exists(d.packagePath(o)));

    // The next download goes on from there.
    r.cutAfter = -1;
    r.stallAfterCut = false;
    // The route is set again with the changed reply. The same downloader then has to find the
    // 20000 bytes by the offer alone.
    _server->route("/files/app.apk", r);
    QCOMPARE(run(d, o, {_server->baseUrl()}), d.packagePath(o));
    QCOMPARE(_server->lastRequest().header("Range"), QByteArray("bytes=20000-"));
    QCOMPARE(readFile(d.packagePath(o)), _body);
}

void TestUpdateDownloader::overrunIsBad()
{
    // More bytes than the offer's size: the partial file goes and no other candidate is tried.
    _server->route("/files/app.apk", TestReply::bytes(_body + QByteArray(100, 'z')));
    TestServer other;
    other.route("/files/app.apk", TestReply::bytes(_body));
    UpdateDownloader d(_dir);
    const AppUpdate o = offer(_body);
    QList<double> progress;
    QCOMPARE(run(d, o, {_server->baseUrl(), other.baseUrl()}, &progress), QString());
    QVERIFY(!QFile::exists(d.partialPath(o)));
    QCOMPARE(other.requestCount(), 0);
    // 50100 of 50000 bytes would be 1.002, so the surplus must not reach the progress callback.
    for (double p : progress)
        QVERIFY(p <= 1.0);
}

void TestUpdateDownloader::badHashDeletes()
{
    QByteArray wrong = _body;
    // One flipped bit keeps the length at 50000, which leaves the hash as the only thing that can
    // tell the file from the package.
    wrong[100] = char(wrong[100] ^ 1);
    _server->route("/files/app.apk", TestReply::bytes(wrong));
    UpdateDownloader d(_dir);
    const AppUpdate o = offer(_body);
    QCOMPARE(run(d, o, {_server->baseUrl()}), QString());
    QVERIFY(!QFile::exists(d.partialPath(o)));
    QVERIFY(!QFile::exists(d.packagePath(o)));
}

void TestUpdateDownloader::partialAtOrBeyondSize()
{
    _server->route("/files/app.apk", TestReply::bytes(_body));
    UpdateDownloader d(_dir);
    const AppUpdate o = offer(_body);
    QVERIFY(QDir().mkpath(_dir));

    // As long as the size but not the package: verified without a request, rejected, deleted.
    writeFile(d.partialPath(o), QByteArray(_body.size(), 'x'));
    QCOMPARE(run(d, o, {_server->baseUrl()}), QString());
    QCOMPARE(_server->requestCount(), 0);
    QVERIFY(!QFile::exists(d.partialPath(o)));

    // As long as the size and right: the package without a request.
    writeFile(d.partialPath(o), _body);
    QCOMPARE(run(d, o, {_server->baseUrl()}), d.packagePath(o));
    QCOMPARE(_server->requestCount(), 0);

    // Longer than the size: deleted, the download starts from byte 0. A stale package is replaced too.
    writeFile(d.packagePath(o), QByteArray(10, 'p'));
    writeFile(d.partialPath(o), _body + "more");
    QCOMPARE(run(d, o, {_server->baseUrl()}), d.packagePath(o));
    QCOMPARE(_server->requestCount(), 1);
    QVERIFY(!_server->lastRequest().hasHeader("Range"));
    QCOMPARE(readFile(d.packagePath(o)), _body);
}

void TestUpdateDownloader::failedCandidatesMoveOn()
{
    // Answers each request with an error status, so it uses up one candidate slot without giving a
    // byte.
    _server->route("/files/app.apk", TestReply::statusOnly(500));
    TestServer good;
    good.route("/files/app.apk", TestReply::bytes(_body));
    UpdateDownloader d(_dir);
    AppUpdate o = offer(_body);
    o.url = QStringLiteral("https://");  // kept by the offer, but not a URL: the next candidate
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(TestServer::closedPort());
    // The offer's url takes the first slot, the refused port the second and the failing server the
    // third. The good server is fourth and gets no request.
    QCOMPARE(run(d, o, {refused, _server->baseUrl(), good.baseUrl()}), QString());  // only 3 candidates
    QCOMPARE(good.requestCount(), 0);
    QCOMPARE(_server->requestCount(), 1);

    o.url.clear();
    // Without the url the list is one shorter: the good server moves up to the third slot and is
    // reached after two failures.
    QCOMPARE(run(d, o, {refused, _server->baseUrl(), good.baseUrl()}), d.packagePath(o));
    QCOMPARE(good.requestCount(), 1);
}

// Both offers are turned down before any request, although the server would deliver a package with
// the right hash.
void TestUpdateDownloader::refusesHugeOffer()
{
    _server->route("/files/app.apk", TestReply::bytes(_body));
    UpdateDownloader d(_dir);
    AppUpdate o = offer(_body);
    // One byte over the limit in the offer is enough; the real body stays at 50000 bytes.
    o.size = d.maxBytes + 1;
    QCOMPARE(run(d, o, {_server->baseUrl()}), QString());
    QCOMPARE(_server->requestCount(), 0);
    o = offer(_body);
    // The version becomes part of the file name, as in 2.1.0-any.apk, so one with path separators
    // could lead out of the update directory.
    o.version = QStringLiteral("../../etc");
    QCOMPARE(run(d, o, {_server->baseUrl()}), QString());
    QCOMPARE(_server->requestCount(), 0);
}

void TestUpdateDownloader::candidates_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("origins");
    QTest::addColumn<QStringList>("expected");
    const QString a = "https://a.example", b = "http://b.example:81", c = "https://c.example";
    const QString p = "/files/app.apk";
    // "a/" and "a" become equal once the slash is trimmed, so they give one candidate and not two.
    QTest::newRow("path over origins") << "" << p << QStringList{a + "/", a, b} << QStringList{a + p, b + p};
    // The offer's own url counts towards the limit of three, so c no longer fits in.
    QTest::newRow("url first") << "https://cdn/x.apk" << p << QStringList{a, b, c}
                               << QStringList{"https://cdn/x.apk", a + p, b + p};
    // Blanks go from both ends and then both slashes, so " a// " becomes "a"; the entry of blanks
    // alone takes no slot.
    QTest::newRow("trimmed, empty skipped") << "" << p << QStringList{"  ", " " + a + "// ", c} << QStringList{a + p, c + p};
    // Without a path there is nothing to append to an origin, and only the url remains.
    QTest::newRow("no path") << "https://cdn/x.apk"
                             << "" << QStringList{a} << QStringList{"https://cdn/x.apk"};
}

void TestUpdateDownloader::candidates()
{
    QFETCH(QString, url);
    QFETCH(QString, path);
    QFETCH(QStringList, origins);
    QFETCH(QStringList, expected);
    AppUpdate o;
    o.url = url;
    o.path = path;
    QCOMPARE(UpdateDownloader::_candidates(o, origins), expected);
}

void TestUpdateDownloader::names_data()
{
    QTest::addColumn<QString>("abi");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    // The extension is matched in any case and written in lower case. The underscore of the abi is
    // kept, as is the dash in arm64-v8a below.
    QTest::newRow("exe, abi kept") << "x86_64"
                                   << ""
                                   << "/win/Setup.EXE"
                                   << "2.1.0-x86_64.exe";
    // An extension that is not a known package type falls back to apk, as does a missing one.
    QTest::newRow("zip is no package") << ""
                                       << ""
                                       << "/files/app.zip"
                                       << "2.1.0-any.apk";
    QTest::newRow("no extension") << ""
                                  << ""
                                  << "/files/app"
                                  << "2.1.0-any.apk";
    // A name that begins with its only dot does not count as having an extension.
    QTest::newRow("dot first") << ""
                               << ""
                               << "/files/.dmg"
                               << "2.1.0-any.apk";
    // With an empty path the url supplies the extension, and its query "?x=1" is not taken as part
    // of it.
    QTest::newRow("dmg from the url") << "arm64-v8a"
                                      << "https://h/p/App.DMG?x=1"
                                      << ""
                                      << "2.1.0-arm64-v8a.dmg";
    // Dots, slashes, blanks and "!" are dropped from the abi, leaving "xy". When nothing is left,
    // as in the next row, "any" stands in.
    QTest::newRow("abi filtered") << "../x y!"
                                  << ""
                                  << "/a.apk"
                                  << "2.1.0-xy.apk";
    QTest::newRow("abi filtered away") << "///"
                                       << ""
                                       << "/a.apk"
                                       << "2.1.0-any.apk";
}

// Only strings are built, so the directory /u need not exist. Package and partial file share the
// stem, and the partial file leaves out the package's extension.
void TestUpdateDownloader::names()
{
    QFETCH(QString, abi);
    QFETCH(QString, url);
    QFETCH(QString, path);
    QFETCH(QString, file);
    AppUpdate o;
    o.version = QStringLiteral("2.1.0");
    o.abi = abi;
    o.url = url;
    o.path = path;
    UpdateDownloader d(QStringLiteral("/u"));
    QCOMPARE(d.packagePath(o), "/u/" + file);
    QCOMPARE(d.partialPath(o), "/u/" + UpdateDownloader::_stem(o) + ".part");
}

void TestUpdateDownloader::rangeStart_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("start");  // -1 none
    QTest::newRow("plain") << QByteArray("bytes 1000-1999/2000") << qint64(1000);
    // Leading blanks, several blanks after the unit and upper case are accepted, but the row "no
    // blank" shows that at least one blank must follow the unit.
    QTest::newRow("case and blanks") << QByteArray(" BYTES   7-8/9") << qint64(7);
    QTest::newRow("unsatisfied") << QByteArray("bytes */2000") << qint64(-1);
    QTest::newRow("other unit") << QByteArray("items 1-2/3") << qint64(-1);
    QTest::newRow("no blank") << QByteArray("bytes1000-1999/2000") << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
}

void TestUpdateDownloader::rangeStart()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, start);
    const auto got = UpdateDownloader::_rangeStart(header);
    // No value is mapped to -1, which cannot be the start of a range.
    QCOMPARE(got.value_or(-1), start);
}

void TestUpdateDownloader::cleanupKeepsVersion()
{
    UpdateDownloader d(_dir);
    // A missing directory counts as success, since there is nothing to delete.
    QVERIFY(d.cleanup(QStringLiteral("2.1.0")));  // no directory yet
    QVERIFY(QDir().mkpath(_dir + "/sub"));
    // "2.1.0.apk" begins with the version but lacks the dash after it, so it goes along with
    // 2.0.9. The other two match "2.1.0-" and stay.
    const QStringList files{"2.1.0-any.apk", "2.1.0-any.part", "2.0.9-any.apk", "2.1.0.apk"};
    for (const QString &f : files)
        writeFile(_dir + u'/' + f, "x");
    QVERIFY(d.cleanup(QStringLiteral("2.1.0")));
    // Sorting by name fixes the order of the list. The parentheses keep the macro from splitting
    // the braced list at its comma.
    QCOMPARE(QDir(_dir).entryList(QDir::Files, QDir::Name), (QStringList{"2.1.0-any.apk", "2.1.0-any.part"}));
    QVERIFY(QFileInfo(_dir + "/sub").isDir());
    // With an empty version no file is kept, but the subdirectory still stays.
    QVERIFY(d.cleanup(QString()));
    QVERIFY(QDir(_dir).entryList(QDir::Files).isEmpty());
    QVERIFY(QFileInfo(_dir + "/sub").isDir());
}

QTEST_GUILESS_MAIN(TestUpdateDownloader)
#include "test_update_downloader.moc"
