// The screens' face of the session: each concern's signal fires on a change of that concern only, the
// phase reaches QML as its enum, and bindings re-evaluate only when what they read changed.
#include "core/catalog/catalog_parts.h"
#include "session/session_fixture.h"
#include "ui/session/session_face.h"
#include "ui/ui_module.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>
#include <array>
#include <functional>
#include <memory>

namespace {

// Checks which signals SessionFace emits when the session behind it changes, and that its getters
// and QML bindings then show the new value. Each test prepares a SessionEnv that answers with one
// list, attaches the session to the face through setSession and starts it up to the home phase.
// ConcernSpies then reports the signals since its last call as names in the order of this array,
// and most checks compare that list whole. The face is one instance shared by the tests, so
// cleanup detaches it after each. A signal left out of this array would go unnoticed.
const char *const kSignals[] = {"phaseChanged",   "entryChanged",    "stepsChanged",       "panelChanged", "messagesChanged",
                                "catalogChanged", "featuredChanged", "updateOfferChanged", "prefsChanged"};

// One spy per concern; fired() names the concerns that fired since the last call.
struct ConcernSpies
{
    explicit ConcernSpies(SessionFace *face)
    {
        // The leading "2" is the code that Qt's SIGNAL() macro puts before a signature, so
        // "phaseChanged" becomes "2phaseChanged()". QSignalSpy needs that form to find a signal by
        // its name at run time.
        for (const char *name : kSignals)
            spies.push_back(std::make_unique<QSignalSpy>(face, (QByteArray("2") + name + "()").constData()));
    }
    // Empties each spy as it reads it, so every call starts a new window. A signal emitted several
    // times is listed once, and the names follow kSignals rather than the order of emission.
    QStringList fired()
    {
        QStringList out;
        for (size_t i = 0; i < spies.size(); ++i) {
            if (!spies[i]->isEmpty())
                out.append(QString::fromLatin1(kSignals[i]));
            spies[i]->clear();
        }
        return out;
    }
    // Entry i watches kSignals[i], so the two must keep the same order. The spies are held by
    // pointer because a QObject can be neither copied nor moved.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

}  // namespace

class TestSessionFace : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, also when a check has failed,
    // so a test never starts with the face attached to an earlier session.
    void cleanup() { SessionFace::setSession(nullptr); }
    void concernsFireAlone();
    void eachChangeFiresItsConcern_data();
    void eachChangeFiresItsConcern();
    void qmlBindings();
};

// One session goes through a chain of changes, and each step empties the spies for the next. The
// order matters: the list issue near the end takes the catalog away, so the catalog steps have to
// come before it.
void TestSessionFace::concernsFireAlone()
{
    SessionEnv env;
    AccountServer xt;
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    SessionFace *face = SessionFace::instance();
    SessionFace::setSession(&s);
    QVERIFY(face->attached());
    QCOMPARE(face->phase(), SessionFace::Phase::Boot);

    ConcernSpies spies(face);
    QVERIFY(env.startHome());
    QCOMPARE(face->phase(), SessionFace::Phase::Home);
    QVERIFY(face->hasCatalog());
    QCOMPARE(face->catalogCounts().live, 3);
    QCOMPARE(face->catalogCounts().seriesCats, 1);
    QCOMPARE(face->lists().size(), 1);
    QCOMPARE(face->lists().first().id, QStringLiteral("1"));
    // Throws away whatever the start raised, so that the next check begins with empty spies.
    spies.fired();

    // The session's notification with nothing changed: no concern re-evaluates.
    s.notify();
    QCOMPARE(spies.fired(), QStringList());

    // A catalog part landing or failing touches the catalog concern only.
    s.list().catalog()->failed.insert(QStringLiteral("series"));
    s.list().catalog()->notify();
    QCOMPARE(spies.fired(), QStringList{QStringLiteral("catalogChanged")});
    QCOMPARE(face->failedParts(), QStringList{QStringLiteral("series")});

    // A refreshed part with the same count is still a new list.
    CatalogPart part = partOf(*s.list().catalog(), PartKind::live);
    // Copies the channels into a new shared list. The rows and the count of 3 stay the same, so a
    // comparison of counts alone would miss this change.
    part.live = shareList(QList<LiveStream>(*part.live));
    s.list().catalog()->set(part);
    s.list().catalog()->notify();
    QCOMPARE(spies.fired(), QStringList{QStringLiteral("catalogChanged")});

    // A setting a screen changed announces itself.
    s.settings().setLang(QStringLiteral("en"));
    QCOMPARE(spies.fired(), QStringList{QStringLiteral("prefsChanged")});
    QCOMPARE(face->lang(), QStringLiteral("en"));

    s.setEntryMode(EntryMode::partner);
    QCOMPARE(spies.fired(), QStringList{QStringLiteral("entryChanged")});
    QCOMPARE(face->entryMode(), SessionFace::EntryMode::Partner);

    SessionProbe::lists(s).issue(IssueReason::down);
    // An issue touches several concerns at once, so the checks look for chosen names instead of
    // comparing the whole list.
    const QStringList issue = spies.fired();
    QVERIFY(issue.contains(QStringLiteral("phaseChanged")));
    QVERIFY(issue.contains(QStringLiteral("catalogChanged")));
    QVERIFY(!issue.contains(QStringLiteral("prefsChanged")));
    QCOMPARE(face->phase(), SessionFace::Phase::ListIssue);
    QCOMPARE(face->issueReason(), SessionFace::IssueReason::Down);
    QVERIFY(!face->hasCatalog());

    // The face lets go of a session that goes away.
    env.session.reset();
    QVERIFY(!face->attached());
    // Without a session the phase reads Boot, the same as for a session that has not started;
    // attached() is what tells the two apart.
    QCOMPARE(face->phase(), SessionFace::Phase::Boot);
}

using Change = std::function<void(AppSession &)>;
// Lets QtTest store a function in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(Change)

void TestSessionFace::eachChangeFiresItsConcern_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("fired");
    // The rows hold functions because no session exists while the table is built; the test makes a
    // new one for each row and passes it in. An empty list of names means that no signal may fire.
    const auto row = [](const char *name, Change change, QStringList fired) { QTest::newRow(name) << change << fired; };
    row("the notification alone", [](AppSession &s) { s.notify(); }, {});
    row("the sign-in form", [](AppSession &s) { s.setEntryMode(EntryMode::partner); }, {"entryChanged"});
    row("a step's mark", [](AppSession &s) { s.list().setStep(QStringLiteral("cats"), QStringLiteral("99")); },
        {"stepsChanged"});
    row("the partner's name", [](AppSession &s) { s.accountForSetUp().setPartnerName(QStringLiteral("Partner")); },
        {"panelChanged"});
    row("a message to show",
        [](AppSession &s) {
            PanelMessage m;
            m.id = QStringLiteral("m1");
            m.title = QStringLiteral("Aviso");
            m.titleEn = QStringLiteral("Notice");
            s.accountForSetUp().setMessages({m});
        },
        {"messagesChanged"});
    row("a part failed",
        [](AppSession &s) {
            s.list().catalog()->failed.insert(QStringLiteral("series"));
            s.list().catalog()->notify();
        },
        {"catalogChanged"});
    row("an update offered",
        [](AppSession &s) {
            AppUpdate offer;
            offer.version = QStringLiteral("2.1");
            offer.required = true;
            offer.notes = QStringLiteral("Faster");
            s.updateOffer->set(offer);
        },
        {"updateOfferChanged"});
    row("the language", [](AppSession &s) { s.settings().setLang(QStringLiteral("en")); }, {"prefsChanged"});
    // The test has already set "pt" before it starts counting, so this call changes nothing.
    row("the same language", [](AppSession &s) { s.settings().setLang(QStringLiteral("pt")); }, {});
    row("the grouping", [](AppSession &s) { s.settings().setGrouping(false); }, {"prefsChanged"});
    row("the stream format", [](AppSession &s) { s.settings().setStreamFormat(StreamFormat::ts); }, {"prefsChanged"});
    row("the catalog order, which no concern shows",
        [](AppSession &s) { s.settings().setCatalogOrder(QStringLiteral("movie"), CatalogOrder::oldest); }, {});
    row("the unlock", [](AppSession &s) { s.library().setAdultUnlocked(true); }, {"prefsChanged"});
}

// Each change, from a session at home, fires its own concern's signal and no other, and the face shows the
// new value at once.
void TestSessionFace::eachChangeFiresItsConcern()
{
    QFETCH(Change, change);
    QFETCH(QStringList, fired);
    SessionEnv env;
    AccountServer xt;
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    // Fixes the starting language, whatever the default is: the "en" row is then a real change and
    // the "pt" row is not.
    s.settings().setLang(QStringLiteral("pt"));
    SessionFace *face = SessionFace::instance();
    SessionFace::setSession(&s);
    QVERIFY(env.startHome());
    // Created after the start, so the signals of attaching and loading are not counted.
    ConcernSpies spies(face);
    // No event loop runs between the change and the check, so a signal that was queued for later
    // would be missed and fail the row.
    change(s);
    QCOMPARE(spies.fired(), fired);

    // The typed values follow.
    if (fired.contains(QStringLiteral("messagesChanged"))) {
        QVERIFY(face->nextMessage().shown);
        QCOMPARE(face->nextMessage().id, QStringLiteral("m1"));
        // The message carries both "Aviso" and "Notice"; with the language at "pt" the face has to
        // pick the first.
        QCOMPARE(face->nextMessage().title, QStringLiteral("Aviso"));
    }
    if (fired.contains(QStringLiteral("updateOfferChanged"))) {
        QVERIFY(face->updateOffer().offered);
        QCOMPARE(face->updateOffer().version, QStringLiteral("2.1"));
        QVERIFY(face->updateOffer().required);
        QCOMPARE(face->updateOffer().notes, QStringLiteral("Faster"));
    }
    if (fired.contains(QStringLiteral("stepsChanged")))
        QCOMPARE(face->steps().cats, QStringLiteral("99"));
    if (fired.contains(QStringLiteral("panelChanged")))
        QCOMPARE(face->partnerName(), QStringLiteral("Partner"));
}

void TestSessionFace::qmlBindings()
{
    SessionEnv env;
    AccountServer xt;
    env.answerLists({FakePanel::list("1", xt.listUrl())});
    AppSession &s = env.make();
    SessionFace::setSession(&s);

    QQmlEngine engine;
    tavlo::ui::prepareEngine(&engine);
    QQmlComponent component(&engine);
    // Each counter rises whenever its binding is evaluated, so the difference between two readings
    // tells how often QML ran that binding again.
    component.setData(R"(
import QtQml
import Tavlo
QtObject {
    property int phaseReads: 0
    property int countReads: 0
    property int langReads: 0
    readonly property bool home: { phaseReads++; return Session.phase === Session.Home }
    readonly property int live: { countReads++; return Session.catalogCounts.live }
    readonly property string ready: Session.steps.ready
    readonly property string lang: { langReads++; return Session.lang }
}
)",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QCOMPARE(root->property("home").toBool(), false);

    QVERIFY(env.startHome());
    QCOMPARE(root->property("home").toBool(), true);
    QCOMPARE(root->property("live").toInt(), 3);
    QCOMPARE(root->property("ready").toString(), QStringLiteral("1"));
    // The later checks compare with these readings rather than fixed numbers, because the start
    // may evaluate a binding more than once.
    const int phaseReads = root->property("phaseReads").toInt();
    const int langReads = root->property("langReads").toInt();
    const int countReads = root->property("countReads").toInt();

    s.list().catalog()->failed.insert(QStringLiteral("vod"));
    s.list().catalog()->notify();
    s.notify();
    QCOMPARE(root->property("phaseReads").toInt(), phaseReads);
    QCOMPARE(root->property("langReads").toInt(), langReads);
    // Exactly one more: the failed part raises the catalog's signal once, and the bare s.notify()
    // after it adds nothing. The binding runs again even though the count of live channels is
    // still 3.
    QCOMPARE(root->property("countReads").toInt(), countReads + 1);
}

int main(int argc, char **argv)
{
    // The application object has to exist before a test builds a QML engine, and has to outlive
    // it.
    QGuiApplication app(argc, argv);
    TestSessionFace test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_session_face.moc"
