// Renders the live screen's review shots into a folder: the browser (English, Portuguese, compact), the
// full-screen overlay with its quality row, and the resolution dialog. A small catalog and guide of its
// own; nothing plays in the video box (the playback side is not part of this renderer).
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/screens/live/live_controller.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"
#include "ui/ui_module.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

namespace {

// Spins the event loop for at least the given time instead of sleeping, so that timers, bindings
// and repaints go on between steps. The 5 ms limit on each pass lets the clock be checked often
// even when events keep coming.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

LiveStream stream(const QString &id, const QString &name, const QString &cat, const QString &number)
{
    LiveStream s;
    s.id = id;
    s.name = name;
    s.categoryId = cat;
    s.number = number;
    return s;
}

// Makes 56 channels: ids 100 to 114 in category 1, ids 300 to 339 in category 2, and id 900 in
// category 9. Categories 3, 4 and 5 exist without channels. The channels and the categories go
// into the catalog as two separate parts, each told apart by its name.
std::shared_ptr<Catalog> catalog()
{
    const QStringList names{"Canal Aurora HD", "Canal Aurora FHD", "Rede Horizonte", "Notícias 24h", "Esporte Total HD",
                            "Esporte Total SD", "Cine Clássico", "Música Brasil", "Mundo Animal", "Culinária TV",
                            "Viagem & Cia", "Desenhos Kids", "Documentários", "Rádio Cidade", "Canal Legislativo"};
    QList<LiveStream> live;
    // The id is 100 plus the position, and main relies on this: its favourite 102 is "Rede
    // Horizonte", and its recent ids 107, 102 and 100 are "Música Brasil", "Rede Horizonte" and
    // "Canal Aurora HD". Reordering the names changes which channels those are.
    for (int i = 0; i < names.size(); ++i)
        live.append(stream(QString::number(100 + i), names[i], "1", QString::number(i + 1)));
    for (int i = 0; i < 40; ++i)
        live.append(stream(QString::number(300 + i), QStringLiteral("Regional %1").arg(i + 1), "2", QString::number(100 + i)));
    live.append(stream("900", "Canal Adulto", "9", "900"));
    QList<Category> cats;
    const QList<std::pair<QString, QString>> c{{"1", "Abertos"}, {"2", "Regionais"}, {"3", "Esportes"},
                                               {"4", "Filmes e séries"}, {"9", "XXX Adultos"}, {"5", "Infantil"}};
    for (const auto &[id, name] : c) {
        Category cat;
        cat.id = id;
        cat.name = name;
        cats.append(cat);
    }
    auto cat = std::make_shared<Catalog>();
    CatalogPart p;
    p.name = QStringLiteral("live");
    p.live = shareList(live);
    cat->set(p);
    CatalogPart pc;
    pc.name = QStringLiteral("live_cats");
    pc.cats = shareList(cats);
    cat->set(pc);
    return cat;
}

// Makes a guide from nothing but the length of the group's title and the current time. A title of
// 13 characters gives 13 % 5 + 1 = 4, so its first programme began 40 minutes ago and has 20
// minutes left. The offset stays between 10 and 50 minutes, so the first of the four one-hour
// programmes is on air at the time of the call.
QList<EpgItem> guideOf(const LiveGroup &g)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime start = now.addSecs(-(g.title.size() % 5 + 1) * 600);
    QList<EpgItem> out;
    const QStringList titles{"Jornal da Manhã", "Tarde Animada", "Futebol ao Vivo", "Filme: A Longa Estrada",
                             "Documentário Natureza"};
    for (int i = 0; i < 4; ++i) {
        EpgItem e;
        // The length also picks the first title, and the remainder wraps the index: 13 characters
        // start at 3 and go on with 4, 0 and 1.
        e.title = titles[(g.title.size() + i) % titles.size()];
        e.start = start.addSecs(i * 3600);
        e.end = start.addSecs((i + 1) * 3600);
        out.append(e);
    }
    return out;
}

// One window with its own engine and page stack. Members are destroyed in reverse order, so the
// root item goes before the window it is shown in and the engine that made it; keep that order.
struct Shot
{
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    explicit Shot(QSize size)
    {
        tavlo::ui::prepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavlo\nNavigatorHost { anchors.fill: parent\n"
                          " initialPage: Component { Item { } } }\n",
                          QUrl(QStringLiteral("qrc:/live_shots.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        // This sets the visual parent only, and the unique_ptr still owns the item. The root fills
        // its parent, so the resize below reaches it through the content item.
        root->setParentItem(window.contentItem());
        window.resize(size);
        window.show();
        settle(300);
    }
    Navigator *nav() const { return qobject_cast<Navigator *>(root->property("navigator").value<QObject *>()); }
    // Opens the live page from the first route and returns its controller. The wait comes before
    // the lookup because the new page has to be on top of the navigator by then. The guide is
    // replaced on a page that is already open, hence the refresh.
    LiveController *open()
    {
        Nav::instance()->openLive(nav()->routeAt(0)->content());
        settle(400);
        QQuickItem *page = nav()->top()->content();
        auto *c = qobject_cast<LiveController *>(page->property("controller").value<QObject *>());
        c->guide = guideOf;
        c->refresh();
        return c;
    }
    QQuickItem *page() const { return nav()->top()->content(); }
    void save(const QString &path)
    {
        // Lets the last change of state reach the screen before the window is grabbed.
        settle(500);
        window.grabWindow().save(path);
        std::printf("%s\n", qPrintable(path));
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    TvKeys::install(false);
    TvFocus::instance()->setRevealDuration(0);
    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    prefs.scope = QStringLiteral("shots");
    prefs.toggleFavorite(QStringLiteral("live"), QStringLiteral("102"));
    for (const char *id : {"107", "102", "100"})
        prefs.addRecentLive(QString::fromLatin1(id));
    AppSession session(QString(), log, PlatformInfo(), prefs);
    session.catalog = catalog();
    SessionFace::setSession(&session);
    TvKeys::instance()->setModoControle(true);

    // The language is set before the Shot is made, so the page is built with it. Each pass makes
    // and destroys its own window and engine, so nothing of the first page carries over to the
    // next.
    for (const char *lang : {"en", "pt"}) {
        Strings::setLang(QString::fromLatin1(lang));
        Shot shot(QSize(1920, 1080));
        LiveController *c = shot.open();
        c->selectCat(QStringLiteral("1"));
        settle(200);
        c->_play(c->shown().value(0));
        // The function belongs to the QML page and is called by name, so its argument travels as a
        // QVariant.
        QMetaObject::invokeMethod(shot.page(), "_focusRow", Q_ARG(QVariant, 2));
        shot.save(dir + QStringLiteral("/browser-%1.png").arg(QLatin1String(lang)));
        // These shots build on each other: the overlay needs full screen, and the dialog is opened
        // from that same state. The tracks are set by hand since no playback supplies them.
        if (QLatin1String(lang) == QLatin1String("en")) {
            c->enterFull();
            c->onKey(Qt::Key_Right);
            shot.save(dir + QStringLiteral("/overlay-en.png"));
            c->setHasResolutions(true);
            shot.page()->setProperty("resolutionTracks",
                                     QVariantList{QVariantMap{{"id", "3"}, {"label", "1080p"}},
                                                  QVariantMap{{"id", "2"}, {"label", "720p"}},
                                                  QVariantMap{{"id", "1"}, {"label", "480p"}}});
            c->runBarAction(QStringLiteral("res"));
            shot.save(dir + QStringLiteral("/resolution-en.png"));
        }
    }
    {
        Strings::setLang(QStringLiteral("en"));
        Shot shot(QSize(1100, 900));
        LiveController *c = shot.open();
        c->selectCat(QStringLiteral("2"));
        settle(200);
        shot.save(dir + QStringLiteral("/browser-compact-en.png"));
    }
    // The session is a local of main, so the face lets go of it before it is destroyed.
    SessionFace::setSession(nullptr);
    return 0;
}
