/*
 * Supplies version keys, years, credit names and a category filter for titles, and a memo for the
 * keys. ListMemo holds one slot per list entry: _reset sizes the slots for a list, _isBound tells
 * whether they still belong to it, and key fills each on first use through versionKey.
 */
#include "core/related/related.h"

#include "core/text/text.h"

#include <limits>

QString versionKey(QStringView name)
{
    const QString title = splitYear(name).first;
    return foldText(versionTags(title).second);
}

int versionYear(const RelatedFields &fields)
{
    const QString yearText = splitYear(fields.name).second;
    // A year in the name wins over the field, provided it lies between 1 and what int can hold.
    if (const auto y = text::parseInt(yearText); y && *y >= 1 && *y <= std::numeric_limits<int>::max())
        return int(*y);
    return fields.year;
}

namespace {

QStringList namesOf(QStringView list)
{
    QStringList out;
    for (QStringView piece : list.split(u',')) {
        QString name = text::trim(piece);
        if (!name.isEmpty())
            out.append(std::move(name));
    }
    return out;
}

}  // namespace

QList<CreditName> creditNames(QStringView director, QStringView cast)
{
    QList<CreditName> out;
    QSet<QString> taken;
    const QStringList directors = namesOf(director);
    if (!directors.isEmpty()) {
        out.append(CreditName{true, directors.first()});
        // A director who also acts is thus not listed again among the cast.
        taken.insert(foldText(directors.first()));
    }
    int castTaken = 0;
    for (const QString &name : namesOf(cast)) {
        if (castTaken >= 10)
            break;
        const QString folded = foldText(name);
        if (taken.contains(folded))
            continue;
        taken.insert(folded);
        out.append(CreditName{false, name});
        ++castTaken;
    }
    return out;
}

std::function<bool(const QString &)>
versionCategoryTest(QString ownCategoryId, std::function<bool(const QString &)> isAdultCategory, QSet<QString> hidden)
{
    // Must run before the moves below, which hand both arguments to the lambda.
    const bool ownAdult = isAdultCategory && isAdultCategory(ownCategoryId);
    return [own = std::move(ownCategoryId), adult = std::move(isAdultCategory), hidden = std::move(hidden),
            ownAdult](const QString &categoryId) {
        // Tested first, so an adult category is refused whatever hidden says. The own category
        // passes below even when it is hidden.
        if (!ownAdult && adult && adult(categoryId))
            return false;
        if (categoryId == own)
            return true;
        return !hidden.contains(categoryId);
    };
}

namespace related_detail {

bool ListMemo::_isBound(const std::shared_ptr<const void> &list) const
{
    // A list that has died locks to null, so a new one at the same address is not taken for it.
    const std::shared_ptr<const void> held = _list.lock();
    return held && held.get() == list.get();
}

void ListMemo::_reset(const std::shared_ptr<const void> &list, qsizetype size)
{
    _list = list;
    _words.assign(size_t(size), 0);
    _categories.assign(size_t(size), 0);
    _keys.assign(size_t(size), QString());
    _done.assign(size_t(size), false);
    _computed = 0;
}

void ListMemo::clear() { _reset(nullptr, 0); }

// The index must lie within the size given to _reset, as nothing checks it. The name is read only
// on the first call for an index.
const QString &ListMemo::key(qsizetype index, QStringView name)
{
    const size_t i = size_t(index);
    if (!_done[i]) {
        _keys[i] = versionKey(name);
        _done[i] = true;
        ++_computed;
    }
    return _keys[i];
}

}  // namespace related_detail
