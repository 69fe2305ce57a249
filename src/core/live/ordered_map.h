// A text-keyed map that keeps insertion order: walking it gives the keys in the order they first came,
// and replacing a value keeps its place. Lookups go through an open-addressing index of positions into
// the key list (each key is held once; a live build enters 50,000 stream ids).
#pragma once

#include "core/catalog/text_arena.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <vector>

// Positions of texts held elsewhere, found by text. Hashes are seeded per process, as QHash's are, so
// texts from a server cannot be chosen to collide.
class TextIndex
{
public:
    static size_t hashOf(QStringView key) { return qHash(key, QHashSeed::globalSeed()); }

    // The position of key, or -1. keyAt(position) gives the text at a position.
    template <class KeyAt>
    qsizetype find(QStringView key, size_t hash, KeyAt keyAt) const
    {
        return findIf(hash, [&](qsizetype position) { return keyAt(position) == key; });
    }

    // The position with that hash for which equal(position) holds, or -1.
    template <class Equal>
    qsizetype findIf(size_t hash, Equal equal) const
    {
        if (_slots.empty())
            return -1;
        const size_t mask = _slots.size() - 1;
        const quint32 tag = quint32(hash >> 32) | 1u;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot s = _slots[at];
            if (s.position == 0)
                return -1;
            if (s.tag == tag && equal(qsizetype(s.position - 1)))
                return qsizetype(s.position - 1);
        }
    }

    // Starts loading the slot a lookup of hash begins at: a large index misses the caches on every lookup.
    void prefetch(size_t hash) const
    {
        if (_slots.empty())
            return;
        prefetchLine(&_slots[hash & (_slots.size() - 1)]);
    }

    // Starts loading the cache line at p.
    static void prefetchLine(const void *p)
    {
#if defined(__x86_64__) || defined(__i386__)
        // GCC 12 drops __builtin_prefetch inside member functions.
        asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char *>(p)));
#else
        __builtin_prefetch(p);
#endif
    }

    // The first position whose slot carries the hash's tag, or -1: what a lookup of it will most likely
    // compare, so that its text can be on its way from memory first.
    qsizetype peek(size_t hash) const
    {
        return findIf(hash, [](qsizetype) { return true; });
    }

    // Enters position for a key known to be absent.
    template <class KeyAt>
    void insert(size_t hash, qsizetype position, KeyAt keyAt)
    {
        if ((size_t(_count) + 1) * 2 > _slots.size())
            grow(std::max<size_t>(16, _slots.size() * 2), keyAt);
        place(hash, position);
        ++_count;
    }

    template <class KeyAt>
    void reserve(qsizetype n, KeyAt keyAt)
    {
        size_t want = 16;
        while (want < size_t(n) * 2)
            want *= 2;
        if (want > _slots.size())
            grow(want, keyAt);
    }

private:
    struct Slot
    {
        quint32 tag = 0;  // high hash bits, never 0 in a used slot
        quint32 position = 0;  // position + 1, 0 when free
    };

    void place(size_t hash, qsizetype position)
    {
        const size_t mask = _slots.size() - 1;
        size_t at = hash & mask;
        while (_slots[at].position != 0)
            at = (at + 1) & mask;
        _slots[at] = Slot{quint32(hash >> 32) | 1u, quint32(position + 1)};
    }

    template <class KeyAt>
    void grow(size_t size, KeyAt keyAt)
    {
        std::vector<Slot> old;
        old.reserve(size);
        catalogmem::adviseHuge(old.data(), size * sizeof(Slot));  // a large index is filled at once
        old.resize(size);
        old.swap(_slots);
        for (const Slot &s : old)
            if (s.position != 0) {
                const qsizetype p = qsizetype(s.position - 1);
                place(hashOf(keyAt(p)), p);
            }
    }

    std::vector<Slot> _slots;  // a power of two, at most half full
    qsizetype _count = 0;
};

template <class V>
class OrderedMap
{
public:
    qsizetype size() const { return _keys.size(); }
    bool isEmpty() const { return _keys.isEmpty(); }
    bool contains(const QString &key) const { return indexOf(key) >= 0; }

    // nullptr when absent.
    const V *find(const QString &key) const
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? nullptr : &_values[i];
    }
    V *find(const QString &key)
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? nullptr : &_values[i];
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
        const size_t hash = TextIndex::hashOf(key);
        const qsizetype i = _index.find(key, hash, keyAt());
        if (i >= 0)
            return i;
        _keys.append(key);
        _values.append(V());
        _index.insert(hash, _keys.size() - 1, keyAt());
        return _keys.size() - 1;
    }

    // The same, for a key given as a view: makeKey() gives the text to keep when the key is new.
    template <class MakeKey>
    qsizetype indexFor(QStringView key, MakeKey makeKey)
    {
        return indexFor(key, TextIndex::hashOf(key), makeKey);
    }

    // The same, with the key's hash (TextIndex::hashOf) already known.
    template <class MakeKey>
    qsizetype indexFor(QStringView key, size_t hash, MakeKey makeKey)
    {
        const qsizetype i = _index.find(key, hash, keyAt());
        if (i >= 0)
            return i;
        _keys.append(makeKey());
        _values.append(V());
        _index.insert(hash, _keys.size() - 1, keyAt());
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
        _index.reserve(n, keyAt());
        _keys.reserve(n);
        _values.reserve(n);
    }

    bool operator==(const OrderedMap &o) const { return _keys == o._keys && _values == o._values; }

private:
    qsizetype indexOf(QStringView key) const { return _index.find(key, TextIndex::hashOf(key), keyAt()); }
    auto keyAt() const
    {
        return [this](qsizetype i) -> QStringView { return _keys[i]; };
    }

    TextIndex _index;
    QList<QString> _keys;
    QList<V> _values;
};
