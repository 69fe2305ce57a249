// What the end-to-end tests in one process stand on: the demo's Xtream server for the account demo/demo
// over a plausible generated catalog, with its clips made by ffmpeg (small, for a busy machine).
#pragma once

#include "core/log/app_log.h"
#include "demo_media.h"
#include "demo_xtream.h"
#include "generated_catalog.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>
#include <memory>

struct E2eDemo
{
    std::unique_ptr<GeneratedCatalog> catalog;
    std::unique_ptr<DemoMedia> media;
    std::unique_ptr<DemoXtream> xtream;

    // Serves the account and makes the clips under dir, waiting (bounded) for them: the failure, or "".
    QString start(const QString &dir)
    {
        catalog = std::make_unique<GeneratedCatalog>(GeneratedCatalog::plausible(QDateTime::currentSecsSinceEpoch()));
        media = std::make_unique<DemoMedia>(dir, QStringLiteral("320x180"));
        xtream = std::make_unique<DemoXtream>(*catalog, *media, QStringLiteral("demo"), QStringLiteral("demo"));
        if (!xtream->isListening())
            return QStringLiteral("the demo's Xtream server is not listening");
        media->prepare();
        if (!QTest::qWaitFor([this] { return media->ready() || !media->failure().isEmpty(); }, 90000))
            return QStringLiteral("the demo's clips were not made in time");
        return media->ready() ? QString() : media->failure();
    }
};

// The session's log in one line, for failure messages.
inline QString describe(const AppLog &log)
{
    QStringList out;
    for (const AppLogEvent &e : log.events())
        out << e.kind + u' ' + e.msg;
    return out.join(QStringLiteral(" | "));
}
