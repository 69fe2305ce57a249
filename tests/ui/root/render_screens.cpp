// Renders every early screen (boot, sign-in both ways and with a message, the issue screens) at
// 1920x1080, 1280x720 and a compact 560x840 window (a canvas under 1200 wide), in Portuguese, and at
// 1920x1080 and compact in English, into the folder given. The session is set by hand; no server is
// reached. Run by scripts/shots/entry.sh under Xvfb.
#include "support/ui/root_scene.h"
#include "ui/screens/entry/entry_controller.h"

#include <QDir>

namespace {

struct Shot
{
    const char *name;
    std::function<void(AppSession &)> set;
    // Run on the shown page once it is up (nullptr: nothing).
    std::function<void(RootScene &)> after = nullptr;
};

QCoro::Task<Outcome> refused(bool, QString, QString, QString)
{
    co_return Outcome::fail(QStringLiteral("login_err_invalid_credentials"));
}

void entryBase(AppSession &s)
{
    s.accountForSetUp().setLoginOptions(LoginOptions{true, true, true});
    PanelData answer;
    answer.demoUrl = QStringLiteral("http://127.0.0.1:9/demo.m3u");
    s.accountForSetUp().setAnswer(answer);
}

const QList<Shot> &shots()
{
    static const QList<Shot> list{
        {"boot-loading", [](AppSession &s) { SessionProbe::setPhase(s, AppSession::Phase::boot); }},
        {"boot",
         [](AppSession &s) {
             s.list().setSteps({{"server", "connected"}, {"live", "48210"}, {"movies", "bg"}});
             SessionProbe::setPhase(s, AppSession::Phase::boot);
         }},
        {"boot-ready",
         [](AppSession &s) {
             s.list().setSteps({{"server", "connected"},
                                {"live", "48210"},
                                {"movies", "12873"},
                                {"series", "fail"},
                                {"cats", "311"},
                                {"ready", "1"}});
             SessionProbe::setPhase(s, AppSession::Phase::boot);
         }},
        {"entry-partner",
         [](AppSession &s) {
             entryBase(s);
             s.stage().setEntry(EntryMode::partner);
             SessionProbe::setPhase(s, AppSession::Phase::entry);
         }},
        {"entry-partner-error",
         [](AppSession &s) {
             entryBase(s);
             s.stage().setEntry(EntryMode::partner);
             SessionProbe::setPhase(s, AppSession::Phase::entry);
         },
         [](RootScene &scene) {
             auto *ctl = scene.page()->property("controller").value<EntryController *>();
             EntryDeps deps;
             deps.call = refused;
             ctl->setDeps(std::move(deps));
             ctl->setProperty("code", QStringLiteral("ACME01"));
             ctl->setProperty("user", QStringLiteral("ana.souza"));
             ctl->setProperty("password", QStringLiteral("secret"));
             ctl->submit();
         }},
        {"entry-mac",
         [](AppSession &s) {
             entryBase(s);
             s.accountForSetUp().setDeviceKey(QStringLiteral("482913"));
             s.stage().setEntry(EntryMode::mac);
             SessionProbe::setPhase(s, AppSession::Phase::entry);
         }},
        {"issue-network",
         [](AppSession &s) {
             s.accountForSetUp().setDeviceKey(QStringLiteral("482913"));
             SessionProbe::setPhase(s, AppSession::Phase::network);
         }},
        {"issue-list",
         [](AppSession &s) {
             entryBase(s);
             s.accountForSetUp().setDeviceKey(QStringLiteral("482913"));
             s.accountForSetUp().setLoginSource(LoginSource::partner);
             s.accountForSetUp().setPartnerName(QStringLiteral("Acme TV"));
             s.stage().setIssue(IssueReason::down);
             SessionProbe::setPhase(s, AppSession::Phase::listIssue);
         }},
        {"issue-list-expired",
         [](AppSession &s) {
             entryBase(s);
             s.accountForSetUp().setDeviceKey(QStringLiteral("482913"));
             s.accountForSetUp().setLoginSource(LoginSource::partner);
             s.stage().setIssue(IssueReason::expired);
             SessionProbe::setPhase(s, AppSession::Phase::listIssue);
         }},
        {"issue-list-mac",
         [](AppSession &s) {
             entryBase(s);
             s.accountForSetUp().setLoginSource(LoginSource::mac);
             s.stage().setIssue(IssueReason::refused);
             SessionProbe::setPhase(s, AppSession::Phase::listIssue);
         }},
    };
    return list;
}

bool render(const QString &dir, const QString &lang, QSize size, const QString &suffix)
{
    Strings::setLang(lang);
    bool ok = true;
    for (const Shot &shot : shots()) {
        RootScene scene(size);
        // No window manager under Xvfb: the window is shown, never activated, and keeps its focus.
        if (!scene.view->show(false) || !QTest::qWaitForWindowExposed(&scene.window)) {
            std::fprintf(stderr, "the window for %s did not come up\n", shot.name);
            return false;
        }
        TvKeys::instance()->setModoControle(true);
        shot.set(*scene.session);
        if (shot.after) {
            // The screen's images and lists land from worker threads, with no one event that says all are in.
            QTest::qWait(100);
            shot.after(scene);
        }
        // Let the page settle: layout, images decoded off the GUI thread, the focus ring's fade; no event
        // shows them all done, and a shot a little late costs nothing.
        QTest::qWait(300);
        const QImage img = scene.window.grabWindow();
        const QString out =
            QStringLiteral("%1/%2-%3%4.png").arg(dir, QString::fromLatin1(shot.name), suffix, lang == "en" ? "-en" : "");
        if (img.isNull() || !img.save(out)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(out));
            ok = false;
        } else {
            std::printf("wrote %s\n", qPrintable(out));
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_screens <folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    RootScene::instant();
    bool ok = render(dir, QStringLiteral("pt"), QSize(1920, 1080), QStringLiteral("1920x1080"));
    ok = render(dir, QStringLiteral("pt"), QSize(1280, 720), QStringLiteral("1280x720")) && ok;
    ok = render(dir, QStringLiteral("pt"), QSize(560, 840), QStringLiteral("compact")) && ok;
    ok = render(dir, QStringLiteral("en"), QSize(1920, 1080), QStringLiteral("1920x1080")) && ok;
    ok = render(dir, QStringLiteral("en"), QSize(560, 840), QStringLiteral("compact")) && ok;
    return ok ? 0 : 1;
}
