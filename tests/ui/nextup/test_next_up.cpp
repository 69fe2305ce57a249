/*
 * Drives NextUpCardController without a window: key scripts go straight into handleKey, and signal
 * spies count the watch, decline, showOsd and focusButton signals that result. Most focus tests
 * hand the controller a HeldFrames, so the test itself decides when the awaited frame comes. A
 * focus request needs the card started and still active when that frame runs. One test keeps the
 * default frame source and so needs the real event loop.
 */
#include "ui/nextup/next_up_card.h"

#include "support/manual_clock.h"
#include "support/ui/service_fakes.h"
#include "support/ui/fake_texts.h"

#include <QSignalSpy>
#include <QtTest>

class TestNextUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFakeTexts(); }

    // "L", "R", "U", "D", "O" (Select), "E" (Return), "N" (numpad Enter); a following "+" is a repeat.
    void keys_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("watch");
        QTest::addColumn<int>("decline");
        QTest::addColumn<int>("osd");
        // 0 is the button that watches, 1 the one that declines; a new card starts on 0.
        QTest::addColumn<int>("selected");
        QTest::newRow("OK watches") << "O" << 1 << 0 << 0 << 0;
        QTest::newRow("Right then OK declines") << "RO" << 0 << 1 << 0 << 1;
        QTest::newRow("Left returns to watch") << "RLE" << 1 << 0 << 0 << 0;
        QTest::newRow("numpad Enter") << "N" << 1 << 0 << 0 << 0;
        QTest::newRow("OK held runs once") << "O+++" << 1 << 0 << 0 << 0;
        QTest::newRow("Up held shows the controls once") << "U++" << 0 << 0 << 1 << 0;
        QTest::newRow("Up and Down, one each") << "UD" << 0 << 0 << 2 << 0;
        // Selection stops at both ends: Left, Left stays on 0, then Right, Right gives 1 and stays
        // there. Wrapping round would go 1, 0, 1, 0 and fail the row.
        QTest::newRow("Right repeats move too") << "L+R+" << 0 << 0 << 0 << 1;
    }

    void keys()
    {
        QFETCH(QString, script);
        QFETCH(int, watch);
        QFETCH(int, decline);
        QFETCH(int, osd);
        QFETCH(int, selected);
        const QHash<QChar, int> keys{{u'L', Qt::Key_Left}, {u'R', Qt::Key_Right},  {u'U', Qt::Key_Up},
                                     {u'D', Qt::Key_Down}, {u'O', Qt::Key_Select}, {u'E', Qt::Key_Return},
                                     {u'N', Qt::Key_Enter}};
        NextUpCardController card;
        QSignalSpy w(&card, &NextUpCardController::watch), d(&card, &NextUpCardController::decline),
            o(&card, &NextUpCardController::showOsd);
        int last = 0;
        for (QChar c : script) {
            // A "+" sends the previous key again with the repeat flag, so a script has to begin
            // with a letter.
            const bool repeat = c == u'+';
            // Repeats must be reported as handled even when they run nothing: "O+++" returns true
            // four times but watches once.
            QVERIFY(card.handleKey(repeat ? last : keys.value(c), repeat));
            if (!repeat)
                last = keys.value(c);
        }
        QCOMPARE(w.count(), watch);
        QCOMPARE(d.count(), decline);
        QCOMPARE(o.count(), osd);
        QCOMPARE(card.selected(), selected);
    }

    void otherKeysAreLeft()
    {
        NextUpCardController card;
        QVERIFY(!card.handleKey(Qt::Key_Escape, false));
        QVERIFY(!card.handleKey(Qt::Key_A, false));
        QVERIFY(!card.handleKey(Qt::Key_Space, false));
    }

    void focusAfterTheFrame()
    {
        // Declared before the card, which keeps a pointer to it, so it is destroyed after the
        // card.
        HeldFrames frames;
        NextUpCardController card;
        card.setFrames(&frames);
        QSignalSpy focus(&card, &NextUpCardController::focusButton);
        card.setActive(true);
        card.start();
        QCOMPARE(focus.count(), 0);  // not before the frame
        frames.runAll();
        QCOMPARE(focus.count(), 1);
        QCOMPARE(focus.last().at(0).toInt(), 0);
    }

    void rememberedSelectionWhenActiveAgain()
    {
        HeldFrames frames;
        NextUpCardController card;
        card.setFrames(&frames);
        QSignalSpy focus(&card, &NextUpCardController::focusButton);
        card.start();  // created inactive: nothing takes the focus
        frames.runAll();
        QCOMPARE(focus.count(), 0);
        card.setActive(true);
        frames.runAll();
        card.buttonFocused(1);  // the pointer moved the focus to "No, thanks"
        card.setActive(false);
        card.setActive(true);
        frames.runAll();
        // A card that forgot the pointer's choice would ask for button 0 here.
        QCOMPARE(focus.last().at(0).toInt(), 1);
    }

    void inactiveBeforeTheFrameTakesNothing()
    {
        HeldFrames frames;
        NextUpCardController card;
        card.setFrames(&frames);
        QSignalSpy focus(&card, &NextUpCardController::focusButton);
        card.setActive(true);
        card.start();
        card.setActive(false);
        frames.runAll();
        QCOMPARE(focus.count(), 0);
    }

    void defaultFrameWaitsForTheLoop()
    {
        auto card = std::make_unique<NextUpCardController>();
        QSignalSpy focus(card.get(), &NextUpCardController::focusButton);
        card->setActive(true);
        card->start();
        // wait() counts only signals emitted while it waits, so a focus request sent straight from
        // start() would time out here.
        QVERIFY(focus.wait(1000));
        // A card gone before its frame does nothing.
        card->setActive(false);
        card->setActive(true);
        // Turning active again left a frame pending; settling the loop afterwards gives it the
        // chance to run without its card.
        card.reset();
        QVERIFY(settleEvents());
    }

    void countdown()
    {
        NextUpCardController card;
        QSignalSpy changed(&card, &NextUpCardController::secondsLeftChanged);
        card.setSecondsLeft(12);
        QCOMPARE(card.countdownText(), QStringLiteral("Next episode in 12 s"));
        // Zero is still a countdown value with its own text, not a reason to blank the line.
        card.setSecondsLeft(0);
        QCOMPARE(card.countdownText(), QStringLiteral("Next episode in 0 s"));
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestNextUp)
#include "test_next_up.moc"
