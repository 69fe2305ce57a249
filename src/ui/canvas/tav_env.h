// Process-wide facts of the UI that views read: the TV flag, the count of open video screens and the
// design canvas's scale; and afterFrame, which runs work once the next frame is on screen.
#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

class TavEnv : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The TV flag: false on this platform; start-up copies the platform's flag once, tests may set it.
    Q_PROPERTY(bool tvDevice READ tvDevice WRITE setTvDevice NOTIFY tvDeviceChanged)
    // Open video screens (the live screen and the player add themselves while they exist).
    Q_PROPERTY(int videoScreens READ videoScreens NOTIFY videoScreensChanged)
    // The canvas scale s and the pixel ratio the views see (window pixel ratio × s), for decoding pictures
    // at the size they are drawn. An Image or SVG drawn w × h design units large takes
    //   sourceSize: Qt.size(Math.ceil(w * TavEnv.scale), Math.ceil(h * TavEnv.scale))
    // (Qt Quick multiplies a given sourceSize by the window's device pixel ratio itself); code that decodes
    // pictures by itself decodes at w × pixelRatio.
    Q_PROPERTY(qreal scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(qreal pixelRatio READ pixelRatio NOTIFY scaleChanged)

public:
    static TavEnv *instance();
    static TavEnv *create(QQmlEngine *, QJSEngine *);

    bool tvDevice() const { return _tvDevice; }
    void setTvDevice(bool on);

    int videoScreens() const { return _videoScreens; }
    Q_INVOKABLE void addVideoScreen();
    Q_INVOKABLE void removeVideoScreen();

    qreal scale() const { return _scale; }
    qreal pixelRatio() const { return _pixelRatio; }
    void setScale(qreal scale, qreal windowPixelRatio);

    // The canvas scale for a window of w × h logical pixels (see TavCanvas::scaleFor).
    Q_INVOKABLE qreal scaleFor(qreal w, qreal h) const;

    // Runs the action once, right after the next frame of the window has been swapped, and asks for that
    // frame. When the window is not exposed (minimised, hidden, none yet) no frame comes: the action then
    // runs after a short bound instead. Nothing cancels it; a context (when given) that is destroyed first
    // drops it.
    void afterFrame(QObject *context, std::function<void()> action);
    // From QML: TavEnv.afterFrame(() => list.positionViewAtIndex(...)); with an item as context, the action is
    // dropped when the item is destroyed before it runs.
    Q_INVOKABLE void afterFrame(const QJSValue &action, QObject *context = nullptr);

    // The window afterFrame waits on: the canvas's, else the application's first Qt Quick window.
    void setWindow(QQuickWindow *window);
    QQuickWindow *window() const;
    // Bounds, as fields so tests can drive them: how long an action waits without an exposed window, and
    // at most for a frame that was asked for.
    int unexposedDelayMs = 100;
    int frameBoundMs = 1000;

signals:
    void tvDeviceChanged();
    void videoScreensChanged();
    void scaleChanged();

private:
    explicit TavEnv(QObject *parent = nullptr);
    bool _tvDevice = false;
    int _videoScreens = 0;
    qreal _scale = 1.0;
    qreal _pixelRatio = 1.0;
    QPointer<QQuickWindow> _window;
};
