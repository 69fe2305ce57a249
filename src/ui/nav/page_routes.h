// The route observer of pages (`pageRoutes`): a page learns that it was pushed, that another page came
// over it (covered), that the page above it went (uncovered) and that it was popped. Dialogs and sheets
// neither cover nor uncover a page: the page under them stays shown.
//
//   RouteAware {
//       route: NavPage.route          // or leave unset: the route holding the RouteAware
//       onCovered: player.pause()
//       onUncovered: player.resume()
//   }
#pragma once

#include "ui/nav/navigator.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class NavRoute;
class RouteAware;
class QJSEngine;
class QQmlEngine;

class PageRoutes : public QObject, public NavObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static PageRoutes *instance();
    static PageRoutes *create(QQmlEngine *, QJSEngine *);

    // A subscriber hears pushed() at once when its route is on a stack.
    void subscribe(RouteAware *subscriber, NavRoute *route);
    void unsubscribe(RouteAware *subscriber);
    // Whether a page route lies above route on its stack.
    static bool isCovered(const NavRoute *route);

    void didPush(NavRoute *route, NavRoute *previous) override;
    void didPop(NavRoute *route, NavRoute *previous) override;
    void didRemove(NavRoute *route, NavRoute *previous) override;
    void didReplace(NavRoute *newRoute, NavRoute *oldRoute) override;

private:
    explicit PageRoutes(QObject *parent = nullptr);
    void _sync(Navigator *navigator);
    void _gone(NavRoute *route);
    QList<RouteAware *> _subscribersOf(const NavRoute *route) const;

    QHash<const NavRoute *, QList<QPointer<RouteAware>>> _subscribers;
    // The page routes last seen covered, to tell only the changes.
    QSet<const NavRoute *> _covered;
};

class RouteAware : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("ui/nav/nav_route.h")
    Q_PROPERTY(NavRoute *route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(bool isCovered READ isCovered NOTIFY isCoveredChanged)

public:
    explicit RouteAware(QObject *parent = nullptr);
    ~RouteAware() override;

    NavRoute *route() const { return _route; }
    void setRoute(NavRoute *route);
    bool isCovered() const { return _covered; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void pushed();
    void popped();
    void covered();
    void uncovered();
    void routeChanged();
    void isCoveredChanged();

private:
    friend class PageRoutes;
    void _setCovered(bool on);
    QPointer<NavRoute> _route;
    bool _explicit = false;
    bool _covered = false;
};
