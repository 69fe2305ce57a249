// JSON: an owned, immutable, cheaply copied value that keeps member order and integer vs real, a tolerant
// parser over simdjson and a compact writer. Readers never throw.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <utility>

class JsonValue;
using JsonArray = QList<JsonValue>;

// Members in insertion order; lookup is linear (objects here are small), the last of equal keys wins.
class JsonObject
{
public:
    JsonObject() = default;
    JsonObject(std::initializer_list<std::pair<QString, JsonValue>> members);
    // Takes the members as they are; of equal keys the last value wins, at the place of the first.
    static JsonObject fromMembers(QList<std::pair<QString, JsonValue>> members);
    qsizetype size() const;
    bool isEmpty() const;
    bool contains(QStringView key) const;
    const JsonValue *find(QStringView key) const;  // nullptr when absent
    const JsonValue &operator[](QStringView key) const;  // a null value when absent
    // The same with an ASCII key written as a plain literal: obj["name"].
    bool contains(const char *key) const;
    const JsonValue *find(const char *key) const;
    const JsonValue &operator[](const char *key) const;
    void insert(const QString &key, JsonValue value);  // replaces an existing key in place
    void remove(QStringView key);
    const QList<std::pair<QString, JsonValue>> &members() const;
    QList<QString> keys() const;
    bool operator==(const JsonObject &o) const;

private:
    QList<std::pair<QString, JsonValue>> _members;
};

class JsonValue
{
public:
    enum class Type { Null, Bool, Int, Real, String, Array, Object };

    JsonValue();  // null
    JsonValue(std::nullptr_t);
    JsonValue(bool b);
    JsonValue(int i);
    JsonValue(qint64 i);
    JsonValue(double d);
    JsonValue(const QString &s);
    JsonValue(const char *utf8);
    JsonValue(const char16_t *s);  // u"..." literals, which would otherwise convert to bool
    JsonValue(JsonArray a);
    JsonValue(JsonObject o);

    // Parses JSON text after repairing its UTF-8 (malformed bytes become U+FFFD, lone surrogates from
    // escapes too). nullopt when it is not one JSON document. Integers beyond 64 bits read as reals.
    // A leading byte order mark and raw control characters inside texts are accepted; a number beyond
    // the range of a double reads as the text "Infinity" or "-Infinity" (its text either way).
    static std::optional<JsonValue> parse(QByteArrayView bytes);
    // As parse, but bytes that are not valid UTF-8 fail (cache files, the panel envelope).
    static std::optional<JsonValue> parseStrict(QByteArrayView bytes);

    Type type() const;
    bool isNull() const;
    bool isBool() const;
    bool isInt() const;
    bool isReal() const;
    bool isNumber() const;
    bool isString() const;
    bool isArray() const;
    bool isObject() const;

    bool toBool() const;  // false unless a bool
    qint64 toInt() const;  // the integer, a real truncated, else 0
    double toReal() const;  // a number, else 0
    QString toString() const;  // the string content, else empty
    const JsonArray &toArray() const;  // empty unless an array
    const JsonObject &toObject() const;  // empty unless an object

    // The "text of a value": null "" ; string as is; integer in decimal; real by text::realText;
    // true/false; array "[a, b]"; object "{k: v, k2: v2}" (texts of the elements).
    QString text() const;
    // text::intOf(text()).
    qint64 integer() const;

    const JsonValue &operator[](QStringView key) const;  // null when absent or not an object
    const JsonValue *find(QStringView key) const;
    // The same with an ASCII key written as a plain literal: row["name"].
    const JsonValue &operator[](const char *key) const;
    const JsonValue *find(const char *key) const;

    // Compact JSON, members in order, integers as integers, reals by their shortest round-trip form.
    QByteArray toJson() const;

    bool operator==(const JsonValue &o) const;

private:
    struct Data;
    std::shared_ptr<const Data> _d;  // null pointer means JSON null
};

// Streaming compact writer. Keys and values alternate inside objects; commas are placed for you.
class JsonWriter
{
public:
    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(QStringView k);
    JsonWriter &null();
    JsonWriter &value(bool b);
    JsonWriter &value(int i);
    JsonWriter &value(qint64 i);
    JsonWriter &value(double d);
    JsonWriter &value(QStringView s);
    JsonWriter &value(const char *utf8);
    JsonWriter &value(const char16_t *s);  // u"..." literals, which would otherwise convert to bool
    JsonWriter &value(const JsonValue &v);
    const QByteArray &bytes() const;
    QByteArray take();

private:
    void _sep();
    QByteArray _out;
    QList<bool> _first;  // per open container: no element written yet
    bool _afterKey = false;
};
