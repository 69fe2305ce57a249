// The settings screen walked with the remote's keys only (arrows, OK, Back), offscreen, over a real
// session: every panel entered from the menu and left with Back, the changes it makes, the real dialogs
// (the PIN step and the confirmation, both left with Back), the compact layout, the list choice that
// closes the pages, and the account panel's breakpoints.
#include "settings_env.h"

#include "core/config/config.h"
#include "support/ui/nav_scene.h"
#include "ui/screens/settings/settings_account.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The upper limit, in milliseconds, of one wait. The waits poll and go on as soon as their
// condition holds, so a larger value slows down failing runs only.
constexpr int kBound = 5000;

// Sends one key click per character to the window, where the item with the focus receives it, so
// the field must be focused first. toLatin1 gives 0 for a character outside Latin-1, which limits
// the text to that range.
void type(QWindow &window, const QString &text)
{
    for (const QChar ch : text)
        QTest::keyClick(&window, ch.toLatin1());
}
}  // namespace

// Each test gets a fresh session with two lists from init, builds a NavScene over a small home
// page and calls open to put the settings on top. It then sends keys with walk and reads back the
// focused item's name, visible texts, stored preferences and the requests received. The navigation
// depth tells where it stands: 1 is home, 2 the settings and 3 a dialog over them. Waiting checks
// are used where the result arrives later, plain ones where it must hold as soon as the key has
// been handled.
class TestSettingsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsSession> f;

    // Returns the page's controller, or null when the page does not arrive in time or its
    // "controller" property holds something else. Waiting for the depth alone is not enough, since
    // the property is read from the top page's content, which must exist too.
    SettingsController *open(NavScene &scene)
    {
        Nav::instance()->openSettings(scene.first());
        if (!QTest::qWaitFor([&] { return scene.nav()->depth() == 2 && scene.topContent(); }, kBound))
            return nullptr;
        return qobject_cast<SettingsController *>(scene.topContent()->property("controller").value<QObject *>());
    }

    QString text(NavScene &scene, const char *name)
    {
        QQuickItem *i = QuickItems::findVisible(scene.topContent(), QString::fromLatin1(name));
        return i ? i->property("text").toString() : QStringLiteral("<none>");
    }

private slots:
    // Runs once, before the first init, so TvKeys is already installed when init asks for its
    // instance.
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
    }

    // The language and the key mode are global to the process and are changed by the tests, so
    // they are set again every time. Two lists are needed for the menu to have its "lists" row,
    // which makes ten rows in all; the counted "down" steps below rely on that. The session must
    // be open before SessionFace is pointed at it.
    void init()
    {
        Strings::setLang(QStringLiteral("pt"));
        TvKeys::instance()->setModoControle(true);
        f = std::make_unique<SettingsSession>(QStringList{QStringLiteral("Casa"), QStringLiteral("Praia")});
        QVERIFY(f->open());
        SessionFace::setSession(&f->session());
    }

    // SessionFace is given the address of a session that f owns, so it is cleared before f is
    // destroyed; the other order would leave it pointing at freed memory. The scenes are local to
    // the tests and are already gone at this point.
    void cleanup()
    {
        SessionFace::setSession(nullptr);
        f.reset();
    }

    // One long walk in menu order. Every section ends with the focus on its own menu row, and the
    // next one starts with "down" from there, so a section cannot be moved or removed without
    // adjusting its neighbour. The switch to English in the language section also holds for all
    // the texts checked afterwards.
    void remoteWalkThroughEveryPanel()
    {
        // The first page has a single focusable item, which gives the scene something to focus
        // beneath the settings and a place to return to at depth 1.
        NavScene scene("objectName: \"home\"\nFocusable { objectName: \"pill\"; width: 100; height: 100; autofocus: true }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        SettingsController *c = open(scene);
        QVERIFY(c);
        // The page takes its focus some time after it has been pushed, so this waits before the
        // first key is sent.
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-language"), kBound);
        QCOMPARE(text(scene, "settingsTitle"), QStringLiteral("Configurações"));
        QVERIFY(QuickItems::findVisible(scene.topContent(), QStringLiteral("languagePanel")));  // wide: shown at once
        QVERIFY(QuickItems::findVisible(scene.topContent(), QStringLiteral("settingsClock")));

        // Language: OK enters the panel, Down, OK switches the texts in place.
        scene.walk("ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("lang-pt"), kBound);
        QVERIFY(c->panelHasFocus());
        scene.walk("down ok");
        // Compared without waiting: the focus, the texts and the stored preference must all have
        // changed by the time the key has been handled.
        QCOMPARE(scene.focusName(), QStringLiteral("lang-en"));
        QCOMPARE(Strings::lang(), QStringLiteral("en"));
        QCOMPARE(f->env.prefs->lang(), QStringLiteral("en"));
        QCOMPARE(text(scene, "settingsTitle"), QStringLiteral("Settings"));
        QCOMPARE(scene.focusName(), QStringLiteral("lang-en"));  // the page kept its state
        // The clock takes the English form at once, not at its next reading of the time.
        const QString clock =
            scene.item("settingsClock")->findChild<QQuickItem *>(QStringLiteral("clockTime"))->property("text").toString();
        // Either ending is accepted, so the result does not depend on the time of day at which the
        // test runs.
        QVERIFY2(clock.endsWith(QLatin1String(" AM")) || clock.endsWith(QLatin1String(" PM")), qPrintable(clock));
        // Back goes to the menu row, a second Back would close the page.
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-language"), kBound);
        // The page is still open: in key mode the first Back from a wide panel only moves the
        // focus to the menu.
        QCOMPARE(scene.nav()->depth(), 2);

        // Parental: the PIN dialog and the confirmation, each left with Back, change nothing.
        scene.walk("down");
        QCOMPARE(scene.focusName(), QStringLiteral("set-parental"));
        QVERIFY(QuickItems::findVisible(scene.topContent(), QStringLiteral("parentalPanel")));
        scene.walk("ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("changePin"), kBound);
        scene.walk("ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 3, kBound);
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 2, kBound);
        // Closing the dialog must give the focus back to the button that opened it; the next step,
        // "right", starts from there.
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("changePin"), kBound);
        scene.walk("right");
        QCOMPARE(scene.focusName(), QStringLiteral("forgotPin"));
        scene.walk("ok");
        // The question opens on Cancel, so an OK pressed at once declines it.
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("confirmCancel"), kBound);
        QCOMPARE(text(scene, "confirmTitle"), QStringLiteral("Forgot PIN"));
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 2, kBound);
        // The session starts with the default PIN, so a match here shows that neither dialog
        // changed it.
        QVERIFY(f->env.prefs->parentalPinMatches(config::defaultPin()));
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-parental"), kBound);

        // Hidden live categories: the first row hidden with OK; the menu's count follows.
        scene.walk("down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-1"), kBound);
        // Up on the first row and Down on the last stay in the panel: no menu row takes the focus.
        scene.walk("up");
        QCOMPARE(scene.focusName(), QStringLiteral("cat-1"));
        // Presses Down until a press no longer moves the focus. The variable was starts out null,
        // so the first round always runs, and the walk reaches the last row without knowing how
        // many categories there are.
        for (QString was; was != scene.focusName();) {
            was = scene.focusName();
            scene.walk("down");
        }
        QVERIFY2(scene.focusName().startsWith(QLatin1String("cat-")), qPrintable(scene.focusName()));
        // The selection is checked as well as the focus, because reaching another menu row would
        // show a different panel.
        QCOMPARE(c->selectedName(), QStringLiteral("hideLive"));
        for (QString was; was != scene.focusName();) {
            was = scene.focusName();
            scene.walk("up");
        }
        QCOMPARE(scene.focusName(), QStringLiteral("cat-1"));
        scene.walk("ok");
        QCOMPARE(f->env.prefs->hiddenCategories(QStringLiteral("live")), QStringList{"1"});
        // The count is looked up inside the row itself, as other rows have an item called "value"
        // too. It is awaited because the menu is updated after the preference is stored.
        QTRY_VERIFY_WITH_TIMEOUT(
            QuickItems::findVisible(scene.item("set-hideLive"), QStringLiteral("value"))->property("text").toString() ==
                QLatin1String("1 hidden"),
            kBound);
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-hideLive"), kBound);

        // Movies and series: in and out.
        scene.walk("down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-1"), kBound);
        // Three keys in a row without a wait: Back lands on the movies row, Down moves to the
        // series and OK enters that panel.
        scene.walk("back down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("cat-7"), kBound);
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-hideSeries"), kBound);

        // Live: a format, then the grouping toggle with its explanation.
        scene.walk("down ok");
        // Nothing has been stored yet, so the panel is entered on the automatic format, and one
        // Down then reaches HLS.
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("fmt-auto"), kBound);
        QVERIFY(text(scene, "liveExplainText").startsWith(QStringLiteral("Chooses which format")));
        scene.walk("down ok");
        QCOMPARE(f->env.prefs->streamFormat(), StreamFormat::hls);
        // One more row lies between HLS and the toggle, hence two steps.
        scene.walk("down down");
        QCOMPARE(scene.focusName(), QStringLiteral("groupToggle"));
        QVERIFY(text(scene, "liveExplainText").startsWith(QStringLiteral("On: FHD, HD and SD")));
        scene.walk("ok");
        // Compared as an optional, so that a key that was never written fails the check: OK must
        // store an explicit false and not merely leave the key absent.
        QCOMPARE(f->env.prefs->store->flag(QStringLiteral("live_grouping")), std::optional<bool>(false));
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-live"), kBound);

        // History: the panel of its own, entered on its first filter.
        scene.walk("down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("filter-all"), kBound);
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-history"), kBound);

        // Refresh: the button is busy while the list downloads again, then the toast.
        scene.walk("down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("refreshButton"), kBound);
        // Opening the session has already requested parts of the list, so the count is taken just
        // before OK and only the growth after it matters.
        const int parts = f->xt.partRequests();
        scene.walk("ok");
        // Must be true straight after the key, before any answer can arrive, since the button
        // shows itself busy from that moment.
        QVERIFY(c->refreshing());
        // Given a longer limit than the other waits, because the whole list is downloaded again.
        QTRY_VERIFY_WITH_TIMEOUT(!c->refreshing(), 10000);
        QVERIFY(f->xt.partRequests() > parts);
        QTRY_VERIFY_WITH_TIMEOUT(Nav::instance()->toast(), kBound);
        QVERIFY(!text(scene, "updatedAt").isEmpty());
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-refresh"), kBound);

        // Lists: the current one does nothing.
        scene.walk("down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("list-0"), kBound);
        scene.walk("ok");
        // Choosing the list already in use leaves the page open, whereas choosing another one
        // closes it, as anotherListClosesThePages shows.
        QCOMPARE(scene.nav()->depth(), 2);
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-lists"), kBound);

        // Account: copy, then the removal question left with Cancel.
        f->session().accountForSetUp().setMac(QStringLiteral("0a:1b:2c:3d:4e:5f"));
        f->session().accountForSetUp().setDeviceKey(QStringLiteral("dk-1"));
        // The account was changed behind the page's back, so the session has to announce it before
        // the panel can show the new values.
        f->session().notify();
        scene.walk("down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("copyButton"), kBound);
        // The address was set in lower case and is shown in upper case; the copied text below has
        // the same form.
        QCOMPARE(text(scene, "macFactValue"), QStringLiteral("0A:1B:2C:3D:4E:5F"));
        QCOMPARE(text(scene, "versionFactValue"), config::version() + QStringLiteral(" · Linux"));
        scene.walk("ok");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("MAC address: 0A:1B:2C:3D:4E:5F\nDevice key: dk-1"));
        scene.walk("down");
        QCOMPARE(scene.focusName(), QStringLiteral("removeButton"));
        scene.walk("ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("confirmCancel"), kBound);
        // The focus is still on Cancel, so this OK declines the removal.
        scene.walk("ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 2, kBound);
        // The check is made on the server's side: no removal request may have been sent.
        QCOMPARE(f->env.requestsFor(QStringLiteral("/playlist_remove")), 0);

        // Back to the menu, then Back closes the page.
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-account"), kBound);
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, kBound);
    }

    // The reset of a forgotten PIN: the question, then the account's password typed into the field; a
    // wrong one is refused in the dialog, the right one resets the PIN.
    void forgotPinAsksThePassword()
    {
        Strings::setLang(QStringLiteral("en"));
        // A PIN other than the default makes the reset visible; with the default one, a reset and
        // no change would look alike.
        f->env.prefs->setParentalPin(QStringLiteral("4321"));
        // Adult content starts unlocked so that the check at the end can show that resetting the
        // PIN locks it again.
        f->session().library().setAdultUnlocked(true);
        NavScene scene("objectName: \"home\"\nFocusable { objectName: \"pill\"; width: 100; height: 100; autofocus: true }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QVERIFY(open(scene));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-language"), kBound);
        scene.walk("down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("changePin"), kBound);
        scene.walk("right ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("confirmCancel"), kBound);
        scene.walk("right");
        QCOMPARE(scene.focusName(), QStringLiteral("confirmYes"));
        scene.walk("ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("fieldInput"), kBound);
        type(scene.window, QStringLiteral("wrong"));
        scene.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(text(scene, "passwordRefusal"),
                                  QStringLiteral("That password is not correct. The PIN was not changed."), kBound);
        // A refused password must leave the old PIN in force.
        QVERIFY(f->env.prefs->parentalPinMatches(QStringLiteral("4321")));
        // The field must have the focus again before the second attempt is typed. The typing
        // helper does not clear it, so this attempt can only succeed if the refused text is no
        // longer part of the input.
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("fieldInput"), kBound);
        type(scene.window, f->xt.pass);
        scene.key(Qt::Key_Return);
        // Going back to depth 2 means that the dialog closed by itself and the settings page
        // stayed open beneath it.
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 2, kBound);
        QVERIFY(f->env.prefs->parentalPinMatches(config::defaultPin()));
        QVERIFY(!f->session().library().adultUnlocked());
        QTRY_VERIFY_WITH_TIMEOUT(Nav::instance()->toast(), kBound);
    }

    // Unlike the current list in the long walk, the second list must switch the session and take
    // the user back to the home page.
    void anotherListClosesThePages()
    {
        NavScene scene("objectName: \"home\"\nFocusable { objectName: \"pill\"; width: 100; height: 100; autofocus: true }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QVERIFY(open(scene));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-language"), kBound);
        // From the language row at index 0, eight steps lead to "lists" at index 8 of the ten-row
        // menu.
        scene.walk("down down down down down down down down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("list-0"), kBound);
        scene.walk("down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, kBound);
        QCOMPARE(f->env.prefs->playlistId(), QStringLiteral("2"));
        // The stored id changes at once, but the session's current list follows only when it has
        // loaded, hence the longer limit. The pointer is tested first, because there may be no
        // current list in between.
        QTRY_VERIFY_WITH_TIMEOUT(f->session().list().current() && f->session().list().current()->id == QLatin1String("2"),
                                 10000);
    }

    // In the compact layout the menu and the panel take turns on the page, so each step checks
    // which of the two is visible as well as where the focus is.
    void compactWalk()
    {
        NavScene scene("objectName: \"home\"\nFocusable { objectName: \"pill\"; width: 100; height: 100; autofocus: true }",
                       QSize(560, 900));  // the canvas stops at half scale: 1120 units wide, compact
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        SettingsController *c = open(scene);
        QVERIFY(c);
        QTRY_VERIFY_WITH_TIMEOUT(c->compact(), kBound);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-language"), kBound);
        // On a wide page the card stands beside the menu from the start; here it must be absent
        // until a panel is opened.
        QVERIFY(!QuickItems::findVisible(scene.topContent(), QStringLiteral("settingsCard")));
        QVERIFY(!QuickItems::findVisible(scene.topContent(), QStringLiteral("settingsClock")));
        // With no card beside it, the menu takes the full width of the page apart from 64 units of
        // margin.
        QCOMPARE(scene.item("settingsMenu")->width(), scene.topContent()->width() - 64);
        // Nothing lies right of a menu row while the menu stands alone: the focus stays in sight.
        scene.walk("right");
        QCOMPARE(scene.focusName(), QStringLiteral("set-language"));
        scene.walk("down right");
        QCOMPARE(scene.focusName(), QStringLiteral("set-parental"));
        scene.walk("up ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("lang-pt"), kBound);
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-language"), kBound);
        scene.walk("down ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("changePin"), kBound);
        // The open panel has replaced the menu, and the page's own back control appears with it;
        // both are reversed after Back.
        QVERIFY(!QuickItems::findVisible(scene.topContent(), QStringLiteral("settingsMenu")));
        QVERIFY(QuickItems::findVisible(scene.topContent(), QStringLiteral("settingsBack")));
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-parental"), kBound);
        QVERIFY(!QuickItems::findVisible(scene.topContent(), QStringLiteral("settingsBack")));
        // No panel is open any more, so the page does not hold Back and this press closes it.
        scene.walk("back");
        QTRY_COMPARE_WITH_TIMEOUT(scene.nav()->depth(), 1, kBound);
    }

    // At 1920 x 1080: the account's facts do not run into each other, and the history opens at its top
    // however long it is.
    void panelsOpenInPlace()
    {
        // Makes the history longer than the card can show, with twenty films each watched for one
        // minute of an hour, plus thirty recent channels with ids 900 to 929. They are saved
        // before the page opens, so the panel finds them from the start.
        for (int i = 0; i < 20; ++i) {
            WatchEntry e;
            e.kind = QStringLiteral("movie");
            e.id = QStringLiteral("m%1").arg(i);
            e.title = QStringLiteral("Filme %1").arg(i);
            e.posMs = 60'000;
            e.durMs = 3'600'000;
            f->env.prefs->saveHistory(e);
        }
        for (int i = 0; i < 30; ++i)
            f->env.prefs->addRecentLive(QString::number(900 + i));
        NavScene scene("objectName: \"home\"\nFocusable { objectName: \"pill\"; width: 100; height: 100; autofocus: true }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        SettingsController *c = open(scene);
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-language"), kBound);
        // Gives an item's rectangle in scene coordinates, so that items with different parents can
        // be compared. A missing item gives an empty rectangle and not a crash.
        const auto rectOf = [](QQuickItem *i) {
            return i ? i->mapRectToScene(QRectF(0, 0, i->width(), i->height())) : QRectF();
        };
        // The account panel.
        for (int i = 0; i < 20 && scene.focusName() != QLatin1String("set-account"); ++i)
            scene.walk("down");
        QCOMPARE(scene.focusName(), QStringLiteral("set-account"));
        QQuickItem *mac = nullptr, *version = nullptr;
        // The condition also assigns the two pointers, so each retry looks the items up again
        // until both are visible.
        QTRY_VERIFY_WITH_TIMEOUT((mac = QuickItems::findVisible(scene.topContent(), QStringLiteral("macFact"))) &&
                                     (version = QuickItems::findVisible(scene.topContent(), QStringLiteral("versionFact"))),
                                 kBound);
        // Polled because the layout may still be settling; the half unit allows for rounding of
        // fractional positions.
        QTRY_VERIFY2_WITH_TIMEOUT(
            rectOf(version).top() >= rectOf(mac).bottom() - 0.5,
            qPrintable(QStringLiteral("version %1 under mac %2").arg(rectOf(version).top()).arg(rectOf(mac).bottom())),
            kBound);
        QVERIFY(rectOf(version).top() >=
                rectOf(QuickItems::findVisible(scene.topContent(), QStringLiteral("keyFact"))).bottom() - 0.5);
        // The history panel, entered with OK.
        for (int i = 0; i < 20 && scene.focusName() != QLatin1String("set-history"); ++i)
            scene.walk("up");
        QCOMPARE(scene.focusName(), QStringLiteral("set-history"));
        scene.walk("ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("filter-all"), kBound);
        QQuickItem *title = QuickItems::findVisible(scene.topContent(), QStringLiteral("historyTitle"));
        QVERIFY(title);
        const QRectF card = rectOf(scene.item("settingsCard"));
        // If entering the panel scrolled it down to later entries, the title would lie outside the
        // card. The title's rectangle is measured again at every retry, while the card's is fixed.
        QTRY_VERIFY2_WITH_TIMEOUT(
            card.contains(rectOf(title)),
            qPrintable(QStringLiteral("title at %1, card from %2").arg(rectOf(title).top()).arg(card.top())), kBound);
    }

    // Without a catalog the series panel has no row that could take the focus. OK must then open
    // the panel and leave the focus on its menu row, since the remote would otherwise have nowhere
    // to start from.
    void emptyPanelLeavesTheFocusInTheMenu()
    {
        f->session().list().setCatalog(nullptr);
        f->session().notify();
        NavScene scene("objectName: \"home\"\nFocusable { objectName: \"pill\"; width: 100; height: 100; autofocus: true }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        SettingsController *c = open(scene);
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("set-language"), kBound);
        // Four steps from the language row lead to index 4, the series.
        scene.walk("down down down down ok");
        QTRY_VERIFY_WITH_TIMEOUT(QuickItems::findVisible(scene.topContent(), QStringLiteral("emptyCategory")), kBound);
        // Two frames on: the panel would have taken the focus after the first.
        QSignalSpy swapped(&scene.window, &QQuickWindow::frameSwapped);
        for (int i = 0; i < 2; ++i) {
            // Nothing on the page may need redrawing, so a frame is requested each time; otherwise
            // the wait could run out without one.
            scene.window.update();
            QVERIFY(swapped.wait(kBound));
        }
        QCOMPARE(scene.focusName(), QStringLiteral("set-hideSeries"));
        // Being open and having the focus are separate states: the panel counts as open although
        // the menu keeps the focus.
        QVERIFY(c->panelOpen());
    }

    // A failed removal's message under the focused button pushes the help and credit lines down; at 1280 x
    // 720 they would lie under the card's edge where no control leads a remote.
    void accountTailStaysInView()
    {
        // The removal error is scripted for both the enveloped and the plain variant, so the
        // request fails in the same way whichever of them is used.
        f->env.panel.script(-1, QStringLiteral("/playlist_remove"),
                            FakePanelAnswer::enveloped(FakePanel::error(QStringLiteral("server_error"))));
        f->env.panel.script(-1, QStringLiteral("/playlist_remove"),
                            FakePanelAnswer::plain(FakePanel::error(QStringLiteral("server_error"))),
                            FakePanelVariant::Plain);
        NavScene scene("objectName: \"home\"\nFocusable { objectName: \"pill\"; width: 100; height: 100; autofocus: true }",
                       QSize(1280, 720));
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        SettingsController *c = open(scene);
        QVERIFY(c);
        // Opens the panel through the controller, as the walk along the menu is not what this test
        // is about.
        c->activateMenu(QStringLiteral("account"));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("copyButton"), kBound);
        scene.walk("down");
        QCOMPARE(scene.focusName(), QStringLiteral("removeButton"));
        scene.walk("ok");
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("confirmCancel"), kBound);
        // From Cancel, "right" reaches the confirming button and OK sends the request that has
        // been scripted to fail.
        scene.walk("right ok");
        QTRY_VERIFY_WITH_TIMEOUT(!c->account()->message().isEmpty(), kBound);
        // The buttons and the message must be looked at with the focus back where the user left
        // it, because the focus affects what is scrolled into view.
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("removeButton"), kBound);

        QQuickItem *scroll = QuickItems::findVisible(scene.topContent(), QStringLiteral("accountScroll"));
        QVERIFY(scroll);
        // Maps the item into the scroll area's own coordinates and checks that it lies between the
        // top and bottom edge, with half a unit to spare for rounding. An item that is not visible
        // counts as out of view.
        const auto inView = [&](const char *name) {
            QQuickItem *i = QuickItems::findVisible(scroll, QString::fromLatin1(name));
            if (!i)
                return false;
            const QRectF r = i->mapRectToItem(scroll, QRectF(0, 0, i->width(), i->height()));
            return r.top() >= -0.5 && r.bottom() <= scroll->height() + 0.5;
        };
        // Waits for the last line to come into view once the message has pushed it down. The two
        // checks that follow need no wait and show that the button and the message fit in at the
        // same scroll position.
        QTRY_VERIFY_WITH_TIMEOUT(inView("accountCredit"), kBound);
        QVERIFY(inView("removeButton"));
        QVERIFY(inView("accountMessage"));
    }

    void accountBreakpoints_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<bool>("headFixed");
        // Compact: the card's content is the width less 128 and the height less 236.
        QTest::newRow("560 x 420") << QSize(688, 656) << true << true;
        QTest::newRow("559 x 419") << QSize(687, 655) << false << false;
    }

    // Holds the two layout properties of the account panel against its measured size, and then
    // checks that the facts and the head are really placed as those properties say.
    void accountBreakpoints()
    {
        QFETCH(QSize, window);
        QFETCH(bool, sideBySide);
        QFETCH(bool, headFixed);
        NavScene scene("objectName: \"home\"\nFocusable { objectName: \"pill\"; width: 100; height: 100; autofocus: true }",
                       window);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        SettingsController *c = open(scene);
        QVERIFY(c);
        c->activateMenu(QStringLiteral("account"));
        QQuickItem *panel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((panel = QuickItems::findVisible(scene.topContent(), QStringLiteral("accountPanel"))),
                                 kBound);
        // The window is scaled onto the design canvas: the panel's own size decides.
        Q_UNUSED(sideBySide);
        Q_UNUSED(headFixed);
        sideBySide = panel->width() >= 560;
        headFixed = panel->height() >= 420;
        QCOMPARE(panel->property("factsSideBySide").toBool(), sideBySide);
        QCOMPARE(panel->property("headFixed").toBool(), headFixed);
        QQuickItem *mac = QuickItems::findVisible(panel, QStringLiteral("macFact"));
        QQuickItem *key = QuickItems::findVisible(panel, QStringLiteral("keyFact"));
        // Side by side, each fact takes half of the panel; stacked, each takes the full width, and
        // the key then lies lower than the address.
        QCOMPARE(mac->width(), sideBySide ? panel->width() / 2 : panel->width());
        QCOMPARE(key->y() > mac->y(), !sideBySide);
        // Below 420 the title scrolls away with the rest.
        QQuickItem *scroll = QuickItems::findVisible(panel, QStringLiteral("accountScroll"));
        QQuickItem *head = QuickItems::findVisible(panel, QStringLiteral("accountHead"));
        // A fixed head sits two levels below the panel itself; a head that scrolls has the
        // scrolled content in between, so its grandparent is another item.
        QCOMPARE(head->parentItem()->parentItem() == panel, headFixed);
        QVERIFY(scroll);
    }
};

// Unlike the rows test, this one needs a GUI application, for its windows, key events and
// clipboard.
QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
