// A text-keyed map that keeps insertion order: walking it gives the keys in the order they first came,
// and replacing a value keeps its place. Lookups go through a hash index.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

template <class V>
class OrderedMap
{
public:
    qsizetype size() const { return _keys.size(); }
    bool isEmpty() const { return _keys.isEmpty(); }
    bool contains(const QString &key) const { return _index.contains(key); }

    // nullptr when absent.
    const V *find(const QString &key) const
    {
        const auto it = _index.constFind(key);
        return it == _index.cend() ? nullptr : &_values[*it];
    }
    V *find(const QString &key)
    {
        const auto it = _index.constFind(key);
        return it == _index.cend() ? nullptr : &_values[*it];
    }

    V value(const QString &key, const V &absent = V()) const
    {
        const V *v = find(key);
        return v ? *v : absent;
    }

    // The entry for key, appended with a default value when absent.
    V &operator[](const QString &key) { return _values[indexFor(key)]; }

    // The position of key, appended with a default value when absent.
    qsizetype indexFor(const QString &key)
    {
        const auto it = _index.constFind(key);
        if (it != _index.cend())
            return *it;
        _index.insert(key, _keys.size());
        _keys.append(key);
        _values.append(V());
        return _keys.size() - 1;
    }

    // Sets the value; an existing key keeps its position.
    void insert(const QString &key, V value) { (*this)[key] = std::move(value); }

    const QList<QString> &keys() const { return _keys; }
    const QList<V> &values() const { return _values; }
    const QString &keyAt(qsizetype i) const { return _keys[i]; }
    const V &valueAt(qsizetype i) const { return _values[i]; }
    V &valueAt(qsizetype i) { return _values[i]; }

    void reserve(qsizetype n)
    {
        _index.reserve(n);
        _keys.reserve(n);
        _values.reserve(n);
    }

    bool operator==(const OrderedMap &o) const { return _keys == o._keys && _values == o._values; }

private:
    QHash<QString, qsizetype> _index;
    QList<QString> _keys;
    QList<V> _values;
};
