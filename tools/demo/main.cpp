// tavlo_demo: the local demo services on 127.0.0.1. A fake panel (enveloped, with a secret made for this
// run) answers a device that has the demo list; a fake Xtream server serves a generated catalog, EPG
// listings and short clips made with ffmpeg on first run. The player's settings for them (panel host,
// secret) are written to an env file readable by the user only; the secret is never printed.
//
//   tavlo_demo [--work DIR] [--env-file FILE] [--no-media | --small-clips]
#include "generated_catalog.h"
#include "demo_art.h"
#include "demo_media.h"
#include "demo_xtream.h"
#include "support/fake_panel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t quitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void say(const QString &line)
{
    std::fprintf(stdout, "demo: %s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// 64 characters of A-Z a-z 0-9 _ from the system's secure source.
QString newSecret()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
    QString secret;
    for (int i = 0; i < 64; ++i)
        secret += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return secret;
}

bool writeEnvFile(const QString &path, const QList<std::pair<QString, QString>> &vars)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const auto &[k, v] : vars)
        f.write(k.toUtf8() + '=' + v.toUtf8() + '\n');
    return f.commit();
}

}  // namespace

int main(int argc, char *argv[])
{
    // SIGINT and SIGTERM are read from a descriptor on the GUI thread, never handled on a thread: they are
    // blocked here, before any thread starts, and every thread inherits the mask. Otherwise the kernel may
    // hand one to the artwork's drawing thread, and a sanitizer build runs the handler only when that
    // thread next calls into the C library from our code, which is when the whole drawing is done.
    const sigset_t quit = quitSignals();
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);

    // Artwork is drawn with fonts, which needs the GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavlo-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local demo services for the Tavlo player."));
    parser.addHelpOption();
    const QCommandLineOption workOpt(QStringLiteral("work"), QStringLiteral("Work folder (clips are cached there)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption envOpt(QStringLiteral("env-file"),
                                    QStringLiteral("Where to write the player's settings (mode 0600)."),
                                    QStringLiteral("file"));
    const QCommandLineOption noMediaOpt(QStringLiteral("no-media"), QStringLiteral("Do not make or serve clips."));
    const QCommandLineOption smallOpt(QStringLiteral("small-clips"), QStringLiteral("Make small clips (320x180), quickly."));
    parser.addOptions({workOpt, envOpt, noMediaOpt, smallOpt});
    parser.process(app);

    const QString work = parser.isSet(workOpt) ? parser.value(workOpt)
                                               : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (work.isEmpty() || !QDir().mkpath(work)) {
        std::fprintf(stderr, "demo: no work folder\n");
        return 1;
    }

    if (const int fd = ::signalfd(-1, &quit, SFD_NONBLOCK | SFD_CLOEXEC); fd >= 0) {
        auto *n = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
        QObject::connect(n, &QSocketNotifier::activated, &app, [fd] {
            signalfd_siginfo info;
            while (::read(fd, &info, sizeof info) == ssize_t(sizeof info)) {
            }
            QCoreApplication::quit();
        });
    } else {
        pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);  // the signals end the program at once, as by default
    }

    GeneratedCatalog catalog = GeneratedCatalog::plausible(QDateTime::currentSecsSinceEpoch());
    DemoMedia media(work, parser.isSet(smallOpt) ? QStringLiteral("320x180") : QStringLiteral("1280x720"));
    DemoXtream xtream(catalog, media, QStringLiteral("demo"), QStringLiteral("demo"));
    DemoArt art(work);
    if (!parser.isSet(noMediaOpt)) {
        catalog.setArtBase(xtream.baseUrl() + QStringLiteral("/art"));
        xtream.server().routePrefix("/art/", [&art](const TestRequest &r) { return art.serve(r.path); });
    }

    // One plain-http base: the player tries https first on the same port, which fails at once.
    const QString secret = newSecret();
    FakePanel panel(QList<bool>{false}, secret);
    if (!xtream.isListening() || !panel.isListening()) {
        std::fprintf(stderr, "demo: could not listen on 127.0.0.1\n");
        return 1;
    }

    const QString listUrl = xtream.listUrl();
    QStringList homeLive;
    for (const GenChannel &c : catalog.channels()) {
        const QString base = c.name.section(u' ', 0, -2);
        if (!homeLive.contains(base) && homeLive.size() < 8)
            homeLive << base;
    }
    JsonArray homeLiveJson;
    for (const QString &n : homeLive)
        homeLiveJson.append(n);
    const JsonObject welcome{
        {QStringLiteral("id"), QStringLiteral("demo-welcome")},
        {QStringLiteral("title"), QStringLiteral("Bem-vindo ao Tavlo")},
        {QStringLiteral("body"), QStringLiteral("Esta é a lista de demonstração, servida neste computador.")},
        {QStringLiteral("title_en"), QStringLiteral("Welcome to Tavlo")},
        {QStringLiteral("body_en"), QStringLiteral("This is the demonstration list, served on this computer.")},
        {QStringLiteral("frequency"), QStringLiteral("once")}};
    const JsonObject device = FakePanel::deviceData(
        QStringLiteral("demo-device-key"), {FakePanel::list(QStringLiteral("1"), listUrl, QStringLiteral("Demo"))}, true,
        JsonObject{{QStringLiteral("demo_url"), listUrl},
                   {QStringLiteral("home_live_channels"), homeLiveJson},
                   {QStringLiteral("messages"), JsonArray{JsonValue(welcome)}}});
    panel.script(-1, QStringLiteral("/playlist_information"), FakePanelAnswer::enveloped(FakePanel::ok(device)));
    panel.script(-1, QStringLiteral("/partner_login"), FakePanelAnswer::enveloped(FakePanel::ok(device)));

    JsonArray movies, series;
    qint64 tmdb = 900001;
    for (const auto &[title, year] : catalog.featuredMovies(10))
        movies.append(FakePanel::pick(tmdb++, title, title, year));
    for (const auto &[title, year] : catalog.featuredSeries(6))
        series.append(FakePanel::pick(tmdb++, title, title, year));
    panel.script(-1, QStringLiteral("/home_featured"), FakePanelAnswer::enveloped(FakePanel::featured(movies, series)));

    const QUrl panelBase(panel.bases().first());
    const QString panelHost = QStringLiteral("127.0.0.1:%1").arg(panelBase.port());
    const QString envFile = parser.isSet(envOpt) ? parser.value(envOpt) : work + QStringLiteral("/player.env");
    if (!writeEnvFile(envFile, {{QStringLiteral("TAVLO_PANEL_HOSTS"), panelHost},
                                {QStringLiteral("TAVLO_PANEL_SECRET"), secret},
                                {QStringLiteral("TAVLO_DEMO_XTREAM"), xtream.baseUrl()}})) {
        std::fprintf(stderr, "demo: could not write %s\n", qPrintable(envFile));
        return 1;
    }

    say(QStringLiteral("panel %1, Xtream server %2 (%3 channels, %4 movies, %5 series)")
            .arg(panel.bases().first(), xtream.baseUrl())
            .arg(catalog.channels().size())
            .arg(catalog.movies().size())
            .arg(catalog.series().size()));
    say(QStringLiteral("player settings in %1").arg(envFile));

    if (!parser.isSet(noMediaOpt)) {
        QObject::connect(&media, &DemoMedia::readyChanged, &app, [&media] {
            if (media.ready())
                say(QStringLiteral("clips ready"));
            else if (!media.failure().isEmpty())
                say(media.failure());
        });
        media.prepare();
        QObject::connect(&art, &DemoArt::readyChanged, &app, [] { say(QStringLiteral("artwork ready")); });
        art.prepare(catalog);
    }

    const int code = app.exec();
    QFile::remove(envFile);
    return code;
}
