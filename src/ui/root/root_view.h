// The root view in the main window: one engine, TavApp on the window's content. The lifecycle (the window
// hidden or minimised is the background) goes from LifecycleWatch straight to the session start-up made.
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

private:
    QPointer<QQuickWindow> _window;
    std::unique_ptr<QQmlEngine> _engine;
    QPointer<QQuickItem> _root;
};
