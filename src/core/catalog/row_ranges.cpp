#include "core/catalog/row_ranges.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace rowranges {

namespace {

constexpr qsizetype kMinRows = 4096;
std::atomic<int> forcedThreads{0};
std::atomic<qsizetype> minRowsPerRange{kMinRows};

// The CPUs this process may run on (its affinity, which taskset and containers narrow).
int allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

}  // namespace

int threads()
{
    // Beyond two CPUs one is left to the GUI thread, whose frames must not wait for a time slice.
    static const int cpus = std::min(allowedCpus() > 2 ? allowedCpus() - 1 : allowedCpus(), 8);
    const int forced = forcedThreads.load();
    return forced > 0 ? forced : cpus;
}

int rangesFor(qsizetype n)
{
    const qsizetype byRows = n / std::max<qsizetype>(1, minRowsPerRange.load());
    return int(std::clamp<qsizetype>(std::min<qsizetype>(threads(), byRows), 1, 64));
}

Chunks::Chunks(qsizetype n) : _n(n), _threads(rangesFor(n))
{
    // Some sixteen chunks a thread, and never more rows in one than a range's minimum.
    _size = std::max<qsizetype>(1, std::min(minRowsPerRange.load(), n / (qsizetype(_threads) * 16)));
    if (_threads == 1)
        _size = std::max<qsizetype>(1, n);
}

void setThreads(int threads, qsizetype minRows)
{
    forcedThreads.store(std::max(0, threads));
    minRowsPerRange.store(minRows > 0 ? minRows : kMinRows);
}

void run(int count, const std::function<void(int)> &fn)
{
    if (count <= 1) {
        fn(0);
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
    auto guarded = [&](int i) {
        try {
            fn(i);
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(count - 1));
    for (int i = 1; i < count; ++i)
        threads.emplace_back([&guarded, i] {
            // Below the GUI thread's priority: on two CPUs the frames must not wait for these.
            setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
            guarded(i);
        });
    guarded(0);
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors)
        if (e)
            std::rethrow_exception(e);
}

}  // namespace rowranges
