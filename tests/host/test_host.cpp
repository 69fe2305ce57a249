// The host executable as a user starts it, offscreen, with its own HOME and XDG folders: it loads the
// application library, reaches the session's phases and quits on request; a library that is missing or
// is not the application's ends with exit code 1; a termination signal quits the ordinary way, saving
// the preferences.
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// The host with an environment of its own: the test's own plus the isolated folders and the changes
// ("NAME=value"; "NAME=" removes it).
QProcessEnvironment envFor(const QString &home, const QStringList &changes)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TAVLO_APP_LIBRARY"), QStringLiteral(TAVLO_APP_LIB));
    // No panel anywhere: every request fails at once.
    env.insert(QStringLiteral("TAVLO_PANEL_HOSTS"), QStringLiteral("127.0.0.1:%1").arg(TestServer::closedPort()));
    env.remove(QStringLiteral("TAVLO_QUIT_AFTER_PHASE"));
    for (const QString &c : changes) {
        const qsizetype eq = c.indexOf(u'=');
        if (c.size() == eq + 1)
            env.remove(c.left(eq));
        else
            env.insert(c.left(eq), c.mid(eq + 1));
    }
    return env;
}

Run runHost(const QStringList &args, const QProcessEnvironment &env, int boundMs = 30000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVLO_EXE), args);
    Run r;
    if (!p.waitForStarted(5000))
        return r;
    if (!p.waitForFinished(boundMs)) {
        p.kill();
        p.waitForFinished(2000);
        r.crashed = true;
    }
    r.crashed = r.crashed || p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

}  // namespace

class TestHost : public QObject
{
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void terminationQuitsAndSaves();
};

void TestHost::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out");  // lines the run prints, in order
    QTest::addColumn<QString>("err");  // a text its error output holds

    QTest::newRow("boot phase, then quit")
        << QStringList{"--quit-after-phase", "boot"} << QStringList{} << 0 << QStringList{"tavlo: phase boot"} << QString();
    QTest::newRow("the panel is down: network phase")
        << QStringList{"--quit-after-phase=network"} << QStringList{} << 0
        << QStringList{"tavlo: phase boot", "tavlo: phase network"} << QString();
    QTest::newRow("quit request from the environment")
        << QStringList{} << QStringList{"TAVLO_QUIT_AFTER_PHASE=boot"} << 0 << QStringList{"tavlo: phase boot"} << QString();
    QTest::newRow("full screen from the start") << QStringList{"--fullscreen", "--quit-after-phase", "boot"} << QStringList{}
                                                << 0 << QStringList{"tavlo: phase boot"} << QString();
    QTest::newRow("the application library is missing")
        << QStringList{"--quit-after-phase", "boot"} << QStringList{"TAVLO_APP_LIBRARY=/nonexistent/libtavlo_app.so"} << 1
        << QStringList{} << QStringLiteral("the application library was not found");
    QTest::newRow("a library without the entry")
        << QStringList{"--quit-after-phase", "boot"} << QStringList{"TAVLO_APP_LIBRARY=" NOT_AN_APP_LIB} << 1
        << QStringList{} << QStringLiteral("has no entry tavlo_app_main");
}

void TestHost::run()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, env);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QTemporaryDir home;
    const Run r = runHost(args, envFor(home.path(), env));
    QVERIFY2(!r.crashed, qPrintable(r.err));
    QCOMPARE(r.exitCode, exitCode);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, out);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    // Data and settings stay inside the run's own folders.
    if (exitCode == 0)
        QVERIFY(QFile::exists(home.path() + QStringLiteral("/data/Tavlo/prefs.json")));
}

void TestHost::terminationQuitsAndSaves()
{
    QTemporaryDir home;
    QProcess p;
    p.setProcessEnvironment(envFor(home.path(), {}));
    // Never reaches home: it waits in the network phase until it is told to end.
    p.start(QStringLiteral(TAVLO_EXE), {QStringLiteral("--quit-after-phase"), QStringLiteral("home")});
    QVERIFY(p.waitForStarted(5000));
    QString out;
    QTRY_VERIFY_WITH_TIMEOUT(
        (out += QString::fromLocal8Bit(p.readAllStandardOutput())).contains(QStringLiteral("phase network")), 20000);
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    // What the host said on its way out (a sanitizer's report among it) when it did not end cleanly.
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1\n%2").arg(p.exitCode()).arg(err.right(4000))));

    QFile f(home.path() + QStringLiteral("/data/Tavlo/prefs.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(f.readAll()).object();
    QVERIFY(!stored.value(QStringLiteral("device_mac")).toString().isEmpty());
    // The failed first panel request was logged and the queue saved.
    QVERIFY(stored.value(QStringLiteral("app_log_queue")).toString().contains(QStringLiteral("mac_initial")));
}

QTEST_GUILESS_MAIN(TestHost)
#include "test_host.moc"
