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

// The tags as a name's end is compared with them, with what rules most of them out at a glance.
struct TagProbe
{
    const char16_t *data;
    qsizetype size;
    char16_t last;
    bool quality;  // one of the six quality names
};
using TagProbes = QVarLengthArray<TagProbe, 32>;

TagProbes probesOf(const QStringList &tags)
{
    TagProbes out;
    for (const QString &t : tags)
        out.append(TagProbe{reinterpret_cast<const char16_t *>(t.constData()), t.size(),
                            t.isEmpty() ? char16_t(0) : char16_t(t.back().unicode()), isQualityName(t)});
    return out;
}

// The first len units of text end with a blank and then t, and something precedes the blank.
bool endsWithBlankTag(QStringView text, qsizetype len, const TagProbe &t)
{
    if (t.size == 0 || t.size + 1 >= len || text[len - 1].unicode() != t.last || text[len - t.size - 1] != u' ')
        return false;
    return std::equal(t.data, t.data + t.size, text.utf16() + (len - t.size));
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

Cut cutTag(const QString &s, QStringView up, const TagProbes &tags)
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
        const TagProbe &t = tags[k];
        if (endsWithBlankTag(up, lenT, t)) {
            const qsizetype ub = lenT - t.size - 1;
            return {sourceLength(s, lenT, ub), ub, k, false};
        }
        if (lenS > 0 && t.quality && endsWithBlankTag(up, lenS, t)) {
            const qsizetype ub = lenS - t.size - 1;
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

LiveVariant::LiveVariant(std::shared_ptr<const LiveStream> stream_, const QString &tag_, const QString &label_,
                         int rank_, bool alt_, qsizetype sourceIndex_)
    : stream(std::move(stream_)), tag(tag_), label(label_), rank(rank_), alt(alt_), sourceIndex(sourceIndex_)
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
    const Cut cut = cutTag(s, up, probesOf(tags));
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

// The distinct tag texts of a build, each with what depends on the text alone. Id 0 is the empty tag;
// equal ids are equal texts, so runs are labelled by comparing numbers.
struct TagTable
{
    struct Tag
    {
        QString text;
        int rank = 0;
        bool alt = false;
        QString badge;  // a group led by this tag shows its quality word, else the tag
        qsizetype prefix = -1;  // "<prefix> <number>": the prefix's id, once parsed (-1: not of that form)
        int number = 0;
    };
    std::vector<Tag> tags;
    QHash<QStringView, qsizetype> byText;  // views into the texts

    qsizetype add(QString text)
    {
        if (const auto it = byText.constFind(text); it != byText.cend())
            return *it;
        Tag t;
        t.text = std::move(text);
        t.rank = LiveGroups::rank(t.text);
        t.alt = LiveGroups::isAlt(t.text);
        const QString word = LiveGroups::qualityWord(t.text);
        t.badge = word.isEmpty() ? t.text : word;
        tags.push_back(std::move(t));
        const qsizetype id = qsizetype(tags.size()) - 1;
        byText.insert(QStringView(tags.back().text), id);
        return id;
    }
    qsizetype find(QStringView text) const { return byText.value(text, -1); }

    // Once every text is in: which texts read "<another text> <number>" (the number as QString::number
    // writes it), the only given labels a renumbered repeat can meet.
    void parseNumbers()
    {
        for (Tag &t : tags) {
            const QStringView s = t.text;
            qsizetype d = s.size();
            while (d > 0 && isDigit(s[d - 1]))
                --d;
            const qsizetype digits = s.size() - d;
            if (digits == 0 || digits > 9 || d == 0 || s[d - 1] != u' ' || (digits > 1 && s[d] == u'0'))
                continue;
            t.prefix = find(s.first(d - 1));
            for (qsizetype j = d; j < s.size(); ++j)
                t.number = t.number * 10 + (s[j].unicode() - u'0');
        }
    }
};

// How a variant's label is made: its tag, its own stream's badge, or a renumbered repeat (kRenumbered + n,
// into the build's list of those).
enum : quint32 { kLabelTag = 0, kLabelBadge = 1, kRenumbered = 2 };

// Labels of a run (stream indices, sorted) as LiveGroups::distinctLabels gives them for the run's tags.
// A repeat numbered "x n" can only meet one of the given labels (what was handed out before is a given
// label, or "y m" with y != x, or with a smaller m for the same x), so no text is made for a candidate.
struct Labeller
{
    const TagTable &table;
    catalogmem::TextArena &arena;
    std::vector<QString> renumbered;
    QHash<quint64, quint32> renumberedIds;  // (tag id, number) -> code

    void label(const quint32 *run, qsizetype n, const std::vector<quint32> &tagOf, std::vector<quint32> &code)
    {
        if (n <= 16) {
            bool distinct = true;
            for (qsizetype i = 1; distinct && i < n; ++i) {
                for (qsizetype j = 0; distinct && j < i; ++j)
                    distinct = tagOf[run[i]] != tagOf[run[j]];
            }
            if (distinct) {
                for (qsizetype i = 0; i < n; ++i)
                    code[run[i]] = kLabelTag;
                return;
            }
        }
        struct Given
        {
            qsizetype tag;
            int counter;
        };
        QVarLengthArray<Given, 32> given;
        QHash<qsizetype, qsizetype> at;  // only once there are many
        QVarLengthArray<qsizetype, 64> idOf(n);
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype t = tagOf[run[i]];
            qsizetype k = -1;
            if (!at.isEmpty()) {
                k = at.value(t, -1);
            } else {
                for (qsizetype j = 0; j < given.size() && k < 0; ++j)
                    if (given[j].tag == t)
                        k = j;
            }
            if (k < 0) {
                k = given.size();
                given.append(Given{t, 0});
                if (!at.isEmpty())
                    at.insert(t, k);
                else if (given.size() > 32)
                    for (qsizetype j = 0; j < given.size(); ++j)
                        at.insert(given[j].tag, j);
            }
            idOf[i] = k;
        }
        QVarLengthArray<qsizetype, 16> numbered;  // the given tags of the form "<tag> <number>"
        for (const Given &g : given)
            if (table.tags[size_t(g.tag)].prefix >= 0)
                numbered.append(g.tag);
        const auto isGiven = [&](qsizetype prefix, int number) {
            for (qsizetype t : numbered)
                if (table.tags[size_t(t)].number == number && table.tags[size_t(t)].prefix == prefix)
                    return true;
            return false;
        };
        for (qsizetype i = 0; i < n; ++i) {
            Given &g = given[idOf[i]];
            if (g.counter == 0) {
                g.counter = 1;
                code[run[i]] = kLabelTag;
                continue;
            }
            int c = g.counter;
            do
                ++c;
            while (isGiven(g.tag, c));
            g.counter = c;
            code[run[i]] = renumber(g.tag, c);
        }
    }

    quint32 renumber(qsizetype tag, int number)
    {
        const quint64 key = (quint64(tag) << 32) | quint32(number);
        if (const auto it = renumberedIds.constFind(key); it != renumberedIds.cend())
            return *it;
        const QString &x = table.tags[size_t(tag)].text;
        char digits[12];
        const int len = std::snprintf(digits, sizeof digits, "%d", number);
        QVarLengthArray<char16_t, 64> buf;
        buf.append(reinterpret_cast<const char16_t *>(x.constData()), x.size());
        buf.append(u' ');
        for (int j = 0; j < len; ++j)
            buf.append(char16_t(digits[j]));
        renumbered.push_back(arena.copy(QStringView(buf.constData(), buf.size())));
        const quint32 code = kRenumbered + quint32(renumbered.size() - 1);
        renumberedIds.insert(key, code);
        return code;
    }
};

// Room for n items in memory advised for huge pages: a build fills tens of MiB it has just allocated.
template <class T>
void reserveHuge(std::vector<T> &v, qsizetype n)
{
    v.reserve(size_t(n));
    catalogmem::adviseHuge(v.data(), v.capacity() * sizeof(T));
}

// Sort keys of a run: higher rank, then not alternative, then lower source index (the variant order).
quint64 orderKey(const TagTable::Tag &tag, qsizetype stream)
{
    return (quint64(4 - tag.rank) << 33) | (quint64(tag.alt) << 32) | quint64(stream);
}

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

    // The texts the build makes (keys, bases, titles, labels) in a few blocks: one allocation for thousands
    // of channels, and as few frees when the build goes.
    qsizetype nameUnits = 0;
    for (const LiveStream &st : list)
        nameUnits += st.name.size() + st.categoryId.size() + st.id.size();
    catalogmem::TextArena arena(std::clamp<qsizetype>(nameUnits * 2 + 64, 256, qsizetype(1) << 20));

    // The tags: once per tag rather than once per stream.
    TagTable table;
    table.add(QString());
    const TagProbes probes = probesOf(tags);
    std::vector<qsizetype> tagId(static_cast<size_t>(tags.size()));
    for (qsizetype k = 0; k < tags.size(); ++k)
        tagId[size_t(k)] = table.add(tags[k]);

    // First walk: which group every stream joins, in the order the groups are created, and its tag.
    struct Seed
    {
        QString key;
        QString base;
        qsizetype stream = 0;  // the stream that made the group
        qsizetype set = -1;  // position in sets, or -1
        qsizetype count = 0;
        qsizetype category = 0;  // position in byCategory
        bool hasArchive = false;
        bool named = false;  // clean and badge copied from the worker's name work
        QString clean;
        QString badge;
    };
    std::vector<Seed> seeds;
    std::vector<quint32> groupOf(static_cast<size_t>(n));
    std::vector<quint32> tagOf(static_cast<size_t>(n), 0);
    // Per distinct id: the group made for its untagged streams, or -1. Untagged streams are grouped by id,
    // so the lookup byId needs anyway finds their group as well.
    std::vector<qint32> untaggedSeed;
    // Tagged streams look up by a key written into a reused buffer (the index's views point into the
    // seeds' keys); "g|" keys and "id|" keys never meet.
    TextIndex tagged;
    const auto taggedKey = [&seeds](qsizetype at) { return QStringView(seeds[size_t(at)].key); };
    const auto idKey = [&ids, &list](qsizetype at) { return QStringView(list[ids._first[size_t(at)]].id); };
    reserveHuge(seeds, useTags ? n / 2 : n);
    ids._first.reserve(size_t(n));
    ids._group.reserve(size_t(n));
    untaggedSeed.reserve(size_t(n));
    ids._index.reserve(n, idKey);
    tagged.reserve(useTags ? n / 2 : 0, taggedKey);
    QVarLengthArray<char16_t, 256> upperBuf;
    QVarLengthArray<char16_t, 256> keyBuf;
    QString upperOwned;
    QString squashedOwned;
    std::vector<char> hasIcon(static_cast<size_t>(n));
    QStringView lastCategory;
    qsizetype category = -1;
    // A new group: what it needs of the stream that makes it, read while that record is at hand.
    const auto newSeed = [&](qsizetype i, const LiveStream &st, QString key, const QString &base) -> Seed & {
        // Lists give a category's streams mostly one after another: look the category up only when it changes.
        if (category < 0 || st.categoryId != lastCategory) {
            category = out->byCategory.indexFor(st.categoryId);
            lastCategory = st.categoryId;
        }
        const bool named = st.nameKeys.ready;
        return seeds.emplace_back(Seed{
            .key = std::move(key),
            .base = base,
            .stream = i,
            .category = category,
            .named = named,
            .clean = named ? st.nameKeys.clean : QString(),
            .badge = named ? st.nameKeys.badge : QString(),
        });
    };
    const auto writeKey = [&keyBuf](const QString &categoryId, QStringView upperBase) {
        keyBuf.clear();
        keyBuf.append(u"g|", 2);
        keyBuf.append(reinterpret_cast<const char16_t *>(categoryId.constData()), categoryId.size());
        keyBuf.append(u'|');
        keyBuf.append(upperBase.utf16(), upperBase.size());
        return QStringView(keyBuf.constData(), keyBuf.size());
    };
    // The hashes and (for the worker's records) the cut of a few streams ahead, so the index slots they
    // look up are on their way from memory by the time their turn comes.
    struct Ahead
    {
        size_t idHash = 0;
        size_t keyHash = 0;
        Cut cut;
        bool cutDone = false;
    };
    constexpr qsizetype kAhead = 8;
    Ahead ahead[kAhead];
    const auto lookAhead = [&](qsizetype j) {
        Ahead &a = ahead[j % kAhead];
        const LiveStream &st = list[j];
        a.idHash = TextIndex::hashOf(st.id);
        ids._index.prefetch(a.idHash);
        a.cutDone = useTags && st.nameKeys.ready;
        if (a.cutDone) {
            const LiveNameKeys &keys = st.nameKeys;
            a.cut = cutTag(keys.squashed, keys.upper, probes);
            if (a.cut.tag >= 0) {
                a.keyHash = TextIndex::hashOf(writeKey(st.categoryId, QStringView(keys.upper).first(a.cut.upperBase)));
                tagged.prefetch(a.keyHash);
            }
        }
    };
    for (qsizetype j = 0; j < std::min(n, kAhead); ++j)
        lookAhead(j);

    for (qsizetype i = 0; i < n; ++i) {
        const LiveStream &st = list[i];
        const Ahead a = ahead[i % kAhead];
        if (i + kAhead < n)
            lookAhead(i + kAhead);
        const size_t idHash = a.idHash;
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
        Cut cut = a.cut;
        QStringView up;
        if (useTags) {
            up = keys.ready ? QStringView(keys.upper) : channelnames::upperOf(s, upperBuf, upperOwned);
            if (!a.cutDone)
                cut = cutTag(s, up, probes);
        }
        qsizetype at;
        if (cut.tag >= 0) {
            const QStringView upperBase = up.first(cut.upperBase);
            const QStringView key = writeKey(st.categoryId, upperBase);
            const size_t hash = a.cutDone ? a.keyHash : TextIndex::hashOf(key);
            at = tagged.find(key, hash, taggedKey);
            if (at < 0) {
                at = qsizetype(seeds.size());
                Seed &seed = newSeed(i, st, arena.copy(key), arena.copy(QStringView(s).first(cut.base)));
                keyBuf.clear();
                keyBuf.append(u"q|", 2);
                keyBuf.append(upperBase.utf16(), upperBase.size());
                const QStringView qualityKey(keyBuf.constData(), keyBuf.size());
                seed.set = out->sets.indexFor(qualityKey, [&] { return arena.copy(qualityKey); });
                tagged.insert(hash, at, taggedKey);
            }
            if (!cut.numbered) {
                tagOf[size_t(i)] = quint32(tagId[size_t(cut.tag)]);
            } else {
                const QStringView text = cut.text(up);
                qsizetype t = table.find(text);
                if (t < 0)
                    t = table.add(arena.copy(text));
                tagOf[size_t(i)] = quint32(t);
            }
        } else {
            at = untaggedSeed[size_t(id)];
            if (at < 0) {
                at = qsizetype(seeds.size());
                keyBuf.clear();
                keyBuf.append(u"id|", 3);
                keyBuf.append(reinterpret_cast<const char16_t *>(st.id.constData()), st.id.size());
                newSeed(i, st, arena.copy(QStringView(keyBuf.constData(), keyBuf.size())), s);
                untaggedSeed[size_t(id)] = qint32(at);
            }
        }
        groupOf[size_t(i)] = quint32(at);
        ids._group[size_t(id)] = quint32(at);
        Seed &seed = seeds[size_t(at)];
        ++seed.count;
        seed.hasArchive = seed.hasArchive || st.hasArchive;
        hasIcon[size_t(i)] = !st.icon.isEmpty();
    }
    table.parseNumbers();

    // Runs of stream indices, each group's and then each set's, in stream order; then sorted into the
    // variant order. The variant pointers laid out the same way follow once the labels are known.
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
    const qsizetype runUnits = setAt[size_t(setCount)];
    std::vector<quint64> order(static_cast<size_t>(runUnits));
    {
        std::vector<qsizetype> groupFill(groupAt);
        std::vector<qsizetype> setFill(setAt.begin(), setAt.end() - 1);
        for (qsizetype i = 0; i < n; ++i) {
            const quint32 g = groupOf[size_t(i)];
            const quint64 key = orderKey(table.tags[size_t(tagOf[size_t(i)])], i);
            const qsizetype set = seeds[g].set;
            if (set >= 0)
                order[size_t(setFill[size_t(set)]++)] = key;
            order[size_t(groupFill[g]++)] = key;
        }
    }
    // The stream indices of the runs, in the same layout.
    std::vector<quint32> runOf(static_cast<size_t>(runUnits));
    const auto sortRun = [&](qsizetype from, qsizetype to) {
        if (to - from > 1)
            std::sort(order.begin() + from, order.begin() + to);
        for (qsizetype p = from; p < to; ++p)
            runOf[size_t(p)] = quint32(order[size_t(p)]);
    };

    auto storage = std::make_shared<Storage>();
    std::vector<LiveVariantPtr> &runs = storage->runs;
    reserveHuge(runs, runUnits);
    runs.resize(size_t(runUnits));
    std::vector<quint32> labelCode(static_cast<size_t>(n), kLabelTag);
    Labeller labeller{table, arena, {}, {}};

    // The groups, in creation order; a category's groups are entered as they come.
    std::vector<LiveGroup> &groups = storage->groups;
    reserveHuge(groups, qsizetype(seeds.size()));
    ids._groups.reserve(seeds.size());
    for (size_t k = 0; k < seeds.size(); ++k) {
        Seed &seed = seeds[k];
        const qsizetype from = groupAt[k];
        sortRun(from, from + seed.count);
        const quint32 *run = runOf.data() + from;
        const LiveStream &firstStream = list[seed.stream];
        const qsizetype lead = run[0];
        const QString *icon = nullptr;
        for (qsizetype p = 0; p < seed.count && !icon; ++p) {
            if (hasIcon[run[p]])
                icon = &list[run[p]].icon;
        }
        // A raw channel's title is the first stream's name squashed: that stream made the group.
        const bool single = seed.count == 1;
        QString title = !single || seed.set >= 0 ? cleanBase(seed.base, arena)
            : !grouping                          ? seed.base
            : seed.named                         ? std::move(seed.clean)
                                                 : cleanOf(firstStream);
        QString badge = !single      ? table.tags[size_t(tagOf[size_t(lead)])].badge
            : seed.named             ? std::move(seed.badge)
                                     : badgeOf(firstStream);
        if (single)
            labelCode[size_t(lead)] = kLabelBadge;
        else
            labeller.label(run, seed.count, tagOf, labelCode);
        groups.push_back(LiveGroup{
            .key = std::move(seed.key),
            .base = std::move(seed.base),
            .raw = !grouping,
            .variants = LiveVariantList(runs.data() + from, seed.count),
            .qualityKey = seed.set >= 0 ? std::optional<QString>(out->sets.keyAt(seed.set)) : std::nullopt,
            .title = std::move(title),
            .badge = std::move(badge),
            .first = std::shared_ptr<const LiveStream>(streams, &firstStream),
            .best = std::shared_ptr<const LiveStream>(streams, &list[lead]),
            .icon = icon ? *icon : QString(),
            .hasArchive = seed.hasArchive,
        });
        LiveGroupPtr &ptr = ids._groups.emplace_back(storage, &groups.back());
        out->byCategory.valueAt(seed.category).append(ptr);
    }

    // After the groups, so the set's labels are the ones that stay.
    for (qsizetype k = 0; k < setCount; ++k) {
        const qsizetype from = setAt[size_t(k)];
        const qsizetype count = setAt[size_t(k) + 1] - from;
        sortRun(from, from + count);
        const quint32 *run = runOf.data() + from;
        if (count > 1)
            labeller.label(run, count, tagOf, labelCode);
        else if (count == 1)
            labelCode[run[0]] = kLabelBadge;
        out->sets.valueAt(k).variants = LiveVariantList(runs.data() + from, count);
    }

    // The variants, in stream order, each with the label that stays; then the runs' pointers to them.
    auto variantBlock = std::make_shared<Mutables>();
    Mutables &variants = *variantBlock;
    reserveHuge(variants, n);
    for (qsizetype i = 0; i < n; ++i) {
        const TagTable::Tag &tag = table.tags[size_t(tagOf[size_t(i)])];
        const quint32 code = labelCode[size_t(i)];
        // Only a channel of one source labels its variant by badge: the channel's own.
        const QString &label = code == kLabelTag ? tag.text
            : code == kLabelBadge                ? groups[groupOf[size_t(i)]].badge
                                                 : labeller.renumbered[code - kRenumbered];
        variants.emplace_back(std::shared_ptr<const LiveStream>(streams, &list[i]), tag.text, label, tag.rank,
                              tag.alt, i);
    }
    for (qsizetype p = 0; p < runUnits; ++p)
        runs[size_t(p)] = LiveVariantPtr(variantBlock, &variants[runOf[size_t(p)]]);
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
