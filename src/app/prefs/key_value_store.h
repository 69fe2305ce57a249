// The persistent key-value store under the preferences: text, flag and integer values. Reads are answered
// from an in-memory copy; writes change that copy at once, so the very next read sees them.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QThreadPool>
#include <atomic>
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

// Backed by one JSON file (an object of strings, booleans and integers). The file is read once, when the
// store is made. Changes are written in the background shortly after they happen, coalesced, as a whole new
// file renamed over the old one, readable by the user only; so a crash leaves the last complete file. A
// file that loads is copied to "<path>.good"; a file that cannot be read or parsed is moved aside to
// "<path>.bad" and the store starts from that copy, or empty when there is none.
// Lives on the thread that made it (the GUI thread); flush() before quitting.
class FileKeyValueStore : public QObject, public MemoryKeyValueStore
{
    Q_OBJECT
public:
    explicit FileKeyValueStore(const QString &path, QObject *parent = nullptr);
    ~FileKeyValueStore() override;  // flushes

    void setValue(const QString &key, const StoreValue &value) override;
    void remove(const QString &key) override;
    bool flush() override;

    QString path() const { return _path; }
    // How long after a change the background write starts; changes in between join it.
    void setWriteDelay(int ms) { _timer.setInterval(ms); }
    // False when the file existed but could not be read (it was moved aside).
    bool loadedCleanly() const { return _loadedCleanly; }
    // The copy of the last file that loaded.
    QString goodCopyPath() const;

    // The file's bytes for these values (keys sorted), and the values read from such bytes.
    static QByteArray serialize(const QHash<QString, StoreValue> &values);
    static std::optional<QHash<QString, StoreValue>> parse(const QByteArray &bytes);
    // Writes bytes to a temporary file beside path (mode 0600), syncs it and renames it over path.
    static bool writeAtomic(const QString &path, const QByteArray &bytes);

private:
    void _changed();
    void _writeSoon();
    void _load();

    QString _path;
    QTimer _timer;
    QThreadPool _writer;  // one thread: writes land in the order they were queued
    bool _dirty = false;
    bool _loadedCleanly = true;
    std::shared_ptr<std::atomic<bool>> _lastWriteOk = std::make_shared<std::atomic<bool>>(true);
};
