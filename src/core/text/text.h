// The text kit: white space, UTF-8, Base64, percent-encoding, dates and numbers, written once for every
// reader of outside text. Lengths and positions count UTF-16 units.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace text {

// --- White space -------------------------------------------------------------------------------------
// Unicode White_Space (U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A, U+2028, U+2029,
// U+202F, U+205F, U+3000) plus U+FEFF, which outside answers carry as a stray byte order mark.
bool isSpace(char16_t c);
// The ECMAScript \s class: WhiteSpace and LineTerminator (the set above; U+0085 is not in it).
bool isEcmaSpace(char16_t c);
QString trim(QStringView s);
// Every run of white space becomes one blank; ends are not trimmed.
QString collapse(QStringView s);
// trim + collapse.
QString squash(QStringView s);

// --- UTF-8 ---------------------------------------------------------------------------------------------
// Tolerant: every malformed sequence becomes U+FFFD. For server answers.
QString utf8Lenient(QByteArrayView bytes);
// Strict: any malformed sequence (overlong, surrogate, beyond U+10FFFF, truncated) fails.
// For cache files and the panel envelope.
std::optional<QString> utf8Strict(QByteArrayView bytes);
// True when the bytes are well-formed UTF-8 (the test utf8Strict makes).
bool isUtf8(QByteArrayView bytes);
// The bytes with every malformed sequence replaced by the UTF-8 of U+FFFD, as utf8Lenient reads them.
QByteArray utf8Repaired(QByteArrayView bytes);
// Decodes bytes already known to be valid UTF-8. Unlike QString::fromUtf8 it keeps a leading byte order
// mark as U+FEFF (a decoder does not drop text).
QString fromValidUtf8(QByteArrayView bytes);
// Lone surrogates become U+FFFD (they arrive through JSON \u escapes).
QString fixSurrogates(QString s);
// Cuts s to at most n UTF-16 units without splitting a surrogate pair (n < 0 counts as 0).
QString clip(const QString &s, qsizetype n);

// --- Base64 ---------------------------------------------------------------------------------------------
// Standard encoding with padding.
QString base64(QByteArrayView bytes);
// Strict: the standard alphabet with "=" padding, length a multiple of 4. For the envelope.
std::optional<QByteArray> unbase64Strict(QStringView s);
// Tolerant: both the standard and the URL-safe alphabet, missing "=" padding added, "=" only at the end,
// a length of 4n+1 refused, any other character (a blank) refused.
std::optional<QByteArray> unbase64Tolerant(QStringView s);

// --- Percent-encoding (UTF-8) ------------------------------------------------------------------------
// As a URI component: all but letters, digits and - _ . ! ~ * ' ( ) escaped (encodeURIComponent).
QString encodeComponent(QStringView s);
// As a query component (form encoding): all bytes but letters, digits and - . _ ~ escaped, blank as "+".
QString encodeQuery(QStringView s);
// As a whole URI: letters, digits and ! # $ & ' ( ) * + , - . / : ; = ? @ _ ~ kept (encodeURI).
QString encodeUri(QStringView s);
// Strict decoding: a malformed escape or bytes that are not UTF-8 fail.
std::optional<QString> decodeComponent(QStringView s);
// As decodeComponent, with "+" read as a blank.
std::optional<QString> decodeQuery(QStringView s);

// --- Dates -----------------------------------------------------------------------------------------------
// The three HTTP/1.1 formats: RFC 1123 ("Sun, 06 Nov 1994 08:49:37 GMT"), RFC 850
// ("Sunday, 06-Nov-94 08:49:37 GMT") and asctime ("Sun Nov  6 08:49:37 1994"). Result in UTC.
std::optional<QDateTime> parseHttpDate(QStringView s);
// ISO 8601: YYYY-MM-DD or YYYYMMDD, optionally "T" or a blank and HH, HH:MM or HH:MM:SS with an optional
// fraction, optionally "Z" or +-HH[:MM] / +-HHMM. With a zone: a UTC date-time; without: local time.
// Invalid fields (month 13, hour 25) fail.
std::optional<QDateTime> parseIsoDateTime(QStringView s);

// --- Numbers ---------------------------------------------------------------------------------------------
// An optional "+" or "-" then ASCII digits only (no blanks); overflow of 64 bits fails.
std::optional<qint64> parseInt(QStringView s);
// parseInt or 0.
qint64 intOf(QStringView s);
// The text of a real: the shortest text that reads back to the same double, with at least one digit
// after the point (7.0 stays "7.0"), exponent form from 1e21 up and below 1e-6 ("1e+21", "1e-7"),
// "NaN", "Infinity", "-Infinity".
QString realText(double d);

}  // namespace text
