// The screen wake lock: org.freedesktop.ScreenSaver's Inhibit / UnInhibit on the session bus. One count
// across every view that holds it; the lock is taken at the first hold and given back after the last.
// A hold released before the service's cookie came back is undone when the cookie arrives. No bus or no
// service is not an error: there is then simply nothing to keep awake.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <optional>

class ScreenWakeLock : public QObject
{
    Q_OBJECT
public:
    explicit ScreenWakeLock(const QDBusConnection &bus, QObject *parent = nullptr);
    // The application's lock, on the session bus (null without an application object).
    static ScreenWakeLock *instance();

    void acquire();
    void release();

    int count() const { return _count; }
    bool inhibited() const { return _cookie.has_value(); }  // the service holds our cookie
    bool requestPending() const { return _pending; }

signals:
    void inhibitedChanged(bool inhibited);

private:
    void _request();
    void _answered(std::optional<uint> cookie);
    void _giveBack();

    QDBusConnection _bus;
    int _count = 0;
    bool _pending = false;
    std::optional<uint> _cookie;
};

// One view's share of the lock: set(true) holds it, set(false) and the destructor let go.
class WakeLockHold
{
public:
    explicit WakeLockHold(ScreenWakeLock *lock = nullptr) : _lock(lock) {}
    ~WakeLockHold() { set(false); }
    WakeLockHold(const WakeLockHold &) = delete;
    WakeLockHold &operator=(const WakeLockHold &) = delete;

    void set(bool on);
    bool held() const { return _held; }
    // Moves the share to another lock (held there when it was held here).
    void setLock(ScreenWakeLock *lock);

private:
    QPointer<ScreenWakeLock> _lock;
    bool _held = false;
};
