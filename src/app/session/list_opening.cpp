// Opening one of the user's lists, the route the panel names when the account's server does not answer,
// list issues, refresh, change, removal, part retries and leaving a list.
#include "app/session/list_opening.h"

#include "app/session/app_session.h"
#include "app/session/panel_route.h"
#include "core/log/app_log.h"
#include "core/time/owned_sleep.h"

namespace {

const QString kLoadError = QStringLiteral("load_error");

QString lit(const char *s) { return QString::fromLatin1(s); }

QString stepKeyOf(const QString &part)
{
    if (part == QLatin1String("live"))
        return lit("live");
    if (part == QLatin1String("vod"))
        return lit("movies");
    if (part == QLatin1String("series"))
        return lit("series");
    return {};
}

}  // namespace

// --- Opening -------------------------------------------------------------------------------------------

QCoro::Task<void> ListOpening::open(PanelList list, bool demo)
{
    QPointer<AppSession> self(&_s);
    _s._supersede();
    const quint64 opening = _s._opening;
    const auto overtaken = [&] { return !self || _s._opening != opening; };

    _s.list().begin(list, demo);
    _s._setPhase(AppSession::Phase::boot);

    const std::optional<XtreamLogin> parsed = XtreamLogin::fromUrl(list.url);
    if (!parsed) {
        _s.log.add(kLoadError, lit("list_invalid"), lit("list_auth"));
        issue(IssueReason::invalid);
        co_return;
    }
    const XtreamLogin account = *parsed;
    _s.list().setLogin(account);
    _s.library().setScope(ListSync::listKey(account));

    XtreamClient opened(account, _routeServer(account), _s._clock, _s._xtreamLimits);
    XtreamAuth result = co_await opened.authenticate();
    if (overtaken())
        co_return;
    if (result.status == XtreamAuthStatus::down && _canAskRoute(list, account)) {
        const std::optional<QString> route = co_await _askRoute(list, account);
        if (overtaken())
            co_return;
        if (route) {
            opened = XtreamClient(account, xtream::trimSlashes(*route), _s._clock, _s._xtreamLimits);
            result = co_await opened.authenticate();
            if (overtaken())
                co_return;
        }
    }

    switch (result.status) {
    case XtreamAuthStatus::expired:
        _s.log.add(kLoadError, lit("list_expired"), lit("list_auth"));
        issue(IssueReason::expired);
        co_return;
    case XtreamAuthStatus::refused:
        _s.log.add(kLoadError, lit("list_refused"), lit("list_auth"));
        issue(IssueReason::refused);
        co_return;
    case XtreamAuthStatus::down:
        _s.log.add(kLoadError, lit("list_down"), lit("list_auth"));
        issue(IssueReason::down);
        co_return;
    case XtreamAuthStatus::invalid:
        _s.log.add(kLoadError, lit("list_invalid"), lit("list_auth"));
        issue(IssueReason::invalid);
        co_return;
    case XtreamAuthStatus::ok: break;
    }

    _s.list().setAccount(opened, result);
    _s.list().setStep(stepKey(Step::server), stepMarkText(StepMark::connected));
    _s.notify();

    _categoryCounts.clear();
    const ListSync::Progress progress = [self, opening](const QString &part, qsizetype count) {
        if (self && self->_opening == opening)
            self->_lists._stepArrived(part, count);
    };
    const ListSync::Background background = [self, opening](const QString &part) {
        if (self && self->_opening == opening)
            self->_lists._backgroundArrived(part);
    };

    std::shared_ptr<Catalog> cat;
    std::optional<QString> failure;
    try {
        cat = co_await _s.sync->open(opened, background, progress);
    } catch (const ListLoadError &e) {
        failure = e.toString();
    }
    if (overtaken())
        co_return;
    if (failure || !cat) {
        _s.log.add(kLoadError, failure.value_or(lit("ListLoadError(down)")) + (demo ? lit(" demo") : QString()),
                   lit("list_open"));
        issue(IssueReason::down);
        co_return;
    }

    _s.list().setCatalog(cat);
    for (const char *part : {"vod", "series"}) {
        const QString key = stepKeyOf(lit(part));
        if (cat->pending.contains(lit(part)) && !_s.list().steps().contains(key))
            _s.list().setStep(key, stepMarkText(StepMark::background));
    }
    for (const char *part : {"vod", "series"}) {
        const QString key = stepKeyOf(lit(part));
        if (cat->failed.contains(lit(part)) && !_s.list().steps().contains(key))
            _s.list().setStep(key, stepMarkText(StepMark::failed));
    }
    _s.list().setStep(stepKey(Step::ready), stepMarkText(StepMark::ready));
    _s.notify();
    _s.list().warmLiveBuild(cat);

    co_await sleepOwned(_s._clock, _s.delays.settleMs, &_s);  // cut short when the session goes
    if (overtaken() || _s.list().catalog() != cat)
        co_return;
    _s._setPhase(AppSession::Phase::home);
    _s._timers.startTimers();
}

void ListOpening::_stepArrived(const QString &part, qsizetype count)
{
    const QString key = stepKeyOf(part);
    if (!key.isEmpty()) {
        _s.list().setStep(key, QString::number(count));
    } else {
        _categoryCounts.insert(part, count);
        if (_categoryCounts.size() == 3) {
            qsizetype sum = 0;
            for (const qsizetype n : std::as_const(_categoryCounts))
                sum += n;
            _s.list().setStep(stepKey(Step::cats), QString::number(sum));
        }
    }
    if (_s.phase() == AppSession::Phase::boot)
        _s.notify();
}

void ListOpening::_backgroundArrived(const QString &part)
{
    const std::shared_ptr<Catalog> current = _s.sync->catalog();
    if (current && current->failed.contains(part))
        _s.log.add(kLoadError, part + lit(": background download failed"), lit("list_bg"));
    _s.list().partLanded(part);
    _s.notify();
}

void ListOpening::issue(IssueReason reason)
{
    _s._supersede();
    _s.stage().setIssue(reason);
    _s.sync->stop();
    _s.list().setCatalog(nullptr);
    _s._timers.stopTimers();
    _s._setPhase(AppSession::Phase::listIssue);
}

// --- Refresh, change, removal -------------------------------------------------------------------------

QCoro::Task<bool> ListOpening::refreshList()
{
    XtreamClient *client = _s.list().client();
    if (!client)
        co_return false;
    QPointer<AppSession> self(&_s);
    const bool replaced = co_await _s.sync->refresh(*client);
    if (!self)
        co_return false;
    if (replaced) {
        _s.notify();
        _s.list().warmLiveBuild(_s.list().catalog());
    }
    co_return replaced;
}

QCoro::Task<void> ListOpening::changeList(PanelList list)
{
    _s.prefs.setPlaylistId(list.id);
    _s.sync->stop();
    co_await open(list);
}

bool ListOpening::canRemoveList() const
{
    return _s.loginSource == LoginSource::mac && !_s.activePlaylistId().isEmpty() && !_removeUnsupported;
}

QCoro::Task<Outcome> ListOpening::removeList()
{
    QPointer<AppSession> self(&_s);
    PanelPostOptions options;
    options.answer4xx = true;
    options.extra = JsonObject{{QStringLiteral("device_key"), JsonValue(_s.deviceKey)},
                               {QStringLiteral("playlist_id"), JsonValue(_s.activePlaylistId())}};
    const QString path = QStringLiteral("/playlist_remove");
    const PanelResponse r = co_await _s._capped(path, options, _s.delays.signInCapMs, nullptr);
    if (!self)
        co_return Outcome::sessionGone();
    if (r.notFound) {
        _removeUnsupported = true;
        _s.notify();
        co_return Outcome::fail(lit("remove_soon"));
    }
    if (const auto code = PanelData::errorCode(r.body))
        co_return Outcome::fail(PanelData::removeErrKey(*code));
    const std::optional<JsonObject> data = r.data();
    if (r.failed || !data)
        co_return Outcome::fail(lit("remove_err"));
    co_await leaveList();
    if (!self)
        co_return Outcome::sessionGone();
    const Outcome applied = co_await _s._signIn.applyAnswer(*data);
    co_return applied;
}

QCoro::Task<void> ListOpening::leaveList()
{
    _s._timers.stopTimers();
    _s._supersede();
    _s.sync->stop();
    const XtreamClient *client = _s.list().client();
    const std::optional<XtreamLogin> account = client ? std::optional<XtreamLogin>(client->login()) : std::nullopt;
    // Cleared before the wait, so that nothing opened meanwhile is cleared afterwards.
    _s.list().setCatalog(nullptr);
    _s.list().setClient(std::nullopt);
    if (account)
        co_await _s.sync->drop(*account);
}

QCoro::Task<bool> ListOpening::retryCatalogPart(QString part)
{
    XtreamClient *client = _s.list().client();
    if (!client || !_s.list().catalog())
        co_return false;
    QPointer<AppSession> self(&_s);
    const std::shared_ptr<Catalog> cat = _s.list().catalog();
    QCoro::Task<bool> retrying = _s.sync->retryPart(*client, cat, part);
    _s.notify();
    const bool arrived = co_await std::move(retrying);
    if (!self)
        co_return arrived;
    if (!arrived && _s.list().catalog() == cat)
        _s.log.add(kLoadError, part + lit(": retry failed"), lit("list_retry"));
    else if (arrived && _s.list().catalog() == cat)
        _s.list().partLanded(part);
    _s.notify();
    co_return arrived;
}

// --- Route through the panel -------------------------------------------------------------------------

bool ListOpening::_canAskRoute(const PanelList &list, const XtreamLogin &account) const
{
    if (_s.list().isDemo() || list.id.isEmpty() || !_s.panelData)
        return false;
    bool known = false;
    for (const PanelList &l : _s.panelData->lists) {
        if (l.id == list.id) {
            known = true;
            break;
        }
    }
    return known && !_routeAsked.contains(ListSync::listKey(account));
}

QCoro::Task<std::optional<QString>> ListOpening::_askRoute(PanelList list, XtreamLogin account)
{
    QPointer<AppSession> self(&_s);
    const QString key = ListSync::listKey(account);
    _routeAsked.insert(key);

    PanelPostOptions options;
    options.extra = JsonObject{{QStringLiteral("device_key"), JsonValue(_s.deviceKey)},
                               {QStringLiteral("playlist_id"), JsonValue(list.id)}};
    options.timeoutMs = _s.delays.routeTimeoutMs;
    options.stop5xx = true;
    const QString path = QStringLiteral("/playlist_route");
    const PanelResponse r = co_await _s._capped(path, options, _s.delays.routeCapMs, nullptr);
    if (!self || r.failed || !r.body)
        co_return std::nullopt;
    const JsonObject &body = *r.body;
    const JsonValue &status = body[u"status"];
    if (!status.isString() || status.toString() != QLatin1String("success"))
        co_return std::nullopt;
    QString host = panelroute::cleanHost(body[u"host"].text());
    if (host.isEmpty())
        host = panelroute::cleanHost(panelroute::authority(body[u"url"].text()));
    if (host.isEmpty())
        co_return std::nullopt;
    const qint64 ttl = panelroute::ttlSeconds(body[u"ttl"], _s.delays.defaultRouteTtlS, _s.delays.maxRouteTtlS);
    _routes.insert(key, _Route{host, _s._clock->wallMs() + ttl * 1000});
    co_return panelroute::withAuthority(account.server, host);
}

std::optional<QString> ListOpening::_routeServer(const XtreamLogin &account) const
{
    const auto it = _routes.constFind(ListSync::listKey(account));
    if (it == _routes.cend() || it->expiresMs <= _s._clock->wallMs())
        return std::nullopt;
    return panelroute::withAuthority(account.server, it->authority);
}
