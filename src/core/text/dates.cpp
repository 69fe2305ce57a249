// Hand-written date readers: the HTTP/1.1 date forms and the ISO 8601 forms servers send.
#include "core/text/text.h"


namespace text {

namespace {

// A forward reader over a text.
struct Cursor
{
    // Only a view: the text must outlive the cursor, so both parsers hold their trimmed copy in a
    // local.
    QStringView s;
    qsizetype i = 0;

    bool atEnd() const { return i >= s.size(); }
    // Past the end this gives 0, which is no digit, letter or separator, so the readers look ahead
    // without testing bounds.
    char16_t peek(qsizetype k = 0) const { return i + k < s.size() ? s[i + k].unicode() : 0; }
    bool eat(char16_t c)
    {
        if (peek() != c)
            return false;
        ++i;
        return true;
    }
    static bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }
    // Exactly n digits.
    std::optional<int> digits(int n)
    {
        // The cursor moves only once all n digits are seen; a failed read leaves it where it was.
        int v = 0;
        for (int k = 0; k < n; ++k) {
            if (!digit(peek(k)))
                return std::nullopt;
            v = v * 10 + (peek(k) - u'0');
        }
        i += n;
        return v;
    }
    // At least lo and at most hi digits.
    std::optional<int> digitsRange(int lo, int hi, int *count = nullptr)
    {
        // Takes as many digits as hi allows and leaves the rest: with 1 to 2, "123" gives 12 and
        // stops at the 3, where the caller's test for a blank or hyphen then fails.
        int n = 0, v = 0;
        while (n < hi && digit(peek(n))) {
            v = v * 10 + (peek(n) - u'0');
            ++n;
        }
        if (n < lo)
            return std::nullopt;
        i += n;
        if (count)
            *count = n;
        return v;
    }
    // A run of ASCII letters.
    QStringView word()
    {
        // The result may be empty; an empty word matches no name in the tables, so it is refused
        // there.
        const qsizetype b = i;
        while (!atEnd()) {
            const char16_t c = peek();
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
                break;
            ++i;
        }
        return s.sliced(b, i - b);
    }
    int blanks()
    {
        // The count lets a caller insist on at least one blank where the form needs a separator.
        int n = 0;
        while (peek() == u' ') {
            ++i;
            ++n;
        }
        return n;
    }
};

constexpr const char *kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char *kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr const char *kLongDays[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

int indexIn(QStringView w, const char *const *names, int count)
{
    for (int k = 0; k < count; ++k)
        if (w.compare(QLatin1String(names[k]), Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

int monthOf(QStringView w)
{
    // An unknown month becomes 0. The callers go on reading with it, and utcOf refuses it at the
    // end.
    const int k = indexIn(w, kMonths, 12);
    return k < 0 ? 0 : k + 1;
}

// HH:MM:SS.
bool readClock(Cursor &c, int &h, int &m, int &sec)
{
    // Only the shape is checked here, so 99:99:99 passes; the ranges are left to utcOf. The
    // outputs are set only when the whole clock was read.
    auto hh = c.digits(2);
    if (!hh || !c.eat(u':'))
        return false;
    auto mm = c.digits(2);
    if (!mm || !c.eat(u':'))
        return false;
    auto ss = c.digits(2);
    if (!ss)
        return false;
    h = *hh;
    m = *mm;
    sec = *ss;
    return true;
}

std::optional<QDateTime> utcOf(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    // The values come from unsigned digits, so only the upper limits matter for the time. A leap
    // second (60) is refused. The length of the month is left to QDate, which turns down 30
    // February.
    if (mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(h, mi, s, ms), Qt::UTC);
}

// "GMT" (any case), then nothing but blanks.
bool gmtEnd(Cursor &c)
{
    c.blanks();
    // word() takes the whole run of letters, so "GMTX" fails rather than matching its first three.
    if (c.word().compare(QLatin1String("GMT"), Qt::CaseInsensitive) != 0)
        return false;
    c.blanks();
    return c.atEnd();
}

}  // namespace

std::optional<QDateTime> parseHttpDate(QStringView input)
{
    const QString trimmed = trim(input);
    Cursor c{trimmed};
    const QStringView day = c.word();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;

    // The comma after the weekday separates the first two forms from asctime, and the length of
    // the weekday name tells those two apart. The name only selects the form; it is not compared
    // with the date.
    if (c.eat(u',')) {
        c.blanks();
        if (indexIn(day, kDays, 7) >= 0) {
            // RFC 1123: "Sun, 06 Nov 1994 08:49:37 GMT".
            auto dd = c.digitsRange(1, 2);
            if (!dd || c.blanks() == 0)
                return std::nullopt;
            mo = monthOf(c.word());
            if (c.blanks() == 0)
                return std::nullopt;
            auto yy = c.digits(4);
            if (!yy || c.blanks() == 0 || !readClock(c, h, mi, s) || !gmtEnd(c))
                return std::nullopt;
            d = *dd;
            y = *yy;
        } else if (indexIn(day, kLongDays, 7) >= 0) {
            // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"; two-digit years from 70 are 19xx.
            auto dd = c.digitsRange(1, 2);
            if (!dd || !c.eat(u'-'))
                return std::nullopt;
            mo = monthOf(c.word());
            if (!c.eat(u'-'))
                return std::nullopt;
            int count = 0;
            auto yy = c.digitsRange(2, 4, &count);
            if (!yy || count == 3 || c.blanks() == 0 || !readClock(c, h, mi, s) || !gmtEnd(c))
                return std::nullopt;
            d = *dd;
            // Two digits are given a century: 94 becomes 1994 and 69 becomes 2069. Four digits are
            // taken as they stand, and three were refused above.
            y = count == 2 ? (*yy >= 70 ? 1900 + *yy : 2000 + *yy) : *yy;
        } else {
            return std::nullopt;
        }
    } else {
        // asctime: "Sun Nov  6 08:49:37 1994" (the day padded with a blank or a zero).
        if (indexIn(day, kDays, 7) < 0 || c.blanks() == 0)
            return std::nullopt;
        mo = monthOf(c.word());
        if (c.blanks() == 0)
            return std::nullopt;
        auto dd = c.digitsRange(1, 2);
        if (!dd || c.blanks() == 0 || !readClock(c, h, mi, s) || c.blanks() == 0)
            return std::nullopt;
        // This form carries no zone; its time is read as UTC like the others.
        auto yy = c.digits(4);
        c.blanks();
        if (!yy || !c.atEnd())
            return std::nullopt;
        d = *dd;
        y = *yy;
    }
    return utcOf(y, mo, d, h, mi, s);
}

std::optional<QDateTime> parseIsoDateTime(QStringView input)
{
    const QString trimmed = trim(input);
    Cursor c{trimmed};

    // Date: YYYY-MM-DD or YYYYMMDD.
    auto y = c.digits(4);
    if (!y)
        return std::nullopt;
    // The first hyphen settles the form for the whole date: "2024-0115" fails for want of the
    // second one, and "202401-15" fails because a digit is expected where the hyphen stands.
    const bool extended = c.eat(u'-');
    auto mo = c.digits(2);
    if (!mo || (extended && !c.eat(u'-')))
        return std::nullopt;
    auto d = c.digits(2);
    if (!d)
        return std::nullopt;

    // Parts that are not given stay zero, so a date alone means midnight.
    int h = 0, mi = 0, s = 0, ms = 0;
    // A blank starts a time only when a digit follows. In "2024-01-15 +02:00" it is left in place
    // for the zone step below.
    if (c.peek() == u'T' || c.peek() == u't' || (c.peek() == u' ' && Cursor::digit(c.peek(1)))) {
        ++c.i;
        auto hh = c.digits(2);
        if (!hh)
            return std::nullopt;
        h = *hh;
        // Minutes and seconds, with or without colons (the colon form is kept throughout).
        const bool colon = c.peek() == u':';
        // Minutes are optional, so "T10" and "T10+02" are both read. A colon without a digit after
        // it is not consumed, and the end test then refuses the text.
        if (colon ? Cursor::digit(c.peek(1)) : Cursor::digit(c.peek())) {
            if (colon)
                ++c.i;
            auto mm = c.digits(2);
            if (!mm)
                return std::nullopt;
            mi = *mm;
            // Seconds must follow the style of the minutes: in "10:3045" the 45 is left over and
            // the text is refused.
            if (colon ? (c.peek() == u':' && Cursor::digit(c.peek(1))) : Cursor::digit(c.peek())) {
                if (colon)
                    ++c.i;
                auto ss = c.digits(2);
                if (!ss)
                    return std::nullopt;
                s = *ss;
                if ((c.peek() == u'.' || c.peek() == u',') && Cursor::digit(c.peek(1))) {
                    ++c.i;
                    // Only milliseconds are kept: ".5" adds 500 and ".1234" adds 100 + 20 + 3.
                    // From the fourth digit on the scale is 0, so further digits are consumed
                    // without effect and cannot overflow.
                    int scale = 100;
                    while (Cursor::digit(c.peek())) {
                        ms += (c.peek() - u'0') * scale;
                        scale /= 10;
                        ++c.i;
                    }
                }
            }
        }
    }

    // Zone: "Z" or +-HH[:MM] / +-HHMM, perhaps after a blank.
    if (c.peek() == u' ' && (c.peek(1) == u'Z' || c.peek(1) == u'z' || c.peek(1) == u'+' || c.peek(1) == u'-'))
        ++c.i;
    // Empty means that no zone was written and the time is local; that differs from 0, which means
    // UTC.
    std::optional<int> offset;
    if (c.peek() == u'Z' || c.peek() == u'z') {
        ++c.i;
        offset = 0;
    } else if (c.peek() == u'+' || c.peek() == u'-') {
        const int sign = c.peek() == u'-' ? -1 : 1;
        ++c.i;
        auto oh = c.digits(2);
        if (!oh)
            return std::nullopt;
        int om = 0;
        if (c.eat(u':')) {
            auto m2 = c.digits(2);
            if (!m2)
                return std::nullopt;
            om = *m2;
        } else if (Cursor::digit(c.peek())) {
            auto m2 = c.digits(2);
            if (!m2)
                return std::nullopt;
            om = *m2;
        }
        if (*oh > 23 || om > 59)
            return std::nullopt;
        // Seconds east of UTC: "+05:30" gives 19800 and "-0330" gives -12600. The sign covers the
        // minutes too.
        offset = sign * (*oh * 3600 + om * 60);
    }
    if (!c.atEnd())
        return std::nullopt;

    // Hour 24 and second 60 are refused, whatever the zone.
    if (*mo < 1 || *mo > 12 || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const QDate date(*y, *mo, *d);
    if (!date.isValid())
        return std::nullopt;
    const QTime time(h, mi, s, ms);
    if (offset) {
        // With a zone the result is converted to UTC, so 12:00+02:00 comes back as 10:00 UTC;
        // without one it stays in local time.
        QDateTime at(date, time, Qt::OffsetFromUTC, *offset);
        return at.toUTC();
    }
    QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    // A wall time skipped by a daylight-saving change: moved forward by the gap, as the C library does.
    const QDateTime before(date.addDays(-1), time, Qt::LocalTime);
    if (!before.isValid())
        return std::nullopt;
    // The offset of the day before is the one in force ahead of the change. With clocks going from
    // 02:00 at +1 to 03:00 at +2, 02:30 is taken as 01:30 UTC, which reads as 03:30 local time.
    QDateTime shifted = QDateTime(date, time, Qt::UTC).addSecs(-before.offsetFromUtc()).toLocalTime();
    if (!shifted.isValid())
        return std::nullopt;
    return shifted;
}

}  // namespace text
