/*
 * Draws one network picture as a textured scene-graph node. A change of source or wanted width
 * leads to _reload(), which drops the open ticket and then shows a cached picture, a remembered
 * error or a loading state while the cache works. Image and status change only in _setImage(),
 * whose _imageChanged flag tells updatePaintNode() to upload a new texture at the next frame.
 */
#include "ui/kit/net_picture.h"

#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>

namespace tavlo::ui {

namespace {
ImageCache *g_cache = nullptr;
}

// The cache is not owned. Tickets belong to the cache that gave them and cancel() goes to the
// current one, so switch only while no item waits.
void NetPicture::setCache(ImageCache *cache) { g_cache = cache; }

ImageCache *NetPicture::cache() { return g_cache ? g_cache : ImageCache::shared(); }

NetPicture::NetPicture(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

NetPicture::~NetPicture()
{
    if (_ticket)
        cache()->cancel(_ticket);
}

void NetPicture::setSource(const QString &source)
{
    if (_source == source)
        return;
    _source = source;
    emit sourceChanged();
    _reload();
}

void NetPicture::setDecodeWidth(int width)
{
    if (_decodeWidth == width)
        return;
    _decodeWidth = width;
    emit decodeWidthChanged();
    _reload();
}

void NetPicture::setPixelRatio(qreal ratio)
{
    if (ratio <= 0 || qFuzzyCompare(_ratio, ratio))
        return;
    _ratio = ratio;
    emit pixelRatioChanged();
    if (_decodeWidth <= 0)
        _reload();
}

void NetPicture::setFit(const QString &fit)
{
    const bool contain = fit == u"contain";
    if (_contain == contain)
        return;
    _contain = contain;
    emit fitChanged();
    update();
}

void NetPicture::componentComplete()
{
    QQuickItem::componentComplete();
    _reload();
}

void NetPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        update();
        // Growing from 300 to 310 at ratio 1 stays at a decode width of 320, so only the
        // rectangles change.
        if (_decodeWidth <= 0 && _width() != _askedWidth)
            _reload();
    }
}

int NetPicture::_width() const
{
    if (_decodeWidth > 0)
        return _decodeWidth;
    // 300 wide at ratio 1.5 is 450 pixels, which rounds up to 512.
    const int px = int(std::ceil(width() * _ratio));
    return px <= 0 ? 0 : (px + 63) / 64 * 64;  // a few widths per layout, not one per pixel
}

void NetPicture::_reload()
{
    // Setters may run before the item is complete; componentComplete() then loads once with all
    // values set.
    if (!isComponentComplete())
        return;
    // Cancelled first, so a late answer for the old source cannot replace the new picture.
    if (_ticket) {
        cache()->cancel(_ticket);
        _ticket = 0;
    }
    const int width = _width();
    _askedWidth = width;
    if (!_source.startsWith(u"http")) {
        _setImage({}, Null);
        return;
    }
    ImageCache *c = cache();
    if (QImage hit = c->cached(_source, width); !hit.isNull()) {
        _setImage(hit, Ready);
        return;
    }
    if (c->failedRecently(_source)) {
        _setImage({}, Error);
        return;
    }
    _setImage({}, Loading);
    QPointer<NetPicture> self(this);
    // The cache answers later, never inside request(), so the ticket is stored before this
    // callback clears it.
    _ticket = c->request(_source, width, [self](const QImage &img) {
        if (!self)
            return;
        self->_ticket = 0;
        self->_setImage(img, img.isNull() ? Error : Ready);
    });
}

void NetPicture::_setImage(const QImage &image, Status status)
{
    if (image.cacheKey() != _image.cacheKey() || image.isNull() != _image.isNull()) {
        _image = image;
        _imageChanged = true;
        update();
    }
    if (_status != status) {
        _status = status;
        emit statusChanged();
    }
}

QSGNode *NetPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (_image.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete old;
        // The texture goes with the node, so the next node has to upload again.
        _imageChanged = true;
        return nullptr;
    }
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        _imageChanged = true;
    }
    if (_imageChanged) {
        node->setTexture(window()->createTextureFromImage(_image));
        _imageChanged = false;
    }
    const QSizeF img = _image.size();
    const QRectF box = boundingRect();
    if (_contain) {
        // A 200 x 300 picture in a 400 x 300 box: k is 1, so it is drawn 200 wide from x 100.
        const qreal k = qMin(box.width() / img.width(), box.height() / img.height());
        const QSizeF s = img * k;
        node->setRect(QRectF(box.center() - QPointF(s.width() / 2, s.height() / 2), s));
        node->setSourceRect(QRectF(QPointF(0, 0), img));
    } else {
        // Same picture and box: k is 2, so 200 x 150 source pixels, cut from y 75, fill the box.
        const qreal k = qMax(box.width() / img.width(), box.height() / img.height());
        const QSizeF s(box.width() / k, box.height() / k);
        node->setRect(box);
        node->setSourceRect(QRectF(QPointF((img.width() - s.width()) / 2, (img.height() - s.height()) / 2), s));
    }
    return node;
}

}  // namespace tavlo::ui
