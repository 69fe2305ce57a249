// The tolerant reader: repairs what servers get wrong, parses with simdjson's DOM and converts the
// result to JsonValue.
#include "core/json/json.h"
#include "core/json/json_sim.h"

#include "core/text/text.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// --- Repair -------------------------------------------------------------------------------------------
// simdjson rejects a whole document for faults that servers make inside one value: a lone surrogate
// escape ("\ud800"), a raw control character inside a text, an integer beyond 64 bits or a number beyond
// the range of a double. Each is rewritten to what a tolerant reader takes it for: "\ufffd", its \u
// escape, the same digits read as a real, and the text "Infinity".

struct Edit
{
    size_t at;
    size_t length;  // bytes replaced
    std::string_view with;
};

inline int hexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of "\uXXXX" at p (p[0] == '\\'), or -1.
inline int escapeUnit(const unsigned char *p, const unsigned char *end)
{
    if (end - p < 6 || p[1] != 'u')
        return -1;
    int v = 0;
    for (int k = 2; k < 6; ++k) {
        const int h = hexDigit(p[k]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// Index of the first '"', '\\' or control byte at or after i, or n.
inline size_t nextSpecial(const unsigned char *p, size_t i, size_t n)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i slash = _mm_set1_epi8('\\');
    const __m128i ctl = _mm_set1_epi8(0x1F);
    while (i + 16 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, slash)),
                                         _mm_cmpeq_epi8(_mm_max_epu8(x, ctl), ctl));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return i + size_t(__builtin_ctz(unsigned(mask)));
        i += 16;
    }
#endif
    while (i < n && p[i] != '"' && p[i] != '\\' && p[i] >= 0x20)
        ++i;
    return i;
}

constexpr std::string_view kControlEscapes[32] = {
    "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007", "\\b",     "\\t",     "\\n",
    "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f", "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015",
    "\\u0016", "\\u0017", "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};

// Checks the number token [b, e); adds an edit when simdjson would refuse a well-formed one.
void checkNumber(const unsigned char *p, size_t b, size_t e, std::vector<Edit> &edits)
{
    size_t i = b;
    const bool negative = p[i] == '-';
    if (negative)
        ++i;
    const size_t intStart = i;
    while (i < e && p[i] >= '0' && p[i] <= '9')
        ++i;
    const size_t intDigits = i - intStart;
    if (intDigits == 0)
        return;  // malformed: left for the parser to refuse
    bool real = false;
    size_t fracZeros = 0;  // zeros right after the point, for a value below 1
    bool fracNonZero = false;
    if (i < e && p[i] == '.') {
        real = true;
        ++i;
        const size_t fs = i;
        while (i < e && p[i] >= '0' && p[i] <= '9') {
            if (p[i] != '0')
                fracNonZero = true;
            else if (!fracNonZero)
                ++fracZeros;
            ++i;
        }
        if (i == fs)
            return;
    }
    long long exponent = 0;
    if (i < e && (p[i] == 'e' || p[i] == 'E')) {
        real = true;
        ++i;
        bool expNegative = false;
        if (i < e && (p[i] == '+' || p[i] == '-')) {
            expNegative = p[i] == '-';
            ++i;
        }
        const size_t es = i;
        while (i < e && p[i] >= '0' && p[i] <= '9') {
            if (exponent < 1000000)
                exponent = exponent * 10 + (p[i] - '0');
            ++i;
        }
        if (i == es)
            return;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != e)
        return;

    // Magnitude: the number of digits before the point once leading zeros are gone, plus the exponent.
    const bool intZero = intDigits == 1 && p[intStart] == '0';
    long long magnitude;
    if (!intZero)
        magnitude = (long long)intDigits + exponent;
    else if (fracNonZero)
        magnitude = -(long long)fracZeros + exponent;
    else
        return;  // zero, however written
    if (magnitude > 308) {
        bool overflow = true;
        if (magnitude == 309) {
            double d = 0;
            const auto r = std::from_chars(reinterpret_cast<const char *>(p + b), reinterpret_cast<const char *>(p + e), d);
            overflow = r.ec == std::errc::result_out_of_range;
        }
        if (overflow) {
            edits.push_back({b, e - b, negative ? std::string_view("\"-Infinity\"") : std::string_view("\"Infinity\"")});
            return;
        }
    }
    if (!real) {
        static constexpr std::string_view kMax = "9223372036854775807";
        static constexpr std::string_view kMin = "9223372036854775808";
        const std::string_view digits(reinterpret_cast<const char *>(p + intStart), intDigits);
        const bool fits = intDigits < 19 || (intDigits == 19 && digits <= (negative ? kMin : kMax));
        if (!fits)
            edits.push_back({e, 0, ".0"});
    }
}

// The edits that make the bytes (valid UTF-8) acceptable to simdjson.
std::vector<Edit> findEdits(const unsigned char *p, size_t n)
{
    std::vector<Edit> edits;
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c == '"') {
            ++i;
            for (;;) {
                i = nextSpecial(p, i, n);
                if (i >= n)
                    return edits;  // unterminated: the parser refuses it
                const unsigned char s = p[i];
                if (s == '"') {
                    ++i;
                    break;
                }
                if (s < 0x20) {
                    edits.push_back({i, 1, kControlEscapes[s]});
                    ++i;
                    continue;
                }
                // A backslash.
                const int unit = escapeUnit(p + i, p + n);
                if (unit < 0) {
                    i += 2;
                    continue;
                }
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    const int low = (i + 6 < n && p[i + 6] == '\\') ? escapeUnit(p + i + 6, p + n) : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        i += 12;
                        continue;
                    }
                    edits.push_back({i, 6, "\\ufffd"});
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    edits.push_back({i, 6, "\\ufffd"});
                }
                i += 6;
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const size_t b = i;
            while (i < n) {
                const unsigned char d = p[i];
                if (!((d >= '0' && d <= '9') || d == '.' || d == 'e' || d == 'E' || d == '+' || d == '-'))
                    break;
                ++i;
            }
            checkNumber(p, b, i, edits);
        } else {
            ++i;
        }
    }
    return edits;
}

simdjson::padded_string applyEdits(std::string_view in, const std::vector<Edit> &edits)
{
    size_t size = in.size();
    for (const Edit &e : edits)
        size += e.with.size() - e.length;
    simdjson::padded_string out(size);
    char *w = out.data();
    size_t from = 0;
    for (const Edit &e : edits) {
        std::memcpy(w, in.data() + from, e.at - from);
        w += e.at - from;
        std::memcpy(w, e.with.data(), e.with.size());
        w += e.with.size();
        from = e.at + e.length;
    }
    std::memcpy(w, in.data() + from, in.size() - from);
    return out;
}

// The document's bytes with a leading byte order mark dropped and, unless strict, UTF-8 repaired.
class Source
{
public:
    // False when strict and the bytes are not UTF-8.
    // spare: how many readable bytes follow the view in memory (a QByteArray's unused capacity).
    bool read(QByteArrayView bytes, bool strict, size_t spare = 0)
    {
        _spare = spare;
        _in = std::string_view(bytes.data(), size_t(bytes.size()));
        if (_in.size() >= 3 && std::memcmp(_in.data(), "\xEF\xBB\xBF", 3) == 0)
            _in.remove_prefix(3);
        if (!simdjson::validate_utf8(_in.data(), _in.size())) {
            if (strict)
                return false;
            _fixed = text::utf8Repaired(QByteArrayView(_in.data(), qsizetype(_in.size())));
            _in = std::string_view(_fixed.constData(), size_t(_fixed.size()));
            _spare = size_t(_fixed.capacity() - _fixed.size());
        }
        return true;
    }
    std::string_view bytes() const { return _in; }
    // simdjson may read past the end by up to its padding; what it finds there does not matter.
    bool padded() const { return _spare >= simdjson::SIMDJSON_PADDING; }
    std::vector<Edit> edits() const { return findEdits(reinterpret_cast<const unsigned char *>(_in.data()), _in.size()); }

private:
    std::string_view _in;
    QByteArray _fixed;
    size_t _spare = 0;
};

simdjson::padded_string repairedCopy(const Source &src)
{
    const std::vector<Edit> edits = src.edits();
    if (edits.empty())
        return simdjson::padded_string(src.bytes());
    return applyEdits(src.bytes(), edits);
}

// Parses the bytes as they are and repairs them only when simdjson refuses them: most answers need no
// repair, and then the scan is saved.
simdjson::error_code parseSource(simdjson::dom::parser &parser, const Source &src, simdjson::dom::element &root)
{
    if (src.bytes().empty())
        return simdjson::EMPTY;
    // In place when the bytes have room for the padding, else through the parser's own reused buffer.
    simdjson::error_code err = parser.parse(src.bytes().data(), src.bytes().size(), !src.padded()).get(root);
    if (err == simdjson::SUCCESS)
        return err;
    const std::vector<Edit> edits = src.edits();
    if (edits.empty())
        return err;
    const simdjson::padded_string fixed = applyEdits(src.bytes(), edits);
    return parser.parse(fixed).get(root);
}

// --- Conversion -----------------------------------------------------------------------------------------

// Keys repeat in every row of a catalog: one shared QString per distinct key. Short texts ("movie",
// "mp4", "0", "7.5") repeat as much: one shared value each, which halves the tree's memory. Both caches
// are direct-mapped with a small use count per slot, so frequent entries stay and a stream of unique
// texts (time stamps, ids) costs one probe each. Slots hold copies of the bytes, so one cache per thread
// serves every parse; the values they share are immutable.
class KeyCache
{
public:
    static KeyCache &forThread()
    {
        thread_local KeyCache cache;
        return cache;
    }

    QString key(std::string_view k)
    {
        if (k.size() > kKeyBytes)
            return decode(k);
        return lookup(_keys[hash(k) & (kKeySlots - 1)], k, [&] { return decode(k); });
    }

    JsonValue text(std::string_view s)
    {
        if (s.size() > kTextBytes)
            return JsonValue(decode(s));
        return lookup(_texts[hash(s) & (kTextSlots - 1)], s, [&] { return JsonValue(decode(s)); });
    }

private:
    static constexpr size_t kKeyBytes = 30;
    static constexpr size_t kTextBytes = 14;
    static constexpr size_t kKeySlots = 1024;
    static constexpr size_t kTextSlots = 8192;

    template <typename T, size_t N>
    struct Slot
    {
        T value;
        qint32 uses = 0;  // 0: empty or free to replace
        quint8 length = 0;
        char bytes[N];
        bool holds(std::string_view s) const
        {
            return uses > 0 && length == s.size() && std::memcmp(bytes, s.data(), s.size()) == 0;
        }
    };

    static QString decode(std::string_view s) { return text::fromValidUtf8(QByteArrayView(s.data(), qsizetype(s.size()))); }

    template <typename T, size_t N, typename Make>
    static T lookup(Slot<T, N> &slot, std::string_view s, Make make)
    {
        if (slot.holds(s)) {
            if (slot.uses < 16)
                ++slot.uses;
            return slot.value;
        }
        if (slot.uses > 0) {
            --slot.uses;
            return make();
        }
        slot.value = make();
        slot.uses = 1;
        slot.length = quint8(s.size());
        std::memcpy(slot.bytes, s.data(), s.size());
        return slot.value;
    }

    static size_t hash(std::string_view s)
    {
        quint64 h = 0xcbf29ce484222325ull ^ s.size();
        for (unsigned char c : s)
            h = (h ^ c) * 0x100000001b3ull;
        return size_t(h ^ (h >> 29));
    }

    std::vector<Slot<QString, kKeyBytes>> _keys = std::vector<Slot<QString, kKeyBytes>>(kKeySlots);
    std::vector<Slot<JsonValue, kTextBytes>> _texts = std::vector<Slot<JsonValue, kTextBytes>>(kTextSlots);
};

JsonValue convert(simdjson::dom::element e, KeyCache &keys)
{
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
        const simdjson::dom::array a = e.get_array().value_unsafe();
        JsonArray out;
        out.reserve(qsizetype(a.size()));
        for (simdjson::dom::element x : a)
            out.append(convert(x, keys));
        return JsonValue(std::move(out));
    }
    case element_type::OBJECT: {
        const simdjson::dom::object o = e.get_object().value_unsafe();
        QList<std::pair<QString, JsonValue>> members;
        members.reserve(qsizetype(o.size()));
        for (const simdjson::dom::key_value_pair kv : o)
            members.append({keys.key(kv.key), convert(kv.value, keys)});
        return JsonValue(JsonObject::fromMembers(std::move(members)));
    }
    case element_type::INT64: return JsonValue(qint64(e.get_int64().value_unsafe()));
    case element_type::UINT64: return JsonValue(double(e.get_uint64().value_unsafe()));  // beyond 64-bit signed: a real
    case element_type::DOUBLE: return JsonValue(e.get_double().value_unsafe());
    case element_type::STRING: return keys.text(e.get_string().value_unsafe());
    case element_type::BOOL: return JsonValue(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE: return JsonValue();
    }
    return JsonValue();
}

std::optional<JsonValue> parseWith(QByteArrayView bytes, bool strict)
{
    Source src;
    if (!src.read(bytes, strict))
        return std::nullopt;
    // Small documents reuse a parser per thread; a large one gets its own, so that its hundreds of
    // megabytes of parse buffers are freed at once.
    constexpr size_t kReuseLimit = 4 << 20;
    thread_local simdjson::dom::parser shared;
    simdjson::dom::parser own;
    simdjson::dom::parser &parser = src.bytes().size() <= kReuseLimit ? shared : own;
    simdjson::dom::element root;
    if (parseSource(parser, src, root) != simdjson::SUCCESS)
        return std::nullopt;
    return convert(root, KeyCache::forThread());
}

}  // namespace

std::optional<JsonValue> JsonValue::parse(QByteArrayView bytes) { return parseWith(bytes, false); }

std::optional<JsonValue> JsonValue::parseStrict(QByteArrayView bytes) { return parseWith(bytes, true); }

namespace jsonsim {

QString text(simdjson::dom::element e)
{
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::STRING: {
        const std::string_view s = e.get_string().value_unsafe();
        return text::fromValidUtf8(QByteArrayView(s.data(), qsizetype(s.size())));
    }
    case element_type::INT64: return QString::number(qint64(e.get_int64().value_unsafe()));
    case element_type::UINT64: return text::realText(double(e.get_uint64().value_unsafe()));
    case element_type::DOUBLE: return text::realText(e.get_double().value_unsafe());
    case element_type::BOOL: return e.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    case element_type::NULL_VALUE: return QString();
    case element_type::ARRAY: {
        const simdjson::dom::array a = e.get_array().value_unsafe();
        QString out(1, u'[');
        bool first = true;
        for (simdjson::dom::element x : a) {
            if (!first)
                out.append(u", ");
            first = false;
            out.append(text(x));
        }
        out.append(u']');
        return out;
    }
    case element_type::OBJECT: return toValue(e).text();  // equal keys resolved as the tree does
    }
    return QString();
}

JsonValue toValue(simdjson::dom::element e) { return convert(e, KeyCache::forThread()); }

simdjson::padded_string repaired(QByteArrayView bytes)
{
    Source src;
    src.read(bytes, false);
    return repairedCopy(src);
}

simdjson::error_code parse(simdjson::dom::parser &parser, QByteArrayView bytes, simdjson::dom::element &root)
{
    Source src;
    src.read(bytes, false);
    return parseSource(parser, src, root);
}

simdjson::error_code parse(simdjson::dom::parser &parser, const QByteArray &bytes, simdjson::dom::element &root)
{
    Source src;
    src.read(bytes, false, size_t(bytes.capacity() - bytes.size()));
    return parseSource(parser, src, root);
}

}  // namespace jsonsim
