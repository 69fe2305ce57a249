// Live channel grouping: the quality tag of a channel name, channels made of their quality variants,
// labels and badges, quality families, the order in which a channel's sources are tried, and the initials
// shown in place of a missing logo. Everything here is a pure computation on immutable input.
#pragma once

#include "core/catalog/records.h"
#include "core/live/ordered_map.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class JsonValue;

// One source of a channel. Variants are shared between a channel and its quality set, so the label a
// set gives is the label the channel shows; once a build is returned they never change.
struct LiveVariant
{
    // Label = tag; rank and alternative flag computed from the tag.
    LiveVariant(std::shared_ptr<const LiveStream> stream, QString tag, qsizetype sourceIndex);
    LiveVariant(const LiveStream &stream, QString tag, qsizetype sourceIndex);
    // Label, rank and alternative flag already known for the tag.
    LiveVariant(std::shared_ptr<const LiveStream> stream, const QString &tag, const QString &label, int rank, bool alt,
                qsizetype sourceIndex);

    std::shared_ptr<const LiveStream> stream;  // shares the catalog's list
    QString tag;  // quality tag cut from the name, "" for none
    QString label;  // what the quality menus call this source
    int rank = 0;  // 0 to 4
    bool alt = false;
    qsizetype sourceIndex = 0;  // position in the catalog's live list
};
using LiveVariantPtr = std::shared_ptr<const LiveVariant>;

// A run of variants held elsewhere: a build's channels and sets view one block of the build, so grouping a
// large list makes no list per channel. A view of a build's run stays valid while the build, or a channel
// of it, is kept; a view of a QList only while that list lives (it is meant for arguments).
class LiveVariantList
{
public:
    using value_type = LiveVariantPtr;
    using const_iterator = const LiveVariantPtr *;
    using iterator = const_iterator;

    LiveVariantList() = default;
    LiveVariantList(const LiveVariantPtr *data, qsizetype size) : _data(data), _size(size) {}
    LiveVariantList(const QList<LiveVariantPtr> &list) : _data(list.constData()), _size(list.size()) {}

    qsizetype size() const { return _size; }
    qsizetype count() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    bool empty() const { return _size == 0; }
    const LiveVariantPtr &operator[](qsizetype i) const { return _data[i]; }
    const LiveVariantPtr &at(qsizetype i) const { return _data[i]; }
    const LiveVariantPtr &first() const { return _data[0]; }
    const LiveVariantPtr &last() const { return _data[_size - 1]; }
    // Null outside the run.
    LiveVariantPtr value(qsizetype i) const { return i >= 0 && i < _size ? _data[i] : LiveVariantPtr(); }
    const_iterator begin() const { return _data; }
    const_iterator end() const { return _data + _size; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    QList<LiveVariantPtr> toList() const { return QList<LiveVariantPtr>(begin(), end()); }

    bool operator==(const LiveVariantList &o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    const LiveVariantPtr *_data = nullptr;
    qsizetype _size = 0;
};

// One channel as the live screen shows it.
struct LiveGroup
{
    QString key;  // "g|<category>|<BASE>" for a channel grouped by tag, else "id|<stream id>"
    QString base;  // the name without its tag, blanks collapsed
    bool raw = false;  // built with grouping switched off
    LiveVariantList variants;  // best first
    std::optional<QString> qualityKey;  // "q|<BASE>", names the channel's set
    QString title;
    QString badge;
    std::shared_ptr<const LiveStream> first;  // first variant in catalog order: the channel's identity
    std::shared_ptr<const LiveStream> best;  // first variant after ordering: keys the EPG and catch-up
    QString icon;
    bool hasArchive = false;
};
using LiveGroupPtr = std::shared_ptr<const LiveGroup>;

// The variants, across all categories, whose channels share one quality key.
struct LiveSet
{
    LiveVariantList variants;  // best first
};

// Stream id -> the channel holding that stream (the last one, for an id that repeats), ids in the order they
// first came. Keys are the stream list's own ids.
class LiveIdMap
{
public:
    qsizetype size() const { return qsizetype(_first.size()); }
    bool isEmpty() const { return _first.empty(); }
    bool contains(const QString &id) const { return indexOf(id) >= 0; }
    // nullptr when absent.
    const LiveGroupPtr *find(const QString &id) const
    {
        const qsizetype i = indexOf(id);
        return i < 0 ? nullptr : &_groups[_group[size_t(i)]];
    }
    LiveGroupPtr value(const QString &id, const LiveGroupPtr &absent = nullptr) const
    {
        const LiveGroupPtr *g = find(id);
        return g ? *g : absent;
    }
    const QString &keyAt(qsizetype i) const { return (*_streams)[_first[size_t(i)]].id; }
    const LiveGroupPtr &valueAt(qsizetype i) const { return _groups[_group[size_t(i)]]; }

private:
    friend class LiveGroups;
    qsizetype indexOf(QStringView id) const
    {
        return _index.find(id, TextIndex::hashOf(id), [this](qsizetype i) -> QStringView { return keyAt(i); });
    }

    const QList<LiveStream> *_streams = nullptr;  // the build's list
    TextIndex _index;
    std::vector<quint32> _first;  // per id: the first stream carrying it
    std::vector<quint32> _group;  // per id: its channel, into _groups
    std::vector<LiveGroupPtr> _groups;  // one per channel, in creation order
};

// The grouping of one catalog's live list. Immutable once built; a refresh makes a new one. Every group and
// variant pointer it hands out shares the build's storage and its stream list, so a screen may keep them
// after the build is replaced. The variant lists of channels and sets are views of that storage: read them
// while holding the build or the channel.
struct LiveBuild
{
    OrderedMap<QList<LiveGroupPtr>> byCategory;  // category id -> its channels in creation order
    LiveIdMap byId;  // stream id -> the channel holding that stream
    OrderedMap<LiveSet> sets;  // quality key -> set
    SharedList<LiveStream> streams;  // the list grouped (kept alive with the build)
    std::shared_ptr<const void> storage;  // the channels and the runs the sets view

    // The channel's quality set, or a new set of the channel's own variants when it has none.
    LiveSet setOf(const LiveGroup &group) const;
};
using LiveBuildPtr = std::shared_ptr<const LiveBuild>;

// The variants of one quality within a set.
struct LiveFamily
{
    int rank = 0;  // 1 to 4, or 0 for unranked variants
    QString label;  // "SD", "HD", "FHD", "4K", "UHD", or an unranked family's tag (else its label)
    int createdIndex = 0;  // order in which the family was first met
    QList<LiveVariantPtr> variants;  // in input order
};

class LiveGroups
{
public:
    LiveGroups() = delete;

    // Quality tags out of a JSON value: a text is split at ","; an array is taken element by element
    // (null reads as "", other values as their text); each is trimmed, blanks collapsed, upper-cased.
    // Empty tags and repeats are dropped; first-seen order is kept. Any other value gives no tags.
    // Also used by the panel answer's reader.
    static QStringList parseTags(const JsonValue &value);
    // Stable sort, longest first (equal lengths keep their order). Sorts in place.
    static QStringList &sortByLength(QStringList &tags);
    // (base, tag): the name's trailing quality tag cut off. Tags: upper case, longest first. A trailing
    // source number after a quality name stays with the tag ("News HD 2" -> ("News", "HD 2")). A name that
    // is only a tag is never split.
    static std::pair<QString, QString> split(const QString &name, const QStringList &tags);
    static int rank(const QString &tag);
    static bool isAlt(const QString &tag);
    static QString qualityWord(const QString &tag);
    // The quality, codec and alternative words at the end of the name, as a badge ("HD ALT").
    static QString singleBadge(const QString &name);
    // The labels made distinct by appending " 2", " 3", ... to repeats.
    static QStringList distinctLabels(const QStringList &labels);
    // Streams in catalog order (null reads as empty); tags upper case, longest first.
    static LiveBuildPtr build(SharedList<LiveStream> streams, const QStringList &tags, bool grouping);

    // Families by rank (or, unranked, by tag), highest rank first, then in order of first appearance.
    static QList<LiveFamily> families(const LiveVariantList &variants);
    // Index of the first family holding that stream, or -1.
    static int familyOf(const QList<LiveFamily> &families, const QString &streamId);
    // Index of the first variant with that stream, or -1.
    static int sourceIndex(const LiveFamily &family, const QString &streamId);
    // The variant after the one with that stream, wrapping; the first when the stream is not there.
    // Null only for an empty family.
    static LiveVariantPtr nextSource(const LiveFamily &family, const QString &streamId);
    // The variant whose label, else whose tag, equals the remembered choice; else the first.
    static LiveVariantPtr familyPick(const LiveFamily &family, const QString &remembered);
    // The key of a channel's remembered quality choice, from its base name.
    static QString rememberKey(const QString &name);
    // The preferred (or remembered) variant first, then the others by rank: HD, FHD, SD, 4K/UHD, unranked.
    static QList<LiveVariantPtr> playOrder(const LiveVariantList &variants, const LiveVariantPtr &preferred,
                                           const QString &remembered);

    // The order of variants: higher rank, then not alternative, then lower source index.
    static bool _variantOrder(const LiveVariant &a, const LiveVariant &b);
};

// The trimmed name without its trailing chain of quality, codec and alternative words.
QString cleanChannelName(const QString &name);
// Up to three initials of a channel or programme name (stop words skipped), else its first two characters.
QString channelInitials(const QString &name);
