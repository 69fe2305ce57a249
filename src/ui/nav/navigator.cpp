/*
 * Keeps the routes in one list, last on top, and runs each change through fixed stages. push, pop,
 * popToFirst and remove edit the list, then _restacked signals it, recomputes who is hidden and
 * moves the focus; observers are called next, and _finish completes whatever left. replace spells
 * out the same order itself because the old route must be held under the new one. Offstage state
 * and saved focus live in the routes, but the navigator works them out from the list.
 */
#include "ui/nav/navigator.h"

#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_page.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/page_routes.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

bool inside(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestor)
            return true;
    return false;
}

// The child indices from the scene's root down to item: tree order is the order of these paths.
QList<int> treePath(const QQuickItem *item)
{
    // Child 2 of the root's child 0 gives {0, 2}; the root adds nothing, as it has no parent.
    QList<int> path;
    for (const QQuickItem *p = item; p && p->parentItem(); p = p->parentItem())
        path.prepend(int(p->parentItem()->childItems().indexOf(const_cast<QQuickItem *>(p))));
    return path;
}

}  // namespace

Navigator::Navigator(QObject *parent) : QObject(parent) {}

Navigator::~Navigator()
{
    // The app is going: routes go without completing (nobody is left to continue).
    for (NavRoute *route : std::as_const(_stack))
        disconnect(route, &NavRoute::completed, nullptr, nullptr);
    if (_keyRoot) {
        removeObserver(PageRoutes::instance());
        if (TvKeys::instance()->rootNavigator() == this)
            TvKeys::instance()->setRootNavigator(nullptr);
    }
}

NavRoute *Navigator::routeAt(int index) const { return index >= 0 && index < _stack.size() ? _stack.at(index) : nullptr; }

int Navigator::indexOf(const NavRoute *route) const { return int(_stack.indexOf(const_cast<NavRoute *>(route))); }

void Navigator::setKeyRoot(bool on)
{
    if (_keyRoot == on)
        return;
    _keyRoot = on;
    if (on) {
        TvKeys::instance()->setRootNavigator(this);
        addObserver(PageRoutes::instance());
        // _settle sets the scope only when the top changes, so a top that is already there has to
        // be given here.
        if (NavRoute *t = top(); t && t->frame())
            TvKeys::instance()->setScope(t->frame());
    } else {
        removeObserver(PageRoutes::instance());
        if (TvKeys::instance()->rootNavigator() == this)
            TvKeys::instance()->setRootNavigator(nullptr);
    }
    emit keyRootChanged();
}

void Navigator::addObserver(NavObserver *observer)
{
    if (observer && !_observers.contains(observer))
        _observers.append(observer);
}

void Navigator::removeObserver(NavObserver *observer) { _observers.removeAll(observer); }

void Navigator::_adopt(NavRoute *route)
{
    route->setParent(this);
    route->_navigator = this;
    QQmlEngine::setObjectOwnership(route, QQmlEngine::CppOwnership);
    emit route->navigatorChanged();
}

NavRoute *Navigator::push(NavRoute *route)
{
    // A route goes on a stack once: one that already has a navigator or has completed is handed
    // back untouched.
    if (!route || route->_navigator || route->_done)
        return route;
    NavRoute *oldTop = top();
    // Before the new route is made: a control of it may take the focus as it is made.
    _saveFocus(oldTop);
    _adopt(route);
    _stack.append(route);
    emit routeAdded(route);
    _restacked(oldTop);
    // Copied, so an observer that adds or removes itself in a callback does not change the list
    // being walked.
    const QList<NavObserver *> observers = _observers;
    for (NavObserver *o : observers)
        o->didPush(route, oldTop);
    return route;
}

NavRoute *Navigator::replace(NavRoute *route)
{
    if (!route || route->_navigator || route->_done)
        return route;
    if (_stack.isEmpty())
        return push(route);
    NavRoute *old = _stack.last();
    _adopt(route);
    _stack.last() = route;
    // The replaced page stays shown under the new one until it has come in.
    route->_heldOver.append(old);
    // No fade and no release: the old surface stays until routeEntered, or _take of the new route,
    // lets it go.
    old->_startLeaving(false);
    emit routeAdded(route);
    emit stackChanged();
    emit old->stackChanged();
    for (NavRoute *r : std::as_const(_stack))
        emit r->stackChanged();
    // A route with no surface has nothing to bring in, so it counts as entered at once. That
    // releases old, which stays valid below because release defers deletion.
    if (!route->frame())
        route->markEntered();
    _updateOffstage();
    _settle(old);
    const QList<NavObserver *> observers = _observers;
    for (NavObserver *o : observers)
        o->didReplace(route, old);
    old->_complete(QVariant());
    return route;
}

QObject *Navigator::_refusingGuard(NavRoute *route) const
{
    if (!route)
        return nullptr;
    if (!route->canPop())
        return route;
    NavPage *best = nullptr;
    QList<int> bestPath;
    for (const QPointer<NavPage> &g : NavPage::all()) {
        if (!g || g->canPop())
            continue;
        QQuickItem *item = g->item();
        if (!item || !item->isVisible() || !route->frame() || !inside(route->frame(), item))
            continue;
        const QList<int> path = treePath(item);
        // Lists compare element by element, and a prefix counts as less: {0, 2} < {0, 2, 1} < {0,
        // 3}. So a nested guard beats its ancestor, and one in a later sibling beats both.
        if (!best || bestPath < path) {
            best = g;
            bestPath = path;
        }
    }
    return best;
}

bool Navigator::canPopTop() const { return depth() > 1 && !_refusingGuard(top()); }

bool Navigator::maybePop()
{
    // Back first puts the on-screen keyboard away.
    if (QInputMethod *im = QGuiApplication::inputMethod(); im && im->isVisible()) {
        im->hide();
        return false;
    }
    NavRoute *route = top();
    if (!route)
        return false;
    // Asked before the depth check, so a guard on the first route is told of the attempt even
    // though that route could not be popped.
    if (QObject *guard = _refusingGuard(route)) {
        if (auto *page = qobject_cast<NavPage *>(guard))
            emit page->popRefused();
        emit route->popRefused();
        return false;
    }
    if (depth() <= 1)
        return false;
    return pop();
}

void Navigator::_take(int index, const QVariant &result, bool animate, QList<NavRoute *> &popped)
{
    NavRoute *route = _stack.takeAt(index);
    // Readable through result() from here on, though done() stays false until _finish.
    route->_result = result;
    popped.append(route);
    // Those held under it have nothing left to wait for.
    for (NavRoute *held : std::as_const(route->_heldOver))
        if (held)
            held->release();
    route->_heldOver.clear();
    // A fading route keeps its surface and is released when the fade ends, or at once in
    // _startLeaving if it has no frame.
    const bool fadeOut = animate && route->fade();
    route->_startLeaving(fadeOut);
    emit route->stackChanged();
    if (!fadeOut)
        route->release();
}

bool Navigator::pop(const QVariant &result)
{
    if (depth() <= 1)
        return false;
    NavRoute *oldTop = top();
    QList<NavRoute *> popped;
    _take(depth() - 1, result, true, popped);
    _restacked(oldTop);
    const QList<NavObserver *> observers = _observers;
    for (NavObserver *o : observers)
        o->didPop(oldTop, top());
    _finish(popped, {result});
    return true;
}

void Navigator::popToFirst()
{
    if (depth() <= 1)
        return;
    NavRoute *oldTop = top();
    QList<NavRoute *> popped;
    QList<NavRoute *> below;
    QList<QVariant> results;
    bool first = true;
    // From {A, B, C, D} this gives popped {D, C, B} and below {C, B, A}, and only D may fade.
    // Observers are called after the loop, when A alone is left, so C and B are already off the
    // stack when passed as previous.
    while (depth() > 1) {
        // Only the top one is seen leaving; the ones under it were hidden or dimmed anyway.
        _take(depth() - 1, QVariant(), first, popped);
        below.append(top());
        results.append(QVariant());
        first = false;
    }
    _restacked(oldTop);
    const QList<NavObserver *> observers = _observers;
    for (int i = 0; i < popped.size(); ++i)
        for (NavObserver *o : observers)
            o->didPop(popped[i], below[i]);
    _finish(popped, results);
}

bool Navigator::remove(NavRoute *route, const QVariant &result)
{
    const int index = indexOf(route);
    if (index < 0 || depth() <= 1)
        return false;
    // Only a route leaving from the top may fade. The bottom route can go too while others lie
    // above it; previous is then null.
    const bool wasTop = index == depth() - 1;
    NavRoute *previous = index > 0 ? _stack.at(index - 1) : nullptr;
    NavRoute *oldTop = top();
    QList<NavRoute *> popped;
    _take(index, result, wasTop, popped);
    _restacked(oldTop);
    const QList<NavObserver *> observers = _observers;
    for (NavObserver *o : observers) {
        if (wasTop)
            o->didPop(route, top());
        else
            o->didRemove(route, previous);
    }
    _finish(popped, {result});
    return true;
}

void Navigator::_restacked(NavRoute *oldTop)
{
    emit stackChanged();
    for (NavRoute *r : std::as_const(_stack))
        emit r->stackChanged();
    // Shown again before it takes the focus back.
    _updateOffstage();
    _settle(oldTop);
}

void Navigator::_saveFocus(NavRoute *route)
{
    // The focus the covered route had comes back when it is on top again.
    if (route && route->active() && route->frame()) {
        if (QQuickWindow *w = route->frame()->window()) {
            QQuickItem *focus = w->activeFocusItem();
            if (focus && inside(route->frame(), focus))
                route->savedFocus = focus;
        }
    }
}

void Navigator::_settle(NavRoute *oldTop)
{
    NavRoute *now = top();
    if (now == oldTop)
        return;
    // A second try after the one in push: if the focus has already moved into the new surface, it
    // fails the inside test and the item saved earlier stays. A popped route is no longer active
    // and is skipped.
    _saveFocus(oldTop);
    if (!now || !now->frame())
        return;
    if (_keyRoot)
        TvKeys::instance()->setScope(now->frame());
    QQuickItem *frame = now->frame();
    QQuickItem *saved = now->savedFocus;
    // Used once. If the saved item is gone, hidden, disabled or moved out of the frame, the frame
    // itself takes the focus.
    now->savedFocus = nullptr;
    if (saved && inside(frame, saved) && saved->isVisible() && saved->isEnabled())
        saved->forceActiveFocus(Qt::OtherFocusReason);
    else
        frame->forceActiveFocus(Qt::OtherFocusReason);
}

void Navigator::_updateOffstage()
{
    // Walked from the top down: in {page A, page B, dialog C} with B entered, C and B are shown
    // and A is hidden. Until B has entered, A stays shown behind it; a dialog or sheet hides
    // nothing.
    bool coveredFromAbove = false;
    for (int i = int(_stack.size()) - 1; i >= 0; --i) {
        NavRoute *r = _stack.at(i);
        r->_setOffstage(coveredFromAbove);
        if (r->kind() == NavRoute::Page && r->entered())
            coveredFromAbove = true;
    }
}

void Navigator::routeEntered(NavRoute *route)
{
    for (NavRoute *held : std::as_const(route->_heldOver))
        if (held)
            held->release();
    route->_heldOver.clear();
    _updateOffstage();
}

void Navigator::_finish(const QList<NavRoute *> &popped, const QList<QVariant> &results)
{
    for (int i = 0; i < popped.size(); ++i) {
        QPointer<NavRoute> r = popped[i];
        if (r)
            r->_complete(i < results.size() ? results[i] : QVariant());
    }
}

void Navigator::_released(NavRoute *route) { Q_UNUSED(route); }
