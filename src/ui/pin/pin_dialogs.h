// The PIN dialogs as the screens call them from QML:
//   Pin.askParentalPin(this).then(ok => { if (ok) selectCategory(c) })
//   Pin.askPinStep(this, title, message, pin => pin === first ? null : Strings.tr("pin_mismatch")).then(...)
// Each dialog is a kit dialog (760 wide, dismissible) holding the PIN dialog body over its own pad.
#pragma once

#include "ui/pin/pin_pad.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class SessionFace;
class QQmlComponent;
class QQmlEngine;

// The caller's handle on one question: then(fn) runs fn(answer) once, after the answer is known.
class PinAnswer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("answers come from Pin.askParentalPin and Pin.askPinStep")
    Q_PROPERTY(bool done READ done NOTIFY completed)
    Q_PROPERTY(QVariant result READ result NOTIFY completed)

public:
    using QObject::QObject;
    bool done() const { return _done; }
    QVariant result() const { return _result; }
    Q_INVOKABLE void then(const QJSValue &fn);
    void complete(const QVariant &result);

signals:
    void completed(const QVariant &result);

private:
    bool _done = false;
    QVariant _result;
    QList<QJSValue> _waiting;
};

class PinDialogs : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Pin)
    QML_SINGLETON

public:
    static PinDialogs *instance();
    static PinDialogs *create(QQmlEngine *, QJSEngine *);

    // True when adult content may be shown (at once when already unlocked in this run).
    Q_INVOKABLE PinAnswer *askParentalPin(QObject *context);
    // The accepted PIN, or undefined when dismissed; check(pin) gives a refusal text, or nothing to accept.
    Q_INVOKABLE PinAnswer *askPinStep(QObject *context, const QString &title, const QString &message,
                                      const QJSValue &check = QJSValue());

    // The dialog over the kit's dialogs, with context's navigator.
    static ShowPinDialog showOver(QObject *context);

private:
    explicit PinDialogs(SessionFace *face, QObject *parent = nullptr);
    PinAnswer *_answer(QObject *context);
    // Whose session the parental PIN unlocks (the session attaches after the dialogs are made).
    SessionFace *_face;
};
