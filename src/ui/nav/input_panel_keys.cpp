#include "ui/nav/input_panel_keys.h"

#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QTimer>
#include <limits>

namespace {

// A key of the keyboard: an item with the key and text of the keyboard's keys, one that does something.
bool isKey(const QQuickItem *item)
{
    if (!item->isVisible() || !item->isEnabled() || item->width() <= 0 || item->height() <= 0)
        return false;
    const QMetaObject *mo = item->metaObject();
    if (mo->indexOfProperty("key") < 0 || mo->indexOfProperty("functionKey") < 0 || mo->indexOfProperty("noKeyEvent") < 0)
        return false;
    // The fillers that pad rows.
    return item->property("key").toInt() != Qt::Key_unknown || item->property("functionKey").toBool();
}

void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible())
        return;
    if (isKey(item)) {
        out.append(item);
        return;
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *c : children)
        collect(c, out);
}

QRectF sceneBox(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

}  // namespace

InputPanelKeys::InputPanelKeys(QObject *parent) : QObject(parent) {}

InputPanelKeys::~InputPanelKeys()
{
    disconnect(_layoutConnection);
    if (_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void InputPanelKeys::setPanel(QQuickItem *panel)
{
    if (_panel == panel)
        return;
    _panel = panel;
    _setCurrent(nullptr);
    disconnect(_layoutConnection);
    _layoutLoader = nullptr;
    if (_active)
        _watchLayout();
    emit panelChanged();
}

void InputPanelKeys::setActive(bool on)
{
    if (_active == on)
        return;
    _active = on;
    QCoreApplication *app = QCoreApplication::instance();
    if (app) {
        // In front of the key layer's own filter, which would take the arrows out of the text field.
        app->removeEventFilter(this);
        _filtering = on;
        if (on)
            app->installEventFilter(this);
    }
    // The keys are laid out once the keyboard is shown: the highlight goes on then, or when the layout
    // arrives.
    if (on) {
        _watchLayout();
        QTimer::singleShot(0, this, [this] {
            if (_active)
                _setCurrent(_resolve());
        });
    } else {
        // The keyboard goes away with the field's focus but stays asked for, and would come back by
        // itself on the next field the focus passes through: it comes only when asked for again.
        QGuiApplication::inputMethod()->hide();
    }
    emit activeChanged();
}

void InputPanelKeys::_watchLayout()
{
    if (!_panel || _layoutLoader)
        return;
    _layoutLoader = _panel->findChild<QQuickItem *>(QStringLiteral("keyboardLayoutLoader"));
    if (!_layoutLoader)
        return;
    _layoutConnection = connect(_layoutLoader, SIGNAL(itemChanged()), this, SLOT(_layoutArrived()));
}

void InputPanelKeys::_layoutArrived()
{
    if (!_active)
        return;
    QTimer::singleShot(0, this, [this] {
        if (_active)
            _setCurrent(_resolve());
    });
}

void InputPanelKeys::_polish() const
{
    if (_panel)
        tvfocus::polish(_panel->window());
}

QList<QQuickItem *> InputPanelKeys::keys() const
{
    QList<QQuickItem *> out;
    _polish();
    if (_panel)
        collect(_panel, out);
    return out;
}

QRectF InputPanelKeys::currentRect() const
{
    if (!_current || !_panel)
        return {};
    return _current->mapRectToItem(_panel, QRectF(0, 0, _current->width(), _current->height()));
}

void InputPanelKeys::_setCurrent(QQuickItem *key)
{
    if (_current == key)
        return;
    if (_current)
        disconnect(_current, nullptr, this, nullptr);
    _current = key;
    if (key) {
        _lastCentre = sceneBox(key).center();
        // A key that moves (the layout laid out again) moves the highlight with it.
        for (auto signal :
             {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged, &QQuickItem::heightChanged})
            connect(key, signal, this, &InputPanelKeys::currentChanged);
        connect(key, &QQuickItem::visibleChanged, this, [this] { _setCurrent(_resolve()); });
    }
    emit currentChanged();
}

// The highlighted key, or after a change of layout the key where the highlight was (else the nearest).
QQuickItem *InputPanelKeys::_resolve()
{
    if (_current && isKey(_current))
        return _current;
    const QList<QQuickItem *> all = keys();
    if (all.isEmpty())
        return nullptr;
    if (_lastCentre.isNull())
        return all.first();
    QQuickItem *best = nullptr;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (QQuickItem *k : all) {
        const QRectF box = sceneBox(k);
        if (box.contains(_lastCentre))
            return k;
        const QPointF d = box.center() - _lastCentre;
        const qreal distance = d.x() * d.x() + d.y() * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    return best;
}

bool InputPanelKeys::move(int arrowKey)
{
    QQuickItem *from = _resolve();
    if (!from) {
        _setCurrent(nullptr);
        return false;
    }
    if (from != _current) {
        _setCurrent(from);
        return true;
    }
    tvfocus::Direction d;
    switch (arrowKey) {
    case Qt::Key_Left: d = tvfocus::Direction::Left; break;
    case Qt::Key_Right: d = tvfocus::Direction::Right; break;
    case Qt::Key_Up: d = tvfocus::Direction::Up; break;
    case Qt::Key_Down: d = tvfocus::Direction::Down; break;
    default: return false;
    }
    QList<QQuickItem *> all = keys();
    all.removeAll(from);
    QList<QRectF> boxes;
    for (QQuickItem *k : std::as_const(all))
        boxes.append(sceneBox(k));
    const int best = tvfocus::bestCandidate(sceneBox(from), boxes, d);
    if (best < 0)
        return false;
    _setCurrent(all[best]);
    return true;
}

bool InputPanelKeys::press()
{
    _polish();
    QQuickItem *key = _resolve();
    _setCurrent(key);
    QQuickWindow *window = key ? key->window() : nullptr;
    if (!window)
        return false;
    // A click on the key, so every kind of key (letters, shift, symbols, backspace, enter) does its own.
    const QPointF at = sceneBox(key).center();
    const QPointF global = window->mapToGlobal(at);
    const QPointingDevice *mouse = QPointingDevice::primaryPointingDevice();
    _pressing = true;
    QMouseEvent down(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, mouse);
    QCoreApplication::sendEvent(window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, mouse);
    QCoreApplication::sendEvent(window, &up);
    _pressing = false;
    return true;
}

bool InputPanelKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (!_active || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    // Only the user's keys: the keyboard's own (its Enter sends Return to the field) pass on.
    if (!event->spontaneous() || _pressing)
        return false;
    // Once per event: at the window.
    if (!qobject_cast<QQuickWindow *>(watched) || !_panel || _panel->window() != watched)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (event->type() == QEvent::KeyPress) {
            TvKeys::instance()->setModoControle(true);
            move(key->key());
        }
        return true;
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->type() == QEvent::KeyPress) {
            TvKeys::instance()->setModoControle(true);
            press();
        }
        return true;
    default: return false;
    }
}
