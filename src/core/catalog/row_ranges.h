// Building a large part's records over chunks of its rows on several threads: the rows of one parsed
// document are independent, and first touches of fresh memory are cheap enough here that the threads do
// not wait on each other.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <functional>

namespace rowranges {

// How many threads build n rows: threads(), but at most one per minimum rows, since a thread
// costs more than building a few thousand records.
int rangesFor(qsizetype n);

// The threads a job may use at once, unless fixed: one per CPU this process may run on, less one for
// the GUI thread beyond two, at most 8.
int threads();

// Fixes the threads (0: as threads() says) and the minimum rows per thread (0: 4096), for tests and
// benchmarks that compare against one thread.
void setThreads(int threads, qsizetype minRows = 0);

// n rows in chunks that the threads take in turn: a thread the system holds back (they run below the
// GUI thread's priority, on a busy machine too) then delays one chunk, never a whole share of the rows.
class Chunks
{
public:
    explicit Chunks(qsizetype n);
    int threads() const { return _threads; }
    qsizetype count() const { return (_n + _size - 1) / _size; }
    qsizetype begin(qsizetype chunk) const { return chunk * _size; }
    qsizetype end(qsizetype chunk) const { return std::min(_n, (chunk + 1) * _size); }
    // Takes the next chunk, for any thread; false once every chunk is taken.
    bool next(qsizetype &chunk)
    {
        chunk = _next++;
        return chunk < count();
    }

private:
    qsizetype _n;
    int _threads;
    qsizetype _size;
    std::atomic<qsizetype> _next{0};
};

// Runs fn(i) for i in [0, count): the first on the calling thread, the others on threads of their own;
// returns once every range has ended, then rethrows the first exception one of them threw.
void run(int count, const std::function<void(int)> &fn);

}  // namespace rowranges
