/*
 * Turns stack changes into pushed, popped, covered and uncovered signals for RouteAware objects. A
 * RouteAware subscribes through setRoute or, if that left it no route, through componentComplete,
 * and the navigator reports each change once its stack is updated. The set _covered remembers
 * which pages were last seen covered; comparing it with isCovered on the live stack limits the
 * signals to real changes.
 */
#include "ui/nav/page_routes.h"

#include "ui/nav/nav_page.h"
#include "ui/nav/nav_route.h"

#include <QJSEngine>
#include <QQuickItem>

PageRoutes::PageRoutes(QObject *parent) : QObject(parent) {}

PageRoutes *PageRoutes::instance()
{
    // Never deleted here, so navigators and RouteAware objects destroyed late can still unregister
    // from it.
    static PageRoutes *routes = new PageRoutes;
    return routes;
}

PageRoutes *PageRoutes::create(QQmlEngine *, QJSEngine *)
{
    PageRoutes *routes = instance();
    // Without C++ ownership the engine would delete the shared instance when it goes.
    QJSEngine::setObjectOwnership(routes, QJSEngine::CppOwnership);
    return routes;
}

bool PageRoutes::isCovered(const NavRoute *route)
{
    Navigator *nav = route ? route->navigator() : nullptr;
    const int at = nav ? nav->indexOf(route) : -1;
    if (at < 0 || route->kind() != NavRoute::Page)
        return false;
    // In {page A, dialog, page B} A is covered by B; in {page A, dialog} it is not.
    for (int i = at + 1; i < nav->depth(); ++i)
        if (nav->routeAt(i)->kind() == NavRoute::Page)
            return true;
    return false;
}

void PageRoutes::subscribe(RouteAware *subscriber, NavRoute *route)
{
    if (!subscriber || !route || route->kind() != NavRoute::Page)
        return;
    auto &list = _subscribers[route];
    for (const auto &s : std::as_const(list))
        if (s == subscriber)
            return;
    list.append(subscriber);
    // When destroyed fires only the address is usable, and _gone takes it purely as a key.
    // Clearing it keeps a later route at the same address from inheriting these subscribers.
    if (list.size() == 1)
        connect(route, &QObject::destroyed, this, [this, route] { _gone(route); });
    if (route->active()) {
        emit subscriber->pushed();
        subscriber->_setCovered(isCovered(route));
        // Recorded without a covered() signal: the newcomer can read isCovered, and _sync then
        // sees no change to report.
        if (isCovered(route))
            _covered.insert(route);
    }
}

void PageRoutes::unsubscribe(RouteAware *subscriber)
{
    for (auto it = _subscribers.begin(); it != _subscribers.end(); ++it)
        it->removeAll(subscriber);
}

void PageRoutes::_gone(NavRoute *route)
{
    _subscribers.remove(route);
    _covered.remove(route);
}

QList<RouteAware *> PageRoutes::_subscribersOf(const NavRoute *route) const
{
    QList<RouteAware *> out;
    for (const auto &s : _subscribers.value(route))
        if (s)
            out.append(s);
    return out;
}

// After every change: each page route of the stack that is now covered or uncovered is told so.
void PageRoutes::_sync(Navigator *navigator)
{
    if (!navigator)
        return;
    for (int i = 0; i < navigator->depth(); ++i) {
        NavRoute *r = navigator->routeAt(i);
        if (r->kind() != NavRoute::Page)
            continue;
        const bool now = isCovered(r);
        const bool was = _covered.contains(r);
        if (now == was)
            continue;
        if (now)
            _covered.insert(r);
        else
            _covered.remove(r);
        for (RouteAware *s : _subscribersOf(r)) {
            s->_setCovered(now);
            if (now)
                emit s->covered();
            else
                emit s->uncovered();
        }
    }
}

void PageRoutes::didPush(NavRoute *route, NavRoute *) { _sync(route->navigator()); }

void PageRoutes::didPop(NavRoute *route, NavRoute *previous)
{
    _covered.remove(route);
    for (RouteAware *s : _subscribersOf(route)) {
        s->_setCovered(false);
        emit s->popped();
    }
    // The page under it (through any dialogs) may be uncovered now; a route that went in the same pop
    // to the first route hears nothing more.
    Navigator *nav = previous ? previous->navigator() : nullptr;
    // Only the first page at or below previous can be uncovered. After page B leaves {page A,
    // dialog, page B}, the dialog is skipped and A is told. If previous is itself off the stack,
    // indexOf gives -1 and the loop does not run.
    for (int i = nav ? nav->indexOf(previous) : -1; i >= 0; --i) {
        NavRoute *below = nav->routeAt(i);
        if (below->kind() != NavRoute::Page)
            continue;
        if (_covered.contains(below) && !isCovered(below)) {
            _covered.remove(below);
            for (RouteAware *s : _subscribersOf(below)) {
                s->_setCovered(false);
                emit s->uncovered();
            }
        }
        break;
    }
}

void PageRoutes::didRemove(NavRoute *route, NavRoute *previous) { didPop(route, previous); }

void PageRoutes::didReplace(NavRoute *newRoute, NavRoute *oldRoute)
{
    // A null previous keeps the page below from hearing uncovered() and then covered(): going from
    // {A, B} to {A, C}, all pages, A stays covered and _sync finds nothing to tell it.
    didPop(oldRoute, nullptr);
    _sync(newRoute->navigator());
}

// --- RouteAware ----------------------------------------------------------------------------------------

RouteAware::RouteAware(QObject *parent) : QObject(parent) {}

RouteAware::~RouteAware() { PageRoutes::instance()->unsubscribe(this); }

void RouteAware::setRoute(NavRoute *route)
{
    _explicit = true;
    if (_route == route)
        return;
    PageRoutes::instance()->unsubscribe(this);
    _route = route;
    // Reset before subscribing, which may set it again from the new route's place on the stack.
    _setCovered(false);
    emit routeChanged();
    if (route)
        PageRoutes::instance()->subscribe(this, route);
}

void RouteAware::componentComplete()
{
    if (_route)
        return;
    // Unset (or bound before the page was on its surface): the route whose surface holds this object.
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o)) {
            // The search ends at the nearest Item ancestor, whether or not that item has a route.
            if (NavRoute *r = NavPage::routeOf(item)) {
                _route = r;
                emit routeChanged();
                PageRoutes::instance()->subscribe(this, r);
            }
            return;
        }
}

void RouteAware::_setCovered(bool on)
{
    if (_covered == on)
        return;
    _covered = on;
    emit isCoveredChanged();
}
