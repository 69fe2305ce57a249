// The history panel on the canvas, walked with the remote only: filters, rows, the removal question
#include "support/ui/session_fixture.h"
// (Cancel first), the toast and the focus back on "All".
#include "support/ui/nav_scene.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

namespace {

const QByteArray kPage = R"(
    HistoryPanel { objectName: "panel"; x: 100; y: 40; width: 1100; height: 1000 }
)";

WatchEntry entry(const QString &kind, const QString &id, const QString &title, const QString &series = QString())
{
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = series;
    e.title = title;
    e.posMs = 60000;
    e.durMs = 3600000;
    return e;
}

struct Run : SessionFixture
{
    explicit Run(bool filled)
    {
        prefs.scope = QStringLiteral("list-a");
        if (filled) {
            prefs.saveHistory(entry(QStringLiteral("movie"), QStringLiteral("m1"), QStringLiteral("Film")));
            prefs.saveHistory(
                entry(QStringLiteral("episode"), QStringLiteral("e1"), QStringLiteral("Show"), QStringLiteral("s1")));
            prefs.addRecentLive(QStringLiteral("99"));
        }
        SessionFace::setSession(&session);
    }
    ~Run() { SessionFace::setSession(nullptr); }
};

}  // namespace

class TestHistoryView : public QObject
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

    void empty()
    {
        Run run(false);
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QVERIFY(scene.item("historyEmpty")->isVisible());
        QCOMPARE(scene.item("historyEmpty")->property("text").toString(), QStringLiteral("No history items."));
        QVERIFY(!scene.item("historyClear")->isEnabled());
        // The first arrow lands on "All"; the disabled clear button is skipped.
        scene.walk("down down");
        QVERIFY(scene.focusName().startsWith(u"filter-"));
    }

    // Filters from the remote: the pressed one becomes the primary button and the rows follow.
    void filters()
    {
        Run run(true);
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QVERIFY(scene.item("row-episode:e1") && scene.item("row-movie:m1") && scene.item("row-live:99"));
        QCOMPARE(scene.item("row-live:99")->property("title").toString(), QStringLiteral("Channel 99"));
        scene.walk("down right right right");
        QCOMPARE(scene.focusName(), QStringLiteral("filter-live"));
        scene.walk("ok");
        QVERIFY(scene.item("filter-live")->property("primary").toBool());
        QVERIFY(!scene.item("filter-all")->property("primary").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!scene.item("row-movie:m1"), 1000);
        QVERIFY(scene.item("row-live:99"));
        QVERIFY(!scene.item("historyEmpty")->isVisible());
    }

    // OK on a row asks first: Cancel (focused) keeps it; the action removes it, shows the toast and puts
    // the focus on "All". Back on the question keeps it too.
    void removal_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("cancel") << "ok" << false;
        QTest::newRow("back") << "back" << false;
        QTest::newRow("remove") << "right ok" << true;
    }
    void removal()
    {
        QFETCH(QString, answer);
        QFETCH(bool, removed);
        Run run(true);
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        // All, then the clear button, then the first row (the newest entry, the episode).
        scene.walk("down down down");
        QCOMPARE(scene.focusName(), QStringLiteral("row-episode:e1"));
        scene.walk("down");
        QCOMPARE(scene.focusName(), QStringLiteral("row-movie:m1"));
        scene.walk("ok");
        QCOMPARE(scene.nav()->depth(), 2);
        QCOMPARE(scene.item("card")->width(), 820.0);
        QCOMPARE(scene.focusName(), QStringLiteral("confirmCancel"));
        QCOMPARE(scene.item("confirmTitle")->property("text").toString(), QStringLiteral("Remove from history?"));
        QVERIFY(scene.item("confirmText")->property("text").toString().contains(u"Film"));
        scene.walk(answer);
        QCOMPARE(scene.nav()->depth(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!scene.item("panel")->property("controller").value<QObject *>()->property("busy").toBool(),
                                 1000);
        QCOMPARE(run.prefs.history().size(), removed ? 1 : 2);
        QTRY_COMPARE_WITH_TIMEOUT(!scene.item("row-movie:m1"), removed, 1000);
        QCOMPARE(Nav::instance()->toast() != nullptr, removed);
        QCOMPARE(scene.focusName(), removed ? QStringLiteral("filter-all") : QStringLiteral("row-movie:m1"));
    }

    // Clearing asks once however fast the button is pressed, and empties the history and the channels.
    void clearAll()
    {
        Run run(true);
        NavScene scene(kPage);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.walk("down down");
        QCOMPARE(scene.focusName(), QStringLiteral("historyClear"));
        QMetaObject::invokeMethod(scene.item("historyClear"), "tapped");
        QMetaObject::invokeMethod(scene.item("historyClear"), "tapped");
        QCOMPARE(scene.nav()->depth(), 2);
        QCOMPARE(scene.item("confirmTitle")->property("text").toString(), QStringLiteral("Clear all history?"));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("confirmCancel"), 1000);
        // The action is the last button: a second Right stays on it.
        scene.walk("right right");
        QCOMPARE(scene.focusName(), QStringLiteral("confirmAction"));
        scene.walk("ok");
        QCOMPARE(scene.nav()->depth(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(run.prefs.history().isEmpty(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("historyEmpty")->isVisible(), 1000);
        QVERIFY(run.prefs.history().isEmpty());
        QVERIFY(run.prefs.recentsLive().isEmpty());
        QVERIFY(!scene.item("historyClear")->isEnabled());
        QCOMPARE(scene.focusName(), QStringLiteral("filter-all"));
    }
};

QTEST_MAIN(TestHistoryView)
#include "test_history_view.moc"
