// The kit's named stroke icons: SVG fragments of a 24 × 24 drawing, looked up in the primary table,
// then the secondary one; an unknown name is the empty fragment.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavlo::ui {

namespace icons {
// The fragment of a name: the primary table's, else the secondary's, else empty.
QByteArray fragment(const QString &name);
QStringList primaryNames();
QStringList secondaryNames();
// The whole document: the fixed root element around the fragment, the colour as its current colour.
QByteArray document(const QString &name, const QColor &color);
// The icon drawn into a square of px pixels (transparent; empty for an unknown name). Cached.
QImage render(const QString &name, const QColor &color, int px);
}  // namespace icons

// The drawing under TavIcon: paints the icon into a texture of the drawn size in device pixels.
class IconGlyph : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Device pixels per design unit (TavEnv.pixelRatio).
    Q_PROPERTY(qreal pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pixelRatioChanged)

public:
    explicit IconGlyph(QQuickItem *parent = nullptr);
    QString name() const { return _name; }
    void setName(const QString &name);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    qreal pixelRatio() const { return _ratio; }
    void setPixelRatio(qreal ratio);

    void paint(QPainter *painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void pixelRatioChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void _resize();
    QString _name;
    QColor _color = Qt::white;
    qreal _ratio = 1.0;
};

}  // namespace tavlo::ui
