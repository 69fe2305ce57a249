#include "core/person/column_scan.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TAVLO_SCAN_AVX2 1
#include <immintrin.h>
#endif

namespace colscan {
namespace {

struct Needle
{
    const char16_t *units;
    size_t size;
};

// Where a chunk writes its hits: room for one per text (or earlier hit) it looks at.
struct Out
{
    Hit *p;
    size_t n = 0;
    void push(Hit h) { p[n++] = h; }
};

bool sameUnits(const char16_t *a, const char16_t *b, size_t n) { return std::memcmp(a, b, n * sizeof(char16_t)) == 0; }

// The texts [from, to) of col that hold n, appended in order. Candidates are the places where n's
// first, second and last units are, found a vector at a time; once a text is found the scan goes on
// at the next text, so a text is looked at only up to its first match.
void scanTexts(const TextColumn &col, size_t from, size_t to, Needle n, Out &out)
{
    const char16_t *h = QStringView(col.text).utf16();
    const quint32 *starts = col.starts.data();
    const size_t m = n.size;
    const size_t end = starts[to];
    size_t p = starts[from];
    if (end < p + m)
        return;
    const size_t last = end - m;  // the last place n may start
    size_t e = from;  // the text of the last candidate; candidates come in order
    const auto take = [&](size_t q) -> size_t {
        while (starts[e + 1] <= q)
            ++e;
        const size_t next = starts[e + 1];
        // Past its text's end (into the 0 after it) is no match, here or later in the text.
        if (q + m >= next)
            return next;
        if (m > 3 && !sameUnits(h + q + 2, n.units + 2, m - 3))
            return q + 1;
        out.push(Hit{qint32(e), quint32(q)});
        return next;
    };
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi16(short(n.units[0]));
    const __m128i second = _mm_set1_epi16(short(n.units[m > 1 ? 1 : 0]));
    const __m128i lastUnit = _mm_set1_epi16(short(n.units[m - 1]));
    while (p + 8 <= last + 1) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + p));
        __m128i eq = _mm_cmpeq_epi16(a, first);
        if (m > 1) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + p + m - 1));
            eq = _mm_and_si128(eq, _mm_cmpeq_epi16(b, lastUnit));
        }
        if (m > 2) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + p + 1));
            eq = _mm_and_si128(eq, _mm_cmpeq_epi16(c, second));
        }
        const unsigned mask = unsigned(_mm_movemask_epi8(eq));
        p = mask ? take(p + size_t(std::countr_zero(mask)) / 2) : p + 8;
    }
#endif
    while (p <= last) {
        if (h[p] == n.units[0] && h[p + m - 1] == n.units[m - 1] && (m < 3 || h[p + 1] == n.units[1]))
            p = take(p);
        else
            ++p;
    }
}

// The hits among [b, e) whose texts hold n, appended in order. Each of n's places is k before one of
// the earlier needle's, so a text is looked at from k before its earlier hit, and mostly only there.
void narrowHits(const TextColumn &col, const Hit *b, const Hit *e, Needle n, size_t k, Out &out)
{
    const char16_t *h = QStringView(col.text).utf16();
    const quint32 *starts = col.starts.data();
    const size_t m = n.size;
    const std::u16string_view needle(n.units, m);
    constexpr ptrdiff_t ahead = 16;
    for (const Hit *hit = b; hit != e; ++hit) {
        if (e - hit > ahead) {
            __builtin_prefetch(h + hit[ahead].at);
            __builtin_prefetch(starts + hit[ahead].text);
        }
        const size_t start = starts[hit->text];
        const size_t textEnd = starts[hit->text + 1] - 1;
        const size_t from = hit->at >= start + k ? hit->at - k : start;
        if (from + m > textEnd)
            continue;
        if (sameUnits(h + from, n.units, m)) {
            out.push(Hit{hit->text, quint32(from)});
            continue;
        }
        const size_t at = std::u16string_view(h + from + 1, textEnd - from - 1).find(needle);
        if (at != std::u16string_view::npos)
            out.push(Hit{hit->text, quint32(from + 1 + at)});
    }
}

// Whether the column's byte copy finds exactly n's places: n's units are all below 0xff, so each of its
// bytes comes from that unit alone.
bool bytesExact(const TextColumn &col, Needle n)
{
    if (col.bytes.size() < col.text.size() + TextColumn::kBytePadding)
        return false;
    for (size_t i = 0; i < n.size; ++i)
        if (n.units[i] >= 0xff)
            return false;
    return true;
}

// n as bytes (its units are below 0xff), in a buffer of the thread's own.
std::string_view asBytes(Needle n)
{
    thread_local std::string bytes;
    bytes.resize(n.size);
    for (size_t i = 0; i < n.size; ++i)
        bytes[i] = char(n.units[i]);
    return bytes;
}

// Candidate bits for whole 64-byte words of a byte column: bit i of word w is set when the needle's
// first, second and last bytes are at w * 64 + i. The caller makes sure every load is readable.
struct CandidateBits
{
    const quint8 *from;
    size_t words;
    size_t m;
    quint8 first, second, last;
    quint64 *bits;
};

#ifdef __SSE2__
template <int Units>  // 1, 2, or 3 for three and more
size_t candidateBitsSse2(const CandidateBits &a, size_t &busy)
{
    const __m128i first = _mm_set1_epi8(char(a.first));
    const __m128i second = _mm_set1_epi8(char(a.second));
    const __m128i last = _mm_set1_epi8(char(a.last));
    for (size_t w = 0; w < a.words; ++w) {
        const quint8 *at = a.from + w * 64;
        quint64 word = 0;
        for (int part = 0; part < 4; ++part) {
            const quint8 *p = at + part * 16;
            __m128i eq = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), first);
            if (Units > 1)
                eq = _mm_and_si128(eq,
                                   _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + a.m - 1)), last));
            if (Units > 2)
                eq = _mm_and_si128(eq, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1)), second));
            word |= quint64(quint16(_mm_movemask_epi8(eq))) << (part * 16);
        }
        a.bits[w] = word;
        busy += word != 0;
    }
    return a.words;
}
#endif

#ifdef TAVLO_SCAN_AVX2
template <int Units>
__attribute__((target("avx2"))) size_t candidateBitsAvx2(const CandidateBits &a, size_t &busy)
{
    const __m256i first = _mm256_set1_epi8(char(a.first));
    const __m256i second = _mm256_set1_epi8(char(a.second));
    const __m256i last = _mm256_set1_epi8(char(a.last));
    for (size_t w = 0; w < a.words; ++w) {
        const quint8 *at = a.from + w * 64;
        quint64 word = 0;
        for (int part = 0; part < 2; ++part) {
            const quint8 *p = at + part * 32;
            __m256i eq = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)), first);
            if (Units > 1)
                eq = _mm256_and_si256(
                    eq, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + a.m - 1)), last));
            if (Units > 2)
                eq = _mm256_and_si256(
                    eq, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1)), second));
            word |= quint64(quint32(_mm256_movemask_epi8(eq))) << (part * 32);
        }
        a.bits[w] = word;
        busy += word != 0;
    }
    return a.words;
}
#endif

// The words done by a vector kernel, the widest this processor has; the rest are the caller's.
size_t candidateBits(const CandidateBits &a, size_t &busy)
{
    const int units = int(std::min<size_t>(a.m, 3));
#ifdef TAVLO_SCAN_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return units == 1   ? candidateBitsAvx2<1>(a, busy)
               : units == 2 ? candidateBitsAvx2<2>(a, busy)
                            : candidateBitsAvx2<3>(a, busy);
#endif
#ifdef __SSE2__
    return units == 1   ? candidateBitsSse2<1>(a, busy)
           : units == 2 ? candidateBitsSse2<2>(a, busy)
                        : candidateBitsSse2<3>(a, busy);
#else
    (void)units;
    (void)busy;
    return 0;
#endif
}

// scanTexts over the byte copy: first a bit per place where n's first, second and last bytes are (a
// stream through the bytes, no branch per candidate), then the candidates text by text, the first match
// of a text ending its turn.
void scanBytes(const TextColumn &col, size_t from, size_t to, Needle n, Out &out)
{
    const quint8 *b = reinterpret_cast<const quint8 *>(col.bytes.constData());
    const quint32 *starts = col.starts.data();
    const size_t m = n.size;
    const size_t p0 = starts[from];
    const size_t span = starts[to] - p0;
    if (span < m)
        return;
    const std::string_view nbytes = asBytes(n);
    const quint8 nb[3] = {quint8(n.units[0]), quint8(n.units[m > 1 ? 1 : 0]), quint8(n.units[m - 1])};
    const size_t words = (span + 63) / 64;
    thread_local std::vector<quint64> bitsBuffer;
    if (bitsBuffer.size() < words + 1)
        bitsBuffer.resize(words + 1);
    quint64 *bits = bitsBuffer.data();
    // The vector loads read up to m + 62 bytes past a word's start: the padding covers short needles.
    const size_t readable = size_t(col.bytes.size());
    size_t busy = 0;  // words with a candidate
    const CandidateBits args{
        b + p0, std::min(words, readable >= m + 64 + p0 ? (readable - m - 64 - p0) / 64 + 1 : 0), m, nb[0], nb[1], nb[2],
        bits};
    size_t w = candidateBits(args, busy);
    for (; w < words; ++w) {
        quint64 word = 0;
        for (size_t i = 0; i < 64; ++i) {
            const size_t q = p0 + w * 64 + i;
            if (q + m > readable)
                break;
            if (b[q] == nb[0] && b[q + m - 1] == nb[2] && (m < 3 || b[q + 1] == nb[1]))
                word |= quint64(1) << i;
        }
        bits[w] = word;
        busy += word != 0;
    }
    if (span % 64)
        bits[words - 1] &= (quint64(1) << (span % 64)) - 1;

    bits[words] = 0;

    // The first match in the text's places [s, s + len), from p0: a candidate whose middle bytes agree.
    const auto firstMatch = [&](size_t s, size_t len) -> size_t {
        for (size_t q = s; q < s + len;) {
            quint64 word = bits[q / 64] >> (q % 64);
            if (!word) {
                q = (q / 64 + 1) * 64;
                continue;
            }
            q += size_t(std::countr_zero(word));
            if (q >= s + len)
                break;
            if (m <= 3 || std::memcmp(b + p0 + q + 2, nbytes.data() + 2, m - 3) == 0)
                return q;
            ++q;
        }
        return size_t(-1);
    };

    const size_t texts = to - from;
    if (busy * 4 >= texts) {
        // Candidates in many texts: each text's places are read off the bits at once, and written
        // whether found or not, so a text costs no branch on its answer.
        Hit *o = out.p + out.n;
        size_t found = 0;
        for (size_t t = from; t < to; ++t) {
            const size_t s = starts[t] - p0;
            const size_t next = starts[t + 1] - p0;
            if (next <= s + m)
                continue;  // shorter than the needle
            const size_t len = next - m - s;  // the needle may start at [s, s + len); the 0 ends the text
            if (len <= 64 && m <= 3) {
                const size_t sh = s % 64;
                quint64 r = bits[s / 64] >> sh;
                if (sh)
                    r |= bits[s / 64 + 1] << (64 - sh);
                if (len < 64)
                    r &= (quint64(1) << len) - 1;
                o[found] = Hit{qint32(t), quint32(p0 + s + size_t(std::countr_zero(r)))};
                found += r != 0;
            } else if (const size_t q = firstMatch(s, len); q != size_t(-1)) {
                o[found++] = Hit{qint32(t), quint32(p0 + q)};
            }
        }
        out.n += found;
        return;
    }

    // Few candidates: from one to the next, the texts between them untouched.
    size_t e = from;  // the text of the last candidate; candidates come in order
    size_t rel = 0;  // where the next candidate is looked for, from p0
    for (;;) {
        size_t i = rel / 64;
        if (i >= words)
            return;
        quint64 word = bits[i] & (~quint64(0) << (rel % 64));
        while (!word) {
            if (++i >= words)
                return;
            word = bits[i];
        }
        const size_t q = p0 + i * 64 + size_t(std::countr_zero(word));
        while (starts[e + 1] <= q)
            ++e;
        const size_t next = starts[e + 1];
        // Past its text's end (into the 0 after it) is no match, here or later in the text.
        if (q + m >= next) {
            rel = next - p0;
            continue;
        }
        if (m > 3 && std::memcmp(b + q + 2, nbytes.data() + 2, m - 3) != 0) {
            rel = q - p0 + 1;
            continue;
        }
        out.push(Hit{qint32(e), quint32(q)});
        rel = next - p0;
    }
}

// narrowHits over the byte copy.
void narrowBytes(const TextColumn &col, const Hit *b, const Hit *e, Needle n, size_t k, Out &out)
{
    const char *bytes = col.bytes.constData();
    const quint32 *starts = col.starts.data();
    const size_t m = n.size;
    const std::string_view needle = asBytes(n);
    // The hits are far apart in the column: their bytes are fetched a few hits ahead.
    constexpr ptrdiff_t ahead = 16;
    for (const Hit *hit = b; hit != e; ++hit) {
        if (e - hit > ahead) {
            __builtin_prefetch(bytes + hit[ahead].at);
            __builtin_prefetch(starts + hit[ahead].text);
        }
        const size_t start = starts[hit->text];
        const size_t textEnd = starts[hit->text + 1] - 1;
        const size_t from = hit->at >= start + k ? hit->at - k : start;
        if (from + m > textEnd)
            continue;
        if (std::memcmp(bytes + from, needle.data(), m) == 0) {
            out.push(Hit{hit->text, quint32(from)});
            continue;
        }
        const size_t at = std::string_view(bytes + from + 1, textEnd - from - 1).find(needle);
        if (at != std::string_view::npos)
            out.push(Hit{hit->text, quint32(from + 1 + at)});
    }
}

// A job's chunks are at least this large: smaller ones cost more in hand-offs than they save.
constexpr size_t kUnitsPerChunk = size_t(1) << 16;
constexpr size_t kHitsPerChunk = size_t(1) << 12;
constexpr size_t kMaxChunks = 64;
constexpr int kHelpers = 3;

// One search's chunks, run by the caller and by whichever helpers are free; it holds what it reads, so a
// helper that comes late, after the caller went on, reads nothing freed. Chunk j writes its hits into the
// job's buffer from bounds[j] on: a text or an earlier hit gives one hit at most. The caller never waits
// long for a helper: a chunk a helper still holds past a bound it does again itself, apart.
struct Job
{
    Source source;
    QString needle;
    SharedHits earlier;  // null for a scan of the whole column
    size_t k = 0;
    bool bytes = false;  // the byte copy finds the needle's places
    std::vector<size_t> bounds;  // chunk j: texts (or earlier hits) [bounds[j], bounds[j + 1])

    enum : int { Open, Helper, HelperDone, CallerDone };
    std::unique_ptr<std::atomic<int>[]> state;
    std::unique_ptr<size_t[]> found;  // each chunk's hits, set before its state says done
    std::atomic<size_t> next{0};
    Hits buffer;
    Hit *out = nullptr;  // buffer's units, fixed before helpers start

    size_t chunks() const { return bounds.size() - 1; }

    size_t run(size_t j, Hit *to) const
    {
        const TextColumn &col = *source.column;
        const Needle n{QStringView(needle).utf16(), size_t(needle.size())};
        Out o{to};
        if (earlier) {
            const Hit *b = earlier->data() + bounds[j], *e = earlier->data() + bounds[j + 1];
            if (bytes)
                narrowBytes(col, b, e, n, k, o);
            else
                narrowHits(col, b, e, n, k, o);
        } else if (bytes) {
            scanBytes(col, bounds[j], bounds[j + 1], n, o);
        } else {
            scanTexts(col, bounds[j], bounds[j + 1], n, o);
        }
        return o.n;
    }

    void help()
    {
        for (;;) {
            const size_t j = next.fetch_add(1, std::memory_order_relaxed);
            if (j >= chunks())
                return;
            int open = Open;
            if (!state[j].compare_exchange_strong(open, Helper, std::memory_order_acq_rel))
                continue;
            found[j] = run(j, out + bounds[j]);
            int held = Helper;
            state[j].compare_exchange_strong(held, HelperDone, std::memory_order_acq_rel);
        }
    }
};

// The search's own threads, started on the first large search and kept: they only ever run chunks, so
// a key press never waits behind other work in a shared pool.
class Helpers
{
public:
    static Helpers &instance()
    {
        static Helpers helpers;
        return helpers;
    }

    int count() const { return int(_threads.size()); }

    // Helpers for chunks: none on a single processor, where they would only take the caller's time.
    int forChunks() const { return std::min(int(_threads.size()), QThread::idealThreadCount() - 1); }

    void post(const std::shared_ptr<Job> &job, int helpers)
    {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            for (int i = 0; i < helpers; ++i)
                _jobs.push_back([job] { job->help(); });
        }
        if (helpers == 1)
            _wake.notify_one();
        else
            _wake.notify_all();
    }

    void post(std::function<void()> work)
    {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _jobs.push_back(std::move(work));
        }
        _wake.notify_one();
    }

    ~Helpers()
    {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        for (std::thread &t : _threads)
            t.join();
    }

private:
    Helpers()
    {
        const int n = std::clamp(QThread::idealThreadCount() - 1, 1, kHelpers);
        for (int i = 0; i < n; ++i)
            _threads.emplace_back([this] { loop(); });
    }

    void loop()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
                if (_stop)
                    return;
                work = std::move(_jobs.front());
                _jobs.pop_front();
            }
            work();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stop = false;
    std::vector<std::thread> _threads;
};

void pause()
{
#ifdef __SSE2__
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Made mutable, so Spare::give may take its room back.
SharedHits share(Hits hits) { return std::make_shared<Hits>(std::move(hits)); }

SharedHits runJob(const std::shared_ptr<Job> &job, Spare &spare)
{
    const size_t n = job->chunks();
    job->buffer = spare.take(job->bounds.back());
    job->out = job->buffer.data();
    if (n == 1) {
        job->buffer.resize(job->run(0, job->out));
        return share(std::move(job->buffer));
    }
    job->state = std::make_unique<std::atomic<int>[]>(n);
    for (size_t j = 0; j < n; ++j)
        job->state[j].store(Job::Open, std::memory_order_relaxed);
    job->found = std::make_unique<size_t[]>(n);
    Helpers &helpers = Helpers::instance();
    helpers.post(job, std::min(helpers.forChunks(), int(n) - 1));

    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    size_t own = 0;
    for (;;) {
        const size_t j = job->next.fetch_add(1, std::memory_order_relaxed);
        if (j >= n)
            break;
        int open = Job::Open;
        if (!job->state[j].compare_exchange_strong(open, Job::CallerDone, std::memory_order_acq_rel))
            continue;
        job->found[j] = job->run(j, job->out + job->bounds[j]);
        ++own;
    }
    // The chunks helpers hold are awaited about as long as two of the caller's own took, then redone here.
    const Clock::duration perChunk = own ? (Clock::now() - began) / own : std::chrono::microseconds(100);
    const Clock::time_point bound = Clock::now() + 2 * perChunk + std::chrono::microseconds(20);
    std::vector<std::pair<size_t, Hits>> redone;
    size_t total = 0;
    for (size_t j = 0; j < n; ++j) {
        int s = job->state[j].load(std::memory_order_acquire);
        while (s != Job::HelperDone && s != Job::CallerDone && Clock::now() < bound) {
            pause();
            s = job->state[j].load(std::memory_order_acquire);
        }
        if (s == Job::HelperDone || s == Job::CallerDone) {
            total += job->found[j];
            continue;
        }
        // A helper may still write this chunk's room: the caller's copy goes apart, and the buffer stays
        // with the job.
        Hits mine(job->bounds[j + 1] - job->bounds[j]);
        mine.resize(job->run(j, mine.data()));
        job->state[j].exchange(Job::CallerDone, std::memory_order_acq_rel);
        total += mine.size();
        redone.emplace_back(j, std::move(mine));
    }
    if (redone.empty()) {
        // Every chunk is done and no helper writes any more: the hits close up in place.
        size_t at = 0;
        for (size_t j = 0; j < n; ++j) {
            std::memmove(job->out + at, job->out + job->bounds[j], job->found[j] * sizeof(Hit));
            at += job->found[j];
        }
        job->buffer.resize(at);
        return share(std::move(job->buffer));
    }
    Hits all = spare.take(total);
    size_t at = 0;
    auto r = redone.begin();
    for (size_t j = 0; j < n; ++j) {
        // A chunk redone here may still be written by its helper: its count is not read.
        if (r != redone.end() && r->first == j) {
            std::copy_n(r->second.data(), r->second.size(), all.data() + at);
            at += r->second.size();
            ++r;
            continue;
        }
        std::copy_n(job->out + job->bounds[j], job->found[j], all.data() + at);
        at += job->found[j];
    }
    all.resize(at);
    return share(std::move(all));
}

}  // namespace

SharedHits scan(const Source &source, const QString &needle, Spare &spare)
{
    const TextColumn &col = *source.column;
    const size_t count = size_t(col.count());
    if (count == 0 || needle.isEmpty())
        return share({});
    auto job = std::make_shared<Job>();
    job->source = source;
    job->needle = needle;
    job->bytes = bytesExact(col, Needle{QStringView(needle).utf16(), size_t(needle.size())});
    const size_t units = size_t(col.text.size());
    const size_t chunks = std::clamp<size_t>(units / kUnitsPerChunk, 1, kMaxChunks);
    // Chunk j starts at the first text that starts at or after j / chunks of the units.
    job->bounds.reserve(chunks + 1);
    job->bounds.push_back(0);
    for (size_t j = 1; j < chunks; ++j) {
        const quint32 at = quint32(units * j / chunks);
        const size_t b = size_t(std::lower_bound(col.starts.begin(), col.starts.end() - 1, at) - col.starts.begin());
        if (b > job->bounds.back() && b < count)
            job->bounds.push_back(b);
    }
    job->bounds.push_back(count);
    return runJob(job, spare);
}

SharedHits narrow(const Source &source, const QString &needle, const SharedHits &earlier, qsizetype k, Spare &spare)
{
    if (!earlier || earlier->empty())
        return share({});
    // A hit costs a fetch from far in the column, about what a scan spends on a hundred bytes (twice as
    // many units) and on a dozen texts: past that a scan of the whole column is quicker.
    const TextColumn &col = *source.column;
    const bool bytes = bytesExact(col, Needle{QStringView(needle).utf16(), size_t(needle.size())});
    const size_t scanCost = size_t(col.text.size()) * (bytes ? 1 : 2) + size_t(col.count()) * 12;
    if (earlier->size() * 100 > scanCost)
        return scan(source, needle, spare);
    auto job = std::make_shared<Job>();
    job->source = source;
    job->needle = needle;
    job->earlier = earlier;
    job->k = size_t(k);
    job->bytes = bytes;
    const size_t hits = earlier->size();
    const size_t chunks = std::clamp<size_t>(hits / kHitsPerChunk, 1, kMaxChunks);
    job->bounds.reserve(chunks + 1);
    for (size_t j = 0; j < chunks; ++j)
        job->bounds.push_back(hits * j / chunks);
    job->bounds.push_back(hits);
    return runJob(job, spare);
}

// The credits' parts between commas, each once (told apart by a hash of their units), and each part's
// texts. One vector pass finds the commas and the texts' ends.
CreditParts buildCreditParts(const TextColumn &credits)
{
    CreditParts out;
    const char16_t *u = QStringView(credits.text).utf16();
    const qsizetype count = credits.count();
    const size_t total = size_t(credits.text.size());
    struct Part
    {
        quint32 at, size;  // its first place in the credits
        quint64 hash;
    };
    std::vector<Part> parts;
    std::vector<qint32> table(64, -1);  // open addressing, at most half full
    std::vector<qint32> lastText;  // per part, so a part twice in a text counts once
    std::vector<qint32> seen;  // per text in order, its parts
    seen.reserve(size_t(count) * 6);
    std::vector<quint32> seenStart;
    seenStart.reserve(size_t(count) + 1);
    seenStart.push_back(0);

    const auto add = [&](quint32 a, quint32 size, qint32 text) {
        quint64 h = 0x9e3779b97f4a7c15ull ^ size;
        quint32 i = 0;
        for (; i + 4 <= size; i += 4) {
            quint64 w;
            std::memcpy(&w, u + a + i, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        for (; i < size; ++i)
            h = (h ^ u[a + i]) * 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 29;
        size_t mask = table.size() - 1, slot = size_t(h) & mask;
        qint32 id = -1;
        for (; table[slot] >= 0; slot = (slot + 1) & mask) {
            const Part &p = parts[size_t(table[slot])];
            if (p.hash == h && p.size == size && std::memcmp(u + p.at, u + a, size * 2) == 0) {
                id = table[slot];
                break;
            }
        }
        if (id < 0) {
            id = qint32(parts.size());
            parts.push_back(Part{a, size, h});
            lastText.push_back(-1);
            table[slot] = id;
            if (parts.size() * 2 > table.size()) {
                table.assign(table.size() * 2, -1);
                mask = table.size() - 1;
                for (size_t p = 0; p < parts.size(); ++p) {
                    size_t j = size_t(parts[p].hash) & mask;
                    while (table[j] >= 0)
                        j = (j + 1) & mask;
                    table[j] = qint32(p);
                }
            }
        }
        if (lastText[size_t(id)] != text) {
            lastText[size_t(id)] = text;
            seen.push_back(id);
        }
    };

    // Each comma or 0 unit ends a part; a 0 at a text's end ends the text too (one inside a text is a unit
    // like any other).
    qint32 t = 0;
    quint32 partStart = 0;
    const auto boundary = [&](quint32 q) {
        const bool textEnd = t < count && q + 1 == credits.starts[size_t(t) + 1];
        if (u[q] == 0 && !textEnd)
            return;
        if (q > partStart)
            add(partStart, q - partStart, t);
        partStart = q + 1;
        if (textEnd) {
            seenStart.push_back(quint32(seen.size()));
            ++t;
        }
    };
    size_t q = 0;
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi16(short(u','));
    const __m128i zero = _mm_setzero_si128();
    for (; q + 8 <= total; q += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + q));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, comma), _mm_cmpeq_epi16(v, zero))));
        for (; mask; mask &= mask - 1, mask &= mask - 1)
            boundary(quint32(q + size_t(std::countr_zero(mask)) / 2));
    }
#endif
    for (; q < total; ++q)
        if (u[q] == u',' || u[q] == 0)
            boundary(quint32(q));

    // The parts' texts, one column like the others.
    qsizetype units = 0;
    for (const Part &p : parts)
        units += p.size + 1;
    out.parts.text = QString(units, Qt::Uninitialized);
    char16_t *to = out.parts.text.data_ptr().data();
    out.parts.starts.reserve(parts.size() + 1);
    out.parts.starts.push_back(0);
    quint32 at = 0;
    for (const Part &p : parts) {
        std::copy_n(u + p.at, p.size, to + at);
        to[at + p.size] = 0;
        at += p.size + 1;
        out.parts.starts.push_back(at);
    }
    // Each part's texts, in list order: counted, then placed.
    out.firstText.assign(parts.size() + 1, 0);
    for (const qint32 id : seen)
        ++out.firstText[size_t(id) + 1];
    for (size_t p = 0; p < parts.size(); ++p)
        out.firstText[p + 1] += out.firstText[p];
    out.texts.resize(seen.size());
    std::vector<quint32> next(out.firstText.begin(), out.firstText.end() - 1);
    for (qsizetype i = 0; i < count; ++i)
        for (quint32 k = seenStart[size_t(i)]; k < seenStart[size_t(i) + 1]; ++k)
            out.texts[next[size_t(seen[k])]++] = qint32(i);
    out.parts.fillBytes();
    return out;
}


namespace {

struct PartsEntry
{
    std::weak_ptr<const CatalogTextColumns> columns;
    const CatalogTextColumns *key;
    SharedParts parts;  // null while built
};

std::mutex partsMutex;
std::condition_variable partsBuilt;
std::vector<PartsEntry> partsEntries;

}  // namespace

SharedParts creditParts(const SharedColumns &columns)
{
    if (!columns)
        return {};
    const std::lock_guard<std::mutex> lock(partsMutex);
    std::erase_if(partsEntries, [](const PartsEntry &e) { return e.columns.expired(); });
    for (const PartsEntry &e : partsEntries)
        if (e.key == columns.get())
            return e.parts;
    partsEntries.push_back(PartsEntry{columns, columns.get(), nullptr});
    Helpers::instance().post([columns] {
        auto parts = std::make_shared<const CreditParts>(buildCreditParts(columns->credits));
        const std::lock_guard<std::mutex> lock(partsMutex);
        for (PartsEntry &e : partsEntries)
            if (e.key == columns.get())
                e.parts = std::move(parts);
        partsBuilt.notify_all();
    });
    return {};
}

SharedParts awaitCreditParts(const SharedColumns &columns, int ms)
{
    creditParts(columns);
    std::unique_lock<std::mutex> lock(partsMutex);
    SharedParts out;
    partsBuilt.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        for (const PartsEntry &e : partsEntries)
            if (e.key == columns.get())
                out = e.parts;
        return out != nullptr;
    });
    return out;
}

std::vector<Hits> &Spare::kept()
{
    thread_local std::vector<Hits> buffers;
    return buffers;
}

Hits Spare::take(size_t size)
{
    std::vector<Hits> &_kept = kept();
    // The smallest that fits, else a new one.
    auto best = _kept.end();
    for (auto it = _kept.begin(); it != _kept.end(); ++it)
        if (it->capacity() >= size && (best == _kept.end() || it->capacity() < best->capacity()))
            best = it;
    Hits out;
    if (best != _kept.end()) {
        out = std::move(*best);
        _kept.erase(best);
    } else {
        out.reserve(size);
    }
    out.resize(size);  // a Hit is left as it was: nothing is written
    return out;
}

SharedHits Spare::fit(SharedHits &&hits)
{
    if (!hits || hits->capacity() <= 2 * hits->size() + 512)
        return std::move(hits);
    const size_t size = hits->size();
    std::vector<Hits> &_kept = kept();
    auto best = _kept.end();
    for (auto it = _kept.begin(); it != _kept.end(); ++it)
        if (it->capacity() >= size && it->capacity() <= 2 * size + 512 &&
            (best == _kept.end() || it->capacity() < best->capacity()))
            best = it;
    Hits out;
    if (best != _kept.end()) {
        out = std::move(*best);
        _kept.erase(best);
    }
    out.assign(hits->begin(), hits->end());
    give(std::move(hits));
    return share(std::move(out));
}

void Spare::give(SharedHits &&hits)
{
    if (!hits || hits.use_count() != 1 || hits->capacity() == 0) {
        hits.reset();
        return;
    }
    // Nobody else holds it, and it was made mutable: its room can serve again.
    Hits h = std::move(*std::const_pointer_cast<Hits>(hits));
    hits.reset();
    h.clear();
    std::vector<Hits> &_kept = kept();
    _kept.push_back(std::move(h));
    if (_kept.size() > kKept) {
        const auto smallest = std::min_element(_kept.begin(), _kept.end(),
                                               [](const Hits &a, const Hits &b) { return a.capacity() < b.capacity(); });
        _kept.erase(smallest);
    }
}

}  // namespace colscan
