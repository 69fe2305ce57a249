/*
 * Handles keys through one application-wide event filter that sees the same key press twice: at
 * the window, before any item, and again at the content item if no item accepted it. The window
 * pass updates the stopwatch and the mode flags, lets the safety net claim keys and settles Tab;
 * the later pass looks the key up as an intent and runs that intent's action. The actions leave
 * focus search and scrolling to tvfocus, and Back to a navigator found by its maybePop() method.
 * At both passes a true result consumes the key, and false lets it travel on. The flags, scope,
 * stopwatch and typed-in field live in a single shared instance.
 */
#include "ui/keys/tv_keys.h"

#include "core/time/clock.h"
#include "ui/keys/tv_focus.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QJSEngine>
#include <QKeyEvent>
#include <QPointerEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The modifiers that take part in matching. The keypad modifier is left out, so a key that carries
// it still matches a row with no modifiers.
constexpr Qt::KeyboardModifiers kMatched = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
// A keyed scroll moves one line this far (design units); a page is this share of the viewport.
constexpr qreal kLine = 50;
constexpr qreal kPage = 0.8;

// The keys that turn remote-control mode on and rest the pointer. Space, Escape, Back and the page
// keys have shortcuts but leave both flags as they are.
bool isNavKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return true;
    default: return false;
    }
}

std::optional<tvfocus::Direction> arrowOf(int key)
{
    switch (key) {
    case Qt::Key_Left: return tvfocus::Direction::Left;
    case Qt::Key_Right: return tvfocus::Direction::Right;
    case Qt::Key_Up: return tvfocus::Direction::Up;
    case Qt::Key_Down: return tvfocus::Direction::Down;
    default: return std::nullopt;
    }
}

// Answers true for a control that has a tapped() signal even when it is not actionable: the key is
// then swallowed without effect instead of travelling on.
bool activate(QQuickWindow *window)
{
    QQuickItem *control = tvfocus::controlAt(window->activeFocusItem());
    if (!control || control->metaObject()->indexOfSignal("tapped()") < 0)
        return false;
    if (control->property("actionable").toBool())
        QMetaObject::invokeMethod(control, "tapped");
    return true;
}

TvKeys::Action moveAction(tvfocus::Direction d)
{
    return [d](QQuickWindow *w) { return tvfocus::move(w, d); };
}

// For a line, delta is a distance; for a page it is a signed share of the viewport, so -0.8 goes
// back four fifths of it. Without a focused item below the content item, the scroll starts from
// the scope.
TvKeys::Action scrollAction(Qt::Orientation axis, qreal delta, bool page)
{
    return [=](QQuickWindow *w) {
        QQuickItem *from = w->activeFocusItem();
        if (!from || from == w->contentItem())
            from = tvfocus::scopeFor(w);
        return tvfocus::scrollBy(from, axis, delta, page);
    };
}

}  // namespace

TvKeys::TvKeys(QObject *parent) : QObject(parent) {}

TvKeys *TvKeys::instance()
{
    static TvKeys *keys = new TvKeys;
    return keys;
}

TvKeys *TvKeys::create(QQmlEngine *, QJSEngine *)
{
    TvKeys *keys = instance();
    // The instance is a static shared with C++ callers, so the QML engine must not take ownership
    // and delete it.
    QJSEngine::setObjectOwnership(keys, QJSEngine::CppOwnership);
    return keys;
}

void TvKeys::install(bool tv)
{
    TvKeys *keys = instance();
    // Set before the installed check, so that repeated calls still change the mode.
    keys->setModoControle(tv);
    if (keys->_installed)
        return;
    // Without an application object nothing is marked as installed, so a later call can still
    // install the filter.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(keys);
        keys->_installed = true;
        keys->_touchStopwatch();
    }
}

bool TvKeys::installed() { return instance()->_installed; }

void TvKeys::setModoControle(bool on)
{
    if (_modoControle == on)
        return;
    _modoControle = on;
    emit modoControleChanged();
}

void TvKeys::setPointerResting(bool on)
{
    if (_pointerResting == on)
        return;
    _pointerResting = on;
    emit pointerRestingChanged();
}

qint64 TvKeys::_now() const { return (_clock ? _clock : Clock::system())->monotonicMs(); }

// Starts the stopwatch only if it has no value yet. It is const, working on a mutable field,
// because a mere read through sinceLastKey() may be its first use.
void TvKeys::_touchStopwatch() const
{
    if (!_stopwatchMs)
        _stopwatchMs = _now();
}

void TvKeys::_restartStopwatch() { _stopwatchMs = _now(); }

qint64 TvKeys::sinceLastKey() const
{
    _touchStopwatch();
    // With the stopwatch at 1000 and the clock at 4500 this gives 3500. A clock that reads earlier
    // than the stopwatch gives 0, never a negative time.
    return std::max<qint64>(_now() - *_stopwatchMs, 0);
}

void TvKeys::setClock(Clock *clock)
{
    if (_clock == clock)
        return;
    _clock = clock;
    // Times of two clocks do not compare: the stopwatch starts again on the new one.
    _stopwatchMs = _now();
}

QQuickItem *TvKeys::scope() const { return _scope; }

void TvKeys::setScope(QQuickItem *scope)
{
    if (_scope == scope)
        return;
    // Held as a QPointer: it turns null by itself when the item is destroyed, and scopeChanged is
    // not emitted then.
    _scope = scope;
    emit scopeChanged();
}

// Each pair of key and modifiers occurs once, so the order of the rows does not matter. Shift+Tab
// has two rows because it can arrive as Tab or as Backtab.
QList<TvKeys::Shortcut> TvKeys::shortcutsFor()
{
    const Qt::KeyboardModifiers none;
    return {
        {Qt::Key_Return, none, Intent::Activate},
        {Qt::Key_Enter, none, Intent::Activate},  // the numeric pad's (it carries the keypad modifier)
        {Qt::Key_Space, none, Intent::Activate},
        {Qt::Key_Select, none, Intent::Activate},
        {Qt::Key_Escape, none, Intent::Back},
        {Qt::Key_Back, none, Intent::Back},
        {Qt::Key_Tab, none, Intent::Next},
        {Qt::Key_Tab, Qt::ShiftModifier, Intent::Previous},
        {Qt::Key_Backtab, Qt::ShiftModifier, Intent::Previous},
        {Qt::Key_Backtab, none, Intent::Previous},
        {Qt::Key_Left, none, Intent::MoveLeft},
        {Qt::Key_Right, none, Intent::MoveRight},
        {Qt::Key_Up, none, Intent::MoveUp},
        {Qt::Key_Down, none, Intent::MoveDown},
        {Qt::Key_Left, Qt::MetaModifier, Intent::ScrollLeft},
        {Qt::Key_Right, Qt::MetaModifier, Intent::ScrollRight},
        {Qt::Key_Up, Qt::MetaModifier, Intent::ScrollUp},
        {Qt::Key_Down, Qt::MetaModifier, Intent::ScrollDown},
        {Qt::Key_PageUp, none, Intent::PageUp},
        {Qt::Key_PageDown, none, Intent::PageDown},
    };
}

std::optional<TvKeys::Intent> TvKeys::intentFor(const QKeyEvent *event)
{
    static const QList<Shortcut> table = shortcutsFor();
    // Matching is exact after the mask: Enter with the keypad modifier becomes Enter with none and
    // activates, while Shift+Up finds no row and yields no intent.
    const Qt::KeyboardModifiers mods = event->modifiers() & kMatched;
    for (const Shortcut &s : table)
        if (s.key == event->key() && s.modifiers == mods)
            return s.intent;
    return std::nullopt;
}

QHash<TvKeys::Intent, TvKeys::Action> TvKeys::actions()
{
    using tvfocus::Direction;
    return {
        {Intent::Activate, activate},
        {Intent::Back, BackAction::invoke},
        {Intent::Next, [](QQuickWindow *w) { return tvfocus::traverse(w, true); }},
        {Intent::Previous, [](QQuickWindow *w) { return tvfocus::traverse(w, false); }},
        {Intent::MoveLeft, moveAction(Direction::Left)},
        {Intent::MoveRight, moveAction(Direction::Right)},
        {Intent::MoveUp, moveAction(Direction::Up)},
        {Intent::MoveDown, moveAction(Direction::Down)},
        {Intent::ScrollLeft, scrollAction(Qt::Horizontal, -kLine, false)},
        {Intent::ScrollRight, scrollAction(Qt::Horizontal, kLine, false)},
        {Intent::ScrollUp, scrollAction(Qt::Vertical, -kLine, false)},
        {Intent::ScrollDown, scrollAction(Qt::Vertical, kLine, false)},
        {Intent::PageUp, scrollAction(Qt::Vertical, -kPage, true)},
        {Intent::PageDown, scrollAction(Qt::Vertical, kPage, true)},
    };
}

bool TvKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
            // The window stage: once per event, before any item.
            if (_safetyNet(window, key))
                return true;
            const auto intent = intentFor(key);
            // Tab is decided here: text fields and Qt's own chain would otherwise traverse the whole
            // window, past the top route or modal.
            if (intent == Intent::Next || intent == Intent::Previous) {
                // The traversal's own result is dropped: Tab is consumed whenever the scope has a
                // focusable control, even if the focus did not move. Only in a scope without any
                // does it go on to the items.
                actions().value (*intent)(window);
                return !tvfocus::focusablesIn(tvfocus::scopeFor(window)).isEmpty();
            }
            // With no focus item Qt hands the key to no item: the root stage is now.
            if (!window->activeFocusItem())
                return _shortcuts(window, key);
            return false;
        }
        // The root stage: the key reached the content item, so no item took it.
        if (auto *item = qobject_cast<QQuickItem *>(watched);
            item && item->window() && item == item->window()->contentItem())
            return _shortcuts(item->window(), key);
        return false;
    }
    case QEvent::MouseMove:
        if (qobject_cast<QWindow *>(watched))
            setPointerResting(false);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: {
        if (qobject_cast<QWindow *>(watched))
            setPointerResting(false);
        // The pointer route, at the window only: a touch turns remote-control mode off, a mouse leaves it.
        if (!qobject_cast<QWindow *>(watched))
            return false;
        // The cast holds because mouse presses and touch begins are both pointer events.
        const QPointingDevice *device = static_cast<QPointerEvent *>(event)->pointingDevice();
        if (device && device->type() == QInputDevice::DeviceType::TouchScreen)
            setModoControle(false);
        return false;
    }
    default: return false;
    }
}

// Answers true to consume the key before any item sees it. The order matters: the stopwatch and
// mode come first so that consumed keys count too, then Select and plain Return or Enter, then the
// typing record, and last the arrows.
bool TvKeys::_safetyNet(QQuickWindow *window, QKeyEvent *event)
{
    // Releases reach here as KeyRelease and are never seen; presses and repeats restart the stopwatch.
    _restartStopwatch();
    const int key = event->key();
    if (isNavKey(key)) {
        setModoControle(true);
        setPointerResting(true);
    }
    QQuickItem *focus = window->activeFocusItem();
    // Focus on the content item means that no control has it, so it is treated as no focus below.
    if (focus == window->contentItem())
        focus = nullptr;

    QQuickItem *field = tvfocus::textFieldAt(focus);
    // Select in a field asks for the keyboard whether or not something was typed; elsewhere it
    // goes on and can end as Activate.
    if (key == Qt::Key_Select) {
        if (field) {
            QGuiApplication::inputMethod()->show();
            return true;
        }
        return false;
    }
    // A remote's OK arrives here as Return or Enter: in a field nobody has typed into since it took the
    // focus it asks for the on-screen keyboard; after typing on a physical keyboard it submits.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(event->modifiers() & kMatched)) {
        if (field && _typedIn != field && !QGuiApplication::inputMethod()->isVisible()) {
            QGuiApplication::inputMethod()->show();
            return true;
        }
        return false;
    }
    // The on-screen keyboard types by sending key events too: only typing while it is away counts.
    if (field && !event->text().isEmpty() && event->text().at(0).isPrint() && !QGuiApplication::inputMethod()->isVisible()) {
        _typedIn = field;
        // Drops the previous connection first, so that repeated typing keeps a single handler. The
        // first focus change clears the mark, and a field focused again counts as untouched.
        disconnect(_typedFocus);
        _typedFocus = connect(window, &QQuickWindow::activeFocusItemChanged, this, [this] {
            disconnect(_typedFocus);
            _typedIn = nullptr;
        });
    }
    const auto arrow = arrowOf(key);
    // Arrows with a modifier pass through: Shift+Left stays with the field, and Meta+Up can reach
    // the scroll shortcut.
    if (!arrow || (event->modifiers() & kMatched))
        return false;
    // The focus is nowhere, or on a focus scope that is not itself a control. The arrow then only
    // lands on the first control, whatever its direction, and the next press moves from there.
    if (!focus || ((focus->flags() & QQuickItem::ItemIsFocusScope) && !tvfocus::isFocusable(focus))) {
        QQuickItem *scope = focus ? focus : tvfocus::scopeFor(window);
        // A scope that already remembers a visible focus item keeps it, and the key takes its
        // normal path.
        if (scope->scopedFocusItem() && scope->scopedFocusItem()->isVisible())
            return false;
        const QList<QQuickItem *> items = tvfocus::focusablesIn(scope);
        if (items.isEmpty())
            return false;
        items.first()->forceActiveFocus(Qt::TabFocusReason);
        return items.first()->hasActiveFocus();
    }
    // Up and Down are consumed even when there is no control to move to, so the field does not
    // receive them; Left and Right still reach it for the cursor.
    if ((*arrow == tvfocus::Direction::Up || *arrow == tvfocus::Direction::Down) && tvfocus::textFieldAt(focus)) {
        tvfocus::move(window, *arrow, true);
        return true;
    }
    return false;
}

bool TvKeys::_shortcuts(QQuickWindow *window, QKeyEvent *event)
{
    static const QHash<Intent, Action> table = actions();
    const auto intent = intentFor(event);
    if (!intent)
        return false;
    // Relies on actions() having an entry for each Intent: a missing one would yield an empty
    // function, and calling that throws. A new intent needs its action there.
    return table.value(*intent)(window);
}

// --- BackAction ----------------------------------------------------------------------------------------

bool BackAction::invoke(QQuickWindow *window)
{
    QObject *navigator = nullptr;
    // Climbs from the focus, so the nearest navigator wins over those around it. The lookup needs
    // the full signature with parentheses, while invokeMethod takes the bare name.
    for (QQuickItem *p = window ? window->activeFocusItem() : nullptr; p && !navigator; p = p->parentItem())
        if (p->metaObject()->indexOfMethod("maybePop()") >= 0)
            navigator = p;
    if (!navigator)
        navigator = TvKeys::instance()->rootNavigator();
    if (!navigator)
        return false;
    // What maybePop() answers is not read: Back counts as handled as soon as a navigator exists,
    // even if no page was popped.
    QMetaObject::invokeMethod(navigator, "maybePop");
    return true;
}
