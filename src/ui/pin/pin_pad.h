// The four-digit PIN entry behind the PIN pad and the two ways of asking for a PIN: the parental gate of
// adult categories and one step of a PIN conversation with the caller's check. The typed digits never
// leave this object but through the completion, are never shown (only how many there are) and are wiped
// when the pad goes away.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class AppSession;

// Compares two PINs in time that depends on their lengths only, not on where they differ.
bool pinEquals(QStringView a, QStringView b);

class PinPadController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the PIN dialog's opener")
    Q_PROPERTY(int typedCount READ typedCount NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)

public:
    static constexpr int length = 4;
    // The refusal text of a complete PIN, or none when it is accepted.
    using Check = std::function<std::optional<QString>(const QString &pin)>;

    explicit PinPadController(Check check = {}, QObject *parent = nullptr);
    ~PinPadController() override;

    int typedCount() const { return int(_typed.size()); }
    QString error() const { return _error.value_or(QString()); }
    bool hasError() const { return _error.has_value(); }
    // A complete PIN passed the check: the pad takes nothing more.
    bool isFinished() const { return _finished; }
    // The PIN that passed, for the opener in C++ only ("" before).
    QString acceptedPin() const { return _accepted; }

    // A digit from an on-screen key or the keyboard; ignored once four are typed.
    Q_INVOKABLE void typeDigit(int digit);
    // Removes the last digit; false when there was none to remove.
    Q_INVOKABLE bool erase();
    // A key press or repeat seen on its way from the focused key; true when the pad used it.
    Q_INVOKABLE bool handleKey(int key, const QString &text);

signals:
    void changed();
    // A complete PIN passed the check; the opener closes the dialog.
    void finished();

private:
    void _wipe();

    Check _check;
    QString _typed;
    QString _accepted;  // the PIN that passed, kept for the opener
    std::optional<QString> _error;
    bool _finished = false;
};

// Shows the PIN dialog (760 wide, dismissible) with the title, the message and the pad, and completes with
// true once the pad finished, false when the dialog was dismissed. The dialog layer closes itself on the
// pad's finished().
using ShowPinDialog = std::function<QCoro::Task<bool>(const QString &title, const QString &message, PinPadController *pad)>;

// The accepted PIN, or none when the dialog was dismissed; without a check every complete PIN passes.
QCoro::Task<std::optional<QString>> askPinStep(ShowPinDialog show, QString title, QString message,
                                               PinPadController::Check check = {});
// True when adult content may be shown: at once when unlocked in this run, else after the right PIN
// (which unlocks the rest of the run, without notifying).
QCoro::Task<bool> askParentalPin(AppSession *session, ShowPinDialog show);
