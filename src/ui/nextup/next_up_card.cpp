/*
 * Keeps which of two buttons is selected and turns remote keys into signals; it moves no focus
 * itself. A focus request goes out through focusButton, and the view reports back through
 * buttonFocused, which updates the same selection. The first request needs both start() and the
 * active state, in either order, and waits for a later frame or event loop turn.
 */
#include "ui/nextup/next_up_card.h"

#include "ui/canvas/frames.h"
#include "ui/strings/tav_strings.h"

#include <QPointer>
#include <QTimer>

NextUpCardController::NextUpCardController(QObject *parent) : QObject(parent)
{
    // A new language changes the countdown's wording but not its number, so the number's notify
    // signal is reused to make bindings read the text again.
    connect(Strings::changes(), &StringsCore::langChanged, this, &NextUpCardController::secondsLeftChanged);
}

void NextUpCardController::classBegin()
{
    if (!_frames)
        _frames = Frames::canvas();
}

void NextUpCardController::setSecondsLeft(int seconds)
{
    if (_seconds == seconds)
        return;
    _seconds = seconds;
    emit secondsLeftChanged();
}

QString NextUpCardController::countdownText() const
{
    return Strings::tr(QStringLiteral("next_up_in"), {{QStringLiteral("n"), _seconds}});
}

void NextUpCardController::setActive(bool active)
{
    if (_active == active)
        return;
    _active = active;
    emit activeChanged();
    // Before start() the activation is only stored; whichever of start() and setActive(true) comes
    // last makes the request.
    if (_active && _started)
        _grab();
}

void NextUpCardController::start()
{
    if (_started)
        return;
    _started = true;
    if (_active)
        _grab();
}

void NextUpCardController::_grab()
{
    QPointer<NextUpCardController> self(this);
    auto action = [self] {
        // Still shown and still active after the frame.
        if (self && self->_active)
            emit self->focusButton(self->_selected);
    };
    if (_frames)
        _frames->afterFrame(this, action);
    else
        QTimer::singleShot(0, this, action);
}

void NextUpCardController::_select(int index)
{
    // Other indexes are dropped, so the selection stays 0 or 1; handleKey relies on this when it
    // treats everything but decline as watch.
    if (index != watchButton && index != declineButton)
        return;
    if (_selected == index)
        return;
    _selected = index;
    emit selectedChanged();
}

void NextUpCardController::buttonFocused(int index) { _select(index); }

void NextUpCardController::go(int index)
{
    if (index != watchButton && index != declineButton)
        return;
    _select(index);
    emit focusButton(index);
}

bool NextUpCardController::handleKey(int key, bool autoRepeat)
{
    switch (key) {
    case Qt::Key_Left: go(watchButton); return true;
    case Qt::Key_Right: go(declineButton); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Once per press: holding the key does not run it again.
        if (!autoRepeat)
            emit showOsd();
        return true;
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!autoRepeat) {
            if (_selected == declineButton)
                emit decline();
            else
                emit watch();
        }
        return true;
    default: return false;
    }
}
