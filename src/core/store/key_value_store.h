// The persistent key-value store interface under the preferences: text, flag and integer values, and the
// store kept in memory only. Reads are answered from an in-memory copy; writes change that copy at once, so
// the very next read sees them.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// One stored value; its type survives a restart.
using StoreValue = std::variant<QString, bool, qint64>;

class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;

    virtual std::optional<StoreValue> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const StoreValue &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;
    // Writes pending changes now; true when everything written so far is on disk (or nothing has to be).
    virtual bool flush() = 0;
    // The value of key was replaced because its earlier form must not stay on disk (a secret once stored
    // in the clear): every copy the store keeps is rewritten without it. Nothing to do in memory.
    virtual void scrub(const QString &key) { Q_UNUSED(key); }

    bool contains(const QString &key) const { return value(key).has_value(); }
    // A value of another type reads as absent.
    std::optional<QString> text(const QString &key) const;
    std::optional<bool> flag(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    void setText(const QString &key, const QString &v) { setValue(key, StoreValue(v)); }
    void setFlag(const QString &key, bool v) { setValue(key, StoreValue(v)); }
    void setInteger(const QString &key, qint64 v) { setValue(key, StoreValue(v)); }
};

// Kept in memory only: for tests and as the fallback when no file can be used.
class MemoryKeyValueStore : public KeyValueStore
{
public:
    std::optional<StoreValue> value(const QString &key) const override;
    void setValue(const QString &key, const StoreValue &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;
    bool flush() override { return true; }

protected:
    QHash<QString, StoreValue> _values;
};
