// The remote-control key layer. (First form: the key-layer work fills in the behaviour.)
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class TvKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Remote-control mode: on after any navigation key, off after a touch press; mouse clicks leave it.
    Q_PROPERTY(bool modoControle READ modoControle WRITE setModoControle NOTIFY modoControleChanged)

public:
    static TvKeys *instance();
    static TvKeys *create(QQmlEngine *, QJSEngine *);

    bool modoControle() const { return _modoControle; }
    void setModoControle(bool on);

    // Milliseconds since the last key event (a large value before any key).
    qint64 sinceLastKey() const;

    // The navigator that Back pops politely (its Q_INVOKABLE maybePop()); set by the root view.
    QObject *rootNavigator() const { return _rootNavigator; }
    void setRootNavigator(QObject *navigator) { _rootNavigator = navigator; }

signals:
    void modoControleChanged();

private:
    explicit TvKeys(QObject *parent = nullptr);
    bool _modoControle = false;
    QElapsedTimer _lastKey;
    QPointer<QObject> _rootNavigator;
};
