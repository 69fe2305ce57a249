/*
 * Feeds movie and channel lists to the list model and checks both the rows it ends with and the
 * signals it sends on the way. Indexing finishes later than the call that starts it, so each
 * setMovies, setChannels or setFilter is followed by settle() before rows are compared. Updates
 * must arrive as row changes and not as a reset, which is what lets a persistent index keep its
 * id. Spies are created after the first load has settled, so they count only the update under
 * test.
 */
#include "ui/models/catalog_list_model.h"
#include "core/catalog/titles.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The same id always yields the same name, so an id kept between two lists differs only in its
// position. Lowercasing is enough for the folded name because these names are plain ASCII.
SharedList<VodItem> movies(const QStringList &ids, const QString &category = QStringLiteral("1"))
{
    QList<VodItem> list;
    for (const QString &id : ids) {
        VodItem v;
        v.id = id;
        v.name = QStringLiteral("Movie ") + id;
        v.foldedName = v.name.toLower();
        v.categoryId = category;
        list.append(v);
    }
    return shareList(std::move(list));
}

QStringList ids(const CatalogListModel &m)
{
    QStringList out;
    for (int r = 0; r < m.count(); ++r)
        out.append(m.idAt(r));
    return out;
}

// Runs events until indexing ends and returns false after five seconds, so callers wrap it in
// QVERIFY. It returns at once when no indexing is under way.
bool settle(CatalogListModel &m)
{
    return QTest::qWaitFor([&] { return !m.indexing(); }, 5000);
}

}  // namespace

class TestCatalogListModel : public QObject
{
    Q_OBJECT

private slots:
    void diffKeepsRows_data();
    void diffKeepsRows();
    void filterAndOrder();
    void roles();
    void largeList();
};

void TestCatalogListModel::diffKeepsRows_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("focused");  // a row both lists hold: its index must survive
    QTest::newRow("insert at top") << QStringList{"a", "b", "c"} << QStringList{"x", "y", "a", "b", "c"} << "b";
    // Rows go away before and between the kept ones: "d" slides from row 3 to row 1.
    QTest::newRow("remove around") << QStringList{"a", "b", "c", "d"} << QStringList{"b", "d"} << "d";
    QTest::newRow("one moved up") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "a", "b", "c"} << "b";
    // The focused row itself travels from 0 to 3. Removing it and inserting it again would give
    // the right list but invalidate the persistent index.
    QTest::newRow("focused moved") << QStringList{"a", "b", "c", "d"} << QStringList{"b", "c", "d", "a"} << "a";
    // "c" ends on row 2 where it began, while each other row changes place around it.
    QTest::newRow("reversed") << QStringList{"a", "b", "c", "d", "e"} << QStringList{"e", "d", "c", "b", "a"} << "c";
    QTest::newRow("swap, insert, remove") << QStringList{"a", "b", "c", "d"} << QStringList{"c", "n", "a", "d"} << "a";
    QTest::newRow("same") << QStringList{"a", "b"} << QStringList{"a", "b"} << "a";
    // The lists share no row, so the empty focused id switches the persistent index check off.
    QTest::newRow("from empty") << QStringList{} << QStringList{"a", "b"} << "";
    QTest::newRow("to empty") << QStringList{"a", "b"} << QStringList{} << "";
}

void TestCatalogListModel::diffKeepsRows()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, focused);
    CatalogListModel m;
    // Attached before the first list, so the tester follows each change and fails the test when
    // the signals and the row count disagree.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setMovies(movies(before));
    QVERIFY(settle(m));
    QCOMPARE(ids(m), before);

    QPersistentModelIndex focus;
    if (!focused.isEmpty())
        focus = m.index(m.rowOf(focused));
    // A reset or a layout change could also end with the right ids, so the final list alone would
    // not reveal one.
    QSignalSpy resets(&m, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy layouts(&m, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    m.setMovies(movies(after));
    QVERIFY(settle(m));
    QCOMPARE(ids(m), after);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(layouts.count(), 0);
    if (!focused.isEmpty()) {
        // The view's delegate for the focused row is the persistent row: it must still be that id.
        QVERIFY(focus.isValid());
        QCOMPARE(focus.data(CatalogListModel::IdRole).toString(), focused);
    }
    // The second list is made of new objects with equal content, and that alone must not cause an
    // insert or a removal.
    if (before == after) {
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
    }
    // Rows are found by id through the index built with them.
    for (int r = 0; r < after.size(); ++r)
        QCOMPARE(m.rowOf(after[r]), r);
    // Ids that left the list must leave the lookup too: after "remove around", "a" and "c" give
    // -1.
    for (const QString &id : before)
        if (!after.contains(id))
            QCOMPARE(m.rowOf(id), -1);
}

void TestCatalogListModel::filterAndOrder()
{
    QList<VodItem> list;
    const struct
    {
        const char *id, *name, *cat;
        qint64 added;
    } rows[] = {{"1", "Ábaco", "1", 300}, {"2", "casa", "2", 0}, {"3", "Bola", "1", 100}, {"4", "abelha", "1", 200}};
    for (const auto &r : rows) {
        VodItem v;
        v.id = QString::fromLatin1(r.id);
        v.name = QString::fromUtf8(r.name);
        // Folding drops the accent as well as the case, so "Ábaco" becomes "abaco"; sorting and
        // searching use this form.
        v.foldedName = foldText(v.name);
        v.categoryId = QString::fromLatin1(r.cat);
        v.added = r.added;
        list.append(v);
    }
    CatalogListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setMovies(shareList(list));
    QVERIFY(settle(m));
    // Without a filter the rows keep the order of the source list.
    QCOMPARE(ids(m), (QStringList{"1", "2", "3", "4"}));

    // The cases run in turn on one model, so each also checks the step from the filter before it.
    // Alphabetical and newest expect the same order, which makes the step between them a change of
    // filter without a change of rows.
    const struct
    {
        QString cat, query;
        CatalogListModel::Order order;
        QStringList expected;
    } cases[] = {
        {{}, {}, CatalogListModel::Order::alphabetical, {"1", "4", "3", "2"}},  // folded: "abaco" before "abelha"
        {{}, {}, CatalogListModel::Order::newest, {"1", "4", "3", "2"}},  // undated last
        {{}, {}, CatalogListModel::Order::oldest, {"3", "4", "1", "2"}},
        {QStringLiteral("1"), {}, CatalogListModel::Order::source, {"1", "3", "4"}},
        {{}, QStringLiteral("AB"), CatalogListModel::Order::source, {"1", "4"}},  // folded: "Ábaco" matches
        {QStringLiteral("2"), QStringLiteral("zzz"), CatalogListModel::Order::source, {}},
    };
    for (const auto &c : cases) {
        m.setFilter({c.cat, c.query, c.order});
        QVERIFY(settle(m));
        QCOMPARE(ids(m), c.expected);
    }
}

void TestCatalogListModel::roles()
{
    LiveStream s;
    s.id = QStringLiteral("9");
    s.name = QStringLiteral("News HD");
    s.number = QStringLiteral("12");
    s.icon = QStringLiteral("http://logo/9.png");
    s.categoryId = QStringLiteral("3");
    s.hasArchive = true;
    CatalogListModel m;
    m.setChannels(shareList(QList<LiveStream>{s}));
    QVERIFY(settle(m));
    const QModelIndex i = m.index(0);
    QCOMPARE(i.data(CatalogListModel::NameRole).toString(), s.name);
    QCOMPARE(i.data(CatalogListModel::NumberRole).toString(), s.number);
    QCOMPARE(i.data(CatalogListModel::ImageRole).toString(), s.icon);
    QCOMPARE(i.data(CatalogListModel::ArchiveRole).toBool(), true);
    // A channel has no year, and the role gives an invalid variant, not a zero or an empty text.
    QVERIFY(!i.data(CatalogListModel::YearRole).isValid());
    // QML delegates reach the role by this name, so renaming it would break them without a compile
    // error.
    QCOMPARE(m.roleNames().value(CatalogListModel::IdRole), QByteArray("itemId"));

    // A kept id whose fields changed is announced, not silently kept.
    s.name = QStringLiteral("News FHD");
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    // The first list holds its own copy of the stream, so changing s did not touch the model; the
    // new name arrives only with this call.
    m.setChannels(shareList(QList<LiveStream>{s}));
    QVERIFY(settle(m));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m.index(0).data(CatalogListModel::NameRole).toString(), s.name);
}

// A full movie list: filters and refreshes are still diffs, and the focused row keeps its identity.
void TestCatalogListModel::largeList()
{
    constexpr int n = 150000;
    QStringList all;
    all.reserve(n);
    for (int i = 0; i < n; ++i)
        all.append(QString::number(i));
    QList<VodItem> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        VodItem v;
        v.id = all.at(i);
        v.name = QStringLiteral("Movie ") + v.id;
        v.foldedName = v.name.toLower();
        // Spreads the ids evenly over three categories, 50,000 in each. 90000 divides by 3, so the
        // focused movie belongs to category "0" and passes the filter below.
        v.categoryId = QString::number(i % 3);
        list.append(v);
    }
    CatalogListModel m;
    m.setMovies(shareList(list));
    QVERIFY(settle(m));
    QCOMPARE(m.count(), n);

    // Before any filter, row and id are the same number.
    QPersistentModelIndex focus = m.index(90000);
    QSignalSpy resets(&m, &QAbstractItemModel::modelAboutToBeReset);
    m.setFilter({QStringLiteral("0"), {}, CatalogListModel::Order::source});
    QVERIFY(settle(m));
    QCOMPARE(m.count(), n / 3);
    // The focused movie now sits on row 30000, since only each third id is left above it; the
    // persistent index has followed it there.
    QCOMPARE(focus.data(CatalogListModel::IdRole).toString(), QStringLiteral("90000"));

    // A refresh: new titles on top, some gone, every record a new object.
    QList<VodItem> next = list.mid(500);
    for (int i = 0; i < 100; ++i) {
        VodItem v = list.at(0);
        v.id = QStringLiteral("new") + QString::number(i);
        // Puts the new titles in the category being shown, so they appear while the filter is
        // still on.
        v.categoryId = QStringLiteral("0");
        next.prepend(v);
    }
    m.setMovies(shareList(next));
    QVERIFY(settle(m));
    QCOMPARE(resets.count(), 0);
    // Each title was prepended, so the last one added, new99, is on top.
    QCOMPARE(m.idAt(0), QStringLiteral("new99"));
    QCOMPARE(focus.data(CatalogListModel::IdRole).toString(), QStringLiteral("90000"));
    m.setFilter({});
    QVERIFY(settle(m));
    // The empty filter brings all the rows back: 150,000 less the 500 removed plus 100 new makes
    // 149,600.
    QCOMPARE(m.count(), next.size());
    QCOMPARE(focus.data(CatalogListModel::IdRole).toString(), QStringLiteral("90000"));
}

// The model needs an event loop but no windows or fonts, so a core application is enough.
QTEST_GUILESS_MAIN(TestCatalogListModel)
#include "test_catalog_list_model.moc"
