// Palette, text styles (bundled faces, real weights, tabular figures) and the fixed date formats.
#include "ui/kit/date_text.h"
#include "ui/kit/kit_palette.h"
#include "ui/kit/text_style.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>
#include <QtTest>

using namespace tavlo::ui;

// Slots that have a _data twin run once for each row the twin adds. QFETCH looks a column up by
// name and needs the type given to addColumn, so the two slots of a pair have to be changed
// together.
class TestKitStyle : public QObject
{
    Q_OBJECT

private slots:
    void palette()
    {
        // rgba() packs alpha into the top byte, so this reads as fully opaque with red 0x0A, green
        // 0x0C and blue 0x10.
        QCOMPARE(C::b(1).rgba(), 0xFF0A0C10u);
        QCOMPARE(C::w(0).alpha(), 0);
        QCOMPARE(C::w(0).red(), 255);
        // 0.84 * 255 is 214.2, which becomes 214.
        QCOMPARE(C::b(0.84).alpha(), qRound(0.84 * 255));
        QCOMPARE(C::w(2).alpha(), 255);  // clamped
        // The veils over video, as the 8-bit alphas they stand for.
        for (const auto &[opacity, alpha] : {std::pair{0.9, 0xe6}, {0.85, 0xd9}, {0.92, 0xeb}, {0.6, 0x99}, {0.55, 0x8c}}) {
            // Alpha is rounded, not truncated: 0.9 * 255 is 229.5 and gives 0xe6 (230), while 0.55
            // * 255 is 140.25 and gives 0x8c (140).
            QCOMPARE(C::k(opacity).alpha(), alpha);
            // rgb() reports an opaque alpha byte whatever the colour holds, so the mask leaves
            // red, green and blue, which must all be zero.
            QCOMPARE(C::k(opacity).rgb() & 0xFFFFFFu, 0u);
        }
    }

    void styleFields()
    {
        const TextStyle plain = t(26);
        QCOMPARE(plain.color, QColor(Qt::white));
        QCOMPARE(plain.weight, 600);
        // With no height given the line height is 0, not the font size, so a caller can tell that
        // none was set.
        QCOMPARE(plain.lineHeightPx(), 0.0);
        QCOMPARE(plain.letterSpacing, 0.0);
        QCOMPARE(plain.font().family(), QStringLiteral("Manrope"));

        // Height and spacing are multiples of the size: 0.05 * 20 is a spacing of 1 and 1.2 * 20
        // is a line height of 24.
        const TextStyle spaced = t(20, {.height = 1.2, .spacing = 0.05});
        QCOMPARE(spaced.letterSpacing, 1.0);
        QCOMPARE(spaced.lineHeightPx(), 24.0);
        QCOMPARE(spaced.font().letterSpacing(), 1.0);
        // The type matters as much as the number: under percentage spacing, 100 is the normal
        // advance and a value of 1 would squeeze the letters together.
        QCOMPARE(spaced.font().letterSpacingType(), QFont::AbsoluteSpacing);

        // The same options given as a map with string keys, the colour as text. Text without an
        // alpha part is opaque, which is what QColor makes of the number below as well, since that
        // constructor ignores the alpha byte.
        const TextStyle fromQml = C::t(30, {{"w", 800}, {"tabular", true}, {"color", "#8C929E"}});
        QCOMPARE(fromQml.weight, 800);
        QVERIFY(fromQml.tabular);
        QCOMPARE(fromQml.color, QColor(0xFF8C929E));
    }

    // Each weight the kit uses comes from its own face, never an emboldened neighbour.
    void realFaces_data()
    {
        // The loops make eight rows, four weights in each of two families. The family word goes
        // into the row name, so "plain 700" and "tabular 700" stay apart in the test log.
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("tabular");
        QTest::addColumn<QString>("style");
        for (bool tab : {false, true}) {
            const char *fam = tab ? "tabular" : "plain";
            QTest::addRow("%s 500", fam) << 500 << tab << "Medium";
            QTest::addRow("%s 600", fam) << 600 << tab << "SemiBold";
            QTest::addRow("%s 700", fam) << 700 << tab << "Bold";
            QTest::addRow("%s 800", fam) << 800 << tab << "ExtraBold";
        }
    }
    void realFaces()
    {
        QFETCH(int, weight);
        QFETCH(bool, tabular);
        QFETCH(QString, style);
        const QFont f = t(30, {.tabular = tabular, .w = weight}).font();
        // A QFont is only a request. QRawFont gives the physical face it was matched to, so a
        // missing face shows up here as another family or style name.
        const QRawFont raw = QRawFont::fromFont(f);
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), tabular ? QStringLiteral("Manrope Tabular") : QStringLiteral("Manrope"));
        QCOMPARE(raw.styleName(), style);
        // QFontInfo also reports the match and not the request, so a weight served by a
        // neighbouring face fails here.
        QCOMPARE(QFontInfo(f).weight(), weight);
    }

    void tabularDigits_data()
    {
        QTest::addColumn<int>("weight");
        for (int w : {500, 600, 700, 800})
            QTest::addRow("%d", w) << w;
    }
    void tabularDigits()
    {
        QFETCH(int, weight);
        const QFontMetricsF tab(t(30, {.tabular = true, .w = weight}).font());
        // Both strings have four digits and one colon, so their widths agree only when a 1 is as
        // wide as the other digits.
        QCOMPARE(tab.horizontalAdvance(QStringLiteral("11:11")), tab.horizontalAdvance(QStringLiteral("10:08")));
        QCOMPARE(tab.horizontalAdvance(QStringLiteral("1")), tab.horizontalAdvance(QStringLiteral("0")));
        // The plain face has proportional digits: the derived one is what makes them equal.
        const QFontMetricsF plain(t(30, {.w = weight}).font());
        QVERIFY(plain.horizontalAdvance(QStringLiteral("11:11")) < plain.horizontalAdvance(QStringLiteral("10:08")));
    }

    void time_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        // A 12-hour clock has no hour zero, so midnight and 00:05 read as 12 AM, and noon reads as
        // 12 PM.
        QTest::newRow("midnight en") << QTime(0, 0) << "en"
                                     << "12:00 AM";
        QTest::newRow("midnight pt") << QTime(0, 0) << "pt"
                                     << "00:00";
        QTest::newRow("00:05 en") << QTime(0, 5) << "en"
                                  << "12:05 AM";
        QTest::newRow("noon en") << QTime(12, 0) << "en"
                                 << "12:00 PM";
        QTest::newRow("noon pt") << QTime(12, 0) << "pt"
                                 << "12:00";
        // The English hour has no leading zero, whereas the Portuguese form pads it, as in 09:03
        // below.
        QTest::newRow("13:07 en") << QTime(13, 7) << "en"
                                  << "1:07 PM";
        QTest::newRow("13:07 pt") << QTime(13, 7) << "pt"
                                  << "13:07";
        // Fifty seconds are dropped. Rounding to the nearest minute would turn this into 12:00 AM
        // of the next day.
        QTest::newRow("23:59 en") << QTime(23, 59, 50) << "en"
                                  << "11:59 PM";
        QTest::newRow("other language is pt") << QTime(9, 3) << "es"
                                              << "09:03";
    }
    void time()
    {
        QFETCH(QTime, at);
        QFETCH(QString, lang);
        QFETCH(QString, text);
        // The date only completes the QDateTime; the expected text depends on the time of day and
        // the language.
        QCOMPARE(DateText::time(QDateTime(QDate(2026, 1, 5), at), lang), text);
    }

    void shortDate_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        // English puts the month before the day. Portuguese puts the day first and ends both
        // abbreviations with a dot.
        QTest::newRow("monday en") << QDate(2026, 1, 5) << "en"
                                   << "Mon, Jan 5";
        QTest::newRow("monday pt") << QDate(2026, 1, 5) << "pt"
                                   << "seg., 5 jan.";
        // Sunday and Saturday catch a weekday table that is shifted by one: QDate numbers Monday 1
        // and Sunday 7.
        QTest::newRow("sunday en") << QDate(2026, 3, 1) << "en"
                                   << "Sun, Mar 1";
        QTest::newRow("sunday pt") << QDate(2026, 3, 1) << "pt"
                                   << "dom., 1 mar.";
        QTest::newRow("saturday en") << QDate(2026, 12, 19) << "en"
                                     << "Sat, Dec 19";
        QTest::newRow("saturday pt") << QDate(2026, 12, 19) << "pt" << QString::fromUtf8("sáb., 19 dez.");
        // An empty language also falls back to Portuguese.
        QTest::newRow("other language is pt") << QDate(2026, 5, 13) << ""
                                              << "qua., 13 mai.";
    }
    void shortDate()
    {
        QFETCH(QDate, day);
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QCOMPARE(DateText::shortDate(QDateTime(day, QTime(21, 30)), lang), text);
    }

    void clockAndDuration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("duration");
        QTest::newRow("0") << qint64(0) << "0:00"
                           << "0 min";
        // Seconds are padded to two digits but minutes under an hour are not. The duration counts
        // whole minutes, so nine seconds are 0 min.
        QTest::newRow("9 s") << qint64(9'000) << "0:09"
                             << "0 min";
        QTest::newRow("4:05") << qint64(245'000) << "4:05"
                              << "4 min";
        QTest::newRow("45 min") << qint64(45 * 60'000) << "45:00"
                                << "45 min";
        QTest::newRow("59 min") << qint64(59 * 60'000) << "59:00"
                                << "59 min";
        // 3,599,900 ms is a tenth of a second short of an hour. Both texts cut the remainder off;
        // rounding would jump to 1:00:00 and 1h 00min.
        QTest::newRow("59:59.9 truncated") << qint64(3'599'900) << "59:59"
                                           << "59 min";
        // From one hour on, both texts gain an hour part and the minutes are padded to two digits.
        QTest::newRow("60 min") << qint64(3'600'000) << "1:00:00"
                                << "1h 00min";
        QTest::newRow("65 min") << qint64(65 * 60'000) << "1:05:00"
                                << "1h 05min";
        QTest::newRow("90 min") << qint64(90 * 60'000) << "1:30:00"
                                << "1h 30min";
        // 3,723 s is 3600 + 120 + 3, so the clock shows all three parts and the duration drops the
        // 3 seconds.
        QTest::newRow("1:02:03") << qint64(3'723'000) << "1:02:03"
                                 << "1h 02min";
        QTest::newRow("150 min") << qint64(150 * 60'000) << "2:30:00"
                                 << "2h 30min";
        QTest::newRow("negative reads as zero") << qint64(-5'000) << "0:00"
                                                << "0 min";
    }
    void clockAndDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, clock);
        QFETCH(QString, duration);
        QCOMPARE(DateText::clock(ms), clock);
        QCOMPARE(DateText::duration(ms), duration);
    }

    void qmlFaceFollowsLanguage()
    {
        // The instance is shared, so the language set here outlasts this slot; it ends on
        // Portuguese.
        DateText *d = DateText::instance();
        const QDateTime at(QDate(2026, 1, 4), QTime(13, 7));
        // A spy counts from its creation, so it has to exist before the first switch for the total
        // of 2 to hold.
        QSignalSpy changed(d, &DateText::langChanged);
        d->setLang(QStringLiteral("en"));
        QCOMPARE(d->time(at), QStringLiteral("1:07 PM"));
        QCOMPARE(d->shortDate(at), QStringLiteral("Sun, Jan 4"));
        d->setLang(QStringLiteral("pt"));
        // The same moment is formatted again with no language argument, so the changed text can
        // only come from the language stored in the object.
        QCOMPARE(d->time(at), QStringLiteral("13:07"));
        QCOMPARE(changed.size(), 2);
    }
};

// Font matching needs a GUI application, which QTEST_MAIN creates before the slots run. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestKitStyle)
#include "test_kit_style.moc"
