#include "app/prefs/key_value_store.h"

#include "core/json/json.h"
#include "core/store/atomic_file.h"
#include "core/threads/handoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRunnable>
#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPrefs, "tavlo.prefs")
// Far beyond any real preferences file; a larger one is treated as damaged rather than read into memory.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// A whole file, when it exists, can be read and is not too large to be a preferences file.
std::optional<QByteArray> readBounded(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Temporary files of a write that never reached its rename: "<name>.XXXXXX" beside the file.
void removeStaleTemporaries(const QString &path)
{
    const QFileInfo info(path);
    QDir dir = info.dir();
    const QString prefix = info.fileName() + QLatin1Char('.');
    const QStringList names = dir.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        dir.remove(name);
}
}  // namespace

// --- FileKeyValueStore -----------------------------------------------------------------------------------

FileKeyValueStore::FileKeyValueStore(const QString &path, QObject *parent) : QObject(parent), _path(path)
{
    _writer.setMaxThreadCount(1);
    _timer.setSingleShot(true);
    _timer.setInterval(50);
    connect(&_timer, &QTimer::timeout, this, &FileKeyValueStore::_writeSoon);
    _load();
}

FileKeyValueStore::~FileKeyValueStore() { flush(); }

QString FileKeyValueStore::goodCopyPath() const { return _path + QStringLiteral(".good"); }

void FileKeyValueStore::_load()
{
    const QString good = goodCopyPath();
    QFile file(_path);
    if (!file.exists()) {
        removeStaleTemporaries(_path);
        removeStaleTemporaries(good);
        return;
    }
    std::optional<QByteArray> bytes = readBounded(_path);
    std::optional<QHash<QString, StoreValue>> values;
    if (bytes)
        values = parse(*bytes);
    removeStaleTemporaries(_path);
    removeStaleTemporaries(good);
    if (values) {
        _values = std::move(*values);
        // The copy a damaged file is recovered from, so that the device keeps its address (and with it
        // the viewer's lists on the panel). Written off the GUI thread, and only when it changed.
        handoff::start(_writer, [good, bytes = std::move(*bytes)] {
            if (readBounded(good) != bytes && !writeAtomic(good, bytes))
                qCWarning(lcPrefs, "the copy of the stored file cannot be written");
        });
        return;
    }
    // Keep the damaged file for inspection; the next write starts a fresh one.
    _loadedCleanly = false;
    const QByteArray from = QFile::encodeName(_path);
    const QByteArray to = QFile::encodeName(_path + QStringLiteral(".bad"));
    if (::rename(from.constData(), to.constData()) != 0)
        qCWarning(lcPrefs, "the stored file cannot be read and cannot be moved aside");
    std::optional<QHash<QString, StoreValue>> recovered;
    if (const std::optional<QByteArray> copy = readBounded(good))
        recovered = parse(*copy);
    if (recovered) {
        _values = std::move(*recovered);
        _changed();  // the stored file again, from the copy
        qCWarning(lcPrefs, "the stored file cannot be read; it was moved aside and its last good copy is used");
    } else {
        qCWarning(lcPrefs, "the stored file cannot be read; it was moved aside and the store starts empty");
    }
}

QByteArray FileKeyValueStore::serialize(const QHash<QString, StoreValue> &values)
{
    QStringList keys = values.keys();
    std::sort(keys.begin(), keys.end());
    JsonWriter w;
    w.beginObject();
    for (const QString &k : keys) {
        w.key(k);
        const StoreValue &v = values[k];
        if (const auto *s = std::get_if<QString>(&v))
            w.value(QStringView(*s));
        else if (const auto *b = std::get_if<bool>(&v))
            w.value(*b);
        else
            w.value(std::get<qint64>(v));
    }
    w.endObject();
    return w.take();
}

std::optional<QHash<QString, StoreValue>> FileKeyValueStore::parse(const QByteArray &bytes)
{
    const std::optional<JsonValue> doc = JsonValue::parse(bytes);
    if (!doc || !doc->isObject())
        return std::nullopt;
    QHash<QString, StoreValue> values;
    for (const auto &[key, v] : doc->toObject().members()) {
        if (v.isString())
            values.insert(key, StoreValue(v.toString()));
        else if (v.isBool())
            values.insert(key, StoreValue(v.toBool()));
        else if (v.isInt())
            values.insert(key, StoreValue(v.toInt()));
        // Any other member was not written by this store: skipped.
    }
    return values;
}

bool FileKeyValueStore::writeAtomic(const QString &path, const QByteArray &bytes)
{
    // Only this user may read the preferences.
    return AtomicFile::write(path, bytes, S_IRUSR | S_IWUSR);
}

void FileKeyValueStore::setValue(const QString &key, const StoreValue &value)
{
    const auto it = _values.constFind(key);
    if (it != _values.cend() && *it == value)
        return;
    MemoryKeyValueStore::setValue(key, value);
    _changed();
}

void FileKeyValueStore::remove(const QString &key)
{
    if (!_values.contains(key))
        return;
    MemoryKeyValueStore::remove(key);
    _changed();
}

void FileKeyValueStore::_changed()
{
    _dirty = true;
    if (!_timer.isActive())
        _timer.start();
}

void FileKeyValueStore::_writeSoon()
{
    if (!_dirty)
        return;
    _dirty = false;
    QByteArray bytes = serialize(_values);
    const QString path = _path;
    const auto ok = _lastWriteOk;
    handoff::start(_writer, [path, bytes = std::move(bytes), ok]() {
        const bool done = writeAtomic(path, bytes);
        ok->store(done);
        if (!done)
            qCWarning(lcPrefs, "writing the stored file failed; it is tried again with the next change");
    });
}

void FileKeyValueStore::scrub(const QString &key)
{
    // The file takes the current values now rather than after the write delay.
    if (_dirty) {
        _timer.stop();
        _writeSoon();
    }
    const QByteArray bytes = serialize(_values);
    const QString good = goodCopyPath();
    const QString bad = _path + QStringLiteral(".bad");
    // Queued behind the load's copy and the write above, so it sees the files they leave.
    handoff::start(_writer, [good, bad, key, bytes] {
        // The copy a damaged file is recovered from holds the values as they are now, or goes.
        if (QFileInfo::exists(good) && readBounded(good) != bytes && !writeAtomic(good, bytes))
            QFile::remove(good);
        if (const std::optional<QByteArray> old = readBounded(bad)) {
            const QByteArray blanked = blankMember(*old, key);
            if (blanked != *old && !writeAtomic(bad, blanked))
                QFile::remove(bad);
        }
    });
}

QByteArray FileKeyValueStore::blankMember(const QByteArray &bytes, const QString &key)
{
    const QByteArray name = '"' + key.toUtf8() + '"';
    QByteArray out = bytes;
    const auto space = [&](qsizetype i) {
        while (i < out.size() && (out[i] == ' ' || out[i] == '\t' || out[i] == '\n' || out[i] == '\r'))
            ++i;
        return i;
    };
    for (qsizetype at = out.indexOf(name); at >= 0; at = out.indexOf(name, at + 1)) {
        qsizetype i = space(at + name.size());
        if (i >= out.size() || out[i] != ':')
            continue;
        i = space(i + 1);
        if (i >= out.size() || out[i] != '"')
            continue;
        const qsizetype from = i + 1;
        qsizetype end = from;
        while (end < out.size() && out[end] != '"')
            end += out[end] == '\\' ? 2 : 1;
        out.remove(from, std::min(end, out.size()) - from);  // a file cut inside the text loses its rest
    }
    return out;
}

bool FileKeyValueStore::flush()
{
    _timer.stop();
    _writer.waitForDone();
    // A failed background write is tried again here, with the current values.
    if (!_dirty && _lastWriteOk->load())
        return true;
    _dirty = false;
    const bool done = writeAtomic(_path, serialize(_values));
    _lastWriteOk->store(done);
    return done;
}
