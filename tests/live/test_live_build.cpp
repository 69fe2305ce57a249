// LiveGroups::build against the grouping done one name at a time, as documented (split, upper case,
// clean name and badge per stream, plain maps, stable sorts): over the fake server's catalogs as the
// catalog worker builds them (with their prepared name work) and over odd names, with the name work
// prepared and done by the build itself, grouping on and off, on one thread and split over several.
#include "core/catalog/list_cache.h"
#include "core/catalog/row_ranges.h"
#include "core/live/live_groups.h"
#include "core/text/text.h"
#include "support/fake_xtream.h"

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// The order matters because split takes the first tag in the list that fits. With "HD" ahead of
// "FULL HD", the name "News FULL HD" would lose only "HD" and leave "News FULL" as its base.
QStringList defaultTags()
{
    QStringList tags{"FHD",    "HD",        "SD",        "4K",        "UHD",     "FHD ALT", "HD ALT", "UHD ALT",
                     "SD ALT", "HD ALT 01", "HD ALT 02", "FHD H265",  "FHD²",    "HD²",     "SD²",    "4K²",
                     "FHD³",   "HD³",       "SD³",       "FHD H265²", "FULL HD", "FHD2",    "HD2",    "SD2"};
    return LiveGroups::sortByLength(tags);
}

// The reference: every step of the documented build on its own, nothing shared or precomputed.
struct RefVariant
{
    // Borrowed from the stream list given to referenceDump, so a variant may be read only while
    // that list is alive and unchanged.
    const LiveStream *stream;
    // The label starts equal to the tag and is overwritten later by labelRef or by the badge of a
    // lone variant.
    QString tag, label;
    int rank = 0;
    bool alt = false;
    qsizetype index = 0;
};

// A channel of the reference. Its variants are positions and not pointers, because the variant
// vector grows while channels are being filled and a growing vector moves its elements.
struct RefGroup
{
    QString key, base, title, badge, icon;
    bool raw = false, hasArchive = false;
    // Set only with grouping on and a tag found; the dump prints "-" when it is missing, so a
    // missing key and an empty one stay apart.
    std::optional<QString> qualityKey;
    QList<qsizetype> variants;  // into the variant list
    QString firstId, bestId;
};

// A hash that remembers the order in which its keys were first asked for. QHash iterates in no
// defined order, while the dump compares the order of categories, ids and sets too.
struct OrderedKeys
{
    QStringList order;
    QHash<QString, QList<qsizetype>> values;
    // Creates an empty list on first use. The reference points into the hash, so it must not be
    // kept across a call that adds another key to the same object.
    QList<qsizetype> &at(const QString &key)
    {
        if (!values.contains(key))
            order.append(key);
        return values[key];
    }
};

// Sorts positions by the order the build itself uses. The sort is stable, so variants that compare
// equal stay in the order they had in the stream list.
void sortRef(QList<qsizetype> &vs, const std::vector<RefVariant> &all)
{
    std::stable_sort(vs.begin(), vs.end(), [&all](qsizetype a, qsizetype b) {
        LiveVariant va(*all[size_t(a)].stream, all[size_t(a)].tag, all[size_t(a)].index);
        LiveVariant vb(*all[size_t(b)].stream, all[size_t(b)].tag, all[size_t(b)].index);
        return LiveGroups::_variantOrder(va, vb);
    });
}

// Must run after sortRef: distinctLabels numbers repeats by their place in the list, so the tags
// HD, HD, HD 2 in play order become HD, HD 3, HD 2.
void labelRef(const QList<qsizetype> &vs, std::vector<RefVariant> &all)
{
    QStringList tags;
    for (qsizetype v : vs)
        tags.append(all[size_t(v)].tag);
    const QStringList labels = LiveGroups::distinctLabels(tags);
    for (qsizetype i = 0; i < vs.size(); ++i)
        all[size_t(vs[i])].label = labels[i];
}

// Texts are joined into new lines, never appended to: the streams' texts are slices of large text
// blocks, and a slice written to detaches into a copy as large as its offset in its block.
QString variantText(const RefVariant &v)
{
    // The fields and their order must match the overload for LiveVariant below, or equal variants
    // would compare as different. The flag prints as 0 or 1.
    return QStringList{
        v.stream->id, v.tag, v.label, QString::number(v.rank), QString::number(v.alt), QString::number(v.index)}
        .join(u':');
}

// Works in three passes: assign streams to channels and sets, finish each channel, then label the
// sets. Only then is the text written, because the set pass still changes labels that the channel
// lines print.
QStringList referenceDump(const QList<LiveStream> &streams, const QStringList &tags, bool grouping)
{
    std::vector<RefVariant> all;
    std::vector<RefGroup> groups;
    QHash<QString, qsizetype> groupByKey;
    OrderedKeys byCategory, byId, sets;
    for (qsizetype i = 0; i < streams.size(); ++i) {
        const LiveStream &st = streams[i];
        // With grouping off the tag list is empty, so no tag is found and the base is the whole
        // name with its blanks collapsed.
        const auto [base, tag] = LiveGroups::split(st.name, grouping ? tags : QStringList());
        // A channel without a tag is keyed by id alone, so "Sport 2" and "Sport 2 " with id 12
        // share "id|12". A tagged one is keyed by category and upper-cased base, which joins
        // "Straße HD" and "STRASSE FHD" of category a under "g|a|STRASSE".
        const QString key = tag.isEmpty() ? QStringLiteral("id|") + st.id
                                          : QStringLiteral("g|") + st.categoryId + u'|' + base.toUpper();
        if (!groupByKey.contains(key)) {
            RefGroup g;
            g.key = key;
            g.base = base;
            g.raw = !grouping;
            // The size before the push below is the position the new channel will get, so the key
            // and the category entry must be stored first.
            groupByKey.insert(key, qsizetype(groups.size()));
            byCategory.at(st.categoryId).append(qsizetype(groups.size()));
            groups.push_back(g);
        }
        const qsizetype gi = groupByKey.value(key);
        all.push_back({&st, tag, tag, LiveGroups::rank(tag), LiveGroups::isAlt(tag), i});
        groups[size_t(gi)].variants.append(qsizetype(all.size()) - 1);
        QList<qsizetype> &owner = byId.at(st.id);
        // The last stream with an id decides which channel the id leads to, while the id keeps the
        // place where it was first seen.
        owner = {gi};
        if (grouping && !tag.isEmpty()) {
            // The set key leaves the category out, so the same channel in two categories gives two
            // groups but a single set.
            const QString qk = QStringLiteral("q|") + base.toUpper();
            groups[size_t(gi)].qualityKey = qk;
            sets.at(qk).append(qsizetype(all.size()) - 1);
        }
    }
    for (RefGroup &g : groups) {
        const LiveStream &first = *all[size_t(g.variants.first())].stream;
        // Read before the sort below: until then the first variant is the earliest in the stream
        // list, afterwards it is the best one.
        g.firstId = first.id;
        sortRef(g.variants, all);
        g.bestId = all[size_t(g.variants.first())].stream->id;
        for (qsizetype v : g.variants) {
            const LiveStream &s = *all[size_t(v)].stream;
            // Runs over the sorted variants, so the icon comes from the best variant that has one.
            // In category a of the odd rows, "News\tFHD" gives n.png ahead of the s.png of "News
            // SD".
            if (g.icon.isEmpty() && !s.icon.isEmpty())
                g.icon = s.icon;
            g.hasArchive = g.hasArchive || s.hasArchive;
        }
        // A lone variant takes its badge from the full stream name and not from its tag, and that
        // badge becomes its label as well. The title comes from the base when tagged, from the
        // name with only blanks collapsed when raw, and otherwise from the cleaned name.
        if (g.variants.size() == 1) {
            g.title = g.qualityKey ? cleanChannelName(g.base)
                      : g.raw      ? text::squash(first.name)
                                   : cleanChannelName(first.name);
            g.badge = LiveGroups::singleBadge(first.name);
            all[size_t(g.variants.first())].label = g.badge;
        } else {
            g.title = cleanChannelName(g.base);
            labelRef(g.variants, all);
            // After the sort this is the tag of the best variant. The badge is its quality word,
            // so "FHD H265" shows as "FHD"; a tag without such a word, like "ALT", is shown as it
            // is.
            const QString &tag = all[size_t(g.variants.first())].tag;
            const QString word = LiveGroups::qualityWord(tag);
            g.badge = word.isEmpty() ? tag : word;
        }
    }
    // Sets come after the channels because both label the same variants and the set has the last
    // word: a lone "HD" in a second category ends as "HD 2". The channel badges were fixed before
    // and keep "HD".
    for (const QString &qk : std::as_const(sets.order)) {
        QList<qsizetype> &vs = sets.values[qk];
        sortRef(vs, all);
        if (vs.size() > 1)
            labelRef(vs, all);
        else
            all[size_t(vs.first())].label = LiveGroups::singleBadge(all[size_t(vs.first())].stream->name);
    }

    // Four kinds of lines: categories, each followed by its channels, then ids, then sets.
    // buildDump has to write the same kinds in the same order, since the two lists are compared
    // line by line.
    QStringList out;
    for (const QString &cat : std::as_const(byCategory.order)) {
        out << QStringLiteral("category ") + cat;
        for (qsizetype gi : byCategory.values[cat]) {
            const RefGroup &g = groups[size_t(gi)];
            QStringList vs;
            for (qsizetype v : g.variants)
                vs << variantText(all[size_t(v)]);
            out << QStringList{g.key,
                               g.base,
                               QString::number(g.raw),
                               g.qualityKey.value_or(QStringLiteral("-")),
                               g.title,
                               g.badge,
                               g.icon,
                               QString::number(g.hasArchive),
                               g.firstId,
                               g.bestId,
                               vs.join(u',')}
                       .join(u'|');
        }
    }
    for (const QString &id : std::as_const(byId.order))
        out << QStringList{QStringLiteral("id"), id, QStringLiteral("->"), groups[size_t(byId.values[id].first())].key}.join(
            u' ');
    for (const QString &qk : std::as_const(sets.order)) {
        QStringList vs;
        for (qsizetype v : sets.values[qk])
            vs << variantText(all[size_t(v)]);
        out << QStringList{QStringLiteral("set"), qk, vs.join(u',')}.join(u' ');
    }
    return out;
}

// Counterpart of the reference overload, with sourceIndex in the place of index.
QString variantText(const LiveVariant &v)
{
    return QStringList{
        v.stream->id, v.tag, v.label, QString::number(v.rank), QString::number(v.alt), QString::number(v.sourceIndex)}
        .join(u':');
}

// Walks the maps by position and not by key, so a build that holds the right entries in another
// order gives a different dump.
QStringList buildDump(const LiveBuild &b)
{
    QStringList out;
    for (qsizetype c = 0; c < b.byCategory.size(); ++c) {
        out << QStringLiteral("category ") + b.byCategory.keyAt(c);
        for (const LiveGroupPtr &g : b.byCategory.valueAt(c)) {
            QStringList vs;
            for (const LiveVariantPtr &v : g->variants)
                vs << variantText(*v);
            out << QStringList{g->key,
                               g->base,
                               QString::number(g->raw),
                               g->qualityKey.value_or(QStringLiteral("-")),
                               g->title,
                               g->badge,
                               g->icon,
                               QString::number(g->hasArchive),
                               g->first->id,
                               g->best->id,
                               vs.join(u',')}
                       .join(u'|');
        }
    }
    for (qsizetype i = 0; i < b.byId.size(); ++i)
        out << QStringList{QStringLiteral("id"), b.byId.keyAt(i), QStringLiteral("->"), b.byId.valueAt(i)->key}.join(u' ');
    for (qsizetype i = 0; i < b.sets.size(); ++i) {
        QStringList vs;
        for (const LiveVariantPtr &v : b.sets.valueAt(i).variants)
            vs << variantText(*v);
        out << QStringList{QStringLiteral("set"), b.sets.keyAt(i), vs.join(u',')}.join(u' ');
    }
    return out;
}

// The live part as the catalog worker builds it from the fake server's answer.
QList<LiveStream> fakeServerLive(int count, quint32 seed)
{
    const QByteArray body = FakeXtream::generate(count, 0, 0, seed).value(QStringLiteral("get_live_streams"));
    // A body that can't be parsed or holds no live part ends as an empty list, so a caller that
    // relies on rows has to check for them.
    const std::optional<listcache::PartLoad> load = listcache::parsePart(body, QStringLiteral("live"));
    return load && load->models.live ? *load->models.live : QList<LiveStream>();
}

// The name keys are left as constructed, which is what the "by hand" rows rely on to have the
// build do the name work.
LiveStream odd(const QString &id, const QString &name, const QString &cat, const QString &icon = {})
{
    LiveStream s;
    s.id = id;
    s.name = name;
    s.categoryId = cat;
    s.icon = icon;
    // Marks ids 7, 17 and 27 of the odd rows. Stream 27 sits among other "News HD" streams of
    // category a, so the flag has to reach the channel from one variant out of several.
    s.hasArchive = id.endsWith(u'7');
    return s;
}

// Names that take every branch: blanks and tabs to collapse, letters whose upper case is longer (ß) or
// not ASCII, source numbers, superscripts, names that are only a tag, repeated ids, the same channel
// in two categories, codec and alternative words, characters outside the basic plane.
QList<LiveStream> oddRows()
{
    return {odd("1", " News  HD ", "a"),
            odd("2", "News\tFHD", "a", "n.png"),
            odd("3", "news hd", "b"),
            odd("4", "Straße HD", "a"),
            odd("5", "STRASSE FHD", "a"),
            odd("6", "Ñandú hd", "a"),
            odd("7", "HD", "a"),
            odd("8", "HD 2", "a"),
            odd("9", "News HD²", "c"),
            odd("10", "News HD2", "c"),
            odd("11", "News HD 2", "c"),
            odd("12", "Sport 2", "a"),
            odd("13", "", "a"),
            odd("14", "   ", "a"),
            odd("15", "News FHD Alternativo", "a"),
            odd("16", "News H.265", "a"),
            odd("17", "Ação FHD H265", "d"),
            odd("18", "Ação FHD H265²", "d"),
            odd("12", "Sport 2 ", "a"),
            odd("19", "News HD ALT", "a"),
            odd("20", "News SD", "a", "s.png"),
            odd("21", "📺 Kids HD", "e"),
            odd("22", "📺 KIDS FHD", "e"),
            odd("23", "Cine UHD ALT", "e"),
            odd("24", "Cine 4K", "e"),
            odd("25", "Cine 4K²", "e"),
            odd("3", "news hd", "b"),
            odd("26", "News HD", "a"),
            odd("27", "News HD", "a"),
            odd("28", "News HD", "b"),
            odd("29", "ǅemal FULL HD", "a"),
            odd("30", "Rede HD 02", "a"),
            odd("31", "Rede HD ALT 01", "a"),
            odd("32", "Rede  hd  alt  02", "a"),
            odd("33", "Max\u00a0HD", "a"),
            odd("34", "Max HD\u2079", "a")};
}

// One channel in many categories with repeated and numbered quality tags: the labels of its set are
// renumbered around the numbered ones given, in sets of a few labels and of more than a few dozen.
QList<LiveStream> repeatRows()
{
    // Eleven suffixes in three rounds give 33 rows. With the 40 numbered and 5 plain ones below,
    // 78 rows share the base "Max" and so meet in one set when the default tags group them.
    const QStringList suffixes{" HD", " HD", " HD 2", " HD", " HD 3", " FHD", " HD 5", " FHD", " HD²", " HD 4", " fhd 2"};
    QList<LiveStream> out;
    int id = 1;
    for (int round = 0; round < 3; ++round) {
        for (const QString &suffix : suffixes) {
            out << odd(QString::number(id), "Max" + suffix, QString::number(id % 7));
            ++id;
        }
    }
    // With "HD 2" to "HD 40" all given, a repeated "HD" can't take any number up to 40.
    for (int k = 1; k <= 40; ++k, ++id)
        out << odd(QString::number(id), "Max HD " + QString::number(k), QString::number(k % 5));
    for (int k = 0; k < 5; ++k, ++id)
        out << odd(QString::number(id), "Max HD", "x");
    // Each row has a category of its own, so each channel has one variant and numbering can happen
    // only in the set, where 2 and 3 are already taken.
    for (const char *name : {"Rede HD", "Rede HD", "Rede HD 2", "Rede HD", "Rede HD 3"}) {
        out << odd(QString::number(id), name, "r" + QString::number(id));
        ++id;
    }
    return out;
}

// The list is taken by value, so the caller's rows keep their prepared keys and the same server
// list can serve both kinds of test row.
QList<LiveStream> withoutNameKeys(QList<LiveStream> streams)
{
    for (LiveStream &s : streams)
        s.nameKeys = LiveNameKeys();
    return streams;
}

QList<LiveStream> withNameKeys(QList<LiveStream> streams)
{
    for (LiveStream &s : streams)
        s.nameKeys = LiveNameKeys::of(s.name);
    return streams;
}

}  // namespace

class TestLiveBuild : public QObject
{
    Q_OBJECT
private slots:
    void sameAsPerName_data()
    {
        QTest::addColumn<QList<LiveStream>>("streams");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("grouping");
        QTest::addColumn<int>("threads");
        const QList<LiveStream> server = fakeServerLive(3000, 7);
        // Two empty dumps would compare equal, so an empty server list must stop the test here.
        QVERIFY(!server.isEmpty());
        // Without prepared keys here, the two rows made from this list would test the same path.
        QVERIFY(server.first().nameKeys.ready);
        const QList<LiveStream> other = fakeServerLive(1500, 11);
        const QStringList fewTags{"HD", "FHD", "HD ALT"};
        // Four threads taking a few rows at a time: streams, channels and sets fall across their chunks.
        for (int threads : {1, 4}) {
            // Nine lists, two grouping modes and two thread counts make 36 rows; the mode and the
            // thread count go into the row name so that names stay unique.
            for (bool grouping : {true, false}) {
                const char *g = grouping ? "grouping" : "raw";
                // Returns a pointer because the lambda's deduced return type would drop the
                // reference, and QTestData can't be copied.
                const auto row = [&](const char *what) { return &(QTest::addRow("%s, %s, %d threads", what, g, threads)); };
                *row("server, worker's records") << server << defaultTags() << grouping << threads;
                *row("server, names worked in the build") << withoutNameKeys(server) << defaultTags() << grouping << threads;
                *row("second server") << other << defaultTags() << grouping << threads;
                *row("odd rows, prepared") << withNameKeys(oddRows()) << defaultTags() << grouping << threads;
                *row("odd rows, by hand") << oddRows() << defaultTags() << grouping << threads;
                *row("odd rows, few tags") << withNameKeys(oddRows()) << fewTags << grouping << threads;
                *row("odd rows, no tags") << withNameKeys(oddRows()) << QStringList() << grouping << threads;
                *row("repeated tags, prepared") << withNameKeys(repeatRows()) << defaultTags() << grouping << threads;
                *row("repeated tags, by hand") << repeatRows() << defaultTags() << grouping << threads;
            }
        }
    }
    void sameAsPerName()
    {
        QFETCH(QList<LiveStream>, streams);
        QFETCH(QStringList, tags);
        QFETCH(bool, grouping);
        QFETCH(int, threads);
        const QStringList expected = referenceDump(streams, tags, grouping);
        rowranges::setThreads(threads, threads > 1 ? 3 : 0);
        const QStringList got = buildDump(*LiveGroups::build(shareList(streams), tags, grouping));
        // The thread setting lives outside the build. It is put back before the comparisons, since
        // a failing QCOMPARE returns at once and would leave it set for the tests that follow.
        rowranges::setThreads(0);
        // Equal sizes keep expected[i] in range below, and comparing line by line then names the
        // first line that differs.
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QCOMPARE(got[i], expected[i]);
    }

    // Channels and variants made on other threads keep the stream list alive after their build, and let it
    // go with the last of them.
    void keptBeyondTheBuild()
    {
        rowranges::setThreads(4, 16);
        auto list = shareList(fakeServerLive(2000, 5));
        std::weak_ptr<const QList<LiveStream>> watch = list;
        LiveGroupPtr group;
        LiveVariantPtr variant;
        {
            auto b = LiveGroups::build(list, defaultTags(), true);
            // From here the build and what it made are the only holders of the list.
            list.reset();
            const QList<LiveGroupPtr> &last = b->byCategory.values().last();
            // The last channel of the last category and a variant reached from the first channel
            // there are kept, to hold two separate handles with the build gone.
            group = last.last();
            variant = b->setOf(*last.first()).variants.last();
        }
        rowranges::setThreads(0);
        QVERIFY(!watch.expired());
        QVERIFY(!group->variants.isEmpty());
        QCOMPARE(group->variants.first()->stream.get(), group->best.get());
        QVERIFY(!variant->stream->id.isEmpty());
        group.reset();
        // The variant alone has to be enough to keep the list.
        QVERIFY(!watch.expired());
        variant.reset();
        QTRY_VERIFY_WITH_TIMEOUT(watch.expired(), 5000);  // the build itself is freed on a thread of its own
    }

    // A build let go of on the GUI thread is freed on another, with the stream list it held last; let go
    // of anywhere else, it is freed there and then.
    void releasedOffTheGuiThread()
    {
        using DiedOn = std::shared_ptr<std::atomic<std::thread::id>>;
        const auto listDyingOn = [](DiedOn diedOn) {
            // A shared pointer runs its deleter on the thread that drops the last reference, so
            // the recorded id tells where the list was freed.
            const auto dies = [diedOn](const QList<LiveStream> *l) {
                *diedOn = std::this_thread::get_id();
                delete l;
            };
            return SharedList<LiveStream>(new QList<LiveStream>(fakeServerLive(300, 3)), dies);
        };
        // Holds the id of no thread until the deleter runs, which is what the wait below looks
        // for. It is shared with the deleter, so it still exists if that runs after the test has
        // returned.
        auto onGui = std::make_shared<std::atomic<std::thread::id>>();
        {
            LiveBuildPtr b = LiveGroups::build(listDyingOn(onGui), defaultTags(), true);
            QVERIFY(!b->byCategory.isEmpty());
        }
        QTRY_VERIFY_WITH_TIMEOUT(*onGui != std::thread::id(), 5000);
        QVERIFY(*onGui != std::this_thread::get_id());

        auto elsewhere = std::make_shared<std::atomic<std::thread::id>>();
        std::thread::id helper;
        // The join makes the helper's id and the recorded one visible here. No waiting is needed
        // afterwards, because the build is released inside the lambda on the helper itself.
        std::thread([&] {
            helper = std::this_thread::get_id();
            LiveBuildPtr b = LiveGroups::build(listDyingOn(elsewhere), defaultTags(), true);
        }).join();
        QCOMPARE(elsewhere->load(), helper);
    }

    // The worker's name work is the one the grouping functions do on the name.
    void nameKeysOfWorker()
    {
        // The server rows carry the keys stored by the parse, the odd rows the ones made by
        // LiveNameKeys::of, so both ways of preparing a name are compared.
        for (const LiveStream &s : fakeServerLive(500, 3) + withNameKeys(oddRows())) {
            QVERIFY(s.nameKeys.ready);
            QCOMPARE(s.nameKeys.squashed, text::squash(s.name));
            // Upper case is taken after collapsing blanks and may be longer than the squashed
            // text: "Straße HD" has 9 characters and "STRASSE HD" has 10, so positions in one
            // don't carry over to the other.
            QCOMPARE(s.nameKeys.upper, text::squash(s.name).toUpper());
            QCOMPARE(s.nameKeys.clean, cleanChannelName(s.name));
            QCOMPARE(s.nameKeys.badge, LiveGroups::singleBadge(s.name));
        }
    }
};

// The main function creates a core application, whose event loop the waiting checks run. The moc
// include is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLiveBuild)
#include "test_live_build.moc"
