// The tolerant JSON reader, the value model and the writer.
#include "core/json/json.h"
#include "core/json/json_sim.h"

#include <QTest>
#include <cmath>
#include <thread>

using namespace Qt::StringLiterals;

// QtTest stores table cells by metatype, and this lets a column hold the enum. It has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(JsonValue::Type)

namespace {
// Builds a string from single UTF-16 units, so a test can state surrogates exactly, even a lone
// one such as 0xD800, which is no valid character by itself.
QString u16(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t c : units)
        s.append(QChar(c));
    return s;
}
// U+FFFD, the replacement character: what the tolerant reader leaves where a text held something
// that is not valid Unicode.
const QString kFffd = u16({0xFFFD});
}  // namespace

// Most tests are pairs: a _data function fills the table, and the function of the same name runs
// once for each row. The reader is checked in its tolerant and strict forms and through the
// simdjson DOM, and the writer mostly by reading its output back.
class TestJson : public QObject
{
    Q_OBJECT

private slots:
    // One JSON document → the type it reads as and its "text of a value".
    void valueText_data()
    {
        using T = JsonValue::Type;
        // The type matters as much as the text: 7 and 7.0 are equal as numbers, but one reads as
        // Int and the other as Real, and the text keeps them apart through the ".0".
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<JsonValue::Type>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << "7"_ba << T::Int << u"7"_s;
        QTest::newRow("negative integer") << "-42"_ba << T::Int << u"-42"_s;
        QTest::newRow("minus zero integer") << "-0"_ba << T::Int << u"0"_s;
        QTest::newRow("real 7.0") << "7.0"_ba << T::Real << u"7.0"_s;
        QTest::newRow("real 7.50") << "7.50"_ba << T::Real << u"7.5"_s;
        QTest::newRow("minus zero real") << "-0.0"_ba << T::Real << u"-0.0"_s;
        QTest::newRow("exponent integral") << "1E2"_ba << T::Real << u"100.0"_s;
        // Large reals change to exponent form at 1e21, where the ".0" is dropped as well. Below
        // that they are written out in full, as the row for 9223372036854775808 shows.
        QTest::newRow("1e21") << "1e21"_ba << T::Real << u"1e+21"_s;
        QTest::newRow("1e21 as digits") << "1000000000000000000000"_ba << T::Real << u"1e+21"_s;
        QTest::newRow("small") << "0.00000015"_ba << T::Real << u"1.5e-7"_s;
        QTest::newRow("int64 max") << "9223372036854775807"_ba << T::Int << u"9223372036854775807"_s;
        QTest::newRow("int64 min") << "-9223372036854775808"_ba << T::Int << u"-9223372036854775808"_s;
        // This is 2^63, one more than int64 can hold, so it becomes a Real. The text has the
        // shortest digits that give the same double, 9223372036854776 and three zeros, and so
        // differs from the digits sent.
        QTest::newRow("just beyond int64") << "9223372036854775808"_ba << T::Real << u"9223372036854776000.0"_s;
        QTest::newRow("uint64 range") << "12345678901234567890"_ba << T::Real << u"12345678901234567000.0"_s;
        QTest::newRow("beyond uint64") << "123456789012345678901234"_ba << T::Real << u"1.2345678901234569e+23"_s;
        QTest::newRow("below int64 min") << "-9223372036854775809"_ba << T::Real << u"-9223372036854776000.0"_s;
        // A number too large for a double does not make the document fail: it turns into a String
        // holding Infinity, with its sign. Code that asks for the type therefore sees no number
        // here.
        QTest::newRow("beyond double") << "1e400"_ba << T::String << u"Infinity"_s;
        QTest::newRow("beyond double negative") << "-2.5e999"_ba << T::String << u"-Infinity"_s;
        QTest::newRow("400 digits") << QByteArray(400, '9') << T::String << u"Infinity"_s;
        QTest::newRow("largest double") << "1.7976931348623157e308"_ba << T::Real << u"1.7976931348623157e+308"_s;
        // Too small is treated differently from too large: the value rounds to zero and stays a
        // Real. In the next row the zero digits decide, however large the exponent.
        QTest::newRow("underflow") << "1e-400"_ba << T::Real << u"0.0"_s;
        QTest::newRow("zero huge exponent") << "0e999"_ba << T::Real << u"0.0"_s;
        QTest::newRow("true") << "true"_ba << T::Bool << u"true"_s;
        QTest::newRow("false") << "false"_ba << T::Bool << u"false"_s;
        QTest::newRow("null") << "null"_ba << T::Null << QString();
        QTest::newRow("text") << "\" Movie \""_ba << T::String << u" Movie "_s;
        QTest::newRow("empty text") << "\"\""_ba << T::String << QString();
        // A null inside an array gives an empty text, which leaves the two separators next to each
        // other. Texts stand without quotes, so this form is for display and cannot be parsed
        // again.
        QTest::newRow("array") << "[1, \"a\", null, 2.5, true, 3.0]"_ba << T::Array << u"[1, a, , 2.5, true, 3.0]"_s;
        QTest::newRow("object") << "{\"a\":1,\"b\":{\"c\":[]},\"d\":\"x\"}"_ba << T::Object << u"{a: 1, b: {c: []}, d: x}"_s;
        QTest::newRow("escapes") << "\"q\\\"b\\\\s\\/n\\nt\\tu\\u00e9\""_ba << T::String << u"q\"b\\s/n\nt\tué"_s;
        QTest::newRow("nul escape") << R"("a\u0000b")"_ba << T::String << QString(u"a"_s + QChar(0) + u"b"_s);
        QTest::newRow("pair escape") << R"("\ud83d\ude00")"_ba << T::String << u16({0xD83D, 0xDE00});
        QTest::newRow("lone high") << R"("\ud800")"_ba << T::String << kFffd;
        QTest::newRow("lone high upper case") << R"("x\uD800y")"_ba << T::String << (u"x"_s + kFffd + u"y"_s);
        QTest::newRow("lone low") << R"("a\udc00b")"_ba << T::String << (u"a"_s + kFffd + u"b"_s);
        QTest::newRow("high then letter") << R"("\ud83d\u0041")"_ba << T::String << (kFffd + u"A"_s);
        // The first high surrogate has no partner, since another high one follows, and is
        // replaced. The second must still be joined with the low one after it, so the repair may
        // not skip both at once.
        QTest::newRow("high high low") << R"("\ud800\ud800\udc00")"_ba << T::String << (kFffd + u16({0xD800, 0xDC00}));
        QTest::newRow("reversed pair") << R"("\ude00\ud83d")"_ba << T::String << (kFffd + kFffd);
        QTest::newRow("escaped backslash before u") << R"("\\ud800")"_ba << T::String << u"\\ud800"_s;
        // Standard JSON wants control characters escaped inside texts; the tolerant reader takes
        // them raw and keeps them.
        QTest::newRow("raw tab and line break") << "\"a\tb\nc\x01\""_ba << T::String << QString(u"a\tb\nc"_s + QChar(1));
        QTest::newRow("invalid utf-8 byte") << "\"Caf\xE9!\""_ba << T::String << (u"Caf"_s + kFffd + u"!"_s);
        // E2 82 begins a three-byte sequence that the closing quote cuts off. The two bytes
        // together give one replacement character, not two.
        QTest::newRow("truncated sequence") << "\"ok\xE2\x82\""_ba << T::String << (u"ok"_s + kFffd);
        QTest::newRow("bom escape inside text") << R"("\ufeffTitle")"_ba << T::String << u16({0xFEFF, 'T'}) + u"itle"_s;
        QTest::newRow("raw bom inside text") << "[\"\xEF\xBB\xBF"
                                                "x\"]"_ba
                                             << T::Array << u"["_s + u16({0xFEFF}) + u"x]"_s;
        // At the start of the document the mark is dropped, while inside a text, as in the rows
        // above, it is kept as a character.
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF{\"a\":1}"_ba << T::Object << u"{a: 1}"_s;
        QTest::newRow("surrounding blanks") << " \n[ ]\t"_ba << T::Array << u"[]"_s;
        // Numbers too large for a double get special treatment only outside texts; the same digits
        // within quotes stay as they are.
        QTest::newRow("digits inside text")
            << R"("id 123456789012345678901234 1e400")"_ba << T::String << u"id 123456789012345678901234 1e400"_s;
    }
    void valueText()
    {
        QFETCH(QByteArray, json);
        QFETCH(JsonValue::Type, type);
        QFETCH(QString, text);
        const std::optional<JsonValue> v = JsonValue::parse(json);
        QVERIFY(v);
        QCOMPARE(v->type(), type);
        QCOMPARE(v->text(), text);

        // The DOM bridge reads the repaired bytes to the same text.
        simdjson::dom::parser parser;
        // The DOM parser is strict about UTF-8, surrogates and number range, so the bytes are
        // repaired before it sees them.
        const simdjson::padded_string buf = jsonsim::repaired(json);
        simdjson::dom::element root;
        QCOMPARE(parser.parse(buf).get(root), simdjson::SUCCESS);
        QCOMPARE(jsonsim::text(root), text);
        QCOMPARE(jsonsim::toValue(root), *v);

        // The one-call form reads the same, in place or through a view, and its element outlives the bytes.
        for (const bool inPlace : {true, false}) {
            // Elements point into the parser's own document, which the next parse overwrites. The
            // root from above is therefore compared before this loop uses the parser again.
            simdjson::dom::element direct;
            {
                // A deep copy that dies at the end of the inner block. The text is read after
                // that, so an element still pointing into these bytes would be caught, above all
                // by a memory checker.
                QByteArray own(json.constData(), json.size());
                // simdjson may read a little past the end of its input. The spare capacity gives
                // the in-place form that room within the array's own allocation; the view form
                // gets no such promise.
                if (inPlace)
                    own.reserve(own.size() + 100);
                const auto err = inPlace ? jsonsim::parse(parser, own, direct)
                                         : jsonsim::parse(parser, QByteArrayView(own), direct);
                QCOMPARE(err, simdjson::SUCCESS);
            }
            QCOMPARE(jsonsim::text(direct), text);
        }
    }

    // Only an Int, or a text that is wholly a decimal int64, counts. Everything else gives 0, so a
    // result of 0 does not tell a real zero from an unusable value.
    void integerOf_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("integer");
        QTest::newRow("number") << "1700000000"_ba << qint64(1700000000);
        QTest::newRow("text") << "\"1700000000\""_ba << qint64(1700000000);
        QTest::newRow("signed text") << "\"-3\""_ba << qint64(-3);
        // A leading plus is accepted in a text, although JSON does not allow it in a number.
        QTest::newRow("plus text") << "\"+3\""_ba << qint64(3);
        // Not rounded or cut off: even a Real with a whole value gives 0 here, whereas toInt() on
        // 7.9 gives 7.
        QTest::newRow("real") << "7.0"_ba << qint64(0);
        QTest::newRow("real text") << "\"7.5\""_ba << qint64(0);
        QTest::newRow("blank in text") << "\" 7\""_ba << qint64(0);
        QTest::newRow("words") << "\"soon\""_ba << qint64(0);
        QTest::newRow("empty text") << "\"\""_ba << qint64(0);
        QTest::newRow("null") << "null"_ba << qint64(0);
        QTest::newRow("true") << "true"_ba << qint64(0);
        // Values out of range give 0 and are not clamped to the largest int64.
        QTest::newRow("beyond int64") << "99999999999999999999"_ba << qint64(0);
        QTest::newRow("beyond int64 text") << "\"99999999999999999999\""_ba << qint64(0);
        QTest::newRow("array") << "[1]"_ba << qint64(0);
    }
    void integerOf()
    {
        QFETCH(QByteArray, json);
        QTEST(JsonValue::parse(json)->integer(), "integer");
    }

    // The tolerance covers bad bytes, lone surrogates, control characters and huge numbers, but
    // not syntax. These documents must be refused by all three entry points.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blanks") << " \n "_ba;
        QTest::newRow("open object") << "{"_ba;
        QTest::newRow("trailing comma") << "[1,]"_ba;
        QTest::newRow("two documents") << "{} {}"_ba;
        QTest::newRow("trailing junk") << "[1] x"_ba;
        QTest::newRow("bad literal") << "nul"_ba;
        QTest::newRow("leading zero") << "01"_ba;
        QTest::newRow("single quotes") << "'a'"_ba;
        QTest::newRow("unterminated text") << "[\"a"_ba;
        QTest::newRow("bad escape") << R"("\x41")"_ba;
        QTest::newRow("short unicode escape") << R"("\u12")"_ba;
        QTest::newRow("bare minus") << "-"_ba;
        QTest::newRow("missing exponent") << "2e"_ba;
        QTest::newRow("nan") << "NaN"_ba;
        QTest::newRow("html") << "<html><body>502</body></html>"_ba;
        // The brackets balance, so nothing but the depth makes this one fail: 5000 levels exceed
        // simdjson's default limit of 1024.
        QTest::newRow("too deep") << QByteArray(5000, '[') + QByteArray(5000, ']');
    }
    void malformed()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!JsonValue::parse(json));
        QVERIFY(!JsonValue::parseStrict(json));
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        QVERIFY(jsonsim::parse(parser, json, root) != simdjson::SUCCESS);
    }

    void strictRefusesBadUtf8()
    {
        // C3 A9 is é in UTF-8, while E9 alone, its Latin-1 form, begins a sequence that never
        // continues. The tolerant reader would replace it; the strict one refuses the whole
        // document.
        QVERIFY(JsonValue::parseStrict("{\"n\":\"Caf\xC3\xA9\"}"_ba));
        QVERIFY(!JsonValue::parseStrict("{\"n\":\"Caf\xE9\"}"_ba));
        QVERIFY(!JsonValue::parseStrict("[\"\xED\xA0\x80\"]"_ba));  // an encoded surrogate
        // Escapes are not bytes: a lone surrogate escape is repaired in strict mode too.
        QCOMPARE(JsonValue::parseStrict(R"(["\ud800"])"_ba)->toArray().value(0).text(), kFffd);
    }

    // A catalog answer with one bad byte in the middle keeps every row.
    void badByteMidAnswer()
    {
        QByteArray answer = "[";
        for (int i = 0; i < 200; ++i) {
            if (i)
                answer += ',';
            const QByteArray name = i == 117 ? "Caf\xE9 Society"_ba : "Movie " + QByteArray::number(i);
            // Each row carries its index as stream_id, so a row lost or added by the repair would
            // show as a shift in the last row.
            answer += "{\"stream_id\":" + QByteArray::number(i) + ",\"name\":\"" + name + "\",\"rating\":\"7.5\"}";
        }
        answer += "]";
        const std::optional<JsonValue> v = JsonValue::parse(answer);
        QVERIFY(v);
        const JsonArray &rows = v->toArray();
        QCOMPARE(rows.size(), 200);
        // The damaged row, its neighbour and the last row are checked: the repair changes one
        // character and nothing after it.
        QCOMPARE(rows[117]["name"].text(), u"Caf"_s + kFffd + u" Society"_s);
        QCOMPARE(rows[118]["name"].text(), u"Movie 118"_s);
        QCOMPARE(rows[199]["stream_id"].integer(), 199);
        QVERIFY(!JsonValue::parseStrict(answer));
    }

    // Short texts and keys are shared between rows and between parses; each still reads as sent.
    void sharedTextsReadAsSent()
    {
        // The round is added to the "u" texts, so row 3 reads 21 and then 22, while the 50 keys
        // and 13 "c" texts repeat in both rounds. A shared text handed out for the wrong bytes
        // would show as a mismatch.
        for (int round = 0; round < 2; ++round) {
            QByteArray doc = "[";
            for (int i = 0; i < 20000; ++i) {
                doc += QByteArray(i ? "," : "") + "{\"u\":\"" + QByteArray::number(i * 7 + round) + "\",\"k" +
                       QByteArray::number(i % 50) + "\":\"c" + QByteArray::number(i % 13) + "\"}";
            }
            doc += "]";
            const JsonValue v = *JsonValue::parse(doc);
            const JsonArray &rows = v.toArray();
            QCOMPARE(rows.size(), 20000);
            // Mismatches are counted and compared once, which keeps 20000 rows from making several
            // checks each.
            int bad = 0;
            for (int i = 0; i < rows.size(); ++i) {
                const auto &members = rows[i].toObject().members();
                // The size comes first, so that a row with too few members counts as bad before
                // its members are indexed.
                if (members.size() != 2 || members[0].second.text() != QString::number(i * 7 + round) ||
                    members[1].first != u"k"_s + QString::number(i % 50) ||
                    members[1].second.text() != u"c"_s + QString::number(i % 13))
                    ++bad;
            }
            QCOMPARE(bad, 0);
        }
    }

    void memberOrder_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("kept as sent") << R"({"z":1,"a":2,"m":3})"_ba << QStringList{u"z"_s, u"a"_s, u"m"_s}
                                      << u"{z: 1, a: 2, m: 3}"_s;
        // The later value replaces the earlier one, but the key keeps the place where it first
        // appeared: a reads 3 and still stands before b.
        QTest::newRow("last equal key wins at first place")
            << R"({"a":1,"b":2,"a":3})"_ba << QStringList{u"a"_s, u"b"_s} << u"{a: 3, b: 2}"_s;
        // The same rule with many members: k0 to k39 are followed by a second k3. The expected
        // text has 40 members, with "k3: x" in fourth place and nothing added at the end.
        QByteArray wide = "{";
        QStringList wideKeys;
        QString wideText = u"{"_s;
        for (int i = 0; i < 40; ++i) {
            wide += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
            wideKeys << u"k%1"_s.arg(i);
            wideText += (i ? u", k"_s : u"k"_s) + QString::number(i) + u": "_s + (i == 3 ? u"x"_s : QString::number(i));
        }
        wide += R"(,"k3":"x"})";
        QTest::newRow("wide object with equal keys") << wide << wideKeys << (wideText + u"}"_s);
    }
    void memberOrder()
    {
        QFETCH(QByteArray, json);
        const std::optional<JsonValue> v = JsonValue::parse(json);
        QVERIFY(v);
        QTEST(v->toObject().keys(), "keys");
        QTEST(v->text(), "text");
    }

    void access()
    {
        const JsonValue v = *JsonValue::parse(R"({"s":"x","i":7,"r":7.9,"nr":-7.9,"b":true,"a":[1],"o":{"k":null}})");
        // A member of the wrong type reads as absent.
        QCOMPARE(v["i"].toString(), QString());
        QVERIFY(v["s"].toArray().isEmpty());
        QVERIFY(v["a"].toObject().isEmpty());
        QCOMPARE(v["s"].toInt(), 0);
        QVERIFY(!v["s"].toBool());
        // Conversion cuts towards zero, so -7.9 gives -7 and not -8.
        QCOMPARE(v["r"].toInt(), 7);
        QCOMPARE(v["nr"].toInt(), -7);
        QCOMPARE(v["i"].toReal(), 7.0);
        QVERIFY(v["b"].toBool());
        QVERIFY(v["missing"].isNull());
        QCOMPARE(v["missing"].text(), QString());
        // Indexing gives a null value both for a missing member and for one sent as null. Only
        // find() tells them apart: k is found although its value is null, and z is not.
        QVERIFY(v["o"].find(u"k"));
        QVERIFY(v["o"]["k"].isNull());
        QVERIFY(!v["o"].find(u"z"));
        QVERIFY(v["a"]["k"].isNull());  // indexing a non-object
        QVERIFY(v.toObject().contains(u"r"));
        QVERIFY(v["i"].isNumber() && v["r"].isNumber() && !v["s"].isNumber());
    }

    void objectEditing()
    {
        // The initializer list follows the reader's rule for equal keys: the last value wins, in
        // the first one's place.
        JsonObject o{{u"a"_s, 1}, {u"b"_s, u"x"_s}, {u"a"_s, 2}};
        QCOMPARE(o.keys(), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(o[u"a"].toInt(), 2);
        o.insert(u"c"_s, true);
        // Inserting an existing key replaces its value where it stands, even with another type, so
        // a is still written before b.
        o.insert(u"a"_s, 3.5);
        QCOMPARE(JsonValue(o).toJson(), R"({"a":3.5,"b":"x","c":true})"_ba);
        o.remove(u"a");
        QCOMPARE(o.keys(), (QStringList{u"b"_s, u"c"_s}));
        QCOMPARE(o.size(), 2);
        QVERIFY(!o.isEmpty());
    }

    void write_data()
    {
        QTest::addColumn<JsonValue>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("null") << JsonValue() << "null"_ba;
        // Written as a subtraction because 9223372036854775808 does not fit a long long before the
        // minus is applied to it.
        QTest::newRow("integer") << JsonValue(qint64(-9223372036854775807LL - 1)) << "-9223372036854775808"_ba;
        QTest::newRow("real integral") << JsonValue(7.0) << "7.0"_ba;
        QTest::newRow("real") << JsonValue(0.1) << "0.1"_ba;
        QTest::newRow("real large") << JsonValue(1e21) << "1e+21"_ba;
        QTest::newRow("real small") << JsonValue(1.5e-7) << "1.5e-7"_ba;
        QTest::newRow("minus zero") << JsonValue(-0.0) << "-0.0"_ba;
        // JSON has no notation for NaN or infinity, so both are written as null and their type is
        // lost on reading back.
        QTest::newRow("nan") << JsonValue(std::nan("")) << "null"_ba;
        QTest::newRow("infinity") << JsonValue(HUGE_VAL) << "null"_ba;
        QTest::newRow("text escapes") << JsonValue(u"a\"b\\c\n\t\u0001\u001f/é"_s)
                                      << "\"a\\\"b\\\\c\\n\\t\\u0001\\u001f/\xC3\xA9\""_ba;
        QTest::newRow("astral") << JsonValue(u16({0xD83D, 0xDE00})) << "\"\xF0\x9F\x98\x80\""_ba;
        // A lone surrogate has no UTF-8 encoding; EF BF BD is U+FFFD, written in its place so that
        // the output stays valid for the strict reader.
        QTest::newRow("lone surrogate") << JsonValue(u16({'a', 0xD800})) << "\"a\xEF\xBF\xBD\""_ba;
        QTest::newRow("utf-8 literal") << JsonValue("caf\xC3\xA9") << "\"caf\xC3\xA9\""_ba;
        QTest::newRow("utf-16 literal") << JsonValue(u"caf\u00e9") << "\"caf\xC3\xA9\""_ba;
        QTest::newRow("nested") << JsonValue(JsonObject{{u"z"_s, JsonArray{1, 2.0, JsonValue(), false}},
                                                        {u"a"_s, JsonObject{}},
                                                        {u"e"_s, JsonArray{}}})
                                << R"({"z":[1,2.0,null,false],"a":{},"e":[]})"_ba;
    }
    void write()
    {
        QFETCH(JsonValue, value);
        QFETCH(QByteArray, json);
        QCOMPARE(value.toJson(), json);
        // What the writer gives reads back as the same value (for what JSON can hold).
        const std::optional<JsonValue> back = JsonValue::parseStrict(json);
        QVERIFY(back);
        // Two kinds of value cannot come back equal: non-finite reals, which return as null, and
        // the text with the lone 0xD800, which is left out of the comparison. The astral row
        // begins with 0xD83D and is still compared.
        if (value.isReal() && !std::isfinite(value.toReal()))
            QVERIFY(back->isNull());
        else if (!value.isString() || !value.toString().contains(QChar(0xD800)))
            QCOMPARE(*back, value);
    }

    void streamingWriter()
    {
        // The calls name only keys, values and brackets; the writer places the commas and colons
        // itself, also after a nested object or array and around a whole value inserted as "doc".
        JsonWriter w;
        w.beginObject()
            .key(u"list")
            .beginArray()
            .value(1)
            .value(u"two")
            .value(3.0)
            .beginObject()
            .endObject()
            .endArray()
            .key(u"n")
            .null()
            .key(u"flag")
            .value(false)
            .key(u"big")
            .value(qint64(1) << 53)
            .key(u"raw")
            .value("x\xC3\xA9")
            .key(u"doc")
            .value(*JsonValue::parse(R"({"b":1,"a":[true]})"))
            .endObject();
        QCOMPARE(
            w.bytes(),
            R"({"list":[1,"two",3.0,{}],"n":null,"flag":false,"big":9007199254740992,"raw":"xé","doc":{"b":1,"a":[true]}})"_ba);
        // bytes() leaves the output in place, while take() hands it over and empties the writer,
        // which can then begin a new document.
        const QByteArray taken = w.take();
        QVERIFY(!taken.isEmpty());
        QVERIFY(w.bytes().isEmpty());
        w.beginArray().value(1).endArray();
        QCOMPARE(w.take(), "[1]"_ba);
        // A key left without its value still gives a document that reads.
        w.beginObject().key(u"a").endObject();
        QCOMPARE(w.take(), R"({"a":null})"_ba);
    }

    void roundTripKeepsNumbers()
    {
        const QByteArray doc =
            R"({"num":1,"rating":7.0,"r5":3.5,"added":"1700000000","big":1e21,"neg":-0.0,"ids":[1,2.5e-7]})";
        const JsonValue v = *JsonValue::parse(doc);
        // One spelling changes, 1e21 to 1e+21. The ".0" of 7.0 has to survive, since without it
        // the rating would read back as an Int and no longer have the type it was sent with.
        QCOMPARE(v.toJson(),
                 R"({"num":1,"rating":7.0,"r5":3.5,"added":"1700000000","big":1e+21,"neg":-0.0,"ids":[1,2.5e-7]})"_ba);
        QCOMPARE(*JsonValue::parse(v.toJson()), v);
        QVERIFY(v["num"].isInt());
        QVERIFY(v["rating"].isReal());
    }

    // Built once, a value is read from several threads at the same time.
    void sharedAcrossThreads()
    {
        QByteArray doc = "[";
        for (int i = 0; i < 500; ++i)
            doc += QByteArray(i ? "," : "") + "{\"id\":" + QByteArray::number(i) + ",\"name\":\"n" + QByteArray::number(i) +
                   "\"}";
        doc += "]";
        const JsonValue v = *JsonValue::parse(doc);
        std::atomic<int> bad{0};
        std::vector<std::thread> threads;
        // Each thread captures a value of its own and copies it again, so copies are made and
        // destroyed while other threads read. The counter is captured by reference and must be
        // atomic, as several threads may raise it at once.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([v, &bad] {
                const JsonValue copy = v;
                for (int round = 0; round < 20; ++round)
                    for (const JsonValue &row : copy.toArray())
                        if (row["name"].text() != u"n"_s + row["id"].text())
                            ++bad;
            });
        // Joined before the result is read: the threads refer to the local counter, and a
        // std::thread destroyed while still joinable ends the program.
        for (auto &t : threads)
            t.join();
        QCOMPARE(bad.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
