// The demo services as a process of their own (the loopback panel and Xtream server with clips made on
// first run), and the demo account's live part loaded from its server as the catalog would hold it. Used by
// the live screen's video test and its screenshot renderer.
#pragma once

#include "core/catalog/records.h"
#include "core/xtream/xtream_client.h"

#include <QProcess>
#include <QString>
#include <memory>

class LiveDemo
{
public:
    ~LiveDemo();
    // Starts the demo with its work folder under dir and waits (bounded) until its clips are ready.
    bool start(const QString &demoExe, const QString &dir, QString *error);
    void stop();
    QString xtream() const { return _xtream; }  // "http://127.0.0.1:port"

private:
    QProcess _process;
    QString _out;
    QString _xtream;
};

// The account's live streams and live categories; null (and the reason) when the server does not answer.
std::shared_ptr<Catalog> loadDemoLive(const XtreamClient &client, QString *error);
