// The first panel request, the device answer, the device-address retry, the partner login and logout,
// and the demo list.
#include "app/session/sign_in.h"

#include "app/session/app_session.h"
#include "app/session/panel_account.h"
#include "app/session/capped_post.h"
#include "app/session/flag_guard.h"
#include "core/log/app_log.h"
#include "core/text/text.h"

namespace {

const QString kLoadError = QStringLiteral("load_error");

QString lit(const char *s) { return QString::fromLatin1(s); }

bool isLettersOrDigits(const QString &code)
{
    // Accepts 1 to 20 characters.
    if (code.isEmpty() || code.size() > 20)
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        // ASCII alone, by number: a letter such as é or a digit of another script is refused,
        // which QChar's own letter test would let through.
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

}  // namespace

SignInFlow::SignInFlow(Host &host, ListOpening &lists, SessionTimers &timers, SessionPhase &stage, OpenList &list,
                       PanelAccount &account, PanelClient &panel, AppLog &log, AppPrefs &prefs, const SessionDelays &delays,
                       Clock *clock)
    : _host(host), _lists(lists), _timers(timers), _stage(stage), _list(list), _account(account), _panel(panel), _log(log),
      _prefs(prefs), _delays(delays), _clock(clock)
{
}

// Failures share one event name; the code says what went wrong and where says in which request.
void SignInFlow::_accessFail(const QString &code, const QString &where) { _log.add(kLoadError, code, where); }

QCoro::Task<void> SignInFlow::retry()
{
    // A second call while one runs does nothing. The flag stays set through applyAnswer, so it
    // also covers the opening of the list.
    if (_retryRunning)
        co_return;
    QPointer<QObject> self(&_life);
    _retryRunning = true;
    const FlagGuard running([self, this] {
        if (self)
            _retryRunning = false;
    });
    _lists.supersede();
    // What the last list left behind is cleared before the phase changes to boot.
    _list.setDemo(false);
    _list.setSteps({});
    _host.setPhase(SessionPhase::Phase::boot);

    PanelPostOptions options;
    options.answer4xx = true;
    options.accessErrors = true;
    const QString path = QStringLiteral("/playlist_information");
    const PanelResponse r = co_await _panel.post(path, options);
    if (!self)
        co_return;
    // Three kinds of failure follow: no answer and an access error both lead to the network phase,
    // the first one logged, while an answer that cannot be used becomes a list issue.
    if (r.failed) {
        _accessFail(lit("transport"), lit("mac_initial"));
        _host.setPhase(SessionPhase::Phase::network);
        co_return;
    }
    if (PanelData::accessError(r.body)) {
        _host.setPhase(SessionPhase::Phase::network);
        co_return;
    }
    if (r.body)
        _timers.checkUpdate();  // not awaited
    const std::optional<JsonObject> data = r.data();
    if (PanelData::isAccessData(data)) {
        co_await applyAnswer(*data);
        co_return;
    }
    _accessFail(lit("invalid_response"), lit("mac_initial"));
    _lists.issue(IssueReason::invalid);
}

// The object is taken by value, so the coroutine owns it across its waits and does not depend on
// the caller's copy.
QCoro::Task<Outcome> SignInFlow::applyAnswer(JsonObject data, bool macRetry)
{
    QPointer<QObject> self(&_life);
    const PanelData answer = PanelData::fromJson(data);
    // Kept before the decision, so whichever phase follows finds the new answer, device key and
    // login options in the account.
    _account.keepAnswer(answer);
    _prefs.setDeviceKey(answer.deviceKey);
    _prefs.setQualityTags(answer.qualityTags);
    _prefs.setHomeLiveChannels(answer.homeLiveChannels);
    // The stored address stays when the answer names none; demoUrl falls back to it.
    if (!answer.demoUrl.isEmpty())
        _prefs.setDemoUrl(answer.demoUrl);

    // The stored id is the list used last and goes into the choice; the id of the chosen list is
    // written after that, for the next answer.
    const PanelDecision decision = answer.decide(_prefs.playlistId());
    switch (decision.outcome) {
    case PanelOutcome::approved: {
        const PanelList list = *decision.list;
        _prefs.setPlaylistId(list.id);
        co_await _lists.open(list);
        if (!self)
            co_return Outcome::sessionGone();
        // Says that the answer was applied. What open returns is not looked at, so a list that did
        // not open is not reported through this outcome.
        co_return Outcome::ok();
    }
    // An expired list is no sign-in error: the issue phase tells the user, so the form gets ok.
    case PanelOutcome::noList: _lists.issue(IssueReason::expired); co_return Outcome::ok();
    case PanelOutcome::pending: break;
    }
    // Pending alone gets here: no list to open, so the sign-in form is shown.
    _lists.supersede();
    // After a device-address retry the user stays on that form. Otherwise the options decide, and
    // with both offered the stored mode does: "mac" gives the mac form, anything else, such as a
    // mode not yet stored, the partner form.
    if (macRetry)
        _stage.setEntry(EntryMode::mac);
    else if (answer.loginOptions.mac && answer.loginOptions.partner)
        _stage.setEntry(_prefs.loginMode() == QLatin1String("mac") ? EntryMode::mac : EntryMode::partner);
    else if (answer.loginOptions.partner)
        _stage.setEntry(EntryMode::partner);
    else
        _stage.setEntry(EntryMode::mac);
    // The form is chosen first, so the entry phase starts with the right one.
    _host.setPhase(SessionPhase::Phase::entry);
    // The same pending answer is a failure here because the user asked for the device to be found;
    // on the first request it is the normal way to the form.
    if (macRetry)
        co_return Outcome::fail(lit("login_mac_not_found"));
    co_return Outcome::ok();
}

QCoro::Task<Outcome> SignInFlow::macRetry()
{
    QPointer<QObject> self(&_life);
    // Stored before the request, so the choice of form is remembered even when the request fails.
    _prefs.setLoginMode(lit("mac"));
    PanelPostOptions options;
    options.answer4xx = true;
    options.accessErrors = true;
    bool timedOut = false;
    const QString path = QStringLiteral("/playlist_information");
    const PanelResponse r = co_await postCapped(_panel, _clock, path, options, _delays.signInCapMs, &timedOut);
    if (!self)
        co_return Outcome::sessionGone();
    if (r.failed) {
        // The log tells a timeout from a transport failure; the user sees the same message for
        // both.
        _accessFail(timedOut ? lit("timeout") : lit("transport"), lit("mac_retry"));
        co_return Outcome::fail(lit("login_err_transport"));
    }
    // The panel's code becomes part of the translation key, so each code it can send needs a text
    // under login_err_.
    if (const auto code = PanelData::accessError(r.body))
        co_return Outcome::fail(QStringLiteral("login_err_") + *code);
    const std::optional<JsonObject> data = r.data();
    if (PanelData::isAccessData(data)) {
        const Outcome applied = co_await applyAnswer(*data, true);
        co_return applied;
    }
    _accessFail(lit("invalid_response"), lit("mac_retry"));
    co_return Outcome::fail(lit("login_err_generic"));
}

QCoro::Task<Outcome> SignInFlow::partnerLogin(QString code, QString username, QString password)
{
    QPointer<QObject> self(&_life);
    // Code and username lose the blanks around them; the password is sent exactly as typed.
    code = text::trim(code);
    username = text::trim(username);
    // Format comes before emptiness: "ab-1" gives the format message even with an empty password,
    // while an empty code passes here and gets the message for missing fields.
    if (!code.isEmpty() && !isLettersOrDigits(code)) {
        _accessFail(lit("form_code_format"), lit("partner_login"));
        co_return Outcome::fail(lit("login_err_code_format"));
    }
    if (code.isEmpty() || username.isEmpty() || password.isEmpty()) {
        _accessFail(lit("form_empty"), lit("partner_login"));
        co_return Outcome::fail(lit("login_err_empty"));
    }
    // Reached once the form is complete, so a mistyped form does not change the remembered mode.
    _prefs.setLoginMode(lit("partner"));

    PanelPostOptions options;
    options.answer4xx = true;
    options.accessErrors = true;
    options.extra = JsonObject{{QStringLiteral("partner_code"), JsonValue(code)},
                               {QStringLiteral("username"), JsonValue(username)},
                               {QStringLiteral("password"), JsonValue(password)},
                               {QStringLiteral("device_key"), JsonValue(_account.deviceKey())}};
    bool timedOut = false;
    const QString path = QStringLiteral("/partner_login");
    const PanelResponse r = co_await postCapped(_panel, _clock, path, options, _delays.signInCapMs, &timedOut);
    if (!self)
        co_return Outcome::sessionGone();
    if (r.failed) {
        _accessFail(timedOut ? lit("timeout") : lit("transport"), lit("partner_login"));
        co_return Outcome::fail(lit("login_err_transport"));
    }
    const std::optional<QString> access = PanelData::accessError(r.body);
    const std::optional<JsonObject> data = r.data();
    if (!access && PanelData::isAccessData(data)) {
        const PanelData answer = PanelData::fromJson(*data);
        // Success needs both the partner's own playlist and at least one list. applyAnswer then
        // goes the same way as for a device answer.
        if (answer.hasOwnPlaylist && !answer.lists.isEmpty()) {
            const Outcome applied = co_await applyAnswer(*data);
            co_return applied;
        }
        // The answer knows the device but holds no partner playlist, so the login gets its own
        // message and the answer is not applied. An own playlist with no lists falls through to
        // the generic error.
        if (!answer.hasOwnPlaylist && !answer.deviceKey.isEmpty() && (*data)[u"urls"].isArray())
            co_return Outcome::fail(lit("login_err_device_access"));
    }
    if (access && *access == QLatin1String("login_disabled")) {
        // The whole value is replaced, so the current demo option is carried over. The entry form
        // moves to mac, as partner login has just been refused.
        _account.setLoginOptions(LoginOptions{true, false, _account.loginOptions().demo});
        _stage.setEntry(EntryMode::mac);
        _host.notify();
        co_return Outcome::fail(lit("login_err_login_disabled"));
    }
    // A refusal with a code is a proper answer and is not logged; an answer that fits none of the
    // cases is.
    if (!access)
        _accessFail(lit("invalid_response"), lit("partner_login"));
    co_return Outcome::fail(QStringLiteral("login_err_") + access.value_or(lit("generic")));
}

QCoro::Task<Outcome> SignInFlow::logoutPartner()
{
    QPointer<QObject> self(&_life);
    PanelPostOptions options;
    options.answer4xx = true;
    options.extra = JsonObject{{QStringLiteral("device_key"), JsonValue(_account.deviceKey())}};
    const QString path = QStringLiteral("/partner_logout");
    // No flag is passed for the timeout, since each failure here ends in the same message.
    const PanelResponse r = co_await postCapped(_panel, _clock, path, options, _delays.signInCapMs, nullptr);
    if (!self)
        co_return Outcome::sessionGone();
    const std::optional<JsonObject> data = r.data();
    // Until this check passes nothing has changed on the device, so after a failed logout the open
    // list and the account stay as they were.
    if (!r.failed && !PanelData::errorCode(r.body) && data) {
        // The partner's list is left before the answer is applied, because applyAnswer may open
        // another list straight away.
        co_await _lists.leaveList();
        if (!self)
            co_return Outcome::sessionGone();
        const Outcome applied = co_await applyAnswer(*data);
        co_return applied;
    }
    co_return Outcome::fail(lit("logout_err"));
}

QString SignInFlow::demoUrl() const
{
    const std::optional<PanelData> &answer = _account.answer();
    // The current answer comes first; the stored address serves before the first answer or when
    // the answer has none.
    if (answer && !answer->demoUrl.isEmpty())
        return answer->demoUrl;
    return _prefs.demoUrl();
}

bool SignInFlow::canDemo() const { return _account.loginOptions().demo && !demoUrl().isEmpty(); }

QCoro::Task<void> SignInFlow::startDemo()
{
    const QString url = demoUrl();
    if (url.isEmpty())
        co_return;
    const PanelList demoList{lit("demo"), url, QString()};
    // Goes straight to the opening, past applyAnswer, so no playlist id is stored here and the
    // kept answer is not replaced.
    co_await _lists.open(demoList, true);
}
