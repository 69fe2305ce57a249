// The key-value store kept in one file, under the preferences.
#pragma once

#include "core/store/key_value_store.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QThreadPool>
#include <atomic>
#include <memory>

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
    // Writes the file now and rewrites its good copy from the current values; in a damaged file kept
    // aside the key's text is blanked, since that file cannot be rewritten from values.
    void scrub(const QString &key) override;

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
    // bytes with the text of every string member named key emptied, read as loosely as a damaged file needs.
    static QByteArray blankMember(const QByteArray &bytes, const QString &key);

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
