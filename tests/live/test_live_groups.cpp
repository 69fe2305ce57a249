/*
 * Checks live channel grouping on small inputs whose results are written out by hand, from reading
 * tags and splitting names, through the build of channels and quality sets, to families, play
 * order and initials. Text rules are run as data tables, where a row holds an input and its
 * expected result. Build tests feed a few streams through LiveGroups::build and read the maps it
 * returns, while the family and play order tests mostly make their variants directly and need no
 * build. Lists of variants are reduced to ids or labels before comparing, so order is checked
 * along with content. The tests share no state and can run in any order.
 */
#include "core/json/json.h"
#include "core/live/live_groups.h"

#include <QtTest>

namespace {

// The built-in tags, longest first, as the session hands them to the build.
QStringList defaultTags()
{
    QStringList tags{"FHD",    "HD",        "SD",        "4K",        "UHD",     "FHD ALT", "HD ALT", "UHD ALT",
                     "SD ALT", "HD ALT 01", "HD ALT 02", "FHD H265",  "FHD²",    "HD²",     "SD²",    "4K²",
                     "FHD³",   "HD³",       "SD³",       "FHD H265²", "FULL HD", "FHD2",    "HD2",    "SD2"};
    // Tags of equal length keep the order given here, which the checks on the sorted list below
    // rely on.
    return LiveGroups::sortByLength(tags);
}

// The name keys are not filled in, so builds from these rows work the names out themselves. Rows
// that don't name a category all land in "1".
LiveStream stream(const QString &id, const QString &name, const QString &cat = "1", const QString &icon = {},
                  bool archive = false)
{
    LiveStream s;
    s.id = id;
    s.name = name;
    s.categoryId = cat;
    s.icon = icon;
    s.hasArchive = archive;
    return s;
}

// Labels come out in variant order, so one comparison covers both the sorting and the numbering.
QStringList labelsOf(const LiveVariantList &vs)
{
    QStringList out;
    for (const auto &v : vs)
        out.append(v->label);
    return out;
}

QStringList idsOf(const LiveVariantList &vs)
{
    QStringList out;
    for (const auto &v : vs)
        out.append(v->stream->id);
    return out;
}

// Variants with ids "0", "1", ... carrying the given tags.
QList<LiveVariantPtr> variantsTagged(const QStringList &tags)
{
    QList<LiveVariantPtr> out;
    for (qsizetype i = 0; i < tags.size(); ++i)
        out.append(std::make_shared<LiveVariant>(stream(QString::number(i), "Ch " + tags[i]), tags[i], i));
    return out;
}

}  // namespace

class TestLiveGroups : public QObject
{
    Q_OBJECT
private slots:
    // --- Tags -------------------------------------------------------------------------------------------

    void parseTags_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("tags");
        // Text is cut at commas, blanks are trimmed and collapsed, and letters are raised. The
        // second HD and the empty piece after the last comma are dropped, which leaves two tags.
        QTest::newRow("text") << QByteArray(R"(" hd ,Full  HD,HD,")") << QStringList{"HD", "FULL HD"};
        // Numbers and booleans in an array count as their text, so 1 gives "1" and true gives
        // "TRUE". The null is skipped, and "FHD" is a repeat of "fhd" once raised.
        QTest::newRow("array") << QByteArray(R"([1, "fhd", null, " sd ", "FHD", true])")
                               << QStringList{"1", "FHD", "SD", "TRUE"};
        // Only text and arrays carry tags; a bare number, an object or null gives an empty list
        // and not an error.
        QTest::newRow("number") << QByteArray("7") << QStringList{};
        QTest::newRow("object") << QByteArray(R"({"a": "HD"})") << QStringList{};
        QTest::newRow("null") << QByteArray("null") << QStringList{};
        QTest::newRow("accented") << QByteArray(R"("ação hd")") << QStringList{"AÇÃO HD"};
    }
    void parseTags()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, tags);
        const auto v = JsonValue::parse(json);
        // Stops on a mistyped table entry, since the value is dereferenced next.
        QVERIFY(v);
        QCOMPARE(LiveGroups::parseTags(*v), tags);
    }

    void sortByLength()
    {
        QStringList tags{"HD", "FHD ALT", "SD", "FHD", "UHD"};
        // FHD and UHD are equally long, as are HD and SD, and each pair keeps its given order.
        QCOMPARE(LiveGroups::sortByLength(tags), (QStringList{"FHD ALT", "FHD", "UHD", "HD", "SD"}));
        const QStringList d = defaultTags();
        QCOMPARE(d.size(), 24);
        // The first three have nine characters each and stand in list order; "FHD H265" has eight
        // and comes after them.
        QCOMPARE(d.mid(0, 4), (QStringList{"HD ALT 01", "HD ALT 02", "FHD H265²", "FHD H265"}));
        QCOMPARE(d.last(3), (QStringList{"HD", "SD", "4K"}));
    }

    void split_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("tag");
        const QStringList d = defaultTags();
        QTest::newRow("hd") << "News HD" << d << "News"
                            << "HD";
        QTest::newRow("fhd") << "News FHD" << d << "News"
                             << "FHD";
        QTest::newRow("alt") << "News HD ALT" << d << "News"
                             << "HD ALT";
        QTest::newRow("superscript") << "News HD²" << d << "News"
                                     << "HD²";
        QTest::newRow("h265") << "News FHD H265" << d << "News"
                              << "FHD H265";
        // Matching ignores case and collapses blanks. The base keeps its own lower case, while the
        // tag comes back as written in the tag list.
        QTest::newRow("lower case, blanks") << "  news \t  fhd  " << d << "news"
                                            << "FHD";
        // A number after a plain quality tag belongs to the tag, so numbered sources of a channel
        // share the base "News".
        QTest::newRow("source number") << "News HD 2" << d << "News"
                                       << "HD 2";
        QTest::newRow("source number two digits") << "News FHD 12" << d << "News"
                                                  << "FHD 12";
        QTest::newRow("glued number, a tag") << "News HD2" << d << "News"
                                             << "HD2";
        // "HD7" is not in the tag list, yet it splits like the listed "HD2": a digit glued to a
        // quality tag also counts as a source number.
        QTest::newRow("glued number, no tag") << "News HD7" << d << "News"
                                              << "HD7";
        // "HD ALT" is a listed tag but takes no source number, so the name stays whole and gets no
        // tag.
        QTest::newRow("number after non-quality tag") << "News HD ALT 3" << d << "News HD ALT 3"
                                                      << "";
        // A number counts only behind a quality tag, so a channel that is itself numbered keeps
        // its number.
        QTest::newRow("number alone") << "Sport 2" << d << "Sport 2"
                                      << "";
        // Taking the tag off would leave an empty base, so the name is kept as the base with no
        // tag. The next row shows the same for a tag with a number.
        QTest::newRow("only a tag") << "HD" << d << "HD"
                                    << "";
        QTest::newRow("only a tag and number") << "HD 2" << d << "HD 2"
                                               << "";
        // A tag has to stand as a word of its own, with a blank before it.
        QTest::newRow("tag glued to name") << "NewsHD" << d << "NewsHD"
                                           << "";
        QTest::newRow("grouping off") << "News  HD" << QStringList{} << "News HD"
                                      << "";
        // The list order decides and not the length: with "ALT" first, "HD" is left behind in the
        // base. The next row turns the list round and gets the whole "HD ALT".
        QTest::newRow("first tag wins") << "News HD ALT" << QStringList{"ALT", "HD ALT"} << "News HD"
                                        << "ALT";
        QTest::newRow("longest first") << "News HD ALT" << QStringList{"HD ALT", "ALT"} << "News"
                                       << "HD ALT";
        // "STRASSE" is one character longer than "Straße", so a cut position found in the
        // upper-cased name must not be used on the original as it is.
        QTest::newRow("expanding base") << "Straße HD 2" << d << "Straße"
                                        << "HD 2";
        // One original letter matches a two-letter tag, because "ß" is "SS" in upper case.
        QTest::newRow("expanding tag") << "a ß" << QStringList{"SS"} << "a"
                                       << "SS";
        // In upper case the whole name is the tag, so no base would remain and the name is
        // returned untouched.
        QTest::newRow("expanding, too short") << "ß" << QStringList{"SS"} << "ß"
                                              << "";
        QTest::newRow("empty") << "" << d << ""
                               << "";
    }
    void split()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, tags);
        QFETCH(QString, base);
        QFETCH(QString, tag);
        const auto [b, t] = LiveGroups::split(name, tags);
        QCOMPARE(b, base);
        QCOMPARE(t, tag);
    }

    // Ranks run from 4 for UHD and 4K over 3 for FHD and 2 for HD down to 1 for SD, with 0 for a
    // tag that names no quality.
    void tagProperties_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("rank");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QString>("word");
        QTest::newRow("uhd") << "UHD" << 4 << false << "UHD";
        QTest::newRow("4k lower") << "4k hevc" << 4 << false << "4K";
        // When both words are present 4K is the one shown, though the rank is the same.
        QTest::newRow("uhd with 4k") << "UHD 4K" << 4 << false << "4K";
        QTest::newRow("fhd") << "FHD" << 3 << false << "FHD";
        // "FULL HD" also ends in the word "HD", so the longer form has to be recognised first to
        // reach rank 3.
        QTest::newRow("full hd") << "FULL HD" << 3 << false << "FHD";
        QTest::newRow("fullhd") << "fullhd" << 3 << false << "FHD";
        // A trailing digit marks an alternative, and the last digit of a codec counts as one too.
        QTest::newRow("codec ends in digit") << "FHD H265" << 3 << true << "FHD";
        QTest::newRow("hd alt") << "HD ALT" << 2 << true << "HD";
        // Quality is found in either case, but "ALT" only in upper case. Tags read by parseTags
        // are already upper case.
        QTest::newRow("alt lower is not alt") << "hd alt" << 2 << false << "HD";
        QTest::newRow("numbered") << "HD 2" << 2 << true << "HD";
        QTest::newRow("superscript two") << "HD²" << 2 << true << "HD";
        QTest::newRow("superscript four") << "HD\u2074" << 2 << true << "HD";
        QTest::newRow("sd") << "SD" << 1 << false << "SD";
        QTest::newRow("alt only") << "ALT" << 0 << true << "";
        QTest::newRow("none") << "" << 0 << false << "";
    }
    void tagProperties()
    {
        QFETCH(QString, tag);
        QFETCH(int, rank);
        QFETCH(bool, alt);
        QFETCH(QString, word);
        QCOMPARE(LiveGroups::rank(tag), rank);
        QCOMPARE(LiveGroups::isAlt(tag), alt);
        QCOMPARE(LiveGroups::qualityWord(tag), word);
        // The constructor derives label, rank and alternative flag from the tag alone; the name
        // "x" plays no part.
        const LiveVariant v(stream("1", "x"), tag, 5);
        QCOMPARE(v.label, tag);
        QCOMPARE(v.rank, rank);
        QCOMPARE(v.alt, alt);
        QCOMPARE(v.sourceIndex, qsizetype(5));
    }

    void cleanAndBadge_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clean");
        QTest::addColumn<QString>("badge");
        QTest::newRow("hd") << "News HD"
                            << "News"
                            << "HD";
        // The badge shortens the long word to "ALT", while the clean name drops both trailing
        // words.
        QTest::newRow("alternativo") << "News HD Alternativo"
                                     << "News"
                                     << "HD ALT";
        // Trailing words are taken off one after another until an ordinary word is met, and
        // "h.265" is written "H265" in the badge.
        QTest::newRow("chain") << " News  fhd h.265 alt "
                               << "News"
                               << "FHD H265 ALT";
        QTest::newRow("hevc 4k") << "News 4K HEVC"
                                 << "News"
                                 << "4K HEVC";
        // Here the superscript ends the search, so nothing is removed and the badge is empty,
        // although split accepts "HD²" as a tag. The lone-channel rows further down show the
        // effect.
        QTest::newRow("superscript stops it") << "News HD²"
                                              << "News HD²"
                                              << "";
        QTest::newRow("glued") << "News HDX"
                               << "News HDX"
                               << "";
        // Only words at the end are removed.
        QTest::newRow("inner word kept") << "HD News"
                                         << "HD News"
                                         << "";
        // The last remaining word is never removed, so a title can't become empty this way.
        QTest::newRow("only a word") << "HD"
                                     << "HD"
                                     << "";
        QTest::newRow("plain") << "News"
                               << "News"
                               << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void cleanAndBadge()
    {
        QFETCH(QString, name);
        QFETCH(QString, clean);
        QFETCH(QString, badge);
        QCOMPARE(cleanChannelName(name), clean);
        QCOMPARE(LiveGroups::singleBadge(name), badge);
    }

    void distinctLabels_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("distinct");
        QTest::newRow("repeats") << QStringList{"HD", "HD", "FHD", "HD"} << QStringList{"HD", "HD 2", "FHD", "HD 3"};
        // The third label would be the second "HD", but "HD 2" is already given, so it takes 3.
        QTest::newRow("given number skipped") << QStringList{"HD", "HD 2", "HD"} << QStringList{"HD", "HD 2", "HD 3"};
        // Given labels are reserved before numbering starts: the second "HD" skips 2 although "HD
        // 2" comes only after it.
        QTest::newRow("number given later") << QStringList{"HD", "HD", "HD 2"} << QStringList{"HD", "HD 3", "HD 2"};
        // An empty label is numbered like any other, which leaves a blank in front of the number.
        QTest::newRow("empty labels") << QStringList{"", "", ""} << QStringList{"", " 2", " 3"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void distinctLabels()
    {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, distinct);
        QCOMPARE(LiveGroups::distinctLabels(labels), distinct);
    }

    // --- The build --------------------------------------------------------------------------------------

    void buildGroupsQualities()
    {
        const auto b = LiveGroups::build(
            shareList<LiveStream>({stream("1", "News HD", "7", "", true), stream("2", "News FHD", "7", "fhd.png")}),
            defaultTags(), true);
        QCOMPARE(b->byCategory.keys(), QStringList{"7"});
        const auto &groups = *b->byCategory.find("7");
        QCOMPARE(groups.size(), 1);
        const LiveGroup &g = *groups[0];
        QCOMPARE(g.key, QStringLiteral("g|7|NEWS"));
        QCOMPARE(g.base, QStringLiteral("News"));
        QVERIFY(!g.raw);
        // The FHD stream leads although it was listed second, because variants are sorted by rank.
        QCOMPARE(idsOf(g.variants), (QStringList{"2", "1"}));
        QCOMPARE(labelsOf(g.variants), (QStringList{"FHD", "HD"}));
        QCOMPARE(g.title, QStringLiteral("News"));
        QCOMPARE(g.badge, QStringLiteral("FHD"));
        QVERIFY(g.qualityKey);
        QCOMPARE(*g.qualityKey, QStringLiteral("q|NEWS"));
        QCOMPARE(g.first->id, QStringLiteral("1"));
        QCOMPARE(g.best->id, QStringLiteral("2"));
        // The icon comes from the FHD stream and the archive flag from the HD one, so the channel
        // collects both from its variants.
        QCOMPARE(g.icon, QStringLiteral("fhd.png"));
        QVERIFY(g.hasArchive);
        // Compares addresses: both ids must lead to the one channel object listed under the
        // category, not to an equal copy.
        QCOMPARE(b->byId.value("1").get(), &g);
        QCOMPARE(b->byId.value("2").get(), &g);
        QCOMPARE(b->sets.keys(), QStringList{"q|NEWS"});
    }

    void buildWithoutGrouping()
    {
        const auto b = LiveGroups::build(
            shareList<LiveStream>({stream("1", " News  HD "), stream("2", "News FHD Alternativo")}), defaultTags(), false);
        const auto &groups = *b->byCategory.find("1");
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0]->key, QStringLiteral("id|1"));
        QVERIFY(groups[0]->raw);
        // Without grouping the title keeps its quality word and only the blanks are collapsed.
        QCOMPARE(groups[0]->title, QStringLiteral("News HD"));
        QCOMPARE(groups[0]->badge, QStringLiteral("HD"));
        QCOMPARE(groups[0]->variants[0]->tag, QString());
        // The tag is empty, so the label is filled from the badge read off the name.
        QCOMPARE(groups[0]->variants[0]->label, QStringLiteral("HD"));
        QCOMPARE(groups[1]->title, QStringLiteral("News FHD Alternativo"));
        QCOMPARE(groups[1]->badge, QStringLiteral("FHD ALT"));
        QVERIFY(!groups[0]->qualityKey);
        QVERIFY(b->sets.isEmpty());
    }

    void buildAcrossCategories()
    {
        const auto b = LiveGroups::build(
            shareList<LiveStream>({stream("1", "News HD", "a"), stream("2", "Sport", "a"), stream("3", "News HD", "b")}),
            defaultTags(), true);
        QCOMPARE(b->byCategory.keys(), (QStringList{"a", "b"}));
        const LiveGroupPtr ga = b->byCategory.find("a")->at(0);
        const LiveGroupPtr gb = b->byCategory.find("b")->at(0);
        QCOMPARE(ga->key, QStringLiteral("g|a|NEWS"));
        QCOMPARE(gb->key, QStringLiteral("g|b|NEWS"));
        // "Sport" has no tag, so its key is made from its id and it gets no quality set.
        QCOMPARE(b->byCategory.find("a")->at(1)->key, QStringLiteral("id|2"));
        const LiveSet set = b->setOf(*gb);
        // The set reaches across categories, so asking with the channel of b also brings the
        // stream of a.
        QCOMPARE(idsOf(set.variants), (QStringList{"1", "3"}));
        QCOMPARE(labelsOf(set.variants), (QStringList{"HD", "HD 2"}));
        // One object per source: the set's label is the label the channel shows.
        QCOMPARE(set.variants[1].get(), gb->variants[0].get());
        QCOMPARE(gb->variants[0]->label, QStringLiteral("HD 2"));
        // The number belongs to the source within the set; the badge names the channel's quality
        // and stays without it.
        QCOMPARE(gb->badge, QStringLiteral("HD"));
        // A channel without a set gets a set of its own variants, not entered in the build.
        const LiveGroupPtr sport = b->byId.value("2");
        QCOMPARE(idsOf(b->setOf(*sport).variants), QStringList{"2"});
        QCOMPARE(b->sets.size(), 1);
    }

    void buildOrdersAlternativesLast()
    {
        const auto b = LiveGroups::build(shareList<LiveStream>({stream("1", "News HD ALT"), stream("2", "News SD"),
                                                                stream("3", "News HD"), stream("4", "News HD 2")}),
                                         defaultTags(), true);
        const LiveGroup &g = *b->byId.value("1");
        // Rank comes first, then plain before alternative, then source order. So the plain HD
        // leads, "HD ALT" and "HD 2" follow as listed, and SD is last although it is not an
        // alternative.
        QCOMPARE(idsOf(g.variants), (QStringList{"3", "1", "4", "2"}));
        QCOMPARE(labelsOf(g.variants), (QStringList{"HD", "HD ALT", "HD 2", "SD"}));
        QCOMPARE(g.badge, QStringLiteral("HD"));
        // first follows the stream list and best the sorted order, so the two differ here.
        QCOMPARE(g.first->id, QStringLiteral("1"));
        QCOMPARE(g.best->id, QStringLiteral("3"));
    }

    void buildSameIdWithoutTag()
    {
        const auto b = LiveGroups::build(shareList<LiveStream>({stream("7", "Sport 2"), stream("7", "Sport 2 ")}),
                                         defaultTags(), true);
        const auto &groups = *b->byCategory.find("1");
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0]->key, QStringLiteral("id|7"));
        // "Sport 2" carries no tag, so both labels start empty and the second gets the number 2
        // behind a blank.
        QCOMPARE(labelsOf(groups[0]->variants), (QStringList{"", " 2"}));
        QCOMPARE(groups[0]->badge, QString());
        QCOMPARE(groups[0]->title, QStringLiteral("Sport 2"));
        QCOMPARE(b->byId.value("7").get(), groups[0].get());
        QCOMPARE(b->byId.size(), 1);
    }

    void buildLoneTagged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("badge");
        QTest::newRow("hd") << "News HD"
                            << "News"
                            << "HD"
                            << "HD";
        // split finds the tag "HD²" and gives the title its base "News", but the badge is read
        // from the full name, where the superscript hides the quality. Both label and badge stay
        // empty.
        QTest::newRow("superscript") << "News HD²"
                                     << "News"
                                     << ""
                                     << "";
        // No tag matches "ALTERNATIVO": an ungrouped channel whose badge still names its quality.
        QTest::newRow("untagged alternativo") << "News HD Alternativo"
                                              << "News"
                                              << "HD ALT"
                                              << "HD ALT";
    }
    void buildLoneTagged()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, badge);
        const auto b = LiveGroups::build(shareList<LiveStream>({stream("1", name)}), defaultTags(), true);
        const LiveGroup &g = *b->byId.value("1");
        QCOMPARE(g.title, title);
        QCOMPARE(g.variants[0]->label, label);
        QCOMPARE(g.badge, badge);
    }

    void buildKeepsItsStreams()
    {
        auto list = shareList<LiveStream>({stream("1", "News HD"), stream("2", "News FHD")});
        std::weak_ptr<const QList<LiveStream>> watch = list;
        LiveVariantPtr kept;
        {
            auto b = LiveGroups::build(list, defaultTags(), true);
            list.reset();
            // The caller's handle is gone, so the build itself must hold the list.
            QVERIFY(!watch.expired());
            // The same list object is held, not a copy of it.
            QCOMPARE(b->streams.get(), watch.lock().get());
            kept = b->byId.value("2")->variants[0];
        }
        // A variant held beyond its build still reads its stream.
        QVERIFY(!watch.expired());
        QCOMPARE(kept->stream->name, QStringLiteral("News FHD"));
        kept.reset();
        QTRY_VERIFY_WITH_TIMEOUT(watch.expired(), 5000);  // the build itself is freed on a thread of its own
    }

    void buildEmpty()
    {
        // A null list gives a build with empty maps and not a null build, so the maps can be read
        // without a check.
        const auto b = LiveGroups::build(nullptr, defaultTags(), true);
        QVERIFY(b->byCategory.isEmpty());
        QVERIFY(b->byId.isEmpty());
        QVERIFY(b->sets.isEmpty());
    }

    // --- Families and play order ------------------------------------------------------------------------

    void families()
    {
        // Ranked variants are joined by rank, so "HD" and "HD ALT" become one family. Unranked
        // ones are joined by tag, which gives "ALT" and the empty tag a family each.
        const auto vs = variantsTagged({"FHD", "HD", "HD ALT", "SD", "ALT", "", "ALT"});
        const auto fs = LiveGroups::families(vs);
        QStringList labels;
        for (const auto &f : fs)
            labels.append(f.label);
        QCOMPARE(labels, (QStringList{"FHD", "HD", "SD", "ALT", ""}));
        QCOMPARE(idsOf(fs[1].variants), (QStringList{"1", "2"}));
        QCOMPARE(idsOf(fs[3].variants), (QStringList{"4", "6"}));
        QCOMPARE(fs[3].rank, 0);
        // Counts families in the order they were started: FHD, HD and SD take 0 to 2, and "ALT"
        // takes 3. The second "ALT" joins the existing one.
        QCOMPARE(fs[3].createdIndex, 3);
        QCOMPARE(fs[4].createdIndex, 4);
        QCOMPARE(LiveGroups::familyOf(fs, "2"), 1);
        // An id found nowhere gives -1, and sourceIndex answers the same for an id of another
        // family.
        QCOMPARE(LiveGroups::familyOf(fs, "9"), -1);
        QCOMPARE(LiveGroups::sourceIndex(fs[1], "2"), 1);
        QCOMPARE(LiveGroups::sourceIndex(fs[1], "0"), -1);
    }

    void familyLabels_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("label");
        QTest::newRow("uhd") << QStringList{"UHD"} << "UHD";
        // One 4K variant is enough to name the whole family 4K, even when a UHD variant comes
        // first.
        QTest::newRow("uhd and 4k") << QStringList{"UHD", "4K HEVC"} << "4K";
        QTest::newRow("4k lower") << QStringList{"uhd 4k"} << "4K";
    }
    void familyLabels()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, label);
        const auto fs = LiveGroups::families(variantsTagged(tags));
        QCOMPARE(fs.size(), 1);
        QCOMPARE(fs[0].label, label);
    }

    void familyWithUntaggedLabel()
    {
        // An untagged unranked family is named by its first variant's label.
        auto b = LiveGroups::build(shareList<LiveStream>({stream("5", "Sport HD Alternativo")}), defaultTags(), true);
        const auto fs = LiveGroups::families(b->byId.value("5")->variants);
        QCOMPARE(fs.size(), 1);
        // The rank comes from the tag, which is empty here, so the "HD" in the label doesn't raise
        // it.
        QCOMPARE(fs[0].rank, 0);
        QCOMPARE(fs[0].label, QStringLiteral("HD ALT"));
    }

    void nextSourceAndPick()
    {
        const auto fs = LiveGroups::families(variantsTagged({"HD", "HD ALT", "HD 2", "FHD"}));
        // Families are sorted by rank, so FHD takes position 0 although its variant was listed
        // last, and HD follows with ids 0, 1 and 2.
        const LiveFamily &hd = fs[1];
        QCOMPARE(LiveGroups::nextSource(hd, "0")->stream->id, QStringLiteral("1"));
        QCOMPARE(LiveGroups::nextSource(hd, "2")->stream->id, QStringLiteral("0"));  // wraps
        QCOMPARE(LiveGroups::nextSource(hd, "3")->stream->id, QStringLiteral("0"));  // not in it
        QCOMPARE(LiveGroups::nextSource(fs[0], "3")->stream->id, QStringLiteral("3"));  // one variant
        // An empty family has no source to offer, so the result is null and must be checked before
        // use.
        QVERIFY(!LiveGroups::nextSource(LiveFamily{}, "3"));

        QCOMPARE(LiveGroups::familyPick(hd, "HD 2")->stream->id, QStringLiteral("2"));
        // A text that matches neither a label nor a tag picks the first variant, and so does an
        // empty one.
        QCOMPARE(LiveGroups::familyPick(hd, "nothing")->stream->id, QStringLiteral("0"));
        QCOMPARE(LiveGroups::familyPick(hd, "")->stream->id, QStringLiteral("0"));

        // A label match wins over an earlier tag match.
        LiveFamily f;
        auto byTag = std::make_shared<LiveVariant>(stream("t", "x"), "HD 2", 0);
        byTag->label = "Backup";
        auto byLabel = std::make_shared<LiveVariant>(stream("l", "x"), "HD", 1);
        byLabel->label = "HD 2";
        f.variants = {byTag, byLabel};
        QCOMPARE(LiveGroups::familyPick(f, "HD 2")->stream->id, QStringLiteral("l"));
        // No label reads "HD" here, so the tag decides and the second variant is picked again.
        QCOMPARE(LiveGroups::familyPick(f, "HD")->stream->id, QStringLiteral("l"));
    }

    void familyPickOnBuiltLabels()
    {
        // Labels given by a build: a repeated "HD" skips the "HD 2" that a numbered source carries.
        auto b = LiveGroups::build(
            shareList<LiveStream>({stream("a", "News HD"), stream("b", "News HD"), stream("c", "News HD 2")}), defaultTags(),
            true);
        const auto set = b->setOf(*b->byId.value("a"));
        // In play order the tags are HD, HD and HD 2. The numbered one keeps its label, so the
        // repeat becomes "HD 3" and each label names a single source.
        QCOMPARE(labelsOf(set.variants), (QStringList{"HD", "HD 3", "HD 2"}));
        const auto fs = LiveGroups::families(set.variants);
        QCOMPARE(LiveGroups::familyPick(fs[0], "HD 3")->stream->id, QStringLiteral("b"));
        QCOMPARE(LiveGroups::familyPick(fs[0], "HD 2")->stream->id, QStringLiteral("c"));
    }

    void rememberKey()
    {
        // Blanks are trimmed at the ends but kept inside, so the double blank survives. The set
        // keys of a build come from a base whose blanks are collapsed, so a base from there gives
        // the matching key.
        QCOMPARE(LiveGroups::rememberKey("  News  Brasil "), QStringLiteral("q|NEWS  BRASIL"));
        QCOMPARE(LiveGroups::rememberKey(""), QStringLiteral("q|"));
    }

    void playOrder_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("preferred");  // index or -1
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QStringList>("order");  // ids
        const QStringList mix{"SD", "HD", "FHD", "4K", "ALT", "HD ALT"};
        // Play order is not the sort order of the variants: HD comes first with its alternative,
        // then FHD, SD, 4K and last the unranked "ALT".
        QTest::newRow("by rank") << mix << -1 << "" << QStringList{"1", "5", "2", "0", "3", "4"};
        // The remembered source moves to the front and the rest keep their usual order.
        QTest::newRow("remembered label") << mix << -1 << "FHD" << QStringList{"2", "1", "5", "0", "3", "4"};
        QTest::newRow("remembered matches nothing") << mix << -1 << "UHD" << QStringList{"1", "5", "2", "0", "3", "4"};
        // The preferred source goes first and the remembered one is then ignored: "FHD" stays
        // behind both HD sources.
        QTest::newRow("preferred leads") << mix << 3 << "FHD" << QStringList{"3", "1", "5", "2", "0", "4"};
        QTest::newRow("single ignores remembered") << QStringList{"SD"} << -1 << "SD" << QStringList{"0"};
    }
    void playOrder()
    {
        QFETCH(QStringList, tags);
        QFETCH(int, preferred);
        QFETCH(QString, remembered);
        QFETCH(QStringList, order);
        const auto vs = variantsTagged(tags);
        QCOMPARE(idsOf(LiveGroups::playOrder(vs, preferred >= 0 ? vs[preferred] : nullptr, remembered)), order);
    }

    void playOrderRememberedTag()
    {
        // The remembered text matches no label, only a tag.
        auto vs = variantsTagged({"HD", "HD 2", "FHD"});
        // The copy keeps id "1" and the tag "HD 2" and changes only the label, so label and tag
        // can be matched separately.
        auto relabelled = std::make_shared<LiveVariant>(*vs[1]);
        relabelled->label = "Backup";
        vs[1] = relabelled;
        QCOMPARE(idsOf(LiveGroups::playOrder(vs, nullptr, "HD 2")), (QStringList{"1", "0", "2"}));
        // The same source is also found by its new label.
        QCOMPARE(idsOf(LiveGroups::playOrder(vs, nullptr, "Backup")), (QStringList{"1", "0", "2"}));
    }

    // --- Initials ---------------------------------------------------------------------------------------

    void channelInitials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // "Canal" is skipped as a stop word, so only "Brasil" gives a letter.
        QTest::newRow("stop word skipped") << "Canal Brasil"
                                           << "B";
        QTest::newRow("three pieces") << "Fox Sports 2"
                                      << "FS2";
        // A two-letter piece in second place is dropped, while the next row keeps the same piece
        // in third place.
        QTest::newRow("two letters second") << "SBT SP"
                                            << "S";
        QTest::newRow("two letters third kept") << "Rede Vida SP"
                                                << "RVS";
        QTest::newRow("only stop words") << "TV"
                                         << "TV";
        // When only stop words are left, the initials are the first two characters of the name
        // without its blanks, in upper case.
        QTest::newRow("stop words, blanks removed") << "tv hd"
                                                    << "TV";
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("blanks only") << "   "
                                     << "?";
        // The leading blank makes an empty first piece. "SP" then stands third and not second, and
        // is kept.
        QTest::newRow("leading blank shifts pieces") << " Band SP"
                                                     << "BS";
        // "BC" is dropped as a two-letter second piece, and the limit of three then cuts off F.
        QTest::newRow("at most three") << "A BC D E F"
                                       << "ADE";
        QTest::newRow("accented") << "ação são paulo"
                                  << "ASP";
        QTest::newRow("punctuation splits") << "Bom-Dia"
                                            << "BD";
        // Without letters or digits there are no pieces, so the first two characters of the name
        // are used.
        QTest::newRow("symbols only") << "★★★"
                                      << "★★";
        QTest::newRow("surrogate pair kept whole") << "a\U0001F4FA"
                                                   << "A";
        // Two UTF-16 units are taken here too, and one emoji fills both, so a single whole one
        // remains.
        QTest::newRow("emoji fallback") << "\U0001F4FA\U0001F4FA"
                                        << "\U0001F4FA";
    }
    void channelInitials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        // The leading colons are needed: inside the class the plain name means this test slot,
        // which hides the global function.
        QCOMPARE(::channelInitials(name), initials);
    }
};

// A core application is enough, as nothing here draws. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLiveGroups)
#include "test_live_groups.moc"
