// The live screen's pure rules: what a breakpoint changes, the columns' scroll arithmetic, the guide's
// word on a channel now, the overlay's quality captions and the channel number match.
#include "ui/screens/live/live_rows.h"

#include "live_streams.h"

#include "core/epg/epg_item.h"
#include "ui/strings/tav_strings.h"

#include <QtTest>

namespace {

// The end follows from the length, so programmes whose starts match leave no gap: News from 20:00
// for 60 minutes ends at 21:00, the moment Sport begins.
EpgItem programme(const QString &title, const QDateTime &start, int minutes)
{
    EpgItem e;
    e.title = title;
    e.start = start;
    e.end = start.addSecs(minutes * 60);
    return e;
}

// Name and category are fixed, so variants differ only by stream id and channel number: the
// quality test picks the playing source by id, the number test compares the number.
LiveVariantPtr variant(const QString &id, const QString &number)
{
    return std::make_shared<LiveVariant>(stream(id, QStringLiteral("News"), QStringLiteral("1"), number), QString(), 0);
}

// The order of the variants counts: a source's place in this list gives both its "source 2 of 2"
// wording and its dot.
LiveFamily family(const QString &label, QList<LiveVariantPtr> variants)
{
    LiveFamily f;
    f.label = label;
    f.variants = std::move(variants);
    return f;
}

}  // namespace

// Qt Test calls each *_data slot first, then the slot of the same name once per row. QFETCH finds
// a column by name and type, so a change to an addColumn must be repeated in the matching test.
class TestLiveRows : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The expected captions are English literals, so they would
    // fail under another language.
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    // The rows separate the two rules: 1200 against 1199 pins the width where compact begins,
    // while 1280x720 against 1200x1000 shows that up-next needs height too. The tall 1199x1400
    // page shows that height alone does not bring it back.
    void breakpoints_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("upNext");
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << false << true;
        QTest::newRow("1280x720: wide, no up-next") << QSizeF(1280, 720) << false << false;
        QTest::newRow("1200 is wide") << QSizeF(1200, 1000) << false << true;
        QTest::newRow("below 1200: compact, never up-next") << QSizeF(1199, 1400) << true << false;
    }

    void breakpoints()
    {
        QFETCH(QSizeF, page);
        QFETCH(bool, compact);
        QFETCH(bool, upNext);
        const LiveBreakpoints b = liveBreakpoints(page);
        QCOMPARE(b.compact, compact);
        QCOMPARE(b.infoPanel, !compact);  // the info panel, and its two pills with it
        QCOMPARE(b.upNext, upNext);
    }

    // The expected targets leave 200 units above the item whatever its pitch: row 10 gives 10 *
    // 100 - 200 = 800, category 7 gives 7 * 68 - 200 = 276. The result is then held between the
    // start, 0, and the end.
    void scrollTargets_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("pitch");
        QTest::addColumn<qreal>("end");
        QTest::addColumn<qreal>("target");
        // 1 * 100 - 200 = -100, which is raised to 0.
        QTest::newRow("near the top clamps to the start") << 1 << 100.0 << 5000.0 << 0.0;
        QTest::newRow("row 10") << 10 << 100.0 << 5000.0 << 800.0;
        // 26999 * 100 - 200 = 2699700, beyond the last scroll position, so the end is returned.
        QTest::newRow("past the end") << 26999 << 100.0 << 2699000.0 << 2699000.0;
        QTest::newRow("category 7") << 7 << 68.0 << 1000.0 << 276.0;
        // A column shorter than its view has a negative end. 3 * 68 - 200 = 4 is above -10, yet
        // the answer must be 0: the start wins when the two limits cross.
        QTest::newRow("shorter than the view") << 3 << 68.0 << -10.0 << 0.0;
    }

    void scrollTargets()
    {
        QFETCH(int, index);
        QFETCH(qreal, pitch);
        QFETCH(qreal, end);
        QFETCH(qreal, target);
        QCOMPARE(liveScrollTarget(index, pitch, 0, end), target);
    }


    void guideView_data()
    {
        QTest::addColumn<int>("at");  // minutes after 20:00
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("next");
        // 20:26 falls in News, which ends at 21:00, hence 34 minutes; Sport and Film follow.
        QTest::newRow("running, two coming") << 26 << false << false << "News"
                                             << ""
                                             << "34 min left" << 2;
        // 22:03 falls in Film, which ends at midnight: 117 minutes, written as 1h 57min.
        QTest::newRow("an hour and more left, none coming") << 123 << false << false << "Film"
                                                            << ""
                                                            << "1h 57min left" << 0;
        // 300 minutes is 01:00, after the last programme, so there is no title. The three rows at
        // this time differ only in their flags; while busy, the status stays empty instead of
        // reporting that there is no data.
        QTest::newRow("busy without a running one") << 300 << true << false << ""
                                                    << ""
                                                    << "" << 0;
        QTest::newRow("failed") << 300 << false << true << ""
                                << "Guide unavailable right now"
                                << "" << 0;
        QTest::newRow("nothing") << 300 << false << false << ""
                                 << "No guide data"
                                 << "" << 0;
    }

    void guideView()
    {
        QFETCH(int, at);
        QFETCH(bool, busy);
        QFETCH(bool, failed);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(QString, left);
        QFETCH(int, next);
        const QDateTime eight(QDate(2026, 3, 10), QTime(20, 0));
        const QList<EpgItem> items{programme("News", eight, 60), programme("Sport", eight.addSecs(3600), 60),
                                   programme("Film", eight.addSecs(7200), 120)};
        const LiveGuideView v = liveGuideView(items, eight.addSecs(60 * at), busy, failed, 2);
        QCOMPARE(v.title, title);
        QCOMPARE(v.hasNow, !title.isEmpty());
        QCOMPARE(v.busy, busy);
        QCOMPARE(v.status, status);
        QCOMPARE(v.left, left);
        QCOMPARE(int(v.next.size()), next);
        // Rows without a coming programme skip this, since first() must not be called on an empty
        // list.
        if (next > 0)
            QCOMPARE(v.next.first().value<LiveNextView>().title, QStringLiteral("Sport"));
    }

    // The focus counts across the quality tiles and on into the bar: 0 is FHD, 1 is HD, and 2, one
    // past the last tile, is already a bar action. -1 means no focus.
    void qualityCaptions_data()
    {
        QTest::addColumn<qint64>("focus");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::newRow("nothing focused: the playing family") << qint64(-1) << "HD · source 2 of 2"
                                                             << "";
        QTest::newRow("the playing family focused") << qint64(1) << "HD · source 2 of 2"
                                                    << "Press OK again to switch source";
        // The caption follows the focused family, not the playing one, and FHD has a single
        // source, so no source count is added.
        QTest::newRow("another family") << qint64(0) << "FHD"
                                        << "Press OK to watch in FHD";
        QTest::newRow("a bar action focused") << qint64(2) << ""
                                              << "";
    }

    void qualityCaptions()
    {
        QFETCH(qint64, focus);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        const QList<LiveFamily> fams{family(QStringLiteral("FHD"), {variant("1", "5")}),
                                     family(QStringLiteral("HD"), {variant("2", "5"), variant("3", "5")})};
        // Stream 3 is the second source of the HD family, which explains "source 2 of 2" and the
        // second dot being lit below.
        const LiveQualityRow row = liveQualityRow(fams, QStringLiteral("3"), focus);
        // The current family comes from the playing stream, so it stays 1 in every row, wherever
        // the focus is.
        QCOMPARE(row.current, 1);
        QCOMPARE(row.count(), 2);
        QCOMPARE(row.tiles[1].value<LiveQualityTile>().dots, (QVariantList{false, true}));
        QCOMPARE(row.caption, caption);
        QCOMPARE(row.hint, hint);
    }

    void numberMatches()
    {
        const QList<LiveVariantPtr> variants{variant("1", "5"), variant("2", "50")};
        LiveGroup g;
        g.variants = variants;
        // The group's first stream carries number 5, so the match on 50 below can only come from
        // the second variant.
        g.first = g.variants[0]->stream;
        QVERIFY(liveNumberMatches(g, QStringLiteral("5")));
        QVERIFY(liveNumberMatches(g, QStringLiteral("50")));  // a variant's number
        QVERIFY(!liveNumberMatches(g, QStringLiteral("05")));  // text, exactly
    }
};

// Supplies main() and runs the private slots. The class is declared in this source file, so its
// generated moc code has to be included after it.
QTEST_MAIN(TestLiveRows)
#include "test_live_rows.moc"
