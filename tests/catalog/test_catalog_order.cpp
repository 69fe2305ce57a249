/*
 * Checks how catalog lists are sorted and how the sort order is read from and written to text.
 * Each _data slot fills a table and the slot of the same name runs once per row, with the order
 * passed as an int and a small struct of a name and a date as the sorted record. The sort is
 * expected to be stable, to leave its input alone and to put undated items last in both date
 * orders.
 */
#include "core/catalog/catalog_order.h"

#include <QTest>

namespace {
struct Item
{
    QString name;
    qint64 added = 0;
};
using Items = QList<Item>;

QStringList names(const Items &items)
{
    QStringList out;
    for (const Item &i : items)
        out.append(i.name);
    return out;
}
}  // namespace

// Table columns carry their values by metatype. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Items)

class TestCatalogOrder : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("order");
        QTest::newRow("newest") << u"newest"_qs << int(CatalogOrder::newest);
        QTest::newRow("oldest") << u"oldest"_qs << int(CatalogOrder::oldest);
        QTest::newRow("alphabetical") << u"alphabetical"_qs << int(CatalogOrder::alphabetical);
        QTest::newRow("case matters") << u"Oldest"_qs << int(CatalogOrder::newest);
        QTest::newRow("empty") << QString() << int(CatalogOrder::newest);
        QTest::newRow("unknown") << u"az"_qs << int(CatalogOrder::newest);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, order);
        QCOMPARE(int(CatalogOrderX::parse(text)), order);
    }

    void namesAndLabels()
    {
        const std::pair<CatalogOrder, const char *> labels[] = {{CatalogOrder::newest, "fl_sort_newest"},
                                                                {CatalogOrder::oldest, "fl_sort_oldest"},
                                                                {CatalogOrder::alphabetical, "fl_sort_az"}};
        for (const auto &[o, key] : labels) {
            // The name goes back through the parser, so name() and parse() have to change
            // together.
            QCOMPARE(CatalogOrderX::parse(CatalogOrderX::name(o)), o);
            QCOMPARE(CatalogOrderX::labelKey(o), QString::fromLatin1(key));
        }
    }

    void order_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        const Items dated{{"a", 5}, {"b", 0}, {"c", 9}, {"d", 0}};
        QTest::newRow("newest, undated last") << dated << int(CatalogOrder::newest) << QStringList{"c", "a", "b", "d"};
        QTest::newRow("oldest, undated last") << dated << int(CatalogOrder::oldest) << QStringList{"a", "c", "b", "d"};
        // Values of zero and below all count as undated and as equal: b (-5), d (0) and e (-1)
        // keep their input order at the end and are not sorted by value.
        const Items negative{{"a", 3}, {"b", -5}, {"c", 7}, {"d", 0}, {"e", -1}};
        QTest::newRow("negative is undated, newest")
            << negative << int(CatalogOrder::newest) << QStringList{"c", "a", "b", "d", "e"};
        QTest::newRow("negative is undated, oldest")
            << negative << int(CatalogOrder::oldest) << QStringList{"a", "c", "b", "d", "e"};
        // Newest first is not the reverse of oldest first: reversing a, c, b, d would give d, b,
        // c, a, with the ties turned round.
        const Items ties{{"a", 5}, {"b", 7}, {"c", 5}, {"d", 7}};
        QTest::newRow("ties keep input order, newest")
            << ties << int(CatalogOrder::newest) << QStringList{"b", "d", "a", "c"};
        QTest::newRow("ties keep input order, oldest")
            << ties << int(CatalogOrder::oldest) << QStringList{"a", "c", "b", "d"};
        // Compared raw, the capital É (U+00C9) would come after both z and Z; folded, it sorts as
        // e.
        QTest::newRow("folded names") << Items{{"Épico"}, {"abc"}, {"Zulu"}} << int(CatalogOrder::alphabetical)
                                      << QStringList{"abc", "Épico", "Zulu"};
        // The three spellings fold to one key, with accents, case and outer blanks gone, so their
        // input order decides.
        QTest::newRow("equal folded names keep input order")
            << Items{{"Ação", 1}, {"b", 2}, {"  ACAO", 3}, {"acao", 4}} << int(CatalogOrder::alphabetical)
            << QStringList{"Ação", "  ACAO", "acao", "b"};
        // By UTF-16 units a surrogate (U+D83D) sorts before U+FB01; by code points it would not.
        QTest::newRow("UTF-16 units, not code points")
            << Items{{u"\uFB01"_qs}, {u"😀"_qs}, {"z"}} << int(CatalogOrder::alphabetical)
            << QStringList{"z", u"😀"_qs, u"\uFB01"_qs};
        QTest::newRow("alphabetical ignores dates")
            << Items{{"b", 1}, {"a", 0}} << int(CatalogOrder::alphabetical) << QStringList{"a", "b"};
        QTest::newRow("empty") << Items{} << int(CatalogOrder::newest) << QStringList{};
    }
    void order()
    {
        QFETCH(Items, items);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        // The copy shows afterwards that the sort returned a new list and did not reorder the one
        // it was given.
        const Items before = items;
        const Items sorted = orderCatalog(items, CatalogOrder(order), &Item::added, &Item::name);
        QCOMPARE(names(sorted), expected);
        QCOMPARE(names(items), names(before));
        // Accessors may be any callables.
        const Items viaLambdas = orderCatalog(
            items, CatalogOrder(order), [](const Item &i) { return i.added; },
            [](const Item &i) -> const QString & { return i.name; });
        QCOMPARE(names(viaLambdas), expected);
    }
};

QTEST_GUILESS_MAIN(TestCatalogOrder)
#include "test_catalog_order.moc"
