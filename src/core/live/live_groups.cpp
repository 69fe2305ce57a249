#include "core/live/live_groups.h"

#include "core/catalog/channel_names.h"
#include "core/catalog/text_arena.h"
#include "core/json/json.h"
#include "core/text/text.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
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

void applyLabels(const QList<LiveVariantPtr> &variants, Mutables &all)
{
    // Mostly the tags differ already and are the labels as they stand.
    if (variants.size() <= 16) {
        bool distinct = true;
        for (qsizetype i = 1; distinct && i < variants.size(); ++i) {
            for (qsizetype j = 0; distinct && j < i; ++j)
                distinct = variants[i]->tag != variants[j]->tag;
        }
        if (distinct) {
            for (const auto &v : variants)
                all[size_t(v->sourceIndex)].label = v->tag;
            return;
        }
    }
    QStringList tags;
    tags.reserve(variants.size());
    for (const auto &v : variants)
        tags.append(v->tag);
    const QStringList labels = LiveGroups::distinctLabels(tags);
    for (qsizetype i = 0; i < variants.size(); ++i)
        all[size_t(variants[i]->sourceIndex)].label = labels[i];
}

// The variant order is total (source indexes differ within a build), so any sort gives the one stable
// result; std::sort does it without the temporary buffer a stable sort takes for every channel.
void sortVariants(QList<LiveVariantPtr> &variants)
{
    if (variants.size() < 2)
        return;
    std::sort(variants.begin(), variants.end(), [](const LiveVariantPtr &a, const LiveVariantPtr &b) {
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

void finishGroup(LiveGroup &g, Mutables &all, catalogmem::TextArena &arena)
{
    g.first = g.variants.first()->stream;
    sortVariants(g.variants);
    g.best = g.variants.first()->stream;
    for (const auto &v : std::as_const(g.variants)) {
        if (g.icon.isEmpty() && !v->stream->icon.isEmpty())
            g.icon = v->stream->icon;
        if (v->stream->hasArchive)
            g.hasArchive = true;
    }
    if (g.variants.size() == 1) {
        if (g.qualityKey)
            g.title = cleanBase(g.base, arena);
        else if (g.raw)
            g.title = g.base;  // the first stream's name squashed: that stream made the group
        else
            g.title = cleanOf(*g.first);
        g.badge = badgeOf(*g.first);
        all[size_t(g.variants.first()->sourceIndex)].label = g.badge;
    } else {
        g.title = cleanBase(g.base, arena);
        applyLabels(g.variants, all);
        const QString &tag = g.variants.first()->tag;
        const QString word = LiveGroups::qualityWord(tag);
        g.badge = word.isEmpty() ? tag : word;
    }
}

// The split of a squashed name s with its upper case up: the base's length in s and in up, and the tag.
struct Cut
{
    qsizetype base = 0;
    qsizetype upperBase = 0;
    QString tag;
    qsizetype tagIndex = -1;  // the position in the tag list of a tag taken as it stands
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
            return {sourceLength(s, lenT, ub), ub, t, k};
        }
        if (lenS > 0 && (quality ? (*quality)[size_t(k)] != 0 : isQualityName(t)) && endsWithBlankTag(up, lenS, t)) {
            const qsizetype ub = lenS - t.size() - 1;
            return {sourceLength(s, lenT, ub), ub, up.sliced(lenS - t.size()).toString()};
        }
    }
    return {s.size(), lenT, QString()};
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
    const Cut cut = cutTag(s, channelnames::upperOf(s, buf, owned), tags);
    return {cut.base == s.size() ? s : s.left(cut.base), cut.tag};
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

LiveBuildPtr LiveGroups::build(SharedList<LiveStream> streams, const QStringList &tags, bool grouping)
{
    if (!streams)
        streams = shareList(QList<LiveStream>());
    const QList<LiveStream> &list = *streams;
    const qsizetype n = list.size();
    const bool useTags = grouping && !tags.isEmpty();

    auto out = std::make_shared<LiveBuild>();
    out->streams = streams;

    // First walk: which group every stream joins, in the order the groups are created.
    struct Seed
    {
        QString key;
        QString base;
        QString categoryId;
        QString qualityKey;
        qsizetype set = -1;  // position in sets, or -1
        qsizetype count = 0;
        qsizetype stream = 0;  // the stream that made the group
    };
    std::vector<Seed> seeds;
    std::vector<qsizetype> groupOf(static_cast<size_t>(n));
    std::vector<QString> tagOf(static_cast<size_t>(n));
    // "g|" keys and "id|" keys never meet, so the two kinds look up apart: untagged streams by bare id,
    // tagged ones by a key written into a reused buffer (the map's views point into the seeds' keys).
    TextIndex tagged;
    TextIndex untagged;
    const auto taggedKey = [&seeds](qsizetype at) { return QStringView(seeds[size_t(at)].key); };
    const auto untaggedKey = [&seeds, &list](qsizetype at) { return QStringView(list[seeds[size_t(at)].stream].id); };
    seeds.reserve(size_t(n / 2));
    tagged.reserve(useTags ? n / 2 : 0, taggedKey);
    untagged.reserve(useTags ? n / 2 : n, untaggedKey);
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

    // What depends on the tag alone, once per tag rather than once per stream.
    std::vector<char> qualityTag(size_t(tags.size()));
    std::vector<int> tagRank(size_t(tags.size()));
    std::vector<char> tagAlt(size_t(tags.size()));
    for (qsizetype k = 0; k < tags.size(); ++k) {
        qualityTag[size_t(k)] = isQualityName(tags[k]);
        tagRank[size_t(k)] = rank(tags[k]);
        tagAlt[size_t(k)] = isAlt(tags[k]);
    }
    std::vector<qsizetype> tagIndexOf(static_cast<size_t>(n), -1);

    for (qsizetype i = 0; i < n; ++i) {
        const LiveStream &st = list[i];
        // The worker did the tag-independent name work already, unless the record was built by hand.
        const LiveNameKeys &keys = st.nameKeys;
        const QString &s = keys.ready ? keys.squashed : (squashedOwned = channelnames::squashed(st.name));
        Cut cut;
        QStringView up;
        if (useTags) {
            up = keys.ready ? QStringView(keys.upper) : channelnames::upperOf(s, upperBuf, upperOwned);
            cut = cutTag(s, up, tags, &qualityTag);
        }
        qsizetype at;
        if (!cut.tag.isEmpty()) {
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
                Seed seed;
                seed.key = arena.copy(key);
                seed.base = cut.base == s.size() ? s : arena.copy(QStringView(s).first(cut.base));
                seed.categoryId = st.categoryId;
                keyBuf.clear();
                keyBuf.append(u"q|", 2);
                keyBuf.append(upperBase.utf16(), upperBase.size());
                seed.qualityKey = arena.copy(QStringView(keyBuf.constData(), keyBuf.size()));
                seed.set = out->sets.indexFor(seed.qualityKey);
                seed.stream = i;
                seeds.push_back(std::move(seed));
                tagged.insert(hash, at, taggedKey);
            }
        } else {
            const size_t hash = TextIndex::hashOf(st.id);
            at = untagged.find(st.id, hash, untaggedKey);
            if (at < 0) {
                at = qsizetype(seeds.size());
                Seed seed;
                keyBuf.clear();
                keyBuf.append(u"id|", 3);
                keyBuf.append(reinterpret_cast<const char16_t *>(st.id.constData()), st.id.size());
                seed.key = arena.copy(QStringView(keyBuf.constData(), keyBuf.size()));
                seed.base = s;
                seed.categoryId = st.categoryId;
                seed.stream = i;
                seeds.push_back(std::move(seed));
                untagged.insert(hash, at, untaggedKey);
            }
        }
        groupOf[size_t(i)] = at;
        tagOf[size_t(i)] = std::move(cut.tag);
        tagIndexOf[size_t(i)] = cut.tagIndex;
        ++seeds[size_t(at)].count;
    }

    // The variants and groups live in one block each; every pointer handed out shares its block.
    auto variantBlock = std::make_shared<Mutables>();
    Mutables &variants = *variantBlock;
    variants.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype k = tagIndexOf[size_t(i)];
        if (k < 0) {
            variants.emplace_back(std::shared_ptr<const LiveStream>(streams, &list[i]), std::move(tagOf[size_t(i)]), i);
            continue;
        }
        LiveVariant &v = variants.emplace_back(std::shared_ptr<const LiveStream>(streams, &list[i]), QString(), i);
        v.tag = std::move(tagOf[size_t(i)]);
        v.label = v.tag;
        v.rank = tagRank[size_t(k)];
        v.alt = tagAlt[size_t(k)];
    }

    auto groupBlock = std::make_shared<std::vector<LiveGroup>>(seeds.size());
    std::vector<LiveGroup> &groups = *groupBlock;
    std::vector<LiveGroupPtr> groupPtrs;
    groupPtrs.reserve(seeds.size());
    QString lastCategory;
    qsizetype category = 0;
    for (size_t k = 0; k < seeds.size(); ++k) {
        Seed &seed = seeds[k];
        LiveGroup &g = groups[k];
        g.key = std::move(seed.key);
        g.base = std::move(seed.base);
        g.raw = !grouping;
        if (seed.set >= 0)
            g.qualityKey = std::move(seed.qualityKey);
        g.variants.reserve(seed.count);
        groupPtrs.emplace_back(groupBlock, &g);
        // Lists give a category's streams mostly one after another: look the category up only when it changes.
        if (k == 0 || seed.categoryId != lastCategory) {
            category = out->byCategory.indexFor(seed.categoryId);
            lastCategory = seed.categoryId;
        }
        out->byCategory.valueAt(category).append(groupPtrs.back());
    }

    out->byId.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const size_t at = size_t(groupOf[size_t(i)]);
        LiveVariantPtr v(variantBlock, &variants[size_t(i)]);
        groups[at].variants.append(v);
        if (seeds[at].set >= 0)
            out->sets.valueAt(seeds[at].set).variants.append(std::move(v));
        out->byId.insert(list[i].id, groupPtrs[at]);
    }

    for (LiveGroup &g : groups)
        finishGroup(g, variants, arena);

    // After the groups, so the set's labels are the ones that stay.
    for (qsizetype k = 0; k < out->sets.size(); ++k) {
        QList<LiveVariantPtr> &vs = out->sets.valueAt(k).variants;
        sortVariants(vs);
        if (vs.size() > 1)
            applyLabels(vs, variants);
        else if (vs.size() == 1)
            variants[size_t(vs.first()->sourceIndex)].label = badgeOf(*vs.first()->stream);
    }
    return out;
}

// --- Families and play order -----------------------------------------------------------------------------

QList<LiveFamily> LiveGroups::families(const QList<LiveVariantPtr> &variants)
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
LiveVariantPtr byChoice(const QList<LiveVariantPtr> &variants, const QString &choice)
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

QList<LiveVariantPtr> LiveGroups::playOrder(const QList<LiveVariantPtr> &variants, const LiveVariantPtr &preferred,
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
