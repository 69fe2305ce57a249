/*
 * Turns raw titles into forms that can be compared: folded search text, word keys, years, and
 * version tags split from the name. Keys, word lists and the fallback year share one path: skip
 * the prefixes, blank the bracket groups, lower the rest, cut it into runs of a-z and 0-9, and
 * drop the noise words. Version tags take another path, walking the title backwards and folding
 * each candidate before the table lookup. The words are views into a buffer that the calling
 * function owns, so results are copied out before it returns. Nothing is kept between calls except
 * constant tables.
 */
#include "core/catalog/titles.h"

#include "core/text/text.h"

#include <QHash>
#include <QVarLengthArray>
#include <QLatin1StringView>
#include <algorithm>
#include <array>

// Every function here is a hand-written scanner: titleKey runs over whole catalogs in the worker, and a
// title of any length must cost time linear in its length.

namespace {

// The accent table, indexed by (unit - 0xE0); 0 keeps the unit.
constexpr std::array<char16_t, 32> accentTable()
{
    // Only units from 0xE0 to 0xFF have a slot, and these are lower-case letters. Text must
    // therefore be lowered before unaccent sees it: "É" (0xC9) would pass unchanged.
    std::array<char16_t, 32> t{};
    auto set = [&t](char16_t from, char16_t to) { t[from - 0xE0] = to; };
    for (char16_t c : {u'á', u'à', u'â', u'ã', u'ä', u'å'})
        set(c, u'a');
    for (char16_t c : {u'é', u'è', u'ê', u'ë'})
        set(c, u'e');
    for (char16_t c : {u'í', u'ì', u'î', u'ï'})
        set(c, u'i');
    for (char16_t c : {u'ó', u'ò', u'ô', u'õ', u'ö'})
        set(c, u'o');
    for (char16_t c : {u'ú', u'ù', u'û', u'ü'})
        set(c, u'u');
    set(u'ç', u'c');
    set(u'ñ', u'n');
    set(u'ý', u'y');
    set(u'ÿ', u'y');
    return t;
}
constexpr std::array<char16_t, 32> kAccents = accentTable();

inline char16_t unaccent(char16_t c)
{
    if (c >= 0xE0 && c <= 0xFF) {
        const char16_t m = kAccents[c - 0xE0];
        if (m)
            return m;
    }
    return c;
}

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Lower case (full Unicode mapping) and the accent table, white space left as it is.
QString lowerUnaccent(QStringView s)
{
    QString out;
    if (isAscii(s)) {
        out.resize(s.size());
        char16_t *d = reinterpret_cast<char16_t *>(out.data());
        for (QChar c : s) {
            char16_t u = c.unicode();
            *d++ = (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
        }
        return out;
    }
    // The full mapping can change the number of units, so the loop below takes its length from the
    // result and not from s.
    out = s.toString().toLower();
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0, n = out.size(); i < n; ++i)
        d[i] = unaccent(d[i]);
    return out;
}

inline bool ecmaSpace(QChar c) { return text::isEcmaSpace(c.unicode()); }
inline bool lineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}
inline bool asciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
inline bool asciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}
inline bool keyChar(char16_t u) { return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'); }

qsizetype skipEcmaSpace(QStringView s, qsizetype i)
{
    while (i < s.size() && ecmaSpace(s[i]))
        ++i;
    return i;
}

// Unicode trim as a view.
QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && text::isSpace(s[b].unicode()))
        ++b;
    while (e > b && text::isSpace(s[e - 1].unicode()))
        --e;
    return s.mid(b, e - b);
}

// The leading provider prefixes, each tried once in this order: "[note] ", "CODE | ", "PT: ".
qsizetype skipPrefixes(QStringView s)
{
    // Each rule starts where the one before it stopped, and a rule that fails leaves i alone:
    // "[VIP] BR | PT: Duna" loses all three prefixes and starts at "Duna".
    qsizetype i = 0;
    // "^\[[^\]]{1,12}\]\s*"
    if (i < s.size() && s[i] == u'[') {
        // The opening bracket, up to twelve units and the closing bracket make 14. An empty "[]"
        // ends the search with nothing skipped.
        const qsizetype limit = std::min<qsizetype>(s.size(), i + 14);
        for (qsizetype j = i + 1; j < limit; ++j) {
            if (s[j] == u']') {
                if (j - i - 1 >= 1)
                    i = skipEcmaSpace(s, j + 1);
                break;
            }
        }
    }
    // "^[A-Za-z0-9]{2,5}\s*\|\s*"
    {
        qsizetype j = i;
        // Reading goes on to a sixth unit so that a longer run is refused rather than cut: "BR | "
        // is skipped, "Matrix | " is kept.
        while (j < s.size() && j - i < 6 && asciiAlnum(s[j]))
            ++j;
        const qsizetype n = j - i;
        if (n >= 2 && n <= 5) {
            j = skipEcmaSpace(s, j);
            if (j < s.size() && s[j] == u'|')
                i = skipEcmaSpace(s, j + 1);
        }
    }
    // "^[A-Z]{2}\s*:\s*"
    if (i + 1 < s.size() && s[i].unicode() >= 'A' && s[i].unicode() <= 'Z' && s[i + 1].unicode() >= 'A' &&
        s[i + 1].unicode() <= 'Z') {
        qsizetype j = skipEcmaSpace(s, i + 2);
        if (j < s.size() && s[j] == u':')
            i = skipEcmaSpace(s, j + 1);
    }
    return i;
}

// Every "(...)" and "[...]" group made one blank, scanning left to right as the alternation does.
QString blankGroups(QStringView s)
{
    // Knowing the last closing brackets up front guarantees that the indexOf calls below find one,
    // and leaves an opening bracket after them as plain text. Without this, a title full of
    // unclosed brackets would be scanned to its end once for each of them.
    const qsizetype lastParen = s.lastIndexOf(u')');
    const qsizetype lastBracket = s.lastIndexOf(u']');
    if (lastParen < 0 && lastBracket < 0)
        return s.toString();
    QString out(s.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = d;
    const char16_t *u = s.utf16();
    qsizetype i = 0;
    while (i < s.size()) {
        const char16_t c = u[i];
        if (c == u'(' && i < lastParen) {
            // The group ends at the first closing bracket of its own kind, whatever stands
            // between: "A (b [c) d]" becomes "A   d]", where the last bracket is now plain text.
            i = s.indexOf(u')', i + 1) + 1;
            *d++ = u' ';
            continue;
        }
        if (c == u'[' && i < lastBracket) {
            i = s.indexOf(u']', i + 1) + 1;
            *d++ = u' ';
            continue;
        }
        *d++ = c;
        ++i;
    }
    out.truncate(d - begin);
    return out;
}

bool isNoise(QStringView w)
{
    static const QLatin1StringView words[] = {
        QLatin1StringView("4k"),       QLatin1StringView("8k"),        QLatin1StringView("uhd"),
        QLatin1StringView("fhd"),      QLatin1StringView("hd"),        QLatin1StringView("sd"),
        QLatin1StringView("hdr"),      QLatin1StringView("hdr10"),     QLatin1StringView("h264"),
        QLatin1StringView("h265"),     QLatin1StringView("x264"),      QLatin1StringView("x265"),
        QLatin1StringView("hevc"),     QLatin1StringView("480p"),      QLatin1StringView("720p"),
        QLatin1StringView("1080p"),    QLatin1StringView("2160p"),     QLatin1StringView("dub"),
        QLatin1StringView("dublado"),  QLatin1StringView("dublada"),   QLatin1StringView("dublagem"),
        QLatin1StringView("leg"),      QLatin1StringView("legendado"), QLatin1StringView("legendada"),
        QLatin1StringView("nacional"), QLatin1StringView("dual"),      QLatin1StringView("audio"),
    };
    // These are the lengths of the shortest and longest words in the table. A new word outside
    // them needs the bounds widened too, or it would never match.
    if (w.size() < 2 || w.size() > 9)
        return false;
    for (QLatin1StringView n : words)
        if (n.size() == w.size() && w == n)
            return true;
    return false;
}

using Words = QVarLengthArray<QStringView, 24>;

// The words of a title as views into `folded` (which the caller keeps alive).
void words(QStringView title, QString &folded, Words &out)
{
    const QStringView t = trimmedView(title);
    // The prefixes are matched before lowering because the "PT:" form needs its capitals. Groups
    // become blanks instead of vanishing so that their neighbours stay apart: "Duna(2021)Parte"
    // gives "duna" and "parte".
    folded = blankGroups(t.mid(skipPrefixes(t)));
    // ASCII is lowered in place; anything else by the full mapping, which may change lengths.
    if (isAscii(folded)) {
        char16_t *d = reinterpret_cast<char16_t *>(folded.data());
        for (qsizetype i = 0, n = folded.size(); i < n; ++i)
            if (d[i] >= 'A' && d[i] <= 'Z')
                d[i] = char16_t(d[i] + 32);
    } else {
        folded = lowerUnaccent(folded);
    }
    const QStringView f = folded;
    const char16_t *u = f.utf16();
    qsizetype i = 0;
    const qsizetype n = f.size();
    while (i < n) {
        // Whatever is not a-z or 0-9 separates words, including letters of other scripts, so a
        // title written wholly in Cyrillic has no words and its key is empty.
        while (i < n && !keyChar(u[i]))
            ++i;
        const qsizetype b = i;
        while (i < n && keyChar(u[i]))
            ++i;
        if (i > b) {
            const QStringView w = f.mid(b, i - b);
            if (!isNoise(w))
                out.append(w);
        }
    }
}

// Takes exactly four ASCII digits from 1900 to 2035, and returns 0 for anything else. "2049" is
// thus an ordinary word, and "Blade Runner 2049" keeps it in its key.
int yearOfWord(QStringView w)
{
    if (w.size() != 4)
        return 0;
    int v = 0;
    for (QChar c : w) {
        if (!asciiDigit(c))
            return 0;
        v = v * 10 + (c.unicode() - '0');
    }
    return (v >= 1900 && v <= 2035) ? v : 0;
}

// --- version tags ---------------------------------------------------------------------------------------

const QHash<QString, QString> &tagTable()
{
    // Keys must be spelled the way lookupTag produces them, folded and then upper-cased: no
    // accents and single blanks. "Versão  Estendida" arrives as "VERSAO ESTENDIDA"; a key written
    // with its accent would never be found.
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        auto add = [&h](std::initializer_list<const char *> keys, const char *tag) {
            for (const char *k : keys)
                h.insert(QString::fromLatin1(k), QString::fromLatin1(tag));
        };
        add({"4K", "UHD", "2160P"}, "4k");
        add({"FHD", "FULLHD", "FULL HD", "1080P"}, "fullhd");
        add({"HD", "720P"}, "hd");
        add({"HDR", "HDR10", "HDR10+", "HYBRID", "DV", "DOLBY VISION"}, "hdr");
        add({"LEG", "LEGENDADO"}, "leg");
        add({"DUB", "DUBLADO"}, "dub");
        add({"DUAL", "DUAL AUDIO"}, "dual");
        add({"NACIONAL"}, "nacional");
        add({"3D"}, "3d");
        add({"IMAX"}, "imax");
        add({"ATMOS", "DOLBY ATMOS"}, "atmos");
        add({"EXTENDED", "ESTENDIDA", "VERSAO ESTENDIDA"}, "estendida");
        return h;
    }();
    return t;
}

QString lookupTag(QStringView raw, bool bracket)
{
    // The longest key has 16 units; folding never shortens a text without white space.
    if (raw.size() > 64) {
        // A long text with white space may still fold down to a key, since runs of blanks shrink
        // to one, so length alone refuses only text without any.
        bool hasSpace = false;
        for (QChar c : raw)
            if (text::isSpace(c.unicode())) {
                hasSpace = true;
                break;
            }
        if (!hasSpace)
            return {};
    }
    return versionTagOf(foldText(raw).toUpper(), bracket);
}

inline bool isTrailingSep(QChar c)
{
    const char16_t u = c.unicode();
    return u == '-' || u == 0x2013 || u == '|' || u == ':' || text::isEcmaSpace(u);
}

// Returns the new end index and copies nothing; 0 means that only separators were left.
qsizetype cutSeps(QStringView s, qsizetype end)
{
    while (end > 0 && isTrailingSep(s[end - 1]))
        --end;
    return end;
}

}  // namespace

QString foldText(QStringView text)
{
    const bool ascii = isAscii(text);
    const QString lowered = ascii ? QString() : lowerUnaccent(text);
    const QStringView in = ascii ? text : QStringView(lowered);
    // Straight into a buffer of the input's size: folding only drops and merges units from here.
    QString out(in.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = d;
    const char16_t *u = in.utf16();
    bool pendingBlank = false;
    for (qsizetype i = 0, n = in.size(); i < n; ++i) {
        char16_t c = u[i];
        if (text::isSpace(c)) {
            // A blank is only noted here and written before the next visible unit. Leading blanks
            // are dropped because nothing has been written yet, trailing ones because no unit
            // follows: "  Ação   Já " gives "acao ja".
            pendingBlank = d != begin;
            continue;
        }
        if (pendingBlank) {
            *d++ = u' ';
            pendingBlank = false;
        }
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c + 32);  // already lowered when the text was not ASCII
        *d++ = c;
    }
    out.truncate(d - begin);
    return out;
}

QString foldCredits(QStringView cast, QStringView director)
{
    // Qt's lowering keeps or replaces a lone surrogate by where it stands in the whole text: names with
    // surrogates are lowered together.
    auto surrogates = [](QStringView s) { return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isSurrogate(); }); };
    if (surrogates(cast) || surrogates(director)) {
        QString joined = foldText(cast.toString() + u',' + director.toString());
        joined.remove(u' ');
        return joined;
    }
    const QString castLowered = isAscii(cast) ? QString() : lowerUnaccent(cast);
    const QString directorLowered = isAscii(director) ? QString() : lowerUnaccent(director);
    // A null lowered text marks the ASCII case, where the input is read directly. Non-ASCII input
    // is never empty, so its lowered form cannot be null by accident.
    const QStringView a = castLowered.isNull() ? cast : QStringView(castLowered);
    const QStringView b = directorLowered.isNull() ? director : QStringView(directorLowered);
    QString out(a.size() + 1 + b.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = d;
    auto put = [&d](QStringView s) {
        const char16_t *u = s.utf16();
        for (qsizetype i = 0, n = s.size(); i < n; ++i) {
            const char16_t c = u[i];
            if (text::isSpace(c))
                continue;
            *d++ = c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
        }
    };
    // The comma is written even when a side is empty, so two empty inputs give "," and a director
    // alone starts with it. "Ana Lima" and "Zé" give "analima,ze".
    put(a);
    *d++ = u',';
    put(b);
    out.truncate(d - begin);
    return out;
}

QStringList titleWords(QStringView title)
{
    QString folded;
    Words ws;
    words(title, folded, ws);
    QStringList out;
    out.reserve(ws.size());
    for (QStringView w : ws)
        out.append(w.toString());
    return out;
}

QString titleKey(QStringView title)
{
    QString folded;
    Words ws;
    words(title, folded, ws);
    qsizetype n = ws.size();
    // A closing year is left out of the key, so "Duna 2021" and "Duna" share "duna". A year that
    // is the only word is the title itself: "1917" keeps its key.
    if (n >= 2 && yearOfWord(ws[n - 1]))
        --n;
    QString out;
    if (n == 0)
        return out;
    qsizetype len = n - 1;
    for (qsizetype i = 0; i < n; ++i)
        len += ws[i].size();
    out.reserve(len);
    for (qsizetype i = 0; i < n; ++i) {
        if (i)
            out.append(u' ');
        out.append(ws[i]);
    }
    return out;
}

bool isYearWord(QStringView word) { return yearOfWord(word) != 0; }

int titleYear(QStringView title)
{
    // The "(dddd)" groups from the last to the first; they cannot overlap.
    for (qsizetype i = title.size() - 6; i >= 0; --i) {
        if (title[i] != u'(' || title[i + 5] != u')')
            continue;
        // A group outside the year range does not end the search: "Duna (2021) (3000)" skips 3000
        // and gives 2021.
        if (const int y = yearOfWord(title.mid(i + 1, 4)))
            return y;
    }
    QString folded;
    Words ws;
    words(title, folded, ws);
    // Noise words are already gone, so "Duna 2021 4K" still ends in its year. A single word counts
    // as the title, and "1917" gives 0.
    if (ws.size() >= 2)
        return yearOfWord(ws.last());
    return 0;
}

std::pair<QString, QString> splitYear(QStringView title)
{
    // Stands for the "." of the patterns below, which does not match a line break. Breaks in the
    // white space after the head are allowed, since the head is cut back before this test.
    auto headOk = [&](qsizetype end) {
        for (qsizetype i = 0; i < end; ++i)
            if (lineTerminator(title[i]))
                return false;
        return true;
    };
    qsizetype e = title.size();
    while (e > 0 && ecmaSpace(title[e - 1]))
        --e;

    // "^(.*?)\s*\((\d{4})\)\s*$"
    if (e >= 6 && title[e - 1] == u')' && title[e - 6] == u'(') {
        const QStringView digits = title.mid(e - 5, 4);
        // Any four digits count here, without the range of yearOfWord, and the head may be empty:
        // "(1999)" gives "" and "1999".
        if (std::all_of(digits.begin(), digits.end(), asciiDigit)) {
            qsizetype h = e - 6;
            while (h > 0 && ecmaSpace(title[h - 1]))
                --h;
            if (headOk(h))
                return {title.left(h).toString(), digits.toString()};
        }
    }
    // "^(.*?\S)\s+[-–|]\s+((?:19|20)\d{2})\s*$"
    if (e >= 4) {
        const QStringView year = title.mid(e - 4, 4);
        const bool isYear = std::all_of(year.begin(), year.end(), asciiDigit) &&
                            ((year[0] == u'1' && year[1] == u'9') || (year[0] == u'2' && year[1] == u'0'));
        if (isYear) {
            qsizetype i = e - 4;
            const qsizetype afterSep = i;
            while (i > 0 && ecmaSpace(title[i - 1]))
                --i;
            // White space is required on both sides of the separator: "Duna - 2021" is split,
            // "Duna-2021" is not. The head must also be non-empty, unlike in the bracket form.
            if (i < afterSep && i > 0) {
                const char16_t sep = title[i - 1].unicode();
                if (sep == '-' || sep == 0x2013 || sep == '|') {
                    qsizetype h = i - 1;
                    const qsizetype beforeSep = h;
                    while (h > 0 && ecmaSpace(title[h - 1]))
                        --h;
                    if (h < beforeSep && h > 0 && headOk(h))
                        return {title.left(h).toString(), year.toString()};
                }
            }
        }
    }
    // With no match the title comes back as it was, outer white space included, and the empty
    // second text tells the caller so.
    return {title.toString(), QString()};
}

// Expects text already folded and upper-cased, and returns an empty text when there is no tag.
QString versionTagOf(QStringView upperFolded, bool withBracketOnly)
{
    const auto &table = tagTable();
    const auto it = table.constFind(upperFolded.toString());
    if (it != table.constEnd())
        return *it;
    // A lone "L" is a tag only inside brackets, because as a bare last word it may belong to the
    // title.
    if (withBracketOnly && upperFolded == u"L")
        return QStringLiteral("leg");
    return {};
}

// Takes tags off the end until something is not a tag. For "Duna Parte 2 FULL HD - LEG [4K]" the
// group gives "4k", the word LEG gives "leg", the dash is cut, and the pair FULL HD gives
// "fullhd". Neither "Parte 2" nor "2" is a tag, so the walk stops with the base "Duna Parte 2" and
// the tags fullhd, leg, 4k.
std::pair<QStringList, QString> versionTags(QStringView title)
{
    // The title is walked from its end with one end index, so every unit is looked at a bounded number of
    // times. Where a word was taken off, the rest is the remaining words joined by single blanks.
    const QStringView s = trimmedView(title);
    QStringList collected;
    qsizetype end = s.size();
    qsizetype lastCut = 0;
    bool joined = false;

    for (;;) {
        const qsizetype cut = cutSeps(s, end);
        // Kept outside the loop because the base is built from the cut of the round in which the
        // walk stopped.
        lastCut = cut;
        if (cut == 0)
            break;

        const QChar last = s[cut - 1];
        if (last == u']' || last == u')') {
            qsizetype g = cut - 2;
            // Stops at the nearest bracket of any kind. If that is a closing one, as in "(a
            // (HD))", the end is not read as a group and goes to the word rules below.
            while (g >= 0 && s[g] != u'[' && s[g] != u']' && s[g] != u'(' && s[g] != u')')
                --g;
            if (g >= 0 && (s[g] == u'[' || s[g] == u'(')) {
                const QStringView content = trimmedView(s.mid(g + 1, cut - 1 - (g + 1)));
                QStringList tags;
                // The whole content is tried before its words, since a key may hold a blank:
                // "[DUAL AUDIO]" is one tag, while its word AUDIO alone is none. "[4K LEG]" fails
                // as a whole and then gives two tags.
                const QString whole = lookupTag(content, true);
                if (!whole.isEmpty()) {
                    tags.append(whole);
                } else {
                    bool ok = false;
                    qsizetype i = 0;
                    while (i < content.size()) {
                        while (i < content.size() && text::isSpace(content[i].unicode()))
                            ++i;
                        const qsizetype b = i;
                        while (i < content.size() && !text::isSpace(content[i].unicode()))
                            ++i;
                        if (i == b)
                            break;
                        const QString tag = lookupTag(content.mid(b, i - b), true);
                        // One unknown word rejects the whole group, and the tags found in it so
                        // far are dropped.
                        if (tag.isEmpty()) {
                            ok = false;
                            break;
                        }
                        tags.append(tag);
                        ok = true;
                    }
                    // This leaves the outer loop, so an unknown or empty group ends the walk and
                    // shields what stands before it: "Film HD [Extra]" yields no tags at all.
                    if (!ok)
                        break;
                }
                // The collected list runs from the end of the title to its start, so a group's
                // tags go in backwards too.
                for (qsizetype k = tags.size() - 1; k >= 0; --k)
                    collected.append(tags[k]);
                end = g;
                continue;
            }
        }

        // Words: the last one, the one before it, and whether a third exists.
        qsizetype w1b = cut;
        while (w1b > 0 && !ecmaSpace(s[w1b - 1]))
            --w1b;
        qsizetype p = w1b;
        while (p > 0 && ecmaSpace(s[p - 1]))
            --p;
        if (p == 0)
            break;  // fewer than two words
        qsizetype w2b = p;
        while (w2b > 0 && !ecmaSpace(s[w2b - 1]))
            --w2b;
        qsizetype q = w2b;
        while (q > 0 && ecmaSpace(s[q - 1]))
            --q;
        // A pair is taken only when a third word stands before it, so that removing both leaves
        // something for the base.
        if (q > 0) {
            QString pair = s.mid(w2b, p - w2b).toString();
            pair.append(u' ');
            pair.append(s.mid(w1b, cut - w1b));
            // The pair goes before the single word: in "Duna FULL HD", HD alone would match as
            // "hd" and leave "FULL" in the base.
            const QString tag = lookupTag(pair, false);
            if (!tag.isEmpty()) {
                collected.append(tag);
                end = q;
                joined = true;
                continue;
            }
        }
        const QString tag = lookupTag(s.mid(w1b, cut - w1b), false);
        if (tag.isEmpty())
            break;
        collected.append(tag);
        // The end moves to just after the previous word; separators there are cut at the top of
        // the next round.
        end = p;
        joined = true;
    }

    QString base;
    // Once a word was taken off, blank runs in the base shrink to one; with only groups removed
    // they stay. "Film  X 4K" gives "Film X", but "Film  X [4K]" gives "Film  X".
    if (joined) {
        base.reserve(lastCut);
        bool inSpace = false;
        for (qsizetype i = 0; i < lastCut; ++i) {
            if (ecmaSpace(s[i])) {
                if (!inSpace)
                    base.append(u' ');
                inSpace = true;
            } else {
                base.append(s[i]);
                inSpace = false;
            }
        }
    } else {
        base = s.left(lastCut).toString();
    }
    base = text::trim(QStringView(base).left(cutSeps(base, base.size())));

    // A title made only of tags keeps its name: "[4K]" leaves an empty base and comes back whole
    // with no tags. With no tags found, the trimmed title is returned with its trailing
    // separators, so "Film -" stays "Film -".
    if (base.isEmpty() || collected.isEmpty())
        return {{}, s.toString()};
    QStringList tags;
    // Going backwards restores the title's order, and the first of equal tags wins: "Film HD LEG
    // 720p" gives hd, leg.
    for (qsizetype k = collected.size() - 1; k >= 0; --k)
        if (!tags.contains(collected[k]))
            tags.append(collected[k]);
    return {tags, base};
}
