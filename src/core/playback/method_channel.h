// Named channels to the host platform's native side, as a caller only. The desktop has no native side:
// every call on a platform channel answers unavailable.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

struct MethodResult
{
    bool ok = false;
    QVariant value;  // the answer when ok
    QString error;  // an error code when not ok ("unavailable" when nothing answers)
};

class MethodChannel
{
public:
    explicit MethodChannel(QString name) : _name(std::move(name)) {}
    virtual ~MethodChannel() = default;
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return _name; }
    virtual QCoro::Task<MethodResult> invokeMethod(QString method, QVariantMap arguments) = 0;

private:
    QString _name;
};

// The platform's channel of that name (GUI thread only). On this platform it answers every call as failed
// with the error "unavailable".
MethodChannel &platformChannel(const QString &name);
