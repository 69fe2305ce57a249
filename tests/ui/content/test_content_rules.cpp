#include "ui/content/content_rules.h"

#include "support/ui/fake_texts.h"

#include <QtTest>

// QtTest stores column values in the meta-type system, so the list type has to be declared before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(QList<TmdbPick>)

namespace {

// "id:name:category:tmdb:year"
VodItem item(const QString &desc)
{
    // Fields left off the end take defaults: "a:Alpha" is category 1 with no tmdb id and year 0. A
    // field that is present but empty stays empty, as the tmdb id in "a:Alpha:1::2012". A name
    // cannot contain a colon.
    const QStringList f = desc.split(QLatin1Char(':'));
    VodItem v;
    v.id = f.value(0);
    v.name = f.value(1);
    v.categoryId = f.value(2, QStringLiteral("1"));
    v.tmdbId = f.value(3);
    v.year = f.value(4).toInt();
    // The key is derived here because the matching reads it from the item through an accessor.
    v.titleKey = titleKey(v.name);
    return v;
}

// "tmdb:title:original:year"
TmdbPick pick(const QString &desc)
{
    // "10:Alpha::0" is id 10, title Alpha, no original title and year 0, which stands for an
    // unknown year. Missing numbers also become 0.
    const QStringList f = desc.split(QLatin1Char(':'));
    return TmdbPick{f.value(0).toLongLong(), f.value(1), f.value(2), f.value(3).toLongLong()};
}

// Builds the items, runs the matching over them and returns only the ids, in the order of the
// result, so a row can state its expectation as a short list.
QStringList featuredIds(const QList<TmdbPick> &picks, const QStringList &items)
{
    QList<VodItem> list;
    for (const QString &s : items)
        list.append(item(s));
    // Category 9 is the adult one that rows use to have an item rejected by its category rather
    // than by its title.
    const QList<Category> cats{{QStringLiteral("1"), QStringLiteral("Ação")},
                               {QStringLiteral("9"), QStringLiteral("Adultos")}};
    // The matching reads an item only through these accessors, in the order category, key, name,
    // tmdb id, year. Key, name and tmdb id are all strings, so swapping two of them would still
    // compile and match on the wrong field.
    const QList<VodItem> out = featuredFromTmdb(
        picks, list, cats, [](const VodItem &v) { return v.categoryId; }, [](const VodItem &v) { return v.titleKey; },
        [](const VodItem &v) { return v.name; }, [](const VodItem &v) { return v.tmdbId; },
        [](const VodItem &v) { return qint64(v.year); });
    QStringList ids;
    for (const VodItem &v : out)
        ids.append(v.id);
    return ids;
}

LiveStream stream(const QString &id, const QString &name, const QString &cat)
{
    LiveStream s;
    s.id = id;
    s.name = name;
    s.categoryId = cat;
    return s;
}

}  // namespace

class TestContentRules : public QObject
{
    Q_OBJECT

private slots:
    // versionLabel depends on these texts: it expects "Subtitled" for a known tag and the bare
    // lookup key for an unknown one.
    void initTestCase() { installFakeTexts(); }

    void adultRules_data()
    {
        // Each name is judged by two rules: the first column is the one for category names, the
        // second the stricter one for titles. In these rows a name that the title rule flags is
        // also flagged by the category rule, but not the other way round.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("category");
        QTest::addColumn<bool>("title");
        QTest::newRow("Adultos") << "Adultos" << true << true;
        QTest::newRow("XXX Brasil") << "XXX Brasil" << true << true;
        QTest::newRow("Porno") << "Porno" << true << true;
        QTest::newRow("Sexy Hot") << "Sexy Hot" << true << true;
        QTest::newRow("SEXYHOT upper") << "SEXYHOT" << true << true;
        QTest::newRow("+18 Filmes") << "+18 Filmes" << true << true;
        QTest::newRow("Filmes 18+") << "Filmes 18+" << true << true;
        // "Adult" running on into more letters is enough for a category but not for a title.
        // "Pornografia" further down differs: there the longer word is flagged by both rules.
        QTest::newRow("Adulthood Stories") << "Adulthood Stories" << true << false;
        QTest::newRow("Pornografia em debate") << "Pornografia em debate" << true << true;
        QTest::newRow("Pornô, accent after porn") << "Filme Pornô" << true << true;
        QTest::newRow("Xxxholic") << "Xxxholic" << true << false;
        QTest::newRow("ERÓTICA upper accent") << "ERÓTICA" << true << true;
        QTest::newRow("eróticos") << "Contos eróticos" << true << true;
        QTest::newRow("Erotic") << "Erotic Nights" << true << true;
        // An accented letter must count as a letter. If Á were taken for a word boundary, the xxx
        // after it would look like a word of its own and the title rule would flag it.
        QTest::newRow("accented letter before") << "ÁxxxB" << true << false;
        QTest::newRow("accented letter after") << "Adultério" << true << false;
        // A digit directly before the word blocks both rules, unlike a letter before it, which
        // blocks only the title rule.
        QTest::newRow("digit before") << "9nsfw" << false << false;
        QTest::newRow("punctuation around") << "[NSFW]" << true << true;
        QTest::newRow("Only Fans") << "Only Fans VIP" << true << true;
        QTest::newRow("camgirls") << "CamGirls" << true << true;
        // The 18 counts as an age mark only when it stands apart with its plus sign; here it is
        // the end of a longer number.
        QTest::newRow("1918 is a year") << "Vintage 1918" << false << false;
        QTest::newRow("plain") << "Família e Ação" << false << false;
        QTest::newRow("empty") << "" << false << false;
        // A lone surrogate must not make the pattern fail to match.
        QTest::newRow("lone surrogate") << QString(QStringLiteral("Porn ") + QChar(0xD800)) << true << true;
        // The other half of the pair: broken text must not be flagged just because it is broken.
        QTest::newRow("lone surrogate clean") << QString(QStringLiteral("News ") + QChar(0xDC00)) << false << false;
    }

    void adultRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, category);
        QFETCH(bool, title);
        // The category column goes with isAdultName and the title column with isAdultText.
        QCOMPARE(isAdultName(name), category);
        QCOMPARE(isAdultText(name), title);
    }

    void adultCategory()
    {
        // Id 1 is listed twice, first with a clean name and then with an adult one, to fix which
        // entry counts. An unknown id and an empty list are both answered with false.
        const QList<Category> cats{{QStringLiteral("1"), QStringLiteral("Filmes")},
                                   {QStringLiteral("2"), QStringLiteral("XXX")},
                                   {QStringLiteral("1"), QStringLiteral("Porn")}};
        QVERIFY(isAdultCategory(cats, u"2"));
        QVERIFY(!isAdultCategory(cats, u"1"));  // the first with the id decides
        QVERIFY(!isAdultCategory(cats, u"7"));
        QVERIFY(!isAdultCategory({}, u"2"));
    }

    void featured_data()
    {
        QTest::addColumn<QList<TmdbPick>>("picks");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no picks") << QList<TmdbPick>{} << QStringList{"a:Alpha"} << QStringList{};
        // Item "a" matches by title and comes first in the list, yet "b" wins because it carries
        // the pick's tmdb id.
        QTest::newRow("by tmdb id before title")
            << QList<TmdbPick>{pick("10:Alpha::0")} << QStringList{"a:Alpha", "b:Other:1:10"} << QStringList{"b"};
        // "x" has the right id but is in the adult category, so it is passed over. The pick is not
        // lost: it goes on to the title key and finds "a", which has no tmdb id of its own.
        QTest::newRow("adult category item matched by key to a clean one")
            << QList<TmdbPick>{pick("10:Alpha::0")} << QStringList{"x:Alpha:9:10", "a:Alpha"} << QStringList{"a"};
        QTest::newRow("adult category item only: skipped")
            << QList<TmdbPick>{pick("10:Alpha::0")} << QStringList{"x:Alpha:9:10"} << QStringList{};
        // The category is clean here; the item's own title is what rules it out, even with a
        // matching id.
        QTest::newRow("adult title skipped")
            << QList<TmdbPick>{pick("10:Hot::0")} << QStringList{"x:Sexy Hot:1:10"} << QStringList{};
        // Catalogue and TMDB years may differ by one: 2010 accepts 2011, while the next row shows
        // that 2012 is too far.
        QTest::newRow("year 2010 takes 2011")
            << QList<TmdbPick>{pick("10:Alpha::2010")} << QStringList{"a:Alpha:1::2011"} << QStringList{"a"};
        QTest::newRow("year 2010 not 2012")
            << QList<TmdbPick>{pick("10:Alpha::2010")} << QStringList{"a:Alpha:1::2012"} << QStringList{};
        // A year of 0 on either side matches anything: the first pick has no year against an item
        // of 2012, the second is 1999 against an item without one.
        QTest::newRow("unknown years match") << QList<TmdbPick>{pick("10:Alpha::0"), pick("11:Beta::1999")}
                                             << QStringList{"a:Alpha:1::2012", "b:Beta:1::0"} << QStringList{"a", "b"};
        // An item with a different tmdb id is another title, even if the names are equal. The key
        // is a fallback only for items that state no id.
        QTest::newRow("other tmdb id never by key")
            << QList<TmdbPick>{pick("10:Alpha::0")} << QStringList{"a:Alpha:1:11"} << QStringList{};
        // The pick's title Alfa finds nothing, so its original title Alpha is used. It matches
        // only if the key of "Alpha (2001)" leaves out the year in brackets.
        QTest::newRow("original title key")
            << QList<TmdbPick>{pick("10:Alfa:Alpha:0")} << QStringList{"a:Alpha (2001)"} << QStringList{"a"};
        // An item is used once. The first pick takes "a" by its id; the repeated pick cannot have
        // it again and takes "b", whose key drops the 4K.
        QTest::newRow("same pick twice, two items") << QList<TmdbPick>{pick("10:Alpha::0"), pick("10:Alpha::0")}
                                                    << QStringList{"a:Alpha:1:10", "b:Alpha 4K"} << QStringList{"a", "b"};
        // With no second item left, the repeated pick adds nothing, so an item does not appear
        // twice.
        QTest::newRow("same pick twice, one item")
            << QList<TmdbPick>{pick("10:Alpha::0"), pick("10:Alpha::0")} << QStringList{"a:Alpha:1:10"} << QStringList{"a"};
        // Pick 1 is "1:T1::0" and its item "i1:Other:1:1": the names differ on purpose, so the
        // match rests on the id alone. All 30 picks have a match, and only the first 20 are kept,
        // in pick order.
        QList<TmdbPick> thirty;
        QStringList many, first20;
        for (int i = 1; i <= 30; ++i) {
            thirty.append(pick(QStringLiteral("%1:T%1::0").arg(i)));
            many.append(QStringLiteral("i%1:Other:1:%1").arg(i));
            if (i <= 20)
                first20.append(QStringLiteral("i%1").arg(i));
        }
        QTest::newRow("30 picks give 20") << thirty << many << first20;
    }

    void featured()
    {
        QFETCH(QList<TmdbPick>, picks);
        QFETCH(QStringList, items);
        QFETCH(QStringList, expected);
        QCOMPARE(featuredIds(picks, items), expected);
    }

    void homeChannelKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("bare") << "Globo"
                              << "globo";
        // A country tag in brackets is dropped, as is a prefix ending in a colon or a bar. The
        // rows below mark the limits: two or three letters are a tag, one or four are part of the
        // name.
        QTest::newRow("bracket tag") << "[BR] Globo"
                                     << "globo";
        QTest::newRow("bracket three") << "[BRA]Globo"
                                       << "globo";
        QTest::newRow("colon prefix") << "BR: Globo"
                                      << "globo";
        QTest::newRow("bar prefix") << "BR | Globo"
                                    << "globo";
        // Both forms can follow each other, so stripping the bracket tag must not end the search
        // for a prefix.
        QTest::newRow("tag then prefix") << "[BR] BR: Globo"
                                         << "globo";
        // Once the tag is kept, its brackets are treated like other punctuation and become blanks,
        // which leaves "b globo".
        QTest::newRow("one letter in brackets stays") << "[B] Globo"
                                                      << "b globo";
        QTest::newRow("four letters stay") << "BRAZ: Globo"
                                           << "braz globo";
        // Accents are removed, letters lowered, and each run of blanks and punctuation becomes one
        // blank, with none left at the ends.
        QTest::newRow("accents and punctuation") << "  Ação!!  Premium.  "
                                                 << "acao premium";
        QTest::newRow("digits kept") << "SporTV-2"
                                     << "sportv 2";
        // A name of punctuation alone gives an empty key. homeLive checks that such a name finds
        // nothing, even when a channel has the very same name.
        QTest::newRow("nothing left") << "!!!"
                                      << "";
    }

    void homeChannelKey()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        // The leading :: is needed because the test slot has the same name and would hide the free
        // function. The same goes for the other slots named after the function they test.
        QCOMPARE(::homeChannelKey(name), key);
    }

    void homeLive()
    {
        const QStringList tags{QStringLiteral("HD")};
        // Streams 4 and 5 are adult by name in a clean category, 6 is adult by its category alone,
        // and 7 has an empty key. Only the Globo and Band entries may reach the row.
        const SharedList<LiveStream> streams = shareList(QList<LiveStream>{
            stream("1", "Globo HD", "2"), stream("2", "Globo", "1"), stream("3", "Band", "2"), stream("4", "Hot XXX", "1"),
            stream("5", "Sexy Hot", "1"), stream("6", "Private", "3"), stream("7", "!!!", "1")});
        LiveBuildPtr build = LiveGroups::build(streams, tags, true);
        const SharedList<Category> cats = shareList(QList<Category>{{QStringLiteral("1"), QStringLiteral("Abertos")},
                                                                    {QStringLiteral("2"), QStringLiteral("Notícias")},
                                                                    {QStringLiteral("3"), QStringLiteral("Adultos")}});
        // The first two names reduce to the same key, "globo", and must give one entry between
        // them. "Nowhere" matches no channel.
        const QStringList names{"BR: GLOBO", "[BR] Globo", "Band", "!!!", "Sexy Hot", "Private", "Nowhere"};

        // The counter covers the whole process and may already be above zero, so each check below
        // is relative to this value.
        const int before = _homeIndexBuilds();
        QVERIFY(homeLiveFromPanel({}, build, cats, tags).isEmpty());
        QCOMPARE(_homeIndexBuilds(), before);  // no names, no index

        const QList<LiveGroupPtr> row = homeLiveFromPanel(names, build, cats, tags);
        QStringList ids;
        for (const LiveGroupPtr &g : row)
            ids.append(g->first->id);
        // The category order decides between the two Globo channels; adult ones never appear.
        QCOMPARE(ids, (QStringList{"2", "3"}));
        QCOMPARE(_homeIndexBuilds(), before + 1);

        homeLiveFromPanel(names, build, cats, tags);
        QCOMPARE(_homeIndexBuilds(), before + 1);  // same build, same list, same tags
        // The content is equal but the shared object is new. The index is rebuilt all the same,
        // because the list is recognised by its identity and not by comparing its categories.
        const SharedList<Category> sameContent = shareList(QList<Category>(*cats));
        homeLiveFromPanel(names, build, sameContent, tags);
        QCOMPARE(_homeIndexBuilds(), before + 2);  // another list object
        // Build and categories are those of the previous call, so only the different tags can
        // cause this rebuild.
        homeLiveFromPanel(names, build, sameContent, QStringList{"HD", "SD"});
        QCOMPARE(_homeIndexBuilds(), before + 3);
        build = LiveGroups::build(streams, tags, true);
        homeLiveFromPanel(names, build, sameContent, tags);
        QCOMPARE(_homeIndexBuilds(), before + 4);  // a new build
    }

    void homeLiveCap()
    {
        QList<LiveStream> list;
        QStringList names;
        // Each of the 25 names differs from its channel only in case, so all would match and the
        // size of 20 comes from the cap alone.
        for (int i = 0; i < 25; ++i) {
            list.append(stream(QString::number(i), QStringLiteral("Ch %1").arg(i), "1"));
            names.append(QStringLiteral("ch %1").arg(i));
        }
        const LiveBuildPtr build = LiveGroups::build(shareList(list), {}, true);
        const auto cats = shareList(QList<Category>{{QStringLiteral("1"), QStringLiteral("All")}});
        QCOMPARE(homeLiveFromPanel(names, build, cats, {}).size(), 20);
    }

    void formatLeft_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // The shortest text is one minute: zero, negative times and anything that rounds down to
        // zero minutes are raised to it.
        QTest::newRow("0") << qint64(0) << "1 min";
        QTest::newRow("negative") << qint64(-90000) << "1 min";
        QTest::newRow("29,999") << qint64(29999) << "1 min";
        // 90,000 ms is 1.5 minutes, and a half is rounded up to 2.
        QTest::newRow("90,000 halves up") << qint64(90000) << "2 min";
        QTest::newRow("45 min") << qint64(45 * 60000) << "45 min";
        QTest::newRow("59.4 min") << qint64(3564000) << "59 min";
        // Rounding comes before the split into hours: 59.5 minutes becomes 60 and then "1h".
        // Choosing the form first would print "60 min".
        QTest::newRow("59.5 min is 1h") << qint64(3570000) << "1h";
        QTest::newRow("3,600,000") << qint64(3600000) << "1h";
        // 65 minutes is one hour and five, with the minutes padded to two digits. A whole hour
        // drops the minutes altogether, as in the row above.
        QTest::newRow("3,900,000") << qint64(3900000) << "1h 05min";
        QTest::newRow("2h 30") << qint64(150 * 60000) << "2h 30min";
        // Hours are not folded into days, so the count simply goes past 24.
        QTest::newRow("30h") << qint64(30 * 3600000ll) << "30h";
    }

    void formatLeft()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(::formatLeft(ms), text);
    }

    void ratingText_data()
    {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("pt");
        QTest::addColumn<QString>("en");
        // 7.25 is an exact tie in binary, where rounding half to even would give 7.2; the rule
        // asks for 7.3.
        QTest::newRow("7.25 tie") << "7.25"
                                  << "7,3"
                                  << "7.3";
        // The double nearest to 1.45 lies slightly below it, so plain formatting to one decimal
        // would give 1.4. The expected 1.5 follows the decimal text as written.
        QTest::newRow("1.45 tie") << "1.45"
                                  << "1,5"
                                  << "1.5";
        // This must stay 1.4. Rounding in two steps, first to 1.45 and then to 1.5, would be
        // wrong.
        QTest::newRow("1.44999") << "1.44999"
                                 << "1,4"
                                 << "1.4";
        QTest::newRow("7") << "7"
                           << "7,0"
                           << "7.0";
        QTest::newRow("8.1 with blanks") << " 8.1\t"
                                         << "8,1"
                                         << "8.1";
        QTest::newRow("9.96 carries") << "9.96"
                                      << "10,0"
                                      << "10.0";
        // The test for "no rating" looks at the value before rounding: 0.04 is above zero, so it
        // is shown, although it reads as 0.0.
        QTest::newRow("0.04 rounds to 0.0") << "0.04"
                                            << "0,0"
                                            << "0.0";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("0") << "0"
                           << ""
                           << "";
        QTest::newRow("-3") << "-3"
                            << ""
                            << "";
        QTest::newRow("abc") << "abc"
                             << ""
                             << "";
        // Only a point is read as the decimal mark, even for Portuguese, where the output uses a
        // comma.
        QTest::newRow("comma is not a number") << "7,5"
                                               << ""
                                               << "";
        QTest::newRow("inf") << "inf"
                             << ""
                             << "";
        QTest::newRow("nan") << "nan"
                             << ""
                             << "";
    }

    void ratingText()
    {
        QFETCH(QString, rating);
        QFETCH(QString, pt);
        QFETCH(QString, en);
        QCOMPARE(::ratingText(rating, u"pt"), pt);
        QCOMPARE(::ratingText(rating, u"en"), en);
    }

    void versionLabel_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("label");
        QTest::newRow("4k") << "4k"
                            << "4K";
        QTest::newRow("fullhd") << "fullhd"
                                << "Full HD";
        QTest::newRow("atmos") << "atmos"
                               << "Atmos";
        // This label comes from the installed texts.
        QTest::newRow("translated") << "leg"
                                    << "Subtitled";
        // A tag without a text shows the lookup key, "fl_ver_" followed by the tag, so the label
        // is not left blank.
        QTest::newRow("unknown shows the key") << "zzz"
                                               << "fl_ver_zzz";
    }

    void versionLabel()
    {
        QFETCH(QString, tag);
        QFETCH(QString, label);
        QCOMPARE(::versionLabel(tag), label);
    }

    void columnAfterChange_data()
    {
        QTest::addColumn<QStringList>("oldKeys");
        QTest::addColumn<QStringList>("newKeys");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        const QStringList abc{"a", "b", "c"};
        // The focus follows the item, not the position: index 1 was "b", and "b" now stands at 2.
        QTest::newRow("insert before") << abc << QStringList{"x", "a", "b", "c"} << 1 << 2;
        // "b" is gone, so the index is kept and now points at "c", the item that moved into its
        // place.
        QTest::newRow("focused item gone") << abc << QStringList{"a", "c"} << 1 << 1;
        QTest::newRow("empty") << abc << QStringList{} << 1 << 0;
        // An index outside the old list names no item, so it is only clamped: 5 becomes 2, the
        // last of three, and -1 in the next row becomes 0.
        QTest::newRow("index past the end") << abc << QStringList{"x", "y", "z"} << 5 << 2;
        QTest::newRow("negative index") << abc << QStringList{"x"} << -1 << 0;
    }

    void columnAfterChange()
    {
        QFETCH(QStringList, oldKeys);
        QFETCH(QStringList, newKeys);
        QFETCH(int, index);
        QFETCH(int, expected);
        // QCOMPARE wants the same type on both sides, hence the cast to int.
        QCOMPARE(int(::columnAfterChange(oldKeys, newKeys, index)), expected);
    }

    void metaLine()
    {
        // Asks for the same rules through a ContentRules object, the form that has methods for a
        // whole meta line.
        ContentRules rules;
        QCOMPARE(rules.metaText({"", "2019", ""}), QStringLiteral("2019"));
        QCOMPARE(rules.metaText({"2019", "1h 40min", "Drama"}), QStringLiteral("2019 · 1h 40min · Drama"));
        QCOMPARE(rules.ratingText(QStringLiteral("8.1"), QStringLiteral("pt")), QStringLiteral("8,1"));
        // A poster card keeps the meta line's room for a raw rating that reads as nothing.
        QVERIFY(rules.hasMeta({}, QStringLiteral("0")));
        QVERIFY(!rules.hasMeta({}, QString()));
        // Compared with channelInitials rather than fixed letters, so a card and a channel cannot
        // come to show different initials for one name.
        QCOMPARE(rules.initials(QStringLiteral("Jornal Nacional")), channelInitials(QStringLiteral("Jornal Nacional")));
    }
};

// These rules need no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestContentRules)
#include "test_content_rules.moc"
