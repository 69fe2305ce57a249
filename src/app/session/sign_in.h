// The session's sign-in flows: the first panel request and its retry, applying a device answer, the
// device-address retry, the partner login and logout, and the demo list.
#pragma once

#include "app/session/outcome.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

class AppSession;

class SignInFlow
{
public:
    explicit SignInFlow(AppSession &session) : _s(session) {}
    SignInFlow(const SignInFlow &) = delete;
    SignInFlow &operator=(const SignInFlow &) = delete;

    // The first panel request; ignored while one runs.
    QCoro::Task<void> retry();
    // Applies a device answer: opens the chosen list, shows the list issue or the entry screen.
    // macRetry: the answer of a device-address retry, where a still pending device is an error.
    QCoro::Task<Outcome> applyAnswer(JsonObject data, bool macRetry = false);
    QCoro::Task<Outcome> macRetry();
    QCoro::Task<Outcome> partnerLogin(QString code, QString username, QString password);
    QCoro::Task<Outcome> logoutPartner();
    QCoro::Task<void> startDemo();
    bool canDemo() const;
    QString demoUrl() const;

    // The first panel request runs now.
    bool retrying() const { return _retryRunning; }

private:
    void _accessFail(const QString &code, const QString &where);

    AppSession &_s;
    bool _retryRunning = false;
};
