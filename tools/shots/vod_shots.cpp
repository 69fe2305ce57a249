// Renders the movie and series browser's review shots into a folder: 1920x1080 and compact (a 560x1000
// window, a canvas of 1120 x 2000 units) in English and Portuguese: the movies on their first selection,
// a category with the grid focused, the order dialog, search results, the series, and a failed part's
// notice. The catalog and pictures are the demo services' (started here, on loopback); two movies and a
// series are marked as watched, two movies as favourites.
#include "demo_catalog.h"
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/screens/vod/vod_controller.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"
#include "../../tests/ui/screens/live/live_demo.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Shot : ShotWindow
{
    explicit Shot(QSize size) : ShotWindow(size, "vod_shots", true) {}
    VodController *open(const char *kind)
    {
        Nav::instance()->openVod(nav()->routeAt(0)->content(), QLatin1String(kind));
        settle(400);
        VodController *c = page()->property("controller").value<VodController *>();
        return c;
    }
    void pictures() { settle(2500); }
    static QQuickItem *find(QQuickItem *at, const QString &name)
    {
        if (at->objectName() == name && at->isVisible())
            return at;
        for (QQuickItem *c : at->childItems())
            if (QQuickItem *f = find(c, name))
                return f;
        return nullptr;
    }
    // Types text into the named field as a keyboard would.
    void type(const QString &field, const QString &text)
    {
        QQuickItem *f = find(page(), field);
        if (!f)
            return;
        f->property("input").value<QQuickItem *>()->forceActiveFocus();
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (ch.unicode() - 'a'), Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (ch.unicode() - 'a'), Qt::NoModifier, QString(ch));
            QGuiApplication::sendEvent(&window, &press);
            QGuiApplication::sendEvent(&window, &release);
        }
        settle(200);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    DemoShots shots;
    if (!shots.start("vod_shots"))
        return 1;
    AppSession &session = *shots.session;
    AppPrefs &prefs = shots.prefs;
    const auto vod = session.list().catalog()->vod();
    const auto series = session.list().catalog()->series();
    if (!demoArtReady(vod->value(1).icon))
        std::fprintf(stderr, "vod_shots: the demo's artwork was not ready\n");
    WatchEntry episode;
    episode.kind = QStringLiteral("episode");
    episode.id = QStringLiteral("90001");
    episode.seriesId = series->value(2).id;
    episode.posMs = 900000;
    episode.durMs = 2700000;
    prefs.saveHistory(episode);
    for (int i : {5, 1}) {
        WatchEntry m;
        m.kind = QStringLiteral("movie");
        m.id = vod->value(i).id;
        m.title = vod->value(i).name;
        m.posMs = 1500000 + i * 600000;
        m.durMs = 6600000;
        prefs.saveHistory(m);
    }
    prefs.toggleFavorite(QStringLiteral("movie"), vod->value(1).id);
    prefs.toggleFavorite(QStringLiteral("movie"), vod->value(9).id);
    SessionFace::setSession(&session);
    TvKeys::instance()->setModoControle(true);

    for (const char *lang : {"en", "pt"}) {
        const QString l = QString::fromLatin1(lang);
        Strings::setLang(l);
        prefs.setLang(l);
        {
            Shot shot(QSize(1920, 1080));
            shot.open("movie");
            shot.pictures();
            shot.save(dir + QStringLiteral("/vod-recent-%1.png").arg(l));
            // Down to the first category, rest there, then into the grid.
            for (int k : {Qt::Key_Down, Qt::Key_Down})
                shot.key(k);
            settle(600);
            shot.key(Qt::Key_Right);
            shot.key(Qt::Key_Right);
            shot.pictures();
            shot.save(dir + QStringLiteral("/vod-category-%1.png").arg(l));
            // Down the grid: the focused card stays a fifth down the grid.
            for (int k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down})
                shot.key(k);
            shot.pictures();
            shot.save(dir + QStringLiteral("/vod-scrolled-%1.png").arg(l));
            shot.page()->property("controller").value<VodController *>()->chooseOrder();
            settle(300);
            shot.save(dir + QStringLiteral("/vod-order-%1.png").arg(l));
            shot.key(Qt::Key_Escape);
            // A search typed into the field and submitted: its results take the focus.
            shot.type(QStringLiteral("vodSearch"), QStringLiteral("prata"));
            shot.key(Qt::Key_Return);
            shot.pictures();
            shot.save(dir + QStringLiteral("/vod-search-%1.png").arg(l));
        }
        {
            Shot shot(QSize(1920, 1080));
            shot.open("series");
            shot.key(Qt::Key_Down);
            shot.key(Qt::Key_Down);
            settle(600);
            shot.pictures();
            shot.save(dir + QStringLiteral("/vod-series-%1.png").arg(l));
        }
        {
            Shot shot(QSize(560, 1000));  // a canvas of 1120 x 2000 units: the compact layout
            shot.open("movie");
            shot.key(Qt::Key_Right);
            shot.key(Qt::Key_Right);
            settle(600);
            shot.key(Qt::Key_Down);
            shot.key(Qt::Key_Down);
            shot.pictures();
            shot.save(dir + QStringLiteral("/vod-compact-%1.png").arg(l));
        }
    }
    {
        Strings::setLang(QStringLiteral("en"));
        prefs.setLang(QStringLiteral("en"));
        session.list().catalog()->failed.insert(QStringLiteral("series"));
        CatalogPart none;
        none.name = QStringLiteral("series");
        none.series = shareList(QList<SeriesItem>());
        session.list().catalog()->set(none);
        Shot shot(QSize(1920, 1080));
        shot.open("series");
        shot.key(Qt::Key_Right);
        shot.pictures();
        shot.save(dir + QStringLiteral("/vod-failed-en.png"));
    }
    SessionFace::setSession(nullptr);
    return 0;
}
