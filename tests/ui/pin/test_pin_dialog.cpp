// The parental PIN dialog on the canvas, walked with the remote only: the on-screen keys with the arrows
#include "support/ui/session_fixture.h"
// and OK, the remote's digit keys, Back; and the unlock for the rest of the run.
#include "support/ui/nav_scene.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

namespace {

const QByteArray kPage = R"(
    id: home
    property var answers: []
    Focusable { objectName: "category"; width: 300; height: 100; autofocus: true }
    function ask() {
        Pin.askParentalPin(home).then(ok => home.answers = home.answers.concat([ok]))
    }
    function step() {
        Pin.askPinStep(home, "Change", "New PIN", pin => pin === "4321" ? null : "No.")
            .then(pin => home.answers = home.answers.concat([pin === undefined ? "none" : pin]))
    }
)";

struct Run : SessionFixture
{
    Run()
    {
        prefs.setParentalPin(QStringLiteral("2580"));
        SessionFace::setSession(&session);
    }
    ~Run() { SessionFace::setSession(nullptr); }
};

QVariantList answers(NavScene &scene) { return scene.first()->property("answers").toList(); }

int dots(NavScene &scene)
{
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        QQuickItem *dot = scene.item(qPrintable(QStringLiteral("pinDot%1").arg(i)));
        n += dot && dot->isVisible() ? 1 : 0;
    }
    return n;
}

}  // namespace

class TestPinDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
        Strings::setLang(QStringLiteral("en"));
    }
    void init() { TvKeys::instance()->setModoControle(true); }

    // Keys as a remote sends them: "ok" presses the focused key, arrows move, digits come from the
    // remote's number keys (no text), "back" dismisses.
    void entry_data()
    {
        QTest::addColumn<QString>("walk");
        QTest::addColumn<QVariantList>("expected");
        QTest::addColumn<bool>("unlocked");
        // The pad opens on "1": Down Right is "5", Down is "8", Down is "0".
        QTest::newRow("on-screen keys") << "right ok down ok down ok down ok" << QVariantList{true} << true;
        QTest::newRow("remote digits") << "2 5 8 0" << QVariantList{true} << true;
        QTest::newRow("wrong, then right") << "1 1 1 1 2 5 8 0" << QVariantList{true} << true;
        QTest::newRow("erase key then right") << "9 down down down ok 2 5 8 0" << QVariantList{true} << true;
        QTest::newRow("back answers false") << "2 5 back" << QVariantList{false} << false;
        QTest::newRow("wrong, then back") << "1 2 3 4 back" << QVariantList{false} << false;
    }
    void entry()
    {
        QFETCH(QString, walk);
        QFETCH(QVariantList, expected);
        QFETCH(bool, unlocked);
        Run run;
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("ask");
        QCOMPARE(scene.nav()->depth(), 2);
        QCOMPARE(scene.focusName(), QStringLiteral("pinKey-1"));
        QCOMPARE(scene.item("card")->width(), 760.0);
        for (const QString &step : walk.split(u' ')) {
            const int k = NavScene::remoteKey(step);
            scene.key(k ? k : Qt::Key_0 + step.toInt());
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers(scene), expected, 1000);
        QCOMPARE(scene.nav()->depth(), 1);
        QCOMPARE(run.session.library().adultUnlocked(), unlocked);
        QCOMPARE(scene.focusName(), QStringLiteral("category"));
    }

    // A wrong PIN clears the boxes and shows the refusal; the next digit starts again and hides it; the
    // digits themselves never appear anywhere in the dialog.
    void wrongPinShown()
    {
        Run run;
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("ask");
        for (int k : {Qt::Key_1, Qt::Key_2, Qt::Key_3})
            scene.key(k);
        QCOMPARE(dots(scene), 3);
        scene.key(Qt::Key_4);
        QCOMPARE(dots(scene), 0);
        QCOMPARE(scene.item("pinLine")->property("text").toString(), QStringLiteral("Wrong PIN."));
        scene.key(Qt::Key_7);
        QCOMPARE(dots(scene), 1);
        QCOMPARE(scene.item("pinLine")->property("text").toString(), Strings::tr(QStringLiteral("pin_hint")));
        const QList<QQuickItem *> texts = scene.nav()->top()->frame()->findChildren<QQuickItem *>();
        for (QQuickItem *t : texts)
            QVERIFY(!t->property("text").toString().contains(u"123"));
        scene.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(answers(scene), QVariantList{false}, 1000);
    }

    // Once unlocked, the next question answers true without a dialog.
    void unlockedForTheRun()
    {
        Run run;
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("ask");
        for (int k : {Qt::Key_2, Qt::Key_5, Qt::Key_8, Qt::Key_0})
            scene.key(k);
        // Digits typed after the right PIN, before the dialog has gone, change nothing.
        scene.key(Qt::Key_9);
        QTRY_COMPARE_WITH_TIMEOUT(answers(scene), QVariantList{true}, 1000);
        scene.call("ask");
        QCOMPARE(scene.nav()->depth(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(answers(scene), (QVariantList{true, true}), 1000);
    }

    // One step of a PIN conversation with the caller's check.
    void step()
    {
        Run run;
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("step");
        QCOMPARE(scene.item("pinTitle")->property("text").toString(), QStringLiteral("Change"));
        for (int k : {Qt::Key_1, Qt::Key_1, Qt::Key_1, Qt::Key_1})
            scene.key(k);
        QCOMPARE(scene.item("pinLine")->property("text").toString(), QStringLiteral("No."));
        for (int k : {Qt::Key_4, Qt::Key_3, Qt::Key_2, Qt::Key_1})
            scene.key(k);
        QTRY_COMPARE_WITH_TIMEOUT(answers(scene), QVariantList{QStringLiteral("4321")}, 1000);
        QVERIFY(!run.session.library().adultUnlocked());
    }
};

QTEST_MAIN(TestPinDialog)
#include "test_pin_dialog.moc"
