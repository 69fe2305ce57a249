// The on-screen keyboard driven like every other control: while it is shown, the arrows move a
// highlight between its keys (the nearest key in the arrow's direction) and OK presses the highlighted
// key, as a click on it would. Back puts the keyboard away (the navigator's polite pop does that first).
// Other keys pass: a physical keyboard keeps typing into the field.
#pragma once

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class InputPanelKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The keyboard (an InputPanel) whose keys are walked.
    Q_PROPERTY(QQuickItem *panel READ panel WRITE setPanel NOTIFY panelChanged)
    // Whether the keyboard is shown, so the keys are taken.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The highlighted key, and its box in the panel's coordinates.
    Q_PROPERTY(QQuickItem *current READ current NOTIFY currentChanged)
    Q_PROPERTY(QRectF currentRect READ currentRect NOTIFY currentChanged)

public:
    explicit InputPanelKeys(QObject *parent = nullptr);
    ~InputPanelKeys() override;

    QQuickItem *panel() const { return _panel; }
    void setPanel(QQuickItem *panel);
    bool active() const { return _active; }
    void setActive(bool on);
    QQuickItem *current() const { return _current; }
    QRectF currentRect() const;

    // The keys of the panel that can be pressed, in tree order.
    QList<QQuickItem *> keys() const;
    // Moves the highlight; answers whether it moved.
    Q_INVOKABLE bool move(int arrowKey);
    // Presses the highlighted key.
    Q_INVOKABLE bool press();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void panelChanged();
    void activeChanged();
    void currentChanged();

private slots:
    void _layoutArrived();

private:
    void _setCurrent(QQuickItem *key);
    QQuickItem *_resolve();
    // The keyboard loads its layout on its own time (its list of layouts is read off the GUI thread):
    // the highlight goes on when the layout arrives, not when the keyboard is shown.
    void _watchLayout();
    // Lays the keyboard's rows out now, so a move right after a change of layout sees the keys where
    // the next frame draws them.
    void _polish() const;

    QPointer<QQuickItem> _panel;
    QPointer<QQuickItem> _current;
    QPointer<QQuickItem> _layoutLoader;
    QMetaObject::Connection _layoutConnection;
    // Where the highlight was, in scene coordinates: the key found there after the layout changed.
    QPointF _lastCentre;
    bool _active = false;
    bool _filtering = false;
    bool _pressing = false;
};
