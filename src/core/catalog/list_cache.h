// The worker side of the catalog loader: slim rows, parsing a downloaded part into records and cache
// bytes, and the account's cache directory (one JSON file per part). Everything here is pure or touches
// only the given directory, and runs in the catalog worker; nothing is shared with the GUI thread.
#pragma once

#include "core/catalog/records.h"
#include "core/catalog/text_arena.h"
#include "core/json/json.h"
#include "core/xtream/xtream_login.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace listcache {

// One part as the worker hands it over: the slim rows as compact UTF-8 JSON (what the cache stores) and
// the records built from them.
struct PartLoad
{
    QByteArray cache;
    CatalogPart models;
};

// A cache read: the time of the oldest part file (ms since the epoch) and the records of all six parts.
struct CacheRead
{
    qint64 atMs = 0;
    QHash<QString, CatalogPart> models;
};

// The first 16 lower-case hexadecimal digits of SHA-1(server + "|" + user + "|" + password), UTF-8.
QString listKey(const XtreamLogin &login);

// The fields kept of each row of a part, in order ("cats" for the category parts).
const QStringList &slimFields(const QString &part);

// A decoded part reduced to slim rows: one row per object element (other elements dropped), with the
// part's fields in order; null and empty-text values are left out, "backdrop_path" keeps only the first
// element of a list. Anything but an array gives no rows.
QList<JsonObject> slim(const QString &part, const JsonValue &value);

// A downloaded part: tolerant UTF-8, JSON, slim rows, records and cache bytes in one pass over the parsed
// document. None when the body is not a JSON array. The bytes are taken by value and let go of as soon
// as they are copied into the parser's buffer.
std::optional<PartLoad> parsePart(QByteArray bytes, const QString &part);

// How many threads build the records of one large part: threads 0 takes one per CPU that the process
// may run on; a range gets at least minRows rows (0: 4096). A large part's array is cut into runs of
// about runBytes (0: by its size) that the threads parse each on their own; runBytes < 0 parses every
// document whole. For tests and benchmarks, which compare against one thread and whole documents.
void setBuildThreads(int threads, qsizetype minRows = 0, qsizetype runBytes = 0);

// Gives back the memory of this thread's parser, which parsePart keeps warm between parts; the loader calls it in the worker once an opening, refresh or retry has parsed its parts.
void releaseParser();

// How many downloaded parts were parsed since the process started (a figure for tests and benchmarks).
quint64 parsedParts();

// What a cache write did: nothing failed, or the step that failed ("folder", "file", "sync" or
// "exchange"), the part whose file it was ("" for the folder's steps) and the system's error number.
struct CacheWrite
{
    QString step;
    QString part;
    int error = 0;

    explicit operator bool() const { return step.isEmpty(); }
    // "cache write failed: <step> [<part>]: <reason>", for the log; it names no path (paths carry the
    // account's key).
    QString message() const;
};

// Replaces the six part files of an account directory as one set: they are written and synced in a
// sibling folder ("<dir>.new") that then changes places with the account directory in one rename, so
// a reader (or a crash) sees the old set or the new one, never a mix. A part missing from the map is
// written as "[]". On failure the old set stays whole.
CacheWrite writeCacheDir(const QString &dir, const QHash<QString, QByteArray> &parts, qint64 atMs);

// What writes cut short by a crash left in a lists directory: an unfinished set is removed, a set moved
// aside but not yet replaced is put back, and the ".json.tmp" files of older versions go. Run before a
// process reads the cache.
void removeLeftovers(const QString &listsDir);

// For tests: called with a name at each step of a write, where a crash must leave a whole set.
using WriteStepHook = void (*)(const char *step);
void setWriteStepHook(WriteStepHook hook);

// Reads the six part files of an account directory: strict UTF-8, a JSON object whose "at" is an
// integer within the range of dates and whose "items" is an array. None when any part fails. The files
// are parsed side by side, each with a parser of its own that goes once its part is built.
std::optional<CacheRead> readCacheDir(const QString &dir);

// Deletes the account directory with everything in it; failures are ignored.
void removeCacheDir(const QString &dir);

}  // namespace listcache
