// The movie and series browser on the real root view, walked with the remote's keys only (arrows, OK,
// Back), offscreen: the selection's row has the first focus and a resting row selects after the dwell;
// Right enters the grid, whose Left leaves for the column only from the first column and whose Down on
// the last row stays; Up reaches the filter, which narrows the grid as it is typed; the order dialog
// stores another order; the search field's submit shows the results; OK opens a card's page and Back
// comes back to the card; a failed part's retry button gives Left back to the column. The pages opened
// are stand-ins that show what they got.
#include "vod_fixture.h"
#include "support/ui/root_scene.h"
#include "support/ui/page_stubs.h"
#include "support/manual_clock.h"
#include "ui/screens/vod/vod_controller.h"

#include <QQmlComponent>

using namespace vodt;

class TestVodScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<RootScene> scene;
    PageStubs stubs;
    ManualClock clock;

    void stub(const char *kind, const char *property)
    {
        const QString error = stubs.add(scene->view->engine(), kind, property);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    VodController *controller() const
    {
        QQuickItem *top = scene->nav()->top() ? scene->nav()->top()->content() : nullptr;
        return top ? top->property("controller").value<VodController *>() : nullptr;
    }
    // The named control holding the focus, a text field by its field's name.
    QString focus() const { return QuickItems::focusControlName(scene->window); }
    bool waitFocus(const QString &name, int ms = 2000)
    {
        return QTest::qWaitFor([&] { return focus() == name; }, ms);
    }
    bool press(int key, const QString &name)
    {
        scene->key(key);
        if (waitFocus(name))
            return true;
        qWarning("focus on %s, not %s", qPrintable(focus()), qPrintable(name));
        return false;
    }
    void typeText(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&scene->window, *c);
    }
    bool back()
    {
        const int depth = scene->nav()->depth();
        scene->key(Qt::Key_Escape);
        return QTest::qWaitFor([&] { return scene->nav()->depth() < depth; }, 2000);
    }

    // Ação: ten movies (1..10, newest first), XXX: one, Drama: Gama and Gamão.
    void fill()
    {
        AppSession &s = *scene->session;
        s.prefs.scope = QStringLiteral("list-vod");
        Parts p;
        p.vodCats = cats({{"10", "Ação"}, {"11", "XXX"}, {"12", "Drama"}});
        QList<VodItem> movies;
        for (int i = 1; i <= 10; ++i)
            movies.append(movie(QString::number(i), QStringLiteral("Filme %1").arg(i), "10", 1000 - i));
        movies.append(movie("20", "Proibido", "11", 5));
        movies.append(movie("30", "Gama (1990)", "12", 7, "Ana Lima"));
        movies.append(movie("31", "Gamão", "12", 6));
        p.vod = movies;
        p.seriesCats = cats({{"20", "Séries"}});
        p.series = QList<SeriesItem>{series("7", "Sete", "20", 10)};
        s.list().setCatalog(catalogOf(p));
    }
    bool open(const char *kind)
    {
        Nav::instance()->openVod(scene->page(), QLatin1String(kind));
        if (!QTest::qWaitFor([&] { return controller() != nullptr; }, 2000))
            return false;
        controller()->delays.dwell = 60;
        controller()->delays.search = 60;
        return true;
    }
    // The controller's dwell and search on the test's clock: a resting row selects only when the test moves
    // the clock past the dwell, so that "nothing selected" is proven with the time that would have done it.
    void onClock()
    {
        VodDeps d;
        d.session = scene->session.get();
        d.clock = &clock;
        controller()->setDeps(std::move(d));
    }
    // Moves the clock past the dwell and runs what that starts, until nothing is pending.
    bool pastDwell()
    {
        clock.advance(controller()->delays.dwell);
        return clock.runUntilIdle();
    }

private slots:
    void initTestCase()
    {
        RootScene::instant();
        TvKeys::instance()->setModoControle(true);
    }
    void init()
    {
        Strings::setLang(QStringLiteral("en"));
        scene = std::make_unique<RootScene>();
        QVERIFY(scene->ready());
        stub("movie", "movie");
        stub("series", "series");
        fill();
        scene->phase(AppSession::Phase::home);
        QTRY_VERIFY_WITH_TIMEOUT(scene->page() != nullptr, 2000);
    }
    void cleanup()
    {
        for (const char *k : {"movie", "series"})
            Nav::instance()->setPage(QLatin1String(k), nullptr);
        scene.reset();
        stubs.held.clear();
    }

    void columnGridAndBack()
    {
        QVERIFY(open("movie"));
        onClock();
        VodController *c = controller();
        QVERIFY(waitFocus("cat-10"));
        QCOMPARE(c->grid()->count(), 10);
        QCOMPARE(scene->text("vodHeaderTitle"), QStringLiteral("Ação"));
        QCOMPARE(scene->text("vodCount"), QStringLiteral("10 titles"));

        // Down over the adult row: resting there past the dwell selects nothing.
        QVERIFY(press(Qt::Key_Down, "cat-11"));
        QVERIFY(pastDwell());
        QCOMPARE(c->selectedKey(), QStringLiteral("10"));
        QCOMPARE(focus(), QStringLiteral("cat-11"));
        QVERIFY(press(Qt::Key_Down, "cat-12"));
        QVERIFY(pastDwell());
        QTRY_COMPARE_WITH_TIMEOUT(c->selectedKey(), QStringLiteral("12"), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(c->grid()->count(), 2, 2000);
        QVERIFY(press(Qt::Key_Up, "cat-11"));
        QVERIFY(press(Qt::Key_Up, "cat-10"));
        QVERIFY(pastDwell());
        QTRY_COMPARE_WITH_TIMEOUT(c->selectedKey(), QStringLiteral("10"), 2000);

        // Into the grid and along its first row; Left from the first column goes back to the column.
        QVERIFY(press(Qt::Key_Right, "card-1"));
        QVERIFY(press(Qt::Key_Right, "card-2"));
        QVERIFY(press(Qt::Key_Left, "card-1"));
        QVERIFY(press(Qt::Key_Left, "cat-10"));
        QVERIFY(press(Qt::Key_Right, "card-1"));

        // Down to the last row, where Down stays; Right at a row's end stays too.
        const int columns = scene->item("vodGrid")->property("columns").toInt();
        QVERIFY(columns >= 4);
        QString last;
        for (int i = 0; i < 4; ++i) {
            scene->key(Qt::Key_Down);
            QVERIFY(clock.runUntilIdle());
        }
        last = focus();
        QVERIFY2(last.startsWith("card-"), qPrintable(last));
        const int lastIndex = c->grid()->positions().size() - 1;
        QVERIFY(last.mid(5).toInt() - 1 > lastIndex - columns);
        scene->key(Qt::Key_Down);
        QVERIFY(clock.runUntilIdle());
        QCOMPARE(focus(), last);

        // OK opens the movie's page; Back returns to the card.
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("movie"), 2000);
        QCOMPARE(scene->nav()->top()->content()->property("movie").value<TitleRef>().id, last.mid(5));
        QVERIFY(back());
        QVERIFY(waitFocus(last));
    }

    // Down on the column's last row keeps the focus there; the grid beside it is entered with Right.
    void columnEndKeepsTheFocus()
    {
        AppSession &s = *scene->session;
        Parts p;
        p.vodCats = cats({{"10", "Ação"}, {"12", "Drama"}});
        QList<VodItem> movies;
        for (int i = 1; i <= 40; ++i)
            movies.append(movie(QString::number(i), QStringLiteral("Filme %1").arg(i), "10", 1000 - i));
        movies.append(movie("30", "Gama", "12", 7));
        p.vod = movies;
        s.list().setCatalog(catalogOf(p));
        QVERIFY(open("movie"));
        onClock();  // the clock stands still: the grid keeps Ação's rows, reaching far below
        QVERIFY(waitFocus("cat-10"));
        QVERIFY(press(Qt::Key_Down, "cat-12"));
        scene->key(Qt::Key_Down);
        QVERIFY(clock.runUntilIdle());
        QCOMPARE(focus(), QStringLiteral("cat-12"));
        QVERIFY(press(Qt::Key_Up, "cat-10"));
    }

    // Leaving the grid for the column or the tools above keeps the selection: Left from the first column
    // lands on the selected row wherever the column is scrolled, Up from any card of the top row lands on
    // the filter or the order button, never on a column row beside the grid.
    void gridLeavesKeepTheSelection()
    {
        AppSession &s = *scene->session;
        Parts p;
        QList<Category> list;
        for (int i = 100; i < 130; ++i)
            list.append(Category{QString::number(i), QStringLiteral("Categoria %1").arg(i)});
        p.vodCats = list;
        QList<VodItem> movies;
        for (int i = 1; i <= 14; ++i)
            movies.append(movie(QString::number(i), QStringLiteral("Filme %1").arg(i), "120", 1000 - i));
        movies.append(movie("50", "Outro", "100", 5));
        p.vod = movies;
        s.list().setCatalog(catalogOf(p));
        QVERIFY(open("movie"));
        onClock();
        VodController *c = controller();
        QVERIFY(waitFocus("cat-100"));
        QVERIFY(scene->walkTo(Qt::Key_Down, "cat-120", 25));
        QVERIFY(pastDwell());
        QTRY_COMPARE_WITH_TIMEOUT(c->selectedKey(), QStringLiteral("120"), 2000);
        QCOMPARE(c->grid()->count(), 14);
        const int columns = scene->item("vodGrid")->property("columns").toInt();
        QVERIFY(columns >= 4);

        QVERIFY(press(Qt::Key_Right, "card-1"));
        QQuickItem *grid = scene->item("vodGrid");
        for (int i = 1; i <= columns; ++i) {
            const QString card = QStringLiteral("card-%1").arg(i);
            QMetaObject::invokeMethod(grid, "focusCard", Q_ARG(QVariant, i - 1));
            QVERIFY(waitFocus(card));
            scene->key(Qt::Key_Up);
            QTRY_VERIFY_WITH_TIMEOUT(focus() == "vodFilter" || focus() == "catalog-order", 2000);
            if (i == columns)
                QCOMPARE(focus(), QStringLiteral("catalog-order"));
            QVERIFY(pastDwell());  // past the dwell a column row would start
            QCOMPARE(c->selectedKey(), QStringLiteral("120"));
        }
        // From the filter, Right reaches the order button.
        QMetaObject::invokeMethod(grid, "focusCard", Q_ARG(QVariant, 0));
        QVERIFY(waitFocus("card-1"));
        QVERIFY(press(Qt::Key_Up, "vodFilter"));
        QVERIFY(press(Qt::Key_Right, "catalog-order"));

        // Left from the first column of the second row: the selected row, the grid as it was.
        QMetaObject::invokeMethod(grid, "focusCard", Q_ARG(QVariant, 0));
        QVERIFY(waitFocus("card-1"));
        QVERIFY(press(Qt::Key_Down, QStringLiteral("card-%1").arg(columns + 1)));
        QVERIFY(press(Qt::Key_Left, "cat-120"));
        QVERIFY(pastDwell());
        QCOMPARE(c->selectedKey(), QStringLiteral("120"));
        QCOMPARE(c->grid()->count(), 14);
    }

    void filterAndOrder()
    {
        QVERIFY(open("movie"));
        VodController *c = controller();
        QVERIFY(waitFocus("cat-10"));
        QVERIFY(press(Qt::Key_Right, "card-1"));
        QVERIFY(press(Qt::Key_Up, "vodFilter"));
        typeText("e 1");
        QTRY_COMPARE_WITH_TIMEOUT(c->grid()->count(), 2, 2000);  // Filme 1, Filme 10
        QCOMPARE(scene->text("vodCount"), QStringLiteral("2 titles"));
        typeText("x");
        QTRY_COMPARE_WITH_TIMEOUT(scene->text("vodBodyText"), QStringLiteral("Nothing found for “e 1x”"), 2000);
        QTest::keyClick(&scene->window, Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(c->grid()->count(), 2, 2000);

        // The order button beside the filter: the dialog focuses the stored order; another is stored.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&scene->window, Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(c->grid()->count(), 10, 2000);
        // The order button over the grid's right end: Down into the grid, along it, Up.
        scene->key(Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(focus().startsWith("card-"), 2000);
        QVERIFY(scene->walkTo(Qt::Key_Right, "card-5", 6));
        QVERIFY(press(Qt::Key_Up, "catalog-order"));
        scene->key(Qt::Key_Return);
        QVERIFY(waitFocus("order-newest"));
        QVERIFY(press(Qt::Key_Down, "order-oldest"));
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->session->prefs.catalogOrder("movie"), CatalogOrder::oldest, 2000);
        QCOMPARE(c->orderLabel(), QStringLiteral("Oldest added"));
        // The new order is made off the GUI thread: the grid takes it when it lands.
        QTRY_COMPARE_WITH_TIMEOUT(c->grid()->keyAt(0), QStringLiteral("10"), 2000);
        // The focus is back on the button; Back in the dialog changes nothing.
        if (!waitFocus("catalog-order")) {
            QQuickItem *f = scene->window.activeFocusItem();
            qWarning() << "focus" << f << (f ? f->parentItem() : nullptr) << scene->nav()->depth();
            QFAIL("no focus on the order button");
        }
        scene->key(Qt::Key_Return);
        QVERIFY(waitFocus("order-oldest"));
        QVERIFY(back());
        QCOMPARE(scene->session->prefs.catalogOrder("movie"), CatalogOrder::oldest);
    }

    void searchField()
    {
        QVERIFY(open("movie"));
        VodController *c = controller();
        QVERIFY(waitFocus("cat-10"));
        QVERIFY(scene->walkTo(Qt::Key_Up, "cat-#recent"));
        QVERIFY(press(Qt::Key_Up, "vodSearch"));
        typeText("ana lima");
        QTest::keyClick(&scene->window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(c->selectedKey(), QStringLiteral("#search"), 2000);
        QCOMPARE(scene->text("vodHeaderTitle"), QStringLiteral("Results for “ana lima”"));
        QCOMPARE(c->grid()->count(), 1);
        QCOMPARE(scene->text("vodCount"), QStringLiteral("1 title"));
        // The submitted search takes the focus to its results; OK opens the movie.
        QVERIFY(waitFocus("card-30"));
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("movie"), 2000);
        QVERIFY(back());
        QVERIFY(waitFocus("card-30"));
        // Back on the browser closes it.
        QVERIFY(back());
        QCOMPARE(scene->nav()->depth(), 1);
    }

    void fieldsLeaveByLeftAndRight()
    {
        // An empty recent list: the fields are still left with the arrows, past the ends of their text.
        QVERIFY(open("movie"));
        VodController *c = controller();
        QVERIFY(waitFocus("cat-10"));
        QVERIFY(press(Qt::Key_Up, "cat-#fav"));
        QVERIFY(press(Qt::Key_Up, "cat-#recent"));
        QTRY_COMPARE_WITH_TIMEOUT(c->selectedKey(), QStringLiteral("#recent"), 2000);
        QCOMPARE(scene->text("vodBodyText"), QStringLiteral("Nothing in this category yet."));
        QVERIFY(press(Qt::Key_Right, "vodFilter"));
        QVERIFY(press(Qt::Key_Left, "cat-#recent"));
        QVERIFY(press(Qt::Key_Up, "vodSearch"));
        typeText("zz");
        QTRY_COMPARE_WITH_TIMEOUT(c->selectedKey(), QStringLiteral("#search"), 2000);
        QVERIFY(press(Qt::Key_Left, "vodSearch"));  // the cursor moves within the text
        scene->key(Qt::Key_Right);
        QVERIFY(press(Qt::Key_Right, "vodFilter"));
        // The results have no row in the column: Left goes back to the search field.
        QVERIFY(press(Qt::Key_Left, "vodSearch"));
        // On a category the filter's Right reaches the order button.
        QVERIFY(press(Qt::Key_Down, "cat-#recent"));
        QVERIFY(scene->walkTo(Qt::Key_Down, "cat-10", 3));
        QTRY_COMPARE_WITH_TIMEOUT(c->selectedKey(), QStringLiteral("10"), 2000);
        scene->key(Qt::Key_Right);
        QVERIFY(waitFocus("card-1"));
        QVERIFY(press(Qt::Key_Up, "vodFilter"));
        QVERIFY(press(Qt::Key_Right, "catalog-order"));
        QVERIFY(press(Qt::Key_Left, "vodFilter"));
    }

    void seriesAndFailedPart()
    {
        scene->session->list().catalog()->failed.insert("series");
        CatalogPart none;
        none.name = QStringLiteral("series");
        none.series = shareList(QList<SeriesItem>());
        scene->session->list().catalog()->set(none);
        QVERIFY(open("series"));
        VodController *c = controller();
        QCOMPARE(c->kind(), QStringLiteral("series"));
        if (!waitFocus("cat-20"))
            QFAIL(qPrintable("focus on " + focus()));
        QCOMPARE(scene->text("vodFailureTitle"), QStringLiteral("Could not load the series"));
        scene->key(Qt::Key_Right);
        QVERIFY(waitFocus("vodRetry"));
        QVERIFY(press(Qt::Key_Left, "cat-20"));
    }
};

QTEST_MAIN(TestVodScreen)
#include "test_vod_screen.moc"
