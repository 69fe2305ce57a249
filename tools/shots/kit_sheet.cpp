// Renders the kit's review sheet at 1920 × 1080 into a PNG: every control in its states, pictures served
// from a loopback server, the first button focused in remote-control mode.
#include "support/test_server.h"
#include "ui/canvas/tav_env.h"
#include "ui/keys/tv_keys.h"
#include "ui/ui_module.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

// Draws a 600 x 900 picture that depends on n alone, so repeated runs serve the same ones. The
// hues step by 67 degrees and wrap: n = 6 gives 402 % 360 = 42 at the top left and 162 at the
// bottom right.
static QByteArray poster(int n)
{
    QImage img(600, 900, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 600, 900);
    g.setColorAt(0, QColor::fromHsv((n * 67) % 360, 160, 200));
    g.setColorAt(1, QColor::fromHsv((n * 67 + 120) % 360, 200, 60));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 220));
    QFont f(QStringLiteral("Manrope"));
    f.setPixelSize(120);
    f.setWeight(QFont::ExtraBold);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(n));
    p.end();
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 88);
    return out;
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kit-sheet.png");

    TestServer server;
    server.routePrefix("/poster/", [](const TestRequest &r) {
        // The prefix is 8 characters long, so "/poster/12.jpg" leaves "12.jpg" and then 12. A name
        // that is not a number becomes poster 0.
        return TestReply::bytes(poster(r.path.mid(8).split('.').first().toInt()), "image/jpeg");
    });

    TavEnv::instance()->setScale(1.0, 1.0);
    QQuickView view;
    tavlo::ui::prepareEngine(view.engine());
    QQmlComponent c(view.engine(), QUrl::fromLocalFile(QStringLiteral(TAVLO_KIT_SHEET_QML)));
    auto *root = qobject_cast<QQuickItem *>(c.create());
    if (!root) {
        qCritical().noquote() << c.errorString();
        return 1;
    }
    root->setProperty("posterBase", server.baseUrl());
    view.setContent(QUrl(), &c, root);
    view.resize(1920, 1080);
    view.show();

    QElapsedTimer t;
    t.start();
    // Drawing needs an exposed window; after 5 s the run goes on regardless.
    while (!view.isExposed() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    TvKeys::instance()->setModoControle(true);
    if (auto *focus = root->findChild<QQuickItem *>(QStringLiteral("focusMe")))
        focus->forceActiveFocus();

    // Until every picture has answered (or 5 s), with frames running so that the transitions end.
    t.restart();
    // Runs for at least 1200 ms even when the pictures come at once, and one that never answers
    // holds it for 5 s at most. Each update asks for a new frame, which keeps the animations
    // moving.
    while (t.elapsed() < 5000) {
        view.update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
        bool pending = false;
        // The tree is searched again on each pass, so pictures created late count too. The class
        // name must match exactly, and status 1 is the one taken as still loading.
        for (QObject *o : root->findChildren<QObject *>())
            if (o->metaObject()->className() == QByteArray("tavlo::ui::NetPicture") && o->property("status").toInt() == 1)
                pending = true;
        if (!pending && t.elapsed() > 1200)
            break;
    }
    const QImage shot = view.grabWindow();
    if (shot.isNull() || !shot.save(out)) {
        qCritical() << "could not write" << out;
        return 1;
    }
    return 0;
}
