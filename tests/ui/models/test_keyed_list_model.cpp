/*
 * Fills a small keyed model with rows and checks that a new list reaches views as inserts,
 * removes, moves and per-role changes, not as a reset. The helpers build rows from bare keys and
 * read the keys back through the model's own data call, so a test states a list before and a list
 * after and compares. Signal spies are set up after the first fill and count just the update under
 * test. Small lists are applied before setRows returns, while large ones, or a lowered threshold,
 * go through a pool thread and need the event loop to run before the result shows. Each test makes
 * its own model, so none depends on another's order.
 */
#include "ui/models/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Equality covers key, title and count together, so two rows with the same key can still differ in
// value.
struct TRow
{
    QString key;
    QString title;
    int count = 0;
    bool operator==(const TRow &) const = default;
};

// Three roles are read from the row by their getters. The marked role has no getter: its value
// comes from stateValue, because it belongs to the model and not to the row.
class TRows : public KeyedListModel<TRow>
{
    Q_OBJECT

public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, CountRole, MarkedRole };
    explicit TRows(QObject *parent = nullptr)
        : KeyedListModel([](const TRow &r) { return r.key; },
                         {{KeyRole, "key", [](const TRow &r) -> QVariant { return r.key; }},
                          {TitleRole, "title", [](const TRow &r) -> QVariant { return r.title; }},
                          {CountRole, "count", [](const TRow &r) -> QVariant { return r.count; }},
                          {MarkedRole, "marked"}},
                         parent)
    {
    }
    // The old key's row is looked up before the key is overwritten, and both signals go out after
    // it, so a listener reading the role sees the new mark. A key that is not in the list gives
    // row -1, which stateChanged has to accept: that is the case on the first mark.
    void setMarked(const QString &key)
    {
        const int was = rowOf(_marked);
        _marked = key;
        stateChanged(was, {MarkedRole});
        stateChanged(rowOf(key), {MarkedRole});
    }

protected:
    // Compares keys, not row numbers, so the mark follows its row through any reorder. Other roles
    // get an invalid QVariant.
    QVariant stateValue(const TRow &row, int role) const override
    {
        return role == MarkedRole ? QVariant(row.key == _marked) : QVariant();
    }

private:
    QString _marked;
};

// The title is derived from the key and the count is 0, so the same key always gives an equal row.
// Lists that differ just in order therefore hold no changed values.
QList<TRow> rowsOf(const QStringList &keys)
{
    QList<TRow> out;
    for (const QString &k : keys)
        out.append(TRow{k, QStringLiteral("Title ") + k, 0});
    return out;
}

// Reads through index and data, as a view does, so it checks what the model exposes.
QStringList keysOf(const TRows &m)
{
    QStringList out;
    for (int r = 0; r < m.count(); ++r)
        out.append(m.data(m.index(r), TRows::KeyRole).toString());
    return out;
}

// Counts from "from" up to but not including from + n: numbered(3, 5) gives "5", "6", "7".
QStringList numbered(int n, int from = 0)
{
    QStringList out;
    out.reserve(n);
    for (int i = from; i < from + n; ++i)
        out.append(QString::number(i));
    return out;
}

}  // namespace

class TestKeyedListModel : public QObject
{
    Q_OBJECT

private slots:
    void diffKeepsRows_data();
    void diffKeepsRows();
    void changedRoleOnly_data();
    void changedRoleOnly();
    void stateRoles();
    void replaceAndRepeats();
    void focusedDelegateKept();
    void largeListOffThread();
    void updatesDuringDiff();
};

void TestKeyedListModel::diffKeepsRows_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("focused");  // a row both lists hold: its persistent index must follow it
    QTest::addColumn<bool>("moves");  // the focused row's change is a move, not a remove and insert
    QTest::newRow("insert at top") << QStringList{"a", "b", "c"} << QStringList{"x", "y", "a", "b", "c"} << "b" << false;
    QTest::newRow("remove around") << QStringList{"a", "b", "c", "d"} << QStringList{"b", "d"} << "d" << false;
    QTest::newRow("one moved up") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "a", "b", "c"} << "d" << true;
    QTest::newRow("focused moved down") << QStringList{"a", "b", "c", "d"} << QStringList{"b", "c", "d", "a"} << "a" << true;
    QTest::newRow("reversed") << QStringList{"a", "b", "c", "d", "e"} << QStringList{"e", "d", "c", "b", "a"} << "b" << true;
    // "b" and "d" go, "x" comes, and "a" passes from row 0 to row 3 below "f" and "c".
    QTest::newRow("mixed") << QStringList{"a", "b", "c", "d", "e", "f"} << QStringList{"f", "x", "c", "a", "e"} << "a"
                           << true;
    // With no row in common there is nothing to follow, so the focused key is empty and the
    // persistent index checks are skipped.
    QTest::newRow("from nothing") << QStringList{} << QStringList{"a", "b"} << "" << false;
    QTest::newRow("to nothing") << QStringList{"a", "b"} << QStringList{} << "" << false;
}

void TestKeyedListModel::diffKeepsRows()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, focused);
    QFETCH(bool, moves);
    TRows m;
    // The tester listens to the model's signals and fails the test when they do not match its
    // rows.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setRows(rowsOf(before));
    QCOMPARE(keysOf(m), before);
    // Taken on the first list. A reset, or a remove and insert of this row, would leave it invalid
    // after the update.
    const QPersistentModelIndex kept = focused.isEmpty() ? QPersistentModelIndex()
                                                         : QPersistentModelIndex(m.index(m.rowOf(focused)));
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy counted(&m, &KeyedListModelBase::countChanged);
    m.setRows(rowsOf(after));
    QCOMPARE(keysOf(m), after);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(changed.count(), 0);  // same values: nothing to redraw
    // One signal for the whole update, however many rows come and go: "insert at top" grows from 3
    // to 5 and still counts 1.
    QCOMPARE(counted.count(), before.size() == after.size() ? 0 : 1);
    if (!focused.isEmpty()) {
        QVERIFY(kept.isValid());
        QCOMPARE(kept.data(TRows::KeyRole).toString(), focused);
        QCOMPARE(kept.row(), int(after.indexOf(focused)));
    }
    if (moves)
        QVERIFY(moved.count() > 0);
    // The lookups by key and by row must agree after the update, so a stale key index shows here.
    for (int r = 0; r < after.size(); ++r) {
        QCOMPARE(m.rowOf(after[r]), r);
        QCOMPARE(m.keyAt(r), after[r]);
        QCOMPARE(m.at(r)->key, after[r]);
    }
    QCOMPARE(m.rowOf(QStringLiteral("gone")), -1);
    // One past the last row gives a null pointer, which for "to nothing" is row 0.
    QCOMPARE(m.at(int(after.size())), nullptr);
}

void TestKeyedListModel::changedRoleOnly_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("roles");
    QTest::newRow("title") << 1 << "New" << 0 << QList<int>{TRows::TitleRole};
    QTest::newRow("count") << 2 << "Title c" << 5 << QList<int>{TRows::CountRole};
    // Two changed values in one row make one signal that names both roles, in the order the roles
    // were declared.
    QTest::newRow("both") << 0 << "New" << 3 << QList<int>{TRows::TitleRole, TRows::CountRole};
}

void TestKeyedListModel::changedRoleOnly()
{
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(int, count);
    QFETCH(QList<int>, roles);
    TRows m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setRows(rowsOf({"a", "b", "c"}));
    QList<TRow> next = rowsOf({"a", "b", "c"});
    next[row].title = title;
    next[row].count = count;
    next.prepend(TRow{"z", "Title z", 0});  // the changed row also moves down one
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.setRows(next);
    // The prepended row and the shift it causes must not count as changes: a single signal covers
    // the one edited row.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), row + 1);
    QCOMPARE(changed[0][1].toModelIndex().row(), row + 1);
    QCOMPARE(changed[0][2].value<QList<int>>(), roles);
    QCOMPARE(m.data(m.index(row + 1), TRows::TitleRole).toString(), title);
    QCOMPARE(m.data(m.index(row + 1), TRows::CountRole).toInt(), count);
}

void TestKeyedListModel::stateRoles()
{
    TRows m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setRows(rowsOf({"a", "b", "c"}));
    QCOMPARE(m.roleNames().value(TRows::MarkedRole), QByteArray("marked"));
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.setMarked(QStringLiteral("c"));
    // One signal and not two, as no row was marked before.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 2);
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{TRows::MarkedRole});
    QVERIFY(m.data(m.index(2), TRows::MarkedRole).toBool());
    QVERIFY(!m.data(m.index(0), TRows::MarkedRole).toBool());
    // A new list never compares state roles: they are the model's, not the rows'.
    changed.clear();
    m.setRows(rowsOf({"c", "a", "b"}));
    QCOMPARE(changed.count(), 0);
    // "c" went from row 2 to row 0 and kept its mark, because the mark is held by key.
    QVERIFY(m.data(m.index(0), TRows::MarkedRole).toBool());
}

void TestKeyedListModel::replaceAndRepeats()
{
    TRows m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setRows(rowsOf({"a", "b", "a", "c", "b"}));  // a repeated key keeps its first row
    QCOMPARE(keysOf(m), (QStringList{"a", "b", "c"}));
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    // Unlike setRows, nothing is matched by key: "a", "b", "c" leave as one range, then "b" and
    // "x" arrive as one, with the second "x" dropped.
    m.replaceRows(rowsOf({"b", "x", "x"}));
    QCOMPARE(keysOf(m), (QStringList{"b", "x"}));
    QCOMPARE(removed.count(), 1);  // "b" too: a list of its own starts over
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(m.rowOf(QStringLiteral("x")), 1);
    QCOMPARE(m.rowOf(QStringLiteral("a")), -1);
}

// A ListView's focused delegate is the same item after the rows around it move, come and go, and after its
// own title changes: the view keeps its focus and scroll position.
void TestKeyedListModel::focusedDelegateKept()
{
    TRows m;
    m.setRows(rowsOf(numbered(30)));
    QQuickView view;
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\n"
                      "ListView { width: 200; height: 400; property var rows\n"
                      "  model: rows\n"
                      "  delegate: Text { width: 200; height: 40; text: model.title; focus: ListView.isCurrentItem } }",
                      QUrl());
    // Declared after the view and the model, so the list is destroyed first, while its engine and
    // its rows still exist.
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{"rows", QVariant::fromValue(&m)}}));
    auto *list = qobject_cast<QQuickItem *>(made.get());
    QVERIFY2(list, qPrintable(component.errorString()));
    // This sets the visual parent alone; the unique_ptr still owns the item.
    list->setParentItem(view.contentItem());
    view.resize(200, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    list->setProperty("currentIndex", 5);
    auto *current = qvariant_cast<QQuickItem *>(list->property("currentItem"));
    QVERIFY(current);

    // Taking out "2" and putting "new" on top cancel out for "5", which stays at row 5 until the
    // move takes it to row 1. The list then starts new, 5, 0, 1, 3, 4, 6.
    QStringList next = numbered(30);
    next.removeAt(2);
    next.insert(0, QStringLiteral("new"));
    next.move(next.indexOf(QStringLiteral("5")), 1);
    QList<TRow> rows = rowsOf(next);
    rows[1].title = QStringLiteral("Five");
    m.setRows(rows);
    QTRY_COMPARE_WITH_TIMEOUT(list->property("currentIndex").toInt(), 1, 5000);  // applied at the view's polish
    // The pointers are compared before the old one is used, so the text below is read from an item
    // known to be still the current one.
    QCOMPARE(qvariant_cast<QQuickItem *>(list->property("currentItem")), current);
    QCOMPARE(current->property("text").toString(), QStringLiteral("Five"));
}

// 150,000 rows are diffed on a pool thread: the rows stay readable and unchanged until the diff is applied.
void TestKeyedListModel::largeListOffThread()
{
    TRows m;
    const int n = 150000;
    {
        // The tester walks every row at each signal: it checks the filled list, not the 20,000 removes.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setRows(rowsOf(numbered(n)));
        QVERIFY(QTest::qWaitFor([&] { return !m.applying(); }, 20000));
    }
    QCOMPARE(m.count(), n);
    QCOMPARE(m.rowOf(QStringLiteral("149999")), n - 1);

    QStringList next;
    next.reserve(n);
    // Drops 3, 10, 17 and so on up to 149999, which is 21,429 rows spread over the whole list.
    // "50000" and "120000" both leave 6 when divided by 7, so they stay.
    for (int i = 0; i < n; ++i)
        if (i % 7 != 3)
            next.append(QString::number(i));
    next.insert(100, QStringLiteral("inserted"));
    next.move(next.indexOf(QStringLiteral("120000")), 0);
    QList<TRow> rows = rowsOf(next);
    rows[int(next.indexOf(QStringLiteral("50000")))].count = 9;
    // Row 120000 holds the key "120000" here, the row that the new list puts first.
    const QPersistentModelIndex kept(m.index(120000));
    // The spy must exist before setRows, or the signal could be missed.
    QSignalSpy applied(&m, &KeyedListModelBase::applied);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.setRows(rows);
    // setRows has returned with the diff still pending. The event loop does not run until the wait
    // below, so the old count must still be readable.
    QVERIFY(m.applying());
    QCOMPARE(m.count(), n);
    QVERIFY(applied.wait(20000));
    QVERIFY(!m.applying());
    QCOMPARE(m.count(), int(next.size()));
    QCOMPARE(m.keyAt(0), QStringLiteral("120000"));
    QCOMPARE(kept.row(), 0);
    QCOMPARE(m.rowOf(QStringLiteral("inserted")), 101);  // put at 100, then one row moved above it
    QCOMPARE(m.rowOf(QStringLiteral("3")), -1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().data(TRows::KeyRole).toString(), QStringLiteral("50000"));
    QCOMPARE(keysOf(m), next);
}

// Rows set while a diff runs are applied after it, against the rows it left; a replace drops it.
void TestKeyedListModel::updatesDuringDiff()
{
    TRows m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Lowers the threshold so that lists of four rows already take the pool thread path.
    m.setOffThreadFrom(4);
    m.setRows(rowsOf({"a", "b", "c", "d"}));
    QVERIFY(m.applying());
    m.setRows(rowsOf({"d", "c", "b", "a", "e"}));
    // Five rows tell the second list from the first, so the wait cannot end on the first diff's
    // result.
    QVERIFY(QTest::qWaitFor([&] { return !m.applying() && m.count() == 5; }, 5000));
    QCOMPARE(keysOf(m), (QStringList{"d", "c", "b", "a", "e"}));

    m.setRows(rowsOf({"x", "y", "z", "w"}));
    QVERIFY(m.applying());
    m.replaceRows(rowsOf({"q"}));
    // The replace shows at once, with no event loop run in between, although a diff was under way.
    QCOMPARE(keysOf(m), QStringList{"q"});
    QVERIFY(QTest::qWaitFor([&] { return !m.applying(); }, 5000));
    // Gives a late result of the dropped diff the chance to be delivered; the list must still be
    // the replaced one.
    QCoreApplication::processEvents();
    QCOMPARE(keysOf(m), QStringList{"q"});
}

QTEST_MAIN(TestKeyedListModel)
#include "test_keyed_list_model.moc"
