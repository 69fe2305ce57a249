/*
 * Tests catalog titles against a typed text, either by their own names and credits or by the
 * filmography the panel returns for a person. Over a whole list, the query is looked for in the
 * name column and, blanks removed, in the credits; both sets of positions are joined in list
 * order, and recent hits are kept for the next key typed. Those hits are positions in one set of
 * columns, so another list discards them. A panel search answers from its cache, joins a request
 * in flight, or posts one itself and wakes the searches that joined it.
 */
#include "core/person/person_search.h"

#include "core/catalog/titles.h"
#include "core/person/column_scan.h"

#include <algorithm>
#include <bit>
#include <coroutine>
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
// Compared with the whole folded query, so both texts must be written in folded form.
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
    // Compares UTF-16 units as they are, so both texts must be folded alike beforehand. An empty
    // part is found in any text.
    const std::u16string_view t(text.utf16(), size_t(text.size()));
    return t.find(std::u16string_view(part.utf16(), size_t(part.size()))) != std::u16string_view::npos;
}

// The poster lambda below is no coroutine itself, so it needs a task to return when the client has
// gone.
QCoro::Task<PanelResponse> failedPost() { co_return PanelResponse::failedResponse; }

}  // namespace

QString personQuery(QStringView query) { return personQuery(FoldedQuery(query)); }

QString personQuery(const FoldedQuery &query)
{
    for (const Alias &a : kAliases) {
        // Only a query that is exactly the misspelling is mapped; one with further words stays as
        // typed.
        if (query.text() == QStringView(a.typed))
            return QString::fromUtf16(a.name);
    }
    return query.text();
}

// Names are searched for what was typed, credits for the mapped name: "sly stallone" gives _folded
// "sly stallone" and _compact "sylvesterstallone".
CatalogTextQuery::CatalogTextQuery(const FoldedQuery &query) : _folded(query.text())
{
    QString compact = withoutBlanks(personQuery(query));
    // The length counts after the blanks are gone: "a b" becomes "ab" and leaves the credits out,
    // "a bc" becomes "abc" and is looked for.
    if (compact.size() > 2)
        _compact = std::move(compact);
}

bool CatalogTextQuery::matches(QStringView foldedName, QStringView foldedCredits) const
{
    if (holds(foldedName, _folded))
        return true;
    // An empty _compact must be ruled out first, since holds would find it in every title's
    // credits.
    return !_compact.isEmpty() && holds(foldedCredits, _compact);
}

bool matchesCatalogText(QStringView query, QStringView name, QStringView cast, QStringView director)
{
    const FoldedQuery folded(query);
    if (holds(foldText(name), folded.text()))
        return true;
    const QString compact = withoutBlanks(personQuery(folded));
    if (compact.size() <= 2)
        return false;
    QString joined;
    joined.reserve(cast.size() + 1 + director.size());
    // The comma keeps the last of the cast apart from the first director: without it "abc" and
    // "def" would join and hold "bcd".
    joined.append(cast).append(u',').append(director);
    return holds(withoutBlanks(foldText(joined)), compact);
}

// --- CatalogTextSearch -------------------------------------------------------------------------------

// The needles looked for lately in each column, with their hits, the latest used last. A needle that
// holds one of them is found among that one's hits alone: typing forward narrows the last one, deleting
// finds an earlier one again.
struct CatalogTextSearch::_Recent
{
    // The hits are positions in the one column its list of steps belongs to, so steps never move
    // between names, credits and creditParts.
    struct Step
    {
        QString needle;
        colscan::SharedHits hits;
    };
    static constexpr size_t kSteps = 32;
    std::vector<Step> names;
    std::vector<Step> credits;
    std::vector<Step> creditParts;
    colscan::SharedParts parts;  // whose parts creditParts are from
    colscan::Spare spare;

    ~_Recent() { clear(); }  // the buffers serve the next search

    void clear()
    {
        for (std::vector<Step> *steps : {&names, &credits, &creditParts}) {
            for (Step &s : *steps)
                spare.give(std::move(s.hits));
            steps->clear();
        }
        parts.reset();
    }

    // Returns the hits of needle, which must not be empty, and leaves its step last in steps.
    // steps must hold only hits from this same source.
    colscan::SharedHits find(const colscan::Source &source, std::vector<Step> &steps, const QString &needle)
    {
        for (size_t i = steps.size(); i-- > 0;) {
            if (steps[i].needle == needle) {
                // Moves step i to the end and keeps the order of the others: a, b, c with i = 0
                // becomes b, c, a. Dropping starts at the front, so a needle used again lives
                // longer.
                std::rotate(steps.begin() + qsizetype(i), steps.begin() + qsizetype(i) + 1, steps.end());
                return steps.back().hits;
            }
        }
        // The held needle with the fewest hits leaves the least to check. For "stal", with "st" at
        // 200 hits and "al" at 50, "al" is taken and its offset 2 is passed on.
        const Step *best = nullptr;
        for (const Step &s : steps)
            if ((!best || s.hits->size() < best->hits->size()) && needle.contains(s.needle))
                best = &s;
        colscan::SharedHits hits = spare.fit(
            best ? colscan::narrow(source, needle, best->hits, needle.indexOf(best->needle), spare)
                 : colscan::scan(source, needle, spare));
        // best points into steps, and adding a step may move them all, so this comes after the
        // narrowing.
        steps.push_back(Step{needle, hits});
        // Bounded: the room of a few whole-list answers at most.
        const size_t cap = 3 * size_t(source.column->count()) + 4096;
        // Counts capacity, not size, because that is the memory a step really holds.
        size_t total = 0;
        for (const Step &s : steps)
            total += s.hits->capacity();
        size_t drop = 0;
        // Drops the least recently used steps first. The last one stays even when it alone exceeds
        // the cap, so the next key typed still has something to narrow.
        while (steps.size() - drop > 1 && (steps.size() - drop > kSteps || total > cap)) {
            // Must come before give, which takes the hits away from the step.
            total -= steps[drop].hits->capacity();
            spare.give(std::move(steps[drop].hits));
            ++drop;
        }
        steps.erase(steps.begin(), steps.begin() + qsizetype(drop));
        return hits;
    }
};

CatalogTextSearch::CatalogTextSearch() : _recent(std::make_unique<_Recent>()) {}

// Defined here, where _Recent is complete, as the unique_ptr needs to delete it.
CatalogTextSearch::~CatalogTextSearch() = default;

// The result is a reference to _matches, so the next search overwrites it.
const std::vector<qint32> &CatalogTextSearch::search(const SharedColumns &columns, const FoldedQuery &query)
{
    const CatalogTextQuery q(query);
    if (columns != _columns) {
        _recent->clear();
        _columns = columns;
    }
    _matches.clear();
    if (!columns)
        return _matches;
    const qsizetype count = columns->names.count();
    // Answered here because the column scans need a needle that is not empty.
    if (q.folded().isEmpty()) {
        _matches.resize(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            _matches[size_t(i)] = qint32(i);  // the empty text is in every name
        return _matches;
    }
    const colscan::SharedHits byName = _recent->find({columns, &columns->names}, _recent->names, q.folded());
    // The name hits are already ascending with one per title, so they are the answer as they
    // stand.
    if (q.compact().isEmpty()) {
        _matches.reserve(byName->size());
        for (const colscan::Hit &h : *byName)
            _matches.push_back(h.text);
        return _matches;
    }
    // Until the parts are ready the credits column is searched instead, with the same titles as
    // result. A needle with a comma can reach across two parts, so it takes that way too.
    if (const colscan::SharedParts parts = _useParts ? colscan::creditParts(columns) : nullptr;
        parts && !q.compact().contains(u',')) {
        // Without a comma the text is in a title's credits when it is in one of their parts: the parts
        // are looked through, and their titles joined with the names' on a bit per title.
        if (parts != _recent->parts) {
            _recent->creditParts.clear();
            _recent->parts = parts;
        }
        const colscan::SharedHits byPart = _recent->find({parts, &parts->parts}, _recent->creditParts, q.compact());
        // Rounded up to whole words: 130 titles need 3. The marks are kept between searches, so
        // they are zeroed each time.
        _marks.assign(size_t(count + 63) / 64, 0);
        const auto mark = [this](qint32 i) { _marks[size_t(i) / 64] |= quint64(1) << (i % 64); };
        for (const colscan::Hit &h : *byName)
            mark(h.text);
        // One title can be reached through several parts and by its name as well; setting its bit
        // again changes nothing, so no title comes out twice.
        for (const colscan::Hit &h : *byPart)
            for (quint32 k = parts->firstText[size_t(h.text)]; k < parts->firstText[size_t(h.text) + 1]; ++k)
                mark(parts->texts[k]);
        // Takes the lowest set bit, then clears it with bits - 1, so titles come out ascending:
        // bits 1 and 3 of word 1 give 65 and 67.
        for (size_t w = 0; w < _marks.size(); ++w)
            for (quint64 bits = _marks[w]; bits; bits &= bits - 1)
                _matches.push_back(qint32(w * 64 + size_t(std::countr_zero(bits))));
        return _matches;
    }
    const colscan::SharedHits byCredits = _recent->find({columns, &columns->credits}, _recent->credits, q.compact());
    // Both in list order: their union, in order.
    _matches.reserve(std::max(byName->size(), byCredits->size()));
    auto a = byName->begin(), aEnd = byName->end();
    auto b = byCredits->begin(), bEnd = byCredits->end();
    // Names 2, 5, 9 and credits 5, 7 give 2, 5, 7, 9: on equal positions both sides advance, so a
    // title found twice is listed once.
    while (a != aEnd && b != bEnd) {
        if (a->text < b->text) {
            _matches.push_back((a++)->text);
        } else if (b->text < a->text) {
            _matches.push_back((b++)->text);
        } else {
            _matches.push_back(a->text);
            ++a;
            ++b;
        }
    }
    for (; a != aEnd; ++a)
        _matches.push_back(a->text);
    for (; b != bEnd; ++b)
        _matches.push_back(b->text);
    return _matches;
}

// --- PersonCredits ------------------------------------------------------------------------------------

PersonCredits::PersonCredits()
{
    // Both kinds are entered even when empty, so credits without titles compare equal however they
    // were made.
    tmdbIds.insert(kMovie, {});
    tmdbIds.insert(kSeries, {});
    yearsByKey.insert(kMovie, {});
    yearsByKey.insert(kSeries, {});
}

PersonCredits::PersonCredits(const TmdbFeatured &featured) : PersonCredits()
{
    const auto add = [this](const QString &kind, const QList<TmdbPick> &picks) {
        QSet<QString> &ids = tmdbIds[kind];
        QHash<QString, QList<qint64>> &years = yearsByKey[kind];
        for (const TmdbPick &p : picks) {
            ids.insert(QString::number(p.id));
            const QString key = titleKey(p.title);
            const QString original = titleKey(p.originalTitle);
            if (!key.isEmpty())
                years[key].append(p.year);
            // A title is filed under both its keys, but only once when they are the same, so its
            // year is not repeated.
            if (!original.isEmpty() && original != key)
                years[original].append(p.year);
        }
    };
    add(kMovie, featured.movies);
    add(kSeries, featured.series);
}

bool PersonCredits::matches(const QString &kind, const QString &tmdbId, const QString &name, int year,
                            const QString &key) const
{
    const auto ids = tmdbIds.constFind(kind);
    if (ids == tmdbIds.cend() || ids->isEmpty())
        return false;
    // The id decides even when it is not found: a title of the same name and year with another id
    // is no match.
    if (!tmdbId.isEmpty())
        return ids->contains(tmdbId);
    // Without a year the title key alone would also match other works of the same name.
    if (year <= 0)
        return false;
    const auto byKey = yearsByKey.constFind(kind);
    if (byKey == yearsByKey.cend())
        return false;
    const auto years = byKey->constFind(key.isEmpty() ? titleKey(name) : key);
    if (years == byKey->cend())
        return false;
    for (qint64 y : *years) {
        // A title of 1999 matches years 1998 to 2000. Unknown years, stored as 0, are passed over.
        if (y > 0 && y - year <= 1 && year - y <= 1)
            return true;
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
        if (!ids.isEmpty())
            return false;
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
        // Set before anyone is resumed, because await_resume reads it.
        result = credits;
        // A resumed search may start another; take the list first.
        std::vector<std::coroutine_handle<>> now;
        now.swap(waiters);
        for (std::coroutine_handle<> h : now)
            h.resume();
    }
};

// Lets a search wait for another's request: it goes on at once when the result is there, otherwise
// its handle joins waiters until finish resumes it. Each takes a copy, as several may read the
// same result.
class PersonSearch::_FlightWait
{
public:
    explicit _FlightWait(std::shared_ptr<_Flight> flight) : _flight(std::move(flight)) {}
    bool await_ready() const noexcept { return _flight->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { _flight->waiters.push_back(h); }
    PersonCredits await_resume() const { return *_flight->result; }

private:
    std::shared_ptr<_Flight> _flight;
};

PersonSearch::PersonSearch(PanelClient *panel, Clock *clock, QObject *parent)
    : PersonSearch(
          [client = QPointer<PanelClient>(panel)](QString path, PanelPostOptions options) -> QCoro::Task<PanelResponse> {
              if (!client)
                  return failedPost();
              return client->post(std::move(path), std::move(options));
          },
          clock, parent)
{
}

PersonSearch::PersonSearch(Poster poster, Clock *clock, QObject *parent)
    : QObject(parent), _post(std::move(poster)), _clock(clock ? clock : Clock::system())
{
}

PersonSearch::~PersonSearch() = default;

QStringList PersonSearch::_cacheKeys() const
{
    QStringList keys;
    for (const auto &e : _cache)
        keys.append(e.first);
    return keys;
}

// Gives the entry whatever its age; the caller judges that. The pointer holds only until _cache
// changes, so it must not be kept across a co_await.
const PersonSearch::_Entry *PersonSearch::_cached(const QString &key) const
{
    for (const auto &e : _cache) {
        if (e.first == key)
            return &e.second;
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
    // The entry first inserted goes first, however recently it was read.
    while (_cache.size() >= cacheSize)
        _cache.removeFirst();
    _cache.append({key, entry});
}

QCoro::Task<PersonCredits> PersonSearch::search(QString query, QString lang)
{
    // Mapped before the length check and the key, so a misspelling and the right name share one
    // cache entry and one request.
    const QString q = personQuery(query);
    if (q.size() < 3 || q.size() > 80)
        co_return PersonCredits();
    const QString key = lang + u':' + q;

    // An entry aged 599,999 ms still answers, one of 600,000 ms does not; it stays in place until
    // a new answer replaces it.
    if (const _Entry *e = _cached(key); e && _clock->monotonicMs() - e->at < freshMs)
        co_return e->credits;

    if (const std::shared_ptr<_Flight> flight = _inflight.value(key)) {
        _FlightWait wait(flight);
        co_return co_await wait;
    }

    const auto flight = std::make_shared<_Flight>();
    // Entered before the first suspension, so a search for the same key started meanwhile finds it
    // and waits.
    _inflight.insert(key, flight);
    // The PersonSearch may be destroyed while the request is awaited; after that its members are
    // touched only when self is still set.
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
        // Only an answer marked available is cached, so after a failure the next search asks the
        // panel again.
        if (available)
            _store(key, credits);
        if (_inflight.value(key) == flight)
            _inflight.remove(key);
    }
    // Comes after the cache and _inflight are updated, so a search started by a resumed one finds
    // the stored answer rather than this finished flight. From here on only locals are used, as a
    // resumed search might destroy the PersonSearch.
    flight->finish(credits);
    co_return credits;
}
