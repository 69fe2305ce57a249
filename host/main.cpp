// The host executable: the application loop, the main window and the platform services; everything
// else lives in the application library, loaded at run time, whose entry's result is the exit code.
#include "host_application.h"
#include "startup.h"

#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char *argv[])
{
    // The on-screen keyboard for viewers with only a remote; the input method is chosen when the
    // application object is made.
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    QGuiApplication::setApplicationName(QStringLiteral("Tavlo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tavlo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavlo"));
    HostApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(QStringLiteral(TAVLO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tavlo, the ten-foot IPTV player."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption fullScreen(QStringLiteral("fullscreen"),
                                        QStringLiteral("Start in full screen (F11 switches)."));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after-phase"),
                                       QStringLiteral("End with exit code 0 once the phase is reached, or with 4 when it "
                                                      "is not within 60 s (for tests); also TAVLO_QUIT_AFTER_PHASE."),
                                       QStringLiteral("phase"));
    parser.addOption(fullScreen);
    parser.addOption(quitAfter);
    parser.process(app);

    const AppLibrary library = loadAppLibrary(appLibraryCandidates(QCoreApplication::applicationDirPath()));
    if (!library.entry) {
        std::fprintf(stderr, "tavlo: %s\n", library.error.toLocal8Bit().constData());
        return 1;
    }

    MainWindow window;
    if (parser.isSet(fullScreen))
        window.showFullScreen();
    else
        window.show();

    HostServices services;
    services.window = &window;
    registerPlatformServices(services, app);
    services.quitAfterPhase = parser.isSet(quitAfter) ? parser.value(quitAfter)
                                                      : qEnvironmentVariable("TAVLO_QUIT_AFTER_PHASE");
    return library.entry(&services);
}
