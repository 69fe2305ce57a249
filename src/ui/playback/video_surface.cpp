/*
 * Connects a player to a Qt Quick item across two threads. On the GUI thread the view claims its
 * controller, pushes the picture settings to the player and follows playing, window and
 * application state. On the render thread MpvRenderer picks up the core and fill colour in
 * synchronize(), then creates the context and draws in render(). The way back is posted to the
 * application object through Link, which outlives either side as long as one holds it; its item is
 * cleared when the view goes, so late posts find nothing to do.
 */
#include "ui/playback/video_surface.h"

#include "core/threads/handoff.h"
#include "ui/playback/mpv_library.h"
#include "ui/playback/mpv_player.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <atomic>
#include <mpv/render_gl.h>

Q_LOGGING_CATEGORY(lcVideo, "tavlo.video")

// Shared by the view (GUI thread) and its renderer (render thread, libmpv's update callback).
struct VideoSurface::Link
{
    QPointer<VideoSurface> item;  // GUI thread only
    std::atomic<bool> updatePending{false};
};

namespace {

void *procAddress(void *, const char *name)
{
    // Resolves against the context current on the calling thread; without one libmpv gets null for
    // the function.
    QOpenGLContext *c = QOpenGLContext::currentContext();
    return c ? reinterpret_cast<void *>(c->getProcAddress(name)) : nullptr;
}

class MpvRenderer final : public QQuickFramebufferObject::Renderer
{
public:
    ~MpvRenderer() override { _free(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        // The GUI thread is blocked during this call, so the view's members can be read here
        // without a lock; render() must use only the copies.
        auto *v = static_cast<VideoSurface *>(item);
        if (!_link) {
            _link = v->link();
            _linkWeak = _link;
        }
        std::shared_ptr<MpvCore> core = v->renderCore();
        // A changed core, or null once the view is inactive, ends the old context first: _free()
        // needs _core to still hold the handle that context was made from.
        if (core != _core) {
            _free();
            _core = std::move(core);
        }
        _fill = v->fillColor();
    }

    void render() override
    {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        // Creation waits until render() because a current OpenGL context is needed. _failed keeps
        // a refused core from being tried again on every frame.
        if (_core && !_ctx && !_failed)
            _create();
        if (!_ctx) {
            gl->glClearColor(_fill.redF(), _fill.greenF(), _fill.blueF(), 1.0f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        const auto &api = MpvLibrary::api();
        // Runs until libmpv first reports a frame for this core. The signal is posted, not
        // emitted, as this is the render thread; the weak pointer lets the view and its Link go
        // before the post runs.
        if (!_framed && (api.render_context_update(_ctx) & MPV_RENDER_UPDATE_FRAME)) {
            _framed = true;
            const std::weak_ptr<VideoSurface::Link> weak = _link;
            handoff::post(QCoreApplication::instance(), [weak] {
                if (const auto l = weak.lock(); l && l->item)
                    emit l->item->frameRendered();
            });
        }
        QOpenGLFramebufferObject *fbo = framebufferObject();
        // The trailing 0 leaves the framebuffer's internal format unspecified.
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target}, {MPV_RENDER_PARAM_FLIP_Y, &flipY}, {MPV_RENDER_PARAM_INVALID, nullptr}};
        api.render_context_render(_ctx, params);
    }

private:
    void _create()
    {
        const auto &api = MpvLibrary::api();
        mpv_opengl_init_params init{&procAddress, nullptr};
        // A local array, since the parameter's data pointer is not const and cannot take the
        // literal itself.
        char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (api.render_context_create(&_ctx, _core->handle, params) < 0) {
            _ctx = nullptr;
            _failed = true;
            qCWarning(lcVideo) << "no render context: the picture is not shown";
        } else {
            // libmpv keeps this address, so it must be a member that stays put until _free()
            // clears the callback.
            api.render_context_set_update_callback(_ctx, &MpvRenderer::_updated, &_linkWeak);
        }
        // Opens wait for this (also when it failed: then they go ahead without a picture).
        std::shared_ptr<MpvCore> core = _core;
        // The result is copied because _ctx belongs to the render thread. The captured core stays
        // alive until the post runs, and its player is tested only then, as it may have gone
        // meanwhile.
        const bool created = _ctx != nullptr;
        handoff::post(QCoreApplication::instance(), [core, created] {
            if (core->player)
                core->player->renderContextReady(created);
        });
    }

    // Render thread. Frees the context before the handle can end (the reverse order aborts).
    void _free()
    {
        if (_ctx) {
            const auto &api = MpvLibrary::api();
            // Cleared before the free, so no callback can reach _linkWeak once the renderer is
            // destroyed.
            api.render_context_set_update_callback(_ctx, nullptr, nullptr);
            api.render_context_free(_ctx);
            _ctx = nullptr;
        }
        // The next core gets its own creation attempt and its own first-frame signal.
        _failed = false;
        _framed = false;
        _core.reset();
    }

    // libmpv's thread: one item update posted at a time.
    static void _updated(void *ctx)
    {
        const std::weak_ptr<VideoSurface::Link> weak = *static_cast<std::weak_ptr<VideoSurface::Link> *>(ctx);
        const auto link = weak.lock();
        // exchange() returns the old value: of three quick callbacks the first reads false and
        // posts, the other two read true and return.
        if (!link || link->updatePending.exchange(true))
            return;
        handoff::post(QCoreApplication::instance(), [weak] {
            if (const auto l = weak.lock()) {
                // Cleared before update(), so a callback arriving from now on posts again and its
                // frame is not lost.
                l->updatePending = false;
                if (l->item)
                    l->item->update();
            }
        });
    }

    std::shared_ptr<MpvCore> _core;
    mpv_render_context *_ctx = nullptr;
    bool _failed = false;
    bool _framed = false;  // the first frame of this core was drawn
    QColor _fill = Qt::black;
    std::shared_ptr<VideoSurface::Link> _link;
    std::weak_ptr<VideoSurface::Link> _linkWeak;
};

}  // namespace

VideoSurface::VideoSurface(QQuickItem *parent) : QQuickFramebufferObject(parent), _link(std::make_shared<Link>())
{
    _link->item = this;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &VideoSurface::_backgroundCheck);
}

VideoSurface::~VideoSurface()
{
    // Gives back the claim and the wake lock while the view is still whole; after that, posts
    // already queued see a null item.
    _detach();
    _link->item = nullptr;
}

QQuickFramebufferObject::Renderer *VideoSurface::createRenderer() const { return new MpvRenderer; }

std::shared_ptr<MpvCore> VideoSurface::renderCore() const
{
    // A null core makes the renderer drop its context and paint the fill colour.
    if (!_active)
        return nullptr;
    auto *mpv = qobject_cast<MpvPlayer *>(_player.data());
    return mpv ? mpv->core() : nullptr;
}

void VideoSurface::setController(VideoController *c)
{
    if (c == _controller)
        return;
    // Must come before the assignment: _detach() releases the claim through the old _controller.
    _detach();
    _controller = c;
    _attach();
    emit controllerChanged();
}

void VideoSurface::_attach()
{
    if (!_controller || !_controller->player())
        return;
    // A refused view keeps its controller but stays inactive, so it sends the player no settings
    // and shows only the fill colour.
    if (!_controller->claim(this)) {
        qCWarning(lcVideo) << "a player's picture is shown by one view only";
        return;
    }
    _active = true;
    _player = _controller->player();
    if (auto *mpv = qobject_cast<MpvPlayer *>(_player.data()))
        mpv->viewAttached(_controller->vo());
    _playerConns << connect(_player, &Player::playingChanged, this, [this] {
        _updateWakeLock();
        _backgroundCheck();
    });
    // When destroyed is emitted the QPointer already reads null, so _detach() skips
    // viewDetached(). The controller is a child of the player and is deleted later, so it can
    // still be released.
    _playerConns << connect(_player, &QObject::destroyed, this, [this] {
        _detach();
        update();
    });
    // Fit, colour and alignment set while inactive were only stored; they reach the player here.
    _applyPicture();
    _updateWakeLock();
    emit activeChanged();
    update();
}

void VideoSurface::_detach()
{
    for (const auto &c : std::as_const(_playerConns))
        disconnect(c);
    _playerConns.clear();
    if (_active) {
        if (auto *mpv = qobject_cast<MpvPlayer *>(_player.data()))
            mpv->viewDetached();
        if (_controller)
            _controller->release(this);
        _active = false;
        emit activeChanged();
    }
    _player = nullptr;
    // Outside the _active test, and harmless when nothing is held.
    _hold.set(false);
    update();
}

void VideoSurface::_applyPicture()
{
    if (!_active || !_player)
        return;
    // For a 1440x1080 picture in a 1920x1080 item, Original leaves 240 at each side when centred,
    // Zoom scales to 1920x1440 and crops 180 at top and bottom, and Stretch distorts it to fill.
    _player->setPlayerProperty(QStringLiteral("keepaspect"), _fit == Stretch ? QStringLiteral("no") : QStringLiteral("yes"));
    _player->setPlayerProperty(QStringLiteral("panscan"), _fit == Zoom ? QStringLiteral("1.0") : QStringLiteral("0.0"));
    // The masks split the combined flags into axes; anything but an edge flag, such as
    // AlignHCenter, falls through to 0, the centre.
    const auto h = _alignment & Qt::AlignHorizontal_Mask;
    const auto v = _alignment & Qt::AlignVertical_Mask;
    _player->setPlayerProperty(QStringLiteral("video-align-x"), h == Qt::AlignLeft    ? QStringLiteral("-1")
                                                                : h == Qt::AlignRight ? QStringLiteral("1")
                                                                                      : QStringLiteral("0"));
    _player->setPlayerProperty(QStringLiteral("video-align-y"), v == Qt::AlignTop      ? QStringLiteral("-1")
                                                                : v == Qt::AlignBottom ? QStringLiteral("1")
                                                                                       : QStringLiteral("0"));
    // HexRgb drops the alpha, matching the opaque clear in render().
    _player->setPlayerProperty(QStringLiteral("background"), _fill.name(QColor::HexRgb));
}

void VideoSurface::setFit(Fit f)
{
    if (f == _fit)
        return;
    _fit = f;
    _applyPicture();
    emit fitChanged();
}

void VideoSurface::setFillColor(const QColor &c)
{
    if (c == _fill)
        return;
    _fill = c;
    _applyPicture();
    // The renderer holds a copy of the colour, refreshed only at the next synchronize().
    update();
    emit fillColorChanged();
}

void VideoSurface::setAlignment(Qt::Alignment a)
{
    if (a == _alignment)
        return;
    _alignment = a;
    _applyPicture();
    emit alignmentChanged();
}

void VideoSurface::setWakeLock(bool on)
{
    if (on == _wakeLock)
        return;
    _wakeLock = on;
    _updateWakeLock();
    emit wakeLockChanged();
}

void VideoSurface::setScreenWakeLock(ScreenWakeLock *lock) { _hold.setLock(lock); }

void VideoSurface::_updateWakeLock() { _hold.set(_wakeLock && _active && _player && _player->playing()); }

void VideoSurface::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickFramebufferObject::itemChange(change, value);
    if (change == ItemSceneChange)
        _watchWindow(value.window);
}

void VideoSurface::releaseResources() { QQuickFramebufferObject::releaseResources(); }

void VideoSurface::_watchWindow(QWindow *w)
{
    for (const auto &c : std::as_const(_windowConns))
        disconnect(c);
    _windowConns.clear();
    _window = w;
    if (!w)
        return;
    _windowConns << connect(w, &QWindow::visibleChanged, this, &VideoSurface::_backgroundCheck);
    _windowConns << connect(w, &QWindow::windowStateChanged, this, &VideoSurface::_backgroundCheck);
    // Forgets the old window's state, so moving a playing view into a hidden window counts as
    // entering the background and pauses it.
    _background = false;
    _backgroundCheck();
}

// The application's pause as start-up sees it: the window minimised or hidden, or the application hidden
// or suspended (losing the focus is not a pause). A playing player is paused once per pause.
void VideoSurface::_backgroundCheck()
{
    const auto state = QGuiApplication::applicationState();
    const bool background = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended ||
                            (_window && (!_window->isVisible() || (_window->windowStates() & Qt::WindowMinimized)));
    const bool entered = background && !_background;
    // Stored before pause(), whose playingChanged may re-enter this function and must not see a
    // second entry. Playback resumed while still in the background is therefore left running.
    _background = background;
    if (entered && _active && _player && _player->playing())
        _player->pause();
}
