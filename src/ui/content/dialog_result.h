// Awaiting what a dialog route was closed with, from C++: the value, or an invalid QVariant when it was
// dismissed or went away without completing (its navigator torn down).
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

class NavRoute;
class QQuickItem;

class RouteWaiter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The answer, once: a route that completes and then goes away tells it only the first time.
    void fire(const QVariant &result)
    {
        if (_fired)
            return;
        _fired = true;
        emit finished(result);
    }
signals:
    void finished(const QVariant &result);

private:
    bool _fired = false;
};

QCoro::Task<QVariant> routeResult(QPointer<NavRoute> route);

// Gives the body of a route its properties once it is built (at once when it already is).
void setBodyProperties(NavRoute *route, const QVariantMap &properties);
