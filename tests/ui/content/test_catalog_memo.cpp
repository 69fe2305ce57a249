// The catalog's memo of derived values: made once per key on a pool thread, handed back on the GUI
// thread; a value that lands for a key no longer asked for is dropped (a catalog replaced while its
// lists were being made never shows them with the new one); a hub goes with its catalog.
#include "support/manual_clock.h"
#include "ui/content/catalog_memo.h"

#include <QAtomicInt>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Key
{
    std::shared_ptr<const QList<int>> list;
    bool operator==(const Key &) const = default;
};
using Memo = CatalogMemo<Key, int>;

Key keyOf(QList<int> values) { return Key{std::make_shared<const QList<int>>(std::move(values))}; }

std::shared_ptr<const int> sum(const Key &k)
{
    int s = 0;
    for (int v : *k.list)
        s += v;
    return std::make_shared<const int>(s);
}

}  // namespace

class TestCatalogMemo : public QObject
{
    Q_OBJECT

private slots:
    void madeOnceOffThread()
    {
        QObject catalog;
        CatalogMemoHub *hub = CatalogMemoHub::of(&catalog);
        QCOMPARE(CatalogMemoHub::of(&catalog), hub);
        QSignalSpy landed(hub, &CatalogMemoHub::landed);
        Memo memo;
        const Key k = keyOf({1, 2, 3});
        const int jobs = CatalogMemoHub::jobsStarted();
        QThread *gui = QThread::currentThread();
        std::atomic<QThread *> ranOn{nullptr};
        auto make = [&ranOn](const Key &key) {
            ranOn = QThread::currentThread();
            return sum(key);
        };
        QVERIFY(!memo.get(hub, k, make));
        QVERIFY(!memo.get(hub, k, make));  // in flight: not started again
        QCOMPARE(CatalogMemoHub::jobsStarted(), jobs + 1);
        QTRY_COMPARE_WITH_TIMEOUT(landed.count(), 1, 5000);
        QVERIFY(ranOn.load() && ranOn.load() != gui);
        QCOMPARE(*memo.get(hub, k, make), 6);
        QCOMPARE(*memo.ready(k), 6);
        QCOMPARE(CatalogMemoHub::jobsStarted(), jobs + 1);
    }

    // The first key's value is still being made when a second key is asked for: only the second lands,
    // whichever job ends first.
    void replacedWhileMadeNeverMixed_data()
    {
        QTest::addColumn<bool>("oldEndsFirst");
        QTest::newRow("the old job ends first") << true;
        QTest::newRow("the old job ends last") << false;
    }
    void replacedWhileMadeNeverMixed()
    {
        QFETCH(bool, oldEndsFirst);
        QObject catalog;
        CatalogMemoHub *hub = CatalogMemoHub::of(&catalog);
        QSignalSpy landed(hub, &CatalogMemoHub::landed);
        Memo memo;
        auto gateOld = std::make_shared<QSemaphore>(), gateNew = std::make_shared<QSemaphore>();
        auto endedOld = std::make_shared<QAtomicInt>(0);
        auto heldOld = [gateOld, endedOld](const Key &key) {
            gateOld->acquire();
            auto v = sum(key);
            endedOld->ref();
            return v;
        };
        auto heldNew = [gateNew](const Key &key) {
            gateNew->acquire();
            return sum(key);
        };
        const Key before = keyOf({1}), after = keyOf({10, 20});
        QVERIFY(!memo.get(hub, before, heldOld));
        QVERIFY(!memo.get(hub, after, heldNew));
        if (oldEndsFirst) {
            gateOld->release();
            QTRY_COMPARE_WITH_TIMEOUT(endedOld->loadAcquire(), 1, 5000);
            // The old job is done (its answer posted) once only the new one holds a thread.
            QTRY_COMPARE_WITH_TIMEOUT(CatalogMemoHub::pool().activeThreadCount(), 1, 5000);
            QVERIFY(settleEvents());
            QCOMPARE(landed.count(), 0);
            QVERIFY(!memo.ready(before));
            gateNew->release();
            QTRY_COMPARE_WITH_TIMEOUT(landed.count(), 1, 5000);
        } else {
            gateNew->release();
            QTRY_COMPARE_WITH_TIMEOUT(landed.count(), 1, 5000);
            gateOld->release();
            QTRY_COMPARE_WITH_TIMEOUT(endedOld->loadAcquire(), 1, 5000);
        }
        QVERIFY(CatalogMemoHub::pool().waitForDone(5000));
        QCoreApplication::processEvents();
        QCOMPARE(landed.count(), 1);
        QVERIFY(!memo.ready(before));
        QCOMPARE(*memo.ready(after), 30);
    }

    // A value that lands after its catalog (and so its hub) went changes nothing.
    void hubGoneDropsTheValue()
    {
        auto catalog = std::make_unique<QObject>();
        CatalogMemoHub *hub = CatalogMemoHub::of(catalog.get());
        auto gate = std::make_shared<QSemaphore>();
        auto ended = std::make_shared<QAtomicInt>(0);
        auto &memo = hub->memo<Memo>();
        QVERIFY(!memo.get(hub, keyOf({4}), [gate, ended](const Key &key) {
            gate->acquire();
            auto v = sum(key);
            ended->ref();
            return v;
        }));
        catalog.reset();
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(ended->loadAcquire(), 1, 5000);
        CatalogMemoHub::pool().waitForDone(5000);
        QCoreApplication::processEvents();  // the landing runs and finds no hub
        QVERIFY(!CatalogMemoHub::of(nullptr));
    }
};

QTEST_GUILESS_MAIN(TestCatalogMemo)
#include "test_catalog_memo.moc"
