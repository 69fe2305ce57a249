// The design canvas: every page, dialog, sheet and toast is laid out on a surface of the window's size
// divided by s (s = min(w / 1920, h / 1080) clamped to [0.5, 2.0]) and drawn scaled by s from the
// top-left corner, text included, so one layout in design units fills any window.
//
// The canvas follows the size of its parent item (put it in the window's content item or in an item that
// fills the window; not as a QQuickView's root, which the view would resize). It holds three layers in
// stacking order: the page stack, the modal layer (dialogs, sheets) and the toast layer. Children declared
// inside TavCanvas { } go to the page layer; the other layers are reached by their properties.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class TavEnv;

class TavCanvas : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_CLASSINFO("DefaultProperty", "pages")
    Q_PROPERTY(QQmlListProperty<QObject> pages READ pages CONSTANT)
    Q_PROPERTY(QQuickItem *pageLayer READ pageLayer CONSTANT)
    Q_PROPERTY(QQuickItem *modalLayer READ modalLayer CONSTANT)
    Q_PROPERTY(QQuickItem *toastLayer READ toastLayer CONSTANT)
    // s: design units to logical pixels (the item's own scale is s as well).
    Q_PROPERTY(qreal canvasScale READ canvasScale NOTIFY canvasScaleChanged)
    // The height in design units that the on-screen keyboard takes at the bottom of the window.
    Q_PROPERTY(qreal keyboardInset READ keyboardInset NOTIFY keyboardInsetChanged)

public:
    static constexpr qreal designWidth = 1920;
    static constexpr qreal designHeight = 1080;

    // s for a window of the given logical size: min(w / 1920, h / 1080), clamped to [0.5, 2.0]. A zero or
    // invalid size gives 0.5.
    static qreal scaleFor(const QSizeF &window);
    // The bottom inset in design units of a keyboard at the given rectangle (window coordinates) in a
    // window of the given logical height.
    static qreal insetFor(const QRectF &keyboard, qreal windowHeight, qreal s);

    explicit TavCanvas(QQuickItem *parent = nullptr);
    ~TavCanvas() override;

    QQmlListProperty<QObject> pages();
    QQuickItem *pageLayer() const { return _pageLayer; }
    QQuickItem *modalLayer() const { return _modalLayer; }
    QQuickItem *toastLayer() const { return _toastLayer; }
    qreal canvasScale() const { return _s; }
    qreal keyboardInset() const { return _keyboardInset; }

signals:
    void canvasScaleChanged();
    void keyboardInsetChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void _follow(QQuickItem *parent);
    void _watchWindow(QQuickWindow *window);
    void _relayout();
    void _updateInset();
    QSizeF _windowSize() const;

    // The environment told the canvas's window and scale: the application's one, taken when QML makes
    // the canvas.
    TavEnv *_env;
    QQuickItem *_pageLayer;
    QQuickItem *_modalLayer;
    QQuickItem *_toastLayer;
    QPointer<QQuickItem> _followed;
    QList<QMetaObject::Connection> _parentLinks;
    QList<QMetaObject::Connection> _windowLinks;
    qreal _s = 1.0;
    qreal _keyboardInset = 0;
};
