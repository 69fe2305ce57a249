/*
 * Turns the categories and the hidden list into hash sets once, so that the check made for each
 * entry is a set lookup instead of another run of the adult pattern.
 */
#include "ui/content/browse_rules.h"

#include "ui/content/content_rules.h"

QSet<QString> adultCategoryIds(const QList<Category> &categories)
{
    QSet<QString> seen, adult;
    for (const Category &c : categories) {
        // With (7, "News") before (7, "XXX"), the second is skipped and 7 stays out of the adult
        // set.
        if (seen.contains(c.id))
            continue;
        seen.insert(c.id);
        if (isAdultName(c.name))
            adult.insert(c.id);
    }
    return adult;
}

BrowseRules browseRules(const QList<Category> &categories, const QStringList &hidden, bool unlocked)
{
    BrowseRules r;
    r.hidden = QSet<QString>(hidden.begin(), hidden.end());
    r.adult = adultCategoryIds(categories);
    r.unlocked = unlocked;
    return r;
}

bool browseAllowed(const BrowseRules &rules, const QString &categoryId)
{
    if (rules.hidden.contains(categoryId))
        return false;
    if (rules.unlocked)
        return true;
    // An id that no category carries is never in the adult set, so its entries are listed unless
    // hidden.
    return !rules.adult.contains(categoryId);
}

bool browseKeyIsAdult(const BrowseRules &rules, const QString &key)
{
    return !key.startsWith(QLatin1Char('#')) && rules.adult.contains(key);
}

QList<Category> visibleCategories(const QList<Category> &categories, const QStringList &hidden)
{
    const QSet<QString> skip(hidden.begin(), hidden.end());
    QList<Category> out;
    for (const Category &c : categories)
        if (!skip.contains(c.id))
            out.append(c);
    return out;
}
