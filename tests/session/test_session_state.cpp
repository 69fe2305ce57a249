// The session's phases after the first panel request, the sign-in operations and the derived values.
#include "session_fixture.h"

#include "support/await_task.h"
#include "core/device/device_identity.h"

using Phase = AppSession::Phase;

namespace {

// Builds extra answer fields for answerLists. The demo flag defaults to true, which is why
// entryModeRule expects true as the third login option without passing it.
JsonObject options(bool mac, bool partner, bool demo = true)
{
    return JsonObject{{QStringLiteral("login_options"), JsonValue(JsonObject{{QStringLiteral("mac"), mac},
                                                                             {QStringLiteral("partner"), partner},
                                                                             {QStringLiteral("demo"), demo}})}};
}

// The id doubles as the title, so a test can tell messages apart by one word. Without an until the
// message has no end time.
PanelMessage message(const QString &id, bool once, std::optional<QDateTime> until = std::nullopt)
{
    PanelMessage m;
    m.id = id;
    m.title = id;
    m.once = once;
    m.until = until;
    return m;
}

}  // namespace

// Every test sets up its own SessionEnv, scripts the panel's answers and then makes the session,
// so no stored preference or log entry leaks from one test to the next. Time-based steps run on
// the environment's clock, which a test moves by hand, while network answers arrive in real time
// and are waited for.
class TestSessionState : public QObject
{
    Q_OBJECT

private slots:
    void firstRequestPhases_data();
    void firstRequestPhases();
    void entryModeRule_data();
    void entryModeRule();
    void retryIsGuarded();
    void entryNavigation();
    void storedListChoice_data();
    void storedListChoice();

    void partnerForm_data();
    void partnerForm();
    void partnerPasswordAsTyped();
    void partnerAccessCodes_data();
    void partnerAccessCodes();
    void partnerLoginDisabled();
    void partnerDeviceAccess();
    void signInCap_data();
    void signInCap();
    void macRetryStillPending();
    void logout();
    void outcomeWhenSessionGoes_data();
    void outcomeWhenSessionGoes();

    void activePlaylistId();
    void qualityTagsOrder();
    void qualityTagsFromPanel();
    void liveBuildCache();
    void messages();
    void demo();
    void identityBlock();
    void peopleSearch();
};

void TestSessionState::firstRequestPhases_data()
{
    // The kind picks the panel script in the switch of the test below, so a new row needs a
    // matching case there.
    QTest::addColumn<int>("kind");  // 0 refuse, 1 access error, 2 not panel data, 3 no list, 4 pending
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("logged");  // a "mac_initial" event, or ""
    QTest::newRow("transport failure") << 0 << int(Phase::network) << ""
                                       << "transport";
    QTest::newRow("access error") << 1 << int(Phase::network) << ""
                                  << "";
    QTest::newRow("not panel data") << 2 << int(Phase::listIssue) << "invalid"
                                    << "invalid_response";
    // Differs from the next row only in the flag given to answerLists along with the empty list:
    // true ends in the list issue, false in the entry form.
    QTest::newRow("lists promised, none sent") << 3 << int(Phase::listIssue) << "expired"
                                               << "";
    QTest::newRow("no list yet") << 4 << int(Phase::entry) << ""
                                 << "";
}

// Plays one first answer per row and checks where the session lands, which reason it gives and
// whether the failure was logged.
void TestSessionState::firstRequestPhases()
{
    QFETCH(int, kind);
    QFETCH(int, phase);
    QFETCH(QString, reason);
    QFETCH(QString, logged);
    SessionEnv env;
    const QString endpoint = QStringLiteral("/playlist_information");
    switch (kind) {
    case 0: env.panel.down(0); break;
    // An access error ends in the same phase as a dead connection, but it was a real answer, so no
    // transport event may be logged for it.
    case 1: env.panel.script(-1, endpoint, FakePanelAnswer::enveloped(FakePanel::error("device_blocked"), 403)); break;
    // A success envelope without any device data: the request went through, yet the content is
    // refused as invalid.
    case 2: env.panel.script(-1, endpoint, FakePanelAnswer::enveloped(FakePanel::ok())); break;
    case 3: env.answerLists({}, true); break;
    case 4: env.answerLists({}, false); break;
    }
    AppSession &s = env.make();
    QSignalSpy changes(&s, &AppSession::changed);
    QCOMPARE(s.phase(), Phase::boot);
    QVERIFY(env.startAndSettle());
    QCOMPARE(int(s.phase()), phase);
    QCOMPARE(issueReasonName(s.issueReason()), reason);
    QVERIFY(!SessionProbe::signIn(s).retrying());
    QVERIFY(changes.count() >= 2);  // boot, then the outcome
    // The revision may run ahead of the changed signals but not fall behind them, so whoever
    // compares revisions misses no announced change.
    QVERIFY(s.revision() >= changes.count());
    if (logged.isEmpty())
        QVERIFY(!hasEvent(env.log, QStringLiteral("transport"), QStringLiteral("mac_initial")));
    else
        QVERIFY(hasEvent(env.log, logged, QStringLiteral("mac_initial")));
    // Right after start nothing is remembered to go back to.
    QVERIFY(!s.entryGoBack());
    // The refused step back must also leave the phase as it was.
    QCOMPARE(int(s.phase()), phase);
}

// The stored mode decides only when both ways are offered, and with nothing stored the partner
// form wins. When one way is offered it is taken whatever is stored: "mac" stored with partner
// only gives "partner".
void TestSessionState::entryModeRule_data()
{
    QTest::addColumn<bool>("mac");
    QTest::addColumn<bool>("partner");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("mode");
    QTest::newRow("both, stored mac") << true << true << "mac"
                                      << "mac";
    QTest::newRow("both, stored partner") << true << true << "partner"
                                          << "partner";
    QTest::newRow("both, nothing stored") << true << true << ""
                                          << "partner";
    QTest::newRow("partner only") << false << true << "mac"
                                  << "partner";
    QTest::newRow("mac only") << true << false << "partner"
                              << "mac";
}

void TestSessionState::entryModeRule()
{
    QFETCH(bool, mac);
    QFETCH(bool, partner);
    QFETCH(QString, stored);
    QFETCH(QString, mode);
    SessionEnv env;
    env.prefs->setLoginMode(stored);
    // No lists and a false flag lead to the entry phase, the one place where the chosen mode
    // shows.
    env.answerLists({}, false, options(mac, partner));
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    QCOMPARE(s.phase(), Phase::entry);
    QCOMPARE(entryModeName(s.entryMode()), mode);
    QCOMPARE(s.account().loginOptions(), (LoginOptions{mac, partner, true}));
    // The device key from the answer has to reach both the account and the preferences, so that it
    // outlasts this session.
    QCOMPARE(s.account().deviceKey(), QStringLiteral("dk-1"));
    QCOMPARE(env.prefs->deviceKey(), QStringLiteral("dk-1"));
}

// Covers the overlap of the request made by start and a retry called while it still runs.
void TestSessionState::retryIsGuarded()
{
    SessionEnv env;
    // The answer is held back for 200 ms, which keeps the first request open while the second call
    // is made.
    env.panel.script(-1, QStringLiteral("/playlist_information"),
                     FakePanelAnswer::enveloped(FakePanel::ok(FakePanel::deviceData("dk", {}, false))).after(200));
    AppSession &s = env.make();
    s.start();
    // Checked with no event loop turn in between: start has to mark the attempt as running before
    // it returns, or the retry right after it would slip through.
    QVERIFY(SessionProbe::signIn(s).retrying());
    s.retry();  // ignored: one runs already
    QVERIFY(QTest::qWaitFor([&] { return s.phase() == Phase::entry; }, 5000));
    QVERIFY(!SessionProbe::signIn(s).retrying());
    // One request in all shows that the retry in between sent nothing; the guard drops the call
    // and does not queue it.
    QCOMPARE(env.requestsFor("/playlist_information"), 1);
    // A later retry runs again.
    QVERIFY(awaitTask(s.retry()));
    QCOMPARE(env.requestsFor("/playlist_information"), 2);
}

// Follows the way back through one session: set by openEntry, kept across a change of form, used
// once and then gone.
void TestSessionState::entryNavigation()
{
    SessionEnv env;
    env.answerLists({}, true);
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    QCOMPARE(s.phase(), Phase::listIssue);
    // The second argument is the phase that entryGoBack returns to.
    s.openEntry(EntryMode::partner, Phase::listIssue);
    QCOMPARE(s.phase(), Phase::entry);
    QCOMPARE(entryModeName(s.entryMode()), QStringLiteral("partner"));
    const int before = s.revision();
    s.setEntryMode(EntryMode::mac);
    QCOMPARE(entryModeName(s.entryMode()), QStringLiteral("mac"));
    // The phase stays at entry here, so the revision is what tells a reader that the form changed.
    QVERIFY(s.revision() > before);
    QVERIFY(s.entryGoBack());
    QCOMPARE(s.phase(), Phase::listIssue);
    QVERIFY(!s.entryGoBack());  // forgotten once used
    // Called without a phase to return to, so the step back below is refused even though the entry
    // form is open.
    s.openEntry();
    QCOMPARE(entryModeName(s.entryMode()), QStringLiteral("mac"));
    QVERIFY(!s.entryGoBack());
}

// Both rows store list "2" and offer lists "1" and "2"; only the login source differs. The stored
// choice holds for lists that belong to the device, while partner lists open at the first.
void TestSessionState::storedListChoice_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("opened");
    QTest::newRow("device lists: the stored one") << "mac"
                                                  << "2";
    QTest::newRow("partner lists: the first") << "partner"
                                              << "1";
}

void TestSessionState::storedListChoice()
{
    QFETCH(QString, source);
    QFETCH(QString, opened);
    SessionEnv env;
    AccountServer one(2), two(3);
    env.prefs->setPlaylistId(QStringLiteral("2"));
    env.answerLists({FakePanel::list("1", one.listUrl()), FakePanel::list("2", two.listUrl())}, true,
                    JsonObject{{QStringLiteral("login_source"), source}});
    AppSession &s = env.make();
    QVERIFY(env.startHome());
    QCOMPARE(s.list().current()->id, opened);
    // The preference follows the list that was opened: in the partner row the stored "2" is
    // overwritten with "1".
    QCOMPARE(env.prefs->playlistId(), opened);
    QCOMPARE(s.activePlaylistId(), opened);
}

// The rows fix the order of the checks as well as their results: the code's format is judged
// first, then whether a field is empty.
void TestSessionState::partnerForm_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("logged");
    // Plain letters throughout, so the length alone can be what refuses it.
    QTest::newRow("21 characters") << QString(21, QLatin1Char('a')) << "u"
                                   << "p"
                                   << "login_err_code_format"
                                   << "form_code_format";
    QTest::newRow("a dash") << "ab-1"
                            << "u"
                            << "p"
                            << "login_err_code_format"
                            << "form_code_format";
    // A letter by Unicode's rules but not an ASCII one, so a check that merely asks for letters
    // and digits in the Unicode sense would let it pass.
    QTest::newRow("accented letter") << QStringLiteral("caf\u00e9") << "u"
                                     << "p"
                                     << "login_err_code_format"
                                     << "form_code_format";
    // Breaks both rules at once, an inner space in the code and two empty fields, and the format
    // error has to win.
    QTest::newRow("format before empty") << "a b"
                                         << ""
                                         << ""
                                         << "login_err_code_format"
                                         << "form_code_format";
    QTest::newRow("empty code") << ""
                                << "u"
                                << "p"
                                << "login_err_empty"
                                << "form_empty";
    // Blanks alone count as empty and not as a bad format, although the space inside "a b" is one.
    // That works only if the code is trimmed before its format is judged.
    QTest::newRow("blank code") << "   "
                                << "u"
                                << "p"
                                << "login_err_empty"
                                << "form_empty";
    QTest::newRow("empty user") << "abc"
                                << "  "
                                << "p"
                                << "login_err_empty"
                                << "form_empty";
    // The password row uses a truly empty string, unlike the user row with its two spaces, because
    // a password of blanks is accepted as typed.
    QTest::newRow("empty password") << "abc"
                                    << "u"
                                    << ""
                                    << "login_err_empty"
                                    << "form_empty";
}

// No panel answer is scripted, since each of these forms has to fail before a request is made.
void TestSessionState::partnerForm()
{
    QFETCH(QString, code);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, key);
    QFETCH(QString, logged);
    SessionEnv env;
    AppSession &s = env.make();
    const auto answer = awaitTask(s.partnerLogin(code, user, password));
    QVERIFY(answer.has_value());
    QCOMPARE(answer->error(), key);
    QCOMPARE(env.panel.requestCount(), 0);  // refused before anything is sent
    QVERIFY(hasEvent(env.log, logged, QStringLiteral("partner_login")));
    // A form refused locally does not store the partner mode. Once a request has gone out the mode
    // is stored even if the attempt fails, as signInCap shows.
    QCOMPARE(env.prefs->loginMode(), QString());
}

// Code and user name are trimmed before sending, the password is not: "  Code20  " goes out as
// "Code20", but three spaces stay three spaces.
void TestSessionState::partnerPasswordAsTyped()
{
    SessionEnv env;
    AccountServer xt;
    env.panel.script(-1, QStringLiteral("/partner_login"),
                     FakePanelAnswer::enveloped(FakePanel::ok(
                         FakePanel::deviceData("dk-p", {FakePanel::list("9", xt.listUrl())}, true,
                                               JsonObject{{QStringLiteral("login_source"), QStringLiteral("partner")},
                                                          {QStringLiteral("partner_name"), QStringLiteral("Acme")}}))));
    AppSession &s = env.make();
    // Set by hand because the session was never started and so has no key from the panel; the
    // request must carry this one.
    s.accountForSetUp().setDeviceKey(QStringLiteral("dk-0"));
    const auto task = [&] {
        return s.partnerLogin(QStringLiteral("  Code20  "), QStringLiteral(" joe "), QStringLiteral("   "));
    };
    // The task is held and not awaited yet, so that the request and the stored values can be
    // checked while the sign-in is still under way.
    auto answer = task();
    QVERIFY(env.waitOpened());
    const auto requests = env.panel.requestsFor(QStringLiteral("/partner_login"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].data["partner_code"].toString(), QStringLiteral("Code20"));
    QCOMPARE(requests[0].data["username"].toString(), QStringLiteral("joe"));
    QCOMPARE(requests[0].data["password"].toString(), QStringLiteral("   "));
    QCOMPARE(requests[0].data["device_key"].toString(), QStringLiteral("dk-0"));
    QCOMPARE(env.prefs->loginMode(), QStringLiteral("partner"));
    QCOMPARE(s.account().loginSource(), LoginSource::partner);
    QCOMPARE(s.account().partnerName(), QStringLiteral("Acme"));
    // Moves the clock past the settling time before the task is awaited; the outcome is then ok
    // and the phase is home.
    env.clock.advance(s.delays.settleMs);
    const auto result = awaitTask(std::move(answer));
    QVERIFY(result.has_value());
    QVERIFY(result->isOk());
    QCOMPARE(s.phase(), Phase::home);
}

// Rows come from the panel's own list of access codes, so a code added there is tested at once.
// Each must map to "login_err_" plus the code. The code login_disabled is left out here because it
// also changes the login options and has a test of its own.
void TestSessionState::partnerAccessCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    for (const QString &c : PanelData::accessCodes) {
        if (c != QLatin1String("login_disabled"))
            QTest::newRow(qPrintable(c)) << c << QStringLiteral("login_err_") + c;
    }
    // A code outside the list must not be glued into a key, which would name a text that nobody
    // defined; it falls back to the generic one.
    QTest::newRow("unknown code") << "moon_phase"
                                  << "login_err_generic";
}

void TestSessionState::partnerAccessCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    SessionEnv env;
    env.panel.script(-1, QStringLiteral("/partner_login"), FakePanelAnswer::enveloped(FakePanel::error(code), 403));
    AppSession &s = env.make();
    s.openEntry(EntryMode::partner);
    const auto answer = awaitTask(s.partnerLogin("abc", "u", "p"));
    QVERIFY(answer.has_value());
    QCOMPARE(answer->error(), key);
    QCOMPARE(s.phase(), Phase::entry);  // a failed sign-in stays on the entry screen
    // A refusal with a code is a well-formed answer, so it must not be logged as an invalid one.
    QVERIFY(!hasEvent(env.log, QStringLiteral("invalid_response"), QStringLiteral("partner_login")));
}

// This refusal does more than report an error: it withdraws the partner way from the login options
// and moves the open form over to mac.
void TestSessionState::partnerLoginDisabled()
{
    SessionEnv env;
    env.panel.script(-1, QStringLiteral("/partner_login"),
                     FakePanelAnswer::enveloped(FakePanel::error("login_disabled"), 403));
    AppSession &s = env.make();
    // The fields are mac, partner and demo. Demo starts as false so that the check below can show
    // that only the partner field was changed.
    s.accountForSetUp().setLoginOptions(LoginOptions{true, true, false});
    s.openEntry(EntryMode::partner);
    const int before = s.revision();
    const auto answer = awaitTask(s.partnerLogin("abc", "u", "p"));
    QCOMPARE(answer->error(), QStringLiteral("login_err_login_disabled"));
    QCOMPARE(s.account().loginOptions(), (LoginOptions{true, false, false}));
    QCOMPARE(entryModeName(s.entryMode()), QStringLiteral("mac"));
    QVERIFY(s.revision() > before);
}

// Covers two answers that arrive with a success status and still fail the sign-in: one without
// access for the device, one without panel data.
void TestSessionState::partnerDeviceAccess()
{
    SessionEnv env;
    // Valid device data with the access flag false, which gets its own error key instead of the
    // generic one.
    env.panel.script(-1, QStringLiteral("/partner_login"),
                     FakePanelAnswer::enveloped(FakePanel::ok(FakePanel::deviceData("dk-x", {}, false))));
    AppSession &s = env.make();
    const auto answer = awaitTask(s.partnerLogin("abc", "u", "p"));
    QCOMPARE(answer->error(), QStringLiteral("login_err_device_access"));
    QVERIFY(!s.account().answer());  // not applied

    // An answer that is not panel data at all is generic, and logged.
    env.panel.script(-1, QStringLiteral("/partner_login"), FakePanelAnswer::enveloped(FakePanel::ok()));
    const auto generic = awaitTask(s.partnerLogin("abc", "u", "p"));
    QCOMPARE(generic->error(), QStringLiteral("login_err_generic"));
    QVERIFY(hasEvent(env.log, QStringLiteral("invalid_response"), QStringLiteral("partner_login")));
}

void TestSessionState::signInCap_data()
{
    QTest::addColumn<bool>("partner");
    QTest::newRow("partner login") << true;
    QTest::newRow("device identity retry") << false;
}

// Both sign-in operations share one time limit, so the same steps run for each with its own
// endpoint and log name.
void TestSessionState::signInCap()
{
    QFETCH(bool, partner);
    SessionEnv env;
    // The limit is set before make, so that the session is built with it.
    env.delays.signInCapMs = 15000;
    // The panel never answers, which leaves the time limit as the one thing that can end the task.
    env.panel.script(-1, partner ? QStringLiteral("/partner_login") : QStringLiteral("/playlist_information"),
                     FakePanelAnswer::hang());
    AppSession &s = env.make();
    auto task = partner ? s.partnerLogin("abc", "u", "p") : s.macRetry();
    const QString endpoint = partner ? QStringLiteral("/partner_login") : QStringLiteral("/playlist_information");
    // The clock may move only once the request is out. Advanced earlier, the time could pass
    // before the limit has begun to count.
    QVERIFY(QTest::qWaitFor([&] { return env.requestsFor(endpoint) == 1; }, 5000));
    // The two steps add up to 14999 + 1 = 15000 ms, exactly the limit set above, so it runs out on
    // the last millisecond.
    env.clock.advance(14999);
    QVERIFY(env.clock.runUntilIdle());
    env.clock.advance(1);
    const auto answer = awaitTask(std::move(task), 2000);
    QVERIFY(answer.has_value());
    // The user gets the same key as for a lost connection, while the log keeps the two apart with
    // a "timeout" event.
    QCOMPARE(answer->error(), QStringLiteral("login_err_transport"));
    QVERIFY(hasEvent(env.log, QStringLiteral("timeout"),
                     partner ? QStringLiteral("partner_login") : QStringLiteral("mac_retry")));
    // The mode of the attempted operation is stored although the attempt failed, so the next start
    // can offer the same form.
    QCOMPARE(env.prefs->loginMode(), partner ? QStringLiteral("partner") : QStringLiteral("mac"));
}

// Runs three failing retries on one session, each with a different cause and therefore a different
// key.
void TestSessionState::macRetryStillPending()
{
    SessionEnv env;
    env.answerLists({}, false, options(true, true));
    // Stored as partner and both ways offered, so the form opens on partner and the switch to mac
    // after the retry can be seen.
    env.prefs->setLoginMode(QStringLiteral("partner"));
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    QCOMPARE(entryModeName(s.entryMode()), QStringLiteral("partner"));
    // The panel answers properly but still has no list for this device. That is neither a
    // transport nor an access error, so it has its own key.
    const auto answer = awaitTask(s.macRetry());
    QCOMPARE(answer->error(), QStringLiteral("login_mac_not_found"));
    QCOMPARE(s.phase(), Phase::entry);
    QCOMPARE(entryModeName(s.entryMode()), QStringLiteral("mac"));

    // Replaces the scripted answer for the same endpoint; the access code becomes a key with the
    // same prefix as in the partner sign-in.
    env.panel.script(-1, QStringLiteral("/playlist_information"),
                     FakePanelAnswer::enveloped(FakePanel::error("device_blocked"), 403));
    QCOMPARE(awaitTask(s.macRetry())->error(), QStringLiteral("login_err_device_blocked"));
    env.panel.down(0);
    QCOMPARE(awaitTask(s.macRetry())->error(), QStringLiteral("login_err_transport"));
    QVERIFY(hasEvent(env.log, QStringLiteral("transport"), QStringLiteral("mac_retry")));
}

// Tries a refused logout first and an accepted one after it on the same session, so the first also
// proves that nothing was torn down too early.
void TestSessionState::logout()
{
    SessionEnv env;
    AccountServer xt;
    env.answerLists({FakePanel::list("1", xt.listUrl())}, true,
                    JsonObject{{QStringLiteral("login_source"), QStringLiteral("partner")}});
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    // The session settles on the environment's clock; unless it is moved by hand, the wait for
    // home would run into its time limit.
    env.clock.advance(s.delays.settleMs);
    QTRY_COMPARE_WITH_TIMEOUT(s.phase(), Phase::home, 5000);
    // Makes sure the ping timer runs at home, as otherwise finding it stopped after the logout
    // would prove nothing.
    QVERIFY(SessionProbe::timers(s).pingArmed());

    // On a refusal the user stays at home with the list open, and gets one fixed key whatever code
    // the panel sent.
    env.panel.script(-1, QStringLiteral("/partner_logout"),
                     FakePanelAnswer::enveloped(FakePanel::error("server_error"), 400));
    QCOMPARE(awaitTask(s.logoutPartner())->error(), QStringLiteral("logout_err"));
    QCOMPARE(s.phase(), Phase::home);

    // The accepted logout brings a new device key and no lists, which leads to the entry phase.
    env.panel.script(-1, QStringLiteral("/partner_logout"),
                     FakePanelAnswer::enveloped(FakePanel::ok(FakePanel::deviceData("dk-2", {}, false))));
    const auto done = awaitTask(s.logoutPartner());
    QVERIFY(done.has_value());
    QVERIFY(done->isOk());
    QCOMPARE(s.phase(), Phase::entry);
    // Catalog, client and ping timer all belong to the list that was open, so none of them may
    // outlive the logout.
    QVERIFY(!s.list().catalog());
    QVERIFY(!s.list().client());
    QVERIFY(!SessionProbe::timers(s).pingArmed());
    QCOMPARE(s.account().deviceKey(), QStringLiteral("dk-2"));
    const auto sent = env.panel.requestsFor(QStringLiteral("/partner_logout"));
    // The request went out under the old key "dk-1", although the account already holds "dk-2"
    // from the answer.
    QCOMPARE(sent.last().data["device_key"].toString(), QStringLiteral("dk-1"));
}

// One row per operation that waits for the panel; each has to notice by itself that its session is
// gone.
void TestSessionState::outcomeWhenSessionGoes_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("partner login") << "/partner_login";
    QTest::newRow("mac retry") << "/playlist_information";
    QTest::newRow("partner logout") << "/partner_logout";
    QTest::newRow("list removal") << "/playlist_remove";
}

// The panel answers after the session went away: the caller must not read that as success.
void TestSessionState::outcomeWhenSessionGoes()
{
    QFETCH(QString, endpoint);
    SessionEnv env;
    AppSession &s = env.make();
    FakePanelAnswer late = FakePanelAnswer::enveloped(FakePanel::ok(FakePanel::deviceData("dk-2", {}, false)));
    // The 150 ms leave room to drop the session between the arrival of the request and the answer.
    late.delayMs = 150;
    env.panel.script(-1, endpoint, late);
    // The task is held outside the session, so it can still be awaited after the session has been
    // dropped.
    QCoro::Task<Outcome> task = endpoint == QLatin1String("/partner_login")          ? s.partnerLogin("abc", "u", "p")
                                : endpoint == QLatin1String("/playlist_information") ? s.macRetry()
                                : endpoint == QLatin1String("/partner_logout")       ? s.logoutPartner()
                                                                                     : s.removeList();
    // Wait for the request first: dropping the session earlier would test a call that never
    // reached the panel.
    QTRY_VERIFY_WITH_TIMEOUT(!env.panel.requestsFor(endpoint).isEmpty(), 5000);
    // From here on the reference s must not be used.
    env.session.reset();
    const auto outcome = awaitTask(std::move(task), 5000);
    QVERIFY(outcome.has_value());
    QVERIFY(!outcome->isOk());
    // A key of its own lets the caller tell a vanished session from a failed operation.
    QCOMPARE(outcome->error(), Outcome::goneKey());
}

// The id is meant for lists the panel knows. It is empty before the first answer and for the demo,
// even though the demo list does have an id of its own.
void TestSessionState::activePlaylistId()
{
    SessionEnv env;
    AccountServer xt;
    env.prefs->setPlaylistId(QStringLiteral("1"));
    env.answerLists({FakePanel::list("1", xt.listUrl())}, true, JsonObject{{QStringLiteral("demo_url"), xt.listUrl()}});
    AppSession &s = env.make();
    QCOMPARE(s.activePlaylistId(), QString());  // no answer yet
    QVERIFY(env.startHome());
    QCOMPARE(s.activePlaylistId(), QStringLiteral("1"));
    // The task is not awaited, so the checks right below show that the demo list becomes current
    // before the call first gives up control.
    s.startDemo();
    QVERIFY(s.list().isDemo());
    QCOMPARE(s.list().current()->id, QStringLiteral("demo"));
    QCOMPARE(s.activePlaylistId(), QString());
    QVERIFY(env.reachHome());
    // Checked again at home, since finishing the opening must not bring the earlier "1" back.
    QCOMPARE(s.activePlaylistId(), QString());
}

// Longer tags come first, so a tag precedes any shorter one that it contains: "FHD H265²" with 9
// characters before "FHD H265" with 8, and both before "HD".
void TestSessionState::qualityTagsOrder()
{
    SessionEnv env;
    AppSession &s = env.make();
    const QStringList tags = s.qualityTags();
    QCOMPARE(tags.size(), 24);
    QCOMPARE(tags.mid(0, 4), (QStringList{"HD ALT 01", "HD ALT 02", QStringLiteral("FHD H265²"), "FHD H265"}));
    for (qsizetype i = 1; i < tags.size(); ++i)
        QVERIFY(tags[i - 1].size() >= tags[i].size());
    // The two-character tags close the list, in built-in order.
    QStringList two;
    for (const QString &t : tags)
        if (t.size() == 2)
            two.append(t);
    // Tags of equal length keep their given order. An alphabetical tie-break would put "4K" first,
    // so the sort has to be stable.
    QCOMPARE(two, (QStringList{"HD", "SD", "4K"}));
    QCOMPARE(tags.mid(tags.size() - 3), two);
}

// The panel's text is split at commas and trimmed, and it replaces the built-in tags. "HD ALT"
// with 6 characters moves to the front, while "SD" and "4K" tie and keep the order in which they
// were sent.
void TestSessionState::qualityTagsFromPanel()
{
    SessionEnv env;
    env.answerLists({}, false, JsonObject{{QStringLiteral("quality_tags"), QStringLiteral("SD, HD ALT, 4K")}});
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    QCOMPARE(s.qualityTags(), (QStringList{"HD ALT", "SD", "4K"}));
}

// Follows one cache through its stages: empty, warmed, invalidated by a preference, then replaced
// by a refresh. Pointers are compared, not contents, because an equal but newly made build would
// mean that the work was done twice.
void TestSessionState::liveBuildCache()
{
    SessionEnv env;
    AccountServer xt(5);
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    // Before a list is open the getter still returns a build, an empty one, so callers may read it
    // without a null check.
    const LiveBuildPtr none = s.liveBuild();
    QVERIFY(none);
    QVERIFY(none->byId.isEmpty());
    QVERIFY(env.startHome());

    // The build warmed off the GUI thread is the one the getter hands out.
    QVERIFY(QTest::qWaitFor([&] { return SessionProbe::warmedLiveBuild(s) != nullptr; }, 5000));
    const LiveBuildPtr warmed = SessionProbe::warmedLiveBuild(s);
    const LiveBuildPtr first = s.liveBuild();
    QCOMPARE(first.get(), warmed.get());
    QCOMPARE(first->byId.size(), qsizetype(5));
    QCOMPARE(s.liveBuild().get(), first.get());

    // Grouping is part of what a build depends on: changing it gives a new object on the next
    // call, which then stays the same on repeated calls.
    env.prefs->setGrouping(false);
    const LiveBuildPtr ungrouped = s.liveBuild();
    QVERIFY(ungrouped.get() != first.get());
    QCOMPARE(s.liveBuild().get(), ungrouped.get());

    // A refresh that replaces the live list with as many channels rebuilds the grouping, off the GUI
    // thread and before anything is told of the new list: a live screen reading it then must not build.
    xt.liveName = QStringLiteral("Renamed");
    // Both are filled in by the slot at the moment of the notice; read after the refresh, they
    // could not show whether the build was ready in time.
    LiveBuildPtr warmedAtNotice;
    bool listInAtNotice = false;
    // Connected to the catalog already in use, so the refresh has to announce its new list on that
    // same object.
    QObject::connect(s.list().catalog().get(), &Catalog::changed, &s, [&] {
        warmedAtNotice = SessionProbe::warmedLiveBuild(s);
        // A build counts as current only if it was made from the very list object the catalog now
        // holds. The channel count would not show this, as it stays at five.
        listInAtNotice = warmedAtNotice && warmedAtNotice->streams.get() == s.list().catalog()->live().get();
    });
    QVERIFY(*awaitTask(s.refreshList()));
    QVERIFY(listInAtNotice);
    const LiveBuildPtr refreshed = s.liveBuild();
    QCOMPARE(refreshed.get(), warmedAtNotice.get());
    // Proves that the refresh made a new build and did not hand out the one from before.
    QVERIFY(refreshed.get() != ungrouped.get());
    QCOMPARE(refreshed->streams.get(), s.list().catalog()->live().get());
    QVERIFY(refreshed->streams->first().name.startsWith(QStringLiteral("Renamed")));
}

void TestSessionState::messages()
{
    SessionEnv env;
    // Taken from the environment's clock, which the session goes by too, so the end times can be
    // hit to the millisecond.
    const QDateTime now = env.clock.now();
    // The order matters, as the next message is the first in this list that is neither closed nor
    // ended. The end itself is excluded: "gone" ends exactly now and is skipped.
    const QList<PanelMessage> all{message("gone", false, now), message("once", true), message("plain", false),
                                  message("later", false, now.addSecs(60))};
    {
        // This reference lives in a block of its own because make is called again below for the
        // second session.
        AppSession &s = env.make();
        s.accountForSetUp().setMessages(all);
        QCOMPARE(s.nextMessage()->id, QStringLiteral("once"));  // "gone" ended right now
        s.closeMessage(*s.nextMessage());
        QCOMPARE(s.nextMessage()->id, QStringLiteral("plain"));
        s.closeMessage(*s.nextMessage());
        QCOMPARE(s.nextMessage()->id, QStringLiteral("later"));
        s.closeMessage(*s.nextMessage());
        QVERIFY(!s.nextMessage());
    }
    // A restart on the same store: the once-message stays closed, the ordinary ones show again.
    AppSession &again = env.make();
    again.accountForSetUp().setMessages(all);
    // Here "gone" has ended and "once" was closed for good in the store, which leaves "plain" as
    // the first to show.
    QCOMPARE(again.nextMessage()->id, QStringLiteral("plain"));
    // 60000 ms are the 60 seconds given to "later", so it ends at exactly this moment and nothing
    // is left once "plain" is closed.
    env.clock.advance(60000);
    again.closeMessage(*again.nextMessage());
    QVERIFY(!again.nextMessage());  // "later" has ended too
}

// A demo needs two things: an address to open and a login option that allows it. Each is taken
// away in turn while the other one is watched.
void TestSessionState::demo()
{
    SessionEnv env;
    AccountServer xt;
    AppSession &s = env.make();
    QVERIFY(!s.canDemo());
    // Without an address the task has to end by itself, with no clock movement, and leave the
    // phase and the current list untouched.
    QVERIFY(awaitTask(s.startDemo(), 1000));  // nothing to open
    QCOMPARE(s.phase(), Phase::boot);
    QVERIFY(!s.list().current());

    // The address may come from the preferences alone; this session has had no answer from the
    // panel.
    env.prefs->setDemoUrl(xt.listUrl());
    QVERIFY(s.canDemo());
    // The third field is the demo option. Switched off, it blocks the demo even though the address
    // is still stored.
    s.accountForSetUp().setLoginOptions(LoginOptions{true, false, false});
    QVERIFY(!s.canDemo());
    s.accountForSetUp().setLoginOptions(LoginOptions{true, false, true});
    // Not awaited here; reachHome takes the opening to its end.
    s.startDemo();
    QVERIFY(env.reachHome());
    QVERIFY(s.list().isDemo());
    QCOMPARE(s.list().current()->name, QString());
    QVERIFY(s.list().catalog());
}

// Checks what the first request tells the panel about the device, compared with the values the
// session itself holds.
void TestSessionState::identityBlock()
{
    SessionEnv env;
    env.answerLists({}, false);
    AppSession &s = env.make();
    QVERIFY(env.startAndSettle());
    const auto sent = env.panel.requestsFor(QStringLiteral("/playlist_information"));
    QCOMPARE(sent.size(), 1);
    // Checked for its form first, because two empty strings would also pass the comparison that
    // follows.
    QVERIFY(DeviceIdentity::isMac(s.account().mac()));
    QCOMPARE(sent[0].data["mac_address"].toString(), s.account().mac());  // the device address goes with every request
    QCOMPARE(sent[0].data["device_info"]["lang"].toString(), QStringLiteral("pt"));
    // No list has been opened yet, so the id is sent as an empty string.
    QCOMPARE(sent[0].data["device_info"]["active_playlist_id"].toString(), QString());
}

// The search is used on a session that was never started: it needs the panel client but neither a
// phase nor an open list.
void TestSessionState::peopleSearch()
{
    SessionEnv env;
    env.panel.script(
        -1, QStringLiteral("/person_search"),
        FakePanelAnswer::enveloped(FakePanel::featured(JsonArray{JsonValue(FakePanel::pick(11, "Film"))}, {}, true)));
    AppSession &s = env.make();
    // Kept as a reference so that the second call can be compared by address, which shows that the
    // same object is handed out again.
    PersonSearch &people = s.people();
    QCOMPARE(&s.people(), &people);  // one, made on first use
    const auto credits = awaitTask(people.search(QStringLiteral("Some Actor"), s.lang()));
    QVERIFY(credits.has_value());
    QCOMPARE(env.requestsFor("/person_search"), 1);  // through the session's panel client
    QVERIFY(!credits->isEmpty());
}

QTEST_GUILESS_MAIN(TestSessionState)
#include "test_session_state.moc"
