// Small helpers the benchmarks share: a deterministic generator, so every run measures the same data,
// the best wall time of a few runs (the machines are noisy), and a wait that keeps the event loop turning.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>

namespace bench {

struct Lcg
{
    quint64 s = 0x9e3779b97f4a7c15ull;
    quint32 next()
    {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return quint32(s >> 33);
    }
    int below(int n) { return int(next() % quint32(n)); }
    template <class L>
    const auto &pick(const L &l)
    {
        return l[below(int(l.size()))];
    }
};

template <class F>
double bestSeconds(int runs, F f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

// Runs the event loop for a while: a window's first frames, pictures coming in.
inline void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace bench
