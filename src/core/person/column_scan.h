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
    Hit(qint32 text, quint32 at) : text(text), at(at) {}
    qint32 text;
    quint32 at;
    bool operator==(const Hit &) const = default;
};
using Hits = std::vector<Hit>;
using SharedHits = std::shared_ptr<const Hits>;

// A few hit buffers kept for the next searches: fresh memory costs a page fault per 4 KiB on first
// touch, far more than a search of the column. The buffers are the thread's own, shared by its searches,
// so a search started anew (a search page opened again) finds them too.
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
    static std::vector<Hits> &kept();
};

// A column to search, and what keeps it alive while helpers read it.
struct Source
{
    std::shared_ptr<const void> owner;
    const TextColumn *column = nullptr;
};

// Every text of the column holding needle (not empty), in order.
SharedHits scan(const Source &source, const QString &needle, Spare &spare);

// The texts among earlier that hold needle, in order. earlier are the hits of a needle that needle
// holds, first at offset k: each of needle's places in a text is then k before one of the earlier needle's.
// Scans the whole column instead when earlier are so many that a scan is quicker.
SharedHits narrow(const Source &source, const QString &needle, const SharedHits &earlier, qsizetype k, Spare &spare);

// The parts of a credits column between its commas (the people), each once, with the titles holding
// each: a search for a text without a comma looks through the people once, not through every title.
struct CreditParts
{
    TextColumn parts;
    std::vector<quint32> firstText;  // part p is in texts[firstText[p], firstText[p + 1]), ascending
    std::vector<qint32> texts;
};
using SharedParts = std::shared_ptr<const CreditParts>;

CreditParts buildCreditParts(const TextColumn &credits);

// The credit parts of columns, built once per list on the search's own threads: null until they are
// ready (the first call starts them). They live while the columns do, and are dropped on a later call.
SharedParts creditParts(const SharedColumns &columns);
// Waits for them, up to ms (for the tests).
SharedParts awaitCreditParts(const SharedColumns &columns, int ms);

}  // namespace colscan
