// Building a large part's records over ranges of its rows on several threads: the rows of one parsed
// document are independent, and first touches of fresh memory are cheap enough here that the threads do
// not wait on each other.
#pragma once

#include <QtGlobal>
#include <functional>

namespace rowranges {

// How many ranges n rows are split into: one per thread (threads()), each of at least the minimum
// rows, since a thread costs more than building a few thousand records.
int rangesFor(qsizetype n);

// The threads a job may use at once, unless fixed: one per CPU this process may run on, less one for
// the GUI thread beyond two, at most 8.
int threads();

// Fixes the threads (0: one per CPU) and the minimum rows per range (0: the default), for tests and
// benchmarks that compare against one thread.
void setThreads(int threads, qsizetype minRows = 0);

// The bounds of range i of n rows split into count ranges.
inline qsizetype rangeBegin(qsizetype n, int i, int count) { return n * i / count; }

// Runs fn(i) for i in [0, count): the first on the calling thread, the others on threads of their own;
// returns once every range has ended, then rethrows the first exception one of them threw.
void run(int count, const std::function<void(int)> &fn);

} // namespace rowranges
