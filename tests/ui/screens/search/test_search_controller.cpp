// The search screen's controller over a session with a small catalog and a manual clock: the initial
// query searched at once, the 350 ms debounce, Enter dropping the pending debounce, the person answers
// (an older one resolved after a newer search is dropped; the previous person matches go at every new
// query), the results drawn again when the session notifies (the unlock), and the pages the cards open.
#include "../vod/answer_gates.h"
#include "../vod/vod_fixture.h"
#include "support/ui/session_fixture.h"
#include "ui/screens/search/search_controller.h"
#include "ui/strings/tav_strings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace vodt;

namespace {

PersonCredits creditsOf(const QString &tmdb)
{
    PersonCredits c;
    c.tmdbIds[QStringLiteral("movie")] = {tmdb};
    c.tmdbIds[QStringLiteral("series")];
    return c;
}

struct Fixture : TimedSessionFixture
{
    AnswerGates<PersonCredits> people;
    std::unique_ptr<SearchController> ctl;

    Fixture()
    {
        prefs.scope = QStringLiteral("list-search");
        Parts p;
        p.liveCats = cats({{"1", "Abertos"}, {"2", "XXX"}});
        p.live = QList<LiveStream>{channel("100", "Globo", "1", "5"), channel("101", "Glob Adult", "2", "9")};
        p.vodCats = cats({{"10", "Ação"}});
        p.vod = QList<VodItem>{movie("1", "Glória (2010)", "10"), movie("2", "Sem Nome", "10", 0, {}, {}, "555")};
        p.seriesCats = cats({{"20", "Séries"}});
        p.series = QList<SeriesItem>{series("7", "Globe Trotters", "20")};
        session.list().setCatalog(catalogOf(p));
        ctl = std::make_unique<SearchController>();
        SearchDeps d;
        d.session = &session;
        d.clock = &clock;
        d.people = [this](QString q, QString) { return people.ask(q); };
        ctl->setDeps(std::move(d));
    }
    QStringList keys(const QString &row) const
    {
        QStringList out;
        if (SearchCardsModel *m = ctl->rowsModel()->cardsOf(row))
            for (int i = 0; i < m->count(); ++i)
                out.append(m->keyAt(i));
        return out;
    }
    QStringList rowIds() const
    {
        QStringList out;
        for (int i = 0; i < ctl->rowsModel()->count(); ++i)
            out.append(ctl->rowsModel()->keyAt(i));
        return out;
    }
};

}  // namespace

class TestSearchController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    void initialQuery()
    {
        Fixture f;
        QAbstractItemModelTester tester(f.ctl->rowsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(f.ctl->body(), SearchController::Body::Hint);
        QCOMPARE(f.ctl->bodyText(), QStringLiteral("Search your movies and series by title, actor or director."));
        QCOMPARE(f.ctl->start("  glo "), QStringLiteral("glo"));
        QCOMPARE(f.people.count(), 1);
        QCOMPARE(f.ctl->body(), SearchController::Body::Rows);
        QCOMPARE(f.rowIds(), (QStringList{"live", "movies", "series"}));
        QCOMPARE(f.keys("movies"), QStringList{"1"});
        // The field showing it starts no second search.
        f.clock.advance(1000);
        QCOMPARE(f.people.count(), 1);
        QCOMPARE(f.ctl->start(""), QString());
        QCOMPARE(f.people.count(), 1);
    }

    void debounceAndEnter()
    {
        Fixture f;
        f.ctl->changed("g");
        f.ctl->changed("gl");
        f.clock.advance(349);
        QCOMPARE(f.people.count(), 0);
        QCOMPARE(f.ctl->body(), SearchController::Body::Hint);
        f.clock.advance(1);
        QCOMPARE(f.people.count(), 1);
        QCOMPARE(f.ctl->query(), QStringLiteral("gl"));
        // Enter before the debounce: one search, at once.
        f.ctl->changed("nada");
        f.ctl->submit("nadax");
        QCOMPARE(f.people.count(), 2);
        f.clock.advance(1000);
        QCOMPARE(f.people.count(), 2);
        QCOMPARE(f.ctl->body(), SearchController::Body::NoResults);
        QCOMPARE(f.ctl->bodyText(), QStringLiteral("Nothing found for “nadax”"));
    }

    void personAnswersOnlyForTheLatest()
    {
        Fixture f;
        f.ctl->submit("someone");
        f.ctl->submit("someone else");
        f.people.answer(0, creditsOf("555"));  // the older search's answer, after the newer one started
        QVERIFY(f.ctl->credits().isEmpty());
        QCOMPARE(f.keys("movies"), QStringList());
        f.people.answer(1, creditsOf("555"));
        QCOMPARE(f.keys("movies"), QStringList{"2"});
        // A new query drops the person matches until its own answer comes.
        f.ctl->submit("someone");
        QCOMPARE(f.keys("movies"), QStringList());
        // After the page closed, an answer changes nothing.
        f.ctl->close();
        f.people.answer(2, creditsOf("555"));
        QVERIFY(f.ctl->credits().isEmpty());
    }

    void redrawnWhenTheSessionNotifies()
    {
        Fixture f;
        f.ctl->submit("glob");
        QCOMPARE(f.keys("live"), QStringList{"id|100"});
        f.session.library().setAdultUnlocked(true);
        QCOMPARE(f.keys("live").size(), 2);
        f.session.library().setHiddenCategories("live", {"1"});
        QCOMPARE(f.keys("live").size(), 1);
        f.session.list().setCatalog(nullptr);
        f.session.notify();
        QCOMPARE(f.ctl->body(), SearchController::Body::NoResults);
    }

    void cardsOpenTheirPages()
    {
        Fixture f;
        QSignalSpy live(f.ctl.get(), &SearchController::openLiveRequested);
        QSignalSpy movie(f.ctl.get(), &SearchController::openMovieRequested);
        QSignalSpy series(f.ctl.get(), &SearchController::openSeriesRequested);
        f.ctl->submit("glo");
        const QString channel = f.keys("live").value(0);
        f.ctl->activate("live", channel);
        f.ctl->activate("movies", "1");
        f.ctl->activate("series", "7");
        f.ctl->activate("movies", "404");
        QCOMPARE(live.count(), 1);
        QCOMPARE(live.at(0).at(0).toString(), channel);
        QCOMPARE(movie.count(), 1);
        QCOMPARE(movie.at(0).at(0).value<TitleRef>().name, QStringLiteral("Glória (2010)"));
        QCOMPARE(series.count(), 1);
        QCOMPARE(series.at(0).at(0).value<TitleRef>().image, QStringLiteral("http://img.test/s7.jpg"));
    }
};

QTEST_GUILESS_MAIN(TestSearchController)
#include "test_search_controller.moc"
