// The outcome of a user-facing session operation: ok, or the translation key of the message the screen
// shows. A session that goes away during the call is an error, never a success.
#pragma once

#include <QString>

class Outcome
{
public:
    static Outcome ok() { return Outcome(); }
    static Outcome fail(QString key) { return Outcome(std::move(key)); }
    static Outcome sessionGone() { return Outcome(goneKey()); }
    static QString goneKey() { return QStringLiteral("session_gone"); }

    bool isOk() const { return _error.isEmpty(); }
    // Empty when ok.
    const QString &error() const { return _error; }
    bool operator==(const Outcome &o) const = default;

private:
    Outcome() = default;
    explicit Outcome(QString key) : _error(key.isEmpty() ? QStringLiteral("login_err_generic") : std::move(key)) {}
    QString _error;
};
