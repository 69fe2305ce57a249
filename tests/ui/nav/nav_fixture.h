// A window holding a NavigatorHost whose first page is the given QML, for the navigation, dialog and
// field tests: transitions take no time, the host is the key layer's root navigator.
#pragma once

#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/nav/nav_ops.h"
#include "ui/nav/nav_route.h"
#include "ui/nav/navigator.h"
#include "ui/ui_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

struct NavScene
{
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QString error;

    // firstPage: the body of the first page's Item (ids and objectNames as the test wants them).
    explicit NavScene(const QByteArray &firstPage, QSize size = QSize(1920, 1080), const QByteArray &imports = {})
    {
        tavlo::ui::prepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavlo\n" + imports
                              + "NavigatorHost {\n anchors.fill: parent\n initialPage: Component {\n Item {\n"
                              + firstPage + "\n}\n}\n}\n",
                          QUrl(QStringLiteral("qrc:/nav_fixture.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            error = component.errorString();
            return;
        }
        root->setParentItem(window.contentItem());
        window.resize(size);
        window.show();
        window.requestActivate();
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

    bool ready() { return root && QTest::qWaitForWindowActive(&window); }
    Navigator *nav() const { return root ? qobject_cast<Navigator *>(root->property("navigator").value<QObject *>()) : nullptr; }
    QQuickItem *first() const { return nav() && nav()->routeAt(0) ? nav()->routeAt(0)->content() : nullptr; }
    QQuickItem *topContent() const { return nav() && nav()->top() ? nav()->top()->content() : nullptr; }
    QQuickItem *item(const char *name) const { return find(root.get(), QLatin1String(name)); }
    static QQuickItem *find(QQuickItem *at, QLatin1String name)
    {
        if (!at || at->objectName() == name)
            return at;
        const QList<QQuickItem *> children = at->childItems();
        for (QQuickItem *child : children)
            if (QQuickItem *hit = find(child, name))
                return hit;
        return nullptr;
    }
    // The name of the nearest named item holding the focus.
    QString focusName() const
    {
        QQuickItem *f = window.activeFocusItem();
        while (f && f->objectName().isEmpty())
            f = f->parentItem();
        return f ? f->objectName() : QString();
    }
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
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&window, Qt::Key(key), mods); }
    void click(QQuickItem *item, QPointF at = QPointF(-1, -1))
    {
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, item->mapToScene(local).toPoint());
    }
};
