/*
 * Typed reads go through the virtual value(), so they work alike for every store: the variant must
 * hold exactly the type asked for and nothing is converted, so the text "1" gives no integer. The
 * memory store is a plain hash, where setting a key again replaces its value and removing a
 * missing one does nothing.
 */
#include "core/store/key_value_store.h"

#include <algorithm>

// --- KeyValueStore ---------------------------------------------------------------------------------------

std::optional<QString> KeyValueStore::text(const QString &key) const
{
    const auto v = value(key);
    if (v && std::holds_alternative<QString>(*v))
        return std::get<QString>(*v);
    return std::nullopt;
}

std::optional<bool> KeyValueStore::flag(const QString &key) const
{
    const auto v = value(key);
    if (v && std::holds_alternative<bool>(*v))
        return std::get<bool>(*v);
    return std::nullopt;
}

std::optional<qint64> KeyValueStore::integer(const QString &key) const
{
    const auto v = value(key);
    if (v && std::holds_alternative<qint64>(*v))
        return std::get<qint64>(*v);
    return std::nullopt;
}

// --- MemoryKeyValueStore ---------------------------------------------------------------------------------

std::optional<StoreValue> MemoryKeyValueStore::value(const QString &key) const
{
    const auto it = _values.constFind(key);
    if (it == _values.cend())
        return std::nullopt;
    return *it;
}

void MemoryKeyValueStore::setValue(const QString &key, const StoreValue &value) { _values.insert(key, value); }

void MemoryKeyValueStore::remove(const QString &key) { _values.remove(key); }

QStringList MemoryKeyValueStore::keys() const
{
    QStringList k = _values.keys();
    // QHash keeps no order, so sorting makes equal contents give equal lists.
    std::sort(k.begin(), k.end());
    return k;
}
