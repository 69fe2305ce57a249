// The browsing rules every screen that lists a catalog kind shares (the live browser now; home, the movie
// and series browser and search next), as free functions over the catalog's lists and the preferences:
//
//   const BrowseRules rules = browseRules(*catalog->liveCats(), prefs.hiddenCategories("live"), unlocked);
//   if (browseAllowed(rules, item.categoryId)) ...               // hidden, then unlocked, then adult
//   const QList<Category> column = visibleCategories(*cats, prefs.hiddenCategories("live"));
//   entriesByIds(ids, lookup, allowed, identity);               // recents and favourites
//   appendFoldedMatches(out, foldText(query), items, textOf, allowed, cap);  // a capped search
#pragma once

#include "core/catalog/records.h"
#include "core/catalog/titles.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct BrowseRules
{
    QSet<QString> hidden;  // the kind's hidden category ids
    QSet<QString> adult;  // the kind's adult category ids
    bool unlocked = false;  // the parental PIN was entered during the run
};

// The ids of the adult categories; where an id repeats, its first category decides.
QSet<QString> adultCategoryIds(const QList<Category> &categories);
BrowseRules browseRules(const QList<Category> &categories, const QStringList &hidden, bool unlocked);
// An entry of that category may be listed: never in a hidden category; any other once unlocked; else
// unless its category is adult.
bool browseAllowed(const BrowseRules &rules, const QString &categoryId);
// The parental gate of a selection key: a category of an adult name opens only after the PIN (the fixed
// "#" keys never are one). Every screen's selection asks this of the key itself rather than trusting a flag
// its caller passes along.
bool browseKeyIsAdult(const BrowseRules &rules, const QString &key);
// The categories in catalog order without the hidden ones.
QList<Category> visibleCategories(const QList<Category> &categories, const QStringList &hidden);

// For each id in order, the entry lookup(id) gives (skipped when empty or not allowed), each entry once by
// identity(entry). No limit.
template <class Lookup, class Allowed, class Identity>
auto entriesByIds(const QStringList &ids, Lookup lookup, Allowed allowed, Identity identity)
{
    using T = std::decay_t<decltype(lookup(ids.value(0)))>;
    using Id = std::decay_t<decltype(identity(std::declval<const T &>()))>;
    QList<T> out;
    QSet<Id> seen;
    for (const QString &id : ids) {
        T entry = lookup(id);
        if (!entry || !allowed(entry))
            continue;
        const Id key = identity(entry);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(std::move(entry));
    }
    return out;
}

// Appends, in order, the allowed items whose folded text contains foldedQuery, until out holds cap;
// true once it does (the caller's walk stops). An empty query matches nothing.
template <class T, class Range, class TextOf, class Allowed>
bool appendFoldedMatches(QList<T> &out, const QString &foldedQuery, const Range &items, TextOf textOf, Allowed allowed,
                         qsizetype cap)
{
    if (out.size() >= cap)
        return true;
    if (foldedQuery.isEmpty())
        return false;
    for (const auto &item : items) {
        if (allowed(item) && foldText(textOf(item)).contains(foldedQuery))
            out.append(item);
        if (out.size() >= cap)
            return true;
    }
    return false;
}
