// A window holding a NavigatorHost whose first page is the given QML, for the navigation, dialog and
// field tests: transitions take no time, the host is the key layer's root navigator.
#pragma once

#include "support/ui/quick_scene.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

struct NavScene : QuickScene
{
    // firstPage: the body of the first page's Item (ids and objectNames as the test wants them).
    explicit NavScene(const QByteArray &firstPage, QSize size = QSize(1920, 1080), const QByteArray &imports = {})
        : QuickScene(imports + "NavigatorHost {\n anchors.fill: parent\n initialPage: Component {\n Item {\n" + firstPage +
                         "\n}\n}\n}\n",
                     size, QUrl(QStringLiteral("qrc:/nav_fixture.qml")))
    {
    }
    ~NavScene()
    {
        root.reset();
        // Textures of images dropped after the last frame are freed at the next sync, which a destroyed
        // window never has: purge the image cache and render once more so none is left behind.
        if (window.isExposed()) {
            window.releaseResources();
            QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
            window.update();
            swapped.wait(1000);
        }
        TvKeys::instance()->setScope(nullptr);
    }

    static void instant()
    {
        Nav *nav = Nav::instance();
        nav->pageInMs = nav->pageOutMs = nav->dialogMs = nav->sheetMs = nav->fieldMs = 0;
        TvFocus::instance()->setRevealDuration(0);
    }

    Navigator *nav() const
    {
        return root ? qobject_cast<Navigator *>(root->property("navigator").value<QObject *>()) : nullptr;
    }
    QQuickItem *first() const { return nav() && nav()->routeAt(0) ? nav()->routeAt(0)->content() : nullptr; }
    QQuickItem *topContent() const { return nav() && nav()->top() ? nav()->top()->content() : nullptr; }
    // Runs a JS function body on the first page (its items by id are in scope).
    QVariant call(const char *function, const QVariantList &args = {})
    {
        QVariant out;
        QGenericArgument a[3];
        QVariant vs[3];
        for (int i = 0; i < args.size() && i < 3; ++i) {
            vs[i] = args[i];
            a[i] = Q_ARG(QVariant, vs[i]);
        }
        QMetaObject::invokeMethod(first(), function, Q_RETURN_ARG(QVariant, out), a[0], a[1], a[2]);
        return out;
    }
    void click(QQuickItem *item, QPointF at = QPointF(-1, -1))
    {
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, item->mapToScene(local).toPoint());
    }
};
