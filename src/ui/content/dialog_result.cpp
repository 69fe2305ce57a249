/*
 * Links a dialog route to the C++ code that opened it. One coroutine waits for the route's answer,
 * and one function hands the body its properties, now or at the first content change. The waiter
 * hears both completion and destruction, so either ends the wait.
 */
#include "ui/content/dialog_result.h"

#include "ui/nav/nav_route.h"

#include <QCoroSignal>
#include <QQuickItem>

QCoro::Task<QVariant> routeResult(QPointer<NavRoute> route)
{
    if (!route)
        co_return QVariant();
    if (route->done())
        co_return route->result();
    // On the heap and deleted later: the route may complete and go away within one emission.
    auto *waiter = new RouteWaiter;
    QObject::connect(route, &NavRoute::completed, waiter, &RouteWaiter::fire);
    QObject::connect(route, &QObject::destroyed, waiter, [waiter] { waiter->fire(QVariant()); });
    const QVariant result = co_await qCoro(waiter, &RouteWaiter::finished);
    waiter->deleteLater();
    co_return result;
}

void setBodyProperties(NavRoute *route, const QVariantMap &properties)
{
    if (!route)
        return;
    // Holds its own copy of the map, because it may run long after the caller's map is gone.
    auto apply = [properties](QQuickItem *body) {
        if (!body)
            return;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            body->setProperty(it.key().toUtf8().constData(), it.value());
    };
    if (route->content()) {
        apply(route->content());
        return;
    }
    QPointer<NavRoute> r(route);
    QObject::connect(
        route, &NavRoute::contentChanged, route,
        [r, apply] {
            if (r)
                apply(r->content());
        },
        Qt::SingleShotConnection);
}
