/*
 * Turns the panel's JSON answers into records and draws conclusions from them: which access error
 * an answer names, whether its data can be applied and which playlist to open. PanelData::fromJson
 * passes nested members to the readers of the smaller records and keeps what they accept. It fills
 * a record from whatever object it gets, so isAccessData is the separate test for an answer of the
 * right shape. decide then works on the filled record and the stored list id alone.
 */
#include "core/panel/panel_data.h"

#include "core/config/config.h"
#include "core/live/live_groups.h"
#include "core/text/text.h"

#include <QSet>

namespace {

bool isText(const JsonValue &v, const char *s) { return v.isString() && v.toString() == QLatin1String(s); }

bool isNumber(const JsonValue &v, double n)
{
    return (v.isInt() && v.toInt() == qint64(n)) || (v.isReal() && v.toReal() == n);
}

QString trimmedText(const JsonValue &v) { return v.isString() ? text::trim(v.toString()) : QString(); }

}  // namespace

QString loginSourceName(LoginSource source)
{
    switch (source) {
    case LoginSource::mac: return QStringLiteral("LoginSource.mac");
    case LoginSource::partner: return QStringLiteral("LoginSource.partner");
    case LoginSource::demo: return QStringLiteral("LoginSource.demo");
    }
    return QString();
}

QString panelOutcomeName(PanelOutcome outcome)
{
    switch (outcome) {
    case PanelOutcome::pending: return QStringLiteral("PanelOutcome.pending");
    case PanelOutcome::approved: return QStringLiteral("PanelOutcome.approved");
    case PanelOutcome::noList: return QStringLiteral("PanelOutcome.noList");
    }
    return QString();
}

// --- PanelList ---------------------------------------------------------------------------------------------

std::optional<PanelList> PanelList::fromJson(const JsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QString url = trimmedText(value[u"url"]);
    if (url.isEmpty())
        return std::nullopt;
    // playlist_name wins as soon as it is present and not null, even when it is empty or not text.
    // {"playlist_name": "", "name": "Home"} leaves the name empty; "Home" is taken only when
    // playlist_name is missing or null.
    const JsonValue *named = value.find(u"playlist_name");
    const JsonValue &nameSource = (named && !named->isNull()) ? *named : value[u"name"];
    PanelList list;
    list.id = value[u"id"].text();
    list.url = url;
    list.name = trimmedText(nameSource);
    return list;
}

// Writes the name under "name"; fromJson finds no playlist_name in such an object and falls back
// to it.
JsonObject PanelList::toJson() const
{
    return JsonObject{{QStringLiteral("id"), id}, {QStringLiteral("url"), url}, {QStringLiteral("name"), name}};
}

// --- PanelMessage ------------------------------------------------------------------------------------------

QString PanelMessage::_cut(const JsonValue &value, qsizetype n)
{
    if (!value.isString())
        return QString();
    // Never ends inside a surrogate pair, so a cut emoji does not leave half a character.
    return text::clip(value.toString(), n);
}

// Lets at most two newlines in a row through, which is one blank line, then keeps the first ten
// lines, blank ones included. "a\n\n\n\nb" becomes "a\n\nb". A line holding only spaces resets the
// run.
QString PanelMessage::_lines(QString s)
{
    // CRLF has to go first: replacing single CRs first would turn each CRLF into two newlines and
    // so add a blank line.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString out;
    out.reserve(s.size());
    qsizetype run = 0;
    for (const QChar c : s) {
        if (c == QLatin1Char('\n')) {
            if (++run <= 2)
                out.append(c);
        } else {
            run = 0;
            out.append(c);
        }
    }
    const QStringList parts = out.split(QLatin1Char('\n'));
    if (parts.size() <= 10)
        return out;
    return parts.mid(0, 10).join(QLatin1Char('\n'));
}

QString PanelMessage::_body(const JsonValue &value)
{
    if (!value.isString())
        return QString();
    // Lines are thinned out before the cut, so surplus newlines do not use up the 400 units.
    return text::clip(_lines(value.toString()), 400);
}

std::optional<PanelMessage> PanelMessage::fromJson(const JsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const JsonValue *id = value.find(u"id");
    if (!id || id->text().isEmpty())
        return std::nullopt;
    PanelMessage m;
    m.title = _cut(value[u"title"], 60);
    m.body = _body(value[u"body"]);
    // Only the main texts count: a message with title_en or body_en alone is dropped, because
    // titleFor and bodyFor use the main texts for every language but "en".
    if (m.title.isEmpty() && m.body.isEmpty())
        return std::nullopt;
    const JsonValue &until = value[u"until"];
    if (until.isString())
        m.until = text::parseIsoDateTime(until.toString());
    m.id = id->text();
    m.titleEn = _cut(value[u"title_en"], 60);
    m.bodyEn = _body(value[u"body_en"]);
    m.warning = isText(value[u"level"], "warning");
    m.once = isText(value[u"frequency"], "once");
    return m;
}

QString PanelMessage::titleFor(const QString &lang) const
{
    return lang == QLatin1String("en") && !titleEn.isEmpty() ? titleEn : title;
}

QString PanelMessage::bodyFor(const QString &lang) const
{
    return lang == QLatin1String("en") && !bodyEn.isEmpty() ? bodyEn : body;
}

// --- LoginOptions ------------------------------------------------------------------------------------------

LoginOptions LoginOptions::fromJson(const JsonValue &value)
{
    // Two sets of defaults meet here. A value that is not an object keeps the struct's own, with
    // mac and demo on. In an object a missing member counts as off, so {} gives demo false, and
    // mac true only through the rule below.
    LoginOptions o;
    if (!value.isObject())
        return o;
    const auto on = [&](const char16_t *key) {
        const JsonValue &v = value[key];
        return v.isBool() && v.toBool();
    };
    o.partner = on(u"partner");
    // Needs partner to be read first. Mac login can be off only while partner login is on, so one
    // of the two is left in every case.
    o.mac = on(u"mac") || !o.partner;
    o.demo = on(u"demo");
    return o;
}

QString LoginOptions::toString() const
{
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("LoginOptions(mac: ") + b(mac) + QStringLiteral(", partner: ") + b(partner) +
           QStringLiteral(", demo: ") + b(demo) + QLatin1Char(')');
}

// --- PanelData ---------------------------------------------------------------------------------------------

const QStringList PanelData::accessCodes = {
    QStringLiteral("partner_not_found"),   QStringLiteral("invalid_credentials"), QStringLiteral("line_expired"),
    QStringLiteral("partner_unreachable"), QStringLiteral("too_many_attempts"),   QStringLiteral("device_blocked"),
    QStringLiteral("login_disabled"),      QStringLiteral("reseller_limit"),      QStringLiteral("reseller_blocked"),
    QStringLiteral("code_limit"),          QStringLiteral("invalid_device_key"),  QStringLiteral("bad_request"),
    QStringLiteral("server_error"),
};

QStringList PanelData::_homeLive(const JsonValue &value)
{
    QStringList names;
    if (!value.isArray())
        return names;
    QSet<QString> seen;
    for (const JsonValue &item : value.toArray()) {
        if (item.isNull())
            continue;
        QString name = text::squash(item.text());
        // The cut can fall right after a space, hence the second trim. It comes before the
        // duplicate check, so names that differ only beyond the cut count as one.
        if (name.size() > 60)
            name = text::trim(text::clip(name, 60));
        if (name.isEmpty())
            continue;
        // Duplicates are found without regard to case and the first spelling stays: "News 1",
        // "NEWS 1" gives "News 1". Skipped names do not count towards the thirty.
        const QString upper = name.toUpper();
        if (seen.contains(upper))
            continue;
        seen.insert(upper);
        names.append(name);
        if (names.size() >= 30)
            break;
    }
    return names;
}

PanelData PanelData::fromJson(const JsonObject &data)
{
    PanelData p;
    const JsonValue *key = data.find(u"device_key");
    p.deviceKey = key ? key->text() : QString();
    const JsonValue &own = data[u"has_own_playlist"];
    // Accepts true, 1 and "1". Anything else, the text "true" included, counts as false and makes
    // decide answer pending.
    p.hasOwnPlaylist = (own.isBool() && own.toBool()) || isNumber(own, 1) || isText(own, "1");
    const JsonValue &urls = data[u"urls"];
    if (urls.isArray()) {
        for (const JsonValue &item : urls.toArray()) {
            if (auto list = PanelList::fromJson(item))
                p.lists.append(*list);
        }
    }
    p.loginOptions = LoginOptions::fromJson(data[u"login_options"]);
    const QString web = trimmedText(data[u"activation_url"]);
    p.webAddress = web.isEmpty() ? config::webAddress() : web;
    const JsonValue &source = data[u"login_source"];
    // A missing or unknown source counts as mac. This must be settled before partner_name, which
    // is read only for a partner login.
    p.loginSource = isText(source, "partner") ? LoginSource::partner
                    : isText(source, "demo")  ? LoginSource::demo
                                              : LoginSource::mac;
    if (p.loginSource == LoginSource::partner)
        p.partnerName = trimmedText(data[u"partner_name"]);
    p.qualityTags = LiveGroups::parseTags(data[u"quality_tags"]);
    p.demoUrl = trimmedText(data[u"demo_url"]);
    // Without a demo_url, a device that has no playlist of its own takes its first list as the
    // demo. When it has one, demoUrl stays empty, so its own list is not offered as a demo.
    if (p.demoUrl.isEmpty() && !p.hasOwnPlaylist && !p.lists.isEmpty())
        p.demoUrl = p.lists.first().url;
    const JsonValue &messages = data[u"messages"];
    if (messages.isArray()) {
        for (const JsonValue &item : messages.toArray()) {
            // Counts accepted messages, so unusable entries do not cost a place.
            if (p.messages.size() >= 3)
                break;
            if (auto m = PanelMessage::fromJson(item))
                p.messages.append(*m);
        }
    }
    p.homeLiveChannels = _homeLive(data[u"home_live_channels"]);
    return p;
}

// Takes the code from the outer object or from data, then weighs it against the status on both
// levels. A status of "error" on either one is enough for an error: with no code, or with "ok",
// the result is "generic".
std::optional<QString> PanelData::accessError(const std::optional<JsonObject> &answer)
{
    if (!answer)
        return std::nullopt;
    const JsonObject &a = *answer;
    const JsonValue &dataValue = a[u"data"];
    const JsonObject data = dataValue.isObject() ? dataValue.toObject() : JsonObject();

    JsonValue code = a[u"code"];
    // An outer success does not settle it: {"code": "ok", "data": {"code": "device_blocked"}}
    // yields "device_blocked".
    if (code.isNull() || isText(code, "ok") || isText(code, "success")) {
        const JsonValue *inner = data.find(u"code");
        if (inner && !inner->isNull())
            code = *inner;
    }
    const QString codeText = code.isString() ? code.toString() : QString();
    const bool isError = isText(a[u"status"], "error") || isText(data[u"status"], "error");

    if (codeText == QLatin1String("ok") || codeText == QLatin1String("success")) {
        if (isError)
            return QStringLiteral("generic");
        return std::nullopt;
    }
    // No code and no error status means no error. A code that is present but not text, such as
    // 500, passes this test and ends as "generic".
    if (codeText.isEmpty() && !isError && code.isNull())
        return std::nullopt;
    if (codeText == QLatin1String("line_expired")) {
        // A listed reason replaces the code: "line_expired" with reason "code_limit" gives
        // "code_limit". The reason in data is used only when the outer one is missing or null;
        // with an unlisted reason the result stays "line_expired".
        const JsonValue *outer = a.find(u"reason");
        const JsonValue &reason = (outer && !outer->isNull()) ? *outer : data[u"reason"];
        for (const char *r : {"reseller_limit", "reseller_blocked", "code_limit"}) {
            if (isText(reason, r))
                return QString::fromLatin1(r);
        }
    }
    if (accessCodes.contains(codeText))
        return codeText;
    return QStringLiteral("generic");
}

// Looks only at the outer object and passes the code on unchanged, unlike accessError, which turns
// a code outside accessCodes into "generic".
std::optional<QString> PanelData::errorCode(const std::optional<JsonObject> &answer)
{
    if (!answer || !isText((*answer)[u"status"], "error"))
        return std::nullopt;
    const JsonValue &code = (*answer)[u"code"];
    if (code.isString() && !code.toString().isEmpty())
        return code.toString();
    return QStringLiteral("generic");
}

// Stricter than fromJson, which would read an unrelated object as a device without lists, for
// decide to call pending. {"device_key": 7, "urls": [], "has_own_playlist": "0"} passes; a
// has_own_playlist of 2 does not.
bool PanelData::isAccessData(const std::optional<JsonObject> &data)
{
    if (!data)
        return false;
    const JsonObject &d = *data;
    const JsonValue &key = d[u"device_key"];
    if (!key.isString() && !key.isNumber())
        return false;
    if (!d[u"urls"].isArray())
        return false;
    const JsonValue &own = d[u"has_own_playlist"];
    return own.isBool() || isNumber(own, 0) || isNumber(own, 1) || isText(own, "0") || isText(own, "1");
}

QString PanelData::removeErrKey(const QString &code)
{
    if (code == QLatin1String("invalid_device_key"))
        return QStringLiteral("remove_err_device");
    if (code == QLatin1String("too_many_attempts"))
        return QStringLiteral("remove_err_many");
    if (code == QLatin1String("partner_list"))
        return QStringLiteral("fl_remove_err_partner");
    return QStringLiteral("remove_err");
}

// Without an own playlist the result is pending even if lists were sent. The empty case must
// return before first() is reached. A partner login ignores activeId and takes the first list; for
// the other sources an id that is empty or no longer among the lists ends there too.
PanelDecision PanelData::decide(const QString &activeId) const
{
    if (!hasOwnPlaylist)
        return {PanelOutcome::pending, std::nullopt};
    if (lists.isEmpty())
        return {PanelOutcome::noList, std::nullopt};
    if (loginSource != LoginSource::partner && !activeId.isEmpty()) {
        for (const PanelList &l : lists) {
            if (l.id == activeId)
                return {PanelOutcome::approved, l};
        }
    }
    return {PanelOutcome::approved, lists.first()};
}

// --- TmdbPick, TmdbFeatured --------------------------------------------------------------------------------

std::optional<TmdbPick> TmdbPick::fromJson(const JsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const JsonValue &idValue = value[u"id"];
    TmdbPick p;
    // The id may come as an integer or as text, so 603 and "603" give the same pick. What cannot
    // be read becomes 0, which the test below drops.
    p.id = idValue.isInt() ? idValue.toInt() : text::parseInt(idValue.text()).value_or(0);
    p.title = trimmedText(value[u"title"]);
    if (p.id <= 0 || p.title.isEmpty())
        return std::nullopt;
    p.originalTitle = trimmedText(value[u"original_title"]);
    p.year = text::parseInt(value[u"year"].text()).value_or(0);
    return p;
}

JsonObject TmdbPick::toJson() const
{
    return JsonObject{{QStringLiteral("id"), id},
                      {QStringLiteral("title"), title},
                      {QStringLiteral("original_title"), originalTitle},
                      {QStringLiteral("year"), year}};
}

TmdbFeatured TmdbFeatured::fromJson(const JsonValue &value)
{
    TmdbFeatured f;
    if (!value.isObject())
        return f;
    // A bad item is skipped and the rest kept in order; a member that is not an array leaves only
    // its own list empty.
    const auto read = [&](const char16_t *key, QList<TmdbPick> &out) {
        const JsonValue &list = value[key];
        if (!list.isArray())
            return;
        for (const JsonValue &item : list.toArray()) {
            if (auto pick = TmdbPick::fromJson(item))
                out.append(*pick);
        }
    };
    read(u"movies", f.movies);
    read(u"series", f.series);
    return f;
}

JsonObject TmdbFeatured::toJson() const
{
    JsonArray m;
    for (const TmdbPick &p : movies)
        m.append(JsonValue(p.toJson()));
    JsonArray s;
    for (const TmdbPick &p : series)
        s.append(JsonValue(p.toJson()));
    return JsonObject{{QStringLiteral("movies"), JsonValue(m)}, {QStringLiteral("series"), JsonValue(s)}};
}
