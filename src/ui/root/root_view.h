// The root view in the main window: one engine, TavApp on the window's content, and the lifecycle calls
// into the session (the window hidden or minimised is the background here; see LifecycleWatch).
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

class QQmlEngine;

class RootView : public QObject
{
    Q_OBJECT
public:
    explicit RootView(QQuickWindow *window, QObject *parent = nullptr);
    ~RootView() override;

    // Builds TavApp into the window's content, once; false (the engine's errors said) when it fails.
    bool show(bool tvDevice);
    QQuickItem *root() const { return _root; }
    QQmlEngine *engine() const { return _engine.get(); }

    // The application went to the background or came back.
    static void background();
    static void foreground();

private:
    QPointer<QQuickWindow> _window;
    std::unique_ptr<QQmlEngine> _engine;
    QPointer<QQuickItem> _root;
};
