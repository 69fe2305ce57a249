// The session's sign-in flows: the first panel request and its retry, applying a device answer, the
// device-address retry, the partner login and logout, and the demo list.
#pragma once

#include "app/session/outcome.h"
#include "app/session/session_phase.h"
#include "core/json/json.h"
#include "core/panel/panel_data.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class AppLog;
class AppPrefs;
class Clock;
class ListOpening;
class OpenList;
class PanelAccount;
class PanelClient;
class SessionTimers;
struct SessionDelays;

class SignInFlow
{
public:
    // The few session operations the sign-in calls.
    class Host
    {
    public:
        // Also notifies when the phase stays.
        virtual void setPhase(SessionPhase::Phase phase) = 0;
        virtual void notify() = 0;

    protected:
        ~Host() = default;
    };

    // Everything given must outlive the flows; the delays are read when used.
    SignInFlow(Host &host, ListOpening &lists, SessionTimers &timers, SessionPhase &stage, OpenList &list,
               PanelAccount &account, PanelClient &panel, AppLog &log, AppPrefs &prefs, const SessionDelays &delays,
               Clock *clock);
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

    Host &_host;
    ListOpening &_lists;
    SessionTimers &_timers;
    SessionPhase &_stage;
    OpenList &_list;
    PanelAccount &_account;
    PanelClient &_panel;
    AppLog &_log;
    AppPrefs &_prefs;
    const SessionDelays &_delays;
    Clock *_clock;
    bool _retryRunning = false;
    // Its end tells a wait that ends late that the flows are gone; last, so that it goes first.
    QObject _life;
};
