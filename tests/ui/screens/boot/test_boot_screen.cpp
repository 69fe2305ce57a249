// The boot screen: the grouped counts, the rows of the list opening (done, current, waiting, their values),
// the bar and the "all set" line, the layout scale, and on screen "Loading…", the rows, and Back asking
// whether to leave.
#include "support/ui/root_scene.h"
#include "ui/screens/boot/boot_controller.h"

#include <QAbstractItemModelTester>

using Phase = AppSession::Phase;

namespace {

// The steps with these marks by their keys.
SessionSteps marks(const QHash<QString, QString> &byKey) { return SessionSteps::fromHash(byKey); }

}  // namespace

// All but the last test drive BootController without a scene. The language is set through a static
// call and so outlives a single test; a test that expects English text has to set it before it
// reads any.
class TestBootScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RootScene::instant(); }
    // Runs after every data row. rows and languageInPlace leave English or Portuguese behind, and
    // onScreen expects a Portuguese label, so the language goes back to one fixed value here.
    void cleanup() { Strings::setLang(QStringLiteral("pt")); }

    // Digits are grouped in threes from the right, with a comma for "en" and a dot for "pt":
    // 1234567 becomes 1,234,567. The language is handed in as an argument, so these rows do not
    // depend on Strings::setLang.
    void count_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("shown");
        QTest::newRow("small") << "7"
                               << "en"
                               << "7";
        QTest::newRow("thousand en") << "1000"
                                     << "en"
                                     << "1,000";
        QTest::newRow("thousand pt") << "1000"
                                     << "pt"
                                     << "1.000";
        QTest::newRow("six digits") << "999999"
                                    << "en"
                                    << "999,999";
        QTest::newRow("seven digits") << "1234567"
                                      << "en"
                                      << "1,234,567";
        QTest::newRow("twelve thousand pt") << "12345"
                                            << "pt"
                                            << "12.345";
        // A text with a letter in it comes back as it was, not grouped around the letter.
        QTest::newRow("not a number") << "12a45"
                                      << "en"
                                      << "12a45";
        QTest::newRow("empty") << ""
                               << "en"
                               << "";
    }
    void count()
    {
        QFETCH(QString, text);
        QFETCH(QString, lang);
        QFETCH(QString, shown);
        QCOMPARE(BootController::count(text, lang), shown);
    }

    // Rows as the steps arrive: states in row order (D done, C current, W waiting), the bar, "all set".
    void rows_data()
    {
        QTest::addColumn<SessionSteps>("steps");
        QTest::addColumn<QString>("states");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<double>("bar");
        QTest::addColumn<bool>("ready");
        // With no step known the first row is already the current one, and the bar stands at 0.
        QTest::newRow("nothing yet") << marks({}) << "CWWWW" << QStringList{"", "", "", "", ""} << 0.0 << false;
        // One done row of five gives 1 / 5 = 0.2, and the current mark moves on to the next row.
        QTest::newRow("server only") << marks({{"server", "connected"}}) << "DCWWW"
                                     << QStringList{"connected", "", "", "", ""} << 0.2 << false;
        // "bg" counts as done, so the bar is 3 / 5 = 0.6, but the row shows words in place of a
        // count.
        QTest::newRow("movies in the background")
            << marks({{"server", "connected"}, {"live", "1200"}, {"movies", "bg"}}) << "DDDCW"
            << QStringList{"connected", "1,200", "in the background", "", ""} << 0.6 << false;
        // A failed step is done as well. The current row is the first one not done, here the
        // second, even though the fourth is finished: D C W D W, and 2 / 5 = 0.4.
        QTest::newRow("series failed, out of order") << marks({{"server", "connected"}, {"series", "fail"}}) << "DCWDW"
                                                     << QStringList{"connected", "", "", "not loaded", ""} << 0.4 << false;
        // A full bar is not enough for ready; that takes the "ready" mark of the next data row,
        // which itself adds no row and leaves the bar at 1.0.
        QTest::newRow("all five without ready")
            << marks({{"server", "connected"}, {"live", "3"}, {"movies", "4"}, {"series", "5"}, {"cats", "12"}}) << "DDDDD"
            << QStringList{"connected", "3", "4", "5", "12"} << 1.0 << false;
        QTest::newRow("ready") << marks({{"server", "connected"},
                                         {"live", "3"},
                                         {"movies", "4"},
                                         {"series", "5"},
                                         {"cats", "12"},
                                         {"ready", "1"}})
                               << "DDDDD" << QStringList{"connected", "3", "4", "5", "12"} << 1.0 << true;
    }
    void rows()
    {
        QFETCH(SessionSteps, steps);
        QFETCH(QString, states);
        QFETCH(QStringList, values);
        QFETCH(double, bar);
        QFETCH(bool, ready);
        Strings::setLang(QStringLiteral("en"));
        BootController ctl;
        // The tester checks the model's signals and indexes on every change and reports a breach
        // as a failure of this test.
        QAbstractItemModelTester tester(ctl.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(ctl.rows(), &QAbstractItemModel::modelReset);
        // An earlier state that the next call must replace, not merge with: in "nothing yet" the
        // live row has to fall back from done to waiting.
        ctl.setSteps(marks({{"live", "1"}}));
        ctl.setSteps(steps);
        QString got;
        QStringList shown;
        for (int i = 0; i < 5; ++i) {
            const QModelIndex at = ctl.rows()->index(i);
            // The role's number picks the letter, so this relies on waiting being 0, current 1 and
            // done 2. Reordering that enum breaks the expected strings.
            got += "WCD"[at.data(BootStepsModel::StateRole).toInt()];
            shown << at.data(BootStepsModel::ValueRole).toString();
        }
        QCOMPARE(got, states);
        QCOMPARE(shown, values);
        QCOMPARE(ctl.progress(), bar);
        QCOMPARE(ctl.ready(), ready);
        // Both updates have to go through changes in place. A reset would make a view throw away
        // its delegates and build them again.
        QCOMPARE(resets.count(), 0);
    }

    // A language switch relabels the rows and regroups the counts in place: no row comes or goes.
    void languageInPlace()
    {
        Strings::setLang(QStringLiteral("en"));
        BootController ctl;
        QAbstractItemModelTester tester(ctl.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ctl.setSteps(marks({{"server", "connected"}, {"live", "12345"}}));
        const QString serverEn = ctl.rows()->index(0).data(BootStepsModel::LabelRole).toString();
        // The spies start after setSteps, so they count only what the language switch causes.
        QSignalSpy resets(ctl.rows(), &QAbstractItemModel::modelReset);
        QSignalSpy removes(ctl.rows(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(ctl.rows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(ctl.rows(), &QAbstractItemModel::dataChanged);
        Strings::setLang(QStringLiteral("pt"));
        // No second setSteps call is made: the model has to regroup 12,345 as 12.345 from what it
        // already holds.
        QCOMPARE(ctl.rows()->index(1).data(BootStepsModel::ValueRole).toString(), QStringLiteral("12.345"));
        QVERIFY(ctl.rows()->index(0).data(BootStepsModel::LabelRole).toString() != serverEn);
        QCOMPARE(ctl.rows()->index(1).data(BootStepsModel::StateRole).toInt(), int(BootStepsModel::Done));
        QVERIFY(changes.count() > 0);
        // Counts cannot be negative, so a sum of 0 means that each of the three is 0.
        QCOMPARE(resets.count() + removes.count() + inserts.count(), 0);
        QCOMPARE(ctl.rows()->rowCount(), 5);
    }

    // The scale is height / 1080 held between 0.62 and 1. 600 / 1080 is about 0.56 and is raised
    // to 0.62, 2160 / 1080 is 2 and is cut to 1, and 900 / 1080 passes through as it is.
    void layoutScale_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("scale");
        QTest::newRow("600 high") << 600.0 << 0.62;
        QTest::newRow("reference") << 1080.0 << 1.0;
        QTest::newRow("2160 high") << 2160.0 << 1.0;
        QTest::newRow("900 high") << 900.0 << 900 / 1080.0;
    }
    void layoutScale()
    {
        QFETCH(double, height);
        QFETCH(double, scale);
        QCOMPARE(BootController::layoutScale(height), scale);
        // The logo stays between its bounds.
        const double s = BootController::layoutScale(height);
        // The first argument is the height left for the logo. At 600 the scale is 0.62, so 600 -
        // 104.16 - 44 - 33.48 leaves 418.36, and the logo must still stay within 74.4 and 186.62.
        const double logo = BootController::logoHeight(height - 168 * s - 44 - 54 * s, s);
        QVERIFY(logo >= 120 * s - 1e-9 && logo <= 301 * s + 1e-9);
    }

    // On screen: "Loading…" while no step is known, the rows once one is, and Back asks whether to leave.
    void onScreen()
    {
        RootScene scene;
        QVERIFY(scene.ready());
        QVERIFY(scene.item("bootLoading"));
        QVERIFY(!scene.item("bootSteps"));
        QVERIFY(scene.item("openLogo"));
        scene.session->list().setStep(QStringLiteral("server"), QStringLiteral("connected"));
        // The mark is set first and announced second. The checks below do not poll, so the rows
        // must have replaced the loading text by the time they look.
        scene.session->notify();
        QVERIFY(!scene.item("bootLoading"));
        QVERIFY(scene.item("bootSteps"));
        QCOMPARE(scene.text("bootVersion"), QStringLiteral("Versão 2.0.3"));
        scene.key(Qt::Key_Escape);
        QCOMPARE(scene.nav()->top()->name(), QStringLiteral("dialog"));
        // Back only opens the question; the session stays in its phase until something answers it.
        QCOMPARE(scene.session->phase(), Phase::boot);
    }
};

// The class is declared in a .cpp, so its moc output has to be included below it; without that
// include its meta-object code would be absent from the build.
QTEST_MAIN(TestBootScreen)
#include "test_boot_screen.moc"
