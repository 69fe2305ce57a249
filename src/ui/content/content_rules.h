// Rules that several screens share: what counts as adult content, the home screen's featured and live
// rows, and how a few values read (time left, rating, version labels), plus the focus column of a row
// whose items changed. GUI thread only (the home channel index is one process-wide table); no I/O.
#pragma once

#include "core/catalog/records.h"
#include "core/catalog/titles.h"
#include "core/live/live_groups.h"
#include "core/panel/panel_data.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The adult pattern matches somewhere in the text: one of its words standing alone, or "+18" / "18+".
bool isAdultText(QStringView text);
// Category names: "xxx", "adult" or "porn" anywhere in the lower-case name, else the pattern.
bool isAdultName(QStringView name);
// The first category with that id decides; false when none has it.
bool isAdultCategory(const QList<Category> &categories, QStringView id);

// A channel name without its country tag or prefix, folded, punctuation made blanks, blanks collapsed.
QString homeChannelKey(QStringView name);
// The groups named by the panel's home channel names, in their order, each once, at most 20. The index
// behind it is kept per live build while the category list (by identity) and the tags stay the same.
QList<LiveGroupPtr> homeLiveFromPanel(const QStringList &names, const LiveBuildPtr &build,
                                      const SharedList<Category> &categories, const QStringList &tags);
// The same in two steps, without the cache (safe off the GUI thread): the index of the grouping's
// non-adult channels by their home key, then the names looked up in it.
QHash<QString, LiveGroupPtr> homeChannelIndex(const LiveBuildPtr &build, const SharedList<Category> &categories,
                                              const QStringList &tags);
QList<LiveGroupPtr> homeLiveFromIndex(const QStringList &names, const QHash<QString, LiveGroupPtr> &index);
// How many home channel indexes were built so far (for tests of the cache).
int _homeIndexBuilds();

// "45 min", "1h 05min", "2h": whole minutes, halves up, at least 1.
QString formatLeft(qint64 ms);
// One decimal, an exact tie rounded up, a decimal comma unless lang is "en"; "" unless a finite number
// above 0.
QString ratingText(QStringView rating, QStringView lang);
// The label of a version tag.
QString versionLabel(const QString &tag);
// The focused position once a row's keys changed: the same item when it is still there, else the same
// position clamped to the row.
qsizetype columnAfterChange(const QStringList &oldKeys, const QStringList &newKeys, qsizetype index);
// The meta line's text: the non-empty parts joined by " · ".
QString metaLineText(const QStringList &parts);

// The items the panel's picks name, in the picks' order, at most 20, none twice; adult items never.
// The accessors give an item's category id, title key, display name, TMDB id ("" for none) and year
// (0 when unknown).
template <class T, class CategoryOf, class KeyOf, class NameOf, class TmdbOf, class YearOf>
QList<T> featuredFromTmdb(const QList<TmdbPick> &picks, const QList<T> &items, const QList<Category> &categories,
                          CategoryOf category, KeyOf key, NameOf name, TmdbOf tmdb, YearOf year)
{
    constexpr qsizetype cap = 20;
    QList<T> out;
    if (picks.isEmpty() || items.isEmpty())
        return out;
    QSet<QString> adult;
    for (const Category &c : categories)
        if (isAdultName(c.name))
            adult.insert(c.id);
    // Only the ids and title keys the picks name are indexed, so the walk over a big catalog tests the
    // adult pattern on the few items that could be picked, not on every one.
    QSet<QString> wantedIds, wantedKeys;
    for (const TmdbPick &pick : picks) {
        wantedIds.insert(QString::number(pick.id));
        wantedKeys.insert(titleKey(pick.title));
        wantedKeys.insert(titleKey(pick.originalTitle));
    }
    QHash<QString, qsizetype> byTmdb;
    QHash<QString, QList<qsizetype>> byKey;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const T &item = items[i];
        const QString id = tmdb(item);
        const QString k = key(item);
        const bool idWanted = !id.isEmpty() && wantedIds.contains(id) && !byTmdb.contains(id);
        const bool keyWanted = !k.isEmpty() && wantedKeys.contains(k);
        if (!idWanted && !keyWanted)
            continue;
        if (adult.contains(category(item)) || isAdultText(name(item)))
            continue;
        if (idWanted)
            byTmdb.insert(id, i);
        if (keyWanted)
            byKey[k].append(i);
    }
    QSet<qsizetype> taken;
    for (const TmdbPick &pick : picks) {
        if (out.size() >= cap)
            break;
        const QString id = QString::number(pick.id);
        qsizetype found = -1;
        if (auto it = byTmdb.constFind(id); it != byTmdb.cend() && !taken.contains(*it))
            found = *it;
        if (found < 0) {
            QStringList keys{titleKey(pick.title)};
            const QString original = titleKey(pick.originalTitle);
            if (original != keys.first())
                keys.append(original);
            for (const QString &k : keys) {
                if (k.isEmpty())
                    continue;
                for (qsizetype i : byKey.value(k)) {
                    const T &item = items[i];
                    const QString itemTmdb = tmdb(item);
                    const qint64 itemYear = year(item);
                    if ((itemTmdb.isEmpty() || itemTmdb == id) && !taken.contains(i) &&
                        (itemYear == 0 || pick.year == 0 || qAbs(itemYear - pick.year) <= 1)) {
                        found = i;
                        break;
                    }
                }
                if (found >= 0)
                    break;
            }
        }
        if (found >= 0) {
            taken.insert(found);
            out.append(items[found]);
        }
    }
    return out;
}

// The rules the views read: formatting and initials for the cards. Pass the language in from the
// strings layer, so a binding re-evaluates when it changes.
class ContentRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString ratingText(const QString &rating, const QString &lang) const;
    Q_INVOKABLE QString formatLeft(double ms) const;
    // lang is only there to make the binding follow the language.
    Q_INVOKABLE QString versionLabel(const QString &tag, const QString &lang) const;
    Q_INVOKABLE QString metaText(const QStringList &parts) const;
    // Whether a poster card has a meta line at all: parts or a raw rating text (its room is kept even
    // when the rating reads as nothing).
    Q_INVOKABLE bool hasMeta(const QStringList &parts, const QString &rating) const;
    // The initials shown in place of a missing picture.
    Q_INVOKABLE QString initials(const QString &title) const;
};
