/*
 * Checks how related titles are found: the other versions of a title, the similar titles of its
 * category, and the credit names shown with it. The fixtures are built in memory and turned into
 * id lists or one-line strings, so a comparison covers order as well as content. The finders take
 * plain or shared lists plus a function that reads the fields of an item, which lets movies and
 * series go through the same code. Shared lists also use a key memo that outlives a single call,
 * so the tests that count computed keys depend on the order of their calls.
 */
#include "core/related/related.h"

#include <QTest>

namespace {

// The title key is derived from the name here because movieFields() hands it on as the match key,
// which otherVersions() uses to pass over candidates before it computes a version key. A fixture
// built without it would not go through that filter as a named title does.
VodItem movie(const QString &id, const QString &name, const QString &category = QStringLiteral("1"), int year = 0,
              qint64 added = 0)
{
    VodItem v;
    v.id = id;
    v.name = name;
    v.categoryId = category;
    v.year = year;
    v.added = added;
    v.titleKey = titleKey(name);
    return v;
}

// Keeps the order of the list, so comparing the result also checks sorting and which items a limit
// cut off.
QStringList idsOf(const QList<VodItem> &items)
{
    QStringList out;
    for (const VodItem &v : items)
        out.append(v.id);
    return out;
}

// Flattens the credits into one string, with "*" before a director and "|" between names, so one
// comparison covers names, order and role: a director Ana with Bia in the cast gives "*Ana|Bia".
QString creditsText(const QList<CreditName> &names)
{
    QStringList out;
    for (const CreditName &c : names)
        out.append((c.director ? QStringLiteral("*") : QString()) + c.name);
    return out.join(u'|');
}

// Category test for the cases that are not about categories: it ignores its argument, so only
// name, year, id and limit decide.
const auto allowAll = [](const QString &) { return true; };

// Adult by id in these fixtures: categories whose id starts with "x".
bool adultCategory(const QString &id) { return id.startsWith(u'x'); }

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a partner ending in
// _data runs once for each row that partner adds; the others run once. The data slots must keep
// the exact name of their test plus that suffix, or the test finds no rows to fetch.
class TestRelated : public QObject
{
    Q_OBJECT

private slots:
    void fields();
    void versionKeys_data();
    void versionKeys();
    void credits_data();
    void credits();
    void versions_data();
    void versions();
    void versionsCategories_data();
    void versionsCategories();
    void versionsLimit();
    void versionKeysKeptPerList();
    void similar_data();
    void similar();
    void seriesLists();
};

// Checks the two readers that give the finders a common view of an item. The match key must be the
// stored title key unchanged, and the name must keep its year, since the version rules read the
// year from it.
void TestRelated::fields()
{
    VodItem v = movie(QStringLiteral("7"), QStringLiteral("Casa Azul (2010)"), QStringLiteral("3"), 2010, 1600000000);
    const RelatedFields m = movieFields(v);
    QCOMPARE(m.added, 1600000000);
    QCOMPARE(m.categoryId, QStringLiteral("3"));
    QCOMPARE(m.id, QStringLiteral("7"));
    QCOMPARE(m.matchKey, v.titleKey);
    QCOMPARE(m.name, v.name);
    QCOMPARE(m.year, 2010);

    // A series without a time added is dated by its last change; with one, by that time alone.
    SeriesItem s;
    s.id = QStringLiteral("s1");
    s.lastModified = 1700000000;
    QCOMPARE(seriesFields(s).added, 1700000000);
    s.added = 1500000000;
    QCOMPARE(seriesFields(s).added, 1500000000);
    // With the change now before the time added, the result still stays at 1500000000. Together
    // with the check above, where the change came later, this rules out taking the earlier or the
    // later of the two times.
    s.lastModified = 1400000000;
    QCOMPARE(seriesFields(s).added, 1500000000);
    QCOMPARE(seriesFields(s).id, QStringLiteral("s1"));
}

// Names that differ only in year, quality or audio tags, accents or case must reduce to one key,
// since equal keys are what make two titles versions of each other.
void TestRelated::versionKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << "Casa Azul"
                           << "casa azul";
    QTest::newRow("year in parentheses") << "Casa Azul (2010)"
                                         << "casa azul";
    QTest::newRow("year after a dash") << "Casa Azul - 2010"
                                       << "casa azul";
    QTest::newRow("quality tag") << "Casa Azul 4K"
                                 << "casa azul";
    QTest::newRow("audio and quality") << "Casa Azul [Dublado] [4K]"
                                       << "casa azul";
    QTest::newRow("accents and case") << "CASA AZÚL"
                                      << "casa azul";
    // Nothing is left once the year is taken off. The empty key must not count as a match, which
    // the rows "empty name" and "only a year" of versions_data() check.
    QTest::newRow("only a year") << "(2010)"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRelated::versionKeys()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(versionKey(name), key);
}

void TestRelated::credits_data()
{
    QTest::addColumn<QString>("director");
    QTest::addColumn<QString>("cast");
    QTest::addColumn<QString>("expected");  // "*" marks the director
    // Only Ana Lima is kept from the two directors, and her second mention in the cast is skipped,
    // so Bruno Reis is absent and she appears once, marked.
    QTest::newRow("second director dropped, director not repeated") << "Ana Lima, Bruno Reis"
                                                                    << "Carla Dias, Ana Lima, Davi Luz"
                                                                    << "*Ana Lima|Carla Dias|Davi Luz";
    QTest::newRow("ten cast names at most") << ""
                                            << "C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12"
                                            << "C1|C2|C3|C4|C5|C6|C7|C8|C9|C10";
    // D is named in the cast too, but that repeat takes none of the ten places: C1 to C10 all fit,
    // C11 is cut, and eleven names come out in total.
    QTest::newRow("the director counts apart from the ten") << "D"
                                                            << "D, C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11"
                                                            << "*D|C1|C2|C3|C4|C5|C6|C7|C8|C9|C10";
    // The comparison ignores case and accents, while the spelling that came first is the one
    // shown.
    QTest::newRow("case and accents are one name") << ""
                                                   << "José Silva, JOSE SILVA, jose silva"
                                                   << "José Silva";
    // Pieces are trimmed and blank ones skipped before the first director is picked, so the
    // leading blank does not leave the title without a director.
    QTest::newRow("blanks and empty pieces") << " , Ana ,,"
                                             << " ,Bia,  ,Caio  "
                                             << "*Ana|Bia|Caio";
    QTest::newRow("nothing") << ""
                             << ""
                             << "";
}

void TestRelated::credits()
{
    QFETCH(QString, director);
    QFETCH(QString, cast);
    QFETCH(QString, expected);
    QCOMPARE(creditsText(creditNames(director, cast)), expected);
}

void TestRelated::versions_data()
{
    QTest::addColumn<QList<VodItem>>("items");
    QTest::addColumn<int>("subject");  // index into items
    QTest::addColumn<QStringList>("expected");

    // One list serves several subjects. Two titles with the same version key match when their
    // years agree or when either year is unknown. That makes the relation one-sided in chains: id
    // 3, without a year, matches both 1 (1999) and 4 (2003), which do not match each other.
    const QList<VodItem> matrix{
        movie("1", "Matrix (1999)"),
        movie("2", "Matrix 4K", "1", 1999),
        movie("3", "Matrix [Dublado]"),  // year unknown: kept
        movie("4", "Matrix (2003)"),  // another year: dropped
        movie("5", "Matrix Reloaded (2003)"),  // another title, same first word
        movie("6", "Matrix [Legendado] - 1999", "2", 2003),  // the name's year wins over the field
        movie("7", "Matrix", "1", 2000),  // the field's year when the name has none
        movie("8", "Casa Azul"),
    };
    QTest::newRow("subject with a year") << matrix << 0 << QStringList{"2", "3", "6"};
    QTest::newRow("subject without a year") << matrix << 2 << QStringList{"1", "2", "4", "6", "7"};
    // The subject is id 7, dated 2000 by its field alone. No other title has that year, so only id
    // 3, whose year is unknown, remains.
    QTest::newRow("year from the field") << matrix << 6 << QStringList{"3"};
    QTest::newRow("no versions") << matrix << 7 << QStringList{};
    QTest::newRow("empty name") << QList<VodItem>{movie("1", ""), movie("2", "")} << 0 << QStringList{};
    QTest::newRow("only a year") << QList<VodItem>{movie("1", "(2010)"), movie("2", "(2010)")} << 0 << QStringList{};
    // Every word is a quality word: the title key is empty, so every title is compared by version key.
    QTest::newRow("noise words only") << QList<VodItem>{movie("1", "HD 4K"), movie("2", "Casa"), movie("3", "hd 4k"),
                                                        movie("4", "HD 4K (2010)")}
                                      << 0 << QStringList{"3", "4"};
    // The same id is the title itself, whatever its name.
    QTest::newRow("itself") << QList<VodItem>{movie("1", "Fuga"), movie("1", "Fuga"), movie("2", "Fuga HD")} << 0
                            << QStringList{"2"};
}

void TestRelated::versions()
{
    QFETCH(QList<VodItem>, items);
    QFETCH(int, subject);
    QFETCH(QStringList, expected);
    // The subject is an element of the list searched, so each row also checks that a title is not
    // listed as its own version.
    const VodItem &item = items[subject];
    QCOMPARE(idsOf(otherVersions(item, items, movieFields, allowAll, versionsNoLimit)), expected);
    // The shared-list form, twice (the second call reads the kept keys).
    const SharedList<VodItem> shared = shareList(items);
    QCOMPARE(idsOf(otherVersions(item, shared, movieFields, allowAll, versionsNoLimit)), expected);
    QCOMPARE(idsOf(otherVersions(item, shared, movieFields, allowAll, versionsNoLimit)), expected);
}

void TestRelated::versionsCategories_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("expected");
    // Versions of the title in the categories 1, 2, 2, 3, x1 and x2 (adult).
    QTest::newRow("ordinary title") << "1" << QStringList{"3", "x2"} << QStringList{"a1", "a2", "b2"};
    QTest::newRow("ordinary title, nothing hidden") << "1" << QStringList{} << QStringList{"a1", "a2", "b2", "c3"};
    // An adult title may list versions from adult categories as well as ordinary ones, yet hiding
    // still applies: d1 in x1 stays, e2 in the hidden x2 goes.
    QTest::newRow("adult title") << "x1" << QStringList{"3", "x2"} << QStringList{"a1", "a2", "b2", "d1"};
    QTest::newRow("adult title, nothing hidden") << "x1" << QStringList{} << QStringList{"a1", "a2", "b2", "c3", "d1", "e2"};
    // The title's own category is allowed even when hidden, so a2 and b2 in category 2 stay, while
    // c3 in the hidden category 3 is dropped.
    QTest::newRow("own category hidden") << "2" << QStringList{"2", "3"} << QStringList{"a1", "a2", "b2"};
}

void TestRelated::versionsCategories()
{
    QFETCH(QString, own);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, expected);
    const QList<VodItem> items{
        movie("self", "Noite HD", own),  movie("a1", "Noite", "1"),     movie("a2", "Noite 4K", "2"),
        movie("b2", "Noite FHD", "2"),   movie("c3", "Noite HDR", "3"), movie("d1", "Noite Dublado", "x1"),
        movie("e2", "Noite IMAX", "x2"),
    };
    // The category test is built for one subject, because the subject's own category decides both
    // the adult rule and the exception for a hidden category.
    const auto allowed = versionCategoryTest(own, adultCategory, QSet<QString>(hidden.begin(), hidden.end()));
    QCOMPARE(idsOf(otherVersions(items[0], items, movieFields, allowed, versionsNoLimit)), expected);
}

void TestRelated::versionsLimit()
{
    const QList<VodItem> items{movie("1", "Fuga"), movie("2", "Fuga HD"), movie("3", "Fuga 4K"), movie("4", "Fuga IMAX")};
    // Three versions match, and the limit keeps the first two in list order.
    QCOMPARE(idsOf(otherVersions(items[0], items, movieFields, allowAll, 2)), (QStringList{"2", "3"}));
    // Zero means no results; an unlimited search is asked for with versionsNoLimit.
    QCOMPARE(idsOf(otherVersions(items[0], items, movieFields, allowAll, 0)), QStringList{});
    QCOMPARE(otherVersions(items[0], SharedList<VodItem>(), movieFields, allowAll, 5).size(), 0);
}

void TestRelated::versionKeysKeptPerList()
{
    // Must be a reference: the counts below are read after later calls have changed the memo, and
    // a copy would stay at its old values. Earlier tests search shared movie lists too, so the
    // first count also relies on a new list restarting it.
    auto &memo = related_detail::listMemo<VodItem>();
    const SharedList<VodItem> first = shareList(
        QList<VodItem>{movie("1", "Fuga"), movie("2", "Fuga HD"), movie("3", "Casa"), movie("4", "Fuga 4K")});
    otherVersions(first->at(0), first, movieFields, allowAll, versionsNoLimit);
    // Only the candidates past the first-word filter needed a key.
    QCOMPARE(memo.keysComputed(), 2);
    // With id 2 as subject the candidates are 1 and 4. The key of 4 is kept from the first call
    // and only that of 1 is new, so the count goes from 2 to 3.
    otherVersions(first->at(1), first, movieFields, allowAll, versionsNoLimit);
    QCOMPARE(memo.keysComputed(), 3);
    otherVersions(first->at(0), first, movieFields, allowAll, versionsNoLimit);
    QCOMPARE(memo.keysComputed(), 3);

    // A refreshed list with other names starts afresh and gives its own answers.
    const SharedList<VodItem> second = shareList(
        QList<VodItem>{movie("1", "Fuga"), movie("2", "Fuga Final"), movie("4", "Fuga 4K")});
    // Id 2 now has another name. A key kept from the first list would still make it a version of
    // "Fuga", so the result shows that keys are not carried over between lists.
    QCOMPARE(idsOf(otherVersions(second->at(0), second, movieFields, allowAll, versionsNoLimit)), QStringList{"4"});
    QCOMPARE(memo.keysComputed(), 2);
}

void TestRelated::similar_data()
{
    QTest::addColumn<int>("others");  // titles in the subject's category besides it
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("alone") << 0 << int(CatalogOrder::newest) << QStringList{} << QStringList{};
    QStringList newest, oldest, alpha;
    for (int i = 30; i > 10; --i)
        newest << QString::number(i);
    for (int i = 1; i <= 20; ++i)
        oldest << QString::number(i);
    // Title i is named "T" + (31 - i): the names run against the dates.
    for (int i = 30; i > 10; --i)
        alpha << QString::number(i);
    // Title i is dated 1600000000 + i, so the newest twenty of thirty are 30 down to 11; the rest
    // fall to the limit of twenty.
    QTest::newRow("30 others, newest") << 30 << int(CatalogOrder::newest) << QStringList{} << newest;
    QTest::newRow("30 others, oldest") << 30 << int(CatalogOrder::oldest) << QStringList{} << oldest;
    QTest::newRow("30 others, alphabetical") << 30 << int(CatalogOrder::alphabetical) << QStringList{} << alpha;
    QStringList someExcluded = newest;
    someExcluded.removeAll("30");
    someExcluded.removeAll("29");
    someExcluded << "10"
                 << "9";
    // Excluded ids are left out before the limit is applied: without 30 and 29, the titles 10 and
    // 9 move up and the list still holds twenty.
    QTest::newRow("excluded ids") << 30 << int(CatalogOrder::newest) << QStringList{"30", "29"} << someExcluded;
    QTest::newRow("few others") << 3 << int(CatalogOrder::oldest) << QStringList{} << QStringList{"1", "2", "3"};
}

void TestRelated::similar()
{
    QFETCH(int, others);
    QFETCH(int, order);
    QFETCH(QStringList, excluded);
    QFETCH(QStringList, expected);
    QList<VodItem> items;
    // Dated 1000, before all the others, so the subject would lead the oldest-first list if it
    // were not left out. The titles from categories 6 and 7 are dated early as well and would show
    // up next if the category were ignored.
    const VodItem subject = movie("s", "Sujeito", "5", 0, 1000);
    items.append(movie("o1", "Outro", "6", 0, 5000));  // another category
    items.append(subject);
    for (int i = 1; i <= others; ++i)
        items.append(
            movie(QString::number(i), QStringLiteral("T%1").arg(31 - i, 2, 10, QChar(u'0')), "5", 0, 1600000000 + i));
    items.append(movie("o2", "Outro 2", "7", 0, 9000));
    const QSet<QString> exclude(excluded.begin(), excluded.end());
    QCOMPARE(idsOf(similarItems(subject, items, movieFields, exclude, CatalogOrder(order))), expected);
    QCOMPARE(idsOf(similarItems(subject, shareList(items), movieFields, exclude, CatalogOrder(order))), expected);
}

// The same rules over series, dated by their last change when no time added is set.
void TestRelated::seriesLists()
{
    const auto series = [](const QString &id, const QString &name, qint64 added, qint64 modified) {
        SeriesItem s;
        s.id = id;
        s.name = name;
        s.categoryId = QStringLiteral("9");
        s.added = added;
        s.lastModified = modified;
        s.titleKey = titleKey(name);
        return s;
    };
    // The dates that count are 300, 100, 200 and 400: "Fuga" has a time added, so its change at
    // 900 is ignored. Were that used, id 3 would come before id 4 in the newest-first list below.
    const QList<SeriesItem> items{series("1", "Lenda", 0, 300), series("2", "Lenda 4K", 0, 100),
                                  series("3", "Fuga", 200, 900), series("4", "Amor", 0, 400)};
    QStringList ids;
    for (const SeriesItem &s : otherVersions(items[0], shareList(items), seriesFields, allowAll, versionsNoLimit))
        ids << s.id;
    QCOMPARE(ids, QStringList{"2"});
    ids.clear();
    for (const SeriesItem &s : similarItems(items[0], items, seriesFields, QSet<QString>{}, CatalogOrder::newest))
        ids << s.id;
    // Id 2 is another version of the subject and still appears, since similarItems() leaves out
    // only the subject and the ids it is told to exclude.
    QCOMPARE(ids, (QStringList{"4", "3", "2"}));
}

// Runs the tests with an event loop but no GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestRelated)
#include "test_related.moc"
