/*
 * Decides when to ask for an app update, what the answer means and which origins to fall back to.
 * checkGate comes before a request, checkFields fills it, and readCheckAnswer turns the reply into
 * a result and perhaps an offer to publish. An offer counts only if AppUpdate::fromJson accepts
 * each required member and its version is above the running one. Times come in as arguments, so
 * the decisions read no clock.
 */
#include "core/update/app_update.h"

#include "core/config/config.h"
#include "core/text/text.h"

#include <QUrl>
#include <cmath>

namespace {

// The member's text form, trimmed; "" when absent or null.
QString textOf(const JsonValue &o, QStringView key) { return text::trim(o[key].text()); }

// A JSON integer, a number without a fraction, or a text of a decimal integer.
std::optional<qint64> wholeNumber(const JsonValue &v)
{
    if (v.isInt())
        return v.toInt();
    if (v.isReal()) {
        // Finiteness is tested first because infinity equals its own truncation. 7.0 gives 7,
        // while 7.5 is refused.
        const double d = v.toReal();
        // 2^63 itself is beyond the range, so the bound is exclusive.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(d);
    }
    if (v.isString())
        return text::parseInt(text::trim(v.toString()));
    return std::nullopt;
}

bool isLowerHex64(const QString &s)
{
    if (s.size() != 64)
        return false;
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

}  // namespace

std::optional<AppUpdate> AppUpdate::fromJson(const JsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    AppUpdate u;
    u.version = textOf(value, u"version");
    if (!update::_parts(u.version))
        return std::nullopt;
    // Both must read as whole numbers, so a missing or fractional one refuses the whole offer.
    const auto build = wholeNumber(value[u"build"]);
    const auto size = wholeNumber(value[u"size"]);
    if (!build || !size || *size <= 0)
        return std::nullopt;
    u.size = *size;
    u.sha256 = textOf(value, u"sha256").toLower();
    if (!isLowerHex64(u.sha256))
        return std::nullopt;
    // A url with another scheme is ignored, not fatal: the offer still stands if path starts with
    // a slash. With neither, there is nothing to download and the offer fails.
    const QString url = textOf(value, u"url");
    if (url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://")))
        u.url = url;
    const QString path = textOf(value, u"path");
    if (path.startsWith(u'/'))
        u.path = path;
    if (u.url.isEmpty() && u.path.isEmpty())
        return std::nullopt;
    const JsonValue &required = value[u"required"];
    u.required = required.isBool() && required.toBool();
    u.notes = value[u"notes"].text();
    u.abi = textOf(value, u"abi");
    return u;
}

namespace update {

QString checkPath() { return QStringLiteral("/app_update"); }

// Splits a version into one to four numbers: "1.2.3" gives 1, 2, 3, while "1..2", "1.2.3.4.5" and
// "1.2b" fail. The digit test comes before parseInt because that would also accept a sign, as in
// "+1".
std::optional<QList<qint64>> _parts(QStringView version)
{
    const QString t = text::trim(version);
    if (t.isEmpty())
        return std::nullopt;
    QList<qint64> parts;
    for (QStringView part : QStringView(t).split(u'.')) {
        if (part.isEmpty() || parts.size() == 4)
            return std::nullopt;
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        const auto n = text::parseInt(part);
        if (!n)
            return std::nullopt;  // beyond 64 bits
        parts.append(*n);
    }
    return parts;
}

// Missing parts count as 0, so 1.2 equals 1.2.0.0. Parts compare as numbers, which puts 1.10 above
// 1.9.
int _compareParts(const QList<qint64> &a, const QList<qint64> &b)
{
    for (int i = 0; i < 4; ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// The first reason that applies wins; nullopt means the check may go ahead. A user's request skips
// only the waiting time, not the busy or foreground tests.
std::optional<UpdateCheckResult> checkGate(bool checking, bool foreground, bool userInitiated, qint64 nowMs,
                                           qint64 lastCheckMs)
{
    if (!selfUpdateSupported())
        return UpdateCheckResult::disabled;
    if (checking)
        return UpdateCheckResult::busy;
    if (!foreground)
        return UpdateCheckResult::deferred;
    if (!userInitiated && !dueCheck(nowMs, lastCheckMs))
        return UpdateCheckResult::deferred;
    return std::nullopt;
}

JsonObject checkFields(const QString &abi, const QString &lang)
{
    JsonObject o;
    if (!abi.isEmpty())
        o.insert(QStringLiteral("abi"), abi);
    o.insert(QStringLiteral("lang"), lang);
    return o;
}

CheckAnswer readCheckAnswer(bool notFound, bool failed, const JsonValue &body, bool userInitiated,
                            const QString &snoozedVersion, qint64 snoozedAtMs, qint64 nowMs)
{
    CheckAnswer a;
    if (notFound) {
        a.result = UpdateCheckResult::unsupported;
        return a;
    }
    const JsonValue &status = body[u"status"];
    const JsonValue *member = body.find(u"update");
    if (failed || !status.isString() || status.toString() != QLatin1String("ok") || !member)
        return a;
    // A null update is a valid "nothing new" and goes on to noOffer. A non-null one that can't be
    // read returns here, before reached is set, so it isn't mistaken for that.
    if (!member->isNull() && !AppUpdate::fromJson(*member))
        return a;
    const std::optional<AppUpdate> offer = offerFrom(body);
    a.reached = true;
    // A snooze holds back only an optional offer found by an automatic check. A held offer is
    // reported as deferred and not published.
    const bool held = offer && !userInitiated && !offer->required &&
                      snoozed(offer->version, snoozedVersion, snoozedAtMs, nowMs);
    if (!held)
        a.publish = offer;
    a.result = a.publish ? UpdateCheckResult::available : (offer ? UpdateCheckResult::deferred : UpdateCheckResult::noOffer);
    return a;
}

QStringList fallbackOrigins(const QStringList &bases, std::optional<int> lastGood)
{
    QStringList out;
    const int n = int(bases.size());
    if (n == 0)
        return out;
    // The list starts at the last good base and wraps round: with three bases and lastGood 1 the
    // order is 1, 2, 0. The empty list has already returned, as clamp needs an upper bound of at
    // least 0.
    const int start = lastGood ? std::clamp(*lastGood, 0, n - 1) : 0;
    for (int k = 0; k < n; ++k) {
        const QUrl url(bases[(start + k) % n], QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            continue;
        const QString scheme = url.scheme();
        const int defaultPort = scheme == QLatin1String("https") ? 443 : (scheme == QLatin1String("http") ? 80 : -1);
        if (defaultPort < 0)
            continue;  // an origin exists for http and https only
        QString host = url.host(QUrl::FullyEncoded);
        // QUrl gives an IPv6 host without its brackets, and they are needed again before a port
        // can follow.
        if (host.contains(u':'))
            host = u'[' + host + u']';
        QString origin = scheme + QLatin1String("://") + host;
        if (url.port() >= 0 && url.port() != defaultPort)
            origin += u':' + QString::number(url.port());
        if (!out.contains(origin))
            out.append(origin);
    }
    return out;
}

}  // namespace update

int compareVersions(QStringView version)
{
    // The running version is parsed once and kept. Text that doesn't parse counts as version 0 on
    // either side, so the result alone can't tell a bad version from an old one.
    static const QList<qint64> running = update::_parts(config::version()).value_or(QList<qint64>{0});
    return update::_compareParts(update::_parts(version).value_or(QList<qint64>{0}), running);
}

// The parse test keeps unreadable text from ever counting as newer, whatever the running version
// is.
bool isNewerVersion(QStringView version) { return update::_parts(version).has_value() && compareVersions(version) == 1; }

std::optional<AppUpdate> offerFrom(const JsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const JsonValue &status = body[u"status"];
    if (!status.isString() || status.toString() != QLatin1String("ok"))
        return std::nullopt;
    auto offer = AppUpdate::fromJson(body[u"update"]);
    if (!offer || !isNewerVersion(offer->version))
        return std::nullopt;
    return offer;
}

// A last check that lies in the future means the clock was set back; the check is then due at once
// instead of waiting for time to catch up.
bool dueCheck(qint64 nowMs, qint64 lastMs) { return nowMs < lastMs || nowMs - lastMs >= update::dueAfterMs; }

// Holds for the snoozed version only, so a different one is offered right away. The snooze ends at
// exactly snoozeMs, or when the clock falls behind its start.
bool snoozed(const QString &version, const QString &snoozedVersion, qint64 snoozedAtMs, qint64 nowMs)
{
    return !snoozedVersion.isEmpty() && snoozedVersion == version && nowMs >= snoozedAtMs &&
           nowMs - snoozedAtMs < update::snoozeMs;
}
