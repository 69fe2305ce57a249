// What a page (or a dialog's body) says to the navigator, as attached properties on any of its items:
//
//   NavPage.canPop: !busy                        // the pop guard: false refuses Back and the touch back
//   NavPage.onPopRefused: session.entryGoBack()  // the refused attempt
//   onTapped: NavPage.close(true)                // closes the route holding this item, with a result
//
// Guards of items that are not shown do not count; when several shown guards of one route refuse, the
// last in tree order (the one drawn on top) is told.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class NavRoute;
class Navigator;
class QQuickItem;

class NavPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached: NavPage.canPop, NavPage.onPopRefused, NavPage.close()")
    QML_ATTACHED(NavPage)
    Q_MOC_INCLUDE("ui/nav/nav_route.h")
    Q_MOC_INCLUDE("ui/nav/navigator.h")
    Q_PROPERTY(bool canPop READ canPop WRITE setCanPop NOTIFY canPopChanged)
    // The route and the navigator that hold the item (null while it is not on a route's surface). Read
    // in handlers; they are looked up when read.
    Q_PROPERTY(NavRoute *route READ route NOTIFY routeChanged)
    Q_PROPERTY(Navigator *navigator READ navigator NOTIFY routeChanged)

public:
    explicit NavPage(QObject *attachee = nullptr);
    ~NavPage() override;
    static NavPage *qmlAttachedProperties(QObject *object);

    bool canPop() const { return _canPop; }
    void setCanPop(bool on);
    NavRoute *route() const;
    Navigator *navigator() const;
    QQuickItem *item() const;

    Q_INVOKABLE void close(const QVariant &result = QVariant());

    // Every live guard of the process.
    static const QList<QPointer<NavPage>> &all();
    // The route whose surface holds item, or null.
    static NavRoute *routeOf(const QQuickItem *item);

signals:
    void canPopChanged();
    void popRefused();
    void routeChanged();

private:
    bool _canPop = true;
    QObject *_attachee;
};
