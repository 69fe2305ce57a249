#include "core/live/live_groups.h"

#include "core/catalog/channel_names.h"
#include "core/catalog/text_arena.h"
#include "core/json/json.h"
#include "core/text/text.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isUpperAscii(QChar c)
{
    return c.unicode() >= u'A' && c.unicode() <= u'Z';
}

// The six names that may carry a trailing source number ("HD 2", "FHD2").
bool isQualityName(QStringView t)
{
    for (const char16_t *name : {u"FHD", u"FULL HD", u"HD", u"SD", u"4K", u"UHD"})
        if (t == QStringView(name))
            return true;
    return false;
}

// The first len units of text end with a blank and then t, and something precedes the blank.
bool endsWithBlankTag(QStringView text, qsizetype len, const QString &t)
{
    if (t.size() + 1 >= len || t.isEmpty() || text[len - 1] != t.back())
        return false;
    const QStringView head = text.first(len);
    return head.endsWith(t) && head[len - t.size() - 1] == u' ';
}

// Upper-casing may lengthen a text ("ß" -> "SS"): the number of units of s whose upper case spans the
// first upperLen units of its upper case. Cuts only ever fall before a blank, which maps to itself.
qsizetype sourceLength(const QString &s, qsizetype sUpperLen, qsizetype upperLen)
{
    if (s.size() == sUpperLen)
        return upperLen;
    qsizetype acc = 0;
    qsizetype i = 0;
    while (i < s.size() && acc < upperLen) {
        const qsizetype n = (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
        acc += s.mid(i, n).toUpper().size();
        i += n;
    }
    return i;
}

// The variants of a build, in one block indexed by source index (every stream gives exactly one variant);
// writable until the build is handed out.
using Mutables = std::vector<LiveVariant>;

// A run of a build's variant pointers, writable while the build is made.
struct Run
{
    LiveVariantPtr *begin;
    LiveVariantPtr *end;
    qsizetype size() const { return end - begin; }
};

// LiveGroups::distinctLabels over a run's tags, written straight into the variants. The same result with
// less work: a repeat numbered "x n" can only meet one of the given labels (what was handed out before
// is either a given label or "y m" with y != x, or with a smaller m for the same x), so the given labels
// that end in " <number>" are all that is looked up, and texts are only made for the renumbered repeats.
void applyLabels(Run run, Mutables &all, catalogmem::TextArena &arena)
{
    // Mostly the tags differ already and are the labels as they stand.
    const qsizetype n = run.size();
    if (n <= 16) {
        bool distinct = true;
        for (qsizetype i = 1; distinct && i < n; ++i) {
            for (qsizetype j = 0; distinct && j < i; ++j)
                distinct = run.begin[i]->tag != run.begin[j]->tag;
        }
        if (distinct) {
            for (const LiveVariantPtr *v = run.begin; v != run.end; ++v)
                all[size_t((*v)->sourceIndex)].label = (*v)->tag;
            return;
        }
    }
    // The distinct labels given, with the count handed out so far (0: not met yet).
    struct Given
    {
        QStringView text;
        int counter = 0;
    };
    QVarLengthArray<Given, 32> given;
    QHash<QStringView, qsizetype> byText;  // only once there are many
    const auto find = [&](QStringView t) -> qsizetype {
        if (!byText.isEmpty())
            return byText.value(t, -1);
        for (qsizetype k = 0; k < given.size(); ++k)
            if (given[k].text == t)
                return k;
        return -1;
    };
    QVarLengthArray<qsizetype, 64> idOf(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QStringView t = run.begin[i]->tag;
        qsizetype k = find(t);
        if (k < 0) {
            k = given.size();
            given.append(Given{t, 0});
            if (!byText.isEmpty())
                byText.insert(t, k);
            else if (given.size() > 32)
                for (qsizetype j = 0; j < given.size(); ++j)
                    byText.insert(given[j].text, j);
        }
        idOf[i] = k;
    }
    // Given labels of the form "<text> <number>" (the number as QString::number writes it).
    struct Numbered
    {
        QStringView prefix;
        int number;
    };
    QVarLengthArray<Numbered, 16> numbered;
    for (const Given &g : given) {
        const QStringView t = g.text;
        qsizetype d = t.size();
        while (d > 0 && isDigit(t[d - 1]))
            --d;
        const qsizetype digits = t.size() - d;
        if (digits == 0 || digits > 9 || d == 0 || t[d - 1] != u' ' || (digits > 1 && t[d] == u'0'))
            continue;
        int value = 0;
        for (qsizetype j = d; j < t.size(); ++j)
            value = value * 10 + (t[j].unicode() - u'0');
        numbered.append(Numbered{t.first(d - 1), value});
    }
    const auto isGiven = [&numbered](QStringView prefix, int number) {
        for (const Numbered &m : numbered)
            if (m.number == number && m.prefix == prefix)
                return true;
        return false;
    };
    QVarLengthArray<char16_t, 64> buf;
    for (qsizetype i = 0; i < n; ++i) {
        Given &g = given[idOf[i]];
        LiveVariant &v = all[size_t(run.begin[i]->sourceIndex)];
        if (g.counter == 0) {
            g.counter = 1;
            v.label = v.tag;
            continue;
        }
        int c = g.counter;
        do
            ++c;
        while (isGiven(g.text, c));
        g.counter = c;
        char digits[12];
        const int len = std::snprintf(digits, sizeof digits, "%d", c);
        buf.clear();
        buf.append(g.text.utf16(), g.text.size());
        buf.append(u' ');
        for (int j = 0; j < len; ++j)
            buf.append(char16_t(digits[j]));
        v.label = arena.copy(QStringView(buf.constData(), buf.size()));
    }
}

// The variant order is total (source indexes differ within a build), so any sort gives the one stable
// result; std::sort does it without the temporary buffer a stable sort takes for every channel.
void sortVariants(Run run)
{
    if (run.size() < 2)
        return;
    std::sort(run.begin, run.end, [](const LiveVariantPtr &a, const LiveVariantPtr &b) {
        return LiveGroups::_variantOrder(*a, *b);
    });
}

// The stream's name work as the worker prepared it, or the same work done here for a record built by hand.
QString cleanOf(const LiveStream &s)
{
    return s.nameKeys.ready ? s.nameKeys.clean : channelnames::cleanName(s.name);
}

QString badgeOf(const LiveStream &s)
{
    return s.nameKeys.ready ? s.nameKeys.badge : channelnames::badge(s.name);
}

// cleanChannelName of a base, a cut one copied into the build's arena.
QString cleanBase(const QString &base, catalogmem::TextArena &arena)
{
    const auto [b, cut] = channelnames::cleanBounds(base);
    return (b == 0 && cut == base.size()) ? base : arena.copy(QStringView(base).sliced(b, cut - b));
}

// The split of a squashed name s with its upper case up: the base's length in s and in up, and the tag
// (tags[tag], or with numbered set, the quality name tags[tag] with its source number: the rest of up).
struct Cut
{
    qsizetype base = 0;
    qsizetype upperBase = 0;
    qsizetype tag = -1;
    bool numbered = false;
    // The tag's text within up.
    QStringView text(QStringView up) const { return up.sliced(upperBase + 1); }
};

// quality: which tags are one of the six quality names (none given: each tag is looked at).
Cut cutTag(const QString &s, QStringView up, const QStringList &tags, const std::vector<char> *quality = nullptr)
{
    const qsizetype lenT = up.size();
    // The source-number stem: up to two trailing digits and the white space before them cut off.
    qsizetype lenS = 0;
    {
        qsizetype n = lenT;
        int digits = 0;
        while (n > 0 && digits < 2 && isDigit(up[n - 1])) {
            --n;
            ++digits;
        }
        if (digits > 0) {
            while (n > 0 && text::isEcmaSpace(up[n - 1].unicode()))
                --n;
            lenS = n;
        }
    }
    for (qsizetype k = 0; k < tags.size(); ++k) {
        const QString &t = tags[k];
        if (endsWithBlankTag(up, lenT, t)) {
            const qsizetype ub = lenT - t.size() - 1;
            return {sourceLength(s, lenT, ub), ub, k, false};
        }
        if (lenS > 0 && (quality ? (*quality)[size_t(k)] != 0 : isQualityName(t)) && endsWithBlankTag(up, lenS, t)) {
            const qsizetype ub = lenS - t.size() - 1;
            return {sourceLength(s, lenT, ub), ub, k, true};
        }
    }
    return {s.size(), lenT, -1, false};
}
} // namespace

// --- Variants --------------------------------------------------------------------------------------------

LiveVariant::LiveVariant(std::shared_ptr<const LiveStream> stream_, QString tag_, qsizetype sourceIndex_)
    : stream(std::move(stream_)), tag(std::move(tag_)), label(tag), rank(LiveGroups::rank(tag)),
      alt(LiveGroups::isAlt(tag)), sourceIndex(sourceIndex_)
{
}

LiveVariant::LiveVariant(const LiveStream &stream_, QString tag_, qsizetype sourceIndex_)
    : LiveVariant(std::make_shared<const LiveStream>(stream_), std::move(tag_), sourceIndex_)
{
}

LiveVariant::LiveVariant(std::shared_ptr<const LiveStream> stream_, QString tag_, int rank_, bool alt_,
                         qsizetype sourceIndex_)
    : stream(std::move(stream_)), tag(std::move(tag_)), label(tag), rank(rank_), alt(alt_), sourceIndex(sourceIndex_)
{
}

bool LiveGroups::_variantOrder(const LiveVariant &a, const LiveVariant &b)
{
    if (a.rank != b.rank)
        return a.rank > b.rank;
    if (a.alt != b.alt)
        return !a.alt;
    return a.sourceIndex < b.sourceIndex;
}

// --- Tags ------------------------------------------------------------------------------------------------

QStringList LiveGroups::parseTags(const JsonValue &value)
{
    QStringList raw;
    if (value.isString()) {
        raw = value.toString().split(u',');
    } else if (value.isArray()) {
        for (const JsonValue &e : value.toArray())
            raw.append(e.text());  // null reads as ""
    } else {
        return {};
    }
    QStringList tags;
    QSet<QString> seen;
    for (const QString &r : std::as_const(raw)) {
        const QString t = text::squash(r).toUpper();
        if (t.isEmpty() || seen.contains(t))
            continue;
        seen.insert(t);
        tags.append(t);
    }
    return tags;
}

QStringList &LiveGroups::sortByLength(QStringList &tags)
{
    std::stable_sort(tags.begin(), tags.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return tags;
}

std::pair<QString, QString> LiveGroups::split(const QString &name, const QStringList &tags)
{
    const QString s = channelnames::squashed(name);
    if (tags.isEmpty())
        return {s, QString()};
    QVarLengthArray<char16_t, 256> buf;
    QString owned;
    const QStringView up = channelnames::upperOf(s, buf, owned);
    const Cut cut = cutTag(s, up, tags);
    if (cut.tag < 0)
        return {s, QString()};
    return {s.left(cut.base), cut.numbered ? cut.text(up).toString() : tags[cut.tag]};
}

int LiveGroups::rank(const QString &tag)
{
    const QString t = tag.toUpper();
    if (t.contains(u"UHD") || t.contains(u"4K"))
        return 4;
    if (t.contains(u"FHD") || t.contains(u"FULL HD") || t.contains(u"FULLHD"))
        return 3;
    if (t.contains(u"HD"))
        return 2;
    if (t.contains(u"SD"))
        return 1;
    return 0;
}

bool LiveGroups::isAlt(const QString &tag)
{
    if (!tag.isEmpty()) {
        const char16_t c = tag.back().unicode();
        if ((c >= u'0' && c <= u'9') || c == u'\u00b9' || c == u'\u00b2' || c == u'\u00b3'
            || (c >= u'\u2070' && c <= u'\u2079'))
            return true;
    }
    return tag.contains(u"ALT");
}

QString LiveGroups::qualityWord(const QString &tag)
{
    switch (rank(tag)) {
    case 4: return tag.contains(u"4K", Qt::CaseInsensitive) ? QStringLiteral("4K") : QStringLiteral("UHD");
    case 3: return QStringLiteral("FHD");
    case 2: return QStringLiteral("HD");
    case 1: return QStringLiteral("SD");
    default: return QString();
    }
}

QString cleanChannelName(const QString &name)
{
    return channelnames::cleanName(name);
}

QString LiveGroups::singleBadge(const QString &name)
{
    return channelnames::badge(name);
}

namespace {
// distinctLabels for a handful of labels (a channel's sources): linear scans instead of hashing.
QStringList distinctFew(const QStringList &labels)
{
    const qsizetype n = labels.size();
    QStringList out;
    out.reserve(n);
    QVarLengthArray<int, 32> counter(n);  // by the position where a label first came
    const auto given = [&labels](const QString &x) { return labels.contains(x); };
    for (qsizetype i = 0; i < n; ++i) {
        const QString &x = labels[i];
        qsizetype first = 0;
        while (first < i && labels[first] != x)
            ++first;
        if (first == i) {
            counter[i] = 1;
            out.append(x);
            continue;
        }
        int c = counter[first];
        QString candidate;
        do {
            ++c;
            candidate = x + u' ' + QString::number(c);
        } while (given(candidate) || out.contains(candidate));
        counter[first] = c;
        out.append(std::move(candidate));
    }
    return out;
}
} // namespace

QStringList LiveGroups::distinctLabels(const QStringList &labels)
{
    // Channels hold a handful of sources, mostly with distinct tags: those need no numbering.
    if (labels.size() <= 16) {
        bool distinct = true;
        for (qsizetype i = 1; distinct && i < labels.size(); ++i) {
            for (qsizetype j = 0; distinct && j < i; ++j)
                distinct = labels[i] != labels[j];
        }
        if (distinct)
            return labels;
    }
    if (labels.size() <= 32)
        return distinctFew(labels);
    const QSet<QString> given(labels.cbegin(), labels.cend());
    QSet<QString> handedOut;
    QHash<QString, int> counters;
    QStringList out;
    out.reserve(labels.size());
    for (const QString &x : labels) {
        QString result;
        auto it = counters.find(x);
        if (it == counters.end()) {
            result = x;
            counters.insert(x, 1);
        } else {
            int n = *it;
            do {
                ++n;
                result = x + u' ' + QString::number(n);
            } while (given.contains(result) || handedOut.contains(result));
            *it = n;
        }
        handedOut.insert(result);
        out.append(result);
    }
    return out;
}

// --- The build -------------------------------------------------------------------------------------------

LiveSet LiveBuild::setOf(const LiveGroup &group) const
{
    if (group.qualityKey) {
        if (const LiveSet *set = sets.find(*group.qualityKey))
            return *set;
    }
    return LiveSet{group.variants};
}

namespace {

// What a build keeps besides its maps: the channels, and one block of variant pointers that every channel
// and set views a run of (channels' runs first, then the sets').
struct Storage
{
    std::vector<LiveGroup> groups;
    std::vector<LiveVariantPtr> runs;
};

} // namespace

LiveBuildPtr LiveGroups::build(SharedList<LiveStream> streams, const QStringList &tags, bool grouping)
{
    if (!streams)
        streams = shareList(QList<LiveStream>());
    const QList<LiveStream> &list = *streams;
    const qsizetype n = list.size();
    const bool useTags = grouping && !tags.isEmpty();

    auto out = std::make_shared<LiveBuild>();
    out->streams = streams;
    LiveIdMap &ids = out->byId;
    ids._streams = &list;

    // What depends on the tag alone, once per tag rather than once per stream. A source number after a
    // quality name changes neither its rank nor its quality word, and always makes it an alternative.
    const qsizetype tagCount = tags.size();
    std::vector<char> qualityTag(static_cast<size_t>(tagCount));
    std::vector<int> tagRank(static_cast<size_t>(tagCount));
    std::vector<char> tagAlt(static_cast<size_t>(tagCount));
    std::vector<QString> tagWord(static_cast<size_t>(tagCount));
    for (qsizetype k = 0; k < tagCount; ++k) {
        qualityTag[size_t(k)] = isQualityName(tags[k]);
        tagRank[size_t(k)] = rank(tags[k]);
        tagAlt[size_t(k)] = isAlt(tags[k]);
        const QString word = qualityWord(tags[k]);
        tagWord[size_t(k)] = word.isEmpty() ? tags[k] : word;
    }

    // First walk: which group every stream joins, in the order the groups are created.
    struct Seed
    {
        QString key;
        QString base;
        qsizetype stream = 0;  // the stream that made the group
        qsizetype set = -1;  // position in sets, or -1
        qsizetype count = 0;
    };
    struct Walked
    {
        qsizetype group = 0;
        qsizetype tag = -1;  // into tags, -1 for none
        qsizetype numbered = -1;  // into numberedTags when the tag carries a source number
    };
    std::vector<Seed> seeds;
    std::vector<Walked> walked(static_cast<size_t>(n));
    std::vector<QString> numberedTags;
    // Per distinct id: the group made for its untagged streams, or -1. Untagged streams are grouped by id,
    // so the id lookup byId needs anyway finds their group as well.
    std::vector<qsizetype> untaggedSeed;
    // Tagged streams look up by a key written into a reused buffer (the index's views point into the
    // seeds' keys); "g|" keys and "id|" keys never meet.
    TextIndex tagged;
    const auto taggedKey = [&seeds](qsizetype at) { return QStringView(seeds[size_t(at)].key); };
    const auto idKey = [&ids, &list](qsizetype at) { return QStringView(list[ids._first[size_t(at)]].id); };
    seeds.reserve(size_t(useTags ? n / 2 : n));
    ids._first.reserve(size_t(n));
    ids._group.reserve(size_t(n));
    untaggedSeed.reserve(size_t(n));
    ids._index.reserve(n, idKey);
    tagged.reserve(useTags ? n / 2 : 0, taggedKey);
    QVarLengthArray<char16_t, 256> upperBuf;
    QVarLengthArray<char16_t, 256> keyBuf;
    QString upperOwned;
    QString squashedOwned;
    // The texts the build makes (keys, bases, titles) in a few blocks: one allocation for thousands of
    // channels, and as few frees when the build goes.
    qsizetype nameUnits = 0;
    for (const LiveStream &st : list)
        nameUnits += st.name.size() + st.categoryId.size() + st.id.size();
    catalogmem::TextArena arena(std::clamp<qsizetype>(nameUnits * 2 + 64, 256, qsizetype(1) << 20));

    for (qsizetype i = 0; i < n; ++i) {
        const LiveStream &st = list[i];
        const size_t idHash = TextIndex::hashOf(st.id);
        qsizetype id = ids._index.find(st.id, idHash, idKey);
        if (id < 0) {
            id = qsizetype(ids._first.size());
            ids._first.push_back(quint32(i));
            ids._group.push_back(0);
            untaggedSeed.push_back(-1);
            ids._index.insert(idHash, id, idKey);
        }
        // The worker did the tag-independent name work already, unless the record was built by hand.
        const LiveNameKeys &keys = st.nameKeys;
        const QString &s = keys.ready ? keys.squashed : (squashedOwned = channelnames::squashed(st.name));
        Cut cut;
        QStringView up;
        if (useTags) {
            up = keys.ready ? QStringView(keys.upper) : channelnames::upperOf(s, upperBuf, upperOwned);
            cut = cutTag(s, up, tags, &qualityTag);
        }
        Walked &w = walked[size_t(i)];
        qsizetype at;
        if (cut.tag >= 0) {
            const QStringView upperBase = up.first(cut.upperBase);
            keyBuf.clear();
            keyBuf.append(u"g|", 2);
            keyBuf.append(reinterpret_cast<const char16_t *>(st.categoryId.constData()), st.categoryId.size());
            keyBuf.append(u'|');
            keyBuf.append(upperBase.utf16(), upperBase.size());
            const QStringView key(keyBuf.constData(), keyBuf.size());
            const size_t hash = TextIndex::hashOf(key);
            at = tagged.find(key, hash, taggedKey);
            if (at < 0) {
                at = qsizetype(seeds.size());
                Seed &seed = seeds.emplace_back();
                seed.key = arena.copy(key);
                seed.base = arena.copy(QStringView(s).first(cut.base));
                seed.stream = i;
                keyBuf.clear();
                keyBuf.append(u"q|", 2);
                keyBuf.append(upperBase.utf16(), upperBase.size());
                const QStringView qualityKey(keyBuf.constData(), keyBuf.size());
                seed.set = out->sets.indexFor(qualityKey, [&] { return arena.copy(qualityKey); });
                tagged.insert(hash, at, taggedKey);
            }
            w.tag = cut.tag;
            if (cut.numbered) {
                w.numbered = qsizetype(numberedTags.size());
                numberedTags.push_back(arena.copy(cut.text(up)));
            }
        } else {
            at = untaggedSeed[size_t(id)];
            if (at < 0) {
                at = qsizetype(seeds.size());
                Seed &seed = seeds.emplace_back();
                keyBuf.clear();
                keyBuf.append(u"id|", 3);
                keyBuf.append(reinterpret_cast<const char16_t *>(st.id.constData()), st.id.size());
                seed.key = arena.copy(QStringView(keyBuf.constData(), keyBuf.size()));
                seed.base = s;
                seed.stream = i;
                untaggedSeed[size_t(id)] = at;
            }
        }
        w.group = at;
        ids._group[size_t(id)] = quint32(at);
        ++seeds[size_t(at)].count;
    }

    // The variants, in stream order.
    auto variantBlock = std::make_shared<Mutables>();
    Mutables &variants = *variantBlock;
    variants.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const Walked &w = walked[size_t(i)];
        std::shared_ptr<const LiveStream> stream(streams, &list[i]);
        if (w.tag < 0)
            variants.emplace_back(std::move(stream), QString(), 0, false, i);
        else if (w.numbered < 0)
            variants.emplace_back(std::move(stream), tags[w.tag], tagRank[size_t(w.tag)], tagAlt[size_t(w.tag)] != 0, i);
        else
            variants.emplace_back(std::move(stream), std::move(numberedTags[size_t(w.numbered)]),
                                  tagRank[size_t(w.tag)], true, i);
    }

    // Runs: each group's variants, then each set's, in stream order; sorted below.
    const qsizetype setCount = out->sets.size();
    std::vector<qsizetype> groupAt(seeds.size());
    std::vector<qsizetype> setAt(size_t(setCount) + 1, 0);
    qsizetype total = 0;
    for (size_t k = 0; k < seeds.size(); ++k) {
        groupAt[k] = total;
        total += seeds[k].count;
        if (seeds[k].set >= 0)
            setAt[size_t(seeds[k].set) + 1] += seeds[k].count;
    }
    setAt[0] = total;
    for (qsizetype k = 0; k < setCount; ++k)
        setAt[size_t(k) + 1] += setAt[size_t(k)];
    auto storage = std::make_shared<Storage>();
    std::vector<LiveVariantPtr> &runs = storage->runs;
    runs.resize(size_t(setAt[size_t(setCount)]));
    {
        std::vector<qsizetype> groupFill(groupAt);
        std::vector<qsizetype> setFill(setAt.begin(), setAt.end() - 1);
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype g = walked[size_t(i)].group;
            LiveVariantPtr v(variantBlock, &variants[size_t(i)]);
            const qsizetype set = seeds[size_t(g)].set;
            if (set >= 0)
                runs[size_t(setFill[size_t(set)]++)] = v;
            runs[size_t(groupFill[size_t(g)]++)] = std::move(v);
        }
    }

    // The groups, in creation order; a category's groups are entered as they come.
    std::vector<LiveGroup> &groups = storage->groups;
    groups.reserve(seeds.size());
    ids._groups.reserve(seeds.size());
    QStringView lastCategory;
    qsizetype category = -1;
    for (size_t k = 0; k < seeds.size(); ++k) {
        Seed &seed = seeds[k];
        LiveVariantPtr *const begin = runs.data() + groupAt[k];
        const Run run{begin, begin + seed.count};
        const LiveStream &firstStream = list[seed.stream];
        std::shared_ptr<const LiveStream> first = run.begin[0]->stream;
        sortVariants(run);
        const LiveVariant &lead = *run.begin[0];
        QString icon;
        bool hasArchive = false;
        for (const LiveVariantPtr *v = run.begin; v != run.end; ++v) {
            const LiveStream &s = *(*v)->stream;
            if (icon.isEmpty() && !s.icon.isEmpty())
                icon = s.icon;
            hasArchive = hasArchive || s.hasArchive;
        }
        QString title;
        QString badge;
        if (seed.count == 1) {
            if (seed.set >= 0)
                title = cleanBase(seed.base, arena);
            else if (!grouping)
                title = seed.base;  // the first stream's name squashed: that stream made the group
            else
                title = cleanOf(firstStream);
            badge = badgeOf(firstStream);
            variants[size_t(lead.sourceIndex)].label = badge;
        } else {
            title = cleanBase(seed.base, arena);
            applyLabels(run, variants, arena);
            const qsizetype t = walked[size_t(lead.sourceIndex)].tag;
            badge = t < 0 ? QString() : tagWord[size_t(t)];
        }
        groups.push_back(LiveGroup{
            .key = std::move(seed.key),
            .base = std::move(seed.base),
            .raw = !grouping,
            .variants = LiveVariantList(run.begin, run.size()),
            .qualityKey = seed.set >= 0 ? std::optional<QString>(out->sets.keyAt(seed.set)) : std::nullopt,
            .title = std::move(title),
            .badge = std::move(badge),
            .first = std::move(first),
            .best = lead.stream,
            .icon = std::move(icon),
            .hasArchive = hasArchive,
        });
        LiveGroupPtr &ptr = ids._groups.emplace_back(storage, &groups.back());
        // Lists give a category's streams mostly one after another: look the category up only when it changes.
        if (category < 0 || firstStream.categoryId != lastCategory) {
            category = out->byCategory.indexFor(firstStream.categoryId);
            lastCategory = firstStream.categoryId;
        }
        out->byCategory.valueAt(category).append(ptr);
    }

    // After the groups, so the set's labels are the ones that stay.
    for (qsizetype k = 0; k < setCount; ++k) {
        LiveVariantPtr *const begin = runs.data() + setAt[size_t(k)];
        const Run run{begin, runs.data() + setAt[size_t(k) + 1]};
        sortVariants(run);
        if (run.size() > 1)
            applyLabels(run, variants, arena);
        else if (run.size() == 1)
            variants[size_t((*begin)->sourceIndex)].label = badgeOf(*(*begin)->stream);
        out->sets.valueAt(k).variants = LiveVariantList(begin, run.size());
    }
    out->storage = std::move(storage);
    return out;
}

// --- Families and play order -----------------------------------------------------------------------------

QList<LiveFamily> LiveGroups::families(const LiveVariantList &variants)
{
    QList<LiveFamily> out;
    QHash<QString, qsizetype> byKey;
    for (const auto &v : variants) {
        const QString key = v->rank >= 1 ? QStringLiteral("r") + QString::number(v->rank) : QStringLiteral("t|") + v->tag;
        auto it = byKey.constFind(key);
        qsizetype at;
        if (it == byKey.cend()) {
            LiveFamily f;
            f.rank = v->rank;
            if (v->rank == 0)
                f.label = v->tag.isEmpty() ? v->label : v->tag;
            f.createdIndex = int(out.size());
            at = out.size();
            out.append(f);
            byKey.insert(key, at);
        } else {
            at = *it;
        }
        out[at].variants.append(v);
    }
    for (LiveFamily &f : out) {
        switch (f.rank) {
        case 4: {
            const bool has4k = std::any_of(f.variants.cbegin(), f.variants.cend(), [](const LiveVariantPtr &v) {
                return v->tag.contains(u"4K", Qt::CaseInsensitive);
            });
            f.label = has4k ? QStringLiteral("4K") : QStringLiteral("UHD");
            break;
        }
        case 3: f.label = QStringLiteral("FHD"); break;
        case 2: f.label = QStringLiteral("HD"); break;
        case 1: f.label = QStringLiteral("SD"); break;
        default: break;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const LiveFamily &a, const LiveFamily &b) {
        if (a.rank != b.rank)
            return a.rank > b.rank;
        return a.createdIndex < b.createdIndex;
    });
    return out;
}

int LiveGroups::familyOf(const QList<LiveFamily> &families, const QString &streamId)
{
    for (qsizetype i = 0; i < families.size(); ++i) {
        if (sourceIndex(families[i], streamId) >= 0)
            return int(i);
    }
    return -1;
}

int LiveGroups::sourceIndex(const LiveFamily &family, const QString &streamId)
{
    for (qsizetype i = 0; i < family.variants.size(); ++i) {
        if (family.variants[i]->stream->id == streamId)
            return int(i);
    }
    return -1;
}

LiveVariantPtr LiveGroups::nextSource(const LiveFamily &family, const QString &streamId)
{
    if (family.variants.isEmpty())
        return nullptr;
    const qsizetype next = sourceIndex(family, streamId) + 1;
    return next < family.variants.size() ? family.variants[next] : family.variants.first();
}

namespace {
// The first variant whose label, else whose tag, equals the choice.
LiveVariantPtr byChoice(const LiveVariantList &variants, const QString &choice)
{
    for (const auto &v : variants) {
        if (v->label == choice)
            return v;
    }
    for (const auto &v : variants) {
        if (v->tag == choice)
            return v;
    }
    return nullptr;
}
} // namespace

LiveVariantPtr LiveGroups::familyPick(const LiveFamily &family, const QString &remembered)
{
    if (!remembered.isEmpty()) {
        if (LiveVariantPtr v = byChoice(family.variants, remembered))
            return v;
    }
    return family.variants.isEmpty() ? nullptr : family.variants.first();
}

QString LiveGroups::rememberKey(const QString &name)
{
    return QStringLiteral("q|") + text::trim(name).toUpper();
}

QList<LiveVariantPtr> LiveGroups::playOrder(const LiveVariantList &variants, const LiveVariantPtr &preferred,
                                            const QString &remembered)
{
    LiveVariantPtr lead = preferred;
    if (!lead && variants.size() > 1 && !remembered.isEmpty())
        lead = byChoice(variants, remembered);
    QList<LiveVariantPtr> out;
    out.reserve(variants.size() + 1);
    if (lead)
        out.append(lead);
    for (int r : {2, 3, 1, 4, 0}) {
        for (const auto &v : variants) {
            if (v->rank == r && v != lead)
                out.append(v);
        }
    }
    return out;
}

// --- Initials --------------------------------------------------------------------------------------------

QString channelInitials(const QString &name)
{
    static const QSet<QString> stopWords{
        QStringLiteral("GLOBO"), QStringLiteral("CANAL"), QStringLiteral("TV"), QStringLiteral("FHD"),
        QStringLiteral("HD"),    QStringLiteral("SD"),    QStringLiteral("4K"), QStringLiteral("H265"),
        QStringLiteral("UHD"),   QStringLiteral("DE"),    QStringLiteral("DA"), QStringLiteral("DO")};

    QString up = name.toUpper();
    for (QChar &c : up) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || (u >= u'\u00c0' && u <= u'\u00da')
                          || u == u' ';
        if (!keep)
            c = u' ';
    }
    // Pieces between runs of blanks; a leading run yields an empty piece 0.
    QList<QStringView> pieces;
    {
        const QStringView v(up);
        qsizetype start = 0;
        qsizetype i = 0;
        while (i < v.size()) {
            if (v[i] == u' ') {
                pieces.append(v.mid(start, i - start));
                while (i < v.size() && v[i] == u' ')
                    ++i;
                start = i;
            } else {
                ++i;
            }
        }
        pieces.append(v.mid(start));
    }

    QString result;
    for (qsizetype i = 0; i < pieces.size() && result.size() < 3; ++i) {
        const QStringView p = pieces[i];
        if (p.isEmpty() || stopWords.contains(p.toString()))
            continue;
        if (i == 1 && p.size() == 2 && isUpperAscii(p[0]) && isUpperAscii(p[1]))
            continue;
        result.append(p[0]);
    }
    if (!result.isEmpty())
        return result;

    QString rest;
    for (QChar c : name) {
        if (!text::isEcmaSpace(c.unicode()))
            rest.append(c);
    }
    // A blank-only name shows the same mark as an empty one.
    if (rest.isEmpty())
        return QStringLiteral("?");
    return text::clip(rest, 2).toUpper();
}
