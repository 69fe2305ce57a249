// Renders the player screen at 1920 x 1080 over real libmpv and a clip from a loopback server: playing,
// the controls, the audio track sheet and the failure view, and the controls in a small window at half
// scale as the canvas gives it, into PNGs of the given folder.
#include "support/test_media.h"
#include "ui/canvas/tav_env.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/screens/player/player_controller.h"
#include "ui/strings/tav_strings.h"
#include "ui/ui_module.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <clocale>

namespace {
// Keeps handling events for the given time, so playback and animations go on where a plain sleep
// would freeze them.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
}
// The condition is checked once more after the loop, so one that comes true in the last pass still
// counts. The calls in main ignore the result: after a timeout the run continues with whatever is
// on screen.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
    return done();
}
// 60 s of a test picture with two audio tracks (Portuguese and English).
QString clip()
{
    const QString out = TestMedia::dir() + QStringLiteral("/shots.mkv");
    QProcess p;
    // Input 0 is the picture, inputs 1 and 2 are the tones, and the order of the maps makes them
    // audio tracks 0 and 1, which the language tags refer to. The sources have no end of their
    // own, so -t sets the length; -y replaces the clip of an earlier run.
    p.start(QStringLiteral("ffmpeg"), {"-nostdin",
                                       "-loglevel",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=size=1280x720:rate=25",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=440",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=660",
                                       "-t",
                                       "60",
                                       "-map",
                                       "0:v",
                                       "-map",
                                       "1:a",
                                       "-map",
                                       "2:a",
                                       "-c:v",
                                       "libx264",
                                       "-preset",
                                       "ultrafast",
                                       "-pix_fmt",
                                       "yuv420p",
                                       "-c:a",
                                       "aac",
                                       "-ac",
                                       "2",
                                       "-metadata:s:a:0",
                                       "language=por",
                                       "-metadata:s:a:1",
                                       "language=eng",
                                       "-metadata:s:a:1",
                                       "title=English",
                                       out});
    p.waitForFinished(120'000);
    return p.exitCode() == 0 ? out : QString();
}
}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // libmpv needs the C numeric locale. This comes after the application object, whose
    // constructor can apply the user's locale on Unix.
    std::setlocale(LC_NUMERIC, "C");
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/player");
    QDir().mkpath(dir);
    const QString file = clip();
    if (file.isEmpty()) {
        qCritical("ffmpeg could not make the clip");
        return 1;
    }
    MediaServer media;
    const QString url = media.file("/clip.mkv", file, "video/x-matroska");
    const QString missing = media.notFound("/missing.mp4");

    TavEnv::instance()->setScale(1.0, 1.0);
    TvKeys::install(false);
    TvKeys::instance()->setModoControle(true);
    // Declared before the window and the component, so it outlives both.
    QQmlEngine engine;
    tavlo::ui::prepareEngine(&engine);
    QQuickWindow window;
    QQmlComponent c(&engine);
    // The home page turns plain fields into a play request. A function cannot travel in the C++
    // map, so the next episode comes as nextUrl and openIt wraps it in the next callback; without
    // nextUrl there is no next episode.
    c.setData("import QtQuick\nimport Tavlo\nNavigatorHost {\n initialPage: Component {\n"
              " Item {\n id: home\n function openIt(fields) {\n"
              "  if (fields.nextUrl) fields.next = () => ({ kind: 'episode', id: 'e2', title: fields.title, subtitle: "
              "'T1:E4 · The Return', url: fields.nextUrl })\n"
              "  return Nav.openPlayer(home, PlayRequests.make(fields)) }\n"
              " }\n }\n}\n",
              QUrl(QStringLiteral("qrc:/player_shots.qml")));
    auto *root = qobject_cast<QQuickItem *>(c.create());
    if (!root) {
        qCritical().noquote() << c.errorString();
        return 1;
    }
    // This sets only the visual parent and gives the window no ownership, which is why root is
    // deleted by hand at the end.
    root->setParentItem(window.contentItem());
    window.resize(1920, 1080);
    root->setSize(QSizeF(1920, 1080));
    window.show();
    waitFor([&] { return window.isExposed(); }, 5000);
    auto *nav = qobject_cast<Navigator *>(root->property("navigator").value<QObject *>());

    // Opens the player from the bottom page and returns the controller of the page then on top.
    // The new page must therefore be on the stack as soon as openIt returns.
    auto open = [&](const QString &u, const QString &title, const QString &subtitle,
                    const QString &next = QString()) -> PlayerController * {
        QVariantMap fields{{"kind", "episode"}, {"id", "e1"}, {"title", title}, {"subtitle", subtitle}, {"url", u}};
        if (!next.isEmpty())
            fields.insert(QStringLiteral("nextUrl"), next);
        QVariant ret;
        // The fields go over as a script object, to which openIt can add its next function.
        QMetaObject::invokeMethod(nav->routeAt(0)->content(), "openIt", Q_RETURN_ARG(QVariant, ret),
                                  Q_ARG(QVariant, QVariant::fromValue(engine.toScriptValue(fields))));
        QQuickItem *page = nav->top()->content();
        return page->property("controller").value<PlayerController *>();
    };
    // The extra 400 ms come on top of the caller's own wait, so the track sheet has 900 ms to
    // finish opening.
    auto shot = [&](const QString &name) {
        spin(400);
        window.grabWindow().save(dir + QLatin1Char('/') + name);
        qInfo("wrote %s/%s", qPrintable(dir), qPrintable(name));
    };

    for (const QString &lang : {QStringLiteral("en"), QStringLiteral("pt")}) {
        Strings::setLang(lang);
        PlayerController *ctl = open(url, QStringLiteral("The Long Way Home"), QStringLiteral("T1:E3 · The Crossing"));
        // Ten minutes, so the controls do not hide themselves before their shots are taken. It is
        // set before showOsd is called.
        ctl->delays.osdHide = 600'000;
        // Waits until playback has moved on, so that there is a picture behind the controls.
        waitFor([&] { return ctl->ready() && ctl->position() > 2000; }, 10'000);
        if (lang == QLatin1String("en")) {
            ctl->hideOsd();
            shot(QStringLiteral("playing.png"));
        }
        ctl->showOsd(QString());
        spin(300);
        shot(QStringLiteral("osd-") + lang + QStringLiteral(".png"));
        ctl->openTracks(QStringLiteral("audio"));
        spin(500);
        shot(QStringLiteral("track-sheet-") + lang + QStringLiteral(".png"));
        // Back to the home page, so the next open starts from the same stack, with time for the
        // old player page to go.
        nav->popToFirst();
        spin(500);

        PlayerController *bad = open(missing, QStringLiteral("The Long Way Home"), QString());
        // A short grace brings the failure view up well within the 8 s allowed for it.
        bad->delays.errorGrace = 100;
        waitFor([&] { return bad->failureShown(); }, 8000);
        shot(QStringLiteral("failure-") + lang + QStringLiteral(".png"));
        nav->popToFirst();
        spin(500);
    }
    // A small window: the controls scale down with the canvas and keep clear of each other.
    for (const QString &lang : {QStringLiteral("en"), QStringLiteral("pt")}) {
        Strings::setLang(lang);
        // As the app's canvas does: half scale, so 1280 x 1440 units in a 640 x 720 window.
        window.resize(640, 720);
        TavEnv::instance()->setScale(0.5, 1.0);
        // Scaling must start at the top left corner. About the default centre, the 1280 x 1440
        // item at half size would begin at (320, 360) and run out of the 640 x 720 window.
        root->setTransformOrigin(QQuickItem::TopLeft);
        root->setScale(0.5);
        root->setSize(QSizeF(1280, 1440));
        PlayerController *ctl = open(url, QStringLiteral("The Long Way Home"), QStringLiteral("T1:E3 · The Crossing"));
        ctl->delays.osdHide = 600'000;
        waitFor([&] { return ctl->ready() && ctl->position() > 2000; }, 10'000);
        ctl->showOsd(QString());
        spin(300);
        shot(QStringLiteral("osd-small-") + lang + QStringLiteral(".png"));
        nav->popToFirst();
        spin(500);
    }
    // The smallest window, near the end of an episode: the next-episode card above the controls and a
    // notice above the card.
    for (const QString &lang : {QStringLiteral("en"), QStringLiteral("pt")}) {
        Strings::setLang(lang);
        // The half scale from the loop above still applies, so the root takes twice the window's
        // size: 1120 x 880 units for 560 x 440 pixels.
        window.resize(560, 440);
        root->setSize(QSizeF(1120, 880));
        // The same clip serves as the next episode; any address that is not empty is enough for
        // the player to have one to offer.
        PlayerController *ctl = open(url, QStringLiteral("The Long Way Home"), QStringLiteral("T1:E3 · The Crossing"), url);
        ctl->delays.osdHide = 600'000;
        waitFor([&] { return ctl->ready() && ctl->position() > 2000; }, 10'000);
        // Moves to 0.8 of the clip, 48 s into 60, which leaves about 12 s, near enough to the end
        // for the next-episode card.
        ctl->scrub(0.8);
        ctl->scrubEnd();
        // The value stays negative until the countdown to the next episode runs, so zero or more
        // means that the card is due.
        waitFor([&] { return ctl->nextSeconds() >= 0; }, 10'000);
        ctl->showOsd(QString());
        // Changing the picture fit is what raises the notice. It comes last, so only 600 + 400 ms
        // pass before the shot.
        ctl->cycleFit();
        spin(600);
        shot(QStringLiteral("next-small-") + lang + QStringLiteral(".png"));
        nav->popToFirst();
        spin(500);
    }
    // Goes while the engine and window still exist; both are locals destroyed when main returns.
    delete root;
    return 0;
}
