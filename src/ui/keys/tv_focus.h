// Directional focus (which Qt Quick lacks), Tab traversal within a scope, and the reveal of a focused
// control inside its scrollables.
//
// A control counts as focusable when it is in the tab chain (activeFocusOnTab: every Focusable is, and so
// are text fields), visible, enabled and not empty.
#pragma once

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJSEngine;
class QQmlEngine;
class Frames;
class QQuickWindow;

namespace tvfocus {

enum class Direction { Left, Right, Up, Down };

// The index of the best candidate for a move from `from` in direction d, or -1. Only candidates wholly
// beyond from's leading edge count; those whose band (the cross-axis extent) overlaps from's come first,
// then the smallest gap along the axis, then the smallest cross-axis distance.
int bestCandidate(const QRectF &from, const QList<QRectF> &candidates, Direction d);

bool isFocusable(const QQuickItem *item);
// An editable text input or edit.
bool isTextField(const QQuickItem *item);
// The editable text field that holds item (item itself or an ancestor), or null.
QQuickItem *textFieldAt(QQuickItem *item);
// The focusable control that holds the focus item (the item itself or its nearest focusable ancestor).
QQuickItem *controlAt(QQuickItem *focusItem);
// The scope of the moves in window: TvKeys.scope when it is set, shown and in this window, else the
// window's content item.
QQuickItem *scopeFor(QQuickWindow *window);
// The focusable controls under scope, in tree order.
QList<QQuickItem *> focusablesIn(QQuickItem *scope);

// Moves the focus from the current control of window in direction d; answers whether it moved. A text
// field is a source only when textSource is set (the safety net's way out of a field).
bool move(QQuickWindow *window, Direction d, bool textSource = false);
// The control that move() would focus (the first of the scope when the focus is outside it), or null.
QQuickItem *target(QQuickWindow *window, Direction d, bool textSource = false);
// The next (or previous) focusable control in tree order within the scope, wrapping around.
bool traverse(QQuickWindow *window, bool forward);
// Focuses the first focusable control of the scope.
bool focusFirst(QQuickWindow *window);

// Runs now the polish the next frame of window would run (layouts, positioners, list views placing their
// children), so that geometry read right after a change is the geometry that frame draws.
void polish(QQuickWindow *window);

// Inside list and grid views that hold `from`, makes the delegate next to it in direction d exist, so
// that the search can find it.
void ensureNeighbour(QQuickItem *from, Direction d);

// One axis of one scrollable, in its content's coordinates.
struct RevealAxis
{
    qreal lead = 0;  // the control's leading edge
    qreal size = 0;  // the control's extent
    qreal viewport = 0;  // the visible extent
    qreal position = 0;  // the current scroll offset
    qreal minimum = 0;
    qreal maximum = 0;
};
// Only-if-hidden: the offset that shows the control at alignment, or none when it is already fully
// visible (0.5 of tolerance at each edge). Always: the offset that puts its leading edge margin after the
// viewport's. Both clamped to the range.
std::optional<qreal> revealTarget(const RevealAxis &axis, qreal alignment, bool onlyIfHidden, qreal margin);

// Scrolls the control into view in its enclosing scrollables (only-if-hidden: each one, nearest first;
// else the nearest one, leading edge at margin), animated.
void reveal(QQuickItem *item, qreal alignment, bool onlyIfHidden, qreal margin);
// A page step's landing: the candidate wholly inside viewport whose centre is nearest, vertically then
// horizontally, to that of the control the step started from (the earlier on a tie), or -1.
int pageLanding(const QRectF &viewport, const QRectF &from, const QList<QRectF> &candidates);

// Scrolls the scrollable enclosing item by delta along one axis, clamped and animated. A page step from a
// control inside it jumps instead and, when that control is no longer wholly shown, focuses the shown
// control nearest to where it stood (pageLanding).
bool scrollBy(QQuickItem *item, Qt::Orientation axis, qreal delta, bool page);

}  // namespace tvfocus

// The focus helpers that the kit's Focusable calls.
class TvFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The length of every reveal and keyed scroll, ms (0 jumps; tests use it).
    Q_PROPERTY(int revealDuration READ revealDuration WRITE setRevealDuration NOTIFY revealDurationChanged)

public:
    static TvFocus *instance();
    static TvFocus *create(QQmlEngine *, QJSEngine *);

    int revealDuration() const { return _revealDuration; }
    void setRevealDuration(int ms);

    // Where a reveal during an autofocus waits for the frame (the canvas's unless a test gives its own).
    void setFrames(Frames *frames) { _frames = frames; }

    Q_INVOKABLE void reveal(QQuickItem *item, qreal alignment, bool onlyIfHidden, qreal margin);
    // Focuses item when nothing in its focus scope has the focus; answers whether it did.
    Q_INVOKABLE bool autofocus(QQuickItem *item);
    // Whether the arrow key would move the focus from inside region to a control outside it. A list that
    // ends where another group begins swallows such a key, so its last row does not jump sideways.
    Q_INVOKABLE bool leaves(QQuickItem *region, int key) const;

signals:
    void revealDurationChanged();

private:
    explicit TvFocus(QObject *parent = nullptr);
    Frames *_frames;
    int _revealDuration = 160;
    bool _autofocusing = false;
};
