/*
 * Checks how JSON rows become channel, movie, series and category records, and how Catalog holds
 * the lists built from them. The fixtures go through one parser helper into the records' factory
 * functions, and the rows mix numbers, texts and missing keys to pin down which shapes are
 * accepted, which key wins and what is left empty. The last two slots follow the lists on: build()
 * makes one part, set() swaps it in without a signal, and notify() announces the change. Lists are
 * compared there by pointer as well as by content.
 */
#include "core/catalog/records.h"
#include "core/catalog/titles.h"

#include <QSignalSpy>
#include <array>
#include <QTest>

namespace {
// One row from JSON text, so numbers keep their written shape (7 vs 7.0, 1e21); fixtures write ' for ".
JsonObject row(const char *json)
{
    // Each ' becomes a double quote, so a fixture cannot hold an apostrophe inside a text. The
    // bytes are copied first, which lets callers pass a pointer into a temporary.
    const auto v = JsonValue::parse(QByteArray(json).replace('\'', '"'));
    if (!v || !v->isObject())
        qFatal("bad fixture: %s", json);
    return v->toObject();
}
QList<JsonObject> rows(std::initializer_list<const char *> json)
{
    QList<JsonObject> out;
    for (const char *j : json)
        out.append(row(j));
    return out;
}
}  // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // The text and the integer of a value, through a text field and an integer field of a movie.
    void valueShapes_data()
    {
        // The value column is raw JSON, so texts bring their own escaped quotes. The text column
        // is the form that id and rating take, the integer column the one that added takes.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer");
        QTest::newRow("integer") << "7"
                                 << "7" << qint64(7);
        // A number keeps its written form as text, and being written as a real is enough to make
        // the integer 0, even when the value is whole.
        QTest::newRow("real written with a point") << "7.0"
                                                   << "7.0" << qint64(0);
        QTest::newRow("real in exponent form") << "1e21"
                                               << "1e+21" << qint64(0);
        QTest::newRow("negative") << "-3"
                                  << "-3" << qint64(-3);
        QTest::newRow("digits as text") << "\"3\""
                                        << "3" << qint64(3);
        // The integer reading does not trim: a leading blank gives 0, although a plus sign is
        // accepted. The tmdb id, further down, does trim.
        QTest::newRow("text with a blank") << "\" 3\""
                                           << " 3" << qint64(0);
        QTest::newRow("text with a plus") << "\"+3\""
                                          << "+3" << qint64(3);
        QTest::newRow("boolean") << "true"
                                 << "true" << qint64(0);
        QTest::newRow("array") << "[1,\"a\"]"
                               << "[1, a]" << qint64(0);
        QTest::newRow("object") << "{\"k\":1}"
                                << "{k: 1}" << qint64(0);
        QTest::newRow("null") << "null"
                              << "" << qint64(0);
        QTest::newRow("not a number") << "\"soon\""
                                      << "soon" << qint64(0);
    }
    void valueShapes()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(qint64, integer);
        const QByteArray json = "{\"stream_id\":" + value.toUtf8() + ",\"rating\":" + value.toUtf8() +
                                ",\"added\":" + value.toUtf8() + "}";
        const VodItem v = VodItem::fromJson(row(json.constData()));
        QCOMPARE(v.id, text);
        QCOMPARE(v.rating, text);
        QCOMPARE(v.added, integer);
    }

    void live_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("archive");
        QTest::addColumn<qint64>("days");
        // The flag and the days are read apart from each other: with the archive off, 3 days stay
        // 3. Both accept a number or a text.
        QTest::newRow("number 1, days as text") << "'tv_archive':1,'tv_archive_duration':'3'" << true << qint64(3);
        QTest::newRow("text 1") << "'tv_archive':'1','tv_archive_duration':7" << true << qint64(7);
        QTest::newRow("text 0") << "'tv_archive':'0','tv_archive_duration':3" << false << qint64(3);
        QTest::newRow("absent") << QString() << false << qint64(0);
    }
    void live()
    {
        QFETCH(QString, json);
        QFETCH(bool, archive);
        QFETCH(qint64, days);
        // The object is left open so that the row's keys can follow after a comma; the absent row
        // adds neither, since a trailing comma would be invalid JSON.
        QByteArray text = "{'stream_id':1042,'name':'  Canal Notícias HD  ','category_id':'7','num':12,"
                          "'stream_icon':'http://i/x.png','epg_channel_id':'news.br'";
        if (!json.isEmpty())
            text += "," + json.toUtf8();
        text += "}";
        const LiveStream s = LiveStream::fromXtream(row(text.constData()));
        QCOMPARE(s.id, u"1042"_qs);
        // A channel keeps the outer blanks of its name, unlike a movie, series or category; its
        // folded name loses them.
        QCOMPARE(s.name, u"  Canal Notícias HD  "_qs);
        QCOMPARE(s.categoryId, u"7"_qs);
        QCOMPARE(s.number, u"12"_qs);
        QCOMPARE(s.icon, u"http://i/x.png"_qs);
        QCOMPARE(s.epgChannelId, u"news.br"_qs);
        QCOMPARE(s.hasArchive, archive);
        QCOMPARE(s.archiveDays, days);
        QCOMPARE(s.foldedName, u"canal noticias hd"_qs);
    }

    void movie()
    {
        // The category is a number and the credits come under their second names, actors and
        // directors. With no year key, the year is taken from the (1972) in the name.
        const VodItem v = VodItem::fromJson(
            row("{'stream_id':'55','name':'  PT: A Casa Azul (1972) [4K] ','category_id':3,'stream_icon':'http://p/1.jpg',"
                "'rating':'7.5','container_extension':'mkv','added':'1700000000','actors':'Zoë Saldaña, Sam Worthington',"
                "'directors':'James  Cameron'}"));
        QCOMPARE(v.id, u"55"_qs);
        QCOMPARE(v.name, u"PT: A Casa Azul (1972) [4K]"_qs);
        QCOMPARE(v.categoryId, u"3"_qs);
        QCOMPARE(v.icon, u"http://p/1.jpg"_qs);
        QCOMPARE(v.rating, u"7.5"_qs);
        QCOMPARE(v.containerExtension, u"mkv"_qs);
        QCOMPARE(v.added, qint64(1700000000));
        QCOMPARE(v.cast, u"Zoë Saldaña, Sam Worthington"_qs);
        QCOMPARE(v.director, u"James  Cameron"_qs);
        QCOMPARE(v.tmdbId, QString());
        QCOMPARE(v.year, 1972);
        // The title key drops the prefix, the year and the bracketed tag, which the folded name
        // keeps.
        QCOMPARE(v.titleKey, u"a casa azul"_qs);
        QCOMPARE(v.foldedName, u"pt: a casa azul (1972) [4k]"_qs);
        // Blanks go but commas stay, including the one put between cast and director, so the names
        // on either side do not run together.
        QCOMPARE(v.foldedCredits, u"zoesaldana,samworthington,jamescameron"_qs);
    }

    void credits_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("movieCast");
        QTest::addColumn<QString>("movieDirector");
        QTest::addColumn<QString>("seriesCast");
        // A movie takes cast and director first and falls back to actors and directors; the series
        // cast has no such fallback and stays empty without its own key.
        QTest::newRow("own keys win") << "'cast':'A','actors':'B','director':'C','directors':'D'"
                                      << "A"
                                      << "C"
                                      << "A";
        QTest::newRow("fallback keys") << "'actors':'B','directors':'D'"
                                       << "B"
                                       << "D"
                                       << "";
        QTest::newRow("empty cast falls back") << "'cast':'','actors':'B'"
                                               << "B"
                                               << ""
                                               << "";
        QTest::newRow("none") << "'x':1"
                              << ""
                              << ""
                              << "";
    }
    void credits()
    {
        QFETCH(QString, json);
        QFETCH(QString, movieCast);
        QFETCH(QString, movieDirector);
        QFETCH(QString, seriesCast);
        const JsonObject r = row(("{" + json.toUtf8() + "}").constData());
        QCOMPARE(VodItem::fromJson(r).cast, movieCast);
        QCOMPARE(VodItem::fromJson(r).director, movieDirector);
        QCOMPARE(SeriesItem::fromJson(r).cast, seriesCast);
    }

    // The folded credits are foldText(cast + "," + director) with every blank removed, whatever the
    // white space, case and letters of the names.
    void foldedCredits_data()
    {
        QTest::addColumn<QString>("cast");
        QTest::addColumn<QString>("director");
        QTest::newRow("ASCII with tabs and runs") << "  Zoe\tSaldana ,  Sam  W "
                                                  << "James\nCameron";
        QTest::newRow("both empty") << ""
                                    << "";
        QTest::newRow("only blanks") << " \t "
                                     << "\r\n";
        QTest::newRow("accents and case") << u"Ñoño ÉLAN"_qs << u"Ça Va"_qs;
        // The expectation removes plain blanks alone, so other white space vanishes from it when
        // foldText() has turned it into a blank.
        QTest::newRow("other white space") << u"A\u00a0B\u2003C"_qs << u"D\u3000E"_qs;
        QTest::newRow("letters that grow when lowered") << u"\u0130stanbul"_qs << "X";
        QTest::newRow("one name ASCII, the other not") << "Ana  Lu" << u"J\u00d3 S\u00c9"_qs;
        QTest::newRow("the other ASCII") << u"\u00c1LVARO\tS"_qs << " Bob Day ";
        QTest::newRow("Greek capitals and a final sigma") << u"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3"_qs << "";
        // The cast ends in a high surrogate and the director starts with a low one. The comma
        // keeps them apart; joined without it they would read as one character.
        QTest::newRow("a pair and lone halves at the comma") << u"\U0001F600 X\xd83d"_qs << u"\xde00Y"_qs;
    }
    void foldedCredits()
    {
        QFETCH(QString, cast);
        QFETCH(QString, director);
        const QString expected = foldText(QString(cast + u',' + director)).remove(u' ');
        QString texts[16];
        texts[7] = cast;  // "cast" and "director" in VodItem::textKeys()
        texts[9] = director;
        // Without these two checks, a key inserted ahead would shift the names into other fields,
        // and the failure would look like one of folding.
        QCOMPARE(VodItem::textKeys().indexOf("cast"), 7);
        QCOMPARE(VodItem::textKeys().indexOf("director"), 9);
        QCOMPARE(VodItem::fromTexts(texts).foldedCredits, expected);
    }

    void tmdb_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::newRow("zero text, then number") << "'tmdb':'0','tmdb_id':603"
                                                << "603";
        QTest::newRow("both absent") << "'x':1"
                                     << "";
        // The id comes out as a plain number, without the blanks and the leading zeros: " 0042 "
        // gives 42.
        QTest::newRow("blanks and leading zeros") << "'tmdb':' 0042 '"
                                                  << "42";
        QTest::newRow("first positive wins") << "'tmdb':9,'tmdb_id':603"
                                             << "9";
        QTest::newRow("negative") << "'tmdb':'-5'"
                                  << "";
        QTest::newRow("not a number, then text") << "'tmdb':'abc','tmdb_id':'7'"
                                                 << "7";
        QTest::newRow("real") << "'tmdb':12.0"
                              << "";
        // The signed 64-bit limit is 9223372036854775807; a value beyond it gives no id, not a
        // clipped one.
        QTest::newRow("beyond 64 bits") << "'tmdb':'99999999999999999999'"
                                        << "";
    }
    void tmdb()
    {
        QFETCH(QString, json);
        QFETCH(QString, id);
        const JsonObject r = row(("{" + json.toUtf8() + "}").constData());
        QCOMPARE(VodItem::fromJson(r).tmdbId, id);
        QCOMPARE(SeriesItem::fromJson(r).tmdbId, id);
    }

    void years_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("movie");
        QTest::addColumn<int>("series");
        // 1850 is refused, so the date is asked next and its leading four digits give 2011.
        QTest::newRow("year out of range, date in range")
            << "'name':'X','year':1850,'release_date':'2011-05-02'" << 2011 << 2011;
        QTest::newRow("number year") << "'name':'X','year':1995" << 1995 << 1995;
        QTest::newRow("trimmed") << "'name':'X','year':' 2001 '" << 2001 << 2001;
        QTest::newRow("too short") << "'name':'X','year':'19'" << 0 << 0;
        QTest::newRow("from the name") << "'name':'Movie (2004)','year':'n/a'" << 2004 << 2004;
        QTest::newRow("2036 falls to the name") << "'name':'Film 2010','year':2036" << 2010 << 2010;
        QTest::newRow("movie key releasedate") << "'name':'X','releasedate':'1999'" << 1999 << 0;
        // The two kinds differ in keys and in order: a series puts releaseDate (2001) ahead of
        // year (2005) while a movie takes the year, and the row above shows releasedate read for a
        // movie but not for a series.
        QTest::newRow("series key releaseDate first")
            << "'name':'X','year':'2005','releaseDate':'2001-01-01'" << 2005 << 2001;
        QTest::newRow("none") << "'name':'Movie'" << 0 << 0;
    }
    void years()
    {
        QFETCH(QString, json);
        QFETCH(int, movie);
        QFETCH(int, series);
        const JsonObject r = row(("{" + json.toUtf8() + "}").constData());
        QCOMPARE(VodItem::fromJson(r).year, movie);
        QCOMPARE(SeriesItem::fromJson(r).year, series);
    }

    void series()
    {
        // last_modified is a text and added a number here, and both must come out as integers. The
        // bracketed tag stays in the name and the folded name but is left out of the title key.
        const SeriesItem s = SeriesItem::fromJson(
            row("{'series_id':77,'name':' Dark [Dual Áudio] "
                "','category_id':'9','cover':'http://c/1.jpg','last_modified':'1600000000',"
                "'added':1500000000,'rating':8,'plot':'Time.','cast':'Louis Hofmann','director':'Baran bo Odar',"
                "'backdrop_path':['http://b/1.jpg','http://b/2.jpg']}"));
        QCOMPARE(s.id, u"77"_qs);
        QCOMPARE(s.name, u"Dark [Dual Áudio]"_qs);
        QCOMPARE(s.categoryId, u"9"_qs);
        QCOMPARE(s.cover, u"http://c/1.jpg"_qs);
        QCOMPARE(s.lastModified, qint64(1600000000));
        QCOMPARE(s.added, qint64(1500000000));
        QCOMPARE(s.rating, u"8"_qs);
        QCOMPARE(s.plot, u"Time."_qs);
        QCOMPARE(s.backdrop, u"http://b/1.jpg"_qs);
        QCOMPARE(s.titleKey, u"dark"_qs);
        QCOMPARE(s.foldedName, u"dark [dual audio]"_qs);
        QCOMPARE(s.foldedCredits, u"louishofmann,baranboodar"_qs);
    }

    void backdrop_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("backdrop");
        QTest::newRow("array") << "['http://b/1.jpg','http://b/2.jpg']"
                               << "http://b/1.jpg";
        QTest::newRow("text") << "'http://b/3.jpg'"
                              << "http://b/3.jpg";
        // A bare number is ignored, whereas a number as the first element of a list is turned into
        // text, as the row with [5] shows.
        QTest::newRow("number") << "5"
                                << "";
        QTest::newRow("empty array") << "[]"
                                     << "";
        QTest::newRow("array of a number") << "[5]"
                                           << "5";
        QTest::newRow("null") << "null"
                              << "";
    }
    void backdrop()
    {
        QFETCH(QString, value);
        QFETCH(QString, backdrop);
        const SeriesItem s = SeriesItem::fromJson(row(("{\"backdrop_path\":" + value.toUtf8() + "}").constData()));
        QCOMPARE(s.backdrop, backdrop);
    }

    void category()
    {
        // The id comes out as a text whether it was written as a number or a text, and the trim
        // touches the outer blanks of the name, not those around the bar.
        const Category c = Category::fromJson(row("{'category_id':12,'category_name':'  Filmes | Ação ','parent_id':3}"));
        QCOMPARE(c.id, u"12"_qs);
        QCOMPARE(c.name, u"Filmes | Ação"_qs);
        const Category bare = Category::fromJson(row("{'category_id':'4','parent_id':0}"));
        QCOMPARE(bare.id, u"4"_qs);
        QCOMPARE(bare.name, QString());
    }

    void build_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("live") << "live";
        QTest::newRow("vod") << "vod";
        QTest::newRow("series") << "series";
        QTest::newRow("live_cats") << "live_cats";
        QTest::newRow("vod_cats") << "vod_cats";
        QTest::newRow("series_cats") << "series_cats";
    }
    // One record per row, in row order, of the kind the part names; set replaces that part only.
    void build()
    {
        QFETCH(QString, part);
        // The rows carry the keys of every kind, so one fixture suits all six parts. The names run
        // b, a to show that nothing is sorted, and the empty object still yields a record, which
        // keeps the indexes in step with the input.
        const QList<JsonObject> in = rows({"{'stream_id':1,'series_id':1,'category_id':1,'name':'b','category_name':'b'}",
                                           "{'stream_id':2,'series_id':2,'category_id':2,'name':'a','category_name':'a'}",
                                           "{}"});
        const CatalogPart p = Catalog::build(part, in);
        QCOMPARE(p.name, part);
        QCOMPARE(p.count(), 3);
        // A part carries exactly one of the four lists; the three category parts share cats and
        // differ by name.
        const int kinds = int(bool(p.live)) + int(bool(p.vod)) + int(bool(p.series)) + int(bool(p.cats));
        QCOMPARE(kinds, 1);

        Catalog c;
        QSignalSpy spy(&c, &Catalog::changed);
        // Raw addresses can be compared because the part's list already exists while the catalog
        // still holds its first ones, so the new list cannot reuse an old address.
        const auto before = std::array<const void *, 6>{c.live().get(),    c.liveCats().get(), c.vod().get(),
                                                        c.vodCats().get(), c.series().get(),   c.seriesCats().get()};
        c.set(p);
        const auto after = std::array<const void *, 6>{c.live().get(),    c.liveCats().get(), c.vod().get(),
                                                       c.vodCats().get(), c.series().get(),   c.seriesCats().get()};
        const qsizetype at = catalogParts().indexOf(part);
        // catalogParts() walks live, live_cats, vod_cats, series_cats, vod, series; the accessors above
        // are live, liveCats, vod, vodCats, series, seriesCats.
        const int slot[] = {0, 1, 3, 5, 2, 4};
        // For vod_cats the index in catalogParts() is 2 and slot[2] is 3, the place of vodCats in
        // both arrays. That entry has to change and the other five have to keep their pointer.
        for (int i = 0; i < 6; ++i) {
            if (i == slot[at])
                QVERIFY(after[i] != before[i]);
            else
                QCOMPARE(after[i], before[i]);
        }
        // set() stays silent, which lets a caller put in several parts and signal once through
        // notify().
        QCOMPARE(spy.count(), 0);

        if (p.live) {
            QCOMPARE(p.live->at(0).id, u"1"_qs);
            QCOMPARE(p.live->at(1).name, u"a"_qs);
            QCOMPARE(p.live->at(2).id, QString());
        } else if (p.vod) {
            QCOMPARE(p.vod->at(0).id, u"1"_qs);
            QCOMPARE(p.vod->at(1).titleKey, u"a"_qs);
        } else if (p.series) {
            QCOMPARE(p.series->at(0).id, u"1"_qs);
            QCOMPARE(p.series->at(1).name, u"a"_qs);
        } else {
            QCOMPARE(p.cats->at(0).id, u"1"_qs);
            QCOMPARE(p.cats->at(1).name, u"a"_qs);
        }
    }

    void holder()
    {
        // A new catalog holds empty lists, not null ones, so it can be read before anything is
        // loaded.
        Catalog c;
        for (const auto *l : {c.live().get()})
            QVERIFY(l && l->isEmpty());
        QVERIFY(c.liveCats() && c.vod() && c.vodCats() && c.series() && c.seriesCats());
        QVERIFY(c.vod()->isEmpty() && c.series()->isEmpty() && c.seriesCats()->isEmpty());
        QVERIFY(c.pending.isEmpty() && c.failed.isEmpty());
        QVERIFY(!c.at.has_value());

        // A part that a refresh replaced is told by identity; the old list stays valid for its holders.
        c.set(Catalog::build(u"vod"_qs, rows({"{'stream_id':1,'name':'One'}"})));
        // This handle shares ownership: after the next set() it still holds the list with One,
        // while the catalog answers with Two.
        const SharedList<VodItem> first = c.vod();
        c.set(Catalog::build(u"vod"_qs, rows({"{'stream_id':2,'name':'Two'}"})));
        QVERIFY(c.vod() != first);
        QCOMPARE(first->at(0).name, u"One"_qs);
        QCOMPARE(c.vod()->at(0).name, u"Two"_qs);

        // An unknown name and a part without a list.
        const SharedList<VodItem> current = c.vod();
        c.set(Catalog::build(u"episodes"_qs, rows({"{'category_id':1}"})));
        QCOMPARE(c.vod(), current);
        // A part with no list empties the movies and does not null them, so vod() can still be
        // dereferenced afterwards.
        CatalogPart empty;
        empty.name = u"vod"_qs;
        c.set(empty);
        QVERIFY(c.vod() && c.vod()->isEmpty());

        QSignalSpy spy(&c, &Catalog::changed);
        c.notify();
        QCOMPARE(spy.count(), 1);
    }
};

// The class has Q_OBJECT in a .cpp file, so the code moc generates for it is included after it.
// The records need no GUI, hence the main function without one.
QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
