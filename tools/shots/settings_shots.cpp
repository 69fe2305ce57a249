// Renders the settings screen's review shots into a folder: every panel in Portuguese and in English at
// 1920x1080 with the focus inside it, the compact layout, the confirmation, the password question of the
// PIN reset with a refusal, and the account panel with a failure message. The session runs over the fake
// panel and a fake account server on 127.0.0.1.
#include "session/session_fixture.h"
#include "support/quick_items.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/screens/settings/settings_controller.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"
#include "shot_window.h"

#include <QGuiApplication>

namespace {

// The order must match the settings menu: main presses Down once between entries and uses these
// names only for the files. A menu row added or moved without a change here saves panels under the
// wrong names.
const char *const kPanels[] = {"language", "parental", "hideLive", "hideMovies", "hideSeries",
                               "live",     "history",  "refresh",  "lists",      "account"};

struct Shot : ShotWindow
{
    explicit Shot(QSize size) : ShotWindow(size, "settings_shots", true) {}
    SettingsController *open()
    {
        Nav::instance()->openSettings(nav()->routeAt(0)->content());
        settle(800);
        // Gives null when the page's controller is of another type.
        return qobject_cast<SettingsController *>(page()->property("controller").value<QObject *>());
    }
};

// Position and duration are in milliseconds: 1800000 of 6000000 is 30 minutes of 100, or 30%
// watched.
WatchEntry watched(const char *kind, const char *id, const char *title, const char *subtitle, qint64 pos, qint64 dur)
{
    WatchEntry e;
    e.kind = QString::fromLatin1(kind);
    e.id = QString::fromLatin1(id);
    e.title = QString::fromUtf8(title);
    e.subtitle = QString::fromUtf8(subtitle);
    e.posMs = pos;
    e.durMs = dur;
    return e;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    TvKeys::install(false);
    TvFocus::instance()->setRevealDuration(0);
    Nav *nav = Nav::instance();
    // With no page or dialog animation, and no reveal scrolling above, the short waits after a key
    // are enough and no grab catches a half-finished move.
    nav->pageInMs = nav->pageOutMs = nav->dialogMs = 0;

    SessionEnv env;
    AccountServer xt(6, QStringLiteral("u"), QStringLiteral("s3cret"));
    // Answers are scripted before the session is made and started. All three lists point at the
    // same account server, and the third has no name.
    env.answerLists({FakePanel::list(QStringLiteral("1"), xt.listUrl(), QStringLiteral("Casa")),
                     FakePanel::list(QStringLiteral("2"), xt.listUrl(), QStringLiteral("Praia")),
                     FakePanel::list(QStringLiteral("3"), xt.listUrl())});
    AppSession &session = env.make();
    if (!env.startHome(10000)) {
        std::fprintf(stderr, "the session did not open\n");
        return 1;
    }
    // The wall clock and the catalog's time are fixed 25 minutes apart, 21:05 against 20:40, so
    // times drawn from them don't depend on when the program runs.
    env.clock.setWall(QDateTime(QDate(2026, 6, 10), QTime(21, 5)));
    session.list().catalog()->at = QDateTime(QDate(2026, 6, 10), QTime(20, 40));
    session.accountForSetUp().setMac(QStringLiteral("0a:1b:2c:3d:4e:5f"));
    session.accountForSetUp().setDeviceKey(QStringLiteral("7f3c9a1e-55b2-4d0e-9c1a-2b8e6f4d1a90"));
    env.prefs->setHiddenCategories(QStringLiteral("live"), {QStringLiteral("2")});
    // The history, the hidden category and the recent channel are stored before any page opens, so
    // the panels have entries to show.
    env.prefs->saveHistory(watched("movie", "101", "Movie 1", "2001", 1800000, 6000000));
    env.prefs->saveHistory(watched("episode", "e5", "Show 1", "S1 E5", 600000, 2400000));
    env.prefs->addRecentLive(QStringLiteral("1"));
    SessionFace::setSession(&session);
    TvKeys::instance()->setModoControle(true);

    for (const char *lang : {"pt", "en"}) {
        Strings::setLang(QString::fromLatin1(lang));
        env.prefs->setLang(QString::fromLatin1(lang));
        // One window serves all panels of a language, so each turn of the loop must leave the
        // focus where the next expects it.
        Shot shot(QSize(1920, 1080));
        shot.open();
        shot.save(dir + QStringLiteral("/menu-%1.png").arg(QLatin1String(lang)));
        for (int i = 0; i < int(std::size(kPanels)); ++i) {
            // The menu opens on its first row, so entry 0 needs no Down; entry 2 is reached by the
            // two presses made over turns 1 and 2.
            if (i > 0)
                shot.key(Qt::Key_Down);
            shot.key(Qt::Key_Return);
            settle(300);
            shot.save(dir + QStringLiteral("/%1-%2.png").arg(QLatin1String(kPanels[i]), QLatin1String(lang)));
            // Returns the focus to the menu; without it the next Down would move inside the panel.
            shot.key(Qt::Key_Escape);
        }
    }
    {
        // The stored language is already "en", left by the loop's last turn, so only the strings
        // are set.
        Strings::setLang(QStringLiteral("en"));
        Shot shot(QSize(1920, 1080));
        SettingsController *c = shot.open();
        // The parental panel's reset question, then the password with a wrong try.
        shot.key(Qt::Key_Down);
        // One Down reached the parental row, the second in kPanels. Return enters the panel, Right
        // and Return then bring up the confirmation.
        shot.key(Qt::Key_Return);
        shot.key(Qt::Key_Right);
        shot.key(Qt::Key_Return);
        shot.save(dir + QStringLiteral("/confirm-en.png"));
        // Moves to the other button and accepts, which leads to the password question.
        shot.key(Qt::Key_Right);
        shot.key(Qt::Key_Return);
        settle(300);
        // The top route is looked up afresh, since the question has replaced what was there. A
        // field not found is skipped without a word and the picture is still saved.
        if (QQuickItem *field = QuickItems::findVisible(shot.nav()->top()->content(), QStringLiteral("passwordField")))
            field->setProperty("text", QStringLiteral("wrong"));
        // Called by name at run time, so a rename of submit in the QML still compiles but leaves
        // the refusal out of the picture.
        if (QQuickItem *body = QuickItems::findVisible(shot.nav()->top()->content(), QStringLiteral("passwordBody")))
            QMetaObject::invokeMethod(body, "submit");
        // The 500 ms wait inside save() also gives the refusal time to appear.
        shot.save(dir + QStringLiteral("/password-en.png"));
        shot.key(Qt::Key_Escape);
        Q_UNUSED(c);
    }
    for (const char *lang : {"pt", "en"}) {
        Strings::setLang(QString::fromLatin1(lang));
        env.prefs->setLang(QString::fromLatin1(lang));
        Shot shot(QSize(560, 900));  // a canvas of 1120 x 1800 units: the compact layout
        shot.open();
        shot.save(dir + QStringLiteral("/compact-menu-%1.png").arg(QLatin1String(lang)));
        // Five presses from row 0 reach kPanels[5], "live", hence the file name.
        for (int i = 0; i < 5; ++i)
            shot.key(Qt::Key_Down);
        shot.key(Qt::Key_Return);
        settle(300);
        shot.save(dir + QStringLiteral("/compact-live-%1.png").arg(QLatin1String(lang)));
    }
    {
        // A removal the panel does not offer yet: the message in red, the button gone.
        env.panel.script(-1, QStringLiteral("/playlist_remove"), FakePanelAnswer::notFound());
        // The same refusal for the Plain variant, so the removal fails in that form too.
        env.panel.script(-1, QStringLiteral("/playlist_remove"), FakePanelAnswer::notFound(), FakePanelVariant::Plain);
        Strings::setLang(QStringLiteral("en"));
        Shot shot(QSize(1280, 720));
        SettingsController *c = shot.open();
        // Opened by its id, which spares the nine presses down to the last row.
        c->activateMenu(QStringLiteral("account"));
        settle(300);
        shot.key(Qt::Key_Down);
        shot.key(Qt::Key_Return);
        // Answers the confirmation with its second button, as in the parental block; the longer
        // wait below leaves time for the request to fail and the message to show.
        shot.key(Qt::Key_Right);
        shot.key(Qt::Key_Return);
        settle(1500);
        shot.save(dir + QStringLiteral("/account-message-en-1280.png"));
    }
    // Cleared before env, which made the session, goes out of scope.
    SessionFace::setSession(nullptr);
    return 0;
}
