/*
 * Decides which text is adult, matches channel names to live groups, and formats values for
 * display. Both sides of the channel match go through homeChannelKey: homeChannelIndex files the
 * groups under it and homeLiveFromIndex looks the wanted names up by it. homeLiveFromPanel joins
 * the two through a static table that has no lock, so its calls must stay on one thread.
 * ContentRules hands its formatting to the same free functions, so QML and C++ read alike.
 */
#include "ui/content/content_rules.h"

#include "core/text/text.h"
#include "ui/strings/tav_strings.h"

#include <QRegularExpression>
#include <cmath>
#include <memory>

namespace {

// Case-insensitive, not multi-line; the range U+00C0-U+024F is the accented Latin letters.
const QRegularExpression &adultPattern()
{
    // A listed word needs a character that is neither letter nor digit, or the text's edge, on
    // both sides: "adults" matches, "adulthood" does not. Accented letters count as letters here,
    // so they don't end a word. The "+18" and "18+" forms have no such boundary test.
    static const QRegularExpression re(
        QStringLiteral("(^|[^a-z0-9\\x{00c0}-\\x{024f}])(xxx+|porn[a-z0-9\\x{00c0}-\\x{024f}]*|onlyfans|only ?fans"
                       "|privacy|adult[oa]s?|adults?|hentai|er[o\\x{00f3}]tic[a-z0-9\\x{00c0}-\\x{024f}]*|playboy"
                       "|brasileirinhas|sexy ?hot|camgirls?|nsfw)(?![a-z0-9\\x{00c0}-\\x{024f}])|\\+ ?18|18 ?\\+"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool hasLoneSurrogate(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A high unit followed by a low one is a valid pair, and the extra step keeps its second
        // half from being taken for a lone one.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

qsizetype skipEcmaSpace(QStringView s, qsizetype i)
{
    while (i < s.size() && text::isEcmaSpace(s[i].unicode()))
        ++i;
    return i;
}

qsizetype letterRun(QStringView s, qsizetype i)
{
    qsizetype n = 0;
    while (i + n < s.size() && isAsciiLetter(s[i + n]))
        ++n;
    return n;
}

// One index per live build, held weakly: an entry whose build is gone is dropped and never matches a new
// build at the same address.
struct HomeIndex
{
    std::weak_ptr<const LiveBuild> build;
    std::weak_ptr<const QList<Category>> cats;
    QString tags;
    QHash<QString, LiveGroupPtr> byKey;
};

QHash<const LiveBuild *, HomeIndex> &homeIndexTable()
{
    static QHash<const LiveBuild *, HomeIndex> table;
    return table;
}

int homeBuilds = 0;

const QHash<QString, LiveGroupPtr> &homeKeys(const LiveBuildPtr &build, const SharedList<Category> &categories,
                                             const QStringList &tags)
{
    auto &table = homeIndexTable();
    for (auto it = table.begin(); it != table.end();)
        it = it->build.expired() ? table.erase(it) : std::next(it);
    // The U+0001 separator keeps the tag lists "a", "b" and "ab" apart, which a plain join would
    // make equal.
    const QString joined = tags.join(QChar(0x0001));
    auto found = table.find(build.get());
    // Lists are compared by pointer, so a replaced category list rebuilds the index even when its
    // contents are equal. The test of categories stops a null list from matching an expired one,
    // as both would compare as null.
    if (found != table.end() && found->build.lock() == build && categories && found->cats.lock() == categories &&
        found->tags == joined)
        return found->byKey;

    ++homeBuilds;
    HomeIndex index{build, categories, joined, homeChannelIndex(build, categories, tags)};
    // insert replaces an outdated entry of the same build, leaving one index per build. The
    // returned reference points into the table, so use it before the next call, which may erase or
    // move entries.
    return table.insert(build.get(), std::move(index))->byKey;
}

}  // namespace

QHash<QString, LiveGroupPtr> homeChannelIndex(const LiveBuildPtr &build, const SharedList<Category> &categories,
                                              const QStringList &tags)
{
    QHash<QString, LiveGroupPtr> byKey;
    if (!build || !categories)
        return byKey;
    for (const Category &cat : *categories) {
        if (isAdultName(cat.name))
            continue;
        const QList<LiveGroupPtr> *groups = build->byCategory.find(cat.id);
        if (!groups)
            continue;
        for (const LiveGroupPtr &g : *groups) {
            const QString name = g->first ? g->first->name : QString();
            // An adult channel inside an ordinary category is left out as well.
            if (isAdultText(name))
                continue;
            const QString key = homeChannelKey(LiveGroups::split(name, tags).first);
            // The first group in category order keeps the key; later channels of the same name
            // don't replace it.
            if (!key.isEmpty() && !byKey.contains(key))
                byKey.insert(key, g);
        }
    }
    return byKey;
}

QList<LiveGroupPtr> homeLiveFromIndex(const QStringList &names, const QHash<QString, LiveGroupPtr> &index)
{
    QList<LiveGroupPtr> out;
    QSet<const LiveGroup *> seen;
    for (const QString &name : names) {
        if (out.size() >= 20)
            break;
        const QString key = homeChannelKey(name);
        if (key.isEmpty())
            continue;
        const LiveGroupPtr g = index.value(key);
        // Different names can share a key, as "[BR] News" and "BR: News" do, so groups are told
        // apart by address. Unknown and repeated names use up none of the 20 places.
        if (g && !seen.contains(g.get())) {
            seen.insert(g.get());
            out.append(g);
        }
    }
    return out;
}

bool isAdultText(QStringView text)
{
    // A lone surrogate makes every match fail, which would let an adult title through.
    if (hasLoneSurrogate(text))
        return adultPattern().match(text::fixSurrogates(text.toString())).hasMatch();
    return adultPattern().match(text).hasMatch();
}

bool isAdultName(QStringView name)
{
    const QString lower = name.toString().toLower();
    // Looser than isAdultText on purpose of the rule for categories: "Adulthood" counts here,
    // though the pattern's word boundary rejects it.
    if (lower.contains(u"xxx") || lower.contains(u"adult") || lower.contains(u"porn"))
        return true;
    return isAdultText(name);
}

bool isAdultCategory(const QList<Category> &categories, QStringView id)
{
    for (const Category &c : categories)
        if (c.id == id)
            return isAdultName(c.name);
    return false;
}

QString homeChannelKey(QStringView name)
{
    const QString trimmed = text::trim(name);
    // s is a view into trimmed, which has to stay alive and unchanged while s is cut down.
    QStringView s(trimmed);
    // One leading "[BR]" tag, then one leading "BR:" or "BR |" prefix.
    if (s.startsWith(u'[')) {
        const qsizetype n = letterRun(s, 1);
        // In "[BR] News" n is 2 and the bracket closes at index 3, so the name goes on after the
        // blanks from index 4. "[24h]" has no letter run after the bracket and isn't cut.
        if (n >= 2 && n <= 3 && 1 + n < s.size() && s[1 + n] == u']')
            s = s.mid(skipEcmaSpace(s, 2 + n));
    }
    const qsizetype n = letterRun(s, 0);
    if (n >= 2 && n <= 3) {
        const qsizetype at = skipEcmaSpace(s, n);
        // The separator is what makes a prefix: "BR | News" becomes "News", while "TV News" keeps
        // its first word.
        if (at < s.size() && (s[at] == u':' || s[at] == u'|'))
            s = s.mid(skipEcmaSpace(s, at + 1));
    }
    QString folded = foldText(s);
    for (QChar &c : folded) {
        const char16_t u = c.unicode();
        // A blank, not a removal, so that "News-24" gives "news 24" and not "news24". A name with
        // nothing left ends as the empty key, which the index and the lookup both skip.
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u' '))
            c = u' ';
    }
    return text::squash(folded);
}

QList<LiveGroupPtr> homeLiveFromPanel(const QStringList &names, const LiveBuildPtr &build,
                                      const SharedList<Category> &categories, const QStringList &tags)
{
    QList<LiveGroupPtr> out;
    // Leaving here also keeps a null build from becoming a key of the table.
    if (names.isEmpty() || !build)
        return out;
    return homeLiveFromIndex(names, homeKeys(build, categories, tags));
}

int _homeIndexBuilds() { return homeBuilds; }

QString formatLeft(qint64 ms)
{
    // Rounding comes before the split into hours, so 3,570,000 ms (59.5 minutes) becomes 60 and
    // reads "1h", not "60 min". Zero and negative times read "1 min".
    const qint64 m = qMax<qint64>(1, std::llround(double(ms) / 60000.0));
    if (m < 60)
        return QString::number(m) + QStringLiteral(" min");
    const qint64 h = m / 60, rest = m % 60;
    QString out = QString::number(h) + QLatin1Char('h');
    if (rest != 0)
        out += QLatin1Char(' ') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0')) + QStringLiteral("min");
    return out;
}

QString ratingText(QStringView rating, QStringView lang)
{
    bool ok = false;
    const double x = text::trim(rating).toDouble(&ok);
    if (!ok || !std::isfinite(x) || x <= 0)
        return QString();
    // Rounded on the shortest decimal text of the number, so that a tie written as "1.45" rounds up
    // whatever its binary value is.
    const QString exact = QString::number(x, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = exact.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? exact : exact.left(dot);
    const QString decimals = dot < 0 ? QString() : exact.mid(dot + 1);
    // Holds the digits without a separator, the last one being the tenths. For "9.96" it is "99";
    // the second decimal, 6, rounds up, the carry turns both nines into zeros, and the prepended 1
    // gives "100", shown as "10.0" in English.
    QString tenths = whole + (decimals.isEmpty() ? QChar(u'0') : decimals[0]);
    if (decimals.size() > 1 && decimals[1] >= u'5') {
        qsizetype i = tenths.size() - 1;
        while (i >= 0 && tenths[i] == u'9')
            tenths[i--] = u'0';
        if (i < 0)
            tenths.prepend(QLatin1Char('1'));
        else
            tenths[i] = QChar(tenths[i].unicode() + 1);
    }
    const QChar sep = lang == u"en" ? QLatin1Char('.') : QLatin1Char(',');
    return tenths.left(tenths.size() - 1) + sep + tenths.right(1);
}

QString versionLabel(const QString &tag)
{
    static const QHash<QString, QString> fixed{
        {QStringLiteral("4k"), QStringLiteral("4K")},      {QStringLiteral("fullhd"), QStringLiteral("Full HD")},
        {QStringLiteral("hd"), QStringLiteral("HD")},      {QStringLiteral("hdr"), QStringLiteral("HDR")},
        {QStringLiteral("3d"), QStringLiteral("3D")},      {QStringLiteral("imax"), QStringLiteral("IMAX")},
        {QStringLiteral("atmos"), QStringLiteral("Atmos")}};
    const auto it = fixed.constFind(tag);
    // The fixed labels are the same in every language; any other tag goes to the strings layer.
    return it != fixed.cend() ? *it : Strings::tr(QStringLiteral("fl_ver_") + tag);
}

qsizetype columnAfterChange(const QStringList &oldKeys, const QStringList &newKeys, qsizetype index)
{
    // An empty row has to leave early, because the clamp below would get an upper bound of -1.
    if (newKeys.isEmpty())
        return 0;
    if (index >= 0 && index < oldKeys.size()) {
        // With old keys a, b, c and index 2, new keys b, c give 1, following c. If a, b remain
        // instead, c isn't found and 2 is clamped to 1.
        const qsizetype at = newKeys.indexOf(oldKeys[index]);
        if (at >= 0)
            return at;
    }
    return qBound<qsizetype>(0, index, newKeys.size() - 1);
}

QString metaLineText(const QStringList &parts)
{
    QStringList shown;
    for (const QString &p : parts)
        if (!p.isEmpty())
            shown.append(p);
    return shown.join(QStringLiteral(" · "));
}

// The leading :: picks the free function; without it the method would call itself without end.
QString ContentRules::ratingText(const QString &rating, const QString &lang) const { return ::ratingText(rating, lang); }

QString ContentRules::formatLeft(double ms) const { return ::formatLeft(qint64(ms)); }

QString ContentRules::versionLabel(const QString &tag, const QString &) const { return ::versionLabel(tag); }

QString ContentRules::metaText(const QStringList &parts) const { return metaLineText(parts); }

bool ContentRules::hasMeta(const QStringList &parts, const QString &rating) const
{
    return !parts.isEmpty() || !rating.isEmpty();
}

QString ContentRules::initials(const QString &title) const { return channelInitials(title); }
