/*
 * Lays the canvas out again when its parent, window, screen or pixel ratio changes. Such a change
 * ends in _relayout, which works out s, sets the item's size and scale, passes s and the pixel
 * ratio to the environment and then refreshes the keyboard inset. Setting the size leads to
 * geometryChange, which gives the three layers the same size. Keyboard signals go straight to
 * _updateInset, which relies on the s that _relayout stored last.
 */
#include "ui/canvas/tav_canvas.h"

#include "ui/canvas/tav_env.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlListReference>
#include <QQuickWindow>
#include <algorithm>

namespace {

QQuickItem *makeLayer(QQuickItem *canvas, const char *name)
{
    auto *layer = new QQuickItem(canvas);
    layer->setObjectName(QString::fromLatin1(name));
    return layer;
}

// The page layer's own list of children and resources, so that items declared in the canvas are
// parented as if declared in the layer.
QQmlListReference layerData(QObject *canvasObject)
{
    // The cast holds because pages() makes the list with the canvas itself as its object.
    auto *canvas = static_cast<TavCanvas *>(canvasObject);
    return QQmlListReference(canvas->pageLayer(), "data");
}

void pagesAppend(QQmlListProperty<QObject> *list, QObject *object) { layerData(list->object).append(object); }

qsizetype pagesCount(QQmlListProperty<QObject> *list) { return layerData(list->object).count(); }

QObject *pagesAt(QQmlListProperty<QObject> *list, qsizetype index) { return layerData(list->object).at(index); }

void pagesClear(QQmlListProperty<QObject> *list) { layerData(list->object).clear(); }

}  // namespace

qreal TavCanvas::scaleFor(const QSizeF &window)
{
    const qreal w = window.width();
    const qreal h = window.height();
    // Written as negations so that NaN is caught here too.
    if (!(w > 0) || !(h > 0))
        return 0.5;
    return std::clamp(std::min(w / designWidth, h / designHeight), 0.5, 2.0);
}

qreal TavCanvas::insetFor(const QRectF &keyboard, qreal windowHeight, qreal s)
{
    if (keyboard.isEmpty() || !(s > 0) || !(windowHeight > 0))
        return 0;
    // With a window 540 high, s 0.5 and the keyboard's top at 340, the inset is 200 / 0.5 = 400
    // units. A top below the window gives 0.
    const qreal top = std::clamp(keyboard.top(), qreal(0), windowHeight);
    return (windowHeight - top) / s;
}

TavCanvas::TavCanvas(QQuickItem *parent)
    : QQuickItem(parent), _env(TavEnv::instance()), _pageLayer(makeLayer(this, "pageLayer")),
      _modalLayer(makeLayer(this, "modalLayer")), _toastLayer(makeLayer(this, "toastLayer"))
{
    // An item scales about its centre by default, which would move the canvas off the window's
    // corner.
    setTransformOrigin(QQuickItem::TopLeft);
    if (QInputMethod *im = QGuiApplication::inputMethod()) {
        connect(im, &QInputMethod::keyboardRectangleChanged, this, &TavCanvas::_updateInset);
        connect(im, &QInputMethod::visibleChanged, this, &TavCanvas::_updateInset);
    }
    // The base constructor sets the parent before this class's itemChange can be called, so the
    // parent is followed by hand.
    _follow(parent);
}

TavCanvas::~TavCanvas()
{
    // Left to QObject's destructor, these links would outlast the members their slots use.
    for (const auto &c : std::as_const(_parentLinks))
        disconnect(c);
    for (const auto &c : std::as_const(_windowLinks))
        disconnect(c);
}

QQmlListProperty<QObject> TavCanvas::pages()
{
    return QQmlListProperty<QObject>(this, nullptr, &pagesAppend, &pagesCount, &pagesAt, &pagesClear);
}

void TavCanvas::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    switch (change) {
    case ItemParentHasChanged: _follow(value.item); break;
    case ItemSceneChange: _watchWindow(value.window); break;
    case ItemDevicePixelRatioHasChanged: _relayout(); break;
    default: break;
    }
}

void TavCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    for (QQuickItem *layer : {_pageLayer, _modalLayer, _toastLayer})
        layer->setSize(newGeometry.size());
}

void TavCanvas::_follow(QQuickItem *parent)
{
    // The test for empty links lets the constructor's call without a parent through to the first
    // layout.
    if (parent == _followed && !_parentLinks.isEmpty())
        return;
    for (const auto &c : std::as_const(_parentLinks))
        disconnect(c);
    _parentLinks.clear();
    _followed = parent;
    if (parent) {
        _parentLinks << connect(parent, &QQuickItem::widthChanged, this, &TavCanvas::_relayout)
                     << connect(parent, &QQuickItem::heightChanged, this, &TavCanvas::_relayout);
    }
    _relayout();
}

void TavCanvas::_watchWindow(QQuickWindow *window)
{
    for (const auto &c : std::as_const(_windowLinks))
        disconnect(c);
    _windowLinks.clear();
    if (window) {
        // Without a parent item the canvas follows the window itself.
        _windowLinks << connect(window, &QWindow::widthChanged, this, &TavCanvas::_relayout)
                     << connect(window, &QWindow::heightChanged, this, &TavCanvas::_relayout)
                     << connect(window, &QWindow::screenChanged, this, &TavCanvas::_relayout);
        _env->setWindow(window);
    }
    _relayout();
}

QSizeF TavCanvas::_windowSize() const
{
    if (_followed)
        return _followed->size();
    if (QQuickWindow *w = window())
        return w->size();
    // A default QSizeF is -1 by -1; scaleFor turns it into 0.5 and _relayout raises both sides to
    // 0.
    return {};
}

void TavCanvas::_relayout()
{
    const QSizeF size = _windowSize();
    const qreal s = scaleFor(size);
    setPosition(QPointF(0, 0));
    // An 800 by 600 window has s 0.5 and so a canvas of 1600 by 1200, narrower than the design
    // width.
    setSize(QSizeF(std::max<qreal>(size.width(), 0) / s, std::max<qreal>(size.height(), 0) / s));
    setScale(s);
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
    // Told even when s stays the same, as the pixel ratio can change alone.
    _env->setScale(s, dpr);
    if (!qFuzzyCompare(_s, s)) {
        _s = s;
        emit canvasScaleChanged();
    }
    // Needed for an unchanged s as well, since the inset also depends on the window's height.
    _updateInset();
}

void TavCanvas::_updateInset()
{
    QInputMethod *im = QGuiApplication::inputMethod();
    const qreal inset = im && im->isVisible() ? insetFor(im->keyboardRectangle(), _windowSize().height(), _s) : 0;
    // qFuzzyCompare is relative and of little use near 0, the usual inset, hence the 1 added to
    // both sides.
    if (qFuzzyCompare(inset + 1, _keyboardInset + 1))
        return;
    _keyboardInset = inset;
    emit keyboardInsetChanged();
}
