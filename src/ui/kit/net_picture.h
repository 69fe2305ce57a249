// The picture under NetImage: shows a network picture from the shared cache, decoded at the asked width.
// A picture the cache already holds is shown in the same frame it is asked for.
#pragma once

#include "ui/kit/image_cache.h"

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavlo::ui {

class NetPicture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // Pixels; 0: the item's width × pixelRatio, rounded up to a multiple of 64.
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY decodeWidthChanged)
    Q_PROPERTY(qreal pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pixelRatioChanged)
    // "cover" (fills the box, cropped) or "contain" (whole, centred).
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY statusChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit NetPicture(QQuickItem *parent = nullptr);
    ~NetPicture() override;

    QString source() const { return _source; }
    void setSource(const QString &source);
    int decodeWidth() const { return _decodeWidth; }
    void setDecodeWidth(int width);
    qreal pixelRatio() const { return _ratio; }
    void setPixelRatio(qreal ratio);
    QString fit() const { return _contain ? QStringLiteral("contain") : QStringLiteral("cover"); }
    void setFit(const QString &fit);
    Status status() const { return _status; }
    bool ready() const { return _status == Ready; }

    // The cache pictures come from (the shared one unless a test gives its own).
    static void setCache(ImageCache *cache);
    static ImageCache *cache();

signals:
    void sourceChanged();
    void decodeWidthChanged();
    void pixelRatioChanged();
    void fitChanged();
    void statusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void _reload();
    int _width() const;
    void _setImage(const QImage &image, Status status);

    QString _source;
    int _decodeWidth = 0;
    qreal _ratio = 1.0;
    bool _contain = false;
    Status _status = Null;
    QImage _image;
    bool _imageChanged = false;
    ImageCache::Ticket _ticket = 0;
    int _askedWidth = -1;
};

}  // namespace tavlo::ui
