// The demo account's six parts, loaded from the demo's Xtream server as the loader would hold them, and
// a wait until the demo serves its artwork; for the review shots of the browsing screens.
#pragma once

#include "ui/nav/nav_route.h"
#include "shot_window.h"
#include "support/await_task.h"
#include "core/catalog/records.h"
#include "core/xtream/xtream_client.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

inline std::shared_ptr<Catalog> loadDemoCatalog(const XtreamClient &client, QString *error)
{
    static const QList<std::pair<const char *, const char *>> parts{
        {"live", "get_live_streams"},    {"live_cats", "get_live_categories"}, {"vod_cats", "get_vod_categories"},
        {"series_cats", "get_series_categories"}, {"vod", "get_vod_streams"},  {"series", "get_series"}};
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
