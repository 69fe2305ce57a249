/*
 * Checks the rules that decide which categories and entries a user may browse, using one small
 * category list shared by the tests. Hidden ids and the adult unlock are turned into a BrowseRules
 * value, and browseAllowed then answers for a category id. The two list helpers, one looking
 * entries up by id and one matching text, receive that answer as a callback, so the same rules
 * filter both. Each test is a table of rows, and the expected lists also fix the order of the
 * results.
 */
#include "ui/content/browse_rules.h"

#include <QtTest>
#include <memory>

namespace {

Category category(const char *id, const char *name)
{
    Category c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    return c;
}

const QList<Category> &cats()
{
    // Ids 2, 4 and 5 count as adult by their names alone, through a word or the +18 mark.
    static const QList<Category> list{
        category("1", "Notícias"),           category("2", "XXX Adultos"), category("3", "Esportes"),
        category("4", "Filmes +18"),         category("2", "Kids"),  // a repeat: the first "2" decides
        category("5", "Adult Swim Cartoons")};
    return list;
}

// A minimal entry type local to this test. The helpers under test know nothing about it and reach
// its fields through the lambdas passed to them.
struct Entry
{
    QString id;
    QString title;
    QString categoryId;
};
using EntryPtr = std::shared_ptr<const Entry>;

EntryPtr entry(const char *id, const char *title, const char *cat)
{
    return std::make_shared<const Entry>(Entry{QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(cat)});
}

QStringList titles(const QList<EntryPtr> &list)
{
    QStringList out;
    for (const EntryPtr &e : list)
        out.append(e->title);
    return out;
}

}  // namespace

class TestBrowseRules : public QObject
{
    Q_OBJECT

private slots:
    void allowed_data();
    void allowed();
    void visible_data();
    void visible();
    void byIds_data();
    void byIds();
    void foldedMatch_data();
    void foldedMatch();
};

void TestBrowseRules::allowed_data()
{
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("plain") << QStringList{} << false << "1" << true;
    QTest::newRow("adult locked") << QStringList{} << false << "2" << false;
    QTest::newRow("adult by +18") << QStringList{} << false << "4" << false;
    // The word in the name is enough to lock a category, even one for cartoons.
    QTest::newRow("adult word") << QStringList{} << false << "5" << false;
    QTest::newRow("adult unlocked") << QStringList{} << true << "2" << true;
    QTest::newRow("hidden") << QStringList{"3"} << false << "3" << false;
    // Hidden comes first: the unlock does not bring a hidden category back.
    QTest::newRow("hidden unlocked") << QStringList{"3"} << true << "3" << false;
    QTest::newRow("hidden adult unlocked") << QStringList{"2"} << true << "2" << false;
    // An id that is not in the list is neither hidden nor adult, so it is allowed; the empty id
    // below behaves the same way.
    QTest::newRow("unknown category") << QStringList{} << false << "99" << true;
    QTest::newRow("no category") << QStringList{} << false << "" << true;
}

void TestBrowseRules::allowed()
{
    QFETCH(QStringList, hidden);
    QFETCH(bool, unlocked);
    QFETCH(QString, category);
    QFETCH(bool, allowed);
    const BrowseRules rules = browseRules(cats(), hidden, unlocked);
    QCOMPARE(browseAllowed(rules, category), allowed);
    // The adult set depends only on the category list, not on the row. The later "Kids" entry with
    // id 2 does not take that id out.
    QCOMPARE(adultCategoryIds(cats()), (QSet<QString>{"2", "4", "5"}));
}

void TestBrowseRules::visible_data()
{
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("ids");
    // Repeated ids are kept, and adult categories are listed too, since this call knows nothing
    // about the unlock.
    QTest::newRow("none hidden") << QStringList{} << QStringList{"1", "2", "3", "4", "2", "5"};
    // Hiding id 2 removes both categories that carry it.
    QTest::newRow("two hidden") << QStringList{"3", "2"} << QStringList{"1", "4", "5"};
    // A hidden id that no longer matches a category has no effect.
    QTest::newRow("gone ids") << QStringList{"77"} << QStringList{"1", "2", "3", "4", "2", "5"};
}

void TestBrowseRules::visible()
{
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, ids);
    QStringList got;
    for (const Category &c : visibleCategories(cats(), hidden))
        got.append(c.id);
    QCOMPARE(got, ids);
}

void TestBrowseRules::byIds_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("in id order") << QStringList{"c", "a"} << false << QStringList{"Cultura", "Globo"};
    QTest::newRow("missing skipped") << QStringList{"zz", "a"} << false << QStringList{"Globo"};
    // "a" and "a2" are one entry: listed once, at its first id.
    QTest::newRow("one entry twice") << QStringList{"a2", "c", "a"} << false << QStringList{"Globo", "Cultura"};
    QTest::newRow("adult locked") << QStringList{"x", "a"} << false << QStringList{"Globo"};
    QTest::newRow("adult unlocked") << QStringList{"x", "a"} << true << QStringList{"Hot", "Globo"};
    QTest::newRow("none") << QStringList{} << false << QStringList{};
}

void TestBrowseRules::byIds()
{
    QFETCH(QStringList, ids);
    QFETCH(bool, unlocked);
    QFETCH(QStringList, titles);
    const EntryPtr globo = entry("a", "Globo", "1");
    // Ids "a" and "a2" hold the same pointer, which is what makes them one entry for the identity
    // callback below.
    const QHash<QString, EntryPtr> byId{
        {"a", globo}, {"a2", globo}, {"c", entry("c", "Cultura", "1")}, {"x", entry("x", "Hot", "2")}};
    const BrowseRules rules = browseRules(cats(), {}, unlocked);
    // The callbacks look up, filter and identify, in that order. QHash::value gives a null pointer
    // for an unknown id such as "zz", and that id is skipped. Identity is the object's address, so
    // two ids with one object give one result.
    const QList<EntryPtr> got = entriesByIds(
        ids, [&](const QString &id) { return byId.value(id); },
        [&](const EntryPtr &e) { return browseAllowed(rules, e->categoryId); },
        [](const EntryPtr &e) { return static_cast<const void *>(e.get()); });
    // The leading :: is needed because the local variable from QFETCH hides the function of the
    // same name.
    QCOMPARE(::titles(got), titles);
}

void TestBrowseRules::foldedMatch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("full");
    // Query and title are both folded, so capitals and the missing accent do not matter.
    QTest::newRow("accents and case") << "NOTICIAS" << 10 << QStringList{"Notícias 24h", "Mais Notícias"} << false;
    QTest::newRow("inner text") << "ult" << 10 << QStringList{"Cultura", "Cultura HD"} << false;
    // "Hot Night" matches the text, but its category is locked in these rules.
    QTest::newRow("adult skipped") << "hot" << 10 << QStringList{} << false;
    // The first part gives one match, and "Mais Notícias" in the second reaches the cap of 2. The
    // walk ends there, so "Cultura" is not listed although it matches.
    QTest::newRow("cap stops the walk") << "a" << 2 << QStringList{"Notícias 24h", "Mais Notícias"} << true;
    // An empty query finds nothing, rather than matching each title.
    QTest::newRow("empty query") << "" << 10 << QStringList{} << false;
}

void TestBrowseRules::foldedMatch()
{
    QFETCH(QString, query);
    QFETCH(int, cap);
    QFETCH(QStringList, titles);
    QFETCH(bool, full);
    const QList<QList<EntryPtr>> parts{{entry("1", "Notícias 24h", "1"), entry("2", "Hot Night", "2")},
                                       {entry("3", "Mais Notícias", "1"), entry("4", "Cultura", "1")},
                                       {entry("5", "Cultura HD", "1")}};
    const BrowseRules rules = browseRules(cats(), {}, false);
    // Shared by the calls for all parts, so the cap limits the total and not each part on its own.
    QList<EntryPtr> out;
    bool stopped = false;
    for (const QList<EntryPtr> &part : parts) {
        // Returns true once the cap is reached, which tells the caller to leave the remaining
        // parts alone.
        stopped = appendFoldedMatches(
            out, foldText(query), part, [](const EntryPtr &e) { return e->title; },
            [&](const EntryPtr &e) { return browseAllowed(rules, e->categoryId); }, cap);
        if (stopped)
            break;
    }
    QCOMPARE(::titles(out), titles);
    QCOMPARE(stopped, full);
}

QTEST_MAIN(TestBrowseRules)
#include "test_browse_rules.moc"
