// The demo's Xtream-compatible server on 127.0.0.1: the player API over the generated catalog, live
// streams under the six URL forms, movies, episodes and catch-up (with Range), and the HLS segments.
#pragma once

#include "generated_catalog.h"
#include "support/test_server.h"

#include <QString>
#include <memory>

class DemoMedia;

class DemoXtream
{
public:
    DemoXtream(const GeneratedCatalog &catalog, DemoMedia &media, QString user, QString password);

    bool isListening() const { return _server.isListening(); }
    QString baseUrl() const { return _server.baseUrl(); }
    // The list URL a panel hands out for this account.
    QString listUrl() const;
    TestServer &server() { return _server; }

private:
    bool _authorised(const QByteArray &user, const QByteArray &password) const;
    TestReply _api(const TestRequest &r) const;
    TestReply _timeshift(const TestRequest &r) const;
    TestReply _segment(const TestRequest &r) const;
    // "/<prefix>/<user>/<password>/<id>[.<ext>]" (prefix "" for the root forms).
    TestReply _stream(const TestRequest &r, const QByteArray &prefix) const;
    TestReply _unavailable() const;

    const GeneratedCatalog &_catalog;
    DemoMedia &_media;
    QString _user;
    QString _password;
    TestServer _server;
};
