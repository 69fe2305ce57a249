// The text kit: white space, UTF-8, Base64, percent-encoding, dates and numbers.
// Runs under a fixed non-UTC zone (America/Sao_Paulo, UTC-3 since 2019) so local and UTC differ.
#include "core/text/text.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Columns of a test table travel as QMetaType values, so a type kept in a column, as the optional
// byte arrays of base64Decode_data are, must be known there. The macro has to stand at global
// scope, so it stays outside the namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {
// Builds the text unit by unit with no check, so a row can hold a lone surrogate or an invisible
// space that would be lost or unreadable in a literal. Characters above U+FFFF take two units:
// 0xD83D, 0xDE00 is one face.
QString u16(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t c : units)
        s.append(QChar(c));
    return s;
}
// Stands for "no result" in expected columns, so these can be plain strings and a refused input
// still differs from one that decodes to empty text.
const QString kNone = u"<none>"_s;
QString shown(const std::optional<QString> &v) { return v ? *v : kNone; }
// Puts the time specification into the text, so a row fails when the instant is right but local
// and UTC are confused. An invalid date inside a filled optional prints no date before the suffix
// and so does not pass for kNone.
QString shown(const std::optional<QDateTime> &v)
{
    if (!v)
        return kNone;
    return v->toString(Qt::ISODateWithMs) + (v->timeSpec() == Qt::UTC ? u" utc"_s : u" local"_s);
}
}  // namespace

// QTest runs a slot once per row of the slot with the same name plus _data. QTEST looks its
// expected column up by name at run time, so renaming a column means changing the string in the
// test slot as well.
class TestText : public QObject
{
    Q_OBJECT

private slots:
    // A failure here ends the run before the other slots, so a wrong zone shows once and not as
    // scattered date failures. A zone fixed at UTC-3 passes this check but not the daylight saving
    // row of isoDate_data, which needs the real rules of the zone.
    void initTestCase()
    {
        // The local-time cases below are written for UTC-3.
        QCOMPARE(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime).offsetFromUtc(), -3 * 3600);
    }

    // The three results differ in what happens to the ends and the inner runs: trim cuts the ends
    // and leaves "a  b" with both blanks, collapse makes one blank of each run and keeps those at
    // the ends, squash does both.
    void whiteSpace_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<QString>("collapsed");
        QTest::addColumn<QString>("squashed");
        QTest::newRow("ascii") << u"  a  b \t"_s << u"a  b"_s << u" a b "_s << u"a b"_s;
        QTest::newRow("nbsp ends") << u16({0xA0, 'x', 0xA0}) << u"x"_s << u" x "_s << u"x"_s;
        QTest::newRow("bom lead") << u16({0xFEFF, 'T', 'i', 't'}) << u"Tit"_s << u" Tit"_s << u"Tit"_s;
        QTest::newRow("line breaks") << u"\r\na\nb\r\n"_s << u"a\nb"_s << u" a b "_s << u"a b"_s;
        // U+0085 and U+205F go from the ends, while the ideographic space and line separator
        // between the letters survive trim and become a single blank in the other two.
        QTest::newRow("nel and ideographic")
            << u16({0x85, 'a', 0x3000, 0x2028, 'b', 0x205F}) << u16({'a', 0x3000, 0x2028, 'b'}) << u" a b "_s << u"a b"_s;
        QTest::newRow("en quad to hair") << u16({0x2000, 'a', 0x200A}) << u"a"_s << u" a "_s << u"a"_s;
        QTest::newRow("zero width space is text")
            << u16({0x200B, 'a'}) << u16({0x200B, 'a'}) << u16({0x200B, 'a'}) << u16({0x200B, 'a'});
        // Collapse still leaves one blank here, as it does not cut the ends. Qt treats a null and
        // an empty string as equal, so these rows do not tell which of the two comes back.
        QTest::newRow("all space") << u"\t \n"_s << QString() << u" "_s << QString();
        QTest::newRow("empty") << QString() << QString() << QString() << QString();
    }
    void whiteSpace()
    {
        QFETCH(QString, input);
        QTEST(text::trim(input), "trimmed");
        QTEST(text::collapse(input), "collapsed");
        QTEST(text::squash(input), "squashed");
    }

    // The two sets part at U+0085 alone, which is space for isSpace but not for isEcmaSpace. The
    // refused values 0x08, 0x0E and 0x200B sit just outside the ranges, to catch a bound that is
    // off by one.
    void spaceSets_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<bool>("ecma");
        const struct
        {
            int c;
            bool u, e;
        } rows[] = {{0x09, true, true},   {0x0B, true, true},     {0x0D, true, true},     {0x20, true, true},
                    {0x85, true, false},  {0xA0, true, true},     {0x1680, true, true},   {0x2000, true, true},
                    {0x200A, true, true}, {0x200B, false, false}, {0x2028, true, true},   {0x2029, true, true},
                    {0x202F, true, true}, {0x205F, true, true},   {0x3000, true, true},   {0xFEFF, true, true},
                    {0x08, false, false}, {0x0E, false, false},   {0x180E, false, false}, {'a', false, false}};
        // The row name is formatted from the code, so 0x85 reports as U+0085.
        for (const auto &r : rows)
            QTest::addRow("U+%04X", r.c) << r.c << r.u << r.e;
    }
    void spaceSets()
    {
        QFETCH(int, unit);
        QTEST(text::isSpace(char16_t(unit)), "unicode");
        QTEST(text::isEcmaSpace(char16_t(unit)), "ecma");
    }

    // The lenient column fixes how many replacement marks bad input gives: one for a cut-off but
    // so far valid start of a sequence, and one for each byte that cannot belong to any sequence.
    // The strict column says whether the bytes are accepted as they are.
    void utf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lenient");
        QTest::addColumn<bool>("strictOk");
        const QString r = u16({0xFFFD});
        QTest::newRow("ascii") << "abc"_ba << u"abc"_s << true;
        // Nine bytes become four units: two bytes for U+00E9, three for U+20AC, and four for the
        // face, which needs a surrogate pair.
        QTest::newRow("two three four") << "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"_ba << u16({0xE9, 0x20AC, 0xD83D, 0xDE00})
                                        << true;
        // 0xE9 opens a three-byte sequence, but a blank follows. The lead alone is replaced and
        // the blank is kept, so a wrong byte does not swallow the text behind it.
        QTest::newRow("bad byte mid answer") << "{\"n\":\"Caf\xE9 X\"}"_ba << (u"{\"n\":\"Caf"_s + r + u" X\"}"_s) << false;
        QTest::newRow("lone continuation") << "a\x80z"_ba << (u"a"_s + r + u"z"_s) << false;
        QTest::newRow("overlong slash") << "\xC0\xAF"_ba << (r + r) << false;
        // After 0xE0 the next byte must be at least 0xA0, so 0x80 does not continue it and three
        // bytes give three marks. The next two rows work alike: 0xED allows no more than 0x9F
        // next, and 0xF4 no more than 0x8F.
        QTest::newRow("overlong three") << "\xE0\x80\xAF"_ba << (r + r + r) << false;
        QTest::newRow("encoded surrogate") << "\xED\xA0\x80"_ba << (r + r + r) << false;
        QTest::newRow("beyond 10FFFF") << "\xF4\x90\x80\x80"_ba << (r + r + r + r) << false;
        // E2 82 is a correct beginning that just ends too soon, so the two bytes together give one
        // mark, unlike the overlong rows above.
        QTest::newRow("truncated at end") << "ok\xE2\x82"_ba << (u"ok"_s + r) << false;
        QTest::newRow("truncated mid") << "\xE2\x82z"_ba << (r + u"z"_s) << false;
        QTest::newRow("f5 never valid") << "\xF5"_ba << r << false;
        QTest::newRow("max scalar") << "\xF4\x8F\xBF\xBF"_ba << u16({0xDBFF, 0xDFFF}) << true;
        // The long ASCII run makes sure that a decoder which takes plain bytes in blocks still
        // finds the bad byte after them.
        QTest::newRow("long ascii then bad") << QByteArray(40, 'a') + "\xFF"_ba << QString(40, u'a') + r << false;
        // The literal is split because a hex escape takes as many hex digits as follow, and "ab"
        // would be read as part of \xBF. The mark stays in the text as U+FEFF; dropping it is left
        // to trimming.
        QTest::newRow("byte order mark kept") << "\xEF\xBB\xBF"
                                                 "ab"_ba
                                              << u16({0xFEFF, 'a', 'b'}) << true;
        QTest::newRow("noncharacter is valid") << "\xEF\xBF\xBE"_ba << u16({0xFFFE}) << true;
        QTest::newRow("empty") << QByteArray() << QString() << true;
    }
    void utf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lenient);
        QFETCH(bool, strictOk);
        QCOMPARE(text::utf8Lenient(bytes), lenient);
        QCOMPARE(text::isUtf8(bytes), strictOk);
        // The strict decoder must refuse exactly what isUtf8 refuses, and where it accepts, its
        // text must equal the lenient one.
        QCOMPARE(text::utf8Strict(bytes).has_value(), strictOk);
        if (strictOk)
            QCOMPARE(*text::utf8Strict(bytes), lenient);
        // Repairing the bytes and then decoding must give the same text as decoding leniently: for
        // "a\x80z" the repaired bytes hold EF BF BD in the middle, which reads back as U+FFFD.
        QCOMPARE(text::fromValidUtf8(text::utf8Repaired(bytes)), lenient);
        QVERIFY(text::isUtf8(text::utf8Repaired(bytes)));
    }

    // A lone surrogate is replaced one unit for one, so the length of the text stays the same and
    // positions in it remain valid.
    void surrogates_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("pair kept") << u16({'a', 0xD83D, 0xDE00}) << u16({'a', 0xD83D, 0xDE00});
        QTest::newRow("lone high") << u16({0xD800, 'x'}) << u16({0xFFFD, 'x'});
        QTest::newRow("lone high at end") << u16({'x', 0xD800}) << u16({'x', 0xFFFD});
        QTest::newRow("lone low") << u16({0xDC00}) << u16({0xFFFD});
        QTest::newRow("reversed pair") << u16({0xDE00, 0xD83D}) << u16({0xFFFD, 0xFFFD});
        // The first high surrogate has no low one right after it and is replaced; the second must
        // still be tried as the start of a pair, which it is.
        QTest::newRow("high high low") << u16({0xD800, 0xD83D, 0xDE00}) << u16({0xFFFD, 0xD83D, 0xDE00});
    }
    void surrogates()
    {
        QFETCH(QString, input);
        QTEST(text::fixSurrogates(input), "fixed");
    }

    // The limit counts UTF-16 units, not characters, and the result may be shorter than the limit
    // so that a pair is not cut.
    void clip_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("clipped");
        const QString face = u16({0xD83D, 0xDE00});
        QTest::newRow("short kept") << u"abc"_s << 5 << u"abc"_s;
        QTest::newRow("exact") << u"abc"_s << 3 << u"abc"_s;
        QTest::newRow("cut") << u"abcdef"_s << 4 << u"abcd"_s;
        // The text has four units and a cut at three would keep half of the face, so the whole
        // pair goes and two units remain.
        QTest::newRow("no split pair") << (u"ab"_s + face) << 3 << u"ab"_s;
        QTest::newRow("pair whole") << (u"ab"_s + face + u"c"_s) << 4 << (u"ab"_s + face);
        QTest::newRow("negative") << u"abc"_s << -1 << QString();
        QTest::newRow("zero") << u"abc"_s << 0 << QString();
    }
    void clip()
    {
        QFETCH(QString, input);
        QFETCH(int, n);
        QTEST(text::clip(input, n), "clipped");
    }

    void base64Encode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("one") << "f"_ba << u"Zg=="_s;
        QTest::newRow("two") << "fo"_ba << u"Zm8="_s;
        QTest::newRow("three") << "foo"_ba << u"Zm9v"_s;
        // The bits of FB FF split into 62, 63 and 60, which reaches both "+" and "/", the two
        // characters in which the URL alphabet differs.
        QTest::newRow("high bits") << "\xFB\xFF"_ba << u"+/8="_s;
    }
    void base64Encode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoded);
        QCOMPARE(text::base64(bytes), encoded);
        // Both decoders must read the encoder's own output. For the empty row this also demands a
        // filled optional with no bytes, not a refusal.
        QCOMPARE(text::unbase64Strict(encoded), std::optional<QByteArray>(bytes));
        QCOMPARE(text::unbase64Tolerant(encoded), std::optional<QByteArray>(bytes));
    }

    // Strict takes the standard alphabet with full padding. Tolerant also takes the URL alphabet,
    // a mix of both, and text with its padding left off, but it refuses padding that is there and
    // wrong.
    void base64Decode_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::optional<QByteArray>>("strict");
        QTest::addColumn<std::optional<QByteArray>>("tolerant");
        const std::optional<QByteArray> no;
        // The bytes are read up to the first zero, so an expected value with a zero byte inside
        // cannot be written with this helper.
        auto b = [](const char *s) { return std::optional<QByteArray>(QByteArray(s)); };
        // Twelve characters are three full groups and give nine bytes without padding. The
        // expected literal is split before "cias" because "c" would count as a digit of the hex
        // escape.
        QTest::newRow("padded") << u"Tm90w61jaWFz"_s
                                << b("Not\xC3\xAD"
                                     "cias")
                                << b("Not\xC3\xAD"
                                     "cias");
        QTest::newRow("missing two pads") << u"Zg"_s << no << b("f");
        QTest::newRow("missing one pad") << u"Zm8"_s << no << b("fo");
        // One character left over after full groups carries six bits, too few for a byte, so no
        // amount of padding makes it valid, as the next row shows.
        QTest::newRow("length 4n+1") << u"Zm9vY"_s << no << no;
        QTest::newRow("length 4n+1 padded") << u"Zm9vY==="_s << no << no;
        QTest::newRow("url alphabet") << u"-_8"_s << no << b("\xFB\xFF");
        QTest::newRow("url alphabet padded") << u"-_8="_s << no << b("\xFB\xFF");
        QTest::newRow("mixed alphabets") << u"+_8="_s << no << b("\xFB\xFF");
        QTest::newRow("pad inside") << u"Zg==Zg=="_s << no << no;
        // Two pads belong here. Leaving off both is tolerated, as in "Zg" above, but one of two is
        // refused.
        QTest::newRow("partial pad") << u"Zg="_s << no << no;
        QTest::newRow("pad after full group") << u"Zm9v="_s << no << no;
        QTest::newRow("blank") << u"Zm 9v"_s << no << no;
        // Ordinary text must not pass for Base64. If blanks were skipped, ten letters would
        // remain, a length the tolerant form can accept, and the title would turn into bytes.
        QTest::newRow("plain title") << u"News at nine"_s << no << no;
        QTest::newRow("only pads") << u"=="_s << no << no;
        QTest::newRow("empty") << QString() << b("") << b("");
    }
    void base64Decode()
    {
        QFETCH(QString, input);
        QTEST(text::unbase64Strict(input), "strict");
        QTEST(text::unbase64Tolerant(input), "tolerant");
    }

    // The forms differ in what they leave alone: the component form escapes the reserved marks,
    // the query form also escapes !*'() and writes a blank as "+", and the uri form keeps reserved
    // marks so that a whole address stays usable.
    void percentEncode_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("uri");
        QTest::newRow("blank") << u"joe smith"_s << u"joe%20smith"_s << u"joe+smith"_s << u"joe%20smith"_s;
        QTest::newRow("marks") << u"-_.!~*'()"_s << u"-_.!~*'()"_s << u"-_.%21~%2A%27%28%29"_s << u"-_.!~*'()"_s;
        QTest::newRow("reserved") << u"#$&+,/:;=?@"_s << u"%23%24%26%2B%2C%2F%3A%3B%3D%3F%40"_s
                                  << u"%23%24%26%2B%2C%2F%3A%3B%3D%3F%40"_s << u"#$&+,/:;=?@"_s;
        QTest::newRow("percent and quote") << u"%\"<>"_s << u"%25%22%3C%3E"_s << u"%25%22%3C%3E"_s << u"%25%22%3C%3E"_s;
        QTest::newRow("utf-8") << u"é€"_s << u"%C3%A9%E2%82%AC"_s << u"%C3%A9%E2%82%AC"_s << u"%C3%A9%E2%82%AC"_s;
        QTest::newRow("astral") << u16({0xD83D, 0xDE00}) << u"%F0%9F%98%80"_s << u"%F0%9F%98%80"_s << u"%F0%9F%98%80"_s;
        // A lone surrogate has no UTF-8 form, so it is written as the three bytes of U+FFFD
        // instead of failing.
        QTest::newRow("lone surrogate") << u16({0xD800}) << u"%EF%BF%BD"_s << u"%EF%BF%BD"_s << u"%EF%BF%BD"_s;
        QTest::newRow("brackets") << u"[a]"_s << u"%5Ba%5D"_s << u"%5Ba%5D"_s << u"%5Ba%5D"_s;
    }
    void percentEncode()
    {
        QFETCH(QString, input);
        QTEST(text::encodeComponent(input), "component");
        QTEST(text::encodeQuery(input), "query");
        QTEST(text::encodeUri(input), "uri");
    }

    // Only the query form reads "+" as a blank. One bad escape refuses the whole text, so a caller
    // does not get a half-decoded string.
    void percentDecode_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << u"abc"_s << u"abc"_s << u"abc"_s;
        QTest::newRow("plus") << u"a+b%20c"_s << u"a+b c"_s << u"a b c"_s;
        QTest::newRow("encoded plus") << u"a%2Bb"_s << u"a+b"_s << u"a+b"_s;
        QTest::newRow("utf-8 lower hex") << u"caf%c3%a9"_s << u"café"_s << u"café"_s;
        // Decoding is a single pass: %25 becomes "%", and the "3A" after it is not looked at
        // again.
        QTest::newRow("double encoded once") << u"%253A"_s << u"%3A"_s << u"%3A"_s;
        QTest::newRow("unescaped non-ascii kept") << u"é%20"_s << u"é "_s << u"é "_s;
        QTest::newRow("truncated escape") << u"abc%2"_s << kNone << kNone;
        QTest::newRow("lone percent") << u"100%"_s << kNone << kNone;
        QTest::newRow("bad hex") << u"%zz"_s << kNone << kNone;
        QTest::newRow("not utf-8") << u"%C3"_s << kNone << kNone;
        // The escapes C3 and A9 would make one letter if adjacent, but the "x" between them splits
        // the sequence, so the decoded bytes are not valid UTF-8.
        QTest::newRow("split sequence") << u"%C3x%A9"_s << kNone << kNone;
        QTest::newRow("overlong") << u"%C0%AF"_s << kNone << kNone;
    }
    void percentDecode()
    {
        QFETCH(QString, input);
        QTEST(shown(text::decodeComponent(input)), "component");
        QTEST(shown(text::decodeQuery(input)), "query");
    }

    // Encoder and decoder go in pairs: encodeQuery writes the blank as "+", which decodeComponent
    // would leave as a plus.
    void percentRoundTrip()
    {
        const QString s = u"user name+é/€?&=%"_s + u16({0xD83D, 0xDE00});
        QCOMPARE(text::decodeComponent(text::encodeComponent(s)), std::optional<QString>(s));
        QCOMPARE(text::decodeQuery(text::encodeQuery(s)), std::optional<QString>(s));
    }

    // Three layouts are read, and each result is UTC. Letter case and outer blanks do not matter,
    // while the weekday's length, the GMT zone and the end of the text do.
    void httpDate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("parsed");
        const QString nov6 = u"1994-11-06T08:49:37.000Z utc"_s;
        QTest::newRow("rfc 1123") << u"Sun, 06 Nov 1994 08:49:37 GMT"_s << nov6;
        QTest::newRow("rfc 1123 one-digit day") << u"Sun, 6 Nov 1994 08:49:37 GMT"_s << nov6;
        QTest::newRow("rfc 1123 lower case") << u"sun, 06 nov 1994 08:49:37 gmt"_s << nov6;
        QTest::newRow("rfc 850") << u"Sunday, 06-Nov-94 08:49:37 GMT"_s << nov6;
        // Two-digit years up to 69 fall in the 2000s and those from 70 in the 1900s; this row and
        // the next hold the border. The first of January 2069 is a Tuesday, so the row also shows
        // that the weekday is not checked against the date.
        QTest::newRow("rfc 850 year 69") << u"Thursday, 01-Jan-69 00:00:00 GMT"_s << u"2069-01-01T00:00:00.000Z utc"_s;
        QTest::newRow("rfc 850 year 70") << u"Thursday, 01-Jan-70 00:00:00 GMT"_s << u"1970-01-01T00:00:00.000Z utc"_s;
        QTest::newRow("rfc 850 four-digit year") << u"Sunday, 06-Nov-1994 08:49:37 GMT"_s << nov6;
        // This layout pads a one-digit day with a second blank, so runs of blanks must not be
        // collapsed before the text is compared with the pattern.
        QTest::newRow("asctime") << u"Sun Nov  6 08:49:37 1994"_s << nov6;
        QTest::newRow("asctime two-digit day") << u"Wed Nov 16 08:49:37 1994"_s << u"1994-11-16T08:49:37.000Z utc"_s;
        QTest::newRow("surrounding blanks") << u" Sun, 06 Nov 1994 08:49:37 GMT "_s << nov6;
        QTest::newRow("leap day") << u"Thu, 29 Feb 2024 23:59:59 GMT"_s << u"2024-02-29T23:59:59.000Z utc"_s;
        QTest::newRow("no leap day") << u"Wed, 29 Feb 2023 12:00:00 GMT"_s << kNone;
        QTest::newRow("month name wrong") << u"Sun, 06 Nvm 1994 08:49:37 GMT"_s << kNone;
        QTest::newRow("hour 24") << u"Sun, 06 Nov 1994 24:00:00 GMT"_s << kNone;
        QTest::newRow("no zone") << u"Sun, 06 Nov 1994 08:49:37"_s << kNone;
        QTest::newRow("other zone") << u"Sun, 06 Nov 1994 08:49:37 +0100"_s << kNone;
        // A short weekday with the dashed date, or a long one with the blank-separated date in the
        // next row, mixes two layouts and is refused.
        QTest::newRow("short weekday in rfc 850") << u"Sun, 06-Nov-94 08:49:37 GMT"_s << kNone;
        QTest::newRow("long weekday in rfc 1123") << u"Sunday, 06 Nov 1994 08:49:37 GMT"_s << kNone;
        QTest::newRow("trailing text") << u"Sun Nov  6 08:49:37 1994 x"_s << kNone;
        QTest::newRow("iso is not http") << u"1994-11-06T08:49:37Z"_s << kNone;
        QTest::newRow("empty") << QString() << kNone;
    }
    void httpDate()
    {
        QFETCH(QString, input);
        QTEST(shown(text::parseHttpDate(input)), "parsed");
    }

    // Text without a zone stays local time, while any zone turns the result into UTC. A field out
    // of range is refused, not carried over into the next day or month.
    void isoDate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("parsed");
        QTest::newRow("date only local") << u"2024-05-01"_s << u"2024-05-01T00:00:00.000 local"_s;
        QTest::newRow("basic date") << u"20240501"_s << u"2024-05-01T00:00:00.000 local"_s;
        QTest::newRow("blank and seconds") << u"2024-05-01 20:30:15"_s << u"2024-05-01T20:30:15.000 local"_s;
        QTest::newRow("T and minutes") << u"2024-05-01T20:30"_s << u"2024-05-01T20:30:00.000 local"_s;
        QTest::newRow("hour only") << u"2024-05-01T20"_s << u"2024-05-01T20:00:00.000 local"_s;
        // Digits past the milliseconds are cut, not rounded: .1256 gives 125, not 126.
        QTest::newRow("fraction") << u"2024-05-01T20:30:15.1256"_s << u"2024-05-01T20:30:15.125 local"_s;
        QTest::newRow("zulu") << u"2024-05-01T20:30:00Z"_s << u"2024-05-01T20:30:00.000Z utc"_s;
        QTest::newRow("plus hh:mm") << u"2024-05-01T20:30:00+02:00"_s << u"2024-05-01T18:30:00.000Z utc"_s;
        // A zone behind UTC is added back: 20:30 plus 3:30 is midnight, so the date moves on to
        // the second of May.
        QTest::newRow("minus hhmm") << u"2024-05-01T20:30:00-0330"_s << u"2024-05-02T00:00:00.000Z utc"_s;
        QTest::newRow("plus hh") << u"2024-05-01T01:00+01"_s << u"2024-05-01T00:00:00.000Z utc"_s;
        QTest::newRow("basic date and time") << u"20240501T203015Z"_s << u"2024-05-01T20:30:15.000Z utc"_s;
        QTest::newRow("date with zone") << u"2024-05-01Z"_s << u"2024-05-01T00:00:00.000Z utc"_s;
        QTest::newRow("blank before zone") << u"2024-05-01 20:30:00 +0000"_s << u"2024-05-01T20:30:00.000Z utc"_s;
        // On this night the clocks in the zone went from 00:00 straight to 01:00, so 00:30 does
        // not exist. It is moved on by the missing hour, not refused.
        QTest::newRow("skipped by daylight saving") << u"2018-11-04 00:30"_s << u"2018-11-04T01:30:00.000 local"_s;
        QTest::newRow("trimmed") << u" 2024-05-01 "_s << u"2024-05-01T00:00:00.000 local"_s;
        QTest::newRow("month 13") << u"2024-13-01"_s << kNone;
        QTest::newRow("day 31 of april") << u"2024-04-31"_s << kNone;
        QTest::newRow("hour 25") << u"2024-05-01 25:00"_s << kNone;
        QTest::newRow("minute 60") << u"2024-05-01 20:60"_s << kNone;
        QTest::newRow("mixed date forms") << u"2024-0501"_s << kNone;
        QTest::newRow("short year") << u"24-05-01"_s << kNone;
        QTest::newRow("seven digits") << u"2024051"_s << kNone;
        QTest::newRow("trailing junk") << u"2024-05-01T20:30x"_s << kNone;
        QTest::newRow("zone hour 24") << u"2024-05-01T20:30+24:00"_s << kNone;
        // One blank before the zone is accepted, as in the +0000 row above, but not two.
        QTest::newRow("two blanks before zone") << u"2024-05-01 20:30  Z"_s << kNone;
        QTest::newRow("blank before date end") << u"2024-05-01 "_s.append(u'x') << kNone;
        QTest::newRow("words") << u"tomorrow"_s << kNone;
        QTest::newRow("empty") << QString() << kNone;
    }
    void isoDate()
    {
        QFETCH(QString, input);
        QTEST(shown(text::parseIsoDateTime(input)), "parsed");
    }

    void isoLocalIsLocal()
    {
        // Without a zone the text is wall-clock time here: 00:00 at UTC-3 is 03:00 UTC.
        const auto local = text::parseIsoDateTime(u"20240501");
        // Must stand before the comparisons, which read the optional's value.
        QVERIFY(local);
        QCOMPARE(local->toUTC(), QDateTime(QDate(2024, 5, 1), QTime(3, 0), Qt::UTC));
        const auto zoned = text::parseIsoDateTime(u"2024-05-01T00:00:00Z");
        // The same clock reading with Z lies three hours before the local one: 00:00 UTC less
        // 03:00 UTC is -10800 seconds.
        QCOMPARE(zoned->toSecsSinceEpoch() - local->toSecsSinceEpoch(), -3 * 3600);
    }

    // The whole text must be an optional sign and ASCII digits. Blanks are not trimmed, unlike in
    // the date parsers.
    void integers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("digits") << u"1700000000"_s << true << qint64(1700000000);
        QTest::newRow("plus") << u"+7"_s << true << qint64(7);
        QTest::newRow("minus") << u"-42"_s << true << qint64(-42);
        QTest::newRow("leading zeros") << u"007"_s << true << qint64(7);
        QTest::newRow("max") << u"9223372036854775807"_s << true << std::numeric_limits<qint64>::max();
        // The lowest value has no positive counterpart in 64 bits, so a parser that reads the
        // digits first and negates afterwards would overflow here.
        QTest::newRow("min") << u"-9223372036854775808"_s << true << std::numeric_limits<qint64>::min();
        QTest::newRow("overflow") << u"9223372036854775808"_s << false << qint64(0);
        QTest::newRow("underflow") << u"-9223372036854775809"_s << false << qint64(0);
        QTest::newRow("huge") << u"123456789012345678901234"_s << false << qint64(0);
        QTest::newRow("real text") << u"7.0"_s << false << qint64(0);
        QTest::newRow("exponent") << u"1e3"_s << false << qint64(0);
        QTest::newRow("blank around") << u" 7"_s << false << qint64(0);
        QTest::newRow("sign only") << u"-"_s << false << qint64(0);
        QTest::newRow("double sign") << u"--1"_s << false << qint64(0);
        QTest::newRow("hex") << u"0x1F"_s << false << qint64(0);
        // This is a digit by its Unicode class, so a test with QChar::isDigit would let it
        // through.
        QTest::newRow("arabic-indic digit") << u"\u0663"_s << false << qint64(0);
        QTest::newRow("empty") << QString() << false << qint64(0);
    }
    void integers()
    {
        QFETCH(QString, input);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        QCOMPARE(text::parseInt(input).has_value(), ok);
        // intOf gives 0 for text that parseInt refuses, so a caller that must tell a real zero
        // from bad input has to use parseInt.
        QCOMPARE(text::intOf(input), value);
    }

    // The text is the shortest that reads back as the same number. Whole values keep ".0", and the
    // exponent form starts at 1e21 and below 1e-6.
    void reals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("seven") << 7.0 << u"7.0"_s;
        QTest::newRow("hundred") << 100.0 << u"100.0"_s;
        QTest::newRow("half") << 0.5 << u"0.5"_s;
        QTest::newRow("rating") << 7.3 << u"7.3"_s;
        QTest::newRow("shortest") << 0.1 + 0.2 << u"0.30000000000000004"_s;
        QTest::newRow("negative") << -2.5 << u"-2.5"_s;
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
        QTest::newRow("negative zero") << -0.0 << u"-0.0"_s;
        QTest::newRow("below 1e21") << 1e20 << u"100000000000000000000.0"_s;
        QTest::newRow("1e21") << 1e21 << u"1e+21"_s;
        QTest::newRow("1.5e22") << 1.5e22 << u"1.5e+22"_s;
        // Seventeen digits are enough to identify this double, and the places after them are
        // filled with zeros, so the digits typed in the source do not come back.
        QTest::newRow("beyond int64") << 12345678901234567890.0 << u"12345678901234567000.0"_s;
        QTest::newRow("1e-6") << 1e-6 << u"0.000001"_s;
        QTest::newRow("1e-7") << 1e-7 << u"1e-7"_s;
        QTest::newRow("1.5e-7") << 1.5e-7 << u"1.5e-7"_s;
        QTest::newRow("max") << std::numeric_limits<double>::max() << u"1.7976931348623157e+308"_s;
        QTest::newRow("denormal") << 5e-324 << u"5e-324"_s;
        QTest::newRow("nan") << std::nan("") << u"NaN"_s;
        QTest::newRow("infinity") << HUGE_VAL << u"Infinity"_s;
        QTest::newRow("minus infinity") << -HUGE_VAL << u"-Infinity"_s;
    }
    void reals()
    {
        QFETCH(double, value);
        QTEST(text::realText(value), "shown");
        // NaN and the infinities are left out of the way back. QCOMPARE allows doubles a small
        // tolerance, so the exact digits are held by the expected text above.
        if (std::isfinite(value))
            QCOMPARE(text::realText(value).toDouble(), value);
    }
};

// The text kit needs no window, so the test runs on a core application and works without a
// display. The moc file is included because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
