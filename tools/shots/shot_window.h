// The review shots' window: a navigator host on a real window, a page pushed over its first route, grabbed
// into a PNG. The shot programs drive it with keys and save what the viewer would see.
#pragma once

#include "ui/nav/navigator.h"
#include "ui/ui_module.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <memory>

inline void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct ShotWindow
{
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    ShotWindow(QSize size, const char *name, bool parkPointer)
    {
        tavlo::ui::prepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavlo\nNavigatorHost { anchors.fill: parent\n"
                          " initialPage: Component { Item { } } }\n",
                          QUrl(QStringLiteral("qrc:/%1.qml").arg(QLatin1String(name))));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        root->setParentItem(window.contentItem());
        window.resize(size);
        window.show();
        // The pointer of the virtual display rests mid-screen: away with it, or it highlights a row.
        if (parkPointer)
            QCursor::setPos(window.screen(), QPoint(0, 0));
        settle(300);
    }
    Navigator *nav() const { return qobject_cast<Navigator *>(root->property("navigator").value<QObject *>()); }
    QQuickItem *page() const { return nav()->top()->content(); }
    void key(int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &press);
        QGuiApplication::sendEvent(&window, &release);
        settle(150);
    }
    void save(const QString &path)
    {
        settle(500);
        window.grabWindow().save(path);
        std::printf("%s\n", qPrintable(path));
    }
};
