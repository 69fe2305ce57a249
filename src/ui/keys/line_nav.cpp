/*
 * Moves the focus over a page of stacked lines on arrow keys and scrolls a newly entered line into
 * view. key() finds the focused control and its line, chooses a destination with the rectangle
 * functions and only moves the focus; it never scrolls. The window's focus signal then reaches
 * _focusChanged, which calls _reveal if the line differs, and _reveal waits for a frame before it
 * measures and scrolls. The two halves share _up, which key() sets just before moving the focus
 * and the next _reveal consumes. A line takes part only when it is both registered through line()
 * and named in _lines.
 */
#include "ui/keys/line_nav.h"

#include "ui/canvas/frames.h"
#include "ui/keys/tv_focus.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <limits>

namespace linenav {

namespace {

// Centres this close across count as one column (layouts round).
constexpr qreal kAcross = 1.0;

// Vertical distance counts double, so 100 across on the same row (100) beats 50 across and 30 down
// (110).
qreal cost(const QPointF &d) { return std::abs(d.x()) + 2 * std::abs(d.y()); }

}  // namespace

int pickAcross(const QRectF &from, const QList<QRectF> &candidates, bool right)
{
    const QPointF c = from.center();
    int best = -1, wrapped = -1;
    qreal bestCost = std::numeric_limits<qreal>::infinity(), wrappedCost = bestCost;
    for (int i = 0; i < candidates.size(); ++i) {
        const QPointF d = candidates[i].center() - c;
        // Centres within one unit across are not sideways at all; such a candidate can only
        // qualify through the wrap test below.
        if (right ? d.x() > kAcross : d.x() < -kAcross) {
            if (cost(d) < bestCost) {
                bestCost = cost(d);
                best = i;
            }
        } else if (right ? d.y() > kAcross : d.y() < -kAcross) {
            if (cost(d) < wrappedCost) {
                wrappedCost = cost(d);
                wrapped = i;
            }
        }
    }
    // A sideways candidate wins whatever its cost. With none, Right from (900, 50) with (100, 150)
    // and (300, 150) below costs 1000 and 800, and takes the second.
    return best >= 0 ? best : wrapped;
}

int pickLanding(const QList<QRectF> &controls, qreal fromCentreX, qreal windowWidth)
{
    int best = -1;
    bool bestOff = true;
    qreal bestDistance = std::numeric_limits<qreal>::infinity();
    for (int i = 0; i < controls.size(); ++i) {
        const QRectF &r = controls[i];
        const bool off = r.right() <= 0 || r.left() >= windowWidth;
        const qreal distance = std::abs(r.center().x() - fromCentreX);
        // The first control is taken unconditionally, so a line scrolled wholly off still has a
        // landing. After that being on screen outranks distance: with a width of 1000 and a start
        // at 100, a control over 700..900 replaces one over -200..0, though its centre is 700 away
        // and not 200. The strict comparison keeps the earlier on a tie.
        if (best < 0 || (bestOff && !off) || (off == bestOff && distance < bestDistance)) {
            best = i;
            bestOff = off;
            bestDistance = distance;
        }
    }
    return best;
}

int stepLine(const QList<int> &controlCounts, int current, bool down)
{
    // With counts {2, 0, 3}, down from 0 skips the empty line and gives 2; up from 0 starts at -1
    // and ends at once.
    for (int i = current + (down ? 1 : -1); i >= 0 && i < controlCounts.size(); i += down ? 1 : -1)
        if (controlCounts[i] > 0)
            return i;
    return -1;
}

std::optional<qreal> revealOffset(qreal top, qreal bottom, const ScrollSpan &view, bool up)
{
    // Content that fits leaves no range to scroll in, so the line stays where it is.
    if (view.maximum <= view.minimum)
        return std::nullopt;
    std::optional<qreal> to;
    if (up) {
        if (top < view.position)
            to = top;
    } else if (bottom > view.position + view.viewport) {
        // At position 0 with a viewport of 500, a line over 450..650 asks for 150, which puts its
        // bottom on the lower edge.
        to = bottom - view.viewport;
    }
    if (!to)
        return std::nullopt;
    const qreal clamped = std::clamp(*to, view.minimum, view.maximum);
    if (std::abs(clamped - view.position) < 0.01)
        return std::nullopt;
    return clamped;
}

}  // namespace linenav

namespace {

bool isFlickable(const QQuickItem *item) { return item && item->inherits("QQuickFlickable"); }

// The content may start at an origin other than 0, and the margins widen the range at both ends.
// With origin 0, margins 20 and 40, content 1000 and height 600 it is -20..440. The maximum is
// never below the minimum, as std::clamp requires.
linenav::ScrollSpan spanOf(const QQuickItem *f)
{
    const qreal origin = f->property("originY").toReal();
    const qreal content = f->property("contentHeight").toReal();
    const qreal min = origin - f->property("topMargin").toReal();
    const qreal max = std::max(min, origin + content + f->property("bottomMargin").toReal() - f->height());
    return {f->property("contentY").toReal(), f->height(), min, max};
}

bool shown(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (!p->isVisible())
            return false;
    return item && item->window();
}

// An item counts as its own ancestor, so a handle that has the focus itself still belongs to its
// line.
bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestor)
            return true;
    return false;
}

}  // namespace

LineNav::LineNav(QObject *parent) : QObject(parent), _frames(Frames::canvas()) {}

LineNav::~LineNav()
{
    disconnect(_focusConnection);
    if (_scroll)
        _scroll->stop();
}

void LineNav::setPage(QQuickItem *page)
{
    if (_page == page)
        return;
    if (_page)
        disconnect(_page, nullptr, this, nullptr);
    _page = page;
    if (page) {
        connect(page, &QQuickItem::windowChanged, this, &LineNav::_watchWindow);
        // The signal reports only later changes, so the present window is taken now. A page not in
        // a window yet passes null and is picked up when the signal comes.
        _watchWindow(page->window());
    }
    emit pageChanged();
}

void LineNav::setFlickable(QQuickItem *flickable)
{
    if (_flickable == flickable)
        return;
    // The flag is read by tvfocus::reveal. Clearing it gives the old view back to the kit's own
    // reveal.
    if (_flickable)
        _flickable->setProperty("tavLineNav", false);
    _flickable = flickable;
    // The kit's reveal on focus would centre a control in the page; the navigator reveals whole lines.
    if (flickable)
        flickable->setProperty("tavLineNav", true);
    emit flickableChanged();
}

void LineNav::setLines(const QStringList &lines)
{
    if (_lines == lines)
        return;
    // Only the order and presence of lines change here. Handles, preferences and remembered
    // controls stay under their names, so a line that goes and comes back keeps them.
    _lines = lines;
    emit linesChanged();
}

void LineNav::_watchWindow(QQuickWindow *window)
{
    if (_window == window)
        return;
    // One window is followed at a time; without this the old window's focus changes would still
    // arrive.
    disconnect(_focusConnection);
    _window = window;
    if (window)
        _focusConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &LineNav::_focusChanged);
}

void LineNav::line(const QString &name, QQuickItem *item, const QJSValue &prefer)
{
    if (!item)
        return;
    // Registering a name again replaces its handle. The hash holds a QPointer, so a destroyed
    // handle reads as null and its line as empty.
    _handles.insert(name, item);
    if (prefer.isCallable())
        _prefer.insert(name, prefer);
    else
        _prefer.remove(name);
}

QList<QQuickItem *> LineNav::items(const QString &name) const
{
    QQuickItem *handle = _handles.value(name);
    if (!handle || !shown(handle))
        return {};
    QList<QQuickItem *> controls = tvfocus::focusablesIn(handle);
    // focusablesIn includes the item it is given, and the handle is the container, not one of its
    // controls.
    controls.removeAll(handle);
    // One control without a usable index is enough to keep the whole line in tree order, since
    // mixed indices could not be compared.
    const bool indexed = !controls.isEmpty() && std::all_of(controls.cbegin(), controls.cend(), [](QQuickItem *c) {
        bool ok = false;
        c->property("index").toInt(&ok);
        return ok;
    });
    if (indexed)
        std::stable_sort(controls.begin(), controls.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
    return controls;
}

QString LineNav::_lineOf(const QQuickItem *item) const
{
    if (!item)
        return {};
    // Only names in _lines are searched, so focus under a line the page has dropped gives "".
    // Should handles nest, the one listed first wins.
    for (const QString &name : _lines) {
        QQuickItem *handle = _handles.value(name);
        if (handle && isAncestor(handle, item))
            return name;
    }
    return {};
}

QString LineNav::currentLine() const { return _window ? _lineOf(_window->activeFocusItem()) : QString(); }

QRectF LineNav::_rect(const QQuickItem *item) const
{
    const QRectF local(0, 0, item->width(), item->height());
    return _page ? item->mapRectToItem(_page, local) : item->mapRectToScene(local);
}

bool LineNav::key(int key)
{
    // The answer says whether the key was handled. At the end of a line or of the page it is still
    // true with the focus unmoved; false is for other keys and for focus outside the lines.
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    if (!across && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    QQuickWindow *window = _window ? _window.data() : (_page ? _page->window() : nullptr);
    QQuickItem *focused = window ? tvfocus::controlAt(window->activeFocusItem()) : nullptr;
    if (!focused || !shown(focused))
        return false;
    const QString current = _lineOf(focused);
    if (current.isEmpty())
        return false;

    if (across) {
        QList<QQuickItem *> others = items(current);
        // The focused control leaves the list before the rectangles are built, so the index
        // pickAcross returns fits this list.
        others.removeAll(focused);
        QList<QRectF> rects;
        for (QQuickItem *c : others)
            rects.append(_rect(c));
        const int at = linenav::pickAcross(_rect(focused), rects, key == Qt::Key_Right);
        if (at >= 0)
            others[at]->forceActiveFocus(Qt::OtherFocusReason);
        return true;
    }

    const bool down = key == Qt::Key_Down;
    // Stored before the focus moves, so that coming back to this line can land here again.
    _remembered.insert(current, focused);
    // Both lists run parallel to _lines. Hidden or unregistered lines count 0 and are stepped
    // over.
    QList<int> counts;
    QList<QList<QQuickItem *>> controls;
    for (const QString &name : _lines) {
        controls.append(items(name));
        counts.append(int(controls.last().size()));
    }
    const int to = linenav::stepLine(counts, int(_lines.indexOf(current)), down);
    if (to < 0)
        return true;
    // Has to precede forceActiveFocus: the focus signal runs _focusChanged and _reveal inside that
    // call, and _reveal reads the flag there.
    _up = !down;
    if (QQuickItem *target = _pick(_lines[to], controls[to], focused))
        target->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

QQuickItem *LineNav::_pick(const QString &name, const QList<QQuickItem *> &controls, QQuickItem *from)
{
    auto it = _prefer.find(name);
    if (it != _prefer.end()) {
        // A copy, so it stays valid if the script calls line() and changes the hash while it runs.
        QJSValue fn = *it;
        QQuickItem *preferred = qobject_cast<QQuickItem *>(fn.call().toQObject());
        // An answer that is null, hidden or in another line is ignored, and the choice falls to
        // the remembered control and then to geometry.
        if (preferred && controls.contains(preferred))
            return preferred;
    }
    if (QQuickItem *r = _remembered.value(name); r && controls.contains(r))
        return r;
    QList<QRectF> rects;
    for (QQuickItem *c : controls)
        rects.append(_rect(c));
    const qreal width = _page ? _page->width() : (from->window() ? from->window()->width() : 0);
    const int at = linenav::pickLanding(rects, _rect(from).center().x(), width);
    return at >= 0 ? controls[at] : nullptr;
}

void LineNav::_focusChanged()
{
    const QString now = _window ? _lineOf(_window->activeFocusItem()) : QString();
    // Moves inside a line scroll nothing. Leaving all lines stores "", so coming back to the same
    // line reveals it again.
    if (now == _focusedLine)
        return;
    _focusedLine = now;
    if (!now.isEmpty())
        _reveal(now);
}

void LineNav::_reveal(const QString &name)
{
    const bool up = _up;
    // Used up at once, so a later focus change that no Up key caused is revealed as a downward
    // one.
    _up = false;
    QPointer<QQuickItem> handle = _handles.value(name);
    _frames->afterFrame(this, [this, name, handle, up] {
        if (!handle || !shown(handle) || !_lines.contains(name))
            return;
        // Going up to the first line scrolls to the very start, which also shows whatever stands
        // above that line.
        if (up && _lines.first() == name) {
            if (_flickable && isFlickable(_flickable)) {
                const linenav::ScrollSpan s = spanOf(_flickable);
                _scrollTo(_flickable, s.minimum);
            }
            emit revealed(name);
            return;
        }
        // Goes outward through the scroll views around the line, measuring the whole line in the
        // content of each. A view without vertical range, such as a row that scrolls sideways
        // only, is left alone.
        for (QQuickItem *f = handle->parentItem(); f; f = f->parentItem()) {
            if (!isFlickable(f))
                continue;
            QQuickItem *content = f->property("contentItem").value<QQuickItem *>();
            if (!content)
                continue;
            const QRectF box = handle->mapRectToItem(content, QRectF(0, 0, handle->width(), handle->height()));
            if (const auto to = linenav::revealOffset(box.top(), box.bottom(), spanOf(f), up))
                _scrollTo(f, *to);
        }
        emit revealed(name);
    });
}

void LineNav::_scrollTo(QQuickItem *flickable, qreal to)
{
    // A scroll still running is cancelled: the next starts from where the page stands.
    if (_scroll)
        _scroll->stop();
    // The kit's duration serves only as a switch: at 0 the scroll jumps, at any positive value
    // scrollMs sets the length.
    const int ms = TvFocus::instance()->revealDuration() <= 0 ? 0 : scrollMs;
    if (ms <= 0) {
        flickable->setProperty("contentY", to);
        return;
    }
    // The animation is tied to the view it was made for, so another view needs a new one.
    if (!_scroll || _scroll->targetObject() != flickable) {
        delete _scroll;
        _scroll = new QPropertyAnimation(flickable, "contentY", this);
        _scroll->setEasingCurve(QEasingCurve::OutCubic);
    }
    _scroll->setDuration(ms);
    _scroll->setStartValue(flickable->property("contentY"));
    _scroll->setEndValue(to);
    _scroll->start();
}
