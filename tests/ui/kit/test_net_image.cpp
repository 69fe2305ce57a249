// NetImage and its shared cache against a loopback server: what shows the initials, what is fetched once,
// what is remembered, and that a cached picture shows in the same frame it is asked for.
#include "support/manual_clock.h"
#include "support/test_server.h"
#include "ui/kit/image_cache.h"
#include "ui/kit/net_picture.h"
#include "ui/ui_module.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QtTest>
#include <memory>

using namespace tavlo::ui;

namespace {

// Encodes a picture in memory. A flat colour compresses to very little, while noise hardly
// compresses, so two pictures of the same dimensions can fall on either side of the body cap set
// in init(). The fixed seed gives the same pixels on each run.
QByteArray jpeg(int w, int h, bool noise = false)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 90, 200));
    if (noise) {
        QRandomGenerator rng(7);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, rng.generate() | 0xFF000000u);
    }
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 90);
    return out;
}

// It has the same 600 x 900 dimensions as the poster, so its size gives no reason to refuse it.
const QByteArray kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"900\">"
                        "<rect width=\"600\" height=\"900\" fill=\"red\"/></svg>";

}  // namespace

// init() builds the server, clock, cache and engine anew for each test and each data row, so
// request counts start at zero and no picture or failure carries over.
class TestNetImage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> _server;
    // The cache holds a plain pointer to this clock. Declaring it before _cache makes it outlive
    // the cache when the test object is destroyed, and cleanup() leaves it in place for the same
    // reason.
    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<ImageCache> _cache;
    std::unique_ptr<QQmlEngine> _engine;
    QByteArray _poster;

    // Creates the item in two steps so that address and decodeWidth are set before the component
    // completes. With a single create() the item would first complete without an address. Returns
    // null, with the QML errors logged, when creation fails. The caller owns the item and must
    // drop it before cleanup() deletes the engine.
    std::unique_ptr<QQuickItem> netImage(const QString &address, int decodeWidth = 200)
    {
        QQmlComponent c(_engine.get());
        c.setData("import QtQuick\nimport Tavlo\nNetImage { width: 200; height: 300; initials: \"AB\" }", QUrl());
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(c.beginCreate(_engine->rootContext())));
        if (!item) {
            qWarning().noquote() << c.errorString();
            return nullptr;
        }
        item->setProperty("address", address);
        item->setProperty("decodeWidth", decodeWidth);
        c.completeCreate();
        return item;
    }

    // findChild searches the QObject tree at any depth, so the picture need not be a direct child
    // of the item.
    static NetPicture *pictureOf(QQuickItem *item) { return item->findChild<NetPicture *>(); }

    // Recognises the initials by their text, the "AB" set in netImage(), among the direct visual
    // children. It returns false both when that child is hidden and when there is none, so tests
    // also check the shown state before relying on the hidden one.
    static bool initialsShown(QQuickItem *item)
    {
        for (QQuickItem *c : item->childItems())
            if (c->property("text").toString() == u"AB")
                return c->isVisible();
        return false;
    }

    // Waits for the cache's answer to one request.
    QImage fetch(const QString &url, int width)
    {
        QImage got;
        bool done = false;
        // A failed request is answered with a null image, so the done flag, not the image, tells
        // that an answer came. The wait keeps events running and gives up after five seconds.
        _cache->request(url, width, [&](const QImage &img) {
            got = img;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            qWarning("no answer");
        return got;
    }

private slots:
    void init()
    {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->isListening());
        _poster = jpeg(600, 900);
        _server->route("/poster.jpg", TestReply::bytes(_poster, "image/jpeg"));
        _server->route("/other.jpg", TestReply::bytes(jpeg(300, 300), "image/jpeg"));
        TestReply slow = TestReply::bytes(_poster, "image/jpeg");
        // The delay keeps the first request open long enough for others to the same address to
        // join it.
        slow.delayMs = 150;
        _server->route("/slow.jpg", slow);
        _server->route("/missing.jpg", TestReply::statusOnly(404));
        TestReply cut = TestReply::bytes(_poster, "image/jpeg");
        // Sends only half of the body, so the picture starts as a valid JPEG and then breaks off.
        cut.cutAfter = _poster.size() / 2;
        _server->route("/cut.jpg", cut);
        _server->route("/empty.jpg", TestReply::bytes(QByteArray(), "image/jpeg"));
        _server->route("/picture.svg", TestReply::bytes(kSvg, "image/svg+xml"));
        // The declared type says JPEG while the bytes are SVG, so a check of the type alone would
        // let it through.
        _server->route("/disguised.jpg", TestReply::bytes(kSvg, "image/jpeg"));
        _server->route("/huge.jpg", TestReply::bytes(jpeg(600, 900, true), "image/jpeg"));
        _server->route("/garbage.jpg", TestReply::bytes(QByteArray(4000, 'x'), "image/jpeg"));

        _clock = std::make_unique<ManualClock>();
        ImageCache::Options o;
        // The cap is 102,400 bytes: the flat poster has to fit under it and the noisy picture of
        // the same dimensions has to exceed it.
        o.maxBody = 100 * 1024;
        // One minute as measured by the manual clock, so tests step past it without waiting.
        o.failureMs = 60'000;
        o.clock = _clock.get();
        _cache = std::make_unique<ImageCache>(o);
        NetPicture::setCache(_cache.get());
        _engine = std::make_unique<QQmlEngine>();
        tavlo::ui::prepareEngine(_engine.get());
    }

    void cleanup()
    {
        // The order matters. The engine goes while the cache still exists, NetPicture then lets go
        // of the cache pointer before the cache is deleted, and the server goes last, when nothing
        // can ask it for more.
        _engine.reset();
        NetPicture::setCache(nullptr);
        _cache.reset();
        _server.reset();
    }

    void fallbackStays_data()
    {
        QTest::addColumn<QString>("address");
        // The number of requests that must reach the server: 0 for an address refused up front, 1
        // for a reply that is fetched and then rejected.
        QTest::addColumn<int>("fetches");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("file path") << "file:///etc/hosts" << 0;
        QTest::newRow("qrc resource") << "qrc:/assets/images/tavlo-icone.svg" << 0;
        // The host is the loopback address, so it is the scheme that rules this one out.
        QTest::newRow("other scheme") << "ftp://127.0.0.1/poster.jpg" << 0;
        QTest::newRow("404") << "/missing.jpg" << 1;
        QTest::newRow("cut body") << "/cut.jpg" << 1;
        QTest::newRow("empty body") << "/empty.jpg" << 1;
        QTest::newRow("svg body") << "/picture.svg" << 1;
        QTest::newRow("svg sent as jpeg") << "/disguised.jpg" << 1;
        QTest::newRow("over the body cap") << "/huge.jpg" << 1;
        QTest::newRow("not a picture") << "/garbage.jpg" << 1;
    }
    void fallbackStays()
    {
        QFETCH(QString, address);
        QFETCH(int, fetches);
        // Data rows are built before init() starts the server, so they hold only a path, and the
        // full address is made here. Anything not starting with a slash is used as it stands.
        const QString url = address.startsWith(u'/') ? _server->url(address) : address;
        auto item = netImage(url);
        QVERIFY(item);
        NetPicture *pic = pictureOf(item.get());
        QVERIFY(initialsShown(item.get()));
        // A refused address has nothing to wait for and stays Null. A fetched one has to reach
        // Error first, or the checks below would pass merely because the reply was still on its
        // way.
        if (fetches == 0) {
            QCOMPARE(pic->status(), NetPicture::Null);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(pic->status(), NetPicture::Error, 5000);
        }
        QVERIFY(!item->property("ready").toBool());
        QVERIFY(initialsShown(item.get()));
        // A single request also shows that a failed fetch is not tried again on its own.
        QCOMPARE(_server->requestCount(), fetches);
        QCOMPARE(_cache->count(), 0);
    }

    void pictureReplacesInitials()
    {
        auto item = netImage(_server->url(u"/poster.jpg"), 150);
        QVERIFY(item);
        // No event has been processed since creation, so the reply cannot have arrived yet.
        QVERIFY(initialsShown(item.get()));
        QTRY_VERIFY_WITH_TIMEOUT(item->property("ready").toBool(), 5000);
        QVERIFY(!initialsShown(item.get()));
        // Decoded at the asked width, never at full size.
        const QImage kept = _cache->cached(_server->url(u"/poster.jpg"), 150);
        // The height follows the width: 600 x 900 at a width of 150 gives 225.
        QCOMPARE(kept.size(), QSize(150, 225));
    }

    void cachedPictureShowsAtOnce()
    {
        const QString url = _server->url(u"/poster.jpg");
        // Fills the cache at width 200, the same width the item asks for below; a picture is
        // looked up by address and width together.
        QVERIFY(!fetch(url, 200).isNull());
        auto item = netImage(url, 200);
        QVERIFY(item);
        // No event has run since creation: the picture is there in the same frame, no initials flash.
        QVERIFY(item->property("ready").toBool());
        QVERIFY(!initialsShown(item.get()));
        QCOMPARE(_server->requestCount(), 1);
    }

    void identicalRequestsShareOneFetch()
    {
        const QString url = _server->url(u"/slow.jpg");
        auto a = netImage(url, 200);
        auto b = netImage(url, 200);
        auto c = netImage(url, 100);  // another width of the same address rides on the same body
        QTRY_VERIFY_WITH_TIMEOUT(
            a->property("ready").toBool() && b->property("ready").toBool() && c->property("ready").toBool(), 5000);
        // All three items were created before any event ran, and the reply is delayed, so they
        // were all waiting when the body came.
        QCOMPARE(_server->requestsTo("/slow.jpg").size(), 1);
        QCOMPARE(_cache->cached(url, 100).width(), 100);
    }

    void failureIsRememberedForAWhile()
    {
        const QString url = _server->url(u"/missing.jpg");
        // This first failure is what the cache remembers; the next two askers are answered from
        // that memory and the count stays at 1.
        QVERIFY(fetch(url, 200).isNull());
        QVERIFY(_cache->failedRecently(url));
        auto item = netImage(url);
        QCOMPARE(pictureOf(item.get())->status(), NetPicture::Error);  // at once, no fetch
        QVERIFY(fetch(url, 200).isNull());
        QCOMPARE(_server->requestCount(), 1);

        // One millisecond past the 60,000 ms for which a failure is kept.
        _clock->advance(60'001);
        QVERIFY(!_cache->failedRecently(url));
        _server->route("/missing.jpg", TestReply::bytes(_poster, "image/jpeg"));  // the server mended
        QVERIFY(!fetch(url, 200).isNull());
        QCOMPARE(_server->requestCount(), 2);
    }

    void narrowSourceIsNotEnlarged()
    {
        const QImage img = fetch(_server->url(u"/other.jpg"), 1000);
        // The source is 300 pixels wide, so a request for 1000 gives it back at its own size.
        QCOMPARE(img.size(), QSize(300, 300));
    }

    void cacheStaysWithinItsBytes()
    {
        // Decoded pixels take four bytes each: 150 * 225 * 4 is 135,000 bytes. The limit of
        // 270,000 holds exactly two pictures, so the third must push one out.
        const qint64 one = 150 * 225 * 4;
        _cache->setMaxBytes(one * 2);
        QVERIFY(!fetch(_server->url(u"/poster.jpg"), 150).isNull());
        // The query makes this another address for the cache, while the server still answers with
        // the same poster.
        QVERIFY(!fetch(_server->url(u"/poster.jpg?b"), 150).isNull());
        // Looking a picture up counts as using it. Without this line the plain address would be
        // the oldest and would be dropped instead of ?b.
        QVERIFY(!_cache->cached(_server->url(u"/poster.jpg"), 150).isNull());  // now the most recent
        QVERIFY(!fetch(_server->url(u"/poster.jpg?c"), 150).isNull());
        QCOMPARE(_cache->count(), 2);
        QVERIFY(_cache->bytes() <= one * 2);
        QVERIFY(_cache->cached(_server->url(u"/poster.jpg?b"), 150).isNull());  // the least recently used left
        QVERIFY(!_cache->cached(_server->url(u"/poster.jpg"), 150).isNull());
    }

    void cancelledRequestIsNotAnswered()
    {
        bool called = false;
        const auto ticket = _cache->request(_server->url(u"/slow.jpg"), 200, [&](const QImage &) { called = true; });
        // Cancelled before any event has run, so the reply is still to come.
        _cache->cancel(ticket);
        // A second request for the same picture still gets it; the cancelled one never hears back.
        QVERIFY(!fetch(_server->url(u"/slow.jpg"), 200).isNull());
        // fetch() has waited for the delayed reply by now, so a callback that was still registered
        // would have had its chance to run.
        QVERIFY(!called);
    }
};

// Quick items and image decoding run here under the GUI application that QTEST_MAIN creates.
QTEST_MAIN(TestNetImage)
#include "test_net_image.moc"
