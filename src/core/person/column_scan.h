// Finding a folded query in one search column of a movie or series list, for the typed search: a vector
// scan of the whole column, or a check of the texts an earlier, shorter query found. Large jobs are cut
// into chunks shared with the search's own threads.
#pragma once

#include "core/catalog/records.h"

#include <QString>
#include <memory>
#include <vector>

namespace colscan {

// A text of the column that holds the needle, and the column position where the needle first starts in it.
struct Hit
{
    qint32 text;
    quint32 at;
    bool operator==(const Hit &) const = default;
};
using Hits = std::vector<Hit>;
using SharedHits = std::shared_ptr<const Hits>;

using Column = TextColumn CatalogTextColumns::*;

// Every text of the column holding needle (not empty), in order.
SharedHits scan(const SharedColumns &columns, Column column, const QString &needle);

// The texts among earlier that hold needle, in order. earlier are the hits of a needle that needle
// holds, first at offset k: each of needle's places in a text is then k before one of the earlier needle's.
// Scans the whole column instead when earlier are so many that a scan is quicker.
SharedHits narrow(const SharedColumns &columns, Column column, const QString &needle, const SharedHits &earlier,
                  qsizetype k);

} // namespace colscan
