#include "core/catalog/titles.h"
#include "core/person/column_scan.h"
#include "core/person/person_search.h"
#include "core/catalog/list_cache.h"
#include "support/await_task.h"
#include "support/fake_xtream.h"
#include "support/fake_panel.h"
#include "support/manual_clock.h"

#include <QTest>

namespace {

PanelResponse answer(JsonObject data)
{
    PanelResponse r;
    r.body = JsonObject{{"status", "ok"}, {"data", JsonValue(std::move(data))}};
    return r;
}

// The person's titles as the panel gives them, with "available" as given (absent when null).
JsonObject featuredData(const JsonValue &available = JsonValue(true))
{
    JsonObject d;
    if (!available.isNull())
        d.insert(QStringLiteral("available"), available);
    d.insert(QStringLiteral("movies"),
             JsonValue(JsonArray{JsonValue(FakePanel::pick(11, "Casa Azul", "Blue House", 2010))}));
    d.insert(QStringLiteral("series"), JsonValue(JsonArray{}));
    return d;
}

// Stands in for PanelClient::post: logs each call and answers after delayMs on its own clock.
class FakePoster
{
public:
    struct Call
    {
        QString path;
        PanelPostOptions options;
    };
    struct State
    {
        QList<Call> calls;
        QList<PanelResponse> answers;  // in turn; the last one repeats
        ManualClock net;
        qint64 delayMs = 0;
    };

    std::shared_ptr<State> state = std::make_shared<State>();

    FakePoster() { state->answers = {answer(featuredData())}; }

    PersonSearch::Poster poster() const
    {
        return [s = state](QString path, PanelPostOptions options) {
            s->calls.append(Call{path, options});
            const PanelResponse r = s->answers.size() > 1 ? s->answers.takeFirst() : s->answers.value(0);
            return reply(s, r);
        };
    }
    int calls() const { return int(state->calls.size()); }
    void release() { state->net.advance(state->delayMs); }

private:
    static QCoro::Task<PanelResponse> reply(std::shared_ptr<State> s, PanelResponse r)
    {
        if (s->delayMs > 0)
            co_await s->net.sleep(s->delayMs);
        co_return r;
    }
};

PersonCredits run(QCoro::Task<PersonCredits> task)
{
    const std::optional<PersonCredits> c = awaitTask(std::move(task), 5000);
    if (!c)
        qWarning("search did not end");
    return c.value_or(PersonCredits());
}

PersonCredits casaAzul()
{
    TmdbFeatured f;
    f.movies.append(TmdbPick{11, QStringLiteral("Casa Azul"), QStringLiteral("Blue House"), 2010});
    return PersonCredits(f);
}

constexpr qint64 minute = 60'000;

}  // namespace

Q_DECLARE_METATYPE(PanelResponse)

class TestPersonSearch : public QObject
{
    Q_OBJECT

private slots:
    void personQueries_data();
    void personQueries();
    void catalogText_data();
    void catalogText();
    void typedSearch_data();
    void typedSearch();
    void typedSearchOverGeneratedCatalog_data();
    void typedSearchOverGeneratedCatalog();
    void creditParts();
    void creditsFromPicks();
    void matches_data();
    void matches();

    void queryLength_data();
    void queryLength();
    void concurrentShareOne();
    void languagesApart();
    void freshness_data();
    void freshness();
    void eviction();
    void restoreInFullCache();
    void notCached_data();
    void notCached();
    void goneWhileInFlight();
    void overPanel();
};

void TestPersonSearch::personQueries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("prepared");
    QTest::newRow("folded") << "  Ána   LIMA "
                            << "ana lima";
    QTest::newRow("run together") << "SylvesterStallone"
                                  << "sylvester stallone";
    QTest::newRow("short name apart") << "Sly Stallone"
                                      << "sylvester stallone";
    QTest::newRow("short name together") << "slystallone"
                                         << "sylvester stallone";
    QTest::newRow("the name itself") << "Sylvester  Stallóne"
                                     << "sylvester stallone";
    QTest::newRow("only the whole text") << "sly stallone 2"
                                         << "sly stallone 2";
}

void TestPersonSearch::personQueries()
{
    QFETCH(QString, query);
    QFETCH(QString, prepared);
    QCOMPARE(personQuery(query), prepared);
}

void TestPersonSearch::catalogText_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cast");
    QTest::addColumn<QString>("director");
    QTest::addColumn<bool>("expected");
    QTest::newRow("by name") << "azul"
                             << "Casa Azul"
                             << ""
                             << "" << true;
    QTest::newRow("by name, folded") << "AZÚL"
                                     << "Casa azul"
                                     << ""
                                     << "" << true;
    QTest::newRow("cast, one blank") << "ana lima"
                                     << "Fuga"
                                     << "Bia Reis, Ana Lima"
                                     << "" << true;
    QTest::newRow("cast, two blanks") << "Ana Lima"
                                      << "Fuga"
                                      << "Bia Reis, Ana  Lima"
                                      << "" << true;
    QTest::newRow("cast, none") << "ana lima"
                                << "Fuga"
                                << "AnaLima"
                                << "" << true;
    QTest::newRow("query run together") << "analima"
                                        << "Fuga"
                                        << "Ana Lima"
                                        << "" << true;
    QTest::newRow("director") << "bruno"
                              << "Fuga"
                              << "Ana Lima"
                              << "Bruno Reis" << true;
    QTest::newRow("three letters reach the credits") << "ana"
                                                     << "Fuga"
                                                     << "Ana Lima"
                                                     << "" << true;
    QTest::newRow("two letters only the name") << "an"
                                               << "Fuga"
                                               << "Ana Lima"
                                               << "Ana Lima" << false;
    QTest::newRow("two letters in the name") << "fu"
                                             << "Fuga"
                                             << ""
                                             << "" << true;
    QTest::newRow("not across names") << "lima bia"
                                      << "Fuga"
                                      << "Ana Lima, Bia Reis"
                                      << "" << false;
    QTest::newRow("not across cast and director") << "reis carlos"
                                                  << "Fuga"
                                                  << "Bia Reis"
                                                  << "Carlos Dias" << false;
    QTest::newRow("alias") << "Sly Stallone"
                           << "Fuga"
                           << "Sylvester Stallone"
                           << "" << true;
    QTest::newRow("nothing") << "zeca"
                             << "Fuga"
                             << "Ana Lima"
                             << "Bruno Reis" << false;
}

void TestPersonSearch::catalogText()
{
    QFETCH(QString, query);
    QFETCH(QString, name);
    QFETCH(QString, cast);
    QFETCH(QString, director);
    QFETCH(bool, expected);
    QCOMPARE(matchesCatalogText(query, name, cast, director), expected);
    // The prepared form over folded fields gives the same answer.
    QString credits = foldText(QString(cast + u',' + director));
    credits.remove(u' ');
    QCOMPARE(CatalogTextQuery(FoldedQuery(query)).matches(foldText(name), credits), expected);
}

namespace {

VodItem movie(const QString &name, const QString &cast = {}, const QString &director = {})
{
    std::vector<QString> t(size_t(VodItem::textKeys().size()));
    t[size_t(VodItem::textKeys().indexOf("name"))] = name;
    t[size_t(VodItem::textKeys().indexOf("cast"))] = cast;
    t[size_t(VodItem::textKeys().indexOf("director"))] = director;
    return VodItem::fromTexts(t.data());
}

// The titles the per-title match accepts, in list order.
std::vector<qint32> matchedOneByOne(const QList<VodItem> &list, const QString &query)
{
    const CatalogTextQuery q{FoldedQuery(query)};
    std::vector<qint32> out;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (q.matches(list[i]))
            out.push_back(qint32(i));
    return out;
}

QString join(const std::vector<qint32> &v)
{
    QStringList s;
    for (qint32 i : v)
        s << QString::number(i);
    return s.join(u',');
}

}  // namespace

void TestPersonSearch::typedSearch_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::newRow("typing forward, names then credits") << QStringList{"a", "an", "ana", "ana ", "ana l", "ana li"};
    QTest::newRow("deleting widens again") << QStringList{"casa", "cas", "ca", "c", ""};
    QTest::newRow("a query across two titles matches neither") << QStringList{"zu", "zul", "zulb", "ulbe"};
    QTest::newRow("an alias turns the credits query around")
        << QStringList{"sly", "sly ", "sly s", "sly stallone", "sly stallonex"};
    QTest::newRow("accents and case fold") << QStringList{"É", "Éli", "ELITE", "elite"};
    QTest::newRow("credits without blanks") << QStringList{"he", "hel", "helenacruz", "helena cruz", "helena  cruz"};
    QTest::newRow("a control unit in a name") << QStringList{QString(QChar(0)), QStringLiteral("x") + QChar(0)};
    QTest::newRow("unrelated queries in a row") << QStringList{"mar", "xyz", "mar", "m", "mare"};
    QTest::newRow("the credits join at the third unit of a narrow name")
        << QStringList{"l", "li", "lim", "lima", "lim", "li", "lim"};
    QTest::newRow("blanks") << QStringList{" ", "  a", "ana  lima", "ana lima ", " ana", "ana l ima"};
    QTest::newRow("accents and case in the credits") << QStringList{"Á", "Ána", "ÁNA LÍMA", "ana lima"};
    QTest::newRow("edits that do not narrow") << QStringList{"lima", "lime", "lima", "ima", "xlima", "lima"};
    QTest::newRow("empty queries between") << QStringList{"", "a", "", "ana", "", "ana"};
    QTest::newRow("a comma reaches across people")
        << QStringList{"lima,", "lima,b", "lima,bruno", "analima,brunoreis", "lima", ","};
    QTest::newRow("a person twice in one title") << QStringList{"dav", "davi", "daviluz"};
}

void TestPersonSearch::typedSearch()
{
    QFETCH(QStringList, typed);
    QList<VodItem> list{movie("Casa Azul", "Ana Lima, Bruno Reis", "Helena Cruz"),
                        movie("Azul", "Sylvester Stallone"),
                        movie("Blue", "Carla Dias"),
                        movie("Élite", "", "Ana  Lima"),
                        movie(QStringLiteral("x") + QChar(0) + QChar(u'y')),
                        movie("Mar", "Davi Luz"),
                        movie(""),
                        movie("O Mar (2010) [4K]", "Ana", "Lima"),
                        movie("Luz", "Davi Luz, Davi Luz", "Davi Luz"),
                        movie("Vazio", ",, ,", ""),
                        movie("Lá", QStringLiteral("Zé") + QChar(0) + "Lima, Eva")};
    const SharedColumns columns = CatalogTextColumns::take(list);
    // The records' folded texts are the columns'.
    QCOMPARE(columns->names.count(), list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        QCOMPARE(columns->names.at(i), QStringView(list[i].foldedName));
        QCOMPARE(columns->credits.at(i), QStringView(list[i].foldedCredits));
    }
    // Through the credits themselves, and through their parts once these are built.
    for (const bool parts : {false, true}) {
        if (parts)
            QVERIFY(colscan::awaitCreditParts(columns, 5000));
        CatalogTextSearch search;
        search._useCreditParts(parts);
        for (const QString &q : typed)
            QCOMPARE(join(search.search(columns, FoldedQuery(q))), join(matchedOneByOne(list, q)));
    }
}

void TestPersonSearch::typedSearchOverGeneratedCatalog_data()
{
    QTest::addColumn<int>("movies");
    QTest::newRow("one scan") << 3000;
    // Columns large enough for whole scans to be split across threads.
    QTest::newRow("split scans") << 36000;
}

void TestPersonSearch::typedSearchOverGeneratedCatalog()
{
    QFETCH(int, movies);
    const QHash<QString, QByteArray> bodies = FakeXtream::generate(10, movies, 10, 5);
    const std::optional<listcache::PartLoad> load = listcache::parsePart(bodies.value("get_vod_streams"), "vod");
    QVERIFY(load && load->models.vod && load->models.text);
    const QList<VodItem> &list = *load->models.vod;
    QVERIFY(list.size() > 1000);
    if (movies > 3000)
        QVERIFY(load->models.text->names.text.size() > 600'000);  // several runs of a quarter million units
    // Queries typed key by key, each from the names and credits of titles in the list.
    QStringList queries{"a", "the", "zz"};
    for (qsizetype i = 0; i < list.size(); i += 577 * (movies / 3000)) {
        queries << list[i].name.left(6) << list[i].cast.left(7) << list[i].director;
    }
    for (const bool parts : {false, true}) {
        if (parts)
            QVERIFY(colscan::awaitCreditParts(load->models.text, 5000));
        CatalogTextSearch search;
        search._useCreditParts(parts);
        for (const QString &q : queries) {
            for (qsizetype n = 1; n <= q.size(); ++n) {
                const QString typed = q.left(n);
                if (join(search.search(load->models.text, FoldedQuery(typed))) != join(matchedOneByOne(list, typed)))
                    QFAIL(qPrintable("differs for " + typed));
            }
        }
    }
    CatalogTextSearch search;
    // Another list is never narrowed from the previous one's matches.
    QList<VodItem> other{movie("a"), movie("b")};
    const SharedColumns otherColumns = CatalogTextColumns::take(other);
    search.search(load->models.text, FoldedQuery(u"b"));
    QCOMPARE(join(search.search(otherColumns, FoldedQuery(u"b"))), QStringLiteral("1"));
}

void TestPersonSearch::creditParts()
{
    QList<VodItem> list{movie("A", "Ana Lima, Bruno Reis", "Ana Lima"), movie("B"), movie("C", ",Bruno Reis,,", ""),
                        movie("D", QStringLiteral("Zé") + QChar(0) + "Lima", "Eva"), movie("E", "ana lima", "")};
    const SharedColumns columns = CatalogTextColumns::take(list);
    const colscan::CreditParts parts = colscan::buildCreditParts(columns->credits);
    // Each part once, in the order first met; a part twice in a title lists the title once.
    QStringList texts;
    QStringList titles;
    for (qsizetype p = 0; p < parts.parts.count(); ++p) {
        texts << parts.parts.at(p).toString();
        QStringList of;
        for (quint32 k = parts.firstText[size_t(p)]; k < parts.firstText[size_t(p) + 1]; ++k)
            of << QString::number(parts.texts[k]);
        titles << of.join(u' ');
    }
    QCOMPARE(texts, (QStringList{"analima", "brunoreis", QStringLiteral("ze") + QChar(0) + "lima", "eva"}));
    QCOMPARE(titles, (QStringList{"0 4", "0 2", "3", "3"}));
    QCOMPARE(parts.parts.bytes.size(), parts.parts.text.size() + TextColumn::kBytePadding);
}

void TestPersonSearch::creditsFromPicks()
{
    const PersonCredits empty;
    QCOMPARE(empty.tmdbIds.keys().size(), 2);
    QVERIFY(empty.tmdbIds.value("movie").isEmpty() && empty.tmdbIds.value("series").isEmpty());
    QVERIFY(empty.yearsByKey.contains("movie") && empty.yearsByKey.contains("series"));
    QVERIFY(empty.isEmpty());
    QCOMPARE(PersonCredits(TmdbFeatured()), empty);

    TmdbFeatured f;
    f.movies = {TmdbPick{11, "Casa Azul", "Blue House", 2010}, TmdbPick{12, "Casa Azul 4K", "Casa Azul", 2012},
                TmdbPick{13, "Sombra", "", 0}};
    f.series = {TmdbPick{900, "Lenda", "Lenda", 2001}};
    const PersonCredits c(f);
    QCOMPARE(c.tmdbIds.value("movie"), (QSet<QString>{"11", "12", "13"}));
    QCOMPARE(c.tmdbIds.value("series"), QSet<QString>{"900"});
    const auto &movies = c.yearsByKey.value("movie");
    QCOMPARE(movies.value("casa azul"), (QList<qint64>{2010, 2012}));  // one year per title, equal keys once
    QCOMPARE(movies.value("blue house"), QList<qint64>{2010});
    QCOMPARE(movies.value("sombra"), QList<qint64>{0});
    QCOMPARE(movies.size(), 3);
    QCOMPARE(c.yearsByKey.value("series").value("lenda"), QList<qint64>{2001});
}

void TestPersonSearch::matches_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tmdbId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("expected");
    QTest::newRow("movie id in the set") << "movie"
                                         << "11"
                                         << "Other" << 0 << "" << true;
    QTest::newRow("another id, same title and year") << "movie"
                                                     << "99"
                                                     << "Fuga" << 2010 << "fuga" << false;
    QTest::newRow("no id, year 2009") << "movie"
                                      << ""
                                      << "Fuga" << 2009 << "" << true;
    QTest::newRow("no id, year 2010") << "movie"
                                      << ""
                                      << "Fuga (2010)" << 2010 << "" << true;
    QTest::newRow("no id, year 2011") << "movie"
                                      << ""
                                      << "Fuga" << 2011 << "fuga" << true;
    QTest::newRow("no id, year 2012") << "movie"
                                      << ""
                                      << "Fuga" << 2012 << "fuga" << false;
    QTest::newRow("no id, no year") << "movie"
                                    << ""
                                    << "Fuga" << 0 << "fuga" << false;
    QTest::newRow("the key wins over the name") << "movie"
                                                << ""
                                                << "Something" << 2010 << "fuga" << true;
    QTest::newRow("the original title's key") << "movie"
                                              << ""
                                              << "Escape" << 2010 << "" << true;
    QTest::newRow("listed year unknown") << "movie"
                                         << ""
                                         << "Sombra" << 2010 << "" << false;
    QTest::newRow("another title") << "movie"
                                   << ""
                                   << "Casa" << 2010 << "" << false;
    QTest::newRow("no series at all, by key") << "series"
                                              << ""
                                              << "Fuga" << 2010 << "fuga" << false;
    QTest::newRow("no series at all, by id") << "series"
                                             << "11"
                                             << "Fuga" << 2010 << "" << false;
    QTest::newRow("another kind") << "live"
                                  << "11"
                                  << "Fuga" << 2010 << "" << false;
}

void TestPersonSearch::matches()
{
    QFETCH(QString, kind);
    QFETCH(QString, tmdbId);
    QFETCH(QString, name);
    QFETCH(int, year);
    QFETCH(QString, key);
    QFETCH(bool, expected);
    TmdbFeatured f;
    f.movies = {TmdbPick{11, "Fuga", "Escape", 2010}, TmdbPick{12, "Sombra", "", 0}};
    QCOMPARE(PersonCredits(f).matches(kind, tmdbId, name, year, key), expected);
}

void TestPersonSearch::queryLength_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("calls");
    QTest::newRow("two characters") << "ab" << 0;
    QTest::newRow("two after folding") << "  Áb  " << 0;
    QTest::newRow("three") << "ana" << 1;
    QTest::newRow("three with a blank") << " A  b " << 1;
    QTest::newRow("eighty") << QString(80, u'a') << 1;
    QTest::newRow("eighty-one") << QString(81, u'a') << 0;
}

void TestPersonSearch::queryLength()
{
    QFETCH(QString, query);
    QFETCH(int, calls);
    ManualClock clock;
    FakePoster fake;
    PersonSearch people(fake.poster(), &clock);
    const PersonCredits c = run(people.search(query, "en"));
    QCOMPARE(fake.calls(), calls);
    QCOMPARE(c.isEmpty(), calls == 0);
    QCOMPARE(people._cacheKeys().size(), calls);
    if (calls) {
        const FakePoster::Call &call = fake.state->calls.first();
        QCOMPARE(call.path, QStringLiteral("/person_search"));
        QCOMPARE(call.options.extra.keys(), (QStringList{"query", "lang"}));
        QCOMPARE(call.options.extra["query"].toString(), personQuery(query));
        QCOMPARE(call.options.extra["lang"].toString(), QStringLiteral("en"));
        QVERIFY(call.options.v2only);
        QCOMPARE(call.options.timeoutMs, 9000);
        QCOMPARE(people._cacheKeys(), QStringList{"en:" + personQuery(query)});
    }
}

void TestPersonSearch::concurrentShareOne()
{
    ManualClock clock;
    FakePoster fake;
    fake.state->delayMs = 50;
    PersonSearch people(fake.poster(), &clock);
    auto first = people.search("Ana Lima", "pt");
    auto second = people.search("  ana  LIMA", "pt");
    QCOMPARE(fake.calls(), 1);
    QCOMPARE(people._inFlight(), 1);
    fake.release();
    QCOMPARE(people._inFlight(), 0);
    const PersonCredits a = run(std::move(first));
    const PersonCredits b = run(std::move(second));
    QCOMPARE(a, casaAzul());
    QCOMPARE(b, a);
    QCOMPARE(run(people.search("ana lima", "pt")), a);  // from the cache
    QCOMPARE(fake.calls(), 1);
}

void TestPersonSearch::languagesApart()
{
    ManualClock clock;
    FakePoster fake;
    fake.state->delayMs = 10;
    PersonSearch people(fake.poster(), &clock);
    auto pt = people.search("Ana Lima", "pt");
    auto en = people.search("Ana Lima", "en");
    QCOMPARE(fake.calls(), 2);
    fake.release();
    QCOMPARE(run(std::move(pt)), casaAzul());
    QCOMPARE(run(std::move(en)), casaAzul());
    QCOMPARE(people._cacheKeys(), (QStringList{"pt:ana lima", "en:ana lima"}));
    QCOMPARE(fake.state->calls[1].options.extra["lang"].toString(), QStringLiteral("en"));
}

void TestPersonSearch::freshness_data()
{
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<int>("calls");
    QTest::newRow("9 minutes") << 9 * minute << 1;
    QTest::newRow("just under 10") << 10 * minute - 1 << 1;
    QTest::newRow("10 minutes") << 10 * minute << 2;
    QTest::newRow("11 minutes") << 11 * minute << 2;
}

void TestPersonSearch::freshness()
{
    QFETCH(qint64, afterMs);
    QFETCH(int, calls);
    ManualClock clock;
    FakePoster fake;
    PersonSearch people(fake.poster(), &clock);
    run(people.search("Ana Lima", "pt"));
    // Freshness follows the monotonic clock: a wall clock set back or forward changes nothing.
    clock.setWallMs(clock.wallMs() - 3600'000);
    clock.advance(afterMs);
    QCOMPARE(run(people.search("Ana Lima", "pt")), casaAzul());
    QCOMPARE(fake.calls(), calls);
    QCOMPARE(people._cacheKeys(), QStringList{"pt:ana lima"});
}

void TestPersonSearch::eviction()
{
    ManualClock clock;
    FakePoster fake;
    PersonSearch people(fake.poster(), &clock);
    QStringList keys;
    for (int i = 0; i < 16; ++i) {
        const QString q = QStringLiteral("person %1").arg(i, 2, 10, QChar(u'0'));
        run(people.search(q, "pt"));
        keys << "pt:" + q;
    }
    QCOMPARE(people._cacheKeys(), keys);
    run(people.search("person 16", "pt"));
    keys.removeFirst();
    keys << "pt:person 16";
    QCOMPARE(people._cacheKeys(), keys);
    QCOMPARE(fake.calls(), 17);
    run(people.search("person 00", "pt"));  // evicted: asked again
    QCOMPARE(fake.calls(), 18);
    run(people.search("person 02", "pt"));  // still cached (01 made room for 00)
    QCOMPARE(fake.calls(), 18);
}

// Storing a fresh answer under a key the full cache already holds replaces that entry in place and
// evicts nobody.
void TestPersonSearch::restoreInFullCache()
{
    ManualClock clock;
    FakePoster fake;
    PersonSearch people(fake.poster(), &clock);
    QStringList keys;
    for (int i = 0; i < 16; ++i) {
        const QString q = QStringLiteral("person %1").arg(i, 2, 10, QChar(u'0'));
        run(people.search(q, "pt"));
        keys << "pt:" + q;
    }
    clock.advance(11 * minute);
    run(people.search("person 05", "pt"));
    QCOMPARE(fake.calls(), 17);
    QCOMPARE(people._cacheKeys(), keys);
    // The renewed entry is fresh again; the others are not.
    run(people.search("person 05", "pt"));
    QCOMPARE(fake.calls(), 17);
    run(people.search("person 00", "pt"));
    QCOMPARE(fake.calls(), 18);
}

void TestPersonSearch::notCached_data()
{
    QTest::addColumn<PanelResponse>("response");
    QTest::addColumn<bool>("credits");  // the caller gets the answer's credits
    QTest::newRow("available false") << answer(featuredData(JsonValue(false))) << true;
    QTest::newRow("available as text") << answer(featuredData(JsonValue("true"))) << true;
    QTest::newRow("available as number") << answer(featuredData(JsonValue(1))) << true;
    QTest::newRow("available missing") << answer(featuredData(JsonValue())) << true;
    QTest::newRow("failed") << PanelResponse::failedResponse << false;
    QTest::newRow("not found") << PanelResponse::notFoundResponse << false;
    PanelResponse noData;
    noData.body = JsonObject{{"status", "ok"}};
    QTest::newRow("no data") << noData << false;
    PanelResponse dataText;
    dataText.body = JsonObject{{"status", "ok"}, {"data", "available"}};
    QTest::newRow("data not an object") << dataText << false;
}

void TestPersonSearch::notCached()
{
    QFETCH(PanelResponse, response);
    QFETCH(bool, credits);
    ManualClock clock;
    FakePoster fake;
    fake.state->answers = {response, answer(featuredData())};
    PersonSearch people(fake.poster(), &clock);
    const PersonCredits first = run(people.search("Ana Lima", "pt"));
    QCOMPARE(first == casaAzul(), credits);
    QCOMPARE(first.isEmpty(), !credits);
    // An answer not marked available (or none) is asked again.
    QVERIFY(people._cacheKeys().isEmpty());
    QCOMPARE(run(people.search("Ana Lima", "pt")), casaAzul());
    QCOMPARE(fake.calls(), 2);
    QCOMPARE(people._cacheKeys(), QStringList{"pt:ana lima"});
}

void TestPersonSearch::goneWhileInFlight()
{
    ManualClock clock;
    FakePoster fake;
    fake.state->delayMs = 20;
    auto people = std::make_unique<PersonSearch>(fake.poster(), &clock);
    auto first = people->search("Ana Lima", "pt");
    auto second = people->search("Ana Lima", "pt");
    people.reset();
    fake.release();
    QCOMPARE(run(std::move(first)), casaAzul());
    QCOMPARE(run(std::move(second)), casaAzul());
}

// Through the session's panel client and a real loopback panel.
void TestPersonSearch::overPanel()
{
    FakePanel panel(QList<bool>{false});
    QVERIFY(panel.isListening());
    ManualClock clock;
    PanelIdentity id;
    id.mac = [] { return QStringLiteral("02:1a:2b:3c:4d:5e"); };
    id.appType = [] { return QStringLiteral("linux"); };
    id.deviceInfo = [] { return std::optional<JsonObject>(JsonObject{{"lang", "en"}}); };
    PanelClient client(panel.bases(), PanelEnvelope(FakePanel::testSecret, &clock), id);
    PersonSearch people(&client, &clock);

    panel.script(-1, "/person_search",
                 FakePanelAnswer::enveloped(FakePanel::featured(
                     JsonArray{JsonValue(FakePanel::pick(11, "Casa Azul", "Blue House", 2010))}, JsonArray{}, true)));
    QCOMPARE(run(people.search("Ána Lima", "en")), casaAzul());
    QCOMPARE(panel.requestCount(), 1);
    const FakePanelRequest r = panel.requests().first();
    QCOMPARE(r.endpoint, QStringLiteral("/person_search"));
    QVERIFY(r.enveloped && r.opened);
    QCOMPARE(r[u"query"].toString(), QStringLiteral("ana lima"));
    QCOMPARE(r[u"lang"].toString(), QStringLiteral("en"));

    // Enveloped only: a 404 is not found, with no plain retry, and gives empty credits.
    panel.clearLog();
    panel.script(-1, "/person_search", FakePanelAnswer::notFound());
    QVERIFY(run(people.search("Bia Reis", "en")).isEmpty());
    QCOMPARE(panel.requestCount(), 1);
    QVERIFY(panel.requests().first().enveloped);
}

QTEST_GUILESS_MAIN(TestPersonSearch)
#include "test_person_search.moc"
