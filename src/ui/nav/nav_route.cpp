/*
 * Carries one route through its life: content is built into a frame, the frame is reported as
 * entered, and both go on release. The stack belongs to the navigator, so a route's position is
 * looked up there and not kept here. Leaving, completing and releasing are separate steps, each
 * behind its own one-way flag, so a route can complete while its frame still fades and a repeated
 * call does nothing.
 */
#include "ui/nav/nav_route.h"

#include "ui/nav/nav_log.h"
#include "ui/nav/navigator.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QTimer>

NavRoute::NavRoute(Kind kind, QObject *parent) : QObject(parent), _kind(kind) { _dismissible = true; }

NavRoute::~NavRoute()
{
    if (_frame)
        _frame->deleteLater();
}

void NavRoute::setContent(QQmlComponent *component, const QVariantMap &properties)
{
    _component = component;
    _properties = properties;
}

Navigator *NavRoute::navigator() const { return _navigator; }

int NavRoute::index() const { return _navigator ? _navigator->indexOf(this) : -1; }

bool NavRoute::active() const { return index() >= 0; }

bool NavRoute::current() const { return _navigator && _navigator->top() == this; }

void NavRoute::setCanPop(bool on)
{
    if (_canPop == on)
        return;
    _canPop = on;
    emit canPopChanged();
}

void NavRoute::setFrame(QQuickItem *frame)
{
    if (_frame == frame)
        return;
    _frame = frame;
    emit frameChanged();
}

QQuickItem *NavRoute::build(QQuickItem *parent)
{
    if (_content || !_component || !parent)
        return _content;
    if (_component->isError()) {
        qCWarning(lcNav, "%s", qPrintable(_component->errorString()));
        return nullptr;
    }
    QQmlContext *context = _component->creationContext();
    if (!context)
        context = qmlContext(parent);
    QObject *made = _component->beginCreate(context);
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        // beginCreate must be paired with completeCreate even for an object about to be deleted
        // because it is not an Item.
        if (made)
            _component->completeCreate();
        delete made;
        qCWarning(lcNav, "%s", qPrintable(_component->errorString()));
        return nullptr;
    }
    // Parented and sized before its bindings settle: the page finds its route and lays out at its size
    // from Component.onCompleted on.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    // setParentItem puts the item in the scene, while setParent ties its lifetime to parent, since
    // C++ ownership keeps the QML engine from collecting it.
    item->setParentItem(parent);
    item->setParent(parent);
    _component->setInitialProperties(item, _properties);
    _component->completeCreate();
    if (_component->isError()) {
        qCWarning(lcNav, "%s", qPrintable(_component->errorString()));
        delete item;
        return nullptr;
    }
    _content = item;
    emit contentChanged();
    return item;
}

void NavRoute::markEntered()
{
    if (_entered)
        return;
    _entered = true;
    emit enteredChanged();
    if (_navigator)
        _navigator->routeEntered(this);
}

// Deletion is deferred for both frame and route, so the route's pointer stays usable until control
// returns to the event loop. Navigator::_finish relies on this to complete a route that _take has
// already released.
void NavRoute::release()
{
    if (_released)
        return;
    _released = true;
    if (_frame) {
        _frame->setVisible(false);
        _frame->deleteLater();
    }
    if (_navigator)
        _navigator->_released(this);
    deleteLater();
}

void NavRoute::close(const QVariant &result)
{
    if (_navigator && active())
        _navigator->remove(this, result);
}

void NavRoute::then(const QJSValue &fn)
{
    if (!fn.isCallable())
        return;
    QJSValue callback = fn;
    then(this, [callback, this](const QVariant &result) mutable {
        QJSEngine *engine = qjsEngine(this);
        if (!engine)
            engine = qmlEngine(_frame);
        const QJSValue value = engine ? engine->toScriptValue(result) : QJSValue();
        QJSValue out = callback.call({value});
        if (out.isError())
            qCWarning(lcNav, "%s", qPrintable(out.toString()));
    });
}

void NavRoute::then(QObject *context, std::function<void(const QVariant &)> fn)
{
    if (!fn)
        return;
    // A late caller still gets the result, but not from inside this call: fn runs from a zero
    // timer and is dropped if its context dies first.
    if (_done) {
        const QVariant result = _result;
        QTimer::singleShot(0, context ? context : this, [fn, result] { fn(result); });
        return;
    }
    connect(
        this, &NavRoute::completed, context ? context : this, [fn](const QVariant &result) { fn(result); },
        Qt::SingleShotConnection);
}

void NavRoute::_complete(const QVariant &result)
{
    if (_done)
        return;
    // Set before the signal, so a then() called from a completed handler takes the timer path
    // instead of waiting for a signal that will not come again.
    _done = true;
    _result = result;
    emit completed(result);
}

void NavRoute::_setOffstage(bool on)
{
    if (_offstage == on)
        return;
    _offstage = on;
    emit offstageChanged();
}

void NavRoute::_startLeaving(bool fadeOut)
{
    if (_leaving)
        return;
    _leaving = true;
    _fadeOut = fadeOut;
    // Cleared directly because the route is already off the stack, where _updateOffstage no longer
    // reaches it.
    _offstage = false;
    emit offstageChanged();
    emit leavingChanged();
    // A route without a surface has nothing to fade.
    if (!_frame && fadeOut)
        release();
}
