// The arrow keys of a page made of lines stacked top to bottom (the details pages: buttons, versions,
// seasons, episodes, cast, similar titles). Up and Down go from line to line and land on the line's
// preferred control, else the one last left there, else the one nearest below the focus; Left and Right
// stay inside the line. A line that takes the focus is scrolled into view after the frame.
//
// The rules are free functions over rectangles in canvas units (the page's coordinates), like tv_focus.h;
// LineNav applies them to the items of a page:
//
//   LineNav { id: nav; page: root; flickable: scroll; lines: ctl.lines }
//   Item { Component.onCompleted: nav.line("seasons", this, () => tabs.selectedTab) }
//   FocusScope { Keys.onPressed: event => event.accepted = nav.key(event.key) }   // around the lines
//
// A line's controls are the focusable items under it, in tree order; when each of them carries a model
// index (a delegate's `required property int index`), in model order, so ties never depend on the order in
// which a view happened to make its delegates.
#pragma once

#include <QHash>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QPropertyAnimation;
class Frames;
class QQuickWindow;

namespace linenav {

// Left or Right inside a line: the candidate beyond one unit across in that direction with the lowest
// |dx| + 2|dy| between centres (the earlier on a tie). When there is none, a control wrapped onto
// another row of the line is the way on: Right takes the nearest below, Left the nearest above, by the same
// cost. -1 when nothing qualifies.
int pickAcross(const QRectF &from, const QList<QRectF> &candidates, bool right);

// The landing control of a line entered from a control whose centre is at fromCentreX: the least
// (off-screen, |centre x - fromCentreX|), where off-screen means its right edge at 0 or left of it, or its
// left edge at windowWidth or beyond; the earlier on a tie. -1 for no controls.
int pickLanding(const QList<QRectF> &controls, qreal fromCentreX, qreal windowWidth);

// The line after current (down) or before it (up) that has controls, skipping those without; -1 when the
// walk leaves the list.
int stepLine(const QList<int> &controlCounts, int current, bool down);

// One vertical scroll view as the reveal sees it, in its content's coordinates.
struct ScrollSpan
{
    qreal position = 0;  // the current offset
    qreal viewport = 0;
    qreal minimum = 0;
    qreal maximum = 0;
};

// The offset that shows a line spanning [top, bottom]: after an upward move only when its top is above the
// view (its top to the top edge), else only when its bottom is below (its bottom to the bottom edge);
// clamped to the range. None when nothing needs to move.
std::optional<qreal> revealOffset(qreal top, qreal bottom, const ScrollSpan &view, bool up);

}  // namespace linenav

class LineNav : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The item whose coordinates are canvas units and whose width is the window's (the page).
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The page's vertical scroll view (a Flickable); the kit's focus reveal leaves it to the navigator.
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    // The names of the lines on the page now, top to bottom; the page rewrites it as lines come and go.
    Q_PROPERTY(QStringList lines READ lines WRITE setLines NOTIFY linesChanged)
    // The length of a reveal scroll, ms; 0 jumps. The kit's reveal time of 0 (tests) jumps too.
    Q_PROPERTY(int scrollMs MEMBER scrollMs NOTIFY pageChanged)

public:
    // QML makes the navigator: its reveals wait on the canvas's frames, unless a test gives its own.
    explicit LineNav(QObject *parent = nullptr);
    ~LineNav() override;
    void setFrames(Frames *frames) { _frames = frames; }

    QQuickItem *page() const { return _page; }
    void setPage(QQuickItem *page);
    QQuickItem *flickable() const { return _flickable; }
    void setFlickable(QQuickItem *flickable);
    QStringList lines() const { return _lines; }
    void setLines(const QStringList &lines);
    int scrollMs = 180;

    // Registers the item that holds a line's controls. prefer: a function answering the control to land on
    // when the line is entered (or null); without one, an earlier preferred function of the name goes.
    Q_INVOKABLE void line(const QString &name, QQuickItem *item, const QJSValue &prefer = QJSValue());
    // An arrow key pressed on the page (presses and repeats; any other key is not handled).
    Q_INVOKABLE bool key(int key);

    // The focusable controls of a line, in order (empty for an unknown line).
    QList<QQuickItem *> items(const QString &name) const;
    // The line holding the focus, "" when none does.
    Q_INVOKABLE QString currentLine() const;
    QQuickItem *remembered(const QString &name) const { return _remembered.value(name); }

signals:
    void pageChanged();
    void flickableChanged();
    void linesChanged();
    // A line was brought into view (after the frame); tests wait on it.
    void revealed(const QString &name);

private:
    Frames *_frames;
    QString _lineOf(const QQuickItem *item) const;
    QQuickItem *_pick(const QString &name, const QList<QQuickItem *> &controls, QQuickItem *from);
    QRectF _rect(const QQuickItem *item) const;
    void _watchWindow(QQuickWindow *window);
    void _focusChanged();
    void _reveal(const QString &name);
    void _scrollTo(QQuickItem *flickable, qreal to);

    QPointer<QQuickItem> _page;
    QPointer<QQuickItem> _flickable;
    QPointer<QQuickWindow> _window;
    QMetaObject::Connection _focusConnection;
    QStringList _lines;
    QHash<QString, QPointer<QQuickItem>> _handles;
    QHash<QString, QPointer<QQuickItem>> _remembered;
    QHash<QString, QJSValue> _prefer;
    QString _focusedLine;
    bool _up = false;
    QPointer<QPropertyAnimation> _scroll;
};
