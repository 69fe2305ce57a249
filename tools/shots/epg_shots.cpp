// Renders the programme guide's review shots into a folder: the guide on the running programme (English,
// Portuguese), a past programme that can be rewatched, the compact width, and a guide that could not load.
// The guide comes from a fake server on 127.0.0.1, built around the current time.
#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/fake_xtream.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/screens/epg/epg_controller.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"
#include "ui/ui_module.h"
#include "shot_window.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QScreen>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

namespace {

// Builds the guide reply: back-to-back programmes of 90 minutes, from 06:00 two days ago until two
// days ahead, so that the current time falls inside one and earlier ones lie behind it. Two days
// hold 32 slots, so without a clock change the grid meets 06:00 again each morning. At 14:00 today
// the running slot is number 37, from 13:30 to 15:00, and takes title 37 % 12 = 1, "Café com
// Notícias".
QByteArray guide()
{
    const QStringList titles{"Jornal da Manhã",
                             "Café com Notícias",
                             "Receitas de Família",
                             "Esporte em Debate",
                             "Sessão da Tarde: A Longa Estrada de Volta para Casa",
                             "Desenhos",
                             "Documentário: Oceanos",
                             "Jornal Nacional",
                             "Novela das Nove",
                             "Futebol ao Vivo",
                             "Programa de Entrevistas",
                             "Madrugada de Clássicos"};
    const QString about = QStringLiteral(
        "Uma edição com as principais notícias do dia, entrevistas com convidados e reportagens especiais "
        "sobre cultura, economia e esporte. Ao final, a previsão do tempo para todas as regiões e os "
        "destaques da programação. Apresentação ao vivo do estúdio, com participação do público pelas redes "
        "sociais e correspondentes em várias capitais. Reprise dos melhores momentos da semana.");
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime day0 = QDateTime(now.date().addDays(-2), QTime(6, 0));
    QByteArray out = "{\"epg_listings\":[";
    int n = 0;
    // The test is on the start time, so the last programme may end after the two-day limit. The
    // counter n picks the title, which repeats after twelve, and leaves out the comma before the
    // first entry.
    for (QDateTime t = day0; t < now.addDays(2); t = t.addSecs(90 * 60), ++n) {
        const QDateTime end = t.addSecs(90 * 60);
        const QString title = titles[n % titles.size()];
        // Base64 keeps quotes and accents out of the JSON, so the texts need no escaping. It also
        // has no percent sign, so the later arg calls find only %3 and %4 left to fill.
        out += (n ? "," : "") +
               QStringLiteral(
                   "{\"title\":\"%1\",\"description\":\"%2\",\"start_timestamp\":\"%3\",\"stop_timestamp\":\"%4\"}")
                   .arg(QString::fromLatin1(title.toUtf8().toBase64()), QString::fromLatin1(about.toUtf8().toBase64()))
                   .arg(t.toSecsSinceEpoch())
                   .arg(end.toSecsSinceEpoch())
                   .toUtf8();
    }
    return out + "]}";
}

struct Shot : ShotWindow
{
    explicit Shot(QSize size) : ShotWindow(size, "epg_shots", true) {}
    // Pushes the guide for one channel key over the window's first page, whose content also serves
    // as the context for finding the screen's component. The wait comes before the controller is
    // read, and the result is null if the page has no controller of this type.
    EpgController *open(const QString &key)
    {
        Nav *n = Nav::instance();
        QQuickItem *first = nav()->routeAt(0)->content();
        nav()->push(n->fadeRoute(n->typeComponent(first, QStringLiteral("EpgScreen")), {{QStringLiteral("channel"), key}}));
        settle(1200);
        return qobject_cast<EpgController *>(nav()->top()->content()->property("controller").value<QObject *>());
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    TvKeys::install(false);
    // With no reveal or page animation, a shot taken after a key press does not catch the screen
    // halfway through a move.
    TvFocus::instance()->setRevealDuration(0);
    Nav *nav = Nav::instance();
    nav->pageInMs = nav->pageOutMs = 0;
    FakeXtream server;
    // The guide is made once, here, and the reply is not tied to a channel, so both channels show
    // the same programmes.
    server.script(QStringLiteral("get_simple_data_table"), TestReply::json(guide()));
    AppLog log;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    prefs.scope = QStringLiteral("shots");
    AppSession session(QString(), log, PlatformInfo(), prefs);
    LiveStream s;
    s.id = QStringLiteral("7");
    s.name = QStringLiteral("Rede Horizonte HD");
    s.categoryId = QStringLiteral("1");
    s.hasArchive = true;
    s.archiveDays = 7;
    // Copied from the first channel, so archiveDays stays 7 and hasArchive is the only archive
    // setting that differs between the two.
    LiveStream plain = s;
    plain.id = QStringLiteral("8");
    plain.name = QStringLiteral("Canal Aurora");
    plain.hasArchive = false;
    auto cat = std::make_shared<Catalog>();
    CatalogPart p;
    p.name = QStringLiteral("live");
    p.live = shareList(QList<LiveStream>{s, plain});
    cat->set(p);
    // The channel list is handed over ready-made; the server is scripted for the guide request
    // alone.
    session.list().setCatalog(cat);
    session.list().setClient(XtreamClient(XtreamLogin{server.baseUrl(), server.username(), server.password()}));
    SessionFace::setSession(&session);
    TvKeys::instance()->setModoControle(true);
    // The screen is opened by the key from the live build, not by the stream id. Both ids must be
    // in the catalog above, since a missing one would give a null entry here.
    const QString archived = session.liveBuild()->byId.value(QStringLiteral("7"))->key;
    const QString noArchive = session.liveBuild()->byId.value(QStringLiteral("8"))->key;

    for (const char *lang : {"en", "pt"}) {
        // The language is set before the window exists, so the screen is built with it from the
        // start.
        Strings::setLang(QString::fromLatin1(lang));
        Shot shot(QSize(1920, 1080));
        shot.open(archived);
        shot.save(dir + QStringLiteral("/guide-%1.png").arg(QLatin1String(lang)));
        // Two presses leave the running programme for an earlier one. The generated guide goes
        // back at most two days and a few hours, well inside the channel's seven archive days.
        shot.key(Qt::Key_Up);
        shot.key(Qt::Key_Up);
        shot.save(dir + QStringLiteral("/guide-past-%1.png").arg(QLatin1String(lang)));
    }
    {
        Strings::setLang(QStringLiteral("en"));
        Shot shot(QSize(1920, 1080));
        shot.open(noArchive);
        shot.key(Qt::Key_Up);
        shot.save(dir + QStringLiteral("/guide-no-archive-en.png"));
    }
    for (const char *lang : {"en", "pt"}) {
        Strings::setLang(QString::fromLatin1(lang));
        Shot shot(QSize(560, 860));  // the canvas stops shrinking at half scale: 1120 units wide
        shot.open(archived);
        shot.save(dir + QStringLiteral("/guide-compact-%1.png").arg(QLatin1String(lang)));
    }
    {
        // From here the guide request gets a bare 500. This block stays last because the working
        // reply is not put back.
        server.script(QStringLiteral("get_simple_data_table"), TestReply::statusOnly(500));
        Strings::setLang(QStringLiteral("en"));
        Shot shot(QSize(1920, 1080));
        shot.open(archived);
        shot.save(dir + QStringLiteral("/guide-failed-en.png"));
    }
    // The session is a local of main, so the shared pointer to it is cleared before it is
    // destroyed.
    SessionFace::setSession(nullptr);
    return 0;
}
