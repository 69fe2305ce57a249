// The sign-in screen: where the focus goes after each answer, the step texts with their values
// emphasised and escaped, the layout, the submission (once at a time, the message, the code field's
// look, a closed screen told nothing), and remote-only walks through both ways in, the tabs, the demo,
// the keyboard on screen and Back.
#include "support/ui/root_scene.h"
#include "support/keyboard_probe.h"
#include "ui/screens/entry/entry_controller.h"

#include <QCoroSignal>
#include <QInputMethod>

using Phase = AppSession::Phase;

class Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

namespace {

// A session call that answers *answer once the gate opens.
QCoro::Task<Outcome> gated(Gate *gate, const Outcome *answer)
{
    co_await qCoro(gate, &Gate::opened);
    co_return *answer;
}

struct Calls
{
    Gate gate;
    Outcome answer = Outcome::ok();
    QStringList seen;  // "partner:code/user/password" or "mac"
    void attach(EntryController *ctl)
    {
        EntryDeps deps;
        deps.call = [this](bool partner, QString code, QString user, QString password) {
            seen << (partner ? QStringLiteral("partner:%1/%2/%3").arg(code, user, password) : QStringLiteral("mac"));
            return gated(&gate, &answer);
        };
        ctl->setDeps(std::move(deps));
    }
    void answerWith(const QString &key)
    {
        answer = key.isEmpty() ? Outcome::ok() : Outcome::fail(key);
        emit gate.opened();
        QCoreApplication::processEvents();
    }
};

EntryController *controllerOf(RootScene &scene) { return scene.page()->property("controller").value<EntryController *>(); }

void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

}  // namespace

class TestEntryScreen : public QObject
{
    Q_OBJECT

    // An entry screen offering both ways in and the demo, in the given mode.
    void open(RootScene &scene, EntryMode mode, bool both = true)
    {
        PanelAccount &account = scene.session->accountForSetUp();
        account.setLoginOptions(LoginOptions{both || mode == EntryMode::mac, both || mode == EntryMode::partner, true});
        PanelData answer;
        answer.demoUrl = QStringLiteral("http://127.0.0.1:9/demo.m3u");
        account.setAnswer(answer);
        scene.session->stage().setEntry(mode);
        scene.phase(Phase::entry);
    }

private slots:
    void initTestCase() { RootScene::instant(); }
    void init() { TvKeys::instance()->setModoControle(true); }
    void cleanup() { QGuiApplication::inputMethod()->hide(); }

    void focusTarget_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("target");
        QTest::newRow("code format") << "login_err_code_format"
                                     << "a-b"
                                     << "u"
                                     << "code";
        QTest::newRow("partner not found") << "login_err_partner_not_found"
                                           << "X1"
                                           << "u"
                                           << "code";
        QTest::newRow("empty, blank code") << "login_err_empty"
                                           << "   "
                                           << ""
                                           << "code";
        QTest::newRow("empty, blank user") << "login_err_empty"
                                           << "X1"
                                           << " \t"
                                           << "user";
        QTest::newRow("empty, password") << "login_err_empty"
                                         << "X1"
                                         << "u"
                                         << "password";
        QTest::newRow("wrong credentials") << "login_err_invalid_credentials"
                                           << "X1"
                                           << "u"
                                           << "password";
        QTest::newRow("transport") << "login_err_transport"
                                   << "X1"
                                   << "u"
                                   << "submit";
        QTest::newRow("no list yet") << "login_mac_not_found"
                                     << ""
                                     << ""
                                     << "submit";
        QTest::newRow("login disabled") << "login_err_login_disabled"
                                        << "X1"
                                        << "u"
                                        << "submit";
    }
    void focusTarget()
    {
        QFETCH(QString, key);
        QFETCH(QString, code);
        QFETCH(QString, user);
        QFETCH(QString, target);
        QCOMPARE(EntryController::focusTarget(key, code, user), target);
    }

    void rich_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("markup");
        QTest::newRow("no placeholder") << "Come back here."
                                        << "Come back here.";
        QTest::newRow("two values") << "Open {url} and press {btn}."
                                    << "Open <b><font color=\"#ffffff\">a&lt;b&gt;.tv</font></b> and press "
                                       "<b><font color=\"#ffffff\">OK</font></b>.";
        QTest::newRow("unknown name stays, emphasised") << "See {what}!"
                                                        << "See <b><font color=\"#ffffff\">{what}</font></b>!";
        QTest::newRow("markup in the text is escaped") << "<i>{btn}</i>"
                                                       << "&lt;i&gt;<b><font color=\"#ffffff\">OK</font></b>&lt;/i&gt;";
        QTest::newRow("not a placeholder") << "{ url} {}"
                                           << "{ url} {}";
    }
    void rich()
    {
        QFETCH(QString, text);
        QFETCH(QString, markup);
        QCOMPARE(EntryController::richMarkup(text, {{"url", "a<b>.tv"}, {"btn", "OK"}}), markup);
    }

    // The activation address in running text: whole when it fits on a line, else breakable only after
    // its separators past the scheme.
    void addressText_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("shown");  // | a possible break, + a join
        QTest::newRow("fits: whole") << "https://add.example" << true << "h+t+t+p+s+:+/+/+a+d+d+.+e+x+a+m+p+l+e";
        QTest::newRow("long: after the host's separators")
            << "https://add.example/ativar" << false << "h+t+t+p+s+:+/+/+a+d+d+.|e+x+a+m+p+l+e+/|a+t+i+v+a+r";
        QTest::newRow("no scheme") << "tv.example/x" << false << "t+v+.|e+x+a+m+p+l+e+/|x";
        QTest::newRow("a run of separators breaks after its last")
            << "https://a.b//c-d" << false << "h+t+t+p+s+:+/+/+a+.|b+/+/|c+-|d";
        QTest::newRow("one character") << "x" << false << "x";
        QTest::newRow("empty") << "" << true << "";
    }
    void addressText()
    {
        QFETCH(QString, address);
        QFETCH(bool, fits);
        QFETCH(QString, shown);
        QString got = EntryController::addressText(address, fits);
        got.replace(QChar(0x2060), QLatin1Char('+')).replace(QChar(0x200B), QLatin1Char('|'));
        QCOMPARE(got, shown);
    }

    void layout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<double>("form");
        QTest::addColumn<double>("padding");
        QTest::newRow("reference") << 1920.0 << 1080.0 << true << 720.0 << 96.0;
        QTest::newRow("exactly 1200") << 1200.0 << 1080.0 << true << 560.0 << 96.0;
        QTest::newRow("below 1200") << 1199.0 << 1080.0 << false << 1127.0 << 40.0;
        QTest::newRow("wide and low") << 1728.0 << 972.0 << true << 720.0 << 48.0;
    }
    void layout()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, wide);
        QFETCH(double, form);
        QFETCH(double, padding);
        const QVariantMap l = EntryController::layout(width, height);
        QCOMPARE(l.value("wide").toBool(), wide);
        QCOMPARE(l.value("formWidth").toDouble(), form);
        QCOMPARE(l.value("padding").toDouble(), padding);
    }

    // One submission at a time; the answer's text, the code field's look and the focus target; success
    // empties the password; a controller gone before the answer is told nothing.
    void submission()
    {
        RootScene scene;  // a session in partner mode for the controller to read
        scene.session->stage().setEntry(EntryMode::partner);
        Calls calls;
        EntryController ctl;
        calls.attach(&ctl);
        QSignalSpy focus(&ctl, &EntryController::focusRequested);
        ctl.setProperty("code", QStringLiteral("  "));
        ctl.setProperty("user", QStringLiteral("ana"));
        ctl.setProperty("password", QStringLiteral(" pw "));
        ctl.submit();
        ctl.submit();
        QCOMPARE(calls.seen, QStringList{"partner:  /ana/ pw "});
        QVERIFY(ctl.busy());
        calls.answerWith(QStringLiteral("login_err_empty"));
        QVERIFY(!ctl.busy());
        QVERIFY(ctl.codeError());
        QCOMPARE(ctl.errorText(), Strings::tr(QStringLiteral("login_err_empty")));
        QCOMPARE(focus.takeFirst().at(0).toString(), QStringLiteral("code"));

        // The next submission clears the message and the look while it runs.
        ctl.setProperty("code", QStringLiteral("X1"));
        ctl.submit();
        QVERIFY(ctl.errorText().isEmpty());
        QVERIFY(!ctl.codeError());
        calls.answerWith(QString());
        QVERIFY(focus.isEmpty());
        QCOMPARE(ctl.property("password").toString(), QString());
        QCOMPARE(ctl.property("code").toString(), QStringLiteral("X1"));

        // Switching the way in drops the message but keeps the look until the next submission.
        ctl.submit();
        calls.answerWith(QStringLiteral("login_err_partner_not_found"));
        QVERIFY(ctl.codeError());
        ctl.chooseMode(QStringLiteral("mac"));
        QCOMPARE(scene.session->entryMode(), EntryMode::mac);
        QVERIFY(ctl.errorText().isEmpty());
        QVERIFY(ctl.codeError());

        auto gone = std::make_unique<EntryController>();
        calls.attach(gone.get());
        gone->submit();
        gone.reset();
        calls.answerWith(QStringLiteral("login_err_transport"));
    }

    // Partner sign-in with the remote and a keyboard: the code field first, Down through the fields,
    // Return in the password field submits once; the answer sends the focus where it belongs.
    void partnerWalk()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        open(scene, EntryMode::partner);
        Calls calls;
        calls.attach(controllerOf(scene));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("fieldInput"), 1000);
        QQuickItem *code = scene.item("codeField");
        QVERIFY(code->property("focused").toBool());
        typeText(&scene.window, "AB12");
        scene.key(Qt::Key_Down);
        typeText(&scene.window, "ana");
        scene.key(Qt::Key_Down);
        QVERIFY(scene.item("passField")->property("focused").toBool());
        typeText(&scene.window, "pw");
        scene.key(Qt::Key_Return);
        QCOMPARE(calls.seen, QStringList{"partner:AB12/ana/pw"});
        QVERIFY(scene.item("submitButton")->property("busy").toBool());
        scene.key(Qt::Key_Return);
        QCOMPARE(calls.seen.size(), 1);
        calls.answerWith(QStringLiteral("login_err_invalid_credentials"));
        QVERIFY(scene.item("passField")->property("focused").toBool());
        QCOMPARE(scene.text("entryError"), Strings::tr(QStringLiteral("login_err_invalid_credentials")));

        // The submit button and the demo below, with the arrows.
        QVERIFY(scene.walkTo(Qt::Key_Down, QStringLiteral("submitButton")));
        scene.key(Qt::Key_Return);
        QCOMPARE(calls.seen.size(), 2);
        calls.answerWith(QStringLiteral("login_err_transport"));
        QCOMPARE(scene.focusName(), QStringLiteral("submitButton"));
        QVERIFY(scene.reach(QStringLiteral("demoButton")));
    }

    // The code typed on the on-screen keyboard with the arrows and OK alone; Back puts the keyboard away
    // and leaves the screen where it was.
    void codeOnTheKeyboard()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        open(scene, EntryMode::partner);
        QQuickItem *code = scene.item("codeField");
        QTRY_VERIFY_WITH_TIMEOUT(code->property("focused").toBool(), 1000);
        scene.key(Qt::Key_Select);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardprobe::readyOn(&scene.window, QStringLiteral("q")), 10000);
        // q, then right to w.
        for (int k : {Qt::Key_Select, Qt::Key_Right, Qt::Key_Select})
            scene.key(k);
        QTRY_COMPARE_WITH_TIMEOUT(code->property("text").toString(), QStringLiteral("qw"), 2000);
        QCOMPARE(controllerOf(scene)->property("code").toString(), QStringLiteral("qw"));
        QVERIFY(code->property("focused").toBool());
        scene.key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::inputMethod()->isVisible(), 2000);
        QCOMPARE(scene.session->phase(), Phase::entry);
        QVERIFY(code->property("focused").toBool());
        QCOMPARE(scene.nav()->depth(), 1);
    }

    // The device's own identity: the submit button first; the tabs above switch the way in; the boxes show
    // the address and "—" for an unknown key; the demo starts the demo list.
    void macWalk()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        open(scene, EntryMode::mac);
        Calls calls;
        calls.attach(controllerOf(scene));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("submitButton"), 1000);
        QCOMPARE(scene.find(scene.item("keyBox"), QStringLiteral("value"))->property("text").toString(),
                 QStringLiteral("—"));
        QCOMPARE(scene.find(scene.item("macBox"), QStringLiteral("value"))->property("text").toString(),
                 QStringLiteral("1A:2B:3C:4D:5E:6F"));
        // The address shows as it is, its joins and break points unseen.
        QString step1 = scene.item("macStep1")->property("text").toString();
        step1.remove(QChar(0x2060)).remove(QChar(0x200B));
        QVERIFY(step1.contains(QStringLiteral("https://add.example")));
        scene.key(Qt::Key_Return);
        QCOMPARE(calls.seen, QStringList{"mac"});
        calls.answerWith(QStringLiteral("login_mac_not_found"));
        QCOMPARE(scene.focusName(), QStringLiteral("submitButton"));

        // Up reaches the tab lined up with the button; focusing a tab does not switch, activating does.
        QVERIFY(scene.walkTo(Qt::Key_Up, QStringLiteral("tab-partner")));
        QVERIFY(scene.walkTo(Qt::Key_Right, QStringLiteral("tab-mac")));
        QVERIFY(scene.walkTo(Qt::Key_Left, QStringLiteral("tab-partner")));
        QCOMPARE(scene.session->entryMode(), EntryMode::mac);
        QVERIFY(!scene.text("entryError").isEmpty());
        scene.key(Qt::Key_Return);
        QCOMPARE(scene.session->entryMode(), EntryMode::partner);
        QVERIFY(scene.item("partnerForm"));
        QVERIFY(scene.text("entryError").isEmpty() || !scene.item("entryError"));

        QVERIFY(scene.walkTo(Qt::Key_Down, QStringLiteral("submitButton"), 20));
        QVERIFY(scene.reach(QStringLiteral("demoButton")));
        // The demo list opens (and, with no server behind it, fails soon after).
        QList<Phase> phases;
        QObject::connect(scene.session.get(), &AppSession::changed, scene.session.get(),
                         [&] { phases << scene.session->phase(); });
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(phases.contains(Phase::boot), 1000);
    }

    // Partner sign-in turned off by the panel: the steps, no tabs, the message kept, the submit focused.
    void loginDisabled()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        open(scene, EntryMode::partner);
        Calls calls;
        calls.attach(controllerOf(scene));
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("codeField")->property("focused").toBool(), 1000);
        controllerOf(scene)->submit();
        // What the session does on that answer.
        scene.session->accountForSetUp().setLoginOptions(LoginOptions{true, false, true});
        scene.session->stage().setEntry(EntryMode::mac);
        scene.session->notify();
        calls.answerWith(QStringLiteral("login_err_login_disabled"));
        QVERIFY(!scene.item("entryTabs"));
        QVERIFY(scene.item("macSteps"));
        QCOMPARE(scene.text("entryError"), Strings::tr(QStringLiteral("login_err_login_disabled")));
        QCOMPARE(scene.focusName(), QStringLiteral("submitButton"));
    }

    // Back returns to the phase that sent the user here; without one it asks whether to leave.
    void back()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        open(scene, EntryMode::mac);
        scene.session->openEntry(std::nullopt, Phase::listIssue);
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.session->phase(), Phase::listIssue);
        scene.session->openEntry();
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("submitButton"), 1000);
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.session->phase(), Phase::entry);
        QCOMPARE(scene.nav()->top()->name(), QStringLiteral("dialog"));
    }
};

QTEST_MAIN(TestEntryScreen)
#include "test_entry_screen.moc"
