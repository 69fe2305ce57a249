// The search page on the real root view, walked with the remote's keys only, offscreen: the field has the
// first focus (no card takes it), typing shows the rows after the debounce, Down goes from the field into
// the channel row and on to the movies, OK opens the page of a card and Back returns to it, Up goes back
// to the field; opened with a name, the field shows it and its results come at once. The pages opened
// are stand-ins that show what they got.
#include "../vod/vod_fixture.h"
#include "support/keyboard_probe.h"
#include "support/ui/root_scene.h"
#include "support/ui/page_stubs.h"
#include "ui/canvas/tav_env.h"
#include "ui/screens/search/search_controller.h"

#include <QQmlComponent>

using namespace vodt;

class TestSearchScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<RootScene> scene;
    PageStubs stubs;

    void stub(const char *kind, const char *property)
    {
        const QString error = stubs.add(scene->view->engine(), kind, property);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    SearchController *controller() const
    {
        QQuickItem *top = scene->nav()->top() ? scene->nav()->top()->content() : nullptr;
        return top ? top->property("controller").value<SearchController *>() : nullptr;
    }
    QString focus() const { return QuickItems::focusControlName(scene->window); }
    bool waitFocus(const QString &name)
    {
        return QTest::qWaitFor([&] { return focus() == name; }, 2000);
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
        for (auto [k, p] : {std::pair{"live", "groupKey"}, {"movie", "movie"}, {"series", "series"}})
            stub(k, p);
        AppSession &s = *scene->session;
        s.prefs.scope = QStringLiteral("list-search");
        Parts p;
        p.liveCats = cats({{"1", "Abertos"}});
        p.live = QList<LiveStream>{channel("100", "Globo", "1", "5"), channel("101", "Globinho", "1", "6")};
        p.vodCats = cats({{"10", "Ação"}});
        p.vod = QList<VodItem>{movie("1", "Glória (2010)", "10"), movie("2", "Global", "10")};
        p.seriesCats = cats({{"20", "Séries"}});
        p.series = QList<SeriesItem>{series("7", "Globe Trotters", "20")};
        s.list().setCatalog(catalogOf(p));
        scene->phase(AppSession::Phase::home);
        QTRY_VERIFY_WITH_TIMEOUT(scene->page() != nullptr, 2000);
    }
    void cleanup()
    {
        QGuiApplication::inputMethod()->hide();
        for (const char *k : {"live", "movie", "series"})
            Nav::instance()->setPage(QLatin1String(k), nullptr);
        scene.reset();
        stubs.held.clear();
    }

    void typeWalkOpenAndBack()
    {
        Nav::instance()->openSearch(scene->page());
        QTRY_VERIFY_WITH_TIMEOUT(controller() != nullptr, 2000);
        SearchController *c = controller();
        c->delays.debounce = 60;
        QVERIFY(waitFocus("searchField"));
        QCOMPARE(scene->text("searchBodyText"),
                 QStringLiteral("Search your movies and series by title, actor or director."));
        typeText("glo");
        QTRY_COMPARE_WITH_TIMEOUT(c->body(), SearchController::Body::Rows, 2000);
        QCOMPARE(c->rowsModel()->count(), 3);
        QCOMPARE(focus(), QStringLiteral("searchField"));  // no card took the focus

        // Down from the field enters the results at their first card, not at the one nearest the
        // field's middle.
        QVERIFY(press(Qt::Key_Down, "card-id|100"));
        QVERIFY(press(Qt::Key_Right, "card-id|101"));
        scene->key(Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(focus() == "card-1" || focus() == "card-2", 2000);
        const QString movie = focus();
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("movie"), 2000);
        QCOMPARE(scene->nav()->top()->content()->property("movie").value<TitleRef>().id, movie.mid(5));
        QVERIFY(back());
        QVERIFY(waitFocus(movie));
        QVERIFY(press(Qt::Key_Down, "card-7"));
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("series"), 2000);
        QVERIFY(back());
        QVERIFY(waitFocus("card-7"));
        scene->key(Qt::Key_Up);
        scene->key(Qt::Key_Up);
        QVERIFY(press(Qt::Key_Up, "searchField"));
        // A channel opens the live screen on it.
        QVERIFY(press(Qt::Key_Down, "card-id|100"));
        const QString first = focus();
        scene->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->nav()->top()->name(), QStringLiteral("live"), 2000);
        QCOMPARE("card-" + scene->nav()->top()->content()->property("groupKey").toString(), first);
        QVERIFY(back());
        QVERIFY(back());
        QCOMPARE(scene->nav()->depth(), 1);
    }

    // The keyboard's search key (Return in the field) with results takes the focus to the first card, so
    // the key does something on screen; without results the focus stays in the field.
    void aSubmittedSearchTakesTheFocusToItsResults()
    {
        Nav::instance()->openSearch(scene->page());
        QTRY_VERIFY_WITH_TIMEOUT(controller() != nullptr, 2000);
        SearchController *c = controller();
        QVERIFY(waitFocus("searchField"));
        typeText("glo");
        QTest::keyClick(&scene->window, Qt::Key_Return);
        QCOMPARE(c->body(), SearchController::Body::Rows);
        QVERIFY(waitFocus("card-id|100"));
        QVERIFY(press(Qt::Key_Up, "searchField"));
        QTest::keyClick(&scene->window, Qt::Key_End);
        typeText("zz");
        QTest::keyClick(&scene->window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(c->body(), SearchController::Body::NoResults, 2000);
        // Past the frame after which a focus move would come.
        bool framed = false;
        TavEnv::instance()->afterFrame(c, [&framed] { framed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(framed, 2000);
        QCOMPARE(focus(), QStringLiteral("searchField"));
    }

    // Opened from home's search button, one OK in the field brings the keyboard up; typing under it, the
    // results end above its keys with every row at its first card, and Down walks them in view.
    void resultsAboveTheKeyboard()
    {
        QTRY_VERIFY_WITH_TIMEOUT(focus().startsWith(QLatin1String("card-")), 3000);
        scene->key(Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(focus().startsWith(QLatin1String("tab-")), 2000);
        QVERIFY2(scene->walkTo(Qt::Key_Right, "homeSearch", 6), qPrintable(focus()));
        scene->key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(controller() != nullptr, 2000);
        SearchController *c = controller();
        c->delays.debounce = 60;
        QVERIFY2(waitFocus("searchField"), qPrintable(focus()));
        scene->key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::inputMethod()->isVisible(), 10000);
        QQuickItem *page = scene->nav()->top()->content();
        QQuickItem *canvas = page->parentItem();
        while (canvas && !canvas->property("keyboardInset").isValid())
            canvas = canvas->parentItem();
        QVERIFY(canvas);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->property("keyboardInset").toReal() > 100, 10000);
        const qreal keysTop = canvas->height() - canvas->property("keyboardInset").toReal();

        // "glob" first, then back to "glo": cards come before the shown ones (Glória before Global).
        typeText("glob");
        QTRY_COMPARE_WITH_TIMEOUT(c->body(), SearchController::Body::Rows, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(c->rowsModel()->count(), 3, 2000);
        QTest::keyClick(&scene->window, Qt::Key_Backspace);
        QTRY_VERIFY_WITH_TIMEOUT(QuickItems::findVisible(scene->item("searchRows"), QStringLiteral("card-1")), 2000);
        QQuickItem *rows = scene->item("searchRows");
        QTRY_VERIFY_WITH_TIMEOUT(rows->mapToItem(canvas, QPointF(0, rows->height())).y() <= keysTop + 0.5, 2000);
        for (const char *id : {"row-live", "row-movies", "row-series"}) {
            QQuickItem *row = QuickItems::findVisible(rows, QLatin1String(id));
            if (!row)
                continue;
            QQuickItem *cards = QuickItems::findVisible(row, QStringLiteral("cards-") + QLatin1String(id).mid(4));
            QVERIFY(cards);
            QTRY_COMPARE_WITH_TIMEOUT(cards->property("contentX").toReal(),
                                      cards->property("originX").toReal() - cards->property("leftMargin").toReal(), 2000);
        }
        QQuickItem *first = QuickItems::findVisible(rows, QStringLiteral("rowTitle"));
        QVERIFY(first);
        QVERIFY(first->mapToItem(canvas, QPointF(0, first->height())).y() < keysTop);
        QCOMPARE(focus(), QStringLiteral("searchField"));
    }

    void openedWithAName()
    {
        Nav::instance()->openSearch(scene->page(), QStringLiteral(" Global "));
        QTRY_VERIFY_WITH_TIMEOUT(controller() != nullptr, 2000);
        SearchController *c = controller();
        QQuickItem *field = scene->item("searchField");
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("Global"));
        QCOMPARE(c->body(), SearchController::Body::Rows);
        QCOMPARE(c->rowsModel()->count(), 1);
        QVERIFY(waitFocus("searchField"));
        // Nothing found: the line names the query.
        QTest::keyClick(&scene->window, Qt::Key_End);
        typeText("zz");
        QTest::keyClick(&scene->window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->text("searchBodyText"), QStringLiteral("Nothing found for “Globalzz”"), 2000);
    }
};

QTEST_MAIN(TestSearchScreen)
#include "test_search_screen.moc"
