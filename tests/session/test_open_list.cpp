// The open list: each change announces its own kind of value once, and nothing when it left the value as
// it was.
#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/open_list.h"
#include "support/live_catalog.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

namespace {

// Two lists made here differ in their id alone; address and name are the same. The rows that open
// "b" after "a" therefore test a change of id.
PanelList panelList(const char *id)
{
    return PanelList{QString::fromLatin1(id), QStringLiteral("http://127.0.0.1:9/get.php?username=u&password=p"), QString()};
}

// Server and password are fixed, so account("u") and account("v") differ in the user name alone.
XtreamLogin account(const char *user)
{
    return XtreamLogin{QStringLiteral("http://127.0.0.1:9"), QString::fromLatin1(user), QStringLiteral("p")};
}

// List "a" open on account "u", signed in, its catalog loaded and the server step shown.
struct Fixture
{
    ManualClock clock;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>(), &clock};
    OpenList list{prefs};
    // Kept in the fixture so that a row can hand the very same pointer back to setCatalog().
    std::shared_ptr<Catalog> catalog = liveCatalog({}, {});

    Fixture()
    {
        // begin() comes first because it resets the steps, as the row "the same list again" shows
        // by expecting "steps". Called after setStep(), it would wipe the server step the rows
        // compare with.
        list.begin(panelList("a"), false);
        list.setLogin(account("u"));
        list.setAccount(XtreamClient(account("u")), XtreamAuth{XtreamAuthStatus::ok, 0});
        list.setCatalog(catalog);
        list.setStep(QStringLiteral("server"), QStringLiteral("connected"));
    }
};

using Write = std::function<void(Fixture &)>;

const std::map<QString, Write> &writes()
{
    static const std::map<QString, Write> all = {
        {"another list", [](Fixture &f) { f.list.begin(panelList("b"), false); }},
        {"the same list again", [](Fixture &f) { f.list.begin(panelList("a"), false); }},
        {"the demo", [](Fixture &f) { f.list.begin(std::nullopt, true); }},
        {"the demo flag off", [](Fixture &f) { f.list.setDemo(false); }},
        {"the demo flag on", [](Fixture &f) { f.list.setDemo(true); }},
        {"another login", [](Fixture &f) { f.list.setLogin(account("v")); }},
        {"the same login", [](Fixture &f) { f.list.setLogin(account("u")); }},
        {"a new client",
         [](Fixture &f) {
             // The client signs in with the same account as before, while the second value of the
             // login result goes from 0 to 3. Client and result are set in one call and must give
             // one listChanged, not two.
             f.list.setAccount(XtreamClient(account("u")), XtreamAuth{XtreamAuthStatus::ok, 3});
         }},
        {"no client, twice",
         [](Fixture &f) {
             // The first call drops the fixture's client and the second finds none. A count of 1
             // proves both that the drop is announced and that repeating it is silent.
             f.list.setClient(std::nullopt);
             f.list.setClient(std::nullopt);
         }},
        {"another catalog", [](Fixture &f) { f.list.setCatalog(liveCatalog({}, {})); }},
        {"the same catalog", [](Fixture &f) { f.list.setCatalog(f.catalog); }},
        {"no catalog, twice",
         [](Fixture &f) {
             // Again one real change and one repeat, so catalogChanged must count 1 and not 2.
             f.list.setCatalog(nullptr);
             f.list.setCatalog(nullptr);
         }},
        {"a part landed", [](Fixture &f) { f.list.partLanded(QStringLiteral("vod")); }},
        {"a new step", [](Fixture &f) { f.list.setStep(QStringLiteral("live"), QStringLiteral("120")); }},
        {"a step's new value", [](Fixture &f) { f.list.setStep(QStringLiteral("server"), QStringLiteral("fail")); }},
        {"the same step", [](Fixture &f) { f.list.setStep(QStringLiteral("server"), QStringLiteral("connected")); }},
        {"the same steps",
         [](Fixture &f) {
             // The map is built anew but holds the same single step as the fixture, so equality of
             // content is what keeps this silent.
             f.list.setSteps({{QStringLiteral("server"), QStringLiteral("connected")}});
         }},
        {"the steps cleared", [](Fixture &f) { f.list.setSteps({}); }},
    };
    return all;
}

}  // namespace

class TestOpenList : public QObject
{
    Q_OBJECT

private slots:
    void eachChangeAnnouncesItsOwnSignalOnce_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("announced");
        // Opening another list also empties the fixture's steps, hence two signals. No
        // catalogChanged is expected from begin(), although a catalog was set.
        QTest::newRow("another list") << "another list" << QStringList{"list", "steps"};
        // The list is equal, so listChanged stays silent, but the server step is still cleared and
        // that is announced.
        QTest::newRow("the same list again") << "the same list again" << QStringList{"steps"};
        QTest::newRow("the demo") << "the demo" << QStringList{"list", "steps"};
        // The row's title and its lookup text differ here. The test looks up the column's text, so
        // that one has to match a key of writes().
        QTest::newRow("the demo flag off again") << "the demo flag off" << QStringList{};
        QTest::newRow("the demo flag on") << "the demo flag on" << QStringList{"list"};
        QTest::newRow("another login") << "another login" << QStringList{"list"};
        QTest::newRow("the same login") << "the same login" << QStringList{};
        QTest::newRow("a new client") << "a new client" << QStringList{"list"};
        QTest::newRow("no client, twice") << "no client, twice" << QStringList{"list"};
        // Both catalogs are made from the same empty arguments, so a new pointer is enough to
        // count as a change.
        QTest::newRow("another catalog") << "another catalog" << QStringList{"catalog"};
        QTest::newRow("the same catalog") << "the same catalog" << QStringList{};
        QTest::newRow("no catalog, twice") << "no catalog, twice" << QStringList{"catalog"};
        QTest::newRow("a part landed") << "a part landed" << QStringList{"part"};
        QTest::newRow("a new step") << "a new step" << QStringList{"steps"};
        QTest::newRow("a step's new value") << "a step's new value" << QStringList{"steps"};
        QTest::newRow("the same step") << "the same step" << QStringList{};
        QTest::newRow("the same steps") << "the same steps" << QStringList{};
        QTest::newRow("the steps cleared") << "the steps cleared" << QStringList{"steps"};
    }
    void eachChangeAnnouncesItsOwnSignalOnce()
    {
        QFETCH(QString, write);
        QFETCH(QStringList, announced);
        Fixture f;
        // Attached after the fixture's own writes, which would otherwise raise the counts.
        QSignalSpy list(&f.list, &OpenList::listChanged);
        QSignalSpy catalog(&f.list, &OpenList::catalogChanged);
        QSignalSpy part(&f.list, &OpenList::partArrived);
        QSignalSpy steps(&f.list, &OpenList::stepsChanged);
        writes().at(write)(f);
        QCOMPARE(list.count(), announced.contains("list") ? 1 : 0);
        QCOMPARE(catalog.count(), announced.contains("catalog") ? 1 : 0);
        QCOMPARE(part.count(), announced.contains("part") ? 1 : 0);
        QCOMPARE(steps.count(), announced.contains("steps") ? 1 : 0);
        // Runs for the row "a part landed", the one that expects this signal. The signal's
        // argument has to carry the name given to partLanded().
        if (!part.isEmpty())
            QCOMPARE(part.at(0).at(0).toString(), QStringLiteral("vod"));
    }

    // What was written is what is read, and a signal is sent after the value changed.
    void signalsSeeTheNewValue()
    {
        Fixture f;
        // Starts as the open catalog so that the null check below can pass only if the slot ran
        // and read the new value.
        std::shared_ptr<Catalog> seen = f.catalog;
        QString server;
        // Sender and receiver live in the same thread, so the slots run inside setCatalog() and
        // setStep(). What they read is the state at the moment of the signal, not a later one.
        connect(&f.list, &OpenList::catalogChanged, this, [&] { seen = f.list.catalog(); });
        connect(&f.list, &OpenList::stepsChanged, this, [&] { server = f.list.steps().value(QStringLiteral("server")); });
        f.list.setCatalog(nullptr);
        f.list.setStep(QStringLiteral("server"), QStringLiteral("fail"));
        QVERIFY(!seen);
        QCOMPARE(server, QStringLiteral("fail"));
        // Replacing the catalog and a step must leave the list, the login, the client and the
        // login result as the fixture set them.
        QCOMPARE(f.list.current(), std::optional<PanelList>(panelList("a")));
        QCOMPARE(f.list.login(), std::optional<XtreamLogin>(account("u")));
        QVERIFY(f.list.client());
        QCOMPARE(f.list.auth()->status, XtreamAuthStatus::ok);
        f.list.setClient(std::nullopt);
        QVERIFY(!f.list.client());
    }
};

QTEST_GUILESS_MAIN(TestOpenList)
#include "test_open_list.moc"
