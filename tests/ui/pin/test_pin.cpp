/*
 * Checks PIN entry without a window, from the pad up to the questions built on it. Scripts drive a
 * PinPadController, which calls its check at the fourth digit and then either finishes or clears
 * itself with an error. The askParentalPin and askPinStep tests pass in a dialog function that
 * types its script into the pad it receives and answers as a user would. The parental tests also
 * look at the session's library, where a right answer leaves the adult content unlocked.
 */
#include "ui/pin/pin_pad.h"
#include "support/ui/session_fixture.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/await_task.h"
#include "support/ui/fake_texts.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Plays a script on the pad: digits type, "b" erases.
void play(PinPadController &pad, const QString &script)
{
    // Scripts may hold only digits and "b": digitValue() gives -1 for anything that is not a
    // digit.
    for (QChar c : script) {
        if (c == u'b')
            pad.erase();
        else
            pad.typeDigit(c.digitValue());
    }
}

// Builds a check that accepts one PIN: nullopt means accepted, and a string is the refusal the pad
// shows as its error. The PIN is captured by value because the check outlives this call.
PinPadController::Check only(const QString &pin)
{
    return [pin](const QString &typed) -> std::optional<QString> {
        if (typed == pin)
            return std::nullopt;
        return QStringLiteral("Wrong PIN.");
    };
}

// A dialog that types the script into its pad, then closes as the pad says, or is dismissed when the
// script ends with "x".
ShowPinDialog typing(QString script, int *shown = nullptr, QString *title = nullptr)
{
    // The two pointers must stay valid until the dialog has run. The body has no co_await; adding
    // one would mean keeping the lambda itself alive, since captures live in it and not in the
    // coroutine frame.
    return [script, shown, title](const QString &t, const QString &, PinPadController *pad) -> QCoro::Task<bool> {
        if (shown)
            ++*shown;
        if (title)
            *title = t;
        // The "x" is a mark for the dialog, not a key, so it is taken out before the pad sees the
        // script.
        play(*pad, QString(script).remove(QLatin1Char('x')));
        // "4321" answers true once the pad has finished; "4321x" answers false although the pad
        // accepted the PIN.
        co_return !script.endsWith(QLatin1Char('x')) && pad->isFinished();
    };
}

// A Qt message handler is a plain function and cannot capture, so the messages go to a list at
// file scope.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext &, const QString &msg) { captured.append(msg); }

}  // namespace

class TestPin : public QObject
{
    Q_OBJECT

    using Session = SessionFixture;

private slots:
    void initTestCase() { installFakeTexts(); }

    void entry_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("typed");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("error");
        QTest::newRow("right PIN closes at the fourth digit") << "1234" << 4 << true << "";
        QTest::newRow("three digits wait") << "123" << 3 << false << "";
        // The fourth 9 runs the check; the refusal empties the pad, hence 0 typed rather than 4.
        QTest::newRow("wrong clears and shows the error") << "9999" << 0 << false << "Wrong PIN.";
        QTest::newRow("next digit hides the error") << "99995" << 1 << false << "";
        QTest::newRow("wrong then right") << "99991234" << 4 << true << "";
        QTest::newRow("fifth digit ignored") << "12345" << 4 << true << "";
        QTest::newRow("erase one") << "12b" << 1 << false << "";
        // 1 and 2, less the 2, then 3 and 4 leave three digits, so the check has not run yet.
        QTest::newRow("erase then go on") << "12b34" << 3 << false << "";
        QTest::newRow("erase on empty") << "b" << 0 << false << "";
        QTest::newRow("erase keeps the error") << "9999b" << 0 << false << "Wrong PIN.";
        // An accepted pad is frozen: neither the erase nor the 9 changes the count of 4.
        QTest::newRow("nothing after the right PIN") << "1234b9" << 4 << true << "";
    }

    void entry()
    {
        QFETCH(QString, script);
        QFETCH(int, typed);
        QFETCH(bool, finished);
        QFETCH(QString, error);
        PinPadController pad(only(QStringLiteral("1234")));
        QSignalSpy done(&pad, &PinPadController::finished);
        play(pad, script);
        QCOMPARE(pad.typedCount(), typed);
        QCOMPARE(pad.isFinished(), finished);
        QCOMPARE(pad.error(), error);
        QCOMPARE(pad.hasError(), !error.isEmpty());
        // Extra digits after the right PIN must not emit finished a second time.
        QCOMPARE(done.count(), finished ? 1 : 0);
        QCOMPARE(pad.acceptedPin(), finished ? QStringLiteral("1234") : QString());
    }

    void keys_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("typed");
        QTest::newRow("main row digit") << "" << int(Qt::Key_5) << "5" << true << 1;
        // The key code alone is enough when the event carries no text.
        QTest::newRow("remote digit without text") << "" << int(Qt::Key_7) << "" << true << 1;
        // Here the text decides, because the key code is not a digit.
        QTest::newRow("a digit character on another key") << "" << int(Qt::Key_Ampersand) << "1" << true << 1;
        QTest::newRow("letter") << "" << int(Qt::Key_A) << "a" << false << 0;
        QTest::newRow("backspace with a digit") << "12" << int(Qt::Key_Backspace) << "" << true << 1;
        QTest::newRow("delete with a digit") << "1" << int(Qt::Key_Delete) << "" << true << 0;
        // With nothing to erase the key is refused, so something else can act on it.
        QTest::newRow("backspace on empty is left to others") << "" << int(Qt::Key_Backspace) << "" << false << 0;
        QTest::newRow("arrows are left to focus") << "1" << int(Qt::Key_Right) << "" << false << 1;
        QTest::newRow("OK is left to the key") << "1" << int(Qt::Key_Return) << "\r" << false << 1;
    }

    void keys()
    {
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, handled);
        QFETCH(int, typed);
        PinPadController pad(only(QStringLiteral("1234")));
        play(pad, before);
        // The starting digits went in through typeDigit, so this one call is all that handleKey is
        // judged on.
        QCOMPARE(pad.handleKey(key, text), handled);
        QCOMPARE(pad.typedCount(), typed);
    }

    void keypadDigitsComplete()
    {
        PinPadController pad(only(QStringLiteral("2580")));
        for (int k : {Qt::Key_2, Qt::Key_5, Qt::Key_8, Qt::Key_0})
            QVERIFY(pad.handleKey(k, QString()));
        QVERIFY(pad.isFinished());
        QCOMPARE(pad.acceptedPin(), QStringLiteral("2580"));
    }

    void pinEquals_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << "1234"
                              << "1234" << true;
        QTest::newRow("first differs") << "0234"
                                       << "1234" << false;
        QTest::newRow("last differs") << "1235"
                                      << "1234" << false;
        QTest::newRow("prefix") << "123"
                                << "1234" << false;
        QTest::newRow("longer") << "12340"
                                << "1234" << false;
        // Five characters against four: a comparison that took a missing character for zero would
        // call these equal.
        QTest::newRow("trailing NUL is not nothing") << QString(QStringLiteral("1234") + QChar(0)) << "1234" << false;
        QTest::newRow("both empty") << ""
                                    << "" << true;
    }

    void pinEquals()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        // The :: is needed because this slot has the same name and hides the free function. Both
        // orders are tried, as a loop bounded by one side's length could miss the longer other
        // side.
        QCOMPARE(::pinEquals(a, b), equal);
        QCOMPARE(::pinEquals(b, a), equal);
    }

    void parentalRightPinUnlocksTheRun()
    {
        Session s;
        s.prefs.setParentalPin(QStringLiteral("4321"));
        int shown = 0;
        QString title;
        QCOMPARE(awaitTask(askParentalPin(&s.session, typing(QStringLiteral("4321"), &shown, &title))), true);
        QVERIFY(s.session.library().adultUnlocked());
        QCOMPARE(title, QStringLiteral("Protected content"));  // "pin_required"
        // This dialog would answer false if it were shown, so true can only come from the earlier
        // unlock.
        QCOMPARE(awaitTask(askParentalPin(&s.session, typing(QStringLiteral("x"), &shown))), true);
        QCOMPARE(shown, 1);  // asked once per run
    }

    void parentalWrongOrDismissed_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("dismissed") << "x";
        QTest::newRow("wrong then dismissed") << "00001111x";
        // The pad accepts the PIN but the dialog answers false; the dialog's answer must win and
        // nothing is unlocked.
        QTest::newRow("right then dismissed before closing") << "4321x";
    }

    void parentalWrongOrDismissed()
    {
        QFETCH(QString, script);
        // Each row needs its own session, because an unlock left from another row would skip the
        // dialog.
        Session s;
        s.prefs.setParentalPin(QStringLiteral("4321"));
        captured.clear();
        // The old handler goes back before the first QCOMPARE, since a failed comparison returns
        // at once and would leave capture installed.
        const QtMessageHandler old = qInstallMessageHandler(capture);
        const std::optional<bool> answer = awaitTask(askParentalPin(&s.session, typing(script)));
        qInstallMessageHandler(old);
        QCOMPARE(answer, std::optional<bool>(false));
        QVERIFY(!s.session.library().adultUnlocked());
        // Wrong tries leave no trace of their digits.
        for (const QString &m : std::as_const(captured))
            QVERIFY2(!m.contains(QStringLiteral("0000")) && !m.contains(QStringLiteral("1111")), qPrintable(m));
    }

    void stepWithoutCheckTakesAnyPin()
    {
        // With no check, four digits are enough to finish. The PIN stays text, so the zeros of
        // "0007" survive.
        QCOMPARE(
            awaitTask(askPinStep(typing(QStringLiteral("0007")), QStringLiteral("change_pin"), QStringLiteral("new_pin"))),
            std::optional<std::optional<QString>>(QStringLiteral("0007")));
        // An outer optional with an empty one inside: the task answered, and its answer is that no
        // PIN was given.
        QCOMPARE(awaitTask(askPinStep(typing(QStringLiteral("00x")), QString(), QString())),
                 std::make_optional(std::optional<QString>()));
    }

    void stepWithCheck()
    {
        const auto same = only(QStringLiteral("1111"));
        // 2222 is refused and cleared, then 1111 is accepted in the same dialog; only the accepted
        // PIN is returned.
        QCOMPARE(awaitTask(askPinStep(typing(QStringLiteral("22221111")), QString(), QString(), same)),
                 std::optional<std::optional<QString>>(QStringLiteral("1111")));
    }
};

QTEST_GUILESS_MAIN(TestPin)
#include "test_pin.moc"
