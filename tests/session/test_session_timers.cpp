// The session's timers on a manual clock: panel refresh, ping, featured rows, the error upload, the
// lifecycle handling and the update check that never runs here.
#include "session_fixture.h"

#include "support/await_task.h"

using Phase = AppSession::Phase;

namespace {

// In milliseconds and 64 bits wide, so a product such as 6 * kHour has the exact type of the
// qint64 columns it is streamed into; Qt Test checks the type of every streamed value.
constexpr qint64 kHour = 3600 * 1000;

// Puts one pick with id 1 in the first list, which the session exposes as featured().movies, and
// leaves the second list empty. The title is the only part that varies, so tests use it to tell
// stored rows from fresh ones.
JsonObject featuredAnswer(const QString &title)
{
    return FakePanel::featured(JsonArray{JsonValue(FakePanel::pick(1, title))}, JsonArray{});
}

}  // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data. Each test builds its own SessionEnv, so the clock, request counts and preferences start
// afresh and no test depends on another.
class TestSessionTimers : public QObject
{
    Q_OBJECT

private slots:
    void panelRefreshDelay_data();
    void panelRefreshDelay();
    void panelRefreshApplies_data();
    void panelRefreshApplies();
    void foregroundRefresh_data();
    void foregroundRefresh();
    void pingTimer();
    void noUploadWithoutAddress();
    void uploadSchedule();
    void backgroundUpload();
    void featuredConditions_data();
    void featuredConditions();
    void featuredHeld();
    void updateCheckDisabled();
    void snoozeAndOrigins();
};

void TestSessionTimers::panelRefreshDelay_data()
{
    QTest::addColumn<int>("minutes");
    QTest::newRow("r = 0") << 0;
    QTest::newRow("r = 59") << 59;
    // Expects the same due time as the 59 row, since the test caps its own expectation at 59
    // minutes.
    QTest::newRow("out of range is clamped") << 90;
}

void TestSessionTimers::panelRefreshDelay()
{
    QFETCH(int, minutes);
    SessionEnv env;
    AccountServer xt;
    env.minutes = minutes;
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    QVERIFY(env.startHome());
    // The delay is 6 h plus the minutes: r = 0 gives 21,600,000 ms, while 59 and 90 both give
    // 21,600,000 + 3,540,000 = 25,140,000 ms.
    const qint64 due = 21600 * 1000ll + qint64(std::min(minutes, 59)) * 60000;
    QVERIFY(due >= 21600 * 1000ll && due <= 25140 * 1000ll);
    // Stops one millisecond short of the due time. The single request counted here is the one made
    // by startHome, so the step of 1 ms below pins the timer exactly.
    env.clock.advance(due - 1);
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(env.requestsFor("/playlist_information"), 1);
    env.clock.advance(1);
    // The clock is already at the due time; qWaitFor only spins the event loop, for up to 5 s of
    // real time, until the request has been seen.
    QVERIFY(QTest::qWaitFor([&] { return env.requestsFor("/playlist_information") == 2; }, 5000));
    // Re-armed at home once the refresh completed.
    QVERIFY(QTest::qWaitFor([&] { return SessionProbe::timers(s).panelRefreshArmed(); }, 5000));
    QCOMPARE(s.phase(), Phase::home);
}

void TestSessionTimers::panelRefreshApplies_data()
{
    QTest::addColumn<JsonObject>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("applied");
    // Each value differs from what the test stores at startup, so an applied answer can be told
    // from an ignored one.
    const JsonObject fresh{{"quality_tags", "NEW"},
                           {"home_live_channels", JsonArray{JsonValue("One")}},
                           {"demo_url", "http://demo.example.test/get.php?username=a&password=b"},
                           {"login_options", JsonObject{{"mac", true}, {"partner", false}, {"demo", false}}}};
    QTest::newRow("device answer") << FakePanel::ok(FakePanel::deviceData("dk-1", {}, false, fresh)) << 200 << true;
    // The error carries empty values on purpose: if they were applied, the stored tag OLD would be
    // lost, and the test would notice.
    JsonObject error = FakePanel::error("server_error");
    error.insert("data", JsonValue(JsonObject{{"quality_tags", JsonArray{}}, {"login_options", JsonObject{}}}));
    QTest::newRow("error answer with some data") << error << 200 << false;
    QTest::newRow("no data") << FakePanel::ok() << 200 << false;
    // Status 0 is never sent as a response; the test reads it as a panel that is down.
    QTest::newRow("not reachable") << JsonObject() << 0 << false;
}

void TestSessionTimers::panelRefreshApplies()
{
    QFETCH(JsonObject, answer);
    QFETCH(int, status);
    QFETCH(bool, applied);
    SessionEnv env;
    // Gives the session known values at startup. They must survive each answer that is not
    // applied.
    env.answerLists({}, false, JsonObject{{"quality_tags", "OLD"}, {"home_live_channels", JsonArray{JsonValue("Kept")}}});
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    QCOMPARE(env.prefs->qualityTags(), QStringList{"OLD"});
    const LoginOptions before = s.account().loginOptions();
    if (status == 0)
        env.panel.down(0);
    else
        env.panel.script(-1, QStringLiteral("/playlist_information"), FakePanelAnswer::enveloped(answer, status));
    // Read after startup has settled, so a difference further down can only come from
    // refreshPanel.
    const int revision = s.revision();
    QVERIFY(awaitTask(s.refreshPanel()));
    QCOMPARE(s.revision(), revision);  // never notifies
    QCOMPARE(s.phase(), Phase::entry);  // and never moves the phase
    if (applied) {
        QCOMPARE(env.prefs->qualityTags(), QStringList{"NEW"});
        QCOMPARE(env.prefs->homeLiveChannels(), QStringList{"One"});
        QCOMPARE(env.prefs->demoUrl(), QStringLiteral("http://demo.example.test/get.php?username=a&password=b"));
        QCOMPARE(s.account().loginOptions(), (LoginOptions{true, false, false}));
    } else {
        QCOMPARE(env.prefs->qualityTags(), QStringList{"OLD"});
        QCOMPARE(env.prefs->homeLiveChannels(), QStringList{"Kept"});
        QCOMPARE(s.account().loginOptions(), before);
    }
}

void TestSessionTimers::foregroundRefresh_data()
{
    QTest::addColumn<qint64>("awayMs");
    QTest::addColumn<bool>("refreshed");
    // The limit is strict: 21,601 s away asks again, while 21,600 s does not.
    QTest::newRow("6 h and 1 s") << 21601 * 1000ll << true;
    QTest::newRow("exactly 6 h") << 21600 * 1000ll << false;
}

void TestSessionTimers::foregroundRefresh()
{
    QFETCH(qint64, awayMs);
    QFETCH(bool, refreshed);
    SessionEnv env;
    AccountServer xt;
    env.minutes = 59;  // the timer itself falls due only after 6 h 59 min
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    // startHome makes the one panel request that the counts below begin from.
    QVERIFY(env.startHome());
    s.onBackground();
    QVERIFY(!SessionProbe::timers(s).pingArmed());
    QVERIFY(!SessionProbe::timers(s).errorsArmed());
    QVERIFY(SessionProbe::timers(s).panelRefreshArmed());  // keeps running in the background
    // Time passes while still in the background, and the count stays at 1. A second request can
    // therefore only be caused by onForeground, not by the timer, which is due at 25,140 s.
    env.clock.advance(awayMs);
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(env.requestsFor("/playlist_information"), 1);
    s.onForeground();
    QVERIFY(SessionProbe::timers(s).pingArmed());
    QVERIFY(SessionProbe::timers(s).errorsArmed());
    // When no refresh is expected this condition holds at once and the wait proves nothing, which
    // is why the clock is run idle and the count compared again.
    QVERIFY(QTest::qWaitFor([&] { return env.requestsFor("/playlist_information") == (refreshed ? 2 : 1); }, 5000));
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(env.requestsFor("/playlist_information"), refreshed ? 2 : 1);
    QCOMPARE(env.requestsFor("/app_update"), 0);
}

void TestSessionTimers::pingTimer()
{
    SessionEnv env;
    AccountServer xt;
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    QVERIFY(env.startHome());
    // The first ping is due 900 s after reaching home: none at 899 s, one after the next second.
    env.clock.advance(899 * 1000);
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(env.requestsFor("/ping"), 0);
    env.clock.advance(1000);
    QVERIFY(QTest::qWaitFor([&] { return env.requestsFor("/ping") == 1; }, 5000));
    // The clock has not moved since the first ping fell due, so this is one full period and shows
    // that the timer was armed again.
    env.clock.advance(900 * 1000);
    QVERIFY(QTest::qWaitFor([&] { return env.requestsFor("/ping") == 2; }, 5000));
    // A list issue stops the list timers.
    SessionProbe::lists(s).issue(IssueReason::down);
    QVERIFY(!SessionProbe::timers(s).pingArmed());
    QVERIFY(!SessionProbe::timers(s).panelRefreshArmed());
    QVERIFY(SessionProbe::timers(s).errorsArmed());  // the error upload runs from start, whatever the phase
}

// The error timer stays off until the account has a MAC address. The test never starts the
// session, so the address is missing until the test sets it.
void TestSessionTimers::noUploadWithoutAddress()
{
    SessionEnv env;
    AppSession &s = env.make();
    s.onForeground();
    QVERIFY(!SessionProbe::timers(s).errorsArmed());
    // Called directly as well, to show that armErrors itself refuses and not merely the path
    // through onForeground.
    SessionProbe::timers(s).armErrors();
    QVERIFY(!SessionProbe::timers(s).errorsArmed());
    s.accountForSetUp().setMac(QStringLiteral("02:00:00:00:00:01"));
    // The same call now succeeds; the address is the only thing that changed in between.
    SessionProbe::timers(s).armErrors();
    QVERIFY(SessionProbe::timers(s).errorsArmed());
}

// Follows the error timer through its first delay of 90 s, its period of 900 s, a period with
// nothing to send and a stay in the background.
void TestSessionTimers::uploadSchedule()
{
    SessionEnv env;
    env.answerLists({}, false);
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());  // a base has answered
    QVERIFY(SessionProbe::timers(s).errorsArmed());
    env.log.add(AppLogEvent::loadKind(), QStringLiteral("first"));
    // 89 s pass without an upload although an event is queued; the next second completes the 90 s.
    env.clock.advance(89 * 1000);
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(env.requestsFor("/app_log"), 0);
    env.clock.advance(1000);
    QVERIFY(QTest::qWaitFor([&] { return env.requestsFor("/app_log") == 1; }, 5000));
    QVERIFY(SessionProbe::timers(s).errorsArmed());
    const auto sent = env.panel.requestsFor(QStringLiteral("/app_log"));
    QVERIFY(sent[0].enveloped);
    // Exactly one event also shows that startup queued none of its own.
    QCOMPARE(sent[0].data["events"].toArray().size(), qsizetype(1));
    // Every 900 s afterwards, and only with something queued.
    env.log.add(AppLogEvent::loadKind(), QStringLiteral("second"));
    env.clock.advance(899 * 1000);
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(env.requestsFor("/app_log"), 1);
    env.clock.advance(1000);
    QVERIFY(QTest::qWaitFor([&] { return env.requestsFor("/app_log") == 2; }, 5000));
    // The timer falls due with an empty log, since "second" has already gone, so the count stays
    // at 2.
    env.clock.advance(900 * 1000);
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(env.requestsFor("/app_log"), 2);

    // In the background the timer stops; back in the foreground the remembered due time stands.
    s.onBackground();
    env.clock.advance(300 * 1000);
    s.onForeground();
    QVERIFY(SessionProbe::timers(s).errorsArmed());
    // Of the 900 s period, 300 s were spent in the background, leaving 600 s. A period begun
    // afresh on return would leave 900 s. The comparison is an upper bound because the clock is
    // asked for its next due time overall, not for this timer alone.
    QCOMPARE(env.clock.nextDueIn() <= 600 * 1000, true);
}

// Going to the background uploads at once, without waiting for the timer, but sends at most ten
// events and not again until 60 s have passed.
void TestSessionTimers::backgroundUpload()
{
    SessionEnv env;
    env.answerLists({}, false);
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    // Queues fifteen events with different texts, "event a" to "event o", which is more than one
    // upload takes.
    for (int i = 0; i < 15; ++i)
        env.log.add(AppLogEvent::loadKind(), QStringLiteral("event %1").arg(QChar(u'a' + i)));
    s.onBackground();
    QVERIFY(QTest::qWaitFor([&] { return env.requestsFor("/app_log") == 1; }, 5000));
    // Of the fifteen events ten are sent, and the other five stay both in the log and in the
    // stored queue.
    QCOMPARE(env.panel.requestsFor(QStringLiteral("/app_log"))[0].data["events"].toArray().size(), qsizetype(10));
    QCOMPARE(env.log.events().size(), qsizetype(5));
    QCOMPARE(env.prefs->errorQueue().isEmpty(), false);  // the rest is kept

    // Again within 60 s: nothing goes.
    s.onForeground();
    // The next try comes 59 s after the upload and sends nothing even though five events are
    // waiting.
    env.clock.advance(59 * 1000);
    s.onBackground();
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(env.requestsFor("/app_log"), 1);
    s.onForeground();
    // Brings the distance to exactly 60 s, which is enough, and the remaining five go.
    env.clock.advance(1000);
    s.onBackground();
    QVERIFY(QTest::qWaitFor([&] { return env.requestsFor("/app_log") == 2; }, 5000));
    QCOMPARE(env.panel.requestsFor(QStringLiteral("/app_log"))[1].data["events"].toArray().size(), qsizetype(5));
    QVERIFY(env.log.events().isEmpty());
}

// Rows in the session's language are asked for again once they are 6 h old. Rows in another
// language are asked for whatever their age, unless a request was made less than 30 minutes ago.
void TestSessionTimers::featuredConditions_data()
{
    QTest::addColumn<QString>("storedLang");
    QTest::addColumn<qint64>("storedAgeMs");
    QTest::addColumn<qint64>("lastRequestAgoMs");  // -1: no request in this run yet
    QTest::addColumn<bool>("asked");
    QTest::newRow("same language, 5 h 59 min old") << "pt" << (6 * kHour - 60000) << -1ll << false;
    QTest::newRow("same language, 6 h old") << "pt" << 6 * kHour << -1ll << true;
    QTest::newRow("other language") << "en" << 60000ll << -1ll << true;
    QTest::newRow("other language, asked 29 min ago") << "en" << 60000ll << 29 * 60000ll << false;
    QTest::newRow("other language, asked 30 min ago") << "en" << 60000ll << 30 * 60000ll << true;
    // A negative age leaves the preferences without any rows, which also leads to a request.
    QTest::newRow("nothing stored") << "" << -1ll << -1ll << true;
}

void TestSessionTimers::featuredConditions()
{
    QFETCH(QString, storedLang);
    QFETCH(qint64, storedAgeMs);
    QFETCH(qint64, lastRequestAgoMs);
    QFETCH(bool, asked);
    SessionEnv env;
    env.panel.script(-1, QStringLiteral("/home_featured"), FakePanelAnswer::enveloped(FakePanel::featured({}, {})));
    AppSession &s = env.make();
    // Makes a real first request so the session remembers its time. The rows are stored under the
    // language "xx" to be sure that request is made, and the panel's log is cleared so that only
    // the second one is counted.
    if (lastRequestAgoMs >= 0) {
        env.prefs->setHomeFeatured(JsonValue(JsonObject()), QStringLiteral("xx"), env.clock.now());
        QVERIFY(awaitTask(s.refreshFeatured()));
        QCOMPARE(env.requestsFor("/home_featured"), 1);
        env.clock.advance(lastRequestAgoMs);
        env.panel.clearLog();
    }
    // Stored after the clock has moved, so the age is measured from the moment of the refresh
    // under test.
    if (storedAgeMs >= 0)
        env.prefs->setHomeFeatured(JsonValue(featuredAnswer("Old")["data"]), storedLang,
                                   env.clock.now().addMSecs(-storedAgeMs));
    QVERIFY(awaitTask(s.refreshFeatured()));
    QCOMPARE(env.requestsFor("/home_featured"), asked ? 1 : 0);
    if (asked) {
        const auto sent = env.panel.requestsFor(QStringLiteral("/home_featured"));
        QVERIFY(sent[0].enveloped);
        QCOMPARE(sent[0].data["lang"].toString(), QStringLiteral("pt"));
    }
}

void TestSessionTimers::featuredHeld()
{
    SessionEnv env;
    env.prefs->setHomeFeatured(JsonValue(featuredAnswer("Stored")["data"]), QStringLiteral("en"), env.clock.now());
    AppSession &s = env.make();
    // The stored rows are shown as soon as the session exists, although their language is "en" and
    // the session asks for "pt".
    QCOMPARE(s.featured().movies.first().title, QStringLiteral("Stored"));
    // An empty answer changes nothing.
    env.panel.script(-1, QStringLiteral("/home_featured"), FakePanelAnswer::enveloped(FakePanel::featured({}, {})));
    QVERIFY(awaitTask(s.refreshFeatured()));
    QCOMPARE(s.featured().movies.first().title, QStringLiteral("Stored"));
    // Rows arrive: held, stored with the language and time, and announced.
    env.clock.advance(1800 * 1000);
    env.panel.script(-1, QStringLiteral("/home_featured"), FakePanelAnswer::enveloped(featuredAnswer("Fresh")));
    // Taken after the empty answer, so the increase checked below belongs to the arrival of the
    // new rows.
    const int revision = s.revision();
    QVERIFY(awaitTask(s.refreshFeatured()));
    QCOMPARE(s.featured().movies.first().title, QStringLiteral("Fresh"));
    QVERIFY(s.revision() > revision);
    QCOMPARE(env.prefs->homeFeaturedLang(), QStringLiteral("pt"));
    QCOMPARE(env.prefs->homeFeaturedAt().toMSecsSinceEpoch(), env.clock.wallMs());
    // A second session on the same preferences shows the fresh rows before any request, so they
    // were stored and not merely held.
    AppSession &again = env.make();
    QCOMPARE(again.featured().movies.first().title, QStringLiteral("Fresh"));
}

void TestSessionTimers::updateCheckDisabled()
{
    SessionEnv env;
    env.answerLists({}, false);
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    // The answer is the same whether or not the user asked, and on repeated calls. Comparing with
    // a filled optional makes a wait without a result fail.
    for (bool user : {false, true, false})
        QCOMPARE(awaitTask(s.checkUpdate(user)), std::optional<UpdateCheckResult>(UpdateCheckResult::disabled));
    s.onForeground();
    env.clock.advance(3600 * 1000);
    QVERIFY(env.clock.runUntilIdle());
    QCOMPARE(env.requestsFor("/app_update"), 0);
    QVERIFY(!s.updateOffer->value());
}

void TestSessionTimers::snoozeAndOrigins()
{
    SessionEnv env({true, false});
    AppSession &s = env.make();
    AppUpdate offer;
    offer.version = QStringLiteral("2.1");
    QSignalSpy offers(s.updateOffer, &UpdateOfferHolder::changed);
    s.updateOffer->set(offer);
    // Only the notes differ. The offer is still withdrawn, so the snooze goes by the version and
    // not by the whole offer.
    AppUpdate same = offer;
    same.notes = QStringLiteral("other notes");
    QVERIFY(awaitTask(s.snoozeUpdate(same)));
    QVERIFY(!s.updateOffer->value());
    // One signal for setting the offer and one for clearing it.
    QCOMPARE(offers.count(), 2);
    QCOMPARE(env.prefs->updateSnoozedVersion(), QStringLiteral("2.1"));
    QCOMPARE(env.prefs->updateSnoozedAt().toMSecsSinceEpoch(), env.clock.wallMs());

    const QStringList bases = env.panel.bases();
    const QStringList origins = s.updateFallbackOrigins();
    QCOMPARE(origins.size(), 2);
    // Each origin is the beginning of the base at the same position, so the order of the bases is
    // kept.
    QVERIFY(bases[0].startsWith(origins[0]));
    QVERIFY(bases[1].startsWith(origins[1]));
    QVERIFY(!origins[0].endsWith(QStringLiteral("/api")));
}

// Supplies main for this file, so it builds as its own executable, and uses QCoreApplication, so
// no display is needed.
QTEST_GUILESS_MAIN(TestSessionTimers)
#include "test_session_timers.moc"
