/*
 * Plays the part of an Xtream server on top of a catalog and the clips of DemoMedia. The
 * constructor binds each address form to a handler: _api() answers JSON queries, _timeshift()
 * catch-up, _stream() live, movie and episode addresses, and _segment() the pieces named by the
 * live playlist. Handlers refuse a bad request before they look at the clips, so the 503 of
 * _unavailable() means that the request was valid but the media is not ready.
 */
#include "demo_xtream.h"

#include "demo_media.h"

#include <QDateTime>

namespace {

qint64 nowSecs() { return QDateTime::currentSecsSinceEpoch(); }

// Accepts ASCII letters, digits, dots and underscores, without a leading dot: "seg0.ts" passes,
// while "..", an empty name and names with a slash, hyphen or percent sign do not. The segment
// names set in DemoMedia must keep to these characters.
bool plainName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'))
            return false;
    return !name.startsWith('.');
}

}  // namespace

DemoXtream::DemoXtream(const GeneratedCatalog &catalog, DemoMedia &media, QString user, QString password)
    : _catalog(catalog), _media(media), _user(std::move(user)), _password(std::move(password))
{
    _server.route("/player_api.php", [this](const TestRequest &r) { return _api(r); });
    _server.route("/streaming/timeshift.php", [this](const TestRequest &r) { return _timeshift(r); });
    _server.routePrefix("/hls/", [this](const TestRequest &r) { return _segment(r); });
    // The prefix is handed over without its closing slash, because _stream() expects the remainder
    // to begin with one.
    _server.routePrefix("/live/", [this](const TestRequest &r) { return _stream(r, "/live"); });
    _server.routePrefix("/movie/", [this](const TestRequest &r) { return _stream(r, "/movie"); });
    _server.routePrefix("/series/", [this](const TestRequest &r) { return _stream(r, "/series"); });
    // Takes the short live form "/user/password/id", which has no leading kind.
    _server.setFallback([this](const TestRequest &r) { return _stream(r, ""); });
}

QString DemoXtream::listUrl() const
{
    return baseUrl() + QStringLiteral("/get.php?username=") + _user + QStringLiteral("&password=") + _password +
           QStringLiteral("&type=m3u_plus&output=ts");
}

bool DemoXtream::_authorised(const QByteArray &user, const QByteArray &password) const
{
    // Compared as UTF-8 bytes, the form in which the request's values arrive.
    return user == _user.toUtf8() && password == _password.toUtf8();
}

TestReply DemoXtream::_unavailable() const
{
    // Retry-After asks the client to come back in two seconds.
    return TestReply::text("the demo's clips are still being made", 503).header("Retry-After", "2");
}

TestReply DemoXtream::_api(const TestRequest &r) const
{
    // A wrong login is reported inside the JSON as auth 0, whereas _timeshift() and _stream()
    // answer it with status 403.
    if (!_authorised(r.queryValue("username"), r.queryValue("password")))
        return TestReply::json(R"({"user_info":{"auth":0}})");
    const QString action = QString::fromUtf8(r.queryValue("action"));
    // Read once, so that the dates and times within one answer agree.
    const qint64 now = nowSecs();
    // No action means a login: the answer describes the account and the server. The expiry is
    // counted from the current request, so it stays 365 days ahead.
    if (action.isEmpty()) {
        const QString wall = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const JsonObject userInfo{{QStringLiteral("username"), _user},
                                  {QStringLiteral("password"), _password},
                                  {QStringLiteral("message"), QStringLiteral("Conta de demonstração")},
                                  {QStringLiteral("auth"), 1},
                                  {QStringLiteral("status"), QStringLiteral("Active")},
                                  {QStringLiteral("exp_date"), QString::number(now + 365 * 86400)},
                                  {QStringLiteral("is_trial"), QStringLiteral("0")},
                                  {QStringLiteral("active_cons"), QStringLiteral("0")},
                                  {QStringLiteral("created_at"), QString::number(now - 90 * 86400)},
                                  {QStringLiteral("max_connections"), QStringLiteral("2")},
                                  {QStringLiteral("allowed_output_formats"),
                                   JsonArray{JsonValue(QStringLiteral("m3u8")), JsonValue(QStringLiteral("ts"))}}};
        const JsonObject serverInfo{{QStringLiteral("url"), QStringLiteral("127.0.0.1")},
                                    {QStringLiteral("port"), QString::number(_server.port())},
                                    {QStringLiteral("https_port"), QString()},
                                    {QStringLiteral("server_protocol"), QStringLiteral("http")},
                                    {QStringLiteral("rtmp_port"), QString()},
                                    {QStringLiteral("timezone"), QStringLiteral("America/Sao_Paulo")},
                                    {QStringLiteral("timestamp_now"), now},
                                    {QStringLiteral("time_now"), wall}};
        return TestReply::json(
            JsonValue(JsonObject{{QStringLiteral("user_info"), userInfo}, {QStringLiteral("server_info"), serverInfo}})
                .toJson());
    }
    // Catalog actions come first; an empty result means the action is of another kind and is tried
    // against the names below.
    if (const auto part = _catalog.part(action, QString::fromUtf8(r.queryValue("category_id"))))
        return TestReply::json(*part);
    if (action == QLatin1String("get_short_epg")) {
        // toInt() yields 0 for a missing or non-numeric limit, so those cases, like a negative
        // one, fall back to four entries.
        const int limit = r.queryValue("limit").toInt();
        return TestReply::json(_catalog.shortEpg(QString::fromUtf8(r.queryValue("stream_id")), limit > 0 ? limit : 4, now));
    }
    if (action == QLatin1String("get_simple_data_table"))
        return TestReply::json(_catalog.fullEpg(QString::fromUtf8(r.queryValue("stream_id")), now));
    if (action == QLatin1String("get_vod_info"))
        return TestReply::json(_catalog.vodInfo(QString::fromUtf8(r.queryValue("vod_id"))));
    if (action == QLatin1String("get_series_info"))
        return TestReply::json(_catalog.seriesInfo(QString::fromUtf8(r.queryValue("series_id"))));
    // An unknown action gets an empty list rather than an error status.
    return TestReply::json("[]");
}

TestReply DemoXtream::_timeshift(const TestRequest &r) const
{
    if (!_authorised(r.queryValue("username"), r.queryValue("password")))
        return TestReply::statusOnly(403);
    const GenChannel *c = _catalog.channel(QString::fromUtf8(r.queryValue("stream")));
    // The start must be present but its value is not read: every moment of every channel with an
    // archive plays the same clip.
    if (!c || c->archiveDays <= 0 || r.queryValue("start").isEmpty())
        return TestReply::statusOnly(404);
    if (!_media.ready())
        return _unavailable();
    return TestReply::fromFile(_media.catchUpClip(), "video/mp2t");
}

TestReply DemoXtream::_segment(const TestRequest &r) const
{
    // sizeof counts the terminating zero, hence the minus one: five characters go, and
    // "/hls/seg3.ts" becomes "seg3.ts".
    const QByteArray name = r.path.mid(qsizetype(sizeof("/hls/") - 1));
    if (!plainName(name))
        return TestReply::statusOnly(404);
    if (!_media.ready())
        return _unavailable();
    // The file must also be one of the loaded segments, so another file in that folder, such as
    // index.m3u8, answers 404.
    for (const DemoMedia::Segment &s : _media.segments()) {
        if (s.file.toUtf8() == name)
            return TestReply::fromFile(_media.hlsDir() + u'/' + s.file, "video/mp2t");
    }
    return TestReply::statusOnly(404);
}

TestReply DemoXtream::_stream(const TestRequest &r, const QByteArray &prefix) const
{
    // "/live/u/p/12.ts" without "/live" splits into "", "u", "p" and "12.ts". The empty first part
    // shows that the remainder began with a slash.
    const QList<QByteArray> parts = r.path.mid(prefix.size()).split('/');
    // "", user, password, file
    if (parts.size() != 4 || !parts[0].isEmpty() || !plainName(parts[3]))
        return TestReply::statusOnly(404);
    if (!_authorised(parts[1], parts[2]))
        return TestReply::statusOnly(403);
    const QByteArray &file = parts[3];
    // The last dot separates the extension, so "12.ts" gives id "12" and "ts", and "a.b.ts" keeps
    // "a.b" as its id. Without a dot the whole name is the id and the extension is empty.
    const qsizetype dot = file.lastIndexOf('.');
    const QString id = QString::fromUtf8(dot < 0 ? file : file.left(dot));
    const QByteArray ext = dot < 0 ? QByteArray() : file.mid(dot + 1);

    if (prefix == "/movie" || prefix == "/series") {
        // Any id of the catalog with its own extension plays the movie clip.
        if (_catalog.extensionOf(id).toUtf8() != ext)
            return TestReply::statusOnly(404);
        if (!_media.ready())
            return _unavailable();
        return TestReply::fromFile(_media.movieClip(), "video/mp4");
    }
    // From here on the request is for a live channel, with or without the "/live" prefix.
    if (!_catalog.channel(id))
        return TestReply::statusOnly(404);
    if (ext == "m3u8") {
        if (!_media.ready())
            return _unavailable();
        // The playlist is worked out anew for each request, as its window moves with the clock.
        // The prefix must stay equal to the route that leads to _segment(), or the listed segments
        // would not be found.
        return TestReply::text(_media.livePlaylist(QDateTime::currentMSecsSinceEpoch(), QStringLiteral("/hls/")), 200,
                               "application/vnd.apple.mpegurl");
    }
    // A live address without an extension gets the transport stream, just as ".ts" does;
    // extensions other than these and m3u8 end in 404.
    if (ext.isEmpty() || ext == "ts") {
        if (!_media.ready())
            return _unavailable();
        return TestReply::fromFile(_media.liveClip(), "video/mp2t");
    }
    return TestReply::statusOnly(404);
}
