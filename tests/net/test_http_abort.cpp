// Calls in flight when the helper goes away end with Aborted instead of staying suspended forever.
#include "core/net/http.h"
#include "support/await_task.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>
#include <cstring>

namespace {

enum class Call { get, post, stream };

QCoro::Task<HttpResponse> start(Call call, const QString &url)
{
    HttpOptions o;
    o.timeoutMs = 60000;  // far beyond the test: only the abort ends the call
    switch (call) {
    case Call::get: return http::get(url, o);
    case Call::post: return http::postJson(url, "{}", o);
    case Call::stream: break;
    }
    return http::stream(url, o, 0, nullptr, [](QByteArrayView) { return true; });
}

// The child process: one call hangs on a local server while the application object goes away.
QCoro::Task<void> callAndReport(QString url)
{
    HttpOptions o;
    o.timeoutMs = 60000;
    const HttpResponse first = co_await http::get(url, o);
    std::printf("first %s\n", qPrintable(first.errorText()));
    // The helper has gone away: a new call does not start.
    const HttpResponse second = co_await http::get(url, o);
    std::printf("second %s\n", qPrintable(second.errorText()));
    std::fflush(stdout);
}

int childMain(int argc, char **argv)
{
    auto *app = new QCoreApplication(argc, argv);
    auto *server = new TestServer;
    server->route("/hang", TestReply::hanging());
    QObject::connect(server, &TestServer::requestReceived, app, [] { QCoreApplication::quit(); });
    QTimer::singleShot(5000, app, [] { QCoreApplication::exit(3); });
    callAndReport(server->url(u"/hang"));
    const int code = app->exec();
    delete server;
    delete app;
    return code;
}

}  // namespace

Q_DECLARE_METATYPE(Call)

class TestHttpAbort : public QObject
{
    Q_OBJECT

private slots:
    void abortPending_data();
    void abortPending();
    void applicationEnd();
};

void TestHttpAbort::abortPending_data()
{
    QTest::addColumn<Call>("call");
    QTest::newRow("get") << Call::get;
    QTest::newRow("post") << Call::post;
    QTest::newRow("stream") << Call::stream;
}

void TestHttpAbort::abortPending()
{
    QFETCH(Call, call);
    TestServer server;
    server.route("/hang", TestReply::hanging());
    QSignalSpy received(&server, &TestServer::requestReceived);

    auto done = std::make_shared<std::optional<HttpResponse>>();
    auto task = start(call, server.url(u"/hang"));
    auto cont = task.then([done](HttpResponse r) { *done = std::move(r); });
    QVERIFY(received.wait(5000));
    QVERIFY(!done->has_value());

    http::abortPending();
    // Completed on the spot, not at some later event.
    QVERIFY(done->has_value());
    QCOMPARE((*done)->error, HttpError::Aborted);
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);

    // Later calls still work: only the calls in flight were ended.
    server.route("/ok", TestReply::text("fine"));
    const auto again = awaitTask(http::get(server.url(u"/ok")), 5000);
    QVERIFY(again.has_value());
    QCOMPARE(again->body, QByteArray("fine"));
}

void TestHttpAbort::applicationEnd()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--end-in-flight")});
    QVERIFY(child.waitForFinished(15000));
    const QByteArray out = child.readAllStandardOutput();
    QCOMPARE(out, QByteArray("first aborted\nsecond aborted\n"));
    // Under the leak checker a frame left suspended makes the child fail.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--end-in-flight") == 0)
        return childMain(1, argv);
    QCoreApplication app(argc, argv);
    TestHttpAbort test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_http_abort.moc"
