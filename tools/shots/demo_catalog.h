// The demo account's six parts, loaded from the demo's Xtream server as the loader would hold them, a wait
// until the demo serves its artwork, and what the browsing screens' shot programs stand on.
#pragma once

#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "../../tests/ui/screens/live/live_demo.h"
#include "shot_window.h"
#include "support/await_task.h"
#include "core/catalog/records.h"
#include "core/xtream/xtream_client.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

inline std::shared_ptr<Catalog> loadDemoCatalog(const XtreamClient &client, QString *error)
{
    static const QList<std::pair<const char *, const char *>> parts{
        {"live", "get_live_streams"},       {"live_cats", "get_live_categories"},
        {"vod_cats", "get_vod_categories"}, {"series_cats", "get_series_categories"},
        {"vod", "get_vod_streams"},         {"series", "get_series"}};
    auto catalog = std::make_shared<Catalog>();
    for (const auto &[part, action] : parts) {
        const auto answer = awaitTask(client.getJson(QLatin1String(action), {}, 20000), 25000);
        if (!answer || !answer->ok() || !answer->value) {
            *error = QStringLiteral("the demo's %1 did not load").arg(QLatin1String(part));
            return nullptr;
        }
        QList<JsonObject> rows;
        for (const JsonValue &row : answer->value->toArray())
            rows.append(row.toObject());
        catalog->set(Catalog::build(QLatin1String(part), rows));
    }
    catalog->at = QDateTime::currentDateTime();
    return catalog;
}

// The demo draws its artwork in the background: waits (bounded) until a picture is served.
inline bool demoArtReady(const QString &url)
{
    QNetworkAccessManager net;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
        QNetworkReply *r = net.get(QNetworkRequest(QUrl(url)));
        while (!r->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r->deleteLater();
        if (status == 200)
            return true;
        settle(500);
    }
    return false;
}

// The demo services started on loopback, the key layer and the navigator without animations, and a
// session whose client is the demo account's and whose catalog is its six parts, its preferences in
// memory; start() says what failed on stderr under the program's name.
struct DemoShots
{
    QTemporaryDir work;
    LiveDemo demo;
    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    std::unique_ptr<AppSession> session;

    bool start(const char *program)
    {
        QString error;
        if (!work.isValid() || !demo.start(QStringLiteral(TAVLO_DEMO_EXE), work.path(), &error)) {
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
            return false;
        }
        TvKeys::install(false);
        TvFocus::instance()->setRevealDuration(0);
        Nav *nav = Nav::instance();
        nav->dialogMs = nav->pageInMs = nav->pageOutMs = 0;
        prefs.scope = QStringLiteral("shots");
        session = std::make_unique<AppSession>(QString(), log, PlatformInfo(), prefs);
        session->list().setClient(XtreamClient(XtreamLogin{demo.xtream(), QStringLiteral("demo"), QStringLiteral("demo")}));
        session->list().setCatalog(loadDemoCatalog(*session->list().client(), &error));
        if (!session->list().catalog()) {
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
            return false;
        }
        return true;
    }
};
