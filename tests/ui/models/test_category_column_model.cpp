/*
 * Checks what each row of the category column shows and that changes are announced without
 * rebuilding the rows. A row draws on three sources: the entries passed to setEntries, the
 * language held by Strings, and the key given to setSelected. The language is shared by the whole
 * process, so it is set to English before each test and left at Portuguese after the last one.
 * Spies are created once the rows exist, so they count only the change that follows.
 */
#include "ui/models/category_column_model.h"
#include "ui/strings/tav_strings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Entries = QList<CategoryColumnEntry>;

// Two fixed rows followed by three categories, whose braces hold key, name, count and locked. The
// parameters change the counts of rows 0, 1 and 2, so two calls can differ in nothing but numbers.
Entries column(int recent = 2, int fav = 0, int news = 40)
{
    return {CategoryColumnModel::recent(recent),
            CategoryColumnModel::favourites(fav),
            {QStringLiteral("1"), QStringLiteral("Notícias"), news, false},
            {QStringLiteral("2"), QStringLiteral("XXX Adultos"), 9, true},
            {QStringLiteral("3"), QStringLiteral("Esportes"), 0, false}};
}

// toString() turns a bool into "true" or "false", which is why the expected flags are written as
// text.
QStringList roleColumn(const CategoryColumnModel &m, int role)
{
    QStringList out;
    for (int r = 0; r < m.count(); ++r)
        out.append(m.data(m.index(r), role).toString());
    return out;
}

}  // namespace

class TestCategoryColumnModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well, so a test that switches the language cannot affect the
    // next one.
    void init() { Strings::setLang(QStringLiteral("en")); }
    void cleanupTestCase() { Strings::setLang(QStringLiteral("pt")); }
    void rows_data();
    void rows();
    void languageRelabelsInPlace();
    void selectedMark();
    void countsOnly();
};

void TestCategoryColumnModel::rows_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QStringList>("fixed");
    QTest::newRow("fixed and categories") << column()
                                          << QStringList{"Recent", "Favorites", "Notícias", "XXX Adultos", "Esportes"}
                                          << QStringList{"false", "false", "false", "true", "false"}
                                          << QStringList{"true", "true", "false", "false", "false"};
    // Search is a fixed entry like the recent and favourite ones, so its label comes from the
    // strings of the current language.
    QTest::newRow("search entry") << Entries{CategoryColumnModel::search(5), {"9", "Kids", 1, false}}
                                  << QStringList{"Search", "Kids"} << QStringList{"false", "false"}
                                  << QStringList{"true", "false"};
    // A fixed entry is never locked, whatever it is given; a fixed key's own name is never shown.
    QTest::newRow("fixed never locked") << Entries{{"#fav", "ignored", 1, true}} << QStringList{"Favorites"}
                                        << QStringList{"false"} << QStringList{"true"};
    // The model holds five rows before this list arrives, so the case checks that they are all
    // removed.
    QTest::newRow("filtered to nothing") << Entries{} << QStringList{} << QStringList{} << QStringList{};
}

void TestCategoryColumnModel::rows()
{
    QFETCH(Entries, entries);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, locked);
    QFETCH(QStringList, fixed);
    CategoryColumnModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Loading the full column first makes each data row a change from five existing rows, which is
    // where a wrong insert or removal would show. The first data row sets equal content twice.
    m.setEntries(column());
    m.setEntries(entries);
    QCOMPARE(roleColumn(m, CategoryColumnModel::LabelRole), labels);
    QCOMPARE(roleColumn(m, CategoryColumnModel::LockedRole), locked);
    QCOMPARE(roleColumn(m, CategoryColumnModel::FixedRole), fixed);
    for (int r = 0; r < entries.size(); ++r) {
        QCOMPARE(m.keyAt(r), entries[r].key);
        // rowOf() has to undo keyAt() for each row, so the lookup by key must follow the rows when
        // they are replaced.
        QCOMPARE(m.rowOf(entries[r].key), r);
    }
    QCOMPARE(m.keys().size(), entries.size());
}

void TestCategoryColumnModel::languageRelabelsInPlace()
{
    CategoryColumnModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setEntries(column());
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    // Nothing is called on the model itself; it has to notice the change of language on its own.
    Strings::setLang(QStringLiteral("pt"));
    // Only the fixed entries are translated. Category names belong to the data and stay as they
    // were given.
    QCOMPARE(roleColumn(m, CategoryColumnModel::LabelRole),
             (QStringList{"Recentes", "Favoritos", "Notícias", "XXX Adultos", "Esportes"}));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(changed.count(), 1);  // the two fixed rows, one run, the label alone
    // The arguments of dataChanged are the first index, the last index and the roles, so this run
    // covers rows 0 to 1.
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    QCOMPARE(changed[0][1].toModelIndex().row(), 1);
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{CategoryColumnModel::LabelRole});
}

void TestCategoryColumnModel::selectedMark()
{
    CategoryColumnModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setSelected(QStringLiteral("3"));  // before its row exists
    m.setEntries(column());
    QCOMPARE(roleColumn(m, CategoryColumnModel::SelectedRole), (QStringList{"false", "false", "false", "false", "true"}));
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    // Moves the mark from row 4 to row 0.
    m.setSelected(CategoryColumnModel::recentKey);
    QCOMPARE(roleColumn(m, CategoryColumnModel::SelectedRole), (QStringList{"true", "false", "false", "false", "false"}));
    // One signal for the row that loses the mark and one for the row that gains it, each naming
    // the selected role alone.
    QCOMPARE(changed.count(), 2);
    for (const auto &args : changed)
        QCOMPARE(args[2].value<QList<int>>(), QList<int>{CategoryColumnModel::SelectedRole});
    // The mark follows its key when the column is filtered around it.
    m.setEntries({column()[0], column()[3]});
    // Only the recent row and the locked category remain; the key was not set again, so the mark
    // was kept by key and not by row number.
    QCOMPARE(roleColumn(m, CategoryColumnModel::SelectedRole), (QStringList{"true", "false"}));
}

void TestCategoryColumnModel::countsOnly()
{
    CategoryColumnModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setEntries(column());
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    // Recent goes from 2 to 3 and news from 40 to 41, while the favourites stay at 0.
    m.setEntries(column(3, 0, 41));
    // Keys are unchanged, so the rows are updated where they are and none is inserted.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 2);  // recent and news, not next to each other
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    // Row 1 lies between the two and did not change, so the changes cannot be joined into one run.
    QCOMPARE(changed[1][0].toModelIndex().row(), 2);
    // Naming just the count role spares a view from reading the label and the flags again.
    QCOMPARE(changed[1][2].value<QList<int>>(), QList<int>{CategoryColumnModel::CountRole});
    QCOMPARE(m.data(m.index(2), CategoryColumnModel::CountRole).toInt(), 41);
}

QTEST_MAIN(TestCategoryColumnModel)
#include "test_category_column_model.moc"
