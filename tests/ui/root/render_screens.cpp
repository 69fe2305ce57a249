// Renders every early screen (boot, sign-in both ways, both issue screens, home) at 1920x1080, 1280x720
// and a compact 1000x700, in Portuguese, and once at 1920x1080 in English, into the folder given.
// The session is set by hand; no server is reached. Run by scripts/shots/entry.sh under Xvfb.
#include "root_fixture.h"


#include <QDir>

namespace {

struct Shot
{
    const char *name;
    std::function<void(AppSession &)> set;
};

void entryBase(AppSession &s)
{
    s.loginOptions.mac = true;
    s.loginOptions.partner = true;
    s.loginOptions.demo = true;
    s.panelData = PanelData{};
    s.panelData->demoUrl = QStringLiteral("http://127.0.0.1:9/demo.m3u");
}

const QList<Shot> &shots()
{
    static const QList<Shot> list{
        {"boot", [](AppSession &s) {
             s.steps = {{"server", "connected"}, {"live", "48210"}, {"movies", "bg"}};
             s._setPhase(AppSession::Phase::boot);
         }},
        {"entry-partner", [](AppSession &s) {
             entryBase(s);
             s.entryMode = EntryMode::partner;
             s._setPhase(AppSession::Phase::entry);
         }},
        {"entry-mac", [](AppSession &s) {
             entryBase(s);
             s.deviceKey = QStringLiteral("482913");
             s.entryMode = EntryMode::mac;
             s._setPhase(AppSession::Phase::entry);
         }},
        {"issue-network", [](AppSession &s) {
             s.deviceKey = QStringLiteral("482913");
             s._setPhase(AppSession::Phase::network);
         }},
        {"issue-list", [](AppSession &s) {
             entryBase(s);
             s.deviceKey = QStringLiteral("482913");
             s.loginSource = LoginSource::partner;
             s.partnerName = QStringLiteral("Acme TV");
             s.issueReason = IssueReason::down;
             s._setPhase(AppSession::Phase::listIssue);
         }},
        {"home", [](AppSession &s) {
             s.panelData = PanelData{};
             s.panelData->lists = {PanelList{QStringLiteral("7"), QStringLiteral("http://x"), QStringLiteral("Sala de estar")}};
             s.currentList = s.panelData->lists.first();
             s._setPhase(AppSession::Phase::home);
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
        if (!scene.ready())
            return false;
        TvKeys::instance()->setModoControle(true);
        shot.set(*scene.session);
        // Let the page settle: layout, images, the focus ring.
        QTest::qWait(300);
        const QImage img = scene.window.grabWindow();
        const QString out = QStringLiteral("%1/%2-%3%4.png").arg(dir, QString::fromLatin1(shot.name), suffix, lang == "en" ? "-en" : "");
        if (img.isNull() || !img.save(out)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(out));
            ok = false;
        } else {
            std::printf("wrote %s\n", qPrintable(out));
        }
    }
    return ok;
}

} // namespace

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
    ok = render(dir, QStringLiteral("pt"), QSize(1000, 700), QStringLiteral("1000x700")) && ok;
    ok = render(dir, QStringLiteral("en"), QSize(1920, 1080), QStringLiteral("1920x1080")) && ok;
    return ok ? 0 : 1;
}
