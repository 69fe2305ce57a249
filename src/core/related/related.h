// What a details page shows beside a title: its credit names, the other versions of it that the catalog
// holds, and titles like it. Free functions over the slim catalog records, for movies and series alike:
// each reads the same six values through an accessor (movieFields or seriesFields). They run on the GUI
// thread over whole catalogs, so the per-item work is a cheap comparison before anything is computed.
#pragma once

#include "core/catalog/catalog_order.h"
#include "core/catalog/records.h"
#include "core/catalog/titles.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <concepts>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// The six values the related lists read from an item.
struct RelatedFields
{
    qint64 added = 0;  // epoch seconds
    QString categoryId;
    QString id;
    QString matchKey;  // the title key
    QString name;  // the display name
    int year = 0;  // 0 when unknown
};

// The accessors: called as functions (movieFields(item)); the walks below also read the few values they
// compare first straight from the record, so a title that fails them costs no copy.
struct MovieFields
{
    RelatedFields operator()(const VodItem &item) const
    {
        return RelatedFields{item.added, item.categoryId, item.id, item.titleKey, item.name, item.year};
    }
    const QString &id(const VodItem &item) const { return item.id; }
    const QString &matchKey(const VodItem &item) const { return item.titleKey; }
    const QString &categoryId(const VodItem &item) const { return item.categoryId; }
};

// A series with no time added is dated by its last change.
struct SeriesFields
{
    RelatedFields operator()(const SeriesItem &item) const
    {
        return RelatedFields{
            item.added >= 1 ? item.added : item.lastModified, item.categoryId, item.id, item.titleKey, item.name, item.year};
    }
    const QString &id(const SeriesItem &item) const { return item.id; }
    const QString &matchKey(const SeriesItem &item) const { return item.titleKey; }
    const QString &categoryId(const SeriesItem &item) const { return item.categoryId; }
};

inline constexpr MovieFields movieFields{};
inline constexpr SeriesFields seriesFields{};

// The key under which the versions of one title meet: the name without a trailing year and without its
// version tags, folded. Empty when nothing is left.
QString versionKey(QStringView name);

// A trailing year in the name ("(2010)", " - 2010") wins over the record's year; 0 when neither is known.
int versionYear(const RelatedFields &fields);

// One person of a title's credits.
struct CreditName
{
    bool director = false;
    QString name;
    bool operator==(const CreditName &) const = default;
};

// The first director, then up to 10 cast names in their order; names are comma-separated, and a name
// already taken (compared folded, so case and accents do not count) is skipped.
QList<CreditName> creditNames(QStringView director, QStringView cast);

// The limit the details pages pass to otherVersions: in effect none.
inline constexpr qsizetype versionsNoLimit = qsizetype(1) << 30;

// The details pages' category test for versions: an adult category only for a title that is itself in an
// adult category; the title's own category always; any other unless the user has hidden it.
std::function<bool(const QString &)>
versionCategoryTest(QString ownCategoryId, std::function<bool(const QString &)> isAdultCategory, QSet<QString> hidden);

namespace related_detail {

// An accessor that can also read id, title key and category id alone, without building the record.
template <class F, class T>
concept DirectFields = requires(const F &f, const T &item)
{
    {
        f.id(item)
        } -> std::convertible_to<const QString &>;
    {
        f.matchKey(item)
        } -> std::convertible_to<const QString &>;
    {
        f.categoryId(item)
        } -> std::convertible_to<const QString &>;
};

// The first word of a title key (all of it when it has no blank).
inline QStringView firstWordOf(QStringView key)
{
    const qsizetype blank = key.indexOf(u' ');
    return blank < 0 ? key : key.left(blank);
}

inline quint32 hashOf(QStringView s) { return quint32(qHash(s, 0)); }

// Hashes of the first word of the title key and of the category id of one item.
template <class T, class Fields>
std::pair<quint32, quint32> hashesOf(const Fields &fields, const T &item)
{
    if constexpr (DirectFields<Fields, T>) {
        return {hashOf(firstWordOf(fields.matchKey(item))), hashOf(fields.categoryId(item))};
    } else {
        const RelatedFields f = std::invoke(fields, item);
        return {hashOf(firstWordOf(f.matchKey)), hashOf(f.categoryId)};
    }
}

// What the walks compare first, kept per item of one shared catalog list while that list is the current
// one: hashes of the first word of the title key and of the category id, taken for the whole list once,
// and the version key, computed the first time an item needs one. A refresh hands over a new list, which
// starts afresh; the values an accessor reads from a list are taken to be fixed.
class ListMemo
{
public:
    // Points the memo at a list; another list (or one that has gone) drops what was kept.
    template <class T, class Fields>
    void bind(const SharedList<T> &list, const Fields &fields)
    {
        if (_isBound(list))
            return;
        _reset(list, list->size());
        for (qsizetype i = 0; i < list->size(); ++i)
            std::tie(_words[size_t(i)], _categories[size_t(i)]) = hashesOf(fields, list->at(i));
    }
    quint32 wordHash(qsizetype index) const { return _words[size_t(index)]; }
    quint32 categoryHash(qsizetype index) const { return _categories[size_t(index)]; }
    const QString &key(qsizetype index, QStringView name);
    qsizetype keysComputed() const { return _computed; }
    void clear();

private:
    bool _isBound(const std::shared_ptr<const void> &list) const;
    void _reset(const std::shared_ptr<const void> &list, qsizetype size);

    std::weak_ptr<const void> _list;
    std::vector<quint32> _words;
    std::vector<quint32> _categories;
    std::vector<QString> _keys;
    std::vector<bool> _done;
    qsizetype _computed = 0;
};

// One memo per item type and thread (the GUI thread in practice), so the movie and the series page
// keep theirs side by side.
template <class T>
ListMemo &listMemo()
{
    thread_local ListMemo memo;
    return memo;
}

inline bool keyStartsWithWord(QStringView key, QStringView word)
{
    if (key.size() == word.size())
        return key == word;
    return key.size() > word.size() && key[word.size()] == u' ' && key.startsWith(word);
}

// otherVersions, with the candidate's version key given by keyOf(index, fields) and a cheap first look
// maySharePrefix(index, first word hash) that may only turn away candidates the first-word test refuses.
template <class T, class Fields, class Allowed, class KeyOf, class Pre>
QList<T> otherVersions(const T &item, const QList<T> &items, const Fields &fields, Allowed &&allowed, qsizetype limit,
                       KeyOf &&keyOf, Pre &&maySharePrefix)
{
    constexpr bool direct = DirectFields<Fields, T>;
    QList<T> out;
    const RelatedFields subject = std::invoke(fields, item);
    const QString key = versionKey(subject.name);
    if (key.isEmpty())
        return out;
    const int subjectYear = versionYear(subject);
    const QStringView firstWord = firstWordOf(subject.matchKey);
    const quint32 firstHash = hashOf(firstWord);
    const auto passes = [&](const QString &id, const QString &matchKey) {
        return id != subject.id && (firstWord.isEmpty() || keyStartsWithWord(matchKey, firstWord));
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (out.size() >= limit)
            break;
        if (!firstWord.isEmpty() && !maySharePrefix(i, firstHash))
            continue;
        const T &candidate = items[i];
        if constexpr (direct) {
            if (!passes(fields.id(candidate), fields.matchKey(candidate)))
                continue;
        }
        const RelatedFields c = std::invoke(fields, candidate);
        if constexpr (!direct) {
            if (!passes(c.id, c.matchKey))
                continue;
        }
        if (keyOf(i, c) != key)
            continue;
        const int year = versionYear(c);
        if (subjectYear >= 1 && year >= 1 && year != subjectYear)
            continue;
        if (!std::invoke(allowed, c.categoryId))
            continue;
        out.append(candidate);
    }
    return out;
}

// similarItems with a cheap first look mayShareCategory(index, category hash) that may only turn away
// items of another category.
template <class T, class Fields, class Pre>
QList<T> similarItems(const T &item, const QList<T> &items, const Fields &fields, const QSet<QString> &exclude,
                      CatalogOrder order, Pre &&mayShareCategory)
{
    const RelatedFields subject = std::invoke(fields, item);
    const quint32 categoryHash = hashOf(subject.categoryId);
    QList<T> same;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!mayShareCategory(i, categoryHash))
            continue;
        const T &candidate = items[i];
        if constexpr (DirectFields<Fields, T>) {
            if (fields.categoryId(candidate) != subject.categoryId)
                continue;
            const QString &id = fields.id(candidate);
            if (id == subject.id || exclude.contains(id))
                continue;
        } else {
            const RelatedFields c = std::invoke(fields, candidate);
            if (c.categoryId != subject.categoryId || c.id == subject.id || exclude.contains(c.id))
                continue;
        }
        same.append(candidate);
    }
    QList<T> ordered = orderCatalog(
        same, order, [&fields](const T &x) { return std::invoke(fields, x).added; },
        [&fields](const T &x) { return std::invoke(fields, x).name; });
    if (ordered.size() > 20)
        ordered.remove(20, ordered.size() - 20);
    return ordered;
}

inline constexpr auto anyIndex = [](qsizetype, quint32) { return true; };

}  // namespace related_detail

// The other versions of item among items, in the order of items: same version key, the same year when
// both years are known, never the item itself, only in categories that allowed accepts; at most limit.
template <class T, class Fields, class Allowed>
QList<T> otherVersions(const T &item, const QList<T> &items, const Fields &fields, Allowed &&allowed, qsizetype limit)
{
    return related_detail::otherVersions(
        item, items, fields, allowed, limit, [](qsizetype, const RelatedFields &c) { return versionKey(c.name); },
        related_detail::anyIndex);
}

// The same over a shared catalog list: what is compared first, and each item's version key, are taken
// once for that list and kept for the following calls.
template <class T, class Fields, class Allowed>
QList<T> otherVersions(const T &item, const SharedList<T> &items, const Fields &fields, Allowed &&allowed, qsizetype limit)
{
    if (!items)
        return {};
    related_detail::ListMemo &memo = related_detail::listMemo<T>();
    memo.bind(items, fields);
    return related_detail::otherVersions(
        item, *items, fields, allowed, limit,
        [&memo](qsizetype i, const RelatedFields &c) -> const QString & { return memo.key(i, c.name); },
        [&memo](qsizetype i, quint32 word) { return memo.wordHash(i) == word; });
}

// At most 20 titles of the item's category, not the item and none whose id is in exclude, in the given
// catalog order (names and dates read through fields).
template <class T, class Fields>
QList<T> similarItems(const T &item, const QList<T> &items, const Fields &fields, const QSet<QString> &exclude,
                      CatalogOrder order)
{
    return related_detail::similarItems(item, items, fields, exclude, order, related_detail::anyIndex);
}

// The same over a shared catalog list, whose category ids are compared through the kept hashes first.
template <class T, class Fields>
QList<T> similarItems(const T &item, const SharedList<T> &items, const Fields &fields, const QSet<QString> &exclude,
                      CatalogOrder order)
{
    if (!items)
        return {};
    related_detail::ListMemo &memo = related_detail::listMemo<T>();
    memo.bind(items, fields);
    return related_detail::similarItems(item, *items, fields, exclude, order,
                                        [&memo](qsizetype i, quint32 category) { return memo.categoryHash(i) == category; });
}
