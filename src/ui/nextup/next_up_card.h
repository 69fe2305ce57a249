// The next-episode card's rules: which of its two buttons is selected, the remote's keys over them, and
// when the selected button takes the focus. The player owns the count and the actions; the card has no
// timer of its own.
#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

class Frames;
class NextUpCardController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int secondsLeft READ secondsLeft WRITE setSecondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY secondsLeftChanged)
    // The card may hold the focus only while active (the player's controls are hidden).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // 0 = watch, 1 = decline.
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)

public:
    enum Button { watchButton = 0, declineButton = 1 };
    Q_ENUM(Button)

    explicit NextUpCardController(QObject *parent = nullptr);

    int secondsLeft() const { return _seconds; }
    void setSecondsLeft(int seconds);
    QString countdownText() const;
    bool active() const { return _active; }
    void setActive(bool active);
    int selected() const { return _selected; }
    // Where the focus waits for the next frame: a view's canvas (set as the view makes it), else the next
    // turn of the event loop.
    void setFrames(Frames *frames) { _frames = frames; }

    // Made by a view: the focus waits for the window's next frame.
    void classBegin() override;
    void componentComplete() override {}

    // The view is complete: a card created active takes the focus after the first frame.
    Q_INVOKABLE void start();
    // A button took the focus (key, pointer or code): it becomes the selected one.
    Q_INVOKABLE void buttonFocused(int index);
    // Select a button and focus it.
    Q_INVOKABLE void go(int index);
    // A key press (autoRepeat false) or repeat seen on its way from a button; true when handled.
    Q_INVOKABLE bool handleKey(int key, bool autoRepeat);

signals:
    void secondsLeftChanged();
    void activeChanged();
    void selectedChanged();
    void watch();
    void decline();
    void showOsd();
    // The view gives the focus to that button.
    void focusButton(int index);

private:
    void _grab();
    void _select(int index);

    int _seconds = 0;
    bool _active = false;
    bool _started = false;
    int _selected = watchButton;
    Frames *_frames = nullptr;
};
