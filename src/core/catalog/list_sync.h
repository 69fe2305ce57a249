// The catalog loader: opens an account's catalog from the disk cache or from its server, refreshes it,
// retries a failed part and drops an account's cache. Downloads run side by side on the GUI thread;
// decoding, record building and every cache read, write and drop run in one serial worker thread, and
// only whole shared lists come back. A generation counter, raised by stop(), makes every late result of
// an earlier opening harmless; queued worker jobs of an old generation are skipped, not parsed.
#pragma once

#include "core/catalog/catalog_worker.h"
#include "core/catalog/list_cache.h"
#include "core/catalog/list_latch.h"
#include "core/catalog/records.h"
#include "core/time/clock.h"
#include "core/xtream/xtream_client.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The one failure of ListSync::open: a part the list cannot open without did not arrive. Caught by kind.
class ListLoadError : public std::exception
{
public:
    explicit ListLoadError(QString code);
    QString code;
    QString toString() const;  // "ListLoadError(" + code + ")"
    const char *what() const noexcept override;

private:
    QByteArray _what;
};

// Completes once no key was pressed for idleMs: polls sinceLastKeyMs (the time since the last key, in
// ms) and sleeps on the clock until idleMs have passed since that key, plus slackMs, then looks again.
QCoro::Task<void> waitKeysIdle(std::function<qint64()> sinceLastKeyMs, Clock *clock = Clock::system(), qint64 idleMs = 1200,
                               qint64 slackMs = 20);

class ListSync : public QObject
{
    Q_OBJECT
public:
    using Background = std::function<void(const QString &part)>;
    using Progress = std::function<void(const QString &part, qsizetype count)>;
    using CatalogPtr = std::shared_ptr<Catalog>;

    // dir: the lists directory; empty when the platform gives none, and then the cache is off (reads
    // miss, writes and drops do nothing).
    explicit ListSync(QString dir, QObject *parent = nullptr);
    ~ListSync() override;

    // Delays, in ms; tests set their own.
    qint64 firstWaitMs = 6000;  // how long an opening waits for the background parts
    QList<qint64> retryDelaysMs{5000, 15000};  // before the second and the third attempt
    QString dir;
    Clock *clock = Clock::system();  // must outlive the loader
    bool stale = false;  // the last opening came from a cache older than an hour, or dated ahead
    // Awaited before background and refresh results are applied (start-up sets it to waitKeysIdle).
    std::function<QCoro::Task<void>()> beforeApply;
    // Awaited with a refresh's new live list before beforeApply and before the list takes the old one's
    // place: the session groups it off the GUI thread meanwhile, so whatever reads the grouping once the
    // list is in finds it ready.
    std::function<QCoro::Task<void>(SharedList<LiveStream> live)> beforeLiveApply;
    // Told, once per failed cache write, what failed (CacheWrite::message: no paths).
    std::function<void(const QString &message)> writeFailed;

    int generation() const { return _generation; }
    bool refreshing() const { return _refreshing; }
    CatalogPtr catalog() const { return _catalog; }

    // From the cache when it holds the account, else from the server: the four blocking parts, then at
    // most firstWaitMs for "vod" and "series", which go on in the background with their retries.
    // Throws ListLoadError("down") when a blocking part is missing.
    QCoro::Task<CatalogPtr> open(XtreamClient client, Background background = {}, Progress progress = {});
    // All six parts again, all or nothing: true when the whole catalog was replaced.
    QCoro::Task<bool> refresh(XtreamClient client);
    // One more download of one part; a second call for the same part while one runs shares its result.
    QCoro::Task<bool> retryPart(XtreamClient client, CatalogPtr catalog, QString part);
    bool partBusy(const QString &part) const;
    void stop();
    // Deletes the account's cache (after every write already queued).
    QCoro::Task<void> drop(XtreamLogin login);

    static QString listKey(const XtreamLogin &login);
    static QList<JsonObject> slim(const QString &part, const JsonValue &value);
    static std::chrono::milliseconds timeoutFor(QStringView part);
    // The player-API action of a part; empty for another name.
    static QString actionFor(QStringView part);

    // The worker, for callers that must wait until everything queued so far has run.
    CatalogWorker &worker() { return *_worker; }
    // Completes once every worker job queued before it has run.
    QCoro::Task<void> settle();

private:
    using PartLoad = listcache::PartLoad;
    struct Opening;

    QCoro::Task<std::optional<PartLoad>> _fetch(XtreamClient client, QString part, int g);
    QCoro::Task<std::optional<PartLoad>> _retrying(XtreamClient client, QString part,
                                                   QCoro::Task<std::optional<PartLoad>> first, int g);
    QCoro::Task<void> _background(XtreamClient client, QString part, QCoro::Task<std::optional<PartLoad>> first,
                                  std::shared_ptr<Opening> opening);
    QCoro::Task<std::optional<listcache::CacheRead>> _readCache(QString key, int g);
    QCoro::Task<void> _writeCache(QString key, QHash<QString, QByteArray> parts);
    QString _accountDir(const QString &key) const;
    void _setPart(Catalog &catalog, const CatalogPart &part);
    void _releaseParser();
    CatalogPtr _newCatalog();

    std::shared_ptr<CatalogWorker> _worker;
    std::shared_ptr<std::atomic<int>> _current;  // the generation, as the worker sees it
    int _generation = 0;
    int _refreshes = 0;  // refreshes applied; results of downloads started before one are outdated
    std::vector<QCoro::Task<void>> _pendingWork;
    QHash<QString, QByteArray> _partBytes;
    QHash<QString, std::shared_ptr<ListLatch<bool>>> _retries;  // generation:part -> the retry in flight
    QHash<QString, int> _droppedIn;  // list key -> generation in which its cache was dropped
    bool _refreshing = false;
    CatalogPtr _catalog;
};
