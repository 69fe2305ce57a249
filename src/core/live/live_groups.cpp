#include "core/live/live_groups.h"

#include "core/catalog/channel_names.h"
#include "core/catalog/row_ranges.h"
#include "core/catalog/text_arena.h"
#include "core/json/json.h"
#include "core/text/text.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

bool isUpperAscii(QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; }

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
}  // namespace

// --- Variants --------------------------------------------------------------------------------------------

LiveVariant::LiveVariant(std::shared_ptr<const LiveStream> stream_, QString tag_, qsizetype sourceIndex_)
    : stream(std::move(stream_)), tag(std::move(tag_)), label(tag), rank(LiveGroups::rank(tag)), alt(LiveGroups::isAlt(tag)),
      sourceIndex(sourceIndex_)
{
}

LiveVariant::LiveVariant(const LiveStream &stream_, QString tag_, qsizetype sourceIndex_)
    : LiveVariant(std::make_shared<const LiveStream>(stream_), std::move(tag_), sourceIndex_)
{
}

LiveVariant::LiveVariant(std::shared_ptr<const LiveStream> stream_, const QString &tag_, const QString &label_, int rank_,
                         bool alt_, qsizetype sourceIndex_)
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
        if ((c >= u'0' && c <= u'9') || c == u'\u00b9' || c == u'\u00b2' || c == u'\u00b3' ||
            (c >= u'\u2070' && c <= u'\u2079'))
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

QString cleanChannelName(const QString &name) { return channelnames::cleanName(name); }

QString LiveGroups::singleBadge(const QString &name) { return channelnames::badge(name); }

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
}  // namespace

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

// A block of n items made in place, on several threads, in any order: only the items marked made are
// destroyed with it.
template <class T>
class Slab
{
public:
    explicit Slab(qsizetype n)
        : _data(static_cast<T *>(::operator new(sizeof(T) * size_t(std::max<qsizetype>(n, 1))))), _size(n),
          _made(new char[size_t(std::max<qsizetype>(n, 1))]())
    {
        catalogmem::adviseHuge(_data, sizeof(T) * size_t(n));  // a build fills tens of MiB it has just allocated
    }
    ~Slab()
    {
        for (qsizetype i = 0; i < _size; ++i)
            if (_made[size_t(i)])
                _data[i].~T();
        ::operator delete(_data);
    }
    Slab(const Slab &) = delete;
    Slab &operator=(const Slab &) = delete;

    template <class... Args>
    T &make(qsizetype i, Args &&...args)
    {
        T *p = new (_data + i) T(std::forward<Args>(args)...);
        _made[size_t(i)] = 1;
        return *p;
    }
    T *data() const { return _data; }
    T &operator[](qsizetype i) const { return _data[i]; }

private:
    T *_data;
    qsizetype _size;
    std::unique_ptr<char[]> _made;
};

// What a build keeps besides its maps: the channels, and one block of variant pointers that every channel
// and set views a run of (channels' runs first, then the sets').
struct Storage
{
    Storage(qsizetype groupCount, qsizetype runUnits) : groups(groupCount), runs(runUnits) {}
    Slab<LiveGroup> groups;
    Slab<LiveVariantPtr> runs;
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

// Copies of the tag table's texts that one thread hands out. Texts shared by thousands of records would
// have every thread count references on the same few words of memory.
class LocalTexts
{
public:
    explicit LocalTexts(size_t size) : _texts(size) {}
    const QString &of(size_t id, const QString &text)
    {
        QString &mine = _texts[id];
        if (mine.isNull() && !text.isNull())
            mine = QString(text.constData(), text.size());
        return mine;
    }

private:
    std::vector<QString> _texts;
};

// How a variant's label is made: its tag (null), its own channel's badge (kBadge), or a renumbered repeat
// (the text, held by the labeller that made it).
const QString badgeMark;
const QString *const kBadge = &badgeMark;
using LabelCode = const QString *;

// Labels of a run (stream indices, sorted) as LiveGroups::distinctLabels gives them for the run's tags.
// A repeat numbered "x n" can only meet one of the given labels (what was handed out before is a given
// label, or "y m" with y != x, or with a smaller m for the same x), so no text is made for a candidate.
// One per thread.
struct Labeller
{
    const TagTable &table;
    catalogmem::TextArena &arena;
    std::deque<QString> renumbered;
    QHash<quint64, LabelCode> renumberedIds;  // (tag id, number) -> text

    void label(const quint32 *run, qsizetype n, const quint32 *tagOf, LabelCode *code)
    {
        if (n <= 16) {
            bool distinct = true;
            for (qsizetype i = 1; distinct && i < n; ++i) {
                for (qsizetype j = 0; distinct && j < i; ++j)
                    distinct = tagOf[run[i]] != tagOf[run[j]];
            }
            if (distinct) {
                for (qsizetype i = 0; i < n; ++i)
                    code[run[i]] = nullptr;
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
                code[run[i]] = nullptr;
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

    LabelCode renumber(qsizetype tag, int number)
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
        const QString *text = &renumbered.emplace_back(arena.copy(QStringView(buf.constData(), buf.size())));
        renumberedIds.insert(key, text);
        return text;
    }
};

// Sort keys of a run: higher rank, then not alternative, then lower source index (the variant order).
quint64 orderKey(const TagTable::Tag &tag, qsizetype stream)
{
    return (quint64(4 - tag.rank) << 33) | (quint64(tag.alt) << 32) | quint64(stream);
}

// What the first pass learns of each stream, on several threads: its names, hashes and tag cut.
struct Pre
{
    const QString *name;  // squashed
    const QString *upper;  // its upper case; null when no tags are used
    size_t idHash;
    size_t keyHash;  // of "g|<category>|<BASE>", for a cut name
    size_t setHash;  // of "q|<BASE>"
    qint32 base;  // the base's length in name and in upper
    qint32 upperBase;
    qint32 tag;  // into the tags, -1 when the name is not cut
    bool numbered;
    bool hasIcon;
};

QStringView writeKey(QVarLengthArray<char16_t, 256> &buf, QStringView categoryId, QStringView upperBase)
{
    buf.clear();
    buf.append(u"g|", 2);
    buf.append(categoryId.utf16(), categoryId.size());
    buf.append(u'|');
    buf.append(upperBase.utf16(), upperBase.size());
    return QStringView(buf.constData(), buf.size());
}

QStringView writeQualityKey(QVarLengthArray<char16_t, 256> &buf, QStringView upperBase)
{
    buf.clear();
    buf.append(u"q|", 2);
    buf.append(upperBase.utf16(), upperBase.size());
    return QStringView(buf.constData(), buf.size());
}

// key == "g|" + categoryId + "|" + upperBase, without writing the right side out.
bool isGroupKey(QStringView key, QStringView categoryId, QStringView upperBase)
{
    const qsizetype c = categoryId.size();
    if (key.size() != 3 + c + upperBase.size())
        return false;
    return key.sliced(2, c) == categoryId && key[2 + c] == u'|' && key.sliced(3 + c) == upperBase;
}

// Threads of one step of a build, each with the shared owners of its own: the references thousands of
// pointers take are then counted on memory of that thread only.
template <class Owned>
std::shared_ptr<const void> ownerOf(const Owned &owned)
{
    return std::make_shared<const Owned>(owned);
}

// A build's last reference most often goes on the GUI thread, when a newer catalog's build takes its
// place: freeing its channels and variants, and the stream list when it holds the last reference, takes
// longer than a frame there. That thread hands it to a thread of its own.
void releaseBuild(const LiveBuild *build)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && catalogmem::freeAside([build] { delete build; }))
        return;
    delete build;
}

}  // namespace

LiveBuildPtr LiveGroups::build(SharedList<LiveStream> streams, const QStringList &tags, bool grouping)
{
    if (!streams)
        streams = shareList(QList<LiveStream>());
    const QList<LiveStream> &list = *streams;
    const qsizetype n = list.size();
    const bool useTags = grouping && !tags.isEmpty();

    std::shared_ptr<LiveBuild> out(new LiveBuild, releaseBuild);
    out->streams = streams;
    LiveIdMap &ids = out->byId;
    ids._streams = &list;

    // The tags: once per tag rather than once per stream.
    TagTable table;
    table.add(QString());
    const TagProbes probes = probesOf(tags);
    std::vector<qsizetype> tagId(static_cast<size_t>(tags.size()));
    for (qsizetype k = 0; k < tags.size(); ++k)
        tagId[size_t(k)] = table.add(tags[k]);

    // First pass, on several threads: each stream's names, hashes and tag, which depend on it alone.
    // Records built by hand get their name work done here, into texts each thread keeps.
    std::unique_ptr<Pre[]> preBlock(new Pre[size_t(std::max<qsizetype>(n, 1))]);
    Pre *const pre = preBlock.get();
    catalogmem::adviseHuge(pre, sizeof(Pre) * size_t(n));
    rowranges::Chunks streamChunks(n);
    std::vector<std::deque<QString>> ownNames(size_t(streamChunks.threads()));
    rowranges::run(streamChunks.threads(), [&](int thread) {
        std::deque<QString> &own = ownNames[size_t(thread)];
        QVarLengthArray<char16_t, 256> buf;
        for (qsizetype c = 0; streamChunks.next(c);) {
            for (qsizetype i = streamChunks.begin(c), end = streamChunks.end(c); i < end; ++i) {
                const LiveStream &st = list[i];
                const LiveNameKeys &keys = st.nameKeys;
                Pre &p = pre[i];
                if (keys.ready) {
                    p.name = &keys.squashed;
                    p.upper = &keys.upper;
                } else {
                    p.name = &own.emplace_back(channelnames::squashed(st.name));
                    p.upper = useTags ? &own.emplace_back(channelnames::upper(*p.name)) : nullptr;
                }
                p.idHash = TextIndex::hashOf(st.id);
                p.hasIcon = !st.icon.isEmpty();
                p.tag = -1;
                p.numbered = false;
                if (!useTags)
                    continue;
                const Cut cut = cutTag(*p.name, *p.upper, probes);
                if (cut.tag < 0)
                    continue;
                p.tag = qint32(cut.tag);
                p.numbered = cut.numbered;
                p.base = qint32(cut.base);
                p.upperBase = qint32(cut.upperBase);
                const QStringView upperBase = QStringView(*p.upper).first(cut.upperBase);
                p.keyHash = TextIndex::hashOf(writeKey(buf, st.categoryId, upperBase));
                p.setHash = TextIndex::hashOf(writeQualityKey(buf, upperBase));
            }
        }
    });

    // The texts this pass makes (the tagged channels' keys, the sets' keys, numbered tags) in a few blocks.
    catalogmem::TextArena arena(std::clamp<qsizetype>(n * 32 + 64, 256, qsizetype(1) << 20));

    // Second pass, in order: which channel every stream joins, in the order the channels are created.
    // Each channel and set keeps its streams as a chain from the latest back to the first.
    struct Seed
    {
        QString key;  // tagged channels only; the others are keyed by id later
        quint32 stream = 0;  // the stream that made the channel
        qint32 set = -1;  // position in sets, or -1
        quint32 count = 0;
        quint32 category = 0;  // position in byCategory
        quint32 last = 0;  // the latest stream
        bool hasArchive = false;
    };
    constexpr quint32 kNone = ~quint32(0);
    std::vector<Seed> seeds;
    seeds.reserve(size_t(n));
    catalogmem::adviseHuge(seeds.data(), seeds.capacity() * sizeof(Seed));
    std::unique_ptr<quint32[]> groupOfBlock(new quint32[size_t(std::max<qsizetype>(n, 1))]);
    std::unique_ptr<quint32[]> tagOfBlock(new quint32[size_t(std::max<qsizetype>(n, 1))]);
    std::unique_ptr<quint32[]> prevInGroupBlock(new quint32[size_t(std::max<qsizetype>(n, 1))]);
    std::unique_ptr<quint32[]> prevInSetBlock(new quint32[size_t(std::max<qsizetype>(n, 1))]);
    quint32 *const groupOf = groupOfBlock.get();
    quint32 *const tagOf = tagOfBlock.get();
    quint32 *const prevInGroup = prevInGroupBlock.get();
    quint32 *const prevInSet = prevInSetBlock.get();
    std::vector<quint32> setLast, setCount;
    // Per distinct id: the channel made for its untagged streams, or -1. Untagged streams are grouped by
    // id, so the lookup byId needs anyway finds their channel as well.
    std::vector<qint32> untaggedSeed;
    // Tagged streams look up by their key, compared in pieces with the channels' keys; "g|" keys and "id|"
    // keys never meet.
    TextIndex tagged;
    const auto taggedKey = [&seeds](qsizetype at) { return QStringView(seeds[size_t(at)].key); };
    const auto idKey = [&ids, &list](qsizetype at) { return QStringView(list[ids._first[size_t(at)]].id); };
    ids._first.reserve(size_t(n));
    ids._group.reserve(size_t(n));
    untaggedSeed.reserve(size_t(n));
    ids._index.reserve(n, idKey);
    tagged.reserve(useTags ? n / 2 : 0, taggedKey);
    QVarLengthArray<char16_t, 256> keyBuf;
    QStringView lastCategory;
    qsizetype category = -1;
    const auto newSeed = [&](qsizetype i, const LiveStream &st) -> Seed & {
        // Lists give a category's streams mostly one after another: look the category up only when it changes.
        if (category < 0 || st.categoryId != lastCategory) {
            category = out->byCategory.indexFor(st.categoryId);
            lastCategory = st.categoryId;
        }
        Seed &seed = seeds.emplace_back();
        seed.stream = quint32(i);
        seed.category = quint32(category);
        return seed;
    };
    // The index slots a few streams ahead are on their way from memory by the time their turn comes, and
    // the channel a slot names a few streams later.
    constexpr qsizetype kAhead = 8;
    constexpr qsizetype kSeedAhead = 4;
    const auto lookAhead = [&](qsizetype j) {
        ids._index.prefetch(pre[j].idHash);
        if (pre[j].tag >= 0)
            tagged.prefetch(pre[j].keyHash);
    };
    const auto seedAhead = [&](qsizetype j) {
        if (pre[j].tag < 0)
            return;
        const qsizetype k = tagged.peek(pre[j].keyHash);
        if (k >= 0 && size_t(k) < seeds.size())
            TextIndex::prefetchLine(seeds[size_t(k)].key.constData());
    };
    for (qsizetype j = 0; j < std::min(n, kAhead); ++j)
        lookAhead(j);

    for (qsizetype i = 0; i < n; ++i) {
        if (i + kAhead < n)
            lookAhead(i + kAhead);
        if (i + kSeedAhead < n)
            seedAhead(i + kSeedAhead);
        const LiveStream &st = list[i];
        const Pre &p = pre[i];
        qsizetype id = ids._index.find(st.id, p.idHash, idKey);
        if (id < 0) {
            id = qsizetype(ids._first.size());
            ids._first.push_back(quint32(i));
            ids._group.push_back(0);
            untaggedSeed.push_back(-1);
            ids._index.insert(p.idHash, id, idKey);
        }
        qsizetype at;
        if (p.tag >= 0) {
            const QStringView upperBase = QStringView(*p.upper).first(p.upperBase);
            at = tagged.findIf(p.keyHash,
                               [&](qsizetype k) { return isGroupKey(seeds[size_t(k)].key, st.categoryId, upperBase); });
            if (at < 0) {
                at = qsizetype(seeds.size());
                Seed &seed = newSeed(i, st);
                seed.key = arena.copy(writeKey(keyBuf, st.categoryId, upperBase));
                const QStringView qualityKey = writeQualityKey(keyBuf, upperBase);
                seed.set = qint32(out->sets.indexFor(qualityKey, p.setHash, [&] { return arena.copy(qualityKey); }));
                if (size_t(seed.set) == setLast.size()) {
                    setLast.push_back(kNone);
                    setCount.push_back(0);
                }
                tagged.insert(p.keyHash, at, taggedKey);
            }
            if (!p.numbered) {
                tagOf[i] = quint32(tagId[size_t(p.tag)]);
            } else {
                const QStringView text = QStringView(*p.upper).sliced(p.upperBase + 1);
                qsizetype t = table.find(text);
                if (t < 0)
                    t = table.add(arena.copy(text));
                tagOf[i] = quint32(t);
            }
            const size_t set = size_t(seeds[size_t(at)].set);
            prevInSet[i] = setLast[set];
            setLast[set] = quint32(i);
            ++setCount[set];
        } else {
            at = untaggedSeed[size_t(id)];
            if (at < 0) {
                at = qsizetype(seeds.size());
                newSeed(i, st);
                untaggedSeed[size_t(id)] = qint32(at);
            }
            tagOf[i] = 0;
        }
        groupOf[i] = quint32(at);
        ids._group[size_t(id)] = quint32(at);
        Seed &seed = seeds[size_t(at)];
        prevInGroup[i] = seed.last;  // read only while the count says there is one
        seed.last = quint32(i);
        ++seed.count;
        seed.hasArchive = seed.hasArchive || st.hasArchive;
    }
    table.parseNumbers();

    // The runs of stream indices, each channel's and then each set's; their pointers lie the same way.
    const qsizetype groupCount = qsizetype(seeds.size());
    const qsizetype setCountAll = out->sets.size();
    std::vector<qsizetype> groupAt(static_cast<size_t>(groupCount));
    std::vector<qsizetype> setAt(static_cast<size_t>(setCountAll));
    qsizetype runUnits = 0;
    for (qsizetype k = 0; k < groupCount; ++k) {
        groupAt[size_t(k)] = runUnits;
        runUnits += seeds[size_t(k)].count;
    }
    for (qsizetype k = 0; k < setCountAll; ++k) {
        setAt[size_t(k)] = runUnits;
        runUnits += setCount[size_t(k)];
    }
    std::unique_ptr<quint32[]> runOfBlock(new quint32[size_t(std::max<qsizetype>(runUnits, 1))]);
    quint32 *const runOf = runOfBlock.get();
    // The chain of a run back to its first stream, in the variant order.
    const auto sortRun = [&](qsizetype from, qsizetype count, quint32 last, const quint32 *prev,
                             std::vector<quint64> &keys) {
        if (count == 1) {
            runOf[from] = last;
            return;
        }
        keys.resize(size_t(count));
        quint32 s = last;
        for (qsizetype p = count; p-- > 0;) {
            keys[size_t(p)] = orderKey(table.tags[tagOf[s]], s);
            s = prev[s];
        }
        std::sort(keys.begin(), keys.end());
        for (qsizetype p = 0; p < count; ++p)
            runOf[from + p] = quint32(keys[size_t(p)]);
    };

    auto storage = std::make_shared<Storage>(groupCount, runUnits);
    Slab<LiveGroup> &groups = storage->groups;
    Slab<LiveVariantPtr> &runs = storage->runs;
    std::unique_ptr<LabelCode[]> groupCodeBlock(new LabelCode[size_t(std::max<qsizetype>(n, 1))]);
    std::unique_ptr<LabelCode[]> setCodeBlock(new LabelCode[size_t(std::max<qsizetype>(n, 1))]);
    LabelCode *const groupCode = groupCodeBlock.get();
    LabelCode *const setCode = setCodeBlock.get();
    ids._groups.resize(size_t(groupCount));

    // Third pass, on several threads: each channel finished (its run in the variant order, title, badge,
    // icon, labels), then each set's run ordered and labelled. A stream's channel and set label it apart;
    // the set's label is the one that stays.
    struct Finisher
    {
        Finisher(const TagTable &table, qsizetype blockUnits, const std::shared_ptr<const void> &streamsOwner,
                 const std::shared_ptr<const void> &storageOwner)
            : arena(blockUnits), labeller{table, arena, {}, {}}, badges(table.tags.size()), streams(streamsOwner),
              storage(storageOwner)
        {
        }
        catalogmem::TextArena arena;
        Labeller labeller;
        LocalTexts badges;
        std::shared_ptr<const void> streams;
        std::shared_ptr<const void> storage;
        std::vector<quint64> keys;
    };
    rowranges::Chunks itemChunks(groupCount + setCountAll);
    std::vector<std::unique_ptr<Finisher>> finishers(size_t(itemChunks.threads()));
    const qsizetype finisherUnits = std::clamp<qsizetype>(groupCount * 80 / itemChunks.threads() + 64, 256,
                                                          qsizetype(1) << 20);
    const auto finishGroup = [&](qsizetype k, Finisher &f) {
        Seed &seed = seeds[size_t(k)];
        const qsizetype from = groupAt[size_t(k)];
        const qsizetype count = seed.count;
        sortRun(from, count, seed.last, prevInGroup, f.keys);
        const quint32 *run = runOf + from;
        const LiveStream &firstStream = list[seed.stream];
        const Pre &made = pre[seed.stream];
        const quint32 lead = run[0];
        const QString *icon = nullptr;
        for (qsizetype p = 0; p < count && !icon; ++p) {
            if (pre[run[p]].hasIcon)
                icon = &list[run[p]].icon;
        }
        const bool single = count == 1;
        const bool tagged = seed.set >= 0;
        QString key = tagged ? std::move(seed.key) : QString();
        if (!tagged) {
            QVarLengthArray<char16_t, 64> buf;
            buf.append(u"id|", 3);
            buf.append(reinterpret_cast<const char16_t *>(firstStream.id.constData()), firstStream.id.size());
            key = f.arena.copy(QStringView(buf.constData(), buf.size()));
        }
        QString base = tagged ? f.arena.copy(QStringView(*made.name).first(made.base)) : *made.name;
        // A raw channel's title is the first stream's name squashed: that stream made the channel.
        QString title;
        if (!single || tagged) {
            const auto [begin, cut] = channelnames::cleanBounds(base);
            title = begin == 0 && cut == base.size() ? base : f.arena.copy(QStringView(base).sliced(begin, cut - begin));
        } else if (!grouping) {
            title = base;
        } else {
            title = firstStream.nameKeys.ready ? firstStream.nameKeys.clean : channelnames::cleanName(firstStream.name);
        }
        QString badge = !single                      ? f.badges.of(tagOf[lead], table.tags[tagOf[lead]].badge)
                        : firstStream.nameKeys.ready ? firstStream.nameKeys.badge
                                                     : channelnames::badge(firstStream.name);
        if (single)
            groupCode[lead] = kBadge;
        else
            f.labeller.label(run, count, tagOf, groupCode);
        LiveGroup &g = groups.make(
            k, LiveGroup{
                   .key = std::move(key),
                   .base = std::move(base),
                   .raw = !grouping,
                   .variants = LiveVariantList(runs.data() + from, count),
                   .qualityKey = tagged ? std::optional<QString>(f.arena.copy(out->sets.keyAt(seed.set))) : std::nullopt,
                   .title = std::move(title),
                   .badge = std::move(badge),
                   .first = std::shared_ptr<const LiveStream>(f.streams, &firstStream),
                   .best = std::shared_ptr<const LiveStream>(f.streams, &list[lead]),
                   .icon = icon ? *icon : QString(),
                   .hasArchive = seed.hasArchive,
               });
        ids._groups[size_t(k)] = LiveGroupPtr(f.storage, &g);
    };
    const auto finishSet = [&](qsizetype k, Finisher &f) {
        const qsizetype from = setAt[size_t(k)];
        const qsizetype count = setCount[size_t(k)];
        sortRun(from, count, setLast[size_t(k)], prevInSet, f.keys);
        const quint32 *run = runOf + from;
        if (count > 1)
            f.labeller.label(run, count, tagOf, setCode);
        else if (count == 1)
            setCode[run[0]] = kBadge;
    };
    const std::shared_ptr<const void> storageOwner = storage;
    rowranges::run(itemChunks.threads(), [&](int thread) {
        Finisher &f = *(finishers[size_t(thread)] = std::make_unique<Finisher>(table, finisherUnits, ownerOf(streams),
                                                                               ownerOf(storageOwner)));
        for (qsizetype c = 0; itemChunks.next(c);) {
            for (qsizetype item = itemChunks.begin(c), end = itemChunks.end(c); item < end; ++item) {
                if (item < groupCount)
                    finishGroup(item, f);
                else
                    finishSet(item - groupCount, f);
            }
        }
    });

    // Fourth pass, on several threads: the variants, each with its tag's label (the others follow), and
    // the runs' pointers to them.
    auto variantBlock = std::make_shared<Slab<LiveVariant>>(n);
    Slab<LiveVariant> &variants = *variantBlock;
    rowranges::Chunks unitChunks(n + runUnits);
    rowranges::run(unitChunks.threads(), [&](int) {
        const std::shared_ptr<const void> streamsOwner = ownerOf(streams);
        const std::shared_ptr<const void> variantsOwner = ownerOf(variantBlock);
        LocalTexts tagTexts(table.tags.size());
        for (qsizetype c = 0; unitChunks.next(c);) {
            for (qsizetype item = unitChunks.begin(c), end = unitChunks.end(c); item < end; ++item) {
                if (item >= n) {
                    const qsizetype p = item - n;
                    runs.make(p, variantsOwner, &variants[runOf[p]]);
                    continue;
                }
                const qsizetype i = item;
                const TagTable::Tag &tag = table.tags[tagOf[i]];
                const QString &text = tagTexts.of(tagOf[i], tag.text);
                const LabelCode code = pre[i].tag >= 0 ? setCode[i] : groupCode[i];
                variants.make(i, std::shared_ptr<const LiveStream>(streamsOwner, &list[i]), text, code ? QString() : text,
                              tag.rank, tag.alt, i);
            }
        }
    });

    // Last, on this thread: the categories' channels in creation order, the labels not of a tag, the sets'
    // runs.
    for (qsizetype k = 0; k < groupCount; ++k)
        out->byCategory.valueAt(seeds[size_t(k)].category).append(ids._groups[size_t(k)]);
    for (qsizetype i = 0; i < n; ++i) {
        const LabelCode code = pre[i].tag >= 0 ? setCode[i] : groupCode[i];
        if (code == kBadge)
            variants[i].label = groups[groupOf[i]].badge;
        else if (code)
            variants[i].label = *code;
    }
    for (qsizetype k = 0; k < setCountAll; ++k)
        out->sets.valueAt(k).variants = LiveVariantList(runs.data() + setAt[size_t(k)], setCount[size_t(k)]);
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
}  // namespace

LiveVariantPtr LiveGroups::familyPick(const LiveFamily &family, const QString &remembered)
{
    if (!remembered.isEmpty()) {
        if (LiveVariantPtr v = byChoice(family.variants, remembered))
            return v;
    }
    return family.variants.isEmpty() ? nullptr : family.variants.first();
}

QString LiveGroups::rememberKey(const QString &name) { return QStringLiteral("q|") + text::trim(name).toUpper(); }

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
    static const QSet<QString> stopWords{QStringLiteral("GLOBO"), QStringLiteral("CANAL"), QStringLiteral("TV"),
                                         QStringLiteral("FHD"),   QStringLiteral("HD"),    QStringLiteral("SD"),
                                         QStringLiteral("4K"),    QStringLiteral("H265"),  QStringLiteral("UHD"),
                                         QStringLiteral("DE"),    QStringLiteral("DA"),    QStringLiteral("DO")};

    QString up = name.toUpper();
    for (QChar &c : up) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || (u >= u'\u00c0' && u <= u'\u00da') ||
                          u == u' ';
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
