// The remote-control key layer: remote-control mode, the time since the last key, the global key stage
// and the application's shortcut table with its actions.
//
// Order of one key press in a window (Qt hands it to the window, then to the focus item and each ancestor):
//   1. window stage (before any item): the stopwatch, the mode, the safety net, Tab traversal;
//   2. the focused item and its ancestors (a control's or a wrapper's Keys handler, a page's handler);
//   3. root stage (the window's content item, reached only when no item took the key): the shortcut
//      table (activate, Back, arrows, scrolling).
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class Clock;
class QJSEngine;
class QKeyEvent;
class QQmlEngine;
class QQuickWindow;

class TvKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Remote-control mode: on after any navigation key, off after a touch press; mouse clicks leave it.
    Q_PROPERTY(bool modoControle READ modoControle WRITE setModoControle NOTIFY modoControleChanged)
    // A navigation key came after the pointer's last move: the pointer rests where it was, and what lies
    // under it no longer counts as hovered (the key focus alone is highlighted).
    Q_PROPERTY(bool pointerResting READ pointerResting NOTIFY pointerRestingChanged)
    // The item whose focusable controls the arrows and Tab move between (the top route or modal); the
    // window's content item when unset.
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged)

public:
    enum class Intent {
        Activate,
        Back,
        Next,
        Previous,
        MoveLeft,
        MoveRight,
        MoveUp,
        MoveDown,
        ScrollLeft,
        ScrollRight,
        ScrollUp,
        ScrollDown,
        PageUp,
        PageDown,
    };
    Q_ENUM(Intent)

    struct Shortcut
    {
        int key = 0;
        Qt::KeyboardModifiers modifiers;  // exactly these of Control, Shift, Alt and Meta
        Intent intent = Intent::Activate;
    };
    // An action performs an intent in a window; it answers whether it did something with the key.
    using Action = std::function<bool(QQuickWindow *)>;

    static TvKeys *instance();
    static TvKeys *create(QQmlEngine *, QJSEngine *);

    // Sets the mode to the TV flag; the first call also installs the key stage and the pointer route on
    // the application. Later calls only set the mode.
    static void install(bool tv);
    static bool installed();

    bool modoControle() const { return _modoControle; }
    bool pointerResting() const { return _pointerResting; }
    void setPointerResting(bool on);
    void setModoControle(bool on);

    // Milliseconds since the last key press or repeat (key releases do not count); before the first key,
    // since the stopwatch was first used.
    qint64 sinceLastKey() const;
    // The stopwatch's clock (the system clock when null; tests inject a manual one).
    void setClock(Clock *clock);

    // The navigator that Back pops politely (its Q_INVOKABLE maybePop()); set by the root view.
    QObject *rootNavigator() const { return _rootNavigator; }
    void setRootNavigator(QObject *navigator) { _rootNavigator = navigator; }

    QQuickItem *scope() const;
    void setScope(QQuickItem *scope);

    // The shortcut table, a new list on each call.
    static QList<Shortcut> shortcutsFor();
    // The intent a key event asks for, if any.
    static std::optional<Intent> intentFor(const QKeyEvent *event);
    // The action of every intent, a new map on each call.
    static QHash<Intent, Action> actions();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void modoControleChanged();
    void pointerRestingChanged();
    void scopeChanged();

private:
    explicit TvKeys(QObject *parent = nullptr);
    qint64 _now() const;
    void _restartStopwatch();
    void _touchStopwatch() const;
    bool _safetyNet(QQuickWindow *window, QKeyEvent *event);
    bool _shortcuts(QQuickWindow *window, QKeyEvent *event);

    bool _modoControle = false;
    bool _pointerResting = false;
    bool _installed = false;
    Clock *_clock = nullptr;
    mutable std::optional<qint64> _stopwatchMs;
    QPointer<QObject> _rootNavigator;
    QPointer<QQuickItem> _scope;
    // The text field typed into on a physical keyboard since it took the focus.
    QPointer<QQuickItem> _typedIn;
    QMetaObject::Connection _typedFocus;
};

// The Back key's action: the navigator enclosing the focus (else the root navigator) pops its top page
// politely, through its maybePop().
class BackAction
{
public:
    static bool invoke(QQuickWindow *window);
};
