// The first panel request, the device answer, the device-address retry, the partner login and logout,
// and the demo list.
#include "app/session/sign_in.h"

#include "app/session/app_session.h"
#include "app/session/flag_guard.h"
#include "core/log/app_log.h"
#include "core/text/text.h"

namespace {

const QString kLoadError = QStringLiteral("load_error");

QString lit(const char *s) { return QString::fromLatin1(s); }

bool isLettersOrDigits(const QString &code)
{
    if (code.isEmpty() || code.size() > 20)
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

}  // namespace

void SignInFlow::_accessFail(const QString &code, const QString &where) { _s.log.add(kLoadError, code, where); }

QCoro::Task<void> SignInFlow::retry()
{
    if (_retryRunning)
        co_return;
    QPointer<AppSession> self(&_s);
    _retryRunning = true;
    const FlagGuard running([self, this] {
        if (self)
            _retryRunning = false;
    });
    _s._supersede();
    _s.list().setDemo(false);
    _s.list().setSteps({});
    _s._setPhase(AppSession::Phase::boot);

    PanelPostOptions options;
    options.answer4xx = true;
    options.accessErrors = true;
    const QString path = QStringLiteral("/playlist_information");
    const PanelResponse r = co_await _s.panel.post(path, options);
    if (!self)
        co_return;
    if (r.failed) {
        _accessFail(lit("transport"), lit("mac_initial"));
        _s._setPhase(AppSession::Phase::network);
        co_return;
    }
    if (PanelData::accessError(r.body)) {
        _s._setPhase(AppSession::Phase::network);
        co_return;
    }
    if (r.body)
        _s._timers.checkUpdate();  // not awaited
    const std::optional<JsonObject> data = r.data();
    if (PanelData::isAccessData(data)) {
        co_await applyAnswer(*data);
        co_return;
    }
    _accessFail(lit("invalid_response"), lit("mac_initial"));
    _s._lists.issue(IssueReason::invalid);
}

QCoro::Task<Outcome> SignInFlow::applyAnswer(JsonObject data, bool macRetry)
{
    QPointer<AppSession> self(&_s);
    const PanelData answer = PanelData::fromJson(data);
    _s.panelData = answer;
    _s.deviceKey = answer.deviceKey;
    _s.prefs.setDeviceKey(_s.deviceKey);
    _s.prefs.setQualityTags(answer.qualityTags);
    _s.prefs.setHomeLiveChannels(answer.homeLiveChannels);
    if (!answer.demoUrl.isEmpty())
        _s.prefs.setDemoUrl(answer.demoUrl);
    _s.messages = answer.messages;
    _s.loginOptions = answer.loginOptions;
    _s.webAddress = answer.webAddress;
    _s.loginSource = answer.loginSource;
    _s.partnerName = answer.partnerName;

    const PanelDecision decision = answer.decide(_s.prefs.playlistId());
    switch (decision.outcome) {
    case PanelOutcome::approved: {
        const PanelList list = *decision.list;
        _s.prefs.setPlaylistId(list.id);
        co_await _s._lists.open(list);
        if (!self)
            co_return Outcome::sessionGone();
        co_return Outcome::ok();
    }
    case PanelOutcome::noList: _s._lists.issue(IssueReason::expired); co_return Outcome::ok();
    case PanelOutcome::pending: break;
    }
    _s._supersede();
    if (macRetry)
        _s.stage().setEntry(EntryMode::mac);
    else if (_s.loginOptions.mac && _s.loginOptions.partner)
        _s.stage().setEntry(_s.prefs.loginMode() == QLatin1String("mac") ? EntryMode::mac : EntryMode::partner);
    else if (_s.loginOptions.partner)
        _s.stage().setEntry(EntryMode::partner);
    else
        _s.stage().setEntry(EntryMode::mac);
    _s._setPhase(AppSession::Phase::entry);
    if (macRetry)
        co_return Outcome::fail(lit("login_mac_not_found"));
    co_return Outcome::ok();
}

QCoro::Task<Outcome> SignInFlow::macRetry()
{
    QPointer<AppSession> self(&_s);
    _s.prefs.setLoginMode(lit("mac"));
    PanelPostOptions options;
    options.answer4xx = true;
    options.accessErrors = true;
    bool timedOut = false;
    const QString path = QStringLiteral("/playlist_information");
    const PanelResponse r = co_await _s._capped(path, options, _s.delays.signInCapMs, &timedOut);
    if (!self)
        co_return Outcome::sessionGone();
    if (r.failed) {
        _accessFail(timedOut ? lit("timeout") : lit("transport"), lit("mac_retry"));
        co_return Outcome::fail(lit("login_err_transport"));
    }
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
    QPointer<AppSession> self(&_s);
    code = text::trim(code);
    username = text::trim(username);
    if (!code.isEmpty() && !isLettersOrDigits(code)) {
        _accessFail(lit("form_code_format"), lit("partner_login"));
        co_return Outcome::fail(lit("login_err_code_format"));
    }
    if (code.isEmpty() || username.isEmpty() || password.isEmpty()) {
        _accessFail(lit("form_empty"), lit("partner_login"));
        co_return Outcome::fail(lit("login_err_empty"));
    }
    _s.prefs.setLoginMode(lit("partner"));

    PanelPostOptions options;
    options.answer4xx = true;
    options.accessErrors = true;
    options.extra = JsonObject{{QStringLiteral("partner_code"), JsonValue(code)},
                               {QStringLiteral("username"), JsonValue(username)},
                               {QStringLiteral("password"), JsonValue(password)},
                               {QStringLiteral("device_key"), JsonValue(_s.deviceKey)}};
    bool timedOut = false;
    const QString path = QStringLiteral("/partner_login");
    const PanelResponse r = co_await _s._capped(path, options, _s.delays.signInCapMs, &timedOut);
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
        if (answer.hasOwnPlaylist && !answer.lists.isEmpty()) {
            const Outcome applied = co_await applyAnswer(*data);
            co_return applied;
        }
        if (!answer.hasOwnPlaylist && !answer.deviceKey.isEmpty() && (*data)[u"urls"].isArray())
            co_return Outcome::fail(lit("login_err_device_access"));
    }
    if (access && *access == QLatin1String("login_disabled")) {
        _s.loginOptions = LoginOptions{true, false, _s.loginOptions.demo};
        _s.stage().setEntry(EntryMode::mac);
        _s.notify();
        co_return Outcome::fail(lit("login_err_login_disabled"));
    }
    if (!access)
        _accessFail(lit("invalid_response"), lit("partner_login"));
    co_return Outcome::fail(QStringLiteral("login_err_") + access.value_or(lit("generic")));
}

QCoro::Task<Outcome> SignInFlow::logoutPartner()
{
    QPointer<AppSession> self(&_s);
    PanelPostOptions options;
    options.answer4xx = true;
    options.extra = JsonObject{{QStringLiteral("device_key"), JsonValue(_s.deviceKey)}};
    const QString path = QStringLiteral("/partner_logout");
    const PanelResponse r = co_await _s._capped(path, options, _s.delays.signInCapMs, nullptr);
    if (!self)
        co_return Outcome::sessionGone();
    const std::optional<JsonObject> data = r.data();
    if (!r.failed && !PanelData::errorCode(r.body) && data) {
        co_await _s._lists.leaveList();
        if (!self)
            co_return Outcome::sessionGone();
        const Outcome applied = co_await applyAnswer(*data);
        co_return applied;
    }
    co_return Outcome::fail(lit("logout_err"));
}

QString SignInFlow::demoUrl() const
{
    if (_s.panelData && !_s.panelData->demoUrl.isEmpty())
        return _s.panelData->demoUrl;
    return _s.prefs.demoUrl();
}

bool SignInFlow::canDemo() const { return _s.loginOptions.demo && !demoUrl().isEmpty(); }

QCoro::Task<void> SignInFlow::startDemo()
{
    const QString url = demoUrl();
    if (url.isEmpty())
        co_return;
    const PanelList demoList{lit("demo"), url, QString()};
    co_await _s._lists.open(demoList, true);
}
