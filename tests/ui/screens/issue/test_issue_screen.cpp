// The issue screens: the decision table (help text and buttons by reason, source, partner sign-in and
// demo), the panel hint, the layout, and remote-only walks through each button, Back asking first and
// Exit leaving at once, a failed sign-out told by a toast.
#include "support/ui/root_scene.h"
#include "support/ui/service_fakes.h"
#include "core/config/config.h"
#include "ui/screens/issue/issue_controller.h"

#include <QAbstractAnimation>
#include <QScopeGuard>
#include <algorithm>

using Phase = AppSession::Phase;

namespace {

QCoro::Task<Outcome> failedLogout() { co_return Outcome::fail(QStringLiteral("logout_err")); }

IssueController *controllerOf(RootScene &scene) { return scene.page()->property("controller").value<IssueController *>(); }

}  // namespace

class TestIssueScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RootScene::instant(); }
    void init() { TvKeys::instance()->setModoControle(true); }

    void decide_data()
    {
        QTest::addColumn<bool>("listIssue");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("partnerAllowed");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("network, demo offered") << false << ""
                                               << "mac" << true << true << "" << QStringList{"retry", "exit"};
        QTest::newRow("expired, partner, partner sign-in")
            << true << "expired"
            << "partner" << true << true << "list_error_help" << QStringList{"retry", "partner", "demo", "exit"};
        QTest::newRow("expired, partner sign-in off")
            << true << "expired"
            << "mac" << false << false << "list_error_help" << QStringList{"retry", "exit"};
        QTest::newRow("refused, demo source")
            << true << "refused"
            << "demo" << false << true << "list_help_mac" << QStringList{"retry", "otherList", "demo", "exit"};
        QTest::newRow("down, partner") << true << "down"
                                       << "partner" << true << false << "list_help_partner"
                                       << QStringList{"retry", "logout", "exit"};
        QTest::newRow("no reason, mac") << true << ""
                                        << "mac" << true << false << "list_help_mac"
                                        << QStringList{"retry", "otherList", "exit"};
    }
    void decide()
    {
        QFETCH(bool, listIssue);
        QFETCH(QString, reason);
        QFETCH(QString, source);
        QFETCH(bool, partnerAllowed);
        QFETCH(bool, demo);
        QFETCH(QString, help);
        QFETCH(QStringList, buttons);
        const IssueContent c = IssueController::decide({listIssue, reason, source, partnerAllowed, demo});
        QCOMPARE(c.help, help);
        QCOMPARE(c.buttons, buttons);
        QCOMPARE(c.title, QString::fromLatin1(listIssue ? "list_error_title" : "network_title"));
        QCOMPARE(c.steps.size(), listIssue ? 0 : 2);
        QCOMPARE(c.gap, listIssue ? 48 : 64);
        QCOMPARE(c.amber, !listIssue);
    }

    // The texts: the reason's paragraph (invalid when none), the partner's name as it is or the text
    // without one, the session's web address in the help and the panel hint.
    void texts()
    {
        IssueController ctl;
        ctl.setProperty("phase", QVariant::fromValue(SessionFace::Phase::ListIssue));
        ctl.setProperty("source", QStringLiteral("partner"));
        ctl.setProperty("partnerName", QStringLiteral("<b>Acme</b>"));
        QStringList p = ctl.content().value("paragraphs").toStringList();
        QCOMPARE(p.at(0), listIssueReasonText(QString()));
        QCOMPARE(p.at(1), Strings::tr(QStringLiteral("list_help_partner"), {{"name", "<b>Acme</b>"}}));
        ctl.setProperty("partnerName", QString());
        QCOMPARE(ctl.content().value("paragraphs").toStringList().at(1),
                 Strings::tr(QStringLiteral("list_help_partner_noname")));
        ctl.setProperty("source", QStringLiteral("mac"));
        ctl.setProperty("webAddress", QStringLiteral("https://lists.example"));
        QVERIFY(ctl.content().value("paragraphs").toStringList().at(1).contains(QStringLiteral("https://lists.example")));
        QVERIFY(ctl.panelHint().contains(QStringLiteral("https://lists.example")));
        QVERIFY(!ctl.panelHint().contains(config::webAddress()));
    }

    void layout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<double>("text");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("minHeight");
        QTest::addColumn<double>("top");
        QTest::newRow("compact") << 1000.0 << 720.0 << true << 928.0 << 928.0 << 0.0 << 150.0;
        QTest::newRow("exactly 1200") << 1200.0 << 1080.0 << false << 0.52 * 984 << 0.44 * 984 << 0.0 << 150.0;
        QTest::newRow("exactly 1750") << 1750.0 << 1080.0 << false << 820.0 << 784.0 << 680.0 << 200.0;
        QTest::newRow("wide and low") << 1920.0 << 880.0 << false << 820.0 << 784.0 << 0.0 << 150.0;
    }
    void layout()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, stacked);
        QFETCH(double, text);
        QFETCH(double, card);
        QFETCH(double, minHeight);
        QFETCH(double, top);
        const QVariantMap l = IssueController::layout(width, height);
        QCOMPARE(l.value("stacked").toBool(), stacked);
        QCOMPARE(l.value("textWidth").toDouble(), text);
        QCOMPARE(l.value("cardWidth").toDouble(), card);
        QCOMPARE(l.value("cardMinHeight").toDouble(), minHeight);
        QCOMPARE(l.value("top").toDouble(), top);
    }

    // Each button reached with the arrows from Retry and run with OK.
    void walk_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("first");  // the phase the action moves the session to
        QTest::addColumn<int>("phase");  // where it ends
        QTest::newRow("use another list") << "mac" << int(IssueReason::refused) << "button-otherList" << int(Phase::entry)
                                          << int(Phase::entry);
        QTest::newRow("partner sign-in") << "mac" << int(IssueReason::expired) << "button-partner" << int(Phase::entry)
                                         << int(Phase::entry);
        // The demo address here answers nothing: the opening ends as a list issue again.
        QTest::newRow("demo") << "demo" << int(IssueReason::down) << "button-demo" << int(Phase::boot)
                              << int(Phase::listIssue);
        // No panel answers here: the retry ends in the network phase.
        QTest::newRow("retry") << "mac" << int(IssueReason::down) << "button-retry" << int(Phase::boot)
                               << int(Phase::network);
    }
    void walk()
    {
        QFETCH(QString, source);
        QFETCH(int, reason);
        QFETCH(QString, button);
        QFETCH(int, first);
        QFETCH(int, phase);
        RootScene scene;
        QVERIFY(scene.ready());
        scene.session->accountForSetUp().setLoginSource(source == "demo" ? LoginSource::demo : LoginSource::mac);
        scene.session->accountForSetUp().setLoginOptions(LoginOptions{true, true, true});
        PanelData answer;
        answer.demoUrl = QStringLiteral("http://127.0.0.1:9/demo.m3u");
        scene.session->accountForSetUp().setAnswer(answer);
        scene.session->stage().setIssue(IssueReason(reason));
        scene.phase(Phase::listIssue);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("button-retry"), 1000);
        QVERIFY(scene.reach(button));
        QList<int> phases{int(Phase::listIssue)};
        QObject::connect(scene.session.get(), &AppSession::changed, scene.session.get(), [&] {
            if (phases.last() != int(scene.session->phase()))
                phases << int(scene.session->phase());
        });
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(phases.size() > 1 && phases.last() == phase, 2000);
        QCOMPARE(phases.at(1), first);
        if (phase == int(Phase::entry)) {
            // Back on the sign-in screen comes back here.
            scene.key(Qt::Key_Escape);
            QCOMPARE(scene.session->phase(), Phase::listIssue);
        }
    }

    // The network screen opens at the top of its content: the focus given to Retry while the page is
    // being made (before it has its size) scrolls nothing, so the title lies below the logo band.
    void opensAtTheTop_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void opensAtTheTop()
    {
        QFETCH(QSize, size);
        // Reveals animated, as in the application.
        TvFocus::instance()->setRevealDuration(160);
        const auto instant = qScopeGuard([] { TvFocus::instance()->setRevealDuration(0); });
        RootScene scene(size);
        QVERIFY(scene.ready());
        scene.phase(Phase::network);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("button-retry"), 1000);
        QQuickItem *flick = scene.item("issueFlick");
        // Any reveal has ended.
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(flick->children().begin(), flick->children().end(),
                                              [](QObject *o) {
                                                  auto *a = qobject_cast<QAbstractAnimation *>(o);
                                                  return a && a->state() == QAbstractAnimation::Running;
                                              }),
                                 2000);
        QCOMPARE(flick->property("contentY").toReal(), 0.0);
        QQuickItem *title = scene.item("issueTitle");
        const qreal s = size.width() / 1920.0;
        QVERIFY2(title->mapToScene(QPointF(0, 0)).y() >= (64 + 52) * s,
                 qPrintable(QString::number(title->mapToScene(QPointF(0, 0)).y())));
    }

    // The panel's answer changing under a shown screen leaves its buttons and the focus where they were
    // when what the screen shows stays the same.
    void focusStaysWhenTheAccountChanges()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        scene.phase(Phase::network);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("button-retry"), 1000);
        QVERIFY(scene.reach(QStringLiteral("button-exit")));
        QQuickItem *exit = scene.item("button-exit");
        scene.session->accountForSetUp().setLoginSource(LoginSource::partner);
        scene.session->accountForSetUp().setPartnerName(QStringLiteral("Acme"));
        QCOMPARE(scene.item("button-exit"), exit);
        QCOMPARE(scene.focusName(), QStringLiteral("button-exit"));
    }

    // Network: Back asks first; Exit leaves at once. A failed sign-out is a toast, the screen stays.
    void exitAndSignOut()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        scene.phase(Phase::network);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("button-retry"), 1000);
        QCOMPARE(scene.find(scene.item("cardKey"), QStringLiteral("value"))->property("text").toString(),
                 QStringLiteral("—"));
        CountingExit exit;
        IssueDeps quitting;
        quitting.exit = &exit;
        controllerOf(scene)->setDeps(std::move(quitting));
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.nav()->top()->name(), QStringLiteral("dialog"));
        QCOMPARE(exit.quits, 0);
        scene.nav()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("button-retry"), 1000);
        QVERIFY(scene.reach(QStringLiteral("button-exit")));
        scene.key(Qt::Key_Return);
        QCOMPARE(exit.quits, 1);

        // A partner's list that does not open, reached as the session reaches it: through the start.
        scene.phase(Phase::boot);
        scene.session->accountForSetUp().setLoginSource(LoginSource::partner);
        scene.session->stage().setIssue(IssueReason::down);
        scene.phase(Phase::listIssue);
        QTRY_VERIFY_WITH_TIMEOUT(controllerOf(scene), 1000);
        IssueDeps failing;
        failing.logout = failedLogout;
        controllerOf(scene)->setDeps(std::move(failing));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("button-retry"), 1000);
        QVERIFY(scene.reach(QStringLiteral("button-logout")));
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(Nav::instance()->toast(), 1000);
        QCOMPARE(scene.session->phase(), Phase::listIssue);
    }
};

QTEST_MAIN(TestIssueScreen)
#include "test_issue_screen.moc"
