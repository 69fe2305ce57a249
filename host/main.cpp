// The host executable: starts the application loop and opens the main window.
#include <QGuiApplication>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tavlo"));
    QQuickWindow window;
    window.setTitle(QStringLiteral("Tavlo"));
    window.setColor(QColor(0x0b, 0x0d, 0x12));
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
