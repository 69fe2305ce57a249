/*
 * Drives the update prompt's controller, the installer behind it and the host that decides when a
 * prompt appears, with scripted fakes in place of network, platform and frames. A press starts a
 * coroutine that downloads, asks the channel for permission and then installs; the tests read the
 * outcome from the state name, the button ids and the counters. Downloads held by a gate resume
 * from the event loop, so a test waits for them to end before its objects go. The count of open
 * video screens lives in one shared environment object and has to be back at 0 between tests.
 */
#include "ui/update/update_host.h"
#include "ui/update/update_prompt.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/await_task.h"
#include "ui/canvas/tav_env.h"
#include "support/manual_clock.h"
#include "support/ui/service_fakes.h"
#include "support/ui/fake_texts.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Holds a coroutine until the test emits opened(). A signal is not stored, so an emit before
// anyone waits is lost; the same gate can be waited on again for a second round.
class Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

namespace {

// The platform channel as a test scripts it: an answer per method, every call recorded.
class FakeChannel : public MethodChannel
{
public:
    FakeChannel() : MethodChannel(AndroidUpdateInstaller::channelName()) {}
    QHash<QString, MethodResult> answers;
    QStringList calls;
    // Filled together with calls, so the arguments at index i belong to the call at index i.
    QList<QVariantMap> arguments;

    // Replaces an earlier answer for the same method, which lets a test refuse permission first
    // and grant it later.
    void answer(const QString &method, bool value) { answers.insert(method, MethodResult{true, value, {}}); }

    QCoro::Task<MethodResult> invokeMethod(QString method, QVariantMap args) override
    {
        calls.append(method);
        arguments.append(args);
        // A method without a scripted answer fails with "unavailable", so a test scripts just the
        // answers it depends on. Nothing here suspends, so the result is ready when the call
        // returns.
        co_return answers.value(method, MethodResult{false, {}, QStringLiteral("unavailable")});
    }
};

// A download that gives its result at once, or when its gate opens.
struct FakeDownload
{
    int calls = 0;
    // Left empty, it stands for a download that failed.
    std::optional<QString> result;
    // Not owned. Null lets the download finish at once.
    Gate *gate = nullptr;
    // Kept so that a test can report progress by hand while the gate holds the download.
    UpdateDownloader::Progress progress;

    QCoro::Task<std::optional<QString>> run(UpdateDownloader::Progress p)
    {
        // Counted before the wait, so a test can check the count while the download is still held.
        ++calls;
        progress = std::move(p);
        if (gate)
            co_await qCoro(gate, &Gate::opened);
        co_return result;
    }
};

// The blanks around the notes are deliberate: the prompt is expected to show them trimmed.
AppUpdate offer(bool required = false)
{
    AppUpdate u;
    u.version = QStringLiteral("2.1.0");
    u.required = required;
    u.notes = QStringLiteral("  Faster start.\n");
    return u;
}

// One controller wired to its fakes. The actions capture this and the installer points at the
// channel member, so the object must stay where it was built.
struct Prompt
{
    FakeChannel channel;
    FakeDownload download;
    int later = 0;
    int continued = 0;
    // Declared last and so destroyed first, while the channel, the download and the counters its
    // actions use still exist.
    std::unique_ptr<UpdatePromptController> prompt;

    explicit Prompt(bool required = false, bool manual = false)
    {
        UpdateActions a;
        a.download = [this](UpdateDownloader::Progress p) { return download.run(std::move(p)); };
        a.installer = std::make_shared<AndroidUpdateInstaller>(&channel);
        a.later = [this]() -> QCoro::Task<void> {
            ++later;
            co_return;
        };
        a.continueRun = [this] { ++continued; };
        a.manualPermission = manual;
        prompt = std::make_unique<UpdatePromptController>(offer(required), std::move(a));
    }
    QString state() const { return prompt->stateName(); }
};


}  // namespace

class TestUpdatePrompt : public QObject
{
    Q_OBJECT

private slots:
    // Several tests compare shown text, such as "New version 2.1.0", so the texts must be in place
    // before the first prompt is built.
    void initTestCase() { installFakeTexts(); }
    // A failed check leaves its test early, possibly between adding and removing a video screen. A
    // count left above 0 would keep the host from showing prompts in the tests that follow.
    void cleanup()
    {
        while (TavEnv::instance()->videoScreens() > 0)
            TavEnv::instance()->removeVideoScreen();
    }

    void installerAnswers_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << true << QVariant(true) << true;
        QTest::newRow("false") << true << QVariant(false) << false;
        QTest::newRow("null") << true << QVariant() << false;
        // QVariant(1) would convert to true, so this row shows that the type is checked and not
        // just the converted value.
        QTest::newRow("not a boolean") << true << QVariant(1) << false;
        // The value is true but the call failed, and the failure decides.
        QTest::newRow("failed call") << false << QVariant(true) << false;
    }

    // Runs each row through all three installer methods, since they share one rule: true comes
    // only from a successful call that answers a boolean true.
    void installerAnswers()
    {
        QFETCH(bool, ok);
        QFETCH(QVariant, value);
        QFETCH(bool, expected);
        FakeChannel channel;
        for (const char *m : {"canInstall", "install", "openInstallSettings"})
            channel.answers.insert(QString::fromLatin1(m), MethodResult{ok, value, ok ? QString() : QStringLiteral("x")});
        AndroidUpdateInstaller installer(&channel);
        QCOMPARE(awaitTask(installer.canInstall()), std::optional<bool>(expected));
        QCOMPARE(awaitTask(installer.install(QStringLiteral("/u/p.apk"))), std::optional<bool>(expected));
        QCOMPARE(awaitTask(installer.openInstallSettings()), std::optional<bool>(expected));
        QCOMPARE(channel.calls, (QStringList{"canInstall", "install", "openInstallSettings"}));
        // Index 1 is the install call, the second of the three; the package path travels under the
        // key "path".
        QCOMPARE(channel.arguments.at(1), (QVariantMap{{QStringLiteral("path"), QStringLiteral("/u/p.apk")}}));
    }

    // Without a channel the three methods answer false instead of reaching for a platform that is
    // not there.
    void desktopInstallerAnswersFalse()
    {
        AndroidUpdateInstaller installer;
        QCOMPARE(awaitTask(installer.canInstall()), std::optional<bool>(false));
        QCOMPARE(awaitTask(installer.install(QStringLiteral("/tmp/x"))), std::optional<bool>(false));
        QCOMPARE(awaitTask(installer.openInstallSettings()), std::optional<bool>(false));
    }

    // Each row stops the run at a different step. Answers for later steps stay favourable, as in
    // the first row, where permission and install would both succeed but no file arrives.
    void startTransitions_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("canInstall");
        QTest::addColumn<bool>("install");
        QTest::addColumn<QString>("state");
        QTest::newRow("download gives none") << false << false << true << true << "failed";
        QTest::newRow("no permission") << true << false << false << true << "permission";
        // The manual flag matters only once permission is refused: it picks this state over
        // "permission".
        QTest::newRow("no permission, manual way") << true << true << false << true << "permissionManual";
        QTest::newRow("installer opened") << true << false << true << true << "installing";
        QTest::newRow("installer failed") << true << false << true << false << "installFailed";
    }

    void startTransitions()
    {
        QFETCH(bool, file);
        QFETCH(bool, manual);
        QFETCH(bool, canInstall);
        QFETCH(bool, install);
        QFETCH(QString, state);
        Prompt p(false, manual);
        if (file)
            p.download.result = QStringLiteral("/u/2.1.0-a.apk");
        p.channel.answer(QStringLiteral("canInstall"), canInstall);
        p.channel.answer(QStringLiteral("install"), install);
        QCOMPARE(p.state(), QStringLiteral("offer"));
        p.prompt->press(QStringLiteral("go"));
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), state, 1000);
        QCOMPARE(p.prompt->attempts(), 1);
        // Waiting for the user to grant permission does not count as running, so this holds for
        // each row.
        QVERIFY(!p.prompt->running());
        if (state == u"manual" || state == u"permissionManual")
            QCOMPARE(p.prompt->buttonIds(), (QStringList{"install", "later"}));
    }

    // Follows a required offer through two failures. It has no "later" at any step, and the way on
    // without the update appears only after the second failed attempt.
    void requiredOfferButtons()
    {
        Gate gate;
        Prompt p(true);
        p.download.gate = &gate;
        QCOMPARE(p.prompt->buttonIds(), QStringList{"go"});
        // The uid joins the state and the button id with a hyphen, so the same button has another
        // uid in another state.
        QCOMPARE(p.prompt->buttons().first().toMap().value("uid").toString(), QStringLiteral("offer-go"));
        QCOMPARE(p.prompt->buttons().first().toMap().value("label").toString(),
                 QStringLiteral("Update now"));  // "fl_upd_now_required"
        p.prompt->press(QStringLiteral("go"));
        QCOMPARE(p.state(), QStringLiteral("downloading"));
        QCOMPARE(p.prompt->buttonIds(), QStringList{});  // no way out while it downloads
        // No result was set, so opening the gate ends the download without a file and the state
        // becomes "failed".
        emit gate.opened();
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QStringLiteral("failed"), 1000);
        QCOMPARE(p.prompt->buttonIds(), QStringList{"retry"});
        QVERIFY(p.prompt->messageIsError());
        p.prompt->press(QStringLiteral("retry"));
        // This works only because the press has already brought the second download to the gate;
        // an emit before that would be lost and the wait below would time out.
        emit gate.opened();
        QTRY_COMPARE_WITH_TIMEOUT(p.prompt->buttonIds(), (QStringList{"retry", "continue"}), 1000);
        p.prompt->press(QStringLiteral("continue"));
        QCOMPARE(p.continued, 1);
        QVERIFY(p.prompt->closed());
    }

    // An optional offer keeps "later" both before and during the download, unlike a required one.
    void optionalOfferButtons()
    {
        Gate gate;
        Prompt p(false);
        p.download.gate = &gate;
        QCOMPARE(p.prompt->buttonIds(), (QStringList{"go", "later"}));
        QCOMPARE(p.prompt->notes(), QStringLiteral("Faster start."));
        QCOMPARE(p.prompt->title(), QStringLiteral("New version 2.1.0"));
        QVERIFY(p.prompt->requiredText().isEmpty());
        p.prompt->press(QStringLiteral("go"));
        QCOMPARE(p.prompt->buttonIds(), QStringList{"later"});
        emit gate.opened();
        // The download resumes from the event loop: let it end before the prompt goes.
        QTRY_VERIFY_WITH_TIMEOUT(!p.prompt->running(), 1000);
    }

    // The second press arrives while the first download waits at its gate. It must be ignored, or
    // two downloads would run at once.
    void goTwiceStartsOneDownload()
    {
        Gate gate;
        Prompt p;
        p.download.gate = &gate;
        p.prompt->press(QStringLiteral("go"));
        p.prompt->press(QStringLiteral("go"));
        QCOMPARE(p.download.calls, 1);
        QVERIFY(p.prompt->running());
        emit gate.opened();
        QTRY_VERIFY_WITH_TIMEOUT(!p.prompt->running(), 1000);
        QCOMPARE(p.prompt->attempts(), 1);
    }

    void progressText()
    {
        Gate gate;
        Prompt p;
        p.download.gate = &gate;
        p.prompt->press(QStringLiteral("go"));
        QCOMPARE(p.prompt->message(), QStringLiteral("Downloading… 0%"));
        // The reporter is called directly, so the percentage can be checked at once without the
        // event loop.
        p.download.progress(0.5);
        QCOMPARE(p.prompt->percent(), 50);
        // 0.999 is 99.9 percent and shows as 99: the value is cut, not rounded, so 100% does not
        // appear before the end.
        p.download.progress(0.999);
        QCOMPARE(p.prompt->message(), QStringLiteral("Downloading… 99%"));
        // A ratio above 1 is held at 100.
        p.download.progress(1.7);
        QCOMPARE(p.prompt->percent(), 100);
        // NaN compares false with both bounds, so limiting the range would not catch it, and
        // converting it to an integer is undefined. It is expected to read as 0.
        p.download.progress(std::nan(""));
        QCOMPARE(p.prompt->percent(), 0);
        emit gate.opened();
        QTRY_VERIFY_WITH_TIMEOUT(!p.prompt->running(), 1000);
    }

    void openSettings_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("state");
        QTest::newRow("opened: stays") << true << "permission";
        QTest::newRow("not opened: manual way") << false << "permissionManual";
    }

    // Refuses permission to reach the state with the settings button, then checks where pressing
    // it leads, depending on whether the settings page opened.
    void openSettings()
    {
        QFETCH(bool, opened);
        QFETCH(QString, state);
        Prompt p;
        p.download.result = QStringLiteral("/u/p.apk");
        p.channel.answer(QStringLiteral("canInstall"), false);
        p.channel.answer(QStringLiteral("openInstallSettings"), opened);
        p.prompt->press(QStringLiteral("go"));
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QStringLiteral("permission"), 1000);
        QCOMPARE(p.prompt->buttonIds(), (QStringList{"settings", "install", "later"}));
        p.prompt->press(QStringLiteral("settings"));
        // In the "opened" row the state is already "permission", so the check after this one would
        // pass before the press did anything. Waiting for the call first gives it meaning.
        QTRY_VERIFY_WITH_TIMEOUT(p.channel.calls.contains(QStringLiteral("openInstallSettings")), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), state, 1000);
    }

    // Coming back to the app asks for permission again and, once it is granted, installs the
    // package already downloaded.
    void resumeAfterPermissionInstalls()
    {
        Prompt p;
        p.download.result = QStringLiteral("/u/p.apk");
        p.channel.answer(QStringLiteral("canInstall"), false);
        p.channel.answer(QStringLiteral("install"), true);
        p.prompt->press(QStringLiteral("go"));
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QStringLiteral("permission"), 1000);
        p.prompt->resumed();  // still not allowed
        // The first canInstall comes from "go" and the second from resumed(). Waiting for the
        // count proves that the new check took place before the state is compared.
        QTRY_COMPARE_WITH_TIMEOUT(p.channel.calls.count(QStringLiteral("canInstall")), 2, 1000);
        QCOMPARE(p.state(), QStringLiteral("permission"));
        p.channel.answer(QStringLiteral("canInstall"), true);
        p.prompt->resumed();
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QStringLiteral("installing"), 1000);
        // Going on after the permission is still the first attempt, and the file is not fetched
        // again.
        QCOMPARE(p.prompt->attempts(), 1);
        QCOMPARE(p.download.calls, 1);
        QCOMPARE(p.channel.arguments.last(), (QVariantMap{{QStringLiteral("path"), QStringLiteral("/u/p.apk")}}));
    }

    // A retry after a failed install goes back to the installer with the kept file. It counts as a
    // second attempt but not as a second download.
    void installRetryKeepsThePackage()
    {
        Prompt p;
        p.download.result = QStringLiteral("/u/p.apk");
        p.channel.answer(QStringLiteral("canInstall"), true);
        p.channel.answer(QStringLiteral("install"), false);
        p.prompt->press(QStringLiteral("go"));
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QStringLiteral("installFailed"), 1000);
        p.channel.answer(QStringLiteral("install"), true);
        p.prompt->press(QStringLiteral("retry"));
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QStringLiteral("installing"), 1000);
        QCOMPARE(p.download.calls, 1);
        QCOMPARE(p.prompt->attempts(), 2);
    }

    // Back on an optional offer does what "later" does: the snooze action runs and the prompt asks
    // to be removed, with no question about leaving the app.
    void backOnOptionalSnoozes()
    {
        Prompt p;
        QSignalSpy removed(p.prompt.get(), &UpdatePromptController::removeRequested);
        QSignalSpy exit(p.prompt.get(), &UpdatePromptController::exitRequested);
        p.prompt->back();
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 1000);
        QCOMPARE(p.later, 1);
        QVERIFY(p.prompt->closed());
        p.prompt->press(QStringLiteral("go"));
        p.prompt->back();
        QCOMPARE(p.download.calls, 0);  // a closed prompt takes nothing more
        QCOMPARE(p.later, 1);
        QCOMPARE(exit.count(), 0);
    }

    // Back on a required offer only asks to leave. The prompt stays open and nothing is snoozed,
    // so the user can still stay and update.
    void backOnRequiredAsksToLeave()
    {
        Prompt p(true);
        QSignalSpy exit(p.prompt.get(), &UpdatePromptController::exitRequested);
        p.prompt->back();
        QCOMPARE(exit.count(), 1);
        QVERIFY(!p.prompt->closed());
        QCOMPARE(p.later, 0);
    }

    // Putting the offer off closes the prompt at once although the download is still held. Its
    // file must then lead to no permission check and no install.
    void laterDuringDownloadDropsItsResult()
    {
        Gate gate;
        Prompt p;
        p.download.gate = &gate;
        p.download.result = QStringLiteral("/u/p.apk");
        p.prompt->press(QStringLiteral("go"));
        p.prompt->press(QStringLiteral("later"));
        QVERIFY(p.prompt->closed());
        emit gate.opened();
        // Gives the download the chance to resume; without this the checks below would pass simply
        // because nothing had happened yet.
        QVERIFY(settleEvents());
        QCOMPARE(p.state(), QStringLiteral("downloading"));
        QVERIFY(p.channel.calls.isEmpty());
    }

    void promptGoneDuringDownload()
    {
        Gate gate;
        Prompt p;
        p.download.gate = &gate;
        p.download.result = QStringLiteral("/u/p.apk");
        p.prompt->press(QStringLiteral("go"));
        // Only the controller goes here. The download and the channel live on in p, so the held
        // coroutine can still finish, and it must not reach the deleted controller.
        p.prompt.reset();
        emit gate.opened();
        QVERIFY(settleEvents());
        QVERIFY(p.channel.calls.isEmpty());
    }

    // Follows an offer from a held back start to its prompt: no frame is asked for while a video
    // screen is open, and closing the last one schedules it.
    void hostWaitsForVideoScreens()
    {
        UpdateOfferHolder holder;
        HeldFrames frames;
        QList<AppUpdate> shown;
        int built = 0;
        UpdateHostController host(
            &holder,
            [&](const AppUpdate &) {
                ++built;
                return UpdateActions{};
            },
            [&](AppUpdate o, UpdateActions) -> QCoro::Task<void> {
                shown.append(o);
                co_return;
            },
            TavEnv::instance());
        // Frame callbacks are held until runAll(), so the test decides when the next frame comes.
        host.setFrames(&frames);
        TavEnv::instance()->addVideoScreen();
        holder.set(offer());
        QVERIFY(!host.scheduled());
        QVERIFY(frames.held.isEmpty());
        TavEnv::instance()->removeVideoScreen();
        QVERIFY(host.scheduled());
        QVERIFY(shown.isEmpty());  // one frame later
        frames.runAll();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(built, 1);
        // The prompt closed while the offer is still held: shown again after the next frame.
        QVERIFY(host.scheduled());
        // A frame is already pending here. When it runs it finds no offer, so nothing is shown and
        // the host is idle again.
        holder.set(std::nullopt);
        frames.runAll();
        QCOMPARE(shown.size(), 1);
        QVERIFY(!host.scheduled());
    }

    // The show coroutine stays suspended at the gate, which to the host means a prompt is still
    // open. A newer offer has to wait for its end.
    void hostOnePromptAtATime()
    {
        UpdateOfferHolder holder;
        HeldFrames frames;
        Gate gate;
        int shown = 0;
        int ended = 0;
        UpdateHostController host(
            &holder, [](const AppUpdate &) { return UpdateActions{}; },
            [&](AppUpdate, UpdateActions) -> QCoro::Task<void> {
                ++shown;
                co_await qCoro(&gate, &Gate::opened);
                ++ended;
            },
            TavEnv::instance());
        host.setFrames(&frames);
        holder.set(offer());
        frames.runAll();
        QCOMPARE(shown, 1);
        holder.set(offer(true));
        TavEnv::instance()->addVideoScreen();  // a video screen opened over the prompt does not close it
        TavEnv::instance()->removeVideoScreen();
        // Neither the new offer nor the video screen coming and going may ask for a frame while
        // the prompt is open.
        QVERIFY(frames.held.isEmpty());
        emit gate.opened();
        QTRY_VERIFY_WITH_TIMEOUT(!frames.held.isEmpty(), 1000);
        frames.runAll();
        QCOMPARE(shown, 2);
        // Cleared before the second prompt ends, so that its end does not lead to a third.
        holder.set(std::nullopt);
        emit gate.opened();
        // Each prompt resumes from the event loop: both end before the host goes.
        QTRY_COMPARE_WITH_TIMEOUT(ended, 2, 1000);
    }

    // The video screen opens between the scheduling and the frame, so the host has to look at the
    // count again inside the frame.
    void hostVideoOpenedBeforeTheFrame()
    {
        UpdateOfferHolder holder;
        HeldFrames frames;
        int shown = 0;
        UpdateHostController host(
            &holder, [](const AppUpdate &) { return UpdateActions{}; },
            [&](AppUpdate, UpdateActions) -> QCoro::Task<void> {
                ++shown;
                co_return;
            },
            TavEnv::instance());
        host.setFrames(&frames);
        holder.set(offer());
        TavEnv::instance()->addVideoScreen();
        frames.runAll();
        QCOMPARE(shown, 0);
        QVERIFY(!host.scheduled());
        TavEnv::instance()->removeVideoScreen();
        holder.set(std::nullopt);  // nothing held any more: nothing shown
        frames.runAll();
        QCOMPARE(shown, 0);
    }

    // Checks the real actions built by the root against a session with preferences in memory and a
    // temporary directory for the packages.
    void rootActions()
    {
        QTemporaryDir dir;
        AppLog log;
        AppPrefs prefs(std::make_unique<MemoryKeyValueStore>());
        AppSession session(QString(), log, PlatformInfo(), prefs);
        // This platform never publishes an offer.
        QCOMPARE(awaitTask(session.checkUpdate(true)), std::optional<UpdateCheckResult>(UpdateCheckResult::disabled));
        QVERIFY(!session.updateOffer->value());

        RootUpdate root(&session, dir.path() + QStringLiteral("/updates"));
        QVERIFY(!root.hasDownloader());
        // Set by hand, since the check above publishes nothing on this platform.
        session.updateOffer->set(offer());
        UpdateActions a = root.updateActions(offer());
        QVERIFY(!a.manualPermission);
        QVERIFY(a.installer);
        QTRY_VERIFY_WITH_TIMEOUT(root.hasDownloader(), 1000);  // the clean-up made it
        UpdateDownloader *first = root.downloader();
        // A second set of actions must reuse the downloader, so the pointer taken before is
        // compared with the one after.
        root.updateActions(offer(true));
        QCOMPARE(root.downloader(), first);
        QCOMPARE(first->directory(), dir.path() + QStringLiteral("/updates"));

        // Going on without the update clears the held offer, which also keeps the host from
        // showing it again.
        a.continueRun();
        QVERIFY(!session.updateOffer->value());
        QVERIFY(awaitTask(a.later()));
        // The version comes from the offer the actions were built for, not from the held offer,
        // which is already cleared.
        QCOMPARE(prefs.updateSnoozedVersion(), QStringLiteral("2.1.0"));
    }
};

// The controllers need an event loop to resume their coroutines but no window, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestUpdatePrompt)
#include "test_update_prompt.moc"
