/*
 * Joins QML script to the coroutines that ask for a PIN. Each question creates a PinAnswer, starts
 * a coroutine and returns the answer object at once, so script can add callbacks with then(). When
 * the coroutine ends it calls complete(), which stores the result and runs the waiting callbacks.
 * Until then the answer is a child of PinDialogs; afterwards it is released to the script's
 * garbage collector.
 */
#include "ui/pin/pin_dialogs.h"

#include "app/session/app_session.h"
#include "ui/content/dialog_result.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/session/session_face.h"

#include <QHash>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(lcPin, "tavlo.pin")
}  // namespace

void PinAnswer::then(const QJSValue &fn)
{
    if (!fn.isCallable())
        return;
    if (!_done) {
        _waiting.append(fn);
        return;
    }
    // Already answered: still later, never inside the caller's own expression; held until then.
    setParent(PinDialogs::instance());
    QJSValue callback = fn;
    QTimer::singleShot(0, this, [this, callback]() mutable {
        QJSEngine *engine = qjsEngine(this);
        QJSValue out = callback.call({engine ? engine->toScriptValue(_result) : QJSValue()});
        if (out.isError())
            qCWarning(lcPin, "%s", qPrintable(out.toString()));
        setParent(nullptr);
    });
}

void PinAnswer::complete(const QVariant &result)
{
    if (_done)
        return;
    // Set before any callback runs, so a then() made from inside one takes the delayed path and
    // does not touch the list being walked.
    _done = true;
    _result = result;
    emit completed(result);
    QJSEngine *engine = qjsEngine(this);
    const QList<QJSValue> waiting = std::exchange(_waiting, {});
    for (QJSValue fn : waiting) {
        // A callback that throws is logged and the loop goes on, so one bad callback does not keep
        // the others from their answer.
        QJSValue out = fn.call({engine ? engine->toScriptValue(result) : QJSValue()});
        if (out.isError())
            qCWarning(lcPin, "%s", qPrintable(out.toString()));
    }
    // From now on the script's references alone keep it.
    setParent(nullptr);
}

PinDialogs::PinDialogs(SessionFace *face, QObject *parent) : QObject(parent), _face(face) {}

PinDialogs *PinDialogs::instance()
{
    // QML's singleton, over the application's one face.
    static PinDialogs *one = new PinDialogs(SessionFace::instance());
    return one;
}

PinDialogs *PinDialogs::create(QQmlEngine *, QJSEngine *)
{
    PinDialogs *one = instance();
    // The engine would otherwise own a singleton returned from create() and delete it at shutdown,
    // leaving the static pointer in instance() dangling.
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

PinAnswer *PinDialogs::_answer(QObject *context)
{
    // Held by this object until answered, so the script's garbage collector leaves it alone meanwhile.
    auto *answer = new PinAnswer(this);
    // This has effect only once the parent is removed, because the collector does not delete an
    // object that has a parent.
    QJSEngine::setObjectOwnership(answer, QJSEngine::JavaScriptOwnership);
    Q_UNUSED(context);
    return answer;
}

ShowPinDialog PinDialogs::showOver(QObject *context)
{
    // The returned function may run after the screen is gone. The weak pointer then reads null and
    // the question ends with false, as if dismissed.
    QPointer<QObject> where(context);
    return [where](const QString &title, const QString &message, PinPadController *pad) -> QCoro::Task<bool> {
        QQmlEngine *engine = where ? qmlEngine(where) : nullptr;
        if (!engine)
            co_return false;
        QQmlComponent *body = Nav::instance()->typeComponentIn(engine, QStringLiteral("PinDialog"));
        if (!body)
            co_return false;
        // The pad is a local of the askPinStep coroutine, so QML must not delete it.
        QQmlEngine::setObjectOwnership(pad, QQmlEngine::CppOwnership);
        QPointer<NavRoute> route = Nav::instance()->showV2Dialog(where, body, 760, {{QStringLiteral("dismissible"), true}});
        if (!route)
            co_return false;
        setBodyProperties(route, {{QStringLiteral("title"), title},
                                  {QStringLiteral("message"), message},
                                  {QStringLiteral("pad"), QVariant::fromValue(pad)}});
        // The route is the connection's context object, so the connection ends with the route even
        // if the pad lives on.
        QObject::connect(pad, &PinPadController::finished, route, [route] {
            if (route)
                route->close(true);
        });
        const QVariant result = co_await routeResult(route);
        // Only a real bool counts: a missing result, or a string that toBool() would convert to
        // true, gives false.
        co_return result.typeId() == QMetaType::Bool &&result.toBool();
    };
}

namespace {

// The weak pointers are taken by value, so they live in the coroutine's frame while the dialog is
// open and can be tested again after the wait.
QCoro::Task<void> answerParental(QPointer<PinAnswer> answer, QPointer<AppSession> session, ShowPinDialog show)
{
    bool ok = false;
    if (session)
        ok = co_await askParentalPin(session, std::move(show));
    if (answer)
        answer->complete(ok);
}

QCoro::Task<void> answerStep(QPointer<PinAnswer> answer, ShowPinDialog show, QString title, QString message,
                             PinPadController::Check check)
{
    const std::optional<QString> pin = co_await askPinStep(std::move(show), title, message, std::move(check));
    // A dismissed dialog becomes an invalid QVariant, which script sees as undefined; an accepted
    // PIN arrives as a string.
    if (answer)
        answer->complete(pin ? QVariant(*pin) : QVariant());
}

}  // namespace

PinAnswer *PinDialogs::askParentalPin(QObject *context)
{
    PinAnswer *answer = _answer(context);
    // The task is not kept; the coroutine runs on and reports through the answer. With adult
    // content already unlocked it completes before this call returns, and a later then() takes its
    // already answered branch.
    answerParental(answer, _face->session(), showOver(context));
    return answer;
}

PinAnswer *PinDialogs::askPinStep(QObject *context, const QString &title, const QString &message, const QJSValue &check)
{
    PinAnswer *answer = _answer(context);
    PinPadController::Check c;
    // Without a callable check, c stays empty and the pad accepts every complete PIN.
    if (check.isCallable()) {
        c = [check](const QString &pin) mutable -> std::optional<QString> {
            const QJSValue out = check.call({QJSValue(pin)});
            // A check that throws refuses the PIN, with the error's text as the refusal. Below,
            // undefined, null and an empty string accept, and other values refuse with their
            // string form.
            if (out.isError())
                return out.toString();
            if (out.isUndefined() || out.isNull() || (out.isString() && out.toString().isEmpty()))
                return std::nullopt;
            return out.toString();
        };
    }
    answerStep(answer, showOver(context), title, message, std::move(c));
    return answer;
}
