// The text operations of the event log: scrubbing, clipping and the place of a stack.
//
// The patterns keep the meaning of their ECMAScript forms: \s is spelled out as the ECMAScript white-space
// class (PCRE2's \s is ASCII only), \b stays ASCII, and lone surrogates are repaired first (PCRE2 would
// silently fail every match on them). Quantifiers that can never give back are possessive, and the URL
// and white-space passes are scanners: the work stays linear in the (bounded) length of the text.
#include "core/log/app_log.h"

#include "core/text/text.h"

#include <QRegularExpression>
#include <algorithm>

#ifndef TAVLO_SOURCE_ROOT
#define TAVLO_SOURCE_ROOT ""
#endif

namespace {

// ECMAScript's WhiteSpace and LineTerminator, as a class body.
#define ECMA_SPACE_SET                                                                                                      \
    "\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}"
#define SP "[" ECMA_SPACE_SET "]"

const QRegularExpression &jsonCredPattern()
{
    static const QRegularExpression re(
        QStringLiteral("\"(?:username|password)\"" SP "*+:" SP "*+"
                       "(?:\"(?:[^\"\\\\]++|\\\\[^\\n\\r\\x{2028}\\x{2029}])*+\"?|[^" ECMA_SPACE_SET ",}\\]]++)"
                       "(?:" SP "*," SP "*+)?"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &mapCredPattern()
{
    static const QRegularExpression re(QStringLiteral("\\b(?:username|password)" SP "*:" SP "*[^,}\\n]*+(?:," SP "*+)?"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &queryCredPattern()
{
    static const QRegularExpression re(QStringLiteral("[?&;]?\\b(?:username|password)=[^" ECMA_SPACE_SET "&'\",;]*+"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &macPattern()
{
    static const QRegularExpression re(
        QStringLiteral("\\b[0-9A-Fa-f]{2}([:-]|%3[aA])[0-9A-Fa-f]{2}(?:\\1[0-9A-Fa-f]{2}){4}\\b"));
    return re;
}

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isSchemeChar(char16_t c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'.' || c == u'-'; }

bool isHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Every URL (a letter, letters, digits, "+", "." or "-", then "://" and at least one character other than
// white space and quotes) becomes "<url>"; the leftmost match wins, as with the pattern.
QString replaceUrls(const QString &s)
{
    const qsizetype n = s.size();
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype k = s.indexOf(QLatin1String("://"), from);
        if (k < 0)
            break;
        qsizetype run = k;
        while (run > copied && isSchemeChar(s[run - 1].unicode()))
            --run;
        qsizetype start = run;
        while (start < k && !isAsciiLetter(s[start].unicode()))
            ++start;
        // No scheme before this "://": its tail is not scanned, or "1://" repeated scans the rest of
        // the text once for every one of them.
        if (start == k) {
            from = k + 1;
            continue;
        }
        qsizetype end = k + 3;
        while (end < n) {
            const char16_t c = s[end].unicode();
            if (text::isEcmaSpace(c) || c == u'\'' || c == u'"')
                break;
            ++end;
        }
        if (end == k + 3) {
            from = k + 1;
            continue;
        }
        out += QStringView(s).sliced(copied, start - copied);
        out += QLatin1String("<url>");
        copied = end;
        from = end;
    }
    if (copied == 0)
        return s;
    out += QStringView(s).sliced(copied);
    return out;
}

// Every white-space run becomes one blank; the ends are trimmed.
QString squashSpace(const QString &s)
{
    QString out;
    out.reserve(s.size());
    bool pending = false;
    for (QChar ch : s) {
        if (text::isEcmaSpace(ch.unicode())) {
            pending = !out.isEmpty();
            continue;
        }
        if (pending)
            out += u' ';
        pending = false;
        out += ch;
    }
    return out;
}

// --- Stack places ---------------------------------------------------------------------------------------

struct Frame
{
    QString file;
    QString line;
    QString member;
};

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "file", "file:line" or "file:line:column" (the column is dropped). The file must not be empty.
std::optional<Frame> readLocation(QStringView loc)
{
    loc = loc.trimmed();
    Frame f;
    QStringView rest = loc;
    QStringView numbers[2];
    int found = 0;
    while (found < 2) {
        const qsizetype c = rest.lastIndexOf(u':');
        if (c <= 0 || !allDigits(rest.sliced(c + 1)))
            break;
        numbers[found++] = rest.sliced(c + 1);
        rest = rest.first(c);
    }
    if (rest.isEmpty())
        return std::nullopt;
    f.file = rest.toString();
    if (found == 2)
        f.line = numbers[1].toString();
    else if (found == 1)
        f.line = numbers[0].toString();
    return f;
}

bool hasScheme(QStringView s)
{
    const qsizetype c = s.indexOf(u':');
    if (c <= 0 || !isAsciiLetter(s[0].unicode()))
        return false;
    for (qsizetype i = 1; i < c; ++i)
        if (!isSchemeChar(s[i].unicode()))
            return false;
    return true;
}

// The frame notations of this runtime:
//   "#3 Member::name(args) (location)"   native frames (captureStack) and numbered traces
//   "member@location" or "@location"    the script engine's stack lines
//   "location:line[:column]"            a bare script location
std::optional<Frame> readFrame(QStringView line)
{
    if (line.startsWith(u'#')) {
        qsizetype i = 1;
        while (i < line.size() && line[i].isDigit())
            ++i;
        if (i == 1 || i >= line.size() || !text::isSpace(line[i].unicode()))
            return std::nullopt;
        line = line.sliced(i).trimmed();
        if (line.endsWith(u')')) {
            int depth = 0;
            qsizetype open = -1;
            for (qsizetype j = line.size() - 1; j >= 0; --j) {
                if (line[j] == u')') {
                    ++depth;
                } else if (line[j] == u'(' && --depth == 0) {
                    open = j;
                    break;
                }
            }
            if (open > 0) {
                auto f = readLocation(line.sliced(open + 1, line.size() - open - 2));
                if (f) {
                    f->member = line.first(open).trimmed().toString();
                    return f;
                }
            }
        }
    }
    const qsizetype at = line.indexOf(u'@');
    if (at >= 0) {
        const QStringView loc = line.sliced(at + 1).trimmed();
        if (loc.isEmpty())
            return std::nullopt;
        for (QChar c : loc)
            if (text::isSpace(c.unicode()))
                return std::nullopt;
        auto f = readLocation(loc);
        if (!f || (f->line.isEmpty() && !hasScheme(f->file)))
            return std::nullopt;
        f->member = line.first(at).trimmed().toString();
        return f;
    }
    for (QChar c : line)
        if (text::isSpace(c.unicode()))
            return std::nullopt;
    auto f = readLocation(line);
    if (!f || f->line.isEmpty())
        return std::nullopt;
    return f;
}

// The file as the place shows it; own code is written from its source root, beginning "lib/".
QString placeFile(const QString &file, bool *own)
{
    *own = false;
    // The program's resources: its QML module ("qrc:/qt/qml/<Module>/...") or any other resource path.
    QStringView res;
    bool resource = true;
    if (file.startsWith(QLatin1String("qrc:")))
        res = QStringView(file).sliced(4);
    else if (file.startsWith(QLatin1String(":/")))
        res = QStringView(file).sliced(1);
    else
        resource = false;
    if (resource) {
        while (res.startsWith(u'/'))
            res = res.sliced(1);
        if (res.startsWith(QLatin1String("qt/qml/"))) {
            res = res.sliced(7);
            const qsizetype slash = res.indexOf(u'/');
            if (slash >= 0)
                res = res.sliced(slash + 1);
        }
        *own = true;
        return QStringLiteral("lib/") + res.toString();
    }
    static const QString sourceRoot = QStringLiteral(TAVLO_SOURCE_ROOT);
    if (!sourceRoot.isEmpty() && file.startsWith(sourceRoot)) {
        *own = true;
        return QStringLiteral("lib/") + QStringView(file).sliced(sourceRoot.size()).toString();
    }
    if (file.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const qsizetype lib = file.lastIndexOf(QLatin1String("/lib/"));
        if (lib >= 0) {
            *own = true;
            return file.mid(lib + 1);
        }
        const qsizetype slash = file.lastIndexOf(u'/');
        return slash >= 0 ? file.mid(slash + 1) : file;
    }
    return file;
}

QString hexWithoutZeros(QStringView digits)
{
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == u'0')
        ++i;
    return digits.sliced(i).toString().toLower();
}

// A trace without symbols: "virt <address>" entries, perhaps with a "build <id>" line.
QString rawPlace(const QString &stack)
{
    static const QRegularExpression virt(QStringLiteral("\\bvirt[ \\t]+(?:0[xX])?([0-9A-Fa-f]+)\\b"));
    static const QRegularExpression build(
        QStringLiteral("\\bbuild(?:[_ ]?id)?[ \\t]*[:=]?[ \\t]*['\"]?([0-9A-Fa-f]{1,8})(?![0-9A-Za-z])"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList addresses;
    auto it = virt.globalMatch(stack);
    while (it.hasNext() && addresses.size() < 3)
        addresses.append(hexWithoutZeros(it.next().capturedView(1)));
    if (addresses.isEmpty())
        return {};
    QString out;
    const QRegularExpressionMatch b = build.match(stack);
    if (b.hasMatch())
        out = QStringLiteral("build ") + b.captured(1).toLower() + u' ';
    return out + QStringLiteral("virt ") + addresses.join(u' ');
}

}  // namespace

namespace {

// Every pass can join what an earlier one left apart (a credential with a removed member inside it, a
// device address split by white space), so the passes run again until the text stands still. A text
// that still changes after this many is built to outlast them and is not kept at all.
constexpr int kScrubPasses = 8;

const QString &scrubbedAway()
{
    static const QString s = QStringLiteral("<scrubbed>");
    return s;
}

// A literal for a pattern, every character but ASCII letters and digits as its code point: an escaped
// NUL written "\0" would read as an octal escape with the digits after it.
QString literalPattern(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() * 2);
    for (const char32_t cp : text.toUcs4()) {
        if ((cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9')) {
            out += QChar(char16_t(cp));
            continue;
        }
        out += QLatin1String("\\x{");
        bool any = false;
        for (int shift = 20; shift >= 0; shift -= 4) {
            const unsigned digit = (cp >> shift) & 15u;
            if (digit || any || shift == 0) {
                out += QLatin1Char(hex[digit]);
                any = true;
            }
        }
        out += u'}';
    }
    return out;
}

}  // namespace

QString AppLog::_scrubPass(const QString &text) const
{
    QString s = text;
    if (_macPattern)
        s.replace(*_macPattern, QStringLiteral("<mac>"));
    if (_credPattern)
        s.replace(*_credPattern, QStringLiteral("*"));
    s = replaceUrls(s);
    s.replace(jsonCredPattern(), QString());
    s.replace(mapCredPattern(), QString());
    s.replace(queryCredPattern(), QString());
    s.replace(macPattern(), QStringLiteral("<mac>"));
    return squashSpace(s);
}

QString AppLog::clean(const QString &input)
{
    QString s = input.size() > scanLimit ? text::clip(input, scanLimit) : input;
    s = text::fixSurrogates(std::move(s));

    if (_scrub) {
        ScrubValues v;
        try {
            v = _scrub();
        } catch (...) {
            v = _lastScrub.value_or(ScrubValues{});
        }
        if (!_lastScrub || *_lastScrub != v) {
            _lastScrub = v;
            _macPattern = _macForms(v.mac);
            _credPattern = _credForms({v.user, v.password});
        }
    }
    for (int pass = 0; pass < kScrubPasses; ++pass) {
        QString next = _scrubPass(s);
        if (next == s)
            return next;
        s = std::move(next);
    }
    return scrubbedAway();
}

QString AppLog::_clip(const QString &text, qsizetype n) { return text::clip(text, n); }

std::optional<QRegularExpression> AppLog::_macForms(const QString &address)
{
    QString hex;
    for (QChar c : address)
        if (isHexDigit(c.unicode()))
            hex += c;
    if (hex.size() != 12)
        return std::nullopt;
    QStringList pairs;
    for (int i = 0; i < 12; i += 2)
        pairs.append(hex.mid(i, 2));
    QRegularExpression re(pairs.join(QLatin1String("(?:[:.\\-]|%3a|%253a)?")), QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid())
        return std::nullopt;
    re.optimize();
    return re;
}

QStringList AppLog::_credFormTexts(const QStringList &credentials)
{
    QStringList forms;
    for (const QString &cred : credentials) {
        if (cred.size() < 3)
            continue;
        QStringList texts{cred};
        if (const auto d = text::decodeComponent(cred))
            texts.append(*d);
        if (const auto d = text::decodeQuery(cred))
            texts.append(*d);
        for (const QString &t : texts) {
            for (QString f : {t, text::encodeComponent(t), text::encodeQuery(t), text::encodeUri(t)}) {
                f = text::fixSurrogates(std::move(f));
                if (f.size() >= 3 && !forms.contains(f))
                    forms.append(f);
            }
        }
    }
    std::stable_sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

std::optional<QRegularExpression> AppLog::_credForms(const QStringList &credentials)
{
    const QStringList forms = _credFormTexts(credentials);
    if (forms.isEmpty())
        return std::nullopt;
    QStringList escaped;
    escaped.reserve(forms.size());
    for (const QString &f : forms)
        escaped.append(literalPattern(f));
    QRegularExpression re(escaped.join(u'|'), QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid())
        return std::nullopt;
    re.optimize();
    return re;
}

QString AppLog::whereFrom(const QString &stack)
{
    if (stack.isEmpty())
        return {};
    QString first;
    bool any = false;
    const QString bounded = stack.size() > scanLimit ? text::clip(stack, scanLimit) : stack;
    for (QStringView raw : QStringView(bounded).split(u'\n')) {
        const QString line = text::trim(raw);
        if (line.isEmpty())
            continue;
        const auto f = readFrame(line);
        if (!f)
            continue;
        bool own = false;
        QString place = placeFile(f->file, &own);
        if (!f->line.isEmpty())
            place += u':' + f->line;
        if (!f->member.isEmpty())
            place += u' ' + f->member;
        if (own)
            return place;
        if (!any) {
            first = place;
            any = true;
        }
    }
    if (any)
        return first;
    return rawPlace(bounded);
}
