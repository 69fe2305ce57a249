// The details pages' builders as tables: durations, the buttons of a movie with and without a resume
// entry, the cast line, version labels, the related titles and their memo, the play requests, and the
// series' state, watch button, first episode offset, cards and episode requests.
#include "details_fixture.h"
#include "ui/content/content_rules.h"
#include "ui/screens/details/details_rows.h"
#include "ui/strings/tav_strings.h"

#include <QtTest>

using namespace details_test;
// Feeds hand-made titles, series and watch entries to the details pages' builder functions and
// compares the labels, texts, offsets and play requests they return, without opening a page or
// sending a request. Most checks are tables: a slot ending in _data adds the rows, and the slot of
// the same name fetches one row at a time and compares. The language is global state shared by the
// slots, so a slot that switches to Portuguese also switches back to English. Watch entries travel
// through table columns as optionals, and the declaration here makes that type usable there.
Q_DECLARE_METATYPE(std::optional<WatchEntry>)

namespace {

// Used only to form play addresses: the host, then movie or series, then u, p, and the id with its
// extension.
const XtreamClient kClient(XtreamLogin{QStringLiteral("http://srv.test"), QStringLiteral("u"), QStringLiteral("p")});

// Folds label and value into one string so that a single comparison covers both, and the order
// too: label Continue with value 12 min becomes "Continue [12 min]", while an empty value adds no
// brackets.
QStringList labels(const QList<DetailsButton> &buttons)
{
    QStringList out;
    for (const DetailsButton &b : buttons)
        out.append(b.value.isEmpty() ? b.label : b.label + QStringLiteral(" [") + b.value + QStringLiteral("]"));
    return out;
}

// Keeps the list's order, so comparing the result checks the sorting as well as which titles were
// chosen.
QStringList idsOf(const QList<VodItem> &items)
{
    QStringList out;
    for (const VodItem &i : items)
        out.append(i.id);
    return out;
}

bool adult(const QList<Category> &c, const QString &id) { return isAdultCategory(c, id); }

}  // namespace

// Qt Test runs initTestCase first and then the private slots in declaration order. Each slot
// builds its own data, so the language is the only thing one slot can change for the next.
class TestDetailsRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    // Zero and negative minutes both give an empty text. 95 splits into 1 hour and 35 minutes, and
    // 120 leaves no minutes over, so that part is dropped instead of showing 0.
    void duration_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("below one") << -5 << "";
        QTest::newRow("40") << 40 << "40 min";
        QTest::newRow("95") << 95 << "1h 35min";
        QTest::newRow("120") << 120 << "2h";
    }
    void duration()
    {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(detailsDuration(minutes), text);
    }

    void movieButtons_data()
    {
        QTest::addColumn<std::optional<WatchEntry>>("entry");
        QTest::addColumn<bool>("favourite");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("bar");
        QTest::newRow("never watched") << std::optional<WatchEntry>() << false << QStringList{"Watch", "My list"} << false;
        // A saved entry at position 0 counts as no resume point: the buttons are the same as for a
        // movie with no entry.
        QTest::newRow("a position of 0") << std::optional(watched("movie", "1", {}, 0, 3600000)) << false
                                         << QStringList{"Watch", "My list"} << false;
        // 720000 ms is 12 minutes. Resuming needs only the position, but the bar needs a duration
        // to divide by, so Continue appears without one.
        QTest::newRow("a duration of 0") << std::optional(watched("movie", "1", {}, 720000, 0)) << false
                                         << QStringList{"Continue [12 min]", "From the start", "My list"} << false;
        // 3900000 ms is 65 minutes, shown as 1h 05min with the minutes padded to two digits. The
        // bar stands at 3900000 / 7200000, about 0.54.
        QTest::newRow("with a duration") << std::optional(watched("movie", "1", {}, 3900000, 7200000)) << true
                                         << QStringList{"Continue [1h 05min]", "From the start", "In my list"} << true;
    }
    void movieButtons()
    {
        QFETCH(std::optional<WatchEntry>, entry);
        QFETCH(bool, favourite);
        QFETCH(QStringList, shown);
        QFETCH(bool, bar);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it. The entry goes through detailsResume first, which decides whether
        // there is anything to continue.
        const QList<DetailsButton> b = ::movieButtons(detailsResume(entry), favourite);
        QCOMPARE(labels(b), shown);
        QCOMPARE(b.first().hasProgress, bar);
        // The list button comes last in every row, and its icon follows the favourite flag
        // together with its label.
        QCOMPARE(b.last().icon, favourite ? QStringLiteral("check") : QStringLiteral("plus"));
        if (bar)
            QCOMPARE(b.first().progress, 3900000.0 / 7200000.0);
    }

    void castLine_data()
    {
        QTest::addColumn<QString>("director");
        QTest::addColumn<QString>("cast");
        QTest::addColumn<QStringList>("shown");
        // Only the first of the two directors is used. The cast's "ana souza" matches that
        // director despite the different case and is dropped, and the blank between two commas
        // yields no button.
        QTest::newRow("director first, repeated name dropped, second director never")
            << "Ana Souza, Bruno Lima"
            << "ana souza, Carla Dias, , Davi Reis" << QStringList{"Ana Souza [Director]", "Carla Dias", "Davi Reis"};
        // The limit of ten counts cast names only: with the director in front, eleven buttons are
        // expected, and Name 11 to Name 15 are cut.
        QStringList fifteen, expected{"Zé Diretor [Director]"};
        for (int i = 1; i <= 15; ++i) {
            fifteen.append(QStringLiteral("Name %1").arg(i));
            if (i <= 10)
                expected.append(QStringLiteral("Name %1").arg(i));
        }
        QTest::newRow("fifteen names: the director and ten") << "Zé Diretor" << fifteen.join(", ") << expected;
        // A director of one space and a cast of bare commas are trimmed to nothing, so the list is
        // empty and holds no blank buttons.
        QTest::newRow("no names: no line") << " "
                                           << ", ," << QStringList{};
    }
    void castLine()
    {
        QFETCH(QString, director);
        QFETCH(QString, cast);
        QFETCH(QStringList, shown);
        QCOMPARE(labels(detailsCastButtons(director, cast)), shown);
    }

    // The version words found in the name are joined with a middle dot and the year is ignored. A
    // name with no such word still gets a label, Standard, so that a version is never shown blank.
    void versionLabel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("tags") << "Filme 4K HDR (2020)"
                              << "4K · HDR";
        QTest::newRow("no version words") << "Filme (2020)"
                                          << "Standard";
    }
    void versionLabel()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(detailsVersionLabel(name), label);
    }

    // A name without a year and an info with a release date: the year shows, the subtitle stays empty.
    void movieYearAndRequest()
    {
        VodItem m = movie("7", "Rio Antigo");
        m.containerExtension = QStringLiteral("mp4");
        MovieInfo info;
        info.year = QStringLiteral("2019");
        info.minutes = 95;
        info.containerExtension = QStringLiteral("mkv");
        QCOMPARE(movieMeta(m, info).items, (QStringList{"2019", "1h 35min"}));
        // Both the item and the info carry an extension here, and the info's mkv wins over the
        // item's mp4 in the address.
        const PlayRequest r = movieRequest(kClient, m, info, 5000);
        QCOMPARE(r.subtitle, QString());
        QCOMPARE(r.title, QStringLiteral("Rio Antigo"));
        QCOMPARE(r.url, QStringLiteral("http://srv.test/movie/u/p/7.mkv"));
        QCOMPARE(r.startMs, 5000);
        QVERIFY(!r.ask);
        QVERIFY(!r.hasNext());

        // Now the name has a year of its own. It moves from the title to the subtitle, while 4K
        // stays in the title.
        m.name = QStringLiteral("Rio Antigo 4K (2011)");
        // With an empty info the address falls back to the item's own extension, mp4.
        const PlayRequest named = movieRequest(kClient, m, MovieInfo(), 0);
        QCOMPARE(named.subtitle, QStringLiteral("2011"));
        QCOMPARE(named.title, QStringLiteral("Rio Antigo 4K"));
        QCOMPARE(named.url, QStringLiteral("http://srv.test/movie/u/p/7.mp4"));
        // The year in the name, 2011, takes precedence over the info's 2019, which served only
        // while the name had none.
        const DetailsMeta meta = movieMeta(m, info);
        QCOMPARE(meta.items.first(), QStringLiteral("2011"));
        QCOMPARE(meta.tags, QStringList{"4k"});
    }

    // Eight versions: six kept, none of the eight among the similar titles; the memo recomputes only when
    // its key changes.
    void relatedVersions()
    {
        // The eight names differ from "Cidade" only by a version word, so they count as versions
        // of it. The four "Outro" titles are added at 100 to 103, which fixes their order by age.
        QList<VodItem> items{movie("1", "Cidade")};
        for (int i = 0; i < 8; ++i)
            items.append(movie(QStringLiteral("v%1").arg(i),
                               QStringLiteral("Cidade %1")
                                   .arg(QStringList{"4K", "HD", "FHD", "HDR", "3D", "IMAX", "Dublado", "Legendado"}[i])));
        for (int i = 0; i < 4; ++i)
            items.append(movie(QStringLiteral("o%1").arg(i), QStringLiteral("Outro %1").arg(i), "10", 100 + i));
        const SharedList<VodItem> list = shareList(items);
        const SharedList<Category> categories = shareList(cats({{"10", "Ação"}}));
        DetailsRelated<VodItem> related;
        // The return value tells whether the lists were computed again, so the first call has to
        // answer true.
        QVERIFY(related.update(items[0], list, categories, CatalogOrder::newest, {}, movieFields, adult));
        QCOMPARE(related.versions.size(), 6);
        // The first six versions in list order are kept; v6 and v7 are cut and do not turn up as
        // similar titles either.
        QCOMPARE(idsOf(related.versions), (QStringList{"v0", "v1", "v2", "v3", "v4", "v5"}));
        QCOMPARE(idsOf(related.similar), (QStringList{"o3", "o2", "o1", "o0"}));
        QVERIFY(!related.update(items[0], list, categories, CatalogOrder::newest, {}, movieFields, adult));
        QCOMPARE(related.computations(), 1);
        // The sort order is part of the key: changing it recomputes and reverses the similar
        // titles.
        QVERIFY(related.update(items[0], list, categories, CatalogOrder::oldest, {}, movieFields, adult));
        QCOMPARE(idsOf(related.similar), (QStringList{"o0", "o1", "o2", "o3"}));
        // The new shared list has equal contents but is another object, and that alone recomputes.
        // A caller that shares a fresh copy on every call would therefore gain nothing from the
        // memo.
        QVERIFY(related.update(items[0], shareList(items), categories, CatalogOrder::oldest, {}, movieFields, adult));
        QCOMPARE(related.computations(), 3);
    }

    void relatedCategories_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("versions");
        // Versions in the own category 10, in 11 (plain) and in 12 (adult).
        QTest::newRow("all plain ones") << "10" << QStringList{} << QStringList{"a", "b"};
        // Version b sits in the hidden category 11 and is dropped. In the next row the hidden
        // category is the title's own, where hiding does not apply, so a stays.
        QTest::newRow("another hidden category: not offered") << "10" << QStringList{"11"} << QStringList{"a"};
        QTest::newRow("the own hidden category: offered") << "10" << QStringList{"10"} << QStringList{"a", "b"};
        // Version c, in adult category 12, is offered only when the opened title is in an adult
        // category itself; the three rows above leave it out.
        QTest::newRow("an adult title: adult versions too") << "12" << QStringList{} << QStringList{"a", "b", "c"};
    }
    void relatedCategories()
    {
        QFETCH(QString, own);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, versions);
        // All four names reduce to "Noite" once the version words are gone, so only the category
        // rules decide which are offered.
        const QList<VodItem> items{movie("x", "Noite 4K", own), movie("a", "Noite HD", "10"), movie("b", "Noite", "11"),
                                   movie("c", "Noite 3D", "12")};
        DetailsRelated<VodItem> related;
        related.update(items[0], shareList(items), shareList(cats({{"10", "Drama"}, {"11", "Ação"}, {"12", "Adultos XXX"}})),
                       CatalogOrder::newest, hidden, movieFields, adult);
        QCOMPARE(idsOf(related.versions), versions);
    }

    void idLookupWalksOncePerList()
    {
        // Id 2 appears twice on purpose: the lookup must return the first match, B.
        const SharedList<VodItem> list = shareList(QList<VodItem>{movie("1", "A"), movie("2", "B"), movie("2", "C")});
        DetailsIdIndex<VodItem> index;
        QCOMPARE(index.find(list, "2")->name, QStringLiteral("B"));
        QCOMPARE(index.find(list, "2")->name, QStringLiteral("B"));
        QCOMPARE(index.walks(), 1);
        // A miss is remembered like a hit: the first search for 9 walks the list, the second does
        // not, which brings the count to 2.
        QVERIFY(!index.find(list, "9"));
        QVERIFY(!index.find(list, "9"));
        QCOMPARE(index.walks(), 2);
        // A different list drops the remembered miss, so 9 is found after a third walk. A null
        // list, checked below, simply finds nothing.
        QVERIFY(index.find(shareList(QList<VodItem>{movie("9", "C")}), "9"));
        QCOMPARE(index.walks(), 3);
        QVERIFY(!index.find(nullptr, "1"));
    }

    void seriesStates_data()
    {
        QTest::addColumn<bool>("hasInfo");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("seasonCount");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("watch");
        QTest::addColumn<bool>("actionable");
        QTest::addColumn<bool>("busy");
        QTest::newRow("loading") << false << false << 0 << int(SeriesState::loading) << "Watch" << false << true;
        QTest::newRow("failed") << false << true << 0 << int(SeriesState::failed) << "Watch" << false << false;
        // A failure outranks an earlier answer: even with two seasons at hand the state is failed
        // and the button cannot be used.
        QTest::newRow("failed after an answer")
            << true << true << 2 << int(SeriesState::failed) << "Watch" << false << false;
        QTest::newRow("no seasons") << true << false << 0 << int(SeriesState::empty) << "Watch" << false << false;
        // With no resume place the button names the first episode of the first season. This is the
        // only state in which it can be pressed, and only loading shows it as busy.
        QTest::newRow("loaded") << true << false << 2 << int(SeriesState::loaded) << "Watch T1:E1" << true << false;
    }
    void seriesStates()
    {
        QFETCH(bool, hasInfo);
        QFETCH(bool, failed);
        QFETCH(int, seasonCount);
        QFETCH(int, state);
        QFETCH(QString, watch);
        QFETCH(bool, actionable);
        QFETCH(bool, busy);
        const SeriesInfo info = seasonCount ? seasons({3, 2}) : SeriesInfo();
        const SeriesState s = seriesState(hasInfo, failed, seasonCount);
        QCOMPARE(int(s), state);
        // The info pointer is null until an answer exists, so seriesWatch has to cope with null in
        // the loading and failed states.
        const DetailsButton b = seriesWatch(s, hasInfo ? &info : nullptr, std::nullopt);
        QCOMPARE(b.label, watch);
        QCOMPARE(b.actionable, actionable);
        QCOMPARE(b.busy, busy);
    }

    // The last watched episode is the fifth of the second season: Continue T2:E5, the row from 432.
    void resumeAndFirstOffset()
    {
        const SeriesInfo info = seasons({3, 9});
        const std::optional<EpisodePlace> place = seriesResume(&info, watched("episode", "s2e5", "7"));
        // The place holds zero-based indexes, episode first and season second: {4, 1} is the fifth
        // episode of the second season, shown as T2:E5.
        QCOMPARE(place, (std::optional<EpisodePlace>(EpisodePlace{4, 1})));
        QCOMPARE(seriesWatch(SeriesState::loaded, &info, place).label, QStringLiteral("Continue T2:E5"));
        QCOMPARE(episodeStart(place, 1, false), 4);
        // A card of 400 and a gap of 32 make a step of 432. The expected offsets here fit (start -
        // 3) × 432, so start 4 gives 432, while starts 2 and 3 give 0.
        QCOMPARE(episodeOffset(episodeStart(place, 1, false), 9, 1920), 432.0);
        // The resume place belongs to season index 1, so season 0 starts at its first card. With
        // the last argument true, even the matching season starts at 0.
        QCOMPARE(episodeStart(place, 0, false), 0);
        QCOMPARE(episodeStart(place, 1, true), 0);
        QCOMPARE(episodeOffset(2, 9, 1920), 0.0);
        QCOMPARE(episodeOffset(3, 9, 1920), 0.0);
        // An entry whose episode is not in the info resumes nothing.
        QVERIFY(!seriesResume(&info, watched("episode", "gone", "7")));
        QVERIFY(!seriesResume(nullptr, watched("episode", "s2e5", "7")));
    }

    // The offset never runs past the row's end: six episodes with the sixth first would show blank space.
    void firstOffsetClamped_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("viewport");
        QTest::addColumn<qreal>("offset");
        // 72 + 6 × 400 + 5 × 32 + 72 = 2704 wide: at most 784 in 1920.
        QTest::newRow("six, the sixth") << 5 << 6 << 1920.0 << 784.0;
        QTest::newRow("six, the fifth") << 4 << 6 << 1920.0 << 432.0;
        // At 3000 the whole row of 2704 fits, so the limit is 0. At 1000 the limit rises to 1704
        // and the full 864 is kept.
        QTest::newRow("the row fits") << 5 << 6 << 3000.0 << 0.0;
        QTest::newRow("a narrow view") << 5 << 6 << 1000.0 << 864.0;
    }
    void firstOffsetClamped()
    {
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(qreal, viewport);
        QFETCH(qreal, offset);
        QCOMPARE(episodeOffset(start, count, viewport), offset);
    }

    void seasonsAndLabels()
    {
        QCOMPARE(seasonsText(0), QString());
        QCOMPARE(seasonsText(1), QStringLiteral("1 season"));
        QCOMPARE(seasonsText(2), QStringLiteral("2 seasons"));
        QCOMPARE(episodeLabel(2, 5), QStringLiteral("T2:E5"));
        Strings::setLang(QStringLiteral("pt"));
        // The T and E letters stay the same in Portuguese, while the season count is translated.
        QCOMPARE(episodeLabel(2, 5), QStringLiteral("T2:E5"));
        QCOMPARE(seasonsText(2), QStringLiteral("2 temporadas"));
        Strings::setLang(QStringLiteral("en"));
        SeriesItem s = series("7", "Mar Aberto (2014)");
        // A rating is set to show that it does not end up among the text items, which hold just
        // the year and the season count. Zero seasons adds no item.
        s.rating = QStringLiteral("8.1");
        QCOMPARE(seriesMeta(s, 1).items, (QStringList{"2014", "1 season"}));
        QCOMPARE(seriesMeta(s, 0).items, QStringList{"2014"});
    }

    void episodeCards_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<std::optional<WatchEntry>>("entry");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<bool>("bar");
        // 2700000 - 1500000 leaves 1200000 ms, the 20 minutes shown. The 45 minutes come from the
        // episode, so the next row still shows them when the entry has no duration.
        QTest::newRow("titled, watched") << "O Porto" << 45 << std::optional(watched("episode", "e", "7", 1500000, 2700000))
                                         << "en"
                                         << "5. O Porto"
                                         << "45 min · 20 min left" << true;
        QTest::newRow("a duration of 0 in the entry")
            << "O Porto" << 45 << std::optional(watched("episode", "e", "7", 1500000, 0)) << "en"
            << "5. O Porto"
            << "45 min" << false;
        QTest::newRow("untitled") << "" << 0 << std::optional<WatchEntry>() << "en"
                                  << "5. Episode 5"
                                  << "" << false;
        QTest::newRow("untitled, Portuguese") << "" << 0 << std::optional<WatchEntry>() << "pt"
                                              << "5. Episódio 5"
                                              << "" << false;
    }
    void episodeCards()
    {
        QFETCH(QString, title);
        QFETCH(int, minutes);
        QFETCH(std::optional<WatchEntry>, entry);
        QFETCH(QString, lang);
        QFETCH(QString, line);
        QFETCH(QString, meta);
        QFETCH(bool, bar);
        // The texts are picked while the card is built, so the language must be set before the
        // call. It goes back to English before the first comparison because a failed QCOMPARE
        // leaves the function at once.
        Strings::setLang(lang);
        Episode e = episode("e", 5, title, minutes);
        const DetailsEpisodeCard c = episodeCard(e, entry, QStringLiteral("http://img.test/cover.jpg"));
        Strings::setLang(QStringLiteral("en"));
        QCOMPARE(c.title, line);
        QCOMPARE(c.meta, meta);
        QCOMPARE(c.hasProgress, bar);
        QCOMPARE(c.image, QStringLiteral("http://img.test/cover.jpg"));
        QCOMPARE(c.initials, QStringLiteral("5"));
        if (bar)
            QCOMPARE(c.progress, 1500000.0 / 2700000.0);
    }

    void episodeRequests()
    {
        SeriesInfo info = seasons({2, 3});
        // One episode gets its own image and another loses its title: the image wins over the
        // series cover, and the untitled episode falls back to the cover and to a subtitle of just
        // T2:E1.
        info.seasons[1].episodes[1].image = QStringLiteral("http://img.test/ep.jpg");
        info.seasons[1].episodes[0].title.clear();
        const SeriesItem s = series("7", "Mar Aberto (2014)");
        // Season and episode are zero-based and in this order, the reverse of EpisodePlace: 1, 1
        // is s2e2. The flag becomes ask, and the last argument is the start in milliseconds.
        const auto r = episodeRequest(info, kClient, s, 1, 1, true, 0);
        QVERIFY(r);
        QCOMPARE(r->kind, QStringLiteral("episode"));
        QCOMPARE(r->id, QStringLiteral("s2e2"));
        QCOMPARE(r->title, QStringLiteral("Mar Aberto"));
        QCOMPARE(r->subtitle, QStringLiteral("T2:E2 · Chapter 2"));
        QCOMPARE(r->url, QStringLiteral("http://srv.test/series/u/p/s2e2.mkv"));
        QCOMPARE(r->image, QStringLiteral("http://img.test/ep.jpg"));
        QCOMPARE(r->seriesId, QStringLiteral("7"));
        QVERIFY(r->ask);
        const auto untitled = episodeRequest(info, kClient, s, 1, 0, false, 90000);
        QCOMPARE(untitled->subtitle, QStringLiteral("T2:E1"));
        QCOMPARE(untitled->image, s.cover);
        QCOMPARE(untitled->startMs, 90000);
        // Each pair is just out of range for seasons of 2 and 3 episodes: a third season, a third
        // episode in the first, a negative season, a fourth episode in the second. Each must give
        // no request.
        for (auto [season, ep] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{1, 3}})
            QVERIFY(!episodeRequest(info, kClient, s, season, ep, false, 0));
    }

    void titleLines()
    {
        // The line count comes from measuring the text in this style, so the long title needs 3
        // lines at a width of 1320 and fewer at 4000.
        const tavlo::ui::TextStyle style = tavlo::ui::t(88, {.height = 1.04, .w = 800});
        QCOMPARE(detailsTitleLines(QStringLiteral("Mar"), style, 1320), 1);
        const QString long_ = QStringLiteral("O Longo Caminho das Montanhas Azuis e dos Rios Esquecidos do Norte Distante");
        QCOMPARE(detailsTitleLines(long_, style, 1320), 3);
        QVERIFY(detailsTitleLines(long_, style, 4000) < 3);
    }
};

QTEST_MAIN(TestDetailsRows)
#include "test_details_rows.moc"
