// The navigator's stack without any view: pushes, replaces and pops, guards, forced pops, pop to the
// first route, removal anywhere, completions and the page observer.
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/nav/page_routes.h"

#include <QGuiApplication>
#include <QtTest>
#include <memory>

namespace {

// Makes a route with no owner of its own; callers hand it straight to push or replace. The name is
// what the stack comparisons and completion logs show, so each one should be unique within a test.
NavRoute *page(const QString &name)
{
    auto *r = new NavRoute(NavRoute::Page);
    r->setName(name);
    return r;
}

// Differs from page() in the route kind alone, which is what observerSequence relies on to tell
// covering routes from non-covering ones.
NavRoute *dialog(const QString &name)
{
    auto *r = new NavRoute(NavRoute::Dialog);
    r->setName(name);
    return r;
}

// Every completion of every route, in order: "name=result" ("name=-" for none).
struct Completions
{
    QStringList log;
    void watch(NavRoute *r)
    {
        // Copied when watch is called, so the route must already have its name; a later rename
        // would not show in the log.
        const QString name = r->name();
        QObject::connect(r, &NavRoute::completed, [this, name](const QVariant &v) {
            // An invalid variant means no value and logs "a=-". A valid but empty string would log
            // "a=", so the two stay distinguishable.
            log << name + u'=' + (v.isValid() ? v.toString() : QStringLiteral("-"));
        });
    }
};

// Lists routes from the bottom up: the first page comes first and the top comes last.
QStringList names(const Navigator &nav)
{
    QStringList out;
    for (NavRoute *r : nav.routes())
        out << r->name();
    return out;
}

// What the page observer tells subscribers, as "route:event".
struct Observed : QObject
{
    QStringList log;
    // Keeps the subscribers alive as long as the log they write to. They are held by pointer
    // because a QObject cannot be copied.
    std::vector<std::unique_ptr<RouteAware>> subs;
    void follow(NavRoute *route)
    {
        auto sub = std::make_unique<RouteAware>();
        const QString name = route->name();
        connect(sub.get(), &RouteAware::pushed, this, [this, name] { log << name + QStringLiteral(":pushed"); });
        connect(sub.get(), &RouteAware::popped, this, [this, name] { log << name + QStringLiteral(":popped"); });
        connect(sub.get(), &RouteAware::covered, this, [this, name] { log << name + QStringLiteral(":covered"); });
        connect(sub.get(), &RouteAware::uncovered, this, [this, name] { log << name + QStringLiteral(":uncovered"); });
        // Comes after the four connections so that nothing the subscription triggers is missed.
        // Callers push the route before following it, yet the expected log still has
        // "root:pushed".
        sub->setRoute(route);
        subs.push_back(std::move(sub));
    }
};

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test builds its own Navigator, so no stack carries over from one to the next.
class TestNavigator : public QObject
{
    Q_OBJECT

private slots:
    // A script of operations on a stack that starts with the first page "root".
    void stackOperations_data()
    {
        // A step is a verb, then a route name or value, split at spaces: "remove a 3" removes
        // route a with result 3.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QStringList>("completions");
        QTest::newRow("push") << QStringList{"push a", "push b"} << QStringList{"root", "a", "b"} << QStringList{};
        QTest::newRow("pop with a value") << QStringList{"push a", "pop 7"} << QStringList{"root"} << QStringList{"a=7"};
        QTest::newRow("replace keeps the depth")
            << QStringList{"push a", "replace b"} << QStringList{"root", "b"} << QStringList{"a=-"};
        // The replaced page must not come back: maybePop leaves b and lands on root, not on a.
        QTest::newRow("back after a replace")
            << QStringList{"push a", "replace b", "maybePop"} << QStringList{"root"} << QStringList{"a=-", "b=-"};
        QTest::newRow("first route is never popped")
            << QStringList{"pop 1", "maybePop"} << QStringList{"root"} << QStringList{};
        // Completions come from the top down, the reverse of the order in which the pages were
        // pushed.
        QTest::newRow("pop to first, top first") << QStringList{"push a", "push b", "push c", "popToFirst"}
                                                 << QStringList{"root"} << QStringList{"c=-", "b=-", "a=-"};
        QTest::newRow("remove from the middle")
            << QStringList{"push a", "push b", "remove a 3"} << QStringList{"root", "b"} << QStringList{"a=3"};
        QTest::newRow("remove the only route") << QStringList{"remove root 1"} << QStringList{"root"} << QStringList{};
        // The first close takes a off the stack with 1. The second must not add a completion, and
        // "pop 3" then finds root alone, which cannot be popped.
        QTest::newRow("close is once") << QStringList{"push a", "close a 1", "close a 2", "pop 3"} << QStringList{"root"}
                                       << QStringList{"a=1"};
    }
    void stackOperations()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, stack);
        QFETCH(QStringList, completions);
        Navigator nav;
        Completions done;
        // Weak pointers, because a route is deleted after it leaves the stack and a script may
        // still name it, as the second "close a" does.
        QHash<QString, QPointer<NavRoute>> made;
        auto add = [&](const QString &name) {
            NavRoute *r = page(name);
            made.insert(name, r);
            // Watched before the push, root included, so a wrong completion of the first page
            // would appear in the log too.
            done.watch(r);
            return r;
        };
        nav.push(add(QStringLiteral("root")));
        for (const QString &step : script) {
            // Optional words are read with value(), which gives an empty string when the word is
            // absent; indexing with [] needs the word to exist.
            const QStringList w = step.split(u' ');
            if (w[0] == u"push")
                nav.push(add(w[1]));
            else if (w[0] == u"replace")
                nav.replace(add(w[1]));
            else if (w[0] == u"pop")
                nav.pop(w.value(1));
            else if (w[0] == u"maybePop")
                nav.maybePop();
            else if (w[0] == u"popToFirst")
                nav.popToFirst();
            else if (w[0] == u"remove")
                nav.remove(made.value(w[1]), w.value(2));
            else if (w[0] == u"close" && made.value(w[1]))
                made.value(w[1])->close(w.value(2));
        }
        QCOMPARE(names(nav), stack);
        // Depth is checked separately from the route list, so the two ways of asking cannot drift
        // apart.
        QCOMPARE(nav.depth(), stack.size());
        QCOMPARE(done.log, completions);
    }

    // A guard refuses the polite pop and hears of it; forced pops go through it.
    void guards_data()
    {
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<bool>("onFirst");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("refusals");
        QTest::newRow("unguarded page pops") << false << false << 1 << 0;
        // Depth stays at 2 because the guard holds the page, and the one refusal is the signal
        // that the page can answer, for example with a question.
        QTest::newRow("guarded page stays, told") << true << false << 2 << 1;
        QTest::newRow("guarded first page is told") << true << true << 1 << 1;
        QTest::newRow("unguarded first page: nothing") << false << true << 1 << 0;
    }
    void guards()
    {
        QFETCH(bool, guarded);
        QFETCH(bool, onFirst);
        QFETCH(int, depth);
        QFETCH(int, refusals);
        Navigator nav;
        NavRoute *root = nav.push(page(QStringLiteral("root")));
        // With onFirst the guard sits on the root itself and nothing is pushed above it.
        NavRoute *target = onFirst ? root : nav.push(page(QStringLiteral("a")));
        target->setCanPop(!guarded);
        QSignalSpy refused(target, &NavRoute::popRefused);
        QSignalSpy completed(target, &NavRoute::completed);
        // True means a route really left, which needs both no guard and a page beneath.
        QCOMPARE(nav.maybePop(), !guarded && !onFirst);
        QCOMPARE(nav.depth(), depth);
        QCOMPARE(refused.size(), refusals);
        QCOMPARE(completed.size(), !guarded && !onFirst ? 1 : 0);
        // False in all four rows: after the pop just root remains, the guarded page still refuses,
        // and a first page has nothing under it.
        QCOMPARE(nav.canPopTop(), false);
    }
    void forcedPopsIgnoreGuards()
    {
        Navigator nav;
        nav.push(page(QStringLiteral("root")));
        for (const char *n : {"a", "b", "c"})
            nav.push(page(QString::fromLatin1(n)))->setCanPop(false);
        // The spy sits on c, the top at this moment; it goes first, by the forced pop below.
        QSignalSpy refused(nav.top(), &NavRoute::popRefused);
        QVERIFY(nav.pop(QStringLiteral("x")));
        QCOMPARE(nav.depth(), 3);
        // Index 0 is the root, so this takes a from under b and leaves root and b.
        QVERIFY(nav.remove(nav.routeAt(1)));
        QCOMPARE(names(nav), (QStringList{"root", "b"}));
        nav.popToFirst();
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(refused.size(), 0);
    }

    // A continuation that opens a page from a completion sees the stack already popped.
    void completionSeesTheNewStack()
    {
        Navigator nav;
        nav.push(page(QStringLiteral("root")));
        NavRoute *a = nav.push(page(QStringLiteral("a")));
        nav.push(page(QStringLiteral("b")));
        QStringList seen;
        // popToFirst removes b and a, yet the handler of a must see root alone: the stack is
        // changed before completions are sent.
        connect(a, &NavRoute::completed, this, [&] {
            seen = names(nav);
            nav.push(page(QStringLiteral("next")));
        });
        nav.popToFirst();
        QCOMPARE(seen, (QStringList{"root"}));
        // The page pushed from inside the completion must survive the popToFirst that is still
        // running.
        QCOMPARE(names(nav), (QStringList{"root", "next"}));
    }

    void thenRunsOnceEvenWhenLate()
    {
        Navigator nav;
        nav.push(page(QStringLiteral("root")));
        // A weak pointer, so the test can check that the popped route has not been deleted yet.
        QPointer<NavRoute> a = nav.push(page(QStringLiteral("a")));
        QVariantList early, late;
        a->then(this, [&](const QVariant &v) { early << v; });
        nav.pop(5);
        // Checked with no event loop turn in between, so a continuation registered before the pop
        // has to run within it.
        QCOMPARE(early, QVariantList{5});
        // The route is still there until the event loop turns: a late continuation gets the value too.
        QVERIFY(a);
        a->then(this, [&](const QVariant &v) { late << v; });
        // Turns the event loop for up to a second, as the late continuation need not run inside
        // then().
        QTRY_COMPARE_WITH_TIMEOUT(late, QVariantList{5}, 1000);
        QCOMPARE(early.size(), 1);
    }

    // Pages learn that others cover and uncover them; dialogs and sheets do neither.
    void observerSequence()
    {
        Navigator nav;
        // The observer is a shared instance, so it is attached here and detached again at the end.
        nav.addObserver(PageRoutes::instance());
        Observed seen;
        NavRoute *root = nav.push(page(QStringLiteral("root")));
        seen.follow(root);
        NavRoute *a = nav.push(page(QStringLiteral("a")));
        seen.follow(a);
        NavRoute *d = nav.push(dialog(QStringLiteral("d")));
        seen.follow(d);  // not a page: never told
        nav.maybePop();  // the dialog
        NavRoute *b = nav.push(page(QStringLiteral("b")));
        seen.follow(b);
        // Nothing is logged for b at this point; "b:covered" comes from the replace that follows.
        nav.push(dialog(QStringLiteral("d2")));
        nav.replace(page(QStringLiteral("c")));  // a page in the dialog's place covers b
        // Removes c, b and a in one go. Neither a nor b is told it was uncovered on the way; root
        // alone is, once it is on top. Nobody follows c, so it leaves no entry.
        nav.popToFirst();
        QCOMPARE(seen.log, (QStringList{
                               "root:pushed",
                               "root:covered",
                               "a:pushed",
                               "a:covered",
                               "b:pushed",
                               "b:covered",
                               "b:popped",
                               "a:popped",
                               "root:uncovered",
                           }));
        Q_UNUSED(a);
        Q_UNUSED(b);
        nav.removeObserver(PageRoutes::instance());
    }
};

// The class with Q_OBJECT lives in this source file, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestNavigator)
#include "test_navigator.moc"
