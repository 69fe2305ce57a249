/*
 * Answers player API requests from a local test server, with replies scripted per action. The
 * constructor gives the login and each catalog action a default reply, which tests then replace,
 * and _serve picks the reply by how often the action was requested.
 */
#include "fake_xtream.h"

#include "generated_catalog.h"

const QStringList &FakeXtream::catalogActions() { return GeneratedCatalog::actions(); }

FakeXtream::FakeXtream(QString username, QString password)
    : _server(std::make_unique<TestServer>()), _username(std::move(username)), _password(std::move(password))
{
    for (const QString &action : catalogActions())
        setBody(action, "[]");
    // The empty action is the login: a request without "action" looks up this same key.
    setBody(QString(), loginAnswer(_username, _password));
    _server->route("/player_api.php", [this](const TestRequest &r) { return _serve(r); });
}

FakeXtream::~FakeXtream() = default;

// A single reply, which _serve repeats for every later request.
void FakeXtream::setBody(const QString &action, QByteArray json) { script(action, TestReply::json(std::move(json))); }

void FakeXtream::script(const QString &action, QList<TestReply> replies) { _scripts.insert(action, std::move(replies)); }

void FakeXtream::setCatalog(const QHash<QString, QByteArray> &bodies)
{
    // Actions absent from bodies keep their current replies.
    for (auto it = bodies.begin(); it != bodies.end(); ++it)
        setBody(it.key(), it.value());
}

int FakeXtream::requestCount(const QString &action) const { return _counts.value(action); }

TestReply FakeXtream::_serve(const TestRequest &request)
{
    const QString action = QString::fromUtf8(request.queryValue("action"));
    // The login, the catalog actions, and any other action a test scripted (the guide, details).
    const bool known = action.isEmpty() || catalogActions().contains(action) || _scripts.contains(action);
    if (!known)
        return TestReply::json("[]");
    // Counted before the credentials check, so rejected requests count too and move the script on.
    _counts[action] += 1;
    if (QString::fromUtf8(request.queryValue("username")) != _username ||
        QString::fromUtf8(request.queryValue("password")) != _password)
        return action.isEmpty() ? TestReply::json("{\"user_info\":{\"auth\":0}}") : TestReply::statusOnly(401);
    QList<TestReply> &replies = _scripts[action];
    if (replies.isEmpty())
        return TestReply::statusOnly(404);
    const int n = _counts[action];
    // The last reply repeats: with two replies, requests 1, 2 and 3 get the first, second and
    // second. Setting a new script does not restart the count.
    return replies[std::min<qsizetype>(n - 1, replies.size() - 1)];
}

QHash<QString, QByteArray> FakeXtream::generate(int live, int vod, int series, quint32 seed)
{
    return GeneratedCatalog::plain(live, vod, series, seed).parts();
}

QByteArray FakeXtream::loginAnswer(const QString &username, const QString &password)
{
    QByteArray out = "{\"user_info\":{\"username\":";
    // The literals around the value carry no quotes for it, so appendServerText has to write the
    // whole JSON string, quotes included.
    appendServerText(out, username);
    out += ",\"password\":";
    appendServerText(out, password);
    out += ",\"auth\":1,\"status\":\"Active\",\"exp_date\":\"1999999999\",\"max_connections\":\"1\"},"
           "\"server_info\":{\"url\":\"127.0.0.1\",\"timestamp_now\":1700000000}}";
    return out;
}
