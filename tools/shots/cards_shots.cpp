// Renders the content cards, the PIN dialog, the history panel with its question, the next-episode card
// and the update prompt (with a fake offer, also after two failed downloads of a required one) at 1920 × 1080 into PNGs, in remote-control mode, pictures served from a loopback server.
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/quick_items.h"
#include "support/test_server.h"
#include "ui/canvas/tav_env.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"
#include "ui/ui_module.h"
#include "ui/update/update_host_source.h"

#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Hues come from n alone, so a given number gives the same picture on each run: n = 7 starts at
// 469 % 360 = 109 and ends at 589 % 360 = 229. n must not be negative, as Qt takes no negative hue
// here.
QByteArray picture(int n, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv((n * 67) % 360, 150, 190));
    g.setColorAt(1, QColor::fromHsv((n * 67 + 120) % 360, 200, 50));
    p.fillRect(img.rect(), g);
    // The painter must let go of the image before it is encoded. The fill has covered every pixel,
    // which matters because a new QImage starts with undefined contents.
    p.end();
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 88);
    return out;
}

// Keeps the event loop and the scene running for at least ms milliseconds. A plain sleep would
// stop timers, bindings and picture loading, and the grab would then show an unfinished page.
void frames(QQuickWindow &window, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        window.update();
        // 16 is an upper limit, not a wait: the call returns as soon as no event is pending, and
        // the elapsed time alone ends the loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
    }
}

// sendEvent delivers at once, so the handlers have run when this returns. The events carry a key
// code and no text, so digits have to be recognised by their code.
void key(QQuickWindow &window, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

// One picture: the page's body as the first page of a navigator, then the keys, then the grab.
// prepare runs once the page is made, before its first frames.
bool shoot(QQmlEngine &engine, const QString &out, const QByteArray &page, const QString &call, const QList<int> &keys,
           const QString &base, const std::function<void(QQuickItem *)> &prepare = {})
{
    QQuickWindow window;
    window.setColor(QColor(0x0a, 0x0c, 0x10));
    QQmlComponent c(&engine);
    // The page's text becomes the body of an Item with the id home and the property base, so pages
    // can use both names, and a function written in a page becomes a method of that Item. The base
    // goes into a quoted QML string unescaped, so it must hold no quote or backslash.
    c.setData("import QtQuick\nimport Tavlo\nNavigatorHost {\n anchors.fill: parent\n initialPage: Component {\n Item {\n"
              "id: home\nproperty string base: \"" +
                  base.toUtf8() + "\"\n" + page + "\n}\n}\n}\n",
              QUrl(QStringLiteral("qrc:/cards_shots.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(c.create()));
    if (!root) {
        qCritical().noquote() << c.errorString();
        return false;
    }
    // This sets only the visual parent, which the root's anchors fill. The unique_ptr still owns
    // the item.
    root->setParentItem(window.contentItem());
    if (prepare)
        prepare(root.get());
    window.resize(1920, 1080);
    window.show();
    // The pointer in a corner that no picture uses, so nothing shows as hovered.
    QCursor::setPos(window.screen(), QPoint(4, 1076));
    // Long enough for the first frames under load: views that take the focus after a frame have it.
    frames(window, 900);
    // Set again for each picture and before any call or key, so what follows runs in
    // remote-control mode.
    TvKeys::instance()->setModoControle(true);
    if (!call.isEmpty()) {
        // The function named by call belongs to the first page's content, not to the NavigatorHost
        // that is the root here, so it is reached through route 0.
        auto *nav = qobject_cast<Navigator *>(root->property("navigator").value<QObject *>());
        QQuickItem *content = nav && nav->routeAt(0) ? nav->routeAt(0)->content() : nullptr;
        if (content)
            QMetaObject::invokeMethod(content, call.toUtf8().constData());
        frames(window, 200);
    }
    for (int k : keys) {
        key(window, k);
        // Each key gets a few frames of its own, so a focus move or a dialog it causes can take
        // effect before the next key arrives.
        frames(window, 60);
    }
    frames(window, 1500);
    const QImage img = window.grabWindow();
    // The page goes while its window still exists. TvKeys is shared by all pictures, so its scope
    // is cleared too, and the next page starts without one from this page.
    root.reset();
    TvKeys::instance()->setScope(nullptr);
    // The file name's suffix selects the format. An empty grab also ends here, since saving a null
    // image fails.
    if (!img.save(out)) {
        qCritical().noquote() << "cannot write" << out;
        return false;
    }
    qInfo().noquote() << "wrote" << out;
    return true;
}

// Each card shows a different case: no picture, a rating of "0", two decimals, no rating, a title
// too long for its line, progress of 0. The raw string ends at the first closing parenthesis
// followed directly by a double quote, so the QML must not contain that pair.
const QByteArray kCards = R"(
    Column {
        x: 72; y: 56; spacing: 36
        Row {
            spacing: 20
            TopTab { label: "Início"; selected: true }
            TopTab { label: "Filmes" }
            TopTab { label: "Séries" }
            Item { width: 40; height: 1 }
            IconBtn { icon: "search" }
            IconBtn { icon: "settings" }
            Item { width: 40; height: 1 }
            LoadingLine { anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            spacing: 28
            PosterCard { width: 240; title: "O Auto da Compadecida"; image: base + "/p/1.jpg"; metaParts: ["2000", "1h 44min"]; rating: "8.7"; autofocus: true }
            PosterCard { width: 240; title: "Tropa de Elite"; image: base + "/p/2.jpg"; metaParts: ["2007"]; rating: "8.0"; progress: 0.42; favourite: true }
            PosterCard { width: 240; title: "Cidade de Deus"; image: ""; metaParts: ["2002", "Drama"]; rating: "0" }
            PosterCard { width: 240; title: "Um título muito longo que não cabe na linha do cartaz"; image: base + "/p/4.jpg"; rating: "7.25" }
            PosterCard { width: 240; title: "Sem avaliação"; image: base + "/p/5.jpg" }
        }
        Row {
            spacing: 28
            WideCard { title: "Globo"; subtitle: "Jornal Nacional"; image: base + "/logo/6.jpg"; logoMode: true
                       badge: Component { V2Badge { label: "AO VIVO"; kind: BadgeKind.Live } } }
            WideCard { title: "Bacurau"; subtitle: "Faltam 1h 05min"; image: base + "/w/7.jpg"; progress: 0.35 }
            WideCard { title: "Canal sem logo"; subtitle: ""; image: ""; logoMode: true; progress: 0 }
            WideCard { title: "Série · T1:E3"; subtitle: "Episódio 3"; image: base + "/w/8.jpg" }
        }
        MetaLine { parts: ["", "2019", ""]; rating: "8.1" }
    }
)";

// The small Focusable gives the page a focused item before the dialog opens. shoot calls open by
// its name, so the two must agree.
const QByteArray kPin = R"(
    Focusable { width: 10; height: 10; autofocus: true }
    function open() { Pin.askParentalPin(home) }
)";

const QByteArray kHistory = R"(
    HistoryPanel { x: 480; y: 60; width: 1100; height: 980 }
)";

// The objectName is what main searches for to replace the update actions. Change both together.
const QByteArray kUpdate = R"(
    UpdateHost {
        objectName: "updateHost"
        anchors.fill: parent
        Column {
            x: 72; y: 72; spacing: 24
            TavText { text: "Tavlo"; style: C.t(48, { w: 800 }) }
            Row { spacing: 28
                PosterCard { width: 240; title: "Um"; image: base + "/p/1.jpg" }
                PosterCard { width: 240; title: "Dois"; image: base + "/p/2.jpg" }
                PosterCard { width: 240; title: "Três"; image: base + "/p/3.jpg" }
            }
        }
    }
)";

const QByteArray kNextUp = R"(
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#3a4a5e" }
            GradientStop { position: 1; color: "#0d1117" }
        }
    }
    NextUpCard {
        anchors.right: parent.right; anchors.bottom: parent.bottom
        anchors.rightMargin: 72; anchors.bottomMargin: 96
        secondsLeft: 9
        label: "T2:E4 · O retorno do capitão e o longo caminho de volta para casa"
        active: true
    }
)";

// Every entry stands at 10 minutes of an hour, about 17 % watched. Only an episode gets a series
// id: "e1" belongs to "s-e1".
WatchEntry entry(const QString &kind, const QString &id, const QString &title, const QString &subtitle)
{
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = kind == u"episode" ? QStringLiteral("s-") + id : QString();
    e.title = title;
    e.subtitle = subtitle;
    e.posMs = 600000;
    e.durMs = 3600000;
    return e;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/cards");
    QDir().mkpath(dir);

    TestServer server;
    server.routePrefix("/", [](const TestRequest &r) {
        // The number is the last path part up to its first dot: "/p/4.jpg" gives "4.jpg", then 4.
        // A name that is not a number gives 0, which is still a valid picture.
        const int n = QString::fromUtf8(r.path).section(u'/', -1).section(u'.', 0, 0).toInt();
        const bool tall = r.path.startsWith("/p/");
        return TestReply::bytes(picture(n, tall ? 400 : 640, tall ? 600 : 360), "image/jpeg");
    });

    TavEnv::instance()->setScale(1.0, 1.0);
    Nav *nav = Nav::instance();
    // With no transition times, a grab cannot catch a page or dialog halfway through its
    // animation.
    nav->pageInMs = nav->pageOutMs = nav->dialogMs = nav->sheetMs = nav->fieldMs = 0;
    TvFocus::instance()->setRevealDuration(0);
    TvKeys::install(false);

    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    AppSession session{QString(), log, PlatformInfo(), prefs};
    prefs.scope = QStringLiteral("demo");
    // The wrong-PIN picture depends on this value: it types 1111, which must differ from it.
    prefs.setParentalPin(QStringLiteral("2580"));
    // This movie has neither title nor subtitle, so the history panel is also drawn with an entry
    // that lacks both.
    prefs.saveHistory(entry(QStringLiteral("movie"), QStringLiteral("m2"), QString(), QString()));
    prefs.saveHistory(entry(QStringLiteral("episode"), QStringLiteral("e1"), QStringLiteral("A Força do Querer"),
                            QStringLiteral("T1:E12")));
    prefs.saveHistory(
        entry(QStringLiteral("movie"), QStringLiteral("m1"), QStringLiteral("O Auto da Compadecida"), QString()));
    prefs.addRecentLive(QStringLiteral("404"));
    SessionFace::setSession(&session);

    QQmlEngine engine;
    tavlo::ui::prepareEngine(&engine);
    const QString base = server.baseUrl();
    // Results are joined with &=, which does not short-circuit: after a failed picture the rest
    // are still made, and the exit code reports the failure.
    bool ok = true;

    for (const QString &lang : {QStringLiteral("pt"), QStringLiteral("en")}) {
        Strings::setLang(lang);
        ok &= shoot(engine, dir + "/cards-" + lang + ".png", kCards, QString(), {Qt::Key_Right}, base);
        // Up to the selected tab: the white pill, no bar.
        ok &= shoot(engine, dir + "/cards-tab-" + lang + ".png", kCards, QString(), {Qt::Key_Up}, base);
        // Only two of the PIN's four digits are typed before the focus moves, so the dialog is
        // caught partly filled.
        ok &= shoot(engine, dir + "/pin-dialog-" + lang + ".png", kPin, QStringLiteral("open"),
                    {Qt::Key_2, Qt::Key_5, Qt::Key_Right, Qt::Key_Down}, base);
        ok &= shoot(engine, dir + "/pin-dialog-wrong-" + lang + ".png", kPin, QStringLiteral("open"),
                    {Qt::Key_1, Qt::Key_1, Qt::Key_1, Qt::Key_1}, base);
        ok &= shoot(engine, dir + "/history-panel-" + lang + ".png", kHistory, QString(),
                    {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, base);
        // The same four Down presses as the picture before, so Return acts on the entry that was
        // focused there.
        ok &= shoot(engine, dir + "/history-question-" + lang + ".png", kHistory, QString(),
                    {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, base);
        // Held on Right: the choice the card remembers.
        ok &= shoot(engine, dir + "/next-up-" + lang + ".png", kNextUp, QString(), {Qt::Key_Right}, base);
        // The prompt with a fake offer: the desktop never publishes one.
        AppUpdate u;
        u.version = QStringLiteral("2.1.0");
        u.notes = lang == u"pt" ? QStringLiteral(
                                      "Abertura mais rápida.\nGuia de programação com busca.\nCorreções nos canais ao vivo.")
                                : QStringLiteral("Faster start.\nSearchable programme guide.\nLive channel fixes.");
        // The offer lives in the session, not in the page, so it is set before the page is made
        // and cleared afterwards, or later pictures would carry the prompt.
        session.updateOffer->set(u);
        ok &= shoot(engine, dir + "/update-prompt-" + lang + ".png", kUpdate, QString(), {}, base);
        session.updateOffer->set(std::nullopt);
        // A required offer whose download fails twice: retry, and continue for this run.
        const auto failingDownload = [&session](QQuickItem *root) {
            UpdateHostDeps deps;
            deps.actions = [&session](const AppUpdate &) {
                UpdateActions a;
                // Finishes at once without a file, which counts as a failed download. The lambda
                // captures nothing: a coroutine does not keep its lambda's captures alive, so one
                // added here could dangle.
                a.download = [](UpdateDownloader::Progress) -> QCoro::Task<std::optional<QString>> {
                    co_return std::nullopt;
                };
                a.later = []() -> QCoro::Task<void> { co_return; };
                a.continueRun = [&session] { session.updateOffer->set(std::nullopt); };
                return a;
            };
            // Runs from shoot's prepare step, when the page exists but no key has been sent, so
            // the first Return already meets the failing download.
            QQuickItem *host = QuickItems::findVisible(root, QStringLiteral("updateHost"));
            if (auto *source = host ? host->findChild<UpdateHostSource *>() : nullptr)
                source->setDeps(std::move(deps));
            else
                qCritical("cards shots: no update host to give its actions");
        };
        u.required = true;
        session.updateOffer->set(u);
        // The first Return starts the download that fails and the second tries again, which gives
        // the two failures this picture needs.
        ok &= shoot(engine, dir + "/update-required-failed-" + lang + ".png", kUpdate, QString(),
                    {Qt::Key_Return, Qt::Key_Return}, base, failingDownload);
        session.updateOffer->set(std::nullopt);
    }
    // The session is a local of main, so the shared pointer to it is cleared before it is
    // destroyed. The engine still exists at this point.
    SessionFace::setSession(nullptr);
    return ok ? 0 : 1;
}
