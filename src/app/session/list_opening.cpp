// Opening one of the user's lists, the route the panel names when the account's server does not answer,
// list issues, refresh, change, removal, part retries and leaving a list.
#include "app/session/app_session.h"

#include "app/session/capped_wait.h"
#include "core/log/app_log.h"
#include "core/text/text.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

const QString kLoadError = QStringLiteral("load_error");

QString lit(const char *s)
{
    return QString::fromLatin1(s);
}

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

// A number read from its text: an optional sign, digits with an optional fraction and exponent, or the
// words of infinity; blanks around it are allowed. NaN counts as no number.
std::optional<double> numberFromText(const QString &raw)
{
    const QString t = text::trim(raw);
    if (t == QLatin1String("Infinity") || t == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (t == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    static const QRegularExpression form(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
    if (!form.match(t).hasMatch())
        return std::nullopt;
    const QByteArray bytes = t.toLatin1();
    // strtod gives +-HUGE_VAL (infinity) on overflow and 0 on underflow: both are fine here.
    return std::strtod(bytes.constData(), nullptr);
}

} // namespace

// --- Opening -------------------------------------------------------------------------------------------

QCoro::Task<void> AppSession::_openList(PanelList list, bool demo)
{
    QPointer<AppSession> self(this);
    _supersede();
    const quint64 opening = _opening;
    const auto overtaken = [&] { return !self || _opening != opening; };

    currentList = list;
    isDemo = demo;
    steps.clear();
    _setPhase(Phase::boot);

    const std::optional<XtreamLogin> parsed = XtreamLogin::fromUrl(list.url);
    if (!parsed) {
        log.add(kLoadError, lit("list_invalid"), lit("list_auth"));
        _issue(IssueReason::invalid);
        co_return;
    }
    const XtreamLogin account = *parsed;
    login = account;
    prefs.scope = ListSync::listKey(account);

    XtreamClient opened(account, _routeServer(account), _clock, _xtreamLimits);
    XtreamAuth result = co_await opened.authenticate();
    if (overtaken())
        co_return;
    if (result.status == XtreamAuthStatus::down && _canAskRoute(list, account)) {
        const std::optional<QString> route = co_await _askRoute(list, account);
        if (overtaken())
            co_return;
        if (route) {
            opened = XtreamClient(account, xtream::trimSlashes(*route), _clock, _xtreamLimits);
            result = co_await opened.authenticate();
            if (overtaken())
                co_return;
        }
    }

    switch (result.status) {
    case XtreamAuthStatus::expired:
        log.add(kLoadError, lit("list_expired"), lit("list_auth"));
        _issue(IssueReason::expired);
        co_return;
    case XtreamAuthStatus::refused:
        log.add(kLoadError, lit("list_refused"), lit("list_auth"));
        _issue(IssueReason::refused);
        co_return;
    case XtreamAuthStatus::down:
        log.add(kLoadError, lit("list_down"), lit("list_auth"));
        _issue(IssueReason::down);
        co_return;
    case XtreamAuthStatus::invalid:
        log.add(kLoadError, lit("list_invalid"), lit("list_auth"));
        _issue(IssueReason::invalid);
        co_return;
    case XtreamAuthStatus::ok:
        break;
    }

    client = opened;
    auth = result;
    steps.insert(stepKey(Step::server), stepMarkText(StepMark::connected));
    notify();

    _categoryCounts.clear();
    const ListSync::Progress progress = [self, opening](const QString &part, qsizetype count) {
        if (self && self->_opening == opening)
            self->_stepArrived(part, count);
    };
    const ListSync::Background background = [self, opening](const QString &part) {
        if (self && self->_opening == opening)
            self->_backgroundArrived(part);
    };

    std::shared_ptr<Catalog> cat;
    std::optional<QString> failure;
    try {
        cat = co_await sync->open(opened, background, progress);
    } catch (const ListLoadError &e) {
        failure = e.toString();
    }
    if (overtaken())
        co_return;
    if (failure || !cat) {
        log.add(kLoadError, failure.value_or(lit("ListLoadError(down)")) + (demo ? lit(" demo") : QString()),
                lit("list_open"));
        _issue(IssueReason::down);
        co_return;
    }

    catalog = cat;
    for (const char *part : {"vod", "series"}) {
        const QString key = stepKeyOf(lit(part));
        if (cat->pending.contains(lit(part)) && !steps.contains(key))
            steps.insert(key, stepMarkText(StepMark::background));
    }
    for (const char *part : {"vod", "series"}) {
        const QString key = stepKeyOf(lit(part));
        if (cat->failed.contains(lit(part)) && !steps.contains(key))
            steps.insert(key, stepMarkText(StepMark::failed));
    }
    steps.insert(stepKey(Step::ready), stepMarkText(StepMark::ready));
    notify();
    _warmLiveBuild(cat);

    co_await _clock->sleep(delays.settleMs);
    if (overtaken() || catalog != cat)
        co_return;
    _setPhase(Phase::home);
    _startTimers();
}

void AppSession::_stepArrived(const QString &part, qsizetype count)
{
    const QString key = stepKeyOf(part);
    if (!key.isEmpty()) {
        steps.insert(key, QString::number(count));
    } else {
        _categoryCounts.insert(part, count);
        if (_categoryCounts.size() == 3) {
            qsizetype sum = 0;
            for (const qsizetype n : std::as_const(_categoryCounts))
                sum += n;
            steps.insert(stepKey(Step::cats), QString::number(sum));
        }
    }
    if (_phase == Phase::boot)
        notify();
}

void AppSession::_backgroundArrived(const QString &part)
{
    const std::shared_ptr<Catalog> current = sync->catalog();
    if (current && current->failed.contains(part))
        log.add(kLoadError, part + lit(": background download failed"), lit("list_bg"));
    notify();
}

void AppSession::_issue(IssueReason reason)
{
    _supersede();
    issueReason = reason;
    sync->stop();
    catalog.reset();
    _stopTimers();
    _setPhase(Phase::listIssue);
}

// --- Refresh, change, removal -------------------------------------------------------------------------

QCoro::Task<bool> AppSession::refreshList()
{
    if (!client)
        co_return false;
    QPointer<AppSession> self(this);
    const bool replaced = co_await sync->refresh(*client);
    if (!self)
        co_return false;
    if (replaced) {
        notify();
        _warmLiveBuild(catalog);
    }
    co_return replaced;
}

QCoro::Task<void> AppSession::changeList(PanelList list)
{
    prefs.setPlaylistId(list.id);
    sync->stop();
    co_await _openList(list);
}

bool AppSession::canRemoveList() const
{
    return loginSource == LoginSource::mac && !activePlaylistId().isEmpty() && !_removeUnsupported;
}

QCoro::Task<Outcome> AppSession::removeList()
{
    QPointer<AppSession> self(this);
    PanelPostOptions options;
    options.answer4xx = true;
    options.extra = JsonObject{{QStringLiteral("device_key"), JsonValue(deviceKey)},
                               {QStringLiteral("playlist_id"), JsonValue(activePlaylistId())}};
    const QString path = QStringLiteral("/playlist_remove");
    const PanelResponse r = co_await _capped(path, options, delays.signInCapMs, nullptr);
    if (!self)
        co_return Outcome::sessionGone();
    if (r.notFound) {
        _removeUnsupported = true;
        notify();
        co_return Outcome::fail(lit("remove_soon"));
    }
    if (const auto code = PanelData::errorCode(r.body))
        co_return Outcome::fail(PanelData::removeErrKey(*code));
    const std::optional<JsonObject> data = r.data();
    if (r.failed || !data)
        co_return Outcome::fail(lit("remove_err"));
    co_await _leaveList();
    if (!self)
        co_return Outcome::sessionGone();
    const Outcome applied = co_await _applyAnswer(*data);
    co_return applied;
}

QCoro::Task<void> AppSession::_leaveList()
{
    _stopTimers();
    _supersede();
    sync->stop();
    const std::optional<XtreamLogin> account = client ? std::optional<XtreamLogin>(client->login()) : std::nullopt;
    // Cleared before the wait, so that nothing opened meanwhile is cleared afterwards.
    catalog.reset();
    client.reset();
    if (account)
        co_await sync->drop(*account);
}

QCoro::Task<bool> AppSession::retryCatalogPart(QString part)
{
    if (!client || !catalog)
        co_return false;
    QPointer<AppSession> self(this);
    const std::shared_ptr<Catalog> cat = catalog;
    QCoro::Task<bool> retrying = sync->retryPart(*client, cat, part);
    notify();
    const bool arrived = co_await std::move(retrying);
    if (!self)
        co_return arrived;
    if (!arrived && catalog == cat)
        log.add(kLoadError, part + lit(": retry failed"), lit("list_retry"));
    notify();
    co_return arrived;
}

// --- Route through the panel -------------------------------------------------------------------------

bool AppSession::_canAskRoute(const PanelList &list, const XtreamLogin &account) const
{
    if (isDemo || list.id.isEmpty() || !panelData)
        return false;
    bool known = false;
    for (const PanelList &l : panelData->lists) {
        if (l.id == list.id) {
            known = true;
            break;
        }
    }
    return known && !_routeAsked.contains(ListSync::listKey(account));
}

QCoro::Task<std::optional<QString>> AppSession::_askRoute(PanelList list, XtreamLogin account)
{
    QPointer<AppSession> self(this);
    const QString key = ListSync::listKey(account);
    _routeAsked.insert(key);

    PanelPostOptions options;
    options.extra = JsonObject{{QStringLiteral("device_key"), JsonValue(deviceKey)},
                               {QStringLiteral("playlist_id"), JsonValue(list.id)}};
    options.timeoutMs = delays.routeTimeoutMs;
    options.stop5xx = true;
    const QString path = QStringLiteral("/playlist_route");
    const PanelResponse r = co_await _capped(path, options, delays.routeCapMs, nullptr);
    if (!self || r.failed || !r.body)
        co_return std::nullopt;
    const JsonObject &body = *r.body;
    const JsonValue &status = body[u"status"];
    if (!status.isString() || status.toString() != QLatin1String("success"))
        co_return std::nullopt;
    QString host = _cleanHost(body[u"host"].text());
    if (host.isEmpty())
        host = _cleanHost(_authority(body[u"url"].text()));
    if (host.isEmpty())
        co_return std::nullopt;
    const qint64 ttl = _routeTtl(body[u"ttl"], delays.defaultRouteTtlS, delays.maxRouteTtlS);
    _routes.insert(key, _Route{host, _clock->wallMs() + ttl * 1000});
    co_return _withAuthority(account.server, host);
}

std::optional<QString> AppSession::_routeServer(const XtreamLogin &account) const
{
    const auto it = _routes.constFind(ListSync::listKey(account));
    if (it == _routes.cend() || it->expiresMs <= _clock->wallMs())
        return std::nullopt;
    return _withAuthority(account.server, it->authority);
}

qint64 AppSession::_routeTtl(const JsonValue &ttl, qint64 fallback, qint64 cap)
{
    const std::optional<double> n = numberFromText(ttl.text());
    if (!n || !(*n > 0))
        return fallback;
    // Clamped before the conversion: "1e400" reads as infinity and must not overflow an integer.
    if (*n >= double(cap))
        return cap;
    return qint64(std::floor(*n));
}

QString AppSession::_cleanHost(const QString &raw)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:[a-z0-9.\\-]+|\\[[0-9a-f:.]+\\])(?::[0-9]{1,5})?\\z"));
    const QString t = text::trim(raw).toLower();
    return form.match(t).hasMatch() ? t : QString();
}

QString AppSession::_authority(const QString &url)
{
    static const QRegularExpression form(QStringLiteral("^https?://([^/?#@]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(url);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString AppSession::_withAuthority(const QString &server, const QString &authority)
{
    static const QRegularExpression split(QStringLiteral("^(https?://)([^/?#]+)(.*)\\z"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression port(QStringLiteral(":[0-9]+\\z"));
    const QRegularExpressionMatch m = split.match(server);
    if (!m.hasMatch())
        return server;
    QString host = authority;
    if (!port.match(authority).hasMatch()) {
        const QRegularExpressionMatch old = port.match(m.captured(2));
        if (old.hasMatch())
            host += old.captured(0);
    }
    return m.captured(1) + host + m.captured(3);
}
