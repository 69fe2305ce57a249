#include "core/catalog/channel_names.h"

#include "core/text/text.h"

#include <string>

namespace channelnames {

namespace {

char16_t asciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Bounds of the trimmed text.
std::pair<qsizetype, qsizetype> trimmedBounds(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && text::isSpace(s[b].unicode()))
        ++b;
    while (e > b && text::isSpace(s[e - 1].unicode()))
        --e;
    return {b, e};
}

// The words a channel name may end with; matched ASCII-case-insensitively, each after white space.
const char16_t *const kTrailWords[] = {u"FHD",  u"HD",    u"SD",   u"4K",  u"UHD",
                                       u"H265", u"H.265", u"HEVC", u"ALT", u"ALTERNATIVO"};

// Start of a trail word that ends at `end` and follows white space, or -1.
qsizetype trailWordBefore(QStringView s, qsizetype end)
{
    for (const char16_t *word : kTrailWords) {
        const qsizetype n = qsizetype(std::char_traits<char16_t>::length(word));
        const qsizetype start = end - n;
        if (start < 1 || !text::isEcmaSpace(s[start - 1].unicode()))
            continue;
        bool same = true;
        for (qsizetype k = 0; k < n && same; ++k)
            same = asciiUpper(s[start + k].unicode()) == word[k];
        if (same)
            return start;
    }
    return -1;
}

// Where the trailing chain of quality, codec and alternative words begins in the trimmed name [b, e).
qsizetype chainStart(QStringView s, qsizetype b, qsizetype e)
{
    qsizetype cut = e;
    for (;;) {
        const qsizetype word = trailWordBefore(s, cut);
        if (word <= b)
            break;
        qsizetype p = word;
        while (p > b && text::isEcmaSpace(s[p - 1].unicode()))
            --p;
        cut = p;
    }
    return cut;
}

}  // namespace

QString squashed(const QString &s)
{
    const qsizetype n = s.size();
    if (n == 0)
        return s;
    bool clean = !text::isSpace(s[0].unicode()) && !text::isSpace(s[n - 1].unicode());
    for (qsizetype i = 1; clean && i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (text::isSpace(c) && (c != u' ' || s[i - 1] == u' '))
            clean = false;
    }
    return clean ? s : text::squash(s);
}

QStringView upperOf(const QString &s, QVarLengthArray<char16_t, 256> &buf, QString &owned)
{
    const qsizetype n = s.size();
    buf.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x80) {
            owned = s.toUpper();
            return owned;
        }
        buf[i] = asciiUpper(c);
    }
    return QStringView(buf.constData(), n);
}

QString upper(const QString &s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'a' && u <= u'z'))
            return s.toUpper();
    }
    return s;
}

std::pair<qsizetype, qsizetype> cleanBounds(QStringView name)
{
    const auto [b, e] = trimmedBounds(name);
    return {b, chainStart(name, b, e)};
}

QString cleanName(const QString &name)
{
    const auto [b, cut] = cleanBounds(name);
    return (b == 0 && cut == name.size()) ? name : name.mid(b, cut - b);
}

QString badge(const QString &name)
{
    const auto [b, e] = trimmedBounds(name);
    const qsizetype cut = chainStart(name, b, e);
    if (cut == e)
        return QString();
    // What follows the clean name is white space and ASCII trail words only: upper-case each word, write
    // ALTERNATIVO as ALT and H.265 as H265, one blank between words.
    QString out;
    out.reserve(e - cut);
    qsizetype i = cut;
    while (i < e) {
        while (i < e && text::isSpace(name[i].unicode()))
            ++i;
        const qsizetype w = i;
        while (i < e && !text::isSpace(name[i].unicode()))
            ++i;
        if (w == i)
            break;
        if (!out.isEmpty())
            out.append(u' ');
        const qsizetype start = out.size();
        for (qsizetype k = w; k < i; ++k)
            out.append(QChar(asciiUpper(name[k].unicode())));
        const QStringView word = QStringView(out).sliced(start);
        if (word == u"ALTERNATIVO")
            out.resize(start + 3);
        else if (word == u"H.265")
            out.remove(start + 1, 1);
    }
    return out;
}

}  // namespace channelnames
