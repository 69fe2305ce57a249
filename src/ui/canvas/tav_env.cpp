#include "ui/canvas/tav_env.h"

#include "ui/canvas/tav_canvas.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcCanvas, "tavlo.canvas")

// One pending afterFrame action: armed when a frame starts after it was scheduled, run on that frame's
// swap, or on the bound when no frame comes. Both signals arrive on the GUI thread.
class FrameWait : public QObject
{
public:
    FrameWait(QObject *owner, QObject *context, std::function<void()> action)
        : QObject(owner), _context(context), _hasContext(context != nullptr), _action(std::move(action))
    {
    }

    void start(QQuickWindow *window, int unexposedMs, int frameMs)
    {
        const bool exposed = window && window->isExposed();
        if (window) {
            connect(window, &QQuickWindow::afterAnimating, this, [this] { _armed = true; });
            connect(
                window, &QQuickWindow::frameSwapped, this,
                [this] {
                    if (_armed)
                        run();
                },
                Qt::QueuedConnection);
            // Keeps the action from waiting on a frame that will never come.
            connect(window, &QObject::destroyed, this, &FrameWait::run);
        }
        if (_hasContext && _context)
            connect(_context, &QObject::destroyed, this, [this] { deleteLater(); });
        QTimer::singleShot(exposed ? frameMs : unexposedMs, this, &FrameWait::run);
        if (exposed)
            window->update();
    }

private:
    void run()
    {
        if (_done)
            return;
        _done = true;
        deleteLater();
        if (_hasContext && !_context)
            return;
        if (_action)
            _action();
    }

    QPointer<QObject> _context;
    bool _hasContext;
    std::function<void()> _action;
    bool _armed = false;
    bool _done = false;
};

}  // namespace

TavEnv::TavEnv(QObject *parent) : QObject(parent) {}

TavEnv *TavEnv::instance()
{
    static TavEnv *env = new TavEnv;
    return env;
}

TavEnv *TavEnv::create(QQmlEngine *, QJSEngine *)
{
    TavEnv *env = instance();
    QJSEngine::setObjectOwnership(env, QJSEngine::CppOwnership);
    return env;
}

void TavEnv::setTvDevice(bool on)
{
    if (_tvDevice == on)
        return;
    _tvDevice = on;
    emit tvDeviceChanged();
}

void TavEnv::addVideoScreen()
{
    ++_videoScreens;
    emit videoScreensChanged();
}

void TavEnv::removeVideoScreen()
{
    // A screen removed twice must not push the count below the screens that exist.
    if (_videoScreens == 0)
        return;
    --_videoScreens;
    emit videoScreensChanged();
}

void TavEnv::setScale(qreal scale, qreal windowPixelRatio)
{
    const qreal ratio = scale * windowPixelRatio;
    if (qFuzzyCompare(_scale, scale) && qFuzzyCompare(_pixelRatio, ratio))
        return;
    _scale = scale;
    _pixelRatio = ratio;
    emit scaleChanged();
}

qreal TavEnv::scaleFor(qreal w, qreal h) const { return TavCanvas::scaleFor(QSizeF(w, h)); }

void TavEnv::setWindow(QQuickWindow *window) { _window = window; }

QQuickWindow *TavEnv::window() const
{
    if (_window)
        return _window;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(w))
            return quick;
    return nullptr;
}

void TavEnv::afterFrame(QObject *context, std::function<void()> action)
{
    if (!action)
        return;
    auto *wait = new FrameWait(this, context, std::move(action));
    wait->start(window(), unexposedDelayMs, frameBoundMs);
}

void TavEnv::afterFrame(const QJSValue &action, QObject *context)
{
    if (!action.isCallable())
        return;
    // The action belongs to an engine: when that engine is gone, so is the page that asked.
    QPointer<QJSEngine> engine(context ? qjsEngine(context) : qjsEngine(this));
    const bool hadEngine = !engine.isNull();
    afterFrame(context, [action, engine, hadEngine]() mutable {
        if (hadEngine && !engine)
            return;
        const QJSValue result = action.call();
        if (result.isError())
            qCWarning(lcCanvas, "afterFrame: %s", qPrintable(result.toString()));
    });
}
