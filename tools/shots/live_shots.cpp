// Renders the live screen's review shots into a folder: the browser (English, Portuguese, compact) with a
// channel playing in the video box and the guide in the rows and the info panel, the full-screen overlay
// with its quality row, the resolution dialog and the parental PIN dialog. The channels, guide and clips
// are the demo services' (started here, on loopback), played by libmpv; one adult category is added to
// the demo's list for the PIN dialog.
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/live_catalog.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/screens/live/live_controller.h"
#include "ui/session/session_face.h"
#include "ui/screens/live/live_supervisor.h"
#include "ui/playback/mpv_library.h"
#include "ui/playback/playback_glue.h"
#include "../../tests/ui/screens/live/live_demo.h"
#include "ui/strings/tav_strings.h"
#include "ui/ui_module.h"
#include "shot_window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <memory>

namespace {

// The demo's live part plus an adult category holding a copy of its first channel.
std::shared_ptr<Catalog> withAdult(const std::shared_ptr<Catalog> &demo)
{
    QList<LiveStream> live = *demo->live();
    LiveStream adult = live.value(0);
    adult.id = QStringLiteral("9000");
    adult.name = QStringLiteral("Canal Noite");
    adult.categoryId = QStringLiteral("900");
    live.append(adult);
    QList<Category> cats = *demo->liveCats();
    Category c;
    c.id = QStringLiteral("900");
    c.name = QStringLiteral("XXX Adultos");
    cats.insert(std::min<qsizetype>(3, cats.size()), c);
    return liveCatalog(live, cats);
}

// Waits (bounded) for a condition while the window keeps drawing.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Shot : ShotWindow
{
    explicit Shot(QSize size) : ShotWindow(size, "live_shots", false) {}
    LiveController *open()
    {
        Nav::instance()->openLive(nav()->routeAt(0)->content());
        settle(400);
        QQuickItem *page = nav()->top()->content();
        auto *c = qobject_cast<LiveController *>(page->property("controller").value<QObject *>());
        return c;
    }
    // Until the channel plays with a picture and the described channel's guide has come.
    void playing(LiveController *c)
    {
        const bool ok = waitFor(
            [c] {
                LiveSupervisor *sup = c->supervisor();
                return sup && sup->started() && sup->player() && sup->player()->position() > 500 &&
                       c->browser()->guide().hasNow;
            },
            30000);
        if (!ok)
            std::fprintf(stderr, "live_shots: the channel did not play with its guide\n");
        settle(800);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    if (!MpvLibrary::load()) {
        std::fprintf(stderr, "live_shots: libmpv is not installed\n");
        return 1;
    }
    QTemporaryDir work;
    LiveDemo demo;
    QString error;
    if (!work.isValid() || !demo.start(QStringLiteral(TAVLO_DEMO_EXE), work.path(), &error)) {
        std::fprintf(stderr, "live_shots: %s\n", qPrintable(error));
        return 1;
    }
    newPlayer = [](const std::optional<PlayerConfig> &config) -> std::unique_ptr<Player> {
        PlayerConfig c = config.value_or(PlayerConfig{});
        c.extraOptions.append({QStringLiteral("ao"), QStringLiteral("null")});
        return std::make_unique<MpvPlayer>(c);
    };
    TvKeys::install(false);
    TvFocus::instance()->setRevealDuration(0);
    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    prefs.scope = QStringLiteral("shots");
    prefs.setParentalPin(QStringLiteral("1234"));
    AppSession session(QString(), log, PlatformInfo(), prefs);
    session.list().setClient(XtreamClient(XtreamLogin{demo.xtream(), QStringLiteral("demo"), QStringLiteral("demo")}));
    const auto live = loadDemoLive(*session.list().client(), &error);
    if (!live) {
        std::fprintf(stderr, "live_shots: %s\n", qPrintable(error));
        return 1;
    }
    session.list().setCatalog(withAdult(live));
    // A favourite and a few recent channels, so the column's counts and the hearts show.
    const auto streams = session.list().catalog()->live();
    prefs.toggleFavorite(QStringLiteral("live"), streams->value(3).id);
    for (int i : {7, 3, 0})
        prefs.addRecentLive(streams->value(i).id);
    SessionFace::setSession(&session);
    TvKeys::instance()->setModoControle(true);
    const QString firstCat = session.list().catalog()->liveCats()->value(0).id;

    for (const char *lang : {"en", "pt"}) {
        Strings::setLang(QString::fromLatin1(lang));
        Shot shot(QSize(1920, 1080));
        LiveController *c = shot.open();
        c->browser()->selectCat(firstCat);
        shot.playing(c);
        QMetaObject::invokeMethod(shot.page(), "_focusRow", Q_ARG(QVariant, 2));
        shot.playing(c);
        shot.save(dir + QStringLiteral("/browser-%1.png").arg(QLatin1String(lang)));
        if (QLatin1String(lang) == QLatin1String("en")) {
            c->overlay()->enterFull();
            c->overlay()->onKey(Qt::Key_Right);
            shot.save(dir + QStringLiteral("/overlay-en.png"));
            // The demo's clips have one height: the dialog is shown with three made-up ones.
            c->overlay()->setHasResolutions(true);
            shot.page()->setProperty("resolutionTracks", QVariantList{QVariantMap{{"id", "3"}, {"label", "1080p"}},
                                                                      QVariantMap{{"id", "2"}, {"label", "720p"}},
                                                                      QVariantMap{{"id", "1"}, {"label", "480p"}}});
            c->overlay()->runBarAction(QStringLiteral("res"));
            shot.save(dir + QStringLiteral("/resolution-en.png"));
        }
    }
    {
        Strings::setLang(QStringLiteral("en"));
        Shot shot(QSize(1920, 1080));
        LiveController *c = shot.open();
        shot.playing(c);
        c->browser()->selectCat(QStringLiteral("900"), true);
        settle(300);
        QTest::keyClick(&shot.window, Qt::Key_1);
        QTest::keyClick(&shot.window, Qt::Key_2);
        shot.save(dir + QStringLiteral("/pin-en.png"));
    }
    for (const char *lang : {"en", "pt"}) {
        Strings::setLang(QString::fromLatin1(lang));
        Shot shot(QSize(560, 720));  // a canvas of 1120 x 1440 units: the compact layout
        LiveController *c = shot.open();
        c->browser()->selectCat(session.list().catalog()->liveCats()->value(1).id);
        shot.playing(c);
        shot.save(dir + QStringLiteral("/browser-compact-%1.png").arg(QLatin1String(lang)));
    }
    SessionFace::setSession(nullptr);
    return 0;
}
