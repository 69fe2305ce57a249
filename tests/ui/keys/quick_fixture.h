// A window with one QML scene of the Tavlo module, shown and active, for key and focus tests.
#pragma once

#include "ui/ui_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

struct QuickScene
{
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QString error;

    explicit QuickScene(const QByteArray &body, QSize size = QSize(1920, 1080))
    {
        tavlo::ui::prepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavlo\n" + body, QUrl(QStringLiteral("qrc:/fixture.qml")));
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
    ~QuickScene() { root.reset(); }

    bool ready() { return root && QTest::qWaitForWindowActive(&window); }
    QQuickItem *item(const char *name) const { return root->findChild<QQuickItem *>(QLatin1String(name)); }
    QString focusName() const
    {
        QQuickItem *f = window.activeFocusItem();
        // The name of the nearest named item that holds the focus.
        while (f && f->objectName().isEmpty())
            f = f->parentItem();
        return f ? f->objectName() : QString();
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&window, Qt::Key(key), mods); }
    // One key-repeat press, as a held key sends it.
    void repeat(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&window, &event);
    }
};
