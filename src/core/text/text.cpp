// White space, UTF-8, Base64, percent-encoding and numbers.
#include "core/text/text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace text {

// --- White space -------------------------------------------------------------------------------------

bool isSpace(char16_t c)
{
    // Of the control characters only tab to carriage return (09 to 0D) count. Together with the
    // next test this settles all ASCII before the switch is reached.
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85)
        return false;
    switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    // The byte order mark counts as white space, so trim also takes it off the ends of a text.
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

// ECMAScript does not count U+0085 (next line) as white space; that is the single difference from
// isSpace.
bool isEcmaSpace(char16_t c) { return c != 0x0085 && isSpace(c); }

QString trim(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isSpace(s[b].unicode()))
        ++b;
    // The start is fixed by now, so a text of nothing but white space stops at e == b and gives an
    // empty result.
    while (e > b && isSpace(s[e - 1].unicode()))
        --e;
    return s.sliced(b, e - b).toString();
}

QString collapse(QStringView s)
{
    QString out;
    out.reserve(s.size());
    // Each run becomes one blank, whatever characters it held, and runs at the ends are kept as a
    // blank too: tab, "a", two blanks, "b" gives " a b".
    bool inRun = false;
    for (QChar ch : s) {
        if (isSpace(ch.unicode())) {
            if (!inRun)
                out.append(u' ');
            inRun = true;
        } else {
            out.append(ch);
            inRun = false;
        }
    }
    return out;
}

QString squash(QStringView s)
{
    // Trimming first is what keeps collapse from leaving a blank at either end.
    QString t = trim(s);
    return collapse(t);
}

// --- UTF-8 ---------------------------------------------------------------------------------------------

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length of the valid sequence that starts at p (1 to 4), or 0 when it is malformed; *bad then holds how
// many bytes form the maximal malformed subpart that one U+FFFD replaces (at least 1).
inline int seqLength(const unsigned char *p, const unsigned char *end, int *bad)
{
    const unsigned char b = p[0];
    int len;
    // Only the second byte can have a narrower range than 80 to BF. After E0 and F0 the raised
    // minimum shuts out overlong forms, after ED the lowered maximum shuts out surrogates, and
    // after F4 it shuts out values above U+10FFFF. Lead bytes C0, C1 and F5 upwards are refused
    // outright.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        *bad = 1;
        return 0;
    }
    // On failure the k bytes that were still right form the bad part, and the byte that broke the
    // sequence is read afresh. For E2 82 41 that is 2 bytes replaced by one mark, and 41 survives
    // as "A". A sequence cut off by the end of the text is treated alike.
    for (int k = 1; k < len; ++k) {
        if (p + k >= end) {
            *bad = k;
            return 0;
        }
        const unsigned char c = p[k];
        const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!ok) {
            *bad = k;
            return 0;
        }
    }
    return len;
}

inline bool asciiWord(const unsigned char *p)
{
    // Eight bytes must be readable at p. They are copied because p need not be aligned for a
    // 64-bit read; one mask then tests all eight top bits at once.
    quint64 w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

// Index of the first malformed byte, or -1 when the whole text is valid UTF-8.
qsizetype firstMalformed(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *begin = p;
    const auto *end = p + bytes.size();
    while (p < end) {
        // Plain ASCII is skipped eight bytes at a time; single steps handle the tail and blocks
        // that hold a byte of 80 or above.
        if (end - p >= 8 && asciiWord(p)) {
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int bad = 0;
        const int len = seqLength(p, end, &bad);
        if (len == 0)
            return p - begin;
        p += len;
    }
    return -1;
}

}  // namespace

bool isUtf8(QByteArrayView bytes) { return firstMalformed(bytes) < 0; }

QByteArray utf8Repaired(QByteArrayView bytes)
{
    // Valid input is returned as it is. Otherwise the part before the first bad byte is copied in
    // one piece and the slower walk starts there.
    qsizetype at = firstMalformed(bytes);
    if (at < 0)
        return bytes.toByteArray();
    QByteArray out;
    out.reserve(bytes.size() + 16);
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = begin + bytes.size();
    out.append(bytes.first(at));
    const auto *p = begin + at;
    while (p < end) {
        if (*p < 0x80) {
            out.append(char(*p));
            ++p;
            continue;
        }
        int bad = 0;
        const int len = seqLength(p, end, &bad);
        if (len == 0) {
            out.append("\xEF\xBF\xBD", 3);
            // bad is at least 1, so the walk always moves on. The bytes 61 FF 62 become "a",
            // U+FFFD, "b".
            p += bad;
        } else {
            out.append(reinterpret_cast<const char *>(p), len);
            p += len;
        }
    }
    return out;
}

QString fromValidUtf8(QByteArrayView bytes)
{
    // QString::fromUtf8 drops leading byte order marks.
    qsizetype k = 0;
    while (bytes.size() - k >= 3 && std::memcmp(bytes.data() + k, "\xEF\xBB\xBF", 3) == 0)
        k += 3;
    if (k == 0)
        return QString::fromUtf8(bytes);
    // All leading marks are counted and put back by hand, one U+FEFF for every three bytes, and
    // the decoder is given only what follows them.
    QString s(k / 3, QChar(0xFEFF));
    s.append(QString::fromUtf8(bytes.sliced(k)));
    return s;
}

QString utf8Lenient(QByteArrayView bytes)
{
    if (isUtf8(bytes))
        return fromValidUtf8(bytes);
    return fromValidUtf8(utf8Repaired(bytes));
}

std::optional<QString> utf8Strict(QByteArrayView bytes)
{
    if (!isUtf8(bytes))
        return std::nullopt;
    return fromValidUtf8(bytes);
}

QString fixSurrogates(QString s)
{
    const qsizetype n = s.size();
    const QChar *d = s.constData();
    qsizetype i = 0;
    // Find the first lone surrogate without detaching the text.
    for (; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        // A high surrogate directly followed by a low one is a proper pair, and both are stepped
        // over. Anything else in the surrogate range is alone: a low one first, or a high one at
        // the end or before another character.
        if (c <= 0xDBFF && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
            ++i;
            continue;
        }
        break;
    }
    if (i >= n)
        return s;
    // data() makes a private copy when the text is shared, so it is called only once a change is
    // certain. The walk resumes at the lone surrogate found above.
    QChar *w = s.data();
    for (; i < n; ++i) {
        const char16_t c = w[i].unicode();
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c <= 0xDBFF && i + 1 < n && QChar::isLowSurrogate(w[i + 1].unicode())) {
            ++i;
            continue;
        }
        // One unit replaces one unit, so the length and all later positions stay the same.
        w[i] = QChar(kReplacement);
    }
    return s;
}

QString clip(const QString &s, qsizetype n)
{
    if (n < 0)
        n = 0;
    if (s.size() <= n)
        return s;
    // A cut just after a high surrogate would split a pair, so the result is one unit shorter
    // instead: "a" followed by a pair, clipped to 2, gives "a". A negative n was already raised to
    // 0.
    if (n > 0 && QChar::isHighSurrogate(s[n - 1].unicode()))
        --n;
    return s.left(n);
}

// --- Base64 ---------------------------------------------------------------------------------------------

namespace {

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 digit, -1 for anything else; the URL-safe digits only when urlSafe.
inline int b64Digit(char16_t c, bool urlSafe)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    if (urlSafe) {
        if (c == u'-')
            return 62;
        if (c == u'_')
            return 63;
    }
    return -1;
}

// Decodes the data digits s[0, n) (n % 4 != 1).
std::optional<QByteArray> decodeDigits(QStringView s, qsizetype n, bool urlSafe)
{
    QByteArray out;
    out.reserve(n / 4 * 3 + 2);
    quint32 acc = 0;
    int bits = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int v = b64Digit(s[i].unicode(), urlSafe);
        if (v < 0)
            return std::nullopt;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((acc >> bits) & 0xFF));
        }
    }
    // Bits left over at the end are dropped without being checked for zero.
    return out;
}

}  // namespace

QString base64(QByteArrayView bytes)
{
    QString out;
    // Each group of up to three bytes takes four characters, padding included.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const quint32 v = (quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8) | p[i + 2];
        out.append(QLatin1Char(kB64[(v >> 18) & 63]));
        out.append(QLatin1Char(kB64[(v >> 12) & 63]));
        out.append(QLatin1Char(kB64[(v >> 6) & 63]));
        out.append(QLatin1Char(kB64[v & 63]));
    }
    // A single byte fills two digits, the second padded with zero bits: 65 gives 16 and 16, so
    // "QQ==". Two bytes fill three digits and take one equals sign.
    if (n - i == 1) {
        const quint32 v = quint32(p[i]) << 16;
        out.append(QLatin1Char(kB64[(v >> 18) & 63]));
        out.append(QLatin1Char(kB64[(v >> 12) & 63]));
        out.append(QLatin1String("=="));
    } else if (n - i == 2) {
        const quint32 v = (quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8);
        out.append(QLatin1Char(kB64[(v >> 18) & 63]));
        out.append(QLatin1Char(kB64[(v >> 12) & 63]));
        out.append(QLatin1Char(kB64[(v >> 6) & 63]));
        out.append(QLatin1Char('='));
    }
    return out;
}

std::optional<QByteArray> unbase64Strict(QStringView s)
{
    if (s.size() % 4 != 0)
        return std::nullopt;
    qsizetype n = s.size();
    int pad = 0;
    // At most two equals signs come off a length divisible by four, so n % 4 is 0, 2 or 3, as
    // decodeDigits requires. A third one stays in the data and is refused there as no digit. Empty
    // text decodes to an empty array, not to a failure.
    while (n > 0 && pad < 2 && s[n - 1] == u'=') {
        --n;
        ++pad;
    }
    return decodeDigits(s, n, false);
}

std::optional<QByteArray> unbase64Tolerant(QStringView s)
{
    qsizetype n = s.size();
    qsizetype pad = 0;
    while (n > 0 && s[n - 1] == u'=') {
        --n;
        ++pad;
    }
    // Missing padding is accepted, but one digit over holds just six bits and cannot make a byte.
    // With padding the count must fit: "QQ" and "QQ==" decode, while "QQ=" and "QUJD=" are
    // refused.
    const qsizetype rest = n % 4;
    if (rest == 1)
        return std::nullopt;
    // Padding, when given, must complete the last group exactly.
    if (pad > 0 && (rest == 0 || pad != 4 - rest))
        return std::nullopt;
    // Both alphabets are accepted here, even mixed within one text.
    return decodeDigits(s, n, true);
}

// --- Percent-encoding ----------------------------------------------------------------------------------

namespace {

enum KeepSet { ComponentSet, QuerySet, UriSet };

inline bool alnum(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

inline bool kept(char16_t c, KeepSet set)
{
    // This also makes the narrowing to char below exact.
    if (c >= 0x80)
        return false;
    if (alnum(c))
        return true;
    switch (set) {
    // strchr also finds the terminating zero of its string, so without the test for 0 a null
    // character would pass as kept instead of becoming %00.
    case ComponentSet: return std::strchr("-_.!~*'()", char(c)) != nullptr && c != 0;
    case QuerySet: return std::strchr("-._~", char(c)) != nullptr && c != 0;
    // The percent sign is not in this set, so a text that is already escaped is escaped again:
    // "%20" becomes "%2520".
    case UriSet: return std::strchr("!#$&'()*+,-./:;=?@_~", char(c)) != nullptr && c != 0;
    }
    return false;
}

QString percentEncode(QStringView s, KeepSet set)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(s.size() + s.size() / 4);
    auto escapeByte = [&](unsigned char b) {
        out.append(u'%');
        out.append(QLatin1Char(hex[b >> 4]));
        out.append(QLatin1Char(hex[b & 15]));
    };
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (kept(c, set)) {
            out.append(QChar(c));
            continue;
        }
        // A blank can be written as a plus because the query set escapes a real plus to %2B;
        // decodeQuery can therefore tell the two apart.
        if (c == u' ' && set == QuerySet) {
            out.append(u'+');
            continue;
        }
        // Escapes are made from UTF-8 bytes, so a surrogate pair is first joined into one code
        // point, and the extra step of i skips its second half.
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            cp = QChar::surrogateToUcs4(c, s[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            cp = kReplacement;  // a lone surrogate has no UTF-8 form
        }
        // The code point is split into one to four bytes by its size: U+20AC needs three, E2 82
        // AC, and is written %E2%82%AC.
        if (cp < 0x80) {
            escapeByte(uchar(cp));
        } else if (cp < 0x800) {
            escapeByte(uchar(0xC0 | (cp >> 6)));
            escapeByte(uchar(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            escapeByte(uchar(0xE0 | (cp >> 12)));
            escapeByte(uchar(0x80 | ((cp >> 6) & 0x3F)));
            escapeByte(uchar(0x80 | (cp & 0x3F)));
        } else {
            escapeByte(uchar(0xF0 | (cp >> 18)));
            escapeByte(uchar(0x80 | ((cp >> 12) & 0x3F)));
            escapeByte(uchar(0x80 | ((cp >> 6) & 0x3F)));
            escapeByte(uchar(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

inline int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::optional<QString> percentDecode(QStringView s, bool plusIsBlank)
{
    QString out;
    out.reserve(s.size());
    QByteArray run;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c != u'%') {
            // Only a literal plus turns into a blank; one that was escaped as %2B goes through the
            // run below and stays a plus.
            out.append(plusIsBlank && c == u'+' ? QChar(u' ') : QChar(c));
            ++i;
            continue;
        }
        // A run of escapes is one UTF-8 byte sequence.
        run.clear();
        while (i < n && s[i] == u'%') {
            // Two characters must follow the percent sign. A cut-off or non-hexadecimal escape
            // fails the whole text; nothing decoded so far is returned.
            if (i + 2 >= n)
                return std::nullopt;
            const int hi = hexValue(s[i + 1].unicode());
            const int lo = hexValue(s[i + 2].unicode());
            if (hi < 0 || lo < 0)
                return std::nullopt;
            run.append(char(hi * 16 + lo));
            i += 3;
        }
        // The bytes are decoded together because one character may span several escapes, as in
        // %C3%A9. Bytes that are not valid UTF-8, such as %C3 alone, fail the whole text.
        std::optional<QString> part = utf8Strict(run);
        if (!part)
            return std::nullopt;
        out.append(*part);
    }
    return out;
}

}  // namespace

QString encodeComponent(QStringView s) { return percentEncode(s, ComponentSet); }

QString encodeQuery(QStringView s) { return percentEncode(s, QuerySet); }

QString encodeUri(QStringView s) { return percentEncode(s, UriSet); }

std::optional<QString> decodeComponent(QStringView s) { return percentDecode(s, false); }

std::optional<QString> decodeQuery(QStringView s) { return percentDecode(s, true); }

// --- Numbers ---------------------------------------------------------------------------------------------

std::optional<qint64> parseInt(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // Empty text and a sign alone are no number. White space is not skipped either, so " 5" fails
    // at its first character.
    if (i >= n)
        return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    qint64 v = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before the multiplication, since signed overflow is undefined. The minimum ends
        // in 8: when v already equals its leading digits, a final 8 still fits and a 9 does not.
        if (v < kMin / 10 || (v == kMin / 10 && digit > -(kMin % 10)))
            return std::nullopt;
        v = v * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 without a minus reaches the minimum, which has no positive
        // counterpart.
        if (v == kMin)
            return std::nullopt;
        v = -v;
    }
    return v;
}

// Text that is no number, or one out of range, also gives 0; callers that must tell these apart
// need parseInt.
qint64 intOf(QStringView s) { return parseInt(s).value_or(0); }

QString realText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero compares equal to 0, so its sign has to be read from the sign bit.
    if (d == 0)
        return std::signbit(d) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]xx.
    char buf[64];
    // The shortest scientific form of a double is far below 64 characters, so this conversion
    // cannot run out of room.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, size_t(res.ptr - buf));
    const bool negative = sci.front() == '-';
    if (negative)
        sci.remove_prefix(1);
    const size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits.push_back(c);
    int exp10 = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over.
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
    const int k = int(digits.size());
    // n is the place of the decimal point counted from the first digit: 150 is 1.5e+02, with
    // digits "15" and n = 3.
    const int n = exp10 + 1;  // value = 0.digits * 10^n

    std::string out;
    if (negative)
        out.push_back('-');
    // All digits lie before the point, so zeros fill up to it: "15" with n = 3 gives "150.0". The
    // limit of 21 keeps 1e20 written out, while 1e21 has n = 22 and takes the exponent form.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(size_t(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: "125" with n = 2 gives "12.5".
        out += digits.substr(0, size_t(n));
        out.push_back('.');
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        // Small values get -n zeros after the point: 0.000001 has n = -5 and is written out, while
        // 0.0000001 has n = -6 and becomes "1e-7".
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        // The sign is always written and the exponent is not padded: "1.5e+300", "1e-7".
        out.push_back(n - 1 >= 0 ? '+' : '-');
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

}  // namespace text
