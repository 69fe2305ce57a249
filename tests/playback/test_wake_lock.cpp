// The wake lock against a screen saver service written here, on a private session bus: the test re-runs
// itself under dbus-run-session.
#include "ui/playback/wake_lock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QtTest>

// org.freedesktop.ScreenSaver as desktops offer it; answers can be held back to play a slow service.
class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QList<uint> active;  // cookies handed out and not given back
    int inhibits = 0;
    int uninhibits = 0;
    bool holdAnswers = false;
    QList<QDBusMessage> held;
    uint next = 41;

    void answerHeld()
    {
        for (const QDBusMessage &m : std::exchange(held, {})) {
            active.append(++next);
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake").send(m.createReply(next));
        }
    }

public slots:
    uint Inhibit(const QString &, const QString &)
    {
        ++inhibits;
        if (holdAnswers) {
            setDelayedReply(true);
            held.append(message());
            return 0;
        }
        active.append(++next);
        return next;
    }
    void UnInhibit(uint cookie)
    {
        ++uninhibits;
        active.removeAll(cookie);
    }
};

class TestWakeLock : public QObject
{
    Q_OBJECT
    FakeScreenSaver *_service = nullptr;
    QDBusConnection _fakeBus{QString()};

    bool startService()
    {
        _fakeBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake");
        _service = new FakeScreenSaver;
        return _fakeBus.registerObject("/org/freedesktop/ScreenSaver", _service, QDBusConnection::ExportAllSlots) &&
               _fakeBus.registerService("org.freedesktop.ScreenSaver");
    }
    void stopService()
    {
        _fakeBus.unregisterService("org.freedesktop.ScreenSaver");
        _fakeBus.unregisterObject("/org/freedesktop/ScreenSaver");
        delete std::exchange(_service, nullptr);
    }

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (dbus-run-session is missing)");
    }
    void init() { QVERIFY(startService()); }
    void cleanup() { stopService(); }

    void oneLockAcrossViews()
    {
        ScreenWakeLock lock(QDBusConnection::sessionBus());
        {
            WakeLockHold a(&lock), b(&lock);
            a.set(true);
            b.set(true);
            a.set(true);  // a view's share counts once
            QCOMPARE(lock.count(), 2);
            QTRY_VERIFY_WITH_TIMEOUT(lock.inhibited(), 2000);
            QCOMPARE(_service->inhibits, 1);
            QCOMPARE(_service->active.size(), 1);
            a.set(false);
            // A call that is never sent shows no event, and the service answers over the real bus: real time
            // for a wrong release to have reached it.
            QTest::qWait(50);
            QCOMPARE(_service->uninhibits, 0);  // b still holds it
        }  // b goes away
        QCOMPARE(lock.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(_service->uninhibits, 1, 2000);
        QVERIFY(_service->active.isEmpty());
        QVERIFY(!lock.inhibited());
        // Taken again later: a new cookie.
        lock.acquire();
        QTRY_VERIFY_WITH_TIMEOUT(lock.inhibited(), 2000);
        QCOMPARE(_service->inhibits, 2);
        lock.release();
        QTRY_VERIFY_WITH_TIMEOUT(_service->active.isEmpty(), 2000);
    }

    void lateCookieIsGivenBack()
    {
        ScreenWakeLock lock(QDBusConnection::sessionBus());
        _service->holdAnswers = true;
        lock.acquire();
        QTRY_COMPARE_WITH_TIMEOUT(_service->held.size(), 1, 2000);
        lock.release();  // the view went away before the cookie came
        lock.acquire();  // and another came: no second request while one is on its way
        lock.release();
        QVERIFY(lock.requestPending());
        _service->answerHeld();
        QTRY_COMPARE_WITH_TIMEOUT(_service->uninhibits, 1, 2000);
        QVERIFY(_service->active.isEmpty());
        QVERIFY(!lock.inhibited());
        QCOMPARE(_service->inhibits, 1);
    }

    void lateCookieKeptWhenStillWanted()
    {
        ScreenWakeLock lock(QDBusConnection::sessionBus());
        _service->holdAnswers = true;
        lock.acquire();
        lock.release();
        lock.acquire();
        QTRY_COMPARE_WITH_TIMEOUT(_service->held.size(), 1, 2000);
        _service->answerHeld();
        QTRY_VERIFY_WITH_TIMEOUT(lock.inhibited(), 2000);
        QTest::qWait(50);  // as above: a release never sent shows no event on the real bus
        QCOMPARE(_service->uninhibits, 0);
        lock.release();
        QTRY_COMPARE_WITH_TIMEOUT(_service->uninhibits, 1, 2000);
    }

    void noServiceIsNoError()
    {
        stopService();
        ScreenWakeLock lock(QDBusConnection::sessionBus());
        lock.acquire();
        QTRY_VERIFY_WITH_TIMEOUT(!lock.requestPending(), 2000);
        QVERIFY(!lock.inhibited());
        QCOMPARE(lock.count(), 1);
        lock.release();
        QCOMPARE(lock.count(), 0);
        // A lock with no bus at all.
        ScreenWakeLock none(QDBusConnection(QStringLiteral("not connected")));
        none.acquire();
        QVERIFY(!none.requestPending());
        none.release();
        QVERIFY(startService());
    }
};

int main(int argc, char **argv)
{
    // A private session bus for the fake service: run again under dbus-run-session.
    if (qEnvironmentVariableIsEmpty("TAVLO_TEST_DBUS")) {
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (!runner.isEmpty()) {
            qputenv("TAVLO_TEST_DBUS", "1");
            QStringList args{QStringLiteral("--"), QString::fromLocal8Bit(argv[0])};
            for (int i = 1; i < argc; ++i)
                args.append(QString::fromLocal8Bit(argv[i]));
            QCoreApplication app(argc, argv);
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(runner, args);
            if (!p.waitForFinished(60000))
                return 1;
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }
    QCoreApplication app(argc, argv);
    TestWakeLock t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_wake_lock.moc"
