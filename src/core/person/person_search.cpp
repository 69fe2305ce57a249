#include "core/person/person_search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/catalog/titles.h"

#include <QThread>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>
#include <string_view>
#include <vector>

namespace {

const QString kMovie = QStringLiteral("movie");
const QString kSeries = QStringLiteral("series");

// Misspellings people type for one well-known name: run together, or with the short first name,
// together or apart. Folded on both sides.
struct Alias
{
    const char16_t *typed;
    const char16_t *name;
};
constexpr Alias kAliases[] = {
    {u"sylvesterstallone", u"sylvester stallone"},
    {u"sly stallone", u"sylvester stallone"},
    {u"slystallone", u"sylvester stallone"},
};

QString withoutBlanks(QString s)
{
    s.remove(u' ');
    return s;
}

// A plain scan: the texts are short, and this runs once per title on every search.
bool holds(QStringView text, QStringView part)
{
    const std::u16string_view t(text.utf16(), size_t(text.size()));
    return t.find(std::u16string_view(part.utf16(), size_t(part.size()))) != std::u16string_view::npos;
}

QCoro::Task<PanelResponse> failedPost()
{
    co_return PanelResponse::failedResponse;
}

} // namespace

QString personQuery(QStringView query)
{
    const QString folded = foldText(query);
    for (const Alias &a : kAliases) {
        if (folded == QStringView(a.typed)) return QString::fromUtf16(a.name);
    }
    return folded;
}

CatalogTextQuery::CatalogTextQuery(QStringView query)
    : _folded(foldText(query))
{
    QString compact = withoutBlanks(personQuery(query));
    if (compact.size() > 2) _compact = std::move(compact);
}

bool CatalogTextQuery::matches(QStringView foldedName, QStringView foldedCredits) const
{
    if (holds(foldedName, _folded)) return true;
    return !_compact.isEmpty() && holds(foldedCredits, _compact);
}

bool matchesCatalogText(QStringView query, QStringView name, QStringView cast, QStringView director)
{
    if (holds(foldText(name), foldText(query))) return true;
    const QString compact = withoutBlanks(personQuery(query));
    if (compact.size() <= 2) return false;
    QString joined;
    joined.reserve(cast.size() + 1 + director.size());
    joined.append(cast).append(u',').append(director);
    return holds(withoutBlanks(foldText(joined)), compact);
}

// --- CatalogTextSearch -------------------------------------------------------------------------------

namespace {

// Every position where needle starts in hay, in order; onHit(position) gives the position to go on from
// (greater than the hit). Candidates are found by the needle's first and last units, a vector at a time.
struct Finder
{
    const char16_t *h;
    const char16_t *n;
    size_t m;
    size_t last;  // the last possible start
    bool isHit(size_t q) const { return m < 3 || std::memcmp(h + q + 1, n + 1, (m - 2) * sizeof(char16_t)) == 0; }
};

// One vector of candidates at p: mask has two bits per unit. Returns where the scan goes on.
template <class OnHit>
size_t takeHits(const Finder &f, size_t p, size_t width, unsigned mask, OnHit &onHit)
{
    while (mask) {
        const size_t q = p + size_t(std::countr_zero(mask)) / 2;
        mask &= mask - 1;
        mask &= mask - 1;
        if (!f.isHit(q))
            continue;
        const size_t after = onHit(q);
        if (after >= p + width)
            return after;
        mask &= ~((1u << ((after - p) * 2)) - 1);
    }
    return p + width;
}


template <class OnHit>
void findEach(QStringView hay, QStringView needle, OnHit onHit)
{
    const size_t hn = size_t(hay.size()), m = size_t(needle.size());
    if (m == 0 || m > hn)
        return;
    const Finder f{hay.utf16(), needle.utf16(), m, hn - m};
    size_t p = 0;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi16(short(f.n[0]));
    const __m128i lastUnit = _mm_set1_epi16(short(f.n[m - 1]));
    while (p + 8 <= f.last + 1) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(f.h + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(f.h + p + m - 1));
        const unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, lastUnit))));
        p = mask ? takeHits(f, p, 8, mask, onHit) : p + 8;
    }
#endif
    while (p <= f.last) {
        if (f.h[p] == f.n[0] && f.h[p + m - 1] == f.n[m - 1] && f.isHit(p))
            p = onHit(p);
        else
            ++p;
    }
}

// Whether text holds needle, by the column scan's finder on the one text.
bool holdsFast(QStringView text, QStringView needle)
{
    if (needle.isEmpty())
        return true;
    bool found = false;
    findEach(text, needle, [&found, &text](size_t) -> size_t {
        found = true;
        return size_t(text.size());
    });
    return found;
}

// The texts [from, to) of a column that hold needle, ascending, appended to out.
void scanTexts(const TextColumn &col, size_t from, size_t to, QStringView needle, std::vector<qint32> &out)
{
    const std::vector<quint32> &starts = col.starts;
    const size_t base = starts[from];
    size_t e = from;  // the text the last candidate fell in; candidates come in order
    findEach(QStringView(col.text).sliced(qsizetype(base), qsizetype(starts[to] - base)), needle,
             [&](size_t local) -> size_t {
                 const size_t q = local + base;
                 while (starts[e + 1] <= q)
                     ++e;
                 // A candidate that runs past its text's end into the next is no match of either.
                 if (q + size_t(needle.size()) > starts[e + 1] - 1)
                     return local + 1;
                 out.push_back(qint32(e));
                 return starts[e + 1] - base;
             });
}

// A whole column's scan is split into runs of whole texts of at least this many units, at most four, and
// the runs past the first are scanned on the search's own threads: a typed key over 150,000 titles then
// waits for a quarter of the scan. The columns are immutable and each run writes its own list.
constexpr qsizetype kUnitsPerRun = qsizetype(1) << 18;
constexpr int kMaxRuns = 4;

// The search's own threads, started on the first split scan and kept: they only ever run scan runs, so
// a key press never waits behind other work in a shared pool.
class ScanThreads
{
public:
    static ScanThreads &instance()
    {
        static ScanThreads threads;
        return threads;
    }

    void run(std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _wake.notify_one();
    }

    ~ScanThreads()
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
    ScanThreads()
    {
        for (int i = 0; i < kMaxRuns - 1; ++i)
            _threads.emplace_back([this] { loop(); });
    }

    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
                if (_jobs.empty())
                    return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            job();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stop = false;
    std::vector<std::thread> _threads;
};

// The texts of a column that hold needle, ascending, appended to out.
void scanColumn(const TextColumn &col, QStringView needle, std::vector<qint32> &out)
{
    const qsizetype count = col.count();
    if (count == 0)
        return;
    const qsizetype units = col.text.size();
    const int runs = int(std::clamp<qsizetype>(units / kUnitsPerRun, 1,
                                               std::min<qsizetype>(kMaxRuns, QThread::idealThreadCount())));
    if (runs == 1) {
        scanTexts(col, 0, size_t(count), needle, out);
        return;
    }
    // Run r starts at the first text that starts at or after r / runs of the units.
    size_t bounds[kMaxRuns + 1];
    bounds[0] = 0;
    bounds[runs] = size_t(count);
    for (int r = 1; r < runs; ++r) {
        const quint32 at = quint32(units * r / runs);
        bounds[r] = size_t(std::lower_bound(col.starts.begin(), col.starts.end() - 1, at) - col.starts.begin());
        bounds[r] = std::clamp(bounds[r], bounds[r - 1], size_t(count));
    }
    std::vector<qint32> found[kMaxRuns];
    std::latch done(runs - 1);
    for (int r = 1; r < runs; ++r) {
        found[r].reserve((bounds[r + 1] - bounds[r]) / 4);
        ScanThreads::instance().run([&col, needle, &found, &bounds, &done, r] {
            scanTexts(col, bounds[r], bounds[r + 1], needle, found[r]);
            done.count_down();
        });
    }
    scanTexts(col, bounds[0], bounds[1], needle, out);
    done.wait();
    for (int r = 1; r < runs; ++r)
        out.insert(out.end(), found[r].begin(), found[r].end());
}

} // namespace

const std::vector<qint32> &CatalogTextSearch::search(const SharedColumns &columns, QStringView query)
{
    const CatalogTextQuery q(query);
    const qsizetype count = columns ? columns->names.count() : 0;
    // A narrower query's matches are among the previous ones: its folded text holds the previous
    // folded text, and it looks at the credits only when the previous one did, with a text that holds
    // the previous one's.
    // Narrowing checks each previous match on its own; past a quarter of the list one scan of the whole
    // column is quicker.
    const bool sameList = columns && columns == _columns && qsizetype(_matches.size()) <= count / 4;
    const bool namesNarrow = sameList && q.folded().contains(_folded);
    const bool narrows = namesNarrow
        && (q.compact().isEmpty() || (!_compact.isEmpty() && q.compact().contains(_compact)));
    std::vector<qint32> out;
    out.reserve(size_t(sameList ? _matches.size() : count / 4));
    if (!columns) {
    } else if (namesNarrow && !narrows) {
        // The credits are looked at for the first time (the query just grew past two units): the name
        // matches are still among the previous ones, only the credits need the whole column.
        for (const qint32 i : _matches)
            if (holdsFast(columns->names.at(i), q.folded()))
                out.push_back(i);
        std::vector<qint32> byCredits;
        scanColumn(columns->credits, q.compact(), byCredits);
        std::vector<qint32> both;
        both.reserve(out.size() + byCredits.size());
        std::set_union(out.begin(), out.end(), byCredits.begin(), byCredits.end(), std::back_inserter(both));
        out = std::move(both);
    } else if (narrows) {
        out.reserve(_matches.size());
        for (const qint32 i : _matches)
            if (holdsFast(columns->names.at(i), q.folded())
                || (!q.compact().isEmpty() && holdsFast(columns->credits.at(i), q.compact())))
                out.push_back(i);
    } else if (q.folded().isEmpty()) {
        out.resize(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            out[size_t(i)] = qint32(i);  // the empty text is in every name
    } else {
        scanColumn(columns->names, q.folded(), out);
        if (!q.compact().isEmpty()) {
            std::vector<qint32> byCredits;
            scanColumn(columns->credits, q.compact(), byCredits);
            std::vector<qint32> both;
            both.reserve(out.size() + byCredits.size());
            std::set_union(out.begin(), out.end(), byCredits.begin(), byCredits.end(), std::back_inserter(both));
            out = std::move(both);
        }
    }
    _columns = columns;
    _folded = q.folded();
    _compact = q.compact();
    _matches = std::move(out);
    return _matches;
}

// --- PersonCredits ------------------------------------------------------------------------------------

PersonCredits::PersonCredits()
{
    tmdbIds.insert(kMovie, {});
    tmdbIds.insert(kSeries, {});
    yearsByKey.insert(kMovie, {});
    yearsByKey.insert(kSeries, {});
}

PersonCredits::PersonCredits(const TmdbFeatured &featured)
    : PersonCredits()
{
    const auto add = [this](const QString &kind, const QList<TmdbPick> &picks) {
        QSet<QString> &ids = tmdbIds[kind];
        QHash<QString, QList<qint64>> &years = yearsByKey[kind];
        for (const TmdbPick &p : picks) {
            ids.insert(QString::number(p.id));
            const QString key = titleKey(p.title);
            const QString original = titleKey(p.originalTitle);
            if (!key.isEmpty()) years[key].append(p.year);
            if (!original.isEmpty() && original != key) years[original].append(p.year);
        }
    };
    add(kMovie, featured.movies);
    add(kSeries, featured.series);
}

bool PersonCredits::matches(const QString &kind, const QString &tmdbId, const QString &name, int year,
                            const QString &key) const
{
    const auto ids = tmdbIds.constFind(kind);
    if (ids == tmdbIds.cend() || ids->isEmpty()) return false;
    if (!tmdbId.isEmpty()) return ids->contains(tmdbId);
    if (year <= 0) return false;
    const auto byKey = yearsByKey.constFind(kind);
    if (byKey == yearsByKey.cend()) return false;
    const auto years = byKey->constFind(key.isEmpty() ? titleKey(name) : key);
    if (years == byKey->cend()) return false;
    for (qint64 y : *years) {
        if (y > 0 && y - year <= 1 && year - y <= 1) return true;
    }
    return false;
}

bool PersonCredits::matches(const VodItem &item) const
{
    return matches(kMovie, item.tmdbId, item.name, item.year, item.titleKey);
}

bool PersonCredits::matches(const SeriesItem &item) const
{
    return matches(kSeries, item.tmdbId, item.name, item.year, item.titleKey);
}

bool PersonCredits::isEmpty() const
{
    for (const QSet<QString> &ids : tmdbIds) {
        if (!ids.isEmpty()) return false;
    }
    return true;
}

// --- PersonSearch -------------------------------------------------------------------------------------

// One request in flight and the searches waiting for it. The searches hold it, so it outlives the
// PersonSearch if need be.
struct PersonSearch::_Flight
{
    std::optional<PersonCredits> result;
    std::vector<std::coroutine_handle<>> waiters;

    void finish(const PersonCredits &credits)
    {
        result = credits;
        // A resumed search may start another; take the list first.
        std::vector<std::coroutine_handle<>> now;
        now.swap(waiters);
        for (std::coroutine_handle<> h : now) h.resume();
    }
};

class PersonSearch::_FlightWait
{
public:
    explicit _FlightWait(std::shared_ptr<_Flight> flight)
        : _flight(std::move(flight))
    {
    }
    bool await_ready() const noexcept { return _flight->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { _flight->waiters.push_back(h); }
    PersonCredits await_resume() const { return *_flight->result; }

private:
    std::shared_ptr<_Flight> _flight;
};

PersonSearch::PersonSearch(PanelClient *panel, Clock *clock, QObject *parent)
    : PersonSearch(
          [client = QPointer<PanelClient>(panel)](QString path, PanelPostOptions options) -> QCoro::Task<PanelResponse> {
              if (!client) return failedPost();
              return client->post(std::move(path), std::move(options));
          },
          clock, parent)
{
}

PersonSearch::PersonSearch(Poster poster, Clock *clock, QObject *parent)
    : QObject(parent)
    , _post(std::move(poster))
    , _clock(clock ? clock : Clock::system())
{
}

PersonSearch::~PersonSearch() = default;

QStringList PersonSearch::_cacheKeys() const
{
    QStringList keys;
    for (const auto &e : _cache) keys.append(e.first);
    return keys;
}

const PersonSearch::_Entry *PersonSearch::_cached(const QString &key) const
{
    for (const auto &e : _cache) {
        if (e.first == key) return &e.second;
    }
    return nullptr;
}

void PersonSearch::_store(const QString &key, PersonCredits credits)
{
    const _Entry entry{_clock->monotonicMs(), std::move(credits)};
    for (auto &e : _cache) {
        if (e.first == key) {
            e.second = entry;  // keeps its place, and evicts nobody
            return;
        }
    }
    while (_cache.size() >= cacheSize) _cache.removeFirst();
    _cache.append({key, entry});
}

QCoro::Task<PersonCredits> PersonSearch::search(QString query, QString lang)
{
    const QString q = personQuery(query);
    if (q.size() < 3 || q.size() > 80) co_return PersonCredits();
    const QString key = lang + u':' + q;

    if (const _Entry *e = _cached(key); e && _clock->monotonicMs() - e->at < freshMs) co_return e->credits;

    if (const std::shared_ptr<_Flight> flight = _inflight.value(key)) {
        _FlightWait wait(flight);
        co_return co_await wait;
    }

    const auto flight = std::make_shared<_Flight>();
    _inflight.insert(key, flight);
    const QPointer<PersonSearch> self(this);

    PersonCredits credits;
    bool available = false;
    try {
        PanelPostOptions options;
        options.extra = JsonObject{{QStringLiteral("query"), JsonValue(q)}, {QStringLiteral("lang"), JsonValue(lang)}};
        options.v2only = true;
        options.timeoutMs = requestTimeoutMs;
        const PanelResponse response = co_await _post(QStringLiteral("/person_search"), std::move(options));
        if (const std::optional<JsonObject> data = response.data()) {
            credits = PersonCredits(TmdbFeatured::fromJson(JsonValue(*data)));
            const JsonValue *a = data->find("available");
            available = a && a->isBool() && a->toBool();
        }
    } catch (...) {
        credits = PersonCredits();
        available = false;
    }

    if (self) {
        if (available) _store(key, credits);
        if (_inflight.value(key) == flight) _inflight.remove(key);
    }
    flight->finish(credits);
    co_return credits;
}
