// JsonValue, JsonObject and the compact writer.
#include "core/json/json.h"

#include "core/text/text.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <limits>

// The shared, immutable node behind a non-null value. Each kind keeps only its own payload.
struct JsonValue::Data
{
    // Tells which derived struct the node really is; every static_cast on _d below relies on it,
    // so it must match the struct that was allocated.
    Type type;
    struct Scalar;
    struct Str;
    struct Arr;
    struct Obj;
};

struct JsonValue::Data::Scalar : JsonValue::Data
{
    // Only the member that matches type holds a value: b for Bool, i for Int, d for Real.
    union {
        bool b;
        qint64 i;
        double d;
    };
};

struct JsonValue::Data::Str : JsonValue::Data
{
    QString s;
};

struct JsonValue::Data::Arr : JsonValue::Data
{
    JsonArray a;
};

struct JsonValue::Data::Obj : JsonValue::Data
{
    JsonObject o;
};

namespace {
// Lookups that return a reference need something to refer to on a miss. A function static is built
// on first use and outlives the call, so the reference stays valid.
const JsonValue &nullValue()
{
    static const JsonValue v;
    return v;
}
const JsonArray &emptyArray()
{
    static const JsonArray a;
    return a;
}
const JsonObject &emptyObject()
{
    static const JsonObject o;
    return o;
}
}  // namespace

// --- JsonObject ---------------------------------------------------------------------------------------

JsonObject::JsonObject(std::initializer_list<std::pair<QString, JsonValue>> members)
{
    _members.reserve(qsizetype(members.size()));
    for (const auto &m : members)
        insert(m.first, m.second);
}

// Takes the list over unchanged when no key repeats, and otherwise rebuilds it. The object's rule
// that a key occurs once is set up here, because insert() is bypassed.
JsonObject JsonObject::fromMembers(QList<std::pair<QString, JsonValue>> members)
{
    JsonObject o;
    const qsizetype n = members.size();
    bool unique = true;
    // Comparing all pairs is at most 32 * 31 / 2 = 496 key comparisons and needs no hash table;
    // longer lists pay for a set instead.
    if (n <= 32) {
        for (qsizetype i = 1; i < n && unique; ++i)
            for (qsizetype j = 0; j < i; ++j)
                if (members[i].first == members[j].first) {
                    unique = false;
                    break;
                }
    } else {
        QSet<QString> seen;
        seen.reserve(n);
        for (const auto &m : std::as_const(members)) {
            if (seen.contains(m.first)) {
                unique = false;
                break;
            }
            seen.insert(m.first);
        }
    }
    if (unique) {
        o._members = std::move(members);
        return o;
    }
    // Equal keys: the last value wins, at the place of the first.
    QHash<QString, qsizetype> at;
    // For a:1, b:2, a:3 the third pair finds position 0 in the hash and overwrites its value,
    // which leaves a:3, b:2.
    o._members.reserve(n);
    for (auto &m : members) {
        auto it = at.constFind(m.first);
        if (it != at.constEnd()) {
            o._members[*it].second = std::move(m.second);
        } else {
            // Must come before the append: the key is still intact here, and the size before
            // appending is the position the member is about to take.
            at.insert(m.first, o._members.size());
            o._members.append(std::move(m));
        }
    }
    return o;
}

qsizetype JsonObject::size() const { return _members.size(); }

bool JsonObject::isEmpty() const { return _members.isEmpty(); }

bool JsonObject::contains(QStringView key) const { return find(key) != nullptr; }

// A linear scan in member order. The pointer goes into the member list, so an insert or remove on
// this object may invalidate it.
const JsonValue *JsonObject::find(QStringView key) const
{
    for (const auto &m : _members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

// A missing key and a key that holds null look the same here; use contains() or find() to tell
// them apart.
const JsonValue &JsonObject::operator[](QStringView key) const
{
    const JsonValue *v = find(key);
    return v ? *v : nullValue();
}

bool JsonObject::contains(const char *key) const { return find(key) != nullptr; }

const JsonValue *JsonObject::find(const char *key) const
{
    // The key is compared as Latin-1 without a conversion to QString, so plain ASCII keys match as
    // written, while a UTF-8 multi-byte character would be read as several characters.
    const QLatin1StringView k(key);
    for (const auto &m : _members)
        if (m.first == k)
            return &m.second;
    return nullptr;
}

const JsonValue &JsonObject::operator[](const char *key) const
{
    const JsonValue *v = find(key);
    return v ? *v : nullValue();
}

// Replacing keeps the member's position and a new key goes to the end. Each call scans the
// members, so filling a large object this way takes quadratic time; fromMembers() avoids that.
void JsonObject::insert(const QString &key, JsonValue value)
{
    for (auto &m : _members)
        if (m.first == key) {
            m.second = std::move(value);
            return;
        }
    _members.append({key, std::move(value)});
}

void JsonObject::remove(QStringView key)
{
    _members.removeIf([key](const std::pair<QString, JsonValue> &m) { return m.first == key; });
}

const QList<std::pair<QString, JsonValue>> &JsonObject::members() const { return _members; }

QList<QString> JsonObject::keys() const
{
    QList<QString> k;
    k.reserve(_members.size());
    for (const auto &m : _members)
        k.append(m.first);
    return k;
}

// Order counts: the lists are compared pair by pair, so a:1, b:2 differs from b:2, a:1.
bool JsonObject::operator==(const JsonObject &o) const { return _members == o._members; }

// --- JsonValue ----------------------------------------------------------------------------------------

JsonValue::JsonValue() = default;

JsonValue::JsonValue(std::nullptr_t) {}

// Constant nodes (booleans, small integers, the empty text) live for the whole run and are shared without
// a reference count: an aliasing pointer with no owner.
namespace {
template <typename T>
std::shared_ptr<const T> unowned(const T *node)
{
    return std::shared_ptr<const T>(std::shared_ptr<const T>(), node);
}
}  // namespace

JsonValue::JsonValue(bool b)
{
    // The initializer runs once, even with several threads, and the nodes are only read
    // afterwards. Index 0 is false, index 1 is true.
    static const Data::Scalar *nodes = [] {
        static Data::Scalar n[2];
        for (int k = 0; k < 2; ++k) {
            n[k].type = Type::Bool;
            n[k].b = k == 1;
        }
        return n;
    }();
    _d = unowned<Data>(&nodes[b ? 1 : 0]);
}

JsonValue::JsonValue(int i) : JsonValue(qint64(i)) {}

JsonValue::JsonValue(qint64 i)
{
    constexpr int kSmall = 256;
    // The node's index is its value, so the range must start at 0: 0 to 255 share nodes, while -1
    // and 256 are allocated.
    if (i >= 0 && i < kSmall) {
        static const Data::Scalar *nodes = [] {
            static Data::Scalar n[kSmall];
            for (int k = 0; k < kSmall; ++k) {
                n[k].type = Type::Int;
                n[k].i = k;
            }
            return n;
        }();
        _d = unowned<Data>(&nodes[i]);
        return;
    }
    auto d = std::make_shared<Data::Scalar>();
    d->type = Type::Int;
    d->i = i;
    _d = std::move(d);
}

// A whole number given as a double stays Real: 7.0 does not become Int 7, and the two do not
// compare equal.
JsonValue::JsonValue(double v)
{
    auto d = std::make_shared<Data::Scalar>();
    d->type = Type::Real;
    d->d = v;
    _d = std::move(d);
}

JsonValue::JsonValue(const QString &s)
{
    // Null and empty QStrings both end up at this node. The type is still String, so the value is
    // not a JSON null.
    if (s.isEmpty()) {
        static const Data::Str *empty = [] {
            static Data::Str n;
            n.type = Type::String;
            return &n;
        }();
        _d = unowned<Data>(empty);
        return;
    }
    // make_shared remembers the concrete struct, so the payload is destroyed correctly through a
    // pointer to Data, which has no virtual destructor. Creating the node through a plain Data
    // pointer would lose that.
    auto d = std::make_shared<Data::Str>();
    d->type = Type::String;
    d->s = s;
    _d = std::move(d);
}

// A null char pointer gives the empty text, not a null value.
JsonValue::JsonValue(const char *utf8) : JsonValue(QString::fromUtf8(utf8)) {}

JsonValue::JsonValue(const char16_t *s) : JsonValue(QString::fromUtf16(s)) {}

JsonValue::JsonValue(JsonArray a)
{
    auto d = std::make_shared<Data::Arr>();
    d->type = Type::Array;
    d->a = std::move(a);
    _d = std::move(d);
}

JsonValue::JsonValue(JsonObject o)
{
    auto d = std::make_shared<Data::Obj>();
    d->type = Type::Object;
    d->o = std::move(o);
    _d = std::move(d);
}

// Null has no node at all, so _d must be tested before it is read.
JsonValue::Type JsonValue::type() const { return _d ? _d->type : Type::Null; }

bool JsonValue::isNull() const { return type() == Type::Null; }
bool JsonValue::isBool() const { return type() == Type::Bool; }
bool JsonValue::isInt() const { return type() == Type::Int; }
bool JsonValue::isReal() const { return type() == Type::Real; }
bool JsonValue::isNumber() const { return isInt() || isReal(); }
bool JsonValue::isString() const { return type() == Type::String; }
bool JsonValue::isArray() const { return type() == Type::Array; }
bool JsonValue::isObject() const { return type() == Type::Object; }

// There is no truthiness: the number 1 and the text "true" both give false.
bool JsonValue::toBool() const { return isBool() && static_cast<const Data::Scalar *>(_d.get())->b; }

// Converts numbers only, cutting reals toward zero (-2.9 gives -2). A text such as "7" gives 0
// here; integer() is the one that parses texts.
qint64 JsonValue::toInt() const
{
    if (isInt())
        return static_cast<const Data::Scalar *>(_d.get())->i;
    if (isReal()) {
        const double d = static_cast<const Data::Scalar *>(_d.get())->d;
        // NaN fails both range comparisons below and would reach the cast, whose result is
        // undefined for it.
        if (std::isnan(d))
            return 0;
        // Saturate: 2^63 itself does not fit.
        if (d >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return 0;
}

double JsonValue::toReal() const
{
    if (isReal())
        return static_cast<const Data::Scalar *>(_d.get())->d;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (isInt())
        return double(static_cast<const Data::Scalar *>(_d.get())->i);
    return 0;
}

QString JsonValue::toString() const { return isString() ? static_cast<const Data::Str *>(_d.get())->s : QString(); }

// The reference points into the shared node, so some JsonValue holding that node must outlive it;
// do not keep it from a temporary. Other types give the shared empty array.
const JsonArray &JsonValue::toArray() const
{
    return isArray() ? static_cast<const Data::Arr *>(_d.get())->a : emptyArray();
}

const JsonObject &JsonValue::toObject() const
{
    return isObject() ? static_cast<const Data::Obj *>(_d.get())->o : emptyObject();
}

namespace {
// Builds a readable form, not JSON: texts are neither quoted nor escaped, and a nested null adds
// nothing. The array 1, null, "a" becomes [1, , a].
void appendText(QString &out, const JsonValue &v)
{
    switch (v.type()) {
    case JsonValue::Type::Null: return;
    case JsonValue::Type::Array: {
        out.append(u'[');
        bool first = true;
        for (const JsonValue &e : v.toArray()) {
            if (!first)
                out.append(u", ");
            first = false;
            appendText(out, e);
        }
        out.append(u']');
        return;
    }
    case JsonValue::Type::Object: {
        out.append(u'{');
        bool first = true;
        for (const auto &m : v.toObject().members()) {
            if (!first)
                out.append(u", ");
            first = false;
            out.append(m.first);
            out.append(u": ");
            appendText(out, m.second);
        }
        out.append(u'}');
        return;
    }
    // Only scalars get here, so text() answers without calling appendText again and the mutual
    // recursion ends.
    default: out.append(v.text()); return;
    }
}
}  // namespace

QString JsonValue::text() const
{
    switch (type()) {
    case Type::Null: return QString();
    case Type::Bool: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int: return QString::number(toInt());
    case Type::Real: return text::realText(toReal());
    case Type::String: return toString();
    case Type::Array:
    case Type::Object: {
        QString out;
        appendText(out, *this);
        return out;
    }
    }
    return QString();
}

// The counterpart of toInt() for identifiers and counts that may come as text: it parses texts but
// gives 0 for the real 7.0, where toInt() gives 7.
qint64 JsonValue::integer() const
{
    switch (type()) {
    case Type::Int: return toInt();
    case Type::String: return text::intOf(static_cast<const Data::Str *>(_d.get())->s);
    default:
        // The texts of reals ("7.0", "1e+21"), booleans, arrays, objects and null never parse.
        return 0;
    }
}

// Anything but an object also gives the null value, so chained lookups such as v["a"]["b"] need no
// check at each level.
const JsonValue &JsonValue::operator[](QStringView key) const
{
    const JsonValue *v = find(key);
    return v ? *v : nullValue();
}

const JsonValue *JsonValue::find(QStringView key) const { return isObject() ? toObject().find(key) : nullptr; }

const JsonValue &JsonValue::operator[](const char *key) const
{
    const JsonValue *v = find(key);
    return v ? *v : nullValue();
}

const JsonValue *JsonValue::find(const char *key) const { return isObject() ? toObject().find(key) : nullptr; }

QByteArray JsonValue::toJson() const
{
    JsonWriter w;
    w.value(*this);
    return w.take();
}

bool JsonValue::operator==(const JsonValue &o) const
{
    // Covers shared nodes and two nulls without walking a tree. It also makes a NaN node equal to
    // its own copies, though two NaN values built separately differ.
    if (_d == o._d)
        return true;
    // Int 1 and Real 1.0 are unequal, as numbers are not converted for the comparison.
    if (type() != o.type())
        return false;
    switch (type()) {
    case Type::Null: return true;
    case Type::Bool: return toBool() == o.toBool();
    case Type::Int: return toInt() == o.toInt();
    case Type::Real: return toReal() == o.toReal();
    case Type::String: return toString() == o.toString();
    case Type::Array: return toArray() == o.toArray();
    case Type::Object: return toObject() == o.toObject();
    }
    return false;
}

// --- JsonWriter ---------------------------------------------------------------------------------------

namespace {
// A JSON string: quotes, backslashes and controls escaped, everything else as UTF-8; a lone surrogate
// has no UTF-8 form and is written as U+FFFD.
void writeString(QByteArray &out, QStringView s)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    const qsizetype n = s.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '"': out.append("\\\"", 2); break;
            case '\\': out.append("\\\\", 2); break;
            case '\n': out.append("\\n", 2); break;
            case '\r': out.append("\\r", 2); break;
            case '\t': out.append("\\t", 2); break;
            case '\b': out.append("\\b", 2); break;
            case '\f': out.append("\\f", 2); break;
            default:
                if (c < 0x20) {
                    const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                    out.append(esc, 6);
                } else {
                    out.append(char(c));
                }
            }
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), p[i + 1]);
            // The low surrogate has been used up; without this step it would be met again alone
            // and add a U+FFFD.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        // Two bytes, 5 + 6 bits: U+00E9 becomes C3 A9.
        if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes, 4 + 6 + 6 bits: U+FFFD becomes EF BF BD.
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        } else {
            // Four bytes, 3 + 6 + 6 + 6 bits: the pair D83D DE00 is U+1F600 and becomes F0 9F 98
            // 80.
            out.append(char(0xF0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3F)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
    out.append('"');
}
}  // namespace

// Called before each key or value to place commas. _first has one entry per open container, true
// until something is written in it. For a:1, b:2 in an object, key a clears the flag, value 1 only
// clears _afterKey, and key b finds the flag cleared and writes the comma.
void JsonWriter::_sep()
{
    if (_afterKey) {
        _afterKey = false;
        return;
    }
    if (!_first.isEmpty()) {
        if (!_first.last())
            _out.append(',');
        _first.last() = false;
    }
}

JsonWriter &JsonWriter::beginObject()
{
    _sep();
    _out.append('{');
    // Pushed after _sep(), which has to look at the parent's flag rather than the new container's.
    _first.append(true);
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    if (_afterKey)
        null();  // a key without its value still gives valid JSON
    _out.append('}');
    // An end without a matching begin must not pop an empty list.
    if (!_first.isEmpty())
        _first.removeLast();
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    _sep();
    _out.append('[');
    _first.append(true);
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    _out.append(']');
    if (!_first.isEmpty())
        _first.removeLast();
    return *this;
}

JsonWriter &JsonWriter::key(QStringView k)
{
    // Two keys in a row: key a and then key b writes "a":null before "b":. The call to null() also
    // clears _afterKey, so the _sep() below can write its comma.
    if (_afterKey)
        null();
    _sep();
    writeString(_out, k);
    _out.append(':');
    _afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::null()
{
    _sep();
    _out.append("null", 4);
    return *this;
}

JsonWriter &JsonWriter::value(bool b)
{
    _sep();
    if (b)
        _out.append("true", 4);
    else
        _out.append("false", 5);
    return *this;
}

// Without this overload an int would convert equally well to bool, qint64 and double, and the call
// would be ambiguous.
JsonWriter &JsonWriter::value(int i) { return value(qint64(i)); }

JsonWriter &JsonWriter::value(qint64 i)
{
    _sep();
    _out.append(QByteArray::number(i));
    return *this;
}

JsonWriter &JsonWriter::value(double d)
{
    if (!std::isfinite(d))
        return null();  // JSON has no NaN or infinity
    _sep();
    _out.append(text::realText(d).toLatin1());
    return *this;
}

JsonWriter &JsonWriter::value(QStringView s)
{
    _sep();
    writeString(_out, s);
    return *this;
}

// Without this overload and the next, a pointer would convert to bool and be written as true. The
// temporary QString lives until the call has returned, so the view stays valid.
JsonWriter &JsonWriter::value(const char *utf8) { return value(QStringView(QString::fromUtf8(utf8))); }

JsonWriter &JsonWriter::value(const char16_t *s) { return value(QStringView(s)); }

// Writes a whole tree by recursion through the same calls a caller uses, so it can also fill a key
// or array slot of a document in progress. Depth of nesting is depth of stack.
JsonWriter &JsonWriter::value(const JsonValue &v)
{
    switch (v.type()) {
    case JsonValue::Type::Null: return null();
    case JsonValue::Type::Bool: return value(v.toBool());
    case JsonValue::Type::Int: return value(v.toInt());
    case JsonValue::Type::Real: return value(v.toReal());
    case JsonValue::Type::String: return value(QStringView(v.toString()));
    case JsonValue::Type::Array:
        beginArray();
        for (const JsonValue &e : v.toArray())
            value(e);
        return endArray();
    case JsonValue::Type::Object:
        beginObject();
        for (const auto &m : v.toObject().members()) {
            key(m.first);
            value(m.second);
        }
        return endObject();
    }
    return *this;
}

// Refers to the live buffer, so later writes change what the caller sees; take() hands out an
// independent result.
const QByteArray &JsonWriter::bytes() const { return _out; }

// Resets all the state, so the writer can start a new document. Containers still open are not
// closed first; the caller must have ended them.
QByteArray JsonWriter::take()
{
    QByteArray out = std::move(_out);
    _out = QByteArray();
    _first.clear();
    _afterKey = false;
    return out;
}
