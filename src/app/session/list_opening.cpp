// Opening one of the user's lists, the route the panel names when the account's server does not answer,
// list issues, refresh, change, removal, part retries and leaving a list.
#include "app/session/list_opening.h"

#include "app/session/app_session.h"
#include "app/session/panel_account.h"
#include "app/session/capped_post.h"
#include "app/session/panel_route.h"
#include "core/log/app_log.h"
#include "core/time/owned_sleep.h"

namespace {

const QString kLoadError = QStringLiteral("load_error");

QString lit(const char *s) { return QString::fromLatin1(s); }

// Turns a part name of the loader into its progress step key; "vod" becomes "movies". A name
// without a step gives an empty string, which _stepArrived() takes as a category count.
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

ListOpening::ListOpening(Host &host, SessionTimers &timers, SessionPhase &stage, OpenList &list, UserLibrary &library,
                         const PanelAccount &account, PanelClient &panel, AppLog &log, AppPrefs &prefs,
                         const SessionDelays &delays, Clock *clock, XtreamLimits xtreamLimits)
    : _host(host), _timers(timers), _stage(stage), _list(list), _library(library), _account(account), _panel(panel),
      _log(log), _prefs(prefs), _delays(delays), _clock(clock), _xtreamLimits(xtreamLimits)
{
}

// --- Opening -------------------------------------------------------------------------------------------

QCoro::Task<void> ListOpening::open(PanelList list, bool demo)
{
    // The object may be gone after any wait below, so overtaken() looks at self before it touches
    // _opening.
    QPointer<QObject> self(&_life);
    supersede();
    // Read after supersede() has raised it. With the counter at 4, this opening becomes 5; a later
    // issue() makes it 6, and this one stops at its next check.
    const quint64 opening = _opening;
    const auto overtaken = [&] { return !self || _opening != opening; };

    _list.begin(list, demo);
    _host.setPhase(SessionPhase::Phase::boot);

    const std::optional<XtreamLogin> parsed = XtreamLogin::fromUrl(list.url);
    if (!parsed) {
        _log.add(kLoadError, lit("list_invalid"), lit("list_auth"));
        issue(IssueReason::invalid);
        co_return;
    }
    const XtreamLogin account = *parsed;
    // Login and library scope are set before the server answers, so they hold for this list even
    // when the sign-in then fails.
    _list.setLogin(account);
    _library.setScope(ListSync::listKey(account));

    // A route learned earlier and not yet expired is used from the first attempt.
    XtreamClient opened(account, _routeServer(account), _clock, _xtreamLimits);
    XtreamAuth result = co_await opened.authenticate();
    // Checked after each wait: without it, the writes below would land on the list of a newer
    // opening.
    if (overtaken())
        co_return;
    // Only a server that is down leads to the panel. Expired and refused are answers about the
    // account, which another route would not change.
    if (result.status == XtreamAuthStatus::down && _canAskRoute(list, account)) {
        const std::optional<QString> route = co_await _askRoute(list, account);
        if (overtaken())
            co_return;
        if (route) {
            opened = XtreamClient(account, xtream::trimSlashes(*route), _clock, _xtreamLimits);
            // The second answer replaces the first, so the switch judges the route's server.
            // Without a route the result stays down.
            result = co_await opened.authenticate();
            if (overtaken())
                co_return;
        }
    }

    switch (result.status) {
    case XtreamAuthStatus::expired:
        _log.add(kLoadError, lit("list_expired"), lit("list_auth"));
        issue(IssueReason::expired);
        co_return;
    case XtreamAuthStatus::refused:
        _log.add(kLoadError, lit("list_refused"), lit("list_auth"));
        issue(IssueReason::refused);
        co_return;
    case XtreamAuthStatus::down:
        _log.add(kLoadError, lit("list_down"), lit("list_auth"));
        issue(IssueReason::down);
        co_return;
    case XtreamAuthStatus::invalid:
        _log.add(kLoadError, lit("list_invalid"), lit("list_auth"));
        issue(IssueReason::invalid);
        co_return;
    case XtreamAuthStatus::ok: break;
    }

    _list.setAccount(opened, result);
    _list.setStep(stepKey(Step::server), stepMarkText(StepMark::connected));
    _host.notify();

    // Emptied so that counts left by an earlier opening do not make up the three that
    // _stepArrived() waits for.
    _categoryCounts.clear();
    // Both callbacks take self and the number by value, because the loader may call them after
    // this coroutine has ended. overtaken() refers to its locals and cannot be used there.
    const ListSync::Progress progress = [self, this, opening](const QString &part, qsizetype count) {
        if (self && _opening == opening)
            _stepArrived(part, count);
    };
    const ListSync::Background background = [self, this, opening](const QString &part) {
        if (self && _opening == opening)
            _backgroundArrived(part);
    };

    std::shared_ptr<Catalog> cat;
    std::optional<QString> failure;
    try {
        cat = co_await _host.loader().open(opened, background, progress);
    } catch (const ListLoadError &e) {
        // Only kept here: the overtaken check must come before the log entry and the issue, or an
        // old opening's failure would close the newer list.
        failure = e.toString();
    }
    if (overtaken())
        co_return;
    // A null catalog without an exception counts as a failure too and is logged as down.
    if (failure || !cat) {
        _log.add(kLoadError, failure.value_or(lit("ListLoadError(down)")) + (demo ? lit(" demo") : QString()),
                 lit("list_open"));
        issue(IssueReason::down);
        co_return;
    }

    _list.setCatalog(cat);
    // Marks only the parts that have no step yet: a count that already arrived, say "1200", stays.
    // Pending goes before failed, so a part in both sets shows as background.
    for (const char *part : {"vod", "series"}) {
        const QString key = stepKeyOf(lit(part));
        if (cat->pending.contains(lit(part)) && !_list.steps().contains(key))
            _list.setStep(key, stepMarkText(StepMark::background));
    }
    for (const char *part : {"vod", "series"}) {
        const QString key = stepKeyOf(lit(part));
        if (cat->failed.contains(lit(part)) && !_list.steps().contains(key))
            _list.setStep(key, stepMarkText(StepMark::failed));
    }
    _list.setStep(stepKey(Step::ready), stepMarkText(StepMark::ready));
    _host.notify();
    // Started before the settle wait, so the grouping can be built while the boot screen is still
    // up.
    _list.warmLiveBuild(cat);

    co_await sleepOwned(_clock, _delays.settleMs, &_life);  // cut short when the opening goes
    // The catalog is compared as well, since replacing it does not raise the opening number.
    if (overtaken() || _list.catalog() != cat)
        co_return;
    _host.setPhase(SessionPhase::Phase::home);
    _timers.startTimers();
}

void ListOpening::_stepArrived(const QString &part, qsizetype count)
{
    const QString key = stepKeyOf(part);
    if (!key.isEmpty()) {
        _list.setStep(key, QString::number(count));
    } else {
        // Stored by part name, so a part reported twice counts once. The step appears only when
        // three different parts are in: 40, 25 and 10 give "75".
        _categoryCounts.insert(part, count);
        if (_categoryCounts.size() == 3) {
            qsizetype sum = 0;
            for (const qsizetype n : std::as_const(_categoryCounts))
                sum += n;
            _list.setStep(stepKey(Step::cats), QString::number(sum));
        }
    }
    // Outside the boot phase the step is still stored, but the host is not notified.
    if (_stage.phase() == SessionPhase::Phase::boot)
        _host.notify();
}

void ListOpening::_backgroundArrived(const QString &part)
{
    // Asks the loader and not _list, which gets its catalog only after open() has finished waiting
    // for the loader.
    const std::shared_ptr<Catalog> current = _host.loader().catalog();
    if (current && current->failed.contains(part))
        _log.add(kLoadError, part + lit(": background download failed"), lit("list_bg"));
    // Announced after a failure too, so that listeners stop waiting for the part.
    _list.partLanded(part);
    _host.notify();
}

void ListOpening::issue(IssueReason reason)
{
    // Comes first, so that an opening still waiting cannot go on and undo the issue. The phase
    // comes last: whoever it notifies finds the reason set and the catalog gone. The client and
    // the login stay in _list.
    supersede();
    _stage.setIssue(reason);
    _host.loader().stop();
    _list.setCatalog(nullptr);
    _timers.stopTimers();
    _host.setPhase(SessionPhase::Phase::listIssue);
}

// --- Refresh, change, removal -------------------------------------------------------------------------

QCoro::Task<bool> ListOpening::refreshList()
{
    XtreamClient *client = _list.client();
    if (!client)
        co_return false;
    QPointer<QObject> self(&_life);
    const bool replaced = co_await _host.loader().refresh(*client);
    if (!self)
        co_return false;
    // Only a replaced list needs a new grouping. False covers both a missing client and a refresh
    // that replaced nothing.
    if (replaced) {
        _host.notify();
        _list.warmLiveBuild(_list.catalog());
    }
    co_return replaced;
}

QCoro::Task<void> ListOpening::changeList(PanelList list)
{
    // Stored before the opening, so the choice is kept even when the list then ends in an issue.
    _prefs.setPlaylistId(list.id);
    _host.loader().stop();
    co_await open(list);
}

bool ListOpening::canRemoveList() const
{
    // Once the panel has answered "not found" to a removal, this stays false for the life of the
    // object.
    return _account.loginSource() == LoginSource::mac && !_host.activePlaylistId().isEmpty() && !_removeUnsupported;
}

QCoro::Task<Outcome> ListOpening::removeList()
{
    QPointer<QObject> self(&_life);
    PanelPostOptions options;
    options.answer4xx = true;
    options.extra = JsonObject{{QStringLiteral("device_key"), JsonValue(_account.deviceKey())},
                               {QStringLiteral("playlist_id"), JsonValue(_host.activePlaylistId())}};
    const QString path = QStringLiteral("/playlist_remove");
    // No timedOut is asked for: a request ended by the cap is a failed answer like the others and
    // ends as "remove_err".
    const PanelResponse r = co_await postCapped(_panel, _clock, path, options, _delays.signInCapMs, nullptr);
    if (!self)
        co_return Outcome::sessionGone();
    if (r.notFound) {
        _removeUnsupported = true;
        _host.notify();
        co_return Outcome::fail(lit("remove_soon"));
    }
    // Looked at before r.failed, so that the panel's own error code wins over the general
    // "remove_err".
    if (const auto code = PanelData::errorCode(r.body))
        co_return Outcome::fail(PanelData::removeErrKey(*code));
    const std::optional<JsonObject> data = r.data();
    if (r.failed || !data)
        co_return Outcome::fail(lit("remove_err"));
    // The list is left only once the panel has confirmed, so a failed removal keeps it open.
    // Leaving comes before applyAnswer(), so that it cannot close what the answer sets up.
    co_await leaveList();
    if (!self)
        co_return Outcome::sessionGone();
    const Outcome applied = co_await _host.applyAnswer(*data);
    co_return applied;
}

QCoro::Task<void> ListOpening::leaveList()
{
    _timers.stopTimers();
    supersede();
    _host.loader().stop();
    const XtreamClient *client = _list.client();
    // Copied out first: client points into _list and is no longer valid after setClient().
    const std::optional<XtreamLogin> account = client ? std::optional<XtreamLogin>(client->login()) : std::nullopt;
    // Cleared before the wait, so that nothing opened meanwhile is cleared afterwards.
    _list.setCatalog(nullptr);
    _list.setClient(std::nullopt);
    if (account)
        co_await _host.loader().drop(*account);
}

QCoro::Task<bool> ListOpening::retryCatalogPart(QString part)
{
    XtreamClient *client = _list.client();
    if (!client || !_list.catalog())
        co_return false;
    QPointer<QObject> self(&_life);
    const std::shared_ptr<Catalog> cat = _list.catalog();
    // QCoro tasks start at once, so retryPart() has already run to its first wait when notify()
    // goes out.
    QCoro::Task<bool> retrying = _host.loader().retryPart(*client, cat, part);
    _host.notify();
    const bool arrived = co_await std::move(retrying);
    if (!self)
        co_return arrived;
    // When another catalog was opened meanwhile, the result is neither logged nor announced as a
    // part of it.
    if (!arrived && _list.catalog() == cat)
        _log.add(kLoadError, part + lit(": retry failed"), lit("list_retry"));
    else if (arrived && _list.catalog() == cat)
        _list.partLanded(part);
    _host.notify();
    co_return arrived;
}

// --- Route through the panel -------------------------------------------------------------------------

bool ListOpening::_canAskRoute(const PanelList &list, const XtreamLogin &account) const
{
    // A route is asked for only when the list has an id found in the panel's last answer, is not
    // the demo, and its account was not asked about before.
    const std::optional<PanelData> &answer = _account.answer();
    if (_list.isDemo() || list.id.isEmpty() || !answer)
        return false;
    bool known = false;
    for (const PanelList &l : answer->lists) {
        if (l.id == list.id) {
            known = true;
            break;
        }
    }
    return known && !_routeAsked.contains(ListSync::listKey(account));
}

QCoro::Task<std::optional<QString>> ListOpening::_askRoute(PanelList list, XtreamLogin account)
{
    QPointer<QObject> self(&_life);
    const QString key = ListSync::listKey(account);
    // Marked before the wait, so a second opening of the same account cannot send the request
    // again while this one runs. A failed request counts as asked too.
    _routeAsked.insert(key);

    PanelPostOptions options;
    options.extra = JsonObject{{QStringLiteral("device_key"), JsonValue(_account.deviceKey())},
                               {QStringLiteral("playlist_id"), JsonValue(list.id)}};
    options.timeoutMs = _delays.routeTimeoutMs;
    options.stop5xx = true;
    const QString path = QStringLiteral("/playlist_route");
    const PanelResponse r = co_await postCapped(_panel, _clock, path, options, _delays.routeCapMs, nullptr);
    if (!self || r.failed || !r.body)
        co_return std::nullopt;
    const JsonObject &body = *r.body;
    const JsonValue &status = body[u"status"];
    if (!status.isString() || status.toString() != QLatin1String("success"))
        co_return std::nullopt;
    // The host field comes first; the url is used only when that gives nothing, and then just its
    // authority part.
    QString host = panelroute::cleanHost(body[u"host"].text());
    if (host.isEmpty())
        host = panelroute::cleanHost(panelroute::authority(body[u"url"].text()));
    if (host.isEmpty())
        co_return std::nullopt;
    const qint64 ttl = panelroute::ttlSeconds(body[u"ttl"], _delays.defaultRouteTtlS, _delays.maxRouteTtlS);
    // Kept by account even if this opening has been overtaken, so the next one can use it. The ttl
    // is in seconds and the clock in milliseconds: at 1000000 with a ttl of 300, the route ends at
    // 1300000.
    _routes.insert(key, _Route{host, _clock->wallMs() + ttl * 1000});
    co_return panelroute::withAuthority(account.server, host);
}

std::optional<QString> ListOpening::_routeServer(const XtreamLogin &account) const
{
    const auto it = _routes.constFind(ListSync::listKey(account));
    // A route counts as expired from the very millisecond of expiresMs.
    if (it == _routes.cend() || it->expiresMs <= _clock->wallMs())
        return std::nullopt;
    return panelroute::withAuthority(account.server, it->authority);
}
