#include "core/catalog/list_sync.h"
#include "core/catalog/catalog_parts.h"
#include "core/catalog/text_arena.h"
#include "core/time/owned_sleep.h"

#include <QDateTime>
#include <array>
#include <memory>
#include <utility>

namespace {

const QString kVod = QStringLiteral("vod");
const QString kSeries = QStringLiteral("series");

constexpr qint64 kStaleMs = 3600 * 1000;

// The lists that a set() of this part replaces, so that they can be let go of off the GUI thread.
CatalogPart currentOf(const Catalog &c, const QString &name)
{
    if (const auto kind = partKind(name))
        return partOf(c, *kind);
    CatalogPart none;
    none.name = name;
    return none;
}

// The catalog's six lists, taken out of it: whoever holds them holds the catalog's last references.
std::array<CatalogPart, 6> takeLists(Catalog &c)
{
    std::array<CatalogPart, 6> lists;
    for (qsizetype i = 0; i < catalogParts().size(); ++i) {
        lists[size_t(i)] = currentOf(c, catalogParts()[i]);
        CatalogPart none;
        none.name = catalogParts()[i];
        c.set(none);
    }
    return lists;
}

// Lets go of what value holds off the GUI thread: on a thread of its own, or on the worker when no thread
// can be had (the answers' rows kept for the cache are tens of MB).
template <class T>
void letGoAside(T &value, CatalogWorker &worker)
{
    if constexpr (requires { value.isEmpty(); })
        if (value.isEmpty())
            return;
    auto held = std::make_shared<T>(std::exchange(value, T()));
    const auto drop = [held] { *held = T(); };
    if (!catalogmem::freeAside(drop))
        worker.post(drop);
}

}  // namespace

// --- ListLoadError -------------------------------------------------------------------------------------

ListLoadError::ListLoadError(QString c) : code(std::move(c)), _what(toString().toUtf8()) {}

QString ListLoadError::toString() const { return QStringLiteral("ListLoadError(") + code + u')'; }

const char *ListLoadError::what() const noexcept { return _what.constData(); }

// --- waitKeysIdle --------------------------------------------------------------------------------------

QCoro::Task<void> waitKeysIdle(std::function<qint64()> sinceLastKeyMs, Clock *clock, qint64 idleMs, qint64 slackMs)
{
    if (!clock)
        clock = Clock::system();
    for (;;) {
        const qint64 since = sinceLastKeyMs ? std::max<qint64>(sinceLastKeyMs(), 0) : idleMs;
        if (since >= idleMs)
            co_return;
        co_await clock->sleep(idleMs - since + slackMs);
    }
}

// --- ListSync ------------------------------------------------------------------------------------------

// One opening from the server, shared by its two background parts.
struct ListSync::Opening
{
    int generation = 0;
    int refreshes = 0;
    QString key;
    CatalogPtr catalog;
    Background background;
    Progress progress;
    int settled = 0;
    bool failed = false;
    std::shared_ptr<ListLatch<bool>> done = std::make_shared<ListLatch<bool>>();
};

ListSync::ListSync(QString d, QObject *parent)
    : QObject(parent), dir(std::move(d)), _worker(std::make_shared<CatalogWorker>()),
      _current(std::make_shared<std::atomic<int>>(0))
{
    // First of all the worker's jobs: a write that a crash cut short is cleared before any read.
    if (!dir.isEmpty())
        _worker->post([d = dir] { listcache::removeLeftovers(d); });
}

ListSync::~ListSync()
{
    // Parses and reads still queued are skipped; writes and drops still run before the thread ends.
    _current->store(-1);
    _pendingWork.clear();
    // The last catalog's lists are let go of on a thread of their own that nobody waits for: at quit the
    // GUI thread would otherwise wait for the worker to free some 200,000 records (about 20 ms). Only
    // memory is freed there; writes and drops still end before the worker does.
    if (_catalog && _catalog.use_count() == 1) {
        std::array<CatalogPart, 6> lists = takeLists(*_catalog);
        letGoAside(lists, *_worker);
    }
    letGoAside(_partBytes, *_worker);
    _catalog.reset();
    _worker.reset();
}

QString ListSync::listKey(const XtreamLogin &login) { return listcache::listKey(login); }

QList<JsonObject> ListSync::slim(const QString &part, const JsonValue &value) { return listcache::slim(part, value); }

std::chrono::milliseconds ListSync::timeoutFor(QStringView part)
{
    using namespace std::chrono_literals;
    return part == u"vod" || part == u"series" ? 90s : 60s;
}

QString ListSync::actionFor(QStringView part)
{
    if (part == u"live")
        return QStringLiteral("get_live_streams");
    if (part == u"live_cats")
        return QStringLiteral("get_live_categories");
    if (part == u"vod_cats")
        return QStringLiteral("get_vod_categories");
    if (part == u"series_cats")
        return QStringLiteral("get_series_categories");
    if (part == u"vod")
        return QStringLiteral("get_vod_streams");
    if (part == u"series")
        return QStringLiteral("get_series");
    return {};
}

QString ListSync::_accountDir(const QString &key) const
{
    // Without a lists directory the cache is off: never a path at the root of the file system.
    if (dir.isEmpty() || key.isEmpty())
        return {};
    return dir + u'/' + key;
}

ListSync::CatalogPtr ListSync::_newCatalog()
{
    // The last holder of a catalog may be the GUI thread; its lists are let go of in the worker, so that
    // dropping 150,000 records never stalls a frame.
    std::weak_ptr<CatalogWorker> weak = _worker;
    return CatalogPtr(new Catalog, [weak](Catalog *c) {
        // Taken out of the catalog first, so that the worker's job holds the last references whichever
        // thread is first.
        if (std::shared_ptr<CatalogWorker> w = weak.lock())
            w->post([lists = takeLists(*c)]() mutable { lists = {}; });
        delete c;
    });
}

void ListSync::_setPart(Catalog &catalog, const CatalogPart &part)
{
    CatalogPart old = currentOf(catalog, part.name);
    catalog.set(part);
    _worker->post([old = std::move(old)]() mutable { old = CatalogPart(); });
}

void ListSync::_releaseParser()
{
    // After the jobs queued so far, which may still be parsing this opening's parts.
    _worker->post([] { listcache::releaseParser(); });
}

void ListSync::stop()
{
    if (_generation > 0)
        _releaseParser();
    ++_generation;
    _current->store(_generation);
    _pendingWork.clear();  // cancels nothing: the generation checks make late work harmless
    letGoAside(_partBytes, *_worker);
    stale = false;
    _refreshing = false;
}

bool ListSync::partBusy(const QString &part) const { return _retries.contains(QString::number(_generation) + u':' + part); }

QCoro::Task<void> ListSync::settle()
{
    WorkerCall<bool> job(*_worker, [] { return true; });
    co_await job;
}

QCoro::Task<std::optional<ListSync::PartLoad>> ListSync::_fetch(XtreamClient client, QString part, int g)
{
    const QString action = actionFor(part);
    if (action.isEmpty())
        co_return std::nullopt;
    QPointer<ListSync> self(this);
    XtreamResult<QByteArray> r = co_await client.getBytes(action, client.partTimeoutMs(action));
    if (!r.ok() || !self || _generation != g)
        co_return std::nullopt;
    std::shared_ptr<std::atomic<int>> current = _current;
    WorkerCall<std::optional<PartLoad>> job(
        *_worker, [bytes = std::move(r.value), part, g, current]() mutable -> std::optional<PartLoad> {
            if (current->load() != g)
                return std::nullopt;  // a stopped opening's part is skipped, not parsed
            return listcache::parsePart(std::exchange(bytes, {}), part);
        });
    co_return co_await job;
}

QCoro::Task<std::optional<listcache::CacheRead>> ListSync::_readCache(QString key, int g)
{
    const QString path = _accountDir(key);
    if (path.isEmpty())
        co_return std::nullopt;
    std::shared_ptr<std::atomic<int>> current = _current;
    WorkerCall<std::optional<listcache::CacheRead>> job(
        *_worker, [path, g, current]() -> std::optional<listcache::CacheRead> {
            if (current->load() != g)
                return std::nullopt;
            std::optional<listcache::CacheRead> read = listcache::readCacheDir(path);
            listcache::releaseParser();
            return read;
        });
    try {
        co_return co_await job;
    } catch (...) {
        co_return std::nullopt;  // any failure of the worker is a miss
    }
}

QCoro::Task<void> ListSync::_writeCache(QString key, QHash<QString, QByteArray> parts)
{
    const QString path = _accountDir(key);
    if (path.isEmpty())
        co_return;
    // A list whose cache was dropped in this generation never gets it back.
    if (_droppedIn.value(key, -1) == _generation)
        co_return;
    const qint64 atMs = clock->wallMs();
    // Queued behind every earlier write and drop, so writes land in the order they were issued.
    WorkerCall<listcache::CacheWrite> job(
        *_worker, [path, parts = std::move(parts), atMs] { return listcache::writeCacheDir(path, parts, atMs); });
    QPointer<ListSync> self(this);
    listcache::CacheWrite written;
    try {
        written = co_await job;
    } catch (...) {
        written = listcache::CacheWrite{QStringLiteral("worker"), QString(), 0};
    }
    // The catalog in memory stays valid and the next complete download writes again; the failure is
    // told once, so that a full disk or a blocked folder does not go unseen.
    if (!written && self && self->writeFailed)
        self->writeFailed(written.message());
}

QCoro::Task<void> ListSync::drop(XtreamLogin login)
{
    const QString key = listKey(login);
    _droppedIn.insert(key, _generation);
    const QString path = _accountDir(key);
    if (path.isEmpty())
        co_return;
    WorkerCall<bool> job(*_worker, [path] {
        listcache::removeCacheDir(path);
        return true;
    });
    try {
        co_await job;
    } catch (...) {
    }
}

QCoro::Task<ListSync::CatalogPtr> ListSync::open(XtreamClient client, Background background, Progress progress)
{
    stop();
    QPointer<ListSync> self(this);
    const int g = _generation;
    const int refreshes = _refreshes;
    const QString key = listKey(client.login());
    CatalogPtr cat = _newCatalog();
    _catalog = cat;
    // A stopped opening gives back its catalog as it stands and reports nothing; so does one whose
    // catalog a refresh has filled meanwhile, with newer parts than its own.
    auto current = [&] { return self && _generation == g && _refreshes == refreshes; };

    std::optional<listcache::CacheRead> cached = co_await _readCache(key, g);
    if (!current())
        co_return cat;

    if (cached) {
        for (const QString &part : catalogParts()) {
            const CatalogPart models = cached->models.value(part);
            _setPart(*cat, models);
            if (progress)
                progress(part, models.count());
            if (!current())
                co_return cat;
        }
        cat->at = QDateTime::fromMSecsSinceEpoch(cached->atMs);
        // A cache dated ahead of the clock was written while the clock ran fast: its age is unknown.
        const qint64 age = clock->wallMs() - cached->atMs;
        stale = age > kStaleMs || age < 0;
        co_return cat;
    }

    // Every download starts at once; the blocking parts report as they arrive.
    using Slot = ListLatch<std::optional<PartLoad>>;
    std::array<std::shared_ptr<Slot>, 4> blocking;
    for (size_t i = 0; i < blocking.size(); ++i) {
        blocking[i] = std::make_shared<Slot>();
        const QString part = catalogParts()[qsizetype(i)];
        auto arrive = [](QPointer<ListSync> self, XtreamClient client, QString part, int g, std::shared_ptr<Slot> slot,
                         Progress progress) -> QCoro::Task<void> {
            std::optional<PartLoad> r = co_await self->_fetch(std::move(client), part, g);
            if (r && self && self->_generation == g && progress)
                progress(part, r->models.count());
            slot->set(std::move(r));
        };
        _pendingWork.push_back(arrive(self, client, part, g, blocking[i], progress));
    }
    QCoro::Task<std::optional<PartLoad>> vodFirst = _fetch(client, kVod, g);
    QCoro::Task<std::optional<PartLoad>> seriesFirst = _fetch(client, kSeries, g);
    letGoAside(_partBytes, *_worker);

    for (size_t i = 0; i < blocking.size(); ++i) {
        ListLatchWait<std::optional<PartLoad>> arrived(blocking[i]);
        std::optional<PartLoad> r = co_await arrived;
        if (!current())
            co_return cat;
        if (!r) {
            _releaseParser();
            throw ListLoadError(QStringLiteral("down"));
        }
        const QString part = catalogParts()[qsizetype(i)];
        _partBytes.insert(part, r->cache);
        _setPart(*cat, r->models);
    }

    cat->pending.insert(kVod);
    cat->pending.insert(kSeries);
    auto opening = std::make_shared<Opening>();
    opening->generation = g;
    opening->refreshes = refreshes;
    opening->key = key;
    opening->catalog = cat;
    opening->background = std::move(background);
    opening->progress = std::move(progress);
    _pendingWork.push_back(_background(client, kVod, std::move(vodFirst), opening));
    _pendingWork.push_back(_background(client, kSeries, std::move(seriesFirst), opening));

    // The timer dies with the loader; the clock outlives the loader, so it is cancelled only while the
    // loader is there.
    Clock *c = clock;
    const Clock::TimerId firstWait = c->start(firstWaitMs, this, [done = opening->done] { done->set(true); });
    ListLatchWait<bool> settledOrWaited(opening->done);
    co_await settledOrWaited;
    if (self)
        c->cancel(firstWait);
    co_return cat;
}

QCoro::Task<std::optional<ListSync::PartLoad>> ListSync::_retrying(XtreamClient client, QString part,
                                                                   QCoro::Task<std::optional<PartLoad>> first, int g)
{
    QPointer<ListSync> self(this);
    Clock *c = clock;
    const QList<qint64> delays = retryDelaysMs;
    std::optional<PartLoad> r = co_await first;
    for (const qint64 delay : delays) {
        if (r || !self || _generation != g)
            break;
        co_await sleepOwned(c, delay, this);  // cut short when the loader goes, never left parked
        if (!self || _generation != g)
            break;
        r = co_await _fetch(client, part, g);
    }
    if (!self || _generation != g)
        co_return std::nullopt;
    co_return r;
}

QCoro::Task<void> ListSync::_background(XtreamClient client, QString part, QCoro::Task<std::optional<PartLoad>> first,
                                        std::shared_ptr<Opening> opening)
{
    QPointer<ListSync> self(this);
    const int g = opening->generation;
    // Still this opening, and no refresh has replaced the catalog since it began.
    auto current = [&] { return self && _generation == g && _refreshes == opening->refreshes; };

    std::optional<PartLoad> r = co_await _retrying(client, part, std::move(first), g);
    if (current()) {
        if (r && beforeApply) {
            auto hook = beforeApply;
            co_await hook();
        }
        if (current()) {
            Catalog &cat = *opening->catalog;
            if (!r) {
                opening->failed = true;
                cat.failed.insert(part);
            } else {
                _partBytes.insert(part, r->cache);
                _setPart(cat, r->models);
                if (opening->progress)
                    opening->progress(part, r->models.count());
            }
            cat.pending.remove(part);
            cat.notify();
            if (opening->background)
                opening->background(part);
        }
    }

    if (++opening->settled < 2)
        co_return;
    if (self)
        _releaseParser();
    opening->done->set(true);
    if (!current() || opening->failed)
        co_return;
    co_await _writeCache(opening->key, _partBytes);
    if (self && _generation == g)
        opening->catalog->at = QDateTime::fromMSecsSinceEpoch(clock->wallMs());
}

QCoro::Task<bool> ListSync::refresh(XtreamClient client)
{
    if (_refreshing)
        co_return false;
    _refreshing = true;
    QPointer<ListSync> self(this);
    const int g = _generation;
    const QString key = listKey(client.login());
    // Whatever way the refresh ends, its parser memory goes back once its parts are parsed.
    struct Release
    {
        QPointer<ListSync> sync;
        ~Release()
        {
            if (sync)
                sync->_releaseParser();
        }
    } release{self};
    try {
        QHash<QString, PartLoad> loads;
        for (const QString &part : catalogParts()) {
            std::optional<PartLoad> r = co_await _fetch(client, part, g);
            if (!self || _generation != g)
                co_return false;
            if (!r) {
                _refreshing = false;
                co_return false;  // all or nothing: the catalog and the cache stay as they were
            }
            loads.insert(part, std::move(*r));
        }
        if (beforeLiveApply) {
            auto hook = beforeLiveApply;
            co_await hook(loads.value(QStringLiteral("live")).models.live);
            if (!self || _generation != g)
                co_return false;
        }
        if (beforeApply) {
            auto hook = beforeApply;
            co_await hook();
            if (!self || _generation != g)
                co_return false;
        }
        CatalogPtr cat = _catalog;
        if (!cat) {
            cat = _newCatalog();
            _catalog = cat;
        }
        QHash<QString, QByteArray> bytes;
        for (const QString &part : catalogParts()) {
            const PartLoad load = loads.take(part);
            _setPart(*cat, load.models);
            bytes.insert(part, load.cache);
        }
        cat->pending.clear();
        cat->failed.clear();
        // Results of downloads begun before this point (the opening's background parts and retries) are
        // older than what was just set: they must neither mark a part failed nor reach the cache.
        ++_refreshes;
        letGoAside(_partBytes, *_worker);
        _partBytes = bytes;
        co_await _writeCache(key, bytes);
        if (!self)
            co_return true;
        cat->at = QDateTime::fromMSecsSinceEpoch(clock->wallMs());
        if (_generation == g) {
            stale = false;
            _refreshing = false;
        }
        cat->notify();
        co_return true;
    } catch (...) {
        if (self && _generation == g)
            _refreshing = false;
        throw;
    }
}

QCoro::Task<bool> ListSync::retryPart(XtreamClient client, CatalogPtr cat, QString part)
{
    const QString retryKey = QString::number(_generation) + u':' + part;
    if (auto it = _retries.constFind(retryKey); it != _retries.constEnd()) {
        ListLatchWait<bool> running(it.value());
        const bool shared = co_await running;
        co_return shared;
    }
    QPointer<ListSync> self(this);
    const int g = _generation;
    const int refreshes = _refreshes;
    const QString key = listKey(client.login());
    auto latch = std::make_shared<ListLatch<bool>>();
    _retries.insert(retryKey, latch);

    bool result = false;
    std::optional<PartLoad> r = co_await _fetch(client, part, g);
    if (self)
        _releaseParser();
    if (r && cat && self && _generation == g) {
        if (_refreshes != refreshes) {
            result = true;  // a refresh brought the part meanwhile, newer than this download
        } else {
            _setPart(*cat, r->models);
            cat->failed.remove(part);
            _partBytes.insert(part, r->cache);
            cat->notify();
            bool complete = cat->failed.isEmpty();
            for (const QString &p : catalogParts())
                complete = complete && _partBytes.contains(p);
            if (complete) {
                co_await _writeCache(key, QHash<QString, QByteArray>(_partBytes));
                if (self && _generation == g)
                    cat->at = QDateTime::fromMSecsSinceEpoch(clock->wallMs());
            }
            result = true;
        }
    }
    if (self) {
        auto it = _retries.find(retryKey);
        if (it != _retries.end() && it.value() == latch)
            _retries.erase(it);
    }
    latch->set(result);
    co_return result;
}
