/*
 * Turns a server's programme rows into items on the device's clock, and a past item back into a
 * catch-up URL on the server's clock. tryParse reads two instants per row, preferring numeric
 * timestamps to date texts, and records the offset it took off the start; catchUpUrl adds that
 * offset back when the raw start text does not have the expected shape. parseList drops unreadable
 * rows and sorts the rest, an order nowAndNext needs because it takes the first three later starts
 * it meets without sorting.
 */
#include "core/epg/epg_item.h"

#include "core/text/text.h"

#include <algorithm>

namespace {

// Instants a date-time holds: years 1 to 9999. A timestamp outside them counts as absent.
constexpr qint64 kMinSeconds = -62135596800;  // 0001-01-01T00:00:00Z
constexpr qint64 kMaxSeconds = 253402300799;  // 9999-12-31T23:59:59Z

// The instant of a timestamp key, corrected by the offset, or else of a date text. fromTimestamp tells
// which one gave it.
std::optional<QDateTime> instantOf(const JsonObject &entry, const char *timestampKey, const char *textKey, qint64 offset,
                                   bool *fromTimestamp)
{
    *fromTimestamp = false;
    if (const auto n = text::parseInt(EpgItem::_s(entry[timestampKey])); n && *n > 0) {
        qint64 secs = 0;
        // With a server 3600 seconds ahead, 1700003600 becomes 1700000000. The subtraction is
        // checked because signed overflow is undefined; a result that overflows or leaves the
        // range falls back to the date text.
        if (!__builtin_sub_overflow(*n, offset, &secs) && secs >= kMinSeconds && secs <= kMaxSeconds) {
            *fromTimestamp = true;
            return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
        }
    }
    return text::parseIsoDateTime(EpgItem::_s(entry[textKey]));
}

inline bool digit(QChar c) { return c >= u'0' && c <= u'9'; }

bool digitsAt(QStringView s, qsizetype at, qsizetype n)
{
    if (at + n > s.size())
        return false;
    for (qsizetype i = at; i < at + n; ++i)
        if (!digit(s[i]))
            return false;
    return true;
}

// "YYYY-MM-DD" then a blank or "T" and "HH:MM" at the start of the raw text: "YYYY-MM-DD:HH-MM".
std::optional<QString> rawStartText(QStringView raw)
{
    // The length test must come before the fixed indexes, which reach 15. Text after the minutes
    // is ignored, so "2024-03-05 20:30:00" gives "2024-03-05:20-30"; digits are not checked
    // against calendar ranges.
    if (!digitsAt(raw, 0, 4) || raw.size() < 16 || raw[4] != u'-' || !digitsAt(raw, 5, 2) || raw[7] != u'-' ||
        !digitsAt(raw, 8, 2) || (raw[10] != u' ' && raw[10] != u'T') || !digitsAt(raw, 11, 2) || raw[13] != u':' ||
        !digitsAt(raw, 14, 2))
        return std::nullopt;
    return raw.first(10).toString() + u':' + raw.sliced(11, 2).toString() + u'-' + raw.sliced(14, 2).toString();
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

QString EpgItem::_s(const JsonValue &value)
{
    if (value.isNull())
        return {};
    return text::trim(value.text());
}

QString EpgItem::_b64(const JsonValue &value)
{
    const QString t = _s(value);
    if (t.isEmpty())
        return t;
    if (const auto bytes = text::unbase64Tolerant(t))
        if (const auto decoded = text::utf8Strict(*bytes))
            return text::trim(*decoded);
    return t;
}

std::optional<EpgItem> EpgItem::tryParse(const JsonObject &entry, qint64 offsetSeconds)
{
    bool startFromTimestamp = false, endFromTimestamp = false;
    const auto start = instantOf(entry, "start_timestamp", "start", offsetSeconds, &startFromTimestamp);
    const auto end = instantOf(entry, "stop_timestamp", "end", offsetSeconds, &endFromTimestamp);
    if (!start || !end || *end <= *start)
        return std::nullopt;
    EpgItem item;
    item.title = _b64(entry["title"]);
    item.description = _b64(entry["description"]);
    item.start = *start;
    item.end = *end;
    item.rawStart = _s(entry["start"]);
    // Only a start taken from the timestamp was shifted, so only then is there an offset for
    // catchUpUrl to undo.
    item.startOffset = startFromTimestamp ? offsetSeconds : 0;
    return item;
}

QList<EpgItem> EpgItem::parseList(const QList<JsonObject> &entries, qint64 offsetSeconds)
{
    QList<EpgItem> out;
    out.reserve(entries.size());
    for (const JsonObject &entry : entries)
        if (auto item = tryParse(entry, offsetSeconds))
            out.append(std::move(*item));
    // Stable, so rows with equal starts keep the server's order, which decides the current item in
    // nowAndNext when both are on.
    std::stable_sort(out.begin(), out.end(), [](const EpgItem &a, const EpgItem &b) { return a.start < b.start; });
    return out;
}

bool EpgItem::isLive(const QDateTime &at) const { return start <= at && at < end; }

double EpgItem::progress(const QDateTime &at) const
{
    // Whole seconds: a 900 ms programme counts as 0 and returns before the division.
    const qint64 total = start.msecsTo(end) / 1000;
    if (total < 1)
        return 0;
    const qint64 elapsed = start.msecsTo(at) / 1000;  // truncated towards zero
    // The clamp covers moments outside the programme: 0 before the start, 1 after the end. 30
    // minutes into 120 gives 0.25.
    return std::clamp(double(elapsed) / double(total), 0.0, 1.0);
}

// The remainder is dropped: 29 min 59 s gives 29, and less than a minute gives 0.
qint64 EpgItem::minutes() const { return start.msecsTo(end) / 60000; }

EpgNowNext nowAndNext(const QList<EpgItem> &items, const QDateTime &at)
{
    EpgNowNext out;
    for (const EpgItem &item : items) {
        if (item.isLive(at))
            out.now = item;
        else if (item.start > at && out.next.size() < 3)
            out.next.append(item);
    }
    return out;
}

QString catchUpUrl(const EpgItem &item, QStringView password, QStringView baseUrl, QStringView streamId, QStringView user)
{
    const qsizetype sep = baseUrl.indexOf(u"://");
    // A missing or leading separator leaves the scheme empty, which fails both comparisons below.
    const QStringView scheme = sep > 0 ? baseUrl.first(sep) : QStringView();
    if (scheme.compare(u"http", Qt::CaseInsensitive) != 0 && scheme.compare(u"https", Qt::CaseInsensitive) != 0)
        return {};

    QString start;
    if (auto raw = rawStartText(item.rawStart)) {
        start = std::move(*raw);
    } else {
        // The server reads the start on its own clock: a start corrected from its timestamp goes back.
        const QDateTime at = item.start.addSecs(item.startOffset);
        // A local start of 20:00 with an offset of 3600 is normally written as 21-00; a start read
        // from text has offset 0 and stays unchanged.
        const QDate d = at.date();
        const QTime t = at.time();
        start = QString::number(d.year()) + u'-' + two(d.month()) + u'-' + two(d.day()) + u':' + two(t.hour()) + u'-' +
                two(t.minute());
    }

    QStringView base = baseUrl;
    if (base.endsWith(u'/'))
        base.chop(1);
    QString url;
    url.append(base);
    url.append(QLatin1String("/streaming/timeshift.php?username="));
    url.append(user);
    url.append(QLatin1String("&password="));
    url.append(password);
    url.append(QLatin1String("&stream="));
    url.append(streamId);
    url.append(QLatin1String("&start="));
    url.append(start);
    url.append(QLatin1String("&duration="));
    url.append(QString::number(item.minutes()));
    return url;
}
