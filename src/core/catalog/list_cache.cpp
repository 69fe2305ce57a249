#include "core/catalog/list_cache.h"

#include "core/catalog/array_runs.h"
#include "core/catalog/row_ranges.h"
#include "core/json/json_sim.h"
#include "core/store/atomic_file.h"
#include "core/text/text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// One field list with a lookup by the UTF-8 key as simdjson gives it.
struct FieldSet
{
    QStringList keys;
    std::vector<std::string> utf8;
    std::vector<QByteArray> keyJson;  // "\"key\":", as the cache bytes write it
    std::array<std::vector<int>, 33> byLength;
    int backdrop = -1;

    explicit FieldSet(std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            const int i = int(utf8.size());
            utf8.emplace_back(n);
            keys.append(QString::fromLatin1(n));
            keyJson.push_back('"' + QByteArray(n) + "\":");
            byLength[utf8.back().size()].push_back(i);
            if (utf8.back() == "backdrop_path")
                backdrop = i;
        }
    }

    int find(std::string_view k) const
    {
        if (k.size() >= byLength.size())
            return -1;
        for (int i : byLength[k.size()])
            if (utf8[size_t(i)] == k)
                return i;
        return -1;
    }
};

const FieldSet &liveFields()
{
    static const FieldSet f{
        "stream_id", "num", "name", "stream_icon", "category_id", "epg_channel_id", "tv_archive", "tv_archive_duration"};
    return f;
}

const FieldSet &vodFields()
{
    static const FieldSet f{
        "stream_id", "num",          "name",       "stream_icon", "category_id", "rating", "container_extension",
        "added",     "cast",         "actors",     "director",    "directors",   "tmdb",   "tmdb_id",
        "year",      "release_date", "releasedate"};
    return f;
}

const FieldSet &seriesFields()
{
    static const FieldSet f{"series_id",     "num",     "name",        "cover",        "category_id", "added",
                            "last_modified", "rating",  "plot",        "cast",         "director",    "backdrop_path",
                            "tmdb",          "tmdb_id", "releaseDate", "release_date", "year"};
    return f;
}

const FieldSet &catFields()
{
    static const FieldSet f{"category_id", "category_name", "parent_id"};
    return f;
}

const FieldSet &noFields()
{
    static const FieldSet f{};
    return f;
}

const FieldSet &fieldsFor(const QString &part)
{
    if (part.endsWith(u"_cats"))
        return catFields();
    if (part == u"live")
        return liveFields();
    if (part == u"vod")
        return vodFields();
    if (part == u"series")
        return seriesFields();
    return noFields();
}

// A DOM value as an owned value, by the reader's own rules (shared short texts included).
JsonValue valueOf(element e) { return jsonsim::toValue(e); }

// Compact JSON as JsonWriter writes it (quotes, backslashes and controls escaped, everything else as
// UTF-8), but straight from the parsed document's UTF-8 bytes: no round trip through UTF-16. Into an
// array that grows, or into a fixed place of a larger one, where what does not fit marks it overflowed.
class RowBytes
{
public:
    explicit RowBytes(qsizetype reserve)
    {
        _grown.resize(reserve);
        catalogmem::adviseHuge(_grown.constData(), size_t(reserve));
        _at = _grown.data();
        _room = reserve;
    }
    RowBytes(char *at, qsizetype room) : _at(at), _room(room), _fixed(true) {}

    void raw(char c) { put(c); }
    void raw(const QByteArray &b) { put(b); }

    void string(std::string_view s)
    {
        static constexpr char hex[] = "0123456789abcdef";
        put('"');
        size_t from = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            put(s.data() + from, qsizetype(i - from));
            from = i + 1;
            switch (c) {
            case '"': put("\\\"", 2); break;
            case '\\': put("\\\\", 2); break;
            case '\n': put("\\n", 2); break;
            case '\r': put("\\r", 2); break;
            case '\t': put("\\t", 2); break;
            case '\b': put("\\b", 2); break;
            case '\f': put("\\f", 2); break;
            default: {
                const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                put(esc, 6);
            }
            }
        }
        put(s.data() + from, qsizetype(s.size() - from));
        put('"');
    }

    // A scalar from the document; anything else in the writer's own form of its owned value.
    void value(element e)
    {
        switch (e.type()) {
        case element_type::STRING: string(e.get_string().value_unsafe()); return;
        case element_type::INT64: {
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, e.get_int64().value_unsafe());
            put(buf, qsizetype(r.ptr - buf));
            return;
        }
        case element_type::BOOL: put(e.get_bool().value_unsafe() ? QByteArrayView("true") : QByteArrayView("false")); return;
        default: put(valueOf(e).toJson());  // reals, nulls, arrays, objects
        }
    }

    qsizetype size() const { return _size; }
    bool overflowed() const { return _overflowed; }
    // The bytes written, in the growing form.
    QByteArray take()
    {
        _grown.resize(_size);
        return std::move(_grown);
    }

private:
    void put(const char *p, qsizetype n)
    {
        if (_room - _size < n) {
            if (_fixed) {
                _overflowed = true;
                return;
            }
            _grown.resize(std::max(_grown.size() * 2, _size + n));
            _at = _grown.data();
            _room = _grown.size();
        }
        std::memcpy(_at + _size, p, size_t(n));
        _size += n;
    }
    void put(char c) { put(&c, 1); }
    void put(QByteArrayView b) { put(b.data(), b.size()); }

    QByteArray _grown;
    char *_at = nullptr;
    qsizetype _room = 0;
    qsizetype _size = 0;
    bool _fixed = false;
    bool _overflowed = false;
};

// Short texts ("movie", "mp4", "7.5", category ids) repeat in every part: one shared string each, as the
// decoded tree shares them. Direct-mapped with a small use count per slot, so frequent texts stay and a
// stream of unique ones costs one probe each.
class SharedTexts
{
public:
    explicit SharedTexts(catalogmem::TextArena &arena) : _arena(arena) {}

    catalogmem::TextArena &arena() { return _arena; }

    QString get(std::string_view s)
    {
        if (s.size() > kBytes)
            return _arena.fromUtf8(s);
        Slot &slot = _slots[hash(s) & (kSlots - 1)];
        if (slot.uses > 0 && slot.length == s.size() && std::memcmp(slot.bytes, s.data(), s.size()) == 0) {
            if (slot.uses < 16)
                ++slot.uses;
            return slot.value;
        }
        if (slot.uses > 0) {
            --slot.uses;
            return _arena.fromUtf8(s);
        }
        slot.value = _arena.fromUtf8(s);
        slot.uses = 1;
        slot.length = quint8(s.size());
        std::memcpy(slot.bytes, s.data(), s.size());
        return slot.value;
    }

private:
    catalogmem::TextArena &_arena;
    static constexpr size_t kBytes = 14;
    static constexpr size_t kSlots = 8192;
    struct Slot
    {
        QString value;
        qint32 uses = 0;
        quint8 length = 0;
        char bytes[kBytes];
    };
    static size_t hash(std::string_view s)
    {
        quint64 h = 0xcbf29ce484222325ull ^ s.size();
        for (unsigned char c : s)
            h = (h ^ c) * 0x100000001b3ull;
        return size_t(h ^ (h >> 29));
    }
    std::vector<Slot> _slots = std::vector<Slot>(kSlots);
};

// The text of a value (jsonsim::text), with short texts shared.
QString textOf(element e, SharedTexts &shared)
{
    switch (e.type()) {
    case element_type::STRING: return shared.get(e.get_string().value_unsafe());
    case element_type::INT64: {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, e.get_int64().value_unsafe());
        return shared.arena().fromUtf8(std::string_view(buf, size_t(r.ptr - buf)));
    }
    case element_type::NULL_VALUE: return QString();
    default: return shared.arena().copy(jsonsim::text(e));
    }
}

// The text of a backdrop value (SeriesItem::backdropText).
QString backdropTextOf(element e, SharedTexts &shared)
{
    if (e.type() == element_type::ARRAY) {
        const simdjson::dom::array a = e.get_array().value_unsafe();
        auto first = a.begin();
        return first != a.end() ? textOf(*first, shared) : QString();
    }
    if (e.type() == element_type::STRING)
        return textOf(e, shared);
    return QString();
}

// Builds records from the fields of document objects: each field's value text goes where the part's
// record builder takes it.
class RowReader
{
public:
    RowReader(const FieldSet &fields, const QString &part, catalogmem::TextArena &arena) : _fields(fields), _shared(arena)
    {
        const QStringList &keys = part == u"live"     ? LiveStream::textKeys()
                                  : part == u"vod"    ? VodItem::textKeys()
                                  : part == u"series" ? SeriesItem::textKeys()
                                                      : Category::textKeys();
        for (qsizetype i = 0; i < fields.keys.size(); ++i)
            _textAt[size_t(i)] = int(keys.indexOf(fields.keys[i]));
        _texts.resize(size_t(keys.size()));
    }

    // The fields of one object, of equal keys the last; returns the mask of the fields seen.
    quint32 read(simdjson::dom::object o)
    {
        quint32 seen = 0;
        for (const simdjson::dom::key_value_pair kv : o) {
            const int i = _fields.find(kv.key);
            if (i >= 0) {
                _slot[size_t(i)] = kv.value;
                seen |= 1u << i;
            }
        }
        return seen;
    }
    element slot(int i) const { return _slot[size_t(i)]; }

    // The record's texts of the fields in seen, for the builder.
    const QString *texts(quint32 seen)
    {
        for (QString &t : _texts)
            t = QString();
        for (int i = 0; seen; ++i, seen >>= 1) {
            const int at = _textAt[size_t(i)];
            if (!(seen & 1u) || at < 0)
                continue;
            const element e = _slot[size_t(i)];
            _texts[size_t(at)] = i == _fields.backdrop ? backdropTextOf(e, _shared) : textOf(e, _shared);
        }
        return _texts.data();
    }

private:
    const FieldSet &_fields;
    std::array<element, 32> _slot;
    std::array<int, 32> _textAt{};
    std::vector<QString> _texts;
    SharedTexts _shared;
};

// The slim row of the fields seen (the same row slim() gives for the object), its JSON appended to out.
void writeSlimRow(const FieldSet &fields, const RowReader &row, quint32 seen, RowBytes &out)
{
    out.raw('{');
    bool any = false;
    auto key = [&](int i) {
        if (any)
            out.raw(',');
        any = true;
        out.raw(fields.keyJson[size_t(i)]);
    };
    for (int i = 0; seen; ++i, seen >>= 1) {
        if (!(seen & 1u))
            continue;
        const element e = row.slot(i);
        const element_type t = e.type();
        if (t == element_type::NULL_VALUE)
            continue;
        if (t == element_type::STRING && e.get_string().value_unsafe().empty())
            continue;
        if (i == fields.backdrop) {
            if (t == element_type::ARRAY) {
                const simdjson::dom::array a = e.get_array().value_unsafe();
                auto first = a.begin();
                if (first != a.end()) {
                    key(i);
                    out.raw(JsonValue(JsonArray{valueOf(*first)}).toJson());
                }
            } else if (t == element_type::STRING) {
                key(i);
                out.value(e);
            }
            continue;
        }
        key(i);
        out.value(e);
    }
    out.raw('}');
}

// The latest dates a date-time value can hold either side of the epoch (100,000,000 days).
constexpr qint64 kMaxDateMs = 8'640'000'000'000'000;

QByteArray pathBytes(const QString &path) { return QFile::encodeName(path); }

}  // namespace

namespace listcache {

QString listKey(const XtreamLogin &login)
{
    const QByteArray text = QString(login.server + u'|' + login.username + u'|' + login.password).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(16));
}

const QStringList &slimFields(const QString &part) { return fieldsFor(part).keys; }

QList<JsonObject> slim(const QString &part, const JsonValue &value)
{
    QList<JsonObject> rows;
    if (!value.isArray())
        return rows;
    const FieldSet &fields = fieldsFor(part);
    rows.reserve(value.toArray().size());
    for (const JsonValue &el : value.toArray()) {
        if (!el.isObject())
            continue;
        const JsonObject &o = el.toObject();
        QList<std::pair<QString, JsonValue>> members;
        for (qsizetype i = 0; i < fields.keys.size(); ++i) {
            const JsonValue *v = o.find(fields.keys[i]);
            if (!v || v->isNull())
                continue;
            if (v->isString() && v->toString().isEmpty())
                continue;
            if (i == fields.backdrop) {
                if (v->isArray()) {
                    if (v->toArray().isEmpty())
                        continue;
                    members.append({fields.keys[i], JsonValue(JsonArray{v->toArray().first()})});
                } else if (v->isString()) {
                    members.append({fields.keys[i], *v});
                }
                continue;
            }
            members.append({fields.keys[i], *v});
        }
        rows.append(JsonObject::fromMembers(std::move(members)));
    }
    return rows;
}

namespace {
std::atomic<quint64> parsedCount{0};
}

quint64 parsedParts() { return parsedCount.load(); }

namespace {

// One parser per thread, kept across the parts of an opening: a fresh parser's buffers are fresh memory,
// and touching it costs more than the parse itself. releaseParser() gives its memory back.
simdjson::dom::parser &warmParser()
{
    thread_local simdjson::dom::parser parser;
    return parser;
}

// Grows the parser for a document of the given size, in memory advised for huge pages.
void prepare(simdjson::dom::parser &parser, size_t bytes)
{
    if (parser.capacity() >= bytes)
        return;
    // Some room over the largest part seen, so that a slightly larger refresh does not allocate again.
    const size_t capacity = bytes + bytes / 8;
    if (parser.allocate(capacity) != simdjson::SUCCESS || parser.doc.allocate(capacity) != simdjson::SUCCESS)
        return;  // the parse allocates, or fails, by itself
    // Each buffer holds at least this many bytes: a tape word, a string byte and an index per input byte.
    catalogmem::adviseHuge(parser.doc.tape.get(), capacity * sizeof(uint64_t));
    catalogmem::adviseHuge(parser.doc.string_buf.get(), capacity);
    if (parser.implementation)
        catalogmem::adviseHuge(parser.implementation->structural_indexes.get(), capacity * sizeof(uint32_t));
}

}  // namespace

void releaseParser()
{
    warmParser() = simdjson::dom::parser();
    // The building threads' heaps keep what their temporaries freed; it goes back to the system here.
    malloc_trim(0);
}

namespace {

// A record from its row's texts, its computed texts (trimmed names, keys) moved into the arena; the
// others are in it already. Folded search texts wait for the columns.
void makeRecord(LiveStream &out, const QString *texts, catalogmem::TextArena &a)
{
    out = LiveStream::fromTexts(texts);
    for (QString *f :
         {&out.foldedName, &out.nameKeys.squashed, &out.nameKeys.upper, &out.nameKeys.clean, &out.nameKeys.badge})
        a.adopt(*f);
}

void makeRecord(VodItem &out, const QString *texts, catalogmem::TextArena &a)
{
    out = VodItem::fromTexts(texts);
    for (QString *f : {&out.name, &out.tmdbId, &out.titleKey})
        a.adopt(*f);
}

void makeRecord(SeriesItem &out, const QString *texts, catalogmem::TextArena &a)
{
    out = SeriesItem::fromTexts(texts);
    for (QString *f : {&out.name, &out.tmdbId, &out.titleKey})
        a.adopt(*f);
}

void makeRecord(Category &out, const QString *texts, catalogmem::TextArena &a)
{
    out = Category::fromTexts(texts);
    a.adopt(out.name);
}

// One object row of a part, the same on every path: its slim row appended to out when there is one (after
// a comma unless it is the first), its record made from its texts.
template <class T>
void buildRow(simdjson::dom::object o, const FieldSet &fields, RowReader &row, RowBytes *out, bool comma, T &record,
              catalogmem::TextArena &arena)
{
    const quint32 seen = row.read(o);
    if (out) {
        if (comma)
            out->raw(',');
        writeSlimRow(fields, row, seen, *out);
    }
    makeRecord(record, row.texts(seen), arena);
}

// A list of n empty records, its storage reserved at once and advised for huge pages (150,000 records
// fill tens of MB), the records made on several threads: first touches of fresh memory are the cost, and
// they do not wait on each other.
template <class T>
void sizeList(QList<T> &list, qsizetype n)
{
    if (n <= 0)
        return;
    auto [header, records] = QTypedArrayData<T>::allocate(n);
    if (!header)
        qBadAlloc();
    catalogmem::adviseHuge(records, size_t(n) * sizeof(T));
    rowranges::Chunks chunks(n);
    rowranges::run(chunks.threads(), [&, records = records](int) {
        for (qsizetype c = 0; chunks.next(c);)
            for (qsizetype i = chunks.begin(c), end = chunks.end(c); i < end; ++i)
                new (records + i) T();
    });
    list = QList<T>(QArrayDataPointer<T>(header, records, n));  // every record up to n is made
}

// The slim rows of a part's chunks, in order, as one JSON array; the chunks are copied into their places
// on several threads (the joined array is tens of MB of fresh memory) and each goes once copied.
QByteArray joinRows(std::vector<QByteArray> &bytes)
{
    std::vector<qsizetype> at(bytes.size(), -1);
    qsizetype total = 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i].isEmpty())
            continue;
        if (total > 1)
            ++total;  // the comma before it
        at[i] = total;
        total += bytes[i].size();
    }
    QByteArray joined(total + 1, Qt::Uninitialized);
    char *out = joined.data();
    catalogmem::adviseHuge(out, size_t(joined.size()));
    out[0] = '[';
    out[total] = ']';
    std::atomic<size_t> next{0};
    rowranges::run(int(std::min<size_t>(size_t(rowranges::threads()), std::max<size_t>(1, bytes.size()))), [&](int) {
        for (size_t i = next++; i < bytes.size(); i = next++) {
            if (at[i] < 0)
                continue;
            if (at[i] > 1)
                out[at[i] - 1] = ',';
            std::memcpy(out + at[i], bytes[i].constData(), size_t(bytes[i].size()));
            bytes[i] = QByteArray();
        }
    });
    return joined;
}

CatalogPart finishList(const QString &name, QList<LiveStream> &&list)
{
    CatalogPart p;
    p.name = name;
    p.live = shareList(std::move(list));
    return p;
}

CatalogPart finishList(const QString &name, QList<VodItem> &&list)
{
    CatalogPart p;
    p.name = name;
    p.text = CatalogTextColumns::take(list);
    p.vod = shareList(std::move(list));
    return p;
}

CatalogPart finishList(const QString &name, QList<SeriesItem> &&list)
{
    CatalogPart p;
    p.name = name;
    p.text = CatalogTextColumns::take(list);
    p.series = shareList(std::move(list));
    return p;
}

CatalogPart finishList(const QString &name, QList<Category> &&list)
{
    CatalogPart p;
    p.name = name;
    p.cats = shareList(std::move(list));
    return p;
}

// The object rows of a parsed array, in order; other elements are no rows.
std::vector<element> objectRows(const simdjson::dom::array &items)
{
    std::vector<element> rows;
    rows.reserve(items.size());
    for (const element e : items)
        if (e.is_object())
            rows.push_back(e);
    return rows;
}

// The records of a part's rows, and with cache set their slim rows as JSON. The rows of one document are
// independent: chunks of them are built on several threads, each thread into its own arena and each
// chunk into its own bytes, straight into their places in the list; the bytes are joined in order.
template <class T>
CatalogPart buildRows(const QString &part, const FieldSet &fields, const std::vector<element> &rows, QByteArray *cache,
                      qsizetype bytesHint)
{
    const qsizetype n = qsizetype(rows.size());
    QList<T> list;
    sizeList(list, n);
    T *records = list.data();
    rowranges::Chunks chunks(n);
    std::vector<QByteArray> bytes(size_t(cache ? chunks.count() : 0));
    rowranges::run(chunks.threads(), [&](int) {
        catalogmem::TextArena arena;
        RowReader row(fields, part, arena);
        for (qsizetype c = 0; chunks.next(c);) {
            const qsizetype begin = chunks.begin(c), end = chunks.end(c);
            std::optional<RowBytes> out;
            if (cache)
                out.emplace(std::max<qsizetype>(64, bytesHint * (end - begin) / std::max<qsizetype>(1, n)));
            for (qsizetype i = begin; i < end; ++i)
                buildRow(rows[size_t(i)].get_object().value_unsafe(), fields, row, out ? &*out : nullptr, i > begin,
                         records[i], arena);
            if (out)
                bytes[size_t(c)] = out->take();
        }
    });
    if (cache)
        *cache = joinRows(bytes);
    return finishList(part, std::move(list));
}

// How many bytes of an array's inside one run holds: 0 chooses by the document's size, less than 0 reads
// every document whole (for tests, which compare against it).
std::atomic<qsizetype> runBytesSetting{0};

size_t runBytesFor(size_t inside)
{
    const qsizetype fixed = runBytesSetting.load();
    if (fixed > 0)
        return size_t(fixed);
    // Some sixteen runs a thread, so that a thread held back delays one run; a run's parser stays small.
    return std::clamp(inside / (size_t(rowranges::threads()) * 16), size_t(64) << 10, size_t(1) << 20);
}

// Whether an array's inside is worth cutting into runs.
bool cutsPay(size_t inside)
{
    const qsizetype fixed = runBytesSetting.load();
    if (fixed < 0)
        return false;
    return fixed > 0 || inside >= (size_t(256) << 10);
}

// The records of an array's elements (its inside), and with cache set their slim rows as JSON, with the
// array cut into runs that the threads parse each on its own and build straight into their places in the
// list. None when a run is not a valid array by itself: a cut fell inside a text or a nested value, or
// the document is not valid as it stands (malformed UTF-8, controls in texts); the caller then reads the
// document whole, which also repairs it.
template <class T>
std::optional<CatalogPart> buildRuns(const QString &part, const FieldSet &fields, std::string_view inside, QByteArray *cache,
                                     const std::function<void()> &inputDone)
{
    std::vector<arrayruns::Run> runs = arrayruns::cut(inside, runBytesFor(inside.size()));
    const int threads = int(std::min<size_t>(size_t(rowranges::threads()), runs.size()));
    {
        std::atomic<size_t> next{0};
        rowranges::run(threads, [&](int) {
            for (size_t r = next++; r < runs.size(); r = next++)
                arrayruns::countRows(inside, runs[r]);
        });
    }
    // Each run's records start where the runs before it could end; a run holding fewer (a cut inside a
    // text that still parses, elements that are no objects) leaves a gap, closed at the end.
    std::vector<qsizetype> first(runs.size() + 1, 0);
    size_t longest = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        first[r + 1] = first[r] + runs[r].rows;
        longest = std::max(longest, runs[r].end - runs[r].begin);
    }
    const qsizetype places = first.back();
    // The records are made in place by the threads that build them, so that the list's fresh memory is
    // first touched by them all at once and only once.
    std::vector<qsizetype> made(runs.size(), 0);
    struct Storage
    {
        QTypedArrayData<T> *header = nullptr;
        T *records = nullptr;
        const std::vector<qsizetype> &first;
        const std::vector<qsizetype> &made;
        ~Storage()
        {
            if (!header)
                return;
            for (size_t r = 0; r < made.size(); ++r)
                std::destroy_n(records + first[r], made[r]);
            QTypedArrayData<T>::deallocate(header);
        }
    } storage{nullptr, nullptr, first, made};
    std::tie(storage.header, storage.records) = QTypedArrayData<T>::allocate(std::max<qsizetype>(places, 1));
    if (!storage.header)
        qBadAlloc();
    T *const records = storage.records;
    catalogmem::adviseHuge(records, size_t(places) * sizeof(T));
    // Each run writes its slim rows straight into a place of one array as large as the run and some
    // (slim rows leave fields out and texts never grow when written again; only reals in exponent form
    // can, and a run whose rows do not fit sends the document to the whole reader), and the places are
    // closed up at the end: no run's bytes are held twice.
    std::vector<qsizetype> rowsAt(runs.size() + 1, 1);
    std::vector<qsizetype> rowsSize(runs.size(), 0);
    QByteArray rows;
    if (cache) {
        for (size_t r = 0; r < runs.size(); ++r)
            rowsAt[r + 1] = rowsAt[r] + qsizetype(runs[r].end - runs[r].begin) + 64;
        rows = QByteArray(rowsAt.back() + 1, Qt::Uninitialized);
        catalogmem::adviseHuge(rows.constData(), size_t(rows.size()));
    }
    char *const rowsOut = rows.data();
    std::atomic<bool> failed{false};
    std::atomic<size_t> next{0};
    rowranges::run(threads, [&](int) {
        // The parser and its buffer serve every run this thread takes: their memory is touched once.
        simdjson::dom::parser parser;
        const size_t room = longest + 2;
        if (parser.allocate(room) != simdjson::SUCCESS) {
            failed = true;
            return;
        }
        std::unique_ptr<char[]> buffer(new char[room + simdjson::SIMDJSON_PADDING]);
        catalogmem::TextArena arena;
        RowReader row(fields, part, arena);
        for (size_t r = next++; r < runs.size() && !failed.load(std::memory_order_relaxed); r = next++) {
            const arrayruns::Run &run = runs[r];
            const size_t length = run.end - run.begin;
            buffer[0] = '[';
            std::memcpy(buffer.get() + 1, inside.data() + run.begin, length);
            buffer[length + 1] = ']';
            element root;
            if (parser.parse(reinterpret_cast<const uint8_t *>(buffer.get()), length + 2, false).get(root) !=
                simdjson::SUCCESS) {
                failed = true;
                return;
            }
            std::optional<RowBytes> out;
            if (cache)
                out.emplace(rowsOut + rowsAt[r], rowsAt[r + 1] - rowsAt[r] - 1);  // one byte for a comma
            T *at = records + first[r];
            const simdjson::dom::array elements = root.get_array().value_unsafe();
            for (const element e : elements) {
                if (!e.is_object())
                    continue;
                if (made[r] == run.rows) {
                    failed = true;  // more objects than cuts: elements that are no objects stood between
                    return;
                }
                T *record = new (at + made[r]) T();
                ++made[r];
                buildRow(e.get_object().value_unsafe(), fields, row, out ? &*out : nullptr, made[r] > 1, *record, arena);
            }
            if (out && out->overflowed()) {
                failed = true;
                return;
            }
            if (out)
                rowsSize[r] = out->size();
        }
    });
    if (failed)
        return std::nullopt;
    // The document is read: it goes before the columns are made, the largest fresh memory still to come.
    inputDone();
    // Every slot holds a record from here: the gaps get empty ones, then the list owns them all.
    for (size_t r = 0; r < runs.size(); ++r)
        for (qsizetype i = first[r] + made[r]; i < first[r + 1]; ++i)
            new (records + i) T();
    QList<T> list(QArrayDataPointer<T>(storage.header, records, places));
    storage.header = nullptr;
    qsizetype to = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (to != first[r])
            std::move(records + first[r], records + first[r] + made[r], records + to);
        to += made[r];
    }
    list.resize(to);
    if (cache) {
        qsizetype end = 1;
        for (size_t r = 0; r < runs.size(); ++r) {
            if (rowsSize[r] == 0)
                continue;
            if (end > 1)
                rowsOut[end++] = ',';
            std::memmove(rowsOut + end, rowsOut + rowsAt[r], size_t(rowsSize[r]));
            end += rowsSize[r];
        }
        rowsOut[0] = '[';
        rowsOut[end++] = ']';
        rows.resize(end);
        rows.squeeze();  // the room the runs left goes back
        *cache = std::move(rows);
    }
    return finishList(part, std::move(list));
}

// fn called with a null pointer of the part's record type.
template <class F>
auto forRecordsOf(const QString &part, F &&fn)
{
    if (part == u"live")
        return fn(static_cast<LiveStream *>(nullptr));
    if (part == u"vod")
        return fn(static_cast<VodItem *>(nullptr));
    if (part == u"series")
        return fn(static_cast<SeriesItem *>(nullptr));
    return fn(static_cast<Category *>(nullptr));
}

// inputDone: told once every run is read, when the array's bytes may go; not told when the runs fail,
// since the whole document is then read again.
std::optional<CatalogPart> buildPartRuns(const QString &part, std::string_view inside, QByteArray *cache,
                                         const std::function<void()> &inputDone)
{
    return forRecordsOf(part, [&](auto *type) {
        return buildRuns<std::remove_pointer_t<decltype(type)>>(part, fieldsFor(part), inside, cache, inputDone);
    });
}

CatalogPart buildPart(const QString &part, const std::vector<element> &rows, QByteArray *cache, qsizetype bytesHint)
{
    return forRecordsOf(part, [&](auto *type) {
        return buildRows<std::remove_pointer_t<decltype(type)>>(part, fieldsFor(part), rows, cache, bytesHint);
    });
}

}  // namespace

void setBuildThreads(int threads, qsizetype minRows, qsizetype runBytes)
{
    rowranges::setThreads(threads, minRows);
    runBytesSetting.store(runBytes);
}

std::optional<PartLoad> parsePart(QByteArray bytes, const QString &part)
{
    parsedCount.fetch_add(1);
    const qsizetype bodySize = bytes.size();
    std::string_view doc(bytes.constData(), size_t(bodySize));
    if (doc.size() >= 3 && std::memcmp(doc.data(), "\xEF\xBB\xBF", 3) == 0)
        doc.remove_prefix(3);  // a byte order mark, as the reader drops it
    std::string_view inside;
    if (arrayruns::inside(doc, inside) && cutsPay(inside.size())) {
        PartLoad load;
        if (std::optional<CatalogPart> built = buildPartRuns(part, inside, &load.cache,
                                                             [&bytes] { bytes = QByteArray(); })) {
            load.models = std::move(*built);
            return load;
        }
    }
    // Room for simdjson's padding lets it read the download in place instead of copying it; growing an
    // array this large only remaps it.
    bytes.reserve(bodySize + qsizetype(simdjson::SIMDJSON_PADDING));
    simdjson::dom::parser &parser = warmParser();
    prepare(parser, size_t(bodySize));
    element root;
    const simdjson::error_code parsed = jsonsim::parse(parser, bytes, root);
    bytes = QByteArray();  // the document holds what it needs
    if (parsed != simdjson::SUCCESS || !root.is_array())
        return std::nullopt;
    const std::vector<element> rows = objectRows(root.get_array().value_unsafe());
    PartLoad load;
    load.models = buildPart(part, rows, &load.cache, bodySize / 2);
    return load;
}

QString CacheWrite::message() const
{
    QString out = QStringLiteral("cache write failed: ") + step;
    if (!part.isEmpty())
        out += u' ' + part;
    if (error != 0)
        out += QStringLiteral(": ") + QString::fromUtf8(strerrordesc_np(error));
    return out;
}

namespace {

std::atomic<WriteStepHook> stepHook{nullptr};

void stepDone(const char *step)
{
    if (const WriteStepHook hook = stepHook.load())
        hook(step);
}

// Links are followed: the lists folder may well be one.
bool isFolder(const QByteArray &path)
{
    struct stat st
    {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const QByteArray &path)
{
    struct stat st
    {};
    return ::lstat(path.constData(), &st) == 0;
}

// The folder with its missing parents; errno tells why not.
bool makeFolders(const QByteArray &path)
{
    if (isFolder(path))
        return true;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makeFolders(path.left(slash)))
        return false;
    if (::mkdir(path.constData(), 0777) == 0 || (errno == EEXIST && isFolder(path)))
        return true;
    if (errno == EEXIST)
        errno = ENOTDIR;
    return false;
}

void removeTree(const QString &path)
{
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// One part file in the new set, synced.
CacheWrite writePart(const QString &folder, const QString &part, const QByteArray &head, const QByteArray &rows)
{
    const QByteArray path = pathBytes(folder + u'/' + part + QStringLiteral(".json"));
    auto failed = [&](const char *step) { return CacheWrite{QString::fromLatin1(step), part, errno}; };
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed("file");
    bool ok = AtomicFile::writeAll(fd, head.constData(), head.size());
    if (ok)
        stepDone("part begun");
    ok = ok && AtomicFile::writeAll(fd, rows.constData(), rows.size()) && AtomicFile::writeAll(fd, "}", 1);
    if (!ok) {
        const CacheWrite f = failed("file");
        ::close(fd);
        return f;
    }
    stepDone("part written");
    if (::fsync(fd) != 0) {
        const CacheWrite f = failed("sync");
        ::close(fd);
        return f;
    }
    if (::close(fd) != 0)
        return failed("file");
    stepDone("part synced");
    return {};
}

}  // namespace

void setWriteStepHook(WriteStepHook hook) { stepHook.store(hook); }

CacheWrite writeCacheDir(const QString &dir, const QHash<QString, QByteArray> &parts, qint64 atMs)
{
    auto failed = [](const char *step, int error) { return CacheWrite{QString::fromLatin1(step), QString(), error}; };
    if (dir.isEmpty())
        return failed("folder", ENOENT);
    const QString target = QFileInfo(dir).absoluteFilePath();
    const QString parent = QFileInfo(target).absolutePath();
    const QString staging = target + QStringLiteral(".new");
    const QByteArray targetPath = pathBytes(target);
    const QByteArray stagingPath = pathBytes(staging);
    if (!makeFolders(pathBytes(parent)))
        return failed("folder", errno);
    if (exists(targetPath) && !isFolder(targetPath))
        return failed("folder", ENOTDIR);
    // A set a crash left unfinished is never part of a new one.
    removeTree(staging);
    if (::mkdir(stagingPath.constData(), 0777) != 0)
        return failed("folder", errno);
    stepDone("folder made");

    const QByteArray head = "{\"at\":" + QByteArray::number(atMs) + ",\"items\":";
    static const QByteArray emptyRows("[]");
    for (const QString &part : catalogParts()) {
        const auto it = parts.constFind(part);
        const CacheWrite w = writePart(staging, part, head, it != parts.constEnd() ? it.value() : emptyRows);
        if (!w) {
            removeTree(staging);
            return w;
        }
    }
    if (!AtomicFile::sync(stagingPath, true)) {
        const CacheWrite f = failed("sync", errno);
        removeTree(staging);
        return f;
    }
    stepDone("set synced");

    if (isFolder(targetPath)) {
        // The two folders change places in one step; the old set then goes with the staging name.
        if (::renameat2(AT_FDCWD, stagingPath.constData(), AT_FDCWD, targetPath.constData(), RENAME_EXCHANGE) != 0) {
            if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
                const CacheWrite f = failed("exchange", errno);
                removeTree(staging);
                return f;
            }
            // A file system without the exchange: the old set is moved aside first, and put back by the
            // next start when a crash comes before the new set took its place.
            const QString aside = target + QStringLiteral(".old");
            removeTree(aside);
            if (::rename(targetPath.constData(), pathBytes(aside).constData()) != 0) {
                const CacheWrite f = failed("exchange", errno);
                removeTree(staging);
                return f;
            }
            stepDone("old set aside");
            if (::rename(stagingPath.constData(), targetPath.constData()) != 0) {
                const CacheWrite f = failed("exchange", errno);
                ::rename(pathBytes(aside).constData(), targetPath.constData());
                removeTree(staging);
                return f;
            }
            stepDone("exchanged");
            AtomicFile::sync(pathBytes(parent), true);
            removeTree(aside);
            stepDone("old set removed");
            return {};
        }
    } else if (::rename(stagingPath.constData(), targetPath.constData()) != 0) {
        const CacheWrite f = failed("exchange", errno);
        removeTree(staging);
        return f;
    }
    stepDone("exchanged");
    AtomicFile::sync(pathBytes(parent), true);
    removeTree(staging);  // the old set, when there was one
    stepDone("old set removed");
    return {};
}

void removeLeftovers(const QString &listsDir)
{
    if (listsDir.isEmpty())
        return;
    QDir lists(listsDir);
    if (!lists.exists())
        return;
    const QStringList names = lists.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = lists.filePath(name);
        if (name.endsWith(QLatin1String(".new"))) {
            removeTree(path);
        } else if (name.endsWith(QLatin1String(".old"))) {
            const QByteArray account = pathBytes(lists.filePath(name.chopped(4)));
            if (exists(account) || ::rename(pathBytes(path).constData(), account.constData()) != 0)
                removeTree(path);
        }
    }
    // Files of single-part writes by earlier versions, cut before their rename.
    for (const QString &name : lists.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir account(lists.filePath(name));
        for (const QString &tmp : account.entryList({QStringLiteral("*.json.tmp")}, QDir::Files | QDir::Hidden))
            account.remove(tmp);
    }
}

namespace {

// One part file parsed: its own parser holds the document until the part's records are built.
struct FileParse
{
    QString part;
    qint64 size = 0;
    simdjson::dom::parser parser;
    element items;
    qint64 atMs = 0;
    bool ok = false;
};

// Reads and parses one part file: strict UTF-8 (simdjson refuses malformed UTF-8 itself, and nothing
// here repairs it), a JSON object whose "at" is an integer within the range of dates and whose "items"
// is an array.
void parseFile(const QString &dir, FileParse &f)
{
    QFile file(dir + u'/' + f.part + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const size_t room = size_t(f.size) + simdjson::SIMDJSON_PADDING;
    std::unique_ptr<char[]> buffer(new char[room]);
    catalogmem::adviseHuge(buffer.get(), room);
    const qint64 length = file.read(buffer.get(), f.size);
    // A file that grew since it was measured is a miss, never half a document.
    if (length < 0 || !file.atEnd())
        return;
    file.close();
    prepare(f.parser, size_t(length));
    element root;
    if (f.parser.parse(reinterpret_cast<const uint8_t *>(buffer.get()), size_t(length), false).get(root) !=
            simdjson::SUCCESS ||
        !root.is_object())
        return;
    buffer.reset();  // the document holds what it needs
    std::optional<element> at, items;
    const simdjson::dom::object top = root.get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair kv : top) {
        if (kv.key == "at")
            at = kv.value;
        else if (kv.key == "items")
            items = kv.value;
    }
    if (!at || at->type() != element_type::INT64 || !items || !items->is_array())
        return;
    f.atMs = at->get_int64().value_unsafe();
    if (f.atMs > kMaxDateMs || f.atMs < -kMaxDateMs)
        return;
    f.items = *items;
    f.ok = true;
}

}  // namespace

namespace {

// A part file as the writer lays it out, {"at":<integer>,"items":[...]} with no blanks: the time and the
// inside of the items. False for any other form, which the whole reader then judges.
bool writerForm(std::string_view file, qint64 &atMs, std::string_view &inside)
{
    constexpr std::string_view head = "{\"at\":";
    constexpr std::string_view items = ",\"items\":[";
    if (file.size() < head.size() + 1 + items.size() + 2 || file.substr(0, head.size()) != head ||
        file.substr(file.size() - 2) != "]}")
        return false;
    size_t i = head.size();
    const size_t digits = i + (file[i] == '-' ? 1 : 0);
    size_t end = digits;
    while (end < file.size() && file[end] >= '0' && file[end] <= '9')
        ++end;
    // JSON's integers: at least one digit, no leading zero; "-0" is left to the reader, which takes it
    // for a real.
    if (end == digits || (file[digits] == '0' && (end > digits + 1 || digits > i)))
        return false;
    const auto parsed = std::from_chars(file.data() + i, file.data() + end, atMs);
    if (parsed.ec != std::errc() || parsed.ptr != file.data() + end || atMs > kMaxDateMs || atMs < -kMaxDateMs)
        return false;
    if (file.substr(end, items.size()) != items)
        return false;
    i = end + items.size();
    inside = file.substr(i, file.size() - 2 - i);
    return true;
}

// One part file read by runs of its items, when it has the writer's form; none otherwise, or when a run
// is not valid by itself (the whole reader then decides).
std::optional<CatalogPart> readInRuns(const QString &dir, const QString &part, qint64 &atMs)
{
    const QByteArray path = pathBytes(dir + u'/' + part + QStringLiteral(".json"));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || !cutsPay(size_t(st.st_size)))
        return std::nullopt;
    // Read in ranges on several threads: the buffer is fresh memory, and first touches of it are most of
    // a read from the page cache.
    const size_t size = size_t(st.st_size);
    std::unique_ptr<char[]> buffer(new char[size]);
    catalogmem::adviseHuge(buffer.get(), size);
    constexpr size_t kRange = size_t(2) << 20;
    const size_t ranges = (size + kRange - 1) / kRange;
    std::atomic<size_t> next{0};
    std::atomic<bool> whole{true};
    rowranges::run(int(std::min<size_t>(size_t(rowranges::threads()), ranges)), [&](int) {
        for (size_t r = next++; r < ranges; r = next++) {
            size_t at = r * kRange;
            const size_t end = std::min(size, at + kRange);
            while (at < end) {
                const ssize_t got = ::pread(fd, buffer.get() + at, end - at, off_t(at));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    whole = false;  // the file shrank meanwhile, or cannot be read
                    return;
                }
                at += size_t(got);
            }
        }
    });
    // A file that grew since it was measured is a miss, never half a document.
    char more = 0;
    if (!whole || ::pread(fd, &more, 1, off_t(size)) != 0)
        return std::nullopt;
    std::string_view inside;
    if (!writerForm(std::string_view(buffer.get(), size), atMs, inside))
        return std::nullopt;
    return buildPartRuns(part, inside, nullptr, [&buffer] { buffer.reset(); });
}

}  // namespace

std::optional<CacheRead> readCacheDir(const QString &dir)
{
    if (dir.isEmpty())
        return std::nullopt;
    const QStringList &parts = catalogParts();
    std::vector<std::unique_ptr<FileParse>> files;
    for (const QString &part : parts) {
        const QFileInfo info(dir + u'/' + part + QStringLiteral(".json"));
        if (!info.isFile())
            return std::nullopt;
        files.push_back(std::make_unique<FileParse>());
        files.back()->part = part;
        files.back()->size = info.size();
    }
    // The large files are read in runs of their items, each file over every thread.
    CacheRead out;
    bool first = true;
    std::vector<FileParse *> bySize;
    for (const auto &f : files) {
        qint64 atMs = 0;
        if (std::optional<CatalogPart> part = readInRuns(dir, f->part, atMs)) {
            out.models.insert(f->part, std::move(*part));
            out.atMs = first ? atMs : std::min(out.atMs, atMs);
            first = false;
            continue;
        }
        bySize.push_back(f.get());
    }
    // What is left (small files, other forms) is parsed whole, side by side, the largest first, each
    // parsing thread taking the next file; this thread builds each part as soon as its file is parsed,
    // while the larger files still parse, and lets go of its document at once.
    std::sort(bySize.begin(), bySize.end(), [](const FileParse *a, const FileParse *b) { return a->size > b->size; });
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable parsedOne;
    std::deque<FileParse *> parsed;
    bool failed = false;
    rowranges::run(bySize.empty() ? 1 : 1 + std::min({rowranges::threads(), 3, int(bySize.size())}), [&](int i) {
        if (i > 0) {
            for (size_t k = next++; k < bySize.size(); k = next++) {
                try {
                    parseFile(dir, *bySize[k]);
                } catch (...) {
                    bySize[k]->ok = false;  // out of memory: a miss
                }
                std::lock_guard lock(mutex);
                parsed.push_back(bySize[k]);
                parsedOne.notify_one();
            }
            return;
        }
        for (size_t done = 0; done < bySize.size(); ++done) {
            FileParse *f = nullptr;
            {
                std::unique_lock lock(mutex);
                parsedOne.wait(lock, [&] { return !parsed.empty(); });
                f = parsed.front();
                parsed.pop_front();
            }
            failed = failed || !f->ok;
            if (!failed) {
                out.models.insert(f->part, buildPart(f->part, objectRows(f->items.get_array().value_unsafe()), nullptr, 0));
                out.atMs = first ? f->atMs : std::min(out.atMs, f->atMs);
                first = false;
            }
            f->parser = simdjson::dom::parser();
        }
    });
    if (failed)
        return std::nullopt;
    return out;
}

void removeCacheDir(const QString &dir)
{
    if (dir.isEmpty())
        return;
    QDir d(dir);
    if (d.exists())
        d.removeRecursively();
}

}  // namespace listcache
