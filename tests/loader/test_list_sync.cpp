// The catalog loader against a fake Xtream server on 127.0.0.1: openings from the server and from the
// cache, failing and retried parts on a manual clock, the key-idle hold-back, retries and refreshes that
// share or refuse, stops, and the cache's order of writes and drops through the one worker.
#include "core/catalog/list_cache.h"
#include "core/catalog/list_sync.h"
#include "record_dump.h"
#include "support/fake_xtream.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace {

constexpr int kBound = 5000;  // the longest any wait below may take

const QString kVodAction = QStringLiteral("get_vod_streams");
const QString kSeriesAction = QStringLiteral("get_series");

// A task's result, collected when it ends; the test keeps the collecting task alive.
template <typename T>
struct Pending
{
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    QCoro::Task<void> task;
    bool done() const { return value->has_value(); }
    const T &get() const { return **value; }
};

template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await task;
}

template <typename T>
Pending<T> start(QCoro::Task<T> task)
{
    Pending<T> p;
    p.task = collect(std::move(task), p.value);
    return p;
}

QCoro::Task<void> collectVoid(QCoro::Task<void> task, std::shared_ptr<std::optional<bool>> out)
{
    co_await task;
    *out = true;
}

Pending<bool> startVoid(QCoro::Task<void> task)
{
    Pending<bool> p;
    p.task = collectVoid(std::move(task), p.value);
    return p;
}

struct Opened
{
    ListSync::CatalogPtr catalog;
    QString error;  // the ListLoadError's text
};

QCoro::Task<Opened> openCaught(ListSync *sync, XtreamClient client, ListSync::Background bg, ListSync::Progress pr)
{
    try {
        ListSync::CatalogPtr catalog = co_await sync->open(std::move(client), std::move(bg), std::move(pr));
        co_return Opened{catalog, {}};
    } catch (const ListLoadError &e) {
        co_return Opened{nullptr, e.toString()};
    }
}

QCoro::Task<void> ready() { co_return; }

CatalogPart partOf(const Catalog &c, const QString &name)
{
    CatalogPart p;
    p.name = name;
    if (name == u"live")
        p.live = c.live();
    else if (name == u"vod")
        p.vod = c.vod();
    else if (name == u"series")
        p.series = c.series();
    else
        p.cats = name == u"live_cats" ? c.liveCats() : name == u"vod_cats" ? c.vodCats() : c.seriesCats();
    return p;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One test's world: the fake server, a lists directory, a manual clock and the loader (destroyed first).
struct Env
{
    FakeXtream fx;
    QTemporaryDir tmp;
    ManualClock clock;
    std::unique_ptr<ListSync> sync;
    QStringList progress;  // "part=count", in call order
    QStringList background;

    explicit Env(bool withDir = true)
    {
        sync = std::make_unique<ListSync>(withDir ? tmp.path() + QStringLiteral("/lists") : QString());
        sync->clock = &clock;
        // The loader's first job clears leftovers of cut writes; tests that write a cache themselves
        // come after it.
        settle();
    }

    XtreamLogin login() const { return XtreamLogin{fx.baseUrl(), fx.username(), fx.password()}; }
    XtreamClient client() const
    {
        XtreamLimits limits;
        limits.partMs = 20000;
        limits.bigPartMs = 20000;
        return XtreamClient(login(), std::nullopt, Clock::system(), limits);
    }
    QString cacheDir() const { return tmp.path() + QStringLiteral("/lists/") + ListSync::listKey(login()); }
    bool cacheWritten() const { return QFileInfo::exists(cacheDir() + QStringLiteral("/series.json")); }

    ListSync::Progress onProgress()
    {
        return [this](const QString &part, qsizetype n) { progress << part + u'=' + QString::number(n); };
    }
    ListSync::Background onBackground()
    {
        return [this](const QString &part) { background << part; };
    }
    Pending<Opened> open(ListSync *s = nullptr)
    {
        return start(openCaught(s ? s : sync.get(), client(), onBackground(), onProgress()));
    }
    int requests() const
    {
        int n = 0;
        for (const QString &a : FakeXtream::catalogActions())
            n += fx.requestCount(a);
        return n;
    }
    // Waits until every worker job queued so far has run and its result has come back.
    bool settle()
    {
        Pending<bool> p = startVoid(sync->settle());
        return QTest::qWaitFor([&] { return p.done(); }, kBound);
    }
};

// Notes the thread it is destroyed on.
struct ThreadMark
{
    std::shared_ptr<std::atomic<std::thread::id>> diedOn;
    ~ThreadMark() { *diedOn = std::this_thread::get_id(); }
};

// Awaits a job whose capture holds the only reference to a mark, and tells whether the mark was gone
// by the time the awaiting coroutine resumed.
QCoro::Task<bool> awaitMarkedJob(CatalogWorker &worker, std::shared_ptr<std::atomic<std::thread::id>> diedOn)
{
    auto mark = std::make_shared<ThreadMark>();
    mark->diedOn = diedOn;
    WorkerCall<int> job(worker, [mark = std::exchange(mark, {})] { return mark ? 7 : 0; });
    const int got = co_await job;
    co_return got == 7 && diedOn->load() != std::thread::id();
}

}  // namespace

class TestListSync : public QObject
{
    Q_OBJECT

private slots:
    // From the server, then the same account from its cache in another loader, without a request.
    void openFromServerThenFromCache()
    {
        Env e;
        e.fx.setCatalog(FakeXtream::generate(50, 80, 30, 2));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        const ListSync::CatalogPtr cat = r.get().catalog;
        QVERIFY(cat);
        QCOMPARE(cat.get(), e.sync->catalog().get());
        QCOMPARE(cat->live()->size(), 50);
        QCOMPARE(cat->vod()->size(), 80);
        QCOMPARE(cat->series()->size(), 30);
        QVERIFY(cat->pending.isEmpty());
        QVERIFY(cat->failed.isEmpty());
        e.background.sort();
        QCOMPARE(e.background, QStringList({"series", "vod"}));
        // The blocking parts report as they arrive, the background parts after them.
        QCOMPARE(e.progress.size(), 6);
        QStringList firstFour = e.progress.mid(0, 4);
        firstFour.sort();
        QCOMPARE(firstFour, QStringList({"live=50", "live_cats=1", "series_cats=1", "vod_cats=1"}));
        QVERIFY(e.progress.mid(4).contains("vod=80") && e.progress.mid(4).contains("series=30"));
        // The cache is written, and then the catalog's time is set.
        QTRY_VERIFY_WITH_TIMEOUT(cat->at.has_value(), kBound);
        QCOMPARE(cat->at->toMSecsSinceEpoch(), e.clock.wallMs());
        QVERIFY(e.cacheWritten());
        QVERIFY(!e.sync->stale);

        const int asked = e.requests();
        QCOMPARE(asked, 6);
        ListSync other(e.tmp.path() + QStringLiteral("/lists"));
        other.clock = &e.clock;
        e.progress.clear();
        e.background.clear();
        e.clock.advance(60000);
        Pending<Opened> again = e.open(&other);
        QTRY_VERIFY_WITH_TIMEOUT(again.done(), kBound);
        const ListSync::CatalogPtr cached = again.get().catalog;
        QVERIFY(cached);
        QCOMPARE(e.requests(), asked);
        QCOMPARE(e.progress, QStringList({"live=50", "live_cats=1", "vod_cats=1", "series_cats=1", "vod=80", "series=30"}));
        QVERIFY(e.background.isEmpty());
        for (const QString &part : catalogParts())
            QCOMPARE(dumpPart(partOf(*cached, part)), dumpPart(partOf(*cat, part)));
        QCOMPARE(cached->at, cat->at);
        QVERIFY(cached->pending.isEmpty() && cached->failed.isEmpty());
        QVERIFY(!other.stale);
    }

    // A loader that goes lets go of its last catalog off its own thread, waiting for nobody; a catalog
    // somebody still holds keeps its lists.
    void goingLoaderLetsGoOfItsCatalog_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("the loader its last holder") << false;
        QTest::newRow("held by the caller") << true;
    }
    void goingLoaderLetsGoOfItsCatalog()
    {
        QFETCH(bool, held);
        Env e;
        e.fx.setCatalog(FakeXtream::generate(50, 80, 30, 2));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        ListSync::CatalogPtr cat = r.get().catalog;
        r.value->reset();  // the result held a copy
        QVERIFY(cat);
        QTRY_VERIFY_WITH_TIMEOUT(cat->at.has_value(), kBound);
        const std::weak_ptr<const QList<VodItem>> vod = cat->vod();
        const std::weak_ptr<const QList<LiveStream>> live = cat->live();
        if (!held)
            cat.reset();
        e.sync.reset();
        if (held) {
            QCOMPARE(cat->vod()->size(), 80);
            QCOMPARE(cat->live()->size(), 50);
            QCOMPARE(cat->vod(), vod.lock());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(vod.expired() && live.expired(), kBound);
        }
    }

    void stale_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("stale");
        QTest::newRow("59 minutes") << qint64(59 * 60 * 1000) << false;
        QTest::newRow("exactly an hour") << qint64(3600 * 1000) << false;
        QTest::newRow("an hour and a second") << qint64(3601 * 1000) << true;
        QTest::newRow("two hours") << qint64(7200 * 1000) << true;
        // Written while the clock ran ahead: its age is unknown.
        QTest::newRow("a second ahead") << qint64(-1000) << true;
        QTest::newRow("a day ahead") << qint64(-86400 * 1000) << true;
    }
    void stale()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, stale);
        Env e;
        const qint64 at = e.clock.wallMs() - ageMs;
        QVERIFY(listcache::writeCacheDir(e.cacheDir(), {}, at));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        QVERIFY(r.get().catalog);
        QCOMPARE(e.sync->stale, stale);
        QCOMPARE(r.get().catalog->at->toMSecsSinceEpoch(), at);
        QCOMPARE(e.requests(), 0);
        e.sync->stop();
        QVERIFY(!e.sync->stale);
    }

    // A cache that cannot be written is told once, without the account's key or any path; the catalog
    // opens all the same.
    void failedWriteIsTold()
    {
        Env e;
        QVERIFY(QDir().mkpath(e.tmp.path() + QStringLiteral("/lists")));
        QFile blocker(e.cacheDir());  // a file where the account's folder goes
        QVERIFY(blocker.open(QIODevice::WriteOnly) && blocker.write("x") == 1);
        blocker.close();
        QStringList told;
        e.sync->writeFailed = [&](const QString &message) { told << message; };
        e.fx.setCatalog(FakeXtream::generate(20, 30, 10, 2));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done() && r.get().catalog && r.get().catalog->pending.isEmpty(), kBound);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, kBound);
        QVERIFY(e.settle());
        QCOMPARE(told, QStringList{QStringLiteral("cache write failed: folder: Not a directory")});
        QCOMPARE(r.get().catalog->vod()->size(), 30);
    }

    // A cache without the "series" file is a miss: every part is downloaded.
    void incompleteCacheDownloads()
    {
        Env e;
        QVERIFY(listcache::writeCacheDir(e.cacheDir(), {}, e.clock.wallMs()));
        QVERIFY(QFile::remove(e.cacheDir() + QStringLiteral("/series.json")));
        e.fx.setCatalog(FakeXtream::generate(3, 4, 5, 1));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        QCOMPARE(e.requests(), 6);
        QCOMPARE(r.get().catalog->series()->size(), 5);
    }

    // A blocking part that is missing fails the opening as soon as the parts before it settled, while
    // the later ones still hang; nothing is written.
    void blockingPartFails_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<TestReply>("reply");
        QTest::newRow("live_cats: HTTP 500") << "get_live_categories" << TestReply::statusOnly(500);
        QTest::newRow("live: refused") << "get_live_streams" << TestReply::refused();
        QTest::newRow("vod_cats: an object") << "get_vod_categories" << TestReply::json("{\"error\":\"x\"}");
        QTest::newRow("series_cats: not JSON") << "get_series_categories" << TestReply::text("<html>busy</html>");
        QTest::newRow("live: empty body") << "get_live_streams" << TestReply::json("");
    }
    void blockingPartFails()
    {
        QFETCH(QString, action);
        QFETCH(TestReply, reply);
        Env e;
        const QStringList actions = FakeXtream::catalogActions();
        for (qsizetype i = actions.indexOf(action) + 1; i < actions.size(); ++i)
            e.fx.script(actions[i], TestReply::hanging());
        e.fx.script(action, reply);
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        QCOMPARE(r.get().error, QStringLiteral("ListLoadError(down)"));
        QVERIFY(!r.get().catalog);
        QVERIFY(e.settle());
        QVERIFY(!QFileInfo::exists(e.cacheDir()));
    }

    // "vod" fails at once, 5 s later and 15 s after that: the opening returns 6 s after the blocking
    // parts with "vod" pending; after the third failure it is failed, notified and reported; no cache.
    void backgroundPartFailsThreeTimes()
    {
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 5, 5, 1));
        e.fx.script(kVodAction, TestReply::statusOnly(500));
        Pending<Opened> r = e.open();
        const ListSync::CatalogPtr cat = e.sync->catalog();
        QSignalSpy changed(cat.get(), &Catalog::changed);
        // The first wait and the first retry delay are armed once the blocking parts are in.
        QTRY_VERIFY_WITH_TIMEOUT(e.clock.pendingCount() == 2 && cat->series()->size() == 5, kBound);
        QCOMPARE(e.fx.requestCount(kVodAction), 1);
        QCOMPARE(cat->live()->size(), 5);

        e.clock.advance(5000);
        QTRY_VERIFY_WITH_TIMEOUT(e.fx.requestCount(kVodAction) == 2 && e.clock.pendingCount() == 2, kBound);
        QVERIFY(!r.done());
        e.clock.advance(1000);  // 6 s after the blocking parts
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        QCOMPARE(r.get().catalog, cat);
        QVERIFY(cat->pending.contains("vod"));
        QVERIFY(cat->failed.isEmpty());
        QCOMPARE(e.background, QStringList({"series"}));

        e.clock.advance(14000);  // 15 s after the second attempt
        QTRY_VERIFY_WITH_TIMEOUT(cat->failed.contains("vod"), kBound);
        QCOMPARE(e.fx.requestCount(kVodAction), 3);
        QVERIFY(cat->pending.isEmpty());
        QCOMPARE(changed.count(), 2);  // "series", then "vod"
        QCOMPARE(e.background, QStringList({"series", "vod"}));
        QVERIFY(!e.progress.join(u',').contains("vod="));
        QVERIFY(e.settle());
        QVERIFY(!QFileInfo::exists(e.cacheDir()));
        QVERIFY(!cat->at);

        e.clock.advance(120000);  // no fourth attempt
        QVERIFY(e.settle());
        QCOMPARE(e.fx.requestCount(kVodAction), 3);
    }

    // Waiting for idle keys: (key presses in ms from the start, negative before it) -> when it completes.
    void waitKeysIdle_data()
    {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<qint64>("doneAt");
        QTest::newRow("idle for long") << QList<qint64>{-5000} << qint64(0);
        QTest::newRow("idle exactly 1.2 s") << QList<qint64>{-1200} << qint64(0);
        QTest::newRow("a key just now") << QList<qint64>{0} << qint64(1220);
        QTest::newRow("a key a second ago") << QList<qint64>{-1000} << qint64(220);
        QTest::newRow("keys go on") << QList<qint64>{0, 1000, 2000} << qint64(3220);
    }
    void waitKeysIdle()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(qint64, doneAt);
        ManualClock clock;
        const qint64 t0 = clock.monotonicMs();
        qint64 last = t0 + keys.first();
        for (qint64 k : keys)
            if (k > 0)
                clock.start(k, nullptr, [&] { last = clock.monotonicMs(); });
        Pending<bool> w = startVoid(::waitKeysIdle([&] { return clock.monotonicMs() - last; }, &clock));
        if (doneAt > 0) {
            clock.advance(doneAt - 1);
            QVERIFY(!w.done());
        }
        clock.advance(doneAt > 0 ? 1 : 0);
        QVERIFY(w.done());
    }

    // A background part that arrived waits while keys are pressed, and lands 1.2 s after the last one.
    void keyHoldBack()
    {
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        qint64 lastKey = e.clock.monotonicMs();
        e.sync->beforeApply = [&] { return ::waitKeysIdle([&] { return e.clock.monotonicMs() - lastKey; }, &e.clock); };
        Pending<Opened> r = e.open();
        const ListSync::CatalogPtr cat = e.sync->catalog();
        // Both background parts are in and held: the first wait plus two key waits.
        QTRY_VERIFY_WITH_TIMEOUT(e.clock.pendingCount() == 3, kBound);
        QCOMPARE(cat->vod()->size(), 0);
        e.clock.advance(1000);
        lastKey = e.clock.monotonicMs();  // another key
        e.clock.advance(1200 + 20 - 1);
        QCOMPARE(cat->vod()->size(), 0);
        QVERIFY(cat->pending.contains("vod"));
        e.clock.advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(cat->vod()->size() == 7 && cat->series()->size() == 5, kBound);
        QVERIFY(e.clock.monotonicMs() - lastKey >= 1200);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
    }

    // A second retry of a part while one runs shares it; after stop() a new one starts.
    void retryPartShares()
    {
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        const ListSync::CatalogPtr cat = r.get().catalog;
        TestReply slow = TestReply::json(FakeXtream::generate(1, 9, 1, 4).value(kVodAction));
        slow.delayMs = 150;
        e.fx.script(kVodAction, slow);
        const int before = e.fx.requestCount(kVodAction);

        Pending<bool> a = start(e.sync->retryPart(e.client(), cat, QStringLiteral("vod")));
        Pending<bool> b = start(e.sync->retryPart(e.client(), cat, QStringLiteral("vod")));
        QVERIFY(e.sync->partBusy("vod"));
        QVERIFY(!e.sync->partBusy("series"));
        QTRY_VERIFY_WITH_TIMEOUT(a.done() && b.done(), kBound);
        QVERIFY(a.get() && b.get());
        QCOMPARE(e.fx.requestCount(kVodAction), before + 1);
        QCOMPARE(cat->vod()->size(), 9);
        QVERIFY(!e.sync->partBusy("vod"));

        Pending<bool> c = start(e.sync->retryPart(e.client(), cat, QStringLiteral("vod")));
        e.sync->stop();
        QVERIFY(!e.sync->partBusy("vod"));
        Pending<bool> d = start(e.sync->retryPart(e.client(), cat, QStringLiteral("vod")));
        QVERIFY(e.sync->partBusy("vod"));
        QTRY_VERIFY_WITH_TIMEOUT(c.done() && d.done(), kBound);
        QVERIFY(!c.get());
        QVERIFY(d.get());
        QCOMPARE(e.fx.requestCount(kVodAction), before + 3);
    }

    // A failed part retried: a failing retry leaves it failed; a good one completes the catalog and
    // writes the cache.
    void retryCompletesTheCatalog()
    {
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        e.fx.script(kVodAction, TestReply::statusOnly(500));
        e.sync->retryDelaysMs = {10, 10};
        e.sync->firstWaitMs = 10;
        Pending<Opened> r = e.open();
        const ListSync::CatalogPtr cat = e.sync->catalog();
        // Each turn moves the clock past the next retry; the worker answers in its own time.
        QVERIFY(QTest::qWaitFor(
            [&] {
                e.clock.advance(10);
                return cat->failed.contains("vod") && r.done();
            },
            kBound));

        Pending<bool> bad = start(e.sync->retryPart(e.client(), cat, QStringLiteral("vod")));
        QTRY_VERIFY_WITH_TIMEOUT(bad.done(), kBound);
        QVERIFY(!bad.get());
        QVERIFY(cat->failed.contains("vod"));
        QVERIFY(e.settle());
        QVERIFY(!e.cacheWritten());

        e.fx.setBody(kVodAction, FakeXtream::generate(1, 7, 1, 1).value(kVodAction));
        QSignalSpy changed(cat.get(), &Catalog::changed);
        Pending<bool> good = start(e.sync->retryPart(e.client(), cat, QStringLiteral("vod")));
        QTRY_VERIFY_WITH_TIMEOUT(good.done(), kBound);
        QVERIFY(good.get());
        QVERIFY(cat->failed.isEmpty());
        QCOMPARE(cat->vod()->size(), 7);
        QCOMPARE(changed.count(), 1);
        QVERIFY(e.cacheWritten());
        QVERIFY(cat->at);
        QCOMPARE(listcache::readCacheDir(e.cacheDir())->models.value("vod").count(), 7);
    }

    // A second refresh while one runs answers false at once; the first replaces everything.
    void refreshReplaces()
    {
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done() && r.get().catalog->at, kBound);
        const ListSync::CatalogPtr cat = r.get().catalog;
        e.fx.setCatalog(FakeXtream::generate(6, 9, 4, 2));
        TestReply slow = TestReply::json(FakeXtream::generate(6, 9, 4, 2).value(kSeriesAction));
        slow.delayMs = 150;
        e.fx.script(kSeriesAction, slow);
        e.clock.advance(60000);
        e.sync->stale = true;
        QSignalSpy changed(cat.get(), &Catalog::changed);

        Pending<bool> first = start(e.sync->refresh(e.client()));
        QVERIFY(e.sync->refreshing());
        Pending<bool> second = start(e.sync->refresh(e.client()));
        QVERIFY(second.done());
        QVERIFY(!second.get());
        QTRY_VERIFY_WITH_TIMEOUT(first.done(), kBound);
        QVERIFY(first.get());
        QVERIFY(!e.sync->refreshing());
        QVERIFY(!e.sync->stale);
        QCOMPARE(cat->live()->size(), 6);
        QCOMPARE(cat->vod()->size(), 9);
        QCOMPARE(cat->series()->size(), 4);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(cat->at->toMSecsSinceEpoch(), e.clock.wallMs());
        const auto read = listcache::readCacheDir(e.cacheDir());
        QVERIFY(read);
        QCOMPARE(read->models.value("vod").count(), 9);
        QCOMPARE(read->atMs, e.clock.wallMs());
    }

    // A refresh shows its new live list to the session while the old one is still in place; a stop in
    // that wait leaves catalog and cache as they were.
    void refreshShowsLiveFirst_data()
    {
        QTest::addColumn<bool>("stopMeanwhile");
        QTest::newRow("applied") << false;
        QTest::newRow("stopped meanwhile") << true;
    }
    void refreshShowsLiveFirst()
    {
        QFETCH(bool, stopMeanwhile);
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done() && r.get().catalog->at, kBound);
        const ListSync::CatalogPtr cat = r.get().catalog;
        QVERIFY(e.settle());
        const QByteArray cachedLive = readFile(e.cacheDir() + QStringLiteral("/live.json"));
        const SharedList<LiveStream> old = cat->live();
        e.fx.setCatalog(FakeXtream::generate(6, 9, 4, 2));
        SharedList<LiveStream> shown;
        SharedList<LiveStream> inPlaceThen;
        bool applyHeld = false;
        bool heldFirst = true;
        e.sync->beforeApply = [&] {
            applyHeld = true;
            return ready();
        };
        e.sync->beforeLiveApply = [&](SharedList<LiveStream> live) {
            shown = live;
            inPlaceThen = cat->live();
            heldFirst = applyHeld;
            if (stopMeanwhile)
                e.sync->stop();
            return ready();
        };

        Pending<bool> p = start(e.sync->refresh(e.client()));
        QTRY_VERIFY_WITH_TIMEOUT(p.done(), kBound);
        QVERIFY(shown);
        QCOMPARE(shown->size(), 6);
        QCOMPARE(inPlaceThen, old);
        QVERIFY(!heldFirst);
        QCOMPARE(p.get(), !stopMeanwhile);
        QCOMPARE(cat->live(), stopMeanwhile ? old : shown);
        QVERIFY(e.settle());
        QCOMPARE(readFile(e.cacheDir() + QStringLiteral("/live.json")) == cachedLive, stopMeanwhile);
    }

    // A refresh in which one part fails changes nothing: catalog, time and cache stay.
    void refreshAllOrNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("the first part") << "get_live_streams";
        QTest::newRow("the last part") << "get_series";
    }
    void refreshAllOrNothing()
    {
        QFETCH(QString, action);
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done() && r.get().catalog->at, kBound);
        const ListSync::CatalogPtr cat = r.get().catalog;
        QVERIFY(e.settle());
        const QByteArray cachedVod = readFile(e.cacheDir() + QStringLiteral("/vod.json"));
        const auto at = cat->at;
        const SharedList<VodItem> vod = cat->vod();
        e.fx.setCatalog(FakeXtream::generate(6, 9, 4, 2));
        e.fx.script(action, TestReply::statusOnly(503));
        e.clock.advance(60000);

        Pending<bool> p = start(e.sync->refresh(e.client()));
        QTRY_VERIFY_WITH_TIMEOUT(p.done(), kBound);
        QVERIFY(!p.get());
        QVERIFY(!e.sync->refreshing());
        QCOMPARE(cat->vod(), vod);
        QCOMPARE(cat->at, at);
        QVERIFY(e.settle());
        QCOMPARE(readFile(e.cacheDir() + QStringLiteral("/vod.json")), cachedVod);
    }

    // stop() during an opening: what arrives afterwards changes nothing, calls nothing, writes nothing.
    void stopDuringOpening_data()
    {
        QTest::addColumn<QString>("slowAction");
        QTest::newRow("while the background parts load") << "get_vod_streams";
        QTest::newRow("while a blocking part loads") << "get_live_streams";
    }
    void stopDuringOpening()
    {
        QFETCH(QString, slowAction);
        Env e;
        const QHash<QString, QByteArray> bodies = FakeXtream::generate(5, 7, 5, 1);
        e.fx.setCatalog(bodies);
        // The slow answers are held until the loader has stopped, however long the other parts take.
        TestReply slow = TestReply::json(bodies.value(slowAction));
        slow.gate = std::make_shared<TestGate>();
        e.fx.script(slowAction, slow);
        if (slowAction == kVodAction)
            e.fx.script(kSeriesAction, slow);
        Pending<Opened> r = e.open();
        const ListSync::CatalogPtr cat = e.sync->catalog();
        QSignalSpy changed(cat.get(), &Catalog::changed);
        QTRY_VERIFY_WITH_TIMEOUT(e.requests() == 6, kBound);
        if (slowAction == kVodAction)
            QTRY_VERIFY_WITH_TIMEOUT(cat->pending.contains("vod"), kBound);
        e.sync->stop();
        const QStringList progressAtStop = e.progress;
        const SharedList<VodItem> vod = cat->vod();
        const SharedList<LiveStream> live = cat->live();
        slow.gate->open();

        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        // The opening returns once the slow answers are in: its background parts settle, or the blocking
        // part it awaits arrives.
        QVERIFY(r.get().error.isEmpty());  // a stopped opening reports no failure
        QVERIFY(e.settle());
        QCOMPARE(e.progress, progressAtStop);
        QVERIFY(e.background.isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(cat->vod(), vod);
        QCOMPARE(cat->live(), live);
        QVERIFY(cat->failed.isEmpty());
        QVERIFY(!cat->at);
        QVERIFY(!QFileInfo::exists(e.cacheDir()));
    }

    // A server that answers "get_vod_streams" with an empty array: the part arrived, with no records.
    void emptyArrayArrives()
    {
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        e.fx.setBody(kVodAction, "[]");
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done() && r.get().catalog->at, kBound);
        const ListSync::CatalogPtr cat = r.get().catalog;
        QCOMPARE(cat->vod()->size(), 0);
        QVERIFY(cat->failed.isEmpty() && cat->pending.isEmpty());
        QVERIFY(e.progress.contains("vod=0"));
        QCOMPARE(readFile(e.cacheDir() + QStringLiteral("/vod.json")),
                 "{\"at\":" + QByteArray::number(e.clock.wallMs()) + ",\"items\":[]}");
    }

    // Without a lists directory the cache is off: nothing lands at the root of the file system, and
    // every opening downloads.
    void noListsDirectory()
    {
        Env e(false);
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        const QString rootPath = u'/' + ListSync::listKey(e.login());
        QVERIFY(!QFileInfo::exists(rootPath));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        QVERIFY(r.get().catalog);
        QCOMPARE(r.get().catalog->vod()->size(), 7);
        QVERIFY(e.settle());
        const bool leaked = QFileInfo::exists(rootPath);
        if (leaked)
            QDir(rootPath).removeRecursively();
        QVERIFY(!leaked);

        Pending<Opened> again = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(again.done(), kBound);
        QCOMPARE(e.requests(), 12);
        Pending<bool> d = startVoid(e.sync->drop(e.login()));
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), kBound);
    }

    // A drop issued after a write that is still queued runs after it: the removed list stays removed.
    void dropAfterQueuedWrite()
    {
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        QSemaphore gate;
        int applied = 0;
        e.sync->beforeApply = [&] {
            if (++applied == 2)  // the second background part: hold the worker before the write is queued
                e.sync->worker().post([&gate] { gate.acquire(); });
            return ready();
        };
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        QVERIFY(e.sync->worker().queued() >= 1);
        QVERIFY(!e.cacheWritten());
        e.sync->stop();
        Pending<bool> d = startVoid(e.sync->drop(e.login()));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), kBound);
        QVERIFY(e.settle());
        QVERIFY(!QFileInfo::exists(e.cacheDir()));
    }

    // A drop while the opening's background parts still load (no stop): they land, the cache does not.
    void dropDuringOpening()
    {
        Env e;
        const QHash<QString, QByteArray> bodies = FakeXtream::generate(5, 7, 5, 1);
        e.fx.setCatalog(bodies);
        // The opening's movies are held until the drop has started, however long the other parts take.
        TestReply slow = TestReply::json(bodies.value(kVodAction));
        slow.gate = std::make_shared<TestGate>();
        e.fx.script(kVodAction, slow);
        Pending<Opened> r = e.open();
        const ListSync::CatalogPtr cat = e.sync->catalog();
        QTRY_VERIFY_WITH_TIMEOUT(cat->pending.contains("vod"), kBound);
        Pending<bool> d = startVoid(e.sync->drop(e.login()));
        slow.gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(d.done() && r.done() && cat->vod()->size() == 7, kBound);
        QVERIFY(e.settle());
        QVERIFY(!QFileInfo::exists(e.cacheDir()));
    }

    // A refresh that lands while the opening still retries "vod": the opening's late result must not
    // mark the part failed, and its older rows must reach neither the catalog nor the cache.
    void refreshDuringRetries_data()
    {
        QTest::addColumn<bool>("lateRowsArrive");
        QTest::newRow("the last retry fails") << false;
        QTest::newRow("the last retry brings older rows") << true;
    }
    void refreshDuringRetries()
    {
        QFETCH(bool, lateRowsArrive);
        Env e;
        const QHash<QString, QByteArray> old = FakeXtream::generate(5, 7, 5, 1);
        const QByteArray fresh = FakeXtream::generate(1, 11, 1, 2).value(kVodAction);
        e.fx.setCatalog(old);
        // Opening: two failures; the refresh: fresh rows; the opening's third attempt: the last reply.
        e.fx.script(kVodAction, {TestReply::statusOnly(500), TestReply::statusOnly(500), TestReply::json(fresh),
                                 TestReply::json(lateRowsArrive ? old.value(kVodAction) : QByteArray("{}"))});
        Pending<Opened> r = e.open();
        const ListSync::CatalogPtr cat = e.sync->catalog();
        QTRY_VERIFY_WITH_TIMEOUT(e.clock.pendingCount() == 2 && cat->series()->size() == 5, kBound);
        e.clock.advance(5000);
        QTRY_VERIFY_WITH_TIMEOUT(e.fx.requestCount(kVodAction) == 2 && e.clock.pendingCount() == 2, kBound);
        e.clock.advance(1000);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        QVERIFY(cat->pending.contains("vod"));

        Pending<bool> refreshed = start(e.sync->refresh(e.client()));
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.done(), kBound);
        QVERIFY(refreshed.get());
        QCOMPARE(cat->vod()->size(), 11);
        QVERIFY(cat->pending.isEmpty() && cat->failed.isEmpty());
        QSignalSpy changed(cat.get(), &Catalog::changed);
        const QStringList background = e.background;

        const quint64 parsed = listcache::parsedParts();
        e.clock.advance(14000);  // the opening's third attempt
        QTRY_VERIFY_WITH_TIMEOUT(listcache::parsedParts() == parsed + 1, kBound);
        QVERIFY(e.settle());
        QVERIFY(e.settle());  // a write the late result might have queued
        QCOMPARE(e.fx.requestCount(kVodAction), 4);
        QVERIFY(cat->failed.isEmpty());
        QCOMPARE(cat->vod()->size(), 11);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(e.background, background);
        const auto read = listcache::readCacheDir(e.cacheDir());
        QVERIFY(read);
        QCOMPARE(read->models.value("vod").count(), 11);
    }

    // A retry after a refresh writes the refreshed parts beside the retried one, never the opening's.
    void retryAfterRefresh()
    {
        Env e;
        e.fx.setCatalog(FakeXtream::generate(5, 7, 5, 1));
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(r.done() && r.get().catalog->at, kBound);
        const ListSync::CatalogPtr cat = r.get().catalog;
        e.fx.setCatalog(FakeXtream::generate(6, 9, 4, 2));
        Pending<bool> refreshed = start(e.sync->refresh(e.client()));
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.done(), kBound);
        QVERIFY(refreshed.get());
        e.fx.setBody(kVodAction, FakeXtream::generate(1, 3, 1, 3).value(kVodAction));
        Pending<bool> retried = start(e.sync->retryPart(e.client(), cat, QStringLiteral("vod")));
        QTRY_VERIFY_WITH_TIMEOUT(retried.done(), kBound);
        QVERIFY(retried.get());
        QVERIFY(e.settle());
        const auto read = listcache::readCacheDir(e.cacheDir());
        QVERIFY(read);
        QCOMPARE(read->models.value("live").count(), 6);
        QCOMPARE(read->models.value("series").count(), 4);
        QCOMPARE(read->models.value("vod").count(), 3);
    }

    // Large parts built on several threads while the opening is dropped or overtaken by a refresh: the
    // catalog ends with the records one thread builds from the same answers, and the cache as it should.
    void parallelBuildDuringDropOrRefresh_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::newRow("a drop while vod loads") << false;
        QTest::newRow("a refresh while vod loads") << true;
    }
    void parallelBuildDuringDropOrRefresh()
    {
        QFETCH(bool, refresh);
        const QHash<QString, QByteArray> first = FakeXtream::generate(120, 400, 90, 3);
        const QHash<QString, QByteArray> second = FakeXtream::generate(150, 350, 110, 4);
        const QHash<QString, QByteArray> &last = refresh ? second : first;
        QHash<QString, QString> expected;
        listcache::setBuildThreads(1);
        for (const QString &part : catalogParts())
            expected.insert(part,
                            dumpPart(listcache::parsePart(last.value(ListSync::actionFor(part)), part)->models).join(u'\n'));
        listcache::setBuildThreads(4, 8);
        struct Reset
        {
            ~Reset() { listcache::setBuildThreads(0); }
        } reset;

        Env e;
        e.fx.setCatalog(first);
        // The opening's movies are held until the refresh or the drop has started.
        TestReply slow = TestReply::json(first.value(kVodAction));
        slow.gate = std::make_shared<TestGate>();
        e.fx.script(kVodAction, slow);
        Pending<Opened> r = e.open();
        const ListSync::CatalogPtr cat = e.sync->catalog();
        QTRY_VERIFY_WITH_TIMEOUT(cat->pending.contains("vod"), kBound);
        if (refresh) {
            e.fx.setCatalog(second);
            e.clock.advance(60000);
            Pending<bool> refreshed = start(e.sync->refresh(e.client()));
            slow.gate->open();
            QTRY_VERIFY_WITH_TIMEOUT(refreshed.done() && r.done(), kBound);
            QVERIFY(refreshed.get());
        } else {
            Pending<bool> dropped = startVoid(e.sync->drop(e.login()));
            slow.gate->open();
            QTRY_VERIFY_WITH_TIMEOUT(dropped.done() && r.done() && !cat->pending.contains("vod"), kBound);
        }
        QVERIFY(e.settle());
        QVERIFY(e.settle());  // a write the late vod might have queued
        QVERIFY(r.get().error.isEmpty());
        QVERIFY(cat->pending.isEmpty() && cat->failed.isEmpty());
        for (const QString &part : catalogParts())
            QCOMPARE(dumpPart(partOf(*cat, part)).join(u'\n'), expected.value(part));
        const auto read = listcache::readCacheDir(e.cacheDir());
        QCOMPARE(bool(read), refresh);
        if (read) {
            QCOMPARE(read->atMs, e.clock.wallMs());
            for (const QString &part : catalogParts())
                QCOMPARE(dumpPart(read->models.value(part)).join(u'\n'), expected.value(part));
        }
    }

    // What a job captured (a download body, the rows for the cache) is let go of on the worker before
    // its awaiter resumes, never on the GUI thread afterwards.
    void jobCapturesDieOnTheWorker()
    {
        Env e;
        auto diedOn = std::make_shared<std::atomic<std::thread::id>>();
        Pending<bool> r = start(awaitMarkedJob(e.sync->worker(), diedOn));
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        QVERIFY(r.get());
        QVERIFY(diedOn->load() != std::this_thread::get_id());
    }

    // Parse jobs queued for an opening that was stopped are skipped, not parsed.
    void stoppedJobsAreSkipped()
    {
        Env e;
        const QHash<QString, QByteArray> bodies = FakeXtream::generate(50, 70, 50, 1);
        for (const QString &action : FakeXtream::catalogActions()) {
            TestReply slow = TestReply::json(bodies.value(action));
            slow.delayMs = 150;
            e.fx.script(action, slow);
        }
        Pending<Opened> r = e.open();
        QTRY_VERIFY_WITH_TIMEOUT(e.requests() == 6, kBound);
        QSemaphore gate;
        e.sync->worker().post([&gate] { gate.acquire(); });
        QTRY_VERIFY_WITH_TIMEOUT(e.sync->worker().queued() == 6, kBound);  // the six downloads, waiting
        const quint64 parsed = listcache::parsedParts();
        e.sync->stop();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), kBound);
        QVERIFY(e.settle());
        QCOMPARE(listcache::parsedParts(), parsed);
        QVERIFY(r.get().error.isEmpty());
        QVERIFY(e.progress.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestListSync)
#include "test_list_sync.moc"
