/*
 * Keeps a process-wide list of the attached page guards and finds the route around an item. Guards
 * enter the list when constructed and leave it when destroyed; routes are looked up at each call,
 * so moving an item needs no update.
 */
#include "ui/nav/nav_page.h"

#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"

#include <QQuickItem>

namespace {

QList<QPointer<NavPage>> &registry()
{
    static QList<QPointer<NavPage>> guards;
    return guards;
}

}  // namespace

NavPage::NavPage(QObject *attachee) : QObject(attachee), _attachee(attachee) { registry().append(this); }

NavPage::~NavPage()
{
    // This entry still matches here, since QObject clears guarded pointers only in its own
    // destructor, which runs later.
    registry().removeAll(this);
    registry().removeAll(nullptr);
}

NavPage *NavPage::qmlAttachedProperties(QObject *object) { return new NavPage(object); }

const QList<QPointer<NavPage>> &NavPage::all() { return registry(); }

void NavPage::setCanPop(bool on)
{
    if (_canPop == on)
        return;
    _canPop = on;
    emit canPopChanged();
}

QQuickItem *NavPage::item() const
{
    // An attached object of a non-visual object speaks for the nearest item holding it.
    for (QObject *o = _attachee; o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o))
            return item;
    return nullptr;
}

NavRoute *NavPage::routeOf(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        const QVariant v = p->property("route");
        // Other items may have a route property too; only the route's own frame counts as its
        // surface.
        if (auto *route = qobject_cast<NavRoute *>(v.value<QObject *>()); route && route->frame() == p)
            return route;
    }
    return nullptr;
}

NavRoute *NavPage::route() const { return routeOf(item()); }

Navigator *NavPage::navigator() const
{
    NavRoute *r = route();
    return r ? r->navigator() : nullptr;
}

void NavPage::close(const QVariant &result)
{
    if (NavRoute *r = route())
        r->close(result);
}
