// Short-EPG requests held open until the test answers them, in the order they were asked.
#pragma once

#include "ui/screens/live/live_epg_fetcher.h"

#include <QHash>
#include <QStringList>
#include <memory>

struct EpgGates
{
    struct Pending;
    QStringList asked;  // every request, in order
    QHash<QString, QList<std::shared_ptr<Pending>>> pending;

    EpgGates() = default;
    EpgGates(const EpgGates &) = delete;
    EpgGates &operator=(const EpgGates &) = delete;
    // Requests still open end as aborted, as the HTTP helper ends them, so no waiting frame outlives it.
    ~EpgGates();

    LiveEpgFetcher::Fetch fetch();
    int open(const QString &id) const { return int(pending.value(id).size()); }
    // Answers the oldest open request of id; false when none is open.
    bool answer(const QString &id, XtreamResult<QList<JsonObject>> result);
};
