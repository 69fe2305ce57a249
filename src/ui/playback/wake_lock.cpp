/*
 * Counts holds and turns the first and last into asynchronous D-Bus calls. Inhibit answers with a
 * cookie, which UnInhibit must hand back, so between request and reply the state is neither free
 * nor inhibited and _pending marks it. WakeLockHold sits on top and adds at most one to the count
 * per holder.
 */
#include "ui/playback/wake_lock.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcWakeLock, "tavlo.wakelock")

namespace {
const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString iface = QStringLiteral("org.freedesktop.ScreenSaver");
}  // namespace

ScreenWakeLock::ScreenWakeLock(const QDBusConnection &bus, QObject *parent) : QObject(parent), _bus(bus) {}

ScreenWakeLock *ScreenWakeLock::instance()
{
    // Reads null again once the application object has deleted its child, so a later application
    // gets a new lock.
    static QPointer<ScreenWakeLock> lock;
    if (!lock && QCoreApplication::instance())
        lock = new ScreenWakeLock(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return lock;
}

void ScreenWakeLock::acquire()
{
    // Acquire, release and acquire again before the reply sends one Inhibit: the pending request
    // serves the new hold.
    if (++_count == 1 && !_pending && !_cookie)
        _request();
}

void ScreenWakeLock::release()
{
    if (_count == 0)
        return;
    if (--_count == 0 && _cookie)
        _giveBack();
}

void ScreenWakeLock::_request()
{
    if (!_bus.isConnected())
        return;
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, iface, QStringLiteral("Inhibit"));
    m << QCoreApplication::applicationName() << QStringLiteral("Playing video");
    _pending = true;
    auto *w = new QDBusPendingCallWatcher(_bus.asyncCall(m), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> r = *w;
        if (r.isError()) {
            qCDebug(lcWakeLock) << "no screen saver service:" << r.error().name();
            _answered(std::nullopt);
        } else {
            _answered(r.value());
        }
    });
}

void ScreenWakeLock::_answered(std::optional<uint> cookie)
{
    // After an error nothing is retried while holds remain; the next request comes when the count
    // rises from 0 to 1 again.
    _pending = false;
    if (!cookie)
        return;
    _cookie = cookie;
    emit inhibitedChanged(true);
    if (_count == 0)
        _giveBack();  // every view let go while the request was on its way
}

void ScreenWakeLock::_giveBack()
{
    const uint cookie = *_cookie;
    // Emptied before the signal, so slots already read inhibited() as false.
    _cookie.reset();
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, iface, QStringLiteral("UnInhibit"));
    m << cookie;
    _bus.asyncCall(m);
    emit inhibitedChanged(false);
}

void WakeLockHold::set(bool on)
{
    if (on == _held)
        return;
    if (!_lock)
        _lock = ScreenWakeLock::instance();
    _held = on;
    if (_lock)
        on ? _lock->acquire() : _lock->release();
}

void WakeLockHold::setLock(ScreenWakeLock *lock)
{
    // Releases on the old lock before the pointer changes, then acquires on the new one, keeping
    // both counts balanced.
    const bool was = _held;
    set(false);
    _lock = lock;
    set(was);
}
