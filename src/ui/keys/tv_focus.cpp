/*
 * Moves the active focus between controls by geometry or tree order, and scrolls controls into
 * view. move() asks target(), which settles the layout, has an item view make its next delegate,
 * collects candidates as scene rectangles and lets bestCandidate choose; traverse() and
 * focusFirst() follow tree order instead. These work inside the item scopeFor returns, which
 * confines the focus to it. reveal() and scrollBy() move the scrollables above a control through
 * named animations that later calls find again and stop. TvFocus is the shared object for QML: it
 * holds the reveal duration and puts off reveals requested while autofocus() runs.
 */
#include "ui/keys/tv_focus.h"

#include "ui/canvas/frames.h"
#include "ui/keys/tv_keys.h"

#include <QEasingCurve>
#include <QJSEngine>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTransform>
#include <QQuickWindow>
#include <QtQuick/private/qquickwindow_p.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace tvfocus {

namespace {

// Rounding of layouts: an edge this close still counts as beyond.
constexpr qreal kEdgeTolerance = 1.0;

// A rectangle seen from the direction of a move, so that one set of comparisons serves all four.
// For x 10..110 and y 20..70, Right gives lo 10, hi 110 and cross 20..70; Down gives lo 20, hi 70
// and cross 10..110.
struct Axis
{
    qreal lo, hi;  // along the move
    qreal crossLo, crossHi;  // across it
};

// lo stays the smaller coordinate for Left and Up as well; bestCandidate swaps the ends it
// compares instead.
Axis axisOf(const QRectF &r, Direction d)
{
    if (d == Direction::Left || d == Direction::Right)
        return {r.left(), r.right(), r.top(), r.bottom()};
    return {r.top(), r.bottom(), r.left(), r.right()};
}

bool forwardDir(Direction d) { return d == Direction::Right || d == Direction::Down; }

// Goes by class name, as these Qt Quick types have no public C++ header. Subclasses match too, so
// a ListView passes both isFlickable and isItemView.
bool inherits(const QObject *o, const char *cls) { return o && o->inherits(cls); }

bool isFlickable(const QQuickItem *item) { return inherits(item, "QQuickFlickable"); }

bool isItemView(const QQuickItem *item) { return inherits(item, "QQuickItemView"); }

QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

bool contains(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestor)
            return true;
    return false;
}

// Parents come before their children, which gives tree order. A hidden or disabled item cuts off
// its whole subtree, while one that is merely not focusable is still searched.
void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (isFocusable(item))
        out.append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, out);
}

bool focusItem(QQuickItem *item, Qt::FocusReason reason)
{
    if (!item)
        return false;
    item->forceActiveFocus(reason);
    // Reports whether the focus arrived, not merely that it was asked for.
    return item->hasActiveFocus();
}

}  // namespace

int bestCandidate(const QRectF &from, const QList<QRectF> &candidates, Direction d)
{
    const Axis f = axisOf(from, d);
    const bool fwd = forwardDir(d);
    int best = -1;
    bool bestInBand = false;
    qreal bestGap = 0, bestCross = 0;
    for (int i = 0; i < candidates.size(); ++i) {
        const Axis c = axisOf(candidates[i], d);
        // With the source's right edge at 200, a candidate starting at 199.5 is beyond it and one
        // starting at 198 is not.
        const bool beyond = fwd ? c.lo >= f.hi - kEdgeTolerance : c.hi <= f.lo + kEdgeTolerance;
        if (!beyond)
            continue;
        const qreal gap = std::max<qreal>(0, fwd ? c.lo - f.hi : f.lo - c.hi);
        // Strict on both sides: extents that only touch do not share the band. Against a source
        // over 0..100 across, a candidate over 40..100 is in the band with cross 20 (centres 70
        // and 50), and one over 130..200 is outside with cross 30.
        const bool inBand = c.crossLo < f.crossHi && c.crossHi > f.crossLo;
        // In the band: how far the centres lie apart across; outside: the gap between the extents.
        const qreal cross = inBand ? std::abs((c.crossLo + c.crossHi) - (f.crossLo + f.crossHi)) / 2
                                   : std::max(c.crossLo - f.crossHi, f.crossLo - c.crossHi);
        // Sharing the band outranks distance, so a control 500 straight ahead beats a diagonal one
        // 10 away. In the band the gap decides and cross only breaks ties; outside it the squared
        // straight-line distance decides. Equal candidates leave the earlier in place.
        bool better;
        if (best < 0)
            better = true;
        else if (inBand != bestInBand)
            better = inBand;
        else if (inBand)
            better = gap < bestGap || (gap == bestGap && cross < bestCross);
        else
            better = gap * gap + cross * cross < bestGap * bestGap + bestCross * bestCross;
        if (better) {
            best = i;
            bestInBand = inBand;
            bestGap = gap;
            bestCross = cross;
        }
    }
    return best;
}

bool isFocusable(const QQuickItem *item)
{
    return item && item->activeFocusOnTab() && item->isVisible() && item->isEnabled() && item->width() > 0 &&
           item->height() > 0;
}

bool isTextField(const QQuickItem *item)
{
    if (!inherits(item, "QQuickTextInput") && !inherits(item, "QQuickTextEdit"))
        return false;
    // A read-only editor is not counted, so arrow keys can still move the focus away from it.
    return !item->property("readOnly").toBool();
}

QQuickItem *textFieldAt(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (isTextField(p))
            return p;
    return nullptr;
}

// The focus may sit on an inner part of a control, so the nearest focusable item at or above it
// stands for the control.
QQuickItem *controlAt(QQuickItem *focusItem)
{
    for (QQuickItem *p = focusItem; p; p = p->parentItem())
        if (isFocusable(p))
            return p;
    return nullptr;
}

QQuickItem *scopeFor(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    QQuickItem *scope = TvKeys::instance()->scope();
    // A scope that is hidden or in another window is passed over, and the whole window is
    // searched.
    if (scope && scope->window() == window && scope->isVisible())
        return scope;
    return window->contentItem();
}

QList<QQuickItem *> focusablesIn(QQuickItem *scope)
{
    QList<QQuickItem *> out;
    if (scope)
        collect(scope, out);
    return out;
}

// Runs the pending layout work now instead of at the next frame, so that positions read afterwards
// are current. This is private Qt Quick API. A null window is accepted, which focusFirst relies
// on.
void polish(QQuickWindow *window)
{
    if (!window)
        return;
    QQuickWindowPrivate *d = QQuickWindowPrivate::get(window);
    if (!d->itemsToPolish.isEmpty())
        d->polishItems();
}

// Item views make delegates lazily, so the next row may not exist and could not be a candidate.
// This has it made before target() collects. The walk goes on past the first view, so a row nested
// in a column gets its neighbour in both.
void ensureNeighbour(QQuickItem *from, Direction d)
{
    for (QQuickItem *child = from; child; child = child->parentItem()) {
        // child is a delegate when its parent is a list or grid view's content item.
        QQuickItem *content = child->parentItem();
        QQuickItem *view = content ? content->parentItem() : nullptr;
        if (!isItemView(view) || view->property("contentItem").value<QQuickItem *>() != content)
            continue;
        const int count = view->property("count").toInt();
        // indexAt expects content coordinates. The centre is used because an edge could fall to a
        // neighbouring cell.
        const QPointF centre = child->mapToItem(content, QPointF(child->width() / 2, child->height() / 2));
        int index = -1;
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, centre.x()),
                                  Q_ARG(qreal, centre.y()));
        if (index < 0)
            continue;
        int next = -1;
        const bool horizontalMove = d == Direction::Left || d == Direction::Right;
        const int step = forwardDir(d) ? 1 : -1;
        if (inherits(view, "QQuickGridView")) {
            const bool rows = view->property("flow").toInt() == 0;  // left to right, then down
            const qreal cell = rows ? view->property("cellWidth").toReal() : view->property("cellHeight").toReal();
            const qreal extent = rows ? view->width() : view->height();
            // Cells per line, at least one: an extent of 1000 with cells of 300 gives 3.
            const int across = std::max(1, cell > 0 ? int(std::floor(extent / cell)) : 1);
            if (horizontalMove == rows) {
                // Along a line: stop at its ends (the view itself would wrap to the next line).
                const int col = index % across;
                if ((step > 0 && col + 1 < across) || (step < 0 && col > 0))
                    next = index + step;
            } else {
                next = index + step * across;
                // The last line may be short: its last cell is below the cells past its end.
                if (next >= count && (count - 1) / across > index / across)
                    next = count - 1;
            }
        } else {
            const bool vertical = view->property("orientation").toInt() == Qt::Vertical;
            // True only when the move runs along the list: a vertical list with Up or Down, a
            // horizontal one with Left or Right.
            if (vertical != horizontalMove)
                next = index + step;
        }
        // This view ends here, but a view further out may still have a neighbour in that
        // direction.
        if (next < 0 || next >= count)
            continue;
        QQuickItem *made = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, made), Q_ARG(int, next));
        if (made)
            continue;
        // Not made yet (beyond the cache buffer): bring it to the view's edge, which makes it at once.
        for (QObject *o : view->children())
            if (auto *anim = qobject_cast<QPropertyAnimation *>(o); anim && o->objectName().startsWith(u"tavReveal"))
                anim->stop();
        // The reveal animations are stopped first because a running one would overwrite this
        // position on its next step.
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, next), Q_ARG(int, 4 /* Contain */));
    }
}

namespace {

// The transform from child's coordinates to the scene's, given its parent's: position, scale and rotation
// are composed here, far cheaper than mapping each control through all its ancestors; an item with
// transforms of its own is mapped by Qt.
QTransform childToScene(const QQuickItem *child, const QTransform &parentToScene)
{
    // Transforms declared on an item are its object children (reading the transform list is far slower).
    // A control's own list is not looked for: controls scale with `scale`, containers use lists.
    const QObjectList &owned = child->children();
    if (!child->activeFocusOnTab() &&
        std::any_of(owned.begin(), owned.end(), [](const QObject *o) { return qobject_cast<const QQuickTransform *>(o); })) {
        // Three mapped points describe the whole affine transform: the origin gives the offset and
        // the two differences the axes. An item at (10, 20) with scale 2 yields (10, 20), (2, 0)
        // and (0, 2).
        const QPointF o = child->mapToScene(QPointF(0, 0));
        const QPointF x = child->mapToScene(QPointF(1, 0)) - o;
        const QPointF y = child->mapToScene(QPointF(0, 1)) - o;
        return QTransform(x.x(), x.y(), y.x(), y.y(), o.x(), o.y());
    }
    QTransform local = QTransform::fromTranslate(child->x(), child->y());
    if (child->scale() != 1 || child->rotation() != 0) {
        const QPointF origin = [&] {
            switch (child->transformOrigin()) {
            case QQuickItem::TopLeft: return QPointF(0, 0);
            case QQuickItem::Top: return QPointF(child->width() / 2, 0);
            case QQuickItem::TopRight: return QPointF(child->width(), 0);
            case QQuickItem::Left: return QPointF(0, child->height() / 2);
            case QQuickItem::Right: return QPointF(child->width(), child->height() / 2);
            case QQuickItem::BottomLeft: return QPointF(0, child->height());
            case QQuickItem::Bottom: return QPointF(child->width() / 2, child->height());
            case QQuickItem::BottomRight: return QPointF(child->width(), child->height());
            case QQuickItem::Center: break;
            }
            return QPointF(child->width() / 2, child->height() / 2);
        }();
        // QTransform applies the last call first: the origin moves to zero, then come scale,
        // rotation and the way back. A 100 by 100 item scaled 1.1 about its centre has its corner
        // (0, 0) land on (-5, -5).
        QTransform about;
        about.translate(origin.x(), origin.y());
        about.rotate(child->rotation());
        about.scale(child->scale(), child->scale());
        about.translate(-origin.x(), -origin.y());
        // The left factor applies first, so the item scales about its own origin before it is
        // placed in its parent. The product returned below follows the same order.
        local = about * local;
    }
    return local * parentToScene;
}

// The candidates of a move: focusable, shown and enabled, neither current nor inside or around it.
void collectCandidates(QQuickItem *item, const QTransform &toScene, const QQuickItem *current,
                       const QList<const QQuickItem *> &around, QList<QQuickItem *> &items, QList<QRectF> &rects)
{
    // The caller checked that item is shown.
    if (item == current || !item->isEnabled())
        return;
    // Items around the current control are not candidates but are still searched, since its
    // siblings lie inside them. The two lists grow together, so an index from bestCandidate fits
    // both.
    if (item->activeFocusOnTab() && item->width() > 0 && item->height() > 0 && !around.contains(item)) {
        items.append(item);
        rects.append(toScene.mapRect(QRectF(0, 0, item->width(), item->height())));
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (child->isVisible())
            collectCandidates(child, childToScene(child, toScene), current, around, items, rects);
}

}  // namespace

QQuickItem *target(QQuickWindow *window, Direction d, bool textSource)
{
    if (!window)
        return nullptr;
    QQuickItem *focus = window->activeFocusItem();
    QQuickItem *scope = scopeFor(window);
    // A key pressed in the frame that changed the scope (a dialog just opened) must not read the layout
    // of the frame before.
    polish(window);
    QQuickItem *current = controlAt(focus);
    // Inside an editable field the arrows belong to its text cursor, unless the caller says
    // otherwise with textSource.
    if (current && !textSource && textFieldAt(focus))
        return nullptr;
    // With no control focused, or one outside the scope, there is no place to measure from: the
    // first control of the scope is taken in any direction.
    if (!current || !contains(scope, current)) {
        const QList<QQuickItem *> items = focusablesIn(scope);
        return items.isEmpty() ? nullptr : items.first();
    }
    // Has to come before the collecting below, which sees only delegates that exist.
    ensureNeighbour(current, d);
    QList<const QQuickItem *> around;
    for (const QQuickItem *p = current->parentItem(); p; p = p->parentItem())
        around.append(p);
    QList<QQuickItem *> items;
    QList<QRectF> rects;
    if (!scope->isVisible())
        return nullptr;
    // The same three-point mapping as in childToScene gives the starting transform, from which the
    // recursion composes the others.
    const QPointF o = scope->mapToScene(QPointF(0, 0));
    const QPointF x = scope->mapToScene(QPointF(1, 0)) - o;
    const QPointF y = scope->mapToScene(QPointF(0, 1)) - o;
    collectCandidates(scope, QTransform(x.x(), x.y(), y.x(), y.y(), o.x(), o.y()), current, around, items, rects);
    const int best = bestCandidate(sceneRect(current), rects, d);
    return best < 0 ? nullptr : items[best];
}

// False when the move leads nowhere; the focus then stays where it is.
bool move(QQuickWindow *window, Direction d, bool textSource)
{
    return focusItem(target(window, d, textSource), Qt::OtherFocusReason);
}

bool traverse(QQuickWindow *window, bool forward)
{
    if (!window)
        return false;
    polish(window);
    const QList<QQuickItem *> items = focusablesIn(scopeFor(window));
    if (items.isEmpty())
        return false;
    QQuickItem *current = controlAt(window->activeFocusItem());
    const int at = items.indexOf(current);
    int next;
    // With no current control in the scope, forward enters at the first and backward at the last.
    if (at < 0)
        next = forward ? 0 : int(items.size()) - 1;
    else
        next = int((at + (forward ? 1 : items.size() - 1)) % items.size());
    // A lone control would wrap onto itself, which does not count as a move.
    if (items[next] == current)
        return false;
    return focusItem(items[next], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool focusFirst(QQuickWindow *window)
{
    polish(window);
    const QList<QQuickItem *> items = focusablesIn(scopeFor(window));
    return !items.isEmpty() && focusItem(items.first(), Qt::TabFocusReason);
}

std::optional<qreal> revealTarget(const RevealAxis &a, qreal alignment, bool onlyIfHidden, qreal margin)
{
    qreal target;
    // lead is the position that puts the control at the start of the view, trail the one that puts
    // it at the end; between them it is fully shown. With lead 700, size 100 and viewport 500 that
    // is 300..700, and alignment 0, 0.5 or 1 picks 700, 500 or 300. The margin plays no part in
    // this branch, nor the alignment in the other.
    if (onlyIfHidden) {
        const qreal lead = a.lead;
        const qreal trail = a.lead + a.size - a.viewport;
        if (trail - 0.5 <= a.position && a.position <= lead + 0.5)
            return std::nullopt;
        target = a.lead - alignment * (a.viewport - a.size);
    } else {
        target = a.lead - margin;
    }
    // The upper bound is raised to the minimum if need be, as std::clamp must not get an inverted
    // range.
    return std::clamp(target, a.minimum, std::max(a.minimum, a.maximum));
}

namespace {

// position is the name of the property to write, not a value; it points to a string literal and so
// stays valid.
struct Scroll
{
    const char *position;
    qreal viewport, minimum, maximum, current;
};

Scroll scrollOf(QQuickItem *f, Qt::Orientation axis)
{
    const bool v = axis == Qt::Vertical;
    const qreal size = v ? f->height() : f->width();
    const qreal origin = f->property(v ? "originY" : "originX").toReal();
    const qreal content = f->property(v ? "contentHeight" : "contentWidth").toReal();
    const qreal before = f->property(v ? "topMargin" : "leftMargin").toReal();
    const qreal after = f->property(v ? "bottomMargin" : "rightMargin").toReal();
    const qreal min = origin - before;
    // A maximum equal to the minimum marks an axis with nothing to scroll, which callers test for.
    const qreal max = std::max(min, origin + content + after - size);
    return {v ? "contentY" : "contentX", size, min, max, f->property(v ? "contentY" : "contentX").toReal()};
}

void animateTo(QQuickItem *f, const char *property, qreal to)
{
    const QString name = QStringLiteral("tavReveal_") + QLatin1String(property);
    // One animation per scrollable and property, found by name, so a new target redirects a
    // running scroll and two never compete. ensureNeighbour and scrollBy look for the same name
    // prefix, so it must stay in step with them.
    QPropertyAnimation *anim = f->findChild<QPropertyAnimation *>(name, Qt::FindDirectChildrenOnly);
    if (anim)
        anim->stop();
    const int ms = TvFocus::instance()->revealDuration();
    if (ms <= 0) {
        f->setProperty(property, to);
        return;
    }
    if (!anim) {
        anim = new QPropertyAnimation(f, property, f);
        anim->setObjectName(name);
        anim->setEasingCurve(QEasingCurve::OutCubic);
    }
    anim->setDuration(ms);
    anim->setStartValue(f->property(property));
    anim->setEndValue(to);
    anim->start();
}

// Starts above the item, so passing a scrollable gives the next one outward; the loops over nested
// scrollables depend on that.
QQuickItem *flickableAbove(QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem())
        if (isFlickable(p))
            return p;
    return nullptr;
}

void revealIn(QQuickItem *f, QQuickItem *item, qreal alignment, bool onlyIfHidden, qreal margin)
{
    QQuickItem *content = f->property("contentItem").value<QQuickItem *>();
    if (!content)
        return;
    const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    // The axes are judged separately, so a view that scrolls both ways can move on one and rest on
    // the other.
    for (Qt::Orientation axis : {Qt::Vertical, Qt::Horizontal}) {
        const Scroll s = scrollOf(f, axis);
        if (s.maximum <= s.minimum)
            continue;
        const bool v = axis == Qt::Vertical;
        const RevealAxis a{
            v ? box.top() : box.left(), v ? box.height() : box.width(), s.viewport, s.current, s.minimum, s.maximum};
        if (const auto target = revealTarget(a, alignment, onlyIfHidden, margin))
            if (std::abs(*target - s.current) > 0.01)
                animateTo(f, s.position, *target);
    }
}

}  // namespace

void reveal(QQuickItem *item, qreal alignment, bool onlyIfHidden, qreal margin)
{
    if (!item || !item->window())
        return;
    // The control and its scrollables as the next frame places them.
    polish(item->window());
    // A scrollable not sized yet (a page focused while it is made) has nothing to show the control in:
    // the reveal waits until it has its size.
    for (QQuickItem *f = flickableAbove(item); f; f = flickableAbove(f)) {
        if (f->width() > 0 && f->height() > 0)
            continue;
        QPointer<QQuickItem> control(item);
        // Shared by both connections, because whichever size change comes first has to drop both.
        auto once = std::make_shared<QList<QMetaObject::Connection>>();
        const auto again = [control, once, alignment, onlyIfHidden, margin] {
            for (const auto &c : *once)
                QObject::disconnect(c);
            // The focus may have moved on during the wait, and scrolling to the old control would
            // then pull the page away. The repeated call starts over, so it can wait again for
            // another unsized scrollable.
            if (control && control->hasActiveFocus())
                reveal(control, alignment, onlyIfHidden, margin);
        };
        *once << QObject::connect(f, &QQuickItem::widthChanged, f, again, Qt::QueuedConnection)
              << QObject::connect(f, &QQuickItem::heightChanged, f, again, Qt::QueuedConnection);
        return;
    }
    // An unconditional reveal moves the nearest scrollable only and leaves the outer ones alone.
    if (!onlyIfHidden) {
        if (QQuickItem *f = flickableAbove(item); f && !f->property("tavLineNav").toBool())
            revealIn(f, item, alignment, false, margin);
        return;
    }
    // Each scrollable by itself, nearest first, always measuring the control. A page whose lines a line
    // navigator reveals (LineNav) is left to it.
    for (QQuickItem *f = flickableAbove(item); f; f = flickableAbove(f))
        if (!f->property("tavLineNav").toBool())
            revealIn(f, item, alignment, true, margin);
}

int pageLanding(const QRectF &viewport, const QRectF &from, const QList<QRectF> &candidates)
{
    int best = -1;
    qreal bestMain = 0, bestCross = 0;
    const QPointF c = from.center();
    for (int i = 0; i < candidates.size(); ++i) {
        const QRectF &r = candidates[i];
        // Only controls shown whole qualify, with half a unit allowed for rounding.
        if (r.isEmpty() || !viewport.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r))
            continue;
        const qreal main = std::abs(r.center().y() - c.y());
        const qreal cross = std::abs(r.center().x() - c.x());
        // Vertical distance decides and horizontal only breaks ties: from a centre at (300, 400),
        // one at (900, 410) beats one at (300, 430).
        if (best < 0 || main < bestMain || (main == bestMain && cross < bestCross)) {
            best = i;
            bestMain = main;
            bestCross = cross;
        }
    }
    return best;
}

bool scrollBy(QQuickItem *item, Qt::Orientation axis, qreal delta, bool page)
{
    for (QQuickItem *f = isFlickable(item) ? item : flickableAbove(item); f; f = flickableAbove(f)) {
        const Scroll s = scrollOf(f, axis);
        // A scrollable without range on this axis passes the request outward. One that has range
        // takes it even when it already stands at its end, so the answer is still true.
        if (s.maximum <= s.minimum)
            continue;
        // For a page, delta is a share of the viewport: 0.5 of 600 moves 300. Otherwise it is a
        // plain distance.
        const qreal step = page ? delta * s.viewport : delta;
        const qreal to = std::clamp(s.current + step, s.minimum, s.maximum);
        QQuickItem *control = item && item != f ? controlAt(item) : nullptr;
        // Without a page step or a control inside, the view just glides and the focus is left as
        // it is.
        if (!page || !control || !contains(f, control) || !f->window()) {
            animateTo(f, s.position, to);
            return true;
        }
        // A page step from a control inside the scrollable takes the focus along, to the control shown
        // where it stood: a list would otherwise drop the focused row it scrolled away, and the next
        // arrow would start from wherever the focus fell.
        const QRectF was = sceneRect(control);
        if (QPropertyAnimation *anim = f->findChild<QPropertyAnimation *>(
                QStringLiteral("tavReveal_") + QLatin1String(s.position), Qt::FindDirectChildrenOnly))
            anim->stop();
        // Set at once, not animated, because the landing below has to be measured at the final
        // position. The polish after it lays the content out there.
        f->setProperty(s.position, to);
        polish(f->window());
        const QRectF viewport = sceneRect(f);
        QPointer<QQuickItem> kept(control);
        // A list may have let the row go (no longer in the view's tree) as it scrolled.
        if (kept && kept->isVisible() && contains(f, kept) &&
            viewport.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(kept)))
            return true;
        const QList<QQuickItem *> items = focusablesIn(f);
        QList<QRectF> rects;
        rects.reserve(items.size());
        for (QQuickItem *i : items)
            rects.append(sceneRect(i));
        // Both sides are scene rectangles, the old one taken before the scroll, so this finds the
        // control now nearest to that spot on the screen. If none is shown whole, the focus is
        // left alone.
        const int at = pageLanding(viewport, was, rects);
        if (at >= 0)
            items[at]->forceActiveFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

}  // namespace tvfocus

// --- TvFocus -------------------------------------------------------------------------------------------

TvFocus::TvFocus(QObject *parent) : QObject(parent), _frames(Frames::canvas()) {}

TvFocus *TvFocus::instance()
{
    // Made on first use and never deleted, so it outlasts whatever holds on to it.
    static TvFocus *focus = new TvFocus;
    return focus;
}

TvFocus *TvFocus::create(QQmlEngine *, QJSEngine *)
{
    TvFocus *focus = instance();
    // The object is shared with C++ callers, so the engine must not collect it.
    QJSEngine::setObjectOwnership(focus, QJSEngine::CppOwnership);
    return focus;
}

void TvFocus::setRevealDuration(int ms)
{
    if (_revealDuration == ms)
        return;
    _revealDuration = ms;
    emit revealDurationChanged();
}

void TvFocus::reveal(QQuickItem *item, qreal alignment, bool onlyIfHidden, qreal margin)
{
    if (_autofocusing) {
        // An autofocus runs while its list view makes its delegates: a reveal now would lay the list out
        // from inside its own layout and misplace the rows after it. The reveal waits for the frame, after
        // the list has put itself where its page wants it.
        QPointer<QQuickItem> control(item);
        _frames->afterFrame(item, [control, alignment, onlyIfHidden, margin] {
            if (control && control->hasActiveFocus())
                tvfocus::reveal(control, alignment, onlyIfHidden, margin);
        });
        return;
    }
    tvfocus::reveal(item, alignment, onlyIfHidden, margin);
}

// True only when the focus was requested in this very call; an item without a window gets false
// now and its attempt later.
bool TvFocus::autofocus(QQuickItem *item)
{
    if (!item)
        return false;
    if (!item->window()) {
        // Not shown yet: once it is.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(item, &QQuickItem::windowChanged, this, [this, item, once](QQuickWindow *w) {
            if (!w)
                return;
            disconnect(*once);
            autofocus(item);
        });
        return false;
    }
    // The nearest focus scope around the item decides; without one, the window's content item
    // does.
    QQuickItem *scope = item->parentItem();
    while (scope && !(scope->flags() & QQuickItem::ItemIsFocusScope))
        scope = scope->parentItem();
    if (!scope)
        scope = item->window()->contentItem();
    // Another item already holding the scope's focus keeps it, so a page's default does not
    // override an earlier choice.
    if (QQuickItem *held = scope->scopedFocusItem(); held && held != item)
        return false;
    // Set only around the focus call, so reveals made by handlers that run inside it are put off
    // and later ones are not.
    _autofocusing = true;
    item->forceActiveFocus(Qt::OtherFocusReason);
    _autofocusing = false;
    return true;
}

// Tells whether an arrow key would take the focus out of region, without moving the focus. It
// still runs target(), which can settle the layout and scroll an item view to make a neighbour.
bool TvFocus::leaves(QQuickItem *region, int key) const
{
    using tvfocus::Direction;
    std::optional<Direction> d;
    switch (key) {
    case Qt::Key_Left: d = Direction::Left; break;
    case Qt::Key_Right: d = Direction::Right; break;
    case Qt::Key_Up: d = Direction::Up; break;
    case Qt::Key_Down: d = Direction::Down; break;
    default: break;
    }
    if (!region || !region->window() || !d)
        return false;
    const QQuickItem *from = tvfocus::controlAt(region->window()->activeFocusItem());
    if (!from || !tvfocus::contains(region, from))
        return false;
    const QQuickItem *next = tvfocus::target(region->window(), *d);
    // No target at all gives false: a key that leads nowhere does not leave the region.
    return next && !tvfocus::contains(region, next);
}
