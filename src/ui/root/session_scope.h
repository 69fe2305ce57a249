// How views reach the one session: SessionScope.of(this) while binding (the binding follows the face's
// change signals, one per concern), SessionScope.read(this) in handlers and timers. Both need a session:
// start-up attaches it before the root view is built; a lookup without one is a programming error, said
// and answered null. C++ controllers take theirs from their Deps struct, whose default is the face's
// session (SessionFace::instance()->session()).
#pragma once

#include "ui/session/session_face.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class AppSession;
class QJSEngine;
class QQmlEngine;

class SessionScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The device key (empty until known), read again when the face's panel concern changes.
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY deviceKeyChanged)

public:
    static SessionScope *instance();
    static SessionScope *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QObject *of(QObject *context = nullptr) const;
    Q_INVOKABLE QObject *read(QObject *context = nullptr) const;

    static SessionFace *face();

    QString deviceKey() const { return _deviceKey; }

signals:
    void deviceKeyChanged();

private:
    explicit SessionScope(QObject *parent = nullptr);
    void _reread();
    QString _deviceKey;
};
