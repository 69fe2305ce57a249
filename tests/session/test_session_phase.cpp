// Where the session stands: each write announces its own value once, and nothing when it stays.
#include "app/session/session_phase.h"

#include <QSignalSpy>
#include <QtTest>

using Phase = SessionPhase::Phase;

// Runs in two ways: one table-driven test makes a single write per fresh object and counts
// signals, the other makes several writes on one object and reads them back.
class TestSessionPhase : public QObject
{
    Q_OBJECT

private slots:
    // The "again" rows write what a new SessionPhase already holds (boot, mac, none), so their
    // expected list is empty.
    void eachWriteAnnouncesItsOwnChange_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("to the entry phase") << "phase entry" << QStringList{"phase"};
        QTest::newRow("the boot phase again") << "phase boot" << QStringList{};
        QTest::newRow("the partner form") << "entry partner" << QStringList{"entry"};
        QTest::newRow("the mac form again") << "entry mac" << QStringList{};
        QTest::newRow("a list refused") << "issue refused" << QStringList{"issue"};
        QTest::newRow("no issue again") << "issue none" << QStringList{};
        QTest::newRow("a way back") << "back home" << QStringList{};
    }
    void eachWriteAnnouncesItsOwnChange()
    {
        QFETCH(QString, write);
        QFETCH(QStringList, announced);
        SessionPhase s;
        QSignalSpy phase(&s, &SessionPhase::phaseChanged);
        QSignalSpy entry(&s, &SessionPhase::entryChanged);
        QSignalSpy issue(&s, &SessionPhase::issueChanged);
        // Splits at the first space only: "entry partner" gives what "entry" and value "partner".
        const QString what = write.section(u' ', 0, 0), value = write.section(u' ', 1);
        if (what == u"phase")
            s.setPhase(value == u"entry" ? Phase::entry : Phase::boot);
        else if (what == u"entry")
            s.setEntry(value == u"partner" ? EntryMode::partner : EntryMode::mac);
        else if (what == u"issue")
            s.setIssue(value == u"refused" ? IssueReason::refused : IssueReason::none);
        else
            s.setEntryBack(Phase::home);
        // All three counts are compared in every row, so a write that also fires a neighbour's
        // signal fails, and so does one that fires its own twice.
        QCOMPARE(phase.count(), announced.contains("phase") ? 1 : 0);
        QCOMPARE(entry.count(), announced.contains("entry") ? 1 : 0);
        QCOMPARE(issue.count(), announced.contains("issue") ? 1 : 0);
    }

    // Pins the starting values first, because the "again" rows above count as no change only while
    // these defaults hold.
    void valuesHoldWhatWasWritten()
    {
        SessionPhase s;
        QCOMPARE(s.phase(), Phase::boot);
        QCOMPARE(s.entry(), EntryMode::mac);
        QCOMPARE(s.issue(), IssueReason::none);
        QVERIFY(!s.entryBack());
        s.setPhase(Phase::listIssue);
        s.setIssue(IssueReason::down);
        s.setEntryBack(Phase::home);
        QCOMPARE(s.phase(), Phase::listIssue);
        QCOMPARE(s.issue(), IssueReason::down);
        // The expected value is wrapped in an optional so that both sides of QCOMPARE have the
        // same type.
        QCOMPARE(s.entryBack(), std::optional<Phase>(Phase::home));
        QCOMPARE(SessionPhase::name(Phase::listIssue), QStringLiteral("listIssue"));
    }
};

QTEST_GUILESS_MAIN(TestSessionPhase)
#include "test_session_phase.moc"
