// A fake Xtream Codes server for tests, benchmarks and the demo services: "/player_api.php" on a
// TestServer, answering the login (no action) and the six catalog actions, each scriptable in turn, with
// a log of the actions asked. Its catalogs come from the shared generator (GeneratedCatalog).
#pragma once

#include "test_server.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class FakeXtream
{
public:
    // The six catalog actions, in the loader's order of parts.
    static const QStringList &catalogActions();

    explicit FakeXtream(QString username = QStringLiteral("user"), QString password = QStringLiteral("pass"));
    ~FakeXtream();
    FakeXtream(const FakeXtream &) = delete;
    FakeXtream &operator=(const FakeXtream &) = delete;

    bool isListening() const { return _server->isListening(); }
    TestServer &server() { return *_server; }
    QString baseUrl() const { return _server->baseUrl(); }
    const QString &username() const { return _username; }
    const QString &password() const { return _password; }

    // The body of an action ("" for the login); every later request gets it.
    void setBody(const QString &action, QByteArray json);
    // Answers of an action in turn; the last one repeats. Any action may be scripted; unscripted actions
    // other than the login and the catalog answer "[]" uncounted.
    void script(const QString &action, QList<TestReply> replies);
    void script(const QString &action, TestReply reply) { script(action, QList<TestReply>{std::move(reply)}); }
    // Bodies by action, as generate() gives them.
    void setCatalog(const QHash<QString, QByteArray> &bodies);

    // Requests of an action seen so far ("" for the login).
    int requestCount(const QString &action) const;
    void clearLog() { _counts.clear(); }

    // The plain generated catalog of live streams, movies and series (each with categories), the same
    // for a seed.
    static QHash<QString, QByteArray> generate(int live, int vod, int series, quint32 seed = 1);
    // A login answer of an active account.
    static QByteArray loginAnswer(const QString &username, const QString &password);

private:
    TestReply _serve(const TestRequest &request);

    std::unique_ptr<TestServer> _server;
    QString _username;
    QString _password;
    QHash<QString, QList<TestReply>> _scripts;
    QHash<QString, int> _counts;
};
