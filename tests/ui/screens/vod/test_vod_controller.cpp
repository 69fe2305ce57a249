// The browser's controller over a session with a small catalog and a manual clock: the first drawing
// whatever kind it starts with, the dwell (and none on an adult row), the parental PIN, the debounced
// search with its generation, the empty submit, the filter, the order dialog's answer, the retry of a
// failed part and the grid's marks; every model checked by QAbstractItemModelTester.
#include "answer_gates.h"
#include "vod_fixture.h"
#include "support/ui/off_thread.h"
#include "support/ui/session_fixture.h"
#include "ui/screens/vod/vod_controller.h"
#include "ui/strings/tav_strings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace vodt;

namespace {

// Builds a PIN dialog that answers itself by feeding pin to the pad digit by digit. The returned
// lambda is a coroutine that reads its captures from the closure. It has no co_await and QCoro
// tasks start at once, so it finishes within the call, even when the closure is a temporary as in
// Fixture::make. Adding a suspension here would leave it reading a destroyed closure.
ShowPinDialog typing(QString pin, int *shown)
{
    return [pin, shown](const QString &, const QString &, PinPadController *pad) -> QCoro::Task<bool> {
        // Counted before the empty check, so a dismissed dialog counts as shown too.
        ++*shown;
        if (pin.isEmpty())
            co_return false;  // dismissed
        for (QChar ch : pin)
            pad->typeDigit(ch.digitValue());
        // The answer is the pad's own state after the last digit; the typed PIN is not compared
        // here.
        co_return pad->isFinished();
    };
}

// Credits naming one movie by its tmdb id, as the person search would answer.
PersonCredits creditsOf(const QString &tmdb)
{
    PersonCredits c;
    c.tmdbIds[QStringLiteral("movie")] = {tmdb};
    // Indexing alone inserts an empty entry, so series is present but matches nothing.
    c.tmdbIds[QStringLiteral("series")];
    return c;
}

// The world each test starts from. ctl is declared last and so destroyed first, while the gates,
// the session and the clock it was given still exist. The gates then end open calls with default
// answers, which means code waiting on them resumes after the controller is gone.
struct Fixture : TimedSessionFixture
{
    AnswerGates<PersonCredits> people;
    AnswerGates<bool> retries;
    // What partBusy reports for whichever part is asked; tests switch it by hand, as answering a
    // retry does not touch it.
    bool busy = false;
    int pins = 0;
    // Read anew each time a dialog opens, so a test can change it between two selections.
    QString pin;
    std::unique_ptr<VodController> ctl;

    // The adult category is listed first on purpose: the first drawing must pass over it and land
    // on "10". In the newest order the higher fourth value comes first, so category "12" shows "3"
    // (300) before "5" (100).
    Fixture()
    {
        prefs.scope = QStringLiteral("list-vod");
        prefs.setParentalPin(QStringLiteral("4321"));
        Parts p;
        p.vodCats = cats({{"11", "XXX Adultos"}, {"10", "Ação"}, {"12", "Drama"}});
        p.vod = QList<VodItem>{movie("1", "Alpha (2001)", "10", 500, "Ana Lima"), movie("2", "Beta", "11", 900),
                               movie("3", "Gamma", "12", 300, {}, {}, "903"), movie("4", "Delta", "10", 0),
                               movie("5", "Alphaville", "12", 100)};
        p.seriesCats = cats({{"20", "Séries"}});
        // Given with the older one first, so the expected "8", "7" proves that the series were
        // sorted and not just copied.
        p.series = QList<SeriesItem>{series("7", "Sete", "20", 10), series("8", "Oito", "20", 20)};
        session.list().setCatalog(catalogOf(p));
    }
    // Creates the controller, replacing any earlier one, and returns it with its first entries in
    // place. Catalog, history and favourites that the first drawing should see have to be set
    // before this call. The callbacks capture this, so the fixture must stay where it is.
    VodController &make(const QString &kind = {})
    {
        ctl = std::make_unique<VodController>();
        VodDeps d;
        d.session = &session;
        d.clock = &clock;
        d.showPin = [this](const QString &t, const QString &m, PinPadController *pad) {
            return typing(pin, &pins)(t, m, pad);
        };
        // The gate records just the query; the second argument is dropped.
        d.people = [this](QString q, QString) { return people.ask(q); };
        d.retryPart = [this](QString part) { return retries.ask(part); };
        d.partBusy = [this](QString) { return busy; };
        ctl->setDeps(std::move(d));
        if (!kind.isEmpty())
            ctl->setKind(kind);
        // The page as it stands once the kind's entries, made off the GUI thread, landed.
        offthread::settle();
        return *ctl;
    }
    // The grid's keys in display order, so comparisons check the sorting as well as the content.
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < ctl->grid()->count(); ++i)
            out.append(ctl->grid()->keyAt(i));
        return out;
    }
};

}  // namespace

// Each test builds its own Fixture, so no selection, unlocked PIN or open call carries over to the
// next one.
class TestVodController : public QObject
{
    Q_OBJECT

private slots:
    // The tests compare whole English texts, so the language is fixed before the first of them
    // runs.
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    void firstDrawingForEveryKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("shown");
        // "" keeps the kind the controller starts with.
        QTest::newRow("default kind") << ""
                                      << "10" << QStringList{"1", "4"};
        QTest::newRow("movie") << "movie"
                               << "10" << QStringList{"1", "4"};
        QTest::newRow("series") << "series"
                                << "20" << QStringList{"8", "7"};
    }
    void firstDrawingForEveryKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QStringList, shown);
        Fixture f;
        VodController &c = f.make(kind);
        // The testers stay attached until the end of the test and report a broken model rule as a
        // test failure.
        QAbstractItemModelTester gridTester(c.grid(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester columnTester(c.categories(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(c.hasCatalog());
        QCOMPARE(c.selectedKey(), key);
        QCOMPARE(f.shown(), shown);
        // Until something is picked, the focus starts on the selected row; after a pick the key is
        // empty, as the dwell test checks.
        QCOMPARE(c.initialFocusKey(), key);
        QCOMPARE(c.categories()->keys().mid(0, 2), (QStringList{"#recent", "#fav"}));
        QCOMPARE(c.countText(), QStringLiteral("2 %1").arg(kind == "series" ? "series" : "titles"));
    }

    void noCatalogDrawsNothing()
    {
        Fixture f;
        f.session.list().setCatalog(nullptr);
        VodController &c = f.make();
        QVERIFY(!c.hasCatalog());
        QCOMPARE(c.grid()->count(), 0);
        QCOMPARE(c.categories()->count(), 0);
        // The list opens: the first drawing then fixes the selection.
        f.session.list().setCatalog(Fixture().session.list().catalog());
        f.session.notify();
        QCOMPARE(c.body(), VodController::Body::Loading);  // its entries are still being made
        offthread::settle();
        QCOMPARE(c.selectedKey(), QStringLiteral("10"));
    }

    // The dwell lasts 350 ms: at 349 the old selection still stands, and one more millisecond
    // changes it. The second argument of focusCategory and select marks an adult row.
    void dwellSelectsAndAdultRowsWaitForOk()
    {
        Fixture f;
        VodController &c = f.make();
        QSignalSpy top(&c, &VodController::gridTopRequested);
        c.focusCategory("12", false);
        f.clock.advance(349);
        QCOMPARE(c.selectedKey(), QStringLiteral("10"));
        f.clock.advance(1);
        QCOMPARE(c.selectedKey(), QStringLiteral("12"));
        QCOMPARE(f.shown(), (QStringList{"3", "5"}));
        QVERIFY(c.picked());
        QCOMPARE(c.initialFocusKey(), QString());
        QCOMPARE(top.count(), 1);

        // Resting on the adult row selects nothing; OK asks the PIN, a wrong one changes nothing.
        c.focusCategory("11", true);
        // Far beyond the 350 ms dwell, so a timer started by mistake would have fired.
        f.clock.advance(5000);
        QCOMPARE(c.selectedKey(), QStringLiteral("12"));
        QCOMPARE(f.pins, 0);
        f.pin = QStringLiteral("1111");
        c.select("11", true);
        QCOMPARE(f.pins, 1);
        QCOMPARE(c.selectedKey(), QStringLiteral("12"));
        f.pin = QStringLiteral("4321");
        c.select("11", true);
        QCOMPARE(f.pins, 2);
        QCOMPARE(c.selectedKey(), QStringLiteral("11"));
        QCOMPARE(f.shown(), QStringList{"2"});
        // Unlocked for the run: no second question.
        c.select("10");
        c.select("11", true);
        QCOMPARE(f.pins, 2);
        QCOMPARE(c.selectedKey(), QStringLiteral("11"));
    }

    // Moving to another row restarts the dwell. After 200 + 200 ms the timer of "12" would have
    // fired at 350, yet "10" is still selected; "#fav" follows 150 ms later, when its own 350 ms
    // are complete.
    void dwellOfAnotherRowIsCancelled()
    {
        Fixture f;
        VodController &c = f.make();
        c.focusCategory("12", false);
        f.clock.advance(200);
        c.focusCategory("#fav", false);
        f.clock.advance(200);
        QCOMPARE(c.selectedKey(), QStringLiteral("10"));
        f.clock.advance(150);
        QCOMPARE(c.selectedKey(), QStringLiteral("#fav"));
        // Right on a row under the dwell selects it at once.
        c.focusCategory("12", false);
        c.columnRight();
        QCOMPARE(c.selectedKey(), QStringLiteral("12"));
    }

    // The debounce is 450 ms and two quick edits lead to one person search. Title matches show at
    // once and the person's titles join them when the gate answers, so each step here checks the
    // list before and after an answer.
    void searchDebounceGenerationAndEmptySubmit()
    {
        Fixture f;
        VodController &c = f.make();
        c.searchEdited("al");
        c.searchEdited("alpha");
        f.clock.advance(449);
        QCOMPARE(f.people.count(), 0);
        f.clock.advance(1);
        QCOMPARE(f.people.count(), 1);
        QCOMPARE(c.selectedKey(), QStringLiteral("#search"));
        QCOMPARE(c.headerTitle(), QStringLiteral("Results for “alpha”"));
        QCOMPARE(f.shown(), (QStringList{"1", "5"}));

        // A submit drops the pending debounce; the older answer, arriving last, is dropped.
        c.searchEdited("gam");
        c.runSearch(" someone ");
        f.clock.advance(1000);
        QCOMPARE(f.people.count(), 2);
        QCOMPARE(f.people.asked(1), QStringLiteral("someone"));
        // No title contains the query and the person call is still open, so the page already says
        // that nothing was found.
        QCOMPARE(c.body(), VodController::Body::NoResults);
        QCOMPARE(c.bodyText(), QStringLiteral("Nothing found for “someone”"));
        // Movie "3" carries tmdb id 903, so it appears through the credits although its title does
        // not match.
        f.people.answer(1, creditsOf("903"));
        QCOMPARE(f.shown(), QStringList{"3"});
        // Call 0 belongs to "alpha". Were its credits accepted, 903 would be replaced and movie
        // "3" would vanish from the list.
        f.people.answer(0, creditsOf("1"));
        QCOMPARE(f.shown(), QStringList{"3"});
        QCOMPARE(c.searchQuery(), QStringLiteral("someone"));

        // A new search clears the person matches until its own answer comes.
        c.runSearch("delta");
        QCOMPARE(f.shown(), QStringList{"4"});
        QVERIFY(c.credits().isEmpty());

        // An empty submit on the results goes back to recent; anywhere else it changes nothing.
        c.runSearch("   ");
        QCOMPARE(c.selectedKey(), QStringLiteral("#recent"));
        QCOMPARE(c.searchQuery(), QStringLiteral("delta"));
        c.select("12");
        c.runSearch("");
        QCOMPARE(c.selectedKey(), QStringLiteral("12"));
        // The three calls are "alpha", "someone" and "delta"; the empty submits asked nothing. The
        // last one is still open here and is ended by the gates' destructor.
        QCOMPARE(f.people.count(), 3);
    }

    // Neither the clock nor the worker is moved between setFilter and the check, so the filter has
    // to work directly on the entries already made.
    void filterAppliesAtOnceAndIsClearedBySelection()
    {
        Fixture f;
        VodController &c = f.make();
        QSignalSpy cleared(&c, &VodController::filterCleared);
        c.setFilter("del");
        QCOMPARE(f.shown(), QStringList{"4"});
        QCOMPARE(c.countText(), QStringLiteral("1 title"));
        c.setFilter("zz");
        QCOMPARE(c.body(), VodController::Body::NoResults);
        QCOMPARE(c.bodyText(), QStringLiteral("Nothing found for “zz”"));
        c.select("12");
        QCOMPARE(c.filterText(), QString());
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(c.filterKey(), QStringLiteral("filter-12"));
        QCOMPARE(f.shown(), (QStringList{"3", "5"}));
    }

    // The dialog itself is outside the controller: chooseOrder asks for it by signal and
    // orderChosen takes its answer. An invalid QVariant means dismissed.
    void orderDialogAnswer()
    {
        Fixture f;
        VodController &c = f.make();
        QSignalSpy asked(&c, &VodController::orderDialogRequested);
        QSignalSpy top(&c, &VodController::gridTopRequested);
        c.chooseOrder();
        QCOMPARE(asked.count(), 1);
        QCOMPARE(c.orderOptions().value(0).toMap().value("current").toBool(), true);
        QSignalSpy ordered(&f.session.settings(), &DeviceSettings::orderChanged);
        c.orderChosen(QStringLiteral("newest"));  // the same order
        c.orderChosen(QVariant());  // dismissed
        QCOMPARE(ordered.count(), 0);
        QCOMPARE(top.count(), 0);
        c.orderChosen(QStringLiteral("alphabetical"));
        offthread::settle();
        QCOMPARE(f.prefs.catalogOrder("movie"), CatalogOrder::alphabetical);
        // The order is kept per kind, so changing it for movies leaves the series on newest.
        QCOMPARE(f.prefs.catalogOrder("series"), CatalogOrder::newest);
        QCOMPARE(c.orderLabel(), QStringLiteral("A–Z"));
        QCOMPARE(f.shown(), (QStringList{"1", "4"}));
        QCOMPARE(top.count(), 1);
        QCOMPARE(ordered.count(), 1);
        QCOMPARE(ordered.first().first().toString(), QStringLiteral("movie"));
        // The order button is not on the recent list.
        c.select("#recent");
        QVERIFY(!c.orderShown());
    }

    // The part is marked failed and left empty before the controller exists, so the first drawing
    // already shows the failure notice.
    void retryOfAFailedPart()
    {
        Fixture f;
        f.session.list().catalog()->failed.insert("vod");
        CatalogPart empty;
        empty.name = QStringLiteral("vod");
        empty.vod = shareList(QList<VodItem>());
        f.session.list().catalog()->set(empty);
        VodController &c = f.make();
        QCOMPARE(c.body(), VodController::Body::Failure);
        QCOMPARE(c.failureTitle(), QStringLiteral("Could not load the movies"));
        QCOMPARE(c.failureText(), QStringLiteral("The list server did not deliver it right now. Choose Try again."));
        // A filter typed replaces the notice.
        c.setFilter("ab");
        QCOMPARE(c.body(), VodController::Body::NoResults);
        c.setFilter("");

        c.retry();
        f.busy = true;
        f.session.notify();
        QVERIFY(c.retryBusy());
        c.retry();  // ignored while one is in flight
        QCOMPARE(f.retries.count(), 1);
        QCOMPARE(f.retries.asked(0), QStringLiteral("vod"));
        // Cleared before the answer, because answer resumes the waiting code inside the call and
        // that code may ask partBusy straight away.
        f.busy = false;
        f.retries.answer(0, false);
        QCOMPARE(c.failureText(), QStringLiteral("Still not possible. Check the internet and try again."));

        // Starting another attempt puts the first text back in place of the "still not possible"
        // one.
        c.retry();
        QCOMPARE(c.failureText(), QStringLiteral("The list server did not deliver it right now. Choose Try again."));
        // The part arrives with the retry's success.
        CatalogPart back;
        back.name = QStringLiteral("vod");
        back.vod = shareList(QList<VodItem>{movie("9", "Nono", "10", 5)});
        f.session.list().catalog()->set(back);
        f.session.list().catalog()->failed.remove("vod");
        // The new part is already in the catalog at this point, since the resumed code runs before
        // answer returns. The entries are then made off the GUI thread, hence the settle.
        f.retries.answer(1, true);
        offthread::settle();
        QCOMPARE(c.body(), VodController::Body::Grid);
        QCOMPARE(f.shown(), QStringList{"9"});
    }

    // A pending part keeps its own categories on Loading, while the favourites report Empty.
    void loadingPart()
    {
        Fixture f;
        f.session.list().catalog()->pending.insert("vod");
        CatalogPart empty;
        empty.name = QStringLiteral("vod");
        empty.vod = shareList(QList<VodItem>());
        f.session.list().catalog()->set(empty);
        VodController &c = f.make();
        QVERIFY(c.columnLoading());
        QCOMPARE(c.body(), VodController::Body::Loading);
        c.select("#fav");
        QCOMPARE(c.body(), VodController::Body::Empty);
    }

    // With a history the page opens on the recent list instead of the first category. "1" was
    // saved last and comes first.
    void marksAndOpening()
    {
        Fixture f;
        f.prefs.saveHistory(watched("movie", "4", {}, 900000, 3600000));
        f.prefs.saveHistory(watched("movie", "1", {}, 100, 0));  // no known duration: no bar
        f.prefs.toggleFavorite("movie", "1");
        VodController &c = f.make();
        QCOMPARE(c.selectedKey(), QStringLiteral("#recent"));
        QCOMPARE(f.shown(), (QStringList{"1", "4"}));
        VodGridModel *g = c.grid();
        QCOMPARE(g->data(g->index(0), VodGridModel::FavouriteRole).toBool(), true);
        QCOMPARE(g->data(g->index(0), VodGridModel::HasProgressRole).toBool(), false);
        QCOMPARE(g->data(g->index(1), VodGridModel::HasProgressRole).toBool(), true);
        // 900000 of 3600000 gives 0.25.
        QCOMPARE(g->data(g->index(1), VodGridModel::ProgressRole).toDouble(), 0.25);
        // The name "Alpha (2001)" is split: the title loses the year, which moves to the meta
        // line.
        QCOMPARE(g->data(g->index(0), VodGridModel::TitleRole).toString(), QStringLiteral("Alpha"));
        QCOMPARE(g->data(g->index(0), VodGridModel::MetaRole).toStringList(), QStringList{"2001"});
        QSignalSpy movie(&c, &VodController::openMovieRequested);
        c.activate(1);
        QCOMPARE(movie.count(), 1);
        QCOMPARE(movie.at(0).at(0).value<TitleRef>().id, QStringLiteral("4"));

        // Late answers after the page closed change nothing.
        c.runSearch("alpha");
        c.close();
        // Credits for 903 would have added movie "3" to the two title matches had the page still
        // been open.
        f.people.answer(0, creditsOf("903"));
        QCOMPARE(f.shown(), (QStringList{"1", "5"}));
    }
};

// Runs on a QCoreApplication, without a display. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestVodController)
#include "test_vod_controller.moc"
