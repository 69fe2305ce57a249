// The device and the panel's last answer: each change announces its own value once, and nothing when the
// value stayed; a listener to any signal of an answer sees the whole answer in place.
#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/panel_account.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

namespace {

// Title and flags are fixed by the arguments, so a message built again with the same arguments
// equals the one in the answer. The rows that close messages rely on this.
PanelMessage message(const char *id, bool once)
{
    PanelMessage m;
    m.id = QString::fromLatin1(id);
    m.title = QStringLiteral("Aviso");
    m.once = once;
    return m;
}

// A device signed in by its address, with one list and two messages, one shown once and one every run.
PanelData baseAnswer()
{
    PanelData a;
    a.deviceKey = QStringLiteral("dk-1");
    a.lists = {PanelList{QStringLiteral("1"), QStringLiteral("http://127.0.0.1:9/a.m3u"), QStringLiteral("A")}};
    // The rows with new options change at least one of these three flags; the row with the same
    // options repeats them exactly.
    a.loginOptions = LoginOptions{true, false, true};
    a.webAddress = QStringLiteral("https://add.example");
    a.messages = {message("once", true), message("each", false)};
    return a;
}

struct Fixture
{
    // Shared by the preferences and the account. It is declared before both, so it is still alive
    // when they are destroyed.
    ManualClock clock;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>(), &clock};
    PanelAccount account{prefs, &clock, QStringLiteral("https://add.example")};

    Fixture()
    {
        // Address and answer are in place before the test attaches its spies, so these first
        // changes are not counted. They are also the values that the "same" rows repeat.
        account.setMac(QStringLiteral("0a:1b:2c:3d:4e:5f"));
        account.keepAnswer(baseAnswer());
    }
};

using Change = std::function<void(PanelAccount &)>;

// Copies the base answer and applies one edit. The result differs from the kept answer only in
// what the edit touched, so the signals a row expects follow from that edit alone.
PanelData changed(const std::function<void(PanelData &)> &edit)
{
    PanelData a = baseAnswer();
    edit(a);
    return a;
}

// Links a row's text to the change it makes. A row whose text is missing here ends in
// std::out_of_range from at().
const std::map<QString, Change> &changes()
{
    static const std::map<QString, Change> table{
        {"a new device address", [](PanelAccount &a) { a.setMac(QStringLiteral("02:00:00:00:00:01")); }},
        {"the same device address", [](PanelAccount &a) { a.setMac(QStringLiteral("0a:1b:2c:3d:4e:5f")); }},
        {"a new device key", [](PanelAccount &a) { a.setDeviceKey(QStringLiteral("dk-2")); }},
        {"the same device key", [](PanelAccount &a) { a.setDeviceKey(QStringLiteral("dk-1")); }},
        {"the same answer again", [](PanelAccount &a) { a.keepAnswer(baseAnswer()); }},
        {"an answer with another list",
         [](PanelAccount &a) {
             // The second list has an id and nothing else. That is enough to make the answers
             // unequal, and lists have no signal of their own, so answerChanged alone reports it.
             a.keepAnswer(changed([](PanelData &d) { d.lists.append(PanelList{QStringLiteral("2"), {}, {}}); }));
         }},
        {"an answer with a new key",
         [](PanelAccount &a) { a.keepAnswer(changed([](PanelData &d) { d.deviceKey = QStringLiteral("dk-2"); })); }},
        {"an answer with new login options",
         [](PanelAccount &a) {
             // Flips the last two flags in one answer; the options are one value, so
             // loginOptionsChanged is still expected once.
             a.keepAnswer(changed([](PanelData &d) { d.loginOptions = LoginOptions{true, true, false}; }));
         }},
        {"an answer with a new web address",
         [](PanelAccount &a) {
             a.keepAnswer(changed([](PanelData &d) { d.webAddress = QStringLiteral("https://other.example"); }));
         }},
        {"an answer from a partner",
         [](PanelAccount &a) {
             a.keepAnswer(changed([](PanelData &d) {
                 // Source and name change together but are announced apart. With answerChanged
                 // that makes three signals for one keepAnswer().
                 d.loginSource = LoginSource::partner;
                 d.partnerName = QStringLiteral("Acme");
             }));
         }},
        {"an answer without messages",
         [](PanelAccount &a) { a.keepAnswer(changed([](PanelData &d) { d.messages.clear(); })); }},
        {"an answer with other quality tags",
         [](PanelAccount &a) { a.keepAnswer(changed([](PanelData &d) { d.qualityTags = {QStringLiteral("4K")}; })); }},
        {"new login options",
         [](PanelAccount &a) {
             a.setLoginOptions(LoginOptions{true, true, true});
         }},
        {"the same login options",
         [](PanelAccount &a) {
             a.setLoginOptions(LoginOptions{true, false, true});
         }},
        {"the answer forgotten", [](PanelAccount &a) { a.setAnswer(std::nullopt); }},
        {"a message of each run closed twice",
         [](PanelAccount &a) {
             // The first call closes a message that is in the answer; the second finds it closed
             // already. One messagesChanged for two calls shows that the repeat is silent.
             a.closeMessage(message("each", false));
             a.closeMessage(message("each", false));
         }},
        {"a message shown once closed twice",
         [](PanelAccount &a) {
             // The same pair of calls for a message marked to be shown once: the mark must not add
             // a second signal.
             a.closeMessage(message("once", true));
             a.closeMessage(message("once", true));
         }},
    };
    return table;
}

}  // namespace

class TestPanelAccount : public QObject
{
    Q_OBJECT

private slots:
    void eachChangeAnnouncesItsOwnValue_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("announced");  // the signals emitted, each once
        const auto row = [](const char *change, QStringList announced) {
            QTest::newRow(change) << QString::fromLatin1(change) << announced;
        };
        row("a new device address", {"mac"});
        row("the same device address", {});
        // Setting the key directly announces the key alone. The same new key inside an answer, a
        // few rows below, announces the answer as well.
        row("a new device key", {"deviceKey"});
        row("the same device key", {});
        // A freshly built answer with equal content is no change, so keepAnswer() has to compare
        // values before it announces anything.
        row("the same answer again", {});
        row("an answer with another list", {"answer"});
        row("an answer with a new key", {"answer", "deviceKey"});
        row("an answer with new login options", {"answer", "loginOptions"});
        row("an answer with a new web address", {"answer", "webAddress"});
        row("an answer from a partner", {"answer", "loginSource", "partnerName"});
        row("an answer without messages", {"answer", "messages"});
        // The tags have no signal of their own; a listener learns of them through answerChanged.
        row("an answer with other quality tags", {"answer"});
        row("new login options", {"loginOptions"});
        row("the same login options", {});
        // Forgetting the answer announces just that. The device key, the messages and the other
        // values with their own signals must stay silent.
        row("the answer forgotten", {"answer"});
        row("a message of each run closed twice", {"messages"});
        row("a message shown once closed twice", {"messages"});
    }
    void eachChangeAnnouncesItsOwnValue()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, announced);
        Fixture f;
        PanelAccount &a = f.account;
        // One spy for each signal the rows can name, attached after the fixture has made its own
        // changes.
        QSignalSpy mac(&a, &PanelAccount::macChanged);
        QSignalSpy key(&a, &PanelAccount::deviceKeyChanged);
        QSignalSpy answer(&a, &PanelAccount::answerChanged);
        QSignalSpy options(&a, &PanelAccount::loginOptionsChanged);
        QSignalSpy address(&a, &PanelAccount::webAddressChanged);
        QSignalSpy source(&a, &PanelAccount::loginSourceChanged);
        QSignalSpy partner(&a, &PanelAccount::partnerNameChanged);
        QSignalSpy messages(&a, &PanelAccount::messagesChanged);
        changes().at(change)(a);
        const std::pair<const char *, QSignalSpy *> spies[] = {{"mac", &mac},
                                                               {"deviceKey", &key},
                                                               {"answer", &answer},
                                                               {"loginOptions", &options},
                                                               {"webAddress", &address},
                                                               {"loginSource", &source},
                                                               {"partnerName", &partner},
                                                               {"messages", &messages}};
        // Signals a row does not name are held to 0. The message gives name and count, such as
        // "messages: 2" when closing a message twice announced it twice.
        for (const auto &[name, spy] : spies)
            QVERIFY2(spy->count() == (announced.contains(QLatin1String(name)) ? 1 : 0),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(spy->count())));
    }

    // The first signal of an answer already finds every value of it in place.
    void anAnswerIsWholeAtItsFirstSignal()
    {
        Fixture f;
        PanelData next = baseAnswer();
        // Four values change in one answer, so several signals follow each other. Storing and
        // announcing them one by one would let the first listener see a mix of old and new.
        next.deviceKey = QStringLiteral("dk-9");
        next.loginSource = LoginSource::partner;
        next.partnerName = QStringLiteral("Acme");
        next.messages.clear();
        QStringList seen;
        const auto look = [&] {
            // Keeps what the first signal saw and ignores the later ones. The list gets four
            // entries even when some are empty texts, so it is filled once.
            if (seen.isEmpty())
                seen = {f.account.deviceKey(), f.account.partnerName(), QString::number(f.account.messages().size()),
                        f.account.answer() ? f.account.answer()->deviceKey : QString()};
        };
        // The signals can share one array because they have the same signature. The slot is tied
        // to four of them, so the test does not depend on which of these comes first.
        for (const auto signal : {&PanelAccount::answerChanged, &PanelAccount::deviceKeyChanged,
                                  &PanelAccount::partnerNameChanged, &PanelAccount::messagesChanged})
            connect(&f.account, signal, this, look);
        f.account.keepAnswer(next);
        // The third entry is the number of messages, 0 after the clear against 2 in the base
        // answer. The key appears twice: as the account's own value and inside the kept answer.
        QCOMPARE(seen, (QStringList{"dk-9", "Acme", "0", "dk-9"}));
    }
};

QTEST_GUILESS_MAIN(TestPanelAccount)
#include "test_panel_account.moc"
