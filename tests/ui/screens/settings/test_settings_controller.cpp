// The settings screen's controller over a real session (fake panel, fake account server) with scripted
// dialogs: the menu and its lines, selection and activation in key and pointer mode, Back, every
// panel's change reaching the preferences and the session, the refresh, the list choice, the PIN flows
// and the account panel.
#include "settings_env.h"

#include "core/config/config.h"
#include "ui/screens/settings/settings_account.h"
#include "ui/strings/tav_strings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// Drives SettingsController without a window. A test builds a SettingsSession, wraps its session
// in a Screen, calls the controller as the page would, and reads the outcome from the models'
// roles, the stored preferences, signal spies and the fake panel's request counts. Dialog answers
// have to be queued in ScriptedDialogs before the call that asks, since an empty queue counts as a
// dismissal. Focus requests wait in the held frames until runFrames(), which lets a test look at
// both sides of a frame. Panel work finishes on the event loop and is awaited with the QTRY
// macros. The metatypes let dialog scripts and optional answers travel as test data columns.
Q_DECLARE_METATYPE(QList<ScriptedDialogs::Entry>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Reads the keys in row order, so a comparison with a literal list checks the order as well as the
// content.
QStringList keys(const KeyedListModelBase *m)
{
    QStringList out;
    for (int i = 0; i < m->count(); ++i)
        out.append(m->keyAt(i));
    return out;
}

// Finds the role number by searching roleNames() for the name. QHash::key() gives 0 for a name it
// does not hold, and 0 is Qt::DisplayRole, so a misspelt role reads the display data instead of
// failing here.
QVariant role(const QAbstractListModel *m, int row, const char *name)
{
    const QHash<int, QByteArray> names = m->roleNames();
    return m->data(m->index(row), names.key(name));
}

// The controller under test with its scripted dialogs. Member order matters: members are destroyed
// in reverse, so the testers go before the controller whose models they watch, and the controller
// goes before the dialogs its callbacks point into. Declare a Screen after its SettingsSession,
// because the controller gets a plain pointer to the session.
struct Screen
{
    explicit Screen(AppSession &session)
    {
        c.setDeps(dialogs.deps(&session));
        // A tester per model fails the running test when a model's signals and contents disagree,
        // for instance a row removed without its signal, even where the test checks only the
        // result. The casts give the braced list one common pointer type.
        for (QAbstractItemModel *m :
             {static_cast<QAbstractItemModel *>(c.menu()), static_cast<QAbstractItemModel *>(c.languages()),
              static_cast<QAbstractItemModel *>(c.formats()), static_cast<QAbstractItemModel *>(c.lists()),
              static_cast<QAbstractItemModel *>(c.categories())})
            testers.append(
                std::make_shared<QAbstractItemModelTester>(m, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }
    ScriptedDialogs dialogs;
    SettingsController c;
    QList<std::shared_ptr<QAbstractItemModelTester>> testers;
};

// Gives an empty string when no toast was requested, so a single comparison covers both "this
// text" and "no toast at all".
QString lastToast(const QSignalSpy &spy) { return spy.isEmpty() ? QString() : spy.last().first().toString(); }

}  // namespace

// QtTest runs each slot once, or once per row of the slot named with the _data suffix. Sessions
// and screens are local to a slot; the language in Strings is process-wide and carries over unless
// it is reset.
class TestSettingsController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }
    // Runs before every data row too. Some tests end in Portuguese, and the others compare English
    // texts, so the language has to be put back each time.
    void init() { Strings::setLang(QStringLiteral("en")); }

    // --- Menu ------------------------------------------------------------------------------------------

    void menuFollowsTheLists_data()
    {
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<bool>("hasLists");
        QTest::newRow("one list") << QStringList{"Casa"} << false;
        QTest::newRow("two lists") << QStringList{"Casa", "Praia"} << true;
    }

    // The list choice is in the menu only when there is more than one list to choose from; its
    // description then names the open list, the first of them.
    void menuFollowsTheLists()
    {
        QFETCH(QStringList, lists);
        QFETCH(bool, hasLists);
        SettingsSession f(lists);
        QVERIFY(f.open());
        Screen s(f.session());
        const QStringList shown = keys(s.c.menu());
        QCOMPARE(shown.contains(QStringLiteral("lists")), hasLists);
        QVERIFY(!shown.contains(QStringLiteral("video")));
        QCOMPARE(shown.first(), QStringLiteral("language"));
        QCOMPARE(shown.last(), QStringLiteral("account"));
        if (hasLists)
            QCOMPARE(role(s.c.menu(), int(shown.indexOf(QStringLiteral("lists"))), "description").toString(),
                     QStringLiteral("Casa"));

        // The session's last answer loses its lists: the row goes, the others stay in place.
        f.session().accountForSetUp().setAnswer(std::nullopt);
        // The answer is changed behind the session's back, so the change has to be announced
        // before the menu can follow it. The menu is read right after, without the event loop
        // running in between.
        f.session().notify();
        QVERIFY(!keys(s.c.menu()).contains(QStringLiteral("lists")));
        // The count is the same for both data rows: with one list the row was never there, with
        // two it has just gone.
        QCOMPARE(s.c.menu()->count(), 9);
    }

    void selectionAndActivation_data()
    {
        QTest::addColumn<bool>("keyMode");
        QTest::newRow("keys") << true;
        QTest::newRow("pointer") << false;
    }

    // Opening a panel happens at once, but the request to move the focus into it waits for a frame
    // and comes in key mode only. Whatever happens before that frame, such as another selection or
    // the page closing, must cancel the request.
    void selectionAndActivation()
    {
        QFETCH(bool, keyMode);
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        s.dialogs.keyMode = keyMode;
        QSignalSpy enter(&s.c, &SettingsController::enterPanelRequested);
        QCOMPARE(s.c.selectedName(), QStringLiteral("language"));
        QVERIFY(role(s.c.menu(), 0, "selected").toBool());

        // Focus alone selects, without opening.
        s.c.focusItem(QStringLiteral("live"));
        QCOMPARE(s.c.selectedName(), QStringLiteral("live"));
        QVERIFY(!s.c.panelOpen());
        // Row numbers here are those of a menu without the list choice: "language" is row 0 and
        // "live" is row 5.
        QVERIFY(role(s.c.menu(), 5, "selected").toBool());
        QVERIFY(!role(s.c.menu(), 0, "selected").toBool());

        s.c.activateMenu(QStringLiteral("refresh"));
        QCOMPARE(s.c.selectedName(), QStringLiteral("refresh"));
        QVERIFY(s.c.panelOpen());
        QCOMPARE(enter.size(), 0);  // not before the frame
        s.dialogs.runFrames();
        // With the pointer the panel opens all the same, but there is no focus to carry into it,
        // so the count stays at 0.
        QCOMPARE(enter.size(), keyMode ? 1 : 0);

        // Another item selected before the frame: the focus stays in the menu.
        s.c.activateMenu(QStringLiteral("account"));
        s.c.focusItem(QStringLiteral("history"));
        s.dialogs.runFrames();
        // The spy counts from the start of the test. In key mode the 1 is still the one from
        // "refresh"; a request that slipped through for "account" would make it 2.
        QCOMPARE(enter.size(), keyMode ? 1 : 0);

        // The page closed before the frame: nothing.
        s.c.activateMenu(QStringLiteral("account"));
        s.c.close();
        s.dialogs.runFrames();
        QCOMPARE(enter.size(), keyMode ? 1 : 0);
    }

    // In the compact layout Back returns to the menu in either mode. In the wide layout the mode
    // decides: with keys Back moves the focus to the menu, with the pointer it asks for the page
    // to close.
    void back_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("keyMode");
        QTest::addColumn<bool>("inPanel");
        QTest::addColumn<QString>("expected");  // the intent Back gives
        QTest::newRow("compact, opened") << true << true << true << "menu";
        QTest::newRow("compact, opened with the pointer") << true << false << false << "menu";
        QTest::newRow("wide, panel, keys") << false << true << true << "focus";
        QTest::newRow("wide, panel, pointer") << false << false << true << "close";
    }

    void back()
    {
        QFETCH(bool, compact);
        QFETCH(bool, keyMode);
        QFETCH(bool, inPanel);
        QFETCH(QString, expected);
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        s.dialogs.keyMode = keyMode;
        s.c.setCompact(compact);
        // With no panel opened yet the screen leaves Back to others; it holds the key only after
        // the activation below.
        QVERIFY(!s.c.holdsBack());
        s.c.activateMenu(QStringLiteral("parental"));
        s.dialogs.runFrames();
        // No real item takes the focus here, so the test reports what the page would. It comes
        // after runFrames(), the point at which the focus would have moved.
        s.c.setPanelHasFocus(inPanel);
        QVERIFY(s.c.holdsBack());
        QSignalSpy focus(&s.c, &SettingsController::focusMenuRequested);
        QSignalSpy close(&s.c, &SettingsController::closeRequested);
        s.c.backPressed();
        // Focus requests may still be held at this point; letting the frames run first makes both
        // counts below final.
        s.dialogs.runFrames();
        QCOMPARE(close.size(), expected == QLatin1String("close") ? 1 : 0);
        // "menu" and "focus" both end in one focus request. What sets "menu" apart is the state
        // afterwards: the panel is closed and Back is no longer held.
        QCOMPARE(focus.size(), expected == QLatin1String("close") ? 0 : 1);
        if (expected == QLatin1String("menu")) {
            QVERIFY(!s.c.panelOpen());
            QVERIFY(!s.c.panelHasFocus());
            QVERIFY(!s.c.holdsBack());
        }
        // Back never changes the selection, so the menu gets its focus back on the item the user
        // came from.
        QCOMPARE(s.c.selectedName(), QStringLiteral("parental"));
    }

    // --- Panels: every change reaches the preferences and the session's settings, which announce it,
    // and the screen redraws what shows it ---------------------------------------------------------------

    void language()
    {
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        QSignalSpy language(&f.session().settings(), &DeviceSettings::languageChanged);
        s.c.chooseLanguage(QStringLiteral("en"));
        QCOMPARE(f.env.prefs->store->text(QStringLiteral("lang")), std::optional<QString>(QStringLiteral("en")));
        QCOMPARE(Strings::lang(), QStringLiteral("en"));
        // Choosing English is announced although init() had already made it the language of the
        // strings: an explicit choice is stored and announced even if the texts stay the same.
        QCOMPARE(language.count(), 1);
        QCOMPARE(role(s.c.menu(), 0, "value").toString(), QStringLiteral("English"));
        QVERIFY(role(s.c.languages(), 1, "checked").toBool());

        s.c.chooseLanguage(QStringLiteral("pt"));
        QCOMPARE(Strings::lang(), QStringLiteral("pt"));
        // The menu has to redraw all its texts, not only the value of the changed row, which is
        // why the label is checked as well.
        QCOMPARE(role(s.c.menu(), 0, "value").toString(), QStringLiteral("Português"));
        QCOMPARE(role(s.c.menu(), 0, "label").toString(), QStringLiteral("Idioma"));
        QVERIFY(role(s.c.languages(), 0, "checked").toBool());
        QVERIFY(!role(s.c.languages(), 1, "checked").toBool());
    }

    void liveOptions()
    {
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        QCOMPARE(keys(s.c.formats()), (QStringList{"auto", "hls", "ts"}));
        // Nothing has been chosen yet, so the check mark stands on "auto", the default.
        QVERIFY(role(s.c.formats(), 0, "checked").toBool());
        QSignalSpy format(&f.session().settings(), &DeviceSettings::streamFormatChanged);
        s.c.chooseFormat(QStringLiteral("ts"));
        QCOMPARE(f.env.prefs->store->text(QStringLiteral("stream_format")), std::optional<QString>(QStringLiteral("ts")));
        QVERIFY(role(s.c.formats(), 2, "checked").toBool());
        // The menu shows the readable name of the format, while the preference stores its key,
        // "ts".
        QCOMPARE(role(s.c.menu(), 5, "value").toString(), QStringLiteral("MPEG-TS"));
        QCOMPARE(format.count(), 1);

        // Absent reads as on; the first toggle stores off, the second on.
        QVERIFY(!f.env.prefs->store->flag(QStringLiteral("live_grouping")).has_value());
        QVERIFY(s.c.grouping());
        // Made after the reads above, so it counts only what the toggles announce.
        QSignalSpy facts(&s.c, &SettingsController::factsChanged);
        s.c.toggleGrouping();
        QCOMPARE(f.env.prefs->store->flag(QStringLiteral("live_grouping")), std::optional<bool>(false));
        QVERIFY(!s.c.grouping());
        QVERIFY(facts.count() > 0);  // the toggle shows it
        s.c.toggleGrouping();
        QCOMPARE(f.env.prefs->store->flag(QStringLiteral("live_grouping")), std::optional<bool>(true));

        // The explanation follows the focused control and stays across panels.
        QVERIFY(!s.c.groupingFocused());
        QVERIFY(s.c.liveExplanation().startsWith(QStringLiteral("Chooses which format")));
        s.c.focusGrouping();
        QVERIFY(s.c.groupingFocused());
        QVERIFY(s.c.liveExplanation().startsWith(QStringLiteral("On: FHD, HD and SD")));
        s.c.focusItem(QStringLiteral("language"));
        s.c.focusItem(QStringLiteral("live"));
        QVERIFY(s.c.groupingFocused());
        s.c.focusFormat();
        QVERIFY(!s.c.groupingFocused());
    }

    void hiddenCategories()
    {
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        // Hidden categories are stored per kind and per scope. The full key is needed further down
        // to tell a removed entry from a stored empty list.
        const QString key = QStringLiteral("hidden_movie@") + f.env.prefs->scope;
        // A stale id of a category the catalog no longer has.
        f.session().library().setHiddenCategories(QStringLiteral("movie"), {QStringLiteral("gone")});
        // The menu counts the stored ids as they are, without checking them against the catalog,
        // so the stale one still counts until a toggle rewrites the list.
        QCOMPARE(role(s.c.menu(), 3, "value").toString(), QStringLiteral("1 hidden"));

        s.c.focusItem(QStringLiteral("hideMovies"));
        QCOMPARE(keys(s.c.categories()), (QStringList{"1", "2"}));
        QCOMPARE(role(s.c.categories(), 0, "name").toString(), QStringLiteral("One"));
        QVERIFY(!role(s.c.categories(), 0, "checked").toBool());

        s.c.toggleCategory(QStringLiteral("2"));
        QCOMPARE(f.env.prefs->hiddenCategories(QStringLiteral("movie")), QStringList{"2"});  // the stale id is gone
        QVERIFY(role(s.c.categories(), 1, "checked").toBool());
        // The text is the same as before the toggle but counts something else: "gone" was dropped
        // and "2" was added.
        QCOMPARE(role(s.c.menu(), 3, "value").toString(), QStringLiteral("1 hidden"));
        s.c.toggleCategory(QStringLiteral("1"));
        // The stored order is 1, 2 although 2 was hidden first, so it does not depend on the order
        // of the toggles.
        QCOMPARE(f.env.prefs->hiddenCategories(QStringLiteral("movie")), (QStringList{"1", "2"}));
        QCOMPARE(role(s.c.menu(), 3, "value").toString(), QStringLiteral("2 hidden"));
        s.c.toggleCategory(QStringLiteral("1"));
        s.c.toggleCategory(QStringLiteral("2"));
        // Showing the last hidden category again removes the preference itself instead of leaving
        // an empty list behind.
        QVERIFY(!f.env.prefs->store->contains(key));
        QCOMPARE(role(s.c.menu(), 3, "value").toString(), QStringLiteral("None"));

        // Another kind: its own categories, from its top.
        s.c.focusItem(QStringLiteral("hideSeries"));
        QCOMPARE(keys(s.c.categories()), QStringList{"7"});
        s.c.toggleCategory(QStringLiteral("7"));
        QCOMPARE(f.env.prefs->hiddenCategories(QStringLiteral("series")), QStringList{"7"});
        // The two kinds share one category model on the screen but not their storage: hiding a
        // series category leaves the movie list empty.
        QCOMPARE(f.env.prefs->hiddenCategories(QStringLiteral("movie")), QStringList());
    }

    // A session that was made but never taken home has no catalog. Selecting a category panel must
    // then give an empty model, and the time of the last update an empty text.
    void noCatalogNoCategories()
    {
        SettingsSession f;
        f.env.make();  // never opened
        Screen s(f.session());
        for (const char *item : {"hideLive", "hideMovies", "hideSeries"}) {
            s.c.focusItem(QString::fromLatin1(item));
            QCOMPARE(s.c.categories()->count(), 0);
        }
        QCOMPARE(s.c.updatedAt(), QString());
    }

    // --- Refresh ---------------------------------------------------------------------------------------

    void refresh()
    {
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        QSignalSpy toast(&s.c, &SettingsController::toastRequested);
        // Set before the refresh so the recorded time is known: 21:05 reads "9:05 PM" in English
        // and "21:05" in Portuguese.
        f.env.clock.setWall(QDateTime(QDate(2026, 6, 10), QTime(21, 5)));
        QCOMPARE(s.c.refreshLabel(), QStringLiteral("Update list now"));
        s.c.refresh();
        // The call returns while the update is still under way; the rest happens in the event
        // loop, which QTRY runs below.
        QVERIFY(s.c.refreshing());
        QCOMPARE(s.c.refreshLabel(), QStringLiteral("Updating…"));
        s.c.refresh();  // ignored while one runs
        QTRY_VERIFY_WITH_TIMEOUT(!s.c.refreshing(), 10000);
        QCOMPARE(lastToast(toast), QStringLiteral("List updated."));
        // One toast for two calls shows that the second one did not start or queue another update.
        QCOMPARE(toast.size(), 1);
        QCOMPARE(s.c.updatedAt(), QStringLiteral("Updated at 9:05 PM"));
        Strings::setLang(QStringLiteral("pt"));
        // The text is built from the stored time when it is read, so a language change reformats
        // it without a new refresh.
        QCOMPARE(s.c.updatedAt(), QStringLiteral("Atualizada às 21:05"));
    }

    void refreshFails()
    {
        SettingsSession f;
        f.env.make();  // no account open
        Screen s(f.session());
        QSignalSpy toast(&s.c, &SettingsController::toastRequested);
        s.c.refresh();
        // The running mark has to be cleared on failure too, since a refresh is ignored while it
        // is set and the user could not try again.
        QTRY_VERIFY_WITH_TIMEOUT(!s.c.refreshing(), 5000);
        QCOMPARE(lastToast(toast), QStringLiteral("Could not update the list right now. Try again."));
    }

    // --- List choice -----------------------------------------------------------------------------------

    void lists()
    {
        // The third list has no name, so its label is made from its position: index 2 gives "Lists
        // 3", or "Listas 3" once the language changes.
        SettingsSession f({QStringLiteral("Casa"), QStringLiteral("Praia"), QString()});
        QVERIFY(f.open());
        Screen s(f.session());
        QCOMPARE(s.c.lists()->count(), 3);
        QCOMPARE(role(s.c.lists(), 2, "label").toString(), QStringLiteral("Lists 3"));
        QVERIFY(role(s.c.lists(), 0, "checked").toBool());
        QVERIFY(!role(s.c.lists(), 1, "checked").toBool());
        Strings::setLang(QStringLiteral("pt"));
        QCOMPARE(role(s.c.lists(), 2, "label").toString(), QStringLiteral("Listas 3"));

        // The current list: nothing happens.
        s.c.chooseList(0);
        QCOMPARE(s.dialogs.closedAboveFirst, 0);
        QCOMPARE(f.env.prefs->playlistId(), QStringLiteral("1"));

        // Another: the pages close first, then the session opens it, also once the screen is gone.
        auto *c = new SettingsController;
        // This second controller lives on the heap because the callback below deletes it, as
        // happens when closing the pages destroys the settings page.
        int closed = 0;
        SettingsDeps deps = s.dialogs.deps(&f.session());
        // Runs inside chooseList(), so the controller is gone while its own call is still on the
        // stack. Anything chooseList() needs after this callback has to be held outside the
        // controller.
        deps.closeAboveFirst = [&] {
            ++closed;
            c->close();
            delete c;
            c = nullptr;
        };
        c->setDeps(deps);
        c->chooseList(2);
        QCOMPARE(closed, 1);
        // The choice is stored by the time the call returns, while opening the list takes the
        // event loop. Index 2 is the list with id "3", as the fixture numbers ids from 1.
        QCOMPARE(f.env.prefs->playlistId(), QStringLiteral("3"));
        QTRY_VERIFY_WITH_TIMEOUT(f.session().list().current() && f.session().list().current()->id == QLatin1String("3"),
                                 10000);
    }

    // --- Parental PIN ----------------------------------------------------------------------------------

    void changePin_data()
    {
        // Each entry is one dialog, in the order current PIN, new PIN, new PIN again. The strings
        // inside an entry are attempts in that same dialog, each refused one adding its message to
        // the refusals.
        QTest::addColumn<QList<ScriptedDialogs::Entry>>("steps");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("refusals");
        using E = ScriptedDialogs::Entry;
        // A fresh session has no PIN of its own, so the default one is the current PIN.
        const QString d = config::defaultPin();
        QTest::newRow("wrong then right") << QList<E>{E{{"9999", d}}, E{{"2468"}}, E{{"2468"}}} << true
                                          << QStringList{"The current PIN is not correct."};
        // The third dialog refuses 1111 against the 2468 of the second, stays open and takes 2468:
        // one refusal, and the PIN changes.
        QTest::newRow("mismatch then match")
            << QList<E>{E{{d}}, E{{"2468"}}, E{{"1111", "2468"}}} << true << QStringList{"The two new PINs do not match."};
        // An entry with nothing typed stands for a dialog dismissed at once, which ends the whole
        // flow.
        QTest::newRow("dismissed at the first") << QList<E>{E{{}}} << false << QStringList();
        QTest::newRow("dismissed at the second") << QList<E>{E{{d}}, E{{}}} << false << QStringList();
        // 1357 is refused and nothing else is typed, so the dialog closes without a PIN. The
        // refusal is recorded, yet the old PIN stays.
        QTest::newRow("dismissed at the third")
            << QList<E>{E{{d}}, E{{"2468"}}, E{{"1357"}}} << false << QStringList{"The two new PINs do not match."};
    }

    void changePin()
    {
        QFETCH(QList<ScriptedDialogs::Entry>, steps);
        QFETCH(bool, changed);
        QFETCH(QStringList, refusals);
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        f.session().library().setAdultUnlocked(true);
        QSignalSpy toast(&s.c, &SettingsController::toastRequested);
        s.dialogs.pins = steps;
        const int before = f.session().revision();
        // The scripted dialogs answer without suspending, so the whole flow is over when this call
        // returns and the results are compared directly, without waiting.
        s.c.changePin();
        QCOMPARE(s.dialogs.refusals, refusals);
        QCOMPARE(f.env.prefs->parentalPinMatches(QStringLiteral("2468")), changed);
        QCOMPARE(f.env.prefs->parentalPinMatches(config::defaultPin()), !changed);
        QCOMPARE(lastToast(toast), changed ? QStringLiteral("PIN changed.") : QString());
        QVERIFY(f.session().library().adultUnlocked());  // changing the PIN keeps this run's unlock
        // An unchanged revision shows that changing the PIN does not count as a change of the
        // session's state.
        QCOMPARE(f.session().revision(), before);
        QVERIFY(s.dialogs.asked.first().startsWith(QStringLiteral("Change PIN | Current PIN · Enter the current PIN")));
    }

    void changePinStopsWhenTheScreenCloses()
    {
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        // Later steps are scripted with valid answers, so a flow that went on after the closing
        // would really change the PIN and the checks below would catch it.
        s.dialogs.pins = {{{config::defaultPin()}, {}}, {{QStringLiteral("2468")}, [&] {}}, {{QStringLiteral("2468")}, {}}};
        // Closes the screen while the first dialog is up. The correct PIN is still typed and
        // accepted after that, so the flow itself has to notice the closing before it asks again.
        s.dialogs.pins[0].during = [&] { s.c.close(); };
        s.c.changePin();
        QCOMPARE(s.dialogs.asked.size(), 1);  // no dialog after the screen closed
        QVERIFY(f.env.prefs->parentalPinMatches(config::defaultPin()));
    }

    // An absent answer means Back was pressed on the question, and it has to act like a refusal.
    // The last column counts the passwords refused, not the dialogs shown.
    void forgotPin_data()
    {
        QTest::addColumn<std::optional<bool>>("confirm");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("wrong");
        QTest::newRow("wrong then right") << std::optional<bool>(true) << QStringList{"nope", "s3cret"} << true << 1;
        QTest::newRow("right") << std::optional<bool>(true) << QStringList{"s3cret"} << true << 0;
        // Two refusals: the password check is case-sensitive, and an empty entry is refused like
        // any wrong one instead of closing the dialog.
        QTest::newRow("only wrong, dismissed") << std::optional<bool>(true) << QStringList{"S3CRET", ""} << false << 2;
        QTest::newRow("cancelled") << std::optional<bool>(false) << QStringList{"s3cret"} << false << 0;
        QTest::newRow("back on the question") << std::optional<bool>() << QStringList{"s3cret"} << false << 0;
    }

    void forgotPin()
    {
        QFETCH(std::optional<bool>, confirm);
        QFETCH(QStringList, typed);
        QFETCH(bool, reset);
        QFETCH(int, wrong);
        SettingsSession f;
        QVERIFY(f.open());
        // A PIN other than the default makes a reset visible; with the default in place both
        // outcomes would look alike.
        f.env.prefs->setParentalPin(QStringLiteral("4321"));
        f.session().library().setAdultUnlocked(true);
        Screen s(f.session());
        QSignalSpy toast(&s.c, &SettingsController::toastRequested);
        s.dialogs.confirms = {confirm};
        s.dialogs.passwords = {{typed, {}}};
        s.c.forgotPin();
        QCOMPARE(s.dialogs.refusals.size(), wrong);
        for (const QString &r : s.dialogs.refusals)
            QCOMPARE(r, QStringLiteral("That password is not correct. The PIN was not changed."));
        QCOMPARE(f.env.prefs->parentalPinMatches(config::defaultPin()), reset);
        QCOMPARE(f.env.prefs->parentalPinMatches(QStringLiteral("4321")), !reset);
        // Unlike a PIN change, a reset also ends the adult unlock of this run; a flow that was
        // given up leaves it on.
        QCOMPARE(f.session().library().adultUnlocked(), !reset);
        QCOMPARE(lastToast(toast), reset ? QStringLiteral("PIN reset to %1.").arg(config::defaultPin()) : QString());
        // The password is asked only after the question was confirmed.
        QCOMPARE(s.dialogs.asked.size(), confirm.value_or(false) ? 2 : 1);
    }

    void forgotPinWithoutAList()
    {
        SettingsSession f;
        f.env.make();  // nothing open: no account whose password could prove the reset
        f.env.prefs->setParentalPin(QStringLiteral("4321"));
        Screen s(f.session());
        QSignalSpy toast(&s.c, &SettingsController::toastRequested);
        // Both answers are ready and would succeed, so the empty list of asked dialogs shows that
        // the flow stops before its first question.
        s.dialogs.confirms = {true};
        s.dialogs.passwords = {{{QStringLiteral("s3cret")}, {}}};
        s.c.forgotPin();
        QVERIFY(s.dialogs.asked.isEmpty());
        QVERIFY(f.env.prefs->parentalPinMatches(QStringLiteral("4321")));
        QCOMPARE(lastToast(toast),
                 QStringLiteral("Open a list first: resetting the PIN asks for the password of its account."));
    }

    // --- Account -------------------------------------------------------------------------------------

    void accountFacts()
    {
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        AccountPanelController *a = s.c.account();
        f.session().accountForSetUp().setMac(QStringLiteral("0a:1b:2c:3d:4e:5f"));
        f.session().accountForSetUp().setDeviceKey(QStringLiteral("dk-1"));
        // The setters alone do not announce anything to the screen; the panel's texts are read
        // after this.
        f.session().notify();
        QCOMPARE(a->macText(), QStringLiteral("0A:1B:2C:3D:4E:5F"));
        QCOMPARE(a->keyText(), QStringLiteral("dk-1"));
        QCOMPARE(a->versionText(), config::version() + QStringLiteral(" · Linux"));
        QCOMPARE(a->partnerName(), QString());
        // Exactly one way out is offered: removing the list for an ordinary account, signing out
        // for one that came through a partner.
        QVERIFY(a->offersRemoval() && !a->offersLogout());
        QSignalSpy toast(&s.c, &SettingsController::toastRequested);
        a->copy();
        QCOMPARE(s.dialogs.copied.last(), QStringLiteral("MAC address: 0A:1B:2C:3D:4E:5F\nDevice key: dk-1"));
        QCOMPARE(lastToast(toast), QStringLiteral("MAC and device key copied"));

        f.session().accountForSetUp().setDeviceKey(QString());
        f.session().notify();
        QCOMPARE(a->keyText(), QStringLiteral("Not provided"));
        a->copy();
        // The placeholder "Not provided" is for the screen only. The copied text keeps the label
        // and leaves the value blank.
        QCOMPARE(s.dialogs.copied.last(), QStringLiteral("MAC address: 0A:1B:2C:3D:4E:5F\nDevice key: "));
    }

    // A partner may come without a name, and signing out has to be offered all the same, so the
    // offer cannot depend on the name being filled in.
    void partnerSignOut_data()
    {
        QTest::addColumn<QString>("partner");
        QTest::newRow("named partner") << "Acme";
        QTest::newRow("partner without a name") << "";
    }

    void partnerSignOut()
    {
        QFETCH(QString, partner);
        SettingsSession f({QStringLiteral("Casa")}, true, partner);
        QVERIFY(f.open());
        Screen s(f.session());
        AccountPanelController *a = s.c.account();
        QVERIFY(a->offersLogout() && !a->offersRemoval());
        QCOMPARE(a->partnerName(), partner);

        // Cancelled: no request.
        s.dialogs.confirms = {false};
        a->logout();
        QCOMPARE(f.env.requestsFor(QStringLiteral("/partner_logout")), 0);

        // Confirmed, failing: the message stays while other panels are visited.
        f.env.panel.script(-1, QStringLiteral("/partner_logout"),
                           FakePanelAnswer::enveloped(FakePanel::error("server_error"), 400));
        s.dialogs.confirms = {true};
        a->logout();
        // Already set when the call returns, because the scripted question is answered at once and
        // only the request is still on its way.
        QVERIFY(a->signingOut());
        QTRY_VERIFY_WITH_TIMEOUT(!a->signingOut(), 10000);
        // The count covers both attempts: none from the cancelled one and one from this, so the
        // failed request was not sent again.
        QCOMPARE(f.env.requestsFor(QStringLiteral("/partner_logout")), 1);
        QCOMPARE(a->message(), QStringLiteral("Could not sign out right now. Try again."));
        s.c.focusItem(QStringLiteral("language"));
        s.c.focusItem(QStringLiteral("account"));
        QCOMPARE(a->message(), QStringLiteral("Could not sign out right now. Try again."));
        QCOMPARE(s.dialogs.asked.last(), QStringLiteral("Sign out of this account? | To sign in again you will need the "
                                                        "partner code, the username and the password."));
    }

    void removalNotOfferedAnyMore()
    {
        // Uses https because there an unknown call answers 404 on both variants, which is the case
        // under test. Both are scripted below, so trying the other variant finds nothing either.
        SettingsSession f({QStringLiteral("Casa")}, false, QString(), true);
        QVERIFY(f.open());
        Screen s(f.session());
        AccountPanelController *a = s.c.account();
        f.env.panel.script(-1, QStringLiteral("/playlist_remove"), FakePanelAnswer::notFound());
        f.env.panel.script(-1, QStringLiteral("/playlist_remove"), FakePanelAnswer::notFound(), FakePanelVariant::Plain);
        QSignalSpy focus(&s.c, &SettingsController::focusMenuRequested);
        s.dialogs.confirms = {true};
        a->removeList();
        QVERIFY(a->removing());
        QTRY_VERIFY_WITH_TIMEOUT(!a->removing(), 10000);
        QCOMPARE(a->message(), QStringLiteral("Available soon."));
        // Once the panel has shown that it does not know the call, removal is withdrawn, and
        // signing out does not take its place.
        QVERIFY(!a->offersRemoval() && !a->offersLogout());
        // With the offer gone the focus needs a new place, so the menu is asked to take it, but
        // only after the frame in which the panel has changed.
        QCOMPARE(focus.size(), 0);
        s.dialogs.runFrames();
        QCOMPARE(focus.size(), 1);
        // The failed removal leaves the session as it was, at home with its list.
        QCOMPARE(f.session().phase(), AppSession::Phase::home);
    }

    void removalCancelled()
    {
        SettingsSession f;
        QVERIFY(f.open());
        Screen s(f.session());
        s.dialogs.confirms = {std::nullopt};  // Back on the question
        s.c.account()->removeList();
        // A dismissed question counts as a no, so nothing reaches the panel and the removal never
        // starts.
        QCOMPARE(f.env.requestsFor(QStringLiteral("/playlist_remove")), 0);
        QVERIFY(!s.c.account()->removing());
        QCOMPARE(s.dialogs.asked.last(),
                 QStringLiteral(
                     "Remove this list? | Remove this list from this device? Add it again on the site to use it later."));
    }
};

// No GUI application is needed, as only controllers and models run here. The core application
// still provides the event loop that the waits depend on.
QTEST_GUILESS_MAIN(TestSettingsController)
#include "test_settings_controller.moc"
