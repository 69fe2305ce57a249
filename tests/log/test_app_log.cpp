// The event log: recording, repeats, the persisted queue, batches for the upload, and the error hooks
// (toolkit messages, script runtime errors, exceptions out of event delivery, std::terminate).
#include "app/prefs/app_prefs.h"
#include "core/log/app_log.h"
#include "core/log/error_hooks.h"
#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstring>
#include <exception>
#include <thread>

namespace {

// The handler that was there before the hooks: counts what reaches it and keeps it quiet.
QtMessageHandler g_outer = nullptr;
// Several tests compare this list's size or filter it, so init empties it before each test
// function and data row.
QStringList g_passedOn;

// A fatal message also goes on to the handler found by initTestCase, so the failure is still
// reported there. Other types stop here and are visible through g_passedOn.
void outerHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    g_passedOn.append(msg);
    if (type == QtFatalMsg && g_outer)
        g_outer(type, ctx, msg);
}

// An in-memory preference value.
struct Store
{
    QString value;
    bool present = false;
    // Counts saves, so tests can tell a save made at once from one held back until persist.
    int writes = 0;
    AppLogStore store()
    {
        // The lambdas hold this, so the Store must stay in place and alive as long as the log may
        // read or save through them. The third slot, flush, is left empty; tests that care about
        // flushing supply their own.
        return AppLogStore{[this] { return value; },
                           [this](const QString &v) {
                               ++writes;
                               value = v;
                               // Writing an empty string stands for removing the key, so present
                               // says whether the key would still exist after the last save.
                               present = !v.isEmpty();
                           },
                           {}};
    }
};

// Text that is not JSON, or JSON that is not an array, gives an empty array, so a broken save
// shows up as size 0 in the comparisons.
QJsonArray parsedQueue(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).array(); }

class Thrower : public QObject
{
public:
    // Lets a std::runtime_error out of event delivery for QEvent::User. Other events, such as
    // those Qt sends by itself, get the normal handling, so the object can be created and
    // destroyed as usual.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("escaped from an event handler");
        return QObject::event(e);
    }
};

}  // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data supplies
// the rows for the slot of the same name, which then runs once per row with init before each run.
class TestAppLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void distinctEventsCapped();
    void repeatKeepsFirstTime();
    void kinds_data();
    void kinds();
    void equalAfterScrubbing();
    void eventJson();
    void attachStored_data();
    void attachStored();
    void attachMergesEarlier();
    void persistRepeats();
    void attachThroughPrefs();
    void takeGap();
    void uploadBatches();
    void errors();
    void playErrorText_data();
    void playErrorText();
    void recordingNeverReenters();
    void otherThreadQueued();

    void scriptTypeError();
    void criticalRecorded();
    void criticalNamesItsArea();
    void escapedFromEventDelivery();
    void guardedBody();
    void dyingProcess_data();
    void dyingProcess();

private:
    // Replaced in init. The logs that hold this pointer are locals of the test functions, so they
    // are gone before the next init deletes the clock.
    ManualClock *_clock = nullptr;
};

// Must run before any test calls installErrorHooks, because the hooks pass messages on to the
// handler that was in place before them. initTestCase is run once, ahead of the other slots.
void TestAppLog::initTestCase() { g_outer = qInstallMessageHandler(outerHandler); }

void TestAppLog::init()
{
    delete _clock;
    // A new clock puts the wall time back to its start, 1700000000 s, which the checks on at rely
    // on. It also undoes the advances and the wall clock change of earlier tests.
    _clock = new ManualClock();
    g_passedOn.clear();
}

void TestAppLog::distinctEventsCapped()
{
    AppLog log(_clock);
    // 31 distinct messages, "failure 0" to "failure 30", meet a cap of 30. The last one kept is
    // "failure 29", so a full log refuses the new event and does not push out the oldest.
    for (int i = 0; i < 31; ++i)
        log.add(QStringLiteral("load_error"), QStringLiteral("failure %1").arg(i));
    QCOMPARE(log.events().size(), 30);
    QCOMPARE(log.events().last().msg, QStringLiteral("failure 29"));
    // A full log still counts repeats of what it holds: 1 from the first loop plus 30 here makes
    // 31, and the size stays 30.
    for (int i = 0; i < 30; ++i)
        log.add(QStringLiteral("load_error"), QStringLiteral("failure 0"));
    QCOMPARE(log.events().size(), 30);
    QCOMPARE(log.events().first().count, 31);
}

void TestAppLog::repeatKeepsFirstTime()
{
    AppLog log(_clock);
    log.add(QStringLiteral("player_error"), QStringLiteral("stall"), QStringLiteral("live"));
    // The clock advances in milliseconds while at is in whole seconds, so 5000 turns 1700000000
    // into 1700000005. The repeat that follows raises count to 2 but leaves the first time alone.
    // The third add has another place, so it is an event of its own with the later time.
    _clock->advance(5000);
    log.add(QStringLiteral("player_error"), QStringLiteral("stall"), QStringLiteral("live"));
    log.add(QStringLiteral("player_error"), QStringLiteral("stall"), QStringLiteral("player"));
    QCOMPARE(log.events().size(), 2);
    QCOMPARE(log.events()[0].count, 2);
    QCOMPARE(log.events()[0].at, qint64(1700000000));
    QCOMPARE(log.events()[1].at, qint64(1700000005));
}

void TestAppLog::kinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stored");
    QTest::newRow("load") << "load_error"
                          << "load_error";
    QTest::newRow("player") << "player_error"
                            << "player_error";
    QTest::newRow("native") << "native_error"
                            << "native_error";
    // A kind outside the accepted ones is stored as the uncaught kind and the event is kept. The
    // match is exact, so a difference in case is enough to make a kind unknown.
    QTest::newRow("unknown kind") << "io_error" << AppLogEvent::uncaughtKind();
    QTest::newRow("empty kind") << "" << AppLogEvent::uncaughtKind();
    QTest::newRow("case differs") << "Load_Error" << AppLogEvent::uncaughtKind();
}

void TestAppLog::kinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, stored);
    AppLog log(_clock);
    log.add(kind, QStringLiteral("m"));
    QCOMPARE(log.events().size(), 1);
    QCOMPARE(log.events().first().kind, stored);
}

void TestAppLog::equalAfterScrubbing()
{
    AppLog log(_clock);
    // The address given here has colons, yet it must also be found without separators and in upper
    // case with dashes, as the two messages below have it.
    log.setScrubSource([] { return ScrubValues{QStringLiteral("0a:1b:2c:3d:4e:5f"), {}, {}}; });
    log.add(QStringLiteral("load_error"), QStringLiteral("failed for 0a1b2c3d4e5f at http://a/x"),
            QStringLiteral("list_open"));
    // Differs from the first message in the double space, the spelling of the address and the
    // whole URL. Both become "failed for <mac> at <url>", so they count as one event: repeats are
    // compared after scrubbing, not on the raw text.
    log.add(QStringLiteral("load_error"), QStringLiteral("failed  for 0A-1B-2C-3D-4E-5F at https://b/y?z"),
            QStringLiteral("list_open"));
    QCOMPARE(log.events().size(), 1);
    QCOMPARE(log.events().first().msg, QStringLiteral("failed for <mac> at <url>"));
    QCOMPARE(log.events().first().count, 2);

    // A place longer than 160 units is cut; a message longer than 300 too.
    log.add(QStringLiteral("load_error"), QString(400, u'm'), QString(200, u'w'));
    QCOMPARE(log.events().last().msg.size(), 300);
    QCOMPARE(log.events().last().where.size(), 160);
}

void TestAppLog::eventJson()
{
    const AppLogEvent e{QStringLiteral("load_error"), QStringLiteral("m \"q\""), QStringLiteral("w"), 1'700'000'000, 3};
    // The comparison is byte for byte, so it fixes the order of the keys and the escaping of
    // quotes as well as the values.
    const QByteArray expected = R"({"kind":"load_error","msg":"m \"q\"","where":"w","count":3,"at":1700000000})";
    QCOMPARE(JsonValue(e.toJson()).toJson(), expected);
    // The result is an optional because a stored element can be invalid; a valid one must come
    // back with the same fields.
    const auto back = AppLogEvent::_fromJson(JsonValue(e.toJson()));
    QVERIFY(back.has_value());
    QCOMPARE(back->msg, e.msg);
    QCOMPARE(back->count, 3);
}

void TestAppLog::attachStored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<bool>("keyKept");

    const QString good = R"({"kind":"load_error","msg":"m","where":"w","count":2,"at":5})";
    QTest::newRow("absent") << QString() << 0 << false;
    QTest::newRow("one good") << "[" + good + "]" << 1 << true;
    // A count of 0 makes the element invalid. Nothing is left to keep, so attach writes an empty
    // value and the key goes.
    QTest::newRow("only element count 0") << R"([{"kind":"load_error","msg":"m","where":"w","count":0,"at":5}])" << 0
                                          << false;
    // Of the seven elements only the third survives. The others are a number, a null, an unknown
    // kind, a msg that is not a string, a count that is not whole and an at that is a string.
    // Unlike add, loading rejects an unknown kind and does not turn it into the uncaught kind.
    QTest::newRow("bad elements skipped") << "[1, null, " + good +
                                                 R"(, {"kind":"io_error","msg":"m","where":"w","count":1,"at":5},)"
                                                 R"( {"kind":"load_error","msg":3,"where":"w","count":1,"at":5},)"
                                                 R"( {"kind":"load_error","msg":"m","where":"w","count":1.5,"at":5},)"
                                                 R"( {"kind":"load_error","msg":"m","where":"w","count":1,"at":"5"}])"
                                          << 1 << true;
    // Equal events in the stored text become one, so the queue keeps its rule of one entry per
    // distinct event even if the saved text broke it.
    QTest::newRow("equal stored events merged") << "[" + good + "," + good + "]" << 1 << true;
    QTest::newRow("not json") << "[{" << 0 << false;
    // The element itself is valid, but it stands alone as an object and not inside an array, so
    // the whole text is discarded.
    QTest::newRow("not an array") << good << 0 << false;
}

void TestAppLog::attachStored()
{
    QFETCH(QString, stored);
    QFETCH(int, loaded);
    QFETCH(bool, keyKept);
    AppLog log(_clock);
    Store s{stored, !stored.isEmpty()};
    log.attach(s.store());
    QCOMPARE(log.events().size(), loaded);
    QCOMPARE(s.present, keyKept);
    // Attach writes back once whenever there was stored text, good or bad, which cleans the saved
    // value. With no stored text and no events there is nothing to write.
    QCOMPARE(s.writes, stored.isEmpty() ? 0 : 1);
    if (loaded)
        QCOMPARE(parsedQueue(s.value).size(), loaded);
}

void TestAppLog::attachMergesEarlier()
{
    AppLog log(_clock);
    log.add(QStringLiteral("load_error"), QStringLiteral("m"), QStringLiteral("w"));
    log.add(QStringLiteral("load_error"), QStringLiteral("early"));
    // The stored event equals the first one recorded above: 4 + 1 gives count 5, and at stays 5,
    // the earlier time. Stored events come first, so "early" ends up second.
    Store s{R"([{"kind":"load_error","msg":"m","where":"w","count":4,"at":5}])", true};
    log.attach(s.store());
    QCOMPARE(log.events().size(), 2);
    QCOMPARE(log.events()[0].count, 5);
    QCOMPARE(log.events()[0].at, 5);
    QCOMPARE(log.events()[1].msg, QStringLiteral("early"));
    // Attach itself saved the merged list; neither add nor persist has run since.
    QCOMPARE(parsedQueue(s.value).size(), 2);
    // From now on a new event saves at once.
    log.add(QStringLiteral("load_error"), QStringLiteral("later"));
    QCOMPARE(parsedQueue(s.value).size(), 3);
}

void TestAppLog::persistRepeats()
{
    AppLog log(_clock);
    Store s;
    log.attach(s.store());
    // A new event is saved at once, which makes the first write.
    log.add(QStringLiteral("load_error"), QStringLiteral("m"));
    QCOMPARE(s.writes, 1);
    log.add(QStringLiteral("load_error"), QStringLiteral("m"));
    QCOMPARE(s.writes, 1);  // a repeat waits for persist
    log.persist();
    QCOMPARE(s.writes, 2);
    // The repeat was held in memory until persist, so the saved count goes from 1 to 2 only now.
    QCOMPARE(parsedQueue(s.value).at(0).toObject().value("count").toInt(), 2);
    log.persist();
    QCOMPARE(s.writes, 2);  // nothing changed since
}

void TestAppLog::attachThroughPrefs()
{
    // The preferences' "app_log_queue": read at attach, written on every change, removed when empty.
    struct CountingStore : MemoryKeyValueStore
    {
        // Tells a flush apart from a plain write, so the test can see which calls push the data
        // out.
        int flushes = 0;
        bool flush() override
        {
            ++flushes;
            return true;
        }
    };
    auto owned = std::make_unique<CountingStore>();
    // Ownership moves into prefs on the next line. This raw pointer stays valid as long as prefs
    // lives and is the test's way to look at the keys directly.
    CountingStore *store = owned.get();
    AppPrefs prefs(std::move(owned), _clock);
    const QString key = QStringLiteral("app_log_queue");

    prefs.setErrorQueue(R"([{"kind":"load_error","msg":"m","where":"w","count":0,"at":5}])");
    {
        AppLog log(_clock);
        log.attach(appLogStoreOf(prefs));
        QCOMPARE(log.events().size(), 0);
        QVERIFY(!store->contains(key));  // only an invalid element: the key goes
    }

    prefs.setErrorQueue(R"([{"kind":"player_error","msg":"m","where":"live","count":1,"at":5}])");
    AppLog log(_clock);
    log.attach(appLogStoreOf(prefs));
    QCOMPARE(log.events().size(), 1);
    // 24 new events join the stored one, which makes 25. The add after the loop repeats the stored
    // event, so it raises that count to 2 and adds no entry.
    for (int i = 0; i < 24; ++i)
        log.add(QStringLiteral("load_error"), QStringLiteral("e%1").arg(i));
    log.add(QStringLiteral("player_error"), QStringLiteral("m"), QStringLiteral("live"));
    // The repeat is not saved by add, so this call brings the count of 2 into the preferences. It
    // also flushes the store; the adds before it did not, hence exactly one flush.
    log.persistNow();
    QCOMPARE(store->flushes, 1);
    QCOMPARE(parsedQueue(prefs.errorQueue()).size(), 25);
    QCOMPARE(parsedQueue(prefs.errorQueue()).at(0).toObject().value("count").toInt(), 2);

    // At most 10 events leave per call: 25 becomes 15, then 5, then 0. The first call needs no
    // wait because nothing has been taken yet; the later ones need the gap to pass. With the last
    // event gone the key is removed.
    QCOMPARE(sendErrorBatch(log, QStringLiteral("0a:1b:2c:3d:4e:5f"), true, [](const QString &, const JsonObject &) {}), 10);
    QCOMPARE(parsedQueue(prefs.errorQueue()).size(), 15);
    _clock->advance(AppLog::uploadGapMs);
    QCOMPARE(sendErrorBatch(log, QStringLiteral("m"), true, [](const QString &, const JsonObject &) {}), 10);
    _clock->advance(AppLog::uploadGapMs);
    QCOMPARE(sendErrorBatch(log, QStringLiteral("m"), true, [](const QString &, const JsonObject &) {}), 5);
    QVERIFY(!store->contains(key));
}

void TestAppLog::takeGap()
{
    AppLog log(_clock);
    // An empty take must not start the gap, or the event added next would have to wait although
    // nothing was sent.
    QVERIFY(log.take().isEmpty());  // nothing held: no gap starts
    log.add(QStringLiteral("load_error"), QStringLiteral("a"));
    QCOMPARE(log.take().size(), 1);
    log.add(QStringLiteral("load_error"), QStringLiteral("b"));
    // The default gap is 900,000 ms. At 899,000 ms the take is still refused, and the further 1000
    // ms below completes it.
    _clock->advance(899'000);
    QVERIFY(log.take().isEmpty());
    // The gap is measured on the monotonic clock: a wall clock set back a day does not stall it.
    _clock->setWallMs(_clock->wallMs() - 86'400'000);
    _clock->advance(1000);
    QCOMPARE(log.take().size(), 1);
    log.add(QStringLiteral("load_error"), QStringLiteral("c"));
    _clock->advance(60'000);
    QVERIFY(log.take().isEmpty());
    // 60,000 ms after the last take the default gap still holds, but the shorter background gap
    // passed in here lets the event go. The refused take just before did not restart the gap.
    QCOMPARE(log.take(AppLog::backgroundGapMs).size(), 1);
}

void TestAppLog::uploadBatches()
{
    AppLog log(_clock);
    Store s;
    log.attach(s.store());
    for (int i = 0; i < 25; ++i)
        log.add(QStringLiteral("load_error"), QStringLiteral("e%1").arg(i));

    QList<std::pair<QString, JsonObject>> posts;
    // Keeps what would be uploaded, so the path and the payload can be checked without a network.
    const AppLogPost post = [&](const QString &path, const JsonObject &extra) { posts.append({path, extra}); };

    // No last good base, or no device address: nothing is taken.
    QCOMPARE(sendErrorBatch(log, QStringLiteral("0a:1b:2c:3d:4e:5f"), false, post), 0);
    QCOMPARE(sendErrorBatch(log, QString(), true, post), 0);
    QVERIFY(posts.isEmpty());
    QCOMPARE(log.events().size(), 25);

    QCOMPARE(sendErrorBatch(log, QStringLiteral("0a:1b:2c:3d:4e:5f"), true, post), 10);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].first, QStringLiteral("/app_log"));
    // The payload carries the batch as an array under "events", oldest first: e0 to e9 go out, and
    // e10 to e24 stay in the log and in the saved queue.
    const JsonArray sent = posts[0].second[u"events"].toArray();
    QCOMPARE(sent.size(), 10);
    QCOMPARE(sent.first()[u"msg"].toString(), QStringLiteral("e0"));
    QCOMPARE(sent.last()[u"msg"].toString(), QStringLiteral("e9"));
    QCOMPARE(log.events().size(), 15);
    QCOMPARE(parsedQueue(s.value).size(), 15);

    // Within the gap nothing more goes, even with a post that fails.
    const AppLogPost failing = [](const QString &, const JsonObject &) { throw std::runtime_error("offline"); };
    // Returns 0 without calling the post: the previous batch has just gone and the clock has not
    // moved.
    QCOMPARE(sendErrorBatch(log, QStringLiteral("m"), true, failing), 0);
    _clock->advance(AppLog::uploadGapMs);
    // The post throws, yet the call returns 10 and the exception does not reach the caller. The
    // batch was taken before the post ran, so 15 becomes 5 despite the failure.
    QCOMPARE(sendErrorBatch(log, QStringLiteral("m"), true, failing), 10);
    QCOMPARE(log.events().size(), 5);  // a failed upload does not put its batch back
    _clock->advance(AppLog::uploadGapMs);
    QCOMPARE(sendErrorBatch(log, QStringLiteral("m"), true, post), 5);
    QVERIFY(!s.present);  // the empty log removes the key
}

void TestAppLog::errors()
{
    AppLog log(_clock);
    // The kind follows the exception type: a NativeCallFailure gives the native kind and a plain
    // runtime_error the uncaught kind. Event 4 checks that this also holds through an
    // exception_ptr.
    log.addError(NativeCallFailure("channel tavlo/update: unavailable"));
    log.addError(std::runtime_error("plain failure"));
    // Something thrown that is not a std::exception has no text of its own, so its type name,
    // "int", becomes the message.
    log.addError(std::make_exception_ptr(42));
    // An empty what() would leave an event without a message, so the type name is used here as
    // well.
    log.addError(std::make_exception_ptr(std::runtime_error("")));
    // The place is rewritten from function@url:line to path:line function, with qrc:/ turned into
    // lib/, so "f@qrc:/ui/A.qml:3" is stored as "lib/ui/A.qml:3 f".
    log.addError(std::make_exception_ptr(NativeCallFailure("no native side")), QStringLiteral("f@qrc:/ui/A.qml:3"));
    QCOMPARE(log.events().size(), 5);
    QCOMPARE(log.events()[0].kind, AppLogEvent::nativeKind());
    QCOMPARE(log.events()[1].kind, AppLogEvent::uncaughtKind());
    QCOMPARE(log.events()[1].msg, QStringLiteral("plain failure"));
    QCOMPARE(log.events()[2].msg, QStringLiteral("int"));
    QCOMPARE(log.events()[3].msg, QStringLiteral("std::runtime_error"));
    QCOMPARE(log.events()[4].kind, AppLogEvent::nativeKind());
    QCOMPARE(log.events()[4].where, QStringLiteral("lib/ui/A.qml:3 f"));
}

void TestAppLog::playErrorText_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("online");  // -1 no answer
    QTest::addColumn<QString>("expected");
    // With no last error the text ends after the reason in brackets; the colon and the error are
    // added only when there is one.
    QTest::newRow("unknown, no error") << "" << -1 << "play_error unknown (open_timeout)";
    QTest::newRow("offline") << "" << 0 << "play_error offline (open_timeout)";
    QTest::newRow("unavailable with error")
        << "loading failed" << 1 << "play_error unavailable (open_timeout): loading failed";
}

void TestAppLog::playErrorText()
{
    QFETCH(QString, last);
    QFETCH(int, online);
    QFETCH(QString, expected);
    // Maps the column to three answers: -1 is no answer and reads "unknown", 0 is false and reads
    // "offline", 1 is true and reads "unavailable".
    const std::optional<bool> answer = online < 0 ? std::nullopt : std::optional<bool>(online == 1);
    QCOMPARE(playErrorLog(last, answer, QStringLiteral("open_timeout")), expected);
}

void TestAppLog::recordingNeverReenters()
{
    installErrorHooks(nullptr);
    AppLog log(_clock);
    installErrorHooks(&log);
    // A save that records, and a scrub source that reports a critical message while recording.
    log.attach([&](const QString &) { log.add(QStringLiteral("load_error"), QStringLiteral("from save")); }, QString());
    // Runs while an event is being recorded, so its critical message reaches the hooks in the
    // middle of add.
    log.setScrubSource([] {
        qCritical("scrub source complains");
        return ScrubValues{};
    });
    // This one add sets off both the critical message and the add inside the save. Both must be
    // dropped, since recording them would run the scrub source and the save again without end.
    // What remains is the single event "outer".
    log.add(QStringLiteral("load_error"), QStringLiteral("outer"));
    QCOMPARE(log.events().size(), 1);
    QCOMPARE(log.events().first().msg, QStringLiteral("outer"));
    QVERIFY(g_passedOn.contains(QStringLiteral("scrub source complains")));  // still passed on
}

void TestAppLog::otherThreadQueued()
{
    AppLog log(_clock);
    installErrorHooks(&log);
    // Reaches the log in two ways from the worker: by a direct add and through the message hook.
    std::unique_ptr<QThread> worker(QThread::create([&log] {
        log.add(QStringLiteral("load_error"), QStringLiteral("from the worker"), QStringLiteral("list_bg"));
        qCritical("critical on the worker");
    }));
    worker->start();
    // Waiting here does not run the main thread's event loop, so what the worker queued cannot be
    // delivered yet and the next check can rely on 0 events.
    QVERIFY(worker->wait(5000));
    QCOMPARE(log.events().size(), 0);  // queued, not recorded on the worker
    // Spins the event loop until both queued events are recorded. They arrive in the order they
    // were made, and the place given on the worker is kept.
    QTRY_COMPARE_WITH_TIMEOUT(log.events().size(), 2, 2000);
    QCOMPARE(log.events()[0].where, QStringLiteral("list_bg"));
    QCOMPARE(log.events()[1].msg, QStringLiteral("critical on the worker"));
}

void TestAppLog::scriptTypeError()
{
    AppLog log(_clock);
    installErrorHooks(&log);
    // Gives the script below a plain QObject type to instantiate, so it needs no visual module.
    qmlRegisterType<QObject>("Probe", 1, 0, "Obj");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The script produces three kinds of output: a TypeError from f, a console warning and log
    // line from g, and a failed assignment of undefined to a string. The first alone belongs in
    // the event log. Line breaks in the text matter, because f stands on its fourth line and the
    // place checked below ends in ":4".
    component.setData(R"(import Probe 1.0
Obj {
  property int x: 1
  function f() { var o = null; return o.y; }
  function g() { console.warn('only a warning'); console.log('a log line'); return 1 }
  property int bad: f()
  property int ok: g()
  property string s: undefined
})",
                      QUrl(QStringLiteral("file:///opt/tavlo/lib/ui/Probe.qml")));
    std::unique_ptr<QObject> object(component.create());
    // A script error inside a binding leaves the property unset but does not make creation fail,
    // so an object is expected here.
    QVERIFY2(object, qPrintable(component.errorString()));

    QCOMPARE(log.events().size(), 1);
    const AppLogEvent &e = log.events().first();
    QCOMPARE(e.kind, AppLogEvent::uncaughtKind());
    QCOMPARE(e.msg, QStringLiteral("TypeError: Cannot read property 'y' of null"));
    // The part of the URL before lib/ is cut, so the stored place does not depend on where the
    // program is installed.
    QCOMPARE(e.where, QStringLiteral("lib/ui/Probe.qml:4"));
    // The previous handler saw everything, the harmless warnings included.
    QVERIFY(g_passedOn.contains(
        QStringLiteral("file:///opt/tavlo/lib/ui/Probe.qml:4: TypeError: Cannot read property 'y' of null")));
    QVERIFY(g_passedOn.contains(QStringLiteral("only a warning")));
    // The failed assignment was reported once to the previous handler, while the single event
    // above shows that it was not recorded.
    QCOMPARE(g_passedOn.filter(QStringLiteral("Unable to assign")).size(), 1);
}

void TestAppLog::criticalRecorded()
{
    AppLog log(_clock);
    installErrorHooks(&log);
    qWarning("an ordinary warning");
    // The name=value pair is scrubbed although no scrub source is set, and the space left at the
    // end is trimmed, so "disk full:" remains. The warning above it is passed on but not recorded.
    qCritical("disk full: %s", "username=joe");
    QCOMPARE(log.events().size(), 1);
    QCOMPARE(log.events().first().msg, QStringLiteral("disk full:"));
    QCOMPARE(g_passedOn.size(), 2);
}

namespace {
// One category under the app's own prefix and one outside it, for the two cases of the next test.
Q_LOGGING_CATEGORY(lcProbeArea, "tavlo.probe")
Q_LOGGING_CATEGORY(lcProbeLibrary, "qt.probe")
}  // namespace

void TestAppLog::criticalNamesItsArea()
{
    AppLog log(_clock);
    installErrorHooks(&log);
    qCCritical(lcProbeArea, "no session is attached");
    qCCritical(lcProbeLibrary, "a library's own line");
    QCOMPARE(log.events().size(), 2);
    // The app's area stays with the stored text; another library's category is not the app's to name.
    QCOMPARE(log.events()[0].msg, QStringLiteral("tavlo.probe: no session is attached"));
    QCOMPARE(log.events()[1].msg, QStringLiteral("a library's own line"));
}

void TestAppLog::escapedFromEventDelivery()
{
    AppLog log(_clock);
    installErrorHooks(&log);
    Thrower thrower;
    // postEvent takes ownership of the event, so it must come from the heap. It is delivered when
    // the check below spins the event loop; the throw then passes through CatchingApp::notify,
    // which hands it to the log.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_COMPARE_WITH_TIMEOUT(log.events().size(), 1, 2000);
    QCOMPARE(log.events().first().msg, QStringLiteral("escaped from an event handler"));
    // The report to the previous handler carries the prefix "Unhandled Exception: ". It appears
    // once and does not come back through the message hook as a second event.
    QVERIFY(g_passedOn.filter(QStringLiteral("Unhandled Exception: escaped from an event handler")).size() == 1);
}

void TestAppLog::guardedBody()
{
    AppLog log(_clock);
    // True means the body ran to its end. In the next line the exception is recorded and
    // swallowed, and the caller learns of it through false.
    QVERIFY(guardErrors(&log, [] {}));
    QVERIFY(!guardErrors(&log, [] { throw NativeCallFailure("tavlo/live: unavailable"); }));
    QCOMPARE(log.events().size(), 1);
    QCOMPARE(log.events().first().kind, AppLogEvent::nativeKind());
}

// The process dies: the failure is recorded, saved and flushed first, and the earlier handler still runs.
void TestAppLog::dyingProcess_data()
{
    // The mode is handed to the child; marker names the file that the child's earlier handler
    // leaves behind.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("marker");
    QTest::newRow("terminate") << "terminate"
                               << "boom"
                               << "prev-terminate";
    QTest::newRow("terminate on a worker") << "worker"
                                           << "worker boom"
                                           << "prev-terminate";
    QTest::newRow("fatal message") << "fatal"
                                   << "fatal failure 7"
                                   << "prev-message";
}

void TestAppLog::dyingProcess()
{
    QFETCH(QString, mode);
    QFETCH(QString, msg);
    QFETCH(QString, marker);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable again. With --die, main goes to dyingChild and does not run the
    // tests, so the crash stays in the child and the files in dir are its only report.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--die"), mode, dir.path()});
    QVERIFY(child.waitForFinished(20000));
    // The child must end by a crash: if the hooks swallowed the failure and let it exit normally,
    // this check would fail.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QFile queue(dir.filePath(QStringLiteral("queue")));
    QVERIFY(queue.open(QIODevice::ReadOnly));
    const QJsonArray events = QJsonDocument::fromJson(queue.readAll()).array();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].toObject().value("kind").toString(), AppLogEvent::uncaughtKind());
    // For the two terminate modes the child threw text ending in "password=hunter2", so an exact
    // match also shows that scrubbing took place on the way down.
    QCOMPARE(events[0].toObject().value("msg").toString(), msg);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("flushed"))));
    QVERIFY(QFile::exists(dir.filePath(marker)));
}

// --- The dying child -----------------------------------------------------------------------------------

namespace {

// Must be set before anything calls touch; dyingChild does so before it installs a handler.
QString g_dir;

// Each call replaces the file, so "queue" holds the latest save. A file that cannot be opened is
// simply missing, which the parent's checks notice.
void touch(const QString &name, const QByteArray &content = "1")
{
    QFile f(g_dir + u'/' + name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

// A terminate handler must not return. The abort gives the parent the crash exit it expects.
[[noreturn]] void previousTerminate()
{
    touch(QStringLiteral("prev-terminate"));
    std::abort();
}

// Returning is fine for a fatal message, since Qt ends the process itself once the handler is
// done.
void previousMessage(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtFatalMsg)
        touch(QStringLiteral("prev-message"));
}

[[gnu::noinline]] void throwing(const char *what) { throw std::runtime_error(what); }

int dyingChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    g_dir = QString::fromLocal8Bit(argv[3]);
    // Both earlier handlers must be in place before installErrorHooks, which takes over from them
    // and has to call them at the end. Installed later, they would replace the hooks and nothing
    // would be recorded.
    std::set_terminate(previousTerminate);
    qInstallMessageHandler(previousMessage);
    AppLog log;
    // Nothing is stored at the start. Save and flush leave files, because memory is lost with the
    // process and the parent can look only at the directory.
    log.attach(AppLogStore{[] { return QString(); }, [](const QString &q) { touch(QStringLiteral("queue"), q.toUtf8()); },
                           [] { touch(QStringLiteral("flushed")); }});
    log.setScrubSource([] { return ScrubValues{{}, QStringLiteral("hunter2"), {}}; });
    installErrorHooks(&log);
    // No caller catches this exception, so it ends in std::terminate on the main thread.
    if (mode == QLatin1String("terminate"))
        throwing("boom password=hunter2");
    if (mode == QLatin1String("fatal"))
        qFatal("fatal failure %d", 7);
    // An exception that leaves a thread's function also ends in std::terminate, this time off the
    // main thread. The worker is detached because destroying a joinable std::thread would itself
    // terminate the process, without the expected exception. The event loop keeps the process
    // alive until the worker brings it down.
    if (mode == QLatin1String("worker")) {
        std::thread worker([] { throwing("worker boom password=hunter2"); });
        worker.detach();
        return app.exec();
    }
    // Reached for an unknown mode: a normal exit, which the parent's crash check rejects.
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // Must come before qExec, which would read --die as an argument of its own. The argc check
    // guarantees that the mode and the directory exist for dyingChild.
    if (argc == 4 && std::strcmp(argv[1], "--die") == 0)
        return dyingChild(argc, argv);
    // The host application catches what escapes event delivery and hands it to the log.
    class CatchingApp : public QCoreApplication
    {
    public:
        using QCoreApplication::QCoreApplication;
        // Wraps the delivery of each event. The exception must stop here, because Qt does not
        // support one passing through its event loop. recordUncaught is given no log, so the event
        // goes to the one set by installErrorHooks, and false tells Qt that the event was not
        // handled.
        bool notify(QObject *receiver, QEvent *event) override
        {
            try {
                return QCoreApplication::notify(receiver, event);
            } catch (...) {
                recordUncaught(std::current_exception());
                return false;
            }
        }
    };
    CatchingApp app(argc, argv);
    TestAppLog test;
    // Set by hand because the file has its own main in place of QTEST_MAIN, which would otherwise
    // do it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_log.moc"
