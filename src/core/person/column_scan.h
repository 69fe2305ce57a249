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
    Hit() {}  // left unset: room for hits is made without writing it
    Hit(qint32 text, quint32 at)
        : text(text)
        , at(at)
    {
    }
    qint32 text;
    quint32 at;
    bool operator==(const Hit &) const = default;
};
using Hits = std::vector<Hit>;
using SharedHits = std::shared_ptr<const Hits>;

// A few hit buffers kept for the next searches: fresh memory costs a page fault per 4 KiB on first
// touch, far more than a search of the column. Used by one thread.
class Spare
{
public:
    // A buffer of size hits, unset.
    Hits take(size_t size);
    // Keeps hits' room when nobody else holds them.
    void give(SharedHits &&hits);
    // hits in a buffer of about their size, their room kept when it is much larger.
    SharedHits fit(SharedHits &&hits);

private:
    static constexpr size_t kKept = 4;
    std::vector<Hits> _kept;
};

using Column = TextColumn CatalogTextColumns::*;

// Every text of the column holding needle (not empty), in order.
SharedHits scan(const SharedColumns &columns, Column column, const QString &needle, Spare &spare);

// The texts among earlier that hold needle, in order. earlier are the hits of a needle that needle
// holds, first at offset k: each of needle's places in a text is then k before one of the earlier needle's.
// Scans the whole column instead when earlier are so many that a scan is quicker.
SharedHits narrow(const SharedColumns &columns, Column column, const QString &needle, const SharedHits &earlier,
                  qsizetype k, Spare &spare);

} // namespace colscan
