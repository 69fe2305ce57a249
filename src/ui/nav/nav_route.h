// One entry of a navigator's stack: a page, a dialog or a sheet. It is also the caller's handle on what it
// opened: completed(result) fires exactly once, when the route leaves the stack (not after its fade), with
// the value it was closed with, or undefined when it was closed otherwise.
#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

class Navigator;

class NavRoute : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("routes are made by Nav.fadeRoute and the dialog, sheet and open operations")
    Q_MOC_INCLUDE("ui/nav/navigator.h")

public:
    enum Kind { Page, Dialog, Sheet };
    Q_ENUM(Kind)

private:
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    // Dialogs and sheets: drawn over the page below, which stays shown and is not covered.
    Q_PROPERTY(bool modal READ modal CONSTANT)
    // Fades in and out (the first page of a navigator does not).
    Q_PROPERTY(bool fade READ fade CONSTANT)
    // Carries the on-screen back button for pointer users.
    Q_PROPERTY(bool touchBack READ touchBack CONSTANT)
    // A click on the dimmed area closes the dialog (sheets: always).
    Q_PROPERTY(bool dismissible READ dismissible CONSTANT)
    // Dialogs: the card's width in design units.
    Q_PROPERTY(qreal cardWidth READ cardWidth CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(Navigator *navigator READ navigator NOTIFY navigatorChanged)
    Q_PROPERTY(int index READ index NOTIFY stackChanged)
    Q_PROPERTY(bool active READ active NOTIFY stackChanged)
    Q_PROPERTY(bool current READ current NOTIFY stackChanged)
    // Hidden by the view: an opaque page above it has finished coming in.
    Q_PROPERTY(bool offstage READ offstage NOTIFY offstageChanged)
    // Off the stack, its surface still fading out (or held under its replacement).
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
    Q_PROPERTY(bool fadeOut READ fadeOut NOTIFY leavingChanged)
    Q_PROPERTY(bool done READ done NOTIFY completed)
    Q_PROPERTY(QVariant result READ result NOTIFY completed)
    // The route's own guard (pages declare theirs with NavPage.canPop).
    Q_PROPERTY(bool canPop READ canPop WRITE setCanPop NOTIFY canPopChanged)
    // The surface the view made for the route, and the page or body built in it.
    Q_PROPERTY(QQuickItem *frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(QQuickItem *content READ content NOTIFY contentChanged)

public:
    explicit NavRoute(Kind kind, QObject *parent = nullptr);
    ~NavRoute() override;

    // What the view builds: the component and its initial properties.
    void setContent(QQmlComponent *component, const QVariantMap &properties);
    void setName(const QString &name) { _name = name; }
    void setFade(bool on) { _fade = on; }
    void setTouchBack(bool on) { _touchBack = on; }
    void setDismissible(bool on) { _dismissible = on; }
    void setCardWidth(qreal w) { _cardWidth = w; }

    Kind kind() const { return _kind; }
    bool modal() const { return _kind != Page; }
    bool fade() const { return _fade; }
    bool touchBack() const { return _touchBack; }
    bool dismissible() const { return _dismissible; }
    qreal cardWidth() const { return _cardWidth; }
    QString name() const { return _name; }
    Navigator *navigator() const;
    int index() const;
    bool active() const;
    bool current() const;
    bool offstage() const { return _offstage; }
    bool leaving() const { return _leaving; }
    bool fadeOut() const { return _fadeOut; }
    bool done() const { return _done; }
    QVariant result() const { return _result; }
    bool canPop() const { return _canPop; }
    void setCanPop(bool on);
    QQuickItem *frame() const { return _frame; }
    void setFrame(QQuickItem *frame);
    QQuickItem *content() const { return _content; }
    bool entered() const { return _entered; }

    // Builds the page or body into parent (parented before its bindings settle, so it finds its route
    // and its size from the start); the content, or null when it could not be built.
    Q_INVOKABLE QQuickItem *build(QQuickItem *parent);
    // The view: the route's surface has finished coming in (opaque pages then hide what they cover).
    Q_INVOKABLE void markEntered();
    // The view: the route's surface has finished leaving; the surface and the route go.
    Q_INVOKABLE void release();
    // Closes the route wherever it is on the stack, with result, unconditionally.
    Q_INVOKABLE void close(const QVariant &result = QVariant());
    // Runs fn(result) once the route has completed (at once, on the next turn, if it already has).
    Q_INVOKABLE void then(const QJSValue &fn);
    void then(QObject *context, std::function<void(const QVariant &)> fn);

    // The focus the route had when another route came over it, given back when it is on top again.
    QPointer<QQuickItem> savedFocus;

signals:
    void completed(const QVariant &result);
    // A polite pop of this route was refused by a guard.
    void popRefused();
    void navigatorChanged();
    void stackChanged();
    void offstageChanged();
    void leavingChanged();
    void canPopChanged();
    void frameChanged();
    void contentChanged();
    void enteredChanged();

private:
    friend class Navigator;
    friend class Nav;
    void _complete(const QVariant &result);
    void _setOffstage(bool on);
    void _startLeaving(bool fadeOut);

    Kind _kind;
    QString _name;
    bool _fade = false;
    bool _touchBack = false;
    bool _dismissible = true;
    qreal _cardWidth = 820;
    bool _offstage = false;
    bool _leaving = false;
    bool _fadeOut = false;
    bool _entered = false;
    bool _done = false;
    bool _released = false;
    bool _canPop = true;
    QVariant _result;
    QPointer<Navigator> _navigator;
    QPointer<QQmlComponent> _component;
    QVariantMap _properties;
    QPointer<QQuickItem> _frame;
    QPointer<QQuickItem> _content;
    // Replaced routes shown under this one until it has come in.
    QList<QPointer<NavRoute>> _heldOver;
};
