// What screens derive from a whole catalog (the home rows' lists, the browser's orders and indexes) is
// made once per catalog on a pool thread and handed back as an immutable value, so that no page's first
// frame pays for it. The memos of one catalog live in a hub that is a child of the catalog object, so they
// go with it; each memo keeps the value of the last key asked for. A value that lands for a key no longer
// asked for (a list replaced meanwhile) is dropped, never shown with the new one.
#pragma once

#include "core/threads/handoff.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>

class CatalogMemoHub : public QObject
{
    Q_OBJECT
public:
    // The hub of a catalog object (made on first use, a child of it); null for null.
    static CatalogMemoHub *of(QObject *catalog);
    // Jobs started by every hub so far (tests: how many times a value was made).
    static int jobsStarted();

    template <class Memo>
    Memo &memo()
    {
        std::shared_ptr<void> &slot = _memos[std::type_index(typeid(Memo))];
        if (!slot)
            slot = std::make_shared<Memo>();
        return *static_cast<Memo *>(slot.get());
    }

    // The pool the jobs run on (tests may hold it back); the details parse runs there too.
    static QThreadPool &pool();
    static void _countJob();

signals:
    // A value landed: screens that showed a loading line draw again.
    void landed();

private:
    using QObject::QObject;
    QHash<std::type_index, std::shared_ptr<void>> _memos;
};

// One derived value, by key. Key: a value type with ==, holding the lists it names (so an identity is
// never taken over by a later list while the key lives). make(key) runs on a pool thread and may only read
// the key's immutable lists.
template <class Key, class Value>
class CatalogMemo
{
public:
    using Ptr = std::shared_ptr<const Value>;

    // The value made for key; null while it is being made (started here when nothing makes it yet).
    template <class Make>
    Ptr get(CatalogMemoHub *hub, const Key &key, Make make)
    {
        if (_value && _key && *_key == key)
            return _value;
        if (_pending && *_pending == key)
            return nullptr;
        _value.reset();
        _key.reset();
        _pending = key;
        const quint64 generation = ++_generation;
        QPointer<CatalogMemoHub> owner(hub);
        CatalogMemoHub::_countJob();
        handoff::start(CatalogMemoHub::pool(), [owner, key, generation, make, this] {
            Ptr value = make(key);
            // Back on the GUI thread, where the hub (and this memo in it) is checked before use.
            handoff::post(QCoreApplication::instance(), [owner, key, generation, value, this]() mutable {
                if (!owner || generation != _generation)
                    return;
                _value = std::move(value);
                _key = key;
                _pending.reset();
                emit owner->landed();
            });
        });
        return nullptr;
    }

    // The value only when it is made for key; starts nothing.
    Ptr ready(const Key &key) const { return _value && _key && *_key == key ? _value : nullptr; }

private:
    std::optional<Key> _key, _pending;
    Ptr _value;
    quint64 _generation = 0;
};
