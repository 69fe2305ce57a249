// The picture of a player, drawn through libmpv's render API (OpenGL) into the item's framebuffer. The
// render context is made on the render thread before the player opens anything and freed there before
// the handle ends, whichever of the player and the view goes first. Around the picture: the fill colour.
// While its player plays (and wakeLock is set) the screen is kept awake; when the application goes to
// the background a playing player is paused.
#pragma once

#include "ui/playback/video_controller.h"
#include "ui/playback/wake_lock.h"

#include <QColor>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QWindow;
struct MpvCore;

class VideoSurface : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(bool wakeLock READ wakeLock WRITE setWakeLock NOTIFY wakeLockChanged)
    // The view shows its player's picture (false when another view already does).
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    // contain (original), cover (zoom), fill (stretch)
    enum Fit { Original, Zoom, Stretch };
    Q_ENUM(Fit)

    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    Renderer *createRenderer() const override;

    VideoController *controller() const { return _controller; }
    void setController(VideoController *c);
    Fit fit() const { return _fit; }
    void setFit(Fit f);
    QColor fillColor() const { return _fill; }
    void setFillColor(const QColor &c);
    Qt::Alignment alignment() const { return _alignment; }
    void setAlignment(Qt::Alignment a);
    bool wakeLock() const { return _wakeLock; }
    void setWakeLock(bool on);
    bool active() const { return _active; }

    // The wake lock this view holds while playing (the application's one unless set).
    void setScreenWakeLock(ScreenWakeLock *lock);

    // Render thread, during synchronisation: what the renderer draws.
    std::shared_ptr<MpvCore> renderCore() const;
    struct Link;
    std::shared_ptr<Link> link() const { return _link; }

signals:
    void controllerChanged();
    void fitChanged();
    void fillColorChanged();
    void alignmentChanged();
    void wakeLockChanged();
    void activeChanged();
    // The renderer drew the first frame of its player (announced on the GUI thread).
    void frameRendered();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void releaseResources() override;

private:
    void _attach();
    void _detach();
    void _applyPicture();
    void _updateWakeLock();
    void _watchWindow(QWindow *w);
    void _backgroundCheck();

    QPointer<VideoController> _controller;
    QPointer<Player> _player;  // the controller's, while this view is active
    bool _active = false;
    Fit _fit = Original;
    QColor _fill = Qt::black;
    Qt::Alignment _alignment = Qt::AlignCenter;
    bool _wakeLock = false;
    WakeLockHold _hold;
    QPointer<QWindow> _window;
    QList<QMetaObject::Connection> _windowConns;
    QList<QMetaObject::Connection> _playerConns;
    bool _background = false;
    std::shared_ptr<Link> _link;
};
