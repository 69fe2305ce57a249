// The application's page stack: pages, dialogs and sheets as routes, with pop guards, forced pops,
// replace, pop to the first route and removal anywhere. The stack itself is plain C++; NavigatorHost
// draws it on the design canvas (pages in the page layer, dialogs and sheets in the modal layer).
//
// Order of one change: the stack changes, the view makes or fades the surfaces, the focus and the key
// layer's scope move to the new top, the observers hear of it, and last the popped routes complete (so a
// caller's continuation sees the stack as it now is).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class NavRoute;
class QQuickItem;

// Told of every change of a navigator's stack (the route observer of the pages uses it).
class NavObserver
{
public:
    virtual ~NavObserver() = default;
    // route was pushed over previous (null when it is the first).
    virtual void didPush(NavRoute *route, NavRoute *previous) = 0;
    // route was popped; previous is the new top.
    virtual void didPop(NavRoute *route, NavRoute *previous) = 0;
    // route was taken out from anywhere; previous is the route that was below it.
    virtual void didRemove(NavRoute *route, NavRoute *previous) = 0;
    // newRoute took oldRoute's place.
    virtual void didReplace(NavRoute *newRoute, NavRoute *oldRoute) = 0;
};

class Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/nav/nav_route.h")
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(NavRoute *top READ top NOTIFY stackChanged)
    // The application's navigator: Back reaches it through the key layer, whose scope (the area the arrows
    // move in) follows the top route.
    Q_PROPERTY(bool keyRoot READ keyRoot WRITE setKeyRoot NOTIFY keyRootChanged)

public:
    explicit Navigator(QObject *parent = nullptr);
    ~Navigator() override;

    int depth() const { return int(_stack.size()); }
    NavRoute *top() const { return _stack.isEmpty() ? nullptr : _stack.last(); }
    Q_INVOKABLE NavRoute *routeAt(int index) const;
    int indexOf(const NavRoute *route) const;
    const QList<NavRoute *> &routes() const { return _stack; }

    bool keyRoot() const { return _keyRoot; }
    void setKeyRoot(bool on);

    void addObserver(NavObserver *observer);
    void removeObserver(NavObserver *observer);

    // Pushes route on top (the navigator takes it); answers it.
    Q_INVOKABLE NavRoute *push(NavRoute *route);
    // Puts route in the top route's place; the replaced route completes with no result.
    Q_INVOKABLE NavRoute *replace(NavRoute *route);
    // The polite pop of Back: a shown on-screen keyboard is hidden first; otherwise the top route is
    // popped unless a guard refuses (the guard is then told); the first route is never popped. Answers
    // whether a route was popped.
    Q_INVOKABLE bool maybePop();
    // Pops the top route with result, ignoring guards; never the first route.
    Q_INVOKABLE bool pop(const QVariant &result = QVariant());
    // Pops every route above the first, ignoring guards; they complete top first.
    Q_INVOKABLE void popToFirst();
    // Takes route out wherever it is, with result; the only route of the stack stays.
    Q_INVOKABLE bool remove(NavRoute *route, const QVariant &result = QVariant());

    // Whether a polite pop of the top route would go through (no guard refuses and it is not the first).
    Q_INVOKABLE bool canPopTop() const;
    // Where the view reports that route's surface has come in.
    void routeEntered(NavRoute *route);

signals:
    // The view makes route's surface (synchronously, from this signal).
    void routeAdded(NavRoute *route);
    void stackChanged();
    void keyRootChanged();

private:
    friend class NavRoute;
    // The guard that refuses a polite pop of route, or none: the route's own, else the last shown
    // NavPage guard inside its surface.
    QObject *_refusingGuard(NavRoute *route) const;
    void _adopt(NavRoute *route);
    void _take(int index, const QVariant &result, bool animate, QList<NavRoute *> &popped);
    // After routes came or went: the stack's signals, who is covered, and the focus for the new top.
    void _restacked(NavRoute *oldTop);
    void _saveFocus(NavRoute *route);
    void _settle(NavRoute *oldTop);
    void _updateOffstage();
    void _finish(const QList<NavRoute *> &popped, const QList<QVariant> &results);
    void _released(NavRoute *route);

    QList<NavRoute *> _stack;
    QList<NavObserver *> _observers;
    bool _keyRoot = false;
};
