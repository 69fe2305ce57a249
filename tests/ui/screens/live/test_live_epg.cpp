// The live EPG fetcher over held requests and the manual clock: the queue and its limit, three in flight,
// the priority channel, the re-ask of an ended listing, the cache and the failure back-off.
#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "epg_gate.h"
#include "support/manual_clock.h"
#include "support/ui/session_fixture.h"

#include <QtTest>

namespace {
using Result = XtreamResult<QList<JsonObject>>;

// The stream is both first and best, so the group has one variant. With epg false the EPG channel
// id is empty, which is the case wantEpg() turns away.
LiveGroup channel(const QString &id, bool epg = true)
{
    auto s = std::make_shared<LiveStream>();
    s->id = id;
    s->name = "Channel " + id;
    s->epgChannelId = epg ? "epg." + id : QString();
    LiveGroup g;
    g.key = "id|" + id;
    g.first = g.best = s;
    return g;
}

// Members are built in order after the base, so session and clock exist when epg takes their
// addresses, and gates outlives epg on destruction. The constructor replaces epg.fetch before any
// wish is made, so each request waits in gates until a test answers it.
struct Rig : TimedSessionFixture
{
    EpgGates gates;
    LiveEpgFetcher epg{&session, &clock};
    Rig()
    {
        session.list().setClient(XtreamClient(XtreamLogin{"http://srv.example", "u", "p"}, std::nullopt, &clock));
        epg.fetch = gates.fetch();
    }
    void want(const QString &id) { epg.wantEpg(channel(id)); }
    // A listing of one programme from startSec to endSec on the epoch clock.
    Result listing(qint64 startSec, qint64 endSec, const QString &title = "News") const
    {
        JsonObject o;
        o.insert("start_timestamp", JsonValue(QString::number(startSec)));
        o.insert("stop_timestamp", JsonValue(QString::number(endSec)));
        o.insert("title", JsonValue(title));
        Result r;
        r.value = {o};
        return r;
    }
    // The programme began a minute ago and ends in an hour by the clock at the moment of the call,
    // so build it after any advance().
    Result onNow() const { return listing(clock.wallSeconds() - 60, clock.wallSeconds() + 3600); }
    static Result failure()
    {
        Result r;
        r.error = "timeout";
        return r;
    }
};
}  // namespace

// Each test builds its own Rig, so no queue, cache or failure count carries over. A wish only
// queues a channel; runDue() starts the requests, answer() completes one, and advance() ages what
// was stored.
class TestLiveEpg : public QObject
{
    Q_OBJECT
private slots:
    void queueDropsOldest();
    void threeInFlightNewestFirst();
    void priorityFirst();
    void endedListingAskedOnce_data();
    void endedListingAskedOnce();
    void backoffLadder();
    void wishesThatChangeNothing_data();
    void wishesThatChangeNothing();
    void answersAfterCloseChangeNothing();
};

void TestLiveEpg::queueDropsOldest()
{
    Rig r;
    // One wish more than the limit of 30: "1" falls off the front and "2" becomes the oldest.
    // Requests are taken from the back, hence 31, 30, 29.
    for (int i = 1; i <= 31; ++i)
        r.want(QString::number(i));
    QCOMPARE(r.epg.queue().size(), 30);
    QCOMPARE(r.epg.queue().first(), QStringLiteral("2"));
    r.clock.runDue();
    QCOMPARE(r.gates.asked, (QStringList{"31", "30", "29"}));
    // The dropped channel is asked again only when it is wanted again.
    r.want("1");
    QCOMPARE(r.epg.queue().last(), QStringLiteral("1"));
    r.epg.wantEpg(channel("99", false));  // no EPG channel id: never asked
    QVERIFY(!r.epg.queue().contains("99"));
}

void TestLiveEpg::threeInFlightNewestFirst()
{
    Rig r;
    for (const char *id : {"a", "b", "c", "d"})
        r.want(id);
    r.clock.runDue();
    QCOMPARE(r.epg.inFlight().size(), 3);
    QCOMPARE(r.epg.queue(), QStringList{"a"});
    // A channel that is merely queued counts as busy too, not just one in flight.
    QVERIFY(r.epg.epgBusy(channel("a")));
    // Created after the requests started, so it counts only what the answer emits.
    QSignalSpy changed(&r.epg, &LiveEpgFetcher::changed);
    QVERIFY(r.gates.answer("d", r.onNow()));
    QCOMPARE(changed.size(), 1);
    // The answer to "d" frees a slot and "a" takes it at once, without another runDue().
    QCOMPARE(r.gates.asked.last(), QStringLiteral("a"));
    QCOMPARE(r.epg.guide(channel("d")).value(0).title, QStringLiteral("News"));
    QVERIFY(!r.epg.epgBusy(channel("d")));
}

void TestLiveEpg::priorityFirst()
{
    Rig r;
    for (const char *id : {"a", "b", "c", "d", "e"})
        r.want(id);
    // By age "a" would wait behind e, d and c. Priority moves it to the front, and the two slots
    // left go to the newest wishes.
    r.epg.setPriorityId("a");
    r.clock.runDue();
    QCOMPARE(r.gates.asked, (QStringList{"a", "e", "d"}));
}

void TestLiveEpg::endedListingAskedOnce_data()
{
    QTest::addColumn<bool>("secondEnded");
    QTest::newRow("second answer on now") << false;
    QTest::newRow("second answer ended too") << true;
}

void TestLiveEpg::endedListingAskedOnce()
{
    QFETCH(bool, secondEnded);
    Rig r;
    r.want("a");
    r.clock.runDue();
    const qint64 now = r.clock.wallSeconds();
    // This programme ended an hour ago, so the fetcher asks again from within the answer.
    QVERIFY(r.gates.answer("a", r.listing(now - 7200, now - 3600, "Old")));
    QCOMPARE(r.gates.open("a"), 1);  // asked once more
    QVERIFY(r.gates.answer("a", secondEnded ? r.listing(now - 7200, now - 3600, "Older") : r.onNow()));
    // Two requests in both rows: a second ended listing is kept and shown as "Older" instead of
    // causing a third request, which could otherwise loop for as long as the server sends old
    // data.
    QCOMPARE(r.gates.asked.size(), 2);
    QCOMPARE(r.epg.guide(channel("a")).value(0).title, secondEnded ? QStringLiteral("Older") : QStringLiteral("News"));
    QVERIFY(r.epg.inFlight().isEmpty());
}

void TestLiveEpg::backoffLadder()
{
    Rig r;
    // Milliseconds to wait after the first, second, third and fourth failure in a row. The
    // repeated last value shows that the wait stops growing at ten minutes.
    const QList<qint64> waits{60000, 300000, 600000, 600000};
    for (qint64 wait : waits) {
        r.want("a");
        r.clock.runDue();
        QVERIFY(r.gates.answer("a", Rig::failure()));
        QVERIFY(r.epg.epgFailed(channel("a")));
        // One millisecond short of the wait the wish is refused. The last millisecond then opens
        // the way for the wish at the top of the next round.
        r.clock.advance(wait - 1);
        r.want("a");
        QVERIFY2(r.epg.queue().isEmpty(), qPrintable(QString::number(wait)));
        r.clock.advance(1);
    }
    QCOMPARE(r.epg.failures().value("a").n, 4);
    // A success clears the count.
    r.want("a");
    r.clock.runDue();
    QVERIFY(r.gates.answer("a", r.onNow()));
    QVERIFY(!r.epg.epgFailed(channel("a")));
}

void TestLiveEpg::wishesThatChangeNothing_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("fresh") << "fresh";
    QTest::newRow("in flight") << "flight";
    QTest::newRow("queued") << "queued";
    QTest::newRow("backing off") << "backoff";
}

void TestLiveEpg::wishesThatChangeNothing()
{
    QFETCH(QString, state);
    Rig r;
    r.want("a");
    // The queued row skips runDue(), so its first wish is still waiting when the second arrives.
    // The others move on 30 s, well inside both the 60 s back-off and the 600 s cache life.
    if (state != "queued") {
        r.clock.runDue();
        if (state == "fresh")
            QVERIFY(r.gates.answer("a", r.onNow()));
        else if (state == "backoff")
            QVERIFY(r.gates.answer("a", Rig::failure()));
        r.clock.advance(30000);
    }
    const QStringList queue = r.epg.queue();
    const QStringList asked = r.gates.asked;
    r.want("a");
    r.clock.runDue();
    // A duplicate wish adds no entry: the queued row drains to empty after asking "a" once, and
    // the other rows keep the queue and requests they had before.
    QCOMPARE(r.epg.queue(), state == "queued" ? QStringList() : queue);
    QCOMPARE(r.gates.asked, state == "queued" ? QStringList{"a"} : asked);
    if (state == "fresh") {
        // 30 s plus 570 s makes exactly 600 s. The stored programme still has most of its hour
        // left, so it is the age of the fetch that lets the wish in.
        r.clock.advance(570000);  // 600 s after the fetch: asked again
        r.want("a");
        QCOMPARE(r.epg.queue(), QStringList{"a"});
    }
}

void TestLiveEpg::answersAfterCloseChangeNothing()
{
    Rig r;
    r.want("a");
    r.want("b");
    r.clock.runDue();
    r.epg.close();
    QSignalSpy changed(&r.epg, &LiveEpgFetcher::changed);
    // The gate still holds the request and accepts the answer, but the closed fetcher neither
    // stores it nor emits changed.
    QVERIFY(r.gates.answer("a", r.onNow()));
    QCOMPARE(changed.size(), 0);
    QVERIFY(r.epg.guide(channel("a")).isEmpty());
    r.want("c");
    r.clock.runDue();
    // Still just "a" and "b": a wish made after close() starts no request.
    QCOMPARE(r.gates.asked.size(), 2);
}

QTEST_MAIN(TestLiveEpg)
#include "test_live_epg.moc"
